#pragma once
// How an HTTP server shares its connections out among its clients, so that however many
// connections some clients hold, a newcomer gets one.
//
// A client is its address (an IPv6 client its /64: one host may take any address of its network).
// A client holds at most its own limit of connections. When every connection is taken, a newcomer
// gets room by the server closing one, the first there is of:
//   0. a connection whose client has left (it ended its sending with no request under way),
//      whoever's it is: it is closing anyway;
//   1. a connection with no request under way (it never sent one, or is between two), idle
//      longest;
//   2. a request head not complete within the limit for a whole head, begun longest ago;
//   3. an answer its client has taken nothing of for a while, of the client holding the most
//      connections, stalled longest;
//   4. a request head still arriving, begun longest ago: a client's head comes in one piece, so a
//      head that arrives a byte at a time is what a client does that means to hold the connection.
// An answer its client took something of recently is never closed for room, nor a request whose
// answer the server has yet to give (it waits on the server, not on its client). And a client never
// makes room for itself beyond its share: it may take a connection only of its own or of a client
// holding more than it does, so that its own crowd cannot push out other clients' connections.
// A newcomer for whom no connection can go yet (every answer taken of a moment ago: a crowd that
// asked at once) is taken beyond the limit, by at most a few (`overflow`), and the room it owes is
// made as soon as a connection can give it. A head not complete within its limit is closed in any
// case (RequestHeadTimeout).
//
// Thread safety: plain functions of their arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace idnet {

// What a connection is doing.
enum class ConnectionUse {
    // No request under way: it never sent one, or it is between two.
    waiting,
    // A request's head is arriving.
    head,
    // The request is in, and its answer is the server's to give.
    owed,
    // The answer goes out as the client takes it.
    answering,
    // The client ended its sending with no request under way: the connection is closing.
    leaving,
};

// A connection held, as the sharing sees it. Times are milliseconds of one steady clock.
struct HeldConnection {
    std::uint64_t id = 0;
    std::string client;
    ConnectionUse use = ConnectionUse::waiting;
    // When it began to wait (opened, or its last answer gone) or its head began to arrive.
    std::int64_t since = 0;
    // Answering: when its client was last seen taking something of the answer.
    std::int64_t lastTaken = 0;
};

struct ConnectionShares {
    // Connections held at once; 0: no limit.
    int connections = 0;
    // Connections of one client; 0: no limit.
    int perClient = 0;
    // Milliseconds a whole request head may take to arrive; 0: no limit.
    std::int64_t wholeHead = 0;
    // Milliseconds within which a client that took something of its answer keeps it.
    std::int64_t recentlyTaken = 2000;
    // Connections taken beyond the limit while no connection can give room yet.
    int overflow = 0;
};

struct Admission {
    bool admitted = false;
    // The connection the server closes to make room for the newcomer, when it needs room.
    std::optional<std::uint64_t> closing;
    // Taken beyond the limit: the room is made once a connection can give it (roomFor).
    bool owesRoom = false;
};

// Whether a newcomer of `client` is taken beside the connections `held` (those the server closes
// already left out), at `now`, and which one goes to make room for it.
Admission admit(const std::vector<HeldConnection>& held, std::string_view client, const ConnectionShares& shares,
                std::int64_t now);

// The connection that goes to make room for a newcomer of `client` (already among `held` or not),
// when one may go now.
std::optional<std::uint64_t> roomFor(const std::vector<HeldConnection>& held, std::string_view client,
                                     const ConnectionShares& shares, std::int64_t now);

// The client a peer address is: an IPv4 address as it is (also one mapped into IPv6,
// "::ffff:a.b.c.d"), an IPv6 address its /64 network ("2001:db8::/64"); any other text as it is.
std::string clientOf(std::string_view address);

// Whether the connection's request head has taken longer than a whole head may.
bool headTooSlow(const HeldConnection& connection, const ConnectionShares& shares, std::int64_t now);

} // namespace idnet
