/*
 * Keeps the state of one connection: OpenSocket gives the socket to the IOHandler, records its
 * addresses and sets opened_, which Disconnect clears.
 */
#include "platform/net/IdTCPConnection.h"

TIdTCPConnection::TIdTCPConnection(TComponent* owner)
    : TComponent(owner), ioHandler_(std::make_unique<TIdIOHandler>()), IOHandler(ioHandler_.get()) {}

TIdTCPConnection::~TIdTCPConnection() = default;

void TIdTCPConnection::DoStatus(TIdStatus status, const String& text) {
    if (OnStatus) OnStatus(this, status, text);
}

void TIdTCPConnection::OpenSocket(idnet::Socket socket) {
    // Both addresses are read while the socket still holds its descriptor, which the move below
    // gives away.
    idnet::Endpoint local = socket.localEndpoint();
    idnet::Endpoint peer = socket.peerEndpoint();
    IOHandler->Open(std::move(socket));
    Binding.IP = local.ip;
    Binding.Port = local.port;
    Binding.PeerIP = peer.ip;
    Binding.PeerPort = peer.port;
    opened_ = true;
}

void TIdTCPConnection::SetStopToken(std::stop_token token) {
    stopToken_ = token;
    IOHandler->SetStopToken(std::move(token));
}

void TIdTCPConnection::Disconnect() {
    if (!opened_) return;
    // Cleared before the events run, so a Disconnect called from one of their handlers returns at
    // once and OnDisconnected is not repeated.
    opened_ = false;
    DoStatus(hsDisconnecting, "Disconnecting.");
    IOHandler->Close();
    DoStatus(hsDisconnected, "Disconnected.");
    if (OnDisconnected) OnDisconnected(this);
}
