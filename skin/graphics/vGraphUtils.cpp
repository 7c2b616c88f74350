/*
 * Provides the drawing helpers for skinned controls: work bitmaps, fills and frames on device
 * contexts, colour mixing, tiling and picture loading. The tiling routines share one scheme, in
 * which a loop works out where the tile parts go and a callback copies the pixels. TileBitmap with
 * mask data also reports through its rectangle what is left for the caller to fill, and
 * PaintControlByTemplate builds a frame from corners, edges and a centre. Bitmaps returned as raw
 * pointers belong to the caller. Nothing is remembered between calls.
 */
#include "skin/graphics/vGraphUtils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Jpeg.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"

const std::uint8_t vnFillModes[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

namespace {

// Rounds halves to the even neighbour (the default floating-point rounding mode).

std::uint32_t* pixelRow(TBitmap* b, int y) { return static_cast<std::uint32_t*>(b->ScanLine(y)); }

// Restores a context's saved state and releases the brush selected into it, also on unwinding.
class BrushScope {
public:
    // Members are initialised in declaration order, so the context is saved before the brush is
    // created and selected.
    BrushScope(HDC dc, TColor color) : dc_(dc), saved_(SaveDC(dc)), brush_(CreateSolidBrush(ColorToRGB(color))) {
        old_ = SelectObject(dc_, brush_);
    }
    ~BrushScope() {
        // The old brush goes back first, because GDI does not properly delete an object that is
        // still selected.
        SelectObject(dc_, old_);
        DeleteObject(brush_);
        RestoreDC(dc_, saved_);
    }
    // A copy would delete the same brush and restore the same saved state a second time.
    BrushScope(const BrushScope&) = delete;
    BrushScope& operator=(const BrushScope&) = delete;
    HBRUSH brush() const { return brush_; }

private:
    HDC dc_;
    int saved_;
    HBRUSH brush_;
    HGDIOBJ old_ = nullptr;
};

// FillRect leaves out the right and bottom edges, so bands that share a coordinate meet without
// overlapping.
void fillRect(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
    const RECT rc{l, t, r, b};
    FillRect(dc, &rc, brush);
}

}  // namespace

// ---- Work bitmaps ----

TBitmap* CreateBmp32(int width, int height) {
    // Held until sized: a size the system refuses throws, and the bitmap must not leak then.
    auto b = std::make_unique<TBitmap>();
    // Format and DIB type are set while the bitmap has no size, so there are no pixels to convert.
    b->SetPixelFormat(pf32bit);
    b->SetHandleType(bmDIB);
    b->SetWidth(width);
    b->SetHeight(height);
    return b.release();
}

// Despite the name, the result has 32-bit pixels: code walking its rows must step four bytes per
// pixel, not three.
TBitmap* CreateBmp24(int width, int height) { return CreateBmp32(width, height); }

std::unique_ptr<TBitmap> CopyBmp32Part(TBitmap* source, int x, int y, int width, int height) {
    // Takes ownership of the raw pointer at once, so the copy is released if a later call throws.
    std::unique_ptr<TBitmap> copy(CreateBmp32(width, height));
    BitBlt(copy->Canvas()->Handle(), 0, 0, width, height, source->Canvas()->Handle(), x, y, SRCCOPY);
    return copy;
}

// Takes over size and pixel format but copies no pixels. The caller owns the result.
TBitmap* CreateBmpLike(TBitmap* bitmap) {
    auto b = std::make_unique<TBitmap>();
    b->SetWidth(bitmap->Width());
    b->SetHeight(bitmap->Height());
    b->SetPixelFormat(bitmap->PixelFormat());
    return b.release();
}

TBitmap* CreateAlphaBmp(TBitmap* bitmap, const TRect& r) {
    const int w = std::max(r.Width(), 0);
    // R spans the picture and the mask below it, so the result has half its height: a 16 by 32
    // rectangle yields 16 by 16. An odd last row is dropped.
    const int h = std::max(r.Height(), 0) / 2;
    // Without area there is no bitmap, so callers must expect null.
    if (w == 0 || h == 0) return nullptr;
    std::unique_ptr<TBitmap> result(CreateBmp32(w, h));
    BitBlt(result->Canvas()->Handle(), 0, 0, w, h, bitmap->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
    // The mask lies below the picture: its red byte says how much of the background shows.
    for (int y = 0; y < h; ++y) {
        // With r.Top 10 and h 16, picture row 3 takes its mask from row 29. Mask positions outside
        // the source are skipped and leave the copied pixel as it is.
        const int maskY = r.Top + h + y;
        if (maskY < 0 || maskY >= bitmap->Height()) continue;
        std::uint32_t* row = pixelRow(result.get(), y);
        for (int x = 0; x < w; ++x) {
            const int maskX = r.Left + x;
            if (maskX < 0 || maskX >= bitmap->Width()) continue;
            // Reading through the canvas works for whatever pixel format the source has, at the
            // price of one call per pixel.
            const TColor mask = bitmap->Canvas()->Pixel(maskX, maskY);
            const std::uint32_t red = static_cast<std::uint32_t>(mask) & 0xFF;
            // The mask is inverted into alpha: red 0 gives 255, opaque, and red 255 gives 0,
            // transparent. The colour bytes are not premultiplied.
            row[x] = (row[x] & 0x00FFFFFF) | ((255 - red) << 24);
        }
    }
    return result.release();
}

// ---- Fills and frames ----

void FillDC(HDC dc, const TRect& r, TColor color) {
    BrushScope scope(dc, color);
    fillRect(dc, r.Left, r.Top, r.Right, r.Bottom, scope.brush());
}

// The four bands do not overlap: the top one takes the full width, the left one runs from there to
// the bottom, the bottom one starts right of it, and the right one fills the gap between top and
// bottom.
void FillDCBorder(HDC dc, const TRect& r, int wl, int wt, int wr, int wb, TColor color) {
    BrushScope scope(dc, color);
    fillRect(dc, r.Left, r.Top, r.Right, r.Top + wt, scope.brush());
    fillRect(dc, r.Left, r.Top + wt, r.Left + wl, r.Bottom, scope.brush());
    fillRect(dc, r.Left + wl, r.Bottom - wb, r.Right, r.Bottom, scope.brush());
    fillRect(dc, r.Right - wr, r.Top + wt, r.Right, r.Bottom - wb, scope.brush());
}

void BitBltBorder(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int border) {
    // The width and height are extents for the left and top bands and far edges for the others;
    // what reaches past the frame falls outside the drawn area.
    BitBlt(dst, x, y, border, height, src, srcX, srcY, SRCCOPY);
    BitBlt(dst, x + border, y, width, border, src, srcX + border, srcY, SRCCOPY);
    BitBlt(dst, width - border, y + border, width, height, src, srcX + width - border, srcY + border, SRCCOPY);
    BitBlt(dst, x + border, height - border, width - border, height, src, srcX + border, srcY + height - border,
           SRCCOPY);
}

// Draws `width` nested one-pixel rings and changes both reference arguments: width counts down to
// 0 and r shrinks to the area inside the frame. A 20 by 20 rectangle at the origin with width 2
// comes back as 2, 2, 18, 18.
void DrawRectangleOnDC(HDC dc, TRect& r, TColor topLeft, TColor bottomRight, int& width) {
    HPEN light = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(topLeft)));
    HPEN dark = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(bottomRight));
    HGDIOBJ oldPen = SelectObject(dc, light);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Lines run through pixels, so the edges become inclusive for the loop and are turned back
    // after it.
    r.Right -= 1;
    r.Bottom -= 1;
    while (width > 0) {
        --width;
        SelectObject(dc, light);
        const POINT first[3] = {{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}};
        Polyline(dc, first, 3);
        SelectObject(dc, dark);
        // Polyline does not draw its final point, so the line aims one pixel past the left edge to
        // cover the corner. Top right and bottom left therefore end up in the dark colour.
        const POINT second[3] = {{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left - 1, r.Bottom}};
        Polyline(dc, second, 3);
        r = r.Inflate(-1, -1);
    }
    r.Right += 1;
    r.Bottom += 1;
    // The pens must be out of the context before they are deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(light);
    DeleteObject(dark);
}

