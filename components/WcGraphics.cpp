/*
 * Paints two-colour gradients through GDI, along with a bitmap draw that skips one colour, a
 * vertical flip and a child's view of its parent's background. FillGradient passes the two End
 * directions to the system's GradientFill and the others to PaintGradientBitmap, which draws a
 * strip, a quadrant or the whole diagonal into an off-screen bitmap, then repeats or mirrors the
 * partial ones before one copy to the canvas. ColorRamp supplies the colour of a position, and
 * forEachBand joins positions into bands for the strip and box painters, while the diagonal
 * painter does its own joining. No state outlives a call.
 */
#include "components/WcGraphics.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/vcl/Forms.h"

namespace {

// Per-channel interpolation in 16.16 fixed point over `steps` steps.
class ColorRamp {
public:
    ColorRamp(TColor first, TColor second, int steps) {
        const TColor a = ColorToRGB(first), b = ColorToRGB(second);
        for (int i = 0; i < 3; ++i) {
            // Red sits in the lowest byte, then green and blue. From 0 to 100 over 8 steps the
            // increment is 12.5 in fixed point, so position 3 gives 37.5, cut to 37. Position 0 is
            // the first colour exactly, and zero steps keep that colour throughout.
            const int from = (a >> (8 * i)) & 0xFF, to = (b >> (8 * i)) & 0xFF;
            value_[i] = from * 65536;
            step_[i] = steps > 0 ? ((to - from) * 65536) / steps : 0;
        }
    }
    COLORREF at(int position) const {
        COLORREF c = 0;
        for (int i = 0; i < 3; ++i)
            c |= static_cast<COLORREF>(((value_[i] + step_[i] * position) >> 16) & 0xFF) << (8 * i);
        return c;
    }

private:
    int value_[3]{};
    int step_[3]{};
};

int bandLength(std::uint8_t step) {
    // Up to 8 the step is a length in positions; above 8 it works inversely, so larger steps give
    // shorter bands: 8 stays 8, 10 gives 26, 64 gives 4. The result is at least 1.
    const int s = step > 8 ? 255 / step + 1 : step;
    return s < 1 ? 1 : s;
}

void fillSolid(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Calls fill(first, last, colour) for each band of positions 0..count-1 whose colours come from
// colourAt: a band ends where the colour changes once it covered `step` positions.
template <class ColourAt, class Fill>
void forEachBand(int count, std::uint8_t step, ColourAt colourAt, Fill fill) {
    const int minimum = bandLength(step);
    int bandStart = 0;
    COLORREF bandColour = count > 0 ? colourAt(0) : 0;
    for (int p = 1; p <= count; ++p) {
        const bool end = p == count;
        // colourAt is not asked for position count, which lies past the end. With a minimum of 2
        // and the colours A A B B B, the bands are 0 to 1 and 2 to 4. A band keeps the colour of
        // its first position, and the last one may be shorter than the minimum.
        const COLORREF c = end ? bandColour : colourAt(p);
        if (end || (c != bandColour && p - bandStart >= minimum)) {
            fill(bandStart, p - 1, bandColour);
            bandStart = p;
            bandColour = c;
        }
    }
}

} // namespace

void FillGradient(TCanvas* canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                  TColor endColor, std::uint8_t bandStep) {
    if (direction == gdHorizontalEnd || direction == gdVerticalEnd) {
        if (rect.IsEmpty()) return;
        const TColor a = ColorToRGB(startColor), b = ColorToRGB(endColor);
        TRIVERTEX v[2];
        v[0].x = rect.Left;
        v[0].y = rect.Top;
        v[0].Red = static_cast<COLOR16>((a & 0xFF) << 8);
        v[0].Green = static_cast<COLOR16>(((a >> 8) & 0xFF) << 8);
        v[0].Blue = static_cast<COLOR16>(((a >> 16) & 0xFF) << 8);
        v[1].x = rect.Right;
        v[1].y = rect.Bottom;
        v[1].Red = static_cast<COLOR16>((b & 0xFF) << 8);
        v[1].Green = static_cast<COLOR16>(((b >> 8) & 0xFF) << 8);
        v[1].Blue = static_cast<COLOR16>(((b >> 16) & 0xFF) << 8);
        GRADIENT_RECT mesh{0, 1};
        // The one mesh entry joins vertices 0 and 1, the opposite corners. For gdHorizontalEnd the
        // vertical mode makes the colour change from top to bottom, that is, in horizontal bands.
        GradientFill(canvas->Handle(), v, 2, &mesh, 1,
                     direction == gdHorizontalEnd ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
        return;
    }
    PaintGradientBitmap(canvas, rect, direction, startColor, endColor, bandStep);
}

void PaintGradientBitmap(TCanvas* canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                         TColor endColor, std::uint8_t bandStep) {
    const int w = std::abs(rect.Width()), h = std::abs(rect.Height());
    if (w == 0 || h == 0) return;
    TBitmap bitmap(w, h);
    bitmap.SetPixelFormat(pf32bit);
    TCanvas* bc = bitmap.Canvas();
    bc->Pen()->SetStyle(psClear);
    bc->SetCopyMode(cmSrcCopy);
    bc->Brush()->SetStyle(bsSolid);
    HDC dc = bc->Handle();
    const RECT whole{0, 0, w, h};
    switch (direction) {
    case gdDiagonalUp:
    case gdDiagonalDown:
        if (ColorToRGB(startColor) == ColorToRGB(endColor))
            fillSolid(dc, whole, static_cast<COLORREF>(ColorToRGB(startColor)));
        else
            DrawDiagonalGradient(dc, direction == gdDiagonalUp ? w : -w, h, startColor, endColor, bandStep);
        break;
    case gdHorizontalCenter:
        DrawBandGradient(dc, 0, h / 2, h, startColor, endColor, bandStep);
        // The strip painter fills 8 columns over the full height, so the seed width here must
        // match the 8 in DrawBandGradient.
        ReplicateStrip(dc, 0, 0, SRCCOPY, h, 8, h, w);
        break;
    case gdVerticalCenter:
        DrawBandGradient(dc, w / 2, 0, w, startColor, endColor, bandStep);
        ReplicateStrip(dc, 0, 0, SRCCOPY, 8, w, h, w);
        break;
    case gdHorizontalBox:
        fillSolid(dc, whole, static_cast<COLORREF>(ColorToRGB(startColor)));
        DrawBoxGradient(dc, w, h, w / 4, 0, startColor, endColor, bandStep);
        MirrorQuadrant(dc, 0, 0, SRCCOPY, h, w);
        break;
    case gdVerticalBox:
        DrawBoxGradient(dc, w, h, 0, h / 4, startColor, endColor, bandStep);
        MirrorQuadrant(dc, 0, 0, SRCCOPY, h, w);
        break;
    case gdSquareBox:
        fillSolid(dc, whole, static_cast<COLORREF>(ColorToRGB(startColor)));
        DrawBoxGradient(dc, w, h, 0, 0, startColor, endColor, bandStep);
        MirrorQuadrant(dc, 0, 0, SRCCOPY, h, w);
        break;
    case gdBigSquareBox:
        DrawBoxGradient(dc, w, h, w / 4, h / 4, startColor, endColor, bandStep);
        MirrorQuadrant(dc, 0, 0, SRCCOPY, h, w);
        break;
    default: break;
    }
    BitBlt(canvas->Handle(), std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), w, h, dc, 0, 0,
           SRCCOPY);
}

void DrawBandGradient(HDC dc, int columnOrigin, int rowOrigin, int size, TColor startColor, TColor endColor,
                      std::uint8_t bandStep) {
    const bool acrossColumns = columnOrigin != 0;
    const int origin = acrossColumns ? columnOrigin : rowOrigin;
    auto fill = [&](int first, int last, COLORREF c) {
        // pass walks backwards, so first is never the smaller position.
        const int a = std::min(first, last), b = std::max(first, last);
        const RECT r = acrossColumns ? RECT{a, 0, b + 1, 8} : RECT{0, a, 8, b + 1};
        fillSolid(dc, r, c);
    };
    // One pass over the 1-based positions from..to, walked from `to` back to `from`: the colour
    // runs from `farColour` at `to` towards `nearColour` over span + 1 steps.
    auto pass = [&](int from, int to, TColor farColour, TColor nearColour) {
        const int span = to - from + 1;
        if (span <= 0) return;
        // Size 10 with origin 5 gives a first pass over positions 5 down to 0, beginning with the
        // end colour at 5, and a second over 9 down to 6, beginning with the start colour at 9.
        const ColorRamp ramp(farColour, nearColour, span + 1);
        forEachBand(span, bandStep, [&](int i) { return ramp.at(i); },
                    [&](int first, int last, COLORREF c) { fill(to - 1 - first, to - 1 - last, c); });
    };
    if (origin == -1) {
        pass(1, size, endColor, startColor);
        return;
    }
    // The end colour exactly at the origin, the start colour towards both edges.
    pass(1, std::min(origin + 1, size), endColor, startColor);
    pass(origin + 2, size, startColor, endColor);
}

void DrawBoxGradient(HDC dc, int width, int height, int horizontalInset, int verticalInset, TColor edgeColor,
                     TColor centreColor, std::uint8_t bandStep) {
    if (ColorToRGB(edgeColor) == ColorToRGB(centreColor) || width < 5 || height <= 4) {
        fillSolid(dc, RECT{0, 0, width + 1, height + 1}, static_cast<COLORREF>(ColorToRGB(edgeColor)));
        return;
    }
    const int hw = (width - 1) / 2, hh = (height - 1) / 2;
    const int x0 = std::max(hw - horizontalInset, 0), y0 = std::max(hh - verticalInset, 0);
    const int steps = std::max(x0, y0) + 1;
    const ColorRamp ramp(centreColor, edgeColor, steps);
    // Bands from the centre outwards; each fills only the strips outside the previous one, so the
    // fills go from the outermost back in.
    struct Band {
        int last;
        COLORREF colour;
    };
    std::vector<Band> bands;
    forEachBand(steps, bandStep, [&](int k) { return ramp.at(k); },
                [&](int, int last, COLORREF c) { bands.push_back({last, c}); });
    // Each rectangle reaches to the quadrant's inner corner, so the larger outer ones go first; in
    // the other order they would cover the centre.
    for (auto band = bands.rbegin(); band != bands.rend(); ++band) {
        const int divisor = steps - 1 > 0 ? steps - 1 : 1;
        // Both coordinates reach 0 together even when the sides differ. For 20 by 40 without
        // insets, x0 is 9, y0 is 19 and the divisor is 19, so last = 10 gives x = 5 and y = 9.
        const int x = x0 - x0 * band->last / divisor;
        const int y = y0 - y0 * band->last / divisor;
        fillSolid(dc, RECT{x, y, hw + 1, hh + 1}, band->colour);
    }
}

void DrawDiagonalGradient(HDC dc, int width, int height, TColor startColor, TColor endColor,
                          std::uint8_t bandStep) {
    const bool mirrored = width < 0;
    const int w = std::abs(width), h = height;
    if (w == 0 || h <= 0) return;
    const int steps = static_cast<int>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h)) + 1;
    // steps is about the diagonal's length in pixels, and the two halves of the walk share it. For
    // 300 by 400 it is 501, half is 250, and the points move 1.2 pixels across and 1.6 up per
    // step.
    const int half = std::max(steps / 2, 1);
    const ColorRamp ramp(mirrored ? endColor : startColor, mirrored ? startColor : endColor, steps);
    // Fixed-point advances of the two points per step.
    const std::int64_t dy = 65536LL * h / half, dx = 65536LL * w / half;
    // Mirroring flips just the x coordinates on output; the walk itself still starts at the
    // lower-left corner, which is why the ramp's colours are swapped above.
    auto px = [&](int x) { return mirrored ? w - x : x; };
    const int minimum = bandLength(bandStep);
    POINT lastP{0, h}, lastQ{0, h};
    int bandStart = 0;
    int index = 0;
    // Fills the band between the last drawn line and the line P-Q, once a point moved.
    auto advance = [&](POINT p, POINT q) {
        const bool moved = p.X != lastP.X || p.Y != lastP.Y || q.X != lastQ.X || q.Y != lastQ.Y;
        // A step too short for a band leaves lastP, lastQ and bandStart as they are, so its area
        // joins the next band drawn.
        if (moved && index + 1 - bandStart >= minimum) {
            HBRUSH brush = CreateSolidBrush(ramp.at(bandStart));
            // The null pen keeps Polygon from outlining the bands. The old objects are selected
            // back before the brush is deleted, as GDI does not delete a selected one; the stock
            // pen needs no deletion.
            HPEN pen = static_cast<HPEN>(GetStockObject(NULL_PEN));
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const POINT quad[4] = {{px(lastP.X), lastP.Y}, {px(p.X), p.Y}, {px(q.X), q.Y}, {px(lastQ.X), lastQ.Y}};
            Polygon(dc, quad, 4);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(brush);
            lastP = p;
            lastQ = q;
            bandStart = index + 1;
        }
        ++index;
    };
    // Up the left edge and along the bottom; the last step lands on the corners exactly, so that
    // the truncated advances leave no edge unpainted.
    for (int i = 1; i <= half; ++i) {
        const int y = i == half ? 0 : static_cast<int>((65536LL * h - i * dy) >> 16);
        const int x = i == half ? w : static_cast<int>((i * dx) >> 16);
        advance(POINT{0, y}, POINT{x, h});
    }
    // Then along the top edge and up the right edge.
    for (int i = 1; i <= half; ++i) {
        const int x = i == half ? w : static_cast<int>((i * dx) >> 16);
        const int y = i == half ? 0 : static_cast<int>((65536LL * h - i * dy) >> 16);
        advance(POINT{x, 0}, POINT{w, y});
    }
}

