#include "tests/support/X11Fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include <mutex>
#include <thread>

#include "platform/rtl/Clock.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/ProcessGuard.h"
#include "tests/support/SessionBus.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/win/backend/x11/X11Errors.h"

extern char** environ;

namespace testing_support {

namespace {
constexpr const char* serverPath = "/usr/bin/Xvfb";
}

bool PrivateXServer::installed() { return access(serverPath, X_OK) == 0; }

bool PrivateXServer::start(const Options& options) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fcntl(fds[1], F_SETFD, 0);  // the server inherits the writing end
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    // Without GLX, which nothing here draws with and whose software renderer took 40% of a
    // server's start.
    std::vector<const char*> argv = {serverPath, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                                     "-nolisten", "tcp", "-extension", "GLX"};
    if (!options.autorepeat) argv.push_back("-r");
    if (!options.authorizationFile.empty()) {
        argv.push_back("-auth");
        argv.push_back(options.authorizationFile.c_str());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, serverPath, &actions, &attributes, const_cast<char**>(argv.data()), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    pid_ = pid;
    endWithThisProgram(pid);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    return true;
}

namespace {

// The cores a thread (0: the calling one) or a process may run on.
std::vector<int> coresOf(pid_t who) {
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(who, sizeof set, &set) != 0) return cores;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &set)) cores.push_back(core);
    return cores;
}

bool runOn(pid_t who, const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int core : cores) CPU_SET(core, &set);
    return !cores.empty() && sched_setaffinity(who, sizeof set, &set) == 0;
}

// Every thread of this process onto `cores`.
void runThreadsOn(const std::vector<int>& cores) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        runOn(static_cast<pid_t>(std::stoi(task.path().filename().string())), cores);
}

} // namespace

bool PrivateXServer::keepOnCore(int core) const { return pid_ > 0 && runOn(pid_, {core}); }

std::string PrivateXServer::state() const {
    siginfo_t ended{};
    if (pid_ <= 0 || waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0)
        return "not started";
    if (ended.si_pid == 0) return "running";
    return ended.si_code == CLD_EXITED ? "exited with status " + std::to_string(ended.si_status)
                                       : std::string("ended by signal ") + strsignal(ended.si_status);
}

PrivateXServer::~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    forgetGroup(pid_);
}

namespace {
constexpr const char* openboxPath = "/usr/bin/openbox";
constexpr const char* xfwm4Path = "/usr/bin/xfwm4";
constexpr const char* compositorPath = "/usr/bin/xcompmgr";
constexpr const char* xdotoolPath = "/usr/bin/xdotool";

// Starts `argv` (its program first) as a client of the X server `serverName`, its output
// dropped, as the leader of a process group of its own (so that what it starts ends with it),
// with `configHome` as its XDG_CONFIG_HOME when given; 0 when it cannot start.
pid_t spawnClient(const std::vector<const char*>& argv, const std::string& serverName,
                  const std::string& configHome = "") {
    const std::string display = "DISPLAY=" + serverName;
    const std::string config = "XDG_CONFIG_HOME=" + configHome;
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0 &&
            (configHome.empty() || std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0))
            environment.push_back(*entry);
    environment.push_back(const_cast<char*>(display.c_str()));
    if (!configHome.empty()) environment.push_back(const_cast<char*>(config.c_str()));
    // No accessibility bus: a desktop test's window manager needs none, and it costs a start-up.
    environment.push_back(const_cast<char*>("NO_AT_BRIDGE=1"));
    environment.push_back(nullptr);
    std::vector<char*> arguments;
    for (const char* argument : argv) arguments.push_back(const_cast<char*>(argument));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv.front(), &actions, &attributes, arguments.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 0;
    endWithThisProgram(pid);
    return pid;
}

// Ends the client and everything it started (its process group).
void stopClient(int pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    forgetGroup(pid);
}
} // namespace

long windowManagerState(_XDisplay* display, unsigned long window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) !=
            Success ||
        !data)
        return 0;
    const long state = format == 32 && count > 0 ? reinterpret_cast<const long*>(data)[0] : 0;
    XFree(data);
    return state;
}

