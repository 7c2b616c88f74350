#pragma once
// The pointer's shape over the program's windows: the window system's standard cursors as the X
// server's cursor font draws them, each made once.
//
// Threads: under the backend's display lock.

#include <map>

#include "platform/win/WinUser.h"

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/Xlib.h>

namespace win {

class X11Cursors {
public:
    explicit X11Cursors(Display* display) : display_(display) {}
    ~X11Cursors();
    X11Cursors(const X11Cursors&) = delete;
    X11Cursors& operator=(const X11Cursors&) = delete;

    // The shape of `cursor`; false when it is the one shown already.
    bool choose(HCURSOR cursor);
    // Shows the chosen shape over `xwindow` (a new window; every window when the shape changed).
    void showOn(::Window xwindow);

private:
    Display* display_;
    std::map<unsigned int, Cursor> made_;
    unsigned int shape_ = 0;  // 0: none chosen yet
};

} // namespace win
