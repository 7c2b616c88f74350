// The up-down control: two arrow buttons that step a position within a range. Each step asks
// the parent first (UDN_DELTAPOS, which may refuse it), then sets the position, writes it into
// the buddy window when asked to (UDS_SETBUDDYINT) and tells the parent with WM_VSCROLL
// (WM_HSCROLL for UDS_HORZ) and SB_THUMBPOSITION. A button held down repeats: after 400 ms,
// then every 100 ms, with the accelerations of UDM_SETACCEL.

#include "platform/controls/ComCtlClasses.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/controls/ComCtlSupport.h"
#include "platform/controls/NativeClasses.h"
#include "platform/rtl/Clock.h"

namespace controls {

namespace {

// One instance belongs to each control window, attached at WM_NCCREATE and released at
// WM_NCDESTROY. The default range runs downward, so on a fresh vertical control the up arrow
// lowers the position from 100 toward 0.
struct UpDown {
    // The range as given: the first arrow steps toward `upper`, which may lie below `lower`.
    int lower = 100;
    int upper = 0;
    int position = 0;
    HWND buddy = nullptr;
    int base = 10;
    // Holds at least one entry, since UDM_SETACCEL refuses an empty table. The default steps by 1
    // from the start.
    std::vector<UDACCEL> accelerations{UDACCEL{0, 1}};
    int pressed = 0;  // 0 none, 1 the first button (up or left), 2 the second
    // Goes false while the pointer is dragged off the held button. The press stays alive, but
    // painting and repeating pause until the pointer returns.
    bool pressedInside = false;
    int hot = 0;
    // Tick count at the press, from which the acceleration time is measured. Dragging off the
    // button and back does not reset it.
    DWORD repeatStarted = 0;
};

using UpDownStates = NativeState<UpDown>;

bool horizontal(HWND hwnd) { return (styleOf(hwnd) & UDS_HORZ) != 0; }

// The first button takes the upper (left) half, the second the lower (right) half; an odd size
// gives the middle row (column) to both.
RECT buttonRect(HWND hwnd, int button) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int w = client.Width(), h = client.Height();
    // With a width of 17 the first button spans 0 to 9 and the second 8 to 17, so they share
    // column 8. buttonAt tests the first button first and gives it that column.
    if (horizontal(hwnd)) return button == 1 ? Rect(0, 0, w / 2 + w % 2, h) : Rect(w / 2, 0, w, h);
    return button == 1 ? Rect(0, 0, w, h / 2 + h % 2) : Rect(0, h / 2, w, h);
}

int buttonAt(HWND hwnd, POINT p) {
    if (buttonRect(hwnd, 1).Contains(p)) return 1;
    if (buttonRect(hwnd, 2).Contains(p)) return 2;
    return 0;
}

// Hexadecimal shows only the low 16 bits, so -1 becomes 0xFFFF. Decimal groups the bare digits
// from the right, 1234567 becoming 1234,567 and then 1,234,567. The sign is added last, otherwise
// -123 would be grouped as -,123.
std::string formatted(HWND hwnd, const UpDown& state) {
    if (state.base == 16) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(state.position) & 0xFFFFu);
        return text;
    }
    std::string digits = std::to_string(std::abs(state.position));
    if (!(styleOf(hwnd) & UDS_NOTHOUSANDS))
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return (state.position < 0 ? "-" : "") + digits;
}

void updateBuddy(HWND hwnd, UpDown& state) {
    if (state.buddy && (styleOf(hwnd) & UDS_SETBUDDYINT)) SetWindowText(state.buddy, formatted(hwnd, state).c_str());
}

// The buddy's text read back as a number; false when it is not one.
bool readBuddy(HWND hwnd, UpDown& state) {
    // With no buddy to read, the stored position is the answer, so this counts as success.
    if (!state.buddy || !(styleOf(hwnd) & UDS_SETBUDDYINT)) return true;
    std::string text = GetWindowTextString(state.buddy);
    // Drops the separators that formatted() inserts, because strtol would stop at the first comma.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, state.base == 16 ? 16 : 10);
    // Trailing characters make the whole text invalid, so "12a" leaves the stored position as it
    // was.
    if (!end || *end != '\0') return false;
    state.position = static_cast<int>(value);
    return true;
}

int clampToRange(const UpDown& state, int value) {
    return std::clamp(value, std::min(state.lower, state.upper), std::max(state.lower, state.upper));
}

// The step of the acceleration table that applies `elapsed` milliseconds into a repeat.
int currentIncrement(const UpDown& state, DWORD elapsed) {
    // The last entry whose time has passed wins, so the table must be in ascending order of nSec.
    // With entries {0,1}, {2,5} and {5,20}, 3000 ms gives 5. If no entry applies yet, the step is
    // 1.
    int increment = 1;
    for (const UDACCEL& step : state.accelerations)
        if (elapsed >= step.nSec * 1000u) increment = static_cast<int>(step.nInc);
    return increment;
}

