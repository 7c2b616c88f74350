#pragma once
// The admission of an HTTP server's newcomers: each is taken or refused, and another connection
// closed to make room for it, by the shares' rules (IdHTTPConnectionShares.h). Newcomers taken
// beyond the limit while no connection could give room are owed it, and it is made as soon as one
// can; one that goes to make room for another newcomer hands the room it is owed on to that one,
// which keeps its place beyond the limit. A request head not complete within its limit is closed
// in any case, and so is a connection idle for the idle limit.
//
// The choice is made on the connections held as last seen, kept in their order as they change: a
// newcomer costs O(log n) and a look at the one connection chosen, whose doing may have changed
// since it was last looked at (then the choice is made again, once), however many are held.
//
// Thread safety: called by one thread at a time (the connection watch's lock held).

#include "platform/net/IdHTTPConnectionShares.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace idnet {

class ConnectionAdmission {
public:
    // `lookAt`: brings what the held connection of an id does up to date in held(); `end`: ends
    // the held connection of an id, which is then held no more.
    ConnectionAdmission(ConnectionShares shares, std::function<void(std::uint64_t, std::int64_t)> lookAt,
                        std::function<void(std::uint64_t)> end);

    // Whether the newcomer `id` of `client` is taken at `now`; when it is, it is held, waiting,
    // and another connection may have been ended to make room for it.
    bool admit(std::uint64_t id, std::string_view client, std::int64_t now);
    // Ends the heads that took too long and the connections idle too long, and makes the room owed
    // as connections can give it.
    void sweep(std::int64_t now);
    // Ends the held answer `id`, which has stalled: its client counts as returning, as one whose
    // stalled answer gave room does.
    void endStalled(std::uint64_t id, std::int64_t now) { endByRule(id, now); }

    HeldConnections& held() { return held_; }

private:
    // What held_ advises for a newcomer of `client`, its choice looked at before it is made.
    Admission decide(std::string_view client, std::int64_t now);
    bool beyondLimit() const;
    // Room is owed no more for the connection `id`; gives whether it was.
    bool settled(std::uint64_t id);
    // Ends the held connection `id` by the rules, for a newcomer of `forClient` (none: for no one):
    // its client, when another, is returning from now on.
    void endByRule(std::uint64_t id, std::int64_t now, std::string_view forClient = {});

    HeldConnections held_;
    std::function<void(std::uint64_t, std::int64_t)> lookAt_;
    std::function<void(std::uint64_t)> end_;
    // The newcomers taken beyond the limit, in their order, for whom room is still owed, and each
    // one's place in that order.
    struct Owed {
        std::uint64_t id;
        std::string client;
        // Since when room has been owed for it (or for the newcomer whose place it took).
        std::int64_t since;
    };
    std::list<Owed> roomOwed_;
    std::unordered_map<std::uint64_t, std::list<Owed>::iterator> owedTo_;
};

} // namespace idnet
