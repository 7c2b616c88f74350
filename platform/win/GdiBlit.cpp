// Block transfers: raster-operation blits, stretching, alpha blending, colour-keyed copies, gradients.
//
// Stretch sampling: destination pixel u of an extent W taken from a source extent S covers the source
// interval [u * S / W, (u + 1) * S / W). COLORONCOLOR takes the source pixel under the centre of that
// interval. HALFTONE averages the source pixels it covers, each weighted by its covered length, all
// four channels (an enlargement by a whole factor therefore repeats pixels exactly). BLACKONWHITE and
// WHITEONBLACK combine the covered pixels with AND or OR when shrinking, and act as COLORONCOLOR when
// enlarging. A negative extent on either side mirrors that axis. Source pixels outside the source
// bitmap are never read: the destination pixels they would produce are left alone.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win/GdiObjects.h"
#include "platform/win/GdiRaster.h"

namespace gdi {

namespace {

// Transfers pixels between surfaces under raster operations, scaling, blending, colour keys and
// gradients. The entry points resolve DC handles and move origins to surface coordinates. BitBlt,
// PatBlt and StretchBlt then meet in stretchBlit, while the others hand a per-pixel function to
// the destination's paint. That function receives the current pixel d and returns the new one, so
// returning d leaves a pixel alone. Where source and destination share a bitmap, reads come from a
// copy, except for a plain move that orders its rows instead.
struct Tap {
    std::int32_t index;
    double weight;
};

// The internal form of the DC's stretch mode. And and Or combine pixels only while shrinking;
// axisTaps falls back to the centre pixel otherwise, axis by axis.
enum class Sampling { Nearest, Average, And, Or };

// Source taps for each destination position along one axis.
std::vector<std::vector<Tap>> axisTaps(std::int32_t dstExtent, std::int32_t srcStart, std::int32_t srcExtent,
                                       std::int32_t srcLimit, bool mirror, Sampling sampling) {
    // One list per destination position. A list stays empty when its source pixels all lie outside
    // the bitmap, which the caller reads as leaving that pixel alone.
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(dstExtent));
    const bool shrinking = srcExtent > dstExtent;
    for (std::int32_t u = 0; u < dstExtent; ++u) {
        // Mirroring is done here by reading the intervals from the far end, so the pixel loops
        // need no case for it.
        const std::int32_t uu = mirror ? dstExtent - 1 - u : u;
        auto& list = taps[static_cast<std::size_t>(u)];
        const double a = static_cast<double>(uu) * srcExtent / dstExtent;
        const double b = static_cast<double>(uu + 1) * srcExtent / dstExtent;
        // Equal extents also take this route, since each interval is then exactly one source
        // pixel.
        const bool nearest = sampling == Sampling::Nearest || (sampling != Sampling::Average && !shrinking) ||
                             srcExtent == dstExtent;
        if (nearest) {
            // The centre (u + 0.5) * S / W is computed in integers as (2u + 1) * S / (2W).
            // Shrinking 4 pixels to 2 picks 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3. The 64-bit product
            // keeps large extents from overflowing.
            const std::int32_t s = srcStart + static_cast<std::int32_t>(
                                                  (static_cast<std::int64_t>(2 * uu + 1) * srcExtent) / (2 * dstExtent));
            if (s >= 0 && s < srcLimit) list.push_back({s, 1.0});
            continue;
        }
        // For 3 source pixels on 2 destination pixels, u = 0 covers [0, 1.5) and gets pixel 0 with
        // weight 1 and pixel 1 with weight 0.5. For u = 1 the interval is [1.5, 3), giving pixel 1
        // weight 0.5 and pixel 2 weight 1.
        const std::int32_t first = static_cast<std::int32_t>(std::floor(a));
        const std::int32_t last = static_cast<std::int32_t>(std::ceil(b));
        for (std::int32_t i = first; i < last; ++i) {
            const double w = std::min<double>(b, i + 1) - std::max<double>(a, i);
            const std::int32_t s = srcStart + i;
            // Dropped pixels make the weights sum to less than the full interval, so users of the
            // weights must divide by the sum actually collected.
            if (w > 0 && s >= 0 && s < srcLimit) list.push_back({s, w});
        }
    }
    return taps;
}

// Gives a same-bitmap transfer a source that stays fixed while paint overwrites the original.
std::shared_ptr<BitmapObj> cloneBitmap(const BitmapObj& b) {
    auto c = std::make_shared<BitmapObj>();
    c->width = b.width;
    c->height = b.height;
    c->bpp = b.bpp;
    c->stride = b.stride;
    c->topDown = b.topDown;
    c->store = b.store;
    c->colors = b.colors;
    return c;
}

// Turns a negative extent into the same span with a positive one and reports the flip. Start 10
// with extent -4 becomes start 6 with extent 4.
bool normalize(std::int32_t& start, std::int32_t& extent) {
    if (extent < 0) {
        start += extent;
        extent = -extent;
        return true;
    }
    return false;
}

std::uint32_t channel(std::uint32_t px, int shift) { return (px >> shift) & 0xFF; }

// x * y / 255, rounded.
std::uint32_t mul255(std::uint32_t x, std::uint32_t y) { return (x * y + 127) / 255; }

}  // namespace

