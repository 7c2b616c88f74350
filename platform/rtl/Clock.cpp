/*
 * Serves time through one global pointer to the clock in force, which the free functions at the
 * end follow. The real clock reads the host's clocks, while the virtual one keeps a counter that
 * only advance() moves. A thread waiting in virtual time links a node on its own stack into a
 * list, tests its condition and blocks; advance() moves the counter, then notifies the waiters
 * that are due. One mutex guards counter, list and statistics, whose changes are announced so that
 * a test can wait for them.
 */
#include "platform/rtl/Clock.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace rtl {

namespace {
RealClock realClock;
// Never null, because install() replaces nullptr with the real clock; current() can therefore
// dereference it unchecked. The pointer does not own the clock.
std::atomic<Clock*> currentClock{&realClock};
} // namespace

Clock& Clock::current() { return *currentClock.load(std::memory_order_acquire); }

void Clock::install(Clock* clock) {
    currentClock.store(clock ? clock : &realClock, std::memory_order_release);
}

void Clock::sleep(Ticks milliseconds) {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    // Nobody else knows this condition and the predicate stays false, so only the deadline ends
    // the wait. A virtual clock reaches both locals through its waiter node.
    waitUntil(lock, never, ticks() + milliseconds, [] { return false; });
}

int Clock::descriptorWaitSlice(Ticks remaining) const {
    constexpr Ticks slice = 10;
    return static_cast<int>(std::min(remaining, slice));
}

// ---- RealClock

int RealClock::descriptorWaitSlice(Ticks remaining) const {
    // The cap keeps the result within int. It is about 12 days, so a longer wait takes several
    // slices.
    return static_cast<int>(std::min<Ticks>(remaining, 1 << 30));
}

Ticks RealClock::ticks() const {
    return static_cast<Ticks>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

std::chrono::system_clock::time_point RealClock::wallTime() const {
    return std::chrono::system_clock::now();
}

bool RealClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                          Ticks deadline, const std::function<bool()>& ready) {
    const auto start = ticks();
    // The deadline is in ticks, so the time left is added to the steady clock. A deadline already
    // past gives zero instead of wrapping the unsigned subtraction, and ready() is still tested.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(deadline > start ? deadline - start : 0);
    return condition.wait_until(lock, until, ready);
}

// ---- VirtualClock

// A thread blocked in waitUntil: advance() notifies its condition once the deadline is due.
// The waiter's own mutex is taken before notifying so that the wake-up cannot be lost between
// the waiter's predicate test and its wait. While a notifier uses the waiter's mutex and
// condition (`notifying`, guarded by the clock's mutex) the waiter does not leave, so that both
// outlive the notification even when the waiter saw its deadline by itself meanwhile.
struct VirtualClock::Waiter {
    std::mutex* mutex;
    std::condition_variable* condition;
    Ticks deadline;
    Waiter* next;
    bool notifying = false;
};

// now_ is declared before wallOffset_ and so already has its value here. Subtracting it makes
// wallTime() start exactly at wallStart.
VirtualClock::VirtualClock(std::chrono::system_clock::time_point wallStart)
    : wallOffset_(wallStart.time_since_epoch() - std::chrono::milliseconds(now_)) {}

VirtualClock::~VirtualClock() = default;

Ticks VirtualClock::ticks() const {
    std::lock_guard guard(mutex_);
    return now_;
}

std::chrono::system_clock::time_point VirtualClock::wallTime() const {
    std::lock_guard guard(mutex_);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(now_)) +
        wallOffset_);
}

void VirtualClock::setWallTime(std::chrono::system_clock::time_point when) {
    std::lock_guard guard(mutex_);
    // Only the offset changes; ticks and deadlines stay as they are, so no waiter is woken.
    wallOffset_ = when.time_since_epoch() -
                  std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(now_));
}

