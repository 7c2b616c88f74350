// The pointer's shape from the X server's cursor font.

#include "platform/win/backend/x11/X11Cursors.h"

#include <cstdint>

#include <X11/cursorfont.h>

namespace win {

namespace {

// The handle's value is compared as a number and never followed as a pointer; null and any value
// not listed get the arrow.
unsigned int fontCursorOf(HCURSOR cursor) {
    switch (reinterpret_cast<std::uintptr_t>(cursor)) {
    case 32513: return XC_xterm;
    case 32514: return XC_watch;
    case 32515: return XC_crosshair;
    case 32642: return XC_bottom_right_corner;
    case 32643: return XC_bottom_left_corner;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    default: return XC_left_ptr;
    }
}

} // namespace

// Frees the cursors through display_, so the display must still be open when this object goes.
X11Cursors::~X11Cursors() {
    for (auto& [shape, cursor] : made_) XFreeCursor(display_, cursor);
}

bool X11Cursors::choose(HCURSOR cursor) {
    const unsigned int shape = fontCursorOf(cursor);
    if (shape == shape_) return false;
    shape_ = shape;
    // emplace stores the 0 only for a shape not met before; going back to an earlier shape reuses
    // its cursor.
    auto [at, inserted] = made_.emplace(shape, 0);
    if (inserted) at->second = XCreateFontCursor(display_, shape);
    return true;
}

void X11Cursors::showOn(::Window xwindow) {
    if (!shape_) return;
    XDefineCursor(display_, xwindow, made_.at(shape_));
}

} // namespace win
