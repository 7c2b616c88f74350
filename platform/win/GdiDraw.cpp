// Pixels, brushes, pens, lines and filled shapes.
//
// Lines: a line from (x0, y0) to (x1, y1) of n = max(|dx|, |dy|) steps draws the pixels
// (x0 + round(i * dx / n), y0 + round(i * dy / n)) for i = 0 .. n - 1, halves rounded up; the end
// pixel is not drawn, so polylines meet without drawing a vertex twice. Wider pens stamp a square of
// the pen's width centred on each pixel. Dashed styles (width 1) follow the patterns dash 18 on 6 off,
// dot 3 on 3 off, dash-dot 9-6-3-6, dash-dot-dot 9-3-3-3-3-3, carried from segment to segment; gaps
// take the background colour in OPAQUE mode. Each call paints its pixel set once, so R2_XORPEN
// outlines never cancel themselves.
//
// Closed shapes (Rectangle, Ellipse, RoundRect, Pie, Chord) take the half-open box [l, r) x [t, b); the
// pen's outline is the shape's pixels within the pen width of its outside (measured along rows and
// columns), drawn inside the box; the brush fills the rest. With the null pen the filled box shrinks
// by one pixel on the right and bottom. Polygons fill by the region rule of GdiRaster.h, then draw
// their closed outline with the pen. Pen and brush both go through the DC's ROP2 mode.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "platform/win/GdiObjects.h"
#include "platform/win/GdiRaster.h"
#include "platform/win/SysColors.h"

using namespace gdi;

namespace {

// Pixels collected row by row, turned into a region once.
class PixelSet {
public:
    // Stores a one-pixel half-open span [x, x + 1). Repeated pixels are accepted here and merged
    // later by region().
    void add(std::int32_t x, std::int32_t y) { rows_[y].emplace_back(x, x + 1); }
    void addSpan(std::int32_t y, std::int32_t x0, std::int32_t x1) {
        // Empty or reversed spans are dropped before rows_ is indexed, so a row exists only when
        // it holds a span and empty() can look at the map alone.
        if (x1 > x0) rows_[y].emplace_back(x0, x1);
    }
    bool empty() const { return rows_.empty(); }
    // Builds one edge list per scanline from the topmost to the bottommost row used; rows without
    // pixels in between stay empty lists, so cost grows with the vertical extent. Spans are sorted
    // in place, which is why this is not const.
    Region region() {
        Region out;
        if (rows_.empty()) return out;
        const std::int32_t top = rows_.begin()->first;
        const std::int32_t bottom = rows_.rbegin()->first + 1;
        std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(bottom - top));
        for (auto& [y, spans] : rows_) {
            std::sort(spans.begin(), spans.end());
            auto& row = rows[static_cast<std::size_t>(y - top)];
            for (const auto& [a, b] : spans) {
                // Sorted spans that overlap or touch are joined, so every pixel occurs once in the
                // region. Spans [3,4) [4,5) [4,6) [9,10) become the edges 3, 6, 9, 10: the second
                // extends 4 to 5, the third to 6, and the last starts a new pair because 6 < 9.
                if (!row.empty() && row.back() >= a) row.back() = std::max(row.back(), b);
                else {
                    row.push_back(a);
                    row.push_back(b);
                }
            }
        }
        return Region::fromRows(top, rows);
    }

private:
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> rows_;
};

// Rounds the quotient towards minus infinity, where C++ division truncates towards zero: -7 / 2
// gives -3 with a remainder, and the differing signs lower it to -4. b must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Run lengths in pixels, alternating dash and gap and starting with a dash. Null means an unbroken
// line. The vectors are static, so a Stroker may keep the pointer.
const std::vector<int>* dashPattern(int style) {
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
        case PS_DASH: return &dash;
        case PS_DOT: return &dot;
        case PS_DASHDOT: return &dashDot;
        case PS_DASHDOTDOT: return &dashDotDot;
        default: return nullptr;
    }
}

