#pragma once
// What the clients of an HTTP server's connections send and take, as the system counts it, and
// what that makes of each connection (IdHTTPConnectionShares.h): a head begun on a connection that
// waited, an answer its client takes or one that has stalled, a client that has left. And the end
// of a connection, cut with what its client has not taken dropped or not.
//
// An answer is being taken while what its client acknowledged grew within the last
// `recentlyTaken` milliseconds, counted from when it began to go out (a returning client's: since
// the last look). After that its client has
// still to show that it reads: what it acknowledged grows again after it had stopped. A client
// that never reads stops growing once the buffers at both ends are full and never grows again; one
// that reads, however slowly, grows each time its system opens its window again, which with
// default buffers waits until it has read a good part of them (a minute or more at a kilobyte a
// second). An answer its client has taken nothing of for the `horizon` has stalled, whatever it
// showed before.
//
// A connection that waits and has received bytes since has a head arriving; once the whole head
// waits to be read, its request is in, whether the server has read it yet or not.
//
// Reading a connection's counters is a system call: they are read as its request ends and as its
// answer begins (once each a request), for every connection once each look (a few times a second),
// and for the one connection chosen to make room before it goes; never for every connection as a
// newcomer arrives.
//
// Thread safety: the caller makes sure the descriptor stays open meanwhile, and calls one at a time.

#include "platform/net/IdHTTPConnectionShares.h"

#include <cstdint>
#include <optional>

namespace idnet {

// What was last read of a connection's counters.
struct TcpSeen {
    // The bytes received when it last began to wait: more since then are a head arriving.
    std::int64_t receivedBefore = 0;
    // The bytes its client acknowledged when last looked at, and when that last grew (or the
    // answer began).
    std::int64_t acknowledged = 0;
    std::int64_t lastTaken = 0;
    // Its client has shown it reads this answer.
    bool shown = false;
};

class ConnectionProgress {
public:
    ConnectionProgress(std::int64_t recentlyTaken, std::int64_t horizon)
        : recentlyTaken_(recentlyTaken), horizon_(horizon) {}

    // The connection of `fd` waits for a request from now on.
    void beginsWaiting(int fd, TcpSeen& seen);
    // Its answer begins to go out at `now`.
    void answerBegins(int fd, TcpSeen& seen, std::int64_t now);
    // What the connection of `fd`, doing what `held` says, does at `now` as its counters tell;
    // nothing when that has not changed.
    struct Doing {
        ConnectionUse use;
        std::int64_t since;
    };
    std::optional<Doing> look(int fd, TcpSeen& seen, const HeldConnection& held, std::int64_t now);
    // The bytes the client of `fd` has acknowledged; -1 when the system does not tell.
    std::int64_t taken(int fd);
    // Times the counters were read.
    std::uint64_t reads() const { return reads_; }

    // Ends the connection of `fd`: sending and receiving stop; `dropUnsent`: with a reset, what its
    // client has not taken dropped rather than kept by the system for a client that does not read.
    static void end(int fd, bool dropUnsent);

private:
    // Whether a whole request head waits unread on the connection of `fd`.
    static bool wholeHeadWaits(int fd);

    const std::int64_t recentlyTaken_;
    const std::int64_t horizon_;
    std::uint64_t reads_ = 0;
};

} // namespace idnet
