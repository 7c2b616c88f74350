/*
 * Reads single pixels of the root window over one X connection held for the object's life; if
 * opening it failed, each read reports failure.
 */
#include "tests/program/DisplayPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace program_test {

DisplayPixels::DisplayPixels(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {}

DisplayPixels::~DisplayPixels() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

std::uint32_t DisplayPixels::at(int x, int y) const {
    auto* display = static_cast<Display*>(display_);
    if (!display) return 0xFFFFFFFF;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    // The mask clears the top byte, so no pixel read can equal the failure value 0xFFFFFFFF: all
    // ones becomes 0x00FFFFFF.
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

} // namespace program_test
