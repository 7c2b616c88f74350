// The X11 backend: each shown top-level window is an X window of its size that shows the
// window's composed pixels; X input comes back as device input for the window manager.
// Notification-area icons are docked, as small X windows of their own, in the display's system
// tray when there is one; the mouse on them comes back as the icon's callback message.

#include "platform/win/backend/x11/X11Backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Backend.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/OwnedWindows.h"
#include "platform/win/Screen.h"
#include "platform/win/WindowManager.h"
#include "platform/win/backend/x11/X11Clipboard.h"
#include "platform/win/backend/x11/X11Errors.h"
#include "platform/win/backend/x11/X11Keyboard.h"
#include "platform/win/backend/x11/X11Present.h"
#include "platform/win/backend/x11/X11Tray.h"

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace win {

namespace {

constexpr long eventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                           KeyReleaseMask | FocusChangeMask | StructureNotifyMask | LeaveWindowMask | PropertyChangeMask;

// A layered window shows nothing until it has been given its picture or its attributes (its
// mode is no longer the first one, which Xlib's None macro keeps us from naming here).
bool showable(const Window* window) {
    return window->mapped && (!(window->exStyle & WS_EX_LAYERED) || window->layeredMode != Window::LayeredMode());
}

// Windows the window manager of the X display must leave alone: popups without a caption
// (menus, drop-downs, hints) and layered windows, which have no frame of their own.
bool overrideRedirect(const Window* window) {
    if (window->exStyle & WS_EX_LAYERED) return true;
    return (window->style & WS_POPUP) && (window->style & WS_CAPTION) != WS_CAPTION;
}

// How a top-level window lets what lies beneath show through: nothing (opaque), a constant
// alpha, per-pixel alpha scaled by the constant one, a colour key.
struct Look {
    bool layered = false;
    bool perPixel = false;
    unsigned alpha = 255;
    bool keyed = false;
    std::uint32_t key = 0;

    bool seeThrough() const { return layered && (perPixel || alpha < 255 || keyed); }
    bool isKey(std::uint32_t pixel) const { return keyed && (pixel & 0xFFFFFFu) == key; }
};

Look lookOf(const Window* window) {
    Look look;
    // A layered window given neither picture nor attributes is not shown at all (showable).
    look.layered = ((window->exStyle & WS_EX_LAYERED) || window->keepsLayeredLook) &&
                   window->layeredMode != Window::LayeredMode();
    if (!look.layered) return look;
    look.perPixel = window->layeredPerPixelAlpha;
    look.alpha = window->layeredUsesAlpha ? window->layeredAlpha : 255;
    look.keyed = window->layeredUsesColorKey;
    const COLORREF key = window->layeredColorKey;
    look.key = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    return look;
}

// A composed pixel as a compositor blends it: X Render's premultiplied ARGB, which per-pixel
// pictures already are; the constant alpha scales all four channels, as it scales the picture's.
std::uint32_t blendedPixel(const Look& look, std::uint32_t pixel) {
    if (look.isKey(pixel)) return 0;
    if (!look.perPixel) pixel |= 0xFF000000u;
    if (look.alpha == 255) return pixel;
    std::uint32_t scaled = 0;
    for (int shift = 0; shift < 32; shift += 8)
        scaled |= ((((pixel >> shift) & 0xFFu) * look.alpha + 127) / 255) << shift;
    return scaled;
}

// Without a compositor a pixel is shown or cut: a per-pixel one stays when it is at least half
// opaque, so that soft shadows and edges go rather than show as black blocks. The constant alpha
// is left to _NET_WM_WINDOW_OPACITY (honoured should a compositor start later); only 0 hides.
bool keptOpaque(const Look& look, std::uint32_t pixel) {
    if (look.isKey(pixel) || look.alpha == 0) return false;
    return !look.perPixel || (pixel >> 24) >= 128;
}

// A kept per-pixel pixel in its own colour, not darkened by its premultiplied alpha.
std::uint32_t opaquePixel(const Look& look, std::uint32_t pixel) {
    const unsigned alpha = pixel >> 24;
    if (!look.perPixel || alpha == 0 || alpha == 255) return pixel;
    std::uint32_t plain = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        plain |= std::min(255u, (((pixel >> shift) & 0xFFu) * 255 + alpha / 2) / alpha) << shift;
    return plain;
}

unsigned int fontCursorOf(HCURSOR cursor) {
    switch (reinterpret_cast<std::uintptr_t>(cursor)) {
    case 32513: return XC_xterm;
    case 32514: return XC_watch;
    case 32515: return XC_crosshair;
    case 32642: return XC_bottom_right_corner;
    case 32643: return XC_bottom_left_corner;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    default: return XC_left_ptr;
    }
}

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

// Event kinds of our own beside the server's: the mouse on a notification-area icon, a system
// tray that appeared or went away, and a window that the display's window manager iconified or
// brought back.
constexpr int trayMouseEvent = LASTEvent + 1;
constexpr int trayAppearedEvent = LASTEvent + 2;
constexpr int trayGoneEvent = LASTEvent + 3;
constexpr int iconifiedEvent = LASTEvent + 4;
constexpr int deiconifiedEvent = LASTEvent + 5;
// A compositing manager came or went; the window manager changed a window's _NET_WM_STATE.
constexpr int compositorChangedEvent = LASTEvent + 6;
constexpr int managerStateEvent = LASTEvent + 7;

// _MOTIF_WM_HINTS: which of its fields count, and the window manager's functions on a window.
constexpr long motifFunctionsField = 1;
constexpr long motifDecorationsField = 2;
constexpr long motifResize = 2;
constexpr long motifMove = 4;
constexpr long motifMinimize = 8;
constexpr long motifMaximize = 16;
constexpr long motifClose = 32;

// What the window manager is told a framed window allows: a size that cannot change (0 when it
// can), and its functions of _MOTIF_WM_HINTS.
struct FrameLimits {
    int fixedWidth = -1;
    int fixedHeight = -1;
    long functions = -1;
    bool maximizes() const { return (functions & motifMaximize) != 0; }
};

// The states of WM_STATE that the window managers of the display set (ICCCM).
constexpr long normalState = 1;
constexpr long iconicState = 3;

// What the X server knows of one of our windows, to send only real changes.
struct Shown {
    ::Window xwindow = 0;
    RECT rect;
    bool mapped = false;
    bool overrideRedirect = false;
    HRGN shape = nullptr;
    bool shaped = false;
    std::string title;
    // The icon told as _NET_WM_ICON, held so that its handle names no other icon meanwhile.
    std::shared_ptr<gdi::Object> icon;
    bool modal = false;           // told as _NET_WM_STATE_MODAL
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
    ::Window transientFor = 0;    // the owner's window, as told to the display's window manager
    bool iconic = false;          // minimised, and kept as an icon by the window manager
    bool managerIconic = false;   // the window manager's last word (WM_STATE) was that it is an icon
    // Our last request to make it an icon: map events the server made before it are no answer.
    unsigned long iconifySerial = 0;
    bool managerUnmapped = false; // since that request, the window manager unmapped it as its icon
    bool startsIconic = false;    // its hints ask to be mapped as an icon
    FrameLimits limits;           // as last told to the window manager
};

// One X event reduced to what the window manager needs, taken out under the lock and handled
// after it, since handling sends window messages that may come back into the backend.
struct Incoming {
    int type = 0;
    HWND hwnd = nullptr;
    POINT point{0, 0};
    unsigned int button = 0;
    int virtualKey = 0;
    UINT scanCode = 0;
    std::string text;  // what a key press typed, in UTF-8
    HeldModifiers held;  // the modifiers the key event tells held
    bool keyboardGrabbed = false;  // a focus loss to another program's grab of the keyboard
    bool withdrawn = false;        // a focus loss of a window we took off the screen
    bool fromOutside = false;      // a focus gain while none of our windows had the focus
    RECT rect;
    bool deleteRequest = false;
    // The mouse on a notification-area icon: posted to hwnd as callbackMessage.
    UINT trayId = 0;
    UINT trayCallback = 0;
    UINT trayMouse = 0;
};

bool isInput(int type) {
    return type == MotionNotify || type == ButtonPress || type == ButtonRelease || type == KeyPress ||
           type == KeyRelease;
}

// Whether mouse or keyboard messages wait in the queue: the next device event waits for them, so
// that each is handled with the button and key state of its own moment (a move loop started by
// a press must still see the button down).
bool inputWaiting(ThreadQueue& queue) {
    std::lock_guard lock(queue.mutex);
    return std::any_of(queue.posted.begin(), queue.posted.end(), [](const MSG& msg) {
        return (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
               (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
               (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK);
    });
}

// Threads: every method may be called from any thread; Xlib is used only under mutex_, and
// input is turned into messages only on the thread that owns the first window shown.
class X11Backend final : public Backend {
public:
    explicit X11Backend(Display* display) : display_(display) {
        screen_ = DefaultScreen(display_);
        root_ = RootWindow(display_, screen_);
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        motifHints_ = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
        wmState_ = XInternAtom(display_, "WM_STATE", False);
        netSupported_ = XInternAtom(display_, "_NET_SUPPORTED", False);
        netRestackWindow_ = XInternAtom(display_, "_NET_RESTACK_WINDOW", False);
        netClientListStacking_ = XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False);
        windowType_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
        windowTypeNormal_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
        windowTypeDialog_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        netWmState_ = XInternAtom(display_, "_NET_WM_STATE", False);
        netWmStateMaximizedVert_ = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        netWmStateMaximizedHorz_ = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        netWmStateModal_ = XInternAtom(display_, "_NET_WM_STATE_MODAL", False);
        netWmPid_ = XInternAtom(display_, "_NET_WM_PID", False);
        netWmIcon_ = XInternAtom(display_, "_NET_WM_ICON", False);
        char host[HOST_NAME_MAX + 1] = {};
        if (gethostname(host, sizeof host - 1) == 0) hostName_ = host;
        keyboard_ = std::make_unique<KeyboardText>(display_);
        int errorBase = 0;
        hasShape_ = XShapeQueryExtension(display_, &shapeEventBase_, &errorBase);
        int shapeMajor = 0;
        int shapeMinor = 0;
        hasInputShape_ = hasShape_ && XShapeQueryVersion(display_, &shapeMajor, &shapeMinor) &&
                         (shapeMajor > 1 || (shapeMajor == 1 && shapeMinor >= 1));
        windowOpacity_ = XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False);
        const std::string compositorSelection = "_NET_WM_CM_S" + std::to_string(screen_);
        compositorSelection_ = XInternAtom(display_, compositorSelection.c_str(), False);
        // A compositor that comes or goes is told by its selection changing hands.
        int fixesErrorBase = 0;
        hasFixes_ = XFixesQueryExtension(display_, &fixesEventBase_, &fixesErrorBase);
        if (hasFixes_)
            XFixesSelectSelectionInput(display_, root_, compositorSelection_,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        // The visual a compositor blends by its alpha: 32 bits, the colour in the low 24.
        XVisualInfo argb{};
        if (XMatchVisualInfo(display_, screen_, 32, TrueColor, &argb) && argb.red_mask == 0xFF0000 &&
            argb.green_mask == 0xFF00 && argb.blue_mask == 0xFF) {
            argbVisual_ = argb.visual;
            argbColormap_ = XCreateColormap(display_, root_, argbVisual_, AllocNone);
        }
        // A held key repeats as presses alone, as keyboards report it to the window manager.
        XkbSetDetectableAutoRepeat(display_, True, nullptr);
        tray_ = std::make_unique<X11Tray>(display_, mutex_);
        presenter_ = std::make_unique<X11Presenter>(display_);
        stopper_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        waker_ = std::thread([this] { watch(); });
        // The display is the one monitor.
        const RECT screen = Rect(0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_));
        platformSettings().monitors = {MonitorSettings{screen, screen}};
        // With no window manager to keep minimised windows as icons, they stay on the desktop as
        // their captions, from which they are restored.
        platformSettings().minimizedCaptionsShown = !windowManagerPresent();
    }

    ~X11Backend() override {
        clipboard_.reset();
        {
            std::lock_guard lock(wakeMutex_);
            stopping_ = true;
        }
        wakeChanged_.notify_all();
        const std::uint64_t one = 1;
        // Cannot fail: the counter is far from its limit.
        [[maybe_unused]] const ssize_t written = write(stopper_, &one, sizeof one);
        waker_.join();
        close(stopper_);
        std::lock_guard lock(mutex_);
        for (auto& [hwnd, shown] : shown_) {
            keyboard_->forget(shown.input);
            XDestroyWindow(display_, shown.xwindow);
        }
        keyboard_.reset();
        tray_.reset();
        presenter_.reset();
        for (auto& [shape, cursor] : cursors_) XFreeCursor(display_, cursor);
        if (argbGc_) XFreeGC(display_, argbGc_);
        if (argbColormap_) XFreeColormap(display_, argbColormap_);
        XCloseDisplay(display_);
    }

    X11Tray& tray() { return *tray_; }

    unsigned long xwindowOf(HWND hwnd) {
        std::lock_guard lock(mutex_);
        auto found = shown_.find(hwnd);
        return found == shown_.end() ? 0 : found->second.xwindow;
    }

    void windowChanged(Window* window) override {
        if (!isTopLevel(window)) return;
        // Taken before our own lock: the tree's lock is never waited for while holding ours.
        const std::vector<HWND> order = topLevelOrder();
        const ListedWindow listed = listedWindow(window->handle);
        std::lock_guard lock(mutex_);
        DWORD unbound = 0;
        if (window->mapped) uiThread_.compare_exchange_strong(unbound, window->threadId);
        auto found = shown_.find(window->handle);
        if (!showable(window)) {
            if (found != shown_.end() && found->second.mapped) {
                withdraw(found->second);
                XFlush(display_);
            }
            return;
        }
        Shown* made = found != shown_.end() ? &found->second : &create(window);
        const bool layered = (window->exStyle & WS_EX_LAYERED) != 0;
        // A window that becomes layered while a compositor runs needs a visual with alpha, which
        // only a new X window can have.
        if (layered && !made->layered && !made->argb && compositing()) {
            forget(window->handle);
            made = &create(window);
        }
        made->layered = layered;
        Shown& shown = *made;
        if (overrideRedirect(window) != shown.overrideRedirect) rekind(window, shown);
        tellOwner(window, shown);
        tellIcon(shown, listed.icon);
        tellModal(shown, listed.modal);
        // A minimised framed window is the window manager's icon: where the minimised window lies
        // and how small it is are this system's own matter.
        if (!shown.overrideRedirect && (window->style & WS_MINIMIZE) && windowManagerPresent()) {
            if (!shown.iconic) iconify(shown);
            XFlush(display_);
            return;
        }
        const bool deiconify = shown.iconic;
        shown.iconic = false;
        const RECT rect = window->windowRect;
        // Before the move: the window manager holds a window to the size its hints allow.
        tellFrameLimits(window, shown);
        if (rect != shown.rect && rect.Width() > 0 && rect.Height() > 0) {
            shown.configureSerial = NextRequest(display_);
            XMoveResizeWindow(display_, shown.xwindow, rect.Left, rect.Top, static_cast<unsigned>(rect.Width()),
                              static_cast<unsigned>(rect.Height()));
            shown.rect = rect;
            dirty_.insert(window->handle);
        }
        if (window->windowRegion != shown.shape || (window->windowRegion && !shown.shaped)) {
            reshape(window, shown);
            dirty_.insert(window->handle);  // a colour key is cut again when presenting
        }
        if (!shown.mapped || deiconify) {
            // Mapping also asks the window manager to bring the window back from its icon.
            setStartsIconic(shown, false);
            XMapWindow(display_, shown.xwindow);
            shown.mapped = true;
            dirty_.insert(window->handle);
        }
        restack(order);
        XFlush(display_);
    }

    void windowDestroyed(Window* window) override {
        std::lock_guard lock(mutex_);
        if (forget(window->handle)) XFlush(display_);
    }

    void surfaceChanged(Window* window) override {
        if (window == Desktop::instance().desktopWindow()) return;
        Window* root = rootOf(window);
        bool appears;
        {
            std::lock_guard lock(mutex_);
            appears = !shown_.count(root->handle) && showable(root);
        }
        // A layered window given its first picture appears now.
        if (appears) windowChanged(root);
        std::lock_guard lock(mutex_);
        if (shown_.count(root->handle)) dirty_.insert(root->handle);
    }

    void cursorChanged(HCURSOR cursor) override {
        std::lock_guard lock(mutex_);
        const unsigned int shape = fontCursorOf(cursor);
        if (shape == cursorShape_) return;
        cursorShape_ = shape;
        auto [at, inserted] = cursors_.emplace(shape, 0);
        if (inserted) at->second = XCreateFontCursor(display_, shape);
        for (auto& [hwnd, shown] : shown_) XDefineCursor(display_, shown.xwindow, at->second);
        // Shapes change rarely (not on every move); waiting lets what follows see the new one.
        XSync(display_, False);
    }

    void beep() override {
        std::lock_guard lock(mutex_);
        XBell(display_, 0);
        XFlush(display_);
    }

    bool presentsWindows() const override { return true; }

    void notifyIconChanged(const NotifyIconView& view) override {
        // An icon may be all a program shows (started hidden): its owner's thread then serves
        // the display.
        if (Window* owner = windowOf(view.owner)) {
            DWORD unbound = 0;
            uiThread_.compare_exchange_strong(unbound, owner->threadId);
        }
        tray_->iconChanged(view);
    }

    void notifyIconRemoved(HWND owner, UINT id) override { tray_->iconRemoved(owner, id); }
    bool notifyIconShown(HWND owner, UINT id) override { return tray_->xwindowOf(owner, id) != 0; }
    bool notifyIconPlace(HWND owner, UINT id, RECT& place) override { return tray_->placeOf(owner, id, place); }

    void clipboardTextSet(const std::string& text) override { clipboard().offer(text); }

    bool clipboardTextOfOthers(std::string& text) override { return clipboard().textOfOthers(text); }

    void pumpEvents() override {
        if (GetCurrentThreadId() != uiThread_ || pumping_) return;
        pumping_ = true;
        retell();
        present();
        takeEvents();
        tray_->paint();
        ThreadQueue& queue = Desktop::instance().currentQueue();
        bool handled = false;
        while (!pending_.empty()) {
            if (isInput(pending_.front().type) && inputWaiting(queue)) break;
            const Incoming event = pending_.front();
            pending_.pop_front();
            handle(event);
            handled = true;
        }
        if (handled) present();
        tray_->paint();
        pumping_ = false;
    }

    void wakeOnEvents(ThreadQueue& queue) override {
        if (GetCurrentThreadId() != uiThread_) return;
        bool waiting;
        {
            std::lock_guard lock(mutex_);
            waiting = XPending(display_) > 0 || !dirty_.empty() || tray_->paintWaiting();
        }
        // Events already taken wait only for the input messages before them.
        if (!pending_.empty() && !(isInput(pending_.front().type) && inputWaiting(queue))) waiting = true;
        if (waiting) {
            std::lock_guard lock(queue.mutex);
            queue.wakeRequested = true;
            return;
        }
        {
            std::lock_guard lock(wakeMutex_);
            armed_ = &queue;
        }
        wakeChanged_.notify_all();
    }

private:
    // Made on first use: a program that never copies keeps no second connection.
    X11Clipboard& clipboard() {
        std::lock_guard lock(clipboardMutex_);
        if (!clipboard_) {
            std::string name;
            {
                std::lock_guard displayLock(mutex_);
                name = DisplayString(display_);
            }
            clipboard_ = std::make_unique<X11Clipboard>(name);
        }
        return *clipboard_;
    }

    // Whether a compositing manager blends the display's windows: it owns the selection that the
    // window manager specification gives it. Asked when a layered window gets its X window, and
    // again whenever that selection changes hands.
    bool compositing() { return argbVisual_ && XGetSelectionOwner(display_, compositorSelection_) != 0; }

    // A layered window's visual and shape follow from whether a compositor blends it: when one
    // comes or goes, the layered windows made for the other case are made again (a visual cannot
    // change), so that they blend again, or are cut to their opaque pixels instead of showing
    // their transparent ones black.
    void followCompositor() {
        std::vector<HWND> stale;
        {
            std::lock_guard lock(mutex_);
            const bool now = compositing();
            for (const auto& [hwnd, shown] : shown_)
                if (shown.layered && shown.argb != now) stale.push_back(hwnd);
            for (HWND hwnd : stale) forget(hwnd);
        }
        // Outside our lock: remaking takes the window tree's lock first.
        for (HWND hwnd : stale)
            if (Window* window = windowOf(hwnd)) windowChanged(window);
    }

    Shown& create(Window* window) {
        Shown shown;
        shown.rect = window->windowRect;
        shown.overrideRedirect = overrideRedirect(window);
        shown.layered = (window->exStyle & WS_EX_LAYERED) != 0;
        shown.argb = shown.layered && compositing();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = shown.overrideRedirect ? True : False;
        attributes.event_mask = eventMask;
        attributes.background_pixel = BlackPixel(display_, screen_);
        attributes.bit_gravity = NorthWestGravity;
        unsigned long valueMask = CWOverrideRedirect | CWEventMask | CWBackPixel | CWBitGravity;
        int depth = CopyFromParent;
        Visual* visual = CopyFromParent;
        if (shown.argb) {
            // A visual other than the root's needs its own colour map and border pixel; the
            // background is transparent until the first picture arrives.
            depth = 32;
            visual = argbVisual_;
            attributes.colormap = argbColormap_;
            attributes.border_pixel = 0;
            attributes.background_pixel = 0;
            valueMask |= CWColormap | CWBorderPixel;
        }
        const RECT& r = shown.rect;
        shown.xwindow = XCreateWindow(display_, root_, r.Left, r.Top, static_cast<unsigned>(std::max(1, r.Width())),
                                      static_cast<unsigned>(std::max(1, r.Height())), 0, depth, InputOutput, visual,
                                      valueMask, &attributes);
        tellIdentity(shown.xwindow);
        // The window takes the keyboard when the window manager gives it (ICCCM's passive input),
        // and shows as itself, not as its icon, unless it is shown minimised (setStartsIconic).
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = NormalState;
        XSetWMHints(display_, shown.xwindow, &hints);
        shown.input = keyboard_->contextFor(shown.xwindow);
        if (const long wanted = keyboard_->eventsWanted(shown.input))
            XSelectInput(display_, shown.xwindow, eventMask | wanted);
        if (!shown.overrideRedirect) {
            XSetWMProtocols(display_, shown.xwindow, &deleteWindow_, 1);
            // Owned windows (dialogs, message boxes) are kept above their owners by the window
            // manager, through their WM_TRANSIENT_FOR.
            const Atom type = window->owner ? windowTypeDialog_ : windowTypeNormal_;
            XChangeProperty(display_, shown.xwindow, windowType_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&type), 1);
            tellFrameLimits(window, shown);
            shown.title = window->text;
            XStoreName(display_, shown.xwindow, shown.title.c_str());
        }
        if (cursorShape_) {
            auto cursor = cursors_.find(cursorShape_);
            if (cursor != cursors_.end()) XDefineCursor(display_, shown.xwindow, cursor->second);
        }
        byXWindow_[shown.xwindow] = window->handle;
        return shown_.emplace(window->handle, shown).first->second;
    }

    // Our frames are drawn by the window manager of this system, not by the display's; the
    // display's is told what they allow. A window without a sizing border keeps its size (equal
    // smallest and largest sizes, no resizing) and one without a maximise box is not maximised,
    // as our own caption and system menu refuse them. Told before every move, as the manager holds
    // our own resizing to the sizes the hints allow.
    void tellFrameLimits(Window* window, Shown& shown) {
        if (shown.overrideRedirect) return;
        const bool fixed = !(window->style & WS_THICKFRAME);
        const RECT& r = window->windowRect;
        FrameLimits limits;
        limits.fixedWidth = fixed ? r.Width() : 0;
        limits.fixedHeight = fixed ? r.Height() : 0;
        // Moving, minimising and closing stay the window manager's to offer.
        limits.functions = motifMove | motifMinimize | motifClose |
                           (fixed ? 0 : motifResize | (canMaximize(window) ? motifMaximize : 0));
        if (limits.functions != shown.limits.functions) {
            const long hints[5] = {motifFunctionsField | motifDecorationsField, limits.functions, 0, 0, 0};
            XChangeProperty(display_, shown.xwindow, motifHints_, motifHints_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(hints), 5);
        }
        const bool sameSize = limits.fixedWidth == shown.limits.fixedWidth && limits.fixedHeight == shown.limits.fixedHeight;
        shown.limits = limits;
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
        XSetWMNormalHints(display_, shown.xwindow, &size);
    }

    // The window manager maximised a window that cannot be (a request of its own or of another
    // program): it is asked to take the state back, which returns the window to its place.
    void refuseMaximized(HWND hwnd) {
        std::lock_guard lock(mutex_);
        auto found = shown_.find(hwnd);
        if (found == shown_.end() || found->second.overrideRedirect || found->second.limits.maximizes()) return;
        const std::vector<long> states = property(found->second.xwindow, netWmState_, XA_ATOM, 64);
        const bool maximized = std::any_of(states.begin(), states.end(), [&](long state) {
            return static_cast<Atom>(state) == netWmStateMaximizedVert_ ||
                   static_cast<Atom>(state) == netWmStateMaximizedHorz_;
        });
        if (!maximized) return;
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = found->second.xwindow;
        request.xclient.message_type = netWmState_;
        request.xclient.format = 32;
        request.xclient.data.l[0] = 0;  // remove
        request.xclient.data.l[1] = static_cast<long>(netWmStateMaximizedVert_);
        request.xclient.data.l[2] = static_cast<long>(netWmStateMaximizedHorz_);
        request.xclient.data.l[3] = 1;  // from an application
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XFlush(display_);
    }

    // Destroys the X window showing `hwnd`; false when there is none.
    bool forget(HWND hwnd) {
        dirty_.erase(hwnd);
        auto found = shown_.find(hwnd);
        if (found == shown_.end()) return false;
        byXWindow_.erase(found->second.xwindow);
        std::erase(stacking_, found->second.xwindow);
        keyboard_->forget(found->second.input);
        XDestroyWindow(display_, found->second.xwindow);
        shown_.erase(found);
        return true;
    }

    // A style change made the window a popup or a framed one: the display's window manager
    // notices override-redirect only when the window is mapped again.
    void rekind(Window* window, Shown& shown) {
        shown.overrideRedirect = overrideRedirect(window);
        if (shown.mapped) XUnmapWindow(display_, shown.xwindow);
        shown.mapped = false;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = shown.overrideRedirect ? True : False;
        XChangeWindowAttributes(display_, shown.xwindow, CWOverrideRedirect, &attributes);
        if (!shown.overrideRedirect) XSetWMProtocols(display_, shown.xwindow, &deleteWindow_, 1);
    }

    void reshape(Window* window, Shown& shown) {
        shown.shape = window->windowRegion;
        if (!shown.argb) {
            shown.alphaShaped = false;
            shown.alphaCut.clear();
        }
        if (!hasShape_) return;
        auto region = gdi::lookup<gdi::RegionObj>(window->windowRegion);
        if (!region) {
            if (shown.shaped) XShapeCombineMask(display_, shown.xwindow, ShapeBounding, 0, 0, None, ShapeSet);
            shown.shaped = false;
            return;
        }
        std::vector<XRectangle> rects;
        for (const TRect& r : region->rgn.rects())
            rects.push_back(XRectangle{static_cast<short>(r.Left), static_cast<short>(r.Top),
                                       static_cast<unsigned short>(r.Width()), static_cast<unsigned short>(r.Height())});
        XShapeCombineRectangles(display_, shown.xwindow, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                ShapeSet, Unsorted);
        shown.shaped = true;
    }

    static std::vector<HWND> topLevelOrder() {
        std::vector<HWND> order;
        std::lock_guard tree(Desktop::instance().mutex());
        for (Window* top : Desktop::instance().desktopWindow()->children) order.push_back(top->handle);
        return order;
    }

    // The pixels a layered window shows at all leave the rest out of its shape, so that what lies
    // beneath shows there and takes the mouse: without a compositor those that keptOpaque keeps
    // (the colour key's pixels never) from its bounding shape; with one, which blends the rest
    // away itself, those not fully transparent from the shape that takes input. (A compositor need
    // not redraw a window whose bounding shape shrinks, while it does redraw new pixels.)
    void cutTransparent(Window* window, Shown& shown, const Look& look, const std::vector<std::uint32_t>& pixels,
                        int width, int height) {
        if (!hasShape_ || (!look.seeThrough() && !shown.alphaShaped)) return;
        std::vector<XRectangle> kept;
        bool whole = true;
        if (look.seeThrough()) {
            auto shows = [&](std::uint32_t pixel) {
                return shown.argb ? (blendedPixel(look, pixel) >> 24) != 0 : keptOpaque(look, pixel);
            };
            // Rows of equal runs make one band of taller rectangles.
            std::vector<std::pair<int, int>> bandRuns;
            std::vector<std::pair<int, int>> runs;
            std::size_t bandStart = 0;
            for (int y = 0; y < height; ++y) {
                const std::uint32_t* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
                runs.clear();
                for (int x = 0; x < width;) {
                    if (!shows(row[x])) {
                        ++x;
                        whole = false;
                        continue;
                    }
                    const int start = x;
                    while (x < width && shows(row[x])) ++x;
                    runs.emplace_back(start, x - start);
                }
                if (y > 0 && runs == bandRuns) {
                    for (std::size_t i = bandStart; i < kept.size(); ++i) ++kept[i].height;
                    continue;
                }
                bandStart = kept.size();
                bandRuns = runs;
                for (const auto& [x, w] : runs)
                    kept.push_back(XRectangle{static_cast<short>(x), static_cast<short>(y),
                                              static_cast<unsigned short>(w), 1});
            }
        }
        if (whole) {
            if (shown.alphaShaped) uncut(window, shown);
            return;
        }
        auto same = [](const XRectangle& a, const XRectangle& b) {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        };
        if (shown.alphaShaped && std::equal(kept.begin(), kept.end(), shown.alphaCut.begin(), shown.alphaCut.end(), same))
            return;
        if (shown.argb) {
            if (!hasInputShape_) return;
            XShapeCombineRectangles(display_, shown.xwindow, ShapeInput, 0, 0, kept.data(), static_cast<int>(kept.size()),
                                    ShapeSet, YXBanded);
        } else {
            reshape(window, shown);
            if (!shown.shaped) {
                XRectangle all{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
                XShapeCombineRectangles(display_, shown.xwindow, ShapeBounding, 0, 0, &all, 1, ShapeSet, Unsorted);
            }
            XShapeCombineRectangles(display_, shown.xwindow, ShapeBounding, 0, 0, kept.data(),
                                    static_cast<int>(kept.size()), ShapeIntersect, YXBanded);
            shown.shaped = true;
        }
        shown.alphaShaped = true;
        shown.alphaCut = std::move(kept);
    }

    // The window's shape as if its pixels were all opaque.
    void uncut(Window* window, Shown& shown) {
        if (!shown.argb) {
            reshape(window, shown);
            return;
        }
        XShapeCombineMask(display_, shown.xwindow, ShapeInput, 0, 0, None, ShapeSet);
        shown.alphaShaped = false;
        shown.alphaCut.clear();
    }

    // Without a compositor on our side the window's constant alpha is told to the display, in the
    // property's range 0 to 0xFFFFFFFF; an opaque window has none.
    void tellOpacity(Shown& shown, const Look& look) {
        const long wanted = look.layered && look.alpha < 255 ? static_cast<long>(look.alpha * 0x01010101UL) : -1;
        if (wanted == shown.opacity) return;
        if (wanted < 0) {
            XDeleteProperty(display_, shown.xwindow, windowOpacity_);
        } else {
            const unsigned long value = static_cast<unsigned long>(wanted);
            XChangeProperty(display_, shown.xwindow, windowOpacity_, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        }
        shown.opacity = wanted;
    }

    // Whether a window manager runs on the display: it redirects the configuration of the root's
    // children, and reparents framed windows into frames of its own.
    bool windowManagerPresent() {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, root_, &attributes) &&
               (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    }

    // The 32-bit items of a window's property (Xlib hands them over as longs); none when the
    // window has no such property of that type.
    std::vector<long> property(::Window xwindow, Atom name, Atom type, long most) {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, xwindow, name, 0, most, False, type, &actualType, &format, &count, &after,
                               &data) != Success)
            return {};
        std::vector<long> items;
        if (data && format == 32) {
            const auto* values = reinterpret_cast<const long*>(data);
            items.assign(values, values + count);
        }
        if (data) XFree(data);
        return items;
    }

    bool windowManagerSupports(Atom hint) {
        const std::vector<long> supported = property(root_, netSupported_, XA_ATOM, 4096);
        return std::find(supported.begin(), supported.end(), static_cast<long>(hint)) != supported.end();
    }

    // Asks the window manager to put a framed window above all others. It stacks the window's
    // frame, not the window, which is not a sibling of anything we know.
    void raiseFramed(::Window xwindow) {
        if (!windowManagerSupports(netRestackWindow_)) {
            XRaiseWindow(display_, xwindow);
            return;
        }
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = xwindow;
        request.xclient.message_type = netRestackWindow_;
        request.xclient.format = 32;
        request.xclient.data.l[0] = 2;  // as a pager asks: the manager does not second-guess it
        request.xclient.data.l[1] = 0;  // no sibling: above every window
        request.xclient.data.l[2] = Above;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    }

    // X stacking follows the window manager's order of the desktop's children, front first.
    // Without a window manager on the display our windows are the root's children, stacked
    // exactly. With one, it stacks the frames: it is asked to raise the framed window that came to
    // the front, and keeps owned windows above their owners; popups, which it leaves alone, are
    // raised above every frame.
    void restack(const std::vector<HWND>& tops) {
        std::vector<::Window> order;
        for (HWND top : tops) {
            auto found = shown_.find(top);
            if (found != shown_.end() && found->second.mapped && !found->second.iconic)
                order.push_back(found->second.xwindow);
        }
        if (order == stacking_ || order.empty()) {
            stacking_ = order;
            return;
        }
        const std::vector<::Window> before = std::exchange(stacking_, order);
        if (!windowManagerPresent()) {
            XRaiseWindow(display_, order.front());
            XRestackWindows(display_, order.data(), static_cast<int>(order.size()));
            return;
        }
        const ::Window front = frontFramed(order);
        if (front && front != frontFramed(before)) raiseFramed(front);
        raisePopups();
    }

    ::Window frontFramed(const std::vector<::Window>& order) const {
        for (::Window xwindow : order) {
            auto found = byXWindow_.find(xwindow);
            if (found == byXWindow_.end()) continue;
            auto shown = shown_.find(found->second);
            if (shown != shown_.end() && !shown->second.overrideRedirect) return xwindow;
        }
        return 0;
    }

    // The popups in their order, back first, over whatever the window manager stacked last.
    void raisePopups() {
        for (auto xwindow = stacking_.rbegin(); xwindow != stacking_.rend(); ++xwindow) {
            auto found = byXWindow_.find(*xwindow);
            if (found == byXWindow_.end()) continue;
            auto shown = shown_.find(found->second);
            if (shown != shown_.end() && shown->second.overrideRedirect) XRaiseWindow(display_, *xwindow);
        }
    }

    // The window manager keeps an owned window above its owner's window.
    void tellOwner(Window* window, Shown& shown) {
        ::Window owner = 0;
        if (window->owner) {
            auto found = shown_.find(rootOf(window->owner)->handle);
            if (found != shown_.end()) owner = found->second.xwindow;
        }
        if (owner == shown.transientFor) return;
        if (owner)
            XSetTransientForHint(display_, shown.xwindow, owner);
        else
            XDeleteProperty(display_, shown.xwindow, XA_WM_TRANSIENT_FOR);
        shown.transientFor = owner;
    }

    // The display's input focus for the X window of `hwnd`, which the window manager may have
    // unmapped meanwhile (an error then, which changes nothing).
    void giveKeyboardTo(HWND hwnd) {
        auto found = shown_.find(hwnd);
        if (found == shown_.end() || !found->second.mapped || found->second.iconic) return;
        ErrorsIgnored ignored(display_);
        XSetInputFocus(display_, found->second.xwindow, RevertToParent, CurrentTime);
    }

    void iconify(Shown& shown) {
        shown.iconifySerial = NextRequest(display_);
        shown.managerUnmapped = false;
        if (shown.mapped) {
            XIconifyWindow(display_, shown.xwindow, screen_);
        } else {
            // A window shown minimised goes straight to its icon.
            setStartsIconic(shown, true);
            XMapWindow(display_, shown.xwindow);
            shown.mapped = true;
        }
        shown.iconic = true;
    }

    void setStartsIconic(Shown& shown, bool iconic) {
        if (shown.startsIconic == iconic) return;
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = iconic ? IconicState : NormalState;
        XSetWMHints(display_, shown.xwindow, &hints);
        shown.startsIconic = iconic;
    }

    // Unmapped and, with a window manager, taken back from it: an icon that it keeps is gone too.
    void withdraw(Shown& shown) {
        if (shown.overrideRedirect)
            XUnmapWindow(display_, shown.xwindow);
        else
            XWithdrawWindow(display_, shown.xwindow, screen_);
        shown.mapped = false;
        shown.iconic = false;
        shown.managerIconic = false;
    }

    // The state that the window manager gives the window in WM_STATE; 0 when it gives none.
    long managerState(::Window xwindow) {
        const std::vector<long> state = property(xwindow, wmState_, wmState_, 2);
        return state.empty() ? 0 : state.front();
    }

    // Titles, icons and modality are compared at each pump rather than hooked (a window turns
    // modal when its owner is disabled, its icon may be its owner's): only the thread's own
    // windows, whose text this thread alone changes.
    void retell() {
        // Taken before our own lock, as in windowChanged.
        const std::vector<ListedWindow> listed = listedWindows();
        std::lock_guard lock(mutex_);
        for (const ListedWindow& top : listed) {
            auto found = shown_.find(top.hwnd);
            Window* window = windowOf(top.hwnd);
            if (found == shown_.end() || !window || window->threadId != uiThread_) continue;
            Shown& shown = found->second;
            if (window->text != shown.title) {
                shown.title = window->text;
                XStoreName(display_, shown.xwindow, shown.title.c_str());
            }
            if (shown.overrideRedirect) continue;
            tellIcon(shown, top.icon);
            // One that is not mapped is told when it is.
            if (shown.mapped) tellModal(shown, top.modal);
        }
    }

    // Names the program, its process and its machine on a window of ours, for the display's
    // window managers and task bars (ICCCM's WM_CLASS and WM_CLIENT_MACHINE, EWMH's _NET_WM_PID).
    void tellIdentity(::Window xwindow) {
        auto [name, className] = windowClassNames();
        XClassHint names{name.data(), className.data()};
        XSetClassHint(display_, xwindow, &names);
        const long pid = getpid();
        XChangeProperty(display_, xwindow, netWmPid_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        if (hostName_.empty()) return;
        char* host = hostName_.data();
        XTextProperty machine{};
        if (!XStringListToTextProperty(&host, 1, &machine)) return;
        XSetWMClientMachine(display_, xwindow, &machine);
        XFree(machine.value);
    }

    // The icon that stands for the window in the display's task bar and switcher (_NET_WM_ICON):
    // each picture as its width, its height and its rows of 0xAARRGGBB, one CARDINAL each.
    void tellIcon(Shown& shown, HICON icon) {
        std::shared_ptr<gdi::Object> held = gdi::lookupObject(icon);
        if (held == shown.icon) return;
        shown.icon = held;
        std::vector<long> data;
        if (held) {
            for (const gdi::IconPicture& picture : gdi::iconPictures(icon)) {
                data.push_back(picture.width);
                data.push_back(picture.height);
                for (const std::uint32_t pixel : picture.argb) data.push_back(static_cast<long>(pixel));
            }
        }
        if (data.empty())
            XDeleteProperty(display_, shown.xwindow, netWmIcon_);
        else
            XChangeProperty(display_, shown.xwindow, netWmIcon_, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }

    // A window that keeps its owner waiting is modal for the window manager, which keeps it above
    // that owner and passes the owner's activation on to it. Before it is mapped the window's
    // _NET_WM_STATE is ours to write; afterwards the window manager's, asked by a message.
    void tellModal(Shown& shown, bool modal) {
        if (shown.overrideRedirect) return;
        const long state = static_cast<long>(netWmStateModal_);
        if (!shown.mapped) {
            std::vector<long> states = property(shown.xwindow, netWmState_, XA_ATOM, 64);
            std::erase(states, state);
            if (modal) states.push_back(state);
            if (states.empty())
                XDeleteProperty(display_, shown.xwindow, netWmState_);
            else
                XChangeProperty(display_, shown.xwindow, netWmState_, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
        } else if (modal != shown.modal) {
            XEvent request{};
            request.xclient.type = ClientMessage;
            request.xclient.window = shown.xwindow;
            request.xclient.message_type = netWmState_;
            request.xclient.format = 32;
            request.xclient.data.l[0] = modal ? 1 : 0;  // add or remove
            request.xclient.data.l[1] = state;
            request.xclient.data.l[3] = 1;  // from an application
            XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        }
        shown.modal = modal;
    }

    // The display brought one window of a family (a main window, its dialogs and their boxes) to
    // the front: the others come with it, in our own order, so that a box stays above its dialog
    // and the dialog above the main window, over whatever other program had covered them.
    // Window managers differ here: some raise only the window they activate.
    void raiseTogether(const std::vector<HWND>& family) {
        if (family.empty()) return;
        // Told late, when the focus has gone on to another program meanwhile, it stays behind.
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (!byXWindow_.count(focus)) return;
        std::vector<::Window> order;
        for (HWND member : family) {
            auto found = shown_.find(member);
            if (found != shown_.end() && found->second.mapped && !found->second.iconic && !found->second.overrideRedirect)
                order.push_back(found->second.xwindow);
        }
        if (order.empty()) return;
        // Without a window manager, the front one first and the others each just below the one
        // before, so that none covers the front one on the way. A window manager keeps owned
        // windows above their owners itself, and is asked to raise each, the back one first.
        if (!windowManagerPresent()) {
            XRaiseWindow(display_, order.front());
            XRestackWindows(display_, order.data(), static_cast<int>(order.size()));
            return;
        }
        if (managerStacksOnTop(order)) return;
        for (auto member = order.rbegin(); member != order.rend(); ++member) raiseFramed(*member);
    }

    // Whether the window manager's own list of its windows, bottom first, ends with `order` (front
    // first): it raised the family itself. Asked to raise them again, a manager may take that for
    // an activation of each in turn and hand the focus about after another program has taken it.
    bool managerStacksOnTop(const std::vector<::Window>& order) {
        const std::vector<long> stacking = property(root_, netClientListStacking_, XA_WINDOW, 65536);
        return stacking.size() >= order.size() &&
               std::equal(order.begin(), order.end(), stacking.rbegin(),
                          [](::Window member, long listed) { return member == static_cast<::Window>(listed); });
    }

    void present() {
        std::set<HWND> dirty;
        {
            std::lock_guard lock(mutex_);
            dirty.swap(dirty_);
        }
        for (HWND hwnd : dirty) {
            std::lock_guard lock(mutex_);
            auto found = shown_.find(hwnd);
            Window* window = windowOf(hwnd);
            if (found == shown_.end() || !found->second.mapped || !window) continue;
            Shown& shown = found->second;
            const Look look = lookOf(window);
            if (!shown.argb) tellOpacity(shown, look);
            // A see-through look is cut and blended from the whole picture.
            X11Presenter::WholeAdapter adapt;
            if (look.seeThrough() || shown.alphaShaped)
                adapt = [&](std::vector<std::uint32_t>& pixels, int width, int height) {
                    cutTransparent(window, shown, look, pixels, width, height);
                    for (std::uint32_t& pixel : pixels) pixel = shown.argb ? blendedPixel(look, pixel) : opaquePixel(look, pixel);
                };
            // A GC serves drawables of its own depth only.
            if (shown.argb && !argbGc_) argbGc_ = XCreateGC(display_, shown.xwindow, 0, nullptr);
            const X11Drawable target{shown.xwindow, shown.argb ? argbVisual_ : DefaultVisual(display_, screen_),
                                     shown.argb ? 32 : 24, shown.argb ? argbGc_ : DefaultGC(display_, screen_)};
            presenter_->present(hwnd, target, adapt);
        }
    }

    // Moves the server's events into pending_, which only the user-interface thread touches.
    void takeEvents() {
        std::deque<Incoming>& events = pending_;
        std::lock_guard lock(mutex_);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            // The input method sees every event first: it keeps the keys of a compose sequence
            // and talks to its server through events of its own.
            if (XFilterEvent(&event, 0)) continue;
            if (event.type == MappingNotify) {
                // Key symbols of the key codes changed (another layout; xdotool typing a symbol
                // that the layout lacks).
                XRefreshKeyboardMapping(&event.xmapping);
                continue;
            }
            if (hasFixes_ && event.type == fixesEventBase_ + XFixesSelectionNotify) {
                if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(event).selection == compositorSelection_) {
                    Incoming in;
                    in.type = compositorChangedEvent;
                    events.push_back(in);
                }
                continue;
            }
            if (takeTrayEvent(event, events)) continue;
            auto found = byXWindow_.find(event.xany.window);
            if (found == byXWindow_.end()) continue;
            Incoming in;
            in.type = event.type;
            in.hwnd = found->second;
            switch (event.type) {
            case LeaveNotify:
                // Leaving for a child X window is no leave; leaving for the desktop or another
                // program lets mouse tracking see the pointer go.
                if (event.xcrossing.mode != NotifyNormal || event.xcrossing.detail == NotifyInferior) continue;
                in.type = MotionNotify;
                in.point = POINT{event.xcrossing.x_root, event.xcrossing.y_root};
                break;
            case MotionNotify:
                in.point = POINT{event.xmotion.x_root, event.xmotion.y_root};
                // Only the latest position of a run of motions matters.
                if (!events.empty() && events.back().type == MotionNotify) events.pop_back();
                break;
            case ButtonPress:
            case ButtonRelease:
                in.point = POINT{event.xbutton.x_root, event.xbutton.y_root};
                in.button = event.xbutton.button;
                break;
            case KeyPress:
            case KeyRelease: {
                in.scanCode = event.xkey.keycode & 0xFF;
                in.held = HeldModifiers{(event.xkey.state & ShiftMask) != 0, (event.xkey.state & ControlMask) != 0,
                                        (event.xkey.state & Mod1Mask) != 0};
                int& pressedAs = pressedKeys_[in.scanCode];
                if (event.type == KeyRelease) {
                    // Released as the key it was pressed as, whatever the modifiers did meanwhile.
                    in.virtualKey = std::exchange(pressedAs, 0);
                    if (!in.virtualKey) continue;
                    break;
                }
                KeySym typed = 0;
                XLookupString(&event.xkey, nullptr, 0, &typed, nullptr);
                in.virtualKey = virtualKeyOfEvent(event.xkey, typed);
                auto shown = shown_.find(in.hwnd);
                in.text = keyboard_->textOf(shown != shown_.end() ? shown->second.input : nullptr, event.xkey);
                // A key that has no virtual key of its own but typed a character carries it alone.
                if (!in.virtualKey && !in.text.empty()) in.virtualKey = VK_PACKET;
                if (!in.virtualKey) continue;
                pressedAs = in.virtualKey;
                break;
            }
            case Expose:
            case GraphicsExpose:
                // The server lost what it showed there (or could not copy it): sent whole again.
                noteWholeWindow(windowOf(in.hwnd));
                dirty_.insert(in.hwnd);
                continue;
            case NoExpose:
                continue;
            case ConfigureNotify: {
                auto shown = shown_.find(in.hwnd);
                if (shown == shown_.end() || shown->second.overrideRedirect || shown->second.iconic) continue;
                if (event.xconfigure.serial < shown->second.configureSerial) continue;
                int x = event.xconfigure.x;
                int y = event.xconfigure.y;
                if (!event.xconfigure.send_event) {
                    ::Window child;
                    XTranslateCoordinates(display_, shown->second.xwindow, root_, 0, 0, &x, &y, &child);
                }
                in.rect = Bounds(x, y, event.xconfigure.width, event.xconfigure.height);
                if (in.rect == shown->second.rect) continue;
                shown->second.rect = in.rect;
                break;
            }
            case ClientMessage:
                if (event.xclient.message_type != protocols_ ||
                    static_cast<Atom>(event.xclient.data.l[0]) != deleteWindow_)
                    continue;
                in.deleteRequest = true;
                break;
            case PropertyNotify: {
                if (event.xproperty.atom == netWmState_) {
                    in.type = managerStateEvent;
                    break;
                }
                if (event.xproperty.atom != wmState_) continue;
                auto shown = shown_.find(in.hwnd);
                // A report that comes after we withdrew the window (the icon the window manager
                // made of it just before) is stale: the window is neither shown nor an icon.
                if (shown == shown_.end() || !shown->second.mapped) continue;
                const long state = managerState(shown->second.xwindow);
                if (state != normalState && state != iconicState) continue;
                const bool iconicNow = state == iconicState;
                if (iconicNow == shown->second.managerIconic) continue;
                shown->second.managerIconic = iconicNow;
                // What we asked for is done; anything else is the window manager's own doing (its
                // task bar, a key of its own), which the window hears of as a command.
                if (iconicNow == shown->second.iconic) continue;
                if (iconicNow) shown->second.iconic = true;
                else shown->second.managerUnmapped = false;  // the map that follows is told already
                in.type = iconicNow ? iconifiedEvent : deiconifiedEvent;
                break;
            }
            // WM_STATE is read when its change is handled, by which time a quick restore may have
            // set it back to normal and both changes read alike. The window manager unmaps its icon
            // and maps it again to restore it, and those events keep their order.
            case UnmapNotify: {
                auto shown = shown_.find(in.hwnd);
                if (shown != shown_.end() && shown->second.iconic && event.xunmap.serial >= shown->second.iconifySerial)
                    shown->second.managerUnmapped = true;
                continue;
            }
            case MapNotify: {
                auto shown = shown_.find(in.hwnd);
                if (shown == shown_.end() || !shown->second.iconic || !shown->second.managerUnmapped) continue;
                shown->second.managerUnmapped = false;
                shown->second.managerIconic = false;
                in.type = deiconifiedEvent;
                break;
            }
            case FocusIn:
            case FocusOut:
                if (event.type == FocusOut && event.xfocus.mode == NotifyGrab && !withinOrPointer(event.xfocus)) {
                    // Another program (the window manager's switcher or window menu) took the
                    // keyboard: the keys held now are released there, and their releases that come
                    // here later belong to no press of ours.
                    pressedKeys_.fill(0);
                    in.keyboardGrabbed = true;
                    break;
                }
                if (!movesFocus(event.xfocus)) continue;
                if (event.type == FocusOut) {
                    ::Window focus = 0;
                    int revert = 0;
                    XGetInputFocus(display_, &focus, &revert);
                    // Moved to another of our windows; unless it is this one again, which means it
                    // went to another program and came back before we looked.
                    if (byXWindow_.count(focus) && !focusComesBackTo(event.xfocus.window)) continue;
                    // A window we took off the screen (a dialog closed) leaves the focus to the
                    // display, which hands it to the window's parent: no other program took it.
                    auto shown = shown_.find(in.hwnd);
                    in.withdrawn = shown != shown_.end() && !shown->second.mapped;
                    if (!in.withdrawn) {
                        pressedKeys_.fill(0);
                        focusHeld_ = false;
                    }
                } else {
                    in.fromOutside = !focusHeld_;
                    focusHeld_ = true;
                }
                if (auto shown = shown_.find(in.hwnd); shown != shown_.end() && shown->second.input) {
                    if (event.type == FocusIn)
                        XSetICFocus(shown->second.input);
                    else
                        XUnsetICFocus(shown->second.input);
                }
                break;
            default:
                continue;
            }
            events.push_back(in);
        }
    }

    // Focus that only follows the pointer, or moves inside a window, is no activation.
    static bool withinOrPointer(const XFocusChangeEvent& focus) {
        return focus.detail == NotifyPointer || focus.detail == NotifyInferior;
    }
    // A focus event that moves the focus from one window to another, as a person or a program
    // moves it: not one that stays inside or follows the pointer, nor a keyboard grab's start or end.
    static bool movesFocus(const XFocusChangeEvent& focus) {
        return !withinOrPointer(focus) && (focus.mode == NotifyNormal || focus.mode == NotifyWhileGrabbed);
    }

    // Whether the next focus move queued for us gives `xwindow` the focus again. The queue holds
    // every event the server sent before the reply to the last round trip; none is taken off it.
    bool focusComesBackTo(::Window xwindow) {
        struct Look {
            ::Window window;
            bool seen = false;
            bool back = false;
        } look{xwindow};
        const auto nextFocusMove = [](Display*, XEvent* queued, XPointer argument) -> Bool {
            auto& look = *reinterpret_cast<Look*>(argument);
            const bool focusMove = (queued->type == FocusIn || queued->type == FocusOut) && movesFocus(queued->xfocus);
            if (focusMove && !look.seen) {
                look.seen = true;
                look.back = queued->type == FocusIn && queued->xfocus.window == look.window;
            }
            return False;
        };
        XEvent unused;
        XCheckIfEvent(display_, &unused, nextFocusMove, reinterpret_cast<XPointer>(&look));
        return look.back;
    }

    // The tray's events, and the mouse on its icons as input of our own for handle().
    bool takeTrayEvent(const XEvent& event, std::deque<Incoming>& events) {
        std::optional<X11Tray::Mouse> mouse;
        const X11Tray::Event taken = tray_->takeEvent(event, mouse);
        switch (taken) {
        case X11Tray::Event::Other: return false;
        case X11Tray::Event::TrayAppeared:
        case X11Tray::Event::TrayGone: {
            Incoming in;
            in.type = taken == X11Tray::Event::TrayAppeared ? trayAppearedEvent : trayGoneEvent;
            events.push_back(in);
            return true;
        }
        case X11Tray::Event::Taken: break;
        }
        if (!mouse) return true;
        Incoming in;
        in.type = trayMouseEvent;
        in.hwnd = mouse->owner;
        in.trayId = mouse->id;
        in.trayCallback = mouse->callbackMessage;
        in.trayMouse = mouse->message;
        // Only the latest position of a run of moves matters.
        const Incoming* last = events.empty() ? nullptr : &events.back();
        if (in.trayMouse == WM_MOUSEMOVE && last && last->type == trayMouseEvent && last->trayMouse == WM_MOUSEMOVE &&
            last->hwnd == in.hwnd && last->trayId == in.trayId)
            events.pop_back();
        events.push_back(in);
        return true;
    }

    void handle(const Incoming& event) {
        if (event.type == trayAppearedEvent) {
            notifyAreaAppeared();
            return;
        }
        if (event.type == compositorChangedEvent) {
            followCompositor();
            return;
        }
        if (event.type == trayGoneEvent) {
            notifyAreaGone();
            return;
        }
        if (!IsWindow(event.hwnd)) return;
        switch (event.type) {
        case MotionNotify: injectMouseMove(event.point); break;
        case ButtonPress:
        case ButtonRelease: {
            const bool down = event.type == ButtonPress;
            if (event.button == 4 || event.button == 5) {
                if (down) injectMouseWheel(event.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA, event.point);
                break;
            }
            if (event.button > 3) break;  // sideways wheel and extra buttons have no messages here
            const MouseButton button =
                event.button == 3 ? MouseButton::Right : event.button == 2 ? MouseButton::Middle : MouseButton::Left;
            injectMouseButton(button, down, event.point);
            break;
        }
        case KeyPress:
        case KeyRelease:
            injectKey(event.virtualKey, event.type == KeyPress, event.scanCode, &event.text, &event.held);
            break;
        case ConfigureNotify: {
            // A window without a sizing border takes the window manager's place but not its size
            // (a manager that ignores the size hints); the X window is given its size back.
            Window* window = windowOf(event.hwnd);
            const bool keepsSize = window && !(window->style & WS_THICKFRAME) &&
                                   (event.rect.Width() != window->windowRect.Width() ||
                                    event.rect.Height() != window->windowRect.Height());
            SetWindowPos(event.hwnd, nullptr, event.rect.Left, event.rect.Top, event.rect.Width(), event.rect.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE | (keepsSize ? SWP_NOSIZE : 0));
            break;
        }
        case managerStateEvent: refuseMaximized(event.hwnd); break;
        case ClientMessage: PostMessage(event.hwnd, WM_CLOSE, 0, 0); break;
        case FocusIn: {
            const HWND taker = activateFromDisplay(event.hwnd);
            const bool passedOn = taker && taker != event.hwnd;
            // Taken before our own lock, after the activation has ordered our windows.
            const std::vector<HWND> family = event.fromOutside || passedOn ? ownerFamilyOf(event.hwnd) : std::vector<HWND>();
            std::lock_guard lock(mutex_);
            // A window waiting for its modal window passed the activation on: the keyboard goes
            // there too.
            if (passedOn) giveKeyboardTo(taker);
            raiseTogether(family);
            // The window manager raised a frame, perhaps over our popups.
            raisePopups();
            XFlush(display_);
            break;
        }
        case iconifiedEvent:
            if (!IsIconic(event.hwnd)) PostMessage(event.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case deiconifiedEvent:
            if (IsIconic(event.hwnd)) PostMessage(event.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        case FocusOut:
            if (event.keyboardGrabbed) {
                forgetHeldKeys();
            } else if (event.withdrawn) {
                // The activation has passed to another window of ours meanwhile: the keyboard
                // follows it there.
                if (const HWND active = GetActiveWindow()) {
                    std::lock_guard lock(mutex_);
                    giveKeyboardTo(active);
                    XFlush(display_);
                } else {
                    focusHeld_ = false;  // the display holds it now, none of ours
                }
            } else {
                deactivateApplication();
            }
            break;
        case trayMouseEvent:
            if (event.trayCallback)
                PostMessage(event.hwnd, event.trayCallback, event.trayId, static_cast<LPARAM>(event.trayMouse));
            break;
        default: break;
        }
    }

    // The waker thread: while the user-interface thread blocks, a readable X connection wakes it.
    void watch() {
        const int connection = ConnectionNumber(display_);
        for (;;) {
            ThreadQueue* queue = nullptr;
            {
                std::unique_lock lock(wakeMutex_);
                wakeChanged_.wait(lock, [&] { return stopping_ || armed_; });
                if (stopping_) return;
                queue = armed_;
            }
            pollfd fds[2] = {{connection, POLLIN, 0}, {stopper_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            {
                std::lock_guard lock(wakeMutex_);
                if (armed_ == queue) armed_ = nullptr;
            }
            std::lock_guard lock(queue->mutex);
            queue->wakeRequested = true;
            queue->wake.notify_all();
        }
    }

    Display* display_;
    int screen_ = 0;
    ::Window root_ = 0;
    Atom deleteWindow_ = 0;
    Atom protocols_ = 0;
    Atom motifHints_ = 0;
    Atom wmState_ = 0;
    Atom netSupported_ = 0;
    Atom netRestackWindow_ = 0;
    Atom netClientListStacking_ = 0;
    Atom windowType_ = 0;
    Atom windowTypeNormal_ = 0;
    Atom windowTypeDialog_ = 0;
    Atom netWmState_ = 0;
    Atom netWmStateMaximizedVert_ = 0;
    Atom netWmStateMaximizedHorz_ = 0;
    Atom netWmStateModal_ = 0;
    Atom netWmPid_ = 0;
    Atom netWmIcon_ = 0;
    std::string hostName_;  // WM_CLIENT_MACHINE; empty when the system tells none
    bool hasFixes_ = false;
    int fixesEventBase_ = 0;
    bool hasShape_ = false;
    bool hasInputShape_ = false;  // shapes that take input apart from the drawn one (version 1.1)
    int shapeEventBase_ = 0;
    Atom windowOpacity_ = 0;
    Atom compositorSelection_ = 0;
    Visual* argbVisual_ = nullptr;  // none: the display has no visual with alpha
    Colormap argbColormap_ = 0;
    GC argbGc_ = nullptr;           // made with the first window of that visual

    std::recursive_mutex mutex_;
    std::map<HWND, Shown> shown_;
    std::map<::Window, HWND> byXWindow_;
    std::set<HWND> dirty_;
    std::unique_ptr<X11Presenter> presenter_;  // the user-interface thread's alone
    std::vector<::Window> stacking_;
    std::map<unsigned int, Cursor> cursors_;
    unsigned int cursorShape_ = 0;
    std::atomic<DWORD> uiThread_{0};
    bool pumping_ = false;
    bool focusHeld_ = false;  // one of our windows has the display's focus, as its events told
    std::deque<Incoming> pending_;
    std::unique_ptr<X11Tray> tray_;  // made once the display lock exists
    std::unique_ptr<KeyboardText> keyboard_;
    // The virtual key each key code is held down as, by the user-interface thread's pump.
    std::array<int, 256> pressedKeys_{};

    std::mutex clipboardMutex_;
    std::unique_ptr<X11Clipboard> clipboard_;

    std::mutex wakeMutex_;
    std::condition_variable wakeChanged_;
    ThreadQueue* armed_ = nullptr;
    bool stopping_ = false;
    int stopper_ = -1;
    std::thread waker_;
};

} // namespace

std::unique_ptr<Backend> createX11Backend(const char* displayName) {
    installErrorHandlers();
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    return std::make_unique<X11Backend>(display);
}

unsigned long x11WindowOf(HWND hwnd) {
    auto* x11 = dynamic_cast<X11Backend*>(&backend());
    return x11 ? x11->xwindowOf(hwnd) : 0;
}

unsigned long x11NotifyIconTipWindow() {
    auto* x11 = dynamic_cast<X11Backend*>(&backend());
    return x11 ? x11->tray().tipXWindow() : 0;
}

unsigned long x11NotifyIconWindowOf(HWND owner, UINT id) {
    auto* x11 = dynamic_cast<X11Backend*>(&backend());
    return x11 ? x11->tray().xwindowOf(owner, id) : 0;
}

} // namespace win
