#pragma once
// A command a test runs as a person would at a shell (xprop, xdotool, sqlite3, curl): its
// standard output read whole, and the command ended once it has overrun a limit. A command line
// that needs no shell (words, blanks and quotes alone) is started directly: the desktop suites run
// hundreds of look-ups each, and a shell and a `timeout` started beside every one of them cost
// more than the look-ups themselves.
//
// Threads: any thread may call these.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct CommandResult {
    bool finished = false;  // it exited of itself within the limit
    int exitStatus = -1;    // its exit status, where it finished
    std::string output;     // what it wrote to standard output

    bool succeeded() const { return finished && exitStatus == 0; }
};

// Runs `commandLine` with the test's environment changed by `settings` ("NAME=value"), its
// standard error discarded. Past `limit` the command (with whatever it started) is killed.
CommandResult runBounded(const std::string& commandLine, const std::vector<std::string>& settings,
                         std::chrono::milliseconds limit);

// The words of a command line written for the shell where the shell would only split it at
// blanks and take its quotes off; nullopt where it would do more (pipes, redirections,
// expansions, variables set for the command, escapes), which is then left to a shell.
std::optional<std::vector<std::string>> plainShellWords(const std::string& commandLine);

}  // namespace testing_support
