#pragma once
// Errors that an X connection expects: requests about windows of other programs, which may be
// gone before the server sees the request. While a connection is watched its errors are dropped;
// errors on any other connection go to the handler that was there before.
//
// Threads: any thread; a connection may be watched several times over (each watch is undone
// once).

#include <X11/Xlib.h>

namespace win {

void watchErrors(Display* display, bool watch);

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
