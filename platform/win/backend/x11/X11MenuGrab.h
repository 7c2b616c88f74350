#pragma once
// The pointer and keyboard grab that popup menus hold while they are open, as X toolkits' menus
// do: a click anywhere, on another program's window too, reaches the menu loop, which closes the
// menu; keys go to the menu, never to the program that had the focus. Events on the program's own
// windows are reported to them as usual (owner events).
//
// A grab refused (another program holds the pointer or the keyboard, or grabbed later than the
// time asked with) is tried again with a fresh server time (X11ServerTime), every tenth of a
// second and no more often, for about a second of the server's time; then the menu is to close:
// a menu open without its grab would take neither Esc nor a click elsewhere.
//
// Threads: under the backend's display lock.

#include <chrono>
#include <map>
#include <optional>

#include <X11/Xlib.h>

#include "platform/win/WinUser.h"
#include "platform/win/backend/x11/X11WindowManager.h"

namespace win {

class X11MenuGrab {
public:
    using Clock = std::chrono::steady_clock;

    X11MenuGrab(Display* display, X11WindowManager& manager);

    // A popup menu shown in `xwindow`: the grab is taken at `time`, the time of the event being
    // handled (the click that opened the menu); 0 when none is known.
    void menuShown(HWND menu, ::Window xwindow, Time time);
    // A menu hidden or destroyed; the last one gives the grab back.
    void menuGone(HWND menu);
    bool menuOpen() const { return !menus_.empty(); }
    bool grabbed() const { return grabbed_; }

    // Whether a refused grab waits for a fresh server time now; when it will next.
    bool wantsTime(Clock::time_point now) const { return waiting_ && now >= nextTry_; }
    std::optional<Clock::time_point> nextTry() const;
    enum class Retry { none, held, waiting, givenUp };
    // The server's time came: a grab that waits for it is tried with it. givenUp: refused for
    // about a second, the menu is to close.
    Retry timeCame(Time time, Clock::time_point now);

    // Whether a focus loss to a grab of the keyboard is our own grab's, not another program's.
    bool ownGrab(const XFocusChangeEvent& focus) const;
    // Whether the window manager's active window, become so while the grab is held, is a
    // newcomer: another program made active (a task bar's request, a program's own), which closes
    // the menu as the focus going there does.
    bool newlyActive(::Window active) const { return grabbed_ && active && active != activeAtGrab_; }

private:
    // Takes the grab for the newest menu; false when it was refused, and then waits for a time.
    bool grab(Time time);
    void ungrab();

    Display* display_;
    X11WindowManager& manager_;
    std::map<HWND, ::Window> menus_;
    bool grabbed_ = false;
    ::Window grabWindow_ = 0;
    unsigned long keyboardGrabSerial_ = 0;  // the request of the last keyboard grab
    ::Window activeAtGrab_ = 0;             // the window manager's active window then
    // A refused grab waits for a server time asked at nextTry_; the time of its first refusal
    // with a fresh one (0 before it).
    bool waiting_ = false;
    Clock::time_point nextTry_;
    Time refusedSince_ = 0;
};

} // namespace win