// Dots the outline in steps of three pixels: from the left edge c2, an untouched pixel, c1, then
// c2 again. The untouched ones let the background show through.
void FocusRect(TCanvas* canvas, TRect r, TColor c1, TColor c2) {
    const int nx = r.Width() / 3;
    const int ny = r.Height() / 3;
    r.Right -= 1;
    r.Bottom -= 1;
    for (int i = 0; i <= nx; ++i) {
        const int x = r.Left + 3 * i;
        canvas->SetPixel(x, r.Top, c2);
        canvas->SetPixel(x, r.Bottom, c2);
        canvas->SetPixel(x - 1, r.Top, c1);
        canvas->SetPixel(x - 1, r.Bottom, c1);
    }
    for (int j = 0; j <= ny; ++j) {
        const int y = r.Top + 3 * j;
        canvas->SetPixel(r.Left, y, c2);
        canvas->SetPixel(r.Right, y, c2);
        canvas->SetPixel(r.Left, y - 1, c1);
        canvas->SetPixel(r.Right, y - 1, c1);
    }
}

// ---- Colour arithmetic ----

TColor MixColors(TColor c1, TColor c2, double weight) {
    const auto u1 = static_cast<std::uint32_t>(c1), u2 = static_cast<std::uint32_t>(c2);
    std::uint32_t result = u1 & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = (u1 >> shift) & 0xFF, b = (u2 >> shift) & 0xFF;
        const auto channel = static_cast<std::uint32_t>(RoundHalfEven(weight * a + (1 - weight) * b)) & 0xFF;
        result |= channel << shift;
    }
    return static_cast<TColor>(result);
}

