#pragma once
// Small stateless helpers that nearly every painting routine of the skinning library uses.
// Any thread.

#include <cstdint>

#include "platform/rtl/Types.h"
#include "skin/engine/vConst.h"

// Right - Left; 0 instead of a negative value when noNegative is set.
std::int32_t WidthOf(const TRect& r, bool noNegative = false);
// Bottom - Top; 0 instead of a negative value when noNegative is set.
std::int32_t HeightOf(const TRect& r, bool noNegative = false);
// A valid cache info over `bitmap` with the drawn bitmap's origin at (x, y) in it.
TCacheInfo MakeCacheInfo(TBitmap* bitmap, std::int32_t x = 0, std::int32_t y = 0);
// True on Windows 5.1 and later.
bool IsNTFamily();
