#pragma once
// The display's window manager as the X11 backend meets it, through ICCCM's and EWMH's
// conventions: what each framed window of ours tells it (the program's identity, the window's
// type, title, icon, owner, modality, sizes and functions, whether it starts as an icon), what it
// tells back (WM_STATE, _NET_WM_STATE), whether one runs and what it supports, and the requests
// the program makes of it as an application.
//
// Whether a manager runs and what it supports is read once, and again only when the manager
// changes (its selection WM_S<screen> changes hands, or the root's _NET_SUPPORTING_WM_CHECK or
// _NET_SUPPORTED changes): never on the way of an activation.
//
// Threads: under the backend's display lock.

#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "platform/win/WinUser.h"

namespace gdi {
struct Object;
}

namespace win {

struct Window;

// What the window manager is told a framed window allows: a size that cannot change (0 when it
// can), and its functions of _MOTIF_WM_HINTS.
struct FrameLimits {
    int fixedWidth = -1;
    int fixedHeight = -1;
    long functions = -1;
    bool maximizes() const;
};

// What a framed window last told the window manager, so that only changes are sent.
struct ManagerHints {
    std::string title;
    // The icon told as _NET_WM_ICON, held so that its handle names no other icon meanwhile.
    std::shared_ptr<gdi::Object> icon;
    bool modal = false;           // told as _NET_WM_STATE_MODAL
    ::Window transientFor = 0;    // the owner's window, told as WM_TRANSIENT_FOR
    FrameLimits limits;
    bool startsIconic = false;    // its WM_HINTS ask to be mapped as an icon
    long userTime = -1;           // _NET_WM_USER_TIME on the window itself; -1: none told
    bool timeFromCarrier = false; // told to read it from the program's carrier (see tellUserTime)
};

class X11WindowManager {
public:
    // `fixesEventBase` is the XFixes extension's first event, -1 without the extension; the
    // root's PropertyChangeMask is selected by the backend.
    X11WindowManager(Display* display, int screen, int fixesEventBase);

    // Whether a window manager runs: it redirects the configuration of the root's children and
    // reparents framed windows into frames of its own. Changes of manager already queued are
    // taken into account, without waiting for the server.
    bool present();
    // Whether the running manager lists `hint` in _NET_SUPPORTED.
    bool supports(Atom hint);
    // Takes an event that tells of the manager changing, and reads what it is and supports
    // again; false for any other event (left to the caller).
    bool takeManagerChange(const XEvent& event);
    // The manager's own window that may hold the display's focus for a moment while the manager
    // decides where it goes next (openbox does so when the focused window goes away); its focus
    // changes come with ours. 0 without a manager, or where it tells none.
    ::Window focusHolder() const { return focusHolder_; }

    // A new X window of ours: the program's identity and the window's title, and for a framed
    // window its protocols, type (a dialog when owned) and limits. `told` starts empty.
    void introduce(::Window xwindow, const Window* window, bool framed, ManagerHints& told);
    // A popup made a framed window: the manager may ask it to close.
    void tellFramed(::Window xwindow);
    void tellTitle(::Window xwindow, ManagerHints& told, const std::string& title);
    // The icon that stands for the window in task bars and switchers (_NET_WM_ICON).
    void tellIcon(::Window xwindow, ManagerHints& told, HICON icon);
    // A window that keeps its owner waiting is modal for the manager, which keeps it above that
    // owner and passes the owner's activation on to it.
    void tellModal(::Window xwindow, ManagerHints& told, bool mapped, bool modal);
    // The manager keeps an owned window above its owner's window; 0: no owner.
    void tellOwner(::Window xwindow, ManagerHints& told, ::Window owner);
    // Told before every move, as the manager holds the window to the sizes its hints allow.
    void tellFrameLimits(::Window xwindow, ManagerHints& told, const Window* window);
    void tellStartsIconic(::Window xwindow, ManagerHints& told, bool iconic);
    // The time of the operator's last input to the program (_NET_WM_USER_TIME), by which the
    // manager tells whether a window asks for the focus after what the operator did elsewhere; 0
    // asks that a window being mapped is not focused. Where the manager reads it from another
    // window (_NET_WM_USER_TIME_WINDOW), one small window of the program's carries it for every
    // framed window, so that new input changes one property; a window told 0 carries its own
    // until the next input.
    void tellUserTime(::Window xwindow, ManagerHints& told, Time time);
    // Asks, as an application (_NET_ACTIVE_WINDOW, source 1), that the window be made active, for
    // the operator's input at `time`; `current` is our window active now, 0 when none is.
    void askActivation(::Window xwindow, Time time, ::Window current);
    // The manager's active window (the root's _NET_ACTIVE_WINDOW), 0 when it names none, and the
    // property's atom, whose changes the root tells.
    ::Window activeWindow();
    Atom activeWindowProperty() const { return netActiveWindow_; }

