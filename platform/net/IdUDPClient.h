#pragma once
// The UDP client component: sends datagrams from one socket with an ephemeral local port to a
// host and port that may change before every datagram.
//
// Host names are looked up apart from the sender, on a thread of their own, and kept: a send
// never waits for a name server. A name not yet known starts its look-up and fails at once; one
// known is used while a look-up renews it in the background every minute; a failed look-up is
// tried again after a while.
//
// Thread safety: one thread at a time (the forwarder's caller serialises its use). The look-up
// threads share only their own state with the client; those that ask the client's NameServer end
// with it, those of the system's resolver (which cannot be interrupted) may outlive it.

#include "platform/net/IdGlobal.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace idnet {
class Socket;
struct NameCache;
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
    // The name server asked for host names, "address" or "address:port"; empty: the system's
    // resolver. Takes effect for look-ups started afterwards.
    String NameServer;

    // Milliseconds of the platform clock a found address is used before it is looked up again
    // (in the background, the old one used meanwhile), and after which a failed name is tried
    // again.
    static constexpr std::uint64_t resolutionLifetimeMs = 60000;
    static constexpr std::uint64_t failureRetryMs = 30000;

    // Sends `data` as one datagram to Host:Port, its bytes exactly. Raises EIdSocketError (an
    // EIdException) when the host has no address yet (its look-up is started or still running),
    // cannot be resolved, the socket cannot be created or the system refuses the send.
    void Send(const String& data);

    // One destination of SendToEach, with what became of its datagram.
    struct Target {
        String Host;
        std::uint16_t Port = 0;
        bool Sent = false;
        String Error; // why it was not sent, as Send would raise it
    };
    // Sends `data` as one datagram to each target, in order, in as few system calls as the
    // system allows; a target without an address or refused by the system is marked and the
    // others are sent all the same. Raises only when the socket cannot be created.
    void SendToEach(std::string_view data, Target* targets, std::size_t count);

    // Starts looking `host` up unless it is an address, known or being looked up; never waits.
    void Prepare(const String& host);
    // Whether `host` has an address now (an address always has).
    bool Resolved(const String& host) const;
    // Whether a look-up of `host` is running.
    bool Resolving(const String& host) const;

    // The local port the socket is bound to; 0 before the first send.
    std::uint16_t BoundPort() const;

private:
    // The address to send to `host`, starting or renewing its look-up as needed; raises when it
    // has none.
    String addressOf(const String& host);

    std::unique_ptr<idnet::Socket> socket_;
    std::shared_ptr<idnet::NameCache> names_;
};
