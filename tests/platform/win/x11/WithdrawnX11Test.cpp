// A window withdrawn from the display's window manager, then shown minimised: the window manager's
// report of the icon that it made just before the withdrawal comes late, and must not keep the
// window from being mapped as an icon again. The test plays the window manager itself, so that
// the report comes exactly when it would under load.

#include <memory>

#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testing_support::MessageLog;
using testing_support::SpyWindowClass;

class WithdrawnX11 : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        manager_ = XOpenDisplay(serverName().c_str());
        ASSERT_NE(manager_, nullptr);
        // Redirecting the root's structure requests is what makes a client the window manager;
        // it then takes the manager's selection, which tells the other clients that it came.
        XSelectInput(manager_, DefaultRootWindow(manager_), SubstructureRedirectMask | SubstructureNotifyMask);
        const ::Window selectionOwner = XCreateSimpleWindow(manager_, DefaultRootWindow(manager_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(manager_, XInternAtom(manager_, "WM_S0", False), selectionOwner, CurrentTime);
        XSync(manager_, False);
        wmState_ = XInternAtom(manager_, "WM_STATE", False);
    }
    void TearDown() override {
        X11Fixture::TearDown();
        if (manager_) XCloseDisplay(manager_);
    }

    // Serves the requests that reach the manager until `xwindow` asks to be mapped; true when it did,
    // with the initial state its hints ask for in `initialState`.
    bool mapRequested(unsigned long xwindow, int& initialState) {
        return loopUntil([&] {
            XEvent event{};
            while (XCheckTypedEvent(manager_, MapRequest, &event)) {
                if (event.xmaprequest.window != xwindow) continue;
                XWMHints* hints = XGetWMHints(manager_, xwindow);
                initialState = hints && (hints->flags & StateHint) ? hints->initial_state : NormalState;
                if (hints) XFree(hints);
                return true;
            }
            return false;
        });
    }
    void setManagerState(unsigned long xwindow, long state) {
        const long value[2] = {state, 0};
        XChangeProperty(manager_, xwindow, wmState_, wmState_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
        XSync(manager_, False);
    }

    // Waits until the window system has read every event that the server sent it before now: a
    // maximised state given to a window that cannot be maximised comes back, in order after
    // them, as the window's request to remove it.
    bool windowSystemCaughtUp(unsigned long xwindow) {
        const Atom netWmState = XInternAtom(manager_, "_NET_WM_STATE", False);
        const Atom maximized = XInternAtom(manager_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        XChangeProperty(manager_, xwindow, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&maximized), 1);
        XSync(manager_, False);
        return loopUntil([&] {
            XEvent event{};
            while (XCheckTypedEvent(manager_, ClientMessage, &event))
                if (event.xclient.window == xwindow && event.xclient.message_type == netWmState) return true;
            return false;
        });
    }

    MessageLog log_;
    SpyWindowClass spies_{log_, "X11Withdrawn"};
    Display* manager_ = nullptr;
    Atom wmState_ = 0;
};

TEST_F(WithdrawnX11, AnIconReportedAfterTheWithdrawalLeavesTheWindowToBeShownMinimisedAgain) {
    const HWND hwnd = spies_.create(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, Bounds(100, 100, 300, 200));
    ShowWindow(hwnd, SW_SHOW);
    testing_support::pumpMessages();
    const unsigned long xwindow = win::x11WindowOf(hwnd);
    int initialState = -1;
    ASSERT_TRUE(mapRequested(xwindow, initialState));
    XMapWindow(manager_, xwindow);
    setManagerState(xwindow, NormalState);

    // Minimised, then hidden at once (as into a tray): the manager's icon is reported only now.
    ShowWindow(hwnd, SW_MINIMIZE);
    ShowWindow(hwnd, SW_HIDE);
    testing_support::pumpMessages();
    setManagerState(xwindow, IconicState);
    ASSERT_TRUE(windowSystemCaughtUp(xwindow));

    ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
    testing_support::pumpMessages();
    EXPECT_TRUE(mapRequested(xwindow, initialState)) << "the window asks to be mapped again";
    EXPECT_EQ(initialState, IconicState) << "as an icon";
    DestroyWindow(hwnd);
}

} // namespace
