#pragma once
// Work handed to the thread that owns a window, for services that keep windows of their own on a
// program's user-interface thread while the program may call them from any thread.
//
// Threads: any thread.

#include <functional>

#include "platform/win/WinUser.h"

namespace win {

// Runs `call` on the thread of `hwnd`: at once when the caller is that thread; otherwise the next
// time that thread serves the messages sent to it (in GetMessage, PeekMessage, a modal loop or a
// SendMessage of its own), after the sends and calls handed over before it. Does not wait. False
// when the window is gone or its thread has ended; the call is then dropped.
bool callOnWindowThread(HWND hwnd, std::function<void()> call);

} // namespace win
