#pragma once
// The X server's time, asked without waiting for it (ICCCM's way to a time stamp): a zero-length
// append to a property of a window of our own, whose PropertyNotify comes back in the event
// stream with the server's time. Requests that need a time newer than any event of ours (the
// display's focus, a grab tried again) wait for it there.
//
// Threads: under the backend's display lock.

#include <X11/Xlib.h>

namespace win {

class X11ServerTime {
public:
    explicit X11ServerTime(Display* display);
    ~X11ServerTime();
    X11ServerTime(const X11ServerTime&) = delete;
    X11ServerTime& operator=(const X11ServerTime&) = delete;

    // The input-only window that carries the property; it lives as long as this.
    ::Window window() const { return window_; }
    // Asks for the server's time; a request made while one is on its way waits for that one.
    void ask();
    bool asked() const { return asked_; }
    // Whether the event tells the time asked for; its time is then in `time`.
    bool take(const XEvent& event, Time& time);

private:
    Display* display_;
    ::Window window_ = 0;
    Atom property_ = 0;
    bool asked_ = false;
};

} // namespace win
