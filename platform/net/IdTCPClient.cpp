#include "platform/net/IdTCPClient.h"

TIdTCPClient::TIdTCPClient(TComponent* owner) : TIdTCPConnection(owner) {}

TIdTCPClient::~TIdTCPClient() {
    if (opened_) IOHandler->Close();
}

void TIdTCPClient::Connect() {
    if (opened_ && Connected()) throw EIdAlreadyConnected();
    DoStatus(hsResolving, "Resolving hostname " + Host + ".");
    std::string ip = idnet::Socket::resolve(Host);
    DoStatus(hsConnecting, "Connecting to " + ip + ".");
    OpenSocket(idnet::Socket::connectTcp(ip, Port, ConnectTimeout));
    IOHandler->ReadTimeout = ReadTimeout;
    DoStatus(hsConnected, "Connected.");
    try {
        if (OnConnected) OnConnected(this);
    } catch (...) {
        Disconnect();
        throw;
    }
}
