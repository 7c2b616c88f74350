#include "platform/win/backend/x11/X11Tray.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/SysColors.h"

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/win/backend/x11/X11Errors.h"

namespace win {

namespace {

constexpr long iconEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                               StructureNotifyMask | EnterWindowMask | LeaveWindowMask;
// The size an icon window asks for; the tray gives it its own.
constexpr int iconSize = 22;
// Room between a tip's frame and its text, between the icon and its tip, and between the tip and
// the edges of the screen.
constexpr int tipPadding = 3;
constexpr int tipGap = 2;
constexpr int tipMargin = 4;
// The system-tray opcode that asks for docking, and the XEmbed flag that asks to be mapped.
constexpr long systemTrayRequestDock = 0;
constexpr long xembedMapped = 1;

// The mouse message that a button of the X server makes: WM_xBUTTONDOWN, ...UP or ...DBLCLK
// (which follow each other by 1 for each button); 0 for wheel and extra buttons.
UINT buttonMessage(unsigned int button, bool down, bool doubleClick) {
    const UINT first = button == 1 ? WM_LBUTTONDOWN : button == 3 ? WM_RBUTTONDOWN : button == 2 ? WM_MBUTTONDOWN : 0;
    if (!first) return 0;
    return !down ? first + 1 : doubleClick ? first + 2 : first;
}

// Shows 0x00RRGGBB pixels in a window of the default visual.
void putPixels(Display* display, int screen, ::Window window, std::vector<std::uint32_t>& pixels, int width,
               int height) {
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, width * 4);
    if (!image) return;
    image->byte_order = LSBFirst;
    XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    image->data = nullptr;  // the pixels belong to the vector
    XDestroyImage(image);
}

// Draws on 0x00RRGGBB pixels through a 32-bit section selected into a memory DC.
template <typename Draw>
void drawOn(std::vector<std::uint32_t>& pixels, int width, int height, Draw draw) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        if (section) DeleteObject(section);
        return;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, section);
    std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
    draw(dc);
    const auto* drawn = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = drawn[i] & 0xFFFFFF;
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(section);
}

// The tip's picture: a frame in the text colour around the text, on the tool tips' background.
std::vector<std::uint32_t> drawTip(const std::string& text, int& width, int& height) {
    HDC measuring = CreateCompatibleDC(nullptr);
    HGDIOBJ previousFont = SelectObject(measuring, GetStockObject(DEFAULT_GUI_FONT));
    RECT measured{};
    DrawText(measuring, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(measuring, previousFont);
    DeleteDC(measuring);
    width = measured.Width() + 2 * (tipPadding + 1);
    height = measured.Height() + 2 * (tipPadding + 1);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    drawOn(pixels, width, height, [&](HDC dc) {
        const RECT whole = Rect(0, 0, width, height);
        HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_INFOTEXT));
        FillRect(dc, &whole, background);
        FrameRect(dc, &whole, frame);
        DeleteObject(background);
        DeleteObject(frame);
        HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        RECT inside = Rect(tipPadding + 1, tipPadding + 1, width - tipPadding - 1, height - tipPadding - 1);
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &inside, DT_NOPREFIX);
        SelectObject(dc, font);
    });
    return pixels;
}

} // namespace

X11Tray::X11Tray(Display* display, std::recursive_mutex& displayMutex) : display_(display), mutex_(displayMutex) {
    std::lock_guard lock(mutex_);
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    opcode_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
    xembedInfo_ = XInternAtom(display_, "_XEMBED_INFO", False);
    manager_ = XInternAtom(display_, "MANAGER", False);
    selection_ = XInternAtom(display_, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen_)).c_str(), False);
    // A tray that starts later announces itself to the root window's structure listeners.
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(display_, root_, &rootAttributes);
    XSelectInput(display_, root_, rootAttributes.your_event_mask | StructureNotifyMask);
    watchTray(XGetSelectionOwner(display_, selection_));
}

X11Tray::~X11Tray() {
    undock();
    icons_.clear();
    if (tipWindow_) XDestroyWindow(display_, tipWindow_);
}

