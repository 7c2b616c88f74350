#pragma once
// A TCP client: connects to Host:Port (IPv4) and runs OnConnected inside Connect, so that a
// caller's whole conversation can live in that event.
//
// Thread safety: Connect, the reads and Disconnect belong to one thread (the caller's);
// OnStatus, OnConnected and OnDisconnected run on that thread. Disconnect from a second thread
// interrupts a read in progress; a stop requested through the connection's stop token interrupts
// a connect or a read.

#include "platform/net/IdTCPConnection.h"

class TIdTCPClient : public TIdTCPConnection {
public:
    explicit TIdTCPClient(TComponent* owner = nullptr);
    ~TIdTCPClient() override;

    String Host;
    TIdPort Port = 0;
    // The name server asked for Host ("address" or "address:port"); empty: the system's resolver.
    String NameServer;
    // Milliseconds; 0 leaves the connect time-out to the system.
    int ConnectTimeout = 0;
    // Milliseconds a ReadLn without a time-out of its own waits; 0: no limit. Applied at Connect.
    int ReadTimeout = 0;

    TNotifyEvent OnConnected;

    // Resolves Host, connects, reports the steps through OnStatus and runs OnConnected before it
    // returns. A failure to connect raises (EIdSocketError with the system's text,
    // EIdConnectTimeout, or EIdConnectAborted on a stop request); an exception out of OnConnected
    // closes the connection and goes on.
    void Connect();
};
