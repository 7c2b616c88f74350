#pragma once
// The library's timer component: the published face of a thread-driven timer (Enabled, Interval,
// OnTimer, ThreadPriority) whose ticks come from an ordinary window-message timer it owns, so that
// every tick runs on the user-interface thread. ThreadPriority is kept but changes nothing.
// Descendants assign OnTimer or override TimeHandler.
//
// Threads: the user-interface thread.

#include "platform/rtl/Classes.h"
#include "platform/vcl/ExtCtrls.h"

class TvnThreadedTimer : public TComponent {
public:
    // Enabled with a 1000 ms interval (silent until OnTimer is set); without an inner timer when
    // the application is terminating.
    explicit TvnThreadedTimer(TComponent* owner);
    // The same, then disabled; with `useOwnHandler` the ticks call TimeHandler.
    TvnThreadedTimer(TComponent* owner, bool useOwnHandler);
    ~TvnThreadedTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned value);
    TThreadPriority ThreadPriority() const { return threadPriority_; }
    void SetThreadPriority(TThreadPriority value);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    // Stops and starts the inner timer afresh.
    void Reset();
    // The component the flag constructor was given.
    TComponent* OwnerComponent() const { return ownerComponent_; }

protected:
    // Called on each tick when the own handler is in use; nothing in the base class.
    virtual void TimeHandler() {}
    // One tick: OnTimer with this timer as sender.
    virtual void Timer();
    // The inner timer may go with this component's owned components before its destructor runs.
    void Notification(TComponent* component, TOperation operation) override;

private:
    void StartTimer();
    void KillTimer();
    void UpdateTimer();
    void innerTick();

    TTimer* timer_ = nullptr;  // owned by this component
    bool enabled_ = true;
    unsigned interval_ = 1000;
    TNotifyEvent onTimer_;
    TThreadPriority threadPriority_ = tpNormal;
    bool inHandler_ = false;
    TComponent* ownerComponent_ = nullptr;
};
