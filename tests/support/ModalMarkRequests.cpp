#include "tests/support/ModalMarkRequests.h"

#include <X11/Xlib.h>

namespace testing_support {

ModalMarkRequests::ModalMarkRequests(const std::string& serverName) : display_(XOpenDisplay(serverName.c_str())) {
    if (!display_) return;
    state_ = XInternAtom(display_, "_NET_WM_STATE", False);
    modal_ = XInternAtom(display_, "_NET_WM_STATE_MODAL", False);
    // Requests to the window manager are sent to the root's substructure watchers.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

ModalMarkRequests::~ModalMarkRequests() {
    if (display_) XCloseDisplay(display_);
}

std::string ModalMarkRequests::of(unsigned long xwindow) {
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        const XClientMessageEvent& message = event.xclient;
        // A request names one or two states; the mark may be either.
        if (event.type == ClientMessage && message.message_type == state_ && message.format == 32 &&
            (static_cast<Atom>(message.data.l[1]) == modal_ || static_cast<Atom>(message.data.l[2]) == modal_))
            requests_.emplace_back(message.window, message.data.l[0] == 1 ? '+' : '-');
    }
    std::string marks;
    for (const auto& [target, mark] : requests_)
        if (target == xwindow) marks += mark;
    return marks;
}

} // namespace testing_support
