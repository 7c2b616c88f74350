// The grab of popup menus.

#include "platform/win/backend/x11/X11MenuGrab.h"

#include <cstdint>

namespace win {

namespace {

// How long, in the server's milliseconds, a refused grab is tried again, and how often.
constexpr Time refusedFor = 1000;
constexpr std::chrono::milliseconds retryPause{100};

} // namespace

X11MenuGrab::X11MenuGrab(Display* display, X11WindowManager& manager) : display_(display), manager_(manager) {}

void X11MenuGrab::menuShown(HWND menu, ::Window xwindow, Time time) {
    menus_[menu] = xwindow;
    // A submenu opened under a held grab leaves it where it is. During a wait the menu is only
    // recorded, and the next timeCame picks its target from the menus open by then.
    if (!grabbed_ && !waiting_) grab(time);
}

void X11MenuGrab::menuGone(HWND menu) {
    const auto found = menus_.find(menu);
    if (found == menus_.end()) return;
    const bool heldThere = found->second == grabWindow_;
    menus_.erase(found);
    // Clearing grabbed_ here, even with other menus open, is what lets the grab below move to one
    // of them.
    if (menus_.empty() || heldThere) ungrab();
    if (menus_.empty()) {
        waiting_ = false;
        return;
    }
    // A submenu's parent still open holds it from its own window.
    if (!grabbed_ && !waiting_) grab(CurrentTime);
}

std::optional<X11MenuGrab::Clock::time_point> X11MenuGrab::nextTry() const {
    if (!waiting_) return std::nullopt;
    return nextTry_;
}

X11MenuGrab::Retry X11MenuGrab::timeCame(Time time, Clock::time_point now) {
    if (!waiting_ || menus_.empty()) return Retry::none;
    if (grab(time)) return Retry::held;
    if (!refusedSince_) refusedSince_ = time;
    // The 32-bit difference survives the wrap of the server's clock: first refused at 4294967000
    // and now 704 gives 296 + 704 = 1000, so it gives up.
    if (static_cast<std::uint32_t>(time - refusedSince_) >= refusedFor) {
        waiting_ = false;
        return Retry::givenUp;
    }
    nextTry_ = now + retryPause;
    return Retry::waiting;
}

bool X11MenuGrab::grab(Time time) {
    const ::Window target = menus_.rbegin()->second;
    const unsigned int pointerEvents =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    bool held = XGrabPointer(display_, target, True, pointerEvents, GrabModeAsync, GrabModeAsync, 0, 0,
                             time ? time : CurrentTime) == GrabSuccess;
    if (held) {
        // Read just before the request, this is the serial the keyboard grab will carry; a request
        // in between would make ownGrab miss its focus events.
        keyboardGrabSerial_ = NextRequest(display_);
        held = XGrabKeyboard(display_, target, True, GrabModeAsync, GrabModeAsync, time ? time : CurrentTime) ==
               GrabSuccess;
        // Both are held or neither, so a retry starts from nothing.
        if (!held) XUngrabPointer(display_, CurrentTime);
    }
    if (!held) {
        // Only the first refusal starts the wait, due at once. Resetting refusedSince_ on later
        // ones would keep timeCame from ever reaching refusedFor.
        if (!waiting_) {
            waiting_ = true;
            refusedSince_ = 0;
            nextTry_ = Clock::now();
        }
        return false;
    }
    waiting_ = false;
    grabbed_ = true;
    grabWindow_ = target;
    // The baseline for newlyActive: the window already active now does not count as a newcomer.
    activeAtGrab_ = manager_.activeWindow();
    return true;
}

// Given back at once: a time older than the grab's would leave it held.
void X11MenuGrab::ungrab() {
    if (!grabbed_) return;
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    grabbed_ = false;
    grabWindow_ = 0;
}

bool X11MenuGrab::ownGrab(const XFocusChangeEvent& focus) const {
    return focus.mode == NotifyGrab && focus.serial == keyboardGrabSerial_;
}

} // namespace win
