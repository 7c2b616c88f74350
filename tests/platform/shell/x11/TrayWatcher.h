#pragma once
// The test's own look at the private X server: where the tray host put an icon window, and what
// the window shows. No X headers here: the class library's names clash with Xlib's.

#include <cstdint>
#include <string>

struct _XDisplay;

class TrayWatcher {
public:
    explicit TrayWatcher(const std::string& display);
    ~TrayWatcher();
    TrayWatcher(const TrayWatcher&) = delete;
    TrayWatcher& operator=(const TrayWatcher&) = delete;

    bool connected() const { return display_ != nullptr; }
    // Whether `xwindow` sits inside the tray host's panel (an ancestor whose class is "trayer").
    bool dockedInTray(unsigned long xwindow);
    bool exists(unsigned long xwindow);
    // The tray host's panel: the top-level window that holds `xwindow`; 0 when there is none.
    unsigned long panelOf(unsigned long xwindow);
    // The window's middle in screen coordinates.
    void middleOf(unsigned long xwindow, int& x, int& y);
    // The colour shown at the window's middle, or at (x, y) in it, as 0x00RRGGBB; ~0 when it is
    // not on the screen.
    std::uint32_t colourAtMiddle(unsigned long xwindow);
    std::uint32_t colourAt(unsigned long xwindow, int x, int y);
    // How many pixels inside the window, `inset` pixels away from its edges, show another colour
    // than `rgb`.
    int countUnlike(unsigned long xwindow, int inset, std::uint32_t rgb);
    // Where a window shown on the screen is, in screen coordinates; false when it is not shown.
    bool placeOf(unsigned long xwindow, int& left, int& top, int& width, int& height);
    // Whether the X server's window manager is told to leave the window alone (popups).
    bool overrideRedirect(unsigned long xwindow);

private:
    _XDisplay* display_ = nullptr;
};
