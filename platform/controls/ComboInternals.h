#pragma once
// How a combo box and its list talk, inside platform/controls.
//
// Threads: the thread of the windows.

#include "platform/win/WinUser.h"

namespace controls {

// The list's choice is made (accepted) or abandoned: the combo box closes a dropped list.
void comboListFinished(HWND combo, bool accepted);
// The list lost the mouse capture to another window while dropped.
void comboListCaptureLost(HWND combo);
// The press that dropped the list was released outside it: the button comes up.
void comboListTrackingEnded(HWND combo);
// The list's current item.
int comboListSelection(HWND list);

} // namespace controls
