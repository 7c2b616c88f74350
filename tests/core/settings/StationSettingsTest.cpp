/*
 * These tests run TfrmMain's loadSettings against real params.db files and check what each load
 * leaves in the form and which message boxes it raises. A test prepares the file with the sqlite3
 * command-line tool or plain file calls, loads, then compares the public fields with the rows it
 * wrote. Several tests load twice or change the file between loads, because the outcome also
 * depends on earlier loads: a failure is reported once until a load succeeds, and some values
 * survive a missing row. The shown messages form a list shared by the whole process, and taking
 * them empties it, so each check sees only what came since the last take.
 */
#include "TestFiles.h"

#include "core/database.h"
#include "core/main.h"
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using settings_test::allTables;
using settings_test::runSqliteTool;
using settings_test::TemporaryFolder;

namespace {

// The message for a params.db at `path` that cannot be opened: the file and the C library's words
// for the system's error.
std::string notAccessible(const std::string& path, int error) {
    return "Configuration file <params.db> not accessible: " + path + ": " + std::strerror(error);
}

class StationSettingsTest : public ::testing::Test {
protected:
    // Messages that an earlier test left untaken would otherwise turn up in this test's exact
    // comparisons.
    void SetUp() override { vcl::takeShownMessages(); }

    // A params.db with the three tables and the given rows.
    void writeSettings(const std::string& rows) { runSqliteTool(frm.paramsPath, allTables() + rows); }

    // The values go into the SQL text as they are, so a name or ip with a single quote would break
    // the script. For MODE_CONFIG the port column carries the number of the input mode, and the ip
    // stays empty.
    static std::string netconfig(const std::string& name, const std::string& ip, int port) {
        return "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('" + name + "','" + ip + "'," +
               std::to_string(port) + ");\n";
    }
    // DESC stays NULL here. NAME is UNIQUE in misc, so a name given twice in one script makes the
    // sqlite3 tool fail, and with it the test.
    static std::string miscValue(const std::string& name, long long value) {
        return "INSERT INTO misc (NAME,VALUE) VALUES ('" + name + "'," + std::to_string(value) + ");\n";
    }
    // This is the counterpart for keys kept as text: VALUE stays NULL. Only the text is escaped,
    // which lets a value such as pa'ss reach the table unchanged.
    static std::string miscText(const std::string& name, const std::string& text) {
        return "INSERT INTO misc ([NAME],[DESC]) VALUES ('" + name + "','" + escapeSqlQuotes(text) + "');\n";
    }

    // Must stay declared before frm: members are built in order, and frm's initializer needs the
    // folder's path. They are destroyed in reverse, so the form is gone before the folder is
    // deleted.
    TemporaryFolder folder;
    TfrmMain frm{folder.path()};
};

// SQLite keeps the text of each CREATE TABLE statement, so comparing these strings checks column
// order, types, defaults and even spacing, not just the table names.
std::vector<std::string> schemaOf(const std::string& path) {
    Database database(path, nullptr);
    Query query(database);
    std::vector<std::string> statements;
    // In a new file the rowid order is the order of creation, so the caller's expected list must
    // name users, misc and netconfig in that order.
    query.get_result("SELECT sql FROM sqlite_master WHERE type='table' ORDER BY rowid");
    while (query.next_row())
        statements.push_back(query.get_text("sql"));
    query.close_result();
    return statements;
}

} // namespace

TEST_F(StationSettingsTest, PathIsBesideTheProgram) {
    // folder.path() already ends in a slash, so the file name is simply appended.
    EXPECT_EQ(frm.paramsPath, folder.path() + "params.db");
    TfrmMain installed;
    EXPECT_EQ(installed.paramsPath, installed.programFolder + "params.db");
    EXPECT_TRUE(std::filesystem::is_directory(installed.programFolder));
}

