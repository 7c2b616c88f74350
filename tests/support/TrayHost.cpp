#include "tests/support/TrayHost.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

extern char** environ;

namespace testing_support {

namespace {
constexpr const char* trayerPath = "/usr/bin/trayer";
}

bool TrayHost::installed() { return access(trayerPath, X_OK) == 0; }

bool TrayHost::start(const std::string& display, const std::string& align) {
    stop();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) environment.emplace_back(*entry);
    environment.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // A panel at the top as wide as its icons; no window manager runs to dock it.
    const char* argv[] = {trayerPath, "--edge", "top", "--align", align.c_str(), "--widthtype", "request", "--height",
                          "24", "--SetDockType", "false", "--SetPartialStrut", "false", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, trayerPath, &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    pid_ = pid;
    return true;
}

void TrayHost::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

} // namespace testing_support
