// The tray icon's hidden window: clicks, balloon events, the session, the shell's restart, the
// pop-up menu and the application's minimise and restore.

#include "components/WcTray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Backend.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"

using namespace testing_support;

namespace {

// A menu whose Popup records the call instead of running a menu loop.
class TRecordingMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    // Runs inside Popup, the span in which a real menu would be open, so a test can look at the
    // tray or act on the application at that moment. Left empty, the call is only counted.
    std::function<void()> duringPopup;
    int popups = 0;
    void Popup(int, int) override {
        ++popups;
        if (duringPopup) duringPopup();
    }
};

// Menus are freed with Free, which releases their items.
struct FreeMenu {
    void operator()(TPopupMenu* menu) const { menu->Free(); }
};
using MenuPtr = std::unique_ptr<TRecordingMenu, FreeMenu>;

class WcTrayEvents : public DesktopFixture {
protected:
    // BeginLoad and EndLoad take the tray through loading, which adds its icon. The requests this
    // makes are then cleared, so a test counts only what it causes itself.
    WcTrayEvents() {
        tray->BeginLoad();
        tray->EndLoad();
        area.clearRequests();
    }
    // The tray goes first: its handlers capture locals of a test body that has already returned,
    // so the Restore that follows must not reach them. Restore, the main form and the two handlers
    // are then reset because Application outlives the test.
    void TearDown() override {
        tray.reset();
        Application->Restore();
        Application->SetMainForm(nullptr);
        Application->OnMinimize = nullptr;
        Application->OnRestore = nullptr;
        DesktopFixture::TearDown();
    }
    // Delivers a notification as the shell does, with the mouse or balloon message in lParam.
    // SendMessage returns only after the tray has handled it, so the log can be read straight
    // away.
    LRESULT click(LPARAM mouseMessage) {
        return SendMessage(tray->CallbackWindow(), TWcTrayIcon::callbackMessage, 0, mouseMessage);
    }
    // Asks the notification area, not the tray, and so can differ from Enabled.
    bool shown() const { return area.icon(tray->NotifyRecord().hWnd, tray->NotifyRecord().uID).has_value(); }

    shell::NotificationArea& area = shell::NotificationArea::current();
    std::unique_ptr<TWcTrayIcon> tray = std::make_unique<TWcTrayIcon>(nullptr);
    std::vector<std::string> log;
};

// A button press fires its own event alone, while the double click first restores the application
// and then reports itself. One shared log makes the order part of the check.
TEST_F(WcTrayEvents, DoubleClickRestoresAndThenFiresItsEvent) {
    tray->OnRestoreApp = [&](TObject*) { log.push_back("restored"); };
    tray->OnLButtonDblClick = [&](TObject*) { log.push_back("double click"); };
    tray->OnLButtonDown = [&](TObject*) { log.push_back("down"); };
    click(WM_LBUTTONDOWN);
    click(WM_LBUTTONDBLCLK);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "restored", "double click"}));
}

TEST_F(WcTrayEvents, RightButtonReleaseShowsTheMenuAndThenFiresItsEvent) {
    // The menu is freed when the test body ends, before TearDown destroys the tray, so the tray
    // outlives the menu it was given.
    MenuPtr owned(NewObject<TRecordingMenu>(nullptr));
    TRecordingMenu& menu = *owned;
    tray->SetPopupMenu(&menu);
    // Called from Popup, in the middle of handling the button release. MenuShowing must be true
    // here and false again once click has returned.
    menu.duringPopup = [&] {
        log.push_back(tray->MenuShowing() ? "menu up" : "menu flag missing");
    };
    tray->OnRButtonUp = [&](TObject*) { log.push_back("right up"); };
    click(WM_RBUTTONUP);
    EXPECT_EQ(log, (std::vector<std::string>{"menu up", "right up"}));
    EXPECT_FALSE(tray->MenuShowing());
    click(WM_RBUTTONDOWN);
    EXPECT_EQ(menu.popups, 1) << "only the configured click shows the menu";
}

