// What a test starts ends with the test program however that ends: a program that exits without
// stopping what it started (as a fatal sanitizer report does) leaves none of it running, while a
// group the test has taken back is left alone.

#include "tests/program/ProgramSupport.h"
#include "tests/support/ProcessGuard.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

// `sleep` in a process group of its own, holding none of the test's files open (the death test
// reads its program's pipes to their end); 0 where it could not start.
pid_t sleeperInItsOwnGroup() {
    const char* argv[] = {"sleep", "600", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "sleep", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

bool groupRuns(pid_t group) { return ::kill(-group, 0) == 0; }

TEST(ProcessGuard, WhatAProgramLeftRunningEndsWithItAndWhatItTookBackIsLeftAlone) {
    const std::string folder = testing_support::makeTemporaryFolder("process-guard");
    // The program that exits without a word runs in a process of its own: the death test's, a new
    // run of this program, whose guard is its own. It runs this case from its start, so it is told
    // where to write by the environment it inherits, not by a folder it would make anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("QUAYMOR_TEST_GUARDED_PIDS", (folder + "/pids").c_str(), 0);
    const std::string pids = std::getenv("QUAYMOR_TEST_GUARDED_PIDS");
    EXPECT_EXIT(
        {
            const pid_t left = sleeperInItsOwnGroup();
            const pid_t takenBack = sleeperInItsOwnGroup();
            testing_support::endWithThisProgram(left);
            testing_support::endWithThisProgram(takenBack);
            testing_support::forgetGroup(takenBack);
            std::ofstream(pids) << left << ' ' << takenBack << '\n';
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    pid_t left = 0;
    pid_t takenBack = 0;
    std::ifstream(pids) >> left >> takenBack;
    ASSERT_GT(left, 0);
    ASSERT_GT(takenBack, 0);
    EXPECT_TRUE(program_test::waitUntil([&] { return !groupRuns(left); })) << "what the program left ran on";
    EXPECT_TRUE(groupRuns(takenBack)) << "the guard ended a group the program had taken back";
    ::kill(-takenBack, SIGKILL);
    ::kill(-left, SIGKILL);
    ::unsetenv("QUAYMOR_TEST_GUARDED_PIDS");
    std::filesystem::remove_all(folder);
}

} // namespace
