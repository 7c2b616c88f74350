#pragma once
// Where a person clicks on the program's windows, in window coordinates (the frame included) of
// the control's top-level window. The points are taken from the same windows built in the test's
// own process on the headless window system: the layout is the program's own, so they follow it.

#include "platform/vcl/Forms.h"

namespace program_test {

// The middle of `control`.
inline TPoint middleInWindow(TControl* control, TCustomForm* form) {
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const TPoint screen = control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    return TPoint(screen.X - window.Left, screen.Y - window.Top);
}

// A point of the form's caption row whose hit test answers `hitCode` (a caption button, or the
// caption itself); (-1, -1) when there is none.
inline TPoint captionPoint(TCustomForm* form, LRESULT hitCode) {
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const int y = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = window.Right - window.Left - 1; x >= 0; --x) {
        const LPARAM at = MAKELPARAM(static_cast<WORD>(window.Left + x), static_cast<WORD>(window.Top + y));
        if (SendMessage(form->Handle(), WM_NCHITTEST, 0, at) == hitCode) return TPoint(x, y);
    }
    return TPoint(-1, -1);
}

} // namespace program_test
