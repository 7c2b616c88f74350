// The thread that wakes the user-interface thread for the X connection.

#include "platform/win/backend/x11/X11Waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/win/WindowManager.h"

namespace win {

// Runs a thread that sleeps until arm hands it a queue, then polls the connection and a stop
// eventfd. Input or the deadline wakes the queue once, and the next wake needs another arm. The
// destructor ends either sleep.
X11Waker::X11Waker(int connection) : connection_(connection) {
    stopper_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { watch(); });
}

X11Waker::~X11Waker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The notify ends only the wait for an arm; a thread inside poll needs this write.
    const std::uint64_t one = 1;
    // Cannot fail: the counter is far from its limit.
    [[maybe_unused]] const ssize_t written = write(stopper_, &one, sizeof one);
    thread_.join();
    close(stopper_);
}

void X11Waker::arm(ThreadQueue& queue, std::optional<Clock::time_point> deadline) {
    {
        std::lock_guard lock(mutex_);
        armed_ = &queue;
        deadline_ = deadline;
    }
    changed_.notify_all();
}

void X11Waker::watch() {
    for (;;) {
        ThreadQueue* queue = nullptr;
        std::optional<Clock::time_point> deadline;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || armed_; });
            if (stopping_) return;
            queue = armed_;
            deadline = deadline_;
        }
        int timeout = -1;
        if (deadline) {
            // Rounded up, so 0.4 ms left polls for 1 ms, not 0; a past deadline is clamped to 0,
            // as a negative timeout would block indefinitely.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        pollfd fds[2] = {{connection_, POLLIN, 0}, {stopper_, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0) continue;
        if (fds[1].revents) return;
        {
            std::lock_guard lock(mutex_);
            // Disarmed before the wake, since poll would return at once while input stays unread.
            if (armed_ == queue) armed_ = nullptr;
        }
        // mutex_ is already released, so the two locks are never held together here.
        std::lock_guard lock(queue->mutex);
        queue->wakeRequested = true;
        queue->wake.notify_all();
    }
}

} // namespace win
