// Scroll-bar geometry: the bars' room in the non-client area, their rectangles, the thumb's size
// and place, the part under a point and the hit test. Rectangles are in screen coordinates.
// Hit testing and thumb arithmetic use the default arrow length, painting the skin's.

#include <algorithm>
#include <cstdint>

#include "platform/rtl/Math.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vAlphaGraph.h"

namespace {

// A bar of any type other than SB_HORZ counts as vertical here. The pointer is read without a
// test, so callers rule out null first.
bool horizontal(const TvnScrollBar* bar) { return bar->FBarType == SB_HORZ; }

// nMax - nMin + 1 in 32 bits, as the window keeps it (a full range wraps to a negative value).
std::int32_t rangeOf(const SCROLLINFO& info) {
    // Unsigned subtraction keeps the wrap well defined, which signed overflow would not be. 0 to
    // 99 gives 100, while 0 to 0x7FFFFFFF gives 0x80000000, a negative number once cast back;
    // Ac_CalcThumbSize therefore tests for range > 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(info.nMax) - static_cast<std::uint32_t>(info.nMin) + 1u);
}

// A missing or hidden bar counts as zero thick, so the rectangle code below can subtract it
// without a branch. The result depends on FVisible, which Ac_NCCalcSize keeps up to date.
int thicknessOf(TvnScrollBar* bar) { return bar ? GetScrollMetric(bar, 1, false) * (bar->FVisible ? 1 : 0) : 0; }

}  // namespace

// Metric 0 asks for the arrow length, any other value for the thickness. A stored value of zero or
// more is a length in pixels; a negative one is a multiplier, so -2 means twice the default.
// useSkin affects the arrow length alone.
int GetScrollMetric(TvnScrollBar* bar, int metric, bool useSkin) {
    if (!bar) return 0;
    if (metric == 0) {
        if (bar->FArrowLength >= 0) return bar->FArrowLength;
        const int factor = -bar->FArrowLength;
        TvSkinManager* manager = bar->FOwner ? bar->FOwner->FSkinManager : nullptr;
        if (useSkin && manager) {
            const TvnSkinIndexCache& c = manager->ConstData;
            // The left button's section and mask decide for both orientations whether the skin
            // sets the length. A vertical bar needs a valid top mask as well and otherwise falls
            // through to the default length.
            if (manager->IsValidSkinIndex(c.ScrollBtnLeft) &&
                manager->SkinSections()[static_cast<std::size_t>(c.ScrollBtnLeft)].ReservedBoolean &&
                manager->IsValidImgIndex(c.MaskScrollBtnLeft)) {
                // The image size replaces 17 pixels of the default length: an image measuring 17
                // gives exactly vnScrollBtnLength, one measuring 20 gives 3 more, and the sum is
                // then multiplied by the factor.
                if (horizontal(bar))
                    return (WidthOfImage(manager->SkinImages()[static_cast<std::size_t>(c.MaskScrollBtnLeft)]) +
                            vnScrollBtnLength - 17) *
                           factor;
                if (manager->IsValidImgIndex(c.MaskScrollBtnTop))
                    return (HeightOfImage(manager->SkinImages()[static_cast<std::size_t>(c.MaskScrollBtnTop)]) +
                            vnScrollBtnLength - 17) *
                           factor;
            }
        }
        return factor * vnScrollBtnLength;
    }
    if (bar->FThickness >= 0) return bar->FThickness;
    // Thickness is the height of a horizontal bar and the width of a vertical one. The stored
    // value is negative here, so the minus sign turns -1 into one system thickness.
    return GetSystemMetrics(horizontal(bar) ? SM_CYHSCROLL : SM_CXVSCROLL) * -bar->FThickness;
}

