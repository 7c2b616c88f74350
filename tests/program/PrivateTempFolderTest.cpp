// A test program ended before its end (an abort at a case's time limit or a sanitizer's report, a
// SIGKILL) leaves its private temporary folder behind: the next test program of the same user
// removes it at its start, and nothing else of what lies in the shared folder beside it.

#include "tests/support/BoundedCommand.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/program/PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The number of a process that has ended: a child that exits at once, waited for.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// What a shared temporary folder holds next to a program's own: the leftovers of ended programs
// and what must stay. Made below `shared`; `outside` holds what a link there points to.
struct SharedFolderScene {
    fs::path shared;
    fs::path outside;
    pid_t ended = 0;
    bool otherUser = false;

    fs::path named(pid_t pid, const std::string& suffix) const {
        return shared / ("quaymor-test-" + std::to_string(pid) + "-" + suffix);
    }

    void make() {
        fs::create_directories(shared);
        fs::create_directories(outside);
        std::ofstream(outside / "kept.txt") << "kept\n";
        // An ended program's folder with what its cases made, a link out among it.
        fs::create_directories(named(ended, "aB3xYz") / "case");
        std::ofstream(named(ended, "aB3xYz") / "case" / "params.db") << "left\n";
        fs::create_directory_symlink(outside, named(ended, "aB3xYz") / "case" / "away");
        // A running program's: this one's.
        fs::create_directories(named(::getpid(), "Run1ng"));
        // A link named like an ended program's folder, to a folder of someone's.
        fs::create_directory_symlink(outside, named(ended, "L1nked"));
        // A file so named, and a folder whose name is no test folder's.
        std::ofstream(named(ended, "f1le00")) << "a file\n";
        fs::create_directories(shared / ("quaymor-test-" + std::to_string(ended)));
        // Another user's ended program's folder, where this test may give it away.
        if (::geteuid() == 0) {
            fs::create_directories(named(ended, "0therU"));
            otherUser = ::chown(named(ended, "0therU").c_str(), 65534, 65534) == 0;
        }
    }

    void expectSwept(const std::string& how) const {
        EXPECT_FALSE(fs::exists(fs::symlink_status(named(ended, "aB3xYz")))) << how;
        EXPECT_TRUE(fs::exists(named(::getpid(), "Run1ng"))) << how;
        EXPECT_TRUE(fs::is_symlink(named(ended, "L1nked"))) << how;
        EXPECT_TRUE(fs::is_regular_file(outside / "kept.txt")) << how;
        EXPECT_TRUE(fs::is_regular_file(named(ended, "f1le00"))) << how;
        EXPECT_TRUE(fs::is_directory(shared / ("quaymor-test-" + std::to_string(ended)))) << how;
        if (otherUser) {
            EXPECT_TRUE(fs::is_directory(named(ended, "0therU"))) << how;
        }
    }
};

TEST(PrivateTempFolder, AnEndedProgramsFolderIsRemovedAndNothingElse) {
    // Below the program's own folder, removed at its end; as root (as in CI) a folder of another
    // user's is among what must stay.
    const fs::path folder = testing_support::makeTemporaryFolder("sweep");
    ASSERT_FALSE(folder.empty());
    SharedFolderScene scene{folder / "shared", folder / "outside", endedProcess()};
    ASSERT_TRUE(processGone(scene.ended));
    scene.make();
    testing_support::removeFoldersOfEndedTestPrograms(scene.shared.string());
    scene.expectSwept("swept here");

    // A test program does it at its start, in the folder it is given for its own: this one, asked
    // to run no case.
    SharedFolderScene again{folder / "shared2", folder / "outside2", endedProcess()};
    ASSERT_TRUE(processGone(again.ended));
    again.make();
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const testing_support::CommandResult ran =
        testing_support::runBounded("'" + self.string() + "' --gtest_filter=NoCaseIsNamedSo",
                                    {"TEST_TMPDIR=" + again.shared.string()}, std::chrono::seconds(120));
    EXPECT_TRUE(ran.succeeded()) << ran.output;
    again.expectSwept("swept by a test program at its start");
    // And the program removed its own folder at its end, as ever.
    int left = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(again.shared))
        left += entry.path().filename().string().starts_with("quaymor-test-" + std::to_string(again.ended)) ? 0 : 1;
    EXPECT_EQ(left, 1) << "only the running program's folder beside the ended program's leftovers";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
