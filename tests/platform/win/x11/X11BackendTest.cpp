// The X11 backend against a private X server: what it shows, read back from the server, and
// input made by the server's test extension, seen as window messages.

#include <functional>
#include <string>
#include <vector>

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

namespace {

using testing_support::MessageLog;
using testing_support::SpyHandler;
using testing_support::SpyWindowClass;

class X11BackendTest : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        capture_ = XOpenDisplay(serverName().c_str());
        ASSERT_NE(capture_, nullptr);
    }

    void TearDown() override {
        X11Fixture::TearDown();
        if (capture_) XCloseDisplay(capture_);
    }

    // A pixel as the X server shows it on the screen.
    COLORREF shownPixel(int x, int y) {
        XImage* image = XGetImage(capture_, DefaultRootWindow(capture_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return CLR_INVALID;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }

    HWND showWindow(SpyWindowClass& spies, DWORD style, RECT bounds, HWND parent = nullptr) {
        HWND hwnd = spies.create(style, bounds, parent);
        if (!parent) {
            ShowWindow(hwnd, SW_SHOW);
            UpdateWindow(hwnd);
        }
        return hwnd;
    }

    MessageLog log_;
    Display* capture_ = nullptr;
};

void fill(HDC dc, RECT area, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// Paints the whole client area in one colour per window.
SpyHandler solidPainter(std::function<COLORREF(HWND)> colourOf) {
    return [colourOf](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        fill(dc, client, colourOf(hwnd));
        EndPaint(hwnd, &paint);
        return 0;
    };
}

TEST_F(X11BackendTest, ShowsPaintedShapesAndTextAtTheirScreenPlaces) {
    SpyWindowClass spies(log_, "X11Painted");
    spies.setHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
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

    EXPECT_EQ(shownPixel(100 + 30, 100 + 30), RGB(255, 0, 0));
    EXPECT_EQ(shownPixel(100 + 95, 100 + 35), RGB(0, 160, 0));
    EXPECT_EQ(shownPixel(100 + 155, 100 + 35), RGB(0, 0, 255));
    EXPECT_EQ(shownPixel(100 + 200, 100 + 140), RGB(255, 255, 255));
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
    const ::Window framedWindow = win::x11WindowOf(framed);
    ASSERT_TRUE(XGetWindowAttributes(capture_, framedWindow, &attributes));
    EXPECT_FALSE(attributes.override_redirect);
    EXPECT_EQ(attributes.x, 100);
    EXPECT_EQ(attributes.width, 300);
    SetWindowText(framed, "Harbour view");
    testing_support::pumpMessages();
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(capture_, framedWindow, &title));
    EXPECT_STREQ(title, "Harbour view");
    XFree(title);

    // As the display's window manager asks for a close.
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = framedWindow;
    request.xclient.message_type = XInternAtom(capture_, "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(XInternAtom(capture_, "WM_DELETE_WINDOW", False));
    XSendEvent(capture_, framedWindow, False, NoEventMask, &request);
    XFlush(capture_);
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_CLOSE, framed) > 0; }));
    EXPECT_FALSE(IsWindow(framed)) << "DefWindowProc destroys on WM_CLOSE";
    EXPECT_EQ(win::x11WindowOf(framed), 0u);
    EXPECT_EQ(log_.count(WM_CLOSE, popup), 0);
}

TEST_F(X11BackendTest, DisplayIsTheMonitor) {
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
    ASSERT_TRUE(loopUntil([&] { return GetWindowRect(hwnd, &rect) && rect == Bounds(150, 120, 320, 220); }))
        << rect.Left << "," << rect.Top << " " << rect.Width() << "x" << rect.Height();
    EXPECT_GT(log_.count(WM_WINDOWPOSCHANGED, hwnd), 0);
    testing_support::pumpMessages();
    EXPECT_EQ(shownPixel(150 + 300, 120 + 200), RGB(0, 128, 128)) << "the grown part is painted and shown";
}

TEST_F(X11BackendTest, DraggingTheCaptionOnTheDisplayMovesTheWindowThere) {
    SpyWindowClass spies(log_, "X11Drag");
    spies.setHandler(solidPainter([](HWND) { return RGB(0, 128, 128); }));
    HWND hwnd = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(100, 100, 300, 200));
    testing_support::pumpMessages();
    const int captionY = 100 + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;

    xdotool("mousemove 200 " + std::to_string(captionY) + " mousedown 1 mousemove 230 " +
            std::to_string(captionY + 20) + " mousemove 260 " + std::to_string(captionY + 40) + " mouseup 1");
    RECT rect;
    ASSERT_TRUE(loopUntil([&] { return GetWindowRect(hwnd, &rect) && rect.TopLeft() == POINT{160, 140}; }))
        << rect.Left << "," << rect.Top << "\n" << log_.describe();
    testing_support::pumpMessages();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(capture_, win::x11WindowOf(hwnd), &attributes));
    EXPECT_EQ(attributes.x, 160);
    EXPECT_EQ(attributes.y, 140);
    EXPECT_EQ(shownPixel(160 + 150, 140 + 150), RGB(0, 128, 128));
}

TEST_F(X11BackendTest, UncoveredPartsAreShownAgain) {
    SpyWindowClass spies(log_, "X11Expose");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 128, 0); }));
    showWindow(spies, WS_POPUP, Bounds(100, 100, 200, 200));
    testing_support::pumpMessages();

    // Another program's window covers ours for a while.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(capture_, DefaultScreen(capture_));
    const ::Window other = XCreateWindow(capture_, DefaultRootWindow(capture_), 50, 50, 200, 200, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(capture_, other);
    XSync(capture_, False);
    ASSERT_EQ(shownPixel(150, 150), RGB(255, 255, 255));
    XDestroyWindow(capture_, other);
    XSync(capture_, False);

    ASSERT_TRUE(loopUntil([&] { return shownPixel(150, 150) == RGB(255, 128, 0); }));
    EXPECT_EQ(shownPixel(280, 280), RGB(255, 128, 0));
}

TEST_F(X11BackendTest, LayeredWindowsShowOpaqueWithoutACompositor) {
    SpyWindowClass spies(log_, "X11Layered");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 0, 0); }));
    HWND hwnd = spies.create(WS_POPUP, Bounds(100, 100, 100, 100), nullptr, WS_EX_LAYERED);
    ShowWindow(hwnd, SW_SHOW);
    testing_support::pumpMessages();
    EXPECT_EQ(win::x11WindowOf(hwnd), 0u) << "a layered window without its picture shows nothing";

    SetLayeredWindowAttributes(hwnd, 0, 128, LWA_ALPHA);
    InvalidateRect(hwnd, nullptr, TRUE);
    testing_support::pumpMessages();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(capture_, win::x11WindowOf(hwnd), &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(shownPixel(150, 150), RGB(255, 0, 0));
}

TEST_F(X11BackendTest, ClickOnTheDisplayReachesTheChildUnderIt) {
    SpyWindowClass spies(log_, "X11Click");
    spies.setHandler(solidPainter([](HWND) { return RGB(220, 220, 220); }));
    HWND top = showWindow(spies, WS_POPUP, Bounds(200, 150, 300, 200));
    HWND child = showWindow(spies, WS_CHILD | WS_VISIBLE, Bounds(50, 40, 100, 60), top);
    testing_support::pumpMessages();
    log_.clear();

    xdotool("mousemove 270 210 click 1");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_LBUTTONUP, child) > 0; })) << log_.describe();
    EXPECT_EQ(log_.count(WM_LBUTTONDOWN, top), 0);
    for (const auto& record : log_.records()) {
        if (record.hwnd != child || record.message != WM_LBUTTONDOWN) continue;
        EXPECT_EQ(GET_X_LPARAM(record.lParam), 270 - 250);
        EXPECT_EQ(GET_Y_LPARAM(record.lParam), 210 - 190);
    }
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
    HRGN shape = CreateRectRgn(0, 0, 200, 200);
    HRGN hole = CreateRectRgn(50, 50, 150, 150);
    CombineRgn(shape, shape, hole, RGN_DIFF);
    DeleteObject(hole);
    SetWindowRgn(upper, shape, TRUE);
    testing_support::pumpMessages();

    EXPECT_TRUE(loopUntil([&] { return shownPixel(200, 200) == RGB(0, 0, 255); })) << "the hole shows the lower window";
    EXPECT_EQ(shownPixel(110, 110), RGB(255, 0, 0));
    EXPECT_EQ(shownPixel(60, 60), RGB(0, 0, 255));

    log_.clear();
    xdotool("mousemove 200 200 click 1");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_LBUTTONUP, lower) > 0; })) << log_.describe();
    EXPECT_EQ(log_.count(WM_LBUTTONDOWN, upper), 0);
}

TEST_F(X11BackendTest, KeysTypedOnTheDisplayArriveAsKeysAndCharacters) {
    SpyWindowClass spies(log_, "X11Keys");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 255, 255); }));
    HWND hwnd = showWindow(spies, WS_POPUP, Bounds(100, 100, 200, 100));
    SetFocus(hwnd);
    testing_support::pumpMessages();
    log_.clear();

    // Without a window manager on the display, keys go to the window under the pointer.
    xdotool("mousemove 150 150 type qz");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_CHAR, hwnd) >= 2; })) << log_.describe();
    std::string typed;
    for (const auto& record : log_.records())
        if (record.hwnd == hwnd && record.message == WM_CHAR) typed += static_cast<char>(record.wParam);
    EXPECT_EQ(typed, "qz");
    EXPECT_EQ(log_.count(WM_KEYDOWN, hwnd), 2);
}

TEST_F(X11BackendTest, FocusGivenByTheDisplayActivatesAndFocusLeavingDeactivates) {
    SpyWindowClass spies(log_, "X11Focus");
    spies.setHandler(solidPainter([](HWND) { return RGB(255, 255, 255); }));
    HWND first = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(50, 50, 200, 150));
    HWND second = showWindow(spies, WS_OVERLAPPEDWINDOW, Bounds(300, 50, 200, 150));
    testing_support::pumpMessages();
    ASSERT_EQ(GetActiveWindow(), second);

    XSetInputFocus(capture_, win::x11WindowOf(first), RevertToParent, CurrentTime);
    XFlush(capture_);
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == first; }));

    // Another program takes the focus.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window other = XCreateWindow(capture_, DefaultRootWindow(capture_), 600, 400, 50, 50, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(capture_, other);
    XSync(capture_, False);
    XSetInputFocus(capture_, other, RevertToParent, CurrentTime);
    XFlush(capture_);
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
    SetLayeredWindowAttributes(keyed, RGB(255, 0, 255), 0, LWA_COLORKEY);
    ShowWindow(keyed, SW_SHOW);
    testing_support::pumpMessages();

    // The lower window, uncovered by the cut, is drawn again when the server says so.
    EXPECT_TRUE(loopUntil([&] { return shownPixel(110, 110) == RGB(0, 0, 255); }))
        << "the key colour lets the lower window show";
    EXPECT_EQ(shownPixel(200, 200), RGB(255, 0, 0));
    EXPECT_EQ(shownPixel(290, 200), RGB(0, 0, 255));
}

// The pixels of the cursor the server shows now.
std::vector<unsigned long> shownCursor(Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return {};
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
    xdotool("mousemove 250 200");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_MOUSEMOVE, hwnd) > 0; }));
    EXPECT_NE(shownCursor(capture_), sizing);

    xdotool("mousemove " + std::to_string(rect.Right - 2) + " 200");
    EXPECT_TRUE(loopUntil([&] { return shownCursor(capture_) == sizing; })) << "the right edge shows the sizing cursor";
    XFreeCursor(capture_, attributes.cursor);
}

} // namespace
