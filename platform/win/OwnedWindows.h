#pragma once
// Top-level windows among those that own them and those they own, as a display's window manager
// and its window list are told about them: which keep their owners waiting, which come to the
// front together, and which icon stands for each.
//
// Threads: any; each answer is taken under the window tree's lock and may be stale at once.

#include <vector>

#include "platform/win/WinUser.h"

namespace win {

struct ListedWindow {
    HWND hwnd = nullptr;
    // It keeps its owner waiting: it is enabled while its owner is disabled, or disabled only
    // under such a window of its own (a dialog waiting for its box, shown or hidden with the
    // family). A window merely disabled with the rest of the program, while another is modal, is
    // not.
    bool modal = false;
    // It is shown and enabled. A family with no such window waits for one on its way (a box
    // between its owner's disabling and its showing).
    bool takesInput = false;
    // What stands for it in a window list: its big icon, else its class's, else its small one,
    // else its class's small one; else its owner's, found the same way. Null when there is none.
    HICON icon = nullptr;
};

// The top-level window `hwnd`; a null hwnd when it is not one.
ListedWindow listedWindow(HWND hwnd);
// Every top-level window, front first.
std::vector<ListedWindow> listedWindows();

// The top-level windows of `hwnd`'s family, front first: the owner at the end of its chain of
// owners, the windows that owner owns, and theirs in turn. Empty when `hwnd` is no top-level
// window.
std::vector<HWND> ownerFamilyOf(HWND hwnd);

// The owner at the end of `hwnd`'s chain of owners when `hwnd` keeps its owner waiting (a modal
// dialog, or a box raised by one): the family's head, which minimises and comes back for the
// whole family. Null when `hwnd` keeps no owner waiting.
HWND waitingFamilyHead(HWND hwnd);

} // namespace win
