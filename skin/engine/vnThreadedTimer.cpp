/*
 * Wraps an inner TTimer whose ticks pass through innerTick and Timer to the OnTimer handler. The
 * setters store their value and call UpdateTimer, which alone decides whether the inner timer
 * runs.
 */
#include "skin/engine/vnThreadedTimer.h"

#include "platform/vcl/Forms.h"

TvnThreadedTimer::TvnThreadedTimer(TComponent* owner) : TComponent(owner) {
    threadPriority_ = tpNormal;
    inHandler_ = false;
    // Leaves timer_ null; the setters then only store their values.
    if (Application && Application->Terminated()) return;
    enabled_ = true;
    interval_ = 1000;
    StartTimer();
}

TvnThreadedTimer::TvnThreadedTimer(TComponent* owner, bool useOwnHandler) : TvnThreadedTimer(owner) {
    SetEnabled(false);
    ownerComponent_ = owner;
    if (useOwnHandler) SetOnTimer([this](TObject*) { TimeHandler(); });
}

TvnThreadedTimer::~TvnThreadedTimer() { KillTimer(); }

void TvnThreadedTimer::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == timer_) timer_ = nullptr;
}

void TvnThreadedTimer::StartTimer() {
    timer_ = new TTimer(this);
    timer_->SetInterval(interval_);
    timer_->SetOnTimer([this](TObject*) { innerTick(); });
}

void TvnThreadedTimer::KillTimer() {
    if (!timer_) return;
    timer_->SetEnabled(false);
    timer_->Free();
    timer_ = nullptr;
}

void TvnThreadedTimer::UpdateTimer() {
    if (!timer_) return;
    // Stopping first makes each change begin a full new interval. The timer restarts only with a
    // nonzero interval, the enabled flag and a handler.
    timer_->SetEnabled(false);
    if (interval_ != 0 && enabled_ && onTimer_) timer_->SetEnabled(true);
}

void TvnThreadedTimer::innerTick() {
    // A tick that arrives while a handler runs a message loop is dropped.
    if (!timer_ || !timer_->Enabled() || inHandler_) return;
    inHandler_ = true;
    try {
        Timer();
    } catch (...) {
        // Left set, the flag would make innerTick drop every later tick.
        inHandler_ = false;
        throw;
    }
    inHandler_ = false;
}

void TvnThreadedTimer::Timer() {
    if (onTimer_) onTimer_(this);
}

void TvnThreadedTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    UpdateTimer();
}

void TvnThreadedTimer::SetInterval(unsigned value) {
    if (value == interval_) return;
    interval_ = value;
    if (timer_) {
        timer_->SetInterval(value);
        UpdateTimer();
    }
}

void TvnThreadedTimer::SetThreadPriority(TThreadPriority value) {
    if (value == threadPriority_) return;
    threadPriority_ = value;
    // The priority has no effect on the ticks, but this call still restarts the running interval.
    UpdateTimer();
}

void TvnThreadedTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TvnThreadedTimer::Reset() {
    KillTimer();
    StartTimer();
    // The new inner timer must be brought in line with the enabled flag and handler, so a disabled
    // component stays silent after a reset.
    UpdateTimer();
}
