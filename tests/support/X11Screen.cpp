/*
 * Watches and pokes at an X server's screen as an outside client would, over one connection that
 * lasts as long as the object. Questions about windows mostly run under win::ErrorsIgnored, so
 * that a window that goes meanwhile gives an empty answer. Wishes for the window manager travel as
 * client messages to the root, and the public methods that send them end with a round trip, though
 * the manager may act on them later. Several methods select events on the same connection, so each
 * takes only its own events from the shared queue.
 */
#include "tests/support/X11Screen.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/win/Gdi.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/win/backend/x11/X11Errors.h"

namespace testing_support {

// XOpenDisplay gives null when it cannot connect. The destructor allows for that; the other
// methods need an open display.
X11Screen::X11Screen(const std::string& serverName) : display_(XOpenDisplay(serverName.c_str())) {}

// Closing the connection also destroys the windows that showOtherProgram and showBackdrop made, as
// X does with a client's windows by default.
X11Screen::~X11Screen() {
    if (display_) XCloseDisplay(display_);
}

// Xlib answers this from what the server told at connection, without a round trip.
int X11Screen::width() const { return DisplayWidth(display_, DefaultScreen(display_)); }

int X11Screen::height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

std::optional<RECT> X11Screen::placeOf(unsigned long xwindow) const {
    if (xwindow == 0) return std::nullopt;
    win::ErrorsIgnored ignored(display_);
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0;
    int y = 0;
    // IsViewable asks that the ancestors be mapped too, so a window inside an unmapped frame has
    // no place. Translating the window's own origin to the root leaves the frame out: a client at
    // (5, 20) inside a borderless frame at (100, 100) is at (105, 120).
    if (!XGetWindowAttributes(display_, xwindow, &attributes) || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(display_, xwindow, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
        return std::nullopt;
    return Bounds(x, y, attributes.width, attributes.height);
}

long X11Screen::managerState(unsigned long xwindow) const {
    win::ErrorsIgnored ignored(display_);
    return windowManagerState(display_, xwindow);
}

COLORREF X11Screen::pixel(POINT point) const {
    // A point off the screen reads as nothing, not as an error.
    win::ErrorsIgnored ignored(display_);
    // An image of the root takes in the windows lying over it, so this reads what the screen shows
    // at the point.
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), point.X, point.Y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return CLR_INVALID;
    const unsigned long shown = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // The server's pixel is taken to have red in the high byte, while RGB puts red in the low one:
    // 0xFF8000 becomes RGB(255, 128, 0).
    return RGB((shown >> 16) & 0xFF, (shown >> 8) & 0xFF, shown & 0xFF);
}

// Reads the window's own content from its top left corner, row by row, so the pixel at (column,
// row) is at row * width + column. No value means that it could not be read as asked; the area is
// never cut down to fit.
std::optional<std::vector<std::uint32_t>> X11Screen::windowPixels(unsigned long xwindow, int width,
                                                                  int height) const {
    if (xwindow == 0 || width <= 0 || height <= 0) return std::nullopt;
    win::ErrorsIgnored ignored(display_);
    // With the server grabbed, no other client can move, shrink or close the window between the
    // checks and XGetImage. Every path from here must reach XUngrabServer, so there is no early
    // return in between.
    XGrabServer(display_);
    std::optional<std::vector<std::uint32_t>> pixels;
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0;
    int y = 0;
    // GetImage of a window needs it viewable and the area inside both the window and the screen.
    if (XGetWindowAttributes(display_, xwindow, &attributes) && attributes.map_state == IsViewable &&
        width <= attributes.width && height <= attributes.height &&
        XTranslateCoordinates(display_, xwindow, DefaultRootWindow(display_), 0, 0, &x, &y, &child) && x >= 0 &&
        y >= 0 && x + width <= this->width() && y + height <= this->height()) {
        if (XImage* image = XGetImage(display_, xwindow, 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
            pixels.emplace();
            pixels->reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            // The mask drops the high byte, which may hold alpha or padding: 0xFF102030 is stored
            // as 0x102030.
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    pixels->push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu);
            XDestroyImage(image);
        }
    }
    XUngrabServer(display_);
    return pixels;
}

// Reads the pixel again every 5 ms until it is near enough or the time is up. The last colour seen
// is returned either way, so the caller must still compare it, and a failure can show what was
// there.
COLORREF X11Screen::pixelNear(POINT point, COLORREF expected, int tolerance) const {
    auto near = [&](COLORREF shown) {
        // CLR_INVALID is ruled out first, since its bytes would otherwise pass for white. The
        // tolerance holds for each channel by itself: with 2, a red of 100 accepts 98 to 102.
        return shown != CLR_INVALID && std::abs(GetRValue(shown) - GetRValue(expected)) <= tolerance &&
               std::abs(GetGValue(shown) - GetGValue(expected)) <= tolerance &&
               std::abs(GetBValue(shown) - GetBValue(expected)) <= tolerance;
    };
    rtl::RealClock real;
    const DWORD limit = real.ticks() + mustHappenWithinMs;
    COLORREF shown = pixel(point);
    while (!near(shown) && real.ticks() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shown = pixel(point);
    }
    return shown;
}

namespace {

// Asks the window manager to add the states of _NET_WM_STATE named `first` and `second` to
// `xwindow`, as a pager does for the user.
void requestStates(Display* display, unsigned long xwindow, const char* first, const char* second) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xwindow;
    request.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;  // add
    request.xclient.data.l[1] = static_cast<long>(XInternAtom(display, first, False));
    // One message can carry two states; a zero in the second place means that there is only one.
    request.xclient.data.l[2] = second ? static_cast<long>(XInternAtom(display, second, False)) : 0;
    request.xclient.data.l[3] = 2;  // from a pager: the user's own wish
    // The window manager selects these masks on the root, so the message reaches it and not the
    // window's own program. It is only queued here: the caller syncs once after its last request.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

} // namespace

// Gets the server's clock by causing a property change and reading the time in the event that
// reports it.
unsigned long X11Screen::serverTime() const {
    // A property of the root, whose changes every window manager hears: the manager's own idea of
    // the time is then as late as the one told here.
    const ::Window root = DefaultRootWindow(display_);
    const Atom stamp = XInternAtom(display_, "QUAYMOR_TEST_TIME", False);
    // Must come before the change, or the event would not be sent here. An event mask belongs to
    // one client, so the window manager's own selection on the root stays as it is.
    XSelectInput(display_, root, PropertyChangeMask);
    // Appending zero bytes leaves the value alone, yet the server still sends a PropertyNotify.
    XChangeProperty(display_, root, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    // Runs inside XIfEvent, where Xlib must not be called; that is why the atom is handed in ready
    // made.
    const auto isTheStamp = [](Display*, XEvent* event, XPointer atom) -> Bool {
        return event->type == PropertyNotify && event->xproperty.atom == *reinterpret_cast<Atom*>(atom);
    };
    XEvent event{};
    Atom wanted = stamp;
    // Sends what is queued and waits until the stamp's event comes. Events that do not match stay
    // in the queue, among them the map events that mapsCounted reads later.
    XIfEvent(display_, &event, isTheStamp, reinterpret_cast<XPointer>(&wanted));
    XSelectInput(display_, root, NoEventMask);
    // What else the root told meanwhile is no one's concern here.
    XEvent other{};
    while (XCheckTypedWindowEvent(display_, root, PropertyNotify, &other)) {
    }
    return event.xproperty.time;
}

void X11Screen::requestActivation(unsigned long xwindow) const {
    // A window manager may turn down an activation whose time is older than the user's last
    // action, so the request carries a time just fetched.
    const unsigned long now = serverTime();
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xwindow;
    request.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 2;  // from a pager: the user's own wish
    request.xclient.data.l[1] = static_cast<long>(now);
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync(display_, False);
}

unsigned long X11Screen::activeWindow() const {
    const std::vector<long> active = itemsOf(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW");
    // Zero stands both for a missing property and for one that names no window.
    return active.empty() ? 0 : static_cast<unsigned long>(active.front());
}

// Finds out by trying to grab the keyboard itself, and lets go at once if that works. Even so
// short a grab sends the focused window focus events of mode NotifyGrab. A grab that fails for
// another reason, such as an invalid time, does not count as held by another.
bool X11Screen::keyboardGrabbedByAnother() const {
    const int status =
        XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    return status == AlreadyGrabbed || status == GrabFrozen;
}

void X11Screen::requestMaximize(unsigned long xwindow) const {
    requestStates(display_, xwindow, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    // Serves as a marker: it is asked for after the maximizing, so once it shows, a manager that
    // takes requests in order has dealt with the maximizing too.
    requestStates(display_, xwindow, "_NET_WM_STATE_ABOVE", nullptr);
    XSync(display_, False);
}

bool X11Screen::maximizeRefused(unsigned long xwindow) const {
    const std::vector<std::string> states = atomsOf(xwindow, "_NET_WM_STATE");
    auto holds = [&](const char* state) { return std::find(states.begin(), states.end(), state) != states.end(); };
    // Without the marker, a window not maximized could simply mean that the manager has not come
    // to it yet. ABOVE alone therefore means refused; no states at all, or either maximized state,
    // gives false.
    return holds("_NET_WM_STATE_ABOVE") && !holds("_NET_WM_STATE_MAXIMIZED_VERT") &&
           !holds("_NET_WM_STATE_MAXIMIZED_HORZ");
}

namespace {

// The property `name` of `xwindow` as the server stores it: 32-bit items (as longs), or 8-bit
// ones; neither when there is no such property of the type `type` (AnyPropertyType: any).
struct StoredProperty {
    std::vector<long> items;
    std::string bytes;
};

StoredProperty storedProperty(Display* display, unsigned long xwindow, const std::string& name, Atom type) {
    win::ErrorsIgnored ignored(display);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    StoredProperty stored;
    // The length counts 32-bit units, so up to 4 MiB are read and anything beyond is left off. A
    // property of another type than the one asked for comes back with a count of 0, which leaves
    // both members empty.
    if (XGetWindowProperty(display, xwindow, XInternAtom(display, name.c_str(), False), 0, 1 << 20, False, type,
                           &actualType, &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands 32-bit items over as C longs, 8 bytes each on 64-bit systems, so they must be
        // read as longs and not as 32-bit integers.
        if (format == 32) stored.items.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
        if (format == 8) stored.bytes.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return stored;
}

} // namespace

std::vector<std::string> X11Screen::atomsOf(unsigned long xwindow, const std::string& name) const {
    win::ErrorsIgnored ignored(display_);
    std::vector<std::string> names;
    for (const long atom : storedProperty(display_, xwindow, name, XA_ATOM).items) {
        char* atomName = XGetAtomName(display_, static_cast<Atom>(atom));
        // An item that is no atom of this server has no name and is left out, so there can be
        // fewer names than items.
        if (!atomName) continue;
        names.emplace_back(atomName);
        XFree(atomName);
    }
    return names;
}

std::vector<long> X11Screen::itemsOf(unsigned long xwindow, const std::string& name) const {
    return storedProperty(display_, xwindow, name, AnyPropertyType).items;
}

std::vector<std::string> X11Screen::stringsOf(unsigned long xwindow, const std::string& name) const {
    const std::string all = storedProperty(display_, xwindow, name, AnyPropertyType).bytes;
    std::vector<std::string> strings;
    for (std::size_t at = 0; at < all.size();) {
        // A last string without a closing zero ends at the end of the data. Empty strings in
        // between are kept, but a closing zero adds none: "a\0\0b\0" gives "a", "" and "b".
        const std::size_t end = std::min(all.find('\0', at), all.size());
        strings.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return strings;
}

unsigned long X11Screen::showOtherProgram(RECT area, COLORREF colour) {
    XSetWindowAttributes attributes{};
    // Turns the COLORREF round into the server's order, red highest: RGB(255, 128, 0) becomes
    // 0xFF8000.
    attributes.background_pixel = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    // Without override-redirect the window is open to a window manager, which may frame it and put
    // it elsewhere than `area`.
    const ::Window other =
        XCreateWindow(display_, DefaultRootWindow(display_), area.Left, area.Top, static_cast<unsigned>(area.Width()),
                      static_cast<unsigned>(area.Height()), 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel,
                      &attributes);
    // XClassHint wants mutable strings, but XSetClassHint only copies them to the server.
    XClassHint names{const_cast<char*>("other"), const_cast<char*>("Other")};
    XSetClassHint(display_, other, &names);
    XStoreName(display_, other, "Another program");
    XMapRaised(display_, other);
    // After this the server knows the window, so its number can be used over other connections.
    // With a window manager running, the map itself may still be waiting for it.
    XSync(display_, False);
    return other;
}

void X11Screen::showBackdrop(RECT area, COLORREF colour) {
    XSetWindowAttributes attributes{};
    // Keeps the window manager from framing or placing it, so it appears exactly at `area`.
    attributes.override_redirect = True;
    attributes.background_pixel = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    const ::Window backdrop =
        XCreateWindow(display_, DefaultRootWindow(display_), area.Left, area.Top, static_cast<unsigned>(area.Width()),
                      static_cast<unsigned>(area.Height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(display_, backdrop);
    // A new window starts on top of its siblings; this puts it under all of them, including
    // earlier backdrops.
    XLowerWindow(display_, backdrop);
    XSync(display_, False);
}

namespace {

// The window under `frame` (itself included) that carries WM_STATE, as ICCCM finds a client
// inside its frame; 0 when there is none.
::Window clientIn(Display* display, ::Window frame, int depth = 0) {
    // The window itself is tried before its children, so the search stops at the outermost one
    // with WM_STATE. With `frame` at depth 0, windows down to depth 5 are still tested, but the
    // children of those are not.
    if (windowManagerState(display, frame) != 0) return frame;
    if (depth > 4) return 0;  // frames nest a few levels deep, no more
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, frame, &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = clientIn(display, children[i], depth + 1);
    if (children) XFree(children);
    return found;
}

// The viewable children of the root window, bottom first, with whether a window manager may frame
// them (not override-redirect). Windows may go while they are looked at: the caller ignores errors.
std::vector<std::pair<::Window, bool>> viewableTopWindows(Display* display) {
    std::vector<std::pair<::Window, bool>> shown;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            shown.emplace_back(children[i], !attributes.override_redirect);
    }
    if (children) XFree(children);
    return shown;
}

} // namespace

std::vector<unsigned long> X11Screen::stackingOrder() const {
    win::ErrorsIgnored ignored(display_);
    // Keeps the tree as it is while each frame is searched for its client, so the order belongs to
    // one moment.
    XGrabServer(display_);
    std::vector<unsigned long> order;
    for (const auto& [window, framed] : viewableTopWindows(display_)) {
        const ::Window client = clientIn(display_, window);
        // A framed window is listed by its client, which is the number its program knows. One
        // without WM_STATE, such as a menu, is listed as itself.
        order.push_back(client ? client : window);
    }
    XUngrabServer(display_);
    // XUngrabServer is only queued; the round trip sends it now, so that other clients are not
    // kept waiting.
    XSync(display_, False);
    return order;
}

std::vector<unsigned long> X11Screen::unframedWindows() const {
    win::ErrorsIgnored ignored(display_);
    std::vector<unsigned long> shown;
    for (const auto& [window, framed] : viewableTopWindows(display_))
        if (!framed) shown.push_back(window);
    XSync(display_, False);
    return shown;
}

// The area must lie within the screen, since the server answers a request for anything beyond it
// with an error instead of an image.
bool X11Screen::savePng(const std::string& path, RECT area) const {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.Left, area.Top,
                              static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()), AllPlanes,
                              ZPixmap);
    if (!image) return false;
    std::vector<png_byte> rows(static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()) * 3);
    std::size_t at = 0;
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x) {
            const unsigned long shown = XGetPixel(image, x, y);
            // Each cast keeps the low byte only, so 0x123456 is written as 0x12, 0x34, 0x56.
            rows[at++] = static_cast<png_byte>(shown >> 16);
            rows[at++] = static_cast<png_byte>(shown >> 8);
            rows[at++] = static_cast<png_byte>(shown);
        }
    XDestroyImage(image);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(area.Width());
    png.height = static_cast<png_uint_32>(area.Height());
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows follow each other without padding, as they were
    // filled above.
    return png_image_write_to_file(&png, path.c_str(), 0, rows.data(), 0, nullptr) != 0;
}

void X11Screen::countMaps(unsigned long xwindow) {
    maps_[xwindow] = 0;
    XSelectInput(display_, xwindow, StructureNotifyMask);
    // Once this returns the selection is in force, so a map that the caller causes next is not
    // missed.
    XSync(display_, False);
}

int X11Screen::mapsCounted(unsigned long xwindow) {
    // The round trip brings in the events of everything the server has done so far; False leaves
    // them in the queue for the loop.
    XSync(display_, False);
    XEvent event{};
    // Takes the window's other structure events out as well, such as moves and unmaps, but counts
    // only maps. The sum runs on from call to call: a window shown, hidden and shown again gives
    // 2.
    while (XCheckWindowEvent(display_, xwindow, StructureNotifyMask, &event))
        if (event.type == MapNotify) ++maps_[xwindow];
    return maps_[xwindow];
}

} // namespace testing_support
