// The display's keyboard focus.

#include "platform/win/WindowManager.h"
// Its header includes Xlib's, whose macros (None, Bool) would clash with the window system's.
#include "platform/win/backend/x11/X11Focus.h"

#include <utility>

#include "platform/win/backend/x11/X11Errors.h"

namespace win {

X11Focus::X11Focus(Display* display, X11Windows& windows, X11ServerTime& serverTime)
    : display_(display), windows_(windows), serverTime_(serverTime) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    idle_ = focus == 0 || focus == PointerRoot || focus == DefaultRootWindow(display_);
}

bool X11Focus::gained() {
    const bool fromOutside = !held_;
    held_ = true;
    return fromOutside;
}

void X11Focus::wantKeyboardFor(HWND hwnd) {
    keyboardWanted_ = hwnd;
    serverTime_.ask();
}

void X11Focus::answer(Time time) {
    const HWND wanted = std::exchange(keyboardWanted_, nullptr);
    if (wanted && IsWindow(wanted)) giveKeyboardTo(wanted, time);
}

// The window manager may have unmapped the window meanwhile (an error then, which changes
// nothing).
void X11Focus::giveKeyboardTo(HWND hwnd, Time time) {
    const Shown* shown = windows_.find(hwnd);
    if (!mayMoveFocus() || !shown || !shown->mapped || shown->iconic) return;
    ErrorsIgnored ignored(display_);
    XSetInputFocus(display_, shown->xwindow, RevertToParent, time);
}

} // namespace win