void X11Tray::iconChanged(const NotifyIconView& view) {
    SharedIcon copy;
    if (view.iconChanged && view.icon) copy = SharedIcon(CopyIcon(view.icon), [](HICON icon) { DestroyIcon(icon); });
    const Key key(view.owner, view.id);
    bool docked;
    {
        std::lock_guard lock(mutex_);
        Icon& icon = icons_[key];
        icon.callbackMessage = view.callbackMessage;
        if (view.iconChanged) icon.icon = copy;
        if (icon.tip != view.tip && tipFor_ == key) tipChanged_ = true;
        icon.tip = view.tip;
        docked = icon.xwindow != 0;
        if (!docked) dock(key, icon);
    }
    // A newly docked icon is painted when the tray has shown its window.
    if (docked) paintIcon(key);
}

void X11Tray::iconRemoved(HWND owner, UINT id) {
    std::lock_guard lock(mutex_);
    auto found = icons_.find(Key(owner, id));
    if (found == icons_.end()) return;
    if (found->second.xwindow) {
        ErrorsIgnored ignored(display_);  // the tray may have taken the window down with it
        byXWindow_.erase(found->second.xwindow);
        XDestroyWindow(display_, found->second.xwindow);
    }
    dirty_.erase(found->first);
    if (tipFor_ == found->first) hideTip();
    icons_.erase(found);
}

unsigned long X11Tray::xwindowOf(HWND owner, UINT id) {
    std::lock_guard lock(mutex_);
    auto found = icons_.find(Key(owner, id));
    return found == icons_.end() || !found->second.mapped ? 0 : found->second.xwindow;
}

unsigned long X11Tray::tipXWindow() {
    std::lock_guard lock(mutex_);
    return tipShown_ ? tipWindow_ : 0;
}

bool X11Tray::placeOf(HWND owner, UINT id, RECT& place) {
    std::lock_guard lock(mutex_);
    auto found = icons_.find(Key(owner, id));
    if (found == icons_.end() || !found->second.xwindow || !found->second.mapped) return false;
    ErrorsIgnored ignored(display_);  // the tray may just have gone
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display_, found->second.xwindow, root_, 0, 0, &x, &y, &child)) return false;
    place = Bounds(x, y, found->second.width, found->second.height);
    return true;
}

// Follows the tray's manager window (0: none), to learn when it goes away.
void X11Tray::watchTray(unsigned long tray) {
    tray_ = tray;
    if (!tray_) return;
    ErrorsIgnored ignored(display_);  // it may be gone already
    XSelectInput(display_, tray_, StructureNotifyMask);
}

// Asks the tray to take the icon's window; the tray maps it (XEmbed) and tells its size.
void X11Tray::dock(const Key& key, Icon& icon) {
    if (!tray_) return;
    ErrorsIgnored ignored(display_);  // the tray may go before it reads our request
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = ParentRelative;  // the tray's own background shows around the icon
    attributes.event_mask = iconEventMask;
    icon.xwindow = XCreateWindow(display_, root_, 0, 0, iconSize, iconSize, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    icon.width = icon.height = iconSize;
    // Embedders size the socket by the client's size hints.
    XSizeHints size{};
    size.flags = PMinSize | PBaseSize;
    size.min_width = size.base_width = iconSize;
    size.min_height = size.base_height = iconSize;
    XSetWMNormalHints(display_, icon.xwindow, &size);
    const long info[2] = {0, xembedMapped};  // protocol version, flags
    XChangeProperty(display_, icon.xwindow, xembedInfo_, xembedInfo_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = tray_;
    request.xclient.message_type = opcode_;
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = systemTrayRequestDock;
    request.xclient.data.l[2] = static_cast<long>(icon.xwindow);
    XSendEvent(display_, tray_, False, NoEventMask, &request);
    byXWindow_[icon.xwindow] = key;
}

// Takes every icon window down (the tray went, or a new one holds none of them).
void X11Tray::undock() {
    ErrorsIgnored ignored(display_);  // windows the tray took down with it are gone already
    for (auto& [key, icon] : icons_) {
        if (!icon.xwindow) continue;
        XDestroyWindow(display_, icon.xwindow);
        icon.xwindow = 0;
        icon.mapped = false;
    }
    byXWindow_.clear();
    dirty_.clear();
    hideTip();
}

X11Tray::Event X11Tray::takeEvent(const XEvent& event, std::optional<Mouse>& mouse) {
    if (event.type == ClientMessage && event.xclient.window == root_ && event.xclient.message_type == manager_) {
        if (static_cast<Atom>(event.xclient.data.l[1]) != selection_) return Event::Taken;
        // The new tray holds none of the old one's icons; the shell forgets them too and the
        // programs add them again on "TaskbarCreated".
        undock();
        icons_.clear();
        watchTray(static_cast<::Window>(event.xclient.data.l[2]));
        return Event::TrayAppeared;
    }
    if (tipWindow_ && event.xany.window == tipWindow_) {
        if (event.type == Expose && event.xexpose.count == 0) tipChanged_ = true;
        return Event::Taken;
    }
    if (event.type == DestroyNotify && tray_ && event.xdestroywindow.window == tray_) {
        // Without a tray the icons are only kept, until one appears.
        tray_ = 0;
        undock();
        return Event::TrayGone;
    }
    auto found = byXWindow_.find(event.xany.window);
    if (found == byXWindow_.end()) return Event::Other;
    const Key key = found->second;
    Icon& icon = icons_[key];
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) dirty_.insert(key);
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
            dirty_.insert(key);
        }
        break;
    case DestroyNotify:
        // Taken down with a tray that went away.
        if (event.xdestroywindow.window != icon.xwindow) break;
        byXWindow_.erase(found);
        dirty_.erase(key);
        icon.xwindow = 0;
        icon.mapped = false;
        break;
    case MotionNotify:
        mouse = Mouse{key.first, key.second, icon.callbackMessage, WM_MOUSEMOVE};
        break;
    case ButtonPress:
    case ButtonRelease: {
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
            // A click puts the tip away, as the menu or window it opens covers it.
            if (tipFor_ == key) hideTip();
        }
        const UINT message = buttonMessage(event.xbutton.button, down, doubleClick);
        if (message) mouse = Mouse{key.first, key.second, icon.callbackMessage, message};
        break;
    }
    default: break;
    }
    return Event::Taken;
}

