// The station's program end to end: started headless from a folder of its own with a params.db
// written by the sqlite3 tool, it receives by UDP, forwards to its destination, and ends cleanly
// on an interrupt or termination request.

#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

} // namespace
