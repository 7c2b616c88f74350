#pragma once
// The "scrollbar" class (horizontal and vertical bars, size grips); its numbers are in
// platform/win/WinCtrls.h.
//
// Threads: the thread of the window.

#include "platform/win/WinUser.h"

namespace controls {

constexpr const char* WC_SCROLLBAR = "ScrollBar";
LRESULT ScrollBarWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls
