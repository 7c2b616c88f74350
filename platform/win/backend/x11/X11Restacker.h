#pragma once
// The stacking of the program's shown windows on the display, following the window system's
// order of the desktop's children: without a window manager our windows are the root's children
// and are stacked exactly; with one, it stacks the frames, and is asked to raise the framed window
// that came to the front, while popups, which it leaves alone, are raised above every frame. A
// family (a main window, its dialogs and their boxes) that the display brought to the front comes
// along together.
//
// Threads: under the backend's display lock.

#include <vector>

#include "platform/win/WinUser.h"
#include "platform/win/backend/x11/X11Stacking.h"
#include "platform/win/backend/x11/X11WindowManager.h"
#include "platform/win/backend/x11/X11Windows.h"

namespace win {

class X11Restacker {
public:
    X11Restacker(Display* display, X11Windows& windows, X11WindowManager& manager, X11Stacking& rootStack);

    // Our windows in the window system's order, front first.
    void restack(const std::vector<HWND>& tops);
    // The popups in their order, back first, over whatever the window manager stacked last.
    void raisePopups();
    // The display brought one window of `family` to the front: the others come with it, in our
    // own order. Returns whether anything was asked.
    bool raiseTogether(const std::vector<HWND>& family);
    // The window manager raised a frame of `family`: answered once, until another program's
    // window moves (otherMoved), so that a manager that stacks the family otherwise is not asked
    // without end.
    void answerManagerRaise(const std::vector<HWND>& family);
    // Another program's framed window went up or was mapped: the next raise of ours is one to
    // answer again.
    void otherMoved() { familyAnswered_ = false; }
    // An X window of ours is gone.
    void forget(::Window xwindow) { std::erase(stacking_, xwindow); }

private:
    ::Window frontFramed(const std::vector<::Window>& order) const;
    bool stackedTogether(const std::vector<::Window>& order) const;
    bool stackedInOrder(const std::vector<::Window>& order) const;

    Display* display_;
    X11Windows& windows_;
    X11WindowManager& manager_;
    X11Stacking& rootStack_;
    std::vector<::Window> stacking_;  // our shown windows, front first, as last stacked
    // A raise of ours answered the window manager's raise of a family; until another program's
    // window moves, the raises that follow are our own requests' echoes.
    bool familyAnswered_ = false;
};

} // namespace win
