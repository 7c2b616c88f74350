// The station's keyboard and its modal boxes on a desktop, with a window manager (openbox) and
// without one: typing goes on after a switch to another program and back (Alt+Tab, or the window
// manager's window menu opened with Alt+Space and left with Esc); a message box raised by a
// dialog stays above that dialog when the dialog is clicked, and Return answers it; the main
// window activated while a box waits after Start keeps its counters and loads nothing.
//
// The program runs as it is shipped; xdotool clicks and types into its windows, the screen's
// pixels, the display's focus and the program's HTTP document tell what it does.

#include "tests/program/StationDesktop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace program_test;

// Where a person clicks for these cases, taken as ProgramLayout.h takes its points.
struct FocusPoints {
    TPoint tcpServerMode, tcpListenIP, tcpListenPort, settingsOk;  // settings dialog
    TPoint uncheckAll, filterOk;                                    // filter dialog
};

FocusPoints focusPoints() {
    settings_test::TemporaryFolder folder;
    FocusPoints points;
    auto* settings = NewObject<TfrmConfig>(nullptr, folder.file("params.db"));
    settings->HandleNeeded();
    points.tcpServerMode = middleInWindow(settings->radModeTcpServer, settings);
    points.tcpListenIP = middleInWindow(settings->edtTcpListenIP, settings);
    points.tcpListenPort = middleInWindow(settings->edtTcpListenPort, settings);
    points.settingsOk = middleInWindow(settings->bntOK, settings);
    settings->Free();
    auto* filter = NewObject<TfrmFilter>(nullptr);
    filter->HandleNeeded();
    points.uncheckAll = middleInWindow(filter->lblUnCheck, filter);
    points.filterOk = middleInWindow(filter->bntOK, filter);
    filter->Free();
    return points;
}

class StationFocus : public StationDesktop, public ::testing::WithParamInterface<testing_support::WindowManagerKind> {
protected:
    testing_support::WindowManagerKind windowManager() const override { return GetParam(); }

    void SetUp() override {
        StationDesktop::SetUp();
        if (!HasFatalFailure())
            points = focusPoints();
    }

    // The X window that has the display's keyboard focus ("" when none of anyone's).
    std::string focusedWindow() {
        std::string id;
        display.xdotool("getwindowfocus -f", &id);
        return id;
    }
    // The station started, and its settings dialog with the TCP server mode chosen and its Listen
    // IP edit clicked; "" when the dialog does not show.
    std::string settingsWithTheListenIpClicked() {
        startStation("");
        if (HasFatalFailure())
            return "";
        const std::string settings = openSettings();
        if (settings.empty())
            return settings;
        click(settings, points.tcpServerMode);
        click(settings, points.tcpListenIP);
        focusAsAWindowManagerWould(settings);
        return settings;
    }

    // What the focused edit holds, selected and copied as an operator would: "" when the copy
    // never reaches the clipboard.
    std::string copiedText(const std::string& expected) {
        display.key("ctrl+a ctrl+c");
        std::string copied;
        eventually([&] {
            copied = display.output("xclip -o -selection clipboard");
            return copied == expected;
        });
        return copied;
    }

    // Pixels of the screen at a grid of points over `area`: enough to tell what covers it.
    std::vector<COLORREF> gridOf(const TRect& area) {
        std::vector<COLORREF> pixels;
        for (int row = 1; row <= 5; ++row)
            for (int column = 1; column <= 5; ++column)
                pixels.push_back(screen->pixel(POINT{area.Left + area.Width() * column / 6,
                                                     area.Top + area.Height() * row / 6}));
        return pixels;
    }

    // The grid of `area` once it holds still (what was clicked last may still be painting).
    std::vector<COLORREF> settledGridOf(const TRect& area) {
        std::vector<COLORREF> settled;
        eventually([&] {
            const std::vector<COLORREF> before = gridOf(area);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            settled = gridOf(area);
            return settled == before;
        });
        return settled;
    }

    // A click on `dialog`, away from the message box `box` that it waits for: the box stays
    // above the dialog on the screen and keeps the keyboard, and Return answers it.
    void clickTheDialogUnderTheBox(const std::string& dialog, const std::string& box) {
        const std::optional<TRect> boxPlace = placeOf(box);
        const std::optional<TRect> dialogPlace = placeOf(dialog);
        ASSERT_TRUE(boxPlace && dialogPlace);
        const TPoint away(20, dialogPlace->Height() - 20);
        ASSERT_FALSE(boxPlace->Contains(POINT{dialogPlace->Left + away.X, dialogPlace->Top + away.Y}));
        focusAsAWindowManagerWould(box);
        const std::vector<COLORREF> shown = settledGridOf(*boxPlace);

        click(dialog, away);
        focusAsAWindowManagerWould(dialog);
        // Nothing shows that the click was handled: the box is watched for a while.
        bool stays = true;
        const auto watched = std::chrono::steady_clock::now() + testing_support::mustNotHappenWithin;
        while (stays && std::chrono::steady_clock::now() < watched) {
            stays = gridOf(*boxPlace) == shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(stays) << "the box stays above the dialog on the screen";
        EXPECT_TRUE(eventually([&] { return focusedWindow() == box; })) << "the box has the keyboard";

        ASSERT_TRUE(display.key("Return"));
        EXPECT_TRUE(display.waitUntilGone(messageCaption)) << "Return answers the box";
    }

    // The station's HTTP document; "" while no server answers.
    std::string stationDocument(std::uint16_t port) {
        return display.output("curl -s -m " + std::to_string(readyWithinMs / 1000) + " http://127.0.0.1:" +
                              std::to_string(port) + "/");
    }
    static std::string stationNameIn(const std::string& document) {
        const std::string start = "<StationName>";
        const std::size_t at = document.find(start);
        const std::size_t end = document.find("</StationName>", at);
        if (at == std::string::npos || end == std::string::npos)
            return {};
        return document.substr(at + start.size(), end - at - start.size());
    }

    FocusPoints points;
};

TEST_P(StationFocus, TypingGoesOnAfterAltTabToAnotherProgramAndBack) {
    OtherProgram other(display.name());
    const std::string otherWindow = display.waitForWindow("xmessage");
    ASSERT_FALSE(otherWindow.empty());
    const std::string settings = settingsWithTheListenIpClicked();
    ASSERT_FALSE(settings.empty());
    if (HasFatalFailure())
        return;

    if (display.hasWindowManager()) {
        // Alt held while Tab goes through the window manager's list of windows until the other
        // program's comes, at a person's pace: the window manager takes the keyboard on the first
        // Tab. The list begins with the dialog and the main window; the window manager's order is
        // its own, so other counts are tried too.
        bool switched = false;
        for (const int tabs : {2, 1, 3}) {
            if (switched)
                break;
            std::string keys = "keydown alt";
            for (int tab = 0; tab < tabs; ++tab)
                keys += " sleep 0.25 key Tab";
            ASSERT_TRUE(display.xdotool(keys + " sleep 0.25 keyup alt"));
            switched = eventually([&] { return focusedWindow() == otherWindow; }, 2);
        }
        ASSERT_TRUE(switched) << "Alt+Tab reaches the other program";
    } else {
        // Alt is pressed here and released in the other program, which has the focus by then.
        ASSERT_TRUE(display.xdotool("keydown alt windowfocus --sync " + otherWindow + " keyup alt"));
    }
    click(settings, points.tcpListenIP);
    focusAsAWindowManagerWould(settings);
    ASSERT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "back in the settings dialog";

    ASSERT_TRUE(display.type("10.0.0.7"));
    EXPECT_EQ(copiedText("10.0.0.7"), "10.0.0.7") << "what is typed after coming back lands in the edit";
    closeSettings();
}

TEST_P(StationFocus, TypingGoesOnAfterTheWindowMenuOpenedWithAltSpaceIsLeftWithEscape) {
    const std::string settings = settingsWithTheListenIpClicked();
    ASSERT_FALSE(settings.empty());
    if (HasFatalFailure())
        return;
    const std::optional<TRect> place = placeOf(settings);
    ASSERT_TRUE(place);
    // The window menu opens at the window's top left corner, away from the edit and its caret.
    const TRect corner = Bounds(place->Left, place->Top, 150, 150);
    const std::vector<COLORREF> before = settledGridOf(corner);

    ASSERT_TRUE(display.key("alt+space"));
    ASSERT_TRUE(eventually([&] { return gridOf(corner) != before; })) << "the window menu shows";
    ASSERT_TRUE(display.key("Escape"));
    ASSERT_TRUE(eventually([&] { return gridOf(corner) == before; })) << "and is gone";

    ASSERT_TRUE(display.type("10.0.0.8"));
    EXPECT_EQ(copiedText("10.0.0.8"), "10.0.0.8") << "what is typed after the menu lands in the edit";
    closeSettings();
}

TEST_P(StationFocus, ABoxRaisedByADialogStaysAboveItWhenTheDialogIsClicked) {
    // The settings dialog's box: the TCP server chosen without its port.
    const std::string settings = settingsWithTheListenIpClicked();
    ASSERT_FALSE(settings.empty());
    if (HasFatalFailure())
        return;
    click(settings, points.settingsOk);
    std::string box = display.waitForWindow(messageCaption);
    ASSERT_FALSE(box.empty()) << "\"Invalid input source TCP server port!\"";
    {
        SCOPED_TRACE("the settings dialog's box");
        clickTheDialogUnderTheBox(settings, box);
    }
    EXPECT_TRUE(eventually([&] { return display.shows(settingsCaption); })) << "the dialog stays open";

    // The filter dialog's box: no message type chosen.
    click(settings, layout.outputTab);
    click(settings, layout.filterRow3);
    const std::string filter = display.waitForWindow("Output filter for destination 3");
    ASSERT_FALSE(filter.empty());
    focusAsAWindowManagerWould(filter);
    click(filter, points.uncheckAll);
    click(filter, points.filterOk);
    box = display.waitForWindow(messageCaption);
    ASSERT_FALSE(box.empty()) << "\"Invalid filter you must select at least one message!\"";
    {
        SCOPED_TRACE("the filter dialog's box");
        clickTheDialogUnderTheBox(filter, box);
    }
    EXPECT_TRUE(eventually([&] { return display.shows("Output filter for destination 3"); })) << "the dialog stays open";
    click(filter, layout.filterCancel);
    ASSERT_TRUE(display.waitUntilGone("Output filter for destination 3"));
    focusAsAWindowManagerWould(settings);
    closeSettings();
}

TEST_P(StationFocus, TheMainWindowActivatedWhileABoxWaitsKeepsItsCountersAndLoadsNothing) {
    // Started at once, without a destination: a box tells so, and the input runs meanwhile.
    const std::uint16_t httpPort = nettest::closedPort();
    startStation(httpOn(httpPort) + "DELETE FROM users;\n"
                                    "INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n"
                                    "INSERT INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','Harbour');\n");
    if (HasFatalFailure())
        return;
    const std::string box = display.waitForWindow(messageCaption);
    ASSERT_FALSE(box.empty()) << "\"Destination list is empty: nothing is forwarded\"";

    UdpSocket sender;
    const std::string sentence = withChecksum("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0") + "\r\n";
    ASSERT_TRUE(eventually([&] {
        sender.send(inputPort, sentence);
        const std::optional<std::uint64_t> count = vdmCount(httpPort);
        return count && *count > 0;
    }));
    // Copies sent before the input listened may still be on their way: the count is read once it
    // holds still.
    std::optional<std::uint64_t> counted;
    ASSERT_TRUE(eventually([&] {
        const std::optional<std::uint64_t> before = vdmCount(httpPort);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        counted = vdmCount(httpPort);
        return counted && counted == before;
    }));
    ASSERT_EQ(stationNameIn(stationDocument(httpPort)), "Harbour");
    // A load would now read another name.
    settings_test::runSqliteTool(folder.file("params.db"),
                                 "REPLACE INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','Elsewhere');\n");

    // The operator visits another program and comes back through the window manager to the main
    // window.
    OtherProgram other(display.name());
    const std::string otherWindow = display.waitForWindow("xmessage");
    ASSERT_FALSE(otherWindow.empty());
    if (display.hasWindowManager()) {
        ASSERT_TRUE(display.xdotool("windowactivate --sync " + otherWindow));
        ASSERT_TRUE(display.xdotool("windowactivate " + mainWindow));
    } else {
        ASSERT_TRUE(display.xdotool("windowfocus --sync " + otherWindow));
        focusAsAWindowManagerWould(mainWindow);
    }
    EXPECT_TRUE(eventually([&] { return focusedWindow() == box; }))
        << "the activation goes on to the box that the main window waits for";

    EXPECT_EQ(vdmCount(httpPort), counted) << "the counters stay";
    EXPECT_EQ(stationNameIn(stationDocument(httpPort)), "Harbour") << "the settings are not loaded";
    ASSERT_TRUE(display.key("Return"));
    EXPECT_TRUE(display.waitUntilGone(messageCaption)) << "Return answers the box";
}

INSTANTIATE_TEST_SUITE_P(FocusDesktops, StationFocus, everyDesktop(), desktopName);

} // namespace
