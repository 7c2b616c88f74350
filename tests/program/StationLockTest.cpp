// One station per folder: a second copy started from the folder of a running station ends at once
// with a status of its own, naming the folder and the running one's process on standard error, and
// leaves the running one and its params.db as they were; a station killed outright leaves no lock
// that stops the next; a station in another folder starts beside the first. A lock that cannot be
// taken (another user's, a link, a folder) stops the start with its reason.

#include "program/winmain.h"
#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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
    std::uint16_t inputPort = nettest::stationPort();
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

// What the station says when the folder's lock cannot be taken at all.
std::string lockRefusal(const settings_test::TemporaryFolder& folder, const std::string& reason) {
    return "The station cannot take its lock " + folder.file("quaymor.lock") + " (" + reason +
           "), so it does not start.";
}

// Something at the lock's name that is not a lock file of the station's own stops the start before
// the station touches params.db, with the lock's path and the reason; the thing stays as it was.
TEST(OneStationPerFolder, WhatIsNotTheFoldersOwnLockStopsTheStartWithTheReasonAndIsLeftAlone) {
    struct Case {
        const char* what;
        bool link;
        std::string reason;
    };
    const Case cases[] = {
        {"a link to another file", true, "a symbolic link, which a lock never follows"},
        {"a folder", false, std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        settings_test::TemporaryFolder folder;
        settings_test::TemporaryFolder elsewhere;
        const std::string other = elsewhere.file("notes.txt");
        std::ofstream(other) << "kept\n";
        if (c.link)
            std::filesystem::create_symlink(other, folder.file("quaymor.lock"));
        else
            std::filesystem::create_directory(folder.file("quaymor.lock"));
        Program station(folder);
        station.start("", folder.file("said.txt"));
        EXPECT_EQ(station.endsWithin(readyWithinMs), 1) << c.what;
        const std::string said = contentOf(folder.file("said.txt"));
        EXPECT_NE(said.find(lockRefusal(folder, c.reason) + "\n"), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(contentOf(other), "kept\n") << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder.file("params.db"))) << c.what;
    }
}

// Two users share the station's folder (world-writable and sticky, as /tmp is). The first starts the
// station with umask 077, so its lock file is its own alone; the second, who cannot open that file,
// is refused with the reason instead of running beside the first on the same params.db. Root passes
// every permission, so both are other users, which only root can become.
TEST(OneStationPerFolder, AnotherUsersStationInASharedFolderIsNotJoinedButRefusedWithTheReason) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming two other users needs root";
    constexpr uid_t first = 65534;
    constexpr uid_t second = 65533;
    settings_test::TemporaryFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    UdpSocket destination;
    UdpSocket sender;
    const std::uint16_t inputPort = nettest::stationPort();
    settings_test::runSqliteTool(folder.file("params.db"),
                                 settings_test::allTables() + udpForwardingSql(inputPort, destination.port()));
    ASSERT_EQ(::chown(folder.file("params.db").c_str(), first, first), 0);
    Program station(folder);
    std::filesystem::permissions(folder.file("quaymor"), std::filesystem::perms::owner_all |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::group_exec |
                                                             std::filesystem::perms::others_read |
                                                             std::filesystem::perms::others_exec);
    station.runAs(first, 077);
    station.start();
    const auto forwards = [&](const std::string& body) {
        const std::string sentence = withChecksum(body) + "\r\n";
        return sendUntilForwarded(sender, inputPort, sentence, destination) == sentence;
    };
    ASSERT_TRUE(forwards(firstSentence));
    const std::string settings = contentOf(folder.file("params.db"));

    Program beside(station, Program::SameFile{});
    beside.runAs(second, 022);
    beside.start("", folder.file("beside.txt"));
    EXPECT_EQ(beside.endsWithin(readyWithinMs), 1);
    const std::string said = contentOf(folder.file("beside.txt"));
    EXPECT_NE(said.find(lockRefusal(folder, std::strerror(EACCES)) + "\n"), std::string::npos) << said;

    EXPECT_TRUE(forwards(secondSentence)) << "the first serves on";
    EXPECT_EQ(contentOf(folder.file("params.db")), settings);
    EXPECT_EQ(station.stopWith(SIGTERM, readyWithinMs), 0);
}

} // namespace
