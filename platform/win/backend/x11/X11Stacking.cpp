// The root's children in their stacking order, followed from the server's events.

#include "platform/win/backend/x11/X11Stacking.h"

#include <algorithm>

#include "platform/win/backend/x11/X11Errors.h"

namespace win {

// Keeps a local copy of the root's child list in which a child's index is its level. The initial
// query fills the list, and each later event is applied as a removal followed by an insertion, or
// as a change to the record in place. Both steps go through the same linear search by window.
// Events must be fed in the order they arrive, since a new position is worked out from the list as
// the earlier ones left it.
void X11Stacking::start(Display* display, ::Window root) {
    root_ = root;
    children_.clear();
    ::Window rootReturned = 0;
    ::Window parent = 0;
    ::Window* listed = nullptr;
    unsigned int count = 0;
    // On failure the list stays empty; later events can still add children to it.
    if (!XQueryTree(display, root, &rootReturned, &parent, &listed, &count)) return;
    // A child may go while it is looked at: its attributes then stay unknown.
    ErrorsIgnored ignored(display);
    for (unsigned int i = 0; i < count; ++i) {
        Child child;
        child.window = listed[i];
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, listed[i], &attributes)) {
            child.mapped = attributes.map_state != IsUnmapped;
            child.overrideRedirect = attributes.override_redirect;
            child.x = attributes.x;
            child.y = attributes.y;
            child.width = attributes.width;
            child.height = attributes.height;
        }
        // Added even when its attributes could not be read, so that the levels of the others still
        // match the server's.
        children_.push_back(child);
    }
    if (listed) XFree(listed);
}

int X11Stacking::levelOf(::Window child) const {
    const auto found = std::find_if(children_.begin(), children_.end(), [&](const Child& c) { return c.window == child; });
    return found == children_.end() ? -1 : static_cast<int>(found - children_.begin());
}

// An unknown window leaves the list alone and yields a fresh unmapped record, so callers may
// remove without checking first. Otherwise the siblings above drop one level.
X11Stacking::Child X11Stacking::remove(::Window window) {
    const int level = levelOf(window);
    if (level < 0) return Child{window};
    const Child removed = children_[static_cast<std::size_t>(level)];
    children_.erase(children_.begin() + level);
    return removed;
}

::Window X11Stacking::take(const XEvent& event) {
    switch (event.type) {
    case CreateNotify:
        // A new child starts above its siblings, unmapped.
        if (event.xcreatewindow.parent == root_) {
            // The query may already have listed a child whose CreateNotify was still queued;
            // removing it first prevents a duplicate.
            remove(event.xcreatewindow.window);
            const XCreateWindowEvent& created = event.xcreatewindow;
            children_.push_back(Child{created.window, false, created.override_redirect != 0, created.x, created.y,
                                      created.width, created.height});
        }
        return 0;
    case DestroyNotify:
        if (event.xdestroywindow.event == root_) remove(event.xdestroywindow.window);
        return 0;
    case ReparentNotify:
        if (event.xreparent.event != root_) return 0;
        if (event.xreparent.parent == root_) {
            remove(event.xreparent.window);
            // The server unmaps a mapped window before reparenting it and maps it again
            // afterwards, so a MapNotify will correct the false here.
            children_.push_back(Child{event.xreparent.window, false, event.xreparent.override_redirect != 0,
                                      event.xreparent.x, event.xreparent.y, 0, 0});
        } else {
            remove(event.xreparent.window);
        }
        return 0;
    case MapNotify:
    case UnmapNotify: {
        const bool mapped = event.type == MapNotify;
        const ::Window window = mapped ? event.xmap.window : event.xunmap.window;
        // The same change is also reported to a window that selected its own structure events;
        // only the root's copy counts.
        if ((mapped ? event.xmap.event : event.xunmap.event) != root_) return 0;
        const int level = levelOf(window);
        if (level >= 0) children_[static_cast<std::size_t>(level)].mapped = mapped;
        return 0;
    }
    case ConfigureNotify: {
        if (event.xconfigure.event != root_) return 0;
        // Read before the removal, which would lose the old level.
        const int before = levelOf(event.xconfigure.window);
        Child moved = remove(event.xconfigure.window);
        moved.x = event.xconfigure.x;
        moved.y = event.xconfigure.y;
        moved.width = event.xconfigure.width;
        moved.height = event.xconfigure.height;
        // Just above its sibling below, or at the bottom.
        const int below = event.xconfigure.above ? levelOf(event.xconfigure.above) : -1;
        const std::size_t level = static_cast<std::size_t>(below + 1);
        children_.insert(children_.begin() + static_cast<long>(std::min(level, children_.size())), moved);
        // Both levels count the siblings below. With A, B, C, raising A above B gives before 0 and
        // level 1, so A is returned; a mere move of B gives 1 and 1, so 0.
        return before >= 0 && static_cast<int>(level) > before ? event.xconfigure.window : 0;
    }
    case CirculateNotify: {
        if (event.xcirculate.event != root_) return 0;
        const int before = levelOf(event.xcirculate.window);
        const Child moved = remove(event.xcirculate.window);
        const bool onTop = event.xcirculate.place == PlaceOnTop;
        children_.insert(onTop ? children_.end() : children_.begin(), moved);
        // A child already on top did not go up: of three, level 2 fails 2 + 1 < 3.
        return onTop && before >= 0 && before + 1 < static_cast<int>(children_.size()) ? event.xcirculate.window : 0;
    }
    default:
        return 0;
    }
}

} // namespace win
