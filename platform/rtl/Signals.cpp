#include "platform/rtl/Signals.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe of the one live instance: what the handler may touch.
std::atomic<int> signalPipe{-1};

constexpr char signalByte = 's';
constexpr char stopByte = 'q';

extern "C" void onTerminationSignal(int) {
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const char byte = signalByte;
        // A full pipe already holds a request; nothing more is needed.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// The one way out that a handler may take.
extern "C" void onTerminationSignalWhileStarting(int) { ::_exit(0); }

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// SIGINT and SIGTERM take their default action, ending the program with their own status.
void defaultTerminationSignals() {
    installHandler(SIGINT, SIG_DFL);
    installHandler(SIGTERM, SIG_DFL);
}

} // namespace

void EndAtOnceOnTerminationSignals() {
    installHandler(SIGINT, onTerminationSignalWhileStarting);
    installHandler(SIGTERM, onTerminationSignalWhileStarting);
}

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw Exception("Cannot create the signal pipe");
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    ::fcntl(writeEnd_, F_SETFL, O_NONBLOCK);
    int expected = -1;
    if (!signalPipe.compare_exchange_strong(expected, writeEnd_)) {
        ::close(readEnd_);
        ::close(writeEnd_);
        throw Exception("Termination signals are already watched");
    }
    watcher_ = std::thread([this] { watch(); });
    installHandler(SIGINT, onTerminationSignal);
    installHandler(SIGTERM, onTerminationSignal);
}

TTerminationSignals::~TTerminationSignals() {
    defaultTerminationSignals();
    signalPipe = -1;
    const char byte = stopByte;
    // Blocking write of the stop byte would be wrong only with a full pipe, which the watcher
    // keeps emptying.
    while (::write(writeEnd_, &byte, 1) < 0 && errno == EAGAIN)
        std::this_thread::yield();
    watcher_.join();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void TTerminationSignals::watch() {
    for (;;) {
        char byte = 0;
        const ssize_t count = ::read(readEnd_, &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0 || byte == stopByte)
            return;
        // A request still queued when this object is gone is dropped.
        TThread::ForceQueue(nullptr, [this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired())
                onSignal_();
        });
    }
}
