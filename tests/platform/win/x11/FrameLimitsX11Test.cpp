// Framed windows and the display's window manager: what a window tells it that it allows (its
// size hints and functions, read back as the manager's allowed actions), and a maximise that the
// manager makes of a window that cannot be maximised, undone.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/Waits.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/X11Screen.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testing_support::MessageLog;
using testing_support::SpyWindowClass;

constexpr DWORD fixedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

bool listsAction(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class FrameLimitsX11 : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        screen_ = std::make_unique<testing_support::X11Screen>(serverName());
        ASSERT_TRUE(screen_->connected());
        other_ = XOpenDisplay(serverName().c_str());
        ASSERT_NE(other_, nullptr);
        errorsBefore_ = testing_support::unexpectedXErrorCount();
    }

    void TearDown() override {
        X11Fixture::TearDown();
        screen_.reset();
        if (other_) XCloseDisplay(other_);
    }

    HWND show(DWORD style, RECT bounds) {
        HWND hwnd = spies_.create(style, bounds);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        testing_support::pumpMessages();
        return hwnd;
    }

    // Runs the message loop until the display shows the window at `place` and the window system
    // agrees; where it fails, says where each of them has the window and what the manager's
    // state of it is.
    testing::AssertionResult settlesAt(HWND hwnd, RECT place) {
        const unsigned long xwindow = win::x11WindowOf(hwnd);
        RECT held{};
        std::optional<RECT> shown;
        if (loopUntil([&] {
                GetWindowRect(hwnd, &held);
                shown = screen_->placeOf(xwindow);
                return held == place && shown == std::optional<RECT>(place);
            }))
            return testing::AssertionSuccess();
        std::string states;
        for (const std::string& state : screen_->atomsOf(xwindow, "_NET_WM_STATE")) states += " " + state;
        return testing::AssertionFailure() << "wanted " << text(place) << "; the window system holds " << text(held)
                                           << ", the display shows " << (shown ? text(*shown) : "nothing")
                                           << "; states:" << states;
    }

    static std::string text(RECT r) {
        return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
               std::to_string(r.Height());
    }

    // The smallest and largest sizes in the window's WM_NORMAL_HINTS, as width, height, width,
    // height; none where the hints give none.
    std::vector<int> sizeLimitsOf(HWND hwnd) {
        XSizeHints hints{};
        long supplied = 0;
        if (!XGetWMNormalHints(other_, win::x11WindowOf(hwnd), &hints, &supplied)) return {};
        std::vector<int> limits;
        if (hints.flags & PMinSize) limits.insert(limits.end(), {hints.min_width, hints.min_height});
        if (hints.flags & PMaxSize) limits.insert(limits.end(), {hints.max_width, hints.max_height});
        return limits;
    }

    MessageLog log_;
    SpyWindowClass spies_{log_, "X11FrameLimits"};
    std::unique_ptr<testing_support::X11Screen> screen_;
    Display* other_ = nullptr;
    std::uint64_t errorsBefore_ = 0;
};