// Expects sx and sy in source surface coordinates, while x and y are still logical and are
// converted here. srcDc may be null, as for DIB data; it only supplies the background colour for
// conversion to monochrome.
bool stretchBlit(DcObj& dst, int x, int y, int w, int h, const BitmapObj* src, const DcObj* srcDc, int sx, int sy,
                 int sw, int sh, DWORD rop) {
    BitmapObj* db = dst.surface();
    if (!db) return false;
    const auto r3 = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    // The operation byte is a truth table indexed by pattern, source and destination bits, with
    // weights 4, 2 and 1. Comparing entries that differ only in the source bit shows whether the
    // source matters. For 0xCC, 0x33 ^ 0xCC = 0xFF, so it does; for 0xF0, 0x3C ^ 0xF0 = 0xCC, and
    // masking with 0x33 leaves 0.
    const bool usesSrc = (((r3 >> 2) ^ r3) & 0x33) != 0;
    // The same test for the pattern, whose table halves lie four bits apart: 0xF0 depends on the
    // brush, 0xCC does not.
    const bool usesPat = (((r3 >> 4) ^ r3) & 0x0F) != 0;
    const TPoint d0 = dst.toSurface({x, y});
    std::int32_t X0 = d0.X, Y0 = d0.Y, W = w, H = h;
    bool mx = normalize(X0, W), my = normalize(Y0, H);
    // An empty destination counts as success, even if the operation needs a source that was not
    // given.
    if (W == 0 || H == 0) return true;
    const Region shape(TRect(X0, Y0, X0 + W, Y0 + H));
    BrushSampler pat(dst, dst.s.brush.get());
    auto patAt = [&](std::int32_t px, std::int32_t py) -> std::uint32_t {
        return usesPat && !pat.isNull() ? pat.at(px, py) : 0;
    };
    // Operations without a source finish here, so the source arguments may be null or empty for
    // them.
    if (!usesSrc) {
        dst.paint(shape, [&](std::int32_t px, std::int32_t py, std::uint32_t d) { return applyRop3(r3, patAt(px, py), 0, d); });
        return true;
    }
    if (!src) return false;
    std::int32_t SX = sx, SY = sy, SW = sw, SH = sh;
    // A flip on the source side cancels one on the destination side, hence the toggle: two
    // negative widths copy unmirrored.
    if (normalize(SX, SW)) mx = !mx;
    if (normalize(SY, SH)) my = !my;
    if (SW == 0 || SH == 0) return false;

    if (src == db && W == SW && H == SH && !mx && !my && r3 == 0xCC && db->bpp == 32) {
        // Within one bitmap, one to one: each row is moved before it is overwritten, and the
        // rows of one rectangle in an order that reads each before it is written.
        const Region visible = shape & Region(src->bounds().Offset(X0 - SX, Y0 - SY)) & dst.effectiveClip();
        // Several rectangles shifted sideways could overwrite each other's source, so that case
        // goes on to the copy below. In a purely vertical move each rectangle keeps to its own
        // columns, and the row order is enough.
        if (visible.complexity() <= 2 || X0 == SX) {
            // When moving down by one, row 5 reads row 4, so row 5 must be written first. The
            // rectangles are reversed for the same reason.
            const bool bottomUp = Y0 > SY;
            std::vector<TRect> rects = visible.rects();
            if (bottomUp) std::reverse(rects.begin(), rects.end());
            for (const TRect& rc : rects)
                for (std::int32_t i = 0; i < rc.Height(); ++i) {
                    const std::int32_t y = bottomUp ? rc.Bottom - 1 - i : rc.Top + i;
                    // For a sideways move within one row the two spans can overlap, which memmove
                    // handles and memcpy would not.
                    std::memmove(db->row32(y) + rc.Left, db->row32(y - Y0 + SY) + (rc.Left - X0 + SX),
                                 static_cast<std::size_t>(rc.Width()) * 4);
                }
            // Rows were written directly and not through paint, so the changed area is reported
            // here.
            db->touch(visible);
            return true;
        }
    }
    std::shared_ptr<BitmapObj> aliasCopy;
    // From here on src points to the copy, and the code below may write in any order.
    if (src == db) {
        aliasCopy = cloneBitmap(*src);
        src = aliasCopy.get();
    }
    const std::uint32_t dstText = toPixel(dst.s.textColor), dstBk = toPixel(dst.s.bkColor);
    const std::uint32_t srcBk = toPixel(srcDc ? srcDc->s.bkColor : 0xFFFFFF);
    auto fetch = [&](std::int32_t px, std::int32_t py) -> std::uint32_t {
        // Monochrome to colour takes its two colours from the destination DC: a set bit gives the
        // background colour, a clear bit the text colour.
        if (src->bpp == 1 && db->bpp != 1) return src->index(px, py) ? dstBk : dstText;
        const std::uint32_t v = src->get(px, py);
        // Colour to monochrome turns pixels in the source DC's background colour white and all
        // others black. The high byte is ignored in the comparison. Without a source DC the
        // background counts as white.
        if (src->bpp != 1 && db->bpp == 1) return (v & 0xFFFFFF) == srcBk ? 0xFFFFFFu : 0u;
        return v;
    };

    if (W == SW && H == SH && !mx && !my) {
        // One to one: the destination pixels whose source lies inside the source bitmap.
        Region reachable(src->bounds().Offset(X0 - SX, Y0 - SY));
        // Moves the source bounds to where they land on the destination. With X0 = 50 and SX = -5
        // they start at 55, so the first five columns are left untouched.
        const Region area = shape & reachable;
        // Equal 32-bit formats need no conversion, so whole rows are copied, high byte included.
        // This skips paint, so the clip has to be applied here.
        if (r3 == 0xCC && src->bpp == 32 && db->bpp == 32) {
            const Region visible = area & dst.effectiveClip();
            for (const auto& rc : visible.rects())
                for (std::int32_t y = rc.Top; y < rc.Bottom; ++y)
                    std::memcpy(db->row32(y) + rc.Left, src->row(y - Y0 + SY) + static_cast<std::size_t>(rc.Left - X0 + SX) * 4,
                                static_cast<std::size_t>(rc.Width()) * 4);
            db->touch(visible);
            return true;
        }
        dst.paint(area, [&](std::int32_t px, std::int32_t py, std::uint32_t d) {
            return applyRop3(r3, patAt(px, py), fetch(px - X0 + SX, py - Y0 + SY), d);
        });
        return true;
    }

    Sampling sampling = Sampling::Nearest;
    switch (dst.s.stretchMode) {
        case HALFTONE: sampling = Sampling::Average; break;
        case BLACKONWHITE: sampling = Sampling::And; break;
        case WHITEONBLACK: sampling = Sampling::Or; break;
        default: break;
    }
    // Column and row taps are independent, so they are worked out once per axis and combined for
    // each pixel. The lists are indexed from X0 and Y0, which ties them to the normalized
    // rectangle.
    const auto xt = axisTaps(W, SX, SW, src->width, mx, sampling);
    const auto yt = axisTaps(H, SY, SH, src->height, my, sampling);

    dst.paint(shape, [&](std::int32_t px, std::int32_t py, std::uint32_t d) {
        const auto& tx = xt[static_cast<std::size_t>(px - X0)];
        const auto& ty = yt[static_cast<std::size_t>(py - Y0)];
        // One empty axis is enough: no source pixel exists for this position.
        if (tx.empty() || ty.empty()) return d;
        std::uint32_t s;
        // A single source pixel is taken as it is, with no trip through floating point.
        if (tx.size() == 1 && ty.size() == 1) {
            s = fetch(tx[0].index, ty[0].index);
        } else if (sampling == Sampling::Average) {
            double acc[4] = {0, 0, 0, 0}, total = 0;
            for (const auto& a : ty)
                for (const auto& b : tx) {
                    const double wgt = a.weight * b.weight;
                    const std::uint32_t v = fetch(b.index, a.index);
                    for (int c = 0; c < 4; ++c) acc[c] += wgt * channel(v, c * 8);
                    // Each weight is the covered area of one source pixel. At the source edge
                    // total is smaller than the full area, and dividing by it keeps edge pixels
                    // from turning dark. It is above zero, because axisTaps keeps only positive
                    // weights.
                    total += wgt;
                }
            s = 0;
            for (int c = 0; c < 4; ++c)
                s |= static_cast<std::uint32_t>(std::lround(acc[c] / total)) << (c * 8);
        } else {
            const bool isAnd = sampling == Sampling::And;
            // Starts from the value that leaves the first operand unchanged: all ones for AND,
            // zero for OR.
            s = isAnd ? 0xFFFFFFFFu : 0u;
            for (const auto& a : ty)
                for (const auto& b : tx) s = isAnd ? (s & fetch(b.index, a.index)) : (s | fetch(b.index, a.index));
        }
        // Scaling comes first, and the raster operation then sees one source value per destination
        // pixel.
        return applyRop3(r3, patAt(px, py), s, d);
    });
    return true;
}

}  // namespace gdi

