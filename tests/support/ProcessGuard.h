#pragma once
// The processes a test starts (an X server, a window manager, a station) end with the test
// program, however it ends: a fatal sanitizer report or an abort runs no destructor, and what
// they would have stopped would otherwise run on, adopted by init. A guard process of its own,
// started on first use, learns each process group the test starts and ends those still there
// once the test program has gone (SIGTERM, then SIGKILL to those left after two seconds).
//
// Threads: any thread may call these functions.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <mutex>

namespace testing_support {

namespace process_guard {

inline constexpr std::size_t mostGroups = 4096;

// Sends `signal` to each of the first `count` groups and keeps those it reached at the front;
// gives how many those are.
inline std::size_t signalled(pid_t* groups, std::size_t count, int signal) {
    std::size_t reached = 0;
    for (std::size_t at = 0; at < count; ++at)
        if (::kill(-groups[at], signal) == 0) groups[reached++] = groups[at];
    return reached;
}

// Runs in the guard: only system calls, as in any child of a process with threads. Each record
// is a group to end (positive) or to leave (negative); the end of the pipe is the end of the
// test program.
[[noreturn]] inline void guard(int records) {
    static pid_t groups[mostGroups];
    std::size_t count = 0;
    for (;;) {
        std::int32_t record = 0;
        const ssize_t read = ::read(records, &record, sizeof record);
        if (read < 0 && errno == EINTR) continue;
        if (read != sizeof record) break;
        if (record > 0 && count < mostGroups) {
            groups[count++] = record;
        } else if (record < 0) {
            for (std::size_t at = 0; at < count; ++at)
                if (groups[at] == -record) {
                    groups[at] = groups[--count];
                    break;
                }
        }
    }
    // A group found gone is signalled no more: its number is free for a process of anyone's
    // that leads a group of its own (another test's X server) and would take a signal meant for
    // this test's.
    count = signalled(groups, count, SIGTERM);
    const timespec pause{0, 10 * 1000 * 1000};
    for (int look = 0; look < 200 && count > 0; ++look) {
        ::nanosleep(&pause, nullptr);
        count = signalled(groups, count, 0);
    }
    signalled(groups, count, SIGKILL);
    ::_exit(0);
}

struct Guard {
    std::mutex mutex;
    int records = -1;  // the writing end; -1 until the guard runs, -2 when it could not start
};

inline Guard& theGuard() {
    static Guard instance;
    return instance;
}

// Called with the guard's mutex held.
inline int recordsOf(Guard& state) {
    if (state.records != -1) return state.records;
    int ends[2];
    // Closed on exec: a process the test starts must not hold the pipe, or its end would wait
    // for that process too.
    if (::pipe2(ends, O_CLOEXEC) != 0) return state.records = -2;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return state.records = -2;
    }
    if (pid == 0) {
        // Nothing of the test's stays open here (a socket the test closes must close), nor is the
        // guard in the test's process group, whose signals are not for it.
        const int records = ends[0];
        if (records > 0) ::close_range(0, static_cast<unsigned>(records) - 1, 0);
        ::close_range(static_cast<unsigned>(records) + 1, ~0U, 0);
        ::setpgid(0, 0);
        (void)!::chdir("/");
        guard(records);
    }
    ::close(ends[0]);
    return state.records = ends[1];
}

inline void tell(std::int32_t record) {
    Guard& state = theGuard();
    std::lock_guard lock(state.mutex);
    // Leaving a group needs no guard where none runs yet.
    const int records = record > 0 ? recordsOf(state) : state.records;
    if (records < 0) return;
    ssize_t written;
    do written = ::write(records, &record, sizeof record);
    while (written < 0 && errno == EINTR);
}

} // namespace process_guard

// `group` (a process that leads a process group of its own, and whatever it starts there) ends
// with this program unless forgotten first.
inline void endWithThisProgram(pid_t group) {
    if (group > 0) process_guard::tell(static_cast<std::int32_t>(group));
}

// The test has ended `group` itself (and waited for it): the guard leaves it.
inline void forgetGroup(pid_t group) {
    if (group > 0) process_guard::tell(-static_cast<std::int32_t>(group));
}

// A command started by `spawnWithOutput`: its process, and the reading end of its standard output.
struct SpawnedCommand {
    pid_t pid = 0;    // 0 where it could not start
    int output = -1;  // the caller closes it
};

// Starts `argv` (looked up in PATH as a shell would) with the environment `envp`, in a process
// group of its own that ends with this test program, its standard output into a pipe and its
// standard error discarded. The caller waits for it and then forgets its group.
inline SpawnedCommand spawnWithOutput(char* const argv[], char* const envp[]) {
    SpawnedCommand command;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return command;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A group of its own, so that ending it ends whatever the command started as well; no signal
    // blocked, whatever the calling thread blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return command;
    }
    endWithThisProgram(pid);
    command.pid = pid;
    command.output = ends[0];
    return command;
}

} // namespace testing_support
