// Sums, mask blends, transparent-colour copies and soft shadows of vGraphUtils, on the scan lines
// of 32-bit bitmaps in integer arithmetic.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vPixelRows.h"

namespace {

// The colour channels of a and b summed with weight m; the alpha of `alphaFrom` kept.
std::uint32_t sumPixel(std::uint32_t a, std::uint32_t b, std::uint32_t m, std::uint32_t alphaFrom) {
    std::uint32_t result = alphaFrom & 0xFF000000u;
    for (int c = 0; c < 3; ++c) result |= blendByte(byteOf(a, c), byteOf(b, c), m) << (8 * c);
    return result;
}

// Each colour channel weighted by the same channel of the mask.
std::uint32_t sumByMaskPixel(std::uint32_t a, std::uint32_t b, std::uint32_t mask, std::uint32_t alphaFrom) {
    std::uint32_t result = alphaFrom & 0xFF000000u;
    for (int c = 0; c < 3; ++c) result |= blendByte(byteOf(a, c), byteOf(b, c), byteOf(mask, c)) << (8 * c);
    return result;
}

// Exchanges bytes 0 and 2: a colour value in scan-line order and back.
std::uint32_t swapColor(std::uint32_t v) { return (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF); }

bool covers(TBitmap* b, const TRect& r) { return b && b->Width() >= r.Right && b->Height() >= r.Bottom && r.Left >= 0 && r.Top >= 0; }

// Limits an inclusive source rectangle to the bitmap, moving the target point with a cut origin.
void cutInclusive(TRect& sr, TBitmap* source, int& x, int& y) {
    if (sr.Left < 0) {
        x -= sr.Left;
        sr.Left = 0;
    }
    if (sr.Top < 0) {
        y -= sr.Top;
        sr.Top = 0;
    }
    sr.Right = std::min(sr.Right, source->Width() - 1);
    sr.Bottom = std::min(sr.Bottom, source->Height() - 1);
}

}  // namespace

// ---- Sums ----

void SumBitmaps(TBitmap* target, TBitmap* source, std::uint8_t weight) {
    if (!target || !source || target->Width() != source->Width() || target->Height() != source->Height()) return;
    for (int y = 0; y < target->Height(); ++y) {
        std::uint32_t* t = scanLine32(target, y);
        const std::uint32_t* s = scanLine32(source, y);
        for (int x = 0; x < target->Width(); ++x) t[x] = sumPixel(t[x], s[x], weight, t[x]);
    }
}

void SumBmpRect(TBitmap* target, TBitmap* source, std::uint8_t weight, TPoint p, TRect sr) {
    if (!target || !source) return;
    if (p.X < 0) {
        sr.Left -= p.X;
        p.X = 0;
    }
    if (p.Y < 0) {
        sr.Top -= p.Y;
        p.Y = 0;
    }
    if (sr.Left < 0) {
        p.X -= sr.Left;
        sr.Left = 0;
        if (p.X < 0) {
            sr.Left = -p.X;
            p.X = 0;
        }
    }
    if (sr.Top < 0) {
        p.Y -= sr.Top;
        sr.Top = 0;
        if (p.Y < 0) {
            sr.Top = -p.Y;
            p.Y = 0;
        }
    }
    if (sr.IsEmpty() || p.X >= target->Width() || p.Y >= target->Height() || sr.Left >= source->Width() ||
        sr.Top >= source->Height())
        return;
    sr.Right = std::min({sr.Right, source->Width(), sr.Left + target->Width() - p.X});
    sr.Bottom = std::min({sr.Bottom, source->Height(), sr.Top + target->Height() - p.Y});
    for (int j = 0; j < sr.Height(); ++j) {
        std::uint32_t* t = scanLine32(target, p.Y + j) + p.X;
        const std::uint32_t* s = scanLine32(source, sr.Top + j) + sr.Left;
        for (int i = 0; i < sr.Width(); ++i) t[i] = sumPixel(t[i], s[i], weight, t[i]);
    }
}

