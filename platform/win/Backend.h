#pragma once
// The seam between the window manager and the device that shows its windows. The window manager
// stays the authority on windows, geometry, z-order and pixels; a backend mirrors top-level
// windows onto a display and feeds the display's input back through Input.h. The headless
// backend shows nothing: the composed screen (Screen.h) is the only picture, and the damage a
// display would be sent is recorded for tests (Damage.h).
//
// Threads: the window manager calls the notifications on the thread of the window concerned;
// pumpEvents and wakeOnEvents on any thread that runs a message loop (a backend serves only its
// user-interface thread and ignores the others). installBackend only while no other thread uses
// windows (start of the program, tests).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinUser.h"

namespace win {

struct Window;
struct ThreadQueue;

// An icon of the desktop's notification area as the shell hands it to the backend.
struct NotifyIconView {
    HWND owner = nullptr;      // receives the callback message: wParam the id, lParam the mouse message
    UINT id = 0;
    UINT callbackMessage = 0;  // 0: the owner is told nothing
    bool iconChanged = false;  // whether `icon` replaces the one shown
    HICON icon = nullptr;      // the backend keeps a copy of its own
    std::string tip;           // UTF-8; shown while the pointer rests on the icon, when not empty
};

class Backend {
public:
    virtual ~Backend() = default;

    // Shown, hidden, moved, resized, restacked or reshaped; called for every window, top-level
    // or not, after the window manager has applied the change.
    virtual void windowChanged(Window*) {}
    // Its title, its icons, whether it is enabled or its owner changed: what window lists show of
    // it and of the windows of its family (an owner's icon stands for theirs; a disabled owner
    // waits for the windows it owns). Called for every window, on the thread that changed it.
    virtual void windowListingChanged(Window*) {}
    // The window is being destroyed; its handle is still valid.
    virtual void windowDestroyed(Window*) {}
    // Pixels of the window's backing store changed (a device context on it was released). The
    // backend presents them at its next pump, so that a burst of painting is shown once.
    virtual void surfaceChanged(Window*) {}
    virtual void cursorChanged(HCURSOR) {}
    // The window system made the top-level `window` its active window; `askedFor` when it did so
    // handling the operator's input (handlingOperatorInput). A display that keeps its own focus
    // is asked to give the window the keyboard when the operator asked for it, never otherwise.
    virtual void windowActivated(Window* /*window*/, bool /*askedFor*/) {}
    // Whether the display's keyboard focus is with the family of the top-level window `hwnd`
    // (its owners and the windows they own), or with nobody: only then does the window's caption
    // look active. Without a display the program's activation is the only one.
    virtual bool focusWithFamilyOf(HWND /*hwnd*/) { return true; }
    // Presents what changed and turns waiting device events into input and window messages.
    // Without a display, what changed is taken and recorded as presented (Damage.h).
    virtual void pumpEvents();
    // The calling thread is about to block on `queue`: the backend wakes it (wakeRequested) as
    // soon as device events arrive.
    virtual void wakeOnEvents(ThreadQueue&) {}
    // The program put text on its clipboard: the backend offers it to the display's other
    // programs (any thread).
    virtual void clipboardTextSet(const std::string&) {}
    // Text that another program of the display holds on its clipboard; false when there is none
    // or the program itself owns the clipboard (any thread).
    virtual bool clipboardTextOfOthers(std::string&) { return false; }
    // Sounds the display's bell (MessageBeep).
    virtual void beep() {}
    // Whether windows are shown to a person (a display), not only kept in memory.
    virtual bool presentsWindows() const { return false; }
    // Where other programs on the display show their minimised windows (their bars, where no
    // window manager keeps icons), which this program's minimised windows leave free. Empty
    // where a window manager keeps the icons, or no other program shows one.
    virtual std::vector<RECT> othersMinimizedPlaces() { return {}; }
    // An icon of the notification area was added or changed (any thread). A backend whose
    // display has a notification area shows it there and turns the mouse on it into the
    // callback message; otherwise the icon is only kept by the shell.
    virtual void notifyIconChanged(const NotifyIconView&) {}
    virtual void notifyIconRemoved(HWND /*owner*/, UINT /*id*/) {}
    // Whether a person can see the icon and click it: a display's tray has docked it. A backend
    // without a display keeps every icon in its own area, where tests reach it.
    virtual bool notifyIconShown(HWND /*owner*/, UINT /*id*/) { return true; }
    // Where the display shows the icon, in screen coordinates; false when it shows it nowhere a
    // balloon could point at (no tray), and the shell puts balloons in the corner of the work
    // area.
    virtual bool notifyIconPlace(HWND /*owner*/, UINT /*id*/, RECT& /*place*/) { return false; }
};

// The backend in force. Chosen on first use: QUAYMOR_BACKEND=headless or x11; without it, x11
// when DISPLAY is set. An X11 backend that cannot reach its display falls back to headless, after
// a sentence on standard error with the display's name and the reason.
Backend& backend();
// Replaces the backend in force and returns the previous one (tests, embedding programs).
std::unique_ptr<Backend> installBackend(std::unique_ptr<Backend> replacement);

// The shell's hook for a notification area that appears on the display, for the first time or
// after its host restarted: the new area holds none of the icons of the old one, so the shell
// forgets them. The backend runs the hook on its user-interface thread, then broadcasts the
// registered "TaskbarCreated" message to the top-level windows, on which programs add their icons
// again.
void setNotifyAreaAppearedHook(std::function<void()> hook);
void notifyAreaAppeared();
// The shell's hook for the display's notification area going away (its host ended): the shell
// keeps the icons for the next one and tells their owners that nobody can see them now. The
// backend runs it on its user-interface thread.
void setNotifyAreaGoneHook(std::function<void()> hook);
void notifyAreaGone();

// The X11 backend on `displayName` (nullptr: DISPLAY); null when the display cannot be opened,
// with why in `whyNot`, in words for a person ("the display has no screen 5", "Connection
// refused").
std::unique_ptr<Backend> createX11Backend(const char* displayName, std::string* whyNot = nullptr);

} // namespace win
