// The stacking of the program's windows on the display.

#include "platform/win/WindowManager.h"
// Its header includes Xlib's, whose macros (None, Bool) would clash with the window system's.
#include "platform/win/backend/x11/X11Restacker.h"

#include <climits>
#include <utility>

namespace win {

X11Restacker::X11Restacker(Display* display, X11Windows& windows, X11WindowManager& manager, X11Stacking& rootStack)
    : display_(display), windows_(windows), manager_(manager), rootStack_(rootStack) {}

void X11Restacker::restack(const std::vector<HWND>& tops) {
    std::vector<::Window> order;
    for (HWND top : tops) {
        const Shown* shown = windows_.find(top);
        if (shown && shown->mapped && !shown->iconic) order.push_back(shown->xwindow);
    }
    // Without a window manager the server's own stacking is the truth: windows mapped again
    // after a while (a family restored from its bar) keep the places they had, whatever was
    // stacked last.
    const bool managed = manager_.present();
    if (order.empty() || (order == stacking_ && (managed || stackedInOrder(order)))) {
        stacking_ = order;
        return;
    }
    const std::vector<::Window> before = std::exchange(stacking_, order);
    if (!managed) {
        XRaiseWindow(display_, order.front());
        XRestackWindows(display_, order.data(), static_cast<int>(order.size()));
        return;
    }
    const ::Window front = frontFramed(order);
    if (front && front != frontFramed(before)) manager_.raise(front);
    raisePopups();
}

// Whether the root stacks our windows `order` (front first, root children themselves) so, as
// its events told so far.
bool X11Restacker::stackedInOrder(const std::vector<::Window>& order) const {
    int above = INT_MAX;
    for (const ::Window xwindow : order) {
        const int level = rootStack_.levelOf(xwindow);
        if (level < 0 || level >= above) return false;
        above = level;
    }
    return true;
}

::Window X11Restacker::frontFramed(const std::vector<::Window>& order) const {
    for (::Window xwindow : order) {
        const HWND hwnd = windows_.windowOf(xwindow);
        const Shown* shown = hwnd ? windows_.find(hwnd) : nullptr;
        if (shown && !shown->overrideRedirect) return xwindow;
    }
    return 0;
}

void X11Restacker::raisePopups() {
    for (auto xwindow = stacking_.rbegin(); xwindow != stacking_.rend(); ++xwindow) {
        const HWND hwnd = windows_.windowOf(*xwindow);
        const Shown* shown = hwnd ? windows_.find(hwnd) : nullptr;
        if (shown && shown->overrideRedirect) XRaiseWindow(display_, *xwindow);
    }
}

// Window managers differ here: some raise only the window they activate.
bool X11Restacker::raiseTogether(const std::vector<HWND>& family) {
    std::vector<::Window> order;
    for (HWND member : family) {
        const Shown* shown = windows_.find(member);
        if (shown && shown->mapped && !shown->iconic && !shown->overrideRedirect) order.push_back(shown->xwindow);
    }
    if (order.empty()) return false;
    // Without a window manager, the front one first and the others each just below the one
    // before, so that none covers the front one on the way. A window manager keeps owned
    // windows above their owners itself, and is asked to raise each, the back one first,
    // unless it has stacked them so already: asked again, a manager may take that for an
    // activation of each in turn.
    if (!manager_.present()) {
        XRaiseWindow(display_, order.front());
        XRestackWindows(display_, order.data(), static_cast<int>(order.size()));
        return true;
    }
    if (stackedTogether(order)) return false;
    for (auto member = order.rbegin(); member != order.rend(); ++member) manager_.raise(*member);
    return true;
}

void X11Restacker::answerManagerRaise(const std::vector<HWND>& family) {
    // Our own raises move our frames too.
    if (!familyAnswered_ && raiseTogether(family)) familyAnswered_ = true;
    // The window manager raised a frame, perhaps over our popups.
    raisePopups();
}

// Whether the frames of `order` (front first) are stacked in that order, with no framed window
// of another program among them.
bool X11Restacker::stackedTogether(const std::vector<::Window>& order) const {
    std::vector<int> levels;
    for (auto member = order.rbegin(); member != order.rend(); ++member) {
        const Shown& shown = windows_.shown.at(windows_.byXWindow.at(*member));
        const int level = rootStack_.levelOf(shown.frame);
        if (level < 0 || (!levels.empty() && level <= levels.back())) return false;
        levels.push_back(level);
    }
    const std::vector<X11Stacking::Child>& children = rootStack_.children();
    for (int level = levels.front() + 1; level < levels.back(); ++level) {
        const X11Stacking::Child& child = children[static_cast<std::size_t>(level)];
        if (child.mapped && !child.overrideRedirect && !windows_.byFrame.count(child.window)) return false;
    }
    return true;
}

} // namespace win
