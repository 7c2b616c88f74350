#pragma once
// A display's server held by a connection of the hold's own while Xlib opens its connection, the
// whole within 2 s on the platform clock, and why a display cannot be opened, in words for a
// person.
//
// The hold makes its connection itself and reads the server's answer to its setup request: the
// connection library, and Xlib over it, wait for that answer without end, and a server that takes
// the connection and never answers (a frozen server, a stuck forwarded connection) would keep the
// program from starting. Xlib's opening runs on a thread of its own, let go when it is late.
//
// A server resets itself when its last client leaves and drops the connections made meanwhile:
// the hold tries again, after 10 ms and twice as long after each try, as long as the next try
// begins within a second of the first, and once held the server cannot reset before Xlib is
// connected. The failures
// are told apart: a name that is no display's, a screen the display lacks, a connection the system
// refused, a server that refused the connection (in its own words where it gave some), one that
// kept closing it, one that did not answer in time. A refusal is the server's answer and is asked
// once.
//
// Threads: any thread; one hold is one thread's. While Xlib connects, standard error is a file of
// its own for the whole process (the connection library prints a refusal's reason there, kept
// from there): what another thread prints meanwhile is printed after.

#include "platform/rtl/Clock.h"
#include "platform/win/backend/x11/X11DisplayAddress.h"

#include <string>

// Xlib's display, named without its header.
struct _XDisplay;

namespace win {

class X11DisplayHold {
public:
    // `displayName` nullptr: DISPLAY.
    explicit X11DisplayHold(const char* displayName);
    X11DisplayHold(const X11DisplayHold&) = delete;
    X11DisplayHold& operator=(const X11DisplayHold&) = delete;

    bool held() const { return held_.fd() >= 0; }
    // Xlib's own connection to the held display: `open` (XOpenDisplay) runs with the display's
    // name on a thread of its own, waited for until the setup's time is up; a display it opens
    // after that goes to `close` (XCloseDisplay). Null where it fails or is late, which failure()
    // then tells: the server refused that connection too (it may have let in as many clients as
    // it takes), or did not answer it.
    _XDisplay* alsoOpens(_XDisplay* (*open)(const char*), int (*close)(_XDisplay*));
    // Why the display cannot be held (or opened by alsoOpens), "" while it can: "DISPLAY is not
    // set"; "not a display name"; "the display has no screen 5"; the system's words for the failed
    // connection ("Connection refused", "No such file or directory"); "no connection could be
    // made to it" (an unknown host); "the X server refused the connection: No protocol specified"
    // (the server's words follow the colon, when it gave some); "the X server kept closing the
    // connection"; "the X server did not answer within 2 s"; "the X server's answer is not of the
    // X protocol".
    const std::string& failure() const { return failure_; }

private:
    enum class Try { ended, dropped };
    Try tryOnce(const X11DisplayAddress& address);

    std::string name_;
    rtl::Ticks deadline_ = 0;
    X11Socket held_;
    std::string failure_;
};

} // namespace win
