#pragma once
// The HTTP server's watch for clients that end their sending.
//
// The engine's event loop is edge-triggered, and after a read that takes less than it asked for it
// waits for the next edge. A client's end of sending that arrives with its last bytes comes in the
// same edge, so the engine reads the bytes and never the end: a half-sent request's connection
// would stay until the idle limit (with none, for ever). The watch learns of every client's end
// of sending from the system, waits until the engine has read all that came before it, and then
// ends the receiving side of the connection, which the engine is told of as a new edge: its next
// read finds the end, and the engine closes the connection as it closes any that ends in the
// middle of a request (a whole request is still answered). It costs a registration per
// connection, nothing per request, and wakes only for connections whose client ended its sending.
//
// Thread safety: add, remove and stop may be called from any thread; wait and settle from the one
// thread that watches, settle with the owner's lock held, so that the engine cannot close a
// descriptor acted on meanwhile.

#include "platform/net/IdSocket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace idnet {

class HalfCloseWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Raises std::system_error when the system has no room for it.
    HalfCloseWatch();
    ~HalfCloseWatch();
    HalfCloseWatch(const HalfCloseWatch&) = delete;
    HalfCloseWatch& operator=(const HalfCloseWatch&) = delete;

    // Watches the connection of `fd`, known under `mark`, for its client's end of sending; told once.
    void add(int fd, std::uint64_t mark);
    // Called before the descriptor closes.
    void remove(int fd);
    // Waits until a client ends its sending, `until`, or stop(); gives the marks of the connections
    // whose clients ended their sending meanwhile in `ended`, and false once stopped.
    bool wait(Clock::time_point until, std::vector<std::uint64_t>& ended);
    // Ends the receiving side of each connection whose client ended its sending once the engine
    // has read what came before the end; `descriptor` gives a mark's descriptor while it is open,
    // -1 after. Gives when to settle again (Clock::time_point::max(): nothing left to wait for).
    Clock::time_point settle(Clock::time_point now, const std::function<int(std::uint64_t)>& descriptor);
    void stop() { stopper_.wake(); }

private:
    // A connection whose client ended its sending, and when to look at it next.
    struct Ended {
        std::uint64_t mark;
        Clock::time_point next;
        Clock::duration pause;
    };
    static constexpr std::uint64_t stopMark = ~std::uint64_t{0};

    const int epoll_;
    Waker stopper_;
    std::vector<Ended> ended_;
};

} // namespace idnet
