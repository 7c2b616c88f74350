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
#include <vector>

namespace {

using namespace program_test;

// Starts the program from `folder` with a params.db that starts reception at once on a UDP port
// and forwards to one destination, checks that a sentence sent to it is forwarded, then ends it
// with `signal` and expects a clean exit. Its standard error goes to `errorLog` when one is named.
void expectForwardingAndACleanEnd(const settings_test::TemporaryFolder& folder, int signal,
                                  const std::string& errorLog = "") {
    UdpSocket destination;
    UdpSocket sender;
    const std::uint16_t inputPort = nettest::stationPort();
    settings_test::runSqliteTool(folder.file("params.db"),
                                 settings_test::allTables() + udpForwardingSql(inputPort, destination.port()));
    Program program(folder);
    program.start("", errorLog);

    const std::string sentence = withChecksum("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0") + "\r\n";
    EXPECT_EQ(sendUntilForwarded(sender, inputPort, sentence, destination), sentence);

    EXPECT_EQ(program.stopWith(signal, readyWithinMs), 0);
}

class ProgramTest : public ::testing::TestWithParam<int> {};

TEST_P(ProgramTest, ForwardsWhatItReceivesAndEndsCleanlyOnTheSignal) {
    settings_test::TemporaryFolder folder;
    expectForwardingAndACleanEnd(folder, GetParam());
}

// The user's settings store (the registry's file) in a folder of the test's, for as long as it lives.
class UsersStore {
public:
    explicit UsersStore(const settings_test::TemporaryFolder& folder) : folder_(folder.file("registry")) {
        std::filesystem::create_directory(folder_);
        const char* previous = std::getenv("QUAYMOR_REGISTRY_DIR");
        hadPrevious_ = previous != nullptr;
        previous_ = previous ? previous : "";
        ::setenv("QUAYMOR_REGISTRY_DIR", folder_.c_str(), 1);
    }
    ~UsersStore() {
        if (hadPrevious_)
            ::setenv("QUAYMOR_REGISTRY_DIR", previous_.c_str(), 1);
        else
            ::unsetenv("QUAYMOR_REGISTRY_DIR");
    }
    UsersStore(const UsersStore&) = delete;
    UsersStore& operator=(const UsersStore&) = delete;
    std::string file() const { return folder_ + "/user-registry.txt"; }
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        std::string text(std::filesystem::file_size(file()), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }

private:
    std::string folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Edited by hand: a value the windows read at start stored as another type. The station starts
// all the same, with that value left unused.
TEST(ProgramStart, AValueOfAnotherTypeInTheUsersStoreIsLeftUnusedAndTheStationRuns) {
    settings_test::TemporaryFolder folder;
    const UsersStore store(folder);
    store.write("[Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\nColorName=dword:5\n");
    expectForwardingAndACleanEnd(folder, SIGTERM);
}

// A store of 50 MB, past the limit of 1 MiB: the station says so in one sentence on standard
// error, starts and runs on its defaults, and leaves the file as it was.
TEST(ProgramStart, AStoreTooLargeIsToldLeftAsItIsAndTheStationRuns) {
    settings_test::TemporaryFolder folder;
    const UsersStore store(folder);
    std::string block;
    for (int i = 0; i < 100; ++i)
        block += "[Software\\Maker\\Program" + std::to_string(i) + "\\Window]\nLeft=dword:" + std::to_string(i) + "\n\n";
    std::string text;
    text.reserve((50u << 20) + 2 * block.size());
    while (text.size() < 50u << 20)
        text += block;
    text += "[Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\nColorName=sz:Metallic\n";
    store.write(text);
    const std::string errorLog = folder.file("errors.txt");
    expectForwardingAndACleanEnd(folder, SIGTERM, errorLog);

    std::ifstream errors(errorLog);
    std::vector<std::string> told;
    for (std::string line; std::getline(errors, line);)
        if (line.find("settings store") != std::string::npos)
            told.push_back(line);
    EXPECT_EQ(told, std::vector<std::string>{"The user's settings store " + store.file() +
                                             " is larger than the limit of 1048576 bytes, so it is left unread and "
                                             "unchanged and defaults are used instead."});
    EXPECT_TRUE(store.read() == text) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

} // namespace
