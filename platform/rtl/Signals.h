#pragma once
// Termination requests from outside the program (SIGINT, SIGTERM) turned into a call on the main
// thread, so that the program can stop the way its own commands stop it.
//
// The signal handler only writes one byte to a pipe; a watcher thread reads it and queues the
// request to the main thread (TThread::Queue), whose message loop runs it. Each signal that
// arrives queues one call.
//
// Threads: construct and destroy on the main thread; onSignal runs on the main thread. One
// instance at a time (the handlers are process-wide); a second one raises.

#include <functional>
#include <memory>
#include <thread>

// SIGINT and SIGTERM take their default action, ending the program with their own status, also
// when it was started with them ignored (as a shell starts a job in the background): a program
// still starting, before a TTerminationSignals watches them, ends when asked.
void DefaultTerminationSignals();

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
