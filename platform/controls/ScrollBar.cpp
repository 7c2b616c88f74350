// The "scrollbar" class: a horizontal or vertical bar, or a size grip. Like the window's own
// bars, the control reports what the user does (WM_HSCROLL or WM_VSCROLL to its parent, with its
// handle) and moves only when told to (SBM_SETSCROLLINFO, SBM_SETPOS ...). A held arrow or page
// repeats after 400 ms and then every 100 ms, on the platform clock. A press is tracked in a
// loop inside WM_LBUTTONDOWN until the button comes up.

#include "platform/controls/ScrollBar.h"

#include <algorithm>

#include "platform/controls/ControlSupport.h"
#include "platform/controls/NativeClasses.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/ScrollBars.h"

namespace controls {

namespace {

// Turns presses, drags, repeats and keys into scroll codes for the parent, while nPos changes only
// through setInfo, which clamps it. A press records the tracked part, the press point and the
// starting position, takes the capture and waits in trackUntilReleased. The move, timer and
// button-up messages re-enter ScrollBarWindowProc during that wait and work on the same
// ScrollState, until a release or a lost capture clears trackedPart. The state lives from
// WM_NCCREATE to WM_NCDESTROY. A report to the parent can destroy the bar, so code that runs after
// one checks IsWindow first.
struct ScrollState {
    SCROLLINFO info;
    // ESB_DISABLE_ bits. With both set, the whole bar refuses presses, not just the arrows.
    UINT disabledArrows = 0;
    // The part drawn pushed. It drops to sbpNone while the mouse is off an arrow or page, although
    // trackedPart still holds the press.
    win::ScrollBarPart pressed = win::sbpNone;
    win::ScrollBarPart trackedPart = win::sbpNone;  // the part the press began on
    // In client coordinates. It is the origin of a thumb drag and the spot that the repeat timer
    // tests.
    POINT pressPoint{0, 0};
    int trackStart = 0;
    bool focused = false;
};

using ScrollStates = NativeState<ScrollState>;

bool verticalBar(HWND hwnd) { return (styleOf(hwnd) & SBS_VERT) != 0; }
bool sizeGrip(HWND hwnd) { return (styleOf(hwnd) & (SBS_SIZEGRIP | SBS_SIZEBOX)) != 0; }

// The position matters for the two thumb codes; the other callers leave it 0.
void reportScroll(HWND hwnd, WORD code, int position = 0) {
    notifyParentScroll(hwnd, verticalBar(hwnd), code, position);
}

// Meant for arrows and pages. The thumb would fall to SB_ENDSCROLL, so the press and timer code
// keep it away from here.
WORD codeOf(win::ScrollBarPart part) {
    switch (part) {
    case win::sbpFirstArrow: return SB_LINEUP;
    case win::sbpLastArrow: return SB_LINEDOWN;
    case win::sbpPageBefore: return SB_PAGEUP;
    case win::sbpPageAfter: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// With just ESB_DISABLE_LTUP set, the first arrow is refused while the last arrow, the pages and
// the thumb still work.
bool partEnabled(HWND hwnd, const ScrollState& s, win::ScrollBarPart part) {
    if (!IsWindowEnabled(hwnd) || (s.disabledArrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH) return false;
    if (part == win::sbpFirstArrow) return !(s.disabledArrows & ESB_DISABLE_LTUP);
    if (part == win::sbpLastArrow) return !(s.disabledArrows & ESB_DISABLE_RTDN);
    return true;
}

void paint(HWND hwnd, HDC dc, const ScrollState& s) {
    const RECT bar = clientOf(hwnd);
    if (sizeGrip(hwnd)) {
        RECT grip = bar;
        DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
        return;
    }
    win::paintScrollBar(dc, bar, s.info, verticalBar(hwnd), s.disabledArrows, IsWindowEnabled(hwnd) != FALSE,
                        parentBrush(hwnd, dc, WM_CTLCOLORSCROLLBAR), s.pressed);
    if (s.focused) {
        RECT thumb = win::scrollThumbOf(s.info, verticalBar(hwnd), bar);
        if (!thumb.IsEmpty()) {
            // The focus rectangle sits two pixels inside the thumb's edges.
            thumb = thumb.Inflate(-2, -2);
            DrawFocusRect(dc, &thumb);
        }
    }
}

// Draws straight to the window instead of invalidating it, so a pushed or released part shows at
// once rather than at the next WM_PAINT.
void paintNow(HWND hwnd) {
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    if (ScrollState* s = ScrollStates::get(hwnd)) paint(hwnd, dc, *s);
    ReleaseDC(hwnd, dc);
}

// Applies range, page and position in that order, because each is limited by the ones before it.
// Returns the position that was really stored, which can differ from the one asked for.
int setInfo(HWND hwnd, ScrollState& s, const SCROLLINFO& given, bool redraw) {
    SCROLLINFO& info = s.info;
    if (given.fMask & SIF_RANGE) {
        info.nMin = given.nMin;
        // An inverted range collapses to one value: 10 to 5 is stored as 10 to 10.
        info.nMax = std::max(given.nMin, given.nMax);
    }
    // A page can't exceed the number of positions: with a range of 0 to 100, a page of 500 is
    // stored as 101.
    if (given.fMask & SIF_PAGE) info.nPage = std::min<UINT>(given.nPage, static_cast<UINT>(info.nMax - info.nMin + 1));
    if (given.fMask & SIF_POS) info.nPos = given.nPos;
    // Done even when no position was given, since a smaller range or a larger page can leave the
    // old one out of bounds.
    info.nPos = std::clamp(info.nPos, info.nMin, win::scrollMaximumPosition(info));
    if (redraw) paintNow(hwnd);
    return info.nPos;
}

// The press is tracked inside the message that began it, as the system's own bars do: whoever
// handles WM_LBUTTONDOWN around the bar's procedure (a subclass that holds the bar's painting,
// say) is still inside it until the button comes up. The moves, repeats and the release arrive
// through the window procedure as usual.
void trackUntilReleased(HWND hwnd) {
    win::runModalLoop(nullptr, [hwnd] {
        // The state is looked up again on each check, because a handler run by the loop may have
        // destroyed the window and its state.
        const ScrollState* s = IsWindow(hwnd) ? ScrollStates::get(hwnd) : nullptr;
        // Any of three things ends the wait: the state is gone, the release cleared trackedPart,
        // or another window holds the capture.
        return !s || s->trackedPart == win::sbpNone || GetCapture() != hwnd;
    });
}

// A key as the bar's own scrolling request.
bool keyDown(HWND hwnd, WPARAM key) {
    WORD code;
    switch (static_cast<int>(key)) {
    // Keys of both directions work on either kind of bar, so VK_LEFT scrolls a vertical bar up.
    case VK_UP:
    case VK_LEFT: code = SB_LINEUP; break;
    case VK_DOWN:
    case VK_RIGHT: code = SB_LINEDOWN; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
    default: return false;
    }
    reportScroll(hwnd, code);
    // A key has no release to wait for here, so each request is closed at once, provided the
    // parent left the bar alive.
    if (IsWindow(hwnd)) reportScroll(hwnd, SB_ENDSCROLL);
    return true;
}

} // namespace

LRESULT ScrollBarWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ScrollState* s = ScrollStates::get(hwnd);
    if (!s && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        s = ScrollStates::attach(hwnd);
        s->info.nMax = 100;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        ScrollStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *s);
        return 0;
    }
    case WM_ENABLE: paintNow(hwnd); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        paintNow(hwnd);
        return 0;
    // Keeps a dialog from using the arrow keys to move the focus, so that they reach keyDown.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_NCHITTEST:
        // The whole grip counts as a sizing corner, so a press on it arrives as WM_NCLBUTTONDOWN
        // and not as WM_LBUTTONDOWN.
        if (sizeGrip(hwnd)) return HTBOTTOMRIGHT;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETCURSOR:
        if (sizeGrip(hwnd)) {
            SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
            return TRUE;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCLBUTTONDOWN:
        // A size grip sizes the window it sits in.
        if (sizeGrip(hwnd)) {
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lParam);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses comes as a double click. It
    // must scroll like the first.
    case WM_LBUTTONDBLCLK: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const win::ScrollBarPart part = win::scrollBarPartAt(s->info, verticalBar(hwnd), clientOf(hwnd), point);
        if (part == win::sbpNone || !partEnabled(hwnd, *s, part)) return 0;
        if (styleOf(hwnd) & WS_TABSTOP) SetFocus(hwnd);
        // SetFocus runs other windows' focus handlers, which may destroy the bar; the state is
        // fetched anew for the same reason.
        if (!IsWindow(hwnd)) return 0;
        s = ScrollStates::get(hwnd);
        SetCapture(hwnd);
        // Must be set before trackUntilReleased, whose loop would otherwise end at once.
        s->trackedPart = part;
        s->pressed = part;
        s->pressPoint = point;
        s->trackStart = s->info.nPos;
        paintNow(hwnd);
        if (part == win::sbpThumb) {
            // Starting from the current position means that a move within it reports nothing, and
            // a release without a drag reports the position unchanged.
            s->info.nTrackPos = s->info.nPos;
        } else {
            // The first step goes out at once; the timer supplies the later ones.
            reportScroll(hwnd, codeOf(part));
            if (IsWindow(hwnd)) SetTimer(hwnd, repeatTimer, firstRepeat, nullptr);
        }
        trackUntilReleased(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (s->trackedPart == win::sbpNone || GetCapture() != hwnd) return 0;
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (s->trackedPart == win::sbpThumb) {
            // Only movement along the bar counts: a vertical bar pressed at Y 40 with the mouse
            // now at Y 65 has moved 25, whatever X is.
            const int moved = verticalBar(hwnd) ? point.Y - s->pressPoint.Y : point.X - s->pressPoint.X;
            const int position = win::scrollTrackPosition(s->info, verticalBar(hwnd), clientOf(hwnd), s->trackStart, moved);
            // Several mouse moves can map to one position, and the parent hears of it once.
            if (position != s->info.nTrackPos) {
                s->info.nTrackPos = position;
                reportScroll(hwnd, SB_THUMBTRACK, position);
            }
            return 0;
        }
        // An arrow or page shows pushed, and repeats, only while the mouse is over it.
        const win::ScrollBarPart over = win::scrollBarPartAt(s->info, verticalBar(hwnd), clientOf(hwnd), point);
        // Off the part, pressed becomes sbpNone and the timer keeps running without reporting, so
        // the repeat resumes when the mouse comes back.
        const win::ScrollBarPart shown = over == s->trackedPart ? over : win::sbpNone;
        if (shown != s->pressed) {
            s->pressed = shown;
            paintNow(hwnd);
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == repeatTimer) {
            if (s->pressed != win::sbpNone && s->pressed != win::sbpThumb) {
                // Pages stop where the thumb has arrived under the mouse.
                const win::ScrollBarPart over = win::scrollBarPartAt(s->info, verticalBar(hwnd), clientOf(hwnd), s->pressPoint);
                // The test uses the press point and the current thumb. Once the parent's scrolling
                // brings the thumb there, the part found is no longer the tracked page and reports
                // stop.
                if (over == s->trackedPart) reportScroll(hwnd, codeOf(s->pressed));
            }
            // Setting the same timer id again replaces the long first delay with the short one.
            if (IsWindow(hwnd)) SetTimer(hwnd, repeatTimer, nextRepeat, nullptr);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        // ReleaseCapture below brings a WM_CAPTURECHANGED back here. With trackedPart already
        // cleared it stops at this test, so the end is reported once.
        if (s->trackedPart == win::sbpNone) return 0;
        const win::ScrollBarPart part = s->trackedPart;
        s->trackedPart = win::sbpNone;
        s->pressed = win::sbpNone;
        KillTimer(hwnd, repeatTimer);
        // After WM_CAPTURECHANGED the capture already belongs elsewhere and must not be taken
        // away.
        if (message == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        if (!IsWindow(hwnd)) return 0;
        s = ScrollStates::get(hwnd);
        // Sends the last dragged position; nPos itself stays as it was until the owner sets it.
        if (part == win::sbpThumb) reportScroll(hwnd, SB_THUMBPOSITION, s->info.nTrackPos);
        if (IsWindow(hwnd)) reportScroll(hwnd, SB_ENDSCROLL);
        if (IsWindow(hwnd)) paintNow(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (keyDown(hwnd, wParam)) return 0;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case SBM_SETSCROLLINFO: {
        const auto* given = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!given) return 0;
        return setInfo(hwnd, *s, *given, wParam != 0);
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!out) return FALSE;
        // Only the fields named in the caller's mask are written; the others keep their values.
        if (out->fMask & SIF_RANGE) {
            out->nMin = s->info.nMin;
            out->nMax = s->info.nMax;
        }
        if (out->fMask & SIF_PAGE) out->nPage = s->info.nPage;
        if (out->fMask & SIF_POS) out->nPos = s->info.nPos;
        if (out->fMask & SIF_TRACKPOS) out->nTrackPos = s->info.nTrackPos;
        return TRUE;
    }
    case SBM_SETPOS: {
        const int old = s->info.nPos;
        SCROLLINFO given;
        given.fMask = SIF_POS;
        given.nPos = static_cast<int>(static_cast<std::intptr_t>(wParam));
        setInfo(hwnd, *s, given, lParam != 0);
        return old;
    }
    case SBM_GETPOS: return s->info.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        // Both range messages return the previous position, not the previous range.
        const int old = s->info.nPos;
        SCROLLINFO given;
        given.fMask = SIF_RANGE;
        given.nMin = static_cast<int>(static_cast<std::intptr_t>(wParam));
        given.nMax = static_cast<int>(lParam);
        setInfo(hwnd, *s, given, message == SBM_SETRANGEREDRAW);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<int*>(wParam) = s->info.nMin;
        if (lParam) *reinterpret_cast<int*>(lParam) = s->info.nMax;
        return 0;
    case SBM_ENABLE_ARROWS: {
        const UINT arrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
        // FALSE tells the caller that nothing changed, and no repaint is made.
        if (arrows == s->disabledArrows) return FALSE;
        s->disabledArrows = arrows;
        paintNow(hwnd);
        return TRUE;
    }
    case SBM_GETSCROLLBARINFO: {
        auto* info = reinterpret_cast<SCROLLBARINFO*>(lParam);
        if (!info) return FALSE;
        *info = SCROLLBARINFO();
        const RECT bar = clientOf(hwnd);
        RECT onScreen = bar;
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
        info->rcScrollBar = onScreen;
        const bool isVertical = verticalBar(hwnd);
        info->dxyLineButton = win::scrollArrowLength(isVertical, bar);
        const RECT thumb = win::scrollThumbOf(s->info, isVertical, bar);
        if (!thumb.IsEmpty()) {
            // Thumb ends are measured along the bar in client coordinates, unlike rcScrollBar,
            // which is in screen coordinates.
            info->xyThumbTop = isVertical ? thumb.Top : thumb.Left;
            info->xyThumbBottom = isVertical ? thumb.Bottom : thumb.Right;
        } else {
            info->rgstate[win::sbpThumb] = STATE_SYSTEM_INVISIBLE;
        }
        // Entry 0 stands for the bar as a whole. Asking about the thumb gives that answer, since
        // the thumb has no disable bit of its own.
        if (!partEnabled(hwnd, *s, win::sbpThumb)) info->rgstate[0] = STATE_SYSTEM_UNAVAILABLE;
        if (!partEnabled(hwnd, *s, win::sbpFirstArrow)) info->rgstate[win::sbpFirstArrow] = STATE_SYSTEM_UNAVAILABLE;
        if (!partEnabled(hwnd, *s, win::sbpLastArrow)) info->rgstate[win::sbpLastArrow] = STATE_SYSTEM_UNAVAILABLE;
        if (s->pressed != win::sbpNone) info->rgstate[s->pressed] |= STATE_SYSTEM_PRESSED;
        return TRUE;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
