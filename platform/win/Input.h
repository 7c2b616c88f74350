#pragma once
// Input as the devices report it. A backend (the X11 presentation, or a test through the headless
// backend) calls these; the window manager routes each event by capture, hit test, region and
// z-order, activates on clicks, and posts the messages to the queue of the window's thread.
//
// Threads: call on the user-interface thread (hit tests and activation are sent from it).

#include <string>

#include "platform/win/WinUser.h"

namespace win {

enum class MouseButton { Left, Right, Middle };

void injectMouseMove(POINT screen);
void injectMouseButton(MouseButton button, bool down, POINT screen);
void injectMouseWheel(int delta, POINT screen);
// A key pressed or released. `scanCode` is the device's own code of the key (0 when it has
// none); `text`, given with a press, is what the device's keyboard layout made of it, in UTF-8,
// which TranslateMessage turns into WM_CHAR (a key without it types as on a US keyboard).
void injectKey(int virtualKey, bool down, UINT scanCode = 0, const std::string* text = nullptr);

// The window under a screen point as mouse routing chooses it (capture aside), and its hit code;
// sends WM_NCHITTEST and passes HTTRANSPARENT windows by.
HWND routeTarget(POINT screen, LRESULT* hitCode);

// Deactivates the application, as when another program's window takes the foreground.
void deactivateApplication();

} // namespace win
