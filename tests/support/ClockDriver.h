#pragma once
// Drives the virtual clock for code that sleeps on it in a loop the test cannot step by hand (an
// animation's steps, a thread's pauses): while it lives, whenever a thread sleeps on the clock,
// the clock moves on by `step` milliseconds; when `moving` is given, only once it holds.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "platform/rtl/Clock.h"

namespace testing_support {

class ClockDriver {
public:
    explicit ClockDriver(rtl::VirtualClock& clock, rtl::Ticks step = 1000, std::function<bool()> moving = {})
        : thread_([this, &clock, step, moving = std::move(moving)] {
              while (!done_) {
                  if (clock.sleepers() > 0 && (!moving || moving()))
                      clock.advance(step);
                  else
                      std::this_thread::sleep_for(std::chrono::microseconds(100));
              }
          }) {}
    ~ClockDriver() {
        done_ = true;
        thread_.join();
    }
    ClockDriver(const ClockDriver&) = delete;
    ClockDriver& operator=(const ClockDriver&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Runs `action` on this thread while a helper thread watches it step: each time a sleep begins on
// the clock, the helper calls `sample` (the frame the step shows) and then moves the clock on by
// `step` milliseconds, which ends that sleep.
inline void sampleEachSleep(rtl::VirtualClock& clock, rtl::Ticks step, const std::function<void()>& sample,
                            const std::function<void()>& action) {
    std::atomic<bool> done{false};
    // Counted before the helper starts: the action may begin its first sleep before the helper
    // runs, and a helper counting from there would wait for a sleep that never comes.
    std::uint64_t next = clock.waitsBegun() + 1;
    std::thread helper([&] {
        while (!done) {
            if (!clock.awaitWaitsBegun(next, 50)) continue;
            sample();
            ++next;
            clock.advance(step);
        }
    });
    action();
    done = true;
    helper.join();
}

}  // namespace testing_support
