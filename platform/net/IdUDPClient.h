#pragma once
// The UDP client component: sends datagrams from one socket with an ephemeral local port to a
// host and port that may change before every datagram.
//
// Thread safety: one thread at a time (the forwarder's caller serialises its use).

#include "platform/net/IdGlobal.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <map>
#include <memory>

namespace idnet {
class Socket;
}

class TIdUDPClient {
public:
    TIdUDPClient();
    ~TIdUDPClient();

    TIdUDPClient(const TIdUDPClient&) = delete;
    TIdUDPClient& operator=(const TIdUDPClient&) = delete;

    // Destination of the next `Send`: a dotted IPv4 address or a host name.
    String Host;
    std::uint16_t Port = 0;

    // Sends `data` as one datagram to Host:Port, its bytes exactly. Raises EIdSocketError (an
    // EIdException) when the host cannot be resolved, the socket cannot be created or the system
    // refuses the send.
    void Send(const String& data);

    // The local port the socket is bound to; 0 before the first send.
    std::uint16_t BoundPort() const;

private:
    struct Resolution {
        String address; // dotted IPv4; empty when the name was not found
        String error;
        int errorCode = 0;
        std::uint64_t expires = 0; // platform clock ticks
    };
    const String& resolve(const String& host);

    std::unique_ptr<idnet::Socket> socket_;
    // Names are looked up again only after a while, so that a slow or failing resolver does not
    // hold up every datagram.
    std::map<String, Resolution> resolutions_;
};
