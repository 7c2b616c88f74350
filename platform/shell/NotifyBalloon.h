#pragma once
// The balloon of a notification-area icon: a popup window of our own beside the icon, with the
// kind's small picture, the title in bold and the text below, on the tool tips' colours. It
// stays up for its time-out (the shell's bounds of 10 to 30 seconds), and a left click on it
// takes it down. Being a window of the window system, it is part of the composed screen and a
// display shows it as a popup of its own (on X11 an override-redirect window).
//
// The notification area decides when a balloon shows and ends (NotifyIcon.h); this unit makes,
// lays out, places and paints the window, and tells the area when the balloon ended by itself.
//
// Threads: balloonLayout, balloonPosition and balloonTimeout on any thread; the windows on the
// thread that owns them (the icon owner's user-interface thread).

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace shell {

// What one balloon shows.
struct BalloonContent {
    String title;
    String text;
    DWORD icon = 0;    // NIIF_ kind; NIIF_INFO, NIIF_WARNING and NIIF_ERROR have a picture
    UINT timeout = 0;  // milliseconds, as the program asked
};

// Where the parts of a balloon lie, relative to its window's top-left corner.
struct BalloonLayout {
    SIZE size{0, 0};
    RECT picture;  // empty without a picture
    RECT title;    // empty without a title
    RECT text;
};

BalloonLayout balloonLayout(const BalloonContent& content);
// Top-left corner of a balloon of `size` beside an icon shown at `iconPlace` (screen
// coordinates): below it, or above it in the lower half of its monitor, centred on it as far as
// the monitor allows while keeping clear of its edges. Without a place (no tray shows the icon),
// the bottom right corner of the primary work area.
POINT balloonPosition(SIZE size, const RECT* iconPlace);
// How long the balloon stays up: the program's time-out within the shell's bounds.
UINT balloonTimeout(UINT requested);

// Shows `content` in `balloon`, or in a new balloon window when it is null, beside the icon's
// place, above other windows and without taking the activation, and starts its time-out again.
// Returns the window.
HWND showBalloonWindow(HWND balloon, const BalloonContent& content, const RECT* iconPlace);

} // namespace shell
