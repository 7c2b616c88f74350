// The X11 backend: each shown top-level window is an X window of its size that shows the
// window's composed pixels; X input comes back as device input for the window manager.
// Notification-area icons are docked, as small X windows of their own, in the display's system
// tray when there is one; the mouse on them comes back as the icon's callback message. What the
// display's window manager is told and asked is X11WindowManager's; the stacking of the root's
// children, followed from the server's events, X11Stacking's; the end of the desktop's startup
// sequence, X11StartupNotification's.

#include "platform/win/backend/x11/X11Backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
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
#include "platform/win/Menu.h"
#include "platform/win/Metrics.h"
#include "platform/win/OwnedWindows.h"
#include "platform/win/Screen.h"
#include "platform/win/WindowManager.h"
#include "platform/win/backend/x11/X11Clipboard.h"
#include "platform/win/backend/x11/X11Errors.h"
#include "platform/win/backend/x11/X11Keyboard.h"
#include "platform/win/backend/x11/X11MenuGrab.h"
#include "platform/win/backend/x11/X11Present.h"
#include "platform/win/backend/x11/X11Stacking.h"
#include "platform/win/backend/x11/X11StartupNotification.h"
#include "platform/win/backend/x11/X11Tray.h"
#include "platform/win/backend/x11/X11WindowManager.h"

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
// The window manager raised the frame of one of our windows above other windows.
constexpr int managerRaisedEvent = LASTEvent + 8;
// The server's time of a property change of ours, asked for a request that needs a time.
constexpr int timeStampEvent = LASTEvent + 9;
// Another program's window became the window manager's active one.
constexpr int othersActiveEvent = LASTEvent + 10;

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
    // Our last request to make it an icon: map events the server made before it are no answer.
    unsigned long iconifySerial = 0;
    bool managerUnmapped = false; // since that request, the window manager unmapped it as its icon
    ManagerHints told;            // what the window manager was told of it
};

// One X event reduced to what the window manager needs, taken out under the lock and handled
// after it, since handling sends window messages that may come back into the backend.
struct Incoming {
    int type = 0;
    HWND hwnd = nullptr;
    Time time = 0;  // the server's time of the event, when it tells one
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
        timeStamp_ = XInternAtom(display_, "_QUAYMOR_TIME_STAMP", False);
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
        // The root tells of a window manager that comes, goes or changes (its properties), of
        // the stacking of its children (its substructure), and of the focus going to nobody or
        // to the pointer's window (its focus events). Selected before anything else reads the
        // root's mask (the tray adds its own), and before the stacking is read.
        XSelectInput(display_, root_, PropertyChangeMask | SubstructureNotifyMask | FocusChangeMask);
        manager_ = std::make_unique<X11WindowManager>(display_, screen_, hasFixes_ ? fixesEventBase_ : -1);
        rootStack_.start(display_, root_);
        menuGrab_ = std::make_unique<X11MenuGrab>(display_);
        // The window whose property changes tell the server's time (ICCCM's way to a time stamp).
        XSetWindowAttributes stampAttributes{};
        stampAttributes.override_redirect = True;
        stampAttributes.event_mask = PropertyChangeMask;
        stampWindow_ = XCreateWindow(display_, root_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                     CWOverrideRedirect | CWEventMask, &stampAttributes);
        startup_ = std::make_unique<X11StartupNotification>(display_, stampWindow_);
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        focusIdle_ = focus == 0 || focus == PointerRoot || focus == root_;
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
        platformSettings().minimizedCaptionsShown = !manager_->present();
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
        manager_.reset();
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
        bool mappingChanges;
        {
            std::lock_guard lock(mutex_);
            auto found = shown_.find(window->handle);
            mappingChanges = (found != shown_.end() && found->second.mapped) != showable(window);
        }
        // Taken before our own lock: the tree's lock is never waited for while holding ours. A
        // window shown or hidden may make its owner wait for it, or no longer.
        const std::vector<HWND> order = topLevelOrder();
        const std::vector<ListedWindow> family =
            mappingChanges ? listedFamilyOf(window->handle) : std::vector<ListedWindow>{listedWindow(window->handle)};
        std::lock_guard lock(mutex_);
        DWORD unbound = 0;
        if (window->mapped) uiThread_.compare_exchange_strong(unbound, window->threadId);
        auto found = shown_.find(window->handle);
        if (!showable(window)) {
            if (found != shown_.end() && found->second.mapped) {
                withdraw(found->second);
                menuGrab_->menuGone(window->handle);
                tellListings(family);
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
        for (const ListedWindow& member : family)
            if (member.hwnd == window->handle && !shown.overrideRedirect) {
                manager_->tellIcon(shown.xwindow, shown.told, member.icon);
                manager_->tellModal(shown.xwindow, shown.told, shown.mapped, member.modal);
            }
        // A minimised framed window is the window manager's icon: where the minimised window lies
        // and how small it is are this system's own matter.
        if (!shown.overrideRedirect && (window->style & WS_MINIMIZE) && manager_->present()) {
            if (!shown.iconic) iconify(shown);
            XFlush(display_);
            return;
        }
        const bool deiconify = shown.iconic;
        shown.iconic = false;
        const RECT rect = window->windowRect;
        // Before the move: the window manager holds a window to the size its hints allow.
        if (!shown.overrideRedirect) manager_->tellFrameLimits(shown.xwindow, shown.told, window);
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
            manager_->tellStartsIconic(shown.xwindow, shown.told, false);
            map(shown);
            dirty_.insert(window->handle);
            if (isMenu(window)) menuGrab_->menuShown(window->handle, shown.xwindow, handledTime_);
        }
        restack(order);
        if (mappingChanges) tellListings(family);
        XFlush(display_);
    }

