#pragma once
// A socket's addresses as the components show them: a server's bindings (where to listen) and a
// connection's two ends.
//
// Thread safety: bindings are set before a server is activated and read afterwards; a
// connection's handle is filled before its events run and not changed after.

#include "platform/net/IdGlobal.h"

#include <memory>
#include <string>
#include <vector>

class TIdSocketHandle {
public:
    // Local address and port; an empty IP or "0.0.0.0" listens on every local address, port 0 on
    // a port the system picks (written back here once bound).
    std::string IP;
    TIdPort Port = 0;
    // The other end of a connection or of the last datagram.
    std::string PeerIP;
    TIdPort PeerPort = 0;
};

// A server's list of bindings; items stay at their address until Clear.
class TIdSocketHandles {
public:
    TIdSocketHandle* Add() {
        items_.push_back(std::make_unique<TIdSocketHandle>());
        return items_.back().get();
    }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TIdSocketHandle* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    TIdSocketHandle* operator[](int index) const { return Items(index); }

private:
    std::vector<std::unique_ptr<TIdSocketHandle>> items_;
};
