#pragma once
// Wakes the user-interface thread while it blocks on its queue: when the X connection has
// something to read, or when a retry the backend waits for is due (a menu grab tried again).
// The waker is a thread of its own that polls the connection.
//
// Threads: arm from the user-interface thread; the waker's thread wakes the queue.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace win {

struct ThreadQueue;

class X11Waker {
public:
    using Clock = std::chrono::steady_clock;

    explicit X11Waker(int connection);
    // Stops the thread and waits for it.
    ~X11Waker();
    X11Waker(const X11Waker&) = delete;
    X11Waker& operator=(const X11Waker&) = delete;

    // Wakes `queue` once, as soon as the connection is readable or `deadline` has come.
    void arm(ThreadQueue& queue, std::optional<Clock::time_point> deadline);

private:
    void watch();

    const int connection_;
    int stopper_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    ThreadQueue* armed_ = nullptr;
    std::optional<Clock::time_point> deadline_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace win
