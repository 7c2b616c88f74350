// A dropped-down list of the settings dialog on a desktop, as an operator meets it, on a private X
// server with a window manager (openbox, xfwm4) and without one: Escape and Return on the dropped
// baud rates close the list only, the dialog stays open with the edit made before, and OK saves
// both; Alt+Down and Alt+Up drop and close the list from the keyboard; a stored serial device that
// the COM port list does not offer survives an OK.
//
// The program runs as it is shipped; xdotool clicks and types into its windows, the screen's
// pixels show the list, params.db tells what the dialog saved.

#include "tests/program/StationDesktop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace program_test;

class SettingsListOnADesktop : public StationDesktop, public ::testing::WithParamInterface<testing_support::WindowManagerKind> {
protected:
    testing_support::WindowManagerKind windowManager() const override { return GetParam(); }

    // The middle of the settings dialog's `control` (cboxBaudRate...), from the same dialog built
    // headless.
    template <class Control>
    static TPoint inSettings(Control* TfrmConfig::*control) {
        settings_test::TemporaryFolder scratch;
        auto* settings = NewObject<TfrmConfig>(nullptr, scratch.file("params.db"));
        settings->HandleNeeded();
        const TPoint at = middleInWindow(settings->*control, settings);
        settings->Free();
        return at;
    }
    // `columns` of a netconfig row, as the sqlite3 tool reads them.
    std::string stored(const std::string& columns, const std::string& name) const {
        std::string text = display.output("sqlite3 -batch '" + folder.file("params.db") + "' \"SELECT " + columns +
                                          " FROM netconfig WHERE NAME='" + name + "'\"");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
    std::string storedPort(const std::string& name) const { return stored("PORT", name); }

    // Where the baud rates' list drops, in the settings dialog's window: the screen there under
    // the closed list.
    static TRect underTheBaudRates() {
        settings_test::TemporaryFolder scratch;
        auto* settings = NewObject<TfrmConfig>(nullptr, scratch.file("params.db"));
        settings->HandleNeeded();
        RECT window{};
        GetWindowRect(settings->Handle(), &window);
        TComboBox* list = settings->cboxBaudRate;
        const TPoint below = list->ClientToScreen(TPoint(0, list->Height() + 4));
        const TRect area = Bounds(below.X - window.Left, below.Y - window.Top, list->Width(), 40);
        settings->Free();
        return area;
    }
};

TEST_P(SettingsListOnADesktop, EscapeAndReturnOnTheDroppedBaudRatesCloseTheListOnly) {
    startStation("REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('COM2',38400,'SERIAL_CONFIG');\n");
    if (HasFatalFailure())
        return;
    const TPoint list = inSettings(&TfrmConfig::cboxBaudRate);
    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "Configuration opens the settings dialog";
    click(settings, layout.localPort);
    ASSERT_TRUE(display.key("ctrl+a"));
    ASSERT_TRUE(display.type("10120"));

    // Escape closes the list without a choice (38400 stays), and only the list.
    click(settings, list);
    ASSERT_TRUE(display.key("Down Escape"));
    // Return takes the highlighted item, 57600, and closes only the list.
    click(settings, list);
    ASSERT_TRUE(display.key("Down Return"));
    EXPECT_TRUE(eventually([&] { return display.shows(settingsCaption); })) << "the dialog stays open";

    click(settings, layout.ok);
    ASSERT_TRUE(display.waitUntilGone(settingsCaption)) << "OK saves and closes the dialog";
    EXPECT_EQ(storedPort("UDP_CONFIG"), "10120") << "the edit made before the list was kept";
    EXPECT_EQ(storedPort("SERIAL_CONFIG"), "57600");
}

// The baud rates reached with Tab from the local port: Alt+Down drops the list on the screen and
// Alt+Up closes it with the rate highlighted by Down meanwhile; Alt+Down closes a dropped list as
// well. OK saves the rate chosen last.
TEST_P(SettingsListOnADesktop, AltDownAndAltUpDropAndCloseTheBaudRates) {
    startStation("REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('COM2',38400,'SERIAL_CONFIG');\n");
    if (HasFatalFailure())
        return;
    const TRect under = underTheBaudRates();
    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "Configuration opens the settings dialog";
    click(settings, layout.localPort);
    const std::optional<TRect> place = placeOf(settings);
    ASSERT_TRUE(place);
    const TRect area = under.Offset(place->Left, place->Top);
    ASSERT_TRUE(display.key("Tab Tab"));
    // The dialog paints its first showing a piece at a time, on a loaded machine for a second and
    // more, its page white until painted: a grid read then would match the dropped list, white
    // there too. The closed look is read once the page under the list shows the dialog's face.
    std::vector<COLORREF> closed;
    ASSERT_TRUE(settledPaintedGridOf(area, showsTheFace, closed))
        << "the dialog paints its page under the baud rates; it shows there " << colours(closed);

    for (const std::string closer : {"alt+Up", "alt+Down"}) {
        SCOPED_TRACE(closer);
        ASSERT_TRUE(display.key("alt+Down"));
        ASSERT_TRUE(eventually([&] { return gridOf(area) != closed; }))
            << "Alt+Down drops the list; the screen under it stays " << colours(closed);
        ASSERT_TRUE(display.key("Down " + closer));
        ASSERT_TRUE(eventually([&] { return gridOf(area) == closed; })) << closer << " closes it";
    }
    EXPECT_TRUE(eventually([&] { return display.shows(settingsCaption); })) << "the dialog stays open";
    click(settings, layout.ok);
    ASSERT_TRUE(display.waitUntilGone(settingsCaption)) << "OK saves and closes the dialog";
    EXPECT_EQ(storedPort("SERIAL_CONFIG"), "115200");
}

TEST_P(SettingsListOnADesktop, AStoredSerialDeviceThatIsNotListedIsSavedUnchanged) {
    // A pseudo-terminal, as a program that shares a receiver offers one: a device no list looks for.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string device = ::ptsname(terminal);
    startStation("REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('" + device + "',4800,'SERIAL_CONFIG');\n"
                 "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('WAVE_MAPPER',10,'SOUND_CONFIG');\n");
    if (HasFatalFailure()) {
        ::close(terminal);
        return;
    }
    const TPoint levels = inSettings(&TfrmConfig::chkSoundLevels);
    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "Configuration opens the settings dialog";
    // An unrelated box unticked, then OK.
    click(settings, levels);
    click(settings, layout.ok);
    ASSERT_TRUE(display.waitUntilGone(settingsCaption)) << "OK saves and closes the dialog";
    EXPECT_EQ(stored("IP,PORT", "SERIAL_CONFIG"), device + "|4800") << "the serial device is kept";
    EXPECT_EQ(stored("PORT", "SOUND_CONFIG"), "0") << "the unticked box was saved";
    ::close(terminal);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SettingsListOnADesktop, everyDesktop(), desktopName);

} // namespace