std::uint64_t unexpectedXErrorCount() { return win::unexpectedErrorCount(); }

const char* nameOf(WindowManagerKind kind) {
    switch (kind) {
    case WindowManagerKind::none: return "none";
    case WindowManagerKind::openbox: return "openbox";
    case WindowManagerKind::xfwm4: return "xfwm4";
    case WindowManagerKind::openboxFollowingTheMouse: return "openboxFollowingTheMouse";
    case WindowManagerKind::xfwm4FollowingTheMouse: return "xfwm4FollowingTheMouse";
    }
    return "?";
}

namespace {
constexpr const char* openboxSettingsPath = "/etc/xdg/openbox/rc.xml";
constexpr const char* xfconfQueryPath = "/usr/bin/xfconf-query";

// A fresh file or folder name of this process under the temporary folder.
std::string temporaryName(const char* what) {
    static int made = 0;
    return (std::filesystem::temp_directory_path() /
            (std::string("quaymor-") + what + "-" + std::to_string(getpid()) + "-" + std::to_string(++made)))
        .string();
}

// openbox's own settings, with the focus following the mouse at once and no raise on focus; ""
// when they cannot be written.
std::string openboxFollowingTheMouse() {
    std::ifstream in(openboxSettingsPath);
    std::string settings{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto setting = [&](const std::string& name, const std::string& value) {
        const std::string open = "<" + name + ">";
        const std::size_t at = settings.find(open);
        const std::size_t end = settings.find("</" + name + ">", at);
        if (at == std::string::npos || end == std::string::npos) return false;
        settings.replace(at + open.size(), end - at - open.size(), value);
        return true;
    };
    if (!setting("followMouse", "yes") || !setting("raiseOnFocus", "no") || !setting("focusDelay", "0")) return "";
    const std::string path = temporaryName("openbox") + ".xml";
    std::ofstream(path) << settings;
    return path;
}
} // namespace

bool PrivateWindowManager::installed(WindowManagerKind kind) {
    switch (kind) {
    case WindowManagerKind::none: return true;
    case WindowManagerKind::openbox: return access(openboxPath, X_OK) == 0;
    case WindowManagerKind::xfwm4: return access(xfwm4Path, X_OK) == 0 && access(sessionBusPath, X_OK) == 0;
    case WindowManagerKind::openboxFollowingTheMouse:
        return access(openboxPath, X_OK) == 0 && access(openboxSettingsPath, R_OK) == 0;
    case WindowManagerKind::xfwm4FollowingTheMouse:
        return installed(WindowManagerKind::xfwm4) && access(xfconfQueryPath, X_OK) == 0;
    }
    return false;
}

bool PrivateWindowManager::start(const std::string& serverName, WindowManagerKind kind) {
    if (kind == WindowManagerKind::none) return true;
    // Held until the manager is ready: a server whose last client leaves resets itself.
    const std::unique_ptr<Display, int (*)(Display*)> watcher(XOpenDisplay(serverName.c_str()), XCloseDisplay);
    if (!watcher) return false;
    // The tests' keyboard is made the display's before the manager starts. The first key from
    // another keyboard than the last changes the display's keyboard map; a manager running then
    // takes its key bindings again, and a key of its own (Alt+Tab) that comes meanwhile goes to
    // the focused window instead: openbox showed no switcher for 1 Alt+Tab in 7 that followed
    // the first key typed.
    const pid_t typist = spawnClient({xdotoolPath, "key", "shift"}, serverName);
    if (typist <= 0) return false;
    int typed = 0;
    pid_t waited = 0;
    do waited = ::waitpid(typist, &typed, 0);
    while (waited < 0 && errno == EINTR);
    // Waited for, or never to be (no child of this program's any more): either way its group's
    // number is free for another's, and the guard leaves it.
    forgetGroup(typist);
    if (waited != typist) return false;
    if (!WIFEXITED(typed) || WEXITSTATUS(typed) != 0) return false;
    switch (kind) {
    case WindowManagerKind::none: return true;
    case WindowManagerKind::openbox: pid_ = spawnClient({openboxPath, "--sm-disable"}, serverName); break;
    case WindowManagerKind::xfwm4:
        // Without compositing, as openbox runs: the tests that need a compositor start their own.
        pid_ = spawnClient({sessionBusPath, "--", xfwm4Path, "--compositor=off", "--sm-client-disable"}, serverName);
        break;
    case WindowManagerKind::openboxFollowingTheMouse:
        settings_ = openboxFollowingTheMouse();
        if (settings_.empty()) return false;
        pid_ = spawnClient({openboxPath, "--sm-disable", "--config-file", settings_.c_str()}, serverName);
        break;
    case WindowManagerKind::xfwm4FollowingTheMouse: {
        // Set in the settings daemon of its own session bus, which keeps them in a folder of
        // their own, before xfwm4 reads them.
        settings_ = temporaryName("xfwm4");
        std::filesystem::create_directories(settings_);
        const std::string script = std::string(xfconfQueryPath) +
                                   " -c xfwm4 -p /general/click_to_focus -n -t bool -s false && " + xfconfQueryPath +
                                   " -c xfwm4 -p /general/focus_delay -n -t int -s 0 && exec " + xfwm4Path +
                                   " --compositor=off --sm-client-disable";
        pid_ = spawnClient({sessionBusPath, "--", "/bin/sh", "-c", script.c_str()}, serverName, settings_);
        break;
    }
    }
    if (pid_ <= 0) return false;
    // Ready once it manages a window of its own: a window mapped earlier, while it was still
    // starting, could be missed.
    rtl::RealClock real;
    const DWORD limit = real.ticks() + mustHappenWithinMs;
    bool ready = false;
    while (!ready && real.ticks() < limit) {
        const ::Window probe = XCreateSimpleWindow(watcher.get(), DefaultRootWindow(watcher.get()), 0, 0, 1, 1, 0, 0, 0);
        XMapWindow(watcher.get(), probe);
        XSync(watcher.get(), False);
        for (int attempt = 0; attempt < 10 && !ready; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ready = windowManagerState(watcher.get(), probe) != 0;
        }
        XDestroyWindow(watcher.get(), probe);
        XSync(watcher.get(), False);
    }
    return ready;
}

PrivateWindowManager::~PrivateWindowManager() {
    stopClient(pid_);
    if (!settings_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(settings_, ignored);
    }
}

OtherProgramWindow::OtherProgramWindow(const std::string& serverName, RECT area) {
    display_ = XOpenDisplay(serverName.c_str());
    if (!display_) return;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0xC0C0C0;
    attributes.event_mask = KeyPressMask | ButtonPressMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), area.Left, area.Top,
                            static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(display_, window_, "Another program");
    // Placed where it asks, under a window manager too.
    XSizeHints place{};
    place.flags = USPosition | USSize;
    place.x = area.Left;
    place.y = area.Top;
    place.width = area.Width();
    place.height = area.Height();
    XSetWMNormalHints(display_, window_, &place);
    XMapRaised(display_, window_);
    XSync(display_, False);
}

