// The "msctls_trackbar32" class in the classic look: a 4-pixel sunken channel 8 pixels in from
// the ends, a raised thumb 11 pixels along the bar and 20 across it (TBM_SETTHUMBLENGTH with
// TBS_FIXEDLENGTH changes the latter), tick marks on the thumb's pointing side, and an optional
// selection range inside the channel.
//
// A vertical bar reports its channel rectangle (TBM_GETCHANNELRECT) as if it were horizontal,
// with x and y exchanged, as the system's track bar does.

#include "platform/controls/TrackBar.h"

#include <algorithm>
#include <vector>

#include "platform/controls/ControlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

// Positions become pixels on fresh reads of the client rectangle, with nothing cached. On a bar
// 200 pixels long the channel runs from 8 to 192 and the thumb's first pixel can lie from 8 to
// 181, so that its far edge stops at the channel's end.
constexpr int inset = 8;
constexpr int thumbAlong = 11;
constexpr int channelThickness = 4;
constexpr int tickLength = 3;

// One window's state, attached at WM_NCCREATE and released at WM_NCDESTROY. setRange keeps minimum
// <= maximum, and position is clamped into that range wherever it is set; the divisions and clamps
// below rely on both.
struct TrackState {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int lineSize = 1;
    int pageSize = 20;
    int frequency = 1;
    int selectionStart = 0;
    int selectionEnd = 0;
    int thumbAcross = 20;
    std::vector<int> ticks;  // set by TBM_SETTIC, sorted
    bool dragging = false;
    int dragOffset = 0;      // the mouse's place on the thumb
    // pageCode and pagePoint matter only while paging is true. They hold the direction and the
    // client point of the original press, which later mouse moves do not change.
    WORD pageCode = 0;
    bool paging = false;
    POINT pagePoint{0, 0};
    bool focused = false;
};

using TrackStates = NativeState<TrackState>;

bool verticalTrack(HWND hwnd) { return (styleOf(hwnd) & TBS_VERT) != 0; }

// Lengths along and across the bar.
int along(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    return verticalTrack(hwnd) ? client.Height() : client.Width();
}

int across(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    return verticalTrack(hwnd) ? client.Width() : client.Height();
}

// The thumb's first pixel across the bar.
int thumbStartAcross(HWND hwnd, const TrackState& s) {
    // TBS_BOTH is tested first, so it wins over TBS_TOP. With 40 pixels across and a 20-pixel
    // thumb the results are 10 for TBS_BOTH, 16 for TBS_TOP and 4 otherwise; the wider gap is
    // where the ticks go.
    const DWORD style = styleOf(hwnd);
    if (style & TBS_BOTH) return (across(hwnd) - s.thumbAcross) / 2;
    if (style & TBS_TOP) return across(hwnd) - 4 - s.thumbAcross;
    return 4;
}

// The channel in the bar's own terms (along as x, across as y).
RECT channelAlongAcross(HWND hwnd, const TrackState& s) {
    const int top = thumbStartAcross(hwnd, s) + (s.thumbAcross - channelThickness) / 2;
    // The max keeps the right end from falling left of the left end on a bar shorter than two
    // insets.
    return Rect(inset, top, std::max(inset, along(hwnd) - inset), top + channelThickness);
}

// The pixels the thumb's start can travel: 200 - 16 - 11 = 173 on a 200-pixel bar, and 0 when the
// bar is too short for any travel. Callers that divide by it must check for 0.
int span(HWND hwnd) { return std::max(0, along(hwnd) - 2 * inset - thumbAlong); }

// Where along the bar the thumb of a position begins.
int thumbOffset(HWND hwnd, const TrackState& s, int position) {
    const int range = s.maximum - s.minimum;
    // An empty range would divide by zero below; the thumb then rests at the start of the channel.
    if (range <= 0) return inset;
    // The product is taken in 64 bits because a wide range times the span can exceed an int. For
    // 0..100 and a span of 173, position 50 gives 8 + 8650 / 100 = 94, rounded down.
    return inset + static_cast<int>(static_cast<long long>(position - s.minimum) * span(hwnd) / range);
}

// The middle of the thumb at a position: where its tick mark goes.
int tickAt(HWND hwnd, const TrackState& s, int position) { return thumbOffset(hwnd, s, position) + thumbAlong / 2; }

RECT toClient(HWND hwnd, const RECT& alongAcross) {
    // All geometry is worked out as if the bar were horizontal; exchanging x and y here is the one
    // step that turns it into client coordinates for a vertical bar.
    if (!verticalTrack(hwnd)) return alongAcross;
    return Rect(alongAcross.Top, alongAcross.Left, alongAcross.Bottom, alongAcross.Right);
}

RECT thumbRect(HWND hwnd, const TrackState& s) {
    const int start = thumbOffset(hwnd, s, s.position);
    const int top = thumbStartAcross(hwnd, s);
    return toClient(hwnd, Rect(start, top, start + thumbAlong, top + s.thumbAcross));
}

// The position whose thumb starts at `offset` pixels along the bar, rounded to the nearest.
int positionAt(HWND hwnd, const TrackState& s, int offset) {
    const int pixels = span(hwnd);
    if (pixels <= 0) return s.minimum;
    const int range = s.maximum - s.minimum;
    const int moved = std::clamp(offset - inset, 0, pixels);
    // Adding half the divisor rounds to the nearest, which undoes the rounding down in
    // thumbOffset. Offset 94 gives moved = 86 and (86 * 100 * 2 + 173) / 346 = 50, where plain
    // division would give 49 and the thumb would slip back when grabbed.
    return s.minimum + static_cast<int>((static_cast<long long>(moved) * range * 2 + pixels) / (2 * pixels));
}

