#pragma once
// The "edit" class (single-line and multi-line text); its numbers are in platform/win/WinCtrls.h.
//
// Threads: the thread of the window.

#include "platform/win/WinUser.h"

namespace controls {

constexpr const char* WC_EDIT = "Edit";
LRESULT EditWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls
