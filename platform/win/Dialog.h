#pragma once
// The dialog class's record, registered by the window system when it starts (the dialog
// functions themselves are in WinCtrls.h). Internal to platform/win.

#include "platform/win/WindowManager.h"

namespace win {

WindowClass dialogClassRecord();

} // namespace win
