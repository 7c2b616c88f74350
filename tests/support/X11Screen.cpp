#include "tests/support/X11Screen.h"

#include "platform/win/Gdi.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/win/backend/x11/X11Errors.h"

namespace testing_support {

X11Screen::X11Screen(const std::string& serverName) : display_(XOpenDisplay(serverName.c_str())) {}

X11Screen::~X11Screen() {
    if (display_) XCloseDisplay(display_);
}

int X11Screen::width() const { return DisplayWidth(display_, DefaultScreen(display_)); }

int X11Screen::height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

std::optional<RECT> X11Screen::placeOf(unsigned long xwindow) const {
    if (xwindow == 0) return std::nullopt;
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0;
    int y = 0;
    if (!XGetWindowAttributes(display_, xwindow, &attributes) || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(display_, xwindow, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
        return std::nullopt;
    return Bounds(x, y, attributes.width, attributes.height);
}

long X11Screen::managerState(unsigned long xwindow) const {
    win::ErrorsIgnored ignored(display_);
    return windowManagerState(display_, xwindow);
}

COLORREF X11Screen::pixel(POINT point) const {
    // A point off the screen reads as nothing, not as an error.
    win::ErrorsIgnored ignored(display_);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), point.X, point.Y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return CLR_INVALID;
    const unsigned long shown = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return RGB((shown >> 16) & 0xFF, (shown >> 8) & 0xFF, shown & 0xFF);
}

} // namespace testing_support
