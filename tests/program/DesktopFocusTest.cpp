// The station's keyboard and its modal boxes on a desktop, with a window manager (openbox, xfwm4)
// and without one: typing goes on after a switch to another program and back (Alt+Tab, or the
// window manager's window menu opened with Alt+Space and left with Esc), where the caret was; a
// message box raised by a dialog stays above that dialog when the dialog is clicked, and Return
// answers it; the main window activated while a box waits after Start keeps its counters and
// loads nothing; the start options apply at the program's start alone, not when the settings
// dialog closes nor when the operator comes back from another program; a click takes the keyboard
// back from another program; the settings dialog's first showing takes typing in its first field.
// Without a window manager, a click that another program's later focus change outdated leaves the
// station inactive.
//
// The program runs as it is shipped; xdotool clicks and types into its windows, the screen's
// pixels, the display's focus and the program's HTTP document tell what it does.

#include "tests/program/StationDesktop.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <vector>

namespace {

using namespace program_test;

// Where a person clicks for these cases, taken as ProgramLayout.h takes its points.
struct FocusPoints {
    TPoint tcpServerMode, tcpListenIP, tcpListenPort, settingsOk, settingsCancel;  // settings dialog
    TPoint comment1;                                                               // its Output page
    TPoint miscellaneousTab, startDown, autoConnect;                               // its Miscellaneous page
    TPoint uncheckAll, filterOk;                                                   // filter dialog
};

// The middle of the tab of `page` of the settings dialog's pages.
TPoint tabOf(TfrmConfig* settings, TWcTabSheet* page) {
    const TRect tab = settings->WcPageControl1->GetTabRect(page->TabIndex());
    const TPoint screen =
        settings->WcPageControl1->ClientToScreen(TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
    RECT window{};
    GetWindowRect(settings->Handle(), &window);
    return TPoint(screen.X - window.Left, screen.Y - window.Top);
}

FocusPoints focusPoints() {
    settings_test::TemporaryFolder folder;
    FocusPoints points;
    auto* settings = NewObject<TfrmConfig>(nullptr, folder.file("params.db"));
    settings->HandleNeeded();
    points.tcpServerMode = middleInWindow(settings->radModeTcpServer, settings);
    points.tcpListenIP = middleInWindow(settings->edtTcpListenIP, settings);
    points.tcpListenPort = middleInWindow(settings->edtTcpListenPort, settings);
    points.settingsOk = middleInWindow(settings->bntOK, settings);
    points.settingsCancel = middleInWindow(settings->btnCancel, settings);
    points.miscellaneousTab = tabOf(settings, settings->miscellaneous);
    settings->WcPageControl1->SetActivePage(settings->output);
    points.comment1 = middleInWindow(settings->rowEdit("edtCmt", 1), settings);
    settings->WcPageControl1->SetActivePage(settings->miscellaneous);
    points.startDown = middleInWindow(settings->chkStartDown, settings);
    points.autoConnect = middleInWindow(settings->chkAutoConnect, settings);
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
    void TearDown() override {
        visited.reset();
        StationDesktop::TearDown();
    }

    // The station started with `settingsSql`, and its settings dialog shown and given the keyboard
    // as a window manager would; "" when the dialog does not show.
    std::string settingsShownAndFocused(const std::string& settingsSql) {
        startStation(settingsSql);
        if (HasFatalFailure())
            return "";
        const std::string settings = openSettings();
        if (!settings.empty())
            focusAsAWindowManagerWould(settings);
        return settings;
    }

    // The same, once the display tells the dialog focused; "" when it does not show or never
    // takes the keyboard.
    std::string settingsWithTheKeyboard(const std::string& settingsSql) {
        const std::string settings = settingsShownAndFocused(settingsSql);
        if (HasFatalFailure() || settings.empty())
            return "";
        if (!eventually([&] { return focusedWindow() == settings; })) {
            ADD_FAILURE() << "the settings dialog has the keyboard";
            return "";
        }
        return settings;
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

    // A click on `dialog`, away from the message box `box` that it waits for: the box stays
    // above the dialog on the screen and keeps the keyboard, and Return answers it.
    void clickTheDialogUnderTheBox(const std::string& dialog, const std::string& box) {
        const std::optional<TRect> boxPlace = placeOf(box);
        const std::optional<TRect> dialogPlace = placeOf(dialog);
        ASSERT_TRUE(boxPlace && dialogPlace);
        const TPoint away(20, dialogPlace->Height() - 20);
        ASSERT_FALSE(boxPlace->Contains(POINT{dialogPlace->Left + away.X, dialogPlace->Top + away.Y}));
        focusAsAWindowManagerWould(box);
        // The box looks as it does with the keyboard (the window manager draws its frame so) once
        // it has it.
        ASSERT_TRUE(eventually([&] { return focusedWindow() == box; })) << "the box takes the keyboard";
        // Read once the box has painted its first showing: a look read before would not last.
        std::vector<COLORREF> shown;
        ASSERT_TRUE(settledPaintedGridOf(*boxPlace, showsTheFaceAndNoWhite, shown))
            << "the box paints its face; it shows " << colours(shown);

        click(dialog, away);
        focusAsAWindowManagerWould(dialog);
        // Nothing shows that the click was handled: the box is watched for a while.
        const bool stays = testing_support::holdsThroughout([&] { return gridOf(*boxPlace) == shown; });
        EXPECT_TRUE(stays) << "the box stays above the dialog on the screen, looking " << colours(shown)
                           << "; it shows " << colours(gridOf(*boxPlace));
        EXPECT_TRUE(eventually([&] { return focusedWindow() == box; })) << "the box has the keyboard";

        ASSERT_TRUE(display.key("Return"));
        EXPECT_TRUE(display.waitUntilGone(messageCaption)) << "Return answers the box";
    }

    // The settings dialog's caption at `point`, read once the dialog shows its own picture: its X
    // window is black until the station has presented it, which a loaded machine delays past
    // the dialog's showing and taking the keyboard. A colour read before that is no look of the
    // station's: later looks never match it. The picture is there once the caption differs from
    // the dialog's body, and holds still.
    COLORREF captionOnceDrawn(const std::string& settings, TPoint point) {
        const std::optional<TRect> place = placeOf(settings);
        if (!place)
            return CLR_INVALID;
        const TPoint body(20, place->Height() - 20);
        COLORREF caption = CLR_INVALID;
        eventually([&] {
            const COLORREF before = pixelOf(settings, point);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            caption = pixelOf(settings, point);
            return caption == before && caption != pixelOf(settings, body);
        });
        return caption;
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

    testing::AssertionResult altTabTo(const std::string& window, int tabs) {
        if (!altTab(tabs))
            return testing::AssertionFailure() << altTabSeen;
        if (!eventually([&] { return focusedWindow() == window; }))
            return testing::AssertionFailure() << "the keyboard is with " << focusedWindow() << ", not " << window
                                               << "; the window manager tells " << screen->activeWindow() << " active";
        return testing::AssertionSuccess();
    }

    // The Tabs from the settings dialog to the other program, with the main window under the
    // dialog. Both lists begin with the window that has the keyboard; xfwm4 lists the main window
    // next, openbox leaves out a window that waits on a modal one (it would give the keyboard to
    // the modal one).
    int tabsPastTheStation() const { return GetParam() == testing_support::WindowManagerKind::xfwm4 ? 2 : 1; }

    // The operator goes to another program, which stays until the end of the test, and comes back
    // to `window` through the window manager (as a task bar's click brings it).
    void visitAnotherProgramAndComeBackTo(const std::string& window) {
        visited = std::make_unique<OtherProgram>(display.name());
        const std::string otherWindow = display.waitForWindow("xmessage");
        ASSERT_FALSE(otherWindow.empty());
        if (display.hasWindowManager()) {
            ASSERT_TRUE(activateAsATaskBarDoes(otherWindow));
            ASSERT_TRUE(activateAsATaskBarDoes(window, false));
        } else {
            ASSERT_TRUE(display.xdotool("windowfocus --sync " + otherWindow));
            focusAsAWindowManagerWould(window);
        }
    }

    // Whether the main window is minimised: an icon of the window manager, or, with nobody to
    // keep it, its bar at the bottom left of the screen.
    bool minimised() {
        if (display.hasWindowManager())
            return display.output("xprop -id " + mainWindow + " WM_STATE").find("Iconic") != std::string::npos;
        const std::optional<TRect> now = placeOf(mainWindow);
        return now && now->Height() == GetSystemMetrics(SM_CYMINIMIZED) && now->Left == 0;
    }

    // The first row of `sql` on params.db, as the sqlite3 tool reads it.
    std::string stored(const std::string& sql) const {
        std::string text = display.output("sqlite3 -batch '" + folder.file("params.db") + "' \"" + sql + "\"");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    FocusPoints points;
    std::unique_ptr<OtherProgram> visited;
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
        ASSERT_TRUE(altTabTo(otherWindow, tabsPastTheStation())) << "Alt+Tab reaches the other program";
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

// The caret at the end of destination 1's comment, the operator goes to another program and comes
// back, twice: with Alt+Tab both ways, then with a click on the other program and the window
// manager's activation back (a task bar's click). What is typed then follows the comment, and OK
// stores it.
TEST_P(StationFocus, TypingAfterComingBackGoesOnWhereTheCaretWas) {
    OtherProgram other(display.name());
    const std::string otherWindow = display.waitForWindow("xmessage");
    ASSERT_FALSE(otherWindow.empty());
    const std::string settings = settingsShownAndFocused("UPDATE users SET NAME='viewer';\n");
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(settings.empty());
    click(settings, layout.outputTab);
    click(settings, points.comment1);
    ASSERT_TRUE(display.key("End"));

    // Alt+Tab away and back.
    if (display.hasWindowManager()) {
        ASSERT_TRUE(altTabTo(otherWindow, tabsPastTheStation())) << "Alt+Tab reaches the other program";
        ASSERT_TRUE(altTabTo(settings, 1)) << "Alt+Tab comes back to the settings dialog";
    } else {
        // Alt is pressed here and released in the other program, which has the focus by then, and
        // the other way round.
        ASSERT_TRUE(display.xdotool("keydown alt windowfocus --sync " + otherWindow + " keyup alt"));
        ASSERT_TRUE(display.xdotool("keydown alt windowfocus --sync " + settings + " keyup alt"));
    }
    ASSERT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "back in the settings dialog";

    // A click on the other program, and the activation back.
    const std::optional<TRect> otherPlace = placeOf(otherWindow);
    ASSERT_TRUE(otherPlace);
    click(otherWindow, TPoint(otherPlace->Width() - 4, 4));  // away from its button
    if (display.hasWindowManager()) {
        ASSERT_TRUE(eventually([&] { return focusedWindow() == otherWindow; })) << "the click took the keyboard";
        ASSERT_TRUE(activateAsATaskBarDoes(settings));
    } else {
        ASSERT_TRUE(display.xdotool("windowfocus --sync " + otherWindow));
        focusAsAWindowManagerWould(settings);
    }
    ASSERT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "back in the settings dialog";

    ASSERT_TRUE(display.type("X"));
    click(settings, points.settingsOk);
    ASSERT_TRUE(display.waitUntilGone(settingsCaption)) << "OK saves and closes the dialog";
    EXPECT_EQ(stored("SELECT NAME FROM users"), "viewerX");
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
    // The corner holds the dialog's face and frames, no edit: read once the dialog has painted its
    // first showing there, as a look read before it would not come back when the menu goes.
    std::vector<COLORREF> before;
    ASSERT_TRUE(settledPaintedGridOf(corner, showsTheFaceAndNoWhite, before))
        << "the dialog paints its corner; it shows " << colours(before);

    ASSERT_TRUE(display.key("alt+space"));
    ASSERT_TRUE(eventually([&] { return gridOf(corner) != before; }))
        << "the window menu shows; the corner stays " << colours(before);
    ASSERT_TRUE(display.key("Escape"));
    ASSERT_TRUE(eventually([&] { return gridOf(corner) == before; }))
        << "and is gone: the corner showed " << colours(before) << " before the menu, and shows "
        << colours(gridOf(corner));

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
    const std::uint16_t httpPort = nettest::stationPort();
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
    visitAnotherProgramAndComeBackTo(mainWindow);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(eventually([&] { return focusedWindow() == box; }))
        << "the activation goes on to the box that the main window waits for";

    EXPECT_EQ(vdmCount(httpPort), counted) << "the counters stay";
    EXPECT_EQ(stationNameIn(stationDocument(httpPort)), "Harbour") << "the settings are not loaded";
    ASSERT_TRUE(display.key("Return"));
    EXPECT_TRUE(display.waitUntilGone(messageCaption)) << "Return answers the box";
}

// "Start application minimized" and "Auto connect on startup" set: the program starts minimised
// and receiving. The operator brings its window back (without a window manager, with the restore
// button of its bar), stops reception, leaves the settings dialog with OK and then with Cancel,
// and goes to another program and comes back: the window stays shown and reception stopped, as he
// left them. The start options were the program start's.
TEST_P(StationFocus, TheStartOptionsApplyAtTheProgramsStartAloneNotWhenTheSettingsCloseNorOnComingBack) {
    const std::uint16_t httpPort = nettest::stationPort();
    startStation(httpOn(httpPort) + "INSERT INTO misc (NAME,VALUE) VALUES ('START_DOWN',1);\n"
                                    "INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n",
                 true);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(eventually([&] { return vdmCount(httpPort).has_value(); })) << "reception starts";
    ASSERT_TRUE(eventually([&] { return minimised(); })) << "the main window is minimised";

    if (display.hasWindowManager()) {
        ASSERT_TRUE(activateAsATaskBarDoes(mainWindow, false));
    } else {
        click(mainWindow, layout.barRestore);
    }
    ASSERT_TRUE(eventually([&] { return !minimised(); })) << "the main window comes back";
    focusAsAWindowManagerWould(mainWindow);
    click(mainWindow, layout.stop);
    ASSERT_TRUE(eventually([&] { return !vdmCount(httpPort).has_value(); })) << "Stop stops reception";

    // Nothing shows that a start or a minimise did not come: the window is watched for a while.
    auto staysShownAndStopped = [&](const char* how) {
        EXPECT_TRUE(testing_support::holdsThroughout([&] { return !minimised() && !vdmCount(httpPort); }))
            << how << ": the main window stays shown and reception stopped";
    };
    for (const TPoint button : {points.settingsOk, points.settingsCancel}) {
        const std::string settings = openSettings();
        ASSERT_FALSE(settings.empty());
        focusAsAWindowManagerWould(settings);
        click(settings, button);
        ASSERT_TRUE(display.waitUntilGone(settingsCaption)) << "the dialog closes";
        staysShownAndStopped(button == points.settingsOk ? "OK" : "Cancel");
        if (HasFailure())
            return;
    }
    visitAnotherProgramAndComeBackTo(mainWindow);
    if (HasFatalFailure())
        return;
    staysShownAndStopped("back from another program");
}

// Another program takes the keyboard (xdotool's windowfocus, which needs no window manager); the
// operator clicks into the settings dialog's first field: the keyboard comes back with the click,
// without a window manager too, and what he types lands in the field. The dialog's caption, which
// the program draws itself where no window manager frames it, looks active again.
TEST_P(StationFocus, AClickTakesTheKeyboardBackFromAnotherProgram) {
    OtherProgram other(display.name());
    const std::string otherWindow = display.waitForWindow("xmessage");
    ASSERT_FALSE(otherWindow.empty());
    const std::string settings = settingsWithTheKeyboard("");
    ASSERT_FALSE(settings.empty());
    const TPoint captionPoint(layout.remoteHost.X, GetSystemMetrics(SM_CYDLGFRAME) + 2);
    const COLORREF active = captionOnceDrawn(settings, captionPoint);

    ASSERT_TRUE(display.xdotool("windowfocus --sync " + otherWindow));
    ASSERT_TRUE(eventually([&] { return focusedWindow() == otherWindow; }));
    if (!display.hasWindowManager()) {
        EXPECT_TRUE(eventually([&] { return pixelOf(settings, captionPoint) != active; })) << "the caption looks inactive";
    }
    click(settings, layout.remoteHost);
    EXPECT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "the click takes the keyboard back";
    ASSERT_TRUE(display.key("ctrl+a"));
    ASSERT_TRUE(display.type("10.0.0.9"));
    EXPECT_EQ(copiedText("10.0.0.9"), "10.0.0.9") << "what is typed lands in the field";
    if (!display.hasWindowManager()) {
        EXPECT_TRUE(eventually([&] { return pixelOf(settings, captionPoint) == active; })) << "the caption looks active";
    }
    closeSettings();
}

// The settings dialog's first showing puts the keyboard in its first field: typed at once, with
// no click into the dialog, the text lands there.
TEST_P(StationFocus, TheSettingsFirstShowingTakesTypingInItsFirstField) {
    const std::string settings = settingsWithTheKeyboard("");
    ASSERT_FALSE(settings.empty());
    ASSERT_TRUE(display.key("ctrl+a"));
    ASSERT_TRUE(display.type("10.0.0.11"));
    EXPECT_EQ(copiedText("10.0.0.11"), "10.0.0.11") << "what is typed lands in the first field";
    closeSettings();
}

INSTANTIATE_TEST_SUITE_P(FocusDesktops, StationFocus, everyDesktop(), desktopName);

// The station stopped for as long as this lives, as a station too busy to read the display's
// events: what the display sends it meanwhile waits for it.
class StoppedStation {
public:
    explicit StoppedStation(pid_t station) : station_(station) {
        ::kill(station_, SIGSTOP);
        int status = 0;
        stopped_ = ::waitpid(station_, &status, WUNTRACED) == station_ && WIFSTOPPED(status);
    }
    ~StoppedStation() { ::kill(station_, SIGCONT); }
    StoppedStation(const StoppedStation&) = delete;
    StoppedStation& operator=(const StoppedStation&) = delete;
    bool stopped() const { return stopped_; }

private:
    pid_t station_;
    bool stopped_ = false;
};

class StationFocusWithoutAManager : public StationFocus {
protected:
    void TearDown() override {
        other.reset();  // while its display is there
        StationFocus::TearDown();
    }
    // A window of another program in the screen's top left corner, clear of the settings dialog.
    void showOtherProgramBeside(const std::string& settings) {
        const std::optional<TRect> dialogPlace = placeOf(settings);
        ASSERT_TRUE(dialogPlace);
        const TRect otherPlace = Bounds(0, 0, 120, 80);
        ASSERT_TRUE(otherPlace.Intersected(*dialogPlace).IsEmpty()) << "the other program leaves the dialog uncovered";
        other = std::make_unique<testing_support::OtherProgramWindow>(display.name(), otherPlace);
        otherWindow = std::to_string(other->xwindow());
    }
    // The operator clicks `point` of `window` while the station is too busy to read the display's
    // events, and the other program takes the keyboard after that click.
    void clickWhileTheStationIsBusyThenGoToTheOtherProgram(const std::string& window, TPoint point) {
        StoppedStation busy(program->pid());
        ASSERT_TRUE(busy.stopped());
        click(window, point);
        // Later than the click by the server's clock too.
        const unsigned long clicked = screen->serverTime();
        ASSERT_TRUE(eventually([&] { return screen->serverTime() > clicked; }));
        other->takeFocus();
    }

    std::unique_ptr<testing_support::OtherProgramWindow> other;
    std::string otherWindow;
};

// Without a window manager the station asks for the keyboard itself on a click, with the click's
// time. The operator clicks the settings dialog's Cancel while the station is busy, and another
// program takes the keyboard after that click: the station's request comes too late, and the
// server drops it. The station stays inactive: the other program keeps the keyboard and gets what
// is typed, the dialog's caption looks inactive, and the click, which would have closed the dialog,
// is not taken. A click after that takes the keyboard back and acts.
TEST_P(StationFocusWithoutAManager, AClickThatAnotherProgramsLaterFocusOutdatesLeavesTheStationInactive) {
    const std::string settings = settingsWithTheKeyboard("");
    ASSERT_FALSE(settings.empty());
    const TPoint captionPoint(layout.remoteHost.X, GetSystemMetrics(SM_CYDLGFRAME) + 2);
    const COLORREF active = captionOnceDrawn(settings, captionPoint);
    ASSERT_NO_FATAL_FAILURE(showOtherProgramBeside(settings));
    other->takeFocus();
    ASSERT_TRUE(eventually([&] { return focusedWindow() == otherWindow; }));
    ASSERT_TRUE(eventually([&] { return pixelOf(settings, captionPoint) != active; })) << "the caption looks inactive";
    const COLORREF inactive = pixelOf(settings, captionPoint);

    ASSERT_NO_FATAL_FAILURE(clickWhileTheStationIsBusyThenGoToTheOtherProgram(settings, points.settingsCancel));
    // A dialog that the click closed has no caption left to read.
    ASSERT_TRUE(testing_support::holdsThroughout([&] {
        return focusedWindow() == otherWindow && pixelOf(settings, captionPoint) == inactive;
    })) << "the other program keeps the keyboard, and the dialog's caption looks inactive";
    ASSERT_TRUE(display.type("x"));
    EXPECT_TRUE(eventually([&] { return other->keyPresses() == 1; })) << "what is typed goes to the other program";

    click(settings, layout.remoteHost);
    EXPECT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "the next click takes the keyboard";
    EXPECT_TRUE(eventually([&] { return pixelOf(settings, captionPoint) == active; })) << "the caption looks active";
    ASSERT_TRUE(display.key("ctrl+a"));
    ASSERT_TRUE(display.type("10.0.0.12"));
    EXPECT_EQ(copiedText("10.0.0.12"), "10.0.0.12") << "what is typed lands in the field";
    // The station took the clicks in order: the Cancel it did not take left the dialog open.
    EXPECT_TRUE(display.shows(settingsCaption)) << "the dialog stays open";
    EXPECT_EQ(other->keyPresses(), 1) << "no more keys reach the other program";
    closeSettings();
}

// The other side: the operator clicks the comment edit of the dialog that has the keyboard while
// the station is busy, and another program takes the keyboard after that click. The station reads
// the click and the focus's going at once; the click came while the dialog had the keyboard, so it
// is the station's and puts the caret in the comment, and the other program keeps the keyboard.
// Back in the dialog, what is typed goes on in the comment.
TEST_P(StationFocusWithoutAManager, AClickMadeWhileTheStationHadTheKeyboardActsThoughTheFocusLeftBeforeTheStationLooked) {
    const std::string settings = settingsWithTheKeyboard("UPDATE users SET NAME='viewer';\n");
    ASSERT_FALSE(settings.empty());
    ASSERT_NO_FATAL_FAILURE(showOtherProgramBeside(settings));
    // The comment is on the Output page, which shows before the station is stopped.
    const std::optional<TRect> dialogPlace = placeOf(settings);
    ASSERT_TRUE(dialogPlace);
    const TRect commentArea =
        Bounds(dialogPlace->Left + points.comment1.X - 30, dialogPlace->Top + points.comment1.Y - 6, 60, 12);
    // Read once the dialog has painted its first showing there: a look read before would differ
    // from the first page too, and the Output page's showing would go unseen.
    std::vector<COLORREF> firstPage;
    ASSERT_TRUE(settledPaintedGridOf(commentArea, showsTheFaceAndNoWhite, firstPage))
        << "the dialog paints its first page; it shows " << colours(firstPage);
    click(settings, layout.outputTab);
    ASSERT_TRUE(eventually([&] { return gridOf(commentArea) != firstPage; }))
        << "the Output page shows; the screen there stays " << colours(firstPage);

    ASSERT_NO_FATAL_FAILURE(clickWhileTheStationIsBusyThenGoToTheOtherProgram(settings, points.comment1));
    ASSERT_TRUE(testing_support::holdsThroughout([&] { return focusedWindow() == otherWindow; }))
        << "the other program keeps the keyboard";

    focusAsAWindowManagerWould(settings);
    ASSERT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "back in the settings dialog";
    ASSERT_TRUE(display.key("End"));
    ASSERT_TRUE(display.type("X"));
    click(settings, points.settingsOk);
    ASSERT_TRUE(display.waitUntilGone(settingsCaption)) << "OK saves and closes the dialog";
    EXPECT_EQ(stored("SELECT NAME FROM users"), "viewerX") << "the click put the caret in the comment";
}

INSTANTIATE_TEST_SUITE_P(FocusWithoutAManager, StationFocusWithoutAManager,
                         ::testing::Values(testing_support::WindowManagerKind::none), desktopName);

} // namespace
