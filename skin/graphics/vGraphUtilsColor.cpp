// Colour conversion between RGB and hue/saturation/value, recolouring of 32-bit bitmaps and
// window regions built from transparent pixels.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/rtl/Math.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vPixelRows.h"

namespace {

// Index 0 is the lowest byte. Red is byte 0 in a TColor but byte 2 in a TvColor or a scan-line
// pixel.
int byteAt(std::uint32_t v, int index) { return static_cast<int>((v >> (8 * index)) & 0xFF); }

// Stores the low 8 bits of value, so 256 would become 0; callers clamp first where a result can
// leave 0 to 255.
std::uint32_t withByte(std::uint32_t v, int index, int value) {
    const int shift = 8 * index;
    return (v & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
}

double clampReal(double v) { return std::clamp(v, 0.0, 255.0); }

int roundByte(double v) { return static_cast<int>(Round(v)) & 0xFF; }

// The shared last step of the hue routines: (v, t, p)... by sector, written to the three bytes
// named red, green and blue.
void sectorBytes(int i, double v, double p, double q, double t, double& r, double& g, double& b) {
    // v is the largest byte, p the smallest, and q or t lies between; whatever is not 0 to 4
    // counts as sector 5.
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}

}  // namespace

// Scales each byte's distance so that the full spread d is worth 60 degrees. Bytes 255, 128, 0
// from byte 0 upwards give t1 = 224.9 and t2 = 255, so h is 30, s 1 and v 1.
TvHSV Rgb2Hsv(TColor color) {
    const auto c = static_cast<std::uint32_t>(color);
    const int b0 = byteAt(c, 0), b1 = byteAt(c, 1), b2 = byteAt(c, 2);
    const int maxc = std::max({b0, b1, b2}), minc = std::min({b0, b1, b2});
    const double d = maxc - minc;
    TvHSV result;
    result.s = maxc == 0 ? 0.0 : d / maxc;
    result.v = maxc / 255.0;
    // A grey has d = 0 and no hue: leaving here avoids the divisions by d, and h keeps the default
    // of TvHSV.
    if (result.s == 0) return result;
    const double t0 = maxc - 60.0 * b0 / d, t1 = maxc - 60.0 * b1 / d, t2 = maxc - 60.0 * b2 / d;
    double h;
    if (b0 == maxc)
        h = t2 - t1;
    else if (b1 == maxc)
        h = 120 + t0 - t2;
    else
        h = 240 + t1 - t0;
    // Negative when byte 0 is the largest and byte 2 exceeds byte 1: 255, 0, 255 gives 195 - 255 =
    // -60, stored as 300. A value such as 359.8 rounds to 360, which Hsv2Rgb folds back to 0.
    if (h < 0) h += 360;
    result.h = static_cast<std::int32_t>(Round(h));
    return result;
}

TColor Hsv2Rgb(double h, double s, double v) {
    if (s == 0) {
        const int g = roundByte(v * 255);
        return static_cast<TColor>(g | (g << 8) | (g << 16));
    }
    const double vv = v * 255;
    const double hh = h == 360 ? 0 : h / 60;
    const int i = static_cast<int>(Round(std::trunc(hh)));
    const double f = hh - i;
    const double p = clampReal((1 - s) * vv), q = clampReal((1 - s * f) * vv), t = clampReal((1 - (1 - f) * s) * vv);
    double r, g, b;
    sectorBytes(i, vv, p, q, t, r, g, b);
    return static_cast<TColor>(roundByte(r) | (roundByte(g) << 8) | (roundByte(b) << 16));
}

void RGBToHSV(double r, double g, double b, double& h, double& s, double& v) {
    v = std::max({r, g, b});
    const double d = v - std::min({r, g, b});
    s = v == 0 ? 0 : d / v;
    // For a grey h is not written, so the caller's value stays in place.
    if (s == 0) return;
    if (r == v)
        h = (g - b) * 60 / d;
    else if (g == v)
        h = (b - r) * 60 / d + 120;
    else
        h = (r - g) * 60 / d + 240;
    if (h < 0) h += 360;
}

void HSVtoRGB(double h, double s, double v, double& r, double& g, double& b) {
    const bool zero = std::fabs(s - 0.0001) <= 0.0001;
    if (zero || std::isnan(h)) {
        if (std::isnan(h)) r = g = b = v;
        return;
    }
    const double hh = h == 360 ? 0 : h / 60;
    const int i = static_cast<int>(std::trunc(hh));
    // A sector outside 0 to 5 writes nothing and r, g and b keep what the caller passed; h 420
    // gives sector 7.
    if (i < 0 || i > 5) return;
    const double f = hh - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    sectorBytes(i, v, p, q, t, r, g, b);
}

// Red is read from byte 2 and blue from byte 0, and the top byte is kept. v stays on the 0 to 255
// scale, so the sector bytes need no scaling at the end.
TvColor ChangeHue(int delta, TvColor color) {
    const int b2 = byteAt(color, 2), b1 = byteAt(color, 1), b0 = byteAt(color, 0);
    const int maxc = std::max({b0, b1, b2}), minc = std::min({b0, b1, b2});
    const double d = maxc - minc;
    const double s = maxc == 0 ? 0 : d / maxc;
    const double v = maxc;
    double h = 0;
    if (s != 0) {
        const double k = 60 / d;
        const double u2 = maxc - b2 * k, u1 = maxc - b1 * k, u0 = maxc - b0 * k;
        if (b2 == maxc)
            h = u0 - u1;
        else if (b1 == maxc)
            h = 120 + u2 - u0;
        else
            h = 240 + u1 - u2;
        if (h < 0) h += 360;
    }
    int shifted = static_cast<int>(Round(delta + h) % 360);
    // The remainder takes the sign of the dividend: delta -90 on hue 30 gives -60, which becomes
    // 300.
    if (shifted < 0) shifted += 360;
    if (s == 0) return withByte(color, 2, roundByte(v));
    const double hh = shifted / 60.0;
    const int i = static_cast<int>(Round(std::trunc(hh)));
    const double f = hh - i;
    const double p = clampReal((1 - s) * v), q = clampReal((1 - f * s) * v), t = clampReal((1 - (1 - f) * s) * v);
    double r, g, b;
    sectorBytes(i, v, p, q, t, r, g, b);
    return (color & 0xFF000000u) | (static_cast<std::uint32_t>(roundByte(r)) << 16) |
           (static_cast<std::uint32_t>(roundByte(g)) << 8) | static_cast<std::uint32_t>(roundByte(b));
}

// A TColor has red in its low byte, so it is swapped into the order the TvColor overload reads and
// swapped back afterwards.
TColor ChangeHue(int delta, TColor color) {
    if (delta == 0) return color;
    return static_cast<TColor>(SwapRedBlue(ChangeHue(delta, SwapRedBlue(static_cast<std::uint32_t>(color)))));
}

// Moves each byte away from the average for a positive delta and towards it for a negative one;
// -100 gives a grey. Bytes 100, 150, 200 with delta 50 become 75, 150, 225. The average is taken
// before the loop overwrites the bytes.
TvColor ChangeSaturation(int delta, TvColor color) {
    if (delta == 0) return color;
    const double a = (byteAt(color, 0) + byteAt(color, 1) + byteAt(color, 2)) / 3.0;
    for (int i = 0; i < 3; ++i) {
        const double b = byteAt(color, i);
        color = withByte(color, i, static_cast<int>(std::clamp<std::int64_t>(Round(b - (a - b) * delta / 100.0), 0, 255)));
    }
    return color;
}

TColor ChangeSaturation(TColor color, int delta) {
    if (delta == 0) return color;
    return static_cast<TColor>(ChangeSaturation(delta, static_cast<TvColor>(color)));
}

TColor ChangeBrightness(TColor color, int delta) {
    if (delta == 0) return color;
    auto c = static_cast<std::uint32_t>(color);
    for (int i = 0; i < 3; ++i) {
        const double b = byteAt(c, i);
        // Scales towards 0 for a negative delta and towards 255 for a positive one: byte 100
        // becomes 50 at -50 and 162 at 40.
        const double k = delta <= 0 ? b / 100 : (255 - b) / 100;
        c = withByte(c, i, static_cast<int>(std::clamp<std::int64_t>(Round(b + delta * k), 0, 255)));
    }
    return static_cast<TColor>(c);
}

// Exchanges bytes 0 and 2: 0x112233 becomes 0x332211. Holds for 0 to 0xFFFFFF; a top byte would be
// carried along into byte 1.
std::int32_t SwapInteger(std::int32_t x) {
    const auto u = static_cast<std::uint32_t>(x);
    return ((x % 256) << 16) + (static_cast<std::int32_t>((u >> 8) % 256) << 8) + static_cast<std::int32_t>(u >> 16);
}

// Rows are read as 32-bit values, so the caller has to pass a 32-bit bitmap, as DrawGlyphEx does
// through copy32. The top byte survives.
void GrayScale(TBitmap* bitmap) {
    if (!bitmap) return;
    for (int y = 0; y < bitmap->Height(); ++y) {
        std::uint32_t* line = scanLine32(bitmap, y);
        for (int x = 0; x < bitmap->Width(); ++x) {
            const std::uint32_t g = static_cast<std::uint32_t>((byteAt(line[x], 0) + byteAt(line[x], 1) + byteAt(line[x], 2)) / 3);
            line[x] = (line[x] & 0xFF000000u) | g | (g << 8) | (g << 16);
        }
    }
}

void GrayScaleTrans(TBitmap* bitmap, TvColor transparentColor) {
    if (!bitmap) return;
    for (int y = 0; y < bitmap->Height(); ++y) {
        std::uint32_t* line = scanLine32(bitmap, y);
        for (int x = 0; x < bitmap->Width(); ++x) {
            if (line[x] == transparentColor) continue;
            const std::uint32_t g = static_cast<std::uint32_t>((byteAt(line[x], 0) + byteAt(line[x], 1) + byteAt(line[x], 2)) / 3);
            line[x] = (line[x] & 0xFF000000u) | g | (g << 8) | (g << 16);
        }
    }
}

namespace {

template <typename Change>
void recolour(TBitmap* bitmap, Change change) {
    if (!bitmap) return;
    for (int y = 0; y < bitmap->Height(); ++y) {
        std::uint32_t* line = scanLine32(bitmap, y);
        for (int x = 0; x < bitmap->Width(); ++x) {
            const std::uint32_t p = line[x];
            const bool gray = byteAt(p, 2) == byteAt(p, 1) && byteAt(p, 2) == byteAt(p, 0);
            // Neither hue nor saturation alters a grey, so skipping it saves work. The magenta key
            // must stay exact, or later comparisons with 0x00FF00FF would no longer find the
            // transparent pixels.
            if (p == 0x00FF00FFu || gray) continue;
            line[x] = change(p);
        }
    }
}

}  // namespace

void ChangeBmpHUE(TBitmap* bitmap, int delta) {
    recolour(bitmap, [delta](std::uint32_t p) { return ChangeHue(delta, static_cast<TvColor>(p)); });
}

void ChangeBmpSaturation(TBitmap* bitmap, int delta) {
    recolour(bitmap, [delta](std::uint32_t p) { return ChangeSaturation(delta, static_cast<TvColor>(p)); });
}

// Returns a new bitmap that the caller owns, or null when the source is missing or not 32-bit.
// With freeSource the source is deleted and the caller's pointer cleared in both cases.
TBitmap* MakeRotated90(TBitmap*& bitmap, bool clockwise, bool freeSource) {
    TBitmap* result = nullptr;
    if (bitmap && bitmap->PixelFormat() == pf32bit) {
        const int w = bitmap->Width(), h = bitmap->Height();
        result = CreateBmp32(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // In a 3 x 2 source, clockwise moves pixel (0, 0) to (1, 0), the new top right
                // corner; the other way (2, 0) moves to (0, 0).
                if (clockwise)
                    SetAPixel(result, h - 1 - y, x, GetAPixel(bitmap, x, y));
                else
                    SetAPixel(result, y, x, GetAPixel(bitmap, w - 1 - x, y));
            }
    }
    if (freeSource) {
        delete bitmap;
        bitmap = nullptr;
    }
    return result;
}

namespace {

// Runs of pixels x in [from, to) of one row that pass the test, each appended as a one-row
// rectangle moved right by `shiftX` and placed at row `targetY`.
template <typename IsRun>
void collectRuns(TAOR& rects, int from, int to, int shiftX, int targetY, IsRun isRun) {
    // -1 means that no run is open. With hits at 1, 2 and 5 in the range 0 to 6, the loop closes 1
    // to 3 and the line after it closes 5 to 6.
    int start = -1;
    for (int x = from; x < to; ++x) {
        if (isRun(x)) {
            if (start < 0) start = x;
            continue;
        }
        if (start >= 0) rects.push_back(TRect{shiftX + start, targetY, shiftX + x, targetY + 1});
        start = -1;
    }
    if (start >= 0) rects.push_back(TRect{shiftX + start, targetY, shiftX + to, targetY + 1});
}

// Starts from the full rectangle and cuts out each run; the caller owns the region. The temporary
// one is deleted inside the loop, or a GDI handle would be left behind for each run.
HRGN regionWithout(int width, int height, const TAOR& rects) {
    HRGN region = CreateRectRgn(0, 0, width, height);
    for (const TRect& r : rects) {
        if (r.IsEmpty()) continue;
        HRGN run = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
        CombineRgn(region, region, run, RGN_DIFF);
        DeleteObject(run);
    }
    return region;
}

}  // namespace

void AddRgnBmp(TAOR& rects, TBitmap* bitmap, TvColor transparentColor) {
    if (!bitmap) return;
    for (int y = 0; y < bitmap->Height(); ++y)
        collectRuns(rects, 0, bitmap->Width(), 0, y, [&](int x) { return GetAPixel(bitmap, x, y) == transparentColor; });
}

void GetRgnFromBmp(HRGN& region, TBitmap* bitmap, TvColor transparentColor) {
    TAOR rects(1);
    AddRgnBmp(rects, bitmap, transparentColor);
    region = regionWithout(bitmap ? bitmap->Width() : 0, bitmap ? bitmap->Height() : 0, rects);
}

// Looks at the columns under the left and right borders, not at those between. For SrcRect height
// 60, MaskKind 1 and BottomBorder 4 the bottom slice starts 30 - 4 = 26 rows into the source
// rectangle.
void AddRgn(TAOR& rects, int width, const TvMaskData& md, int vOffset, bool bottom) {
    if (!md.OwnerManager) return;
    TBitmap* source = md.ImageBitmap ? md.ImageBitmap : md.OwnerManager->MasterBitmap();
    if (!source || source->PixelFormat() != pf32bit || md.FrameCount < 1) return;
    const int height = bottom ? md.BottomBorder : md.TopBorder;
    const int dy = bottom ? SkinDiv(md.SrcRect.Height(), md.MaskKind + 1) - md.BottomBorder : 0;
    const int first = md.SrcRect.Top + dy;
    // A slice that does not lie within the bitmap's rows adds nothing.
    if (height <= 0 || first < 0 || first + height > source->Height()) return;
    // Columns of the first frame, and of those only the ones inside the bitmap, whatever the
    // borders claim.
    const int fw = SkinDiv(md.SrcRect.Width(), md.FrameCount);
    const int frameLeft = md.SrcRect.Left;
    const int firstColumn = std::max(0, -frameLeft), endColumn = std::min(fw, source->Width() - frameLeft);
    const int leftEnd = std::min<int>(md.LeftBorder, endColumn);
    const int rightStart = std::max(fw - md.RightBorder, firstColumn);
    for (int j = 0; j < height; ++j) {
        const std::uint32_t* line = scanLine32(source, first + j);
        auto isKey = [&](int x) { return line[frameLeft + x] == 0x00FF00FFu; };
        collectRuns(rects, firstColumn, leftEnd, 0, vOffset + j, isKey);
        // Moves the right border to the window's right edge: with width 200 and fw 50, column 48
        // lands at 198.
        collectRuns(rects, rightStart, endColumn, width - fw, vOffset + j, isKey);
    }
}

HRGN GetRgnForMask(int imageIndex, int width, int height, TvSkinManager* manager) {
    if (!manager || !manager->IsValidImgIndex(imageIndex)) return nullptr;
    const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(imageIndex)];
    TAOR rects(1);
    AddRgn(rects, width, md, 0, false);
    // For an image from the master bitmap, SrcRect height 60 with MaskKind 1 puts the slice 60 / 6
    // = 10 rows above the lower edge, so it ends flush when BottomBorder is 10.
    const int bottomOffset = md.ImageBitmap ? height - md.ImageBitmap->Height() / 6
                                            : height - SkinDiv(md.SrcRect.Height(), (md.MaskKind + 1) * 3);
    AddRgn(rects, width, md, bottomOffset, true);
    return regionWithout(width, height, rects);
}
