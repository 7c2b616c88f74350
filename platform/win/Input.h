#pragma once
// Input as the devices report it. A backend (the X11 presentation, or a test through the headless
// backend) calls these; the window manager routes each event by capture, hit test, region and
// z-order, activates on clicks, and posts the messages to the queue of the window's thread.
// GetAsyncKeyState follows the keys and buttons as they come; GetKeyState, the thread's key state,
// as its key and button messages are taken from its queue: a handler reads the keys of its own
// message's moment, however many came after it.
//
// Threads: call on the user-interface thread (hit tests and activation are sent from it).

#include <string>

#include "platform/win/WinUser.h"

namespace win {

enum class MouseButton { Left, Right, Middle };

void injectMouseMove(POINT screen);
void injectMouseButton(MouseButton button, bool down, POINT screen);
void injectMouseWheel(int delta, POINT screen);

// The modifier keys that a device reports held as a key event comes (a display tells them with
// each event). They count over the presses and releases seen so far: a release made while another
// program had the keyboard never comes here.
struct HeldModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// A key pressed or released. `scanCode` is the device's own code of the key (0 when it has
// none); `text`, given with a press, is what the device's keyboard layout made of it, in UTF-8,
// which TranslateMessage turns into WM_CHAR (a key without it types as on a US keyboard);
// `held`, when the device tells it, the modifiers held as the key comes (before the key itself).
void injectKey(int virtualKey, bool down, UINT scanCode = 0, const std::string* text = nullptr,
               const HeldModifiers* held = nullptr);

// Forgets the keys held down: another program has the keyboard now (our windows lost the focus,
// or it grabbed the keyboard) and gets their releases. Mouse buttons and the toggled state of
// the lock keys stay.
void forgetHeldKeys();

// The window under a screen point as mouse routing chooses it (capture aside), and its hit code;
// sends WM_NCHITTEST and passes HTTRANSPARENT windows by.
HWND routeTarget(POINT screen, LRESULT* hitCode);

// Deactivates the application, as when another program's window takes the foreground; the keys
// held down are forgotten.
void deactivateApplication();

// The display's window manager activates `hwnd` (a click on it, a switch of programs). A window
// disabled under a modal window passes the activation on to that enabled window, which comes to
// the front, as a click on the disabled window does. The active window's caption is drawn as the
// display's focus now tells. Returns the window that took the activation.
HWND activateFromDisplay(HWND hwnd);

// Whether the calling thread handles the operator's input: a key or a button that it took from
// its queue, or a message posted while it handled one (the command a menu posts for the item
// chosen), until it takes another message or waits for one. What it shows or activates
// meanwhile the operator asked for; what it shows in a timer, on another thread's message or
// send, the program shows by itself.
bool handlingOperatorInput();

// The mouse on a notification-area icon, posted to the icon's owner as its callback message
// (wParam the icon's id, lParam the mouse message): a button is the operator's input.
void postNotifyIconMouse(HWND owner, UINT callbackMessage, UINT id, UINT mouseMessage);

} // namespace win
