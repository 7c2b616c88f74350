// One station per folder: a second copy started from the folder of a running station ends at once
// with a status of its own, naming the folder and the running one's process on standard error, and
// leaves the running one and its params.db as they were; a station killed outright leaves no lock
// that stops the next; a station in another folder starts beside the first.

#include "program/winmain.h"
#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace program_test;

std::string contentOf(const std::string& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

// What the refused copy must say: its folder without the final separator and the pid.
std::string refusal(const settings_test::TemporaryFolder& folder, pid_t running) {
    std::string path = folder.path();
    path.pop_back();
    return "A station already runs from " + path + " (process " + std::to_string(running) +
           "), so this one does not start.";
}

// A station in a folder of its own that forwards from its own UDP port to its own destination.
struct ForwardingStation {
    ForwardingStation() {
        settings_test::runSqliteTool(folder.file("params.db"),
                                     settings_test::allTables() + udpForwardingSql(inputPort, destination.port()));
        program.start();
    }
    // Whether `body` (with its checksum) sent to the station's input comes out at its destination.
    bool forwards(const std::string& body) {
        const std::string sentence = withChecksum(body) + "\r\n";
        return sendUntilForwarded(sender, inputPort, sentence, destination) == sentence;
    }

    settings_test::TemporaryFolder folder;
    UdpSocket destination;
    UdpSocket sender;
    std::uint16_t inputPort = nettest::closedPort();
    Program program{folder};
};

// Two sentences: the duplicate filter drops a repeat within ten seconds.
const std::string firstSentence = "AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0";
const std::string secondSentence = "AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0";

TEST(OneStationPerFolder, ASecondCopyFromTheSameFolderEndsNamingTheFirstAndOneElsewhereStarts) {
    ForwardingStation first;
    ASSERT_TRUE(first.forwards(firstSentence));
    const std::string settings = contentOf(first.folder.file("params.db"));

    Program second(first.program, Program::SameFile{});
    second.start("", first.folder.file("second.txt"));
    EXPECT_EQ(second.endsWithin(readyWithinMs), program::stationHeldExitStatus);
    const std::string said = contentOf(first.folder.file("second.txt"));
    EXPECT_NE(said.find(refusal(first.folder, first.program.pid()) + "\n"), std::string::npos) << said;

    EXPECT_TRUE(first.forwards(secondSentence)) << "the first serves on";
    EXPECT_EQ(contentOf(first.folder.file("params.db")), settings);

    ForwardingStation elsewhere;
    EXPECT_TRUE(elsewhere.forwards(firstSentence)) << "a station in another folder starts";
    EXPECT_TRUE(first.program.running());
    EXPECT_EQ(elsewhere.program.stopWith(SIGTERM, readyWithinMs), 0);
    EXPECT_EQ(first.program.stopWith(SIGTERM, readyWithinMs), 0);
}

TEST(OneStationPerFolder, AStationKilledOutrightLeavesNoLockThatStopsTheNext) {
    ForwardingStation killed;
    ASSERT_TRUE(killed.forwards(firstSentence));
    EXPECT_EQ(killed.program.stopWith(SIGKILL, readyWithinMs), 128 + SIGKILL);

    Program next(killed.program, Program::SameFile{});
    next.start();
    EXPECT_TRUE(killed.forwards(secondSentence)) << "the next station starts and serves";

    // And it holds the folder in turn.
    Program third(killed.program, Program::SameFile{});
    third.start("", killed.folder.file("third.txt"));
    EXPECT_EQ(third.endsWithin(readyWithinMs), program::stationHeldExitStatus);
    const std::string said = contentOf(killed.folder.file("third.txt"));
    EXPECT_NE(said.find(refusal(killed.folder, next.pid())), std::string::npos) << said;
    EXPECT_EQ(next.stopWith(SIGTERM, readyWithinMs), 0);
}

} // namespace
