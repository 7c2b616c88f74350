/*
 * Turns gradient text into a list of pieces and paints them into a bitmap. The first piece's mode
 * picks the path for the whole gradient. The two straight modes share walkPieces, which works out
 * one colour per row or column and hands it to a callback that writes scan lines, while the
 * triangle mode passes a five-point mesh to GDI. Rectangles are clipped before painting starts,
 * because the scan-line writes have no bounds check of their own. The textured variant runs the
 * same walk and blends a repeating texture over its colours.
 */
#include "skin/graphics/vGradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vPixelRows.h"

namespace {

using GradientFillProc = BOOL (*)(HDC, TRIVERTEX*, ULONG, void*, ULONG, ULONG);

// Bound once by start-up; the triangle mode draws nothing without it.
GradientFillProc boundGradientFill = &GradientFill;

// TColor keeps red in the low byte, so shift 0 reads red, 8 green and 16 blue.
int channel(TColor c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Clamping comes before the narrowing cast, so a running sum that drifts past 255 stays at 255
// instead of wrapping to a dark value.
std::uint8_t roundChannel(float v) {
    const long n = std::lrint(v);  // halves to even, as the default rounding mode does
    return static_cast<std::uint8_t>(std::clamp<long>(n, 0, 255));
}

// Calls `put(position, pixel)` for every pixel of the pieces along one axis; pixels are 32-bit
// scan-line values (alpha in the top byte).
template <typename Put>
void walkPieces(const TvGradArray& array, int start0, int extent, int limit, bool horizontal, int vOffset,
                std::uint32_t alpha, Put put) {
    // Pieces lie end to end: p carries the end of one piece to the start of the next. Ends are
    // inclusive, so the shared pixel is put twice and the later piece wins.
    int p = start0;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const TvGradPie& piece = array[i];
        const int start = p;
        int e;
        // Columns round and rows truncate. With start 0, an extent of 19 and 30 percent, the exact
        // end 5.7 becomes 6 across but 5 down.
        if (horizontal)
            e = static_cast<int>(Round(piece.Percent * static_cast<double>(extent) / 100.0 + start));
        else
            e = (extent + vOffset) * piece.Percent / 100 + start;
        // The last piece runs to the limit whatever its percentage, so shares adding up to less
        // than 100 leave no gap. Shares above 100 are cut here, and the pieces after that get no
        // span.
        if (i + 1 == array.size() || e > limit) e = limit;
        p = e;
        // Skipping an empty span also protects the divisions by span below.
        const int span = e - start;
        if (span <= 0) continue;
        // A flat piece needs no stepping. Red and blue change places on the way: TColor 0x0000FF,
        // pure red, becomes 0x00FF0000 plus alpha in the scan line.
        if (!horizontal && piece.Color1 == piece.Color2) {
            const std::uint32_t v = alpha | (static_cast<std::uint32_t>(channel(piece.Color1, 0)) << 16) |
                                    (static_cast<std::uint32_t>(channel(piece.Color1, 8)) << 8) |
                                    static_cast<std::uint32_t>(channel(piece.Color1, 16));
            for (int pos = start; pos <= e; ++pos) put(pos, v);
            continue;
        }
        float r = static_cast<float>(channel(piece.Color1, 0));
        float g = static_cast<float>(channel(piece.Color1, 8));
        float b = static_cast<float>(channel(piece.Color1, 16));
        // The step is spread over span, not span + 1, so Color2 is reached at e itself: from 0 to
        // 100 over a span of 10 the step is 10, and the eleventh pixel has 100.
        const double dr = (channel(piece.Color2, 0) - channel(piece.Color1, 0)) / static_cast<double>(span);
        const double dg = (channel(piece.Color2, 8) - channel(piece.Color1, 8)) / static_cast<double>(span);
        const double db = (channel(piece.Color2, 16) - channel(piece.Color1, 16)) / static_cast<double>(span);
        for (int pos = start; pos <= e; ++pos) {
            // Rounding touches only the value written. The sums keep their fractions, so a step of
            // 0.5 from 0 gives 0, 0, 1, 2, 2 rather than standing still.
            put(pos, alpha | (static_cast<std::uint32_t>(roundChannel(r)) << 16) |
                         (static_cast<std::uint32_t>(roundChannel(g)) << 8) | roundChannel(b));
            r = static_cast<float>(r + dr);
            g = static_cast<float>(g + dg);
            b = static_cast<float>(b + db);
        }
    }
}

// Fixed-point mix with 256 as the full weight. At weight 128, gradient 100 and texture 200 give
// (12800 + 25600) >> 8 = 150; at 255 they give 199, just short of the texture. The alpha bytes of
// both inputs are ignored.
std::uint32_t blendTexture(std::uint32_t gradient, std::uint32_t texture, int weight, std::uint32_t alpha) {
    std::uint32_t out = alpha;
    for (int shift = 0; shift < 24; shift += 8) {
        const int gc = static_cast<int>((gradient >> shift) & 0xFF);
        const int tc = static_cast<int>((texture >> shift) & 0xFF);
        const int v = (weight * (tc - gc) + gc * 256) >> 8;
        out |= static_cast<std::uint32_t>(v & 0xFF) << shift;
    }
    return out;
}

// Clips R to the bitmap; false when nothing is left.
bool clipToBitmap(TBitmap* bitmap, TRect& r) {
    // The first test drops empty or inverted rectangles, the last one those lying wholly outside
    // the bitmap. Callers measure after clipping, so percentages apply to the visible part.
    if (!bitmap || r.Right <= r.Left || r.Bottom <= r.Top) return false;
    r.Right = std::min(r.Right, bitmap->Width());
    r.Bottom = std::min(r.Bottom, bitmap->Height());
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    return r.Right > r.Left && r.Bottom > r.Top;
}

}  // namespace

