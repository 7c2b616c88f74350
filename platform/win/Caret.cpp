// The caret: one per thread, an inverted rectangle in its window's client area. It blinks on a
// thread timer of the platform clock; painting (BeginPaint to EndPaint) takes it away and puts it
// back, so that a window's own drawing never leaves half a caret behind.

#include <algorithm>

#include "platform/win/Caret.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

struct Caret {
    HWND owner = nullptr;
    int width = 1;
    int height = 1;
    POINT position{0, 0};
    // ShowCaret and HideCaret nest: the caret shows while this is 0.
    int hideLevel = 1;
    bool drawn = false;
    UINT_PTR timer = 0;
    // Painting of the owner is under way; the caret comes back at its end.
    int paintLevel = 0;
};

thread_local Caret caret;
UINT blinkTime = 530;

void invert() {
    if (!IsWindow(caret.owner)) return;
    HDC dc = GetDC(caret.owner);
    RECT r = Rect(caret.position.X, caret.position.Y, caret.position.X + caret.width, caret.position.Y + caret.height);
    InvertRect(dc, &r);
    ReleaseDC(caret.owner, dc);
}

void draw(bool on) {
    if (caret.drawn == on) return;
    invert();
    caret.drawn = on;
}

bool shouldShow() { return caret.owner && caret.hideLevel == 0 && caret.paintLevel == 0; }

void blink(HWND, UINT, UINT_PTR, DWORD) {
    if (shouldShow()) draw(!caret.drawn);
}

void restartBlink() {
    if (caret.timer) KillTimer(nullptr, caret.timer);
    caret.timer = 0;
    if (caret.owner && caret.hideLevel == 0 && blinkTime != INFINITE) caret.timer = SetTimer(nullptr, 0, blinkTime, blink);
}

} // namespace

void caretBeforePaint(HWND hwnd) {
    if (hwnd != caret.owner) return;
    ++caret.paintLevel;
    draw(false);
}

void caretAfterPaint(HWND hwnd) {
    if (hwnd != caret.owner || caret.paintLevel == 0) return;
    if (--caret.paintLevel == 0 && shouldShow()) draw(true);
}

void caretWindowGone(HWND hwnd) {
    if (hwnd != caret.owner) return;
    caret.drawn = false;
    DestroyCaret();
}

} // namespace win

using namespace win;

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (!IsWindow(hwnd)) return FALSE;
    DestroyCaret();
    caret.owner = hwnd;
    caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    caret.position = POINT{0, 0};
    caret.hideLevel = 1;
    caret.drawn = false;
    caret.paintLevel = 0;
    return TRUE;
}

BOOL DestroyCaret() {
    if (!caret.owner) return FALSE;
    draw(false);
    if (caret.timer) KillTimer(nullptr, caret.timer);
    caret = Caret();
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (!caret.owner || (hwnd && hwnd != caret.owner)) return FALSE;
    if (caret.hideLevel == 0) return FALSE;
    if (--caret.hideLevel == 0) {
        if (shouldShow()) draw(true);
        restartBlink();
    }
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (!caret.owner || (hwnd && hwnd != caret.owner)) return FALSE;
    if (caret.hideLevel++ == 0) {
        draw(false);
        restartBlink();
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!caret.owner) return FALSE;
    if (caret.position == POINT{x, y}) return TRUE;
    const bool wasDrawn = caret.drawn;
    draw(false);
    caret.position = POINT{x, y};
    // A moved caret shows at once and starts a new blink.
    if (wasDrawn || shouldShow()) {
        if (shouldShow()) draw(true);
        restartBlink();
    }
    return TRUE;
}

BOOL GetCaretPos(POINT* point) {
    if (!point || !caret.owner) return FALSE;
    *point = caret.position;
    return TRUE;
}

UINT GetCaretBlinkTime() { return blinkTime; }

BOOL SetCaretBlinkTime(UINT milliseconds) {
    blinkTime = milliseconds;
    restartBlink();
    return TRUE;
}
