// A popup menu on a real display: shown on a private X server and chosen with a click made by
// xdotool, as a person would choose it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/Metrics.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace testing_support;

namespace {

class X11Menus : public X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        display_ = XOpenDisplay(serverName().c_str());
        ASSERT_NE(display_, nullptr);
        settings_->menuFontFace = "QuaymorTestFixed";
    }
    void TearDown() override {
        X11Fixture::TearDown();
        if (display_) XCloseDisplay(display_);
    }

    COLORREF shownPixel(int x, int y) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return CLR_INVALID;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }

    Display* display_ = nullptr;

private:
    win::ScopedPlatformSettings settings_;
};

TEST_F(X11Menus, PopupShownOnTheDisplayIsChosenWithAClick) {
    MessageLog log;
    SpyWindowClass spy(log, "X11MenuOwner");
    HWND owner = spy.create(WS_POPUP | WS_VISIBLE, Bounds(100, 100, 300, 200));
    pumpMessages();
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "Alpha");
    AppendMenu(menu, MF_STRING, 2, "Beta");
    AppendMenu(menu, MF_STRING, 3, "Gamma");

    // The menu at (200, 150): items begin 3 pixels inside; each is 19 pixels high and 19 + 25 +
    // 17 = 61 wide with the fixed-metric font. Beta's middle: (203 + 30, 153 + 19 + 9).
    COLORREF background = CLR_INVALID;
    bool viewable = false;
    std::atomic<bool> expired{false};
    std::mutex mutex;
    std::condition_variable stop;
    bool finished = false;
    std::thread clicker;
    const DWORD thread = GetCurrentThreadId();
    bool started = false;
    win::ScopedModalIdleHandler idle([&] {
        if (expired) {
            EndMenu();
            return true;
        }
        if (started) return false;
        started = true;
        // The menu is on the display before the click is made.
        XSync(display_, False);
        HWND popup = FindWindow("#32768", nullptr);
        XWindowAttributes attributes{};
        viewable = popup && XGetWindowAttributes(display_, win::x11WindowOf(popup), &attributes) &&
                   attributes.map_state == IsViewable;
        background = shownPixel(203 + 50, 153 + 2);
        clicker = std::thread([&] {
            xdotool("mousemove 233 181 click 1");
            // Input the display never delivers fails the test instead of hanging it.
            std::unique_lock lock(mutex);
            if (!stop.wait_for(lock, testing_support::mustHappenWithin, [&] { return finished; })) {
                expired = true;
                PostThreadMessage(thread, WM_NULL, 0, 0);
            }
        });
        return false;
    });
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr);
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    stop.notify_all();
    if (clicker.joinable()) clicker.join();

    EXPECT_TRUE(viewable);
    EXPECT_EQ(background, RGB(212, 208, 200));  // the menu's colour where no text is
    EXPECT_FALSE(expired);
    EXPECT_EQ(chosen, 2);
    DestroyMenu(menu);
}

} // namespace
