#pragma once
// A virtual clock that also counts how often it is read, installed for its lifetime. A wait that
// polls the clock shows no other sign of life: counting its reads lets a test see that a waiter
// has looked at the time after the test moved it, so that "not ended yet" is a fact and not a
// guess, and that a worker sleeping on the clock has come round to its next sleep.
//
// Threads: any thread may read the clock; the test's thread advances it and awaits reads.

#include "platform/rtl/Clock.h"
#include "tests/support/Waits.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace testing_support {

class ReadCountingClock final : public rtl::Clock {
public:
    ReadCountingClock() { rtl::Clock::install(this); }
    ~ReadCountingClock() override { rtl::Clock::install(nullptr); }
    ReadCountingClock(const ReadCountingClock&) = delete;
    ReadCountingClock& operator=(const ReadCountingClock&) = delete;

    rtl::Ticks ticks() const override {
        const rtl::Ticks now = clock_.ticks();
        {
            std::lock_guard guard(mutex_);
            ++reads_;
        }
        readsChanged_.notify_all();
        return now;
    }
    std::chrono::system_clock::time_point wallTime() const override { return clock_.wallTime(); }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, rtl::Ticks deadline,
                   const std::function<bool()>& ready) override {
        return clock_.waitUntil(lock, condition, deadline, ready);
    }

    // The time without counting a read.
    rtl::Ticks now() const { return clock_.ticks(); }
    void advance(rtl::Ticks milliseconds) { clock_.advance(milliseconds); }
    int sleepers() const { return clock_.sleepers(); }
    bool awaitSleepers(int count, int limitMs = mustHappenWithinMs) const { return clock_.awaitSleepers(count, limitMs); }

    std::uint64_t reads() const {
        std::lock_guard guard(mutex_);
        return reads_;
    }
    // Waits (in real time, bounded by `limitMs`) until the clock has been read `total` times in all.
    bool awaitReads(std::uint64_t total, int limitMs = mustHappenWithinMs) const {
        std::unique_lock lock(mutex_);
        return readsChanged_.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return reads_ >= total; });
    }

    // Moves time on by `milliseconds`, then waits until the clock has been read three times more:
    // a waiter that reads it in each round of its wait has then looked at the new time and
    // decided (the first of those reads may have begun before the step).
    bool advanceAndAwaitRounds(rtl::Ticks milliseconds) {
        advance(milliseconds);
        return awaitReads(reads() + 3);
    }

private:
    rtl::VirtualClock clock_;
    mutable std::mutex mutex_;
    mutable std::condition_variable readsChanged_;
    mutable std::uint64_t reads_ = 0;
};

} // namespace testing_support
