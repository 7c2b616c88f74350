#pragma once
// The screen of an X server as a person sees it, read over a connection of its own: where a
// window shows, the state its window manager gives it, and the colour of a pixel. No X headers
// here: the class library's names and Xlib's clash.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// Xlib's display, named without its header.
struct _XDisplay;

namespace testing_support {

class X11Screen {
public:
    explicit X11Screen(const std::string& serverName);
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    bool connected() const { return display_ != nullptr; }
    int width() const;
    int height() const;
    // Where the screen shows `xwindow`, while it is viewable. A window that is gone is no fault
    // of the program that made it: the error of asking about it is dropped.
    std::optional<RECT> placeOf(unsigned long xwindow) const;
    // ICCCM's WM_STATE that the window manager gives `xwindow` (1 normal, 3 iconic); 0 for none.
    long managerState(unsigned long xwindow) const;
    // The pixel the screen shows at `point`; CLR_INVALID when it cannot be read.
    COLORREF pixel(POINT point) const;
    // The pixels that `xwindow` holds at its top left `width` by `height`, row by row, as
    // 0x00RRGGBB; none while the window is not viewable whole on the screen (not yet mapped, being
    // reparented by a window manager, gone). Read with the server grabbed, so that no other program
    // (the window manager) changes the window between the look and the read, and with the errors
    // of the read dropped: a read that meets a window in change is the test's own, no fault of the
    // program that shows the window.
    std::optional<std::vector<std::uint32_t>> windowPixels(unsigned long xwindow, int width, int height) const;
    // Polls the screen until the pixel at `point` lies within `tolerance` of `expected` in every
    // channel, for at most a few seconds of real time (a compositor draws when it gets round to
    // it); returns the last pixel read.
    COLORREF pixelNear(POINT point, COLORREF expected, int tolerance) const;
    // A plain window of another program in one colour at `area`, below every other window, for
    // the rest of this connection: a known background for what is blended over it.
    void showBackdrop(RECT area, COLORREF colour);
    // Asks the window manager to activate `xwindow` as a task bar does on a click (EWMH's
    // _NET_ACTIVE_WINDOW from a pager), with the time of now for the click's, which the manager
    // has heard (serverTime). A request without a time (xdotool's windowactivate) makes a manager
    // (xfwm4) take the last time it knows, which a focus change that a program made a moment
    // before, with its own later time, may outdate: the server then drops the manager's focus
    // change, and only the raise is seen; a time later than any it knows it takes for bogus.
    void requestActivation(unsigned long xwindow) const;
    // The window that the window manager tells active (EWMH's _NET_ACTIVE_WINDOW); 0 for none.
    unsigned long activeWindow() const;
    // Whether another client holds the keyboard in an active grab (one of a menu, a switcher): a
    // grab of the test's own is refused then, and let go at once otherwise.
    bool keyboardGrabbedByAnother() const;
    // The server's time now, as a change of a property of the root tells it to this connection
    // and to the window manager.
    unsigned long serverTime() const;
    // Asks the window manager, as a task bar does, to maximise `xwindow`, and then to keep it
    // above the others: the manager handles requests in order, so once the window is above, the
    // maximise has been handled too (see maximizeRefused).
    void requestMaximize(unsigned long xwindow) const;
    // Whether the window manager has handled requestMaximize and the window is not maximised.
    bool maximizeRefused(unsigned long xwindow) const;
    // The atoms' names in the ATOM property `name` of `xwindow`; none when it has no such property.
    std::vector<std::string> atomsOf(unsigned long xwindow, const std::string& name) const;
    // The 32-bit items of the property `name` of `xwindow`, whatever its type (CARDINAL,
    // WINDOW, WM_HINTS); none when it has no such property.
    std::vector<long> itemsOf(unsigned long xwindow, const std::string& name) const;
    // The strings of the 8-bit property `name` (WM_CLASS, WM_CLIENT_MACHINE), split at their
    // terminating zeros.
    std::vector<std::string> stringsOf(unsigned long xwindow, const std::string& name) const;
    // A framed window of another program in one colour at `area`, mapped above the others, for
    // the rest of this connection; its id.
    unsigned long showOtherProgram(RECT area, COLORREF colour);
    // The viewable windows on the screen as the server stacks them, bottom first: each named by
    // the window of its program (the one carrying WM_STATE) when a window manager's frame holds
    // it, else by itself.
    std::vector<unsigned long> stackingOrder() const;
    // The viewable windows that no window manager frames (override-redirect), bottom first: menus
    // and dropped lists, and a window manager's switcher while Alt+Tab goes through its list.
    std::vector<unsigned long> unframedWindows() const;
    // Writes `area` of the screen to `path` as an 8-bit RGB PNG; false when it cannot.
    bool savePng(const std::string& path, RECT area) const;
    // Counts from now on the times `xwindow` is mapped, as the server tells them (MapNotify): a
    // window shown for a moment between two looks is counted too.
    void countMaps(unsigned long xwindow);
    // The maps of `xwindow` the server has told since countMaps.
    int mapsCounted(unsigned long xwindow);

private:
    _XDisplay* display_ = nullptr;
    std::map<unsigned long, int> maps_;
};

} // namespace testing_support