OtherProgramWindow::~OtherProgramWindow() {
    if (display_) XCloseDisplay(display_);
}

void OtherProgramWindow::takeFocus() {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
}

bool OtherProgramWindow::hasFocus() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == window_;
}

void OtherProgramWindow::readEvents() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) ++keyPresses_;
        if (event.type == ButtonPress) ++buttonPresses_;
    }
}

int OtherProgramWindow::keyPresses() {
    readEvents();
    return keyPresses_;
}

int OtherProgramWindow::buttonPresses() {
    readEvents();
    return buttonPresses_;
}

bool PrivateCompositor::installed() { return access(compositorPath, X_OK) == 0; }

bool PrivateCompositor::start(const std::string& serverName) {
    pid_ = spawnClient({compositorPath}, serverName);
    if (pid_ <= 0) return false;
    Display* watcher = XOpenDisplay(serverName.c_str());
    if (!watcher) return false;
    const Atom selection = XInternAtom(watcher, "_NET_WM_CM_S0", False);
    rtl::RealClock real;
    const DWORD limit = real.ticks() + mustHappenWithinMs;
    bool ready = false;
    while (!(ready = XGetSelectionOwner(watcher, selection) != 0) && real.ticks() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XCloseDisplay(watcher);
    return ready;
}

void PrivateCompositor::stop() {
    stopClient(pid_);
    pid_ = 0;
}

PrivateCompositor::~PrivateCompositor() { stop(); }

void X11Fixture::runWindowManager(WindowManagerKind kind) {
    ASSERT_TRUE(PrivateWindowManager::installed(kind))
        << nameOf(kind) << " is not installed: these tests need its Debian package (deps/debian-packages.txt)";
    ASSERT_TRUE(windowManager_.start(serverName(), kind))
        << nameOf(kind) << " did not take the display over";
}

void X11Fixture::runCompositor() {
    ASSERT_TRUE(PrivateCompositor::installed())
        << "xcompmgr is not installed: these tests need the Debian package xcompmgr";
    ASSERT_TRUE(compositor_.start(serverName())) << "the compositor did not take the display over";
}

void X11Fixture::stopCompositor() { compositor_.stop(); }

void X11Fixture::SetUp() {
    // The scripts install Xvfb (Debian package xvfb): a missing server is a failure, not a pass.
    ASSERT_TRUE(PrivateXServer::installed()) << "Xvfb is not installed: these tests need the Debian package xvfb";
    ASSERT_TRUE(server_.start()) << "the private X server did not start";
    std::unique_ptr<win::Backend> x11 = win::createX11Backend(server_.name().c_str());
    ASSERT_TRUE(x11) << "cannot connect to " << server_.name();
    previous_ = win::installBackend(std::move(x11));
    installed_ = true;
}

void X11Fixture::TearDown() {
    DesktopFixture::TearDown();
    if (installed_) win::installBackend(std::move(previous_));
    screenRead_.reset();
    if (threadCores_) runThreadsOn(*threadCores_);
}

void X11Fixture::shareOneCoreWithTheServer() {
    const std::vector<int> cores = coresOf(0);
    ASSERT_FALSE(cores.empty());
    threadCores_ = cores;
    // The backend's own threads hand the server's events on too.
    runThreadsOn({cores.front()});
    ASSERT_EQ(coresOf(0), std::vector<int>{cores.front()});
    ASSERT_TRUE(server_.keepOnCore(cores.front()));
}

void X11Fixture::leaveTheSharedCore() const {
    if (threadCores_) runOn(0, *threadCores_);
}

X11Screen& X11Fixture::screen() {
    if (!screenRead_) screenRead_ = std::make_unique<X11Screen>(server_.name());
    return *screenRead_;
}

void X11Fixture::xdotool(const std::string& arguments) {
    const std::string command = "DISPLAY=" + server_.name() + " xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

bool X11Fixture::loopUntil(const std::function<bool()>& done) {
    std::mutex mutex;
    std::condition_variable cancelled;
    bool finished = false;
    bool expired = false;
    const DWORD thread = GetCurrentThreadId();
    // `done` may look at what no message of this thread tells (another connection's events, a
    // file), and the thread may wait on a virtual clock that no timer moves: the watchdog, on the
    // real clock, wakes the loop every few milliseconds to look again.
    std::thread watchdog([&] {
        rtl::RealClock real;
        const rtl::Ticks limit = real.ticks() + mustHappenWithinMs;
        std::unique_lock lock(mutex);
        while (!real.waitUntil(lock, cancelled, std::min(limit, real.ticks() + 20), [&] { return finished; })) {
            expired = real.ticks() >= limit;
            PostThreadMessage(thread, WM_NULL, 0, 0);
            if (expired) return;
        }
    });
    bool reached = false;
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done()) {
            reached = true;
            break;
        }
        {
            std::lock_guard lock(mutex);
            if (expired) break;
        }
        WaitMessage();
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    cancelled.notify_all();
    watchdog.join();
    return reached;
}

} // namespace testing_support
