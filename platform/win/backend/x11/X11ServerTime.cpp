// The X server's time, from a property change of our own.

#include "platform/win/WindowManager.h"
// Its header includes Xlib's, whose macros (None, Bool) would clash with the window system's.
#include "platform/win/backend/x11/X11ServerTime.h"

#include <X11/Xatom.h>

namespace win {

X11ServerTime::X11ServerTime(Display* display) : display_(display) {
    property_ = XInternAtom(display_, "_QUAYMOR_TIME_STAMP", False);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                            CWOverrideRedirect | CWEventMask, &attributes);
}

X11ServerTime::~X11ServerTime() { XDestroyWindow(display_, window_); }

void X11ServerTime::ask() {
    if (asked_) return;
    XChangeProperty(display_, window_, property_, XA_STRING, 8, PropModeAppend, nullptr, 0);
    asked_ = true;
}

bool X11ServerTime::take(const XEvent& event, Time& time) {
    if (event.type != PropertyNotify || event.xproperty.window != window_) return false;
    time = event.xproperty.time;
    asked_ = false;
    return true;
}

} // namespace win
