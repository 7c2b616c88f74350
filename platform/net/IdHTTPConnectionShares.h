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
//      longest, once it has been idle a moment (`idleGrace`: a newcomer's request is on its way);
//   2. a request head not complete within the limit for a whole head, begun longest ago;
//   3. an answer its client has taken nothing of for the whole horizon (stalled), of the client
//      holding the most connections, stalled longest;
//   4. an answer of a returning client (one a connection of which the rules ended, or that was
//      refused its only connection, within the horizon) that has not shown its client reads, the
//      newest first: a crowd that reconnects as it is cut churns through its own newcomers;
//   5. a request head still arriving, begun longest ago: a client's head comes in one piece, so a
//      head that arrives a byte at a time is what a client does that means to hold the connection;
//   6. only as the last resort (nothing else can go and no place is left beyond the limit, or room
//      owed has waited a while): an answer of another client that has not shown its client reads
//      and that it has taken nothing of for a moment, the newest first.
// A client shows it reads when what it acknowledged grows again after it had stopped: a client
// that never reads takes what its buffers hold and never more, and one that reads, however slowly,
// opens its window again once it has read enough (with default buffers, nearly all they hold:
// about two minutes apart at a kilobyte a second). An answer whose client shows it reads is never
// closed for room until it has taken nothing for the horizon, nor one its client took something of
// a moment ago (a viewer reading its answer at once), nor a request whose whole head is in, read by
// the server or not.
// And a client never makes room for itself beyond its share: it may take a connection only of its
// own or of a client holding more than it does, so that its own crowd cannot push out other
// clients' connections. A newcomer for whom no connection can go (every answer taken of a moment
// ago: a crowd that asked at once) is taken beyond the limit, by at most a few (`overflow`), when
// it is its client's first connection, and the room it owes is made as soon as a connection can
// give it. A head not complete within its limit is closed in any case (RequestHeadTimeout), and so
// is a connection with no request under way idle for the idle limit (`idleLimit`) and, when the
// shares say so (`closeStalled`), an answer that has stalled.
//
// The connections held are kept in that order as they change (HeldConnections): a newcomer, a
// change of what a connection does and a close each cost O(log n) however many are held, and so
// does the choice of the one that goes.
//
// Thread safety: clientOf and headTooSlow may be called from any thread; a HeldConnections from
// one thread at a time.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace idnet {

// What a connection is doing.
enum class ConnectionUse {
    // No request under way: it never sent one, or it is between two.
    waiting,
    // A request's head is arriving.
    head,
    // The request's whole head is in, and its answer is the server's to give.
    owed,
    // The answer goes out, and its client took something of it a moment ago or has not yet had
    // the time to show whether it reads.
    answering,
    // The answer goes out, its client has taken nothing of it for a moment (a returning client's:
    // since it was last looked at) and has not shown it reads.
    unproven,
    // The answer goes out, and its client has shown it reads: what it acknowledged grew again
    // after it had stopped.
    reading,
    // The answer goes out, and its client has taken nothing of it for the whole horizon.
    stalled,
    // The client ended its sending with no request under way: the connection is closing.
    leaving,
};

// A connection held, as the sharing sees it. Times are milliseconds of one steady clock.
struct HeldConnection {
    std::uint64_t id = 0;
    std::string client;
    ConnectionUse use = ConnectionUse::waiting;
    // Waiting: when it began to wait (opened, or its last answer gone). Head: when it began to
    // arrive. Answering and unproven: when the answer began. Reading and stalled: when its client
    // was last seen taking something of the answer.
    std::int64_t since = 0;
    // Its client is returning: a connection of it was ended by the rules within the horizon
    // before this one came.
    bool returning = false;
};

struct ConnectionShares {
    // Connections held at once; 0: no limit.
    int connections = 0;
    // Connections of one client; 0: no limit.
    int perClient = 0;
    // Milliseconds a whole request head may take to arrive; 0: no limit.
    std::int64_t wholeHead = 0;
    // Milliseconds after which an answer whose client took nothing of it is no longer being taken.
    std::int64_t recentlyTaken = 2000;
    // Connections taken beyond the limit while no connection can give room yet.
    int overflow = 0;
    // Milliseconds within which a reader shows it reads, and after which an answer whose client
    // took nothing of it has stalled; and how long a client whose connection the rules ended
    // counts as returning.
    std::int64_t horizon = 150000;
    // Milliseconds a connection with no request under way is idle before it may give room.
    std::int64_t idleGrace = 0;
    // Milliseconds a connection with no request under way may stay idle before it is closed; 0: no
    // limit.
    std::int64_t idleLimit = 0;
    // An answer that has stalled is closed, what its client has not taken dropped, rather than
    // kept until it gives room.
    bool closeStalled = false;
};

struct Admission {
    bool admitted = false;
    // The connection the server closes to make room for the newcomer, when it needs room.
    std::optional<std::uint64_t> closing;
    // Taken beyond the limit: the room is made once a connection can give it (roomFor).
    bool owesRoom = false;
};

