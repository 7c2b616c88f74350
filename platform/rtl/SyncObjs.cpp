/*
 * Lets threads wait for events and semaphores through one mutex and one condition variable shared
 * by all these objects. A wait tests isSignaled under the mutex and calls take before letting go
 * of it, so no other waiter can use up the same signal in between. SetEvent and Release change
 * their state under the mutex and notify after unlocking; each woken waiter then tests its own
 * objects again.
 */
#include "platform/rtl/SyncObjs.h"

#include <condition_variable>

namespace {

std::mutex waitLock;
std::condition_variable waitCondition;

} // namespace

std::mutex& THandleObject::sharedLock() { return waitLock; }

void THandleObject::notifyWaiters() { waitCondition.notify_all(); }

TWaitResult THandleObject::WaitFor(std::uint32_t timeoutMs) {
    return WaitForMultiple({this}, timeoutMs, false, nullptr);
}

TWaitResult THandleObject::WaitForMultiple(const std::vector<THandleObject*>& objects, std::uint32_t timeoutMs,
                                           bool waitAll, THandleObject** signaled) {
    // Cleared first, so that an error, a timeout or a wait for all leaves null here.
    if (signaled) *signaled = nullptr;
    if (objects.empty()) return wrError;
    std::unique_lock lock(waitLock);
    THandleObject* first = nullptr;
    const auto ready = [&] {
        if (waitAll) {
            for (THandleObject* object : objects)
                if (!object->isSignaled()) return false;
            return true;
        }
        for (THandleObject* object : objects) {
            if (object->isSignaled()) {
                // Remembers which object ended the wait, for the take below under the same lock.
                first = object;
                return true;
            }
        }
        return false;
    };
    bool done;
    if (timeoutMs == INFINITE) {
        waitCondition.wait(lock, ready);
        done = true;
    } else {
        rtl::Clock& clock = rtl::Clock::current();
        done = clock.waitUntil(lock, waitCondition, clock.ticks() + timeoutMs, ready);
    }
    if (!done) return wrTimeout;
    if (waitAll) {
        for (THandleObject* object : objects) object->take();
    } else {
        first->take();
        if (signaled) *signaled = first;
    }
    return wrSignaled;
}

TEvent::TEvent(bool manualReset, bool initialState) : manualReset_(manualReset), signaled_(initialState) {}

void TEvent::SetEvent() {
    {
        std::lock_guard guard(sharedLock());
        signaled_ = true;
    }
    notifyWaiters();
}

void TEvent::ResetEvent() {
    std::lock_guard guard(sharedLock());
    signaled_ = false;
}

bool TEvent::isSignaled() const { return signaled_; }

void TEvent::take() {
    if (!manualReset_) signaled_ = false;
}

TSemaphore::TSemaphore(int initialCount, int maximumCount) : count_(initialCount), maximum_(maximumCount) {}

int TSemaphore::Release(int count) {
    int previous;
    {
        std::lock_guard guard(sharedLock());
        previous = count_;
        // Subtracting from the maximum avoids overflow in count_ + count. With a maximum of 5 and
        // a count of 2, a count_ of 4 is refused because 4 > 3. A refused call changes nothing and
        // wakes nobody.
        if (count <= 0 || count_ > maximum_ - count) return -1;
        count_ += count;
    }
    notifyWaiters();
    return previous;
}

bool TSemaphore::isSignaled() const { return count_ > 0; }

void TSemaphore::take() { --count_; }
