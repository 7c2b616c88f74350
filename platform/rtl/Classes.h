#pragma once
// The host's class library foundation: the root object, threads and the main-thread hand-off.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/rtl/SysUtils.h"

// ---- Root object

// Base of the class library's objects. `Free` runs BeforeDestruction before the destructors, as
// the host's destructor chain does; objects made with NewObject have had AfterConstruction run.
//
// Thread safety: as the derived class says.
class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // Runs once the most derived constructor has finished (NewObject calls it).
    virtual void AfterConstruction() {}
    // Runs before the first destructor (Free calls it).
    virtual void BeforeDestruction() {}
    // BeforeDestruction, then delete.
    void Free();

    // The class's name without namespaces, e.g. "TStringList".
    String ClassName() const;
    template <class T>
    bool InheritsFrom() const { return dynamic_cast<const T*>(this) != nullptr; }
};

// Creates an object and runs its AfterConstruction, as the host's constructor call does.
template <class T, class... Args>
T* NewObject(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
}

// Frees the object (null is allowed) and clears the pointer first.
template <class T>
void FreeAndNil(T*& object) {
    T* old = object;
    object = nullptr;
    if (old) old->Free();
}

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TThreadMethod = std::function<void()>;
using TThreadProcedure = std::function<void()>;

// ---- Threads

using TThreadID = std::uint64_t;

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread running Execute.
//
// Creation: C++ cannot run code after the derived constructor, so a thread created not suspended
// starts in AfterConstruction: make it with NewObject<TMyThread>(...), or create it suspended
// and call Start. Destruction: stop a running thread with Free (Terminate and WaitFor run before
// any destructor); with FreeOnTerminate the thread deletes itself after Execute and OnTerminate.
//
// The main thread (the one that ran the program's start-up) serves Synchronize and Queue
// requests in CheckSynchronize; WaitFor on the main thread serves them too, and nothing else.
//
// Thread safety: Terminate, Terminated, Finished, FatalException, ThreadID may be called from any
// thread; Start, WaitFor and the setters from the thread that owns the object.
class TThread : public TObject {
public:
    explicit TThread(bool createSuspended = false);
    ~TThread() override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Starts a thread created suspended. Raises EThread when it already runs or ran.
    void Start();
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Waits for Execute (and OnTerminate) to end; returns ReturnValue.
    int WaitFor();
    bool Finished() const;
    bool Started() const { return started_; }
    bool Suspended() const { return !started_; }

    TThreadID ThreadID() const { return threadId_.load(); }
    TThreadPriority Priority() const { return priority_; }
    void SetPriority(TThreadPriority priority);
    bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    int ReturnValue() const { return returnValue_.load(); }
    // The exception that escaped Execute, if any (empty otherwise).
    std::exception_ptr FatalException() const;

    // Runs on the main thread after Execute, before the thread ends.
    TNotifyEvent OnTerminate;

    // Runs `method` on the main thread and waits for it; an exception it raises is raised again
    // in the caller. On the main thread it runs at once.
    void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
    static void Synchronize(TThread* thread, const TThreadMethod& method);
    // Hands `method` to the main thread without waiting, after the requests already waiting. On the
    // main thread it runs at once (ForceQueue always queues).
    void Queue(const TThreadMethod& method) { Queue(this, method); }
    static void Queue(TThread* thread, const TThreadMethod& method);
    static void ForceQueue(TThread* thread, const TThreadMethod& method);
    // Drops the queued (not yet run) requests that `thread` made.
    static void RemoveQueuedEvents(TThread* thread);

    static bool CurrentThreadIsMain();
    static TThreadID MainThreadID();
    static TThreadID CurrentThreadID();

protected:
    virtual void Execute() = 0;
    // Calls OnTerminate through Synchronize.
    virtual void DoTerminate();
    void SetReturnValue(int value) { returnValue_ = value; }

private:
    void run();

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<int> returnValue_{0};
    std::atomic<TThreadID> threadId_{0};
    bool createSuspended_;
    bool started_ = false;
    bool launched_ = false;      // guarded by the hand-off lock
    bool finished_ = false;      // guarded by the hand-off lock
    TThreadPriority priority_ = tpNormal;
    std::exception_ptr fatalException_;  // written by the thread before finished_
};

// Runs the Synchronize and Queue requests waiting for the main thread, in the order they were
// made, waiting up to `timeoutMs` on the platform clock for the first when none is there. Call on
// the main thread only (elsewhere it returns false). Returns true when something ran. An
// exception raised by a queued request leaves this call after that request; the requests behind
// it stay queued.
bool CheckSynchronize(int timeoutMs = 0);

// The hook a request calls (from the requesting thread) so that the main thread wakes up and calls
// CheckSynchronize; the window system's message loop installs it. Returns the previous hook.
std::function<void()> SetWakeMainThread(std::function<void()> hook);
