#pragma once
// The small pictures of window frames and controls (caption buttons, arrows, check marks), drawn
// by us as shapes scaled to a square cell. They serve the frame controls and the symbol fonts.
// Internal to platform/win; the UI thread draws.

#include <cstdint>

#include "platform/win/Region.h"

namespace gdi {

enum class Symbol {
    None,
    Close,
    Minimize,
    Maximize,
    Restore,
    Help,
    Check,
    Bullet,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    SizeGrip,
};

// The pixels of the symbol centred in box (surface coordinates).
Region symbolRegion(Symbol symbol, const TRect& box);
// The symbol a character of the symbol fonts stands for ('r' close, '0' minimise, '1' maximise,
// '2' restore, 's' help, 'a' check, 'h' bullet, '3' '4' '5' '6' left, right, up, down, 'o' grip).
Symbol symbolForChar(char32_t ch);

}  // namespace gdi