// Weight runs the other way from MixColors: 0 keeps c1 and 1 gives c2, so 200 and 100 at 0.25 give
// 175. Weights outside that range extrapolate and are clamped to 0 to 255. The top byte is
// cleared.
TColor ChangeColor(TColor c1, TColor c2, double weight) {
    const auto u1 = static_cast<std::uint32_t>(c1), u2 = static_cast<std::uint32_t>(c2);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (u1 >> shift) & 0xFF, b = (u2 >> shift) & 0xFF;
        const int channel = std::clamp(RoundHalfEven(a - (a - b) * weight), 0, 255);
        result |= static_cast<std::uint32_t>(channel) << shift;
    }
    return static_cast<TColor>(result);
}

// The weights 127 and 129 add up to 256, so two equal colours come back unchanged. The order
// matters slightly: 0 with 255 gives 128, 255 with 0 gives 126. The top byte is zero.
TvColor AverageColor(TvColor c1, TvColor c2) {
    TvColor result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
        result |= ((a * 127 + b * 129) >> 8) << shift;
    }
    return result;
}

TColor AverageColor(TColor c1, TColor c2) {
    return static_cast<TColor>(AverageColor(static_cast<TvColor>(c1), static_cast<TvColor>(c2)));
}

// ---- Tiling ----

namespace {

// Columns of whole tiles from the area's left while a whole tile fits before its right edge, each
// column tiles down while a whole tile fits and is closed by one piece to the bottom; the last
// column reaches the right edge. `piece` draws a tile part at (x, y) of size (w, h). A tile
// without area (a skin image of an empty rectangle) tiles nothing.
template <class Piece>
void tileArea(const TRect& area, int w, int h, Piece piece) {
    // Besides having nothing to draw, a zero size would keep the loops below from advancing.
    if (w <= 0 || h <= 0) return;
    auto column = [&](int x, int width) {
        int y = area.Top;
        // The strict comparison leaves the closing piece something to draw even when tiles fit
        // exactly: height 20 with tiles of 10 gives one loop step and a closing piece of 10,
        // height 25 gives two steps and a piece of 5.
        while (y < area.Bottom - h) {
            piece(x, y, width, h);
            y += h;
        }
        piece(x, y, width, area.Bottom - y);
    };
    int x = area.Left;
    while (x < area.Right - w) {
        column(x, w);
        x += w;
    }
    column(x, area.Right - x);
}

// Whole tiles only: a row or column that would end on the area's edge is still left out, and
// the last column is as wide as what remains.
template <class Piece>
void tileWhole(const TRect& area, int w, int h, Piece piece) {
    if (w <= 0 || h <= 0) return;
    auto column = [&](int x, int width) {
        // With tiles of 10, a height of 20 gets one tile and a height of 25 gets two; the rest
        // keeps its old pixels.
        for (int y = area.Top; y < area.Bottom - h; y += h) piece(x, y, width, h);
    };
    int x = area.Left;
    while (x < area.Right - w) {
        column(x, w);
        x += w;
    }
    column(x, area.Right - x);
}

}  // namespace

