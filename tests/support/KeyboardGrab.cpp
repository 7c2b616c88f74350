#include "tests/support/KeyboardGrab.h"

#include <X11/Xlib.h>

namespace testing_support {

KeyboardGrab::KeyboardGrab(const std::string& serverName) {
    display_ = XOpenDisplay(serverName.c_str());
    if (!display_) return;
    // A grab needs a window the server shows: a small one of its own, left alone by any window
    // manager.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(display_, window_);
    XSync(display_, False);
    held_ = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XSync(display_, False);
}

KeyboardGrab::~KeyboardGrab() {
    if (display_) XCloseDisplay(display_);
}

} // namespace testing_support