void step(HWND hwnd, UpDown& state, int button) {
    // Picks up a number typed into the buddy since the last step. The result is ignored on
    // purpose: with unreadable text the step starts from the last known position.
    readBuddy(hwnd, state);
    // Gives 1 for the up button of a vertical control and for the right button of a horizontal
    // one, which both move toward `upper`. The next line turns that into a sign: with lower 100
    // and upper 0, up gives -1.
    const int direction = (button == 1) != horizontal(hwnd) ? 1 : -1;
    const int towardUpper = state.upper >= state.lower ? 1 : -1;
    // A step without a held button, as from the keyboard, counts as 0 ms and does not accelerate.
    // The unsigned subtraction stays correct when the tick count wraps around.
    const int increment = currentIncrement(state, state.pressed ? GetTickCount() - state.repeatStarted : 0);
    NMUPDOWN change;
    change.iPos = state.position;
    change.iDelta = direction * towardUpper * increment;
    if (notifyParent(hwnd, change.hdr, UDN_DELTAPOS) != 0) return;
    // iDelta is read again after the notification, so a parent that changes it changes the step.
    int target = state.position + change.iDelta;
    const int low = std::min(state.lower, state.upper), high = std::max(state.lower, state.upper);
    if (target < low || target > high) {
        // Wrapping lands on the opposite end and drops the excess: in 0 to 100, 98 plus 5 gives 0,
        // not 2. Without UDS_WRAP a typed 500 ends at 100 after one step.
        if (styleOf(hwnd) & UDS_WRAP) target = target < low ? high : low;
        else target = clampToRange(state, target);
    }
    // At the end of the range nothing changes, so neither the buddy nor WM_VSCROLL is touched,
    // though the parent has already received UDN_DELTAPOS.
    if (target == state.position) return;
    state.position = target;
    updateBuddy(hwnd, state);
    const UINT message = horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL;
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(static_cast<short>(state.position))),
                    reinterpret_cast<LPARAM>(hwnd));
}

