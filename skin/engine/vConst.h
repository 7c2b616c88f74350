#pragma once
// The skinning library's constants and the records for what lies behind a drawn item.
// Set once at start-up (static initialisation) and only read afterwards, on the UI thread.

#include <cstdint>

#include "platform/vcl/Graphics.h"

// What lies behind a control: a parent's bitmap at an offset, or a plain colour.
struct TCacheInfo {
    TBitmap* SourceBitmap = nullptr;  // nil when only a colour is known
    std::int32_t SourceX = 0;         // where the drawn bitmap's origin lies in SourceBitmap
    std::int32_t SourceY = 0;
    TColor PlainColor = 0xFF00FF;     // 0xFF00FF when not known
    bool IsValid = false;             // SourceBitmap may be read
};

// The library-wide value meaning no colour (a transparent pixel).
extern TColor vFuchsia;
// Nothing behind: no bitmap, position (-99, -99), no colour, not valid.
extern TCacheInfo EmptyCI;
