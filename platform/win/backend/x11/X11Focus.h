#pragma once
// The display's keyboard focus as the program follows and moves it: whether one of its windows
// has it, or nobody (none, the root, the pointer's window), as the focus events tell; and the
// requests that give it to one of ours, which carry a server time and never take it from another
// program.
//
// Threads: under the backend's display lock.

#include "platform/win/WinUser.h"
#include "platform/win/backend/x11/X11ServerTime.h"
#include "platform/win/backend/x11/X11Windows.h"

namespace win {

class X11Focus {
public:
    X11Focus(Display* display, X11Windows& windows, X11ServerTime& serverTime);

    // What the focus events told: one of ours gained or lost the focus, or the focus went to
    // nobody or came back from there.
    // Returns whether none of ours had it before.
    bool gained();
    void lost() { held_ = false; }
    void idle(bool nobodys) { idle_ = nobodys; }
    bool held() const { return held_; }

    // Whether the program may move the display's focus: it is still one of the program's
    // windows', or nobody's. Another program's focus is never taken.
    bool mayMoveFocus() const { return held_ || idle_; }

    // The keyboard goes to `hwnd` at the server's time (answer): a focus event carries no time,
    // and a request without one would override whatever the user chooses after it.
    void wantKeyboardFor(HWND hwnd);
    // The server's time came.
    void answer(Time time);

private:
    void giveKeyboardTo(HWND hwnd, Time time);

    Display* display_;
    X11Windows& windows_;
    X11ServerTime& serverTime_;
    bool held_ = false;  // one of our windows has the display's focus, as its events told
    bool idle_ = false;  // the focus is nobody's: none, the root's or the pointer's
    HWND keyboardWanted_ = nullptr;  // waits for the server's time
};

} // namespace win
