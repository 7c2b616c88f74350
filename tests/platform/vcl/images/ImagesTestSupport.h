#pragma once
// 32-bit bitmaps filled and read through their scan lines, pixels as 0xAARRGGBB.

#include <cstdint>

#include "platform/vcl/Graphics.h"

// Colours the tests fill with, as pixels of alpha 0.
inline constexpr std::uint32_t kRed = 0xFF0000;
inline constexpr std::uint32_t kBlue = 0x0000FF;

inline void FillPixels(TBitmap& bitmap, std::uint32_t pixel) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = static_cast<std::uint32_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) row[x] = pixel;
    }
}

inline void SetPixel32(TBitmap& bitmap, int x, int y, std::uint32_t pixel) {
    static_cast<std::uint32_t*>(bitmap.ScanLine(y))[x] = pixel;
}

inline std::uint32_t Pixel32(TBitmap& bitmap, int x, int y) { return static_cast<std::uint32_t*>(bitmap.ScanLine(y))[x]; }

inline std::uint32_t Rgb(TBitmap& bitmap, int x, int y) { return Pixel32(bitmap, x, y) & 0xFFFFFF; }

inline TBitmap* NewBitmap32(int width, int height, std::uint32_t fill) {
    auto* bitmap = new TBitmap();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(width, height);
    FillPixels(*bitmap, fill);
    return bitmap;
}
