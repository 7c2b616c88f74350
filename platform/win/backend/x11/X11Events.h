#pragma once
// Turning the X server's events into what the window system is told: each event of ours reduced
// to an Incoming (input, a window moved, iconified or closed by the window manager, the focus
// come or gone, the tray's mouse), while what the server tells of our windows, their frames, the
// root's stacking, the focus and the window manager is followed at once. Acting on the Incoming
// (window messages, focus requests, raises) is the backend's, after the display lock is let go,
// since it sends window messages that may come back into the backend.
//
// Threads: under the backend's display lock, on the user-interface thread.

#include <array>
#include <deque>
#include <set>
#include <string>

#include "platform/win/Input.h"
#include "platform/win/WinUser.h"
#include "platform/win/backend/x11/X11Focus.h"
#include "platform/win/backend/x11/X11Keyboard.h"
#include "platform/win/backend/x11/X11MenuGrab.h"
#include "platform/win/backend/x11/X11Restacker.h"
#include "platform/win/backend/x11/X11ServerTime.h"
#include "platform/win/backend/x11/X11Stacking.h"
#include "platform/win/backend/x11/X11Tray.h"
#include "platform/win/backend/x11/X11WindowManager.h"
#include "platform/win/backend/x11/X11Windows.h"

namespace win {

// Event kinds of our own beside the server's.
enum : int {
    // The mouse on a notification-area icon; a system tray that appeared or went away.
    trayMouseEvent = LASTEvent + 1,
    trayAppearedEvent,
    trayGoneEvent,
    // A window that the display's window manager iconified or brought back.
    iconifiedEvent,
    deiconifiedEvent,
    // A compositing manager came or went; the window manager changed a window's _NET_WM_STATE.
    compositorChangedEvent,
    managerStateEvent,
    // The window manager raised the frame of one of our windows above other windows.
    managerRaisedEvent,
    // The server's time, asked for a request that needs one (X11ServerTime).
    timeStampEvent,
    // Another program's window became the window manager's active one.
    othersActiveEvent,
    // The window manager keeps the focus with none of our windows shown to take it back.
    holdLapsedEvent,
    // A window manager came, went or changed; it framed a window of ours.
    managerChangedEvent,
    framedEvent,
    // Another program (a task tool, the window manager on its behalf) mapped a window of ours
    // that the program keeps off the screen.
    mappedByAnotherEvent,
};

// One X event reduced to what the window system needs.
struct Incoming {
    int type = 0;
    HWND hwnd = nullptr;
    Time time = 0;  // the server's time of the event, when it tells one
    POINT point{0, 0};
    unsigned int button = 0;
    int virtualKey = 0;
    UINT scanCode = 0;
    std::string text;  // what a key press typed, in UTF-8
    HeldModifiers held;  // the modifiers the key event tells held
    bool keyboardGrabbed = false;  // a focus loss to another program's grab of the keyboard
    bool withdrawn = false;        // a focus loss of a window we took off the screen
    bool fromOutside = false;      // a focus gain while none of our windows had the focus
    // A button pressed on a window that had the display's focus, as the events before the press
    // told: the events read with it may tell of a later change, which the press came before.
    bool pressedWithFocus = false;
    bool deleteRequest = false;
    // The mouse on a notification-area icon: posted to hwnd as callbackMessage.
    UINT trayId = 0;
    UINT trayCallback = 0;
    UINT trayMouse = 0;
};

// Whether the event is the mouse's or the keyboard's.
bool isInput(int type);

class X11EventReader {
public:
    // What the reader follows and tells; all live as long as it does.
    struct Parts {
        Display* display = nullptr;
        X11Windows* windows = nullptr;
        X11WindowManager* manager = nullptr;
        X11Stacking* rootStack = nullptr;
        X11Restacker* restacker = nullptr;
        X11MenuGrab* menuGrab = nullptr;
        X11Tray* tray = nullptr;
        KeyboardText* keyboard = nullptr;
        X11Focus* focus = nullptr;
        X11ServerTime* serverTime = nullptr;
        // Our windows whose pixels the server lost, to be presented whole again.
        std::set<HWND>* dirty = nullptr;
        int fixesEventBase = -1;  // -1: the server has no XFixes
        Atom compositorSelection = 0;
    };
    explicit X11EventReader(const Parts& parts);

    // Takes the events waiting on the connection, without waiting for more.
    void take(std::deque<Incoming>& events);

private:
    void takeRootEvent(const XEvent& event, std::deque<Incoming>& events);
    void takeHeldFocus(const XEvent& event, std::deque<Incoming>& events);
    void focusLostToAnother();
    bool takeTrayEvent(const XEvent& event, std::deque<Incoming>& events);
    // Whether the event is one of ours to tell; false to drop it.
    bool reduce(const XEvent& event, Incoming& in, std::deque<Incoming>& events);
    bool reduceKey(const XEvent& event, Incoming& in);
    bool reduceState(const XEvent& event, Incoming& in);
    bool reduceFocus(const XEvent& event, Incoming& in);
    void noticeRaised(::Window raised, std::deque<Incoming>& events);
    ::Window nextFocusTaker();

    Parts parts_;
    ::Window root_ = 0;
    // The virtual key each key code is held down as.
    std::array<int, 256> pressedKeys_{};
};

} // namespace win
