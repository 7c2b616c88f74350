// The main window on a real display under a window manager (openbox on a private X server): the
// balloon of a failed upload is a popup over the managed main window, which once ended the
// program with an X error. It shows, a click takes it away, and the station goes on. xdotool
// clicks at screen points, the screen is read back from the X server, and the minute up to the
// export passes on the virtual clock.

#include "core/main.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/win/SysColors.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/core/settings/TestFiles.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/X11Screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace {

class MainWindowUnderAWindowManager : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (HasFatalFailure())
            return;
        runWindowManager();
        if (HasFatalFailure())
            return;
        screen = std::make_unique<testing_support::X11Screen>(serverName());
        ASSERT_TRUE(screen->connected());
        Main::Finalize();
        Main::Initialize();
        // Hand-overs from the station's threads wake the message loop.
        Application->ProcessMessages();
    }

    void TearDown() override {
        if (window) {
            if (!window->receiveThread->Stopped() || !window->snapshotThread->Stopped()) {
                testing_support::ClockDriver driver(time.clock());
                window->btnDisconnectClick(nullptr);
            }
            window.reset();
        }
        X11Fixture::TearDown();
        screen.reset();
    }

    // A UDP station with `moreSql` in its params.db, its window shown near the bottom right corner
    // of the screen and managed by the window manager.
    void showStation(const std::string& moreSql) {
        settings_test::runSqliteTool(
            folder.file("params.db"),
            settings_test::allTables() + "INSERT INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n" +
                "INSERT INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(nettest::stationPort()) +
                ",'UDP_CONFIG');\n" + "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
                std::to_string(nettest::closedPort()) + ",1,'local',0);\n" + moreSql);
        window = std::make_unique<TfrmMain>(folder.path());
        window->loadSettings();
        iconWindow = window->TrayIcon->NotifyRecord().hWnd;
        iconId = window->TrayIcon->NotifyRecord().uID;
        const int gap = 24;
        window->SetPosition(poDesigned);
        window->SetBounds(screen->width() - window->Width() - gap, screen->height() - window->Height() - gap,
                          window->Width(), window->Height());
        window->Show();
        const unsigned long shown = win::x11WindowOf(window->Handle());
        ASSERT_NE(shown, 0u);
        // Ready for clicks once the manager keeps it and the display shows it where the window
        // system has it.
        ASSERT_TRUE(loopUntil([&] {
            RECT rect{};
            GetWindowRect(window->Handle(), &rect);
            const std::optional<RECT> place = screen->placeOf(shown);
            return screen->managerState(shown) == 1 && place && *place == rect;
        })) << "the main window is not managed where it was placed";
    }

    // Clicks the middle of `control` where the screen shows it.
    void click(TControl* control) {
        const TPoint point = control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
        xdotool("mousemove " + std::to_string(point.X) + " " + std::to_string(point.Y) + " click 1");
    }

    // What the notification area holds of the window's icon; read from any thread.
    shell::NotifyIconState trayIcon() const {
        return shell::NotificationArea::current().icon(iconWindow, iconId).value_or(shell::NotifyIconState{});
    }
    HWND balloon() const { return shell::NotificationArea::current().balloonWindow(iconWindow, iconId); }

    std::unique_ptr<testing_support::X11Screen> screen;
    settings_test::TemporaryFolder folder;
    std::unique_ptr<TfrmMain> window;
    HWND iconWindow = nullptr;
    UINT iconId = 0;
};

TEST_F(MainWindowUnderAWindowManager, AFailedUploadsBalloonShowsOverTheWindowGoesOnAClickAndTheStationLivesOn) {
    const std::uint64_t errorsBefore = testing_support::unexpectedXErrorCount();
    // Exports each minute, each upload failing: nothing listens on the FTP port.
    showStation("INSERT INTO misc (NAME,VALUE) VALUES ('EXPORT_KML',1);\n"
                "INSERT INTO misc (NAME,VALUE) VALUES ('EXPORT_KML_INTERVAL',1);\n"
                "INSERT INTO misc (NAME,VALUE) VALUES ('ENABLE_FTP',1);\n"
                "INSERT INTO misc (NAME,DESC) VALUES ('FTP_HOST','127.0.0.1');\n"
                "INSERT INTO misc (NAME,DESC) VALUES ('FTP_PORT','" +
                std::to_string(nettest::closedPort()) + "');\n");
    if (HasFatalFailure())
        return;
    const unsigned long mainXWindow = win::x11WindowOf(window->Handle());
    const std::optional<RECT> mainPlace = screen->placeOf(mainXWindow);
    ASSERT_TRUE(mainPlace);

    click(window->btnConnect);
    ASSERT_TRUE(loopUntil([&] { return !window->snapshotThread->Stopped(); })) << "Start was not pressed";
    // The snapshot thread has taken the time of Start once it sleeps on the clock: the only thread
    // of a UDP station that does while this (the user-interface) thread is busy.
    rtl::VirtualClock& clock = time.clock();
    ASSERT_TRUE(clock.awaitSleepers(1, testing_support::mustHappenWithinMs)) << "the snapshot thread did not start";
    // A minute passes a second at a time, each second one pass of the snapshot thread; the last
    // one exports, fails to upload and hands the balloon to this thread.
    for (int second = 1; second <= 60; ++second) {
        const std::uint64_t begun = clock.waitsBegun();
        clock.advance(1000);
        ASSERT_TRUE(clock.awaitWaitsBegun(begun + 1, testing_support::mustHappenWithinMs))
            << "the snapshot thread's pass at " << second << " s";
    }

    // No tray on this display holds the icon: the balloon shows at the bottom right corner of the
    // screen, over the main window's corner there. The clock stands still, so it stays.
    std::optional<RECT> balloonPlace;
    ASSERT_TRUE(loopUntil([&] {
        balloonPlace = screen->placeOf(win::x11WindowOf(balloon()));
        return balloonPlace &&
               screen->pixel(POINT{balloonPlace->Left + 1, balloonPlace->Top + 1}) == GetSysColor(COLOR_INFOBK);
    })) << "no balloon on the screen";
    const shell::NotifyIconState told = trayIcon();
    EXPECT_EQ(told.balloonTitle, "AIS Quaymor FTP info");
    EXPECT_EQ(told.balloonText.rfind("FTP connect to 127.0.0.1 ", 0), 0u) << told.balloonText;
    const int width = screen->width();
    const int height = screen->height();
    EXPECT_GT(balloonPlace->Right, width - 32);
    EXPECT_LE(balloonPlace->Right, width);
    EXPECT_GT(balloonPlace->Bottom, height - 32);
    EXPECT_LE(balloonPlace->Bottom, height);
    const POINT corner{balloonPlace->Left + 1, balloonPlace->Top + 1};
    ASSERT_TRUE(mainPlace->Contains(corner)) << "the balloon lies over the main window";

    const unsigned long balloonXWindow = win::x11WindowOf(balloon());
    xdotool("mousemove " + std::to_string((balloonPlace->Left + balloonPlace->Right) / 2) + " " +
            std::to_string((balloonPlace->Top + balloonPlace->Bottom) / 2) + " click 1");
    EXPECT_TRUE(loopUntil([&] {
        return balloon() == nullptr && !screen->placeOf(balloonXWindow) &&
               screen->pixel(corner) != GetSysColor(COLOR_INFOBK);
    })) << "a click ends the balloon";

    click(window->btnDisconnect);
    EXPECT_TRUE(loopUntil([&] { return window->receiveThread->Stopped() && window->snapshotThread->Stopped(); }))
        << "Stop was not pressed";

    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore) << "an X request failed";
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
    EXPECT_EQ(screen->placeOf(mainXWindow), mainPlace) << "the main window lives on where it was";
    EXPECT_EQ(screen->managerState(mainXWindow), 1);
}

} // namespace