// Rasterises pen strokes of one drawing call.
class Stroker {
public:
    // Width 0 draws as one pixel. Only one-pixel pens get a pattern, so a wider pen with a dashed
    // style strokes solid. The Stroker keeps a reference to the DC and must not outlive it.
    Stroker(const DcObj& dc, const PenObj* pen) : dc_(dc) {
        if (!pen || (pen->style & PS_STYLE_MASK) == PS_NULL) {
            null_ = true;
            return;
        }
        width_ = std::max(1, pen->width);
        pattern_ = width_ == 1 ? dashPattern(pen->style & PS_STYLE_MASK) : nullptr;
    }
    bool isNull() const { return null_; }
    int width() const { return width_; }

    // Logical end points; the end pixel is not drawn.
    void line(TPoint a, TPoint b) {
        if (null_) return;
        const TPoint p = dc_.toSurface(a), q = dc_.toSurface(b);
        const std::int64_t dx = q.X - p.X, dy = q.Y - p.Y;
        const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
        // Adding n and dividing by 2n rounds i * d / n to the nearest integer, halves towards the
        // larger coordinate. From (0,0) to (4,2), n is 4 and the pixels are (0,0) (1,1) (2,1)
        // (3,2). Flooring negative values too makes the reversed line pass through the same inner
        // pixels. Equal end points give n = 0 and draw nothing.
        for (std::int64_t i = 0; i < n; ++i) {
            const auto x = static_cast<std::int32_t>(p.X + floorDiv(2 * i * dx + n, 2 * n));
            const auto y = static_cast<std::int32_t>(p.Y + floorDiv(2 * i * dy + n, 2 * n));
            plot(x, y);
        }
    }

    // Called once, after all line() calls of the drawing operation, so that crossings and shared
    // vertices are already merged and a ROP such as XOR meets each pixel of a set a single time.
    void paint(DcObj& dc, COLORREF penColor) {
        if (null_) return;
        const int rop = dc.s.rop2;
        // Gaps are painted before dashes, so where a path crosses itself and a pixel is in both
        // sets, the dash goes on last. In TRANSPARENT mode the gap pixels are left as they were.
        if (!gaps_.empty() && dc.s.bkMode == OPAQUE) {
            const std::uint32_t bk = toPixel(dc.s.bkColor);
            dc.paint(gaps_.region(), [&](std::int32_t, std::int32_t, std::uint32_t d) { return applyRop2(rop, bk, d); });
        }
        const std::uint32_t c = toPixel(penColor);
        dc.paint(on_.region(), [&](std::int32_t, std::int32_t, std::uint32_t d) { return applyRop2(rop, c, d); });
    }

private:
    void plot(std::int32_t x, std::int32_t y) {
        bool on = true;
        if (pattern_) {
            int pos = phase_, k = 0;
            // Walks the pattern to the entry containing the phase; even entries are dashes. For
            // dash-dot 9-6-3-6 at phase 16: 16 - 9 = 7, 7 - 6 = 1, and 1 < 3 stops at entry 2, so
            // the pixel is on. The loop ends within one pass because phase_ is kept below the
            // period.
            while (pos >= (*pattern_)[static_cast<std::size_t>(k)]) {
                pos -= (*pattern_)[static_cast<std::size_t>(k)];
                k = (k + 1) % static_cast<int>(pattern_->size());
            }
            on = (k % 2) == 0;
            int period = 0;
            for (int v : *pattern_) period += v;
            phase_ = (phase_ + 1) % period;
        }
        PixelSet& set = on ? on_ : gaps_;
        if (width_ == 1) {
            set.add(x, y);
            return;
        }
        // Even widths put the extra pixel to the left and above: width 2 covers x - 1 and x, width
        // 3 covers x - 1 to x + 1.
        const std::int32_t x0 = x - width_ / 2, y0 = y - width_ / 2;
        for (std::int32_t yy = y0; yy < y0 + width_; ++yy) set.addSpan(yy, x0, x0 + width_);
    }

