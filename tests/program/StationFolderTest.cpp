// Where a program the build made keeps its station: beside itself, unless QUAYMOR_HOME names
// another folder, which the station makes when it is missing (its user's alone) and holds as it
// would its own; a folder that cannot be made ends the program with status 1, naming the folder and
// the reason. A copy with the install's marker beside it is an installed program: its station lies
// in the user's data folder, where relative XDG_DATA_HOME and HOME values are ignored and a missing
// home is the passwd database's (read here with getent), and a value ignored is told once on
// standard error. (The whole install is tried by
// tests/scripts/install.sh.) The settings file, which holds the FTP password, is its user's alone.

#include "program/winmain.h"
#include "tests/program/ProgramSupport.h"
#include "tests/support/PasswdHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace program_test;
namespace fs = std::filesystem;

// Starts `program` headless with QUAYMOR_HOME set to `home`, its standard error into `errorLog`.
void startWithHome(Program& program, const std::string& home, const std::string& errorLog) {
    program.stationFolder = home;
    program.start("", errorLog);
}

// Whether the station in `folder` has made params.db and names itself in the lock.
bool holds(const std::string& folder, Program& program) {
    return waitUntil([&] {
        return fs::exists(folder + "/params.db") &&
               fileContent(folder + "/quaymor.lock") == std::to_string(program.pid()) + "\n";
    });
}

TEST(StationFolder, QuaymorHomeNamesTheFolderWhichTheStationMakesForItsUserAlone) {
    settings_test::TemporaryFolder programs;
    settings_test::TemporaryFolder homes;
    const std::string station = homes.file("made/station");
    Program first(programs);
    startWithHome(first, station, programs.file("first.txt"));
    ASSERT_TRUE(holds(station, first)) << fileContent(programs.file("first.txt"));
    for (const std::string& made : {homes.file("made"), station})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    EXPECT_FALSE(fs::exists(programs.file("params.db"))) << "nothing is kept beside the program";
    EXPECT_FALSE(fs::exists(programs.file("quaymor.lock")));

    // A program in another folder on the same station's folder is the same station: refused.
    settings_test::TemporaryFolder elsewhere;
    Program second(elsewhere);
    startWithHome(second, station, elsewhere.file("second.txt"));
    EXPECT_EQ(second.endsWithin(readyWithinMs), program::stationHeldExitStatus);
    const std::string said = fileContent(elsewhere.file("second.txt"));
    EXPECT_NE(said.find("A station already runs from " + station + " (process " + std::to_string(first.pid()) + ")"),
              std::string::npos)
        << said;
    EXPECT_EQ(first.stopWith(SIGTERM, readyWithinMs), 0);
}

TEST(StationFolder, AFolderThatCannotBeMadeEndsTheProgramNamingItAndTheReason) {
    settings_test::TemporaryFolder folder;
    std::ofstream(folder.file("plain")) << "a file where a folder should be\n";
    const std::string station = folder.file("plain") + "/station";
    Program program(folder);
    startWithHome(program, station, folder.file("said.txt"));
    EXPECT_EQ(program.endsWithin(readyWithinMs), 1);
    const std::string said = fileContent(folder.file("said.txt"));
    // The system's reason for the folder named, not for another ("File exists" was the file's).
    EXPECT_NE(said.find("Cannot make the station's folder " + station + ": " + std::strerror(ENOTDIR) + "\n"),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(folder.file("params.db"))) << "the station did not fall back to the program's folder";
}

