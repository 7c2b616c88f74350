// A click on the program's window where no window manager gives the focus on a click, while
// another program has the keyboard: the window asks for the keyboard with the click's time, and
// the program is activated by the click only where the display gives it the keyboard. Another
// client's focus change made after the click, which the program reads late, outdates the request:
// the program stays inactive, the click does not reach it and the keys stay with the other
// client. Another client's grab of the keyboard does not keep the display's focus from the
// program (the server moves the focus under a grab): the click activates the program, whose keys
// come once the grab is let go.
//
// The program is this test's own thread, which reads the display's events only while it runs its
// message loop: input made meanwhile (xdotool, another client's focus change) waits for it, in the
// order the server made it, as for a program busy elsewhere.

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/KeyboardGrab.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xlib.h>

namespace {

using testing_support::MessageLog;
using testing_support::SpyWindowClass;

class ClickWithoutManagerX11 : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        focusReader_ = XOpenDisplay(serverName().c_str());
        ASSERT_NE(focusReader_, nullptr);
        spies_.setHandler(testing_support::solidPainter([](HWND) { return RGB(255, 255, 255); }));
    }
    void TearDown() override {
        X11Fixture::TearDown();
        if (focusReader_) XCloseDisplay(focusReader_);
    }

    // The X window that has the display's focus, asked over a connection of the test's own.
    ::Window focus() const {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(focusReader_, &focus, &revert);
        return focus;
    }
    std::string idOf(HWND hwnd) const { return std::to_string(win::x11WindowOf(hwnd)); }
    int count(UINT message, WPARAM wParam) const {
        const std::vector<testing_support::MessageRecord> records = log_.records();
        return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const auto& record) {
            return record.message == message && record.wParam == wParam;
        }));
    }
    // Waits, without reading the display's events, until the server's time has passed the
    // time of everything it did so far: a focus change made then is later than a click made
    // before, by the server's clock too.
    void letTheServersTimePass() {
        const unsigned long before = screen().serverTime();
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (screen().serverTime() <= before)
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the server's time stands still";
    }

    MessageLog log_;
    SpyWindowClass spies_{log_, "X11ClickWithoutManager"};
    Display* focusReader_ = nullptr;
};

TEST_F(ClickWithoutManagerX11, TheClickActivatesTheProgramOnlyWhereTheDisplayGivesItTheKeyboard) {
    enum class Other { tookTheKeyboardBefore, tookTheKeyboardAfter, grabsTheKeyboard };
    struct Case {
        const char* what;
        Other other;
        bool activates;
    };
    for (const Case& c : {Case{"another program had the keyboard before the click", Other::tookTheKeyboardBefore, true},
                          Case{"another program took the keyboard after the click, before the program read it",
                               Other::tookTheKeyboardAfter, false},
                          Case{"another program holds the keyboard's grab", Other::grabsTheKeyboard, true}}) {
        SCOPED_TRACE(c.what);
        HWND window = spies_.create(WS_OVERLAPPEDWINDOW, Bounds(50, 50, 300, 200));
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        const ::Window xwindow = win::x11WindowOf(window);
        testing_support::OtherProgramWindow other(serverName(), Bounds(500, 300, 200, 150));
        ASSERT_NE(other.xwindow(), 0u);
        // The operator worked in the program, then went to the other one.
        xdotool("windowfocus --sync " + idOf(window));
        ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == window; }));
        other.takeFocus();
        ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == nullptr && GetForegroundWindow() == nullptr; }))
            << "the program was left";
        std::unique_ptr<testing_support::KeyboardGrab> grab;
        if (c.other == Other::grabsTheKeyboard) {
            grab = std::make_unique<testing_support::KeyboardGrab>(serverName());
            ASSERT_TRUE(grab->held());
        }
        log_.clear();

        xdotool("mousemove --window " + idOf(window) + " 100 100 click 1");
        if (c.other == Other::tookTheKeyboardAfter) {
            letTheServersTimePass();
            other.takeFocus();
        }
        // The pointer moved on after the click: once the program has seen it there, it has read
        // the click before.
        xdotool("mousemove --window " + idOf(window) + " 120 110");
        ASSERT_TRUE(loopUntil([&] {
            POINT cursor{};
            GetCursorPos(&cursor);
            return cursor == POINT{50 + 120, 50 + 110};
        }));

        if (c.activates) {
            EXPECT_EQ(count(WM_ACTIVATEAPP, TRUE), 1) << "the program is activated";
            EXPECT_EQ(GetActiveWindow(), window);
            EXPECT_EQ(log_.count(WM_LBUTTONDOWN, window), 1) << "the click reaches the window";
            EXPECT_EQ(log_.count(WM_LBUTTONUP, window), 1);
            EXPECT_TRUE(loopUntil([&] { return focus() == xwindow; })) << "the window has the display's focus";
            EXPECT_TRUE(loopUntil([&] { return count(WM_NCACTIVATE, TRUE) > 0; })) << "its caption looks active";
            grab.reset();
            xdotool("key a");
            EXPECT_TRUE(loopUntil([&] { return log_.count(WM_KEYDOWN, window) > 0; })) << "the keys reach it";
            EXPECT_EQ(other.keyPresses(), 0);
        } else {
            EXPECT_EQ(count(WM_ACTIVATEAPP, TRUE), 0) << "the program is not activated";
            EXPECT_EQ(GetActiveWindow(), nullptr);
            EXPECT_EQ(GetForegroundWindow(), nullptr);
            EXPECT_EQ(log_.count(WM_LBUTTONDOWN, window), 0) << "the click does not reach the window";
            EXPECT_EQ(log_.count(WM_LBUTTONUP, window), 0);
            EXPECT_EQ(focus(), other.xwindow()) << "the other program keeps the display's focus";
            EXPECT_EQ(count(WM_NCACTIVATE, TRUE), 0) << "the caption looks inactive";
            xdotool("key a");
            EXPECT_TRUE(loopUntil([&] { return other.keyPresses() == 1; })) << "the keys go to the other program";
            EXPECT_EQ(log_.count(WM_KEYDOWN), 0);
        }
        DestroyWindow(window);
        testing_support::pumpMessages();
    }
}

} // namespace
