#include "platform/net/IdTCPClient.h"

#include <optional>

TIdTCPClient::TIdTCPClient(TComponent* owner) : TIdTCPConnection(owner) {}

TIdTCPClient::~TIdTCPClient() {
    if (opened_) IOHandler->Close();
}

void TIdTCPClient::Connect() {
    if (opened_ && Connected()) throw EIdAlreadyConnected();
    DoStatus(hsResolving, "Resolving hostname " + Host + ".");
    std::string ip = idnet::Socket::resolve(Host);
    DoStatus(hsConnecting, "Connecting to " + ip + ".");
    if (stopToken_.stop_requested()) throw EIdConnectAborted();
    std::optional<idnet::Waker> waker;
    std::optional<std::stop_callback<idnet::WakeOnStop>> wakeOnStop;
    if (stopToken_.stop_possible()) {
        waker.emplace();
        wakeOnStop.emplace(stopToken_, idnet::WakeOnStop{&*waker});
    }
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