void paint(HWND hwnd, HDC dc, const UpDown& state) {
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    for (int button : {1, 2}) {
        RECT r = buttonRect(hwnd, button);
        UINT kind = horizontal(hwnd) ? (button == 1 ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT)
                                     : (button == 1 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        if (state.pressed == button && state.pressedInside) kind |= DFCS_PUSHED;
        if (!enabled) kind |= DFCS_INACTIVE;
        DrawFrameControl(dc, &r, DFC_SCROLL, kind);
    }
}

// UDS_ALIGNRIGHT and UDS_ALIGNLEFT put the control beside the buddy, inside its old width.
void alignWithBuddy(HWND hwnd, HWND buddy) {
    const DWORD style = styleOf(hwnd);
    if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    RECT own, other;
    GetWindowRect(hwnd, &own);
    GetWindowRect(buddy, &other);
    HWND parent = GetParent(buddy);
    POINT topLeft = other.TopLeft();
    // GetWindowRect gives screen coordinates, while SetWindowPos places a child relative to its
    // parent.
    if (parent) ScreenToClient(parent, &topLeft);
    // A control created without a width takes that of a vertical scroll bar.
    const int width = own.Width() > 0 ? own.Width() : GetSystemMetrics(SM_CXVSCROLL);
    const int buddyWidth = std::max(0, other.Width() - width);
    const int x = (style & UDS_ALIGNRIGHT) ? topLeft.X + buddyWidth : topLeft.X;
    // The two windows together fill the buddy's old rectangle. For a buddy 100 wide at x 10 and a
    // control 16 wide, right alignment leaves the buddy 84 wide at 10 and puts the control at 94;
    // left alignment puts the control at 10 and the buddy at 26. With both styles set, right wins.
    SetWindowPos(buddy, nullptr, (style & UDS_ALIGNRIGHT) ? topLeft.X : topLeft.X + width, topLeft.Y, buddyWidth,
                 other.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, x, topLeft.Y, width, other.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

LRESULT UpDownWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UpDown* state = UpDownStates::get(hwnd);
    if (message == WM_NCCREATE) state = UpDownStates::attach(hwnd);
    // Messages that arrive before the state is attached or after it is released get default
    // handling, so the cases below can rely on a non-null state.
    if (!state) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // UDS_AUTOBUDDY takes the window before this one in the z-order.
        if (styleOf(hwnd) & UDS_AUTOBUDDY) {
            state->buddy = GetWindow(hwnd, GW_HWNDNEXT);
            alignWithBuddy(hwnd, state->buddy);
            updateBuddy(hwnd, *state);
        }
        return 0;
    case WM_NCDESTROY: UpDownStates::release(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case UDM_SETRANGE:
        // The low word is the upper limit and the high word the lower one. Going through short
        // keeps the sign, so 0xFFFF means -1.
        state->upper = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        state->lower = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        state->position = clampToRange(*state, state->position);
        return 0;
    case UDM_GETRANGE:
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(state->upper), static_cast<WORD>(state->lower)));
    case UDM_SETRANGE32:
        state->lower = static_cast<int>(wParam);
        state->upper = static_cast<int>(lParam);
        state->position = clampToRange(*state, state->position);
        return 0;
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = state->lower;
        if (lParam) *reinterpret_cast<int*>(lParam) = state->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = state->position;
        const int wanted = message == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)))
                                                 : static_cast<int>(lParam);
        // A position set by message is clamped, never wrapped, and the parent gets no scroll
        // message for it.
        state->position = clampToRange(*state, wanted);
        updateBuddy(hwnd, *state);
        return old;
    }
    case UDM_GETPOS: {
        const bool valid = readBuddy(hwnd, *state);
        // The high word is 1 when the buddy's text could not be read; the low word then holds the
        // last known position.
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(state->position), valid ? 0 : 1));
    }
    case UDM_GETPOS32: {
        const bool valid = readBuddy(hwnd, *state);
        // The flag reports an error, so it is the inverse of readBuddy's result.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = valid ? FALSE : TRUE;
        return state->position;
    }
    case UDM_SETBUDDY: {
        const HWND old = state->buddy;
        // A null handle detaches the buddy; the two calls below then do nothing.
        state->buddy = reinterpret_cast<HWND>(wParam);
        alignWithBuddy(hwnd, state->buddy);
        updateBuddy(hwnd, *state);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(state->buddy);
    case UDM_SETACCEL: {
        const auto* table = reinterpret_cast<const UDACCEL*>(lParam);
        if (!table || wParam == 0) return FALSE;
        state->accelerations.assign(table, table + wParam);
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto* table = reinterpret_cast<UDACCEL*>(lParam);
        const std::size_t count = std::min<std::size_t>(wParam, state->accelerations.size());
        for (std::size_t i = 0; table && i < count; ++i) table[i] = state->accelerations[i];
        // Returns the full table size, not the number copied, so a caller can pass no table to
        // learn how much room it needs.
        return static_cast<LRESULT>(state->accelerations.size());
    }
    case UDM_SETBASE: {
        // Since 0 is not a valid base, returning it tells the caller that the old base was kept.
        if (wParam != 10 && wParam != 16) return 0;
        const int old = state->base;
        state->base = static_cast<int>(wParam);
        updateBuddy(hwnd, *state);
        return old;
    }
    case UDM_GETBASE: return state->base;
    case WM_LBUTTONDOWN:
    // A fast second click can arrive as a double click and has to step like any other press.
    case WM_LBUTTONDBLCLK: {
        const int button = buttonAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (!button || !IsWindowEnabled(hwnd)) return 0;
        // Capture keeps mouse messages coming when the pointer leaves the control, which
        // WM_MOUSEMOVE needs to track pressedInside and the release needs to end the press.
        SetCapture(hwnd);
        state->pressed = button;
        state->pressedInside = true;
        state->repeatStarted = GetTickCount();
        repaintNow(hwnd);
        step(hwnd, *state, button);
        SetTimer(hwnd, repeatTimer, firstRepeat, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!state->pressed) return 0;
        const bool inside = buttonAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == state->pressed;
        if (inside != state->pressedInside) {
            state->pressedInside = inside;
            repaintNow(hwnd);
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam != repeatTimer) return 0;
        // Setting the same timer id again replaces the timer, which turns the long first delay
        // into the short repeat interval.
        SetTimer(hwnd, repeatTimer, nextRepeat, nullptr);
        if (state->pressed && state->pressedInside) step(hwnd, *state, state->pressed);
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (!state->pressed) return 0;
        KillTimer(hwnd, repeatTimer);
        // Must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this
        // case. The check at the top then stops that nested call, so the parent gets SB_ENDSCROLL
        // once.
        state->pressed = 0;
        if (message == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        repaintNow(hwnd);
        if (HWND parent = GetParent(hwnd))
            SendMessage(parent, horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL,
                        MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(static_cast<short>(state->position))),
                        reinterpret_cast<LPARAM>(hwnd));
        return 0;
    case WM_KEYDOWN:
        if (!(styleOf(hwnd) & UDS_ARROWKEYS)) return 0;
        // Keys go through the same step as the buttons: right is the second button and up the
        // first, so both move toward `upper`.
        if (wParam == static_cast<WPARAM>(horizontal(hwnd) ? VK_RIGHT : VK_UP)) step(hwnd, *state, horizontal(hwnd) ? 2 : 1);
        else if (wParam == static_cast<WPARAM>(horizontal(hwnd) ? VK_LEFT : VK_DOWN)) step(hwnd, *state, horizontal(hwnd) ? 1 : 2);
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *state);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
