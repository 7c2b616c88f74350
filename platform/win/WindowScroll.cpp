// The standard scroll bars of a window (WS_HSCROLL, WS_VSCROLL): their ranges and positions,
// the thumb they show, clicks on them, and scrolling a window's contents.

#include <algorithm>

#include "platform/win/Backend.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiDevice.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/SysColors.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// The standard scroll bars lie in the frame: only the frame is painted again, not the client area
// beside it.
void redrawFrame(Window* window) {
    // Left empty on purpose: RedrawWindow takes a null rectangle to mean the whole client area, so
    // passing nullptr here would have the contents repainted with every change of a scroll
    // position.
    const RECT noClientArea;
    if (window->visible()) RedrawWindow(window->handle, &noClientArea, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Moves the pixels of `area` of the client area (client coordinates) by `offset` within the area,
// in the window's backing store, and tells the display that they moved: it moves what it shows
// rather than being sent the pixels again. A shaped window's pixels go through a DC, which keeps
// to its shape.
void moveClientPixels(Window* window, const RECT& area, POINT offset) {
    // The backing store starts at the window's corner, not at the client area's, so client
    // coordinates are shifted by the frame before they address its pixels.
    const POINT client = window->clientRect.TopLeft() - window->windowRect.TopLeft();
    const RECT inStore = area.Offset(client.X, client.Y);
    // The direct move needs a store and a window without a region. If either condition fails, or
    // the move itself does, control falls through to the BitBlt below.
    if (!window->windowRegion && window->backingStore && gdi::MoveSurfacePixels(window->backingStore, inStore, offset)) {
        noteMoved(window, inStore, offset);
        backend().surfaceChanged(window);
        return;
    }
    HDC dc = GetDC(window->handle);
    // Clipping to the area keeps the copied pixels from landing outside it. BitBlt copes with
    // source and destination overlapping on the same DC.
    IntersectClipRect(dc, area.Left, area.Top, area.Right, area.Bottom);
    BitBlt(dc, area.Left + offset.X, area.Top + offset.Y, area.Width(), area.Height(), dc, area.Left, area.Top, SRCCOPY);
    ReleaseDC(window->handle, dc);
}

} // namespace

// The last position at which a full page still fits. With a range of 0 to 99 and a page of 10 it
// is 99 - 9 = 90; a page of 0 or 1 leaves 99. A page larger than the range gives nMin, so callers
// can use the result as the upper bound of a clamp that starts at nMin.
int scrollMaximumPosition(const SCROLLINFO& info) {
    const int page = static_cast<int>(info.nPage);
    return std::max(info.nMin, info.nMax - std::max(page - 1, 0));
}

// On a bar too short for two full arrows each takes half, so that they never overlap: with arrows
// of 17, a bar 20 long gets two of 10 and no track between them.
int scrollArrowLength(bool vertical, const RECT& bar) {
    const int arrow = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
    const int length = vertical ? bar.Height() : bar.Width();
    return std::min(arrow, length / 2);
}

// Works out the thumb in the coordinates of `bar`. An empty result means there is none to show,
// and callers test for that. Take a vertical bar 200 high with arrows of 17, a range of 0 to 99, a
// page of 10 and a position of 45: the track is 166, the thumb 166 * 10 / 100 = 16, and its offset
// (166 - 16) * 45 / 90 = 75, so it covers 92 to 108 from the top of the bar.
RECT scrollThumbOf(const SCROLLINFO& info, bool vertical, const RECT& bar) {
    const int arrow = scrollArrowLength(vertical, bar);
    const int length = (vertical ? bar.Height() : bar.Width()) - 2 * arrow;
    const int range = info.nMax - info.nMin + 1;
    // No thumb when the arrows leave no track, when the range is empty, or when one page already
    // shows everything. A page of 0 means that no page size was set, and does not hide the thumb.
    if (length <= 0 || range <= 0 || (info.nPage > 0 && static_cast<int>(info.nPage) >= range)) return RECT();
    const int minimum = vertical ? GetSystemMetrics(SM_CYVTHUMB) / 2 : GetSystemMetrics(SM_CXHTHUMB) / 2;
    // The product is formed in 64 bits, since a track length times a large page can exceed an int.
    // Without a page the thumb gets a fixed system size.
    int thumb = info.nPage > 0 ? static_cast<int>(static_cast<long long>(length) * info.nPage / range) : GetSystemMetrics(SM_CYVTHUMB);
    // A huge range would shrink the thumb to nothing, hence the lower limit. That limit is itself
    // cut to the track length because std::clamp requires its lower bound not to exceed the upper
    // one.
    thumb = std::clamp(thumb, std::min(minimum, length), length);
    const int travel = scrollMaximumPosition(info) - info.nMin;
    // The thumb moves over the track less its own length, while the position moves from nMin to
    // the maximum position. At that maximum the thumb therefore touches the last arrow exactly.
    // The check on travel avoids a division by zero.
    const int offset = travel > 0 ? static_cast<int>(static_cast<long long>(length - thumb) * (info.nPos - info.nMin) / travel) : 0;
    if (vertical) return Rect(bar.Left, bar.Top + arrow + offset, bar.Right, bar.Top + arrow + offset + thumb);
    return Rect(bar.Left + arrow + offset, bar.Top, bar.Left + arrow + offset + thumb, bar.Bottom);
}

// Hit testing uses the same arrow and thumb geometry as the painting, so what is drawn is what
// gets hit. The arrows are tested before the thumb.
ScrollBarPart scrollBarPartAt(const SCROLLINFO& info, bool vertical, const RECT& bar, POINT point) {
    if (!bar.Contains(point)) return sbpNone;
    const int arrow = scrollArrowLength(vertical, bar);
    const int along = vertical ? point.Y - bar.Top : point.X - bar.Left;
    const int length = vertical ? bar.Height() : bar.Width();
    if (along < arrow) return sbpFirstArrow;
    if (along >= length - arrow) return sbpLastArrow;
    const RECT thumb = scrollThumbOf(info, vertical, bar);
    // Without a thumb nothing divides the track, and all of it counts as the part after.
    if (thumb.IsEmpty()) return sbpPageAfter;
    if (thumb.Contains(point)) return sbpThumb;
    return (vertical ? point.Y < thumb.Top : point.X < thumb.Left) ? sbpPageBefore : sbpPageAfter;
}

// `start` is the scroll position when the drag began and `moved` the mouse's distance since then
// in pixels. With 150 pixels of thumb travel and 90 positions, a move of 50 pixels from position
// 10 gives 10 + 50 * 90 / 150 = 40.
int scrollTrackPosition(const SCROLLINFO& info, bool vertical, const RECT& bar, int start, int moved) {
    const RECT thumb = scrollThumbOf(info, vertical, bar);
    if (thumb.IsEmpty()) return start;
    // The thumb follows the mouse; the position is proportional along the travel.
    const int arrow = scrollArrowLength(vertical, bar);
    const int thumbLength = vertical ? thumb.Height() : thumb.Width();
    const int travelPixels = (vertical ? bar.Height() : bar.Width()) - 2 * arrow - thumbLength;
    const int travel = scrollMaximumPosition(info) - info.nMin;
    // A thumb that fills the track cannot move, and dividing by zero pixels must be avoided.
    if (travelPixels <= 0) return start;
    return std::clamp(start + moved * travel / travelPixels, info.nMin, scrollMaximumPosition(info));
}

void paintScrollBar(HDC dc, const RECT& bar, const SCROLLINFO& info, bool vertical, UINT disabledArrows, bool enabled,
                    HBRUSH track, ScrollBarPart pressed) {
    // Callers may pass the rectangle of a bar that the window does not have; paintNonClientFrame
    // does so for both bars.
    if (bar.IsEmpty()) return;
    FillRect(dc, &bar, track);
    const int arrow = scrollArrowLength(vertical, bar);
    RECT first = vertical ? Rect(bar.Left, bar.Top, bar.Right, bar.Top + arrow) : Rect(bar.Left, bar.Top, bar.Left + arrow, bar.Bottom);
    RECT last = vertical ? Rect(bar.Left, bar.Bottom - arrow, bar.Right, bar.Bottom)
                         : Rect(bar.Right - arrow, bar.Top, bar.Right, bar.Bottom);
    // An arrow is greyed when the whole bar is disabled or its own bit is set, so one end can be
    // off while the other still looks usable.
    const bool firstOff = !enabled || (disabledArrows & ESB_DISABLE_LTUP);
    const bool lastOff = !enabled || (disabledArrows & ESB_DISABLE_RTDN);
    DrawFrameControl(dc, &first, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | (firstOff ? DFCS_INACTIVE : 0) |
                         (pressed == sbpFirstArrow ? DFCS_PUSHED | DFCS_FLAT : 0));
    DrawFrameControl(dc, &last, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | (lastOff ? DFCS_INACTIVE : 0) |
                         (pressed == sbpLastArrow ? DFCS_PUSHED | DFCS_FLAT : 0));
    // With both arrows off the bar counts as disabled and shows only its track and arrows, without
    // a thumb.
    if (!enabled || (disabledArrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH) return;
    RECT thumb = scrollThumbOf(info, vertical, bar);
    if (thumb.IsEmpty()) return;
    // The pressed page area darkens between the arrow and the thumb.
    if (pressed == sbpPageBefore || pressed == sbpPageAfter) {
        // The page area runs from the inner edge of the arrow to the near edge of the thumb, so it
        // needs the thumb's rectangle and can only be filled once that is known to exist.
        RECT page = pressed == sbpPageBefore
                        ? (vertical ? Rect(bar.Left, first.Bottom, bar.Right, thumb.Top) : Rect(first.Right, bar.Top, thumb.Left, bar.Bottom))
                        : (vertical ? Rect(bar.Left, thumb.Bottom, bar.Right, last.Top) : Rect(thumb.Right, bar.Top, last.Left, bar.Bottom));
        FillRect(dc, &page, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
}

// `bar` is SB_HORZ or SB_VERT and serves directly as the index into scrollInfo; the result is in
// the coordinates of barRect.
RECT scrollThumbRect(const Window* window, int bar, const RECT& barRect) {
    return scrollThumbOf(window->scrollInfo[bar], bar == SB_VERT, barRect);
}

// Follows a mouse press on a standard bar until the button goes up or the capture is lost. The
// part under the press is chosen once, from the layout at that moment, and stays fixed however far
// the mouse moves. The window hears of it through WM_VSCROLL or WM_HSCROLL and has to set its own
// position; the loop itself never changes nPos.
void trackScrollBar(Window* window, int bar, POINT screenPoint) {
    const HWND hwnd = window->handle;
    const NonClientLayout layout = layoutOf(window);
    const RECT barRect = bar == SB_VERT ? layout.verticalScroll : layout.horizontalScroll;
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    const bool vertical = bar == SB_VERT;
    const int arrow = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
    const int along = vertical ? screenPoint.Y - barRect.Top : screenPoint.X - barRect.Left;
    const int length = vertical ? barRect.Height() : barRect.Width();
    const RECT thumb = scrollThumbRect(window, bar, barRect);
    WORD code;
    if (along < arrow) code = SB_LINEUP;
    else if (along >= length - arrow) code = SB_LINEDOWN;
    else if (!thumb.IsEmpty() && thumb.Contains(screenPoint)) code = SB_THUMBTRACK;
    else if (!thumb.IsEmpty() && (vertical ? screenPoint.Y < thumb.Top : screenPoint.X < thumb.Left)) code = SB_PAGEUP;
    else code = SB_PAGEDOWN;

    SetCapture(hwnd);
    // An arrow or page press sends its message at once, before any mouse movement. A press on the
    // thumb sends nothing until the mouse moves or the button goes up.
    if (code != SB_THUMBTRACK) SendMessage(hwnd, message, MAKEWPARAM(code, 0), 0);
    bool finished = false;
    // Starts at the present position, so releasing the thumb without having moved it reports that
    // position unchanged.
    int trackPosition = window->scrollInfo[bar].nPos;
    runModalLoop(
        [&](MSG& msg) {
            // Handlers of the messages sent here may destroy the window or take the capture away.
            // This is tested through the handle, and before `window` is touched for the message at
            // hand.
            if (!IsWindow(hwnd) || GetCapture() != hwnd) {
                finished = true;
                return true;
            }
            if (msg.message == WM_MOUSEMOVE && code == SB_THUMBTRACK && !thumb.IsEmpty()) {
                // The thumb follows the mouse; the position is proportional along the travel.
                const SCROLLINFO& info = window->scrollInfo[bar];
                const int thumbLength = vertical ? thumb.Height() : thumb.Width();
                const int travelPixels = length - 2 * arrow - thumbLength;
                const int delta = vertical ? msg.pt.Y - screenPoint.Y : msg.pt.X - screenPoint.X;
                const int travel = scrollMaximumPosition(info) - info.nMin;
                const int start = info.nPos;
                trackPosition = travelPixels > 0 ? std::clamp(start + delta * travel / travelPixels, info.nMin, scrollMaximumPosition(info))
                                                 : start;
                // Stored before the message goes out because the message has room for only 16
                // bits: position 70000 arrives as 4464. A handler that needs the full value reads
                // it with SIF_TRACKPOS.
                window->scrollInfo[bar].nTrackPos = trackPosition;
                SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(trackPosition)), 0);
                return true;
            }
            if (msg.message == WM_LBUTTONUP) {
                // Only a normal release sends the final thumb position. If the capture was lost,
                // the branch above has already ended the loop without it.
                if (code == SB_THUMBTRACK)
                    SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(trackPosition)), 0);
                finished = true;
                return true;
            }
            // Remaining mouse messages, such as moves during an arrow press, get the same answer
            // as the ones handled above; messages outside the mouse range do not.
            return msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
        },
        [&] { return finished; });
    if (IsWindow(hwnd) && GetCapture() == hwnd) ReleaseCapture();
    // SB_ENDSCROLL closes the sequence for every kind of press, also after a lost capture, as long
    // as the window still exists.
    if (IsWindow(hwnd)) SendMessage(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

} // namespace win

using namespace win;

// Range, page and position are applied in that order because each is limited by the ones before
// it. Fields not named in fMask keep their stored values. The result is the position after
// limiting, which can differ from the one asked for.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    if (!info) return 0;
    if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    Window* window = windowOf(hwnd);
    if (!window || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    SCROLLINFO& state = window->scrollInfo[bar];
    if (info->fMask & SIF_RANGE) {
        state.nMin = info->nMin;
        // A maximum below the minimum is raised to it, so the stored range holds at least one
        // position.
        state.nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) state.nPage = std::min<UINT>(info->nPage, static_cast<UINT>(state.nMax - state.nMin + 1));
    if (info->fMask & SIF_POS) state.nPos = info->nPos;
    // Done even when no position was given, since a new range or page can leave the old position
    // out of bounds. With a range of 0 to 99 and a page of 10, position 95 becomes 90.
    state.nPos = std::clamp(state.nPos, state.nMin, scrollMaximumPosition(state));
    // Outside the system's own thumb tracking the tracking position is the position itself, so
    // that a window reading SIF_TRACKPOS for a scroll message it did not get from the system
    // (a scroll bar drawn by someone else) finds the position that was set.
    if (info->fMask & SIF_POS) state.nTrackPos = state.nPos;
    if (redraw) redrawFrame(window);
    return state.nPos;
}

// Writes only the fields named in fMask and leaves the others as the caller had them. A scroll bar
// control keeps its own state, so SB_CTL is passed on to it as a message.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    if (!info) return FALSE;
    if (bar == SB_CTL) return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    Window* window = windowOf(hwnd);
    if (!window || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    const SCROLLINFO& state = window->scrollInfo[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = state.nMin;
        info->nMax = state.nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = state.nPage;
    if (info->fMask & SIF_POS) info->nPos = state.nPos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = state.nTrackPos;
    return TRUE;
}

// The old position is read first because SetScrollInfo returns the new one. The mask holds SIF_POS
// alone, so range and page stay as they are.
int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw) {
    SCROLLINFO info;
    info.fMask = SIF_POS;
    GetScrollInfo(hwnd, bar, &info);
    const int old = info.nPos;
    info.nPos = position;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO info;
    info.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

// The page is kept, but the position can move: SetScrollInfo limits it to the new range.
BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minimum;
    info.nMax = maximum;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* window = windowOf(hwnd);
    if (!window) return FALSE;
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
    // Only the bits of the named bars change. If that leaves the style as it was, the return below
    // saves a new frame layout.
    const DWORD style = show ? (window->style | bits) : (window->style & ~bits);
    if (style == window->style) return TRUE;
    // The frame changes; the window is told through WM_NCCALCSIZE, not through style messages.
    window->style = style;
    // Neither moves nor resizes the window; SWP_FRAMECHANGED alone has the client area worked out
    // again with or without the bar.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

// Scrolling the whole client area takes the child windows along; with a rectangle given they stay
// where they are.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect) {
    if (!IsWindow(hwnd)) return FALSE;
    ScrollWindowEx(hwnd, dx, dy, scrollRect, clipRect, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE | (scrollRect ? 0 : SW_SCROLLCHILDREN));
    return TRUE;
}

// Pixels move only within `area`, the part common to the client area, `scroll` and `clip`;
// whatever would leave it is lost. Returns the kind of the uncovered region, or ERROR for an
// unknown window.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion, RECT* updateRect,
                   UINT flags) {
    Window* window = windowOf(hwnd);
    if (!window) return ERROR;
    const RECT client = Rect(0, 0, window->clientRect.Width(), window->clientRect.Height());
    RECT area = scroll ? scroll->Intersected(client) : client;
    if (clip) area = area.Intersected(*clip);
    // The uncovered strips: where the pixels came from and nothing moved in.
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    if (!area.IsEmpty() && (dx || dy)) {
        // A visible caret is part of the pixels and would be copied along, leaving a stray image
        // behind.
        HideCaret(hwnd);
        moveClientPixels(window, area, POINT{dx, dy});
        HRGN whole = CreateRectRgnIndirect(&area);
        // Example: in an area 80 high, scrolling by dy = -20 leaves moved pixels in rows 0 to 60,
        // so rows 60 to 80 are uncovered. A distance larger than the area makes this empty and
        // uncovers everything.
        RECT moved = area.Offset(dx, dy).Intersected(area);
        HRGN covered = CreateRectRgnIndirect(&moved);
        CombineRgn(uncovered, whole, covered, RGN_DIFF);
        DeleteObject(whole);
        DeleteObject(covered);
        ShowCaret(hwnd);
    }
    // What waited to be painted inside the area moved with the pixels: it is painted where it
    // went as well as where it was.
    if (!window->updateRect.Intersected(area).IsEmpty() && (dx || dy))
        window->updateRect = window->updateRect.United(window->updateRect.Intersected(area).Offset(dx, dy).Intersected(area));
    if (flags & SW_INVALIDATE) InvalidateRgn(hwnd, uncovered, (flags & SW_ERASE) ? TRUE : FALSE);
    if (updateRegion) CombineRgn(updateRegion, uncovered, nullptr, RGN_COPY);
    RECT box;
    // Scrolling in one direction uncovers a single strip; scrolling in both leaves an L shape,
    // which GetRgnBox reports as a complex region. With no movement the region is empty.
    const int kind = GetRgnBox(uncovered, &box);
    if (updateRect) *updateRect = box;
    DeleteObject(uncovered);
    // Children inside the scrolled area move along.
    if (flags & SW_SCROLLCHILDREN) {
        // Walks a copy of the list, because SetWindowPos sends messages whose handlers may create
        // or destroy children. The check below skips those that are gone by their turn.
        for (Window* child : std::vector<Window*>(window->children)) {
            if (!windowOf(child->handle)) continue;
            const RECT r = child->windowRect;
            if (scroll && r.Intersected(*scroll).IsEmpty()) continue;
            SetWindowPos(child->handle, nullptr, r.Left + dx, r.Top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return kind;
}

// Returns TRUE only if a setting really changed, and paints the frame again only then.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (bar == SB_CTL) return SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
    Window* window = windowOf(hwnd);
    if (!window) return FALSE;
    bool changed = false;
    for (int which : {SB_HORZ, SB_VERT}) {
        if (bar != SB_BOTH && static_cast<int>(bar) != which) continue;
        if (window->scrollDisabled[which] != (arrows & ESB_DISABLE_BOTH)) changed = true;
        window->scrollDisabled[which] = arrows & ESB_DISABLE_BOTH;
    }
    if (changed) redrawFrame(window);
    return changed ? TRUE : FALSE;
}

// The states in rgstate are indexed by ScrollBarPart, with entry 0 standing for the bar as a
// whole.
BOOL GetScrollBarInfo(HWND hwnd, LONG object, SCROLLBARINFO* info) {
    if (!info) return FALSE;
    if (object == OBJID_CLIENT) return SendMessage(hwnd, SBM_GETSCROLLBARINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    Window* window = windowOf(hwnd);
    if (!window || (object != OBJID_HSCROLL && object != OBJID_VSCROLL)) return FALSE;
    const int which = object == OBJID_VSCROLL ? SB_VERT : SB_HORZ;
    const bool vertical = which == SB_VERT;
    const NonClientLayout layout = layoutOf(window);
    const RECT bar = vertical ? layout.verticalScroll : layout.horizontalScroll;
    *info = SCROLLBARINFO();
    info->rcScrollBar = bar;
    std::fill(std::begin(info->rgstate), std::end(info->rgstate), 0u);
    if (bar.IsEmpty()) {
        info->rgstate[0] = STATE_SYSTEM_INVISIBLE;
        return TRUE;
    }
    const SCROLLINFO& state = window->scrollInfo[which];
    info->dxyLineButton = scrollArrowLength(vertical, bar);
    const RECT thumb = scrollThumbOf(state, vertical, bar);
    if (!thumb.IsEmpty()) {
        // Thumb ends are measured from the start of the bar, arrow included, and not in the
        // coordinates of rcScrollBar.
        info->xyThumbTop = vertical ? thumb.Top - bar.Top : thumb.Left - bar.Left;
        info->xyThumbBottom = vertical ? thumb.Bottom - bar.Top : thumb.Right - bar.Left;
    }
    const UINT disabled = window->scrollDisabled[which];
    if ((window->style & WS_DISABLED) || (disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH) info->rgstate[0] = STATE_SYSTEM_UNAVAILABLE;
    if (disabled & ESB_DISABLE_LTUP) info->rgstate[sbpFirstArrow] = STATE_SYSTEM_UNAVAILABLE;
    if (disabled & ESB_DISABLE_RTDN) info->rgstate[sbpLastArrow] = STATE_SYSTEM_UNAVAILABLE;
    if (thumb.IsEmpty()) info->rgstate[sbpThumb] = STATE_SYSTEM_INVISIBLE;
    return TRUE;
}

// The window is shown or hidden at once: the duration is ignored, and of the flags only AW_HIDE
// and AW_ACTIVATE are looked at.
BOOL AnimateWindow(HWND hwnd, DWORD, DWORD flags) {
    if (!IsWindow(hwnd)) return FALSE;
    if (flags & AW_HIDE) {
        ShowWindow(hwnd, SW_HIDE);
        return TRUE;
    }
    ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    return TRUE;
}
