#pragma once
// One client of a server as its events see it: the connection (TCP server) and its addresses.
//
// Thread safety: used by the connection's own thread only.

#include "platform/net/IdSocketHandle.h"

class TIdTCPConnection;

class TIdContext {
public:
    TIdContext(TIdTCPConnection* connection, TIdSocketHandle* binding) : Connection(connection), binding_(binding) {}
    // The TCP server's connection; nullptr for the HTTP server, which answers through its
    // response object instead.
    TIdTCPConnection* const Connection;
    // Local (IP, Port) and peer (PeerIP, PeerPort) addresses.
    TIdSocketHandle* Binding() const { return binding_; }
    // Free for the handlers' own use.
    void* Data = nullptr;

private:
    TIdSocketHandle* binding_;
};
