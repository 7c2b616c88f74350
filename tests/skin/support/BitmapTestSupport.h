#pragma once
// Small helpers for pixel-exact checks on 32-bit bitmaps.

#include <cstdint>
#include <memory>

#include "platform/vcl/Graphics.h"

namespace bmptest {

inline std::uint32_t& px(TBitmap& b, int x, int y) { return static_cast<std::uint32_t*>(b.ScanLine(y))[x]; }

// A 32-bit bitmap whose every pixel is `value`.
inline std::unique_ptr<TBitmap> solid(int w, int h, std::uint32_t value) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px(*b, x, y) = value;
    return b;
}

// A 32-bit bitmap whose pixels tell their own position: 0xFF00YYXX.
inline std::unique_ptr<TBitmap> positions(int w, int h) {
    auto b = solid(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px(*b, x, y) = 0xFF000000u | (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x);
    return b;
}

inline std::uint32_t rgb(std::uint32_t v) { return v & 0x00FFFFFFu; }

}  // namespace bmptest
