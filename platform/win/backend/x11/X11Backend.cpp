// The X11 backend: each shown top-level window is an X window of its size that shows the
// window's composed pixels; X input comes back as device input for the window manager.
// Notification-area icons are docked, as small X windows of their own, in the display's system
// tray when there is one; the mouse on them comes back as the icon's callback message.
//
// Here the pieces are put together and the window system's calls met: turning the server's events
// into what the window system is told is X11EventReader's, acting on them here; the display's
// focus is X11Focus's, the stacking of our windows X11Restacker's (the root's children, followed
// from the server's events, X11Stacking's), a window's shape and see-through look X11Look's, its
// pixels X11Presenter's; what the display's window manager is told and asked is
// X11WindowManager's; the grab of open menus X11MenuGrab's; the end of the desktop's startup
// sequence X11StartupNotification's.

#include "platform/win/backend/x11/X11Backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win/Backend.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Metrics.h"
#include "platform/win/OwnedWindows.h"
#include "platform/win/WindowFamily.h"
#include "platform/win/WindowManager.h"
#include "platform/win/backend/x11/X11Clipboard.h"
#include "platform/win/backend/x11/X11Cursors.h"
#include "platform/win/backend/x11/X11DisplayHold.h"
#include "platform/win/backend/x11/X11Errors.h"
#include "platform/win/backend/x11/X11Events.h"
#include "platform/win/backend/x11/X11Focus.h"
#include "platform/win/backend/x11/X11Keyboard.h"
#include "platform/win/backend/x11/X11Look.h"
#include "platform/win/backend/x11/X11MenuGrab.h"
#include "platform/win/backend/x11/X11Present.h"
#include "platform/win/backend/x11/X11Restacker.h"
#include "platform/win/backend/x11/X11ServerTime.h"
#include "platform/win/backend/x11/X11Stacking.h"
#include "platform/win/backend/x11/X11StartupNotification.h"
#include "platform/win/backend/x11/X11Tray.h"
#include "platform/win/backend/x11/X11Waker.h"
#include "platform/win/backend/x11/X11WindowManager.h"
#include "platform/win/backend/x11/X11Windows.h"

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace win {

namespace {

constexpr long eventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                           KeyReleaseMask | FocusChangeMask | StructureNotifyMask | LeaveWindowMask | PropertyChangeMask;

// Windows the window manager of the X display must leave alone: popups without a caption
// (menus, drop-downs, hints) and layered windows, which have no frame of their own.
bool overrideRedirect(const Window* window) {
    if (window->exStyle & WS_EX_LAYERED) return true;
    return (window->style & WS_POPUP) && (window->style & WS_CAPTION) != WS_CAPTION;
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

// Popup menus hold the pointer and the keyboard while they are open (X11MenuGrab).
bool isMenu(const Window* window) { return window->windowClass && window->windowClass->atom == popupMenuAtom; }

bool isButtonDown(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: return true;
    default: return false;
    }
}

std::vector<HWND> topLevelOrder() {
    std::vector<HWND> order;
    std::lock_guard tree(Desktop::instance().mutex());
    for (Window* top : Desktop::instance().desktopWindow()->children) order.push_back(top->handle);
    return order;
}

// Threads: every method may be called from any thread; Xlib is used only under mutex_, and
// input is turned into messages only on the thread that owns the first window shown.
class X11Backend final : public Backend {
public:
    explicit X11Backend(Display* display) : display_(display) {
        screen_ = DefaultScreen(display_);
        root_ = RootWindow(display_, screen_);
        keyboard_ = std::make_unique<KeyboardText>(display_);
        cursors_ = std::make_unique<X11Cursors>(display_);
        look_ = std::make_unique<X11Look>(display_);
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
        restacker_ = std::make_unique<X11Restacker>(display_, windows_, *manager_, rootStack_);
        menuGrab_ = std::make_unique<X11MenuGrab>(display_, *manager_);
        serverTime_ = std::make_unique<X11ServerTime>(display_);
        startup_ = std::make_unique<X11StartupNotification>(display_, serverTime_->window());
        focus_ = std::make_unique<X11Focus>(display_, windows_, *manager_, *serverTime_);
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
        X11EventReader::Parts parts;
        parts.display = display_;
        parts.windows = &windows_;
        parts.manager = manager_.get();
        parts.rootStack = &rootStack_;
        parts.restacker = restacker_.get();
        parts.menuGrab = menuGrab_.get();
        parts.tray = tray_.get();
        parts.keyboard = keyboard_.get();
        parts.focus = focus_.get();
        parts.serverTime = serverTime_.get();
        parts.dirty = &dirty_;
        parts.fixesEventBase = hasFixes_ ? fixesEventBase_ : -1;
        parts.compositorSelection = compositorSelection_;
        reader_ = std::make_unique<X11EventReader>(parts);
        waker_ = std::make_unique<X11Waker>(ConnectionNumber(display_));
        // The display is the one monitor.
        const RECT screen = Rect(0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_));
        platformSettings().monitors = {MonitorSettings{screen, screen}};
        // With no window manager to keep minimised windows as icons, they stay on the desktop as
        // their captions, from which they are restored.
        platformSettings().minimizedCaptionsShown = !manager_->present();
    }

    ~X11Backend() override {
        clipboard_.reset();
        waker_.reset();
        std::lock_guard lock(mutex_);
        for (auto& [hwnd, shown] : windows_.shown) {
            keyboard_->forget(shown.input);
            XDestroyWindow(display_, shown.xwindow);
        }
        reader_.reset();
        keyboard_.reset();
        tray_.reset();
        presenter_.reset();
        focus_.reset();
        startup_.reset();
        serverTime_.reset();
        menuGrab_.reset();
        restacker_.reset();
        manager_.reset();
        cursors_.reset();
        if (argbGc_) XFreeGC(display_, argbGc_);
        if (argbColormap_) XFreeColormap(display_, argbColormap_);
        XCloseDisplay(display_);
    }

    X11Tray& tray() { return *tray_; }

    // Where the display has the window: its latest configure event read, or our latest request
    // of it; none when it is not shown.
    std::optional<RECT> placeOnDisplay(HWND hwnd) {
        std::lock_guard lock(mutex_);
        const Shown* shown = windows_.find(hwnd);
        if (!shown) return std::nullopt;
        return shown->rect;
    }

    unsigned long xwindowOf(HWND hwnd) {
        std::lock_guard lock(mutex_);
        const Shown* shown = windows_.find(hwnd);
        return shown ? shown->xwindow : 0;
    }

    void windowChanged(Window* window) override {
        if (!isTopLevel(window)) return;
        bool mappingChanges;
        {
            std::lock_guard lock(mutex_);
            const Shown* shown = windows_.find(window->handle);
            mappingChanges = (shown && shown->mapped) != showable(window);
        }
        // Taken before our own lock: the tree's lock is never waited for while holding ours. A
        // window shown or hidden may make its owner wait for it, or no longer.
        const std::vector<HWND> order = topLevelOrder();
        const std::vector<ListedWindow> family =
            mappingChanges ? listedFamilyOf(window->handle) : std::vector<ListedWindow>{listedWindow(window->handle)};
        const std::vector<ListedWindow> hiddenWithIt = !showable(window) || (window->style & WS_MINIMIZE)
                                                           ? hiddenWithOwnerIn(window)
                                                           : std::vector<ListedWindow>();
        const std::vector<HWND> goingWithIt =
            showable(window) && (window->style & WS_MINIMIZE) ? shownOwnedBy(window) : std::vector<HWND>();
        std::lock_guard lock(mutex_);
        DWORD unbound = 0;
        if (window->mapped) uiThread_.compare_exchange_strong(unbound, window->threadId);
        Shown* found = windows_.find(window->handle);
        if (!showable(window)) {
            if (found && found->mapped && keptAsIconWithOwner(window, *found)) {
                if (!found->iconic) iconify(*found);
                found->iconicUnanswered = false;
                XFlush(display_);
                return;
            }
            if (found && found->mapped) {
                withdraw(*found);
                found->viewable = false;
                menuGrab_->menuGone(window->handle);
                listingsChanged(family);
            }
            // The windows hidden with it that the window manager kept as icons beside it go too.
            for (const ListedWindow& hidden : hiddenWithIt)
                if (Shown* icon = windows_.find(hidden.hwnd); icon && icon->mapped) {
                    withdraw(*icon);
                    icon->viewable = false;
                }
            XFlush(display_);
            return;
        }
        Shown* made = found ? found : &create(window);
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
        // A window about to be mapped carries its icon and modal mark from the start; a mapped
        // one is told their changes with its family's.
        for (const ListedWindow& member : family)
            if (member.hwnd == window->handle && !shown.overrideRedirect && !shown.mapped) {
                manager_->tellIcon(shown.xwindow, shown.told, member.icon);
                manager_->tellModal(shown.xwindow, shown.told, false, member.modal);
            }
        // A minimised framed window is the window manager's icon: where the minimised window lies
        // and how small it is are this system's own matter.
        if (!shown.overrideRedirect && (window->style & WS_MINIMIZE) && manager_->present()) {
            // The windows it owns become icons first, in the same flush: asked after it, they
            // could reach a window manager that has brought the family back meanwhile (a quick
            // restore), which takes them for the family's going again.
            for (const HWND owned : goingWithIt)
                if (Shown* icon = windows_.find(owned); icon && icon->mapped && !icon->overrideRedirect && !icon->iconic)
                    iconify(*icon);
            const bool becomingIcon = !shown.iconic;
            if (becomingIcon) iconify(shown);
            shown.iconicUnanswered = false;
            // The windows hidden with it (withdrawn while it was in the tray) become its icons'
            // company again, in the same go, so that the manager brings them back with it. Once
            // it is an icon, they stay withdrawn until it comes back: mapped as icons beside an
            // icon (a bar made one when a manager started), xfwm4 showed them as themselves.
            if (becomingIcon)
                for (const ListedWindow& hidden : hiddenWithIt)
                    if (Shown* icon = windows_.find(hidden.hwnd); icon && !icon->overrideRedirect && !icon->iconic) {
                        // Withdrawn, it lost its marks with the manager: the modal one makes the
                        // manager give the family's activation to it when it brings them back.
                        if (!icon->mapped) {
                            manager_->tellIcon(icon->xwindow, icon->told, hidden.icon);
                            manager_->tellModal(icon->xwindow, icon->told, false, hidden.modal);
                        }
                        iconify(*icon);
                    }
            XFlush(display_);
            return;
        }
        // Made an icon by the window manager, the window waits for the program's answer to the
        // minimise it was told of: a restack or a move meanwhile (its owner given the focus that it
        // had, say) does not bring it back.
        const bool deiconify = shown.iconic && !shown.iconicUnanswered;
        if (deiconify) shown.iconic = false;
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
            look_->reshape(window, shown);
            dirty_.insert(window->handle);  // a colour key is cut again when presenting
        }
        if (!shown.mapped || deiconify) {
            // Mapping also asks the window manager to bring the window back from its icon.
            manager_->tellStartsIconic(shown.xwindow, shown.told, false);
            map(shown);
            dirty_.insert(window->handle);
            if (isMenu(window)) {
                focus_->dropAsked();
                menuGrab_->menuShown(window->handle, shown.xwindow, handledTime_);
            }
        }
        // Nor is the family restacked without it: the window manager would take the raise of the
        // window then in front (its owner) for a wish to see the family, the icon with it.
        if (!shown.iconicUnanswered) restacker_->restack(order);
        if (mappingChanges) listingsChanged(family);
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
        Shown* shown = windows_.find(window->handle);
        if (shown && !shown->overrideRedirect) {
            if (ownThread) manager_->tellTitle(shown->xwindow, shown->told, title);
            tellOwner(window, *shown);
        }
        listingsChanged(family);
        XFlush(display_);
    }

    void windowDestroyed(Window* window) override {
        std::lock_guard lock(mutex_);
        menuGrab_->menuGone(window->handle);
        // Its focus events are no longer read: the display reverts the focus to the root, which
        // without a window manager passes the keys to whatever lies under the pointer.
        if (focus_->holds(window->handle) && !manager_->present()) focusOrphaned_ = true;
        if (forget(window->handle)) XFlush(display_);
    }

    void surfaceChanged(Window* window) override {
        if (window == Desktop::instance().desktopWindow()) return;
        Window* root = rootOf(window);
        bool appears;
        {
            std::lock_guard lock(mutex_);
            appears = !windows_.find(root->handle) && showable(root);
        }
        // A layered window given its first picture appears now.
        if (appears) windowChanged(root);
        std::lock_guard lock(mutex_);
        if (windows_.find(root->handle)) dirty_.insert(root->handle);
    }

    void windowActivated(Window* window, bool askedFor) override {
        if (!askedFor || !isTopLevel(window)) return;
        std::lock_guard lock(mutex_);
        focus_->activationAsked(window->handle);
    }

    bool focusWithFamilyOf(HWND hwnd) override {
        // Taken before our own lock.
        const std::vector<HWND> family = ownerFamilyOf(hwnd);
        std::lock_guard lock(mutex_);
        return focus_->withFamily(family);
    }

    void cursorChanged(HCURSOR cursor) override {
        std::lock_guard lock(mutex_);
        if (!cursors_->choose(cursor)) return;
        for (auto& [hwnd, shown] : windows_.shown) cursors_->showOn(shown.xwindow);
        // Shapes change rarely (not on every move); waiting lets what follows see the new one.
        XSync(display_, False);
    }

    void beep() override {
        std::lock_guard lock(mutex_);
        XBell(display_, 0);
        XFlush(display_);
    }

    bool presentsWindows() const override { return true; }

    // Another program's minimised bar is a top-level window of a bar's size, shown on the root
    // where no window manager frames windows, as the root's children were last told.
    std::vector<RECT> othersMinimizedPlaces() override {
        const int width = GetSystemMetrics(SM_CXMINIMIZED);
        const int height = GetSystemMetrics(SM_CYMINIMIZED);
        std::lock_guard lock(mutex_);
        if (manager_->present()) return {};
        std::vector<RECT> places;
        for (const X11Stacking::Child& child : rootStack_.children())
            if (child.mapped && !child.overrideRedirect && child.width == width && child.height == height &&
                !windows_.ours(child.window))
                places.push_back(Bounds(child.x, child.y, width, height));
        return places;
    }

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
        keyboardAfterFocusedGone();
        tellSettledListings();
        present();
        {
            std::lock_guard lock(mutex_);
            reader_->take(pending_);
            focus_->tellUserTime();
            focus_->requestAsked();
            focus_->giveKeyboardWhenShown();
            if (menuGrab_->wantsTime(X11MenuGrab::Clock::now())) serverTime_->ask();
            XFlush(display_);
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
        if (handled) {
            tellSettledListings();
            present();
        }
        tray_->paint();
        pumping_ = false;
    }

    void wakeOnEvents(ThreadQueue& queue) override {
        if (GetCurrentThreadId() != uiThread_) return;
        bool waiting;
        std::optional<X11MenuGrab::Clock::time_point> retry;
        {
            std::lock_guard lock(mutex_);
            waiting = XPending(display_) > 0 || !dirty_.empty() || !listingsDue_.empty() || tray_->paintWaiting();
            retry = menuGrab_->nextTry();
        }
        if (retry && *retry <= X11MenuGrab::Clock::now()) waiting = true;
        // Events already taken wait only for the input messages before them.
        if (!pending_.empty() && !(isInput(pending_.front().type) && inputWaiting(queue))) waiting = true;
        if (waiting) {
            std::lock_guard lock(queue.mutex);
            queue.wakeRequested = true;
            return;
        }
        // A grab tried again wakes the thread when its pause is over.
        waker_->arm(queue, retry);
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
            for (const auto& [hwnd, shown] : windows_.shown)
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
        cursors_->showOn(shown.xwindow);
        windows_.byXWindow[shown.xwindow] = window->handle;
        windows_.byFrame[shown.frame] = window->handle;
        return windows_.shown.emplace(window->handle, shown).first->second;
    }

    // A window hidden with its minimised owner stays the window manager's icon while its owner is
    // one, rather than being withdrawn: the manager brings the two back together (openbox and
    // xfwm4 restore a window's transients with it), so that the owner never shows without the
    // window it waits for.
    bool keptAsIconWithOwner(const Window* window, const Shown& shown) {
        if (!window->hiddenWithOwner || !window->owner || shown.overrideRedirect || !manager_->present()) return false;
        const Shown* owner = windows_.find(rootOf(window->owner)->handle);
        return owner && owner->mapped && owner->iconic;
    }

    // A window hidden with its family, made an icon beside its head, that the window manager shows as
    // itself while the head stays its icon (xfwm4 starts no dialog as one) is asked once more. True
    // when asked or an icon again by now; false when it had been the icon, the head is back, or asked.
    bool iconAgain(HWND hwnd) {
        const HWND head = GetAncestor(hwnd, GA_ROOTOWNER);
        std::lock_guard lock(mutex_);
        Shown* shown = windows_.find(hwnd);
        if (!shown || !shown->mapped) return false;
        const Shown* headIcon = windows_.find(head);
        if (!headIcon || headIcon == shown || !headIcon->iconic) return false;
        if (manager_->stateOf(headIcon->xwindow) != wmIconicState) return false;
        // Read late: xfwm4 iconifies a dialog's own dialogs with it.
        if (shown->iconic && manager_->stateOf(shown->xwindow) == wmIconicState) return true;
        if (shown->managerToldIcon || shown->iconAskedAgain) return false;
        shown->iconAskedAgain = true;
        iconify(*shown);
        XFlush(display_);
        return true;
    }

    // Minimised windows are the window manager's icons where one runs, and their bars along the
    // bottom of the screen where none does.
    void followManager() {
        std::lock_guard lock(mutex_);
        platformSettings().minimizedCaptionsShown = !manager_->present();
    }

    // A manager that starts (or takes over) frames a minimised window shown as its bar like any
    // other: once it has, the bar becomes the manager's icon. Its family's hidden dialogs stay
    // withdrawn, as in a tray, and come back with it when the program restores it. Asked before
    // the manager frames it, the icon request could reach a manager not yet managing the bar.
    void followFramed(HWND hwnd) {
        if (!IsIconic(hwnd) || !IsWindowVisible(hwnd)) return;
        std::lock_guard lock(mutex_);
        Shown* shown = windows_.find(hwnd);
        if (!shown || !shown->mapped || shown->iconic || shown->overrideRedirect || !manager_->present()) return;
        iconify(*shown);
        XFlush(display_);
    }

    // A window of ours that another program mapped while the program keeps it off the screen (a
    // task tool's map by its id, or our own late map's echo) goes again at once: the screen never
    // shows a window the program takes for hidden or closed, unpainted and deaf.
    void withdrawnAgain(HWND hwnd) {
        std::lock_guard lock(mutex_);
        Shown* shown = windows_.find(hwnd);
        if (!shown || shown->mapped) return;
        withdraw(*shown);
        shown->viewable = false;
        XFlush(display_);
    }

    // The window manager maximised a window that cannot be: it is asked to take the state back.
    void refuseMaximized(HWND hwnd) {
        std::lock_guard lock(mutex_);
        const Shown* shown = windows_.find(hwnd);
        if (!shown || shown->overrideRedirect) return;
        manager_->refuseMaximized(shown->xwindow, shown->told);
    }

    // Destroys the X window showing `hwnd`; false when there is none.
    bool forget(HWND hwnd) {
        dirty_.erase(hwnd);
        auto found = windows_.shown.find(hwnd);
        if (found == windows_.shown.end()) return false;
        windows_.byXWindow.erase(found->second.xwindow);
        windows_.byFrame.erase(found->second.frame);
        restacker_->forget(found->second.xwindow);
        keyboard_->forget(found->second.input);
        XDestroyWindow(display_, found->second.xwindow);
        windows_.shown.erase(found);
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

    // The window manager keeps an owned window above its owner's window.
    void tellOwner(Window* window, Shown& shown) {
        ::Window owner = 0;
        if (window->owner)
            if (const Shown* ownerShown = windows_.find(rootOf(window->owner)->handle)) owner = ownerShown->xwindow;
        manager_->tellOwner(shown.xwindow, shown.told, owner);
    }

    // The icons and modal marks of `family` changed; they are told at once, as a task bar
    // follows them while the program is busy. A family in which no shown window takes input waits
    // for a window on its way (a dialog disabled before its box is shown): told then, the dialog
    // would be "not modal" and "modal" again, and a loaded window manager shows the mark off in
    // between. Its marks are told once that window comes, or when the pumping thread next pumps.
    void listingsChanged(const std::vector<ListedWindow>& family) {
        const bool settled = std::any_of(family.begin(), family.end(),
                                         [](const ListedWindow& member) { return member.takesInput; });
        if (settled || GetCurrentThreadId() != uiThread_) {
            for (const ListedWindow& member : family) listingsDue_.erase(member.hwnd);
            tellListings(family);
            return;
        }
        for (const ListedWindow& member : family) listingsDue_.insert(member.hwnd);
    }

    void tellSettledListings() {
        std::set<HWND> due;
        {
            std::lock_guard lock(mutex_);
            due.swap(listingsDue_);
        }
        if (due.empty()) return;
        // Taken before our own lock.
        std::vector<ListedWindow> listed;
        for (const HWND hwnd : due)
            if (const ListedWindow member = listedWindow(hwnd); member.hwnd) listed.push_back(member);
        std::lock_guard lock(mutex_);
        tellListings(listed);
        XFlush(display_);
    }

    // The icons and modal marks of the shown framed windows among `listed`; one that is not
    // mapped is told when it is.
    void tellListings(const std::vector<ListedWindow>& listed) {
        for (const ListedWindow& member : listed) {
            Shown* shown = windows_.find(member.hwnd);
            if (!shown || shown->overrideRedirect || !shown->mapped) continue;
            manager_->tellIcon(shown->xwindow, shown->told, member.icon);
            manager_->tellModal(shown->xwindow, shown->told, true, member.modal);
        }
    }

    // The first framed window mapped, as itself or as its icon, ends the desktop's startup
    // sequence. Each framed window carries the time of the operator's last input before it is
    // mapped; one the program shows by itself while another program has the keyboard asks not to
    // be focused, except the first, which answers the operator's start of the program.
    void map(Shown& shown) {
        const bool framed = !shown.overrideRedirect;
        if (framed) {
            startup_->mapping(shown.xwindow);
            if (firstFramedMapped_ && !handlingOperatorInput() && !focus_->mayMoveFocus())
                manager_->tellUserTime(shown.xwindow, shown.told, 0);
            else if (focus_->userTime())
                manager_->tellUserTime(shown.xwindow, shown.told, focus_->userTime());
        }
        XMapWindow(display_, shown.xwindow);
        shown.mapped = true;
        if (framed) {
            startup_->mapped();
            firstFramedMapped_ = true;
        }
    }

    void iconify(Shown& shown) {
        shown.iconifySerial = NextRequest(display_);
        shown.managerUnmapped = false;
        shown.managerToldIcon = false;
        shown.iconicUnanswered = false;
        shown.hiddenByManager = false;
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
        shown.iconicUnanswered = false;
        shown.iconAskedAgain = false;
        shown.hiddenByManager = false;
    }

    void present() {
        std::set<HWND> dirty;
        {
            std::lock_guard lock(mutex_);
            dirty.swap(dirty_);
        }
        for (HWND hwnd : dirty) {
            std::lock_guard lock(mutex_);
            Shown* shown = windows_.find(hwnd);
            Window* window = windowOf(hwnd);
            if (!shown || !shown->mapped || !window) continue;
            const X11Presenter::WholeAdapter adapt = look_->adapterFor(window, *shown);
            // A GC serves drawables of its own depth only.
            if (shown->argb && !argbGc_) argbGc_ = XCreateGC(display_, shown->xwindow, 0, nullptr);
            const X11Drawable target{shown->xwindow, shown->argb ? argbVisual_ : DefaultVisual(display_, screen_),
                                     shown->argb ? 32 : 24, shown->argb ? argbGc_ : DefaultGC(display_, screen_)};
            presenter_->present(hwnd, target, adapt);
        }
    }

    void handle(const Incoming& event) {
        switch (event.type) {
        case trayAppearedEvent: notifyAreaAppeared(); return;
        case compositorChangedEvent: followCompositor(); return;
        case trayGoneEvent: notifyAreaGone(); return;
        case timeStampEvent: {
            X11MenuGrab::Retry retry;
            {
                std::lock_guard lock(mutex_);
                focus_->answer(event.time);
                retry = menuGrab_->timeCame(event.time, X11MenuGrab::Clock::now());
                XFlush(display_);
            }
            // A menu that could not take the pointer and the keyboard would stay open with neither.
            if (retry == X11MenuGrab::Retry::givenUp) EndMenu();
            return;
        }
        case othersActiveEvent:
            // Another program was made active while a menu is open: the menu closes, as it does
            // when the focus goes there.
            EndMenu();
            return;
        case holdLapsedEvent: leftForAnother(); return;
        case mappedByAnotherEvent: withdrawnAgain(event.hwnd); return;
        case managerChangedEvent: followManager(); return;
        case framedEvent: followFramed(event.hwnd); return;
        default: break;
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
            // Without a window manager, a press activates the program only once the display has
            // given it the keyboard: one that another client's later focus change outdated is not
            // the program's, nor is the release that ends it.
            const unsigned int buttonBit = 1u << event.button;
            if (down && !takesClick(event)) {
                buttonsNotTaken_ |= buttonBit;
                break;
            }
            if (!down && (buttonsNotTaken_ & buttonBit)) {
                buttonsNotTaken_ &= ~buttonBit;
                break;
            }
            injectMouseButton(button, down, event.point);
            break;
        }
        case KeyPress:
        case KeyRelease:
            injectKey(event.virtualKey, event.type == KeyPress, event.scanCode, &event.text, &event.held);
            break;
        case ConfigureNotify: {
            // Events read in one go are handled once all of them are read: the window takes the
            // place the display has for it now. An earlier event's place, set on the window, would
            // differ from the display's and be asked of the window manager, which would obey it
            // after its own last move (a maximise undone would leave the window maximised in size).
            const std::optional<RECT> place = placeOnDisplay(event.hwnd);
            if (!place) break;
            // A window without a sizing border takes the window manager's place but not its size
            // (a manager that ignores the size hints); the X window is given its size back.
            Window* window = windowOf(event.hwnd);
            const bool keepsSize = window && !(window->style & WS_THICKFRAME) &&
                                   (place->Width() != window->windowRect.Width() ||
                                    place->Height() != window->windowRect.Height());
            SetWindowPos(event.hwnd, nullptr, place->Left, place->Top, place->Width(), place->Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE | (keepsSize ? SWP_NOSIZE : 0));
            break;
        }
        case managerStateEvent: refuseMaximized(event.hwnd); break;
        case ClientMessage: PostMessage(event.hwnd, WM_CLOSE, 0, 0); break;
        case FocusIn: focusCame(event); break;
        case managerRaisedEvent: {
            const std::vector<HWND> family = ownerFamilyOf(event.hwnd);
            std::lock_guard lock(mutex_);
            restacker_->answerManagerRaise(family);
            XFlush(display_);
            break;
        }
        case iconifiedEvent:
            if (!IsIconic(event.hwnd)) PostMessage(event.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case deiconifiedEvent:
            // A dialog hidden with its family that the manager brought back alone goes back to being
            // its family's, or restores the family.
            if (hiddenWithItsOwner(event.hwnd) ? !iconAgain(event.hwnd) : IsIconic(event.hwnd))
                PostMessage(event.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        case FocusOut: focusWent(event); break;
        case trayMouseEvent:
            // A click on an icon while a menu holds the mouse is a click outside the menu.
            if (menuOpen() && isButtonDown(event.trayMouse)) {
                EndMenu();
                break;
            }
            postNotifyIconMouse(event.hwnd, event.trayCallback, event.trayId, event.trayMouse);
            break;
        default: break;
        }
    }

    // Whether the program takes a button pressed on one of its windows: where no window manager
    // gives the focus on a click, only when the window had it as the button went down or has
    // taken it with the click's time.
    bool takesClick(const Incoming& press) {
        std::lock_guard lock(mutex_);
        if (manager_->present()) return true;
        return focus_->clickedWithoutManager(press.hwnd, press.time, press.pressedWithFocus);
    }

    void focusCame(const Incoming& event) {
        const HWND taker = activateFromDisplay(event.hwnd);
        const bool passedOn = taker && taker != event.hwnd;
        bool managed;
        {
            std::lock_guard lock(mutex_);
            managed = manager_->present();
        }
        // A focus alone raises nothing where a window manager decides what is raised (a pointer
        // passing by gives the focus under focus-follows-mouse): its raises are followed instead
        // (managerRaisedEvent). Without one, whoever gave the focus took its part, and the family
        // comes to the front with it. Taken before our own lock, after the activation has ordered
        // our windows.
        const std::vector<HWND> family =
            !managed && (event.fromOutside || passedOn) ? ownerFamilyOf(event.hwnd) : std::vector<HWND>();
        std::lock_guard lock(mutex_);
        // A window waiting for its modal window passed the activation on: the keyboard goes there
        // too.
        if (passedOn) focus_->wantKeyboardFor(taker);
        // Told late, when the focus has gone on to another program meanwhile, it stays behind.
        if (!family.empty() && focus_->held()) {
            restacker_->raiseTogether(family);
            restacker_->raisePopups();
        }
        XFlush(display_);
    }

    void focusWent(const Incoming& event) {
        if (event.keyboardGrabbed) {
            forgetHeldKeys();
        } else if (event.withdrawn) {
            // The activation has passed to another window of ours meanwhile: the keyboard follows
            // it there.
            if (const HWND active = GetActiveWindow()) {
                std::lock_guard lock(mutex_);
                focus_->wantKeyboardFor(active);
                XFlush(display_);
            } else {
                std::lock_guard lock(mutex_);
                focus_->lost();  // the display holds it now, none of ours
            }
        } else {
            leftForAnother();
        }
    }

    // A window of ours that had the focus was destroyed (a message box answered): without a
    // window manager the program owns the focus, and the keys go to the window the activation
    // passed to, the one the box came from, wherever the pointer is.
    void keyboardAfterFocusedGone() {
        {
            std::lock_guard lock(mutex_);
            if (!std::exchange(focusOrphaned_, false)) return;
        }
        // Taken before our own lock.
        const HWND active = GetActiveWindow();
        std::lock_guard lock(mutex_);
        if (active)
            focus_->keyboardAtLastInput(active);
        else
            focus_->lost();
        XFlush(display_);
    }

    void leftForAnother() {
        deactivateApplication();
        // A menu open when the focus goes to another program closes.
        if (menuOpen()) EndMenu();
    }

    bool menuOpen() {
        std::lock_guard lock(mutex_);
        return menuGrab_->menuOpen();
    }

    Display* display_;
    int screen_ = 0;
    ::Window root_ = 0;
    bool hasFixes_ = false;
    int fixesEventBase_ = 0;
    Atom compositorSelection_ = 0;
    Visual* argbVisual_ = nullptr;  // none: the display has no visual with alpha
    Colormap argbColormap_ = 0;
    GC argbGc_ = nullptr;           // made with the first window of that visual

    std::recursive_mutex mutex_;
    X11Windows windows_;
    std::set<HWND> dirty_;
    // Windows of a family waiting for a window on its way, whose icons and modal marks the
    // pumping thread tells when it next pumps unless that window comes first.
    std::set<HWND> listingsDue_;
    std::unique_ptr<X11Presenter> presenter_;  // the user-interface thread's alone
    std::unique_ptr<X11Look> look_;
    std::unique_ptr<X11WindowManager> manager_;
    X11Stacking rootStack_;
    std::unique_ptr<X11Restacker> restacker_;
    std::unique_ptr<X11Cursors> cursors_;
    std::atomic<DWORD> uiThread_{0};
    bool pumping_ = false;
    bool firstFramedMapped_ = false;
    // A window that had the focus was destroyed with no window manager to pass the focus on.
    bool focusOrphaned_ = false;
    // The time of the last event handled that told one: what handling it asks of the display
    // carries it.
    Time handledTime_ = 0;
    // The buttons (bit 1 << button) whose press the program did not take: their releases are not
    // its either. The user-interface thread's alone.
    unsigned int buttonsNotTaken_ = 0;
    std::unique_ptr<X11ServerTime> serverTime_;
    std::unique_ptr<X11Focus> focus_;
    std::unique_ptr<X11MenuGrab> menuGrab_;
    std::unique_ptr<X11StartupNotification> startup_;
    std::unique_ptr<X11Tray> tray_;  // made once the display lock exists
    std::unique_ptr<KeyboardText> keyboard_;
    std::unique_ptr<X11EventReader> reader_;
    std::deque<Incoming> pending_;  // the user-interface thread's alone

    std::mutex clipboardMutex_;
    std::unique_ptr<X11Clipboard> clipboard_;

    std::unique_ptr<X11Waker> waker_;
};

} // namespace

std::unique_ptr<Backend> createX11Backend(const char* displayName, std::string* whyNot) {
    installErrorHandlers();
    // Xlib only fails, waits without end for a server that never answers, and its opening would
    // fail too on a server that resets as its last client leaves: the hold tells why, gives a
    // silent server up, or keeps the server from resetting until Xlib is connected.
    X11DisplayHold hold(displayName);
    Display* display = hold.held() ? hold.alsoOpens(XOpenDisplay, XCloseDisplay) : nullptr;
    if (!display) {
        if (whyNot) *whyNot = hold.failure();
        return nullptr;
    }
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
