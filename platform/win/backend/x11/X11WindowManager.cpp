// The display's window manager: the hints our framed windows give it, what it tells back, and the
// requests made of it as an application.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/win/GdiObjects.h"
#include "platform/win/Metrics.h"
#include "platform/win/WindowManager.h"
// Its header includes Xlib's, whose macros (None, Bool) would clash with the window system's.
#include "platform/win/backend/x11/X11WindowManager.h"
#include "platform/win/backend/x11/X11Errors.h"

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace win {

namespace {

// _MOTIF_WM_HINTS: which of its fields count, and the window manager's functions on a window.
constexpr long motifFunctionsField = 1;
constexpr long motifDecorationsField = 2;
constexpr long motifResize = 2;
constexpr long motifMove = 4;
constexpr long motifMinimize = 8;
constexpr long motifMaximize = 16;
constexpr long motifClose = 32;

// The names X's window managers and task bars know the program's windows by (ICCCM's WM_CLASS):
// the instance name the user chose (RESOURCE_NAME), else the program's own, else the name it was
// started by; the class the program's own, else that name capitalised.
std::pair<std::string, std::string> windowClassNames() {
    const PlatformSettings& settings = platformSettings();
    const std::string startedAs = program_invocation_short_name;
    std::string name = settings.programName.empty() ? startedAs : settings.programName;
    if (const char* chosen = std::getenv("RESOURCE_NAME"); chosen && *chosen) name = chosen;
    std::string className = settings.programClass;
    if (className.empty()) {
        className = startedAs;
        if (!className.empty())
            className.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(className.front())));
    }
    return {name, className};
}

// A message to the window manager about `xwindow`, as EWMH has them sent to the root.
void askManager(Display* display, ::Window root, ::Window xwindow, Atom type, std::initializer_list<long> data) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xwindow;
    request.xclient.message_type = type;
    request.xclient.format = 32;
    int at = 0;
    for (const long item : data) request.xclient.data.l[at++] = item;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

// EWMH's source indication of a request: from an application.
constexpr long fromApplication = 1;

} // namespace

bool FrameLimits::maximizes() const { return (functions & motifMaximize) != 0; }

X11WindowManager::X11WindowManager(Display* display, int screen, int fixesEventBase)
    : display_(display), screen_(screen), root_(RootWindow(display, screen)), fixesEventBase_(fixesEventBase) {
    const std::string selection = "WM_S" + std::to_string(screen_);
    managerSelection_ = XInternAtom(display_, selection.c_str(), False);
    supportingCheck_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    netSupported_ = XInternAtom(display_, "_NET_SUPPORTED", False);
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    changeState_ = XInternAtom(display_, "WM_CHANGE_STATE", False);
    motifHints_ = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    wmState_ = XInternAtom(display_, "WM_STATE", False);
    windowType_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    windowTypeNormal_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    windowTypeDialog_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    netWmState_ = XInternAtom(display_, "_NET_WM_STATE", False);
    netWmStateMaximizedVert_ = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    netWmStateMaximizedHorz_ = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    netWmStateModal_ = XInternAtom(display_, "_NET_WM_STATE_MODAL", False);
    netWmPid_ = XInternAtom(display_, "_NET_WM_PID", False);
    netWmIcon_ = XInternAtom(display_, "_NET_WM_ICON", False);
    netWmUserTime_ = XInternAtom(display_, "_NET_WM_USER_TIME", False);
    netWmUserTimeWindow_ = XInternAtom(display_, "_NET_WM_USER_TIME_WINDOW", False);
    netActiveWindow_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) hostName_ = host;
    // A manager that comes or goes takes or leaves its selection.
    if (fixesEventBase_ >= 0)
        XFixesSelectSelectionInput(display_, root_, managerSelection_,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    readManager();
}

