#pragma once
// The "static" class (text, icon, picture, rectangle, frame, etched line and owner-drawn statics);
// its numbers are in platform/win/WinCtrls.h.
//
// Threads: the thread of the window.

#include "platform/win/WinUser.h"

namespace controls {

constexpr const char* WC_STATIC = "Static";
LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls
