#pragma once
// A top-level window's family (the owner at the end of its chain of owners, its head, and the
// windows owned through it) goes away and comes back as one:
// - a window that keeps its owner waiting (a modal dialog, or a box a dialog raised) minimises
//   and is restored through the head, which takes the whole family with it;
// - the head minimised hides the windows it owns, "hidden with their owner", and restored shows
//   those again, and those alone;
// - a window the program hides or shows itself is no longer hidden with its owner: a dialog the
//   program closed while its family was away stays closed, and the display is told at once, so
//   that whatever a window manager or a tray made of its window (an icon) leaves the screen.
//
// The display's backend reads the same state: a window shows when it is visible, is an icon
// when it is hidden with a minimised owner that the display keeps as an icon, and is withdrawn
// otherwise. So no window the program takes for closed has a place on the screen.
//
// Threads: the window's own, but where a function says otherwise.

#include <vector>

#include "platform/win/OwnedWindows.h"
#include "platform/win/WinUser.h"

namespace win {

struct Window;

// DefWindowProc's SC_MINIMIZE and SC_RESTORE: true when the family's head took the command for
// the family (or nothing was to be done for it); false when the window goes or comes back alone.
bool minimiseWithFamily(HWND hwnd, LPARAM lParamOfCommand);
bool restoreWithFamily(HWND hwnd, LPARAM lParamOfCommand);

// After `owner` (a top-level window) was minimised or restored: the windows it owns, directly or
// through others, are hidden with it or shown again.
void followOwnerState(Window* owner);

// The program itself shows (`shown`) or hides `window`, a ShowWindow that does not come from its
// owner's minimising or restoring.
void shownOrHiddenByTheProgram(Window* window, bool shown);

// Whether the window is hidden with its minimised owner (and not shown or hidden since by the
// program). Any thread may ask.
bool hiddenWithItsOwner(HWND hwnd);

// What the display is told of a family; any thread may ask, the answer taken under the window
// tree's lock:
// - every member of `hwnd`'s family as window lists show it;
std::vector<ListedWindow> listedFamilyOf(HWND hwnd);
// - the windows `window` owns, directly or through others, shown now: those its minimising hides;
std::vector<HWND> shownOwnedBy(const Window* window);
// - the windows `window` owns, directly or through others, hidden with their owner (and not shown
//   since): those that go and come back with it, never its owners or their other windows.
std::vector<ListedWindow> hiddenWithOwnerIn(const Window* window);

} // namespace win
