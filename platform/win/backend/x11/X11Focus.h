#pragma once
// The display's keyboard focus as the program follows and moves it: whether one of its windows
// has it, or nobody (none, the root, the pointer's window), as the focus events tell; the time
// of the operator's last input to the program (a key or a button on its windows, inside its
// menus' grabs, on its notification-area icons), which its framed windows carry for the window
// manager (_NET_WM_USER_TIME); and the requests that give one of ours the keyboard.
//
// Two kinds of requests: a window the operator asked for (shown or activated while the program
// handled the operator's input) is activated with that input's time, as an application asks
// (_NET_ACTIVE_WINDOW) and as ICCCM lets a client answer its user's input (SetInputFocus at the
// input's time), once the server shows it. Any other move of the focus carries a time of the
// server's and never takes the focus from another program.
//
// Threads: under the backend's display lock.

#include <vector>

#include "platform/win/WinUser.h"
#include "platform/win/backend/x11/X11ServerTime.h"
#include "platform/win/backend/x11/X11WindowManager.h"
#include "platform/win/backend/x11/X11Windows.h"

namespace win {

class X11Focus {
public:
    X11Focus(Display* display, X11Windows& windows, X11WindowManager& manager, X11ServerTime& serverTime);

    // What the focus events told: `hwnd` of ours gained the focus (returns whether none of ours
    // had it before), ours lost it, or the focus went to nobody or came back from there.
    bool gained(HWND hwnd);
    void lost();
    // The window manager's hold of the focus (its check window, which openbox focuses while it
    // decides where the focus goes next, or for as long as nothing else is left to focus) is the
    // program's only while a framed window of ours is shown to take the focus back.
    bool holdIsOurs(::Window focus) const;
    // Ours lost the focus to the manager's hold, which is still ours; whether the hold has lapsed
    // since, every window of ours hidden or an icon while the manager keeps the focus.
    void heldByManager() { atHold_ = true; }
    bool holdLapsed() const { return held_ && atHold_ && !windows_.framedShown(); }
    void idle(bool nobodys) { idle_ = nobodys; }
    bool held() const { return held_; }
    // Whether `hwnd` of ours has the focus, as the events read so far told.
    bool holds(HWND hwnd) const { return held_ && focused_ == hwnd; }
    // Ours that has the focus, while held.
    HWND focused() const { return focused_; }
    // Whether the focus is with one of `family`, or with nobody.
    bool withFamily(const std::vector<HWND>& family) const;

    // Whether the program may move the display's focus: it is still one of the program's
    // windows', or nobody's. Another program's focus is never taken.
    bool mayMoveFocus() const { return held_ || idle_; }

    // The keyboard goes to `hwnd` at the server's time (answer): a focus event carries no time,
    // and a request without one would override whatever the user chooses after it.
    void wantKeyboardFor(HWND hwnd);
    // The server's time came.
    void answer(Time time);
    // A window that wanted the keyboard while on its way gets it once the server shows it (the
    // focus moving meanwhile, to it or away, drops the wish).
    void giveKeyboardWhenShown();
    // The keyboard goes to `hwnd` at the time of the operator's last input (a box answered by a
    // key or a click), which never outdates a later request of ours or of another program's; at
    // the server's time when there was none.
    void keyboardAtLastInput(HWND hwnd);
    // A button pressed on `hwnd` at `time` where no window manager gives the focus on a click;
    // `hadFocus`: the window had the focus then, as the events before the press told. A window
    // without it takes the keyboard with the click's time, as ICCCM lets a client answer its
    // user's input. Whether the click may activate the program: the window had the focus, or the
    // display's focus is the program's (or nobody's) once the server has answered. The server
    // drops a request older than its last focus change, which another client made after the
    // click; the keyboard is that client's then, and the click neither activates the program nor
    // reaches it. A click on the window that had the focus is the program's even when another
    // client took the focus after it: the events read with the press may already tell so.
    bool clickedWithoutManager(HWND hwnd, Time time, bool hadFocus);

    // The operator pressed or let go a key or a button at `time`.
    void inputAt(Time time);
    Time userTime() const { return userTime_; }
    // Tells the shown framed windows the time of new input.
    void tellUserTime();

    // The operator asked for `hwnd`: it is activated once the server shows it (requestAsked). A
    // window shown already, while the focus is the program's, is one the window system hands the
    // activation back to (a dialog closed): the program moves the focus among its own windows.
    void activationAsked(HWND hwnd);
    // A menu opened: the activation that readied it asked for nothing the operator will see, and
    // the display's focus stays where it is while the menu is open.
    void dropAsked() { asked_ = nullptr; }
    void requestAsked();

private:
    void giveKeyboardTo(HWND hwnd, Time time);
    bool focusOursOrNobodys();
    // None, the pointer's window or the root: nobody's focus.
    bool nobodys(::Window focus) const;

    Display* display_;
    X11Windows& windows_;
    X11WindowManager& manager_;
    X11ServerTime& serverTime_;
    bool held_ = false;  // one of our windows has the display's focus, as its events told
    bool atHold_ = false;  // while held_: the window manager holds it for us
    bool idle_ = false;  // the focus is nobody's: none, the root's or the pointer's
    HWND focused_ = nullptr;  // ours that has it, while held_
    HWND keyboardWanted_ = nullptr;  // waits for the server's time
    HWND keyboardWhenShown_ = nullptr;  // has the server's time, waits to be shown
    Time keyboardWhenShownAt_ = 0;
    Time userTime_ = 0;  // 0: the operator gave the program no input yet
    Time userTimeTold_ = 0;  // the last told to every shown window
    HWND asked_ = nullptr;  // waits until the server shows it
};

} // namespace win
