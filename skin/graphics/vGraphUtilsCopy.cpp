// The 32-bit copies of vGraphUtils: glyph copies with per-pixel alpha and single channel copies.

#include <algorithm>
#include <cmath>

#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vPixelRows.h"

namespace {

// The colour part of a source pixel as drawn: itself, or its grey level tinted by `grayed`.
std::uint32_t drawnColour(std::uint32_t s, TColor grayed) {
    // With clNone the pixel comes back with its top byte still set; blendColour reads only the
    // lower three.
    if (grayed == clNone) return s;
    const std::uint32_t g = (byteOf(s, 0) + byteOf(s, 1) + byteOf(s, 2)) / 3;
    const auto tint = static_cast<std::uint32_t>(grayed);
    // Pixel bytes are blue, green, red; the colour holds red in its low byte.
    const std::uint32_t k[3] = {byteOf(tint, 2), byteOf(tint, 1), byteOf(tint, 0)};
    std::uint32_t result = 0;
    for (int c = 0; c < 3; ++c) {
        // Grey 200 with a tint byte of 128 gives 100; a white tint leaves the plain grey.
        const auto v = static_cast<std::uint32_t>(std::min(static_cast<int>(std::nearbyint(g * k[c] / 255.0)), 255));
        result |= v << (8 * c);
    }
    return result;
}

std::uint32_t blendColour(std::uint32_t s, std::uint32_t t, std::uint32_t m) {
    std::uint32_t result = t & 0xFF000000u;
    for (int c = 0; c < 3; ++c) result |= blendByte(byteOf(s, c), byteOf(t, c), m) << (8 * c);
    return result;
}

}  // namespace

void CopyBmp32(const TRect& targetRect, const TRect& sourceRect, TBitmap* target, TBitmap* source, const TCacheInfo& ci,
               bool takeBackground, TColor grayed, int blend, bool reflected) {
    if (!source || !target || target->PixelFormat() != pf32bit) return;
    // Converts the caller's own bitmap in place, since the rows are read as 32-bit values below.
    source->SetPixelFormat(pf32bit);
    TRect tr = targetRect, sr = sourceRect;
    int h = std::min({tr.Height(), sr.Height(), target->Height() - tr.Top, source->Height() - sr.Top});
    int w = std::min({tr.Width(), sr.Width(), target->Width() - tr.Left, source->Width() - sr.Left});
    // Moves both rectangles by the larger overhang so that their pixels stay paired: lefts of -5
    // and -2 become 0 and 3, and w shrinks by 5. w was measured from the old left edges, so it
    // still ends inside both bitmaps.
    if (const int lowest = std::min(tr.Left, sr.Left); lowest < 0) {
        tr.Left -= lowest;
        sr.Left -= lowest;
        w += lowest;
    }
    if (const int lowest = std::min(tr.Top, sr.Top); lowest < 0) {
        tr.Top -= lowest;
        sr.Top -= lowest;
        h += lowest;
    }
    if (w <= 0 || h <= 0) return;
    TBitmap* background = ci.SourceBitmap;
    for (int j = 0; j < h; ++j) {
        const std::uint32_t* s = scanLine32(source, sr.Top + j) + sr.Left;
        std::uint32_t* t = scanLine32(target, tr.Top + j) + tr.Left;
        for (int i = 0; i < w; ++i) {
            // Key pixels count as transparent only with a valid ci: the background's colour is put
            // there if asked for, otherwise the target stays. With an invalid ci they are blended
            // by their alpha like the rest.
            if (ci.IsValid && s[i] == kKeyPixel) {
                if (!takeBackground || !background) continue;
                const int bx = ci.SourceX + tr.Left + i, by = ci.SourceY + tr.Top + j;
                if (bx < 0 || by < 0 || bx >= background->Width() || by >= background->Height()) continue;
                const std::uint32_t bg = scanLine32(background, by)[bx];
                t[i] = (t[i] & 0xFF000000u) | (bg & 0x00FFFFFFu);
                continue;
            }
            const std::uint32_t a = s[i] >> 24;
            // blend is the percentage of transparency: 40 with alpha 200 gives 60 * 200 / 100 =
            // 120.
            const std::uint32_t m = blend != 0 ? static_cast<std::uint32_t>((100 - blend) * static_cast<int>(a) / 100) : a;
            std::uint32_t result = blendColour(drawnColour(s[i], grayed), t[i], m);
            // Only the plain copy raises the target's alpha, to the larger of both; tinted or
            // blended pixels leave it alone.
            if (grayed == clNone && blend == 0) result = (result & 0x00FFFFFFu) | (std::max(a, t[i] >> 24) << 24);
            t[i] = result;
        }
    }
    if (!reflected) return;
    // A mirrored copy below the picture, fading out downwards.
    const int half = source->Height() / 2;
    const int n = std::min(half - 1, target->Height() - tr.Bottom - 1);
    // Also ends the call when half is 0 or 1, so the division by half below cannot meet zero.
    if (n < 1) return;
    int fade = 255;
    for (int k = 1; k <= n; ++k) {
        const int sy = sr.Bottom - k - 1;
        const int ty = tr.Bottom + k;
        if (sy < 0 || sy >= source->Height() || ty < 0 || ty >= target->Height()) break;
        const std::uint32_t* s = scanLine32(source, sy) + sr.Left;
        std::uint32_t* t = scanLine32(target, ty) + tr.Left;
        for (int i = 0; i < w; ++i) {
            if (s[i] == kKeyPixel) continue;
            const int a = static_cast<int>(s[i] >> 24);
            // Uses a third of the alpha: 255 gives 85 in the first row. fade then drops by the
            // same whole step per row, 15 for half = 16.
            const int m = blend != 0 ? (100 - blend) * a / 300 * fade / 255 : fade * (a / 3) / 255;
            t[i] = blendColour(drawnColour(s[i], grayed), t[i], static_cast<std::uint32_t>(std::max(m, 0)));
        }
        fade -= 255 / half;
    }
}

// Both bitmaps must be 32-bit, and the size they share is what gets copied. Channel 3 gives mask
// 0xFF000000.
void CopyChannel32(TBitmap* target, TBitmap* source, int channel) {
    if (!target || !source || channel < 0 || channel > 3) return;
    const int h = std::min(target->Height(), source->Height());
    const int w = std::min(target->Width(), source->Width());
    const std::uint32_t mask = 0xFFu << (8 * channel);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* t = scanLine32(target, y);
        const std::uint32_t* s = scanLine32(source, y);
        for (int x = 0; x < w; ++x) t[x] = (t[x] & ~mask) | (s[x] & mask);
    }
}

void CopyChannel(TBitmap* bmp32, TBitmap* bmp8, int channel, bool into8) {
    if (!bmp32 || !bmp8 || channel < 0 || channel > 3) return;
    const int h = std::min(bmp32->Height(), bmp8->Height());
    const int w = std::min(bmp32->Width(), bmp8->Width());
    const int shift = 8 * channel;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* wide = scanLine32(bmp32, y);
        auto* narrow = static_cast<std::uint8_t*>(bmp8->ScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The cast drops the channels above the chosen one, and the way back clears the
            // channel before setting it.
            if (into8) narrow[x] = static_cast<std::uint8_t>(wide[x] >> shift);
            else wide[x] = (wide[x] & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(narrow[x]) << shift);
        }
    }
}