void ReplicateStrip(HDC dc, int x, int y, DWORD rop, int seedHeight, int seedWidth, int totalHeight,
                    int totalWidth) {
    // Along the strip's direction first (the seed is the narrow side), then across.
    if (seedWidth < totalWidth) {
        // The filled part doubles with each copy: 8 of 100 grows to 16, 32, 64 and then 100.
        // Source and target do not overlap, since n is at most filled. The seed must not be 0, or
        // the loop would not advance.
        for (int filled = seedWidth; filled < totalWidth;) {
            const int n = std::min(filled, totalWidth - filled);
            BitBlt(dc, x + filled, y, n, seedHeight, dc, x, y, rop);
            filled += n;
        }
    }
    if (seedHeight < totalHeight) {
        for (int filled = seedHeight; filled < totalHeight;) {
            const int n = std::min(filled, totalHeight - filled);
            BitBlt(dc, x, y + filled, totalWidth, n, dc, x, y, rop);
            filled += n;
        }
    }
}

void MirrorQuadrant(HDC dc, int x, int y, DWORD rop, int height, int width) {
    // Rows go first over the full width, then columns over the full height, so the lower-right
    // part is reached too. In an odd size the middle row or column is not copied and must be
    // painted beforehand: height 5 copies row 0 to 4 and 1 to 3.
    for (int row = 0; row < height / 2; ++row) BitBlt(dc, x, y + height - 1 - row, width, 1, dc, x, y + row, rop);
    for (int col = 0; col < width / 2; ++col) BitBlt(dc, x + width - 1 - col, y, 1, height, dc, x + col, y, rop);
}

