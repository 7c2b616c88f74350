#pragma once
// What the X11 backend tells beyond the Backend seam: the X window that shows a top-level
// window or a notification-area icon, for programs and tests that talk to the X server
// themselves. No X headers here.
//
// Threads: any thread; the answer may be stale once the window changes.

#include "platform/win/WinUser.h"

namespace win {

// The X window id showing `hwnd` through the X11 backend in force; 0 when there is none.
unsigned long x11WindowOf(HWND hwnd);
// The X window showing the notification-area icon `id` of `owner` in the display's system tray;
// 0 until the tray has docked and shown it.
unsigned long x11NotifyIconWindowOf(HWND owner, UINT id);
// The X window showing the tip of the notification-area icon under the pointer; 0 while none is
// shown.
unsigned long x11NotifyIconTipWindow();

} // namespace win
