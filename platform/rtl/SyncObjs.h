#pragma once
// Synchronisation objects of the host: critical sections, events (manual and auto reset) and
// semaphores, with waits that time out on the platform clock (virtual in tests).
//
// Thread safety: every member may be called from any thread; an object must outlive its waits.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/rtl/Clock.h"

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// A recursive lock, as the host's critical section is: the owning thread may enter again.
class TCriticalSection {
public:
    void Acquire() { mutex_.lock(); }
    void Release() { mutex_.unlock(); }
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Something a thread can wait for. All such objects share one lock and one condition, so that a
// wait for several of them is a single wait.
class THandleObject {
public:
    virtual ~THandleObject() = default;
    THandleObject() = default;
    THandleObject(const THandleObject&) = delete;
    THandleObject& operator=(const THandleObject&) = delete;

    // Waits up to `timeoutMs` (INFINITE: no limit) for the object to be signalled; an auto-reset
    // event or a semaphore is taken by a successful wait.
    TWaitResult WaitFor(std::uint32_t timeoutMs = INFINITE);

    // Waits for one (`waitAll` false: the first signalled in list order is taken and returned in
    // `signaled`) or for all of `objects` at once (taken together).
    static TWaitResult WaitForMultiple(const std::vector<THandleObject*>& objects, std::uint32_t timeoutMs,
                                       bool waitAll, THandleObject** signaled = nullptr);

protected:
    // Both are called with the shared lock held.
    virtual bool isSignaled() const = 0;
    virtual void take() = 0;
    // Wakes every waiter after a state change; call without the shared lock.
    static void notifyWaiters();
    static std::mutex& sharedLock();
};

class TEvent : public THandleObject {
public:
    // A manual-reset event stays signalled until ResetEvent; an auto-reset one wakes one waiter
    // and resets itself.
    explicit TEvent(bool manualReset = true, bool initialState = false);
    void SetEvent();
    void ResetEvent();

protected:
    bool isSignaled() const override;
    void take() override;

private:
    bool manualReset_;
    bool signaled_;
};

// A manual-reset event created unsignalled.
class TSimpleEvent : public TEvent {
public:
    TSimpleEvent() : TEvent(true, false) {}
};

class TSemaphore : public THandleObject {
public:
    explicit TSemaphore(int initialCount = 0, int maximumCount = 0x7FFFFFFF);
    // Adds `count`; returns the previous count, -1 when the maximum would be exceeded.
    int Release(int count = 1);

protected:
    bool isSignaled() const override;
    void take() override;

private:
    int count_;
    int maximum_;
};