void X11WindowManager::readManager() {
    XWindowAttributes attributes;
    present_ = XGetWindowAttributes(display_, root_, &attributes) &&
               (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    supported_ = present_ ? property(root_, netSupported_, XA_ATOM, 4096) : std::vector<long>();
    const ::Window holder = present_ ? checkWindow() : 0;
    if (holder != focusHolder_) {
        focusHolder_ = holder;
        ErrorsIgnored ignored(display_);  // a manager that has just gone takes its window along
        if (holder) XSelectInput(display_, holder, FocusChangeMask);
    }
}

// The manager's check window, as EWMH has it: named by the root's _NET_SUPPORTING_WM_CHECK and
// naming itself there; 0 when the root names none or a window left behind by a manager gone.
::Window X11WindowManager::checkWindow() {
    ErrorsIgnored ignored(display_);
    const std::vector<long> named = property(root_, supportingCheck_, XA_WINDOW, 1);
    if (named.size() != 1) return 0;
    const auto window = static_cast<::Window>(named[0]);
    const std::vector<long> itself = property(window, supportingCheck_, XA_WINDOW, 1);
    return itself.size() == 1 && static_cast<::Window>(itself[0]) == window ? window : 0;
}

bool X11WindowManager::takeManagerChange(const XEvent& event) {
    const bool changed =
        (event.type == PropertyNotify && event.xproperty.window == root_ &&
         (event.xproperty.atom == supportingCheck_ || event.xproperty.atom == netSupported_)) ||
        (fixesEventBase_ >= 0 && event.type == fixesEventBase_ + XFixesSelectionNotify &&
         reinterpret_cast<const XFixesSelectionNotifyEvent&>(event).selection == managerSelection_);
    if (changed) readManager();
    return changed;
}

bool X11WindowManager::present() {
    // A manager that started since the events were last read has told so already: its events
    // wait in the queue, or on the connection, which is read without waiting.
    struct Look {
        X11WindowManager* manager;
        bool changed = false;
    } look{this};
    const auto managerChange = [](Display*, XEvent* queued, XPointer argument) -> Bool {
        auto& look = *reinterpret_cast<Look*>(argument);
        X11WindowManager& manager = *look.manager;
        look.changed = look.changed ||
                       (queued->type == PropertyNotify && queued->xproperty.window == manager.root_ &&
                        (queued->xproperty.atom == manager.supportingCheck_ ||
                         queued->xproperty.atom == manager.netSupported_)) ||
                       (manager.fixesEventBase_ >= 0 && queued->type == manager.fixesEventBase_ + XFixesSelectionNotify &&
                        reinterpret_cast<const XFixesSelectionNotifyEvent*>(queued)->selection ==
                            manager.managerSelection_);
        return False;
    };
    XEvent unused;
    XCheckIfEvent(display_, &unused, managerChange, reinterpret_cast<XPointer>(&look));
    if (look.changed) readManager();
    return present_;
}

bool X11WindowManager::supports(Atom hint) {
    return present() && std::find(supported_.begin(), supported_.end(), static_cast<long>(hint)) != supported_.end();
}

std::vector<long> X11WindowManager::property(::Window xwindow, Atom name, Atom type, long most) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, xwindow, name, 0, most, False, type, &actualType, &format, &count, &after, &data) !=
        Success)
        return {};
    std::vector<long> items;
    if (data && format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

void X11WindowManager::introduce(::Window xwindow, const Window* window, bool framed, ManagerHints& told) {
    // The program, its process and its machine (ICCCM's WM_CLASS and WM_CLIENT_MACHINE, EWMH's
    // _NET_WM_PID), for window managers and task bars.
    auto [name, className] = windowClassNames();
    XClassHint names{name.data(), className.data()};
    XSetClassHint(display_, xwindow, &names);
    const long pid = getpid();
    XChangeProperty(display_, xwindow, netWmPid_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (!hostName_.empty()) {
        char* host = hostName_.data();
        XTextProperty machine{};
        if (XStringListToTextProperty(&host, 1, &machine)) {
            XSetWMClientMachine(display_, xwindow, &machine);
            XFree(machine.value);
        }
    }
    // The window takes the keyboard when the window manager gives it (ICCCM's passive input),
    // and shows as itself, not as its icon, unless it is shown minimised (tellStartsIconic).
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display_, xwindow, &hints);
    told.title = window->text;
    XStoreName(display_, xwindow, told.title.c_str());
    if (!framed) return;
    tellFramed(xwindow);
    // Owned windows (dialogs, message boxes) are kept above their owners by the window manager,
    // through their WM_TRANSIENT_FOR.
    const Atom type = window->owner ? windowTypeDialog_ : windowTypeNormal_;
    XChangeProperty(display_, xwindow, windowType_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    tellFrameLimits(xwindow, told, window);
}

void X11WindowManager::tellFramed(::Window xwindow) { XSetWMProtocols(display_, xwindow, &deleteWindow_, 1); }

void X11WindowManager::tellTitle(::Window xwindow, ManagerHints& told, const std::string& title) {
    if (title == told.title) return;
    told.title = title;
    XStoreName(display_, xwindow, told.title.c_str());
}

// Each picture as its width, its height and its rows of 0xAARRGGBB, one CARDINAL each.
void X11WindowManager::tellIcon(::Window xwindow, ManagerHints& told, HICON icon) {
    std::shared_ptr<gdi::Object> held = gdi::lookupObject(icon);
    if (held == told.icon) return;
    told.icon = held;
    std::vector<long> data;
    if (held) {
        for (const gdi::IconPicture& picture : gdi::iconPictures(icon)) {
            data.push_back(picture.width);
            data.push_back(picture.height);
            for (const std::uint32_t pixel : picture.argb) data.push_back(static_cast<long>(pixel));
        }
    }
    if (data.empty())
        XDeleteProperty(display_, xwindow, netWmIcon_);
    else
        XChangeProperty(display_, xwindow, netWmIcon_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// Before the window is mapped its _NET_WM_STATE is ours to write; afterwards the window
// manager's, asked by a message.
void X11WindowManager::tellModal(::Window xwindow, ManagerHints& told, bool mapped, bool modal) {
    const long state = static_cast<long>(netWmStateModal_);
    if (!mapped) {
        std::vector<long> states = property(xwindow, netWmState_, XA_ATOM, 64);
        std::erase(states, state);
        if (modal) states.push_back(state);
        if (states.empty())
            XDeleteProperty(display_, xwindow, netWmState_);
        else
            XChangeProperty(display_, xwindow, netWmState_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    } else if (modal != told.modal) {
        askManager(display_, root_, xwindow, netWmState_, {modal ? 1 : 0, state, 0, fromApplication});
    }
    told.modal = modal;
}

void X11WindowManager::tellOwner(::Window xwindow, ManagerHints& told, ::Window owner) {
    if (owner == told.transientFor) return;
    if (owner)
        XSetTransientForHint(display_, xwindow, owner);
    else
        XDeleteProperty(display_, xwindow, XA_WM_TRANSIENT_FOR);
    told.transientFor = owner;
}

// Our frames are drawn by the window system of this program, not by the display's manager, which
// is told what they allow. A window without a sizing border keeps its size (equal smallest and
// largest sizes, no resizing, so that no maximise button is offered) and one without a maximise
// box is not maximised, as our own caption and system menu refuse them.
void X11WindowManager::tellFrameLimits(::Window xwindow, ManagerHints& told, const Window* window) {
    const bool fixed = !(window->style & WS_THICKFRAME);
    const RECT& r = window->windowRect;
    FrameLimits limits;
    limits.fixedWidth = fixed ? r.Width() : 0;
    limits.fixedHeight = fixed ? r.Height() : 0;
    // Moving, minimising and closing stay the window manager's to offer.
    limits.functions = motifMove | motifMinimize | motifClose |
                       (fixed ? 0 : motifResize | (canMaximize(window) ? motifMaximize : 0));
    if (limits.functions != told.limits.functions) {
        const long hints[5] = {motifFunctionsField | motifDecorationsField, limits.functions, 0, 0, 0};
        XChangeProperty(display_, xwindow, motifHints_, motifHints_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(hints), 5);
    }
    const bool sameSize = limits.fixedWidth == told.limits.fixedWidth && limits.fixedHeight == told.limits.fixedHeight;
    told.limits = limits;
    if (sameSize) return;
    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.x = r.Left;
    size.y = r.Top;
    size.width = r.Width();
    size.height = r.Height();
    if (fixed) {
        size.flags |= PMinSize | PMaxSize;
        size.min_width = size.max_width = std::max(1, r.Width());
        size.min_height = size.max_height = std::max(1, r.Height());
    }
    XSetWMNormalHints(display_, xwindow, &size);
}

void X11WindowManager::tellStartsIconic(::Window xwindow, ManagerHints& told, bool iconic) {
    if (told.startsIconic == iconic) return;
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = iconic ? IconicState : NormalState;
    XSetWMHints(display_, xwindow, &hints);
    told.startsIconic = iconic;
}

void X11WindowManager::tellUserTime(::Window xwindow, ManagerHints& told, Time time) {
    const long value = static_cast<long>(time);
    if (time && supports(netWmUserTimeWindow_)) {
        // The carrier has the time before a window is pointed at it.
        const ::Window carrier = timeCarrier();
        if (carriedTime_ != value) {
            carriedTime_ = value;
            XChangeProperty(display_, carrier, netWmUserTime_, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        }
        if (told.timeFromCarrier) return;
        const long named = static_cast<long>(carrier);
        XChangeProperty(display_, xwindow, netWmUserTimeWindow_, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&named), 1);
        if (told.userTime >= 0) XDeleteProperty(display_, xwindow, netWmUserTime_);
        told.userTime = -1;
        told.timeFromCarrier = true;
        return;
    }
    if (told.timeFromCarrier) {
        XDeleteProperty(display_, xwindow, netWmUserTimeWindow_);
        told.timeFromCarrier = false;
    }
    if (told.userTime == value) return;
    told.userTime = value;
    XChangeProperty(display_, xwindow, netWmUserTime_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// Never mapped: it only holds a property.
::Window X11WindowManager::timeCarrier() {
    if (!timeCarrier_)
        timeCarrier_ = XCreateWindow(display_, root_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    return timeCarrier_;
}

void X11WindowManager::askActivation(::Window xwindow, Time time, ::Window current) {
    askManager(display_, root_, xwindow, netActiveWindow_,
               {fromApplication, static_cast<long>(time), static_cast<long>(current)});
}

::Window X11WindowManager::activeWindow() {
    const std::vector<long> active = property(root_, netActiveWindow_, XA_WINDOW, 1);
    return active.size() == 1 ? static_cast<::Window>(active.front()) : 0;
}

::Window X11WindowManager::rootChildHolding(::Window xwindow) {
    ErrorsIgnored ignored(display_);  // a window of another program may go meanwhile
    ::Window child = xwindow;
    // Frames nest a few windows deep at most.
    for (int depth = 0; depth < 8 && child; ++depth) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, child, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return child;
        child = parent;
    }
    return 0;
}

long X11WindowManager::stateOf(::Window xwindow) {
    const std::vector<long> state = property(xwindow, wmState_, wmState_, 2);
    return state.empty() ? 0 : state.front();
}

bool X11WindowManager::isDeleteRequest(const XClientMessageEvent& message) const {
    return message.message_type == protocols_ && static_cast<Atom>(message.data.l[0]) == deleteWindow_;
}

bool X11WindowManager::isIconifyRequest(const XClientMessageEvent& message) const {
    return message.message_type == changeState_ && message.format == 32 && message.data.l[0] == wmIconicState;
}

void X11WindowManager::refuseMaximized(::Window xwindow, const ManagerHints& told) {
    if (told.limits.maximizes()) return;
    const std::vector<long> states = property(xwindow, netWmState_, XA_ATOM, 64);
    const bool maximized = std::any_of(states.begin(), states.end(), [&](long state) {
        return static_cast<Atom>(state) == netWmStateMaximizedVert_ || static_cast<Atom>(state) == netWmStateMaximizedHorz_;
    });
    if (!maximized) return;
    askManager(display_, root_, xwindow, netWmState_,
               {0, static_cast<long>(netWmStateMaximizedVert_), static_cast<long>(netWmStateMaximizedHorz_),
                fromApplication});
    XFlush(display_);
}

// EWMH's _NET_RESTACK_WINDOW is the pagers' request, which managers obey without second
// thoughts (and openbox and xfwm4 ignore from an application); an application configures its
// own window, and the manager, which redirects that, stacks the window's frame.
void X11WindowManager::raise(::Window xwindow) { XRaiseWindow(display_, xwindow); }

} // namespace win
