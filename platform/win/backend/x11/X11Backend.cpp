// The X11 backend: each shown top-level window is an X window of its size that shows the
// window's composed pixels; X input comes back as device input for the window manager.
// Notification-area icons are docked, as small X windows of their own, in the display's system
// tray when there is one; the mouse on them comes back as the icon's callback message.

#include "platform/win/backend/x11/X11Backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/win/Backend.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "platform/win/SysColors.h"
#include "platform/win/WindowManager.h"
#include "platform/win/backend/x11/X11Clipboard.h"

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include "platform/win/backend/x11/X11Errors.h"

namespace win {

namespace {

constexpr long eventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                           KeyReleaseMask | FocusChangeMask | StructureNotifyMask | LeaveWindowMask;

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

int virtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(0x60 + (sym - XK_KP_0));
    if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(0x70 + (sym - XK_F1));
    switch (sym) {
    case XK_BackSpace: return 0x08;
    case XK_Tab: case XK_ISO_Left_Tab: return 0x09;
    case XK_Return: case XK_KP_Enter: return 0x0D;
    case XK_Shift_L: case XK_Shift_R: return 0x10;
    case XK_Control_L: case XK_Control_R: return 0x11;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return 0x12;
    case XK_Pause: return 0x13;
    case XK_Caps_Lock: return 0x14;
    case XK_Escape: return 0x1B;
    case XK_space: return 0x20;
    case XK_Prior: return 0x21;
    case XK_Next: return 0x22;
    case XK_End: return 0x23;
    case XK_Home: return 0x24;
    case XK_Left: return 0x25;
    case XK_Up: return 0x26;
    case XK_Right: return 0x27;
    case XK_Down: return 0x28;
    case XK_Insert: return 0x2D;
    case XK_Delete: return 0x2E;
    case XK_KP_Multiply: return 0x6A;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Subtract: return 0x6D;
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Divide: return 0x6F;
    case XK_semicolon: return 0xBA;
    case XK_equal: return 0xBB;
    case XK_comma: return 0xBC;
    case XK_minus: return 0xBD;
    case XK_period: return 0xBE;
    case XK_slash: return 0xBF;
    case XK_grave: return 0xC0;
    case XK_bracketleft: return 0xDB;
    case XK_backslash: return 0xDC;
    case XK_bracketright: return 0xDD;
    case XK_apostrophe: return 0xDE;
    default: return 0;
    }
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

// Event kinds of our own beside the server's: the mouse on a notification-area icon, and a
// system tray that appeared.
constexpr int trayMouseEvent = LASTEvent + 1;
constexpr int trayAppearedEvent = LASTEvent + 2;

constexpr long trayIconEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                   StructureNotifyMask | EnterWindowMask | LeaveWindowMask;
// Room between a tip's frame and its text, and between the icon and its tip.
constexpr int tipPadding = 3;
constexpr int tipGap = 2;
// The size an icon window asks for; the tray gives it its own.
constexpr unsigned trayIconSize = 22;
// The system-tray opcode that asks for docking, and the XEmbed flag that asks to be mapped.
constexpr long systemTrayRequestDock = 0;
constexpr long xembedMapped = 1;

using TrayKey = std::pair<HWND, UINT>;
using SharedIcon = std::shared_ptr<std::remove_pointer_t<HICON>>;

// One icon of the notification area, docked in the tray while `xwindow` is set.
struct TrayIcon {
    UINT callbackMessage = 0;
    SharedIcon icon;  // our copy: the program may destroy its own after handing it over
    std::string tip;
    ::Window xwindow = 0;
    bool mapped = false;  // shown by the tray
    int width = static_cast<int>(trayIconSize);
    int height = static_cast<int>(trayIconSize);
    // The last press, to tell a double click.
    Time lastDownTime = 0;
    unsigned int lastDownButton = 0;
    POINT lastDownPoint{0, 0};
    bool lastWasDoubleClick = false;
};

// The mouse message that a button of the X server makes: WM_xBUTTONDOWN, ...UP or ...DBLCLK
// (which follow each other by 1 for each button); 0 for wheel and extra buttons.
UINT trayButtonMessage(unsigned int button, bool down, bool doubleClick) {
    const UINT first = button == 1 ? WM_LBUTTONDOWN : button == 3 ? WM_RBUTTONDOWN : button == 2 ? WM_MBUTTONDOWN : 0;
    if (!first) return 0;
    return !down ? first + 1 : doubleClick ? first + 2 : first;
}

// What the X server knows of one of our windows, to send only real changes.
struct Shown {
    ::Window xwindow = 0;
    RECT rect;
    bool mapped = false;
    bool overrideRedirect = false;
    HRGN shape = nullptr;
    bool shaped = false;
    std::string title;
    bool keyShaped = false;  // cut by a layered window's colour key
    // Our last move or resize: configure events the server made before it are stale echoes.
    unsigned long configureSerial = 0;
};

// One X event reduced to what the window manager needs, taken out under the lock and handled
// after it, since handling sends window messages that may come back into the backend.
struct Incoming {
    int type = 0;
    HWND hwnd = nullptr;
    POINT point{0, 0};
    unsigned int button = 0;
    int virtualKey = 0;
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
        int errorBase = 0;
        hasShape_ = XShapeQueryExtension(display_, &shapeEventBase_, &errorBase);
        // A held key repeats as presses alone, as keyboards report it to the window manager.
        XkbSetDetectableAutoRepeat(display_, True, nullptr);
        trayOpcode_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
        xembedInfo_ = XInternAtom(display_, "_XEMBED_INFO", False);
        manager_ = XInternAtom(display_, "MANAGER", False);
        traySelection_ = XInternAtom(display_, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen_)).c_str(), False);
        // A tray that starts later announces itself to the root window's structure listeners.
        XSelectInput(display_, root_, StructureNotifyMask);
        watchTray(XGetSelectionOwner(display_, traySelection_));
        stopper_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        waker_ = std::thread([this] { watch(); });
        // The display is the one monitor.
        const RECT screen = Rect(0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_));
        platformSettings().monitors = {MonitorSettings{screen, screen}};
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
        for (auto& [hwnd, shown] : shown_) XDestroyWindow(display_, shown.xwindow);
        undockTrayIcons();
        trayIcons_.clear();
        if (tipWindow_) XDestroyWindow(display_, tipWindow_);
        for (auto& [shape, cursor] : cursors_) XFreeCursor(display_, cursor);
        XCloseDisplay(display_);
    }

    unsigned long trayXWindowOf(HWND owner, UINT id) {
        std::lock_guard lock(mutex_);
        auto found = trayIcons_.find(TrayKey(owner, id));
        return found == trayIcons_.end() || !found->second.mapped ? 0 : found->second.xwindow;
    }

    unsigned long xwindowOf(HWND hwnd) {
        std::lock_guard lock(mutex_);
        auto found = shown_.find(hwnd);
        return found == shown_.end() ? 0 : found->second.xwindow;
    }

    void windowChanged(Window* window) override {
        if (!isTopLevel(window)) return;
        // Taken before our own lock: the tree's lock is never waited for while holding ours.
        const std::vector<HWND> order = topLevelOrder();
        std::lock_guard lock(mutex_);
        DWORD unbound = 0;
        if (window->mapped) uiThread_.compare_exchange_strong(unbound, window->threadId);
        auto found = shown_.find(window->handle);
        if (!showable(window)) {
            if (found != shown_.end() && found->second.mapped) {
                XUnmapWindow(display_, found->second.xwindow);
                found->second.mapped = false;
                XFlush(display_);
            }
            return;
        }
        Shown& shown = found != shown_.end() ? found->second : create(window);
        if (overrideRedirect(window) != shown.overrideRedirect) rekind(window, shown);
        const RECT rect = window->windowRect;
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
        if (!shown.mapped) {
            XMapWindow(display_, shown.xwindow);
            shown.mapped = true;
            dirty_.insert(window->handle);
        }
        restack(order);
        XFlush(display_);
    }

    void windowDestroyed(Window* window) override {
        std::lock_guard lock(mutex_);
        dirty_.erase(window->handle);
        auto found = shown_.find(window->handle);
        if (found == shown_.end()) return;
        byXWindow_.erase(found->second.xwindow);
        XDestroyWindow(display_, found->second.xwindow);
        shown_.erase(found);
        XFlush(display_);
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
        SharedIcon copy;
        if (view.iconChanged && view.icon) copy = SharedIcon(CopyIcon(view.icon), [](HICON icon) { DestroyIcon(icon); });
        const TrayKey key(view.owner, view.id);
        bool docked;
        {
            std::lock_guard lock(mutex_);
            TrayIcon& icon = trayIcons_[key];
            icon.callbackMessage = view.callbackMessage;
            if (view.iconChanged) icon.icon = copy;
            if (icon.tip != view.tip && tipFor_ == key) tipChanged_ = true;
            icon.tip = view.tip;
            docked = icon.xwindow != 0;
            if (!docked) dock(key, icon);
        }
        // A newly docked icon is painted when the tray has shown its window.
        if (docked) paintTrayIcon(key);
    }

    void notifyIconRemoved(HWND owner, UINT id) override {
        std::lock_guard lock(mutex_);
        auto found = trayIcons_.find(TrayKey(owner, id));
        if (found == trayIcons_.end()) return;
        if (found->second.xwindow) {
            ErrorsIgnored ignored(display_);  // the tray may have taken the window down with it
            trayByXWindow_.erase(found->second.xwindow);
            XDestroyWindow(display_, found->second.xwindow);
        }
        trayDirty_.erase(found->first);
        if (tipFor_ == found->first) hideTip();
        trayIcons_.erase(found);
    }

    unsigned long tipXWindow() {
        std::lock_guard lock(mutex_);
        return tipShown_ ? tipWindow_ : 0;
    }

    void clipboardTextSet(const std::string& text) override { clipboard().offer(text); }

    bool clipboardTextOfOthers(std::string& text) override { return clipboard().textOfOthers(text); }

    void pumpEvents() override {
        if (GetCurrentThreadId() != uiThread_ || pumping_) return;
        pumping_ = true;
        retitle();
        present();
        takeEvents();
        paintTrayIcons();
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
        paintTrayIcons();
        showTip();
        pumping_ = false;
    }

    void wakeOnEvents(ThreadQueue& queue) override {
        if (GetCurrentThreadId() != uiThread_) return;
        bool waiting;
        {
            std::lock_guard lock(mutex_);
            waiting = XPending(display_) > 0 || !dirty_.empty() || !trayDirty_.empty() || tipChanged_;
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

    Shown& create(Window* window) {
        Shown shown;
        shown.rect = window->windowRect;
        shown.overrideRedirect = overrideRedirect(window);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = shown.overrideRedirect ? True : False;
        attributes.event_mask = eventMask;
        attributes.background_pixel = BlackPixel(display_, screen_);
        attributes.bit_gravity = NorthWestGravity;
        const RECT& r = shown.rect;
        shown.xwindow = XCreateWindow(display_, root_, r.Left, r.Top, static_cast<unsigned>(std::max(1, r.Width())),
                                      static_cast<unsigned>(std::max(1, r.Height())), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixel | CWBitGravity,
                                      &attributes);
        if (!shown.overrideRedirect) {
            XSetWMProtocols(display_, shown.xwindow, &deleteWindow_, 1);
            // Our frames are drawn by the window manager of this system, not by the display's.
            const long hints[5] = {2, 0, 0, 0, 0};
            XChangeProperty(display_, shown.xwindow, motifHints_, motifHints_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(hints), 5);
            XSizeHints size{};
            size.flags = USPosition | USSize;
            size.x = r.Left;
            size.y = r.Top;
            size.width = r.Width();
            size.height = r.Height();
            XSetWMNormalHints(display_, shown.xwindow, &size);
            shown.title = window->text;
            XStoreName(display_, shown.xwindow, shown.title.c_str());
            if (window->owner) {
                auto owner = shown_.find(rootOf(window->owner)->handle);
                if (owner != shown_.end()) XSetTransientForHint(display_, shown.xwindow, owner->second.xwindow);
            }
        }
        if (cursorShape_) {
            auto cursor = cursors_.find(cursorShape_);
            if (cursor != cursors_.end()) XDefineCursor(display_, shown.xwindow, cursor->second);
        }
        byXWindow_[shown.xwindow] = window->handle;
        return shown_.emplace(window->handle, shown).first->second;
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
        shown.keyShaped = false;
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

    // Without a compositor a layered window cannot blend, but its colour key can still cut it:
    // the key's pixels leave the window's shape, so what lies beneath shows through.
    void cutColorKey(Window* window, Shown& shown, const std::vector<std::uint32_t>& pixels, int width, int height) {
        const bool keyed = (window->exStyle & WS_EX_LAYERED) && window->layeredUsesColorKey;
        if (!hasShape_ || (!keyed && !shown.keyShaped)) return;
        reshape(window, shown);
        if (!keyed) return;
        const COLORREF key = window->layeredColorKey;
        const std::uint32_t keyPixel = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
        std::vector<XRectangle> kept;
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
            for (int x = 0; x < width;) {
                if ((row[x] & 0xFFFFFF) == keyPixel) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < width && (row[x] & 0xFFFFFF) != keyPixel) ++x;
                kept.push_back(XRectangle{static_cast<short>(start), static_cast<short>(y),
                                          static_cast<unsigned short>(x - start), 1});
            }
        }
        if (!shown.shaped) {
            XRectangle whole{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
            XShapeCombineRectangles(display_, shown.xwindow, ShapeBounding, 0, 0, &whole, 1, ShapeSet, Unsorted);
        }
        XShapeCombineRectangles(display_, shown.xwindow, ShapeBounding, 0, 0, kept.data(), static_cast<int>(kept.size()),
                                ShapeIntersect, YXSorted);
        shown.shaped = true;
        shown.keyShaped = true;
    }

    // X stacking follows the window manager's order of the desktop's children, front first.
    void restack(const std::vector<HWND>& tops) {
        std::vector<::Window> order;
        for (HWND top : tops) {
            auto found = shown_.find(top);
            if (found != shown_.end() && found->second.mapped) order.push_back(found->second.xwindow);
        }
        if (order != stacking_ && !order.empty()) {
            XRaiseWindow(display_, order.front());
            XRestackWindows(display_, order.data(), static_cast<int>(order.size()));
        }
        stacking_ = order;
    }

    // Titles are compared at each pump rather than hooked: only the thread's own windows, whose
    // text this thread alone changes.
    void retitle() {
        std::lock_guard lock(mutex_);
        for (auto& [hwnd, shown] : shown_) {
            Window* window = windowOf(hwnd);
            if (!window || window->threadId != uiThread_ || window->text == shown.title) continue;
            shown.title = window->text;
            XStoreName(display_, shown.xwindow, shown.title.c_str());
        }
    }

    void present() {
        std::set<HWND> dirty;
        {
            std::lock_guard lock(mutex_);
            dirty.swap(dirty_);
        }
        bool presented = false;
        for (HWND hwnd : dirty) {
            int width = 0;
            int height = 0;
            std::vector<std::uint32_t> pixels = composeWindow(hwnd, &width, &height);
            if (pixels.empty()) continue;
            std::lock_guard lock(mutex_);
            auto found = shown_.find(hwnd);
            if (found == shown_.end() || !found->second.mapped) continue;
            XImage* image = XCreateImage(display_, DefaultVisual(display_, screen_), 24, ZPixmap, 0,
                                         reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 32, width * 4);
            if (!image) continue;
            if (Window* window = windowOf(hwnd)) cutColorKey(window, found->second, pixels, width, height);
            image->byte_order = LSBFirst;
            GC gc = DefaultGC(display_, screen_);
            XPutImage(display_, found->second.xwindow, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            image->data = nullptr;  // the pixels belong to the vector
            XDestroyImage(image);
            presented = true;
        }
        // Waits until the server has drawn, so that what the loop did next is seen on top of it
        // by anyone reading the screen.
        std::lock_guard lock(mutex_);
        if (presented) XSync(display_, False);
    }

    // Moves the server's events into pending_, which only the user-interface thread touches.
    void takeEvents() {
        std::deque<Incoming>& events = pending_;
        std::lock_guard lock(mutex_);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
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
            case KeyRelease:
                in.virtualKey = virtualKeyOf(XLookupKeysym(&event.xkey, 0));
                if (!in.virtualKey) continue;
                break;
            case Expose:
                dirty_.insert(in.hwnd);
                continue;
            case ConfigureNotify: {
                auto shown = shown_.find(in.hwnd);
                if (shown == shown_.end() || shown->second.overrideRedirect) continue;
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
            case FocusIn:
            case FocusOut:
                if (event.xfocus.mode != NotifyNormal && event.xfocus.mode != NotifyWhileGrabbed) continue;
                // Focus that only follows the pointer, or moves inside the window, is no activation.
                if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) continue;
                if (event.type == FocusOut) {
                    ::Window focus = 0;
                    int revert = 0;
                    XGetInputFocus(display_, &focus, &revert);
                    if (byXWindow_.count(focus)) continue;  // moved to another of our windows
                }
                break;
            default:
                continue;
            }
            events.push_back(in);
        }
    }

    void handle(const Incoming& event) {
        if (event.type == trayAppearedEvent) {
            notifyAreaAppeared();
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
        case KeyRelease: injectKey(event.virtualKey, event.type == KeyPress); break;
        case ConfigureNotify:
            SetWindowPos(event.hwnd, nullptr, event.rect.Left, event.rect.Top, event.rect.Width(), event.rect.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        case ClientMessage: PostMessage(event.hwnd, WM_CLOSE, 0, 0); break;
        case FocusIn:
            if (GetActiveWindow() != event.hwnd) SetActiveWindow(event.hwnd);
            break;
        case FocusOut: deactivateApplication(); break;
        case trayMouseEvent:
            if (event.trayCallback)
                PostMessage(event.hwnd, event.trayCallback, event.trayId, static_cast<LPARAM>(event.trayMouse));
            break;
        default: break;
        }
    }

    // ---- Notification-area icons ----------------------------------------------------------------

    // Follows the tray's manager window (0: none), to learn when it goes away.
    void watchTray(::Window tray) {
        tray_ = tray;
        if (!tray_) return;
        ErrorsIgnored ignored(display_);  // it may be gone already
        XSelectInput(display_, tray_, StructureNotifyMask);
    }

    // Asks the tray to take the icon's window; the tray maps it (XEmbed) and tells its size.
    void dock(const TrayKey& key, TrayIcon& icon) {
        if (!tray_) return;
        ErrorsIgnored ignored(display_);  // the tray may go before it reads our request
        XSetWindowAttributes attributes{};
        attributes.background_pixmap = ParentRelative;  // the tray's own background shows around the icon
        attributes.event_mask = trayIconEventMask;
        icon.xwindow = XCreateWindow(display_, root_, 0, 0, trayIconSize, trayIconSize, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
        icon.width = icon.height = static_cast<int>(trayIconSize);
        // Embedders size the socket by the client's size hints.
        XSizeHints size{};
        size.flags = PMinSize | PBaseSize;
        size.min_width = size.base_width = static_cast<int>(trayIconSize);
        size.min_height = size.base_height = static_cast<int>(trayIconSize);
        XSetWMNormalHints(display_, icon.xwindow, &size);
        const long info[2] = {0, xembedMapped};  // protocol version, flags
        XChangeProperty(display_, icon.xwindow, xembedInfo_, xembedInfo_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = tray_;
        request.xclient.message_type = trayOpcode_;
        request.xclient.format = 32;
        request.xclient.data.l[0] = CurrentTime;
        request.xclient.data.l[1] = systemTrayRequestDock;
        request.xclient.data.l[2] = static_cast<long>(icon.xwindow);
        XSendEvent(display_, tray_, False, NoEventMask, &request);
        trayByXWindow_[icon.xwindow] = key;
    }

    // Takes every icon window down (the tray went, or a new one holds none of them).
    void undockTrayIcons() {
        ErrorsIgnored ignored(display_);  // windows the tray took down with it are gone already
        for (auto& [key, icon] : trayIcons_) {
            if (!icon.xwindow) continue;
            XDestroyWindow(display_, icon.xwindow);
            icon.xwindow = 0;
            icon.mapped = false;
        }
        trayByXWindow_.clear();
        trayDirty_.clear();
        hideTip();
    }

    // Takes the events of the tray and of our icon windows; false for any other event.
    bool takeTrayEvent(const XEvent& event, std::deque<Incoming>& events) {
        if (event.type == ClientMessage && event.xclient.window == root_ && event.xclient.message_type == manager_) {
            if (static_cast<Atom>(event.xclient.data.l[1]) != traySelection_) return true;
            // The new tray holds none of the old one's icons; the shell forgets them too and the
            // programs add them again on "TaskbarCreated".
            undockTrayIcons();
            trayIcons_.clear();
            watchTray(static_cast<::Window>(event.xclient.data.l[2]));
            Incoming in;
            in.type = trayAppearedEvent;
            events.push_back(in);
            return true;
        }
        if (tipWindow_ && event.xany.window == tipWindow_) {
            if (event.type == Expose && event.xexpose.count == 0) tipChanged_ = true;
            return true;
        }
        if (event.type == DestroyNotify && tray_ && event.xdestroywindow.window == tray_) {
            // Without a tray the icons are only kept, until one appears.
            tray_ = 0;
            undockTrayIcons();
            return true;
        }
        auto found = trayByXWindow_.find(event.xany.window);
        if (found == trayByXWindow_.end()) return false;
        const TrayKey key = found->second;
        TrayIcon& icon = trayIcons_[key];
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) trayDirty_.insert(key);
            break;
        case MapNotify:
        case UnmapNotify:
            icon.mapped = event.type == MapNotify;
            if (!icon.mapped && tipFor_ == key) hideTip();
            break;
        case EnterNotify:
            if (event.xcrossing.mode != NotifyNormal) break;
            tipFor_ = key;
            tipChanged_ = true;
            break;
        case LeaveNotify:
            if (event.xcrossing.mode != NotifyNormal || event.xcrossing.detail == NotifyInferior) break;
            if (tipFor_ == key) hideTip();
            break;
        case ConfigureNotify:
            if (event.xconfigure.width != icon.width || event.xconfigure.height != icon.height) {
                icon.width = event.xconfigure.width;
                icon.height = event.xconfigure.height;
                trayDirty_.insert(key);
            }
            break;
        case DestroyNotify:
            // Taken down with a tray that went away.
            if (event.xdestroywindow.window != icon.xwindow) break;
            trayByXWindow_.erase(found);
            trayDirty_.erase(key);
            icon.xwindow = 0;
            icon.mapped = false;
            break;
        case MotionNotify:
        case ButtonPress:
        case ButtonRelease: {
            Incoming in;
            in.type = trayMouseEvent;
            in.hwnd = key.first;
            in.trayId = key.second;
            in.trayCallback = icon.callbackMessage;
            if (event.type == MotionNotify) {
                in.trayMouse = WM_MOUSEMOVE;
                if (!events.empty() && events.back().type == trayMouseEvent && events.back().trayMouse == WM_MOUSEMOVE &&
                    events.back().hwnd == in.hwnd && events.back().trayId == in.trayId)
                    events.pop_back();
            } else {
                const bool down = event.type == ButtonPress;
                const POINT point{event.xbutton.x_root, event.xbutton.y_root};
                bool doubleClick = false;
                if (down) {
                    doubleClick = !icon.lastWasDoubleClick && icon.lastDownButton == event.xbutton.button &&
                                  event.xbutton.time - icon.lastDownTime <= GetDoubleClickTime() &&
                                  std::abs(point.X - icon.lastDownPoint.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                                  std::abs(point.Y - icon.lastDownPoint.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
                    icon.lastDownButton = event.xbutton.button;
                    icon.lastDownTime = event.xbutton.time;
                    icon.lastDownPoint = point;
                    icon.lastWasDoubleClick = doubleClick;
                }
                // A click puts the tip away, as the menu or window it opens covers it.
                if (down && tipFor_ == key) hideTip();
                in.trayMouse = trayButtonMessage(event.xbutton.button, down, doubleClick);
                if (!in.trayMouse) break;
            }
            events.push_back(in);
            break;
        }
        default: break;
        }
        return true;
    }

    void paintTrayIcons() {
        std::set<TrayKey> dirty;
        {
            std::lock_guard lock(mutex_);
            dirty.swap(trayDirty_);
        }
        for (const TrayKey& key : dirty) paintTrayIcon(key);
    }

    // Draws the icon, scaled to the smaller side of its window and centred, over the tray's
    // background, which the server paints into the window when it is cleared.
    void paintTrayIcon(const TrayKey& key) {
        ::Window xwindow;
        int width;
        int height;
        SharedIcon icon;
        std::vector<std::uint32_t> pixels;
        {
            std::lock_guard lock(mutex_);
            auto found = trayIcons_.find(key);
            if (found == trayIcons_.end() || !found->second.xwindow) return;
            xwindow = found->second.xwindow;
            width = found->second.width;
            height = found->second.height;
            icon = found->second.icon;
            if (width <= 0 || height <= 0) return;
            ErrorsIgnored ignored(display_);  // not viewable yet, or gone with the tray
            XClearWindow(display_, xwindow);
            XImage* background = XGetImage(display_, xwindow, 0, 0, static_cast<unsigned>(width),
                                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
            if (!background) return;
            pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                        static_cast<std::uint32_t>(XGetPixel(background, x, y)) & 0xFFFFFF;
            XDestroyImage(background);
        }
        if (icon) drawIconOver(pixels, width, height, icon.get());
        std::lock_guard lock(mutex_);
        auto found = trayIcons_.find(key);
        if (found == trayIcons_.end() || found->second.xwindow != xwindow || found->second.width != width ||
            found->second.height != height)
            return;
        ErrorsIgnored ignored(display_);
        XImage* image = XCreateImage(display_, DefaultVisual(display_, screen_), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 32, width * 4);
        if (!image) return;
        image->byte_order = LSBFirst;
        XPutImage(display_, xwindow, DefaultGC(display_, screen_), image, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        image->data = nullptr;  // the pixels belong to the vector
        XDestroyImage(image);
    }

    // Takes the tip down (the pointer left, the icon went).
    void hideTip() {
        tipFor_.reset();
        tipChanged_ = false;
        if (!tipShown_) return;
        XUnmapWindow(display_, tipWindow_);
        XFlush(display_);
        tipShown_ = false;
    }

    // Shows the tip of the icon under the pointer below it (above it at the bottom of the screen),
    // in the tool tips' colours, or repaints it; on the user-interface thread.
    void showTip() {
        std::string text;
        int iconX = 0;
        int iconY = 0;
        int iconHeight = 0;
        {
            std::lock_guard lock(mutex_);
            if (!tipChanged_) return;
            tipChanged_ = false;
            auto found = tipFor_ ? trayIcons_.find(*tipFor_) : trayIcons_.end();
            if (found == trayIcons_.end() || !found->second.xwindow || !found->second.mapped ||
                found->second.tip.empty()) {
                if (tipShown_) {
                    XUnmapWindow(display_, tipWindow_);
                    tipShown_ = false;
                }
                return;
            }
            text = found->second.tip;
            iconHeight = found->second.height;
            ErrorsIgnored ignored(display_);  // the tray may just have gone
            ::Window child = 0;
            if (!XTranslateCoordinates(display_, found->second.xwindow, root_, 0, 0, &iconX, &iconY, &child)) return;
        }
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels = drawTip(text, width, height);
        if (pixels.empty()) return;
        std::lock_guard lock(mutex_);
        if (!tipFor_) return;  // the pointer left meanwhile
        const int screenWidth = DisplayWidth(display_, screen_);
        const int screenHeight = DisplayHeight(display_, screen_);
        const int x = std::max(0, std::min(iconX, screenWidth - width));
        int y = iconY + iconHeight + tipGap;
        if (y + height > screenHeight) y = std::max(0, iconY - tipGap - height);
        if (!tipWindow_) {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            attributes.save_under = True;
            attributes.event_mask = ExposureMask;
            tipWindow_ = XCreateWindow(display_, root_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                       0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWSaveUnder | CWEventMask, &attributes);
        }
        XMoveResizeWindow(display_, tipWindow_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!tipShown_) XMapRaised(display_, tipWindow_);
        tipShown_ = true;
        XImage* image = XCreateImage(display_, DefaultVisual(display_, screen_), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 32, width * 4);
        if (image) {
            image->byte_order = LSBFirst;
            XPutImage(display_, tipWindow_, DefaultGC(display_, screen_), image, 0, 0, 0, 0,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
            image->data = nullptr;  // the pixels belong to the vector
            XDestroyImage(image);
        }
        XFlush(display_);
    }

    // The tip's picture as 0x00RRGGBB pixels: a frame in the text colour around the text.
    static std::vector<std::uint32_t> drawTip(const std::string& text, int& width, int& height) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        RECT measured{};
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_NOPREFIX);
        width = measured.Width() + 2 * (tipPadding + 1);
        height = measured.Height() + 2 * (tipPadding + 1);
        BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::vector<std::uint32_t> pixels;
        if (section && bits) {
            HGDIOBJ previousBitmap = SelectObject(dc, section);
            RECT whole = Rect(0, 0, width, height);
            HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
            HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_INFOTEXT));
            FillRect(dc, &whole, background);
            FrameRect(dc, &whole, frame);
            DeleteObject(background);
            DeleteObject(frame);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            RECT inside = Rect(tipPadding + 1, tipPadding + 1, width - tipPadding - 1, height - tipPadding - 1);
            DrawText(dc, text.c_str(), static_cast<int>(text.size()), &inside, DT_NOPREFIX);
            const auto* drawn = static_cast<const std::uint32_t*>(bits);
            pixels.assign(drawn, drawn + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
            SelectObject(dc, previousBitmap);
        }
        SelectObject(dc, previousFont);
        DeleteDC(dc);
        if (section) DeleteObject(section);
        return pixels;
    }

    // Blends the icon into the 0x00RRGGBB pixels, through a 32-bit section for the icon drawing.
    static void drawIconOver(std::vector<std::uint32_t>& pixels, int width, int height, HICON icon) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section || !bits) return;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, section);
        std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
        const int side = std::min(width, height);
        DrawIconEx(dc, (width - side) / 2, (height - side) / 2, icon, side, side, 0, nullptr, DI_NORMAL);
        const auto* drawn = static_cast<const std::uint32_t*>(bits);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = drawn[i] & 0xFFFFFF;
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(section);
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
    bool hasShape_ = false;
    int shapeEventBase_ = 0;
    Atom trayOpcode_ = 0;
    Atom xembedInfo_ = 0;
    Atom manager_ = 0;
    Atom traySelection_ = 0;

    std::recursive_mutex mutex_;
    std::map<HWND, Shown> shown_;
    std::map<::Window, HWND> byXWindow_;
    std::set<HWND> dirty_;
    std::vector<::Window> stacking_;
    std::map<unsigned int, Cursor> cursors_;
    unsigned int cursorShape_ = 0;
    std::atomic<DWORD> uiThread_{0};
    bool pumping_ = false;
    std::deque<Incoming> pending_;
    ::Window tray_ = 0;  // the system tray's manager window
    std::map<TrayKey, TrayIcon> trayIcons_;
    std::map<::Window, TrayKey> trayByXWindow_;
    std::set<TrayKey> trayDirty_;
    // The tip: the icon it belongs to while the pointer is on one, and its override-redirect window.
    std::optional<TrayKey> tipFor_;
    bool tipChanged_ = false;
    ::Window tipWindow_ = 0;
    bool tipShown_ = false;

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
    return x11 ? x11->tipXWindow() : 0;
}

unsigned long x11NotifyIconWindowOf(HWND owner, UINT id) {
    auto* x11 = dynamic_cast<X11Backend*>(&backend());
    return x11 ? x11->trayXWindowOf(owner, id) : 0;
}

} // namespace win