bool X11Tray::paintWaiting() const { return !dirty_.empty() || tipChanged_; }

void X11Tray::paint() {
    std::set<Key> dirty;
    {
        std::lock_guard lock(mutex_);
        dirty.swap(dirty_);
    }
    for (const Key& key : dirty) paintIcon(key);
    showTip();
}

// Draws the icon, scaled to the smaller side of its window and centred, over the tray's
// background, which the server paints into the window when it is cleared.
void X11Tray::paintIcon(const Key& key) {
    ::Window xwindow;
    int width;
    int height;
    SharedIcon icon;
    std::vector<std::uint32_t> pixels;
    {
        std::lock_guard lock(mutex_);
        auto found = icons_.find(key);
        if (found == icons_.end() || !found->second.xwindow) return;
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
    if (icon) {
        const int side = std::min(width, height);
        drawOn(pixels, width, height, [&](HDC dc) {
            DrawIconEx(dc, (width - side) / 2, (height - side) / 2, icon.get(), side, side, 0, nullptr, DI_NORMAL);
        });
    }
    std::lock_guard lock(mutex_);
    auto found = icons_.find(key);
    if (found == icons_.end() || found->second.xwindow != xwindow || found->second.width != width ||
        found->second.height != height)
        return;
    ErrorsIgnored ignored(display_);
    putPixels(display_, screen_, xwindow, pixels, width, height);
}

// Takes the tip down (the pointer left, the icon went); under the display lock.
void X11Tray::hideTip() {
    tipFor_.reset();
    tipChanged_ = false;
    if (!tipShown_) return;
    XUnmapWindow(display_, tipWindow_);
    XFlush(display_);
    tipShown_ = false;
}

// Shows the tip of the icon under the pointer below it (above it at the bottom of the screen),
// clear of the screen's edges, or repaints it.
void X11Tray::showTip() {
    std::string text;
    int iconX = 0;
    int iconY = 0;
    int iconHeight = 0;
    {
        std::lock_guard lock(mutex_);
        if (!tipChanged_) return;
        tipChanged_ = false;
        auto found = tipFor_ ? icons_.find(*tipFor_) : icons_.end();
        if (found == icons_.end() || !found->second.xwindow || !found->second.mapped || found->second.tip.empty()) {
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
    std::lock_guard lock(mutex_);
    if (!tipFor_) return;  // the pointer left meanwhile
    const int x = std::max(tipMargin, std::min(iconX, DisplayWidth(display_, screen_) - tipMargin - width));
    int y = iconY + iconHeight + tipGap;
    if (y + height > DisplayHeight(display_, screen_) - tipMargin) y = std::max(tipMargin, iconY - tipGap - height);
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
    putPixels(display_, screen_, tipWindow_, pixels, width, height);
    XFlush(display_);
}

} // namespace win