    const DcObj& dc_;
    bool null_ = false;
    int width_ = 1;
    const std::vector<int>* pattern_ = nullptr;
    // Position in the dash pattern. It advances by one per plotted pixel and is not reset between
    // segments, so a new Stroker is what restarts the pattern.
    int phase_ = 0;
    PixelSet on_;
    PixelSet gaps_;
};

// A pen marked dcPen takes its colour from the DC at the time of drawing, so changing dcPenColor
// affects later calls without selecting another pen.
COLORREF penColor(const DcObj& dc) {
    const PenObj* pen = dc.s.pen.get();
    if (!pen) return 0;
    return pen->dcPen ? dc.s.dcPenColor : pen->color;
}

// Must agree with the Stroker constructor: a pen wider than one pixel has no dash pattern, so its
// outline can be painted as a solid region whatever its style.
bool isSolidOutline(const PenObj* pen) {
    const int style = pen ? (pen->style & PS_STYLE_MASK) : PS_NULL;
    return style == PS_SOLID || style == PS_INSIDEFRAME || (pen && pen->width > 1);
}

// A null brush leaves the pixels untouched instead of painting some default. The sampler is asked
// for each pixel by position, which patterned and hatched brushes need.
void fillWithRop2(DcObj& dc, const Region& shape, const BrushObj* brush) {
    BrushSampler sampler(dc, brush);
    if (sampler.isNull()) return;
    const int rop = dc.s.rop2;
    dc.paint(shape, [&](std::int32_t x, std::int32_t y, std::uint32_t d) { return applyRop2(rop, sampler.at(x, y), d); });
}

void paintOutline(DcObj& dc, const Region& outline) {
    const std::uint32_t c = toPixel(penColor(dc));
    const int rop = dc.s.rop2;
    dc.paint(outline, [&](std::int32_t, std::int32_t, std::uint32_t d) { return applyRop2(rop, c, d); });
}

// Draws a closed shape given in surface pixels: outline with the pen, the rest with the brush.
void drawClosedShape(DcObj& dc, const Region& withPen, const Region& withoutPen, const std::vector<TPoint>& dashedPath) {
    const PenObj* pen = dc.s.pen.get();
    const bool nullPen = !pen || (pen->style & PS_STYLE_MASK) == PS_NULL;
    if (nullPen) {
        fillWithRop2(dc, withoutPen, dc.s.brush.get());
        return;
    }
    const int w = std::max(1, pen->width);
    const Region outline = frameOf(withPen, w, w);
    // The brush skips the outline's pixels, so under a combining ROP2 mode no pixel receives both
    // brush and pen. Rectangle(0, 0, 10, 10) with a one-pixel pen fills the inner 8 x 8 and
    // outlines the other 36 pixels; with the null pen it fills 9 x 9. Transparent dash gaps
    // therefore show the old surface, not the brush.
    fillWithRop2(dc, withPen - outline, dc.s.brush.get());
    if (isSolidOutline(pen) || dashedPath.empty()) {
        paintOutline(dc, outline);
        return;
    }
    Stroker s(dc, pen);
    for (std::size_t i = 0; i + 1 < dashedPath.size(); ++i) s.line(dashedPath[i], dashedPath[i + 1]);
    s.paint(dc, penColor(dc));
}

HBRUSH makeBrush(UINT style, COLORREF color, int hatch, std::shared_ptr<BitmapObj> pattern) {
    auto b = std::make_shared<BrushObj>();
    b->style = style;
    // The top byte of a COLORREF is not part of the colour and is dropped, so stored colours
    // compare and convert as plain 24-bit values.
    b->color = color & 0xFFFFFF;
    b->hatch = hatch;
    b->pattern = std::move(pattern);
    return reinterpret_cast<HBRUSH>(registerObject(b));
}

