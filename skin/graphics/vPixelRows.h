#pragma once
// What the painters of skin/graphics share for 32-bit bitmaps: a scan line as pixels, a pixel's
// bytes, a blend of two bytes, the tiling of a band. Internal to skin/graphics.

#include <cstdint>
#include <functional>

#include "platform/vcl/Graphics.h"

// Magenta, the colour that marks a pixel of a masked bitmap as transparent.
constexpr std::uint32_t kKeyPixel = 0x00FF00FF;

// Scan line `y` of a 32-bit bitmap.
inline std::uint32_t* scanLine32(TBitmap* bitmap, int y) { return static_cast<std::uint32_t*>(bitmap->ScanLine(y)); }

// Byte `index` of a pixel (0 blue, 1 green, 2 red, 3 alpha).
inline std::uint32_t byteOf(std::uint32_t v, int index) { return (v >> (8 * index)) & 0xFF; }
// The byte of a pixel that starts at bit `shift`.
inline int shiftedByte(std::uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); }

// Tiles the band from `a` to `e` with tiles of `t`: whole tiles while a position is below e - t,
// then one partial tile up to the end; `place` takes each tile's position and length.
inline void tileBand(int a, int e, int t, const std::function<void(int, int)>& place) {
    int pos = a;
    if (t > 0)
        for (; pos < e - t; pos += t) place(pos, t);
    if (pos < e) place(pos, e - pos);
}

// A byte blend with weight m (0 to 256).
inline std::uint32_t blendByte(std::uint32_t a, std::uint32_t b, std::uint32_t m) { return (a * m + b * (256 - m)) >> 8; }