// A Restore that arrives while Popup is running must not fire OnRestoreApp. The second Minimize
// and Restore show that this holds only while the menu is up: the count goes from 0 to 1.
TEST_F(WcTrayEvents, ApplicationRestoreWhileTheMenuIsUpDoesNotRestore) {
    MenuPtr owned(NewObject<TRecordingMenu>(nullptr));
    TRecordingMenu& menu = *owned;
    tray->SetPopupMenu(&menu);
    int restored = 0;
    tray->OnRestoreApp = [&](TObject*) { ++restored; };
    Application->Minimize();
    menu.duringPopup = [] { Application->Restore(); };
    tray->ShowPopupMenu();
    EXPECT_EQ(restored, 0);
    Application->Minimize();
    Application->Restore();
    EXPECT_EQ(restored, 1);
}

// The test frees the menu itself, so a plain pointer is used. The closing right click has no
// expectation: a tray that still held the old pointer would use a freed menu there.
TEST_F(WcTrayEvents, FreedMenuIsForgotten) {
    auto* menu = NewObject<TRecordingMenu>(nullptr);
    tray->SetPopupMenu(menu);
    menu->Free();
    EXPECT_EQ(tray->PopupMenu(), nullptr);
    click(WM_RBUTTONUP);
}

TEST_F(WcTrayEvents, MinimisingHidesTheMainFormAndFiresMinimizeApp) {
    auto* form = NewObject<TForm>(Application);
    Application->SetMainForm(form);
    form->Show();
    pumpMessages();
    ASSERT_TRUE(IsWindowVisible(form->Handle()));
    // Records the form's visibility at the moment the event fires, so "hidden" proves that hiding
    // comes before the event and not merely at some time during Minimize.
    tray->OnMinimizeApp = [&](TObject*) { log.push_back(IsWindowVisible(form->Handle()) ? "visible" : "hidden"); };
    Application->Minimize();
    EXPECT_EQ(log, (std::vector<std::string>{"hidden"}));
    Application->Restore();
    form->Free();
}

// A desktop whose display has no tray: the icon is kept but nobody sees it.
class NoTrayBackend : public win::Backend {
public:
    // Only the answer to whether the icon is seen changes. The notification area still accepts and
    // keeps the icon, which is why shown() stays true in the test below.
    bool notifyIconShown(HWND, UINT) override { return false; }
};

TEST_F(WcTrayEvents, WithoutATrayShowingTheIconMinimisingLeavesTheMainFormOnTheDesktop) {
    // The backend is global, so the earlier one is kept and put back at the end. The checks in
    // between are EXPECTs, which carry on after a failure, so a failed check does not skip that
    // last step.
    std::unique_ptr<win::Backend> earlier = win::installBackend(std::make_unique<NoTrayBackend>());
    auto* form = NewObject<TForm>(Application);
    Application->SetMainForm(form);
    form->Show();
    pumpMessages();
    tray->OnMinimizeApp = [&](TObject*) { log.push_back(IsWindowVisible(form->Handle()) ? "visible" : "hidden"); };
    Application->Minimize();
    EXPECT_EQ(log, (std::vector<std::string>{"visible"}));
    EXPECT_TRUE(IsIconic(form->Handle())) << "minimised, where the desktop can restore it";
    EXPECT_TRUE(shown()) << "the icon stays with the shell for a tray that comes later";
    Application->Restore();
    EXPECT_FALSE(IsIconic(form->Handle()));
    form->Free();
    win::installBackend(std::move(earlier));
}

// Four notifications give three entries: the show notification has no event here, and the time-out
// is reported as a close.
TEST_F(WcTrayEvents, BalloonNotificationsFireTheirEvents) {
    tray->OnBalloonHintHide = [&](TObject*) { log.push_back("hide"); };
    tray->OnBalloonHintClose = [&](TObject*) { log.push_back("close"); };
    tray->OnBalloonHintClick = [&](TObject*) { log.push_back("click"); };
    click(NIN_BALLOONSHOW);
    click(NIN_BALLOONHIDE);
    click(NIN_BALLOONTIMEOUT);
    click(NIN_BALLOONUSERCLICK);
    EXPECT_EQ(log, (std::vector<std::string>{"hide", "close", "click"}));
}

// The balloon the shell shows for ShowBalloonHint tells how it ended through the events: its
// time-out (a 2-second balloon stays the shell's 10 seconds), a click on it, or HideBalloonHint.
TEST_F(WcTrayEvents, ShownBalloonTellsHowItEnded) {
    tray->OnBalloonHintHide = [&](TObject*) { log.push_back("hide"); };
    tray->OnBalloonHintClose = [&](TObject*) { log.push_back("close"); };
    tray->OnBalloonHintClick = [&](TObject*) { log.push_back("click"); };
    // Looks the window up afresh on each call, because every balloon in this test has its own life
    // and a kept handle would go stale.
    const auto balloon = [&] { return area.balloonWindow(tray->NotifyRecord().hWnd, tray->NotifyRecord().uID); };

    tray->ShowBalloonHint("AIS Quaymor info", "Mode: UDP\r\nStatus: Listening", bitInfo, 2);
    ASSERT_NE(balloon(), nullptr);
    // Stops at 9999 ms, one short of the limit, with the balloon still up; the next single
    // millisecond reaches 10000 and closes it.
    time.advance(9999, 500);
    EXPECT_NE(balloon(), nullptr);
    time.advance(1);
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"close"});

    log.clear();
    // ShowBalloonHint hides any previous balloon first. None is left here, so that hide adds no
    // entry and the log holds the click alone.
    tray->ShowBalloonHint("AIS Quaymor FTP info", "FTP connect to ftp.example.org refused", bitError, 2);
    RECT shown;
    ASSERT_TRUE(GetWindowRect(balloon(), &shown));
    InputInjector().click(POINT{shown.Left + 10, shown.Top + 10});
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"click"});

    log.clear();
    tray->ShowBalloonHint("AIS Quaymor info", "Can't create zip file!", bitError, 2);
    tray->HideBalloonHint();
    // Lets a notification that is posted rather than sent reach the tray before the log is read.
    pumpMessages();
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"hide"});
}

TEST_F(WcTrayEvents, SessionEndRemovesTheIcon) {
    // The first message is answered from OnQueryEndSession: 0 when the handler sets allow to
    // false, 1 when there is no handler. The second removes the icon only when wParam is 1; with 0
    // the icon stays.
    tray->OnQueryEndSession = [](TObject*, bool& allow) { allow = false; };
    EXPECT_EQ(SendMessage(tray->CallbackWindow(), 0x0011, 0, 0), 0);
    tray->OnQueryEndSession = nullptr;
    EXPECT_EQ(SendMessage(tray->CallbackWindow(), 0x0011, 0, 0), 1);
    SendMessage(tray->CallbackWindow(), 0x0016, 0, 0);
    EXPECT_TRUE(shown()) << "the session goes on";
    SendMessage(tray->CallbackWindow(), 0x0016, 1, 0);
    EXPECT_FALSE(shown());
}

TEST_F(WcTrayEvents, ShellRestartAddsTheIconAgainOnce) {
    // The restarted shell has forgotten every icon.
    Shell_NotifyIconW(NIM_DELETE, &tray->NotifyRecord());
    // Drops the delete made just above behind the tray's back, so the single request expected
    // below is the tray's own add.
    area.clearRequests();
    SendMessage(tray->CallbackWindow(), TWcTrayIcon::TaskbarCreatedMessage(), 0, 0);
    ASSERT_EQ(area.requests().size(), 1u);
    EXPECT_EQ(area.requests()[0].message, NIM_ADD);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(tray->Enabled());
}

TEST_F(WcTrayEvents, FailedAddLeavesTheIconDisabledAndARestartDoesNotAddIt) {
    // The icon is already there, so adding it again fails, as with no notification area.
    tray->SetEnabled(true);
    // The refused add turns Enabled off. The next restart message then finds the tray disabled and
    // sends no request at all.
    SendMessage(tray->CallbackWindow(), TWcTrayIcon::TaskbarCreatedMessage(), 0, 0);
    EXPECT_FALSE(tray->Enabled());
    area.clearRequests();
    SendMessage(tray->CallbackWindow(), TWcTrayIcon::TaskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(area.requests().empty());
}

TEST_F(WcTrayEvents, AnimationWithoutIconsChangesNothing) {
    tray->SetAnimate(true);
    EXPECT_TRUE(tray->Animate());
    EXPECT_EQ(tray->Interval(), 1000);
    // Three default intervals of 1000 ms pass, and with no image list none of them sends an
    // update.
    time.advance(3000, 100);
    EXPECT_TRUE(area.requests().empty());
}

} // namespace