void SumBitmapsByMask(TBitmap*& output, TBitmap*& first, TBitmap*& second, TBitmap* mask, std::uint16_t weight) {
    if (!output || !first || !second || first->Width() != second->Width() || first->Height() != second->Height()) return;
    const int w = first->Width(), h = first->Height();
    if (output->Width() < w || output->Height() < h) return;
    if (mask && (mask->Width() < w || mask->Height() < h)) return;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* o = scanLine32(output, y);
        const std::uint32_t* a = scanLine32(first, y);
        const std::uint32_t* b = scanLine32(second, y);
        const std::uint32_t* m = mask ? scanLine32(mask, y) : nullptr;
        for (int x = 0; x < w; ++x)
            o[x] = m ? sumByMaskPixel(a[x], b[x], m[x], o[x]) : sumPixel(a[x], b[x], weight, o[x]);
    }
}

void SumByMask(TBitmap*& target, TBitmap*& second, TBitmap*& mask, const TRect& r) {
    if (!covers(target, r) || !covers(second, r) || !covers(mask, r)) return;
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::uint32_t* a = scanLine32(target, y);
        const std::uint32_t* b = scanLine32(second, y);
        const std::uint32_t* m = scanLine32(mask, y);
        for (int x = r.Left; x < r.Right; ++x) a[x] = sumByMaskPixel(a[x], b[x], m[x], a[x]);
    }
}

void SumByMaskWith32(TBitmap* target, TBitmap* second, TBitmap* mask, const TRect& r) {
    if (!covers(target, r) || !covers(second, r) || !covers(mask, r)) return;
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::uint32_t* a = scanLine32(target, y);
        const std::uint32_t* b = scanLine32(second, y);
        const std::uint32_t* maskRow = scanLine32(mask, y);
        for (int x = r.Left; x < r.Right; ++x) {
            const std::uint32_t m = byteOf(maskRow[x], 2), alpha = b[x] >> 24;
            if (m == 255) continue;
            // Where the mask is clear the second bitmap lies over by its own alpha.
            const std::uint32_t weight = m == 0 ? alpha : ((255 - m) * alpha) >> 8;
            a[x] = sumPixel(b[x], a[x], weight, a[x]);
        }
    }
}

void BlendBmpByMask(TBitmap* bitmap, TBitmap* mask, TvColor color) {
    if (!bitmap || !mask || bitmap->Width() != mask->Width() || bitmap->Height() != mask->Height()) return;
    const std::uint32_t colour = swapColor(color);  // the colour's low byte pairs with red
    for (int y = 0; y < bitmap->Height(); ++y) {
        std::uint32_t* b = scanLine32(bitmap, y);
        const std::uint32_t* m = scanLine32(mask, y);
        for (int x = 0; x < bitmap->Width(); ++x) b[x] = sumByMaskPixel(b[x], colour, m[x], b[x]);
    }
}

void BlendTransBitmap(TBitmap* bitmap, double weight, TvColor color) {
    if (!bitmap) return;
    const std::uint32_t colour = swapColor(color);
    for (int y = 0; y < bitmap->Height(); ++y) {
        std::uint32_t* b = scanLine32(bitmap, y);
        for (int x = 0; x < bitmap->Width(); ++x) {
            if (b[x] == kKeyPixel) continue;
            std::uint32_t result = b[x] & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const double p = byteOf(b[x], c), k = byteOf(colour, c);
                result |= static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::nearbyint(k + weight * (p - k))), 0, 255))
                          << (8 * c);
            }
            b[x] = result;
        }
    }
}

void BlendTransRectangle(TBitmap* target, int x, int y, TBitmap* source, TRect sr, double weight, TColor transparentColor) {
    if (!target || !source) return;
    cutInclusive(sr, source, x, y);
    const auto key = static_cast<std::uint32_t>(transparentColor);
    for (int row = sr.Top; row <= sr.Bottom; ++row) {
        const int ty = y + row - sr.Top;
        if (ty < 0 || ty >= target->Height()) continue;
        const std::uint32_t* s = scanLine32(source, row);
        std::uint32_t* t = scanLine32(target, ty);
        for (int col = sr.Left; col <= sr.Right; ++col) {
            const int tx = x + col - sr.Left;
            if (tx >= target->Width()) break;
            if (tx < 0 || s[col] == key) continue;
            std::uint32_t result = t[tx] & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const double sc = byteOf(s[col], c), tc = byteOf(t[tx], c);
                result |= static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::nearbyint(sc - (sc - tc) * weight)), 0, 255))
                          << (8 * c);
            }
            t[tx] = result;
        }
    }
}

// ---- Copies by alpha and by mask ----

namespace {

// The copied size and origins of two rectangles over their bitmaps; false when nothing is left.
bool cutCopy(TRect& tr, TRect& sr, TBitmap* target, TBitmap* source, int& w, int& h) {
    h = std::min({tr.Height(), sr.Height(), target->Height() - tr.Top, source->Height() - sr.Top});
    w = std::min({tr.Width(), sr.Width(), target->Width() - tr.Left, source->Width() - sr.Left});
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
    return w > 0 && h > 0;
}

bool backgroundAt(const TCacheInfo& ci, int x, int y, std::uint32_t& pixel) {
    TBitmap* bg = ci.SourceBitmap;
    if (!bg) return false;
    const int bx = ci.SourceX + x, by = ci.SourceY + y;
    if (bx < 0 || by < 0 || bx >= bg->Width() || by >= bg->Height()) return false;
    pixel = scanLine32(bg, by)[bx];
    return true;
}

}  // namespace

void CopyByMask(const TRect& targetRect, const TRect& sourceRect, TBitmap* target, TBitmap* source, const TCacheInfo& ci,
                bool takeBackground) {
    if (!target || !source) return;
    TRect tr = targetRect, sr = sourceRect;
    int w = 0, h = 0;
    if (!cutCopy(tr, sr, target, source, w, h)) return;
    for (int j = 0; j < h; ++j) {
        const std::uint32_t* s = scanLine32(source, sr.Top + j) + sr.Left;
        std::uint32_t* t = scanLine32(target, tr.Top + j) + tr.Left;
        for (int i = 0; i < w; ++i) {
            if (ci.IsValid && s[i] == kKeyPixel) {
                if (!takeBackground || !ci.SourceBitmap) continue;
                const int bx = ci.SourceX + tr.Left + i, by = ci.SourceY + tr.Top + j;
                if (bx < 0 || by < 0 || bx >= ci.SourceBitmap->Width() || by >= ci.SourceBitmap->Height()) continue;
                const auto colour = static_cast<std::uint32_t>(ci.SourceBitmap->Canvas()->Pixel(bx, by));
                t[i] = 0xFF000000u | swapColor(colour & 0x00FFFFFFu);
                continue;
            }
            const std::uint32_t a = s[i] >> 24;
            std::uint32_t alpha = t[i] >> 24;
            if (a != 0) alpha += a * (255 - alpha) / 255;
            t[i] = (sumPixel(s[i], t[i], a, 0) & 0x00FFFFFFu) | (alpha << 24);
        }
    }
}

void CopyByMask(const TRect& targetRect, const TRect& sourceRect, TBitmap* target, TBitmap* source, const TCacheInfo& ci,
                bool takeBackground, const TvMaskData& entry) {
    if (!target || !source) return;
    TRect tr = targetRect, sr = sourceRect;
    int w = 0, h = 0;
    if (!cutCopy(tr, sr, target, source, w, h)) return;
    const int maskTop = std::min(sr.Top + entry.SrcRect.Height() / 2, source->Height() - h);
    if (maskTop < 0) return;
    const auto plainColour = static_cast<std::uint32_t>(ci.PlainColor);
    const std::uint32_t plainPixel = (plainColour & 0xFF000000u) | swapColor(plainColour & 0x00FFFFFFu);
    for (int j = 0; j < h; ++j) {
        const std::uint32_t* p = scanLine32(source, sr.Top + j) + sr.Left;
        const std::uint32_t* k = scanLine32(source, maskTop + j) + sr.Left;
        std::uint32_t* t = scanLine32(target, tr.Top + j) + tr.Left;
        for (int i = 0; i < w; ++i) {
            const bool key = p[i] == kKeyPixel;
            if (ci.IsValid) {
                t[i] |= 0xFF000000u;
                if (key && takeBackground) {
                    std::uint32_t bg = 0;
                    if (backgroundAt(ci, tr.Left + i, tr.Top + j, bg)) t[i] = 0xFF000000u | (bg & 0x00FFFFFFu);
                    continue;
                }
            } else if (key) {
                if (takeBackground) t[i] = plainPixel;
                continue;
            }
            // The mask's channel weights the target: white keeps it.
            t[i] = sumByMaskPixel(t[i], p[i], k[i], t[i]);
        }
    }
}

// ---- Copies with a transparent colour ----

void CopyTransBitmaps(TBitmap* target, TBitmap* source, int x, int y, TvColor transparentColor) {
    if (!target || !source) return;
    const bool wide = source->PixelFormat() == pf32bit;
    if (!wide) source->SetPixelFormat(pf24bit);
    const std::uint32_t key = wide ? swapColor(transparentColor) : transparentColor;
    const int top = std::max(y, 0), bottom = std::min(target->Height(), y + source->Height());
    const int left = std::max(x, 0), right = std::min(target->Width(), x + source->Width());
    for (int ty = top; ty < bottom; ++ty) {
        std::uint32_t* t = scanLine32(target, ty);
        const auto* s = static_cast<const std::uint8_t*>(source->ScanLine(ty - y));
        for (int tx = left; tx < right; ++tx) {
            const int sx = tx - x;
            std::uint32_t value;
            if (wide) {
                std::memcpy(&value, s + 4 * sx, 4);
            } else {
                const std::uint8_t* q = s + 3 * sx;
                value = q[0] | (q[1] << 8) | (static_cast<std::uint32_t>(q[2]) << 16);
            }
            if (value != key) t[tx] = 0xFF000000u | (value & 0x00FFFFFFu);
        }
    }
}

void CopyTransRect(TBitmap* target, TBitmap* source, int x, int y, TRect sr, TColor transparentColor, const TCacheInfo& ci,
                   bool takeBackground) {
    if (!target || !source) return;
    cutInclusive(sr, source, x, y);
    const auto key = static_cast<std::uint32_t>(transparentColor);
    const bool fromBackground = takeBackground && ci.IsValid && ci.SourceBitmap;
    const bool ontoBackground = fromBackground && ci.SourceBitmap == target;
    std::uint32_t plainPixel = 0;
    if (!ci.IsValid) {
        // The alpha comes from what the target's canvas reports for its top-left pixel.
        const auto corner = static_cast<std::uint32_t>(target->Canvas()->Pixel(0, 0));
        const auto plain = static_cast<std::uint32_t>(ci.PlainColor);
        plainPixel = (corner & 0xFF000000u) | swapColor(plain & 0x00FFFFFFu);
    }
    for (int row = sr.Top; row <= sr.Bottom; ++row) {
        const int ty = y + row - sr.Top;
        if (ty < 0 || ty >= target->Height()) continue;
        const std::uint32_t* s = scanLine32(source, row);
        std::uint32_t* t = scanLine32(target, ty);
        for (int col = sr.Left; col <= sr.Right; ++col) {
            const int tx = x + col - sr.Left;
            if (tx < 0 || tx >= target->Width()) continue;
            const std::uint32_t p = s[col];
            if (ontoBackground) {
                if (p != key) t[tx] = p | 0xFF000000u;
            } else if (fromBackground) {
                if (p != key) {
                    t[tx] = p;
                } else {
                    std::uint32_t bg = 0;
                    if (backgroundAt(ci, tx, ty, bg)) t[tx] = bg;
                }
            } else if (ci.IsValid) {
                if (p != key) t[tx] = p;
            } else {
                t[tx] = p == key ? plainPixel : p;
            }
        }
    }
}