// A brush handle, or a system colour index + 1 in its place as the window system accepts.
std::shared_ptr<BrushObj> brushFrom(HBRUSH brush) {
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Small values are read as colour index + 1 before any handle lookup; the + 1 keeps index 0
    // distinct from a null handle. COLOR_WINDOW is 5, so a brush value of 6 gives
    // GetSysColorBrush(5).
    if (value > 0 && value <= static_cast<std::uintptr_t>(COLOR_ENDCOLORS))
        return lookup<BrushObj>(GetSysColorBrush(static_cast<int>(value - 1)));
    return lookup<BrushObj>(brush);
}

}  // namespace

// ---- Pixels ----

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = lookupDc(hdc);
    if (!dc) return CLR_INVALID;
    const TPoint p = dc->toSurface({x, y});
    // Pixels outside the clip report CLR_INVALID, and the test precedes any access to the bitmap.
    if (!dc->effectiveClip().contains(p.X, p.Y)) return CLR_INVALID;
    BitmapObj* b = dc->surface();
    b->put(p.X, p.Y, toPixel(color & 0xFFFFFF));
    b->touch(TRect(p.X, p.Y, p.X + 1, p.Y + 1));
    // The result is read back from the bitmap, so it is the colour actually stored, which can
    // differ from the request when the format holds fewer colours.
    return toColorRef(b->get(p.X, p.Y));
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = lookupDc(hdc);
    if (!dc) return CLR_INVALID;
    const TPoint p = dc->toSurface({x, y});
    // The clip limits reading as well as writing: a clipped pixel gives CLR_INVALID even though
    // the surface has a value there.
    if (!dc->effectiveClip().contains(p.X, p.Y)) return CLR_INVALID;
    return toColorRef(dc->surface()->get(p.X, p.Y));
}

// ---- Brushes and pens ----

HBRUSH CreateSolidBrush(COLORREF color) { return makeBrush(BS_SOLID, color, 0, nullptr); }

HBRUSH CreateHatchBrush(int style, COLORREF color) {
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return nullptr;
    return makeBrush(BS_HATCHED, color, style, nullptr);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto b = lookup<BitmapObj>(bitmap);
    if (!b) return nullptr;
    // The brush owns a separate BitmapObj through its shared pointer, so it does not depend on the
    // caller keeping the bitmap handle alive.
    auto copy = std::make_shared<BitmapObj>();
    copy->width = b->width;
    copy->height = b->height;
    copy->bpp = b->bpp;
    copy->stride = b->stride;
    copy->topDown = b->topDown;
    copy->store = b->store;
    copy->colors = b->colors;
    return makeBrush(BS_PATTERN, 0, 0, copy);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    // lbHatch changes meaning with the style: a hatch index for BS_HATCHED, a bitmap handle for
    // BS_PATTERN. BS_NULL still yields a real brush object, whereas an unsupported style yields a
    // null handle.
    switch (brush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(brush->lbColor);
        case BS_NULL: return makeBrush(BS_NULL, 0, 0, nullptr);
        case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
        case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        default: return nullptr;
    }
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) return nullptr;
    auto p = std::make_shared<PenObj>();
    p->style = style & PS_STYLE_MASK;
    // Negative widths become 0, and 0 is stored as such; the drawing code raises it to one pixel.
    p->width = std::max(width, 0);
    p->color = color & 0xFFFFFF;
    p->flags = static_cast<DWORD>(style) & ~static_cast<DWORD>(PS_STYLE_MASK);
    return reinterpret_cast<HPEN>(registerObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    // Only the X part of the width point is used.
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.X, pen->lopnColor) : nullptr;
}

// Builds a plain pen and then patches it. The last two parameters, the custom dash list, are
// ignored, and PS_USERSTYLE is rejected by CreatePen's range check.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
    if (!brush) return nullptr;
    HPEN pen = CreatePen(static_cast<int>(style & PS_STYLE_MASK), static_cast<int>(width), brush->lbStyle == BS_NULL ? 0 : brush->lbColor);
    if (auto p = lookup<PenObj>(pen)) {
        // CreatePen was given the masked style, so the remaining style bits are put back here. A
        // null brush turns the pen into PS_NULL, which draws nothing.
        p->flags = style & ~static_cast<DWORD>(PS_STYLE_MASK);
        if (brush->lbStyle == BS_NULL) p->style = PS_NULL;
    }
    return pen;
}

