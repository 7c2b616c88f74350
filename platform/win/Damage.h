#pragma once
// What changed of the pixels a top-level window shows since a backend last presented them, so
// that a display is sent only that: parts of the window that moved as they were (scrolling), and
// areas drawn anew. It is kept per top-level window in the coordinates of its window rectangle
// (its top-left corner is 0, 0). The window manager notes damage as windows are drawn, scrolled,
// shown, moved and resized; the backend takes it when it presents. The headless backend shows
// nothing, but it takes the damage all the same and records what a display would have been
// sent, which tests read (takePresentRecords).
//
// Threads: any; one mutex guards the damage of every window. Windows are noted by the thread
// that changes them and taken by the thread that presents them.

#include <cstddef>
#include <vector>

#include "platform/win/Region.h"
#include "platform/win/WinUser.h"

namespace win {

struct Window;

// A part of a window that moved as it was: the pixels that were in `source` are now at
// source + offset.
struct DamageMove {
    RECT source;
    POINT offset;
};

struct WindowDamage {
    bool whole = false;             // everything changed; moves and areas say nothing more
    std::vector<DamageMove> moves;  // in order, done before the areas are drawn
    std::vector<RECT> areas;        // disjoint
    bool empty() const { return !whole && moves.empty() && areas.empty(); }
};

// The damage a top-level window holds until it is taken.
struct PendingDamage {
    bool whole = false;
    std::vector<DamageMove> moves;
    gdi::Region area;
};

// ---- Noting (the window manager). `window` may be any window: its top-level window takes the
// damage, as far as the window shows in it.

// Pixels of the window's backing store changed within `areas` (the store's pixels); false when
// none of them shows.
bool noteDrawn(Window* window, const std::vector<RECT>& areas);
// The window was shown, hidden, moved, resized or, when `restacked`, put elsewhere in the
// z-order.
void noteWindowChanged(Window* window, bool restacked);
// The window is being destroyed: what it showed is gone.
void noteWindowGone(Window* window);
// Everything the window's top-level window shows changed (a layered window's picture or look,
// a new shape, a display that lost what it showed).
void noteWholeWindow(Window* window);
// The pixels of `area` of the window's backing store moved by `offset`, those that stayed inside
// `area` (scrolling). Where the window shows alone, the move is noted as one; elsewhere the area is
// noted as drawn.
void noteMoved(Window* window, const RECT& area, POINT offset);

// ---- Taking (the backend)

// The damage of the top-level window since it was last taken, limited to its size.
WindowDamage takeDamage(HWND hwnd);

// A present as the backend in force made it.
struct PresentRecord {
    HWND window = nullptr;
    WindowDamage sent;           // the moves done on the display and the areas sent
    std::size_t pixelBytes = 0;  // the bytes of the areas' pixels
    bool sharedMemory = false;   // the pixels went through shared memory, not the connection
};
void recordPresent(PresentRecord record);
// The presents recorded since the last call, oldest first (at most the last few hundred).
std::vector<PresentRecord> takePresentRecords();
// The headless backend's present: takes the damage of the calling thread's shown top-level
// windows and records each as sent whole or by its areas, 4 bytes a pixel.
void presentHeadless();

} // namespace win