    // What window lists show of the window and its family changed: its title (told here, on its
    // own thread, which alone changes its text), or the icons and modal marks of the family (an
    // owner's icon stands for windows without one; enabling or disabling a window makes another
    // wait for it, or no longer).
    void windowListingChanged(Window* window) override {
        if (!isTopLevel(window)) return;
        const std::vector<ListedWindow> family = listedFamilyOf(window->handle);
        const bool ownThread = window->threadId == GetCurrentThreadId();
        const std::string title = ownThread ? window->text : std::string();
        std::lock_guard lock(mutex_);
        auto found = shown_.find(window->handle);
        if (found != shown_.end() && !found->second.overrideRedirect) {
            if (ownThread) manager_->tellTitle(found->second.xwindow, found->second.told, title);
            tellOwner(window, found->second);
        }
        tellListings(family);
        XFlush(display_);
    }

    void windowDestroyed(Window* window) override {
        std::lock_guard lock(mutex_);
        menuGrab_->menuGone(window->handle);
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
        present();
        takeEvents();
        {
            std::lock_guard lock(mutex_);
            menuGrab_->retry(handledTime_);
        }
        tray_->paint();
        ThreadQueue& queue = Desktop::instance().currentQueue();
        bool handled = false;
        while (!pending_.empty()) {
            if (isInput(pending_.front().type) && inputWaiting(queue)) break;
            const Incoming event = pending_.front();
            pending_.pop_front();
            // What the handling asks of the display carries the time of the event that caused it.
            if (event.time) handledTime_ = event.time;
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
        shown.frame = shown.xwindow;
        manager_->introduce(shown.xwindow, window, !shown.overrideRedirect, shown.told);
        shown.input = keyboard_->contextFor(shown.xwindow);
        if (const long wanted = keyboard_->eventsWanted(shown.input))
            XSelectInput(display_, shown.xwindow, eventMask | wanted);
        if (cursorShape_) {
            auto cursor = cursors_.find(cursorShape_);
            if (cursor != cursors_.end()) XDefineCursor(display_, shown.xwindow, cursor->second);
        }
        byXWindow_[shown.xwindow] = window->handle;
        byFrame_[shown.frame] = window->handle;
        return shown_.emplace(window->handle, shown).first->second;
    }

    // The window manager maximised a window that cannot be: it is asked to take the state back.
    void refuseMaximized(HWND hwnd) {
        std::lock_guard lock(mutex_);
        auto found = shown_.find(hwnd);
        if (found == shown_.end() || found->second.overrideRedirect) return;
        manager_->refuseMaximized(found->second.xwindow, found->second.told);
    }

    // Destroys the X window showing `hwnd`; false when there is none.
    bool forget(HWND hwnd) {
        dirty_.erase(hwnd);
        auto found = shown_.find(hwnd);
        if (found == shown_.end()) return false;
        byXWindow_.erase(found->second.xwindow);
        byFrame_.erase(found->second.frame);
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
        if (!shown.overrideRedirect) manager_->tellFramed(shown.xwindow);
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
        if (!manager_->present()) {
            XRaiseWindow(display_, order.front());
            XRestackWindows(display_, order.data(), static_cast<int>(order.size()));
            return;
        }
        const ::Window front = frontFramed(order);
        if (front && front != frontFramed(before)) manager_->raise(front);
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
        manager_->tellOwner(shown.xwindow, shown.told, owner);
    }

    // The icons and modal marks of the shown framed windows among `listed`; one that is not
    // mapped is told when it is.
    void tellListings(const std::vector<ListedWindow>& listed) {
        for (const ListedWindow& member : listed) {
            auto found = shown_.find(member.hwnd);
            if (found == shown_.end() || found->second.overrideRedirect || !found->second.mapped) continue;
            Shown& shown = found->second;
            manager_->tellIcon(shown.xwindow, shown.told, member.icon);
            manager_->tellModal(shown.xwindow, shown.told, true, member.modal);
        }
    }

    static std::vector<ListedWindow> listedFamilyOf(HWND hwnd) {
        std::vector<ListedWindow> listed;
        for (HWND member : ownerFamilyOf(hwnd)) listed.push_back(listedWindow(member));
        return listed;
    }

    // Whether the program may move the display's focus: it is still one of the program's
    // windows', or nobody's (none, the root, the pointer's), as the focus events told. Another
    // program's focus is never taken.
    bool mayMoveFocus() const { return focusHeld_ || focusIdle_; }

    // The keyboard goes to `hwnd` at the server's time, which a property change of ours tells
    // (timeStampEvent): a focus event carries no time, and a request without one would override
    // whatever the user chooses after it.
    void wantKeyboardFor(HWND hwnd) {
        keyboardWanted_ = hwnd;
        XChangeProperty(display_, stampWindow_, timeStamp_, XA_STRING, 8, PropModeAppend, nullptr, 0);
    }

    // The display's input focus for the X window of `hwnd`, which the window manager may have
    // unmapped meanwhile (an error then, which changes nothing).
    void giveKeyboardTo(HWND hwnd, Time time) {
        auto found = shown_.find(hwnd);
        if (!mayMoveFocus() || found == shown_.end() || !found->second.mapped || found->second.iconic) return;
        ErrorsIgnored ignored(display_);
        XSetInputFocus(display_, found->second.xwindow, RevertToParent, time);
    }

    // The first framed window mapped, as itself or as its icon, ends the desktop's startup
    // sequence.
    void map(Shown& shown) {
        const bool framed = !shown.overrideRedirect;
        if (framed) startup_->mapping(shown.xwindow);
        XMapWindow(display_, shown.xwindow);
        shown.mapped = true;
        if (framed) startup_->mapped();
    }

    void iconify(Shown& shown) {
        shown.iconifySerial = NextRequest(display_);
        shown.managerUnmapped = false;
        if (shown.mapped) {
            XIconifyWindow(display_, shown.xwindow, screen_);
        } else {
            // A window shown minimised goes straight to its icon.
            manager_->tellStartsIconic(shown.xwindow, shown.told, true);
            map(shown);
        }
        shown.iconic = true;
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

    // The display brought one window of a family (a main window, its dialogs and their boxes) to
    // the front: the others come with it, in our own order, so that a box stays above its dialog
    // and the dialog above the main window, over whatever other program had covered them.
    // Window managers differ here: some raise only the window they activate. Returns whether
    // anything was asked.
    bool raiseTogether(const std::vector<HWND>& family) {
        std::vector<::Window> order;
        for (HWND member : family) {
            auto found = shown_.find(member);
            if (found != shown_.end() && found->second.mapped && !found->second.iconic && !found->second.overrideRedirect)
                order.push_back(found->second.xwindow);
        }
        if (order.empty()) return false;
        // Without a window manager, the front one first and the others each just below the one
        // before, so that none covers the front one on the way. A window manager keeps owned
        // windows above their owners itself, and is asked to raise each, the back one first,
        // unless it has stacked them so already: asked again, a manager may take that for an
        // activation of each in turn.
        if (!manager_->present()) {
            XRaiseWindow(display_, order.front());
            XRestackWindows(display_, order.data(), static_cast<int>(order.size()));
            return true;
        }
        if (stackedTogether(order)) return false;
        for (auto member = order.rbegin(); member != order.rend(); ++member) manager_->raise(*member);
        return true;
    }

    // Whether the frames of `order` (front first) are stacked in that order, with no framed window
    // of another program among them.
    bool stackedTogether(const std::vector<::Window>& order) const {
        std::vector<int> levels;
        for (auto member = order.rbegin(); member != order.rend(); ++member) {
            auto found = shown_.find(byXWindow_.at(*member));
            const int level = rootStack_.levelOf(found->second.frame);
            if (level < 0 || (!levels.empty() && level <= levels.back())) return false;
            levels.push_back(level);
        }
        const std::vector<X11Stacking::Child>& children = rootStack_.children();
        for (int level = levels.front() + 1; level < levels.back(); ++level) {
            const X11Stacking::Child& child = children[static_cast<std::size_t>(level)];
            if (child.mapped && !child.overrideRedirect && !byFrame_.count(child.window)) return false;
        }
        return true;
    }

    // A child of the root went up: one of our frames that the window manager raised is told to
    // the user-interface thread, which brings the family along; another program's framed window
    // makes the next raise of ours one to answer again.
    void noticeRaised(::Window raised, std::deque<Incoming>& events) {
        const auto ours = byFrame_.find(raised);
        if (ours == byFrame_.end()) {
            const int level = rootStack_.levelOf(raised);
            if (level >= 0 && !rootStack_.children()[static_cast<std::size_t>(level)].overrideRedirect)
                familyAnswered_ = false;
            return;
        }
        auto shown = shown_.find(ours->second);
        if (shown == shown_.end() || shown->second.overrideRedirect || !manager_->present()) return;
        Incoming in;
        in.type = managerRaisedEvent;
        in.hwnd = ours->second;
        events.push_back(in);
    }

    // The root child that holds `xwindow`, as the window manager reparented it.
    ::Window frameOf(::Window xwindow) {
        ::Window child = xwindow;
        for (int depth = 0; depth < 8; ++depth) {
            ::Window root = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display_, child, &root, &parent, &children, &count)) return xwindow;
            if (children) XFree(children);
            if (parent == root_ || parent == 0) return child;
            child = parent;
        }
        return xwindow;
    }

