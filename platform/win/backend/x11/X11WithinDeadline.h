#pragma once
// Work that cannot be interrupted (the system's look-up of a host's name, Xlib's opening of a
// display, each blocking for as long as the other side keeps silent) done within a time limit: it
// runs on a thread of its own, and at the limit that thread is let go. It ends when the work ends,
// and hands what the work made too late to `discardLate`. The work shares nothing with the
// caller but what it owns: its captures are copies.
//
// Threads: any.

#include "platform/rtl/Clock.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace win {

// What `work` gives, or none when the platform clock reaches `deadline` first.
template <class Result>
std::optional<Result> doneWithin(rtl::Ticks deadline, std::function<Result()> work,
                                 std::function<void(Result&)> discardLate = {}) {
    rtl::Clock& clock = rtl::Clock::current();
    if (clock.ticks() >= deadline) return std::nullopt;
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<Result> result;
        bool late = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, work = std::move(work), discardLate = std::move(discardLate)] {
        Result result = work();
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->late) {
                shared->result = std::move(result);
                shared->finished.notify_all();
                return;
            }
        }
        if (discardLate) discardLate(result);
    });
    std::unique_lock lock(shared->mutex);
    if (!clock.waitUntil(lock, shared->finished, deadline, [&] { return shared->result.has_value(); })) {
        shared->late = true;
        lock.unlock();
        worker.detach();
        return std::nullopt;
    }
    std::optional<Result> result = std::move(shared->result);
    lock.unlock();
    worker.join();
    return result;
}

} // namespace win
