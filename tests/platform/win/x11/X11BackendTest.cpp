// The X11 backend against a private X server: what it shows, read back from the server, and
// input made by the server's test extension, seen as window messages.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/win/Screen.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include "platform/win/backend/x11/X11Errors.h"
#include "platform/win/backend/x11/X11Keyboard.h"

namespace {

using testing_support::MessageLog;
using testing_support::SpyHandler;
using testing_support::SpyWindowClass;
using testing_support::solidPainter;

// Adds to the fixture a second connection, capture_, which reads the screen back and acts as other
// clients of the display. X keeps requests in order only within one connection, so a result that
// travels over the program's own connection may reach the server after a read made here. That is
// why such checks are polled with loopUntil, while effects of capture_'s own requests can be read
// at once after XSync.
class X11BackendTest : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        // A skip or a fatal assertion in the base SetUp only returns from that function, so it has
        // to be asked for here before a server is used.
        if (IsSkipped() || HasFatalFailure()) return;
        capture_ = XOpenDisplay(serverName().c_str());
        ASSERT_NE(capture_, nullptr);
    }

    void TearDown() override {
        X11Fixture::TearDown();
        // capture_ is still null when SetUp returned early, and XCloseDisplay must not be given
        // null.
        if (capture_) XCloseDisplay(capture_);
    }

    // A pixel as the X server shows it on the screen.
    COLORREF shownPixel(int x, int y) {
        // An image of the root window includes the visible windows on top of it, so this reads
        // what a person would see there, whichever client drew it.
        XImage* image = XGetImage(capture_, DefaultRootWindow(capture_), x, y, 1, 1, AllPlanes, ZPixmap);
        // CLR_INVALID has its top byte set and so equals no value made by RGB; a failed read fails
        // a colour comparison instead of looking like black.
        if (!image) return CLR_INVALID;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        // The X pixel is read as 0xRRGGBB, whereas a COLORREF keeps red in its low byte: pixel
        // 0xFF8000 becomes RGB(255, 128, 0), stored as 0x0080FF.
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }

    // Another program's window (one no window manager would frame) is shown and takes the focus.
    void focusAnotherProgram() {
        XSetWindowAttributes attributes{};
        // Override-redirect lets the server map the window at once without asking a window
        // manager. The focus request below depends on that, because the server refuses focus to a
        // window that is not viewable.
        attributes.override_redirect = True;
        const ::Window other = XCreateWindow(capture_, DefaultRootWindow(capture_), 600, 400, 50, 50, 0,
                                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                             &attributes);
        XMapRaised(capture_, other);
        XSync(capture_, False);
        XSetInputFocus(capture_, other, RevertToParent, CurrentTime);
        // This only sends the request; the program learns of the lost focus through its own
        // events, so callers wait for the effect with loopUntil.
        XFlush(capture_);
    }

    // Only a window without a parent is shown and painted here; a child needs WS_VISIBLE in its
    // style, and an owned window has to be shown by the caller. UpdateWindow paints before the
    // handle is returned, so a handler cannot rely on the caller's variable holding it yet.
    HWND showWindow(SpyWindowClass& spies, DWORD style, RECT bounds, HWND parent = nullptr) {
        HWND hwnd = spies.create(style, bounds, parent);
        if (!parent) {
            ShowWindow(hwnd, SW_SHOW);
            UpdateWindow(hwnd);
        }
        return hwnd;
    }

    // As a fixture member the log outlives the spy classes, which the tests create as locals that
    // refer to it.
    MessageLog log_;
    Display* capture_ = nullptr;
};

