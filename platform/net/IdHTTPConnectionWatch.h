#pragma once
// The HTTP server's watch over its engine's connections.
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
// The watch also knows every connection's descriptor under a mark of its own, so that another
// thread can close a connection (cut) or see how much its client has taken, safely against the
// engine closing the descriptor meanwhile and the system giving its number to another; and it
// knows when the engine has closed them all.
//
// Thread safety: every member may be called from any thread; opened and closed are the engine's.

#include "platform/net/IdSocket.h"
#include "platform/rtl/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace idnet {

class ConnectionWatch {
public:
    // Raises std::system_error when the system has no room for it.
    ConnectionWatch();
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // Called by the engine's thread as a connection opens; gives what closed() takes.
    std::uint64_t opened(int fd);
    // Called by the engine's thread before it closes the descriptor.
    void closed(std::uint64_t mark);
    // Ends the connection while it is still open: sending and receiving stop, and the engine,
    // woken by the change, closes it; what the client has not taken is dropped with a reset
    // rather than kept by the system for a client that does not read.
    void cut(std::uint64_t mark);
    // Ends every connection open now and every one that opens from now on, as the engine does as
    // it stops: what has gone to the system still goes out. The engine closes an ended connection
    // without reading what it holds, told of the end as an error on the connection, and the
    // system resets one whose client sends on.
    void endAll();
    // Waits until the engine has closed every connection or the platform clock reaches
    // `deadline`; gives whether it has.
    bool awaitAllClosed(rtl::Ticks deadline);
    // The bytes the client has acknowledged on the open connection; -1 when it has closed.
    std::int64_t taken(std::uint64_t mark);

private:
    static constexpr std::uint64_t stopMark = ~std::uint64_t{0};
    static int descriptorOf(std::uint64_t mark) { return static_cast<int>(mark & 0xFFFFFFFFu); }
    // The descriptor of the connection under `mark` while it is open; -1 after. Called with the lock held.
    int openDescriptor(std::uint64_t mark) const;
    void watch();

    const int epoll_;
    Waker stopper_;
    std::mutex mutex_;
    std::unordered_map<int, std::uint64_t> watched_;
    std::condition_variable allClosed_;
    bool endingAll_ = false;
    std::uint64_t serial_ = 0;
    std::thread thread_;
};

} // namespace idnet