bool vnGradientFillAvailable() { return boundGradientFill != nullptr; }

void PrepareGradArray(const String& text, TvGradArray& array) {
    array.clear();
    if (text.empty()) return;
    const TSysCharSet separators{';'};
    const int words = WordCount(text, separators);
    // Words left over after the last group of five are ignored: 12 words make two pieces.
    array.resize(static_cast<std::size_t>(words / 5));
    for (std::size_t i = 0; i < array.size(); ++i) {
        // ExtractWord counts from 1, hence base + 1 to base + 4. The fifth word of a group is
        // counted but not read.
        const int base = static_cast<int>(i) * 5;
        TvGradPie& piece = array[i];
        // Negative colour numbers become 0, which is black.
        piece.Color1 = static_cast<TColor>(std::max(StrToInt(ExtractWord(base + 1, text, separators)), 0));
        piece.Color2 = static_cast<TColor>(std::max(StrToInt(ExtractWord(base + 2, text, separators)), 0));
        // The clamp has to precede the cast: 300 would otherwise wrap to 44.
        piece.Percent = static_cast<std::uint8_t>(std::clamp(StrToInt(ExtractWord(base + 3, text, separators)), 0, 100));
        piece.Mode = StrToInt(ExtractWord(base + 4, text, separators));
    }
}

void PaintGrad(TBitmap* bitmap, const TRect& r, const String& text) {
    TvGradArray array;
    PrepareGradArray(text, array);
    PaintGrad(bitmap, r, array, 0, 0);
}

void PaintGrad(TBitmap* bitmap, TRect r, const TvGradArray& array, int, int vOffset) {
    if (!clipToBitmap(bitmap, r) || array.empty()) return;
    constexpr std::uint32_t opaque = 0xFF000000u;
    // The first two modes write 32-bit pixels through scan lines: a bitmap of another format
    // would be written past its rows, so it gets nothing from them.
    const bool pixels32 = bitmap->PixelFormat() == pf32bit;
    switch (array[0].Mode) {
    case gtTopBottom: {
        if (!pixels32) break;
        const int width = r.Right - r.Left;
        walkPieces(array, r.Top + vOffset, r.Bottom - r.Top, r.Bottom - 1, false, vOffset, opaque,
                   [&](int y, std::uint32_t v) {
                       // A negative vOffset starts the walk above the rectangle. Those rows still
                       // advance the colour but must not be written.
                       if (y < r.Top || y >= r.Bottom) return;
                       std::fill_n(scanLine32(bitmap, y) + r.Left, width, v);
                   });
        break;
    }
    case gtLeftRight: {
        if (!pixels32) break;
        std::uint32_t* first = scanLine32(bitmap, r.Top);
        // Only the top row is computed; the loop below copies it to the others. Start and limit
        // lie inside the clipped rectangle, so the callback needs no range check.
        walkPieces(array, r.Left, r.Right - r.Left, r.Right - 1, true, 0, opaque,
                   [&](int x, std::uint32_t v) { first[x] = v; });
        const std::size_t bytes = static_cast<std::size_t>(r.Right - r.Left) * 4;
        for (int y = r.Top + 1; y < r.Bottom; ++y) std::memcpy(scanLine32(bitmap, y) + r.Left, first + r.Left, bytes);
        break;
    }
    case gtAsBorder: {
        if (!boundGradientFill) return;
        TRIVERTEX v[5];
        const TPoint corners[5] = {{r.Left, r.Top},
                                   {r.Left + (r.Right - r.Left) / 2, r.Top + (r.Bottom - r.Top) / 2},
                                   {r.Right, r.Top},
                                   {r.Right, r.Bottom},
                                   {r.Left, r.Bottom}};
        TColor colour = array[0].Color1;
        for (int i = 0; i < 5; ++i) {
            // Pieces supply the colours in vertex order: top left, centre, top right, bottom
            // right, bottom left. When they run out, the last colour carries on, so with two
            // pieces the centre and three corners share the second.
            if (i < static_cast<int>(array.size())) colour = array[static_cast<std::size_t>(i)].Color1;
            v[i].x = corners[i].X;
            v[i].y = corners[i].Y;
            // GDI takes 16-bit channels, so the 8-bit value goes into the high byte: 0xFF becomes
            // 0xFF00.
            v[i].Red = static_cast<COLOR16>(channel(colour, 0) << 8);
            v[i].Green = static_cast<COLOR16>(channel(colour, 8) << 8);
            v[i].Blue = static_cast<COLOR16>(channel(colour, 16) << 8);
            v[i].Alpha = 0xFF00;
        }
        // Vertex 1 is the centre and belongs to each triangle; in order they cover the top, right,
        // left and bottom.
        GRADIENT_TRIANGLE mesh[4] = {{0, 1, 2}, {1, 2, 3}, {0, 1, 4}, {4, 1, 3}};
        boundGradientFill(bitmap->Canvas()->Handle(), v, 5, mesh, 4, GRADIENT_FILL_TRIANGLE);
        break;
    }
    default:
        break;
    }
}

