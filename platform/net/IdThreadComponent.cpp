/*
 * Runs OnRun on a thread of its own, once or in a loop, until a stop is requested or an exception
 * ends the run. Start replaces a stopped or finished RunThread with a new one. Stop marks it
 * terminated, stops its token and wakes WaitForStop, but does not wait for the thread; WaitFor
 * does.
 */
#include "platform/net/IdThreadComponent.h"

#include "platform/rtl/Clock.h"

#include <condition_variable>
#include <pthread.h>

class TIdThreadComponent::RunThread : public TThread {
public:
    explicit RunThread(TIdThreadComponent& component) : TThread(true), component_(component) {}
    using TThread::Terminated;

    void requestStop() {
        {
            // Both under the lock that WaitForStop watches with: a run that wakes there on the
            // stop finds its token stopped as well. Terminated comes first, so that a connect or
            // read that the token ends sees the component stopped.
            std::lock_guard lock(stopMutex);
            Terminate();
            // Callbacks registered on the token run inside this call with stopMutex held, so they
            // must not call WaitForStop.
            stopSource.request_stop();
        }
        stopChanged.notify_all();
    }

    std::stop_source stopSource;
    std::mutex stopMutex;
    std::condition_variable stopChanged;

protected:
    void Execute() override { component_.run(*this); }

private:
    TIdThreadComponent& component_;
};

void TIdThreadComponent::ThreadDeleter::operator()(RunThread* thread) const {
    thread->requestStop();
    thread->WaitFor();
    thread->Free();
}

TIdThreadComponent::TIdThreadComponent(TComponent* owner) : TComponent(owner) {}

// Joins the thread while the events and names that run uses still exist.
TIdThreadComponent::~TIdThreadComponent() { TerminateAndWaitFor(); }

void TIdThreadComponent::Start() {
    if (thread_ && !thread_->Terminated() && !thread_->Finished()) return;
    // Emptied first, or the new thread would be created before the old one is joined. If a stopped
    // run has not returned yet, Start blocks here until it does.
    thread_.reset();
    thread_.reset(NewObject<RunThread>(*this));
    thread_->SetPriority(Priority);
    thread_->Start();
}

void TIdThreadComponent::Stop() {
    if (thread_) thread_->requestStop();
}

void TIdThreadComponent::TerminateAndWaitFor() {
    Stop();
    WaitFor();
}

void TIdThreadComponent::WaitFor() {
    if (thread_) thread_->WaitFor();
}

bool TIdThreadComponent::Stopped() const {
    return !thread_ || thread_->Terminated() || thread_->Finished();
}

std::stop_token TIdThreadComponent::StopToken() const {
    return thread_ ? thread_->stopSource.get_token() : std::stop_token();
}

bool TIdThreadComponent::WaitForStop(std::uint32_t milliseconds) {
    if (!thread_) return true;
    RunThread& thread = *thread_;
    const auto stopped = [&thread] { return thread.Terminated(); };
    std::unique_lock lock(thread.stopMutex);
    if (milliseconds == INFINITE) {
        thread.stopChanged.wait(lock, stopped);
        return true;
    }
    rtl::Clock& clock = rtl::Clock::current();
    // The limit is a fixed point on the clock, so an early wake does not extend it: 250 ms asked
    // for at tick 1000 ends at tick 1250.
    return clock.waitUntil(lock, thread.stopChanged, clock.ticks() + milliseconds, stopped);
}

String TIdThreadComponent::FatalExceptionMessage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fatalMessage_;
}

void TIdThreadComponent::reportException(Exception& error) {
    if (OnException) {
        OnException(this, error);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    fatalMessage_ = error.Message();
}

void TIdThreadComponent::run(RunThread& thread) {
    const String& name = ThreadName.empty() ? Name() : ThreadName;
    // Linux refuses a thread name longer than 15 characters instead of cutting it, so a
    // 20-character name is shortened to its first 15 here.
    if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    try {
        do {
            // The loop condition is tested after the call, so OnRun gets one call even when Loop
            // is false.
            if (OnRun) OnRun(this);
        } while (Loop && !thread.Terminated());
    } catch (Exception& error) {
        reportException(error);
    } catch (std::exception& error) {
        Exception wrapped(error.what());
        reportException(wrapped);
    }
}