    // Popup menus hold the pointer and the keyboard while they are open (X11MenuGrab).
    static bool isMenu(const Window* window) {
        return window->windowClass && window->windowClass->atom == popupMenuAtom;
    }

    // Events of the root window itself: the focus going to nobody or to the pointer's window, or
    // coming back from there; another program made active while a menu is open.
    void takeRootEvent(const XEvent& event, std::deque<Incoming>& events) {
        switch (event.type) {
        case FocusIn:
        case FocusOut: {
            const int detail = event.xfocus.detail;
            // The focus went to the root itself (from a child), to the pointer or to nobody, or
            // left them.
            if (detail == NotifyPointerRoot || detail == NotifyDetailNone || detail == NotifyInferior)
                focusIdle_ = event.type == FocusIn;
            break;
        }
        case PropertyNotify: {
            if (event.xproperty.atom != menuGrab_->activeWindowProperty() || !menuGrab_->grabbed()) break;
            const ::Window active = menuGrab_->activeWindow();
            if (!menuGrab_->newlyActive(active) || byXWindow_.count(active)) break;
            Incoming in;
            in.type = othersActiveEvent;
            events.push_back(in);
            break;
        }
        default: break;
        }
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
            // The root's children, whoever's, are followed before anything takes the event.
            if (const ::Window raised = rootStack_.take(event))
                noticeRaised(raised, events);
            else if (event.type == MapNotify && event.xmap.event == root_ && !byFrame_.count(event.xmap.window))
                familyAnswered_ = false;
            if (manager_->takeManagerChange(event)) continue;
            if (event.type == PropertyNotify && event.xproperty.window == stampWindow_) {
                Incoming in;
                in.type = timeStampEvent;
                in.time = event.xproperty.time;
                events.push_back(in);
                continue;
            }
            if (event.xany.window == root_ &&
                (event.type == FocusIn || event.type == FocusOut || event.type == PropertyNotify)) {
                takeRootEvent(event, events);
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
            in.time = timeOf(event);
            switch (event.type) {
            case ReparentNotify: {
                // The window manager framed it, or gave it back to the root.
                auto shown = shown_.find(in.hwnd);
                if (shown == shown_.end() || event.xreparent.window != shown->second.xwindow) continue;
                byFrame_.erase(shown->second.frame);
                shown->second.frame = event.xreparent.parent == root_ ? shown->second.xwindow : frameOf(shown->second.xwindow);
                byFrame_[shown->second.frame] = in.hwnd;
                continue;
            }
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
                if (!manager_->isDeleteRequest(event.xclient)) continue;
                in.deleteRequest = true;
                break;
            case PropertyNotify: {
                if (event.xproperty.atom == manager_->managerStateProperty()) {
                    in.type = managerStateEvent;
                    break;
                }
                if (event.xproperty.atom != manager_->stateProperty()) continue;
                auto shown = shown_.find(in.hwnd);
                // A report that comes after we withdrew the window (the icon the window manager
                // made of it just before) is stale: the window is neither shown nor an icon.
                if (shown == shown_.end() || !shown->second.mapped) continue;
                const long state = manager_->stateOf(shown->second.xwindow);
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
                // Our own grab for a menu is no other program's.
                if (event.type == FocusOut && menuGrab_->ownGrab(event.xfocus)) continue;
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
                    // Moved to another of our windows, which the server tells with it (see
                    // nextFocusTaker); unless it is this one again, which means it went to another
                    // program and came back before we looked.
                    const ::Window next = nextFocusTaker();
                    if (byXWindow_.count(next) && next != event.xfocus.window) continue;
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

    // The window that the next focus move queued for us gives the focus to; 0 when the next move
    // takes it from a window, or none is queued. Nothing is taken off the queue. The server makes a
    // focus change's FocusOut and FocusIn together but may send them apart, and the FocusOut may be
    // read before its FocusIn has come: when no move is queued after it, a round trip brings the
    // rest, since the server answers only after what it sent before.
    ::Window nextFocusTaker() {
        struct Look {
            bool seen = false;
            ::Window taker = 0;
        } look;
        const auto nextFocusMove = [](Display*, XEvent* queued, XPointer argument) -> Bool {
            auto& look = *reinterpret_cast<Look*>(argument);
            const bool focusMove = (queued->type == FocusIn || queued->type == FocusOut) && movesFocus(queued->xfocus);
            if (focusMove && !look.seen) {
                look.seen = true;
                if (queued->type == FocusIn) look.taker = queued->xfocus.window;
            }
            return False;
        };
        XEvent unused;
        XCheckIfEvent(display_, &unused, nextFocusMove, reinterpret_cast<XPointer>(&look));
        if (!look.seen) {
            XSync(display_, False);
            XCheckIfEvent(display_, &unused, nextFocusMove, reinterpret_cast<XPointer>(&look));
        }
        return look.taker;
    }

    // The server's time of an event that tells one.
    static Time timeOf(const XEvent& event) {
        switch (event.type) {
        case KeyPress:
        case KeyRelease: return event.xkey.time;
        case ButtonPress:
        case ButtonRelease: return event.xbutton.time;
        case MotionNotify: return event.xmotion.time;
        case EnterNotify:
        case LeaveNotify: return event.xcrossing.time;
        case PropertyNotify: return event.xproperty.time;
        default: return 0;
        }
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
        in.time = timeOf(event);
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
        if (event.type == timeStampEvent) {
            std::lock_guard lock(mutex_);
            const HWND wanted = std::exchange(keyboardWanted_, nullptr);
            if (wanted && IsWindow(wanted)) giveKeyboardTo(wanted, event.time);
            XFlush(display_);
            return;
        }
        if (event.type == othersActiveEvent) {
            // Another program was made active while a menu is open: the menu closes, as it does
            // when the focus goes there.
            EndMenu();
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
            bool managed;
            {
                std::lock_guard lock(mutex_);
                managed = manager_->present();
            }
            // A focus alone raises nothing where a window manager decides what is raised (a
            // pointer passing by gives the focus under focus-follows-mouse): its raises are
            // followed instead (managerRaisedEvent). Without one, whoever gave the focus took its
            // part, and the family comes to the front with it. Taken before our own lock, after
            // the activation has ordered our windows.
            const std::vector<HWND> family =
                !managed && (event.fromOutside || passedOn) ? ownerFamilyOf(event.hwnd) : std::vector<HWND>();
            std::lock_guard lock(mutex_);
            // A window waiting for its modal window passed the activation on: the keyboard goes
            // there too.
            if (passedOn) wantKeyboardFor(taker);
            // Told late, when the focus has gone on to another program meanwhile, it stays behind.
            if (!family.empty() && focusHeld_) {
                raiseTogether(family);
                raisePopups();
            }
            XFlush(display_);
            break;
        }
        case managerRaisedEvent: {
            const std::vector<HWND> family = ownerFamilyOf(event.hwnd);
            std::lock_guard lock(mutex_);
            // Our own raises move our frames too: one answer until another program's window has
            // moved, so that a manager that stacks the family otherwise is not asked without end.
            if (!familyAnswered_ && raiseTogether(family)) familyAnswered_ = true;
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
                    wantKeyboardFor(active);
                    XFlush(display_);
                } else {
                    focusHeld_ = false;  // the display holds it now, none of ours
                }
            } else {
                deactivateApplication();
                // A menu open when the focus goes to another program closes.
                if (menuOpen()) EndMenu();
            }
            break;
        case trayMouseEvent:
            // A click on an icon while a menu holds the mouse is a click outside the menu.
            if (menuOpen() && isButtonDown(event.trayMouse)) {
                EndMenu();
                break;
            }
            if (event.trayCallback)
                PostMessage(event.hwnd, event.trayCallback, event.trayId, static_cast<LPARAM>(event.trayMouse));
            break;
        default: break;
        }
    }

    bool menuOpen() {
        std::lock_guard lock(mutex_);
        return menuGrab_->menuOpen();
    }

    static bool isButtonDown(UINT message) {
        switch (message) {
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: return true;
        default: return false;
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
    Atom timeStamp_ = 0;          // the property whose changes tell the server's time
    ::Window stampWindow_ = 0;    // an input-only window that carries it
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
    std::vector<::Window> stacking_;  // our shown windows, front first, as last stacked
    std::map<::Window, HWND> byFrame_;  // the root child holding each of our windows
    std::unique_ptr<X11WindowManager> manager_;
    X11Stacking rootStack_;
    // A raise of ours answered the window manager's raise of a family; until another program's
    // window moves, the raises that follow are our own requests' echoes.
    bool familyAnswered_ = false;
    std::map<unsigned int, Cursor> cursors_;
    unsigned int cursorShape_ = 0;
    std::atomic<DWORD> uiThread_{0};
    bool pumping_ = false;
    bool focusHeld_ = false;  // one of our windows has the display's focus, as its events told
    bool focusIdle_ = false;  // the focus is nobody's: none, the root's or the pointer's
    // The time of the last event handled that told one: what handling it asks of the display
    // carries it.
    Time handledTime_ = 0;
    HWND keyboardWanted_ = nullptr;  // waits for the server's time (wantKeyboardFor)
    std::unique_ptr<X11MenuGrab> menuGrab_;
    std::unique_ptr<X11StartupNotification> startup_;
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