void PaintGradTxt(TBitmap* bitmap, TRect r, const TvGradArray& array, TBitmap* texture, TRect xr, int weight,
                  int pixelAlpha) {
    if (!texture || !clipToBitmap(bitmap, r)) return;
    if (bitmap->PixelFormat() != pf32bit || texture->PixelFormat() != pf32bit) return;
    if (xr.Right <= xr.Left || xr.Bottom <= xr.Top) xr = TRect{0, 0, texture->Width(), texture->Height()};
    // The period starts inside the texture.
    xr.Left = std::max(xr.Left, 0);
    xr.Top = std::max(xr.Top, 0);
    int tw = WidthOf(xr, true);
    int th = HeightOf(xr, true);
    // Keeps xr.Left + tw at or below Width() - 1, so texel cannot read past a row. A texture 64
    // wide, used from column 0, repeats after at most 63 columns.
    if (texture->Width() - 1 < xr.Left + tw) tw = texture->Width() - xr.Left - 1;
    if (texture->Height() - 1 < xr.Top + th) th = texture->Height() - xr.Top - 1;
    // A period of 0 leaves no texture pixel to repeat: nothing is drawn then.
    if (tw <= 0 || th <= 0 || array.empty()) return;
    const std::uint32_t alpha = static_cast<std::uint32_t>(pixelAlpha & 0xFF) << 24;
    // The phase follows bitmap coordinates, not the rectangle's corner, so adjoining rectangles
    // painted with the same texture line up.
    auto texel = [&](int x, int y) { return scanLine32(texture, (y % th) + xr.Top)[(x % tw) + xr.Left]; };
    if (array[0].Mode == gtLeftRight) {
        std::uint32_t* first = scanLine32(bitmap, r.Top);
        walkPieces(array, r.Left, r.Right - r.Left, r.Right - 1, true, 0, alpha,
                   [&](int x, std::uint32_t v) { first[x] = v; });
        // Only one texture period of rows is blended; below it the rows repeat exactly and can be
        // copied.
        const int period = std::min(r.Bottom - r.Top, th);
        for (int y = r.Top + 1; y < r.Top + period; ++y) {
            std::uint32_t* line = scanLine32(bitmap, y);
            for (int x = r.Left; x < r.Right; ++x) line[x] = blendTexture(first[x], texel(x, y), weight, alpha);
        }
        // The top row is blended last because the rows above in this branch read the plain
        // gradient from it.
        for (int x = r.Left; x < r.Right; ++x) first[x] = blendTexture(first[x], texel(x, r.Top), weight, alpha);
        const std::size_t bytes = static_cast<std::size_t>(r.Right - r.Left) * 4;
        // Going downwards, row y - period is already finished when it is copied.
        for (int y = r.Top + period; y < r.Bottom; ++y)
            std::memcpy(scanLine32(bitmap, y) + r.Left, scanLine32(bitmap, y - period) + r.Left, bytes);
    } else if (array[0].Mode == gtTopBottom) {
        walkPieces(array, r.Top, r.Bottom - r.Top, r.Bottom - 1, false, 0, alpha, [&](int y, std::uint32_t v) {
            if (y < r.Top || y >= r.Bottom) return;
            std::uint32_t* line = scanLine32(bitmap, y);
            // Blending starts from v, not from the bitmap, so a row put twice where two pieces
            // meet does not take the texture twice.
            for (int x = r.Left; x < r.Right; ++x) line[x] = blendTexture(v, texel(x, y), weight, alpha);
        });
    }
}
