#pragma once
// Termination requests from outside the program (SIGINT, SIGTERM) turned into a call on the main
// thread, so that the program can stop the way its own commands stop it.
//
// The signal handler only writes one byte to a pipe; a watcher thread reads it and queues the
// request to the main thread (TThread::Queue), whose message loop runs it. Each signal that
// arrives queues one call.
//
// Once the instance is gone (the loop over, the program finishing its stop), SIGINT and SIGTERM
// take their default action again, ending the program with their own status.
//
// Threads: construct and destroy on the main thread; onSignal runs on the main thread. One
// instance at a time (the handlers are process-wide); a second one raises.

#include <functional>
#include <memory>
#include <thread>

// SIGINT and SIGTERM end the program at once with status 0, as a stop it was asked for, also when
// it was started with them ignored (as a shell starts a job in the background): a program still
// starting, before a TTerminationSignals watches them, has begun no work of its own and has
// nothing to save, and ends when asked wherever it waits (on a display that does not answer, for
// one).
void EndAtOnceOnTerminationSignals();

class TTerminationSignals {
public:
    explicit TTerminationSignals(std::function<void()> onSignal);
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
    void watch();

    std::function<void()> onSignal_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::thread watcher_;
    // Lives as long as this object; queued requests hold it weakly.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