using namespace gdi;

namespace {

// Only the origin is converted. Callers pass the source extents on as given.
TPoint sourceOrigin(const DcObj& src, int x, int y) { return src.toSurface({x, y}); }

}  // namespace

BOOL BitBlt(HDC hdest, int x, int y, int width, int height, HDC hsrc, int xSrc, int ySrc, DWORD rop) {
    auto dst = lookupDc(hdest);
    if (!dst) return FALSE;
    auto src = lookupDc(hsrc);
    // With no usable source DC the call still works for operations that need none. stretchBlit
    // refuses the others unless the destination is empty.
    if (!src) return stretchBlit(*dst, x, y, width, height, nullptr, nullptr, 0, 0, width, height, rop) ? TRUE : FALSE;
    const TPoint s0 = sourceOrigin(*src, xSrc, ySrc);
    return stretchBlit(*dst, x, y, width, height, src->surface(), src.get(), s0.X, s0.Y, width, height, rop) ? TRUE
                                                                                                          : FALSE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    const auto r3 = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    // Checked here because stretchBlit accepts an empty rectangle before it looks at the source.
    // 0xCC is refused, 0xF0 passes.
    if ((((r3 >> 2) ^ r3) & 0x33) != 0) return FALSE;  // a source is not allowed
    return BitBlt(hdc, x, y, width, height, nullptr, 0, 0, rop);
}