// The brush is made and deleted in each call, so repeated WM_PAINT messages leave no GDI objects
// behind.
void fill(HDC dc, RECT area, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

TEST_F(X11BackendTest, ShowsPaintedShapesAndTextAtTheirScreenPlaces) {
    SpyWindowClass spies(log_, "X11Painted");
    spies.setHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        // BeginPaint also validates the update region; a handler that returned 0 without it would
        // be sent WM_PAINT again and again.
        HDC dc = BeginPaint(hwnd, &paint);
        fill(dc, Rect(0, 0, 240, 160), RGB(255, 255, 255));
        fill(dc, Rect(10, 10, 60, 60), RGB(255, 0, 0));
        fill(dc, Rect(70, 10, 120, 60), RGB(0, 160, 0));
        fill(dc, Rect(130, 10, 180, 60), RGB(0, 0, 255));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT text = Rect(10, 80, 230, 150);
        DrawText(dc, "QUAYMOR WWW", -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
        EndPaint(hwnd, &paint);
        return 0;
    });
    showWindow(spies, WS_POPUP, Bounds(100, 100, 240, 160));
    testing_support::pumpMessages();

    // A WS_POPUP window without a border has its client area at its top left corner, so client
    // point 30,30 is screen point 130,130, inside the red square that spans 10 to 60.
    EXPECT_EQ(shownPixel(100 + 30, 100 + 30), RGB(255, 0, 0));
    EXPECT_EQ(shownPixel(100 + 95, 100 + 35), RGB(0, 160, 0));
    EXPECT_EQ(shownPixel(100 + 155, 100 + 35), RGB(0, 0, 255));
    EXPECT_EQ(shownPixel(100 + 200, 100 + 140), RGB(255, 255, 255));
    // The text starts at client 10,80, which is screen 110,180. The scan covers 90 by 20 pixels
    // there and looks at red alone, which is enough for black on white. Asking for just over 20
    // dark pixels leaves room for different fonts and smoothing.
    int dark = 0;
    for (int y = 180; y < 200; ++y)
        for (int x = 110; x < 200; ++x)
            if (GetRValue(shownPixel(x, y)) < 96) ++dark;
    EXPECT_GT(dark, 20) << "the text left no dark pixels";
}

TEST_F(X11BackendTest, PopupsBypassTheDisplaysWindowManagerAndFramedWindowsAcceptDeleteRequests) {
    SpyWindowClass spies(log_, "X11Kinds");
    spies.setHandler(solidPainter([](HWND) { return RGB(200, 200, 200); }));
    HWND popup = showWindow(spies, WS_POPUP, Bounds(10, 10, 50, 50));
    HWND framed = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(100, 100, 300, 200));
    testing_support::pumpMessages();

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(capture_, win::x11WindowOf(popup), &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.map_state, IsViewable);
    // Kept in a variable because x11WindowOf gives 0 once the window is destroyed, as checked at
    // the end.
    const ::Window framedWindow = win::x11WindowOf(framed);
    ASSERT_TRUE(XGetWindowAttributes(capture_, framedWindow, &attributes));
    EXPECT_FALSE(attributes.override_redirect);
    // X gives the position relative to the parent window. No window manager has put this one into
    // a frame, so the parent is the root and 100 is a screen coordinate. The width of 300 is that
    // of the whole window, caption and borders included.
    EXPECT_EQ(attributes.x, 100);
    EXPECT_EQ(attributes.width, 300);
    SetWindowText(framed, "Harbour view");
    testing_support::pumpMessages();
    // Read over another connection, which the server may serve before the program's.
    std::string shownTitle;
    EXPECT_TRUE(loopUntil([&] {
        char* title = nullptr;
        // Each fetched name is a fresh allocation that is freed in the same round; the copy in
        // shownTitle remains for the failure message.
        if (XFetchName(capture_, framedWindow, &title) && title) shownTitle = title;
        if (title) XFree(title);
        return shownTitle == "Harbour view";
    })) << shownTitle;

    // As the display's window manager asks for a close.
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = framedWindow;
    request.xclient.message_type = XInternAtom(capture_, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib pass the data as longs, with the wanted protocol's atom in the first
    // one.
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(XInternAtom(capture_, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(capture_, framedWindow, False, NoEventMask, &request);
    XFlush(capture_);
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_CLOSE, framed) > 0; }));
    EXPECT_FALSE(IsWindow(framed)) << "DefWindowProc destroys on WM_CLOSE";
    EXPECT_EQ(win::x11WindowOf(framed), 0u);
    EXPECT_EQ(log_.count(WM_CLOSE, popup), 0);
}

TEST_F(X11BackendTest, DisplayIsTheMonitor) {
    // The screen places used by the tests here, such as 600,400 for another program's window, have
    // to lie inside this size.
    EXPECT_EQ(win::virtualScreenRect(), Rect(0, 0, 800, 600));
}