void TileBitmap(TCanvas* canvas, const TRect& r, TGraphic* graphic) {
    if (!graphic || graphic->Width() == 0 || graphic->Height() == 0) return;
    // The copy needs a canvas to read from, so graphics other than bitmaps draw nothing.
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    if (!bitmap) return;
    HDC dst = canvas->Handle();
    HDC src = bitmap->Canvas()->Handle();
    tileArea(r, bitmap->Width(), bitmap->Height(),
             [&](int x, int y, int w, int h) { BitBlt(dst, x, y, w, h, src, 0, 0, SRCCOPY); });
}

void TileBitmap(TCanvas* canvas, TRect& r, TGraphic* graphic, const TvMaskData& md, TvnFillMode mode) {
    // A graphic with content takes precedence over the skin image; the mode is then ignored and r
    // tells the caller that nothing is left.
    if (graphic && !graphic->Empty()) {
        TileBitmap(canvas, r, graphic);
        r = vnEmptyTileRect;
        return;
    }
    // The entry's own bitmap comes first, then the manager's master bitmap. With neither, r stays
    // as it was, so the whole area remains to be filled.
    TBitmap* source = md.ImageBitmap;
    if (!source && md.OwnerManager) source = md.OwnerManager->MasterBitmap();
    if (!source) return;
    HDC dst = canvas->Handle();
    HDC src = source->Canvas()->Handle();
    const TRect& s = md.SrcRect;
    const int w = s.Width(), h = s.Height();
    // This mode drops or repeats lines instead of combining them, so stretching adds no colours
    // that the skin image lacks.
    SetStretchBltMode(dst, COLORONCOLOR);
    auto piece = [&](int x, int y, int pw, int ph) { BitBlt(dst, x, y, pw, ph, src, s.Left, s.Top, SRCCOPY); };
    auto stretch = [&](int x, int y, int dw, int dh) {
        StretchBlt(dst, x, y, dw, dh, src, s.Left, s.Top, w, h, SRCCOPY);
    };
    // Keeps the full area, because r is overwritten with the remainder.
    const TRect whole = r;
    switch (mode) {
        case fmTiled:
            tileArea(whole, w, h, piece);
            r = vnEmptyTileRect;
            break;
        case fmStretched:
            stretch(whole.Left, whole.Top, whole.Width(), whole.Height());
            r = vnEmptyTileRect;
            break;
        case fmTiledHorz:
        case fmDiscHorTop:
            // One row along the top; the caller fills the rest below it.
            tileArea({whole.Left, whole.Top, whole.Right, std::min(whole.Bottom, whole.Top + h)}, w, h, piece);
            // For an area 0, 0, 100, 50 and a tile 20 high, 0, 20, 100, 50 remains. If the tile is
            // taller than the area, Top passes Bottom and the remainder is inverted.
            r = {whole.Left, whole.Top + h, whole.Right, whole.Bottom};
            break;
        case fmTiledVert:
        case fmDiscVertLeft:
            // The column is cut to the area's width, so a wide tile does not spill over the right
            // edge.
            tileArea({whole.Left, whole.Top, std::min(whole.Right, whole.Left + w), whole.Bottom}, w, h, piece);
            r = {whole.Left + w, whole.Top, whole.Right, whole.Bottom};
            break;
        case fmStretchHorz:
            stretch(whole.Left, whole.Top, whole.Width(), h);
            r = {whole.Left, whole.Top + h, whole.Right, whole.Bottom};
            break;
        case fmStretchVert:
            stretch(whole.Left, whole.Top, w, whole.Height());
            r = {whole.Left + w, whole.Top, whole.Right, whole.Bottom};
            break;
        case fmTileHorBtm:
        case fmDiscHorBottom:
            // The row is anchored to the bottom edge and the remainder lies above it.
            tileArea({whole.Left, whole.Bottom - h, whole.Right, whole.Bottom}, w, h, piece);
            r = {whole.Left, whole.Top, whole.Right, whole.Bottom - h};
            break;
        case fmTileVertRight:
        case fmDiscVertRight:
            tileArea({whole.Right - w, whole.Top, whole.Right, whole.Bottom}, w, h, piece);
            r = {whole.Left, whole.Top, whole.Right - w, whole.Bottom};
            break;
        case fmStretchHorBtm:
            stretch(whole.Left, whole.Bottom - h, whole.Width(), h);
            r = {whole.Left, whole.Top, whole.Right, whole.Bottom - h};
            break;
        case fmStretchVertRight:
            stretch(whole.Right - w, whole.Top, w, whole.Height());
            r = {whole.Left, whole.Top, whole.Right - w, whole.Bottom};
            break;
        case fmDisTiled:
            tileWhole(whole, w, h, piece);
            r = vnEmptyTileRect;
            break;
    }
}