// ---- Rectangles ----

int FillRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
    auto dc = lookupDc(hdc);
    auto brush = brushFrom(hbrush);
    if (!dc || !rect || !brush) return 0;
    // The operation is fixed in this call; the DC's ROP2 mode is not consulted, unlike in the
    // shape functions.
    fillRegionWithBrush(*dc, Region(dc->toSurface(*rect)), brush.get(), 0xF0);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
    auto dc = lookupDc(hdc);
    auto brush = brushFrom(hbrush);
    if (!dc || !rect || !brush) return 0;
    const Region r(dc->toSurface(*rect));
    // The frame lies inside the rectangle and is one pixel thick whatever pen is selected, because
    // the brush supplies the colour.
    fillRegionWithBrush(*dc, frameOf(r, 1, 1), brush.get(), 0xF0);
    return 1;
}

// Inverts the colour channels and keeps alpha, so inverting twice restores the pixels exactly.
BOOL InvertRect(HDC hdc, const RECT* rect) {
    auto dc = lookupDc(hdc);
    if (!dc || !rect) return FALSE;
    dc->paint(Region(dc->toSurface(*rect)), [](std::int32_t, std::int32_t, std::uint32_t d) { return d ^ 0x00FFFFFFu; });
    return TRUE;
}

// A dotted frame drawn by inverting every other pixel (counted from the rectangle's corner); a second
// call with the same rectangle removes it.
BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    auto dc = lookupDc(hdc);
    if (!dc || !rect) return FALSE;
    const TRect r = dc->toSurface(*rect);
    if (r.IsEmpty()) return TRUE;
    dc->paint(frameOf(Region(r), 1, 1), [&](std::int32_t x, std::int32_t y, std::uint32_t d) {
        // Parity is taken from the rectangle's own corner. With the corner at (5,3), pixels (5,3)
        // and (6,4) are inverted and (6,3) is not. A repeated call picks the same pixels, and XOR
        // restores them.
        return ((x - r.Left + y - r.Top) & 1) == 0 ? d ^ 0x00FFFFFFu : d;
    });
    return TRUE;
}

// ---- Lines ----

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->s.position;
    // The position is kept in logical units, so changing the window or viewport origin before the
    // next LineTo moves the start of that line too.
    dc->s.position = {x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
    auto dc = lookupDc(hdc);
    if (!dc || !position) return FALSE;
    *position = dc->s.position;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    // Each LineTo has its own Stroker, so dashes restart at every call; use Polyline or PolylineTo
    // to carry them around corners.
    Stroker s(*dc, dc->s.pen.get());
    s.line(dc->s.position, {x, y});
    s.paint(*dc, penColor(*dc));
    // The end pixel was not drawn, but it becomes the new position, so a following LineTo draws it
    // as its first pixel. The position moves even with a null pen.
    dc->s.position = {x, y};
    return TRUE;
}

