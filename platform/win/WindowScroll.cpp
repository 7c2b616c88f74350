// The standard scroll bars of a window (WS_HSCROLL, WS_VSCROLL): their ranges and positions,
// the thumb they show, clicks on them, and scrolling a window's contents.

#include <algorithm>

#include "platform/win/Gdi.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// The highest position the page allows: max - (page - 1) when there is a page.
int maximumPosition(const SCROLLINFO& info) {
    const int page = static_cast<int>(info.nPage);
    return std::max(info.nMin, info.nMax - std::max(page - 1, 0));
}

void redrawFrame(Window* window) {
    if (window->visible()) RedrawWindow(window->handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

} // namespace

RECT scrollThumbRect(const Window* window, int bar, const RECT& barRect) {
    const SCROLLINFO& info = window->scrollInfo[bar];
    const bool vertical = bar == SB_VERT;
    const int arrow = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
    const int length = (vertical ? barRect.Height() : barRect.Width()) - 2 * arrow;
    const int range = info.nMax - info.nMin + 1;
    if (length <= 0 || range <= 0 || (info.nPage > 0 && static_cast<int>(info.nPage) >= range)) return RECT();
    const int minimum = vertical ? GetSystemMetrics(SM_CYVTHUMB) / 2 : GetSystemMetrics(SM_CXHTHUMB) / 2;
    int thumb = info.nPage > 0 ? static_cast<int>(static_cast<long long>(length) * info.nPage / range) : GetSystemMetrics(SM_CYVTHUMB);
    thumb = std::clamp(thumb, std::min(minimum, length), length);
    const int travel = maximumPosition(info) - info.nMin;
    const int offset = travel > 0 ? static_cast<int>(static_cast<long long>(length - thumb) * (info.nPos - info.nMin) / travel) : 0;
    if (vertical) return Rect(barRect.Left, barRect.Top + arrow + offset, barRect.Right, barRect.Top + arrow + offset + thumb);
    return Rect(barRect.Left + arrow + offset, barRect.Top, barRect.Left + arrow + offset + thumb, barRect.Bottom);
}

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
    if (code != SB_THUMBTRACK) SendMessage(hwnd, message, MAKEWPARAM(code, 0), 0);
    bool finished = false;
    int trackPosition = window->scrollInfo[bar].nPos;
    runModalLoop(
        [&](MSG& msg) {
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
                const int travel = maximumPosition(info) - info.nMin;
                const int start = info.nPos;
                trackPosition = travelPixels > 0 ? std::clamp(start + delta * travel / travelPixels, info.nMin, maximumPosition(info))
                                                 : start;
                window->scrollInfo[bar].nTrackPos = trackPosition;
                SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(trackPosition)), 0);
                return true;
            }
            if (msg.message == WM_LBUTTONUP) {
                if (code == SB_THUMBTRACK)
                    SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(trackPosition)), 0);
                finished = true;
                return true;
            }
            return msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
        },
        [&] { return finished; });
    if (IsWindow(hwnd) && GetCapture() == hwnd) ReleaseCapture();
    if (IsWindow(hwnd)) SendMessage(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

} // namespace win

using namespace win;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    if (!info) return 0;
    if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    Window* window = windowOf(hwnd);
    if (!window || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    SCROLLINFO& state = window->scrollInfo[bar];
    if (info->fMask & SIF_RANGE) {
        state.nMin = info->nMin;
        state.nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) state.nPage = std::min<UINT>(info->nPage, static_cast<UINT>(state.nMax - state.nMin + 1));
    if (info->fMask & SIF_POS) state.nPos = info->nPos;
    state.nPos = std::clamp(state.nPos, state.nMin, maximumPosition(state));
    if (redraw) redrawFrame(window);
    return state.nPos;
}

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
    const DWORD style = show ? (window->style | bits) : (window->style & ~bits);
    if (style == window->style) return TRUE;
    // The frame changes; the window is told through WM_NCCALCSIZE, not through style messages.
    window->style = style;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect) {
    Window* window = windowOf(hwnd);
    if (!window) return FALSE;
    const RECT client = Rect(0, 0, window->clientRect.Width(), window->clientRect.Height());
    RECT area = scrollRect ? scrollRect->Intersected(client) : client;
    if (clipRect) area = area.Intersected(*clipRect);
    if (!area.IsEmpty() && (dx || dy)) {
        // The pixels move; what they uncover is painted again.
        HDC dc = GetDC(hwnd);
        BitBlt(dc, area.Left + dx, area.Top + dy, area.Width(), area.Height(), dc, area.Left, area.Top, SRCCOPY);
        ReleaseDC(hwnd, dc);
        RECT exposed = area;
        if (dx > 0) exposed.Right = std::min(area.Right, area.Left + dx);
        else if (dx < 0) exposed.Left = std::max(area.Left, area.Right + dx);
        if (dx != 0) InvalidateRect(hwnd, &exposed, TRUE);
        exposed = area;
        if (dy > 0) exposed.Bottom = std::min(area.Bottom, area.Top + dy);
        else if (dy < 0) exposed.Top = std::max(area.Top, area.Bottom + dy);
        if (dy != 0) InvalidateRect(hwnd, &exposed, TRUE);
    }
    // Without a scroll rectangle the children move along.
    if (!scrollRect) {
        for (Window* child : std::vector<Window*>(window->children)) {
            const RECT r = child->windowRect;
            SetWindowPos(child->handle, nullptr, r.Left + dx, r.Top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return TRUE;
}

BOOL AnimateWindow(HWND hwnd, DWORD, DWORD flags) {
    if (!IsWindow(hwnd)) return FALSE;
    if (flags & AW_HIDE) {
        ShowWindow(hwnd, SW_HIDE);
        return TRUE;
    }
    ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    return TRUE;
}
