#pragma once
// The "button" class (push buttons, check boxes, radio buttons, group boxes, owner-drawn
// buttons); its numbers are in platform/win/WinCtrls.h.
//
// Threads: the thread of the window.

#include "platform/win/WinUser.h"

namespace controls {

constexpr const char* WC_BUTTON = "Button";
LRESULT ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls
