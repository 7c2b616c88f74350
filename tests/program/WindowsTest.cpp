// The program's windows as a person uses them, on a private X server: the settings dialog opened
// from the main window, a port changed and kept or dropped, and a destination's filter dialog.
// The program runs as it is shipped; xdotool clicks and types into its windows.

#include "tests/program/ProgramLayout.h"
#include "tests/program/ProgramSupport.h"
#include "tests/program/XDisplay.h"
#include "tests/support/BoundedCommand.h"

#include "tests/support/DesktopFixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>

namespace {

using namespace program_test;


// Each test gets a private X server, a folder and a running program of its own. SetUp writes
// params.db with a UDP input on inputPort and one active destination, the test's own socket,
// before the program starts, and keeps the main window's id for later clicks. Tests click at
// points taken from Layout and find windows by their exact caption. They judge the outcome by
// which windows show, by what sqlite3 reads from params.db and by whether a sentence sent to the
// input reaches the destination socket.
class ProgramWindows : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(XDisplay::available())
            << "Xvfb or xdotool is not installed: the project's dependency list carries both";
        layout = programLayout();
        ASSERT_TRUE(display.start()) << "the private X server did not start";
        inputPort = nettest::stationPort();
        // The two ports must differ: with equal ones, a test that types otherPort could not tell a
        // kept edit from a dropped one.
        do
            otherPort = nettest::stationPort();
        while (otherPort == inputPort);
        settings_test::runSqliteTool(
            folder.file("params.db"),
            settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n" +
                "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(inputPort) +
                ",'UDP_CONFIG');\n" + "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
                std::to_string(destination.port()) + ",1,'local',0);\n");
        // Created only once the display runs and params.db is written; a failed ASSERT above
        // leaves it null, and TearDown, which GoogleTest still calls then, checks for that.
        program = std::make_unique<Program>(folder);
        program->start(display.name());
        mainWindow = display.waitForWindow(mainCaption);
        ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    }
    void TearDown() override {
        // A generous limit: the program on an X server, with the sanitizers' exit checks, on a
        // machine busy with other tests.
        if (program) {
            EXPECT_EQ(program->stopWith(SIGTERM, readyWithinMs), 0);
        }
        // The program ends here while the X server and the folder, both members, still exist.
        program.reset();
        DesktopFixture::TearDown();
    }

    // The Configuration button pressed: the settings dialog's window, or "" when none shows.
    std::string openSettings() {
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(display.click(mainWindow, layout.configuration.X, layout.configuration.Y));
        return display.waitForWindow(settingsCaption);
    }
    // The local UDP port edit emptied and `port` typed in.
    void typeLocalPort(const std::string& settings, const std::string& port) {
        ASSERT_TRUE(display.click(settings, layout.localPort.X, layout.localPort.Y));
        // End puts the cursor behind the last digit, and eight BackSpaces are more than the five
        // digits of the longest port, 65535. The leading space of each repeated key separates it
        // from the one before.
        ASSERT_TRUE(display.key("End" + repeated("BackSpace", 8)));
        ASSERT_TRUE(display.type(port));
    }
    static std::string repeated(const std::string& key, int count) {
        std::string keys;
        for (int i = 0; i < count; ++i)
            keys += " " + key;
        return keys;
    }
    // One row of the sqlite3 tool's answer to `sql` on params.db.
    std::string stored(const std::string& sql) {
        // The statement stands between double quotes, so `sql` may hold single quotes, as in
        // 'UDP_CONFIG', but no double quotes.
        const std::string command = "sqlite3 -batch '" + folder.file("params.db") + "' \"" + sql + "\"";
        // The output keeps the tool's line end, which is why callers compare with the port plus
        // "\n".
        return testing_support::runBounded(command, {}, testing_support::mustHappenWithin).output;
    }
    std::string storedUdpPort() { return stored("SELECT PORT FROM netconfig WHERE NAME='UDP_CONFIG'"); }

    static constexpr const char* mainCaption = "AIS Quaymor 1.5.1";
    static constexpr const char* settingsCaption = "AIS Quaymor Configuration";

    Layout layout;
    XDisplay display;
    settings_test::TemporaryFolder folder;
    UdpSocket destination;
    std::uint16_t inputPort = 0;
    std::uint16_t otherPort = 0;
    std::unique_ptr<Program> program;
    std::string mainWindow;
};

TEST_F(ProgramWindows, OkKeepsTheNewUdpPortAndTheNextStartListensThere) {
    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "Configuration opens a window captioned \"" << settingsCaption << "\"";

    typeLocalPort(settings, std::to_string(otherPort));
    ASSERT_TRUE(display.click(settings, layout.ok.X, layout.ok.Y));
    // The database is read only after the dialog has gone, so that the check does not run ahead of
    // the OK click.
    ASSERT_TRUE(display.waitUntilGone(settingsCaption));
    EXPECT_EQ(storedUdpPort(), std::to_string(otherPort) + "\n");

    ASSERT_TRUE(display.click(mainWindow, layout.start.X, layout.start.Y));
    UdpSocket sender;
    const std::string sentence = withChecksum("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0") + "\r\n";
    // Sent to otherPort, so it arrives only if the program listens on the newly typed port.
    EXPECT_EQ(sendUntilForwarded(sender, otherPort, sentence, destination), sentence);
}

TEST_F(ProgramWindows, EscapeClosesTheSettingsAndChangesNothing) {
    // The whole database as text, taken before the dialog opens, so a change to any table shows in
    // the comparison.
    const std::string before = stored(".dump");
    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty());
    typeLocalPort(settings, std::to_string(otherPort));
    ASSERT_TRUE(display.key("Escape"));
    ASSERT_TRUE(display.waitUntilGone(settingsCaption));
    EXPECT_EQ(stored(".dump"), before);
    EXPECT_EQ(storedUdpPort(), std::to_string(inputPort) + "\n");
}

TEST_F(ProgramWindows, AFilterButtonOpensTheFilterDialogOnItsRow) {
    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty());
    ASSERT_TRUE(display.click(settings, layout.outputTab.X, layout.outputTab.Y));
    ASSERT_TRUE(display.click(settings, layout.filterRow3.X, layout.filterRow3.Y));
    const std::string filter = display.waitForWindow("Output filter for destination 3");
    ASSERT_FALSE(filter.empty()) << "the row's button opens the filter dialog on row 3";

    // The filter dialog has to be gone before the Escape below, which names no window and goes to
    // whichever has the focus.
    ASSERT_TRUE(display.click(filter, layout.filterCancel.X, layout.filterCancel.Y));
    EXPECT_TRUE(display.waitUntilGone("Output filter for destination 3"));
    EXPECT_FALSE(display.waitForWindow(settingsCaption).empty()) << "the settings stay open";
    ASSERT_TRUE(display.key("Escape"));
    EXPECT_TRUE(display.waitUntilGone(settingsCaption));
}

} // namespace