TEST_F(X11BackendTest, MovesAndSizesMadeOnTheDisplayReachTheWindow) {
    SpyWindowClass spies(log_, "X11Configure");
    spies.setHandler(solidPainter([](HWND) { return RGB(0, 128, 128); }));
    HWND hwnd = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(100, 100, 300, 200));
    testing_support::pumpMessages();

    // As the display's window manager would when the user drags the window's frame.
    XMoveResizeWindow(capture_, win::x11WindowOf(hwnd), 150, 120, 320, 220);
    XFlush(capture_);
    RECT rect;
    // GetWindowRect answers from the program's own record, so this becomes true only after the
    // server's report of the change has been read and applied.
    ASSERT_TRUE(loopUntil([&] { return GetWindowRect(hwnd, &rect) && rect == Bounds(150, 120, 320, 220); }))
        << rect.Left << "," << rect.Top << " " << rect.Width() << "x" << rect.Height();
    EXPECT_GT(log_.count(WM_WINDOWPOSCHANGED, hwnd), 0);
    // The wait above may end as soon as the rectangle is right, before the grown part has been
    // painted; this lets the remaining messages run.
    testing_support::pumpMessages();
    // Point 450,320 lies outside the old window, which ended at 400,300, and inside the new one,
    // which ends at 470,340.
    EXPECT_EQ(shownPixel(150 + 300, 120 + 200), RGB(0, 128, 128)) << "the grown part is painted and shown";
}

TEST_F(X11BackendTest, DraggingTheCaptionOnTheDisplayMovesTheWindowThere) {
    SpyWindowClass spies(log_, "X11Drag");
    spies.setHandler(solidPainter([](HWND) { return RGB(0, 128, 128); }));
    HWND hwnd = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(100, 100, 300, 200));
    testing_support::pumpMessages();
    // The middle of the caption: the window's top, then the sizing frame, then half the caption's
    // height. The metrics are asked for so that the press hits the caption whatever their values
    // are.
    const int captionY = 100 + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;

    // The pointer goes from 200 to 260 across and 40 down in two steps with the button held, so a
    // window that follows it moves from 100,100 to 160,140.
    xdotool("mousemove 200 " + std::to_string(captionY) + " mousedown 1 mousemove 230 " +
            std::to_string(captionY + 20) + " mousemove 260 " + std::to_string(captionY + 40) + " mouseup 1");
    RECT rect;
    ASSERT_TRUE(loopUntil([&] { return GetWindowRect(hwnd, &rect) && rect.TopLeft() == POINT{160, 140}; }))
        << rect.Left << "," << rect.Top << "\n" << log_.describe();
    // The program's move reaches the server on its own connection, which the server may serve
    // after this test's.
    XWindowAttributes attributes{};
    EXPECT_TRUE(loopUntil([&] {
        return XGetWindowAttributes(capture_, win::x11WindowOf(hwnd), &attributes) && attributes.x == 160 &&
               attributes.y == 140;
    })) << attributes.x << "," << attributes.y;
    EXPECT_TRUE(loopUntil([&] { return shownPixel(160 + 150, 140 + 150) == RGB(0, 128, 128); }));
}

TEST_F(X11BackendTest, UncoveredPartsAreShownAgain) {
    SpyWindowClass spies(log_, "X11Expose");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 128, 0); }));
    showWindow(spies, WS_POPUP, Bounds(100, 100, 200, 200));
    testing_support::pumpMessages();

    // Another program's window covers ours for a while.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // The server fills a window's background by itself, so this one turns white without any
    // drawing by the test.
    attributes.background_pixel = WhitePixel(capture_, DefaultScreen(capture_));
    const ::Window other = XCreateWindow(capture_, DefaultRootWindow(capture_), 50, 50, 200, 200, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(capture_, other);
    XSync(capture_, False);
    // No polling is needed: the mapping and this read go over the same connection, so they are
    // served in order.
    ASSERT_EQ(shownPixel(150, 150), RGB(255, 255, 255));
    XDestroyWindow(capture_, other);
    XSync(capture_, False);

    // The server does not have to keep covered contents, so the colour comes back only when the
    // program has answered the exposure.
    ASSERT_TRUE(loopUntil([&] { return shownPixel(150, 150) == RGB(255, 128, 0); }));
    // The other window reached only to 250,250, so this point was never covered and must have
    // stayed as it was.
    EXPECT_EQ(shownPixel(280, 280), RGB(255, 128, 0));
}

TEST_F(X11BackendTest, LayeredWindowsShowOpaqueWithoutACompositor) {
    SpyWindowClass spies(log_, "X11Layered");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 0, 0); }));
    HWND hwnd = spies.create(WS_POPUP, Bounds(100, 100, 100, 100), nullptr, WS_EX_LAYERED);
    ShowWindow(hwnd, SW_SHOW);
    testing_support::pumpMessages();
    EXPECT_EQ(win::x11WindowOf(hwnd), 0u) << "a layered window without its picture shows nothing";

    // Until the attributes are set the window has no X window at all, as the check above shows;
    // this call is what lets it appear.
    SetLayeredWindowAttributes(hwnd, 0, 128, LWA_ALPHA);
    InvalidateRect(hwnd, nullptr, TRUE);
    testing_support::pumpMessages();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(capture_, win::x11WindowOf(hwnd), &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    // Pure red although the alpha is 128: nothing blends the window with what lies beneath when no
    // compositor runs.
    EXPECT_EQ(shownPixel(150, 150), RGB(255, 0, 0));
}

TEST_F(X11BackendTest, ClickOnTheDisplayReachesTheChildUnderIt) {
    SpyWindowClass spies(log_, "X11Click");
    spies.setHandler(solidPainter([](HWND) { return RGB(220, 220, 220); }));
    HWND top = showWindow(spies, WS_POPUP, Bounds(200, 150, 300, 200));
    HWND child = showWindow(spies, WS_CHILD | WS_VISIBLE, Bounds(50, 40, 100, 60), top);
    testing_support::pumpMessages();
    // Drops the messages of creating and showing the windows, so that the counts below are about
    // the click alone.
    log_.clear();

    // The child starts at 200 + 50, 150 + 40, which is screen 250,190, so the click at 270,210
    // falls on its client point 20,20.
    xdotool("mousemove 270 210 click 1");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_LBUTTONUP, child) > 0; })) << log_.describe();
    EXPECT_EQ(log_.count(WM_LBUTTONDOWN, top), 0);
    for (const auto& record : log_.records()) {
        if (record.hwnd != child || record.message != WM_LBUTTONDOWN) continue;
        EXPECT_EQ(GET_X_LPARAM(record.lParam), 270 - 250);
        EXPECT_EQ(GET_Y_LPARAM(record.lParam), 210 - 190);
    }
    // The loop above checks nothing when there is no matching record; this count makes sure that
    // there was exactly one press.
    EXPECT_EQ(log_.count(WM_LBUTTONDOWN, child), 1);
}

TEST_F(X11BackendTest, ShapedWindowsHoleShowsAndPassesClicksToTheWindowBeneath) {
    SpyWindowClass spies(log_, "X11Shaped");
    // Told apart by size: painting starts before the handles are known here.
    spies.setHandler(solidPainter([](HWND hwnd) {
        RECT rect;
        GetWindowRect(hwnd, &rect);
        return rect.Width() == 300 ? RGB(0, 0, 255) : RGB(255, 0, 0);
    }));
    HWND lower = showWindow(spies, WS_POPUP, Bounds(50, 50, 300, 300));
    HWND upper = showWindow(spies, WS_POPUP, Bounds(100, 100, 200, 200));
    // The region is in the window's own coordinates. With the window at 100,100, the hole from 50
    // to 150 lies on the screen from 150 to 250.
    HRGN shape = CreateRectRgn(0, 0, 200, 200);
    HRGN hole = CreateRectRgn(50, 50, 150, 150);
    CombineRgn(shape, shape, hole, RGN_DIFF);
    // CombineRgn has copied the hole into the result, so it can go. The shape itself is not
    // deleted here, because SetWindowRgn hands its ownership to the system.
    DeleteObject(hole);
    SetWindowRgn(upper, shape, TRUE);
    testing_support::pumpMessages();

    // Polled because the lower window may first have to draw the part that the hole uncovers.
    EXPECT_TRUE(loopUntil([&] { return shownPixel(200, 200) == RGB(0, 0, 255); })) << "the hole shows the lower window";
    EXPECT_EQ(shownPixel(110, 110), RGB(255, 0, 0));
    EXPECT_EQ(shownPixel(60, 60), RGB(0, 0, 255));

    log_.clear();
    xdotool("mousemove 200 200 click 1");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_LBUTTONUP, lower) > 0; })) << log_.describe();
    EXPECT_EQ(log_.count(WM_LBUTTONDOWN, upper), 0);
}

// The virtual keys of the WM_KEYDOWN messages of `hwnd`.
std::vector<WPARAM> keysDown(const MessageLog& log, HWND hwnd) {
    // Keeps the order of arrival and includes modifier keys: Shift with another key gives two
    // entries.
    std::vector<WPARAM> keys;
    for (const auto& record : log.records())
        if (record.hwnd == hwnd && record.message == WM_KEYDOWN) keys.push_back(record.wParam);
    return keys;
}

TEST_F(X11BackendTest, KeysTypedOnTheDisplayArriveAsKeysAndEveryCharacterTheyType) {
    SpyWindowClass spies(log_, "X11Keys");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 255, 255); }));
    HWND hwnd = showWindow(spies, WS_POPUP, Bounds(100, 100, 200, 100));
    SetFocus(hwnd);
    testing_support::pumpMessages();
    log_.clear();

    // Without a window manager on the display, keys go to the window under the pointer.
    const std::u32string text = U"127.0.0.1 ab.c-d_e:f/g /dev/ttyUSB0 -12.5";
    xdotool("mousemove 150 150 type '127.0.0.1 ab.c-d_e:f/g /dev/ttyUSB0 -12.5'");
    // Waits for at least the expected length and then compares the whole text, so a character
    // typed twice shows up as a difference.
    ASSERT_TRUE(loopUntil([&] { return log_.typedInto(hwnd).size() >= text.size(); })) << log_.describe();
    EXPECT_EQ(log_.typedInto(hwnd), text);
    // Windows' numbers of the keys of "127.": the digits, then VK_OEM_PERIOD.
    const std::vector<WPARAM> keys = keysDown(log_, hwnd);
    ASSERT_GE(keys.size(), 4u);
    // Only the first four keys are compared; they need no Shift, so each character stands for
    // exactly one WM_KEYDOWN.
    EXPECT_EQ(std::vector<WPARAM>(keys.begin(), keys.begin() + 4), (std::vector<WPARAM>{0x31, 0x32, 0x37, 0xBE}));

    log_.clear();
    // The keypad's minus and the main one type the same character, so only their virtual keys tell
    // them apart.
    xdotool("key KP_Subtract minus shift+slash");
    ASSERT_TRUE(loopUntil([&] { return log_.typedInto(hwnd).size() >= 3; })) << log_.describe();
    EXPECT_EQ(log_.typedInto(hwnd), U"--?");
    // VK_SUBTRACT, VK_OEM_MINUS, then VK_SHIFT and VK_OEM_2.
    EXPECT_EQ(keysDown(log_, hwnd), (std::vector<WPARAM>{0x6D, 0xBD, 0x10, 0xBF}));
}

// A symbol of the display's layout that is no key of a US keyboard (here ő, put on a free key
// code as a Hungarian layout has it) types its character, on a key without a virtual key.
TEST_F(X11BackendTest, ALayoutsOwnLetterTypesItsCharacter) {
    SpyWindowClass spies(log_, "X11Layout");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 255, 255); }));
    HWND hwnd = showWindow(spies, WS_POPUP, Bounds(100, 100, 200, 100));
    SetFocus(hwnd);
    testing_support::pumpMessages();

    int first = 0;
    int last = 0;
    XDisplayKeycodes(capture_, &first, &last);
    int perCode = 0;
    KeySym* symbols = XGetKeyboardMapping(capture_, static_cast<KeyCode>(first), last - first + 1, &perCode);
    int freeCode = 0;
    // Searches downwards and stops at the first code with no symbol on any level. X key codes
    // start at 8, so 0 can stand for none found.
    for (int code = last; code >= first && !freeCode; --code) {
        bool empty = true;
        for (int level = 0; level < perCode; ++level)
            if (symbols[(code - first) * perCode + level] != NoSymbol) empty = false;
        if (empty) freeCode = code;
    }
    XFree(symbols);
    ASSERT_NE(freeCode, 0) << "the server's keyboard has no free key code";
    // The first symbol is the one typed without Shift, the second the one with it.
    KeySym odoubleacute[2] = {XK_odoubleacute, XK_Odoubleacute};
    XChangeKeyboardMapping(capture_, freeCode, 2, odoubleacute, 1);
    // The server must have the new mapping before xdotool, which connects by itself, looks the
    // symbol up.
    XSync(capture_, False);
    log_.clear();

    xdotool("mousemove 150 150 key odoubleacute");
    ASSERT_TRUE(loopUntil([&] { return !log_.typedInto(hwnd).empty(); })) << log_.describe();
    EXPECT_EQ(log_.typedInto(hwnd), U"\u0151");
    EXPECT_EQ(keysDown(log_, hwnd), (std::vector<WPARAM>{0xE7})) << "VK_PACKET";
    // The mapping belongs to the server and not to the connection that changed it, so the key code
    // is emptied again.
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(capture_, freeCode, 2, none, 1);
    XSync(capture_, False);
}

// Needs no server, since it only checks the mapping function. The pairs matter most: keypad
// symbols with and without Num Lock, such as KP_Decimal and KP_Delete, have different numbers,
// while a letter has the number of its capital in either case.
TEST(X11Keys, KeySymbolsGetWindowsOwnVirtualKeyNumbers) {
    struct Case {
        KeySym symbol;
        // 0 means that the symbol has no virtual key, as for a dead accent or a letter that is on
        // no US key.
        int virtualKey;
    };
    // Windows' numbers, as its documentation of the virtual keys lists them.
    const Case cases[] = {
        {XK_period, 0xBE},    {XK_minus, 0xBD},     {XK_comma, 0xBC},        {XK_slash, 0xBF},
        {XK_semicolon, 0xBA}, {XK_equal, 0xBB},     {XK_grave, 0xC0},        {XK_bracketleft, 0xDB},
        {XK_backslash, 0xDC}, {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE}, {XK_less, 0xE2},
        {XK_KP_Decimal, 0x6E}, {XK_KP_Delete, 0x2E}, {XK_KP_Subtract, 0x6D},  {XK_KP_Add, 0x6B},
        {XK_KP_Multiply, 0x6A}, {XK_KP_Divide, 0x6F}, {XK_KP_7, 0x67},       {XK_KP_Home, 0x24},
        {XK_KP_Enter, 0x0D},  {XK_a, 0x41},         {XK_Z, 0x5A},            {XK_5, 0x35},
        {XK_F12, 0x7B},       {XK_Num_Lock, 0x90},  {XK_Caps_Lock, 0x14},    {XK_Super_L, 0x5B},
        {XK_Menu, 0x5D},      {XK_Print, 0x2C},     {XK_dead_acute, 0},      {XK_odoubleacute, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(win::virtualKeyOfKeySym(c.symbol), c.virtualKey) << XKeysymToString(c.symbol);
}

TEST_F(X11BackendTest, AnXProtocolErrorIsToldAndTheProgramGoesOn) {
    // Xlib has one error handler for the whole process, so an error on the test's connection is
    // counted with the program's own. Only the difference is compared, as the counter may already
    // have a value.
    const std::uint64_t before = win::unexpectedErrorCount();
    // A request about a window that does not exist.
    XMapWindow(capture_, 0x7FFFFF);
    // Errors arrive asynchronously; the round trip makes sure that this one has been handled
    // before the count is read.
    XSync(capture_, False);
    EXPECT_EQ(win::unexpectedErrorCount(), before + 1);
}

TEST_F(X11BackendTest, FocusGivenByTheDisplayActivatesAndFocusLeavingDeactivates) {
    SpyWindowClass spies(log_, "X11Focus");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 255, 255); }));
    HWND first = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(50, 50, 200, 150));
    HWND second = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(300, 50, 200, 150));
    testing_support::pumpMessages();
    // The window shown last is active, so giving the focus to the first one below is a real
    // change.
    ASSERT_EQ(GetActiveWindow(), second);

    XSetInputFocus(capture_, win::x11WindowOf(first), RevertToParent, CurrentTime);
    XFlush(capture_);
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == first; }));

    focusAnotherProgram();
    EXPECT_TRUE(loopUntil([&] { return GetActiveWindow() == nullptr; }));
    EXPECT_GT(log_.count(WM_ACTIVATEAPP, first), 0);
}

// The server may send a focus change's FocusOut before its FocusIn, and the program may read the
// one before the other has come (as a rule when the server and the program share a core): the
// focus moved from one of the program's windows to another leaves the program active all along,
// however the two halves arrive; the focus going to another program still deactivates it.
TEST_F(X11BackendTest, FocusMovedBetweenItsOwnWindowsKeepsTheProgramActive) {
    // Sharing the core makes it likely that the two halves of a focus change are read apart, which
    // is the case under test.
    shareOneCoreWithTheServer();
    SpyWindowClass spies(log_, "X11FocusBetween");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 255, 255); }));
    HWND first = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(50, 50, 200, 150));
    HWND second = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(300, 50, 200, 150));
    testing_support::pumpMessages();
    XSetInputFocus(capture_, win::x11WindowOf(first), RevertToParent, CurrentTime);
    XFlush(capture_);
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == first; }));
    log_.clear();

    // Another connection moves the focus to and fro while this thread reads the events as they
    // come, as a person's clicks and a window manager would move it.
    constexpr int moves = 1200;
    // The first window has the focus at the start, so the moves begin with the second. The number
    // of moves is even, so the last one, number 1199, picks index 1 and ends on the first window.
    const ::Window windows[2] = {win::x11WindowOf(second), win::x11WindowOf(first)};
    // Written by the mover and read by this thread while it waits, hence atomic.
    std::atomic<bool> moved{false};
    std::thread mover([&] {
        leaveTheSharedCore();
        // The thread opens a connection of its own instead of using capture_ from two threads.
        Display* display = XOpenDisplay(serverName().c_str());
        if (display) {
            for (int move = 0; move < moves; ++move) {
                XSetInputFocus(display, windows[move % 2], RevertToParent, CurrentTime);
                // A round trip for every move, so that the server carries them out one at a time
                // instead of receiving them in a batch.
                XSync(display, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            XCloseDisplay(display);
        }
        // Set also when the connection could not be opened, so that the waiting thread can finish.
        moved = true;
    });
    // Both conditions are needed: the first window is active in between as well, and the last move
    // may still be unread when the thread is done.
    const bool settled = loopUntil([&] { return moved && GetActiveWindow() == first; });
    // Joined before the assertion, which returns from the test on failure; destroying a thread
    // that is still joinable would end the program, and the thread uses locals of this test.
    mover.join();
    ASSERT_TRUE(settled);
    EXPECT_EQ(log_.count(WM_ACTIVATEAPP), 0) << "the program stayed active";

    focusAnotherProgram();
    EXPECT_TRUE(loopUntil([&] { return GetActiveWindow() == nullptr; }));
    EXPECT_GT(log_.count(WM_ACTIVATEAPP, first), 0);
}

TEST_F(X11BackendTest, ColourKeyOfALayeredWindowShowsWhatLiesBeneath) {
    SpyWindowClass spies(log_, "X11ColourKey");
    spies.setHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        // One handler serves both windows and tells them apart by the layered style. The keyed
        // window is filled with the key colour around a red square from 50 to 150.
        if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) {
            fill(dc, client, RGB(255, 0, 255));
            fill(dc, Rect(50, 50, 150, 150), RGB(255, 0, 0));
        } else {
            fill(dc, client, RGB(0, 0, 255));
        }
        EndPaint(hwnd, &paint);
        return 0;
    });
    showWindow(spies, WS_POPUP, Bounds(50, 50, 300, 300));
    HWND keyed = spies.create(WS_POPUP, Bounds(100, 100, 200, 200), nullptr, WS_EX_LAYERED);
    // With LWA_COLORKEY alone the alpha argument is ignored, so the 0 does not make the window
    // transparent.
    SetLayeredWindowAttributes(keyed, RGB(255, 0, 255), 0, LWA_COLORKEY);
    ShowWindow(keyed, SW_SHOW);
    testing_support::pumpMessages();

    // The lower window, uncovered by the cut, is drawn again when the server says so.
    EXPECT_TRUE(loopUntil([&] { return shownPixel(110, 110) == RGB(0, 0, 255); }))
        << "the key colour lets the lower window show";
    // Client point 100,100 of the keyed window is inside the red square; the next point, client
    // 190,100, is in the key colour and must show the blue window beneath.
    EXPECT_EQ(shownPixel(200, 200), RGB(255, 0, 0));
    EXPECT_EQ(shownPixel(290, 200), RGB(0, 0, 255));
}

// The pixels of the cursor the server shows now.
std::vector<unsigned long> shownCursor(Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return {};
    // Just the pixels are kept, which is enough to tell whether two cursors look the same.
    std::vector<unsigned long> pixels(image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return pixels;
}

TEST_F(X11BackendTest, SizingEdgeShowsTheSizingCursor) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(capture_, &eventBase, &errorBase)) GTEST_SKIP() << "the X server cannot show its cursor";
    // The reference: the display's own horizontal sizing cursor over a window of the test.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.cursor = XCreateFontCursor(capture_, XC_sb_h_double_arrow);
    const ::Window sample = XCreateWindow(capture_, DefaultRootWindow(capture_), 600, 450, 50, 50, 0, CopyFromParent,
                                          InputOutput, CopyFromParent, CWOverrideRedirect | CWCursor, &attributes);
    XMapRaised(capture_, sample);
    // The window must be on the screen before the pointer is moved to its middle by another
    // client.
    XSync(capture_, False);
    xdotool("mousemove 625 475");
    const std::vector<unsigned long> sizing = shownCursor(capture_);
    ASSERT_FALSE(sizing.empty());

    SpyWindowClass spies(log_, "X11Cursor");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 255, 255); }));
    HWND hwnd = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(100, 100, 300, 200));
    testing_support::pumpMessages();
    RECT rect;
    GetWindowRect(hwnd, &rect);
    // Goes over the client area first and checks that the cursor has changed, so that the match at
    // the edge cannot be left over from the sample window.
    xdotool("mousemove 250 200");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_MOUSEMOVE, hwnd) > 0; }));
    EXPECT_NE(shownCursor(capture_), sizing);

    // Two pixels inside the right edge, at 398 for a window that ends at 400, is still within the
    // sizing frame.
    xdotool("mousemove " + std::to_string(rect.Right - 2) + " 200");
    EXPECT_TRUE(loopUntil([&] { return shownCursor(capture_) == sizing; })) << "the right edge shows the sizing cursor";
    XFreeCursor(capture_, attributes.cursor);
}

} // namespace


// Under a window manager that reparents framed windows into frames of its own, a dialog and the
// popup menu it opens show above the dialog's owner, also when the owner is clicked; minimising
// makes the owner the manager's icon, from which the manager brings it back. No request fails.
TEST_F(X11BackendTest, UnderAWindowManagerOwnedWindowsStayAboveTheirOwnersAndIconsComeBack) {
    runWindowManager();
    // A fatal failure inside the helper only returns from the helper, so the test has to stop here
    // by itself.
    if (HasFatalFailure()) return;
    // Taken once the manager runs, so that the comparison at the end covers just what the windows
    // below cause.
    const std::uint64_t errorsBefore = win::unexpectedErrorCount();
    SpyWindowClass spies(log_, "X11Managed");
    // Told apart by width: painting starts before the handles are known here.
    spies.setHandler(solidPainter([](HWND hwnd) {
        RECT rect;
        GetWindowRect(hwnd, &rect);
        return rect.Width() == 300 ? RGB(0, 0, 255) : rect.Width() == 200 ? RGB(255, 0, 0) : RGB(0, 160, 0);
    }));
    HWND owner = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(100, 100, 300, 250));
    HWND dialog = spies.create(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(150, 150, 200, 150), owner);
    // Shown explicitly, because showWindow leaves a window with a parent or owner hidden.
    ShowWindow(dialog, SW_SHOW);
    HWND menu = spies.create(WS_POPUP | WS_BORDER, Bounds(300, 250, 80, 80), dialog);
    // SW_SHOWNA shows the menu without activating it, so the dialog stays the active window.
    ShowWindow(menu, SW_SHOWNA);
    testing_support::pumpMessages();

    ::Window transientFor = 0;
    // This hint tells the window manager which window the dialog belongs to, and so what to keep
    // it above.
    ASSERT_TRUE(XGetTransientForHint(capture_, win::x11WindowOf(dialog), &transientFor));
    EXPECT_EQ(transientFor, win::x11WindowOf(owner));
    // One point for each window: 200,230 is in the dialog but left of the menu, 340,290 is where
    // the menu overlaps the dialog, and 120,320 is in the owner below the dialog's end at 300.
    auto shownAbove = [&] {
        return shownPixel(200, 230) == RGB(255, 0, 0) && shownPixel(340, 290) == RGB(0, 160, 0) &&
               shownPixel(120, 320) == RGB(0, 0, 255);
    };
    EXPECT_TRUE(loopUntil(shownAbove)) << "the dialog over its owner, the menu over the dialog";

    xdotool("mousemove 120 320 click 1");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_LBUTTONUP, owner) > 0; })) << log_.describe();
    EXPECT_TRUE(loopUntil(shownAbove)) << "a click on the owner leaves its dialog and menu above it";

    SendMessage(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    const ::Window ownerWindow = win::x11WindowOf(owner);
    // Iconified and restored before this thread looks at its events again: both changes of the
    // manager's state are then read after the second, and the restore must still be seen.
    rtl::RealClock real;
    const DWORD limit = real.ticks() + testing_support::mustHappenWithinMs;
    // Sleeps instead of using loopUntil, which would read the window's events and so separate the
    // two state changes that are meant to be read together. The limit keeps a manager that never
    // iconifies from blocking the test.
    while (testing_support::windowManagerState(capture_, ownerWindow) != 3 && real.ticks() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(testing_support::windowManagerState(capture_, ownerWindow), 3) << "iconic";
    screen().requestActivation(ownerWindow);
    ASSERT_TRUE(loopUntil([&] { return !IsIconic(owner); })) << "the manager's icon brings the window back";
    EXPECT_TRUE(loopUntil([&] { return shownPixel(120, 320) == RGB(0, 0, 255); }));
    RECT rect;
    GetWindowRect(owner, &rect);
    // The manager's frame and the trip through the icon must not have shifted or resized the
    // window as the program sees it.
    EXPECT_EQ(rect, Bounds(100, 100, 300, 250));
    EXPECT_EQ(win::unexpectedErrorCount(), errorsBefore);
}