// Neither reads nor moves the current position, in contrast to PolylineTo.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = lookupDc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    Stroker s(*dc, dc->s.pen.get());
    for (int i = 0; i + 1 < count; ++i) s.line(points[i], points[i + 1]);
    s.paint(*dc, penColor(*dc));
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
    auto dc = lookupDc(hdc);
    if (!dc || !points) return FALSE;
    Stroker s(*dc, dc->s.pen.get());
    // The first segment runs from the current position to points[0]. A count of 0 draws nothing,
    // leaves the position alone and still succeeds.
    TPoint from = dc->s.position;
    for (DWORD i = 0; i < count; ++i) {
        s.line(from, points[i]);
        from = points[i];
    }
    s.paint(*dc, penColor(*dc));
    dc->s.position = from;
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
    auto dc = lookupDc(hdc);
    if (!dc || !points || !counts) return FALSE;
    // One Stroker serves all the polylines, so their crossings are painted once and the dash phase
    // runs on from one polyline to the next.
    Stroker s(*dc, dc->s.pen.get());
    const POINT* p = points;
    for (DWORD k = 0; k < polylines; ++k) {
        // Written as i + 1 < counts[k] because the counts are unsigned: counts[k] - 1 would wrap
        // for an empty polyline.
        for (DWORD i = 0; i + 1 < counts[k]; ++i) s.line(p[i], p[i + 1]);
        p += counts[k];
    }
    s.paint(*dc, penColor(*dc));
    return TRUE;
}

// ---- Shapes ----

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    const TRect box = dc->toSurface(normalizedBox(left, top, right, bottom));
    const TRect l = normalizedBox(left, top, right, bottom);
    // The corners are the last pixels inside the half-open box, and the path returns to its start
    // so every corner is drawn. For (0, 0, 4, 3) the sides give 3 + 2 + 3 + 2 = 10 pixels, the
    // whole border. It stays logical for the Stroker, while box is in surface pixels.
    const std::vector<TPoint> path{{l.Left, l.Top}, {l.Right - 1, l.Top}, {l.Right - 1, l.Bottom - 1}, {l.Left, l.Bottom - 1}, {l.Left, l.Top}};
    drawClosedShape(*dc, Region(box), Region(TRect(box.Left, box.Top, box.Right - 1, box.Bottom - 1)), path);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    const TRect box = dc->toSurface(normalizedBox(left, top, right, bottom));
    // The null-pen variant is rasterised anew from the smaller box, so its corners keep their full
    // rounding instead of losing a row and a column.
    drawClosedShape(*dc, roundRectRegion(box, width, height),
                    roundRectRegion(TRect(box.Left, box.Top, box.Right - 1, box.Bottom - 1), width, height), {});
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    const TRect box = dc->toSurface(normalizedBox(left, top, right, bottom));
    drawClosedShape(*dc, ellipseRegion(box), ellipseRegion(TRect(box.Left, box.Top, box.Right - 1, box.Bottom - 1)), {});
    return TRUE;
}

namespace {

enum class ArcKind { Pie, Chord, Arc };

// The part of the box's ellipse between the two radials, counter-clockwise from the first: a wedge
// reaching the centre (pie) or cut by the straight line between the arc's ends (chord).
Region arcArea(const TRect& box, TPoint r1, TPoint r2, ArcKind kind) {
    const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    const double a = box.Width() / 2.0, b = box.Height() / 2.0;
    // Surface y grows downwards, so it is negated to make angles grow counter-clockwise. In a 10 x
    // 10 box at the origin, radials through (10,5) and (5,0) give 0 and pi/2, the upper right
    // quarter.
    double a1 = std::atan2(-(r1.Y - cy), r1.X - cx);
    double a2 = std::atan2(-(r2.Y - cy), r2.X - cx);
    while (a2 <= a1) a2 += 2 * std::numbers::pi;
    const Region ellipse = ellipseRegion(box);
    // Radials in the same direction give a full turn, since a2 is raised until it exceeds a1; pie
    // and arc then take the whole ellipse.
    if (a2 - a1 >= 2 * std::numbers::pi - 1e-9 && kind != ArcKind::Chord) return ellipse;
    std::vector<PointF> poly;
    auto onEllipse = [&](double t, double scale) {
        return PointF{cx + scale * a * std::cos(t), cy - scale * b * std::sin(t)};
    };
    if (kind == ArcKind::Chord) poly.push_back(onEllipse(a1, 1.0));
    else poly.push_back({cx, cy});
    const int steps = std::max(8, static_cast<int>((a2 - a1) * 32));
    // These points lie on an ellipse twice the size, so the short polygon edges stay outside the
    // real one. Only the straight cuts shape the result, and the curved rim keeps exactly the
    // pixels of ellipseRegion.
    for (int i = 0; i <= steps; ++i) poly.push_back(onEllipse(a1 + (a2 - a1) * i / steps, 2.0));
    if (kind == ArcKind::Chord) poly.push_back(onEllipse(a2, 1.0));
    return ellipse & polygonRegion({poly}, ALTERNATE);
}

BOOL arcShape(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2, ArcKind kind) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    const TRect box = dc->toSurface(normalizedBox(left, top, right, bottom));
    if (box.IsEmpty()) return TRUE;
    const TPoint r1 = dc->toSurface({xr1, yr1}), r2 = dc->toSurface({xr2, yr2});
    if (kind == ArcKind::Arc) {
        const PenObj* pen = dc->s.pen.get();
        if (!pen || (pen->style & PS_STYLE_MASK) == PS_NULL) return TRUE;
        const Region ring = frameOf(ellipseRegion(box), std::max(1, pen->width), std::max(1, pen->width));
        // The arc is the ellipse's ring cut by the pie wedge, so a wide pen ends along the
        // radials. The brush is not used.
        paintOutline(*dc, ring & arcArea(box, r1, r2, ArcKind::Pie));
        return TRUE;
    }
    // The outline is taken from the cut shape, so the pen also follows the radials of a pie and
    // the straight edge of a chord.
    drawClosedShape(*dc, arcArea(box, r1, r2, kind),
                    arcArea(TRect(box.Left, box.Top, box.Right - 1, box.Bottom - 1), r1, r2, kind), {});
    return TRUE;
}

}  // namespace

