#pragma once
// The window system's side of the caret (the functions are in WinCtrls.h): painting takes the
// caret out of its window and puts it back, and a destroyed window loses it. Internal to
// platform/win.
//
// Threads: the thread of the window.

#include "platform/win/WinUser.h"

namespace win {

void caretBeforePaint(HWND hwnd);
void caretAfterPaint(HWND hwnd);
void caretWindowGone(HWND hwnd);

} // namespace win