// Works inward from the window rectangle using the borders last measured by Ac_NCCalcSize. For a
// window 200 by 100 at the origin, with borders of 2 and two bars 17 thick, the vertical one on
// the right, this gives 2 to 181 across and 81 to 98 down. With a null scrollWnd, r stays the
// whole window.
void AC_GetHScrollRect(TvnScrollWnd* scrollWnd, HWND handle, TRect& r) {
    GetWindowRect(handle, &r);
    if (!scrollWnd) return;
    const int vertical = thicknessOf(scrollWnd->FVertBar);
    if (scrollWnd->FVertBarOnLeft) {
        r.Left += vertical + scrollWnd->FBorderLeft;
        r.Right -= scrollWnd->FBorderRight;
    } else {
        r.Left += scrollWnd->FBorderLeft;
        r.Right -= vertical + scrollWnd->FBorderRight;
    }
    r.Bottom -= scrollWnd->FBorderBottom;
    r.Top = r.Bottom - thicknessOf(scrollWnd->FHorzBar);
}

// Stops above the horizontal bar, so the square where the bars meet belongs to neither. In the
// example of AC_GetHScrollRect the result is 181 to 198 across and 2 to 81 down. A hidden bar
// yields an empty width.
void AC_GetVScrollRect(TvnScrollWnd* scrollWnd, HWND handle, TRect& r) {
    GetWindowRect(handle, &r);
    if (!scrollWnd) return;
    const int vertical = thicknessOf(scrollWnd->FVertBar);
    r.Top += scrollWnd->FBorderTop;
    r.Bottom -= thicknessOf(scrollWnd->FHorzBar) + scrollWnd->FBorderBottom;
    if (scrollWnd->FVertBarOnLeft) {
        r.Left += scrollWnd->FBorderLeft;
        r.Right = r.Left + vertical;
    } else {
        r.Right -= scrollWnd->FBorderRight;
        r.Left = r.Right - vertical;
    }
}

// For a type that is neither SB_HORZ nor SB_VERT the answer is false and r keeps its old content,
// so it must not be used then.
bool Ac_GetBarRect(TvnScrollWnd* scrollWnd, int barType, HWND handle, TRect& r) {
    if (barType == SB_HORZ) AC_GetHScrollRect(scrollWnd, handle, r);
    else if (barType == SB_VERT) AC_GetVScrollRect(scrollWnd, handle, r);
    else return false;
    return true;
}

// Measures the borders by comparing the rectangle before and after the previous procedure has run,
// then takes the room for the bars off the result itself. The borders and FVisible stored here
// feed the rectangle functions above.
LRESULT Ac_NCCalcSize(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    // lParam holds the RECT, or NCCALCSIZE_PARAMS whose first member is the rectangle to compute.
    auto* rect = reinterpret_cast<RECT*>(lParam);
    // The previous procedure overwrites the rectangle in place, so the borders can be worked out
    // only from a copy taken beforehand.
    const RECT old = rect ? *rect : RECT();
    const LONG_PTR style = GetWindowLongW(handle, GWL_STYLE);
    LRESULT result;
    LPARAM passed = lParam;
    if (style & (WS_HSCROLL | WS_VSCROLL)) {
        // The window computes its borders as if it had no scroll bars.
        scrollWnd->FChangingOwnStyle = true;
        // SetWindowLongW sends style messages of its own, and FChangingOwnStyle stays raised
        // across both the removal and the restoring of the bits.
        SetWindowLongW(handle, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_HSCROLL | WS_VSCROLL));
        result = scrollWnd->CallPrevWndProc(handle, WM_NCCALCSIZE, wParam, passed);
        // The bits must return before anything else asks for them: Ac_IsScrollbarActive may read
        // them as the sign that a bar exists.
        SetWindowLongW(handle, GWL_STYLE, style);
        scrollWnd->FChangingOwnStyle = false;
    } else {
        result = scrollWnd->CallPrevWndProc(handle, WM_NCCALCSIZE, wParam, passed);
    }
    if (!rect) return result;
    RECT& now = *rect;
    // Each border is the distance the edge moved inward: a left edge going from 0 to 2 and a right
    // edge from 200 to 198 give 2 and 2.
    scrollWnd->FBorderLeft = now.Left - old.Left;
    scrollWnd->FBorderRight = old.Right - now.Right;
    scrollWnd->FBorderTop = now.Top - old.Top;
    scrollWnd->FBorderBottom = old.Bottom - now.Bottom;
    TvnScrollBar* horz = scrollWnd->FHorzBar;
    if (!horz) return result;
    // The flags are rebuilt from the window style, dropping whatever they held. 8 is the same bit
    // that Ac_ShowBar sets and clears.
    horz->FStyleFlags = (style & WS_HSCROLL) ? 8 : 0;
    const int horzThickness = GetScrollMetric(horz, 1, false);
    // A bar that does not fit is hidden even though the style asks for it. A thickness of 17 still
    // fits in 17 rows, leaving no client height, but not in 16.
    if (horz->FStyleFlags == 8 && horzThickness <= now.Bottom - now.Top) {
        now.Bottom -= horzThickness;
        horz->FVisible = true;
    } else {
        horz->FVisible = false;
    }
    if (TvnScrollBar* vert = scrollWnd->FVertBar) {
        vert->FStyleFlags = (style & WS_VSCROLL) ? 8 : 0;
        const int vertThickness = GetScrollMetric(vert, 1, false);
        if (vert->FStyleFlags == 8 && vertThickness <= now.Right - now.Left) {
            // The side must agree with AC_GetVScrollRect, or the bar would be placed over the
            // client area.
            if (scrollWnd->FVertBarOnLeft) now.Left += vertThickness;
            else now.Right -= vertThickness;
            vert->FVisible = true;
        } else {
            vert->FVisible = false;
        }
    }
    return result;
}