void StretchDrawTransparent(TCanvas* canvas, TBitmap* bitmap, const TRect& sourceRect, TColor transparentColor,
                            const TRect& destRect) {
    const int w = destRect.Width(), h = destRect.Height();
    if (w <= 0 || h <= 0 || !bitmap || bitmap->Empty()) return;
    TBitmap colour(w, h);
    colour.SetPixelFormat(pf32bit);
    StretchBlt(colour.Canvas()->Handle(), 0, 0, w, h, bitmap->Canvas()->Handle(), sourceRect.Left, sourceRect.Top,
               sourceRect.Width(), sourceRect.Height(), SRCCOPY);
    const COLORREF key = static_cast<COLORREF>(ColorToRGB(transparentColor));
    // The mask: white where the picture has the transparent colour, black elsewhere.
    TBitmap mask(w, h);
    mask.SetPixelFormat(pf32bit);
    HDC cdc = colour.Canvas()->Handle(), mdc = mask.Canvas()->Handle();
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            const bool transparent = (GetPixel(cdc, xx, yy) & 0xFFFFFF) == key;
            SetPixelV(mdc, xx, yy, transparent ? 0xFFFFFF : 0);
            if (transparent && key != 0) SetPixelV(cdc, xx, yy, 0);
        }
    const TCopyMode saved = canvas->CopyMode();
    // AND with the mask keeps the destination under white and blackens the rest; OR then puts the
    // picture into the black parts. The transparent pixels were set to black above, so they add
    // nothing in the OR. In the other order the mask would erase the picture.
    canvas->SetCopyMode(cmSrcAnd);
    canvas->CopyRect(destRect, mask.Canvas(), TRect(0, 0, w, h));
    canvas->SetCopyMode(cmSrcPaint);
    canvas->CopyRect(destRect, colour.Canvas(), TRect(0, 0, w, h));
    canvas->SetCopyMode(saved);
}