// openbox's allowed actions follow what a window tells: a window without a sizing border neither
// resizes nor maximises; one with a sizing border resizes and, with a maximise box, maximises.
// (Without a maximise box it is offered the maximise still: openbox leaves that function to the
// frame's buttons, and the window undoes it, below.)
TEST_F(FrameLimitsX11, TheWindowManagerAllowsWhatTheFrameAllows) {
    runWindowManager();
    if (HasFatalFailure()) return;
    const struct {
        DWORD style;
        bool resizes;
        bool maximizes;
    } cases[] = {
        {fixedStyle, false, false},
        {fixedStyle | WS_MAXIMIZEBOX, false, false},
        {WS_OVERLAPPEDWINDOW, true, true},
    };
    for (const auto& c : cases) {
        const HWND hwnd = show(c.style, Bounds(100, 100, 300, 200));
        ASSERT_TRUE(settlesAt(hwnd, Bounds(100, 100, 300, 200)));
        const std::vector<std::string> allowed = screen_->atomsOf(win::x11WindowOf(hwnd), "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_TRUE(listsAction(allowed, "_NET_WM_ACTION_MOVE")) << std::hex << c.style;
        EXPECT_TRUE(listsAction(allowed, "_NET_WM_ACTION_MINIMIZE")) << std::hex << c.style;
        EXPECT_TRUE(listsAction(allowed, "_NET_WM_ACTION_CLOSE")) << std::hex << c.style;
        EXPECT_EQ(listsAction(allowed, "_NET_WM_ACTION_RESIZE"), c.resizes) << std::hex << c.style;
        EXPECT_EQ(listsAction(allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ"), c.maximizes) << std::hex << c.style;
        EXPECT_EQ(listsAction(allowed, "_NET_WM_ACTION_MAXIMIZE_VERT"), c.maximizes) << std::hex << c.style;
        if (!c.resizes) {
            EXPECT_EQ(sizeLimitsOf(hwnd), (std::vector<int>{300, 200, 300, 200})) << std::hex << c.style;
        }
        DestroyWindow(hwnd);
    }
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

// Maximised by the window manager at a pager's request, a window without a sizing border or
// without a maximise box keeps its size and place; the program still sizes it, and the hints of
// a fixed one follow.
TEST_F(FrameLimitsX11, TheWindowManagersMaximiseLeavesAWindowWithoutMaximiseAsItWas) {
    runWindowManager();
    if (HasFatalFailure()) return;
    const RECT placed = Bounds(100, 100, 300, 200);
    for (const DWORD style : {fixedStyle, WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX}) {
        const HWND hwnd = show(style, placed);
        ASSERT_TRUE(settlesAt(hwnd, placed));
        const unsigned long xwindow = win::x11WindowOf(hwnd);
        screen_->requestMaximize(xwindow);
        // A wait that fails has taken its whole limit: the next would only take as long again.
        ASSERT_TRUE(loopUntil([&] { return screen_->maximizeRefused(xwindow); }))
            << "not left maximised, style " << std::hex << style;
        ASSERT_TRUE(settlesAt(hwnd, placed)) << "its size and place kept, style " << std::hex << style;
        EXPECT_FALSE(IsZoomed(hwnd));

        SetWindowPos(hwnd, nullptr, 0, 0, 400, 250, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(settlesAt(hwnd, Bounds(100, 100, 400, 250))) << "the program sizes its own window";
        if (!(style & WS_THICKFRAME)) {
            EXPECT_EQ(sizeLimitsOf(hwnd), (std::vector<int>{400, 250, 400, 250}));
        }
        DestroyWindow(hwnd);
    }
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

// A window manager that ignores the hints: it maximises the window (sets the state and gives the
// window the screen), as this test does by hand on a display without one. The window takes its
// size back and asks for the state to be taken off.
TEST_F(FrameLimitsX11, AManagerIgnoringTheHintsIsUndone) {
    const RECT placed = Bounds(100, 100, 300, 200);
    const HWND hwnd = show(fixedStyle, placed);
    ASSERT_TRUE(settlesAt(hwnd, placed));
    const unsigned long xwindow = win::x11WindowOf(hwnd);
    const ::Window root = DefaultRootWindow(other_);
    // Requests to the window manager go to the root window.
    XSelectInput(other_, root, SubstructureNotifyMask);
    const Atom state = XInternAtom(other_, "_NET_WM_STATE", False);
    const Atom maximized[2] = {XInternAtom(other_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                               XInternAtom(other_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    XChangeProperty(other_, xwindow, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(maximized),
                    2);
    XMoveResizeWindow(other_, xwindow, 0, 0, 800, 600);
    XSync(other_, False);

    EXPECT_TRUE(settlesAt(hwnd, Bounds(0, 0, 300, 200))) << "the place is the manager's, the size the window's";
    bool asked = false;
    EXPECT_TRUE(loopUntil([&] {
        XSync(other_, False);
        XEvent event{};
        while (!asked && XCheckTypedEvent(other_, ClientMessage, &event))
            asked = event.xclient.window == xwindow && event.xclient.message_type == state &&
                    event.xclient.data.l[0] == 0 &&
                    static_cast<Atom>(event.xclient.data.l[1]) == maximized[0] &&
                    static_cast<Atom>(event.xclient.data.l[2]) == maximized[1];
        return asked;
    })) << "the window asks for the maximised state to be removed";
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

// A window manager's moves that the program reads in one go (here a maximise and its undoing)
// leave the window where the last one put it, and none of them is asked of the manager again: a
// request for an earlier place, coming after the manager's last move, would be obeyed.
TEST_F(FrameLimitsX11, TheManagersMovesReadInOneGoAreNotAskedBack) {
    const RECT placed = Bounds(100, 100, 300, 200);
    const HWND hwnd = show(WS_OVERLAPPEDWINDOW, placed);
    ASSERT_TRUE(settlesAt(hwnd, placed));
    const unsigned long xwindow = win::x11WindowOf(hwnd);
    // From here the test is the window manager: the program's requests to configure the window
    // come to it instead of being made.
    XSelectInput(other_, DefaultRootWindow(other_), SubstructureRedirectMask);
    // Both moves are made before the program reads either.
    XMoveResizeWindow(other_, xwindow, 0, 0, 800, 600);
    XMoveResizeWindow(other_, xwindow, 120, 90, 300, 200);
    XSync(other_, False);

    ASSERT_TRUE(settlesAt(hwnd, Bounds(120, 90, 300, 200)));
    // The server may take the program's requests after the test's own: they are watched for a
    // while, the program's loop running.
    XEvent request{};
    const bool asked = !testing_support::holdsThroughout([&] {
        testing_support::pumpMessages();
        XSync(other_, False);
        return !XCheckTypedEvent(other_, ConfigureRequest, &request);
    });
    EXPECT_FALSE(asked) << "asked for " << request.xconfigurerequest.x << "," << request.xconfigurerequest.y << " "
                        << request.xconfigurerequest.width << "x" << request.xconfigurerequest.height;
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore_) << "X protocol errors";
}

} // namespace
