/*
 * Runs a tray program as a child process and ends it again. Both kinds go through spawn() with an
 * environment rebuilt for the wanted display; the panel also gets a settings folder written
 * beforehand and a session bus as its parent. The process number and the folder's path are the
 * state that start() and stop() share: start() first stops what ran before, and stop() clears
 * both, so calling it again does nothing. A successful start means only that the process was
 * created, not that the tray is ready.
 */
#include "tests/support/TrayHost.h"

#include "tests/support/ProcessGuard.h"
#include "tests/support/SessionBus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace testing_support {

namespace {
constexpr const char* trayerPath = "/usr/bin/trayer";
constexpr const char* panelPath = "/usr/bin/xfce4-panel";

// One panel at the top of the screen with the notification area alone, as xfconfd reads it from
// XDG_CONFIG_HOME.
constexpr const char* panelSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// The environment of this process with DISPLAY set to `display`, leaving out `dropped` names
// (each given with its '=').
std::vector<std::string> environmentFor(const std::string& display, const std::vector<std::string>& dropped) {
    // The names are compared with their '=', so DISPLAY= does not also drop a longer name that
    // begins with DISPLAY. The old entry has to go before the new one is added, as a program would
    // usually find the first of two.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        bool drop = std::strncmp(*entry, "DISPLAY=", 8) == 0;
        for (const std::string& name : dropped) drop = drop || std::strncmp(*entry, name.c_str(), name.size()) == 0;
        if (!drop) environment.emplace_back(*entry);
    }
    environment.push_back("DISPLAY=" + display);
    return environment;
}

// Returns the child's process number, or 0 when it could not be created. The environment is taken
// by value because envp points into its strings, which must stay unchanged until posix_spawn
// returns.
int spawn(const char* path, const std::vector<const char*>& argv, std::vector<std::string> environment,
          bool ownGroup) {
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> arguments;
    for (const char* argument : argv) arguments.push_back(const_cast<char*>(argument));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child the leader of a new group whose number is its own process
        // number; stop() relies on this when it signals -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path, &actions, &attributes, arguments.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 0;
    // trayer ends with the display; a panel's session bus would not.
    if (ownGroup) endWithThisProgram(pid);
    return pid;
}
} // namespace

bool TrayHost::installed(TrayProgram program) {
    if (program == TrayProgram::xfce4Panel) return access(panelPath, X_OK) == 0 && access(sessionBusPath, X_OK) == 0;
    return access(trayerPath, X_OK) == 0;
}

bool TrayHost::start(const std::string& display, const std::string& align, bool docked) {
    stop();
    if (program_ == TrayProgram::xfce4Panel) return startPanel(display);
    // A panel at the top as wide as its icons; without a window manager nothing docks it.
    const char* dock = docked ? "true" : "false";
    pid_ = spawn(trayerPath,
                 {trayerPath, "--edge", "top", "--align", align.c_str(), "--widthtype", "request", "--height", "24",
                  "--SetDockType", dock, "--SetPartialStrut", "false"},
                 environmentFor(display, {}), false);
    return pid_ > 0;
}

bool TrayHost::startPanel(const std::string& display) {
    static int made = 0;
    // The process number keeps test programs running side by side apart, the counter the panels
    // within one: the first panel of process 4321 gets quaymor-panel-4321-1.
    settings_ = (std::filesystem::temp_directory_path() /
                 ("quaymor-panel-" + std::to_string(getpid()) + "-" + std::to_string(++made)))
                    .string();
    const std::filesystem::path channels = std::filesystem::path(settings_) / "xfce4/xfconf/xfce-perchannel-xml";
    std::filesystem::create_directories(channels);
    // The temporary stream closes at the end of this statement, so the settings are on file before
    // the panel is spawned.
    std::ofstream(channels / "xfce4-panel.xml") << panelSettings;
    // The inherited bus address and settings folder would lead the panel to the user's own
    // session; dbus-run-session supplies a new address.
    std::vector<std::string> environment =
        environmentFor(display, {"DBUS_SESSION_BUS_ADDRESS=", "XDG_CONFIG_HOME=", "SESSION_MANAGER="});
    environment.push_back("XDG_CONFIG_HOME=" + settings_);
    // No accessibility bus: a test's panel needs none, and it costs a start-up.
    environment.push_back("NO_AT_BRIDGE=1");
    pid_ = spawn(sessionBusPath, {sessionBusPath, "--", panelPath}, environment, true);
    return pid_ > 0;
}

void TrayHost::stop() {
    if (pid_ > 0) {
        // Xfce's panel ends with everything its session bus started (its plugins, xfconfd).
        kill(program_ == TrayProgram::xfce4Panel ? -pid_ : pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        // Only after waitpid: from then on the system may give the number to another process,
        // which the guard must not end.
        if (program_ == TrayProgram::xfce4Panel) forgetGroup(pid_);
        pid_ = 0;
    }
    if (!settings_.empty()) {
        // With an error code, remove_all reports a failed deletion without throwing, which matters
        // because the destructor calls stop().
        std::error_code ignored;
        std::filesystem::remove_all(settings_, ignored);
        settings_.clear();
    }
}

} // namespace testing_support