BOOL Pie(HDC dc, int l, int t, int r, int b, int xr1, int yr1, int xr2, int yr2) {
    return arcShape(dc, l, t, r, b, xr1, yr1, xr2, yr2, ArcKind::Pie);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xr1, int yr1, int xr2, int yr2) {
    return arcShape(dc, l, t, r, b, xr1, yr1, xr2, yr2, ArcKind::Chord);
}
BOOL Arc(HDC dc, int l, int t, int r, int b, int xr1, int yr1, int xr2, int yr2) {
    return arcShape(dc, l, t, r, b, xr1, yr1, xr2, yr2, ArcKind::Arc);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
    auto dc = lookupDc(hdc);
    if (!dc || !points || !counts || polygons <= 0) return FALSE;
    // The mapping is a pure shift, so the surface position of (0,0) serves as the offset for all
    // the polygon points.
    const TPoint o = dc->toSurface({0, 0});
    std::vector<std::vector<PointF>> polys;
    const POINT* p = points;
    for (int k = 0; k < polygons; ++k) {
        std::vector<PointF> poly;
        for (int i = 0; i < counts[k]; ++i)
            poly.push_back({static_cast<double>(p[i].X + o.X), static_cast<double>(p[i].Y + o.Y)});
        polys.push_back(std::move(poly));
        p += counts[k];
    }
    // All polygons go into one region, so the fill mode decides about overlaps: under ALTERNATE, a
    // polygon inside another cuts a hole. The pen is drawn afterwards, over a fill that is not
    // reduced by the outline.
    fillWithRop2(*dc, polygonRegion(polys, dc->s.fillMode), dc->s.brush.get());
    Stroker s(*dc, dc->s.pen.get());
    p = points;
    for (int k = 0; k < polygons; ++k) {
        // The modulus joins the last point to the first. It is never taken with a zero count,
        // because the loop body does not run for an empty polygon.
        for (int i = 0; i < counts[k]; ++i) s.line(p[i], p[(i + 1) % counts[k]]);
        p += counts[k];
    }
    s.paint(*dc, penColor(*dc));
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    // Two points are accepted: the line is stroked there and back, which draws both end pixels,
    // and the shared pixels are merged.
    if (count < 2) return FALSE;
    return PolyPolygon(dc, points, &count, 1);
}
