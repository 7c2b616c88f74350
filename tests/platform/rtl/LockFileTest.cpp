// A lock file held for an object's life: refused to every other holder (another object of this
// process, another process), named by the holder's process id, free again once the holder is gone
// however it ended. The other process is util-linux's flock(1), a peer that knows nothing of this
// code.

#include "platform/rtl/LockFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

class LockFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quaymor-lock-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/station.lock";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string text() const {
        std::ifstream file(path);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    // flock(1) on the file: its exit status, or -1 when it did not end within a minute.
    int flockTool(const std::string& option) {
        const char* arguments[] = {"flock", option.c_str(), path.c_str(), "true", nullptr};
        pid_t child = 0;
        if (::posix_spawnp(&child, "flock", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
            return -1;
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string folder;
    std::string path;
};

TEST_F(LockFile, ASecondHolderIsRefusedAndNamesTheFirstUntilTheFirstEnds) {
    {
        TLockFile first(path);
        ASSERT_EQ(first.State(), TLockState::Held);
        EXPECT_EQ(text(), std::to_string(::getpid()) + "\n");
        EXPECT_EQ(flockTool("--nonblock"), 1) << "another process cannot lock the file meanwhile";

        const TLockFile second(path);
        EXPECT_EQ(second.State(), TLockState::HeldByAnother);
        EXPECT_EQ(second.HolderProcessId(), ::getpid());
        EXPECT_EQ(text(), std::to_string(::getpid()) + "\n") << "a refused one leaves the text alone";
    }
    EXPECT_TRUE(std::filesystem::exists(path)) << "the file stays";
    EXPECT_EQ(text(), "") << "a holder that ends cleanly names no one";
    EXPECT_EQ(flockTool("--nonblock"), 0);
    const TLockFile next(path);
    EXPECT_EQ(next.State(), TLockState::Held);
}

TEST_F(LockFile, AHolderKilledOutrightLeavesNoLockAndItsStaleIdIsNotNamed) {
    // flock(1) locks the file for a shell that then becomes the process holding it until it is
    // killed; its output goes nowhere, so that nothing waits for it.
    const char* arguments[] = {"sh", "-c", "exec 9>>\"$0\" && flock 9 && exec sleep 600", path.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t holder = 0;
    const int spawned = ::posix_spawnp(&holder, "sh", &actions, nullptr, const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    // Whatever text the file holds names a process that does not run: ids stay below pid_max.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (flockTool("--nonblock") == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream limitFile("/proc/sys/kernel/pid_max");
    long pidMax = 0;
    ASSERT_TRUE(limitFile >> pidMax);
    std::ofstream(path) << pidMax << "\n";
    {
        const TLockFile refused(path);
        EXPECT_EQ(refused.State(), TLockState::HeldByAnother);
        EXPECT_EQ(refused.HolderProcessId(), 0);
    }

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    const TLockFile next(path);
    EXPECT_EQ(next.State(), TLockState::Held);
    EXPECT_EQ(text(), std::to_string(::getpid()) + "\n");
}

TEST_F(LockFile, AFileThatCannotBeMadeIsUnavailableWithTheReason) {
    const TLockFile lock(folder + "/missing/station.lock");
    EXPECT_EQ(lock.State(), TLockState::Unavailable);
    EXPECT_EQ(lock.Reason(), SysErrorMessage(ENOENT));
}

} // namespace
