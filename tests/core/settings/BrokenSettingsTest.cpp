// Settings files that cannot serve as they are: files that are not SQLite databases, damaged
// ones, ones without the tables, one locked by another program, and rows whose numbers are not
// what their keys take. Each is told to the operator, naming the file and the reason or the row,
// and the station keeps the settings it had rather than switching its input off in silence.

#include "TestFiles.h"

#include "core/database.h"
#include "core/main.h"
#include "platform/rtl/Clock.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/ReadCountingClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using settings_test::allTables;
using settings_test::runSqliteTool;
using settings_test::TemporaryFolder;

namespace {

// The sqlite3 tool's output for `sql` on `database` (a peer's view of the file).
std::string sqliteToolOutput(const std::string& database, const std::string& sql) {
    const std::string command = "sqlite3 -batch '" + database + "' \"" + sql + "\" 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, read);
        ::pclose(pipe);
    }
    return output;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class BrokenSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { vcl::takeShownMessages(); }

    std::string notUsable(const std::string& reason) const {
        return "Configuration file <" + frm.paramsPath + "> not usable: " + reason +
               ". The station keeps its current settings.";
    }
    std::string valuesNotUsed(const std::string& line) const {
        return "Configuration file <" + frm.paramsPath + ">: these values are not used:\r\n" + line;
    }

    TemporaryFolder folder;
    TfrmMain frm{folder.path()};
};

TEST_F(BrokenSettingsTest, FilesThatAreNotSettingsDatabasesAreNamedWithTheReason) {
    // A station that runs UDP on 10110 keeps it whatever the broken file holds.
    const std::string good = allTables() + "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',2);"
                                           "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('UDP_CONFIG','0.0.0.0',10110);"
                                           "INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);";
    runSqliteTool(frm.paramsPath, good);

    struct Case {
        const char* name;
        std::string content;
        const char* reason; // SQLite's text for the file, or the tables missing
    };
    const Case cases[] = {
        {"text file", "MODE_CONFIG=2\nUDP_CONFIG=0.0.0.0:10110\n", "file is not a database"},
        {"random bytes", std::string(8192, '\x5a'), "file is not a database"},
    };
    for (const Case& c : cases) {
        // Each failure is shown once; the good file in between clears it.
        frm.loadSettings();
        writeBytes(frm.paramsPath, c.content);
        frm.loadSettings();
        EXPECT_EQ(vcl::takeShownMessages(), (std::vector<std::string>{notUsable(c.reason)})) << c.name;
        EXPECT_EQ(frm.inputMode, TfrmMain::modeUdp) << c.name;
        EXPECT_EQ(frm.port, 10110u) << c.name;
        EXPECT_TRUE(frm.autoConnect) << c.name;
        std::remove(frm.paramsPath.c_str());
        runSqliteTool(frm.paramsPath, good);
    }
}

TEST_F(BrokenSettingsTest, FileWithoutSomeTablesNamesThem) {
    runSqliteTool(frm.paramsPath, "CREATE TABLE [NetConfig] ([IP] VARCHAR(200) NULL,[PORT] INTEGER NOT NULL,"
                                  "[NAME] VARCHAR(20) UNIQUE NOT NULL);"
                                  "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',2);");
    frm.loadSettings();
    // Table names are matched as SQLite matches them, without regard to case.
    EXPECT_EQ(vcl::takeShownMessages(), (std::vector<std::string>{notUsable("it has no table users, misc")}));
    EXPECT_EQ(frm.inputMode, TfrmMain::modeTcpClient);

    // The same failure is not shown again by the next activation; a good file clears it, and the
    // next failure is shown again.
    frm.loadSettings();
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    std::remove(frm.paramsPath.c_str());
    runSqliteTool(frm.paramsPath, allTables());
    frm.loadSettings();
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    writeBytes(frm.paramsPath, "not a database");
    frm.loadSettings();
    EXPECT_EQ(vcl::takeShownMessages().size(), 1u);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each column that the station reads, renamed by the sqlite3 tool: a load would read its rows as
// missing and switch the input and the switches off. The file is named with the table and the
// column, as a missing table is named; the station keeps what it had, and the file is left byte
// for byte as it was.
TEST_F(BrokenSettingsTest, FileWithoutAColumnReadNamesTableAndColumnAndIsLeftAsItWas) {
    const std::string good = allTables() + "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',2);"
                                           "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('UDP_CONFIG','0.0.0.0',10110);"
                                           "INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);"
                                           "INSERT INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','Pier');"
                                           "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) "
                                           "VALUES ('127.0.0.1',10111,1,'viewer',0);";
    for (const settings_test::TableColumn& c : settings_test::columnsTheStationReads) {
        std::remove(frm.paramsPath.c_str());
        runSqliteTool(frm.paramsPath, good);
        frm.loadSettings();
        ASSERT_TRUE(vcl::takeShownMessages().empty()) << c.table << "." << c.column;
        runSqliteTool(frm.paramsPath, std::string("ALTER TABLE [") + c.table + "] RENAME COLUMN [" + c.column +
                                          "] TO [" + c.column + "_OLD];");
        const std::string before = fileBytes(frm.paramsPath);

        frm.loadSettings();
        EXPECT_EQ(vcl::takeShownMessages(),
                  (std::vector<std::string>{notUsable(std::string("table ") + c.table + " has no column " + c.column)}))
            << c.table << "." << c.column;
        EXPECT_EQ(fileBytes(frm.paramsPath), before) << c.table << "." << c.column;
        EXPECT_EQ(frm.inputMode, TfrmMain::modeUdp) << c.table << "." << c.column;
        EXPECT_EQ(frm.port, 10110u) << c.table << "." << c.column;
        EXPECT_TRUE(frm.autoConnect) << c.table << "." << c.column;
        EXPECT_EQ(frm.siteName, "Pier") << c.table << "." << c.column;
    }
}

TEST_F(BrokenSettingsTest, MissingTablesAndColumnsAreNamedTogetherAndColumnsMatchWithoutCase) {
    // The columns of misc in lower case are the columns read; users lacks two, netconfig is gone.
    runSqliteTool(frm.paramsPath, "CREATE TABLE [users] ([UserIP] VARCHAR(200) NOT NULL,[UDPPORT] INTEGER NOT NULL,"
                                  "[LAT1] INTEGER,[LON1] INTEGER,[LAT2] INTEGER,[LON2] INTEGER,"
                                  "[ACTIVE] INTEGER,[NAME] VARCHAR(100));"
                                  "CREATE TABLE [misc] ([name] VARCHAR(20) UNIQUE NULL,[value] INTEGER NULL,"
                                  "[desc] VARCHAR(200) NULL);");
    const std::string before = fileBytes(frm.paramsPath);
    frm.loadSettings();
    EXPECT_EQ(vcl::takeShownMessages(), (std::vector<std::string>{notUsable(
                                            "it has no table netconfig; table users has no column MSG_FLAGS, DST")}));
    EXPECT_EQ(fileBytes(frm.paramsPath), before);
}

TEST_F(BrokenSettingsTest, DamagedFileIsToldWithTheIntegrityCheckFinding) {
    runSqliteTool(frm.paramsPath, allTables() +
                                      "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',2);"
                                      "INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);");
    // The tables' root pages follow the schema page; the third page is overwritten with noise.
    const std::string pageSize = sqliteToolOutput(frm.paramsPath, "PRAGMA page_size");
    const std::size_t page = std::stoul(pageSize);
    {
        std::fstream file(frm.paramsPath, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(2 * page));
        file << std::string(page, '\xa5');
    }
    // The sqlite3 tool's own integrity check names the finding: its second line (after "*** in
    // database main ***").
    const std::string check = sqliteToolOutput(frm.paramsPath, "PRAGMA quick_check");
    ASSERT_EQ(check.rfind("*** in database main ***\n", 0), 0u) << check;
    const std::string finding = check.substr(25, check.find('\n', 25) - 25);

    frm.loadSettings();
    EXPECT_EQ(vcl::takeShownMessages(),
              (std::vector<std::string>{notUsable("database disk image is malformed (" + finding + ")")}));
    EXPECT_EQ(frm.inputMode, TfrmMain::modeTcpClient);
    EXPECT_FALSE(frm.autoConnect);
}

// Runs the window's load while another thread moves the clock on by 10 ms each time the load
// sleeps, and only then: after each step it waits for the sleeper to read the clock twice (its
// look at the time and the next sleep's deadline) before it looks for the next sleep. `atStep`
// runs on that thread after each step with the milliseconds waited so far.
template <class Step>
rtl::Ticks loadWhileTimePasses(TfrmMain& frm, testing_support::ReadCountingClock& clock, Step atStep) {
    const rtl::Ticks start = clock.now();
    std::atomic<bool> loaded{false};
    std::thread timeKeeper([&] {
        while (!loaded) {
            if (!clock.awaitSleepers(1, 20))
                continue;
            const std::uint64_t reads = clock.reads();
            clock.advance(10);
            atStep(clock.now() - start);
            while (!loaded && !clock.awaitReads(reads + 2, 20)) {
            }
        }
    });
    frm.loadSettings();
    loaded = true;
    timeKeeper.join();
    return clock.now() - start;
}

// A UDP station's file, held by another program in the middle of a write transaction.
class LockedSettingsTest : public BrokenSettingsTest {
protected:
    void SetUp() override {
        BrokenSettingsTest::SetUp();
        runSqliteTool(frm.paramsPath,
                      allTables() + "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',2);");
        other = std::make_unique<Database>(frm.paramsPath, nullptr);
        writer = std::make_unique<Query>(*other);
        ASSERT_TRUE(writer->execute("BEGIN EXCLUSIVE"));
    }
    void TearDown() override {
        writer.reset();
        other.reset();
    }

    testing_support::ReadCountingClock clock;
    std::unique_ptr<Database> other;
    std::unique_ptr<Query> writer;
};

TEST_F(LockedSettingsTest, LockedFileIsWaitedForThenReported) {

    const rtl::Ticks waited = loadWhileTimePasses(frm, clock, [](rtl::Ticks) {});
    // The wait lasts the busy time-out, in steps of 10 ms, and not beyond.
    EXPECT_EQ(waited, Database::defaultBusyTimeout);
    EXPECT_EQ(vcl::takeShownMessages(), (std::vector<std::string>{notUsable("database is locked")}));
    EXPECT_EQ(frm.inputMode, TfrmMain::modeTcpClient);
    ASSERT_TRUE(writer->execute("COMMIT"));
}

TEST_F(LockedSettingsTest, LockReleasedWithinTheWaitLetsTheLoadRead) {

    bool committed = false;
    const rtl::Ticks waited = loadWhileTimePasses(frm, clock, [&](rtl::Ticks elapsed) {
        if (!committed && elapsed >= 2000)
            committed = writer->execute("COMMIT");
    });
    EXPECT_TRUE(committed);
    EXPECT_GE(waited, 2000u);
    EXPECT_LT(waited, Database::defaultBusyTimeout);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(frm.inputMode, TfrmMain::modeUdp);
}

// One refused value per case: the row it names, and the setting that keeps its value.
TEST_F(BrokenSettingsTest, NumbersOutsideTheirRangeAreRefusedNamingTheRow) {
    struct Case {
        const char* rows;    // SQL after the tables
        const char* line;    // the report's line
        std::function<bool(const TfrmMain&)> kept;
    };
    const std::string udp = "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',2);";
    const Case cases[] = {
        // An input port that is not a port switches the input off instead of listening elsewhere.
        {"INSERT INTO netconfig (NAME,IP,PORT) VALUES ('UDP_CONFIG','0.0.0.0','abc');",
         "netconfig UDP_CONFIG: PORT 'abc' is not a whole number from 1 to 65535",
         [](const TfrmMain& f) { return f.inputMode == 0 && f.port == 4001; }},
        {"INSERT INTO netconfig (NAME,IP,PORT) VALUES ('UDP_CONFIG','0.0.0.0',-5);",
         "netconfig UDP_CONFIG: PORT '-5' is not a whole number from 1 to 65535",
         [](const TfrmMain& f) { return f.inputMode == 0 && f.port == 4001; }},
        {"INSERT INTO netconfig (NAME,IP,PORT) VALUES ('UDP_CONFIG','0.0.0.0',87646);",
         "netconfig UDP_CONFIG: PORT '87646' is not a whole number from 1 to 65535",
         [](const TfrmMain& f) { return f.inputMode == 0 && f.port == 4001; }},
        {"INSERT INTO netconfig (NAME,IP,PORT) VALUES ('UDP_CONFIG','0.0.0.0',10110.5);",
         "netconfig UDP_CONFIG: PORT '10110.5' is not a whole number from 1 to 65535",
         [](const TfrmMain& f) { return f.inputMode == 0; }},
        {"INSERT INTO netconfig (NAME,IP,PORT) VALUES ('HTTP_CONFIG','127.0.0.1',70000);",
         "netconfig HTTP_CONFIG: PORT '70000' is not a whole number from 1 to 65535",
         [](const TfrmMain& f) { return f.httpPort == 7080 && f.httpAddress == "0.0.0.0"; }},
        {"INSERT INTO misc (NAME,VALUE) VALUES ('PURGE_SNAPSHOT',-5);",
         "misc PURGE_SNAPSHOT: VALUE '-5' is not a whole number from 1 to 71582788",
         [](const TfrmMain& f) { return f.vesselExpiry == 60; }},
        // 71582789 minutes are 4294967340 s, beyond 32 bits (4294967295).
        {"INSERT INTO misc (NAME,VALUE) VALUES ('EXPORT_KML_INTERVAL',71582789);",
         "misc EXPORT_KML_INTERVAL: VALUE '71582789' is not a whole number from 1 to 71582788",
         [](const TfrmMain& f) { return f.exportInterval == 300; }},
        {"INSERT INTO misc (NAME,VALUE) VALUES ('STATION_LAT',54000001);",
         "misc STATION_LAT: VALUE '54000001' is not a whole number from -54000000 to 54000000",
         [](const TfrmMain& f) { return !f.stationPositionKnown && f.stationLatitude == 54000000; }},
        {"INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT','yes');",
         "misc AUTO_CONNECT: VALUE 'yes' is not a whole number", [](const TfrmMain& f) { return !f.autoConnect; }},
    };
    for (const Case& c : cases) {
        TemporaryFolder caseFolder;
        TfrmMain station(caseFolder.path());
        runSqliteTool(station.paramsPath, allTables() + udp + c.rows);
        station.loadSettings();
        EXPECT_EQ(vcl::takeShownMessages(),
                  (std::vector<std::string>{"Configuration file <" + station.paramsPath +
                                            ">: these values are not used:\r\n" + c.line}))
            << c.rows;
        EXPECT_TRUE(c.kept(station)) << c.rows;
    }
}

TEST_F(BrokenSettingsTest, ModeAndSoundPortOutsideTheirValuesAreRefused) {
    // 65538 would be mode 2 (UDP) in 16 bits.
    runSqliteTool(frm.paramsPath, allTables() +
                                      "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',65538);"
                                      "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','tcp.example',"
                                      "'4001x');");
    frm.loadSettings();
    EXPECT_EQ(vcl::takeShownMessages(),
              (std::vector<std::string>{
                  valuesNotUsed("netconfig MODE_CONFIG: PORT '65538' is not a whole number from 0 to 5\r\n"
                                "netconfig TCP_CONFIG: PORT '4001x' is not a whole number from 1 to 65535")}));
    EXPECT_EQ(frm.inputMode, 0);

    // -3 would be 4294967293 unsigned: the levels shown and channel 3.
    runSqliteTool(frm.paramsPath, "UPDATE netconfig SET PORT=5 WHERE NAME='MODE_CONFIG';"
                                  "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('SOUND_CONFIG','WAVE_MAPPER',-3);");
    frm.loadSettings();
    EXPECT_EQ(vcl::takeShownMessages(),
              (std::vector<std::string>{
                  valuesNotUsed("netconfig SOUND_CONFIG: PORT '-3' is not a whole number from 0 to 2147483647")}));
    EXPECT_EQ(frm.inputMode, 0);
    EXPECT_FALSE(frm.grpSoundDebug->Visible());

    // Mended, the rows are taken and nothing is shown.
    runSqliteTool(frm.paramsPath, "UPDATE netconfig SET PORT=12 WHERE NAME='SOUND_CONFIG';");
    frm.loadSettings();
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(frm.inputMode, TfrmMain::modeSound);
    EXPECT_EQ(frm.soundChannel, 2);
    EXPECT_TRUE(frm.soundLevelsShown);
}

} // namespace