TEST_F(StationSettingsTest, FirstRunCreatesTheThreeTablesAndKeepsDefaults) {
    // No params.db exists yet in the fresh folder, so this load has to create it.
    frm.loadSettings();

    EXPECT_EQ(schemaOf(frm.paramsPath),
              (std::vector<std::string>{settings_test::usersTable(), settings_test::miscTable(),
                                        settings_test::netconfigTable()}));
    Database database(frm.paramsPath, nullptr);
    Query query(database);
    // The three counts are added into one number. Counts are never negative, so a total of 0
    // proves that each table is empty and that no default rows were written.
    query.get_result("SELECT (SELECT count(*) FROM users) + (SELECT count(*) FROM misc) + "
                     "(SELECT count(*) FROM netconfig) AS total");
    query.next_row();
    EXPECT_EQ(query.get_int("total"), 0);
    query.close_result();

    // With a newly made file nothing is read back, so from here on the values are those the form
    // was constructed with.
    EXPECT_EQ(frm.inputMode, TfrmMain::modeTcpClient);
    EXPECT_EQ(frm.port, 4001u);
    EXPECT_FALSE(frm.host.empty());
    EXPECT_EQ(frm.httpAddress, "0.0.0.0");
    EXPECT_EQ(frm.httpPort, 7080);
    EXPECT_EQ(frm.vesselExpiry, 60u);
    EXPECT_EQ(frm.exportInterval, 300u);
    EXPECT_TRUE(frm.mayClose);
    EXPECT_TRUE(frm.vdmOnly);
    EXPECT_TRUE(frm.channelC);
    EXPECT_EQ(frm.stationLatitude, 54000000);
    EXPECT_EQ(frm.stationLongitude, 108000000);
    EXPECT_FALSE(frm.stationPositionKnown);
    EXPECT_EQ(frm.connectTimeout, 5);
    EXPECT_EQ(frm.idleTimeout, 300);
    EXPECT_EQ(frm.reconnectDelay, 5);
    EXPECT_EQ(frm.Height(), 500);
    EXPECT_TRUE(vcl::takeShownMessages().empty());

    // The second load finds the file and reads its (empty) tables: keys read without a row test
    // fall to 0, the others keep their values.
    frm.loadSettings();
    EXPECT_EQ(frm.inputMode, 0);
    EXPECT_EQ(frm.httpPort, 7080);
    EXPECT_TRUE(frm.mayClose);
}

TEST_F(StationSettingsTest, InaccessibleFileIsReportedOncePerFailure) {
    TemporaryFolder other;
    // The folder "gone" is never made at this point, so the file can be neither opened nor created
    // and the system error is ENOENT.
    TfrmMain station(other.path() + "gone/");

    // Closing the message box re-activates the window, which loads again: no second box.
    station.loadSettings();
    station.loadSettings();
    // Two failed loads give one message. The take also empties the list, so the comparison at the
    // end of the test sees only the later failure.
    EXPECT_EQ(vcl::takeShownMessages(), (std::vector<std::string>{notAccessible(station.paramsPath, ENOENT)}));
    EXPECT_EQ(station.inputMode, TfrmMain::modeTcpClient);
    EXPECT_EQ(station.port, 4001u);

    // With the folder in place the load succeeds and creates the file. That success ends the first
    // failure, so removing the folder again counts as a new one and is reported once more.
    std::filesystem::create_directory(other.path() + "gone");
    station.loadSettings();
    EXPECT_TRUE(std::filesystem::exists(station.paramsPath));
    std::filesystem::remove_all(other.path() + "gone");
    station.loadSettings();
    EXPECT_EQ(vcl::takeShownMessages(), (std::vector<std::string>{notAccessible(station.paramsPath, ENOENT)}));
}

TEST_F(StationSettingsTest, FileThatCannotBeOpenedIsReportedAndTheSettingsStay) {
    // A good load first puts values other than the defaults into the form. Without it, "kept" and
    // "reset to the default" would look the same below.
    writeSettings(netconfig("MODE_CONFIG", "", 2) + netconfig("UDP_CONFIG", "0.0.0.0", 10110) +
                  miscValue("AUTO_CONNECT", 1) + miscText("SITE_NAME", "North Pier") + miscValue("ENABLE_FTP", 1) +
                  miscText("FTP_HOST", "ftp.example") + miscText("FTP_USER", "station"));
    frm.loadSettings();
    ASSERT_EQ(frm.inputMode, TfrmMain::modeUdp);

    // A params.db that SQLite cannot open at all (here a folder of that name, which the sqlite3
    // tool refuses too).
    std::filesystem::remove(frm.paramsPath);
    // A folder under the file's name exists but cannot be opened as a file, which gives EISDIR
    // instead of ENOENT.
    std::filesystem::create_directory(frm.paramsPath);
    // This checks the premise of the test: the tool has to fail on the same path, shown by a
    // non-zero exit status.
    ASSERT_NE(std::system(("sqlite3 '" + frm.paramsPath + "' 'SELECT 1' 2>/dev/null").c_str()), 0);
    frm.loadSettings();
    frm.loadSettings();
    EXPECT_EQ(vcl::takeShownMessages(), (std::vector<std::string>{notAccessible(frm.paramsPath, EISDIR)}));
    // A failed load must leave both views alone: the form's own fields and the settings it has
    // published.
    for (const auto* settings : {static_cast<const TStationSettings*>(&frm), frm.publishedSettings().get()}) {
        EXPECT_EQ(settings->inputMode, TfrmMain::modeUdp);
        EXPECT_EQ(settings->port, 10110u);
        EXPECT_EQ(settings->host, "0.0.0.0");
        EXPECT_TRUE(settings->autoConnect);
        EXPECT_EQ(settings->siteName, "North Pier");
        EXPECT_TRUE(settings->ftpEnabled);
        EXPECT_EQ(settings->ftpHost, "ftp.example");
        EXPECT_EQ(settings->ftpUser, "station");
    }
}

TEST_F(StationSettingsTest, EmptyFileOfAnInterruptedFirstStartIsANewFile) {
    // The file exists from the first start's opening on; its tables come after.
    std::ofstream(frm.paramsPath, std::ios::binary).close();
    // The size is checked because zero bytes is what sets this case apart from a damaged file,
    // which is reported.
    ASSERT_EQ(std::filesystem::file_size(frm.paramsPath), 0u);
    frm.loadSettings();
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(frm.inputMode, TfrmMain::modeTcpClient);
    EXPECT_EQ(frm.port, 4001u);

    // The sqlite3 tool finds the three tables, empty.
    std::string tables;
    // A separate program reads the file, so the check does not lean on the station's own database
    // code. If the pipe cannot be opened, tables stays empty and the comparison below fails.
    if (FILE* pipe = ::popen(("sqlite3 -batch '" + frm.paramsPath +
                              "' \"SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid;"
                              " SELECT count(*) FROM users, misc, netconfig;\"")
                                 .c_str(),
                             "r")) {
        char buffer[256];
        // Output may arrive in pieces or exceed the buffer, so each piece is appended with its
        // length until fread returns 0.
        while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            tables.append(buffer, read);
        ::pclose(pipe);
    }
    EXPECT_EQ(tables, "users\nmisc\nnetconfig\n0\n");

    // From now on it is read as any settings file, without a report.
    frm.loadSettings();
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    // The tables now exist but have no MODE_CONFIG row, so the mode drops from TCP client to 0.
    // This shows that the load took the reading path and not the creating one.
    EXPECT_EQ(frm.inputMode, 0);
}

TEST_F(StationSettingsTest, FileThatIsNotADatabaseIsReportedAndTheSettingsStay) {
    {
        // The inner block closes the stream, so all 4096 bytes are on disk before the load.
        std::ofstream garbage(frm.paramsPath, std::ios::binary);
        garbage << std::string(4096, '\x5a');
    }
    // These differ from the defaults on purpose. A load of empty tables would clear autoConnect
    // and siteName, so their survival shows that the load stopped before it assigned any of them.
    frm.autoConnect = true;
    frm.vdmOnly = false;
    frm.httpPort = 1234;
    frm.siteName = "old";
    frm.loadSettings();
    // The reason is SQLite's own text for a file without its header.
    EXPECT_EQ(vcl::takeShownMessages(),
              (std::vector<std::string>{"Configuration file <" + frm.paramsPath +
                                        "> not usable: file is not a database. The station keeps its current "
                                        "settings."}));
    EXPECT_EQ(frm.inputMode, TfrmMain::modeTcpClient);
    EXPECT_EQ(frm.port, 4001u);
    EXPECT_TRUE(frm.autoConnect);
    EXPECT_TRUE(frm.mayClose);
    EXPECT_FALSE(frm.vdmOnly);
    EXPECT_EQ(frm.httpPort, 1234);
    EXPECT_EQ(frm.siteName, "old");
}

TEST_F(StationSettingsTest, ReadsEveryKey) {
    // Mode 4 selects TCP_SERVER_CONFIG. The TCP_CONFIG row is there as a decoy: its host and port
    // 5631 must not show up in the results.
    writeSettings(netconfig("MODE_CONFIG", "", 4) + netconfig("TCP_SERVER_CONFIG", "10.0.0.5", 10110) +
                  netconfig("TCP_CONFIG", "remote.example", 5631) + netconfig("HTTP_CONFIG", "127.0.0.1", 8080) +
                  miscValue("CLOSE_TO_TRAY", 1) + miscValue("START_DOWN", 1) + miscValue("AUTO_CONNECT", 7) +
                  miscValue("SHOW_HINT", 1) + miscValue("VDM_ONLY", 0) + miscValue("CHANNEL_C", 0) +
                  miscValue("HTTP_ENABLED", 1) + miscValue("HTTP_ONLY_LOCALHOST", 1) +
                  miscValue("PURGE_SNAPSHOT", 5) + miscValue("USE_KMZ", 1) + miscValue("EXPORT_KML", 1) +
                  miscValue("EXPORT_KML_INTERVAL", 10) + miscValue("SHOW_VESSELS_NAME", 1) +
                  miscValue("STATION_LAT", -27000000) + miscValue("STATION_LON", 91234567) +
                  miscText("SITE_NAME", "A&B <\"Quay's\">") + miscValue("ENABLE_FTP", 1) +
                  miscText("FTP_HOST", "ftp.example") + miscText("FTP_PORT", " +21x") +
                  miscText("FTP_USER", "user") + miscText("FTP_PASS", "pa'ss") + miscText("FTP_RDIR", "/kml"));
    frm.loadSettings();

    EXPECT_EQ(frm.inputMode, TfrmMain::modeTcpServer);
    EXPECT_EQ(frm.host, "10.0.0.5");
    EXPECT_EQ(frm.port, 10110u);
    // The field is the reverse of its key: CLOSE_TO_TRAY 1 means that the window may not close.
    EXPECT_FALSE(frm.mayClose);
    EXPECT_TRUE(frm.startMinimised);
    // The stored value is 7, so any check for exactly 1 would fail here; non-zero counts as true.
    EXPECT_TRUE(frm.autoConnect);
    EXPECT_TRUE(frm.showHint);
    EXPECT_FALSE(frm.vdmOnly);
    EXPECT_FALSE(frm.channelC);
    EXPECT_EQ(frm.httpAddress, "127.0.0.1");
    EXPECT_EQ(frm.httpPort, 8080);
    EXPECT_TRUE(frm.httpEnabled);
    EXPECT_TRUE(frm.httpOnlyLocalhost);
    // The row holds 5 and the field is 60 times that, 300. The export interval is scaled the same
    // way, from 10 to 600.
    EXPECT_EQ(frm.vesselExpiry, 300u);
    EXPECT_TRUE(frm.useKmz);
    EXPECT_TRUE(frm.exportEnabled);
    EXPECT_EQ(frm.exportInterval, 600u);
    EXPECT_TRUE(frm.vesselNames);
    EXPECT_EQ(frm.stationLatitude, -27000000);
    EXPECT_EQ(frm.stationLongitude, 91234567);
    EXPECT_TRUE(frm.stationPositionKnown);
    // The site name is held with its markup characters already escaped, while the file keeps the
    // plain text. Code that writes it into XML must not escape it a second time.
    EXPECT_EQ(frm.siteName, "A&amp;B &lt;&quot;Quay&apos;s&quot;&gt;");
    EXPECT_TRUE(frm.ftpEnabled);
    EXPECT_EQ(frm.ftpHost, "ftp.example");
    // The text " +21x" gives 21: the leading blank and the plus sign are accepted, and reading
    // stops at the x.
    EXPECT_EQ(frm.ftpPort, 21);
    EXPECT_EQ(frm.ftpUser, "user");
    // Unlike the site name, the password keeps its quote as it is.
    EXPECT_EQ(frm.ftpPassword, "pa'ss");
    EXPECT_EQ(frm.ftpRemoteFolder, "/kml");
    EXPECT_TRUE(vcl::takeShownMessages().empty());
}

