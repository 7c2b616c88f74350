#pragma once
// A test fixture over a private X server: the server (Xvfb, picking a free display) runs for one
// test, and the window system shows its windows there through the X11 backend. The test skips
// when Xvfb is not installed. No X headers here: tests that talk to the server themselves
// connect to serverName().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Backend.h"
#include "platform/win/Metrics.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/X11Screen.h"
#include "tests/support/Waits.h"

// Xlib's display, named without its header.
struct _XDisplay;

namespace testing_support {

// One private X server; -displayfd lets it pick a free display and tells when it accepts
// connections.
class PrivateXServer {
public:
    struct Options {
        int width = 800;
        int height = 600;
        // Off: a key held down until the desktop shows what a test waits for (Tab until the
        // switcher comes) is pressed once, however long that takes.
        bool autorepeat = true;
        // An authority file (-auth): the server then lets in only clients that show one of its
        // cookies.
        std::string authorizationFile;
    };
    static bool installed();
    PrivateXServer() = default;
    // One server, ended once.
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    bool start() { return start(Options{}); }
    bool start(const Options& options);
    ~PrivateXServer();
    const std::string& name() const { return name_; }
    // Runs the server on the one core `core` from now on; false when it cannot.
    bool keepOnCore(int core) const;
    // What became of the server, for a failure's message: "running", or how it ended (its status
    // is left for the destructor to take).
    std::string state() const;

private:
    int pid_ = 0;
    std::string name_;
};

// The state that the window manager gives `window` (ICCCM's WM_STATE: 1 normal, 3 iconic); 0
// while it gives none.
long windowManagerState(_XDisplay* display, unsigned long window);

// The window managers the desktop tests run under: openbox (LXDE's and many a light desktop's)
// and xfwm4 (Xfce's), which differ in how they stack, focus and raise modal chains; and each set
// so that the focus follows the mouse without raising the window it goes to (openbox's
// followMouse without raiseOnFocus, xfwm4's click_to_focus off).
enum class WindowManagerKind { none, openbox, xfwm4, openboxFollowingTheMouse, xfwm4FollowingTheMouse };

// Its name for test names and messages ("none", "openbox", "xfwm4", "openboxFollowingTheMouse",
// "xfwm4FollowingTheMouse").
const char* nameOf(WindowManagerKind kind);

// A window manager on a private server: it reparents framed windows into frames of its own and
// stacks, focuses and iconifies them, as the window managers of desktops do.
class PrivateWindowManager {
public:
    static bool installed(WindowManagerKind kind = WindowManagerKind::openbox);
    // Runs until the manager has taken the display's root over.
    bool start(const std::string& serverName, WindowManagerKind kind = WindowManagerKind::openbox);
    ~PrivateWindowManager();

private:
    int pid_ = 0;  // leads a process group of its own: xfwm4 runs under its session bus
    // The manager's settings, made for it and removed when it ends: openbox's configuration
    // file, xfwm4's settings folder (XDG_CONFIG_HOME), so that the user's own are never touched.
    std::string settings_;
};

// Another program's framed window on a private server, over a connection of its own, that
// counts the keys pressed and the buttons pressed on it: what must never reach it shows there.
class OtherProgramWindow {
public:
    OtherProgramWindow(const std::string& serverName, RECT area);
    ~OtherProgramWindow();
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    unsigned long xwindow() const { return window_; }
    // Gives it the display's focus, as a window manager or a click would.
    void takeFocus();
    bool hasFocus();
    // The presses it has been sent so far.
    int keyPresses();
    int buttonPresses();

private:
    void readEvents();

    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    int keyPresses_ = 0;
    int buttonPresses_ = 0;
};

// A compositing manager (xcompmgr) on a private server: it draws the windows onto the root,
// blending those whose visual has alpha and honouring _NET_WM_WINDOW_OPACITY.
class PrivateCompositor {
public:
    static bool installed();
    // Runs until the compositor has announced itself (_NET_WM_CM_S0 has an owner).
    bool start(const std::string& serverName);
    // Ends it, as when a person stops it; it may be started again.
    void stop();
    ~PrivateCompositor();

private:
    int pid_ = 0;
};

// The X protocol errors of this process that no connection expected, so far (the count of
// X11Errors.h, whose header needs Xlib's).
std::uint64_t unexpectedXErrorCount();

class X11Fixture : public DesktopFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& serverName() const { return server_.name(); }
    // The server's screen as a person sees it, over a connection of its own made on first use.
    X11Screen& screen();
    // Runs a window manager on the server for the rest of the test; a missing one fails the test.
    void runWindowManager(WindowManagerKind kind = WindowManagerKind::openbox);
    // Runs a compositing manager on the server for the rest of the test; a missing one fails it.
    void runCompositor();
    // Ends the compositing manager that runCompositor started.
    void stopCompositor();
    // Runs the threads of this process (the user-interface thread and the backend's, which read
    // the server's events) and the server on one core for the rest of the test, as on a machine
    // whose other cores are busy: what the server writes in two goes (the two halves of a focus
    // change) is then read in between as a rule, not by rare chance. Threads started later run
    // there too, unless they leave it.
    void shareOneCoreWithTheServer();
    // Moves the calling thread, one that the test started, back to the cores the test had.
    void leaveTheSharedCore() const;
    // Runs xdotool on the private server; a failed run fails the test.
    void xdotool(const std::string& arguments);
    // Runs the message loop until `done` holds, looking again at least every 20 ms; a watchdog
    // wakes the loop after the limit of a wait for what must happen, so that input the server
    // never delivers fails the test instead of hanging it.
    bool loopUntil(const std::function<bool()>& done);

private:
    // The backend takes the display's size for the monitor.
    win::ScopedPlatformSettings settings_;
    PrivateXServer server_;
    PrivateWindowManager windowManager_;
    PrivateCompositor compositor_;  // stopped before the server and the window manager
    std::unique_ptr<win::Backend> previous_;
    bool installed_ = false;
    std::unique_ptr<X11Screen> screenRead_;  // closed before the server ends
    // The cores of the test's threads before shareOneCoreWithTheServer, given back at its end.
    std::optional<std::vector<int>> threadCores_;
};

} // namespace testing_support
