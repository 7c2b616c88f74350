#pragma once
// The platform clock. Every tick count, sleep, wait with a time-out and timer of the program goes
// through the current clock, so that tests can replace real time with a virtual clock that moves
// only when the test advances it.
//
// Thread safety: all functions may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

namespace rtl {

// Milliseconds since an arbitrary start; monotonic.
using Ticks = std::uint64_t;

class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic milliseconds.
    virtual Ticks ticks() const = 0;
    // Wall-clock time as seconds since 1970-01-01 UTC, with milliseconds.
    virtual std::chrono::system_clock::time_point wallTime() const = 0;

    // Waits on `condition` (with `lock` held) until `ready()` is true or `ticks()` reaches
    // `deadline`; returns ready(). Spurious wake-ups are handled here.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                           Ticks deadline, const std::function<bool()>& ready) = 0;

    // Blocks the calling thread for `milliseconds` of this clock's time.
    void sleep(Ticks milliseconds);

    // Longest single wait on a descriptor (poll) while `remaining` milliseconds of this clock
    // are left: all of them on the real clock; a short slice on any other, which moves without
    // waking a descriptor wait, so that the waiter looks at its time often enough.
    virtual int descriptorWaitSlice(Ticks remaining) const;

    // The clock in force: the real clock unless a test installed another.
    static Clock& current();
    // Installs `clock` (nullptr restores the real clock). Not thread-safe against running waits:
    // install before starting threads and remove after they ended.
    static void install(Clock* clock);
};

class RealClock final : public Clock {
public:
    int descriptorWaitSlice(Ticks remaining) const override;
    Ticks ticks() const override;
    std::chrono::system_clock::time_point wallTime() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   Ticks deadline, const std::function<bool()>& ready) override;
};

// Time that moves only through advance(). Waiters whose deadline is reached are woken by
// advance(); a waiter whose condition is notified is woken as usual.
class VirtualClock final : public Clock {
public:
    // Starts at tick 1000000 and at the given wall-clock time (default 2026-01-01 00:00:00 UTC).
    explicit VirtualClock(std::chrono::system_clock::time_point wallStart =
                              std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)));
    ~VirtualClock() override;

    Ticks ticks() const override;
    std::chrono::system_clock::time_point wallTime() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   Ticks deadline, const std::function<bool()>& ready) override;

    // Moves time forward and wakes every waiter whose deadline is now reached.
    void advance(Ticks milliseconds);
    void setWallTime(std::chrono::system_clock::time_point when);
    // Number of threads currently blocked in waitUntil with a deadline; lets a test see that a
    // worker has reached its wait before advancing time.
    int sleepers() const;
    // Waits (in real time, bounded by `limitMs`) until at least `count` threads sleep on this clock.
    bool awaitSleepers(int count, int limitMs = 5000) const;
    // Number of waits with a deadline begun so far, and a real-time bounded wait until it reaches
    // `count`: a test steps a thread that sleeps repeatedly one sleep at a time.
    std::uint64_t waitsBegun() const;
    bool awaitWaitsBegun(std::uint64_t count, int limitMs = 5000) const;
    // A wait on a descriptor (a read waiting for data) polls in slices, each begun after a look at
    // the time; counting the slices lets a test see that such a waiter has looked at the time it
    // set and waits on.
    int descriptorWaitSlice(Ticks remaining) const override;
    std::uint64_t descriptorSlicesBegun() const;
    bool awaitDescriptorSlicesBegun(std::uint64_t count, int limitMs = 5000) const;

private:
    struct Waiter;
    void wakeDue();

    mutable std::mutex mutex_;
    mutable std::condition_variable sleepersChanged_;
    Ticks now_ = 1000000;
    std::chrono::system_clock::duration wallOffset_;
    Waiter* waiters_ = nullptr;
    int sleeperCount_ = 0;
    std::uint64_t waitsBegun_ = 0;
    mutable std::uint64_t descriptorSlicesBegun_ = 0;
};

// Installs a VirtualClock for the lifetime of the object (tests).
class ScopedVirtualClock {
public:
    ScopedVirtualClock();
    ~ScopedVirtualClock();
    VirtualClock& operator*() { return clock_; }
    VirtualClock* operator->() { return &clock_; }

private:
    VirtualClock clock_;
};

} // namespace rtl

// The host's names over the current clock.
// A time-out that never expires, for the waits that take one.
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;
std::uint32_t GetTickCount();
std::uint64_t GetTickCount64();
void Sleep(std::uint32_t milliseconds);
// Seconds since 1970-01-01 UTC on the current clock (what C's time() gives).
std::time_t UnixTime();