// The connections a server holds (those it closes already left out), ordered for the room they
// give.
class HeldConnections {
public:
    explicit HeldConnections(ConnectionShares shares) : shares_(shares) {}
    HeldConnections(const HeldConnections&) = delete;
    HeldConnections& operator=(const HeldConnections&) = delete;

    const ConnectionShares& shares() const { return shares_; }
    // Whether a newcomer of `client` is taken at `now`, and which connection goes to make room.
    Admission admit(std::string_view client, std::int64_t now) const;
    // The connection that goes to make room for a newcomer of `client` (already held or not),
    // when one may go now; `lastResort`: an answer of a client that is not returning may go too;
    // never the connection `except`.
    std::optional<std::uint64_t> roomFor(std::string_view client, std::int64_t now, bool lastResort = false,
                                         std::optional<std::uint64_t> except = std::nullopt) const;
    // A connection of `client` was ended by the rules at `now`: the client's next newcomers
    // within the horizon are returning.
    void ended(std::string_view client, std::int64_t now);
    bool returning(std::string_view client, std::int64_t now) const;
    // The head begun longest ago, whoever's it is.
    std::optional<HeldConnection> oldestHead() const;
    // The connection with no request under way that has waited longest, whoever's it is.
    std::optional<HeldConnection> longestWaiting() const;

    // A connection `id` of `client` is held from now on, doing `use` since `since`; returning when
    // its client is at `since`.
    void hold(std::uint64_t id, std::string_view client, ConnectionUse use, std::int64_t since);
    // What the held connection `id` does now, since when.
    void change(std::uint64_t id, ConnectionUse use, std::int64_t since);
    // The connection `id` is held no more.
    void release(std::uint64_t id);

    // The connection `id` while it is held; null after.
    const HeldConnection* find(std::uint64_t id) const;
    std::size_t size() const { return connections_.size(); }
    int heldBy(std::string_view client) const;

private:
    // The kinds of connection that give room in an order of their own.
    enum Kind { waitingKind, headKind, stalledKind, returningKind, unprovenKind, kinds };
    // A connection in its kind's order: its time (for the newest-first kinds, its time negated),
    // then its id.
    using Key = std::pair<std::int64_t, std::uint64_t>;
    struct Client {
        std::string name;
        int count = 0;
        // Its connections of each kind, in their order.
        std::array<std::set<Key>, kinds> own;
    };
    // A client's first connection of a kind, among the clients holding as many as it does.
    using ClientFirst = std::pair<Key, const Client*>;
    // The least key of the clients holding more than a given count: a tree of the counts'
    // least keys, each a leaf.
    class FirstAbove {
    public:
        void set(int count, std::optional<Key> key);
        std::optional<Key> above(int count) const;

    private:
        std::vector<std::optional<Key>> tree_;
        std::size_t leaves_ = 0;
    };
    struct Held {
        HeldConnection connection;
        Client* client;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    static std::optional<Kind> kindOf(const HeldConnection& connection);
    static Key keyOf(const HeldConnection& connection);
    // Whether `a` comes before `b`, an empty place after every connection.
    static bool earlier(const std::optional<Key>& a, const std::optional<Key>& b);
    // The first of a kind that a newcomer of `own` (holding `ownCount`) may take, but `except`.
    std::optional<Key> firstOf(Kind kind, const Client* own, int ownCount, std::optional<std::uint64_t> except) const;
    void enter(Held& held);
    void leave(const Held& held);
    // Puts the client's first connection of `kind` into its count's place, or takes it out.
    void place(Kind kind, const Client& client);
    void unplace(Kind kind, const Client& client);
    void recount(Client& client, int change);
    const Client* clientNamed(std::string_view name) const;

    ConnectionShares shares_;
    std::unordered_map<std::uint64_t, Held> connections_;
    std::unordered_map<std::string, Client, NameHash, std::equal_to<>> clients_;
    // Of each kind, the clients' first connections by the clients' counts.
    std::array<std::map<int, std::set<ClientFirst>>, kinds> byCount_;
    // Of the kinds ordered by time alone (waiting and head), the least above each count.
    std::array<FirstAbove, kinds> firstAbove_;
    std::set<std::uint64_t> leaving_;
    // The clients ended by the rules within the horizon, when each was last, and the ends in their
    // order (a client's older ends stay there until they are forgotten; bounded by the limit).
    std::unordered_map<std::string, std::int64_t, NameHash, std::equal_to<>> ended_;
    std::deque<std::pair<std::string, std::int64_t>> endedInOrder_;
};

// The client a peer address is: an IPv4 address as it is (also one mapped into IPv6,
// "::ffff:a.b.c.d"), an IPv6 address its /64 network ("2001:db8::/64"); any other text as it is.
std::string clientOf(std::string_view address);

// Whether the connection's request head has taken longer than a whole head may.
bool headTooSlow(const HeldConnection& connection, const ConnectionShares& shares, std::int64_t now);
// Whether the connection, with no request under way, has been idle for the idle limit.
bool idleTooLong(const HeldConnection& connection, const ConnectionShares& shares, std::int64_t now);

} // namespace idnet
