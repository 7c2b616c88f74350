// Edges and frame controls in the classic look, coloured from the system colours.
//
// An edge is drawn as up to two one-pixel rings, outer first. In each ring the top and left lines take
// the "upper-left" colour and the bottom and right lines the "lower-right" colour; the lower-right
// lines own the top-right and bottom-left corner pixels. Raised outer: light / dark shadow; raised
// inner: highlight / shadow; sunken outer: shadow / highlight; sunken inner: dark shadow / light.
#include <algorithm>

#include "platform/win/GdiObjects.h"
#include "platform/win/GdiRaster.h"
#include "platform/win/GdiSymbols.h"
#include "platform/win/SysColors.h"

using namespace gdi;

namespace {

// The callback ignores position and old pixel, so all of the shape gets one value, converted once
// before painting. Shapes are in surface coordinates.
void fillSurface(DcObj& dc, const Region& shape, COLORREF color) {
    const std::uint32_t px = toPixel(color);
    dc.paint(shape, [px](std::int32_t, std::int32_t, std::uint32_t) { return px; });
}

// One ring of an edge on the sides given by flags; returns the rectangle inside it.
TRect ring(DcObj& dc, TRect r, UINT flags, COLORREF upperLeft, COLORREF lowerRight) {
    // An empty rectangle comes back unchanged, so the second ring of an edge on a tiny rectangle
    // neither paints nor shrinks it further.
    if (r.IsEmpty()) return r;
    // The top and left lines stop one pixel short to leave the shared corners to the other colour.
    // For (0, 0, 10, 10) the top line covers x 0 to 8, and the right line takes x 9 from y 0 to 9.
    if (flags & BF_TOP) fillSurface(dc, Region(TRect(r.Left, r.Top, r.Right - 1, r.Top + 1)), upperLeft);
    if (flags & BF_LEFT) fillSurface(dc, Region(TRect(r.Left, r.Top, r.Left + 1, r.Bottom - 1)), upperLeft);
    if (flags & BF_BOTTOM) fillSurface(dc, Region(TRect(r.Left, r.Bottom - 1, r.Right, r.Bottom)), lowerRight);
    if (flags & BF_RIGHT) fillSurface(dc, Region(TRect(r.Right - 1, r.Top, r.Right, r.Bottom)), lowerRight);
    // Only sides that were drawn move in, so a following ring stays flush with a side left out:
    // (0, 0, 10, 10) with BF_TOP and BF_LEFT becomes (1, 1, 10, 10).
    if (flags & BF_LEFT) ++r.Left;
    if (flags & BF_TOP) ++r.Top;
    if (flags & BF_RIGHT) --r.Right;
    if (flags & BF_BOTTOM) --r.Bottom;
    return r;
}

// Draws an edge on a surface rectangle and returns the rectangle inside it.
TRect drawEdge(DcObj& dc, const TRect& rect, UINT edge, UINT flags) {
    TRect r = rect;
    const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    COLORREF oul = 0, olr = 0, iul = 0, ilr = 0;
    // BF_MONO wins over BF_FLAT when both are set. Both modes give a ring the same colour on all
    // four sides, so raised and sunken edges look alike.
    if (flags & BF_MONO) {
        oul = olr = GetSysColor(COLOR_WINDOWFRAME);
        iul = ilr = GetSysColor(COLOR_WINDOW);
    } else if (flags & BF_FLAT) {
        oul = olr = GetSysColor(COLOR_3DSHADOW);
        iul = ilr = GetSysColor(COLOR_3DFACE);
    } else {
        // BF_SOFT swaps the two light tones of a raised edge, putting the highlight in the outer
        // ring. Sunken rings ignore it.
        const bool soft = (flags & BF_SOFT) != 0;
        if (outer & BDR_RAISEDOUTER) {
            oul = GetSysColor(soft ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT);
            olr = GetSysColor(COLOR_3DDKSHADOW);
        } else {
            // This branch also runs when no outer bit is set. The ring is then skipped below, but
            // a diagonal edge still uses the shadow colour chosen here.
            oul = GetSysColor(COLOR_3DSHADOW);
            olr = GetSysColor(COLOR_3DHIGHLIGHT);
        }
        if (inner & BDR_RAISEDINNER) {
            iul = GetSysColor(soft ? COLOR_3DLIGHT : COLOR_3DHIGHLIGHT);
            ilr = GetSysColor(COLOR_3DSHADOW);
        } else {
            iul = GetSysColor(COLOR_3DDKSHADOW);
            ilr = GetSysColor(COLOR_3DLIGHT);
        }
    }
    const UINT sides = flags & BF_RECT;
    if (flags & BF_DIAGONAL) {
        // A diagonal edge: one line across the rectangle in the outer ring's colours.
        const bool rising = (flags & BF_TOPRIGHT) == BF_TOPRIGHT || (flags & BF_BOTTOMLEFT) == BF_BOTTOMLEFT;
        // The polygon is a strip about one pixel thick with a full pixel at each end. Rising
        // across (0, 0, 10, 10), it runs from the pixel at (0, 9) to the pixel at (9, 0).
        std::vector<PointF> line;
        const double l = r.Left, t = r.Top, rr = r.Right, b = r.Bottom;
        if (rising) line = {{l, b - 1}, {rr - 1, t}, {rr, t}, {rr, t + 1}, {l + 1, b}, {l, b}};
        else line = {{l, t}, {l + 1, t}, {rr, b - 1}, {rr, b}, {rr - 1, b}, {l, t + 1}};
        // Either choice is the darker tone of the outer ring: the dark shadow for a raised edge,
        // the shadow for a sunken one.
        fillSurface(dc, polygonRegion({line}, WINDING), (outer & BDR_RAISEDOUTER) ? olr : oul);
        // A diagonal edge gives back the full rectangle and skips both the inner ring and
        // BF_MIDDLE.
        return r;
    }
    // The outer ring must come first, because the inner one is drawn in the rectangle it returns.
    // With both rings on four sides, (0, 0, 20, 20) ends as (2, 2, 18, 18).
    if (outer) r = ring(dc, r, sides, oul, olr);
    if (inner) r = ring(dc, r, sides, iul, ilr);
    if (flags & BF_MIDDLE) fillSurface(dc, Region(r), GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    return r;
}

// The colour argument counts only for an active control; the inactive look takes its two colours
// from the system.
void drawSymbol(DcObj& dc, Symbol symbol, const TRect& r, UINT state, COLORREF color) {
    TRect box = r;
    // The shift comes before the inactive test, so an inactive symbol on a pushed button moves
    // too.
    if (state & DFCS_PUSHED) box = box.Offset(1, 1);
    if (state & DFCS_INACTIVE) {
        // Embossed: a highlight copy one pixel down and right, the shadow copy on top.
        fillSurface(dc, symbolRegion(symbol, box.Offset(1, 1)), GetSysColor(COLOR_3DHIGHLIGHT));
        fillSurface(dc, symbolRegion(symbol, box), GetSysColor(COLOR_3DSHADOW));
        return;
    }
    fillSurface(dc, symbolRegion(symbol, box), color);
}

// Centres the largest square that fits; an odd leftover pixel goes to the right or bottom. For (0,
// 0, 21, 16) the side is 16 and x is 5 / 2 = 2, giving (2, 0, 18, 16).
TRect squareIn(const TRect& r) {
    const std::int32_t s = std::min(r.Width(), r.Height());
    const std::int32_t x = r.Left + (r.Width() - s) / 2, y = r.Top + (r.Height() - s) / 2;
    return {x, y, x + s, y + s};
}

void checkBox(DcObj& dc, const TRect& rect, UINT state) {
    const TRect sq = squareIn(rect);
    // BF_MIDDLE is left out because drawEdge would pick the fill from the mono flag alone, while
    // the box fill depends on the control's state.
    const TRect inner = drawEdge(dc, sq, EDGE_SUNKEN, BF_RECT | ((state & DFCS_FLAT) ? BF_FLAT : 0) | ((state & DFCS_MONO) ? BF_MONO : 0));
    // A three-state box in its third state shows a grey check on the face colour.
    const bool indeterminate = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
    const bool grey = indeterminate || (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
    fillSurface(dc, Region(inner), GetSysColor(grey ? COLOR_3DFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED) {
        // The third state is tested before DFCS_INACTIVE, so an inactive three-state box still
        // gets the shadow-coloured check.
        fillSurface(dc, symbolRegion(Symbol::Check, inner),
                    GetSysColor(indeterminate ? COLOR_3DSHADOW : (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
}

// Builds the round sunken edge from regions: three nested ellipses are subtracted to give two
// rings, and each ring is split along a diagonal into its dark and light halves.
void radioButton(DcObj& dc, const TRect& rect, UINT state) {
    const TRect sq = squareIn(rect);
    // The centre is kept in doubles because a square of odd side has it in the middle of a pixel,
    // such as 6.5 for a side of 13.
    const double cx = (sq.Left + sq.Right) / 2.0, cy = (sq.Top + sq.Bottom) / 2.0;
    const Region e0 = ellipseRegion(sq), e1 = ellipseRegion(sq.Inflate(-1, -1)), e2 = ellipseRegion(sq.Inflate(-2, -2));
    // Pixels above the rising diagonal through the centre take the upper-left colours.
    std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(sq.Height()));
    for (std::int32_t y = sq.Top; y < sq.Bottom; ++y) {
        // The limit is the end of the upper-left part of row y, measured at the pixel centre. In a
        // square of side 12 at (0, 0), row 0 gives 6 + 5.5 + 0.5 = 12, the whole row, and row 11
        // gives 1.
        const auto limit = static_cast<std::int32_t>(cx + (cy - (y + 0.5)) + 0.5);
        // A row that the diagonal does not reach stays empty; the others hold one start and end
        // pair, clipped to the square.
        if (limit > sq.Left) rows[static_cast<std::size_t>(y - sq.Top)] = {sq.Left, std::min(limit, sq.Right)};
    }
    const Region upperLeft = Region::fromRows(sq.Top, rows);
    const Region outer = e0 - e1, innerRing = e1 - e2;
    fillSurface(dc, outer & upperLeft, GetSysColor(COLOR_3DSHADOW));
    fillSurface(dc, outer - upperLeft, GetSysColor(COLOR_3DHIGHLIGHT));
    fillSurface(dc, innerRing & upperLeft, GetSysColor(COLOR_3DDKSHADOW));
    fillSurface(dc, innerRing - upperLeft, GetSysColor(COLOR_3DLIGHT));
    const bool grey = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
    fillSurface(dc, e2, GetSysColor(grey ? COLOR_3DFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED) {
        // The dot is a third of the square but at least 2 pixels wide. A side of 13 gives d = 4,
        // placed at 4 to 8.
        const std::int32_t d = std::max<std::int32_t>(2, sq.Width() / 3);
        const std::int32_t x = sq.Left + (sq.Width() - d) / 2, y = sq.Top + (sq.Height() - d) / 2;
        fillSurface(dc, ellipseRegion(TRect(x, y, x + d, y + d)),
                    GetSysColor(state & DFCS_INACTIVE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
}

// A push button face; returns the content rectangle.
TRect pushButton(DcObj& dc, const TRect& rect, UINT state) {
    TRect inner;
    if (state & DFCS_FLAT) {
        // The flat style draws a single ring, so its content is inset by one pixel instead of two.
        inner = drawEdge(dc, rect, (state & DFCS_PUSHED) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
    } else if (state & DFCS_PUSHED) {
        // Both calls draw a plain shadow-coloured ring, the second inside the first. The content
        // is inset by two pixels, as in the raised state, so only drawSymbol's shift moves the
        // picture.
        inner = drawEdge(dc, rect, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
        inner = drawEdge(dc, inner, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_FLAT);
        fillSurface(dc, Region(inner), GetSysColor(COLOR_3DFACE));
    } else {
        inner = drawEdge(dc, rect, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
    }
    if (state & DFCS_CHECKED) {
        // Checked buttons show a dither of face and highlight.
        const std::uint32_t a = toPixel(GetSysColor(COLOR_3DHIGHLIGHT)), b = toPixel(GetSysColor(COLOR_3DFACE));
        // The dither goes over the face already filled. It depends on surface coordinates, not the
        // button's corner, so adjoining checked buttons stay in step: (4, 6) is highlight and (5,
        // 6) is face.
        dc.paint(Region(inner), [&](std::int32_t x, std::int32_t y, std::uint32_t) { return ((x + y) & 1) ? b : a; });
    }
    return inner;
}

Symbol captionSymbol(UINT state) {
    // The low byte holds the kind as a whole value, not as separate bits: restore equals minimize
    // and maximize combined, so testing single bits would confuse them.
    switch (state & 0xFF) {
        case DFCS_CAPTIONCLOSE: return Symbol::Close;
        case DFCS_CAPTIONMIN: return Symbol::Minimize;
        case DFCS_CAPTIONMAX: return Symbol::Maximize;
        case DFCS_CAPTIONRESTORE: return Symbol::Restore;
        case DFCS_CAPTIONHELP: return Symbol::Help;
        default: return Symbol::None;
    }
}

// Maps the kind in the low byte to an arrow; a combo box button shares the down arrow.
// DrawFrameControl handles the size grip before it gets here.
Symbol scrollSymbol(UINT state) {
    switch (state & 0xFF) {
        case DFCS_SCROLLUP: return Symbol::ArrowUp;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX: return Symbol::ArrowDown;
        case DFCS_SCROLLLEFT: return Symbol::ArrowLeft;
        case DFCS_SCROLLRIGHT: return Symbol::ArrowRight;
        case DFCS_SCROLLSIZEGRIP: return Symbol::SizeGrip;
        default: return Symbol::None;
    }
}

}  // namespace

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
    auto dc = lookupDc(hdc);
    if (!dc || !rect) return FALSE;
    const TRect inner = drawEdge(*dc, dc->toSurface(*rect), edge, flags);
    if (flags & BF_ADJUST) {
        // The surface position of logical (0, 0) is the shift to undo. If it is (100, 50), an
        // inner left of 102 goes back to the caller as 2.
        const TPoint o = dc->toSurface({0, 0});
        *rect = inner.Offset(-o.X, -o.Y);
    }
    return TRUE;
}

BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state) {
    auto dc = lookupDc(hdc);
    if (!dc || !rect) return FALSE;
    const TRect r = dc->toSurface(*rect);
    // Only pushButton narrows the content; the other controls report the whole rectangle when
    // DFCS_ADJUSTRECT is set.
    TRect content = r;
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    switch (type) {
        case DFC_BUTTON:
            // The plain check box kind has the value zero and so no bit to test, which is why it
            // must be the last branch.
            if (state & DFCS_BUTTONPUSH) {
                content = pushButton(*dc, r, state);
            } else if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
                if (state & DFCS_BUTTONRADIOMASK) fillSurface(*dc, ellipseRegion(squareIn(r)), RGB(0, 0, 0));
                else radioButton(*dc, r, state);
            } else {
                checkBox(*dc, r, state);
            }
            break;
        case DFC_CAPTION:
            // DFCS_CHECKED is removed so that pushButton does not lay its dither behind the
            // symbol.
            content = pushButton(*dc, r, state & ~DFCS_CHECKED);
            drawSymbol(*dc, captionSymbol(state), content, state, text);
            break;
        case DFC_SCROLL:
            // The size grip has no button edge: it is drawn straight on the face colour and
            // ignores the pushed and inactive flags.
            if ((state & 0xFF) == DFCS_SCROLLSIZEGRIP) {
                fillSurface(*dc, Region(r), GetSysColor(COLOR_3DFACE));
                fillSurface(*dc, symbolRegion(Symbol::SizeGrip, r), GetSysColor(COLOR_3DSHADOW));
                break;
            }
            content = pushButton(*dc, r, state & ~DFCS_CHECKED);
            drawSymbol(*dc, scrollSymbol(state), content, state, text);
            break;
        case DFC_MENU: {
            // Values other than check and bullet fall through to the right arrow.
            const Symbol s = (state & 0xFF) == DFCS_MENUCHECK ? Symbol::Check
                             : (state & 0xFF) == DFCS_MENUBULLET ? Symbol::Bullet
                                                                : Symbol::ArrowRight;
            // Menu pictures are masks: black on white.
            fillSurface(*dc, Region(r), RGB(255, 255, 255));
            fillSurface(*dc, symbolRegion(s, r), RGB(0, 0, 0));
            break;
        }
        // An unknown type paints nothing and leaves the caller's rectangle as it was.
        default: return FALSE;
    }
    if (state & DFCS_ADJUSTRECT) {
        const TPoint o = dc->toSurface({0, 0});
        *rect = content.Offset(-o.X, -o.Y);
    }
    return TRUE;
}
