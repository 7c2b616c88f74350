#pragma once
// The admission of an HTTP server's newcomers: each is taken or refused, and another connection
// closed to make room for it, by the shares' rules (IdHTTPConnectionShares.h). Newcomers taken
// beyond the limit while no connection could give room are owed it, and it is made as soon as one
// can; a request head not complete within its limit is closed in any case.
//
// The choice is made on the connections held as last seen, kept in their order as they change: a
// newcomer costs O(log n) and a look at the one connection chosen, whose doing may have changed
// since it was last looked at (then the choice is made again, once), however many are held.
//
// Thread safety: called by one thread at a time (the connection watch's lock held).

#include "platform/net/IdHTTPConnectionShares.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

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
    // Ends the heads that took too long, and makes the room owed as connections can give it.
    void sweep(std::int64_t now);

    HeldConnections& held() { return held_; }

private:
    // What held_ advises for a newcomer of `client`, its choice looked at before it is made.
    Admission decide(std::string_view client, std::int64_t now);
    bool beyondLimit() const;

    HeldConnections held_;
    std::function<void(std::uint64_t, std::int64_t)> lookAt_;
    std::function<void(std::uint64_t)> end_;
    // The newcomers taken beyond the limit, in their order, for whom room is still owed.
    struct Owed {
        std::uint64_t id;
        std::string client;
    };
    std::deque<Owed> roomOwed_;
};

} // namespace idnet
