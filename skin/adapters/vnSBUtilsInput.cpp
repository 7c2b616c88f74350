// Scroll-bar input: hot tracking of the hovered part, pressing arrows and track with
// auto-repeat, dragging the thumb, and the scroll messages framed by the before-scroll and
// after-scroll skin commands.

#include <algorithm>
#include <memory>

#include "platform/rtl/Math.h"
#include "skin/adapters/vnComboWnd.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vGraphUtils.h"

// One state serves all windows, since the mouse hovers over or presses one bar at a time. A part
// or bar of -1 means none, and the handlers below use that to decide whether a message concerns
// them.
TvnScrollEngineState ScrollEngine;
// The last position handled in a drag. thumbTrack uses it to leave out repeats, and Ac_LButtonUp
// reports it as the final position.
int nLastSBPos = -1;

namespace {

LRESULT passOn(TvnScrollWnd* scrollWnd, HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    return scrollWnd ? scrollWnd->CallPrevWndProc(handle, msg, wParam, lParam) : 0;
}

// Gives the screen position that belongs to the current message. The bar rectangles are in screen
// coordinates, whereas the lParam of WM_MOUSEMOVE is relative to the client area. The casts keep
// negative coordinates negative.
TPoint messagePos() {
    const DWORD pos = GetMessagePos();
    return TPoint{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
}

// Anything but SB_VERT, including -1, selects the horizontal bar. The result may be null, which
// callers test.
TvnScrollBar* pressedBarOf(TvnScrollWnd* scrollWnd) {
    return ScrollEngine.PressedBar == SB_VERT ? scrollWnd->FVertBar : scrollWnd->FHorzBar;
}

// Repaints one bar on the window DC with `pressedPart` drawn pressed; R in screen coordinates.
void repaintBar(TvnScrollBar* bar, HWND handle, TRect r, int pressedPart) {
    if (!bar) return;
    Ac_GetRealScrollRect(bar, r);
    RECT w;
    GetWindowRect(handle, &w);
    HDC dc = GetWindowDC(handle);
    if (!dc) return;
    // The origin of a window DC is the window's top left corner, hence the shift from screen
    // coordinates.
    Ac_NCDrawScrollbar(bar, handle, dc, r.Offset(-w.Left, -w.Top), pressedPart, -1);
    ReleaseDC(handle, dc);
}

// FSendingScroll is up exactly while the messages are being sent. That works because
// SendScrollMessage returns after the window has handled them.
void sendWhileMarked(TvnScrollWnd* scrollWnd, HWND handle, UINT msg, int code, int pos) {
    scrollWnd->FSendingScroll = true;
    SendScrollMessage(handle, msg, code, pos);
    scrollWnd->FSendingScroll = false;
}

// The dragged thumb at `start` (screen), painted at once: the bar painters paint nothing during
// a drag.
void paintDraggedBar(TvnScrollBar* bar, HWND handle, int start) {
    TvnScrollWnd* owner = bar->FOwner;
    TvSkinManager* manager = owner ? owner->FSkinManager : nullptr;
    if (!manager) return;
    const bool horz = bar->FBarType == SB_HORZ;
    const TvnSkinIndexCache& c = manager->ConstData;
    if (!manager->IsValidSkinIndex(horz ? c.ScrollBar1H : c.ScrollBar1V)) return;
    RECT w;
    GetWindowRect(handle, &w);
    TRect r;
    Ac_GetBarRect(owner, bar->FBarType, handle, r);
    // From here on r is relative to the window, matching the DC obtained at the end.
    r = r.Offset(-w.Left, -w.Top);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    const int arrow = GetScrollMetric(bar, 0, true);
    const int width = r.Width(), height = r.Height();
    // The bar is composed in a bitmap and copied in one step, so the half-painted track never
    // appears on screen.
    std::unique_ptr<TBitmap> image(CreateBmp32(width, height));
    TvnBGInfo info;
    info.DrawRequested = 0;
    GetBGInfo(&info, handle, false);
    if (owner->FSkinData) {
        if (TvSkinProvider* provider = owner->FSkinData->SkinProvider()) {
            // The hook is optional; without it the background is taken with no offset.
            const TPoint offset = FormSkinnerSeams.FormImageOffset ? FormSkinnerSeams.FormImageOffset(provider) : TPoint{};
            info.SourceX = offset.X;
            info.SourceY = offset.Y;
        }
    }
    TCacheInfo ci = BGInfoToCI(&info);
    // Turns the screen coordinate into one inside the bitmap: a start of 169, a window at 100 and
    // a bar 2 inside it give 67.
    const int thumbStart = horz ? start - w.Left - r.Left : start - w.Top - r.Top;
    // The two halves of the track meet under the middle of the thumb, which hides the seam. A
    // thumb of 17 at 67 gives 8 + 67 = 75.
    const int split = ScrollEngine.TrackThumbSize / 2 + thumbStart;
    if (horz) {
        // The first half ends at the split and the second starts there. The point passed along is
        // each half's place in the window, not in the bitmap.
        PaintItemFast(c.ScrollBar1H, c.MaskScrollBar1H, c.PatternScrollBar1H, c.HotPatternScrollBar1H, "SCROLLBAR1H", ci,
                      true, 0, TRect{0, 0, split, height}, TPoint{r.Left, r.Top}, image.get(), manager);
        PaintItemFast(c.ScrollBar2H, c.MaskScrollBar2H, c.PatternScrollBar2H, c.HotPatternScrollBar2H, "SCROLLBAR2H", ci,
                      true, 0, TRect{split, 0, width, height}, TPoint{r.Left + split, r.Top}, image.get(), manager);
        PaintLeftArrow(TRect{0, 0, arrow, height}, 0, image.get(), manager);
        PaintRightArrow(TRect{width - arrow, 0, width, height}, 0, image.get(), manager);
        // The thumb comes last because it has to cover the track and the seam.
        PaintHThumb(TRect{thumbStart, 0, thumbStart + ScrollEngine.TrackThumbSize, height}, 2, image.get(), manager);
    } else {
        PaintItemFast(c.ScrollBar1V, c.MaskScrollBar1V, c.PatternScrollBar1V, c.HotPatternScrollBar1V, "SCROLLBAR1V", ci,
                      true, 0, TRect{0, 0, width, split}, TPoint{r.Left, r.Top}, image.get(), manager);
        PaintItemFast(c.ScrollBar2V, c.MaskScrollBar2V, c.PatternScrollBar2V, c.HotPatternScrollBar2V, "SCROLLBAR2V", ci,
                      true, 0, TRect{0, split, width, height}, TPoint{r.Left, r.Top + split}, image.get(), manager);
        PaintTopArrow(TRect{0, 0, width, arrow}, 0, image.get(), manager);
        PaintBottomArrow(TRect{0, height - arrow, width, height}, 0, image.get(), manager);
        PaintVThumb(TRect{0, thumbStart, width, thumbStart + ScrollEngine.TrackThumbSize}, 2, image.get(), manager);
    }
    HDC dc = GetWindowDC(handle);
    if (!dc) return;
    BitBlt(dc, r.Left, r.Top, width, height, image->Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(handle, dc);
}

// One drag step; `along` is the pointer's coordinate along the bar.
LRESULT thumbTrack(TvnScrollBar* bar, HWND handle, int along) {
    if (!bar || !bar->FOwner) return 0;
    const bool horz = bar->FBarType == SB_HORZ;
    const int arrow = GetScrollMetric(bar, 0, false);
    // The rectangle saved at the press is used throughout the drag, less the arrows at both ends.
    TRect bounds = ScrollEngine.TrackBarRect;
    if (horz) {
        bounds.Left += arrow;
        bounds.Right -= arrow;
    } else {
        bounds.Top += arrow;
        bounds.Bottom -= arrow;
    }
    const int first = horz ? bounds.Left : bounds.Top;
    const int last = horz ? bounds.Right : bounds.Bottom;
    // Subtracting the grip distance keeps the same spot of the thumb under the pointer. A thumb at
    // 67 gripped at 72 has an offset of 5, so a pointer at 100 puts it at 95.
    int start = along - ScrollEngine.TrackMouseOffset;
    start = std::max(start, first);
    start = std::min(start, last - ScrollEngine.TrackThumbSize);
    // Painted on every step, even when the position below stays the same, so the thumb follows the
    // pointer pixel by pixel.
    paintDraggedBar(bar, handle, start);

    const SCROLLINFO& info = bar->FScrollInfo;
    const int range = info.nMax - info.nMin;
    const int travel = (last - first) - ScrollEngine.TrackThumbSize;
    const int page = static_cast<int>(info.nPage);
    int pos;
    // With no range there is nothing to scale by, and the distance in pixels serves as the
    // position.
    if (range <= 0) {
        pos = start - first;
    } else if (horz) {
        // Reverses the scaling of Ac_CalcThumbSize. For 0 to 99 with a page of 10, the factor is
        // 99 - 10 + 1 = 90, so 50 pixels of a travel of 149 give position 30.
        pos = MulDiv(start - first, range - page + 1, travel);
    } else if (travel == start - first) {
        // A vertical thumb at the end of the track reports one more than a horizontal one.
        pos = range - page + 2;
    } else {
        // The divisor cannot be zero here: with no travel the clamps leave start - first equal to
        // travel, and the branch above takes that case. 50 of 149 pixels with a factor of 91 give
        // 31.
        pos = MulDiv(start - first, range - page + 2, travel);
    }
    // Several pixels may map to one position, so the window hears of a step only when the position
    // changes.
    if (pos != nLastSBPos) {
        bar->FScrollInfo.nTrackPos = pos;
        sendWhileMarked(bar->FOwner, handle, ScrollEngine.ScrollMsg, SB_THUMBTRACK, pos);
    }
    nLastSBPos = pos;
    return 0;
}

}  // namespace

// Entering a bar starts the hot tracking, which the timer then carries on. Moves within the same
// bar change nothing, as HotBar already matches.
LRESULT Ac_NCMouseMove(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    ScrollEngine.HotWindow = handle;
    const int bar = wParam == HTHSCROLL ? SB_HORZ : wParam == HTVSCROLL ? SB_VERT : -1;
    if (bar != -1 && ScrollEngine.HotBar != bar) {
        ScrollEngine.LastHotPart = -1;
        ScrollEngine.HotPart = -1;
        // The rectangle is kept for Ac_Timer, which tests the cursor against it on each tick.
        Ac_GetBarRect(scrollWnd, bar, handle, ScrollEngine.HotBarRect);
        ScrollEngine.HotBar = bar;
        // Polling every 20 ms also notices the pointer leaving the bar, when no further move
        // message may reach this window.
        ScrollEngine.HotTimerId = SetTimer(handle, kHotTimerId, 20, nullptr);
        Ac_NCDraw(scrollWnd, handle, 1, 0, -1, nullptr);
    }
    return passOn(scrollWnd, handle, WM_NCMOUSEMOVE, wParam, lParam);
}

// Serves three timers: the hot poll, the delay before auto-repeat, and the repeat itself. Other
// ids go to the previous procedure.
LRESULT Ac_Timer(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    bool passed = false;
    LRESULT result = 0;
    // The window's own timers reach it, before the engine looks at the id, when no engine timer runs.
    if (!ScrollEngine.RepeatTimerId && !ScrollEngine.HotTimerId) {
        result = passOn(scrollWnd, handle, WM_TIMER, wParam, lParam);
        // Remembers that the message has been delivered, so the default case does not deliver it
        // again.
        passed = true;
    }
    switch (wParam) {
    case kHotTimerId: {
        // The hovered part is not followed while the thumb is being dragged.
        if (scrollWnd->FDraggingThumb) return 0;
        POINT p;
        GetCursorPos(&p);
        // Once the pointer is outside, the timer stops and HotBar returns to -1, which lets
        // Ac_NCMouseMove start over at the next entry.
        if (!ScrollEngine.HotBarRect.Contains(p)) {
            KillTimer(handle, ScrollEngine.HotTimerId);
            ScrollEngine.HotTimerId = 0;
            ScrollEngine.HotBar = ScrollEngine.LastHotPart = ScrollEngine.HotPart = -1;
            Ac_NCDraw(scrollWnd, handle, 1, 0, -1, nullptr);
            return 0;
        }
        TvnScrollBar* bar = ScrollEngine.HotBar == SB_HORZ ? scrollWnd->FHorzBar : scrollWnd->FVertBar;
        if (!bar) return 0;
        ScrollEngine.HotPart = ScrollEngine.HotBar == SB_HORZ
                                   ? Ac_GetHorzPortion(bar, handle, ScrollEngine.HotBarRect, p.X, p.Y)
                                   : Ac_GetVertPortion(bar, handle, ScrollEngine.HotBarRect, p.X, p.Y);
        // Repaints only when another part is hovered; otherwise the bar would be drawn again on
        // every tick.
        if (ScrollEngine.HotPart != ScrollEngine.LastHotPart) repaintBar(bar, handle, ScrollEngine.HotBarRect, -1);
        ScrollEngine.LastHotPart = ScrollEngine.HotPart;
        return 0;
    }
    case kRepeatDelayId:
        // The delay fires once and gives way to the faster repeat timer. RepeatTimerId holds
        // whichever of the two is running, so the release can stop either.
        KillTimer(handle, ScrollEngine.RepeatTimerId);
        ScrollEngine.RepeatTimerId = SetTimer(handle, kRepeatTimerId, 55, nullptr);
        return 0;
    case kRepeatTimerId: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(handle, &p);
        p.X = std::max(p.X, 0);
        p.Y = std::max(p.Y, 0);
        // Looks again at the part under the pointer even if the mouse is still, because scrolling
        // moves the thumb. When the thumb arrives under the pointer, ActivePart becomes -1 and the
        // paging stops.
        Ac_MouseMove(scrollWnd, handle, 1, MAKELPARAM(p.X, p.Y));
        if (ScrollEngine.ActivePart != -1)
            sendWhileMarked(scrollWnd, handle, ScrollEngine.ScrollMsg, ScrollEngine.ActivePart, 0);
        return 0;
    }
    default: return passed ? result : passOn(scrollWnd, handle, WM_TIMER, wParam, lParam);
    }
}

// Records which bar and part were pressed, then starts either auto-repeat or a thumb drag.
// Ac_MouseMove and Ac_LButtonUp continue from that record.
LRESULT Ac_NCLButtonDown(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    ScrollEngine.HotWindow = handle;
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    TvnScrollBar* bar = nullptr;
    TRect r;
    if (wParam == HTHSCROLL) {
        ScrollEngine.ScrollMsg = WM_HSCROLL;
        ScrollEngine.PressedBar = SB_HORZ;
        bar = scrollWnd->FHorzBar;
        AC_GetHScrollRect(scrollWnd, handle, r);
        ScrollEngine.PressedPart = Ac_GetHorzPortion(bar, handle, r, x, y);
    } else if (wParam == HTVSCROLL) {
        ScrollEngine.ScrollMsg = WM_VSCROLL;
        ScrollEngine.PressedBar = SB_VERT;
        bar = scrollWnd->FVertBar;
        AC_GetVScrollRect(scrollWnd, handle, r);
        ScrollEngine.PressedPart = Ac_GetVertPortion(bar, handle, r, x, y);
    } else {
        // Clearing the part makes the following moves and the release go on to the window as
        // ordinary mouse messages.
        ScrollEngine.PressedPart = -1;
        return passOn(scrollWnd, handle, WM_NCLBUTTONDOWN, wParam, lParam);
    }
    const int part = ScrollEngine.PressedPart;
    // These codes run from 0 to 3 and cover both arrows and both sides of the track. SB_THUMBTRACK
    // lies outside them and is handled separately.
    if (part >= SB_LINEUP && part <= SB_PAGEDOWN) {
        if (Ac_IsScrollbarActive(bar)) {
            Ac_GetRealScrollRect(bar, r);
            ScrollEngine.ActivePart = Ac_GetPortion(bar, handle, r, x, y);
            // The pressed look is painted before the message is sent, since sending returns only
            // after the window has done its scrolling.
            repaintBar(bar, handle, r, ScrollEngine.ActivePart);
            SendScrollMessage(handle, ScrollEngine.ScrollMsg, part, 0);
            ScrollEngine.ActivePart = part;
            // The first step has just been sent; the next ones begin after 300 ms, so a short
            // click scrolls once.
            ScrollEngine.RepeatTimerId = SetTimer(handle, kRepeatDelayId, 300, nullptr);
        }
    } else if (part == SB_THUMBTRACK) {
        if (!Ac_IsScrollbarActive(bar)) return 0;
        Ac_GetRealScrollRect(bar, r);
        // Thumb size, thumb place and bar rectangle are fixed here for the whole drag; thumbTrack
        // reads them instead of measuring again.
        Ac_CalcThumbSize(bar, r, ScrollEngine.TrackThumbSize, ScrollEngine.TrackThumbPos);
        ScrollEngine.TrackBarRect = r;
        scrollWnd->FDraggingThumb = true;
        bar->FScrollInfo.nTrackPos = bar->FScrollInfo.nPos;
        // Both values are screen coordinates along the bar: a press at 72 on a thumb that starts
        // at 67 stores 5.
        ScrollEngine.TrackMouseOffset = (wParam == HTVSCROLL ? y : x) - ScrollEngine.TrackThumbPos;
        // Starting from the current position means that a press released without a move reports
        // that position, not one left over from an earlier drag.
        nLastSBPos = bar->FScrollInfo.nPos;
        paintDraggedBar(bar, handle, ScrollEngine.TrackThumbPos);
    } else {
        return passOn(scrollWnd, handle, WM_NCLBUTTONDOWN, wParam, lParam);
    }
    // With the capture set, moves and the release arrive as client mouse messages even outside the
    // window, which is why Ac_MouseMove and Ac_LButtonUp finish what a non-client press began.
    if (ScrollEngine.PressedPart != -1) SetCapture(handle);
    return 0;
}

LRESULT Ac_MouseMove(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    // A drag comes first and ignores which part is under the pointer, so the thumb keeps following
    // when the mouse strays from the bar.
    if (scrollWnd->FDraggingThumb) {
        const TPoint p = messagePos();
        if (ScrollEngine.PressedBar == SB_HORZ) return Ac_ThumbTrackHorz(scrollWnd->FHorzBar, handle, p.X, p.Y);
        if (ScrollEngine.PressedBar == SB_VERT) return Ac_ThumbTrackVert(scrollWnd->FVertBar, handle, p.X, p.Y);
        return 0;
    }
    if (ScrollEngine.PressedPart == -1) return passOn(scrollWnd, handle, WM_MOUSEMOVE, wParam, lParam);
    TvnScrollBar* bar = pressedBarOf(scrollWnd);
    if (!bar) return 0;
    TRect r;
    Ac_GetBarRect(scrollWnd, bar->FBarType, handle, r);
    const TPoint p = messagePos();
    const int part = Ac_GetPortion(bar, handle, r, p.X, p.Y);
    const int pressed = ScrollEngine.PressedPart;
    // The part looks pressed and repeats only while the pointer is over it. Leaving sets
    // ActivePart to -1, which silences the repeat timer without stopping it, and coming back
    // resumes the scrolling.
    if ((pressed >= SB_LINEUP && pressed <= SB_PAGEDOWN) || pressed == SB_THUMBTRACK) {
        if (part == pressed) {
            ScrollEngine.ActivePart = pressed;
            repaintBar(bar, handle, r, pressed);
        } else {
            ScrollEngine.ActivePart = -1;
            repaintBar(bar, handle, r, -1);
        }
    }
    return 0;
}

// True for a combo list that is not a simple one and has no host control. A null pointer or
// another kind of window fails the cast and gives false.
bool Ac_ListKeepsMouse(TvnScrollWnd* scrollWnd) {
    const auto* list = dynamic_cast<const TvnComboListWnd*>(scrollWnd);
    return list && !list->FSimpleList && !(list->FSkinData && list->FSkinData->HostControl);
}

LRESULT Ac_LButtonUp(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    // No part pressed means that the press was not the bar's, so the release belongs to the
    // window.
    if (ScrollEngine.PressedPart == -1) return passOn(scrollWnd, handle, WM_LBUTTONUP, wParam, lParam);
    // A dropped list holds the mouse for itself: its closing on a click elsewhere needs it.
    const bool listKeepsMouse = Ac_ListKeepsMouse(scrollWnd);
    if (!listKeepsMouse) ReleaseCapture();
    TvnScrollBar* bar = pressedBarOf(scrollWnd);
    TRect r;
    if (bar) Ac_GetBarRect(scrollWnd, bar->FBarType, handle, r);
    const int pressed = ScrollEngine.PressedPart;
    if (pressed >= SB_LINEUP && pressed <= SB_PAGEDOWN) {
        // Stops the delay or the repeat, whichever is running, before the closing messages go out.
        KillTimer(handle, ScrollEngine.RepeatTimerId);
        if (scrollWnd->FDraggingThumb) {
            sendWhileMarked(scrollWnd, handle, ScrollEngine.ScrollMsg, SB_THUMBPOSITION, nLastSBPos);
            scrollWnd->FDraggingThumb = false;
        }
        sendWhileMarked(scrollWnd, handle, ScrollEngine.ScrollMsg, SB_ENDSCROLL, 0);
        repaintBar(bar, handle, r, -1);
    } else if (pressed == SB_THUMBTRACK) {
        if (scrollWnd->FDraggingThumb) {
            // The flag raised here stays up through SB_THUMBPOSITION and is lowered by the
            // sendWhileMarked call that sends SB_ENDSCROLL.
            scrollWnd->FSendingScroll = true;
            SendScrollMessage(handle, ScrollEngine.ScrollMsg, SB_THUMBPOSITION, nLastSBPos);
            // Must be cleared before the repaint below, because the bar painters draw nothing
            // while a drag is on.
            scrollWnd->FDraggingThumb = false;
        }
        sendWhileMarked(scrollWnd, handle, ScrollEngine.ScrollMsg, SB_ENDSCROLL, nLastSBPos);
        repaintBar(bar, handle, r, -1);
    }
    // The reset comes after the messages and the repaint, which still need the pressed bar and
    // ScrollMsg.
    ScrollEngine.PressedPart = ScrollEngine.ActivePart = ScrollEngine.PressedBar = -1;
    ScrollEngine.RepeatTimerId = 0;
    ScrollEngine.ScrollMsg = 0;
    // Some image viewers must not see the release of a press that was the bar's, nor must a
    // dropped list, which would take it for the end of its own tracking.
    if (TControl* host = scrollWnd->FSkinData ? scrollWnd->FSkinData->HostControl : nullptr) {
        const String name = host->ClassName();
        if (name == "TImageEnView" || name == "TImageEnVect") return 0;
    }
    if (listKeepsMouse) return 0;
    return passOn(scrollWnd, handle, WM_LBUTTONUP, wParam, lParam);
}

// Passes on just the coordinate along the bar, so movement across it has no effect on the drag.
LRESULT Ac_ThumbTrackHorz(TvnScrollBar* bar, HWND handle, int x, int) { return thumbTrack(bar, handle, x); }

LRESULT Ac_ThumbTrackVert(TvnScrollBar* bar, HWND handle, int, int y) { return thumbTrack(bar, handle, y); }

LRESULT Ac_SetCursor(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    return passOn(scrollWnd, handle, WM_SETCURSOR, wParam, lParam);
}

LRESULT Ac_Notify(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    return passOn(scrollWnd, handle, WM_NOTIFY, wParam, lParam);
}

LRESULT Ac_StyleChange(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam) {
    // Only a change of the extended style can move the vertical bar to the other side. The new
    // side is stored before the message is passed on, so code that runs during it already sees the
    // right value.
    if (static_cast<int>(wParam) == GWL_EXSTYLE && lParam)
        scrollWnd->FVertBarOnLeft = (reinterpret_cast<const STYLESTRUCT*>(lParam)->styleNew & WS_EX_LEFTSCROLLBAR) != 0;
    return passOn(scrollWnd, handle, WM_STYLECHANGED, wParam, lParam);
}

// Frames the scroll message with two skin commands and returns the answer to the second, not that
// of the scroll message.
LRESULT SendScrollMessage(HWND handle, UINT msg, int code, int pos) {
    // The message goes in the high word and the code in the low one: WM_HSCROLL, 0x0114, with
    // SB_THUMBTRACK, 5, gives 0x01140005.
    const LPARAM command = static_cast<LPARAM>((static_cast<DWORD>(msg) << 16) | static_cast<WORD>(code));
    const LRESULT reply = SendAMessage(handle, SCMD_BEFORESCROLL, command);
    // The message has 16 bits for the position. Larger values stop at 0xFFFF instead of wrapping,
    // so 70000 does not arrive as 4464. The unsigned comparison sends negative positions to 0xFFFF
    // as well.
    const WORD high = static_cast<unsigned>(pos) < 0xFFFFu ? static_cast<WORD>(pos) : 0xFFFF;
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(code), high);
    // A reply of 1 puts the full position in lParam; in the other case lParam is 0.
    if (reply == 1) {
        SendMessageW(handle, msg, wParam, static_cast<LPARAM>(pos));
    } else {
        SCROLLINFO info;
        // 28 is the size of SCROLLINFO, seven fields of 4 bytes, which the call checks.
        info.cbSize = 28;
        info.fMask = SIF_ALL;
        const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
        GetScrollInfo(handle, bar, &info);
        if (code == SB_THUMBTRACK) {
            // Narrowing the mask to the position leaves range and page alone. The window's handler
            // can then read the position from the system without the 16-bit limit, and FALSE
            // avoids a redraw during the drag.
            info.fMask = SIF_POS;
            info.nPos = pos;
            SetScrollInfo(handle, bar, &info, FALSE);
        }
        SendMessageW(handle, msg, wParam, 0);
    }
    return SendAMessage(handle, SCMD_AFTERSCROLL, command);
}