void FlipBitmapVertically(TBitmap* bitmap) {
    const int w = bitmap->Width(), h = bitmap->Height();
    if (w == 0 || h == 0) return;
    TBitmap flipped(w, h);
    flipped.SetPixelFormat(bitmap->PixelFormat() == pfDevice ? pf32bit : bitmap->PixelFormat());
    HDC src = bitmap->Canvas()->Handle(), dst = flipped.Canvas()->Handle();
    // Rows go to a second bitmap, because writing them in place would overwrite rows not read yet.
    // The result is then copied back, so the caller goes on using the same bitmap object.
    for (int y = 0; y < h; ++y) BitBlt(dst, 0, h - 1 - y, w, 1, src, 0, y, SRCCOPY);
    BitBlt(src, 0, 0, w, h, dst, 0, 0, SRCCOPY);
}

void DrawParentBackground(TControl* control, HDC dc, bool invalidateParent) {
    TWinControl* parent = control->Parent();
    if (!parent) return;
    const int saved = SaveDC(dc);
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    // Moves the origin so that the parent paints in its own coordinates: for a control at 30, 20
    // the parent's point 30, 20 lands on the control's corner. SaveDC and RestoreDC undo this
    // shift and the clipping.
    SetViewportOrgEx(dc, origin.X - control->Left(), origin.Y - control->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, parent->ClientWidth(), parent->ClientHeight());
    parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    parent->Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    RestoreDC(dc, saved);
    if (invalidateParent && !dynamic_cast<TCustomControl*>(parent) && !dynamic_cast<TCustomForm*>(parent))
        parent->Invalidate();
}
