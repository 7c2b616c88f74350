#pragma once
// One TCP connection as a component: its IOHandler for lines and bytes, its two addresses, and
// Connected/Disconnect. The TCP client derives from it; the TCP server gives one to each accepted
// peer.
//
// Thread safety: the connection belongs to the thread that serves it (the client's caller, the
// server's connection thread). Disconnect may also come from another thread: it wakes a read in
// progress, which then raises.

#include "platform/net/IdGlobal.h"
#include "platform/net/IdIOHandler.h"
#include "platform/net/IdSocketHandle.h"
#include "platform/rtl/Classes.h"

#include <functional>
#include <memory>
#include <stop_token>

enum TIdStatus { hsResolving, hsConnecting, hsConnected, hsDisconnecting, hsDisconnected, hsStatusText };

using TIdStatusEvent = std::function<void(TObject* Sender, TIdStatus Status, const String& StatusText)>;

class TIdTCPConnection : public TComponent {
public:
    explicit TIdTCPConnection(TComponent* owner = nullptr);
    ~TIdTCPConnection() override;

private:
    std::unique_ptr<TIdIOHandler> ioHandler_;

public:
    TIdIOHandler* const IOHandler;
    // Local (IP, Port) and peer (PeerIP, PeerPort) addresses, filled when the connection opens.
    TIdSocketHandle Binding;

    TIdStatusEvent OnStatus;
    TNotifyEvent OnDisconnected;

    bool Connected() { return IOHandler->Connected(); }
    virtual void Disconnect();
    // Once a stop is requested through `token` (from any thread), a connect in progress raises
    // EIdConnectAborted and a read's wait ends as on a time-out. Set before connecting.
    void SetStopToken(std::stop_token token);

protected:
    void DoStatus(TIdStatus status, const String& text);
    // Attaches a freshly connected socket and records both of its addresses.
    void OpenSocket(idnet::Socket socket);
    bool opened_ = false;
    std::stop_token stopToken_;
};
