// The tray icon on a display with a system tray (trayer on the test's private X server): a
// station minimised to the tray is brought back by a double click on its icon, or minimised when
// the tray host ends; the icon's menu opens at the icon, and the icon comes back when the tray
// host restarts.

#include "components/WcTray.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/vcl/Forms.h"
#include "platform/win/Menu.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/TrayHost.h"
#include "tests/support/X11Fixture.h"

using namespace testing_support;

namespace {

class WcTrayX11 : public X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(TrayHost::installed()) << "trayer is not installed: these tests need the Debian package trayer";
        form_ = NewObject<TForm>(Application);
        form_->SetBounds(100, 120, 240, 160);
        Application->SetMainForm(form_);
        Application->SetMainFormOnTaskBar(true);
        form_->Show();
        pumpMessages();
        tray_ = std::make_unique<TWcTrayIcon>(nullptr);
        tray_->BeginLoad();
        tray_->EndLoad();
    }

    void TearDown() override {
        tray_.reset();
        host_.stop();
        Application->Restore();
        Application->SetMainFormOnTaskBar(false);
        Application->SetMainForm(nullptr);
        Application->OnMinimize = nullptr;
        Application->OnRestore = nullptr;
        if (form_) form_->Free();
        X11Fixture::TearDown();
    }

    unsigned long iconWindow() const {
        return win::x11NotifyIconWindowOf(tray_->NotifyRecord().hWnd, tray_->NotifyRecord().uID);
    }

    void comesBackMinimisedWhenTheTrayHostEnds();

    TForm* form_ = nullptr;
    std::unique_ptr<TWcTrayIcon> tray_;
    TrayHost host_;
};

TEST_F(WcTrayX11, MinimisedStationComesBackOnADoubleClickOnItsIcon) {
    // The station started before the tray: the tray's "TaskbarCreated" makes it add its icon.
    ASSERT_TRUE(host_.start(serverName()));
    ASSERT_TRUE(loopUntil([&] { return iconWindow() != 0; })) << "the icon was not added to the new tray";
    EXPECT_TRUE(tray_->Enabled());

    Application->Minimize();
    ASSERT_TRUE(loopUntil([&] { return !IsWindowVisible(form_->Handle()); }));
    bool restored = false;
    tray_->OnRestoreApp = [&](TObject*) { restored = true; };
    // A person double-clicks the icon, where the tray shows it.
    xdotool("mousemove --window " + std::to_string(iconWindow()) + " 8 8 click --repeat 2 --delay 60 1");
    EXPECT_TRUE(loopUntil([&] { return restored && IsWindowVisible(form_->Handle()); }))
        << "the double click did not bring the station back";
}

// A right click on the icon opens its menu at the icon, not where the pointer was last seen over
// the station's window: the display tells the click to the icon alone.
TEST_F(WcTrayX11, MenuOpensAtTheIconThatWasClicked) {
    ASSERT_TRUE(host_.start(serverName()));
    ASSERT_TRUE(loopUntil([&] { return iconWindow() != 0; }));
    auto* menu = NewObject<TPopupMenu>(form_);
    auto* item = NewObject<TMenuItem>(form_);
    item->SetCaption("Exit");
    menu->Items()->Add(item);
    tray_->SetPopupMenu(menu);
    // The pointer crosses the station's window and the empty desktop on its way to the tray: the
    // program last sees it where it left its windows.
    const auto cursor = [] {
        POINT point{};
        GetCursorPos(&point);
        return point;
    };
    const TPoint overWindow = form_->ClientToScreen(TPoint(40, 40));
    xdotool("mousemove " + std::to_string(overWindow.X) + " " + std::to_string(overWindow.Y));
    ASSERT_TRUE(loopUntil([&] { return cursor().X == overWindow.X && cursor().Y == overWindow.Y; }));
    xdotool("mousemove 600 400");
    ASSERT_TRUE(loopUntil([&] { return cursor().X != overWindow.X || cursor().Y != overWindow.Y; }));
    const POINT lastSeen = cursor();
    NOTIFYICONIDENTIFIER identifier;
    identifier.cbSize = sizeof identifier;
    identifier.hWnd = tray_->NotifyRecord().hWnd;
    identifier.uID = tray_->NotifyRecord().uID;
    RECT icon;
    ASSERT_EQ(Shell_NotifyIconGetRect(&identifier, &icon), S_OK);
    ASSERT_FALSE(icon.Contains(lastSeen));

    RECT shown{};
    bool opened = false;
    win::ScopedModalIdleHandler closeMenu([&] {
        HWND popup = FindWindow("#32768", nullptr);
        if (opened || !popup || !IsWindowVisible(popup)) return false;
        GetWindowRect(popup, &shown);
        opened = true;
        EndMenu();
        return true;
    });
    xdotool("mousemove --window " + std::to_string(iconWindow()) + " 8 8 click 3");
    ASSERT_TRUE(loopUntil([&] { return opened; })) << "the right click opened no menu";
    // The menu hangs from the point of the click: one of its corners lies on the icon.
    const RECT near = icon.Inflate(1, 1);
    const bool cornerOnIcon = near.Contains(POINT{shown.Left, shown.Top}) ||
                              near.Contains(POINT{shown.Right - 1, shown.Top}) ||
                              near.Contains(POINT{shown.Left, shown.Bottom - 1}) ||
                              near.Contains(POINT{shown.Right - 1, shown.Bottom - 1});
    EXPECT_TRUE(cornerOnIcon) << "menu at (" << shown.Left << ", " << shown.Top << ")-(" << shown.Right << ", "
                              << shown.Bottom << "), icon at (" << icon.Left << ", " << icon.Top << ")-("
                              << icon.Right << ", " << icon.Bottom << ")";
}