    // The root's child that holds `xwindow`: the manager's frame of it, or the window itself when
    // the manager did not reparent it; 0 when the server no longer has it.
    ::Window rootChildHolding(::Window xwindow);

    // WM_STATE's atom, and the state the manager gives the window there: 1 normal, 3 iconic, 0
    // none.
    Atom stateProperty() const { return wmState_; }
    long stateOf(::Window xwindow);
    // _NET_WM_STATE's atom: the manager changed the window's state.
    Atom managerStateProperty() const { return netWmState_; }
    // Whether the client message is the manager's request to close the window.
    bool isDeleteRequest(const XClientMessageEvent& message) const;
    // Whether the client message asks a window manager to make the window an icon (ICCCM's
    // WM_CHANGE_STATE to IconicState, as a task bar or xdotool asks it): with no manager running,
    // the program answers it itself.
    bool isIconifyRequest(const XClientMessageEvent& message) const;
    // The manager maximised a window that cannot be (a request of its own or of another
    // program): it is asked to take the state back, which returns the window to its place.
    void refuseMaximized(::Window xwindow, const ManagerHints& told);

    // Asks, as an application does (ICCCM's configure request), that the framed window be put
    // above every other window. A manager stacks the window's frame; without one the window
    // itself is raised.
    void raise(::Window xwindow);

private:
    void readManager();
    ::Window checkWindow();
    // The window that carries the time of the operator's last input; made on first use.
    ::Window timeCarrier();
    // The 32-bit items of a window's property (Xlib hands them over as longs); none when the
    // window has no such property of that type.
    std::vector<long> property(::Window xwindow, Atom name, Atom type, long most);

    Display* display_;
    int screen_ = 0;
    ::Window root_ = 0;
    int fixesEventBase_ = -1;
    std::string hostName_;  // WM_CLIENT_MACHINE; empty when the system tells none

    bool present_ = false;
    std::vector<long> supported_;  // _NET_SUPPORTED of the running manager
    ::Window focusHolder_ = 0;

    Atom managerSelection_ = 0;  // WM_S<screen>
    Atom supportingCheck_ = 0;
    Atom netSupported_ = 0;
    Atom deleteWindow_ = 0;
    Atom protocols_ = 0;
    Atom changeState_ = 0;
    Atom motifHints_ = 0;
    Atom wmState_ = 0;
    Atom windowType_ = 0;
    Atom windowTypeNormal_ = 0;
    Atom windowTypeDialog_ = 0;
    Atom netWmState_ = 0;
    Atom netWmStateMaximizedVert_ = 0;
    Atom netWmStateMaximizedHorz_ = 0;
    Atom netWmStateModal_ = 0;
    Atom netWmPid_ = 0;
    Atom netWmIcon_ = 0;
    Atom netWmUserTime_ = 0;
    Atom netWmUserTimeWindow_ = 0;
    Atom netActiveWindow_ = 0;
    ::Window timeCarrier_ = 0;
    long carriedTime_ = -1;  // what timeCarrier_ carries; -1: nothing yet
};

} // namespace win