// Tries the bars first, then the corner between them, and leaves the remaining points to the
// previous procedure. An inactive bar answers HTNOWHERE, so a click on it does not arrive as a
// press on a scroll bar.
LRESULT Ac_NCHitTest(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    // The casts to short keep the sign of coordinates left of or above the primary monitor: the
    // word 0xFFF6 becomes -10, not 65526.
    const TPoint p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    TRect h, v;
    AC_GetHScrollRect(scrollWnd, handle, h);
    AC_GetVScrollRect(scrollWnd, handle, v);
    TvnScrollBar* horz = scrollWnd->FHorzBar;
    TvnScrollBar* vert = scrollWnd->FVertBar;
    if (horz && horz->FVisible && h.Contains(p)) return Ac_IsScrollbarActive(horz) ? HTHSCROLL : HTNOWHERE;
    if (vert && vert->FVisible && v.Contains(p)) return Ac_IsScrollbarActive(vert) ? HTVSCROLL : HTNOWHERE;
    // In the example of AC_GetHScrollRect this is 181 to 198 across and 81 to 98 down. It holds no
    // point when either bar is hidden.
    const TRect corner{h.Right, h.Top, v.Right, h.Bottom};
    if (Ac_IsSizeGripCorner(scrollWnd, handle, corner) && corner.Contains(p)) return HTBOTTOMRIGHT;
    LPARAM passed = lParam;
    return scrollWnd->CallPrevWndProc(handle, WM_NCHITTEST, wParam, passed);
}

// A window without a parent qualifies at once, and one whose parent has a parent never does.
// Otherwise the corner, with the borders added back, must coincide with the bottom corner of the
// parent's client area.
bool Ac_IsSizeGripCorner(TvnScrollWnd* scrollWnd, HWND handle, const TRect& corner) {
    const HWND parent = GetParent(handle);
    if (parent && GetParent(parent)) return false;
    if (!parent) return true;
    RECT client;
    GetClientRect(parent, &client);
    // Passing two points converts both corners of the rectangle to screen coordinates, the system
    // that corner is given in.
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
    if (!scrollWnd->FVertBarOnLeft)
        return corner.Right + scrollWnd->FBorderRight == client.Right &&
               corner.Bottom + scrollWnd->FBorderBottom == client.Bottom;
    return corner.Left - scrollWnd->FBorderLeft == client.Left && corner.Bottom + scrollWnd->FBorderBottom == client.Bottom;
}

// Thumb and track keep the proportion of page and range. With a length of 200, arrows of 17, range
// 0 to 99, page 10 and position 30, the track is 166, the thumb 17 (16.6 rounded), and the offset
// 30 * 149 / 90, about 50. With a start of 0, thumbPos is 67.
bool Ac_CalcThumbSize(TvnScrollBar* bar, const TRect& r, int& thumbSize, int& thumbPos, bool) {
    const int arrow = GetScrollMetric(bar, 0, false);
    const int length = horizontal(bar) ? r.Width() : r.Height();
    const int start = horizontal(bar) ? r.Left : r.Top;
    const SCROLLINFO& info = bar->FScrollInfo;
    const std::int32_t range = rangeOf(info);
    const int track = length - 2 * arrow;
    int thumb;
    // Without a page size the thumb is as long as an arrow. A page with an empty or wrapped range
    // gives no thumb at all.
    if (info.nPage == 0) thumb = arrow;
    else if (range > 0) thumb = std::max(MulDiv(static_cast<std::int32_t>(info.nPage), track, range), bar->FMinThumbSize);
    else thumb = 0;
    int offset = 0;
    if (range > 0) {
        const int page = static_cast<int>(info.nPage) < 1 ? 1 : static_cast<int>(info.nPage);
        offset = MulDiv(info.nPos - info.nMin, track - thumb, range - page);
        // A page that fills the range makes the divisor zero, for which MulDiv returns -1; this
        // turns it into 0. The next line holds the thumb inside the far end of the track.
        if (offset < 0) offset = 0;
        if (offset >= track - thumb) offset = track - thumb;
    }
    thumbSize = thumb;
    thumbPos = start + arrow + offset;
    return true;
}

namespace {

// The part of a bar under a point, along and across given for either orientation.
int portion(TvnScrollBar* bar, const TRect& r, int along, int across) {
    const bool horz = horizontal(bar);
    const int first = horz ? r.Left : r.Top, last = horz ? r.Right : r.Bottom;
    const int crossFirst = horz ? r.Top : r.Left, crossLast = horz ? r.Bottom : r.Right;
    int arrow = GetScrollMetric(bar, 0, false);
    const int length = last - first;
    const int track = length - 2 * arrow;
    // The near edge belongs to the bar and the far edge does not, as in the tests along the bar
    // below.
    if (across < crossFirst || across >= crossLast) return -1;
    int thumbSize = 0, thumbPos = 0;
    Ac_CalcThumbSize(bar, r, thumbSize, thumbPos);
    // A bar shorter than two arrows gives each arrow half of it.
    if (2 * arrow >= length) arrow = length / 2;
    // For a bar 20 long with arrows of 17, each arrow shrinks to 10, so 0 to 9 is SB_LINEUP and 10
    // to 19 is SB_LINEDOWN.
    if (along >= first && along < first + arrow) return SB_LINEUP;
    if (along >= last - arrow && along < last) return SB_LINEDOWN;
    // When the thumb has no room to move, just the arrows react and the rest of the bar is dead.
    if (thumbSize >= track) return -1;
    // With the numbers of Ac_CalcThumbSize the thumb covers 67 to 83, SB_PAGEUP 17 to 66 and
    // SB_PAGEDOWN 84 to 182.
    if (along >= thumbPos && along < thumbPos + thumbSize) return SB_THUMBTRACK;
    if (along >= first + arrow && along < thumbPos) return SB_PAGEUP;
    if (along >= thumbPos + thumbSize && along < last - arrow) return SB_PAGEDOWN;
    return -1;
}

}  // namespace

int Ac_GetHorzScrollPortion(TvnScrollBar* bar, HWND, const TRect& r, int x, int y) {
    return bar ? portion(bar, r, x, y) : -1;
}

// Swaps the coordinates, so that y runs along the bar and x across it.
int Ac_GetVertScrollPortion(TvnScrollBar* bar, HWND, const TRect& r, int x, int y) {
    return bar ? portion(bar, r, y, x) : -1;
}