BOOL StretchBlt(HDC hdest, int x, int y, int width, int height, HDC hsrc, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop) {
    auto dst = lookupDc(hdest);
    if (!dst) return FALSE;
    auto src = lookupDc(hsrc);
    if (!src) return stretchBlit(*dst, x, y, width, height, nullptr, nullptr, 0, 0, wSrc, hSrc, rop) ? TRUE : FALSE;
    const TPoint s0 = sourceOrigin(*src, xSrc, ySrc);
    return stretchBlit(*dst, x, y, width, height, src->surface(), src.get(), s0.X, s0.Y, wSrc, hSrc, rop) ? TRUE
                                                                                                         : FALSE;
}

BOOL MaskBlt(HDC hdest, int x, int y, int width, int height, HDC hsrc, int xSrc, int ySrc, HBITMAP hmask, int xMask,
             int yMask, DWORD rop) {
    auto mask = lookup<BitmapObj>(hmask);
    // Without a mask the foreground code applies everywhere, and the background code in the high
    // byte is removed.
    if (!mask) return BitBlt(hdest, x, y, width, height, hsrc, xSrc, ySrc, rop & 0x00FFFFFF);
    auto dst = lookupDc(hdest);
    auto src = lookupDc(hsrc);
    if (!dst || mask->bpp != 1) return FALSE;
    // Where the mask bit is 1 the foreground code applies (third byte), elsewhere the background code (high byte).
    const auto fore = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    const auto back = static_cast<std::uint8_t>((rop >> 24) & 0xFF);
    // The source is optional. Without one, both raster codes see a source value of 0.
    BitmapObj* sb = src ? src->surface() : nullptr;
    const TPoint s0 = src ? sourceOrigin(*src, xSrc, ySrc) : TPoint{};
    const TPoint d0 = dst->toSurface({x, y});
    BrushSampler pat(*dst, dst->s.brush.get());
    std::shared_ptr<BitmapObj> aliasCopy;
    if (sb && sb == dst->surface()) {
        aliasCopy = cloneBitmap(*sb);
        sb = aliasCopy.get();
    }
    dst->paint(Region(Bounds(d0.X, d0.Y, width, height)), [&](std::int32_t px, std::int32_t py, std::uint32_t d) {
        const std::int32_t u = px - d0.X, v = py - d0.Y;
        const std::int32_t mxp = xMask + u, myp = yMask + v;
        // Pixels beyond the mask's edges count as 0 bits and get the background code.
        const bool on = mxp >= 0 && myp >= 0 && mxp < mask->width && myp < mask->height && mask->index(mxp, myp);
        std::uint32_t s = 0;
        if (sb) {
            const std::int32_t sxp = s0.X + u, syp = s0.Y + v;
            // Outside the source bitmap the destination stays as it is, whichever of the two codes
            // applies.
            if (sxp < 0 || syp < 0 || sxp >= sb->width || syp >= sb->height) return d;
            s = sb->get(sxp, syp);
        }
        return applyRop3(on ? fore : back, pat.isNull() ? 0 : pat.at(px, py), s, d);
    });
    return TRUE;
}

