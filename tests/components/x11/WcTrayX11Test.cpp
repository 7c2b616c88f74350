// The tray icon on a display with a system tray (trayer on the test's private X server): a
// station minimised to the tray is brought back by a double click on its icon, and the icon comes
// back when the tray host restarts.

#include "components/WcTray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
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
