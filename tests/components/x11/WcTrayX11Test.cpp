// The tray icon on a display with a system tray (trayer on the test's private X server): a
// station minimised to the tray is brought back by a double click on its icon, or minimised when
// the tray host ends; the icon's menu opens at the icon, and the icon comes back when the tray
// host restarts.

#include "components/WcTray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