std::vector<int> allTickPositions(HWND hwnd, const TrackState& s) {
    std::vector<int> positions;
    if (styleOf(hwnd) & TBS_NOTICKS) return positions;
    positions.push_back(s.minimum);
    // A frequency of 0 or less would never reach the maximum, hence the check. The loop stops
    // short of the maximum, which is added on its own: 0..100 with a frequency of 30 gives 0, 30,
    // 60, 90 and 100.
    if ((styleOf(hwnd) & TBS_AUTOTICKS) && s.frequency > 0)
        for (int t = s.minimum + s.frequency; t < s.maximum; t += s.frequency) positions.push_back(t);
    for (int t : s.ticks) positions.push_back(t);
    positions.push_back(s.maximum);
    // Sorting must come first, since unique drops only neighbouring equals. A program's tick that
    // falls on an end or on an automatic mark is thus drawn and counted once.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// Draws from back to front: background, channel, selection, ticks, thumb, focus rectangle. The
// thumb must follow the channel and the selection because it covers them.
void paint(HWND hwnd, HDC dc, const TrackState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, parentBrush(hwnd, dc, WM_CTLCOLORSTATIC));
    const DWORD style = styleOf(hwnd);
    RECT channel = toClient(hwnd, channelAlongAcross(hwnd, s));
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    if ((style & TBS_ENABLESELRANGE) && s.selectionEnd > s.selectionStart) {
        const RECT c = channelAlongAcross(hwnd, s);
        // The band runs between the middles of the thumb at the two positions, so its ends line up
        // with the tick marks there.
        RECT band = toClient(hwnd, Rect(tickAt(hwnd, s, s.selectionStart), c.Top + 1, tickAt(hwnd, s, s.selectionEnd), c.Bottom - 1));
        fillWithSysColor(dc, band, COLOR_HIGHLIGHT);
    }
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ previous = SelectObject(dc, pen);
    const int top = thumbStartAcross(hwnd, s);
    for (int position : allTickPositions(hwnd, s)) {
        const int at = tickAt(hwnd, s, position);
        auto line = [&](int from, int to) {
            // The rectangle is one pixel wide along the bar, and LineTo leaves out its end point,
            // so each mark is exactly tickLength pixels long in either orientation.
            const RECT r = toClient(hwnd, Rect(at, from, at + 1, to));
            MoveToEx(dc, r.Left, r.Top, nullptr);
            LineTo(dc, verticalTrack(hwnd) ? r.Right : r.Left, verticalTrack(hwnd) ? r.Top : r.Bottom);
        };
        if (!(style & TBS_TOP) || (style & TBS_BOTH)) line(top + s.thumbAcross + 2, top + s.thumbAcross + 2 + tickLength);
        if ((style & TBS_TOP) || (style & TBS_BOTH)) line(top - 2 - tickLength, top - 2);
    }
    // The pen has to be out of the device context before it is deleted.
    SelectObject(dc, previous);
    DeleteObject(pen);
    if (!(style & TBS_NOTHUMB)) {
        RECT thumb = thumbRect(hwnd, s);
        fillWithSysColor(dc, thumb, COLOR_BTNFACE);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    if (s.focused) DrawFocusRect(dc, &client);
}

void reportTrack(HWND hwnd, WORD code, int position = 0) {
    notifyParentScroll(hwnd, verticalTrack(hwnd), code, position);
}

// Returns whether the position changed after clamping. WM_MOUSEMOVE uses this to report a drag
// only when it reaches another position, not for every pixel moved.
bool moveTo(HWND hwnd, TrackState& s, int position) {
    position = std::clamp(position, s.minimum, std::max(s.minimum, s.maximum));
    if (position == s.position) return false;
    s.position = position;
    repaint(hwnd);
    return true;
}

// One step by a key or a held page: the thumb moves, then the parent hears of it.
void step(HWND hwnd, TrackState& s, WORD code) {
    int target = s.position;
    switch (code) {
    case TB_LINEUP: target -= s.lineSize; break;
    case TB_LINEDOWN: target += s.lineSize; break;
    case TB_PAGEUP: target -= s.pageSize; break;
    case TB_PAGEDOWN: target += s.pageSize; break;
    case TB_TOP: target = s.minimum; break;
    case TB_BOTTOM: target = s.maximum; break;
    default: break;
    }
    // moveTo clamps, so a target past an end is allowed here: from 95 with a page of 20 and a
    // maximum of 100, the target 115 becomes 100.
    moveTo(hwnd, s, target);
    // The parent is told even if the thumb was already at its end. Its handler may destroy the
    // window and with it the state, so nothing may touch `s` after this call, and callers check
    // IsWindow before going on.
    reportTrack(hwnd, code, s.position);
}

// The macros keep the sign, which matters during a drag: with the mouse captured, coordinates left
// of or above the window are negative.
int alongOf(HWND hwnd, LPARAM lParam) { return verticalTrack(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam); }

void setRange(HWND hwnd, TrackState& s, int minimum, int maximum, bool redraw) {
    s.minimum = minimum;
    // A maximum below the minimum collapses the range to the minimum, which also meets
    // std::clamp's need for ordered bounds below.
    s.maximum = std::max(minimum, maximum);
    // Each range change resets the page to a fifth of the range, at least 1: 0..50 gives 10 and
    // 0..3 gives 1. A program that wants its own page size must set it after the range.
    s.pageSize = std::max(1, (s.maximum - s.minimum) / 5);
    s.position = std::clamp(s.position, s.minimum, s.maximum);
    if (redraw) repaint(hwnd);
}

} // namespace

LRESULT TrackBarWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TrackState* s = TrackStates::get(hwnd);
    // Messages that arrive before the state is attached or after its release get default handling;
    // past this line `s` is null only in WM_NCCREATE.
    if (!s && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        TrackStates::attach(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        TrackStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Claims the background as erased, because paint fills the whole client area itself; erasing
    // first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *s);
        return 0;
    }
    case WM_ENABLE:
    case WM_SIZE: repaint(hwnd); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        repaint(hwnd);
        return 0;
    // Keeps a dialog from taking the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        // Focus handlers run inside SetFocus and may destroy the window, so its existence is
        // checked and the state fetched again before use.
        if (!IsWindow(hwnd)) return 0;
        s = TrackStates::get(hwnd);
        SetCapture(hwnd);
        const int at = alongOf(hwnd, lParam);
        const RECT thumb = thumbRect(hwnd, *s);
        const int thumbStart = verticalTrack(hwnd) ? thumb.Top : thumb.Left;
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (thumb.Contains(point)) {
            s->dragging = true;
            // Remembering where the thumb was grabbed keeps it from jumping to the mouse. Grabbed
            // at 97 with its start at 94, the offset is 3, and a move to 120 asks for the position
            // whose thumb starts at 117.
            s->dragOffset = at - thumbStart;
            return 0;
        }
        // A press beside the thumb pages toward the press, and repeats while held.
        s->paging = true;
        s->pagePoint = point;
        s->pageCode = at < thumbStart ? TB_PAGEUP : TB_PAGEDOWN;
        step(hwnd, *s, s->pageCode);
        if (IsWindow(hwnd)) SetTimer(hwnd, repeatTimer, firstRepeat, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dragging && GetCapture() == hwnd) {
            if (moveTo(hwnd, *s, positionAt(hwnd, *s, alongOf(hwnd, lParam) - s->dragOffset)))
                reportTrack(hwnd, TB_THUMBTRACK, s->position);
        }
        return 0;
    case WM_TIMER:
        if (wParam == repeatTimer && s->paging) {
            // The thumb is measured anew on each tick because the last step moved it. The
            // direction test also ends paging when a large step has jumped over the pressed point;
            // without it the thumb would run on to the end of the range.
            const RECT thumb = thumbRect(hwnd, *s);
            const int thumbStart = verticalTrack(hwnd) ? thumb.Top : thumb.Left;
            const int at = verticalTrack(hwnd) ? s->pagePoint.Y : s->pagePoint.X;
            // Paging stops once the thumb has reached the mouse.
            if (!thumb.Contains(s->pagePoint) && ((s->pageCode == TB_PAGEUP) == (at < thumbStart))) step(hwnd, *s, s->pageCode);
            // Setting the same timer id again replaces the longer first delay with the repeat
            // interval. The timer goes on after the thumb arrives, until the release kills it.
            if (IsWindow(hwnd)) SetTimer(hwnd, repeatTimer, nextRepeat, nullptr);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        if (!s->dragging && !s->paging) return 0;
        const bool dragged = s->dragging;
        // The flags are cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into
        // this case; that nested message then finds nothing under way, and the parent hears of the
        // end once.
        s->dragging = false;
        s->paging = false;
        KillTimer(hwnd, repeatTimer);
        if (message == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        if (!IsWindow(hwnd)) return 0;
        // A drag reports its final position before TB_ENDTRACK, while paging reports only the
        // latter. The state is fetched again because the calls above can run other handlers.
        if (dragged) reportTrack(hwnd, TB_THUMBPOSITION, TrackStates::get(hwnd)->position);
        if (IsWindow(hwnd)) reportTrack(hwnd, TB_ENDTRACK);
        return 0;
    }
    case WM_KEYDOWN: {
        WORD code;
        switch (static_cast<int>(wParam)) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; break;
        case VK_PRIOR: code = TB_PAGEUP; break;
        case VK_NEXT: code = TB_PAGEDOWN; break;
        case VK_HOME: code = TB_TOP; break;
        case VK_END: code = TB_BOTTOM; break;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
        }
        step(hwnd, *s, code);
        return 0;
    }
    case WM_KEYUP:
        // A held key sends repeated WM_KEYDOWN messages, each one a step; the single release
        // closes the series for the parent.
        switch (static_cast<int>(wParam)) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: reportTrack(hwnd, TB_ENDTRACK); return 0;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
        }
    case TBM_GETPOS: return s->position;
    case TBM_SETPOS: {
        // Setting the position from the program sends the parent no scroll message, unlike keys
        // and the mouse. wParam only decides whether to repaint.
        const int position = std::clamp(static_cast<int>(lParam), s->minimum, s->maximum);
        s->position = position;
        if (wParam) repaint(hwnd);
        return 0;
    }
    case TBM_GETRANGEMIN: return s->minimum;
    case TBM_GETRANGEMAX: return s->maximum;
    // Both ends travel as signed 16-bit halves of lParam; limits beyond -32768..32767 need the two
    // separate messages below.
    case TBM_SETRANGE: setRange(hwnd, *s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam != 0); return 0;
    // A new minimum above the old maximum pulls the maximum up with it: 0..100 becomes 200..200,
    // and a following TBM_SETRANGEMAX of 300 gives 200..300.
    case TBM_SETRANGEMIN: setRange(hwnd, *s, static_cast<int>(lParam), s->maximum, wParam != 0); return 0;
    case TBM_SETRANGEMAX: setRange(hwnd, *s, s->minimum, static_cast<int>(lParam), wParam != 0); return 0;
    case TBM_SETTIC: {
        const int position = static_cast<int>(lParam);
        // A tick outside the current range is refused, while one already in the list counts as
        // success without being added twice.
        if (position < s->minimum || position > s->maximum) return FALSE;
        if (std::find(s->ticks.begin(), s->ticks.end(), position) == s->ticks.end()) {
            s->ticks.push_back(position);
            std::sort(s->ticks.begin(), s->ticks.end());
        }
        repaint(hwnd);
        return TRUE;
    }
    case TBM_CLEARTICS:
        s->ticks.clear();
        if (wParam) repaint(hwnd);
        return 0;
    case TBM_GETTIC: {
        // The ticks set by the program, without the first and last marks.
        const auto index = static_cast<std::size_t>(wParam);
        return index < s->ticks.size() ? s->ticks[index] : -1;
    }
    case TBM_GETTICPOS: {
        const auto index = static_cast<std::size_t>(wParam);
        return index < s->ticks.size() ? tickAt(hwnd, *s, s->ticks[index]) : -1;
    }
    // The pointer leads into the control's own vector: callers must not free it, and adding or
    // clearing ticks or destroying the window can invalidate it.
    case TBM_GETPTICS: return s->ticks.empty() ? 0 : reinterpret_cast<LRESULT>(s->ticks.data());
    // Counts the marks as drawn, ends and automatic ones included, so it can exceed the indices
    // TBM_GETTIC accepts. With 0..100, no automatic ticks and one set at 50 it returns 3, yet only
    // index 0 is valid there; TBS_NOTICKS gives 0.
    case TBM_GETNUMTICS: return static_cast<LRESULT>(allTickPositions(hwnd, *s).size());
    case TBM_SETTICFREQ:
        s->frequency = std::max(1, static_cast<int>(wParam));
        repaint(hwnd);
        return 0;
    case TBM_SETSEL:
        // The ends are stored as given, signed and unordered; paint shows a band only when the end
        // lies above the start.
        s->selectionStart = static_cast<short>(LOWORD(lParam));
        s->selectionEnd = static_cast<short>(HIWORD(lParam));
        if (wParam) repaint(hwnd);
        return 0;
    case TBM_SETSELSTART:
        s->selectionStart = static_cast<int>(lParam);
        if (wParam) repaint(hwnd);
        return 0;
    case TBM_SETSELEND:
        s->selectionEnd = static_cast<int>(lParam);
        if (wParam) repaint(hwnd);
        return 0;
    case TBM_GETSELSTART: return s->selectionStart;
    case TBM_GETSELEND: return s->selectionEnd;
    case TBM_CLEARSEL:
        s->selectionStart = s->selectionEnd = 0;
        if (wParam) repaint(hwnd);
        return 0;
    case TBM_SETPAGESIZE: {
        const int old = s->pageSize;
        s->pageSize = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETPAGESIZE: return s->pageSize;
    case TBM_SETLINESIZE: {
        const int old = s->lineSize;
        s->lineSize = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE: return s->lineSize;
    case TBM_GETTHUMBRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = thumbRect(hwnd, *s);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = channelAlongAcross(hwnd, *s);
        return 0;
    case TBM_SETTHUMBLENGTH:
        // Without TBS_FIXEDLENGTH the request leaves the length unchanged. The minimum of 1 keeps
        // the thumb rectangle from being empty.
        if (styleOf(hwnd) & TBS_FIXEDLENGTH) s->thumbAcross = std::max(1, static_cast<int>(wParam));
        repaint(hwnd);
        return 0;
    case TBM_GETTHUMBLENGTH: return s->thumbAcross;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
