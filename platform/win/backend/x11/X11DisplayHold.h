#pragma once
// A display's server held through the X protocol's connection library while Xlib opens its own
// connection. A server resets itself when its last client leaves and drops the connections made
// meanwhile: the hold waits such a reset out, and once held the server cannot reset before Xlib is
// connected. Where the display cannot be held, the hold tells why in words for a person, from the
// very connection that failed (a second try would meet the reset that the failed one's leaving
// starts): a name that is no display's, a screen the display lacks and a connection the system
// refused are told apart, where Xlib only fails.
//
// Threads: any thread; one hold is one thread's.

#include <string>

struct xcb_connection_t;

namespace win {

class X11DisplayHold {
public:
    // `displayName` nullptr: DISPLAY.
    explicit X11DisplayHold(const char* displayName);
    ~X11DisplayHold();
    X11DisplayHold(const X11DisplayHold&) = delete;
    X11DisplayHold& operator=(const X11DisplayHold&) = delete;

    bool held() const { return connection_ != nullptr; }
    // Why the display cannot be held, "" while held: "DISPLAY is not set"; "not a display name";
    // "the display has no screen 5"; the system's words for the failed connection ("Connection
    // refused", "No such file or directory"); "no connection could be made to it" (an unknown
    // host); "the X server refused the connection" (an authorization that failed: the server's own
    // words, when it gave some, are on standard error before).
    const std::string& failure() const { return failure_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::string failure_;
};

} // namespace win