// A copy of the program that takes itself for an installed one, which any user may run.
void makeInstalled(const settings_test::TemporaryFolder& programs) {
    std::ofstream(programs.file("installed")) << "installed\n";
    fs::permissions(programs.file("quaymor"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
}

// Relative XDG_DATA_HOME and HOME values are ignored (a program started in another folder never
// makes its station there), and a home that HOME does not give is the passwd database's. Started
// in a folder anyone may write, so that a relative value taken from there would show.
TEST(StationFolder, AnInstalledProgramIgnoresRelativeFoldersAndTakesAMissingHomeFromThePasswdDatabase) {
    settings_test::TemporaryFolder programs;
    settings_test::TemporaryFolder working;
    settings_test::TemporaryFolder home;
    fs::permissions(working.path(), fs::perms::all);
    Program installed(programs);
    makeInstalled(programs);
    installed.workingFolder = working.path();
    installed.moreEnvironment = {"HOME=" + home.path(), "XDG_DATA_HOME=data"};
    installed.start("", programs.file("relative-data.txt"));
    const std::string station = home.file(".local/share/quaymor");
    ASSERT_TRUE(holds(station, installed)) << fileContent(programs.file("relative-data.txt"));
    EXPECT_EQ(installed.stopWith(SIGTERM, readyWithinMs), 0);
    EXPECT_FALSE(fs::exists(working.file("data"))) << "nothing below the working folder";
    // The value ignored is told once, however often the program asks for its folder.
    const std::string told = "XDG_DATA_HOME (\"data\") is not an absolute path, so it is ignored: the folder is " +
                             home.file(".local/share") + ".\n";
    const std::string errors = fileContent(programs.file("relative-data.txt"));
    const std::size_t first = errors.find(told);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(told, first + 1), std::string::npos) << errors;
    if (::geteuid() != 0)
        GTEST_SKIP() << "the passwd database's home is tried as users other than the test's, which only root can become";
    // Nobody's home (/nonexistent on Debian) is not there to be made: the refusal names it.
    constexpr uid_t nobody = 65534;
    const std::string nobodysHome = testing_support::passwdHome(nobody);
    ASSERT_FALSE(nobodysHome.empty());
    ASSERT_FALSE(fs::exists(nobodysHome)) << "the test needs a home that nobody cannot make";
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"a relative HOME", {"HOME=relhome"}, {"XDG_DATA_HOME"}},
        {"no HOME", {}, {"HOME", "XDG_DATA_HOME"}},
        {"a relative XDG_DATA_HOME and no HOME", {"XDG_DATA_HOME=data"}, {"HOME"}},
    };
    for (const Case& c : cases) {
        Program program(installed, Program::SameFile{});
        program.runAs(nobody, 022);
        program.workingFolder = working.path();
        program.moreEnvironment = c.environment;
        program.removedEnvironment = c.removed;
        program.start("", programs.file("nobody.txt"));
        EXPECT_EQ(program.endsWithin(readyWithinMs), 1) << c.what;
        const std::string said = fileContent(programs.file("nobody.txt"));
        EXPECT_NE(said.find("Cannot make the station's folder " + nobodysHome + "/.local/share/quaymor: " +
                            std::strerror(EACCES) + "\n"),
                  std::string::npos)
            << c.what << ": " << said;
        EXPECT_TRUE(fs::is_empty(working.path())) << c.what;
    }
    // A user whom the passwd database does not know, without HOME: no folder, and why.
    constexpr uid_t stranger = 54321;
    ASSERT_TRUE(testing_support::passwdHome(stranger).empty());
    Program program(installed, Program::SameFile{});
    program.runAs(stranger, 022);
    program.workingFolder = working.path();
    program.moreEnvironment = {"XDG_DATA_HOME=data"};
    program.removedEnvironment = {"HOME"};
    program.start("", programs.file("stranger.txt"));
    EXPECT_EQ(program.endsWithin(readyWithinMs), 1);
    const std::string said = fileContent(programs.file("stranger.txt"));
    EXPECT_NE(said.find("The station's folder is unknown: XDG_DATA_HOME (\"data\") is not an absolute path, HOME is "
                        "not set and the passwd database has no entry for user 54321. Name it with QUAYMOR_HOME.\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(fs::is_empty(working.path()));
}

// The settings file holds the FTP password. In a folder that two users share (world-writable and
// sticky, as /tmp is), the station started with the usual umask makes params.db for its user alone
// (its journals take its permissions: see the database's tests): the other user's sqlite3 cannot
// open it, the station's user's can, and the station runs on the settings written there. Root
// passes every permission, so both are other users, which only root can become.
TEST(StationFolder, TheSettingsFileIsReadableByTheStationsUserAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming two other users needs root";
    constexpr uid_t owner = 65534;
    constexpr uid_t other = 65533;
    settings_test::TemporaryFolder folder;
    fs::permissions(folder.path(), fs::perms::all | fs::perms::sticky_bit);
    Program station(folder);
    fs::permissions(folder.file("quaymor"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
    station.runAs(owner, 022);
    station.start("", folder.file("first.txt"));
    ASSERT_TRUE(holds(folder.path(), station)) << fileContent(folder.file("first.txt"));
    EXPECT_EQ(station.stopWith(SIGTERM, readyWithinMs), 0);
    const std::string params = folder.file("params.db");
    EXPECT_EQ(fs::status(params).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const auto sqliteAs = [&](uid_t user, const std::string& sql) {
        const std::string command = "setpriv --reuid=" + std::to_string(user) + " --regid=" + std::to_string(user) +
                                    " --clear-groups sqlite3 -batch '" + params + "' \"" + sql + "\" 2>&1";
        std::string out;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        const int status = pipe ? ::pclose(pipe) : -1;
        return std::make_pair(status, out);
    };
    UdpSocket destination;
    UdpSocket sender;
    const std::uint16_t inputPort = nettest::stationPort();
    std::string settings = udpForwardingSql(inputPort, destination.port()) +
                           "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_PASS','s3cret');";
    std::replace(settings.begin(), settings.end(), '\n', ' ');
    const auto written = sqliteAs(owner, settings);
    ASSERT_EQ(written.first, 0) << written.second;
    const auto read = sqliteAs(other, "select DESC from misc where NAME='FTP_PASS'");
    EXPECT_NE(read.first, 0);
    EXPECT_EQ(read.second.find("s3cret"), std::string::npos) << read.second;
    EXPECT_NE(read.second.find("unable to open database"), std::string::npos) << read.second;

    Program again(station, Program::SameFile{});
    again.runAs(owner, 022);
    again.start("", folder.file("second.txt"));
    const std::string sentence = withChecksum("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0") + "\r\n";
    EXPECT_EQ(sendUntilForwarded(sender, inputPort, sentence, destination), sentence) << fileContent(folder.file("second.txt"));
    EXPECT_EQ(sqliteAs(owner, "select DESC from misc where NAME='FTP_PASS'").second, "s3cret\n");
    EXPECT_EQ(again.stopWith(SIGTERM, readyWithinMs), 0);
    EXPECT_EQ(fs::status(params).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