// The icon's menu on a desktop where another program has the keyboard, with a window manager
// (openbox, xfwm4) and without one: the menu holds the keyboard and the pointer while it is open,
// as X toolkits' menus do. Esc closes it, a click outside (on the other program) closes it, the
// arrows and Return choose an item, and none of these keys or clicks reaches the other program;
// under a window manager, the other program made active closes it too.
class WcTrayMenuX11 : public WcTrayX11, public ::testing::WithParamInterface<WindowManagerKind> {
protected:
    void SetUp() override {
        WcTrayX11::SetUp();
        if (HasFatalFailure()) return;
        if (GetParam() != WindowManagerKind::none) runWindowManager(GetParam());
    }

    static bool menuShown() {
        const HWND popup = FindWindow("#32768", nullptr);
        return popup && IsWindowVisible(popup);
    }
    // The other program takes the keyboard, as a click on it or the window manager gives it.
    void focus(OtherProgramWindow& other) {
        if (GetParam() == WindowManagerKind::none)
            other.takeFocus();
        else
            screen().requestActivation(other.xwindow());
        ASSERT_TRUE(loopUntil([&] { return other.hasFocus(); })) << "the other program has the keyboard";
    }
    // Opens the menu with a right click on the icon and, once it shows, does `action` from inside
    // the menu's loop; true when the menu then closed by itself. The loop watches the other
    // program meanwhile: when input reaches it, or the menu stays past the limit of a wait, the
    // menu is ended here and the answer is false.
    bool menuClosesAfter(const std::function<void()>& action, OtherProgramWindow& other) {
        enum class Step { opening, acted } step = Step::opening;
        bool ended = false;
        std::chrono::steady_clock::time_point limit;
        win::ScopedModalIdleHandler watch([&] {
            if (step == Step::opening) {
                if (!menuShown()) return false;
                action();
                step = Step::acted;
                limit = std::chrono::steady_clock::now() + mustHappenWithin;
                return true;
            }
            if (!ended && (other.keyPresses() > 0 || other.buttonPresses() > 0 ||
                           std::chrono::steady_clock::now() > limit)) {
                ended = true;
                EndMenu();
            }
            // Input that goes elsewhere wakes nothing here: the loop looks again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        });
        xdotool("mousemove --window " + std::to_string(iconWindow()) + " 8 8 click 3");
        const bool closed = loopUntil([&] { return step == Step::acted && !menuShown(); });
        return closed && !ended;
    }
};

TEST_P(WcTrayMenuX11, TheMenuTakesTheKeysAndClosesOnEscapeOrAClickOutside) {
    ASSERT_TRUE(host_.start(serverName()));
    ASSERT_TRUE(loopUntil([&] { return iconWindow() != 0; }));
    auto* menu = NewObject<TPopupMenu>(form_);
    int chosen = 0;
    for (const char* caption : {"Restore", "Exit"}) {
        auto* item = NewObject<TMenuItem>(form_);
        item->SetCaption(caption);
        item->OnClick = [&, caption](TObject*) { chosen = std::string(caption) == "Restore" ? 1 : 2; };
        menu->Items()->Add(item);
    }
    tray_->SetPopupMenu(menu);
    OtherProgramWindow other(serverName(), Bounds(300, 250, 400, 250));
    focus(other);
    if (HasFatalFailure()) return;

    // Esc: the menu goes, and the other program hears nothing of it.
    EXPECT_TRUE(menuClosesAfter([&] { xdotool("key Escape"); }, other)) << "Esc closes the menu";
    EXPECT_EQ(other.keyPresses(), 0) << "Esc reached the other program";

    // A click on the other program's window: the menu goes, the click with it.
    EXPECT_TRUE(menuClosesAfter(
        [&] { xdotool("mousemove --window " + std::to_string(other.xwindow()) + " 200 150 click 1"); }, other))
        << "a click outside closes the menu";
    EXPECT_EQ(other.buttonPresses(), 0) << "the click that closed the menu reached the other program";

    // The arrows and Return choose in the menu.
    EXPECT_TRUE(menuClosesAfter([&] { xdotool("key Down Down Up Return"); }, other)) << "Return chooses and closes";
    EXPECT_TRUE(loopUntil([&] { return chosen != 0; }));
    EXPECT_EQ(chosen, 1) << "Down, Down, Up and Return chose the first item";
    EXPECT_EQ(other.keyPresses(), 0) << "the keys reached the other program";

    if (GetParam() == WindowManagerKind::none) return;
    // The station's window active, its menu open, and the other program activated (a task bar's
    // click, a program's own request): the menu closes.
    const unsigned long station = win::x11WindowOf(form_->Handle());
    screen().requestActivation(station);
    ASSERT_TRUE(loopUntil([&] { return screen().activeWindow() == station; })) << "the station's window is active";
    EXPECT_TRUE(menuClosesAfter([&] { screen().requestActivation(other.xwindow()); }, other))
        << "the menu stays open over the other program";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WcTrayMenuX11,
                         ::testing::Values(WindowManagerKind::none, WindowManagerKind::openbox, WindowManagerKind::xfwm4),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// The tray host ends while the station is minimised into it: the station's window comes back
// minimised, where the desktop can restore it, and the owner hears of it; with a window manager
// (openbox) and without one.
TEST_F(WcTrayX11, MinimisedStationComesBackMinimisedWhenTheTrayHostEnds) {
    comesBackMinimisedWhenTheTrayHostEnds();
}

TEST_F(WcTrayX11, MinimisedStationComesBackMinimisedWhenTheTrayHostEndsUnderAWindowManager) {
    runWindowManager();
    if (HasFatalFailure()) return;
    comesBackMinimisedWhenTheTrayHostEnds();
}

void WcTrayX11::comesBackMinimisedWhenTheTrayHostEnds() {
    ASSERT_TRUE(host_.start(serverName()));
    ASSERT_TRUE(loopUntil([&] { return iconWindow() != 0; }));
    int told = 0;
    tray_->OnNotificationAreaGone = [&](TObject*) { ++told; };
    Application->Minimize();
    ASSERT_TRUE(loopUntil([&] { return !IsWindowVisible(form_->Handle()); }));

    host_.stop();
    EXPECT_TRUE(loopUntil([&] { return told == 1; })) << "the owner was not told";
    EXPECT_TRUE(IsWindowVisible(form_->Handle()));
    EXPECT_TRUE(IsIconic(form_->Handle()));
    Application->Restore();
    EXPECT_FALSE(IsIconic(form_->Handle()));
}

TEST_F(WcTrayX11, IconComesBackWhenTheTrayHostRestarts) {
    ASSERT_TRUE(host_.start(serverName()));
    ASSERT_TRUE(loopUntil([&] { return iconWindow() != 0; }));
    host_.stop();
    ASSERT_TRUE(loopUntil([&] { return iconWindow() == 0; }));
    ASSERT_TRUE(host_.start(serverName()));
    EXPECT_TRUE(loopUntil([&] { return iconWindow() != 0; })) << "the icon was not added again";
    EXPECT_TRUE(tray_->Enabled());
}

} // namespace
