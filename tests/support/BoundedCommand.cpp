/*
 * Runs one command line under a time limit and collects its output. runBounded splits the line
 * with plainShellWords, or hands it whole to /bin/sh when that returns nullopt, then builds the
 * environment, spawns the command and reads until end of file or the deadline. The child is reaped
 * and its group forgotten only after that, so its pid still names it when the kill is sent.
 */
#include "tests/support/BoundedCommand.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tests/support/ProcessGuard.h"

extern char** environ;

namespace testing_support {

namespace {

// What the shell would act on outside quotes, beyond splitting words: these lines go to a shell.
constexpr const char* shellSyntax = "|&;<>()$`\\*?[]#~{}!\n";

// Names are compared with their '=' included, so a setting A=1 replaces an inherited A=2 but
// leaves AB=2 alone.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        bool overridden = false;
        for (const std::string& setting : settings)
            overridden = overridden || text.substr(0, text.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
        if (!overridden) environment.emplace_back(text);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

// The pointers reach into the strings of `texts`, which must outlive them and stay unchanged; the
// closing null ends the list, as argv and envp require.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Clamped at 0 because poll takes a negative timeout as no limit at all: 30 ms past the deadline
// gives 0, not -30.
int milliseconds(std::chrono::steady_clock::duration span) {
    return static_cast<int>(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(span).count()));
}

}  // namespace

std::optional<std::vector<std::string>> plainShellWords(const std::string& commandLine) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from `word` being empty so that a pair of quotes with nothing inside still yields
    // an empty argument.
    bool inWord = false;
    for (std::size_t at = 0; at < commandLine.size(); ++at) {
        const char c = commandLine[at];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has unspecified contents, hence the clear.
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = commandLine.find('\'', at + 1);
            if (end == std::string::npos) return std::nullopt;
            word.append(commandLine, at + 1, end - at - 1);
            // The loop's own ++at then steps past the closing quote. The word stays open, so a'b
            // c'd becomes the single word ab cd.
            at = end;
        } else if (c == '"') {
            const std::size_t end = commandLine.find('"', at + 1);
            if (end == std::string::npos) return std::nullopt;
            const std::string quoted = commandLine.substr(at + 1, end - at - 1);
            // Inside double quotes the shell still expands and unescapes these.
            if (quoted.find_first_of("$`\\") != std::string::npos) return std::nullopt;
            word += quoted;
            at = end;
        } else if (std::strchr(shellSyntax, c)) {
            return std::nullopt;
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    // A first word with '=' sets a variable for the command rather than naming it.
    if (words.empty() || words.front().find('=') != std::string::npos) return std::nullopt;
    return words;
}

CommandResult runBounded(const std::string& commandLine, const std::vector<std::string>& settings,
                         std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    CommandResult result;
    std::vector<std::string> words = plainShellWords(commandLine).value_or(
        std::vector<std::string>{"/bin/sh", "-c", commandLine});
    std::vector<std::string> environment = environmentWith(settings);
    std::vector<char*> argv = pointersTo(words);
    std::vector<char*> envp = pointersTo(environment);

    const SpawnedCommand command = spawnWithOutput(argv.data(), envp.data());
    if (command.pid == 0) return result;
    const pid_t pid = command.pid;
    const int output = command.output;

    bool overran = false;
    for (;;) {
        pollfd readable{output, POLLIN, 0};
        const int ready = ::poll(&readable, 1, milliseconds(deadline - std::chrono::steady_clock::now()));
        if (ready < 0 && errno == EINTR) continue;
        // Zero is the deadline passing; a poll error other than EINTR is treated the same way, so
        // the command is killed.
        if (ready <= 0) {
            overran = true;
            break;
        }
        char chunk[4096];
        const ssize_t count = ::read(output, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        result.output.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(output);
    // The negative pid signals the whole process group, so what a shell started ends with it.
    if (overran) ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    forgetGroup(pid);
    result.finished = !overran && WIFEXITED(status);
    // A command ended by a signal has no exit status and reports -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testing_support