// Blending: with per-pixel alpha (AC_SRC_ALPHA) the source is taken as premultiplied:
// out = src * k / 255 + dst * (255 - srcAlpha * k / 255) / 255 on all four channels, k the constant alpha;
// without it out = (src * k + dst * (255 - k)) / 255. Products are rounded to the nearest integer.
// The source rectangle must lie inside the source bitmap, as the window system requires.
BOOL AlphaBlend(HDC hdest, int x, int y, int width, int height, HDC hsrc, int xSrc, int ySrc, int wSrc, int hSrc,
                BLENDFUNCTION blend) {
    auto dst = lookupDc(hdest);
    auto src = lookupDc(hsrc);
    if (!dst || !src || blend.BlendOp != AC_SRC_OVER) return FALSE;
    BitmapObj* sb = src->surface();
    // Mirroring is not offered here: negative extents fail on either side.
    if (!sb || width < 0 || height < 0 || wSrc < 0 || hSrc < 0) return FALSE;
    const TPoint s0 = sourceOrigin(*src, xSrc, ySrc);
    // Checked before the empty case, so an empty rectangle lying outside the bitmap still fails.
    // It also lets the pixel loop read without bounds tests.
    if (s0.X < 0 || s0.Y < 0 || s0.X + wSrc > sb->width || s0.Y + hSrc > sb->height) return FALSE;
    if (width == 0 || height == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    std::shared_ptr<BitmapObj> aliasCopy;
    if (sb == dst->surface()) {
        aliasCopy = cloneBitmap(*sb);
    }
    const BitmapObj* from = aliasCopy ? aliasCopy.get() : sb;
    const TPoint d0 = dst->toSurface({x, y});
    const std::uint32_t k = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    dst->paint(Region(Bounds(d0.X, d0.Y, width, height)), [&](std::int32_t px, std::int32_t py, std::uint32_t d) {
        const std::int32_t u = px - d0.X, v = py - d0.Y;
        // Samples the source pixel under the centre, as axisTaps does. Since 2u + 1 is less than 2
        // * width, the offset stays below wSrc. Four source pixels on two give offsets 1 and 3.
        const std::int32_t sxp = s0.X + static_cast<std::int32_t>((static_cast<std::int64_t>(2 * u + 1) * wSrc) / (2 * width));
        const std::int32_t syp = s0.Y + static_cast<std::int32_t>((static_cast<std::int64_t>(2 * v + 1) * hSrc) / (2 * height));
        const std::uint32_t s = from->get(sxp, syp);
        std::uint32_t out = 0;
        if (perPixel) {
            // The constant alpha scales the pixel's own alpha as well as its colour. With alpha
            // 128 and k 255, sa is 128; a source channel of 100 over 200 gives 100 + 200 * 127 /
            // 255, rounded to 200.
            const std::uint32_t sa = mul255(channel(s, 24), k);
            for (int c = 0; c < 32; c += 8)
                out |= std::min<std::uint32_t>(255, mul255(channel(s, c), k) + mul255(channel(d, c), 255 - sa)) << c;
        } else {
            for (int c = 0; c < 32; c += 8)
                out |= ((channel(s, c) * k + channel(d, c) * (255 - k) + 127) / 255) << c;
        }
        return out;
    });
    return TRUE;
}

BOOL TransparentBlt(HDC hdest, int x, int y, int width, int height, HDC hsrc, int xSrc, int ySrc, int wSrc, int hSrc,
                    UINT transparent) {
    auto dst = lookupDc(hdest);
    auto src = lookupDc(hsrc);
    // Empty and mirrored rectangles fail, which also keeps the divisors below above zero.
    if (!dst || !src || width <= 0 || height <= 0 || wSrc <= 0 || hSrc <= 0) return FALSE;
    BitmapObj* sb = src->surface();
    if (!sb) return FALSE;
    std::shared_ptr<BitmapObj> aliasCopy;
    if (sb == dst->surface()) {
        aliasCopy = cloneBitmap(*sb);
    }
    const BitmapObj* from = aliasCopy ? aliasCopy.get() : sb;
    const TPoint s0 = sourceOrigin(*src, xSrc, ySrc);
    const TPoint d0 = dst->toSurface({x, y});
    // Converted once to the form that get returns, so the loop can compare pixels directly.
    const std::uint32_t key = toPixel(transparent & 0xFFFFFF);
    dst->paint(Region(Bounds(d0.X, d0.Y, width, height)), [&](std::int32_t px, std::int32_t py, std::uint32_t d) {
        const std::int32_t u = px - d0.X, v = py - d0.Y;
        const std::int32_t sxp = s0.X + static_cast<std::int32_t>((static_cast<std::int64_t>(2 * u + 1) * wSrc) / (2 * width));
        const std::int32_t syp = s0.Y + static_cast<std::int32_t>((static_cast<std::int64_t>(2 * v + 1) * hSrc) / (2 * height));
        if (sxp < 0 || syp < 0 || sxp >= from->width || syp >= from->height) return d;
        const std::uint32_t s = from->get(sxp, syp);
        // The key is compared without the high byte, but a pixel that differs is written with it.
        // Samples are single source pixels, so scaling does not blend the key into its neighbours.
        return (s & 0xFFFFFF) == key ? d : s;
    });
    return TRUE;
}

// Gradients: along an extent of n pixels from colour a to colour b, pixel i gets a + (b - a) * i / n
// on each 16-bit channel, then the high byte; triangles interpolate at pixel centres. The vertices'
// alpha is written too.
BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode) {
    auto dc = lookupDc(hdc);
    if (!dc || !vertices || !mesh) return FALSE;
    // Channels are numbered in pixel order, blue lowest, so channel c belongs at bit c * 8. The
    // signed 64-bit result allows falling gradients and the product with the pixel offset.
    auto color16 = [](const TRIVERTEX& v, int c) -> std::int64_t {
        switch (c) {
            case 0: return v.Blue;
            case 1: return v.Green;
            case 2: return v.Red;
            default: return v.Alpha;
        }
    };
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            // Indices are checked one mesh entry at a time, so entries before a bad one have
            // already been painted when the call fails.
            if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) return FALSE;
            TRIVERTEX a = vertices[rects[i].UpperLeft], b = vertices[rects[i].LowerRight];
            const bool horizontal = mode == GRADIENT_FILL_RECT_H;
            // Puts the vertex with the smaller coordinate along the gradient first, so that k
            // counts away from colour a. The other axis is sorted by the min and max below.
            if ((horizontal ? a.x > b.x : a.y > b.y)) std::swap(a, b);
            const TRect logical(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
            const TRect r = logical.Offset(dc->toSurface({0, 0}).X, dc->toSurface({0, 0}).Y);
            const std::int64_t n = horizontal ? r.Width() : r.Height();
            // Skips rectangles without area, for which n could be zero and is used as a divisor.
            if (n <= 0 || r.IsEmpty()) continue;
            dc->paint(Region(r), [&](std::int32_t px, std::int32_t py, std::uint32_t) {
                const std::int64_t k = horizontal ? px - r.Left : py - r.Top;
                std::uint32_t out = 0;
                for (int c = 0; c < 4; ++c) {
                    // From 0 to 65280 over 4 pixels, pixel 3 gets 65280 * 3 / 4 = 48960, whose
                    // high byte is 191. The end colour itself is not reached, because k stops at n
                    // - 1.
                    const std::int64_t v = color16(a, c) + (color16(b, c) - color16(a, c)) * k / n;
                    out |= static_cast<std::uint32_t>((v >> 8) & 0xFF) << (c * 8);
                }
                return out;
            });
        }
        return TRUE;
    }
    if (mode != GRADIENT_FILL_TRIANGLE) return FALSE;
    const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    const TPoint o = dc->toSurface({0, 0});
    for (ULONG i = 0; i < meshCount; ++i) {
        if (tris[i].Vertex1 >= vertexCount || tris[i].Vertex2 >= vertexCount || tris[i].Vertex3 >= vertexCount)
            return FALSE;
        const TRIVERTEX& v1 = vertices[tris[i].Vertex1];
        const TRIVERTEX& v2 = vertices[tris[i].Vertex2];
        const TRIVERTEX& v3 = vertices[tris[i].Vertex3];
        const double x1 = v1.x + o.X, y1 = v1.y + o.Y, x2 = v2.x + o.X, y2 = v2.y + o.Y, x3 = v3.x + o.X,
                     y3 = v3.y + o.Y;
        const double det = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3);
        // det is zero when the three corners lie on one line. Such a triangle has no area, and the
        // weights below would divide by zero.
        if (det == 0) continue;
        const Region shape = polygonRegion({{{x1, y1}, {x2, y2}, {x3, y3}}}, ALTERNATE);
        dc->paint(shape, [&](std::int32_t px, std::int32_t py, std::uint32_t) {
            const double cx = px + 0.5, cy = py + 0.5;
            // l1, l2 and l3 are the shares of the three corners at the pixel centre and add up to
            // 1. Each is 1 at its own corner and 0 along the opposite edge.
            const double l1 = ((y2 - y3) * (cx - x3) + (x3 - x2) * (cy - y3)) / det;
            const double l2 = ((y3 - y1) * (cx - x3) + (x1 - x3) * (cy - y3)) / det;
            const double l3 = 1.0 - l1 - l2;
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const double v = l1 * color16(v1, c) + l2 * color16(v2, c) + l3 * color16(v3, c);
                // Rounding near an edge can push a share slightly below 0 or above 1, so the value
                // is held within 16 bits before its high byte is taken.
                const auto q = static_cast<std::int64_t>(std::clamp(v, 0.0, 65535.0));
                out |= static_cast<std::uint32_t>((q >> 8) & 0xFF) << (c * 8);
            }
            return out;
        });
    }
    return TRUE;
}
