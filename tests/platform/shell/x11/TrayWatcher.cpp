/*
 * Answers questions about windows on an X server over one connection, opened in the constructor
 * and closed in the destructor. The queries use that connection unchecked, so connected() must be
 * true before the first of them. The windows may vanish between two requests, so X errors are
 * ignored while a query runs and a failed request ends in a fallback value: 0, false, ~0, or -1
 * for a coordinate. Colours are read from the window's own pixels, which needs it viewable, so the
 * colour queries test that first.
 */
#include "tests/platform/shell/x11/TrayWatcher.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/win/backend/x11/X11Errors.h"

TrayWatcher::TrayWatcher(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

TrayWatcher::~TrayWatcher() {
    // XOpenDisplay gives null when it cannot connect, and XCloseDisplay must not be handed that.
    if (display_) XCloseDisplay(display_);
}

unsigned long TrayWatcher::panelOf(unsigned long xwindow) {
    if (!xwindow) return 0;
    // The tray host may take its windows down while we walk them.
    win::ErrorsIgnored ignored(display_);
    Window current = xwindow;
    // Stays false when the window is itself a child of the root, so a top-level window gives 0 and
    // not its own id.
    bool nested = false;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &count)) return 0;
        // Xlib allocates the child list on each step; only the parent is wanted here.
        if (children) XFree(children);
        if (parent == root) break;
        nested = true;
        current = parent;
    }
    return nested ? current : 0;
}

bool TrayWatcher::dockedInTray(unsigned long xwindow) {
    if (!xwindow) return false;
    win::ErrorsIgnored ignored(display_);
    // A window manager may frame the tray host's panel: the panel is then an ancestor below the
    // top-level, not the top-level itself.
    for (Window current = xwindow;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        // The root window has no parent, so 0 ends the walk when it was started from the root.
        if (parent == root || parent == 0) return false;
        // Moving up before reading the class means the window's own class is never tested, only
        // its ancestors'.
        current = parent;
        XClassHint hint{};
        // An ancestor without a class is passed over; `current` has already moved, so the loop
        // goes on from it.
        if (!XGetClassHint(display_, current, &hint)) continue;
        const bool trayer = hint.res_class && std::string(hint.res_class) == "trayer";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (trayer) return true;
    }
}

bool TrayWatcher::exists(unsigned long xwindow) {
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, xwindow, &attributes) != 0;
}

void TrayWatcher::middleOf(unsigned long xwindow, int& x, int& y) {
    // Both stay -1 when the window is gone.
    x = y = -1;
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, xwindow, &attributes)) return;
    Window child = 0;
    XTranslateCoordinates(display_, xwindow, DefaultRootWindow(display_), attributes.width / 2, attributes.height / 2,
                          &x, &y, &child);
}

std::uint32_t TrayWatcher::colourAtMiddle(unsigned long xwindow) {
    int left = 0, top = 0, width = 0, height = 0;
    if (!placeOf(xwindow, left, top, width, height)) return ~0u;
    return colourAt(xwindow, width / 2, height / 2);
}

int TrayWatcher::countUnlike(unsigned long xwindow, int inset, std::uint32_t rgb) {
    int left = 0, top = 0, width = 0, height = 0;
    // An inset taken from both sides must leave at least one pixel: a 24 by 24 window with inset 4
    // leaves 16 by 16, with inset 12 nothing. The 0 returned then, or for a window not shown,
    // looks the same as a window of one colour.
    if (!placeOf(xwindow, left, top, width, height) || width <= 2 * inset || height <= 2 * inset) return 0;
    win::ErrorsIgnored ignored(display_);
    XImage* image = XGetImage(display_, xwindow, inset, inset, static_cast<unsigned>(width - 2 * inset),
                              static_cast<unsigned>(height - 2 * inset), AllPlanes, ZPixmap);
    if (!image) return 0;
    int count = 0;
    // Pixel positions count from the image's corner, not the window's. The top byte is masked off,
    // so `rgb` must have it clear to match.
    for (int y = 0; y < height - 2 * inset; ++y)
        for (int x = 0; x < width - 2 * inset; ++x)
            if ((static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF) != rgb) ++count;
    XDestroyImage(image);
    return count;
}

bool TrayWatcher::placeOf(unsigned long xwindow, int& left, int& top, int& width, int& height) {
    if (!xwindow) return false;
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes{};
    // IsViewable also needs each ancestor to be mapped, so a mapped window in a hidden parent is
    // not shown.
    if (!XGetWindowAttributes(display_, xwindow, &attributes) || attributes.map_state != IsViewable) return false;
    Window child = 0;
    if (!XTranslateCoordinates(display_, xwindow, DefaultRootWindow(display_), 0, 0, &left, &top, &child)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

std::uint32_t TrayWatcher::colourAt(unsigned long xwindow, int x, int y) {
    if (!xwindow) return ~0u;
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, xwindow, &attributes) || attributes.map_state != IsViewable) return ~0u;
    XImage* image = XGetImage(display_, xwindow, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0u;
    // With only 24 bits kept, no real colour can equal the ~0 that reports failure.
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool TrayWatcher::overrideRedirect(unsigned long xwindow) {
    if (!xwindow) return false;
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, xwindow, &attributes) && attributes.override_redirect;
}
