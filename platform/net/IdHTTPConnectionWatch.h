#pragma once
// The HTTP server's watch over its engine's connections.
//
// It knows every connection's descriptor under a mark of its own, so that another thread can close
// a connection (cut) or see how much its client has taken, safely against the engine closing the
// descriptor meanwhile and the system giving its number to another; and it knows when the engine
// has closed them all. Its parts, each in a unit of its own:
//   - the half-close watch (IdHTTPHalfClose.h): a client's end of sending that the engine's loop
//     would miss is made into one the engine sees;
//   - the progress of each connection (IdHTTPConnectionProgress.h): what its client sends and
//     takes, read from the system's counters of every connection once a look, a few times a
//     second, and the cut;
//   - admission (IdHTTPAdmission.h): each newcomer is taken or refused, another connection closed
//     to make room, by the shares' rules (IdHTTPConnectionShares.h), and a head that takes longer
//     than a whole head may, a connection idle too long and (when the shares say so) a stalled
//     answer are closed.
// The engine tells it as requests begin and end; a newcomer, a change and a close each cost
// O(log n) and a system call or two, however many connections are held.
//
// Thread safety: every member may be called from any thread; opened and closed are the engine's.

#include "platform/net/IdHTTPAdmission.h"
#include "platform/net/IdHTTPConnectionProgress.h"
#include "platform/net/IdHTTPConnectionShares.h"
#include "platform/net/IdHTTPHalfClose.h"
#include "platform/rtl/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace idnet {

// What admitting newcomers has cost so far.
struct AdmissionWork {
    // Newcomers admitted or refused.
    std::uint64_t newcomers = 0;
    // Readings of connections' counters made meanwhile, on the engine's thread.
    std::uint64_t counterReads = 0;
};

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
    AdmissionWork admissionWork();

private:
    // A connection open; its id is its mark.
    struct Watched {
        std::uint64_t mark = 0;
        TcpSeen seen;
        // Ended by the watch or cut: it holds no share while the engine closes it.
        bool ending = false;
    };
    static int descriptorOf(std::uint64_t mark) { return static_cast<int>(mark & 0xFFFFFFFFu); }
    // The connection under `mark` while it is open; null after. Called with the lock held.
    Watched* openConnection(std::uint64_t mark);
    // What closed() does, with the lock held.
    void closedLocked(std::uint64_t mark);
    // Ends the open connection; `dropUnsent`: with a reset. Called with the lock held.
    void end(std::uint64_t mark, bool dropUnsent);
    // Looks at what the held connection does now. Called with the lock held.
    void lookAt(std::uint64_t mark, std::int64_t now);
    // Looks at every held connection, then lets admission sweep. Called with the lock held.
    void look(std::int64_t now);
    void watch();

    const bool closeStalled_;
    HalfCloseWatch halfCloses_;
    std::mutex mutex_;
    std::unordered_map<int, Watched> watched_;
    ConnectionProgress progress_;
    ConnectionAdmission admission_;
    AdmissionWork work_;
    std::condition_variable allClosed_;
    bool endingAll_ = false;
    std::uint64_t serial_ = 0;
    std::thread thread_;
};

} // namespace idnet
