#include "tests/platform/shell/x11/TrayWatcher.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/win/backend/x11/X11Errors.h"

TrayWatcher::TrayWatcher(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

TrayWatcher::~TrayWatcher() {
    if (display_) XCloseDisplay(display_);
}

bool TrayWatcher::dockedInTray(unsigned long xwindow) {
    if (!xwindow) return false;
    // The tray host may take its windows down while we walk them.
    win::ErrorsIgnored ignored(display_);
    Window current = xwindow;
    bool nested = false;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) break;
        nested = true;
        current = parent;
    }
    XClassHint hint{};
    if (!nested || !XGetClassHint(display_, current, &hint)) return false;
    const bool trayer = hint.res_class && std::string(hint.res_class) == "trayer";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return trayer;
}

bool TrayWatcher::exists(unsigned long xwindow) {
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, xwindow, &attributes) != 0;
}

void TrayWatcher::middleOf(unsigned long xwindow, int& x, int& y) {
    x = y = -1;
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, xwindow, &attributes)) return;
    Window child = 0;
    XTranslateCoordinates(display_, xwindow, DefaultRootWindow(display_), attributes.width / 2, attributes.height / 2,
                          &x, &y, &child);
}

std::uint32_t TrayWatcher::colourAtMiddle(unsigned long xwindow) {
    if (!xwindow) return ~0u;
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, xwindow, &attributes) || attributes.map_state != IsViewable) return ~0u;
    XImage* image = XGetImage(display_, xwindow, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0u;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}
