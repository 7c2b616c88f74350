// A lock file held for an object's life: refused to every other holder (another object of this
// process, another process, another user), named by the holder's process id, free again once the
// holder is gone however it ended; never anything but a regular file of its own. The other process
// is util-linux's flock(1), a peer that knows nothing of this code, or a child as another user.

#include "platform/rtl/LockFile.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

class LockFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing_support::makeTemporaryFolder("quaymor-lock");
        ASSERT_FALSE(folder.empty());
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

std::string contentOf(const std::string& file) {
    std::ifstream stream(file);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

// A process of another user (its group the same number, no other groups) with its own umask, which
// tries the lock at `path` and says what it got on a pipe: "held", "another" or "unavailable", the
// holder's process id and the reason. One told to hold keeps the lock until the object goes.
class OtherUser {
public:
    OtherUser(uid_t user, mode_t mask, const std::string& path, bool hold) {
        int said[2];
        int release[2];
        if (::pipe(said) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(said[0]);
            ::close(release[1]);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
                ::setresuid(user, user, user) != 0)
                ::_exit(2);
            ::umask(mask);
            {
                const TLockFile lock(path);
                const char* state = lock.State() == TLockState::Held            ? "held"
                                    : lock.State() == TLockState::HeldByAnother ? "another"
                                                                                : "unavailable";
                const std::string text =
                    std::string(state) + " " + std::to_string(lock.HolderProcessId()) + " " + lock.Reason();
                if (::write(said[1], text.data(), text.size()) < 0)
                    ::_exit(2);
                ::close(said[1]);
                char byte = 0;
                if (hold && ::read(release[0], &byte, 1) < 0)
                    ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(said[1]);
        ::close(release[0]);
        release_ = release[1];
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(said[0], buffer, sizeof buffer)) > 0)
            said_.append(buffer, static_cast<std::size_t>(got));
        ::close(said[0]);
    }
    ~OtherUser() {
        if (release_ >= 0)
            ::close(release_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    const std::string& said() const { return said_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    std::string said_;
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

// What stands at the lock's name and is not a lock file of its own is neither locked nor changed,
// and the reason is the C library's words for the error (or what the thing is).
TEST_F(LockFile, WhatIsNotALockFileOfItsOwnIsUnavailableWithTheReasonAndLeftAlone) {
    const std::string other = folder + "/other.txt";
    std::ofstream(other) << "someone's text\n";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder that does not exist", [&] { path = folder + "/missing/station.lock"; }, std::strerror(ENOENT)},
        {"a link to another file", [&] { std::filesystem::create_symlink(other, path); },
         "a symbolic link, which a lock never follows"},
        {"a link to a file that does not exist yet",
         [&] { std::filesystem::create_symlink(folder + "/made-through-the-link", path); },
         "a symbolic link, which a lock never follows"},
        {"a folder", [&] { std::filesystem::create_directory(path); }, std::strerror(EISDIR)},
        // A pipe would hold up a reader that waits for a writer.
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        path = folder + "/station.lock";
        c.arrange();
        {
            const TLockFile lock(path);
            EXPECT_EQ(lock.State(), TLockState::Unavailable) << c.what;
            EXPECT_EQ(lock.Reason(), c.reason) << c.what;
        }
        EXPECT_EQ(contentOf(other), "someone's text\n") << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder + "/made-through-the-link")) << c.what;
        std::filesystem::remove_all(path);
    }
}

// A lock file that is another name of some other file (a hard link) is locked, but its text, which
// is that other file's, is neither emptied nor written.
TEST_F(LockFile, AHardLinkIsLockedWithoutTouchingTheFileItNames) {
    const std::string other = folder + "/other.txt";
    std::ofstream(other) << "someone's text\n";
    std::filesystem::create_hard_link(other, path);
    {
        const TLockFile lock(path);
        EXPECT_EQ(lock.State(), TLockState::Held);
        EXPECT_EQ(flockTool("--nonblock"), 1);
        EXPECT_EQ(contentOf(other), "someone's text\n");
    }
    EXPECT_EQ(contentOf(other), "someone's text\n");
}

// Two users beside each other in a folder they share (world-writable, sticky, as /tmp): the first
// holds the lock; the second is refused either way, as another station's holder when the file is
// readable to it, and with the reason when the first made the file for itself alone (umask 077).
// Root passes every permission, so both are other users; this needs root to become them.
TEST_F(LockFile, AnotherUsersLockInASharedFolderIsNeverTakenBeside) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming two other users needs root";
    std::filesystem::permissions(folder, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    constexpr uid_t first = 65534;
    constexpr uid_t second = 65533;
    for (const mode_t mask : {mode_t{077}, mode_t{022}}) {
        SCOPED_TRACE("the first user's umask " + std::to_string(mask));
        OtherUser holder(first, mask, path, /*hold=*/true);
        ASSERT_EQ(holder.said(), "held 0 ") << "the first user holds the lock";
        OtherUser refused(second, 022, path, /*hold=*/false);
        const std::string expected = mask == 077 ? "unavailable 0 " + std::string(std::strerror(EACCES))
                                                 : "another " + std::to_string(holder.pid()) + " ";
        EXPECT_EQ(refused.said(), expected);
        std::filesystem::remove(path);
    }
}

} // namespace