void PaintControlByTemplate(TBitmap* dst, TBitmap* src, const TRect& dr, const TRect& sr, const TRect& k,
                            const TRect& b, const TRect& m, bool stretchCentre, bool drawCentre) {
    HDC d = dst->Canvas()->Handle();
    HDC s = src->Canvas()->Handle();
    // The drawn border is never thicker than the corner box: a wider b is cut to k on each side.
    const int l = std::min(k.Left, b.Left), t = std::min(k.Top, b.Top);
    const int r = std::min(k.Right, b.Right), bt = std::min(k.Bottom, b.Bottom);
    SetStretchBltMode(d, COLORONCOLOR);
    auto blt = [&](int x, int y, int w, int h, int sx, int sy) { BitBlt(d, x, y, w, h, s, sx, sy, SRCCOPY); };
    auto stretch = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        StretchBlt(d, x, y, w, h, s, sx, sy, sw, sh, SRCCOPY);
    };

    // Corners: an L of the corner box when the border is thinner than the corner.
    blt(dr.Left, dr.Top, k.Left, t, sr.Left, sr.Top);
    // With a 10 by 10 corner and borders of 4 left and 3 top, the first copy is 10 by 3 and this
    // one 4 by 7 below it. The inner 6 by 7 pixels are not touched, and the other corners work the
    // same way.
    if (t != k.Top) blt(dr.Left, dr.Top + t, l, k.Top - t, sr.Left, sr.Top + t);
    blt(dr.Right - k.Right, dr.Top, k.Right, t, sr.Right - k.Right, sr.Top);
    if (t != k.Top) blt(dr.Right - r, dr.Top + t, r, k.Top - t, sr.Right - r, sr.Top + t);
    blt(dr.Left, dr.Bottom - bt, k.Left, bt, sr.Left, sr.Bottom - bt);
    if (bt != k.Bottom) blt(dr.Left, dr.Bottom - k.Bottom, l, k.Bottom - bt, sr.Left, sr.Bottom - k.Bottom);
    blt(dr.Right - k.Right, dr.Bottom - bt, k.Right, bt, sr.Right - k.Right, sr.Bottom - bt);
    if (bt != k.Bottom) blt(dr.Right - r, dr.Bottom - k.Bottom, r, k.Bottom - bt, sr.Right - r, sr.Bottom - k.Bottom);

    // Size of the source between its corners, set to 0 when the corners use up the whole image.
    const int cw = std::max(sr.Width() - k.Left - k.Right, 0);
    const int ch = std::max(sr.Height() - k.Top - k.Bottom, 0);
    const int dh = dr.Height() - k.Top - k.Bottom;
    const int dw = dr.Width() - k.Left - k.Right;

    // Mode 1 stretches the edge, mode 0 tiles it, and other values leave it undrawn. A band of 25
    // with source pieces of 10 gets two whole pieces and one cut to 5.
    auto verticalEdge = [&](int mode, int x, int width, int sx) {
        if (mode == 1) {
            stretch(x, dr.Top + k.Top, width, dh, sx, sr.Top + k.Top, width, ch);
        } else if (mode == 0) {
            int y = dr.Top + k.Top;
            for (; y < dr.Bottom - k.Bottom - ch; y += ch) blt(x, y, width, ch, sx, sr.Top + k.Top);
            blt(x, y, width, dr.Bottom - k.Bottom - y, sx, sr.Top + k.Top);
        }
    };
    auto horizontalEdge = [&](int mode, int y, int height, int sy) {
        if (mode == 1) {
            stretch(dr.Left + k.Left, y, dw, height, sr.Left + k.Left, sy, cw, height);
        } else if (mode == 0) {
            int x = dr.Left + k.Left;
            for (; x < dr.Right - k.Right - cw; x += cw) blt(x, y, cw, height, sr.Left + k.Left, sy);
            blt(x, y, dr.Right - k.Right - x, height, sr.Left + k.Left, sy);
        }
    };
    // The guards are needed for tiling: a step of 0 would keep the edge loops from ending.
    if (ch > 0) verticalEdge(m.Left, dr.Left, l, sr.Left);
    if (cw > 0) horizontalEdge(m.Top, dr.Top, t, sr.Top);
    if (ch > 0) verticalEdge(m.Right, dr.Right - r, r, sr.Right - r);
    if (cw > 0) horizontalEdge(m.Bottom, dr.Bottom - bt, bt, sr.Bottom - bt);

    // Without the centre, the destination keeps its pixels inside the frame.
    if (!drawCentre) return;
    if (stretchCentre) {
        stretch(dr.Left + k.Left, dr.Top + k.Top, dw, dh, sr.Left + k.Left, sr.Top + k.Top, cw, ch);
    } else if (cw > 0 && ch > 0) {
        // The centre starts at the corner boxes, not at the border. Where the border is thinner
        // than the corner, the strip between the edge and the centre is left unpainted.
        const TRect area{dr.Left + k.Left, dr.Top + k.Top, dr.Right - k.Right, dr.Bottom - k.Bottom};
        tileArea(area, cw, ch, [&](int x, int y, int w, int h) { blt(x, y, w, h, sr.Left + k.Left, sr.Top + k.Top); });
    }
}

