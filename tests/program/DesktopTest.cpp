// The station on a desktop as an operator meets it, on a private X server with a window manager
// (openbox) and without one: second windows over the main one (the settings dialog, a message
// box) come and go and the station lives on without an X error;
// punctuation types into the edits; the counters outlive a visit to another program while
// closing the settings dialog reloads and clears them; minimised to the tray with no tray
// running, the window comes back.
//
// The program runs as it is shipped; xdotool clicks and types into its windows, the screen's
// pixels and the program's HTTP document tell what it shows.

#include "tests/program/StationDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using namespace program_test;

TEST_P(StationOnADesktop, SecondWindowsComeAndGoAndTheStationLivesOn) {
    // Something else listens on the HTTP port.
    nettest::RawListener http;
    startStation(httpOn(http.port()));
    if (HasFatalFailure())
        return;

    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "Configuration opens the settings dialog";
    click(settings, layout.remoteHost);
    for (const std::string text : {"127.0.0.1", "ab.c-d_e:f/g", "/dev/ttyUSB0", "-12.5"}) {
        ASSERT_TRUE(display.key("ctrl+a"));
        ASSERT_TRUE(display.type(text)) << text;
        ASSERT_TRUE(display.key("ctrl+a ctrl+c"));
        std::string copied;
        eventually([&] {
            copied = display.output("xclip -o -selection clipboard");
            return copied == text;
        });
        EXPECT_EQ(copied, text) << "the edit holds what was typed";
    }
    closeSettings();

    click(mainWindow, layout.start);
    const std::string box = display.waitForWindow(messageCaption);
    ASSERT_FALSE(box.empty()) << "the HTTP port in use is told in a message box";
    ASSERT_TRUE(display.xdotool("mousemove --window " + box + " 20 20 key Return"));
    EXPECT_TRUE(display.waitUntilGone(messageCaption));
}

TEST_P(StationOnADesktop, CountersOutliveAVisitToAnotherProgramAndClosingTheSettingsClearsThem) {
    const std::uint16_t httpPort = nettest::stationPort();
    startStation(httpOn(httpPort));
    if (HasFatalFailure())
        return;
    // Without a window manager the focus follows the pointer until someone gives it.
    if (!display.hasWindowManager()) {
        ASSERT_TRUE(display.xdotool("windowfocus --sync " + mainWindow));
    }

    click(mainWindow, layout.start);
    UdpSocket sender;
    const std::string sentence = withChecksum("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0") + "\r\n";
    ASSERT_EQ(sendUntilForwarded(sender, inputPort, sentence, destination), sentence);
    // Copies sent before the input listened may still be on their way: the count is read once it
    // holds still.
    std::optional<std::uint64_t> counted;
    ASSERT_TRUE(eventually([&] {
        const std::optional<std::uint64_t> before = vdmCount(httpPort);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        counted = vdmCount(httpPort);
        return counted && *counted > 0 && counted == before;
    }));
    const COLORREF active = pixelOf(mainWindow, layout.caption);

    OtherProgram other(display.name());
    const std::string otherWindow = display.waitForWindow("xmessage");
    ASSERT_FALSE(otherWindow.empty());
    if (display.hasWindowManager()) {
        ASSERT_TRUE(activateAsATaskBarDoes(otherWindow));
    } else {
        ASSERT_TRUE(display.xdotool("windowfocus --sync " + otherWindow));
    }
    EXPECT_TRUE(eventually([&] { return pixelOf(mainWindow, layout.caption) != active; }))
        << "the station's caption shows it inactive";
    click(mainWindow, layout.counter);
    if (!display.hasWindowManager()) {
        ASSERT_TRUE(display.xdotool("windowfocus --sync " + mainWindow));
    }
    EXPECT_TRUE(eventually([&] { return pixelOf(mainWindow, layout.caption) == active; }))
        << "the station's caption shows it active again";
    EXPECT_EQ(vdmCount(httpPort), counted) << "coming back from another program clears nothing";

    // The settings dialog closing reloads params.db (here changed meanwhile: the HTTP port) and
    // clears the counters.
    click(mainWindow, layout.stop);
    const std::uint16_t movedPort = nettest::stationPort();
    settings_test::runSqliteTool(folder.file("params.db"), "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
                                                               std::to_string(movedPort) + ",'HTTP_CONFIG');\n");
    ASSERT_FALSE(openSettings().empty());
    closeSettings();
    click(mainWindow, layout.start);
    std::optional<std::uint64_t> cleared;
    EXPECT_TRUE(eventually([&] {
        cleared = vdmCount(movedPort);
        return cleared.has_value();
    })) << "the HTTP server listens on the reloaded port";
    EXPECT_EQ(cleared, std::optional<std::uint64_t>(0));
}

TEST_P(StationOnADesktop, MinimisedToTheTrayWithoutATrayTheWindowComesBack) {
    startStation("INSERT INTO misc (NAME,VALUE) VALUES ('CLOSE_TO_TRAY',1);\n");
    if (HasFatalFailure())
        return;
    const std::optional<TRect> shown = placeOf(mainWindow);
    ASSERT_TRUE(shown);
    {
        click(mainWindow, layout.minimise);
        if (display.hasWindowManager()) {
            // The window manager keeps it as an icon, from which its task list brings it back.
            EXPECT_TRUE(eventually([&] {
                return display.output("xprop -id " + mainWindow + " WM_STATE").find("Iconic") != std::string::npos;
            })) << "an icon of the window manager";
            ASSERT_TRUE(activateAsATaskBarDoes(mainWindow));
        } else {
            // With nobody to keep it, it is its caption at the bottom left of the screen.
            std::optional<TRect> minimised;
            ASSERT_TRUE(eventually([&] {
                minimised = placeOf(mainWindow);
                return minimised && minimised->Height() < shown->Height() && minimised->Left == 0;
            })) << "the minimised caption on the screen";
            ASSERT_TRUE(display.xdotool("mousemove " + std::to_string(minimised->Left + 40) + " " +
                                        std::to_string(minimised->Top + minimised->Height() / 2) +
                                        " click --repeat 2 --delay 80 1"));
        }
        EXPECT_TRUE(eventually([&] { return placeOf(mainWindow) == shown; })) << "back where it was";
        ASSERT_FALSE(openSettings().empty()) << "and in working order";
        closeSettings();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, StationOnADesktop, everyDesktop(), desktopName);

class TwoStationsWithoutAManager : public StationOnADesktop {
protected:
    void TearDown() override {
        if (second) {
            EXPECT_EQ(second->stopWith(SIGTERM, readyWithinMs), 0);
        }
        second.reset();
        StationOnADesktop::TearDown();
    }

    // Another station, from a folder of its own, on the same display; its main window once shown.
    std::string startSecondStation() {
        settings_test::runSqliteTool(secondFolder.file("params.db"),
                                     settings_test::allTables() + udpForwardingSql(nettest::stationPort(), destination.port()));
        second = std::make_unique<Program>(secondFolder);
        second->start(display.name(), secondFolder.file("stderr.txt"));
        std::string window;
        eventually([&] {
            std::istringstream shown(display.output("xdotool search --onlyvisible --name '^" + std::string(mainCaption) + "$'"));
            for (std::string id; std::getline(shown, id);)
                if (!id.empty() && id != mainWindow)
                    window = id;
            return !window.empty();
        });
        return window;
    }
    // The window's minimised bar at the bottom of the screen, as the X server places it, once it
    // is there.
    std::optional<TRect> barOf(const std::string& window) {
        std::optional<TRect> bar;
        const bool there = eventually([&] {
            bar = placeOf(window);
            return bar && bar->Height() == GetSystemMetrics(SM_CYMINIMIZED) && bar->Bottom == screen->height();
        });
        return there ? bar : std::nullopt;
    }

    settings_test::TemporaryFolder secondFolder;
    std::unique_ptr<Program> second;
};

// Two stations minimised, each a process of its own: the second's bar takes the next place along
// the bottom of the screen, beside the first's, as icons are arranged, and covers none of it.
TEST_P(TwoStationsWithoutAManager, TheirMinimisedBarsLieSideBySide) {
    startStation("");
    if (HasFatalFailure())
        return;
    click(mainWindow, layout.minimise);
    const std::optional<TRect> first = barOf(mainWindow);
    ASSERT_TRUE(first) << "the first station's bar at the bottom of the screen";
    EXPECT_EQ(first->Left, 0);

    const std::string secondWindow = startSecondStation();
    ASSERT_FALSE(secondWindow.empty()) << "the second station's window shows";
    click(secondWindow, layout.minimise);
    const std::optional<TRect> next = barOf(secondWindow);
    ASSERT_TRUE(next) << "the second station's bar at the bottom of the screen";
    EXPECT_TRUE(first->Intersected(*next).IsEmpty()) << "the bars do not overlap";
    EXPECT_EQ(next->Left, first->Right) << "the second bar lies beside the first";
}

INSTANTIATE_TEST_SUITE_P(BarsWithoutAManager, TwoStationsWithoutAManager,
                         ::testing::Values(testing_support::WindowManagerKind::none), desktopName);

} // namespace
