#pragma once
// The "combobox" class (simple, drop-down and drop-down-list combo boxes over a "ComboLBox"
// list); its numbers are in platform/win/WinCtrls.h.
//
// Threads: the thread of the window.

#include "platform/win/WinUser.h"

namespace controls {

constexpr const char* WC_COMBOBOX = "ComboBox";
LRESULT ComboBoxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls
