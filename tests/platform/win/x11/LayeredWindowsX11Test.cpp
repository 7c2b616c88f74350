// Layered windows on a real X display: blended by a compositing manager when one runs, cut to
// what they show and given their opacity as a property when none does. What the display shows is
// read from the root window, where the compositor draws.

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "platform/rtl/Clock.h"
#include "platform/win/Screen.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/X11Screen.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using testing_support::MessageLog;
using testing_support::SpyHandler;
using testing_support::SpyWindowClass;

constexpr COLORREF backdrop = RGB(0, 0, 200);

// The picture of the layered window, 200 x 200, premultiplied ARGB in rings from its edge:
// fully transparent, a black shadow at alpha 96, a white edge at alpha 192, then an opaque red
// body. The points below lie in each ring, at the window's place (100, 100).
constexpr int side = 200;
std::uint32_t ringPixel(int x, int y) {
    const int depth = std::min(std::min(x, y), std::min(side - 1 - x, side - 1 - y));
    if (depth < 20) return 0x00000000u;
    if (depth < 40) return 0x60000000u;
    if (depth < 60) return 0xC0C0C0C0u;
    return 0xFFFF0000u;
}
constexpr POINT clearPoint{110, 200}, shadowPoint{130, 200}, edgePoint{150, 200}, bodyPoint{200, 200};

class LayeredWindowsX11 : public testing_support::X11Fixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        screen_ = std::make_unique<testing_support::X11Screen>(serverName());
        ASSERT_TRUE(screen_->connected());
        screen_->showBackdrop(Bounds(50, 50, 300, 300), backdrop);
        errorsBefore_ = testing_support::unexpectedXErrorCount();
    }

    void TearDown() override {
        X11Fixture::TearDown();
        screen_.reset();
    }

    // A layered window showing the rings through UpdateLayeredWindow at constant alpha `alpha`.
    HWND showRings(BYTE alpha) {
        HWND hwnd = spies_.create(WS_POPUP, Bounds(100, 100, side, side), nullptr, WS_EX_LAYERED);
        BITMAPINFO info{};
        info.bmiHeader.biWidth = side;
        info.bmiHeader.biHeight = -side;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) pixels[y * side + x] = ringPixel(x, y);
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(memory, picture);
        update(hwnd, memory, alpha);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(picture);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        testing_support::pumpMessages();
        return hwnd;
    }

    // A new constant alpha for the picture already given (a fade's step).
    static void update(HWND hwnd, HDC source, BYTE alpha) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
        SIZE size{side, side};
        POINT origin{0, 0};
        ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, source ? &size : nullptr, source,
                                        source ? &origin : nullptr, 0, &blend, ULW_ALPHA));
        testing_support::pumpMessages();
    }

    // A plain window painted green at the rings' place.
    HWND showGreen() {
        spies_.setHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, green);
            DeleteObject(green);
            EndPaint(hwnd, &paint);
            return 0;
        });
        HWND hwnd = spies_.create(WS_POPUP, Bounds(100, 100, side, side));
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd);
        testing_support::pumpMessages();
        return hwnd;
    }

    // The window's _NET_WM_WINDOW_OPACITY; -1 when it has none.
    long opacityOf(HWND hwnd) {
        Display* display = XOpenDisplay(serverName().c_str());
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(display, win::x11WindowOf(hwnd), XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False),
                               0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 1)
            value = static_cast<long>(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFUL);  // Xlib widens it with its sign
        if (data) XFree(data);
        XCloseDisplay(display);
        return value;
    }

    // Whether the screen shows `expected` at `point`, within the rounding of a blend.
    void expectShown(POINT point, COLORREF expected, const char* what) {
        const COLORREF shown = screen_->pixelNear(point, expected, 3);
        EXPECT_NEAR(GetRValue(shown), GetRValue(expected), 3) << what;
        EXPECT_NEAR(GetGValue(shown), GetGValue(expected), 3) << what;
        EXPECT_NEAR(GetBValue(shown), GetBValue(expected), 3) << what;
    }

    MessageLog log_;
    SpyWindowClass spies_{log_, "X11LayeredRings"};
    std::unique_ptr<testing_support::X11Screen> screen_;
    std::uint64_t errorsBefore_ = 0;
};

// The parameter: whether a window manager (openbox) runs beside the compositor.
INSTANTIATE_TEST_SUITE_P(WindowManager, LayeredWindowsX11, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "None"; });

// Expected values worked out from the Porter-Duff "over" of premultiplied pixels: shown =
// source + beneath x (255 - source alpha) / 255, channel by channel, the source scaled by the
// constant alpha first. Beneath is the backdrop (0, 0, 200).
TEST_P(LayeredWindowsX11, ACompositorBlendsPerPixelAndConstantAlphaWithWhatLiesBeneath) {
    if (GetParam()) runWindowManager();
    runCompositor();
    if (HasFatalFailure()) return;
    const HWND rings = showRings(255);

    // The body first: until the window shows, the backdrop shows where it is transparent too.
    expectShown(bodyPoint, RGB(255, 0, 0), "opaque");
    expectShown(clearPoint, backdrop, "fully transparent");
    // 200 x 159 / 255 = 124.7.
    expectShown(shadowPoint, RGB(0, 0, 125), "black at alpha 96");
    // 192 + 200 x 63 / 255 = 241.4.
    expectShown(edgePoint, RGB(192, 192, 241), "white at alpha 192");

    // Half way through a fade: red 255 x 128 / 255 = 128, blue 200 x 127 / 255 = 99.6; the
    // shadow's alpha 96 x 128 / 255 = 48.2, blue 200 x 207 / 255 = 162.4.
    update(rings, nullptr, 128);
    expectShown(bodyPoint, RGB(128, 0, 100), "opaque at half alpha");
    expectShown(shadowPoint, RGB(0, 0, 162), "shadow at half alpha");

    // At alpha 0 nothing of it shows.
    update(rings, nullptr, 0);
    expectShown(bodyPoint, backdrop, "opaque at alpha 0");
    expectShown(edgePoint, backdrop, "edge at alpha 0");
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

TEST_P(LayeredWindowsX11, AWindowMadeLayeredWhileShownIsBlendedByItsConstantAlpha) {
    if (GetParam()) runWindowManager();
    runCompositor();
    if (HasFatalFailure()) return;
    const HWND green = showGreen();
    expectShown(bodyPoint, RGB(0, 200, 0), "before it is layered");

    SetWindowLongPtr(green, GWL_EXSTYLE, GetWindowLongPtr(green, GWL_EXSTYLE) | WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(green, 0, 128, LWA_ALPHA));
    testing_support::pumpMessages();
    // Green 200 x 128 / 255 = 100.4, blue 200 x 127 / 255 = 99.6.
    expectShown(bodyPoint, RGB(0, 100, 100), "at alpha 128");

    ASSERT_TRUE(SetLayeredWindowAttributes(green, 0, 0, LWA_ALPHA));
    testing_support::pumpMessages();
    expectShown(bodyPoint, backdrop, "at alpha 0");
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

TEST_P(LayeredWindowsX11, WithACompositorTheMouseOnFullyTransparentPixelsReachesTheWindowBeneath) {
    if (GetParam()) runWindowManager();
    runCompositor();
    if (HasFatalFailure()) return;
    const HWND rings = showRings(255);
    // Another program's window beneath the rings, which hears its own button presses.
    Display* other = XOpenDisplay(serverName().c_str());
    ASSERT_NE(other, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask;
    const ::Window beneath = XCreateWindow(other, DefaultRootWindow(other), 60, 60, 280, 280, 0, CopyFromParent,
                                           InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapWindow(other, beneath);
    XWindowChanges below{};
    below.sibling = win::x11WindowOf(rings);
    below.stack_mode = Below;
    XConfigureWindow(other, beneath, CWSibling | CWStackMode, &below);
    XSync(other, False);
    log_.clear();

    xdotool("mousemove 110 200 click 1");
    XEvent event{};
    bool heard = false;
    rtl::RealClock real;
    for (const DWORD limit = real.ticks() + testing_support::mustHappenWithinMs; !heard && real.ticks() < limit;) {
        heard = XCheckWindowEvent(other, beneath, ButtonPressMask, &event);
        if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(heard) << "the window beneath heard no click";
    xdotool("mousemove 200 200 click 1");
    ASSERT_TRUE(loopUntil([&] { return log_.count(WM_LBUTTONUP, rings) > 0; })) << log_.describe();
    EXPECT_EQ(log_.count(WM_LBUTTONDOWN, rings), 1) << "only the click on the opaque body";
    XCloseDisplay(other);
}

// A compositor that goes leaves the display unable to blend: the rings are then shown as without
// one (cut to their opaque pixels, not black where they are transparent), and blended again when
// a compositor comes back. The change reaches the program as an X event, so the message loop runs
// until the screen shows it.
TEST_P(LayeredWindowsX11, LayeredWindowsFollowTheCompositorGoingAndComingBack) {
    if (GetParam()) runWindowManager();
    runCompositor();
    if (HasFatalFailure()) return;
    showRings(255);
    expectShown(shadowPoint, RGB(0, 0, 125), "blended while the compositor runs");

    auto near = [&](POINT point, COLORREF expected) {
        const COLORREF shown = screen_->pixel(point);
        return std::abs(GetRValue(shown) - GetRValue(expected)) <= 3 &&
               std::abs(GetGValue(shown) - GetGValue(expected)) <= 3 &&
               std::abs(GetBValue(shown) - GetBValue(expected)) <= 3;
    };
    stopCompositor();
    EXPECT_TRUE(loopUntil([&] {
        return near(clearPoint, backdrop) && near(shadowPoint, backdrop) && near(edgePoint, RGB(255, 255, 255)) &&
               near(bodyPoint, RGB(255, 0, 0));
    })) << "shown as without a compositor";
    expectShown(clearPoint, backdrop, "fully transparent after the compositor went");
    expectShown(shadowPoint, backdrop, "less than half opaque after the compositor went");
    expectShown(edgePoint, RGB(255, 255, 255), "more than half opaque after the compositor went");

    runCompositor();
    if (HasFatalFailure()) return;
    // The same blends as before it went (see the first test).
    EXPECT_TRUE(loopUntil([&] { return near(shadowPoint, RGB(0, 0, 125)) && near(edgePoint, RGB(192, 192, 241)); }))
        << "blended again";
    expectShown(clearPoint, backdrop, "fully transparent with the compositor back");
    expectShown(bodyPoint, RGB(255, 0, 0), "opaque with the compositor back");
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

// Without a compositor the display cannot blend: a pixel is shown in its own colour or cut out.
TEST_P(LayeredWindowsX11, WithoutACompositorTransparentPixelsAreCutOutAndOpaqueOnesShow) {
    if (GetParam()) runWindowManager();
    if (HasFatalFailure()) return;
    showRings(255);

    // What shows first: until the window shows, the backdrop shows where it is cut out too.
    expectShown(bodyPoint, RGB(255, 0, 0), "opaque");
    // The premultiplied white at alpha 192 in its own colour.
    expectShown(edgePoint, RGB(255, 255, 255), "more than half opaque");
    expectShown(clearPoint, backdrop, "fully transparent: cut out");
    expectShown(shadowPoint, backdrop, "less than half opaque: cut out");
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

TEST_P(LayeredWindowsX11, WithoutACompositorTheConstantAlphaIsTheWindowsOpacity) {
    if (GetParam()) runWindowManager();
    if (HasFatalFailure()) return;
    const HWND green = showGreen();
    SetWindowLongPtr(green, GWL_EXSTYLE, GetWindowLongPtr(green, GWL_EXSTYLE) | WS_EX_LAYERED);
    // The property's range is 0 to 0xFFFFFFFF for alpha 0 to 255; an opaque window has none.
    const struct {
        BYTE alpha;
        long opacity;
    } cases[] = {{128, 0x80808080L}, {64, 0x40404040L}, {1, 0x01010101L}, {255, -1}, {200, 0xC8C8C8C8L}};
    // The property is read from another connection, which the server may serve before the program's.
    for (const auto& c : cases) {
        ASSERT_TRUE(SetLayeredWindowAttributes(green, 0, c.alpha, LWA_ALPHA));
        testing_support::pumpMessages();
        EXPECT_TRUE(loopUntil([&] { return opacityOf(green) == c.opacity; }))
            << "alpha " << int(c.alpha) << ": " << std::hex << opacityOf(green);
        expectShown(bodyPoint, RGB(0, 200, 0), "shown whole while not transparent");
    }
    // Alpha 0 hides the window even where nothing honours the property.
    ASSERT_TRUE(SetLayeredWindowAttributes(green, 0, 0, LWA_ALPHA));
    testing_support::pumpMessages();
    EXPECT_TRUE(loopUntil([&] { return opacityOf(green) == 0; })) << std::hex << opacityOf(green);
    expectShown(bodyPoint, backdrop, "at alpha 0");
    // The picture of an updated window carries it too.
    const HWND rings = showRings(128);
    EXPECT_TRUE(loopUntil([&] { return opacityOf(rings) == 0x80808080L; })) << std::hex << opacityOf(rings);
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

} // namespace
