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
// And it shares the connections out among the clients (IdHTTPConnectionShares.h): it knows what
// each connection is doing (told by the engine as requests begin and end, and seeing, a few times
// a second, whether a head has begun to arrive and whether a client takes its answer), takes or
// refuses each newcomer, closing another to make room, and closes a head that takes longer than a
// whole head may.
//
// Thread safety: every member may be called from any thread; opened and closed are the engine's.

#include "platform/net/IdHTTPConnectionShares.h"
#include "platform/net/IdSocket.h"
#include "platform/rtl/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace idnet {

class ConnectionWatch {
public:
    // Raises std::system_error when the system has no room for it.
    explicit ConnectionWatch(ConnectionShares shares = {});
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // Called by the engine's thread as a connection of `client` opens; gives what closed() takes.
    // A connection the shares have no room for is ended at once (the engine, woken by the change,
    // closes it); one taken may end another to make room.
    std::uint64_t opened(int fd, std::string client);
    // The connection's request head is in: its answer is the server's to give.
    void requestBegan(std::uint64_t mark);
    // The connection's answer goes out as its client takes it.
    void answerGoes(std::uint64_t mark);
    // The connection's answer has gone: it waits for a next request.
    void requestEnded(std::uint64_t mark);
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
    // A connection open, as the shares see it; its id is its mark.
    struct Watched {
        HeldConnection held;
        // The bytes received when it last began to wait: more since then are a head arriving.
        std::int64_t receivedBefore = 0;
        // The bytes acknowledged when last looked at, and when its answer began.
        std::int64_t acknowledged = 0;
        std::int64_t acknowledgedAtStart = 0;
        // Ended by the watch or cut: it holds no share while the engine closes it.
        bool ending = false;
    };
    static constexpr std::uint64_t stopMark = ~std::uint64_t{0};
    static int descriptorOf(std::uint64_t mark) { return static_cast<int>(mark & 0xFFFFFFFFu); }
    // The connection under `mark` while it is open; null after. Called with the lock held.
    Watched* openConnection(std::uint64_t mark);
    // The descriptor of the connection under `mark` while it is open; -1 after. Called with the lock held.
    int openDescriptor(std::uint64_t mark) const;
    // Looks at what the connection's client has sent and taken since last time; gives whether that
    // changed what it is doing. Called with the lock held.
    bool lookAt(int fd, Watched& connection, std::int64_t now);
    // Ends the connection; `dropUnsent`: with a reset, dropping what its client has not taken.
    // Called with the lock held.
    void end(int fd, Watched& connection, bool dropUnsent);
    // Whether a newcomer of `client` is taken, ending another to make room. Called with the lock held.
    bool admit(const std::string& client, std::int64_t now);
    // Ends a connection to make room for a newcomer of `client`, when one may go now. Called with
    // the lock held.
    bool makeRoom(const std::string& client, std::int64_t now);
    // The connections held, those ending left out. Called with the lock held.
    std::vector<HeldConnection> heldNow() const;
    // What closed() does, with the lock held.
    void closedLocked(std::uint64_t mark);
    // Looks at every connection not ending. Called with the lock held.
    void lookAtAll(std::int64_t now);
    // Ends the heads that took too long. Called with the lock held.
    void sweep(std::int64_t now);
    void watch();

    const int epoll_;
    const ConnectionShares shares_;
    Waker stopper_;
    std::mutex mutex_;
    std::unordered_map<int, Watched> watched_;
    // Connections held by each client, those ending left out.
    std::unordered_map<std::string, int> clients_;
    std::size_t held_ = 0;
    // The clients of newcomers taken beyond the limit, in their order, for whom room is still owed.
    std::deque<std::string> roomOwed_;
    // When every connection was last looked at (ms of the steady clock).
    std::int64_t lastLook_ = 0;
    std::condition_variable allClosed_;
    bool endingAll_ = false;
    std::uint64_t serial_ = 0;
    std::thread thread_;
};

} // namespace idnet
