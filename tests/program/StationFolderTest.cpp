// Where a program the build made keeps its station: beside itself, unless QUAYMOR_HOME names
// another folder, which the station makes when it is missing (its user's alone) and holds as it
// would its own; a folder that cannot be made ends the program with status 1, naming the folder and
// the reason. (Where an installed program keeps its station is tried on an install, by
// tests/scripts/install.sh.)

#include "program/winmain.h"
#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

} // namespace