void CopyTransRectA(TBitmap* target, TBitmap* source, int x, int y, TRect sr, TColor transparentColor, const TCacheInfo&) {
    if (!target || !source) return;
    cutInclusive(sr, source, x, y);
    const std::uint32_t key = swapColor(static_cast<std::uint32_t>(transparentColor)) & 0x00FFFFFFu;
    for (int row = sr.Top; row <= sr.Bottom; ++row) {
        const int ty = y + row - sr.Top;
        if (ty < 0 || ty >= target->Height()) continue;
        const std::uint32_t* s = scanLine32(source, row);
        std::uint32_t* t = scanLine32(target, ty);
        for (int col = sr.Left; col <= sr.Right; ++col) {
            const int tx = x + col - sr.Left;
            if (tx >= 0 && tx < target->Width() && s[col] != key) t[tx] = s[col];
        }
    }
}

// ---- Shadows ----

namespace {

void shapeBrush(TCanvas* canvas, int grey) {
    canvas->Pen()->SetStyle(psClear);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(static_cast<TColor>(grey * 0x010101));
}

}  // namespace

void FadeRect(TCanvas* source, const TRect& r, HDC target, TPoint p, int transparency, TColor color, int blur,
              TvShadowingShape shape, int radius) {
    SavedDC sourceState(source->Handle());
    SavedDC targetState(target);
    const int w = r.Width(), h = r.Height();
    if (transparency == 0) {
        FillDC(target, TRect(p.X, p.Y, p.X + w, p.Y + h), color);
        return;
    }
    if (transparency == 100) {
        BitBlt(target, p.X, p.Y, w, h, source->Handle(), r.Left, r.Top, SRCCOPY);
        return;
    }
    if (w <= 0 || h <= 0) return;
    std::unique_ptr<TBitmap> copy(CreateBmp32(w, h));
    std::unique_ptr<TBitmap> mask(CreateBmp32(w, h));
    BitBlt(copy->Canvas()->Handle(), 0, 0, w, h, source->Handle(), r.Left, r.Top, SRCCOPY);
    blur = std::min(blur, std::min(w, h) / 2);
    const int a0 = transparency * 255 / 100;
    const double step = static_cast<double>(255 - a0) / (blur + 1);
    TCanvas* m = mask->Canvas();
    for (int i = 0; i <= blur; ++i) {
        shapeBrush(m, static_cast<int>(std::nearbyint(step * (blur - i))) + a0);
        if (shape == ssEllipse) m->Ellipse(i, i, w - i, h - i);
        else m->RoundRect(i, i, w - i + 1, h - i + 1, radius + blur, radius + blur);
    }
    BlendBmpByMask(copy.get(), mask.get(), static_cast<TvColor>(ColorToRGB(color)));
    BitBlt(target, p.X, p.Y, w, h, copy->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void FadeBmp(TBitmap* bitmap, const TRect& r, int transparency, TvColor color, int blur, int radius) {
    const int w = r.Width(), h = r.Height();
    if (!bitmap || w <= 0 || h <= 0) return;
    std::unique_ptr<TBitmap> copy(CreateBmp32(w, h));
    std::unique_ptr<TBitmap> mask(CreateBmp32(w, h));
    BitBlt(copy->Canvas()->Handle(), 0, 0, w, h, bitmap->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
    const int half = std::min(w, h) / 2;
    blur = std::min(blur, half);
    radius = std::min(radius, half);
    const int a0 = transparency * 255 / 100;
    const double step = static_cast<double>(255 - a0) / (blur + 1);
    TCanvas* m = mask->Canvas();
    for (int i = 0; i <= blur; ++i) {
        shapeBrush(m, i == 0 ? 255 : static_cast<int>(std::nearbyint(step * (blur - i + 1))) + a0);
        m->RoundRect(i, i, w - i, h - i, radius, radius);
    }
    shapeBrush(m, a0);
    m->RoundRect(blur, blur, w - blur, h - blur, blur, blur);
    BlendBmpByMask(copy.get(), mask.get(), color);
    BitBlt(bitmap->Canvas()->Handle(), r.Left, r.Top, w, h, copy->Canvas()->Handle(), 0, 0, SRCCOPY);
}
