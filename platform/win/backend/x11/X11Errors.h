#pragma once
// The program's handling of X protocol errors: none of them ends the program. Xlib's own handler
// prints the error and exits, and exiting from inside a window operation runs the program's exit
// handlers while its windows are half changed. Ours records the error and carries on.
//
// Errors that a connection expects (requests about windows of other programs, which may be gone
// before the server sees the request) are dropped silently while the connection is watched; any
// other error is counted and told on standard error in one line, as a fault of the program.
//
// A broken connection (the X server gone) cannot be carried on from: the program ends at once,
// with a line on standard error and without running its exit handlers.
//
// Threads: any thread; a connection may be watched several times over (each watch is undone
// once).

#include <cstdint>

#include <X11/Xlib.h>

namespace win {

// Makes this program's handlers the process's X error handlers; later calls do nothing.
void installErrorHandlers();

void watchErrors(Display* display, bool watch);

// The X protocol errors that were not expected, since the program started.
std::uint64_t unexpectedErrorCount();
// The X protocol errors dropped on watched connections, since the program started: a request
// that may be refused (a shared memory segment the server cannot reach) is told apart from one
// that was not by this count before and after it.
std::uint64_t expectedErrorCount();

// Drops the errors of the requests made on `display` during its lifetime: it waits for the server
// to have answered them before it stops watching.
class ErrorsIgnored {
public:
    explicit ErrorsIgnored(Display* display) : display_(display) { watchErrors(display_, true); }
    ~ErrorsIgnored() {
        XSync(display_, False);
        watchErrors(display_, false);
    }
    ErrorsIgnored(const ErrorsIgnored&) = delete;
    ErrorsIgnored& operator=(const ErrorsIgnored&) = delete;

private:
    Display* display_;
};

} // namespace win
