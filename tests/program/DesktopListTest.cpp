// A dropped-down list of the settings dialog on a desktop, as an operator meets it, on a private X
// server with a window manager (openbox) and without one: Escape and Return on the dropped baud
// rates close the list only, the dialog stays open with the edit made before, and OK saves both.
//
// The program runs as it is shipped; xdotool clicks and types into its windows, params.db tells
// what the dialog saved.

#include "tests/program/StationDesktop.h"

#include <gtest/gtest.h>

namespace {

using namespace program_test;

class SettingsListOnADesktop : public StationDesktop, public ::testing::WithParamInterface<bool> {
protected:
    bool withWindowManager() const override { return GetParam(); }

    // The baud-rate list's middle in the settings dialog, from the same dialog built headless.
    static TPoint baudRates() {
        settings_test::TemporaryFolder scratch;
        auto* settings = NewObject<TfrmConfig>(nullptr, scratch.file("params.db"));
        settings->HandleNeeded();
        const TPoint at = middleInWindow(settings->cboxBaudRate, settings);
        settings->Free();
        return at;
    }
    // The PORT of a netconfig row, as the sqlite3 tool reads it.
    std::string storedPort(const std::string& name) const {
        std::string text = display.output("sqlite3 -batch '" + folder.file("params.db") +
                                          "' \"SELECT PORT FROM netconfig WHERE NAME='" + name + "'\"");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
};

TEST_P(SettingsListOnADesktop, EscapeAndReturnOnTheDroppedBaudRatesCloseTheListOnly) {
    startStation("REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('COM2',38400,'SERIAL_CONFIG');\n");
    if (HasFatalFailure())
        return;
    const TPoint list = baudRates();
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
    EXPECT_TRUE(display.shows(settingsCaption)) << "the dialog stays open";

    click(settings, layout.ok);
    ASSERT_TRUE(display.waitUntilGone(settingsCaption)) << "OK saves and closes the dialog";
    EXPECT_EQ(storedPort("UDP_CONFIG"), "10120") << "the edit made before the list was kept";
    EXPECT_EQ(storedPort("SERIAL_CONFIG"), "57600");
}

INSTANTIATE_TEST_SUITE_P(Desktops, SettingsListOnADesktop, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
                         });

} // namespace
