/*
 * Opens an outgoing connection by resolving the host, connecting, handing the socket to the base
 * class and then running OnConnected; a stop request can break off the first two steps.
 */
#include "platform/net/IdTCPClient.h"

#include <optional>

TIdTCPClient::TIdTCPClient(TComponent* owner) : TIdTCPConnection(owner) {}

TIdTCPClient::~TIdTCPClient() {
    if (opened_) IOHandler->Close();
}

void TIdTCPClient::Connect() {
    if (opened_ && Connected()) throw EIdAlreadyConnected();
    if (stopToken_.stop_requested()) throw EIdConnectAborted();
    // Declared before the callback that points to it and so destroyed after it: a late stop
    // request cannot signal a dead waker.
    std::optional<idnet::Waker> waker;
    std::optional<std::stop_callback<idnet::WakeOnStop>> wakeOnStop;
    if (stopToken_.stop_possible()) {
        waker.emplace();
        wakeOnStop.emplace(stopToken_, idnet::WakeOnStop{&*waker});
    }
    DoStatus(hsResolving, "Resolving hostname " + Host + ".");
    const std::string ip =
        waker ? idnet::Socket::resolve(Host, NameServer, *waker) : idnet::Socket::resolve(Host, NameServer);
    DoStatus(hsConnecting, "Connecting to " + ip + ".");
    OpenSocket(idnet::Socket::connectTcp(ip, Port, ConnectTimeout, waker ? &*waker : nullptr));
    IOHandler->ReadTimeout = ReadTimeout;
    DoStatus(hsConnected, "Connected.");
    try {
        if (OnConnected) OnConnected(this);
    } catch (...) {
        Disconnect();
        throw;
    }
}
