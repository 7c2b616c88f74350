#pragma once
// The pointer and keyboard grab that popup menus hold while they are open, as X toolkits' menus
// do: a click anywhere, on another program's window too, reaches the menu loop, which closes the
// menu; keys go to the menu, never to the program that had the focus. Events on the program's own
// windows are reported to them as usual (owner events).
//
// Threads: under the backend's display lock.

#include <map>

#include <X11/Xlib.h>

#include "platform/win/WinUser.h"

namespace win {

class X11MenuGrab {
public:
    explicit X11MenuGrab(Display* display);

    // A popup menu shown in `xwindow`: the grab is taken at `time`, the time of the event being
    // handled (the click that opened the menu); 0 when none is known.
    void menuShown(HWND menu, ::Window xwindow, Time time);
    // A menu hidden or destroyed; the last one gives the grab back.
    void menuGone(HWND menu);
    // A grab refused while another program held the pointer or the keyboard is tried again.
    void retry(Time time);
    bool menuOpen() const { return !menus_.empty(); }
    bool grabbed() const { return grabbed_; }
    // Whether a focus loss to a grab of the keyboard is our own grab's, not another program's.
    bool ownGrab(const XFocusChangeEvent& focus) const;
    // The window manager's active window (_NET_ACTIVE_WINDOW), and whether one that became active
    // while the grab is held is a newcomer: another program made active (a task bar's request, a
    // program's own), which closes the menu as the focus going there does.
    Atom activeWindowProperty() const { return netActiveWindow_; }
    ::Window activeWindow();
    bool newlyActive(::Window active) const { return grabbed_ && active && active != activeAtGrab_; }

private:
    void grab(Time time);
    void ungrab();

    Display* display_;
    ::Window root_ = 0;
    Atom netActiveWindow_ = 0;
    std::map<HWND, ::Window> menus_;
    bool grabbed_ = false;
    ::Window grabWindow_ = 0;
    unsigned long keyboardGrabSerial_ = 0;  // the request of the last keyboard grab
    ::Window activeAtGrab_ = 0;             // the window manager's active window then
};

} // namespace win