TEST_F(StationSettingsTest, MissingRowsClearSomeKeysAndKeepOthers) {
    writeSettings(netconfig("MODE_CONFIG", "", 1) + netconfig("TCP_CONFIG", "host.example", 4002));
    // Each field is set away from the value a missing row would give, so the two groups below can
    // be told apart: the first is overwritten, the second stays.
    frm.autoConnect = frm.startMinimised = frm.showHint = frm.ftpEnabled = true;
    frm.mayClose = false;
    frm.siteName = frm.ftpHost = frm.ftpUser = frm.ftpPassword = frm.ftpRemoteFolder = "old";
    frm.ftpPort = 99;
    frm.vdmOnly = frm.channelC = false;
    frm.httpEnabled = frm.httpOnlyLocalhost = frm.useKmz = frm.exportEnabled = frm.vesselNames = true;
    frm.httpAddress = "1.2.3.4";
    frm.httpPort = 81;
    frm.vesselExpiry = 1;
    frm.exportInterval = 2;
    frm.stationLatitude = 100;
    frm.loadSettings();

    EXPECT_FALSE(frm.autoConnect);
    EXPECT_FALSE(frm.startMinimised);
    EXPECT_FALSE(frm.showHint);
    // A missing CLOSE_TO_TRAY row reads as 0, and the reversed field therefore becomes true.
    EXPECT_TRUE(frm.mayClose);
    EXPECT_FALSE(frm.ftpEnabled);
    EXPECT_EQ(frm.siteName, "");
    EXPECT_EQ(frm.ftpHost, "");
    EXPECT_EQ(frm.ftpUser, "");
    EXPECT_EQ(frm.ftpPassword, "");
    EXPECT_EQ(frm.ftpRemoteFolder, "");
    EXPECT_EQ(frm.ftpPort, 0);

    EXPECT_FALSE(frm.vdmOnly);
    EXPECT_FALSE(frm.channelC);
    EXPECT_TRUE(frm.httpEnabled);
    EXPECT_TRUE(frm.httpOnlyLocalhost);
    EXPECT_TRUE(frm.useKmz);
    EXPECT_TRUE(frm.exportEnabled);
    EXPECT_TRUE(frm.vesselNames);
    EXPECT_EQ(frm.httpAddress, "1.2.3.4");
    EXPECT_EQ(frm.httpPort, 81);
    EXPECT_EQ(frm.vesselExpiry, 1u);
    EXPECT_EQ(frm.exportInterval, 2u);
    EXPECT_EQ(frm.stationLatitude, 100);
    // Setting stationLatitude directly does not count; only a coordinate row read from the file
    // makes the position known.
    EXPECT_FALSE(frm.stationPositionKnown);
}

TEST_F(StationSettingsTest, OneCoordinateMakesThePositionKnown) {
    writeSettings(miscValue("STATION_LON", -600000));
    frm.loadSettings();
    EXPECT_TRUE(frm.stationPositionKnown);
    // Latitude has no row and keeps its default, although the position as a whole now counts as
    // known.
    EXPECT_EQ(frm.stationLatitude, 54000000);
    EXPECT_EQ(frm.stationLongitude, -600000);

    // Deleting the row later does not make the position unknown again.
    runSqliteTool(frm.paramsPath, "DELETE FROM misc;");
    frm.loadSettings();
    EXPECT_TRUE(frm.stationPositionKnown);
    EXPECT_EQ(frm.stationLongitude, -600000);
}

TEST_F(StationSettingsTest, FtpPortIsTheLeadingDecimalNumberAndNotWrapped) {
    // A number outside 0 to 65535 is refused with a message and gives 0. Cut to 16 bits, 70000
    // would have become 4464 instead. Text with no leading number, such as "ftp21" or "+", also
    // gives 0 but without a message. The last entry is too large even for 64 bits and must still
    // be refused.
    const struct {
        const char* text;
        std::uint16_t port;
        bool refused;
    } cases[] = {{" +21x", 21, false}, {"70000", 0, true},  {"\t 8021ftp", 8021, false}, {"-1", 0, true},
                 {"ftp21", 0, false},  {"", 0, false},       {"+", 0, false},             {"65535", 65535, false},
                 {"99999999999999999999", 0, true}};
    for (const auto& c : cases) {
        // Each case gets its own folder and station, since the script creates the tables and would
        // fail on a file that has them.
        TemporaryFolder caseFolder;
        TfrmMain station(caseFolder.path());
        runSqliteTool(station.paramsPath, allTables() + miscText("FTP_PORT", c.text));
        station.loadSettings();
        EXPECT_EQ(station.ftpPort, c.port) << "FTP_PORT \"" << c.text << "\"";
        const std::vector<std::string> shown = vcl::takeShownMessages();
        if (c.refused) {
            // This has to be an ASSERT, because shown[0] is read next and an empty list has no
            // such element.
            ASSERT_EQ(shown.size(), 1u) << c.text;
            EXPECT_NE(shown[0].find("misc FTP_PORT: DESC '" + std::string(c.text) +
                                    "' is not a whole number from 0 to 65535"),
                      std::string::npos)
                << shown[0];
        } else {
            EXPECT_TRUE(shown.empty()) << c.text;
        }
    }
}

TEST_F(StationSettingsTest, OnlyTheSelectedModeRowIsRead) {
    const std::string rows = netconfig("TCP_CONFIG", "tcp.example", 5000) + netconfig("UDP_CONFIG", "0.0.0.0", 10110) +
                             netconfig("SERIAL_CONFIG", "/dev/ttyUSB0", 38400) +
                             netconfig("TCP_SERVER_CONFIG", "127.0.0.1", 2000);
    writeSettings(rows + netconfig("MODE_CONFIG", "", 2));
    frm.loadSettings();
    EXPECT_EQ(frm.inputMode, TfrmMain::modeUdp);
    EXPECT_EQ(frm.host, "0.0.0.0");
    EXPECT_EQ(frm.port, 10110u);
    // The SERIAL_CONFIG row with 38400 is in the file but not selected, so the baud rate stays
    // untouched.
    EXPECT_EQ(frm.baudRate, 0);

    runSqliteTool(frm.paramsPath, "UPDATE netconfig SET PORT=3 WHERE NAME='MODE_CONFIG';");
    frm.loadSettings();
    EXPECT_EQ(frm.inputMode, TfrmMain::modeSerial);
    EXPECT_EQ(frm.host, "/dev/ttyUSB0");
    // For serial input the PORT column holds the baud rate.
    EXPECT_EQ(frm.baudRate, 38400);
    EXPECT_EQ(frm.port, 10110u); // the serial row has no port of its own

    // An unknown mode is refused (not taken as a mode that selects nothing): the serial input
    // stays, and its row is read as before.
    runSqliteTool(frm.paramsPath, "UPDATE netconfig SET PORT=9 WHERE NAME='MODE_CONFIG';");
    frm.loadSettings();
    EXPECT_EQ(frm.inputMode, TfrmMain::modeSerial);
    EXPECT_EQ(frm.host, "/dev/ttyUSB0");
}

TEST_F(StationSettingsTest, SelectedModeWithoutRowGivesEmptyEndpoint) {
    writeSettings(netconfig("MODE_CONFIG", "", 2) + netconfig("TCP_CONFIG", "tcp.example", 5000));
    frm.loadSettings();
    EXPECT_EQ(frm.inputMode, TfrmMain::modeUdp);
    // The missing UDP_CONFIG row yields an empty endpoint. Neither the default port 4001 nor the
    // TCP row's values step in.
    EXPECT_EQ(frm.host, "");
    EXPECT_EQ(frm.port, 0u);
}

TEST_F(StationSettingsTest, LongHostTextIsCutAtACharacterBoundary) {
    const std::string longHost = std::string(298, 'h') + "\xc3\xa9" + "tail"; // "é" straddles 299
    writeSettings(netconfig("MODE_CONFIG", "", 1) + netconfig("TCP_CONFIG", longHost, 1));
    frm.loadSettings();
    // The two-byte character takes bytes 299 and 300. A plain cut after 299 bytes would keep half
    // of it, so the whole character is dropped and 298 bytes remain.
    EXPECT_EQ(frm.host, std::string(298, 'h'));
}

TEST_F(StationSettingsTest, SoundModeFindsTheDeviceAndItsChannel) {
    const std::string longName(40, 'L');
    // A fixed list replaces the machine's real sound devices, so the result does not depend on the
    // hardware.
    frm.waveInputDeviceNames = [&] {
        return std::vector<std::string>{"Built-in Microphone", "USB Audio CODEC", longName};
    };
    writeSettings(netconfig("MODE_CONFIG", "", 5) + netconfig("SOUND_CONFIG", "USB Audio CODEC", 12));
    frm.loadSettings();
    // In sound mode port holds the device's index in the list, counted from 0, so the second name
    // gives 1. The stored PORT 12 is split: 10 turns the level display on and the remaining 2 is
    // the channel.
    EXPECT_EQ(frm.port, 1u);
    EXPECT_EQ(frm.host, "USB Audio CODEC");
    EXPECT_EQ(frm.soundChannel, 2);
    EXPECT_TRUE(frm.soundLevelsShown);
    EXPECT_TRUE(frm.grpSoundDebug->Visible());
    // The window is 75 higher while the level group is visible, and returns to 500 once a later
    // load hides it.
    EXPECT_EQ(frm.Height(), 575);

    // The device list holds at most 31 characters of a name, so a longer stored name never
    // matches: the default device (-1) is used.
    runSqliteTool(frm.paramsPath, "UPDATE netconfig SET IP='" + longName + "', PORT=1 WHERE NAME='SOUND_CONFIG';");
    frm.loadSettings();
    // The field is unsigned, so device -1 appears as 0xFFFFFFFF.
    EXPECT_EQ(frm.port, 0xFFFFFFFFu);
    EXPECT_EQ(frm.soundChannel, 1);
    EXPECT_FALSE(frm.soundLevelsShown);
    EXPECT_FALSE(frm.grpSoundDebug->Visible());
    EXPECT_EQ(frm.Height(), 500);

    runSqliteTool(frm.paramsPath, "UPDATE netconfig SET IP='WAVE_MAPPER', PORT=0 WHERE NAME='SOUND_CONFIG';");
    frm.loadSettings();
    // WAVE_MAPPER is not in the list either, so it ends at the default device as well, while host
    // keeps the stored name.
    EXPECT_EQ(frm.port, 0xFFFFFFFFu);
    EXPECT_EQ(frm.host, "WAVE_MAPPER");
    EXPECT_EQ(frm.soundChannel, 0);
}
