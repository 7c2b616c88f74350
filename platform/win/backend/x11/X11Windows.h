#pragma once
// The X windows that show the program's top-level windows, as the X11 backend knows them from
// what it asked and what the server told: each one's place, mapping, shape, look and the hints
// its window manager was given, and the ways from an X window (or the window manager's frame
// holding it) back to the window.
//
// Threads: under the backend's display lock.

#include <map>
#include <vector>

#include "platform/win/WinUser.h"
#include "platform/win/backend/x11/X11WindowManager.h"

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace win {

// The states of WM_STATE that the window managers of the display set (ICCCM).
constexpr long wmNormalState = 1;
constexpr long wmIconicState = 3;

// What the X server knows of one of our windows, to send only real changes.
struct Shown {
    ::Window xwindow = 0;
    RECT rect;
    bool mapped = false;
    // Shown by the server: mapped by us, and by the window manager once it has framed it.
    bool viewable = false;
    bool overrideRedirect = false;
    HRGN shape = nullptr;
    bool shaped = false;
    // Made with a visual that has alpha, which the display's compositor blends with what lies
    // beneath; decided when the X window is made, as its visual cannot change afterwards.
    bool argb = false;
    bool layered = false;     // WS_EX_LAYERED when last changed
    bool alphaShaped = false; // cut where a layered window's pixels are transparent
    std::vector<XRectangle> alphaCut;  // the part kept by that cut
    long opacity = -1;        // _NET_WM_WINDOW_OPACITY as last set; -1: none
    // Our last move or resize: configure events the server made before it are stale echoes.
    unsigned long configureSerial = 0;
    XIC input = nullptr;          // the input method's context, when the display has a method
    // The root's child that holds it: the window manager's frame, or the window itself.
    ::Window frame = 0;
    bool iconic = false;          // minimised, and kept as an icon by the window manager
    bool managerIconic = false;   // the window manager's last word (WM_STATE) was that it is an icon
    // The window manager made it an icon of its own accord, and the program has not yet answered
    // (minimised or hidden it) nor the manager brought it back.
    bool iconicUnanswered = false;
    // Our last request to make it an icon: map events the server made before it are no answer.
    unsigned long iconifySerial = 0;
    bool managerUnmapped = false; // since that request, the window manager unmapped it as its icon
    bool managerToldIcon = false; // since that request, WM_STATE was read iconic at least once
    // Mapped as an icon, it was shown as itself by the window manager (xfwm4 starts no dialog as
    // an icon) and asked once more to be one; until it is withdrawn.
    bool iconAskedAgain = false;
    // Mapped by us and not an icon, the window manager unmapped it (showing the desktop, say):
    // an activation is what brings it back. Until it is mapped again.
    bool hiddenByManager = false;
    ManagerHints told;            // what the window manager was told of it
};

struct X11Windows {
    std::map<HWND, Shown> shown;
    std::map<::Window, HWND> byXWindow;
    std::map<::Window, HWND> byFrame;  // the root child holding each of our windows

    Shown* find(HWND hwnd) {
        auto found = shown.find(hwnd);
        return found == shown.end() ? nullptr : &found->second;
    }
    // The window shown in `xwindow`; null when it is none of ours.
    HWND windowOf(::Window xwindow) const {
        auto found = byXWindow.find(xwindow);
        return found == byXWindow.end() ? nullptr : found->second;
    }
    bool ours(::Window xwindow) const { return byXWindow.count(xwindow) != 0; }
    // Whether the program has the window on the screen (mapped by it, as itself or its icon).
    bool takenForShown(HWND hwnd) const {
        auto found = shown.find(hwnd);
        return found != shown.end() && found->second.mapped;
    }
    // Whether a framed window of ours is shown, neither hidden nor an icon: one the window
    // manager may give the focus.
    bool framedShown() const {
        for (const auto& [hwnd, window] : shown)
            if (window.mapped && !window.iconic && !window.overrideRedirect) return true;
        return false;
    }
};

} // namespace win
