#pragma once
// A thread as a component: OnRun runs on the component's own thread, once per Start when Loop is
// false, again and again until Stop when Loop is true.
//
// Thread safety: Start, Stop, TerminateAndWaitFor, WaitFor and the destructor are called by the
// owner's thread; Stopped, Terminated and Active may be polled from any thread, typically by
// OnRun itself, and StopToken and WaitForStop are called by OnRun. OnRun and OnException run on
// the component's thread. A wait on the user-interface thread serves Synchronize/Queue requests,
// so OnRun may synchronise while the owner stops it.

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

enum TIdThreadStopMode { smTerminate, smSuspend };

class TIdThreadComponent;
using TIdThreadComponentEvent = std::function<void(TIdThreadComponent* Sender)>;
using TIdExceptionThreadComponentEvent = std::function<void(TIdThreadComponent* Sender, Exception& E)>;

class TIdThreadComponent : public TComponent {
public:
    explicit TIdThreadComponent(TComponent* owner = nullptr);
    // Stops the thread and waits for OnRun to return.
    ~TIdThreadComponent() override;

    // The system thread's name (the first 15 characters); empty: the component's Name.
    String ThreadName;
    bool Loop = true;
    TThreadPriority Priority = tpNormal;
    // Both modes end the thread once the running OnRun returns; a stopped thread is not kept.
    TIdThreadStopMode StopMode = smTerminate;

    TIdThreadComponentEvent OnRun;
    // An exception out of OnRun ends the run; it is handed here first.
    TIdExceptionThreadComponentEvent OnException;

    // Starts a new run. A run still ending is waited for first; a running one is left alone.
    void Start();
    // Asks the run to end after the running OnRun, and ends its waits that listen for the stop
    // (WaitForStop, and those given StopToken); does not wait.
    void Stop();
    void Terminate() { Stop(); }
    // Stop, then wait until OnRun has returned.
    void TerminateAndWaitFor();
    // Waits until the run has ended (returns at once when none is going on).
    void WaitFor();

    // True when no run is going on or a stop was asked for.
    bool Stopped() const;
    bool Terminated() const { return Stopped(); }
    bool Active() const { return !Stopped(); }
    // The current run's stop request as a token, for waits of OnRun that take one (a
    // connection's stop token). Empty before the first Start.
    std::stop_token StopToken() const;
    // Waits `milliseconds` on the platform clock (INFINITE: without limit), or until Stop is
    // called; gives whether the run was asked to stop. Called by OnRun.
    bool WaitForStop(std::uint32_t milliseconds);

    // The text of the last exception that ended a run without an OnException handler.
    String FatalExceptionMessage() const;

private:
    class RunThread;
    struct ThreadDeleter {
        void operator()(RunThread* thread) const;
    };
    void run(RunThread& thread);
    void reportException(Exception& error);

    std::unique_ptr<RunThread, ThreadDeleter> thread_;
    mutable std::mutex mutex_;
    String fatalMessage_;
};
