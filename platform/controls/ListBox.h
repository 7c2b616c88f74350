#pragma once
// The "listbox" class and "ComboLBox", the list of a combo box (its own window: a top-level
// popup for a drop-down combo box, a child for a simple one); their numbers are in
// platform/win/WinCtrls.h.
//
// Threads: the thread of the window.

#include "platform/win/WinUser.h"

namespace controls {

constexpr const char* WC_LISTBOX = "ListBox";
constexpr const char* WC_COMBOLBOX = "ComboLBox";
LRESULT ListBoxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls
