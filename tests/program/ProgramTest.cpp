// The station's program end to end: started headless from a folder of its own with a params.db
// written by the sqlite3 tool, it receives by UDP, forwards to its destination, and ends cleanly
// on an interrupt or termination request.

#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace program_test;

// Starts the program from `folder` with a params.db that starts reception at once on a UDP port
// and forwards to one destination, checks that a sentence sent to it is forwarded, then ends it
// with `signal` and expects a clean exit.
void expectForwardingAndACleanEnd(const settings_test::TemporaryFolder& folder, int signal) {
    UdpSocket destination;
    UdpSocket sender;
    const std::uint16_t inputPort = nettest::closedPort();
    settings_test::runSqliteTool(
        folder.file("params.db"),
        settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n" +
            "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(inputPort) +
            ",'UDP_CONFIG');\n" + "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n" +
            "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
            std::to_string(destination.port()) + ",1,'local',0);\n");
    Program program(folder);
    program.start();

    const std::string sentence = withChecksum("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0") + "\r\n";
    EXPECT_EQ(sendUntilForwarded(sender, inputPort, sentence, destination), sentence);

    EXPECT_EQ(program.stopWith(signal, readyWithinMs), 0);
}

class ProgramTest : public ::testing::TestWithParam<int> {};

TEST_P(ProgramTest, ForwardsWhatItReceivesAndEndsCleanlyOnTheSignal) {
    settings_test::TemporaryFolder folder;
    expectForwardingAndACleanEnd(folder, GetParam());
}

// The user's settings store (the registry's file) edited by hand: a value the windows read at
// start stored as another type. The station starts all the same, with that value left unused.
TEST(ProgramStart, AValueOfAnotherTypeInTheUsersStoreIsLeftUnusedAndTheStationRuns) {
    settings_test::TemporaryFolder folder;
    const std::string store = folder.file("registry");
    std::filesystem::create_directory(store);
    {
        std::ofstream file(store + "/user-registry.txt", std::ios::binary);
        file << "[Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\nColorName=dword:5\n";
    }
    const char* previous = std::getenv("QUAYMOR_REGISTRY_DIR");
    const std::string kept = previous ? previous : "";
    ::setenv("QUAYMOR_REGISTRY_DIR", store.c_str(), 1);
    expectForwardingAndACleanEnd(folder, SIGTERM);
    if (previous)
        ::setenv("QUAYMOR_REGISTRY_DIR", kept.c_str(), 1);
    else
        ::unsetenv("QUAYMOR_REGISTRY_DIR");
}

// A params.db with a column that the station reads renamed by the sqlite3 tool: the program,
// started headless, names the file, the table and the column on its standard error, as it names a
// missing table, and leaves the file byte for byte as it was. A few programs run
// at a time.
TEST(ProgramStart, AColumnMissingFromTheSettingsIsNamedOnStandardErrorAndTheFileIsLeftAsItWas) {
    struct Case {
        const char* table;
        const char* column;
    };
    const Case cases[] = {
        {"users", "USERIP"}, {"users", "UDPPORT"},  {"users", "LAT1"},      {"users", "LON1"},
        {"users", "LAT2"},   {"users", "LON2"},     {"users", "MSG_FLAGS"}, {"users", "ACTIVE"},
        {"users", "DST"},    {"misc", "NAME"},      {"misc", "VALUE"},      {"misc", "DESC"},
        {"netconfig", "IP"}, {"netconfig", "PORT"}, {"netconfig", "NAME"},
    };
    struct Run {
        const Case* c;
        settings_test::TemporaryFolder folder;
        std::string bytes;
        std::string expected;
        std::unique_ptr<Program> program;
    };
    constexpr std::size_t atATime = 5;
    UdpSocket destination;
    const std::uint16_t inputPort = nettest::closedPort();
    for (std::size_t first = 0; first < std::size(cases); first += atATime) {
        std::vector<std::unique_ptr<Run>> runs;
        for (std::size_t i = first; i < std::min(first + atATime, std::size(cases)); ++i) {
            auto run = std::make_unique<Run>();
            run->c = &cases[i];
            const std::string params = run->folder.file("params.db");
            settings_test::runSqliteTool(
                params,
                settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n" +
                    "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(inputPort) +
                    ",'UDP_CONFIG');\n" + "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n" +
                    "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
                    std::to_string(destination.port()) + ",1,'local',0);\n" + "ALTER TABLE [" + cases[i].table +
                    "] RENAME COLUMN [" + cases[i].column + "] TO [" + cases[i].column + "_OLD];\n");
            run->bytes = fileContent(params);
            run->expected = "Configuration file <" + params + "> not usable: table " + cases[i].table +
                            " has no column " + cases[i].column + ". The station keeps its current settings.\n";
            run->program = std::make_unique<Program>(run->folder);
            run->program->start("", run->folder.file("stderr"));
            runs.push_back(std::move(run));
        }
        const auto told = [](const std::unique_ptr<Run>& run) {
            return fileContent(run->folder.file("stderr")).find(run->expected) != std::string::npos;
        };
        waitUntil([&] { return std::ranges::all_of(runs, told); });
        for (const auto& run : runs)
            EXPECT_TRUE(told(run)) << run->c->table << "." << run->c->column << ": "
                                   << fileContent(run->folder.file("stderr"));
        for (const auto& run : runs) {
            EXPECT_EQ(run->program->stopWith(SIGINT, readyWithinMs), 0) << run->c->table << "." << run->c->column;
            EXPECT_EQ(fileContent(run->folder.file("params.db")), run->bytes) << run->c->table << "." << run->c->column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

} // namespace