void CopyImage(TBitmap* bitmap, TCustomImageList* list, int index) {
    if (!bitmap || !list) return;
    // The bitmap takes the list's image size, whatever size it had before.
    bitmap->SetSize(list->Width(), list->Height());
    const TColor background = list->BkColor();
    bitmap->Canvas()->Brush()->SetStyle(bsSolid);
    // clNone is not a colour to paint with, so magenta stands in. Pixels the image leaves
    // transparent keep this ground colour.
    bitmap->Canvas()->Brush()->SetColor(background == clNone ? static_cast<TColor>(0xFF00FF) : background);
    bitmap->Canvas()->FillRect(TRect{0, 0, bitmap->Width(), bitmap->Height()});
    list->Draw(bitmap->Canvas(), 0, 0, index, dsTransparent, itImage, true);
}

bool LoadJpegOrBmp(TPicture* picture, const String& fileName, bool grayscale) {
    if (!picture) return false;
    if (!FileExists(fileName)) {
        // A missing file empties the picture instead of leaving the previous one showing.
        picture->Assign(nullptr);
        return false;
    }
    // Upper case makes the comparison ignore how the extension is written. Files with other
    // extensions leave the picture unchanged.
    const String extension = UpperCase(ExtractFileExt(fileName));
    if (extension == ".JPG" || extension == ".JPEG") {
        TJPEGImage image;
        image.LoadFromFile(fileName);
        image.SetGrayscale(grayscale);
        picture->Assign(&image);
    } else if (extension == ".BMP") {
        picture->LoadFromFile(fileName);
        // Converting first gives GrayScale the same pixel layout whatever the colour depth of the
        // file.
        picture->Bitmap()->SetPixelFormat(pf32bit);
        if (grayscale) GrayScale(picture->Bitmap());
    }
    return false;
}
