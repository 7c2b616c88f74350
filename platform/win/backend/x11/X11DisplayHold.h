#pragma once
// A display's server held through the X protocol's connection library while Xlib opens its own
// connection. A server resets itself when its last client leaves and drops the connections made
// meanwhile: the hold waits such a reset out (trying for a second), and once held the server
// cannot reset before Xlib is connected. Where the display cannot be held, the hold tells why in
// words for a person, from the very connection that failed (a second try would meet the reset
// that the failed one's leaving starts): a name that is no display's, a screen the display lacks,
// a connection the system refused and a server that refused the connection, in its own words, are
// told apart, where Xlib only fails. A refusal is the server's answer and is asked once; the
// connection library's own copy of it on standard error is kept from there.
//
// Threads: any thread; one hold is one thread's. While it connects, standard error is a file of
// its own for the whole process: what another thread prints meanwhile is printed after.

#include <functional>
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
    // Runs `open`, another connection's opening while the display is held (Xlib's), with the
    // connection library's copy of a refusal kept from standard error, as the hold's own; false
    // where it fails, which failure() then tells: the server refused that connection too (it
    // may have let in as many clients as it takes).
    bool alsoOpens(const std::function<bool()>& open);
    // Why the display cannot be held (or opened by alsoOpens), "" while it can: "DISPLAY is not
    // set"; "not a display name"; "the display has no screen 5"; the system's words for the failed
    // connection ("Connection refused", "No such file or directory"); "no connection could be
    // made to it" (an unknown host); "the X server refused the connection: No protocol specified"
    // (the server's words follow the colon, when it gave some); "the X server kept closing the
    // connection" (for a second of tries).
    const std::string& failure() const { return failure_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::string failure_;
};

} // namespace win