bool VirtualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                             Ticks deadline, const std::function<bool()>& ready) {
    Waiter self{lock.mutex(), &condition, deadline, nullptr};
    {
        // Registering comes before the first test of ready(), so an advance() in between already
        // finds this node.
        std::lock_guard guard(mutex_);
        self.next = waiters_;
        waiters_ = &self;
        ++sleeperCount_;
        ++waitsBegun_;
    }
    sleepersChanged_.notify_all();
    bool result;
    for (;;) {
        // The condition is tested before the deadline, so one that holds just as time runs out
        // still counts as success. mutex_ must be free here, since ticks() locks it.
        if (ready()) { result = true; break; }
        if (ticks() >= deadline) { result = false; break; }
        condition.wait(lock);
    }
    {
        std::unique_lock guard(mutex_);
        // A notifier that picked this waiter needs its mutex to finish: hand it over meanwhile.
        while (self.notifying) {
            guard.unlock();
            lock.unlock();
            std::this_thread::yield();
            // The waiter's mutex is retaken before the clock's, the same order as on the way in,
            // and the caller gets its lock back held.
            lock.lock();
            guard.lock();
        }
        for (Waiter** link = &waiters_; *link; link = &(*link)->next) {
            if (*link == &self) { *link = self.next; break; }
        }
        --sleeperCount_;
    }
    sleepersChanged_.notify_all();
    return result;
}

void VirtualClock::advance(Ticks milliseconds) {
    {
        std::lock_guard guard(mutex_);
        now_ += milliseconds;
    }
    wakeDue();
}

void VirtualClock::wakeDue() {
    // Pick under our mutex, notify outside it: a waiter's own mutex is taken while notifying.
    for (;;) {
        Waiter* picked = nullptr;
        {
            std::lock_guard guard(mutex_);
            for (Waiter* waiter = waiters_; waiter; waiter = waiter->next) {
                if (waiter->deadline <= now_ && !waiter->notifying) {
                    // This changes only the node. waitUntil compares its own deadline argument, so
                    // the woken thread still sees that its time has come.
                    waiter->deadline = ~Ticks(0);  // notified once; it leaves the list on waking
                    waiter->notifying = true;
                    picked = waiter;
                    break;
                }
            }
        }
        if (!picked) return;
        {
            // The thread that calls advance() must not hold the mutex of a waiter that is due, or
            // it would block here.
            std::lock_guard waiterGuard(*picked->mutex);
            picked->condition->notify_all();
        }
        // Once the flag is cleared the waiter may return and its node is gone, so picked must not
        // be used after this. The next pass searches from the head again.
        std::lock_guard guard(mutex_);
        picked->notifying = false;
    }
}

std::uint64_t VirtualClock::waitsBegun() const {
    std::lock_guard guard(mutex_);
    return waitsBegun_;
}

bool VirtualClock::awaitWaitsBegun(std::uint64_t count, int limitMs) const {
    std::unique_lock lock(mutex_);
    // The count is a running total since construction, and the limit runs in real time even while
    // virtual time stands still.
    return sleepersChanged_.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return waitsBegun_ >= count; });
}

int VirtualClock::descriptorWaitSlice(Ticks remaining) const {
    {
        std::lock_guard guard(mutex_);
        ++descriptorSlicesBegun_;
    }
    sleepersChanged_.notify_all();
    return Clock::descriptorWaitSlice(remaining);
}

std::uint64_t VirtualClock::descriptorSlicesBegun() const {
    std::lock_guard guard(mutex_);
    return descriptorSlicesBegun_;
}

bool VirtualClock::awaitDescriptorSlicesBegun(std::uint64_t count, int limitMs) const {
    std::unique_lock lock(mutex_);
    return sleepersChanged_.wait_for(lock, std::chrono::milliseconds(limitMs),
                                     [&] { return descriptorSlicesBegun_ >= count; });
}

int VirtualClock::sleepers() const {
    std::lock_guard guard(mutex_);
    return sleeperCount_;
}

bool VirtualClock::awaitSleepers(int count, int limitMs) const {
    std::unique_lock lock(mutex_);
    return sleepersChanged_.wait_for(lock, std::chrono::milliseconds(limitMs),
                                     [&] { return sleeperCount_ >= count; });
}

ScopedVirtualClock::ScopedVirtualClock() { Clock::install(&clock_); }
// This body runs before clock_ is destroyed, so the global pointer is moved away first. It goes
// back to the real clock, not to one installed earlier.
ScopedVirtualClock::~ScopedVirtualClock() { Clock::install(nullptr); }

} // namespace rtl

// Keeps the low 32 bits, so the count wraps to zero after about 49.7 days.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(rtl::Clock::current().ticks()); }
std::uint64_t GetTickCount64() { return rtl::Clock::current().ticks(); }
void Sleep(std::uint32_t milliseconds) { rtl::Clock::current().sleep(milliseconds); }
std::time_t UnixTime() {
    return std::chrono::system_clock::to_time_t(rtl::Clock::current().wallTime());
}
