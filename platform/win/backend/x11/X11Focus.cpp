// The display's keyboard focus.

#include "platform/win/WindowManager.h"
// Its header includes Xlib's, whose macros (None, Bool) would clash with the window system's.
#include "platform/win/backend/x11/X11Focus.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/win/backend/x11/X11Errors.h"

namespace win {

X11Focus::X11Focus(Display* display, X11Windows& windows, X11WindowManager& manager, X11ServerTime& serverTime)
    : display_(display), windows_(windows), manager_(manager), serverTime_(serverTime) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    idle_ = nobodys(focus);
}

bool X11Focus::nobodys(::Window focus) const {
    return focus == 0 || focus == PointerRoot || focus == DefaultRootWindow(display_);
}

bool X11Focus::gained(HWND hwnd) {
    if (hwnd == keyboardWhenShown_) keyboardWhenShown_ = nullptr;
    const bool fromOutside = !held_;
    held_ = true;
    atHold_ = false;
    focused_ = hwnd;
    return fromOutside;
}

void X11Focus::lost() {
    keyboardWhenShown_ = nullptr;
    held_ = false;
    atHold_ = false;
    focused_ = nullptr;
}

bool X11Focus::holdIsOurs(::Window focus) const {
    return focus && focus == manager_.focusHolder() && windows_.framedShown();
}

bool X11Focus::withFamily(const std::vector<HWND>& family) const {
    if (!held_) return idle_;
    return std::find(family.begin(), family.end(), focused_) != family.end();
}

void X11Focus::wantKeyboardFor(HWND hwnd) {
    keyboardWanted_ = hwnd;
    serverTime_.ask();
}

void X11Focus::answer(Time time) {
    const HWND wanted = std::exchange(keyboardWanted_, nullptr);
    if (!wanted || !IsWindow(wanted)) return;
    // A window on its way (a dialog its family brings back) takes it once the server shows it.
    const Shown* shown = windows_.find(wanted);
    if (shown && shown->mapped && !shown->viewable && !shown->iconic) {
        keyboardWhenShown_ = wanted;
        keyboardWhenShownAt_ = time;
        return;
    }
    giveKeyboardTo(wanted, time);
}

void X11Focus::giveKeyboardWhenShown() {
    if (!keyboardWhenShown_) return;
    const Shown* shown = IsWindow(keyboardWhenShown_) ? windows_.find(keyboardWhenShown_) : nullptr;
    if (shown && shown->mapped && !shown->viewable && !shown->iconic) return;
    const HWND wanted = std::exchange(keyboardWhenShown_, nullptr);
    if (shown) giveKeyboardTo(wanted, keyboardWhenShownAt_);
}

void X11Focus::keyboardAtLastInput(HWND hwnd) {
    if (userTime_)
        giveKeyboardTo(hwnd, userTime_);
    else
        wantKeyboardFor(hwnd);
}

bool X11Focus::clickedWithoutManager(HWND hwnd, Time time, bool hadFocus) {
    const Shown* shown = windows_.find(hwnd);
    if (!shown || !shown->mapped || shown->overrideRedirect || hadFocus || holds(hwnd)) return true;
    XSetInputFocus(display_, shown->xwindow, RevertToParent, time ? time : CurrentTime);
    // The server answers in order: the focus it tells is what the request left.
    return focusOursOrNobodys();
}

// The window manager may have unmapped the window meanwhile (an error then, which changes
// nothing).
void X11Focus::giveKeyboardTo(HWND hwnd, Time time) {
    const Shown* shown = windows_.find(hwnd);
    if (!mayMoveFocus() || !shown || !shown->mapped || shown->iconic || !focusOursOrNobodys()) return;
    ErrorsIgnored ignored(display_);
    XSetInputFocus(display_, shown->xwindow, RevertToParent, time);
}

// Asked of the server: the events may not tell yet that another program took the focus since (a
// dialog of ours closed, and the operator went to another program before the program looked).
bool X11Focus::focusOursOrNobodys() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (nobodys(focus) || windows_.ours(focus)) return true;
    if (focus == manager_.focusHolder()) return holdIsOurs(focus);
    // A window manager's frame of ours, or a window inside one of ours.
    const ::Window holder = manager_.rootChildHolding(focus);
    return holder && (windows_.byFrame.count(holder) || windows_.ours(holder));
}

// The server's times wrap after 49 days: a later one is less than half the range ahead.
void X11Focus::inputAt(Time time) {
    if (!time) return;
    if (!userTime_ || static_cast<std::int32_t>(static_cast<std::uint32_t>(time - userTime_)) >= 0) userTime_ = time;
}

void X11Focus::tellUserTime() {
    // Only new input is told: a window that asked not to be focused when mapped keeps its 0
    // until the operator gives the program input again.
    if (userTime_ == userTimeTold_) return;
    userTimeTold_ = userTime_;
    for (auto& [hwnd, shown] : windows_.shown)
        if (shown.mapped && !shown.overrideRedirect) manager_.tellUserTime(shown.xwindow, shown.told, userTime_);
}

void X11Focus::activationAsked(HWND hwnd) {
    const Shown* shown = windows_.find(hwnd);
    asked_ = held_ && shown && shown->viewable ? nullptr : hwnd;
}

void X11Focus::requestAsked() {
    if (!asked_) return;
    if (!IsWindow(asked_)) {
        asked_ = nullptr;
        return;
    }
    Shown* shown = windows_.find(asked_);
    if (!shown || !shown->mapped || shown->overrideRedirect) {
        asked_ = nullptr;
        return;
    }
    // A window just mapped waits for the server to show it; one the window manager took off the
    // screen (the desktop shown) comes back through the activation.
    if (!shown->viewable && !(shown->hiddenByManager && !shown->iconic)) return;
    asked_ = nullptr;
    const Shown* current = held_ ? windows_.find(focused_) : nullptr;
    manager_.askActivation(shown->xwindow, userTime_, current ? current->xwindow : 0);
    ErrorsIgnored ignored(display_);  // the window manager may take it down meanwhile
    XSetInputFocus(display_, shown->xwindow, RevertToParent, userTime_ ? userTime_ : CurrentTime);
}

} // namespace win
