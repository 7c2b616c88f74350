#pragma once
// The root window's children in the order the X server stacks them, bottom first, as a
// compositing manager follows them: read once, then kept from the events of the root's
// substructure without asking the server again. It tells which child went up: a window manager
// raising a frame, or a program raising its own window; and where each child lies.
//
// Threads: under the backend's display lock, on the thread that reads the display's events.

#include <vector>

#include <X11/Xlib.h>

namespace win {

class X11Stacking {
public:
    struct Child {
        ::Window window = 0;
        bool mapped = false;
        bool overrideRedirect = false;  // a menu, a tip, a switcher: no window manager's frame
        // Where it lies on the root, as last told; a size of 0 while unknown (a window given
        // back to the root by a window manager, until it is next configured).
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Reads the root's children; the root's SubstructureNotifyMask is selected before, so that no
    // change falls between the reading and the events.
    void start(Display* display, ::Window root);
    // Follows a change among the root's children (any event; those of other windows are left
    // alone). Returns the child that went up among the others, else 0.
    ::Window take(const XEvent& event);

    // Where `child` stands, bottom 0; -1 when it is none of the root's children.
    int levelOf(::Window child) const;
    const std::vector<Child>& children() const { return children_; }

private:
    // Takes `window` out; its record, or one of a window we did not know.
    Child remove(::Window window);

    ::Window root_ = 0;
    std::vector<Child> children_;
};

} // namespace win