int Ac_GetHorzPortion(TvnScrollBar* bar, HWND handle, const TRect& r, int x, int y) {
    if (y < r.Top || y >= r.Bottom) return -1;
    return Ac_GetHorzScrollPortion(bar, handle, r, x, y);
}

int Ac_GetVertPortion(TvnScrollBar* bar, HWND handle, const TRect& r, int x, int y) {
    if (x < r.Left || x >= r.Right) return -1;
    return Ac_GetVertScrollPortion(bar, handle, r, x, y);
}

int Ac_GetPortion(TvnScrollBar* bar, HWND handle, const TRect& r, int x, int y) {
    if (!bar) return -1;
    if (bar->FBarType == SB_HORZ) return Ac_GetHorzPortion(bar, handle, r, x, y);
    if (bar->FBarType == SB_VERT) return Ac_GetVertPortion(bar, handle, r, x, y);
    return -1;
}

// A page larger than nMax leaves nothing to scroll: 0 to 9 with a page of 10 is inactive, with a
// page of 9 active.
bool Ac_IsScrollInfoActive(const SCROLLINFO& info) {
    return info.nPage <= static_cast<UINT>(info.nMax) && info.nMax > info.nMin && info.nMax != 0;
}

bool Ac_IsScrollbarActive(TvnScrollBar* bar) {
    if (!bar || !bar->FOwner) return false;
    const HWND handle = bar->FOwner->FHandle;
    if (Ac_GetScrollBarInfo) {
        SCROLLBARINFO info;
        // The call requires the structure's size in bytes, and 60 is that of SCROLLBARINFO.
        info.cbSize = 60;
        if (!Ac_GetScrollBarInfo(handle, horizontal(bar) ? OBJID_HSCROLL : OBJID_VSCROLL, &info)) return false;
        // Element 0 of rgstate describes the bar as a whole; the later ones describe its parts.
        return (info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) == 0;
    }
    // Without the system function the style bit has to do, which shows that a bar exists but not
    // whether it is disabled.
    return (GetWindowLongW(handle, GWL_STYLE) & (horizontal(bar) ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

// Shrinks r in place, along the bar's length only. A margin counts only while its flag is set.
void Ac_GetRealScrollRect(TvnScrollBar* bar, TRect& r) {
    if (!bar) return;
    if (horizontal(bar)) {
        if (bar->FHasMarginBefore) r.Left += bar->FMarginBefore;
        if (bar->FHasMarginAfter) r.Right -= bar->FMarginAfter;
    } else {
        if (bar->FHasMarginBefore) r.Top += bar->FMarginBefore;
        if (bar->FHasMarginAfter) r.Bottom -= bar->FMarginAfter;
    }
}

// Exchanging the axes lets a vertical bar be handled as a horizontal one, and a second call
// restores the rectangle: 181, 2, 198, 81 becomes 2, 181, 81, 198.
TRect RotateRect0(TvnScrollBar* bar, const TRect& r) {
    if (bar && bar->FBarType == SB_VERT) return TRect{r.Top, r.Left, r.Bottom, r.Right};
    return r;
}

int Ac_GetDefaultMinThumbSize() {
    // The system's own minimum (6, or 8 on old systems) is raised to 10 everywhere.
    return 10;
}

// The size is the lower limit that Ac_CalcThumbSize applies when there is a page. True means the
// window is known, even if the bar asked for does not exist.
bool Ac_SetMinThumbSize(HWND handle, WORD bar, WORD size) {
    TvnScrollWnd* scrollWnd = Ac_GetScrollWndFromHwnd(handle);
    if (!scrollWnd) return false;
    if ((bar == SB_HORZ || bar == SB_BOTH) && scrollWnd->FHorzBar) scrollWnd->FHorzBar->FMinThumbSize = size;
    if ((bar == SB_VERT || bar == SB_BOTH) && scrollWnd->FVertBar) scrollWnd->FVertBar->FMinThumbSize = size;
    return true;
}

SCROLLINFO Ac_GetBarInfo(HWND handle, int bar) {
    SCROLLINFO info;
    // A cbSize of 0 tells the caller that no bar state was found; Ac_SetScrollInfo relies on it.
    info.cbSize = 0;
    if (bar != SB_HORZ && bar != SB_VERT) return info;
    if (TvnScrollBar* state = Ac_GetScrollBarFromHwnd(handle, static_cast<WORD>(bar))) return state->FScrollInfo;
    return info;
}

int Ac_SetScrollInfo(HWND handle, int bar, const SCROLLINFO& info, bool redraw) {
    SCROLLINFO mine = Ac_GetBarInfo(handle, bar);
    if (mine.cbSize == 0) return SetScrollInfo(handle, bar, &info, redraw ? TRUE : FALSE);
    // Range, page and position must be taken in this order, because each limit uses the values
    // before it. With 0 to 99 and a page of 10, a position of 95 is cut to 99 - 9 = 90.
    if (info.fMask & SIF_RANGE) {
        mine.nMin = info.nMin;
        mine.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        mine.nPage = static_cast<UINT>(std::min(std::max(static_cast<int>(info.nPage), 0), mine.nMax - mine.nMin + 1));
    if (info.fMask & SIF_POS)
        mine.nPos = std::min(std::max(info.nPos, mine.nMin), mine.nMax - std::max(static_cast<int>(mine.nPage) - 1, 0));
    TvnScrollBar* state = Ac_GetScrollBarFromHwnd(handle, static_cast<WORD>(bar));
    bool changed = false;
    // With SIF_DISABLENOSCROLL the bar is shown even when there is nothing to scroll.
    if (info.fMask & SIF_DISABLENOSCROLL) {
        if (!state->FVisible) {
            Ac_ShowBar(handle, bar, true);
            changed = true;
        }
    } else if (mine.nPage > static_cast<UINT>(mine.nMax) || (mine.nPage == 0 && mine.nMax == 0) || mine.nMax <= mine.nMin) {
        // Nothing to scroll hides the bar: with 0 to 9, a page of 10 is greater than nMax.
        if (state->FVisible) {
            Ac_ShowBar(handle, bar, false);
            changed = true;
        }
    } else if (!state->FVisible) {
        Ac_ShowBar(handle, bar, true);
        changed = true;
    }
    // No repaint during a thumb drag, when the dragging code paints the bar itself.
    if (redraw && !Ac_IsDraggingThumb(handle) && IsWindowVisible(handle)) Ac_RedrawNonClient(handle, changed);
    return mine.nPos;
}

// Changes the bar's own flag and the window's style bit together so that they agree. A window
// without a scroll object is left to the system call.
bool Ac_ShowBar(HWND handle, int bar, bool show) {
    TvnScrollWnd* scrollWnd = Ac_GetScrollWndFromHwnd(handle);
    if (!scrollWnd) return ShowScrollBar(handle, bar, show ? TRUE : FALSE) != FALSE;
    TvnScrollBar* state = bar == SB_HORZ ? scrollWnd->FHorzBar : scrollWnd->FVertBar;
    if (state) state->FStyleFlags = show ? (state->FStyleFlags | 8) : (state->FStyleFlags & ~8);
    const LONG_PTR bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    const LONG_PTR style = GetWindowLongW(handle, GWL_STYLE);
    SetWindowLongW(handle, GWL_STYLE, show ? (style | bit) : (style & ~bit));
    // SWP_FRAMECHANGED makes the window recalculate its frame, and through Ac_NCCalcSize that
    // updates FVisible and the client area. The style bit alone would not do so.
    SetWindowPos(handle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

bool Ac_IsDraggingThumb(HWND handle) {
    TvnScrollWnd* scrollWnd = Ac_GetScrollWndFromHwnd(handle);
    return scrollWnd && scrollWnd->FDraggingThumb;
}
