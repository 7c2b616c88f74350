// What the operator asks for through the station's tray icon, while another program has the
// keyboard, under openbox (click to focus and focus following the mouse) with trayer as the tray,
// and under xfwm4 with Xfce's panel: the settings dialog chosen in the tray menu (by Return or by a
// click) and the main window brought back by a double click get the keys, and none reaches the
// other program; the captions after the tray menu closes match the display's focus; a tray menu
// whose grab another program holds closes by itself.
//
// The other program is xev, which logs every key it gets. The program runs as it is shipped;
// xdotool clicks and types, the display's focus, the clipboard and the screen's pixels tell what
// happened.

#include "tests/program/StationDesktop.h"
#include "tests/support/KeyboardGrab.h"
#include "tests/support/TrayHost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace program_test;
using testing_support::WindowManagerKind;

// xev in a window of its own, its log of events in a file: the keys that reach it show there.
class KeyLogger {
public:
    KeyLogger(const std::string& displayName, const std::string& logPath) : logPath_(logPath) {
        const std::string display = "DISPLAY=" + displayName;
        std::vector<char*> environment;
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
                environment.push_back(*entry);
        environment.push_back(const_cast<char*>(display.c_str()));
        environment.push_back(nullptr);
        // Each line written as it comes (stdbuf), not when xev's buffer fills.
        const char* argv[] = {"/usr/bin/stdbuf", "-oL", "/usr/bin/xev", "-geometry", "400x250+560+440", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environment.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~KeyLogger() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    KeyLogger(const KeyLogger&) = delete;
    KeyLogger& operator=(const KeyLogger&) = delete;

    static bool installed() { return ::access("/usr/bin/xev", X_OK) == 0 && ::access("/usr/bin/stdbuf", X_OK) == 0; }
    int keyPresses() const {
        std::ifstream log(logPath_);
        int presses = 0;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("KeyPress event", 0) == 0)
                ++presses;
        return presses;
    }

private:
    std::string logPath_;
    pid_t pid_ = 0;
};

class StationAskedThroughTheTray : public StationDesktop, public ::testing::WithParamInterface<WindowManagerKind> {
protected:
    WindowManagerKind windowManager() const override { return GetParam(); }
    bool underXfwm4() const {
        return GetParam() == WindowManagerKind::xfwm4 || GetParam() == WindowManagerKind::xfwm4FollowingTheMouse;
    }

    void SetUp() override {
        StationDesktop::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(KeyLogger::installed()) << "xev (x11-utils) and stdbuf (coreutils) are in the dependency lists";
        tray = std::make_unique<testing_support::TrayHost>(underXfwm4() ? testing_support::TrayProgram::xfce4Panel
                                                                        : testing_support::TrayProgram::trayer);
        ASSERT_TRUE(testing_support::TrayHost::installed(underXfwm4() ? testing_support::TrayProgram::xfce4Panel
                                                                      : testing_support::TrayProgram::trayer))
            << "trayer and xfce4-panel are in the project's dependency list";
        ASSERT_TRUE(tray->start(display.name(), "left", true));
    }
    void TearDown() override {
        grab.reset();
        logger.reset();
        StationDesktop::TearDown();
        tray.reset();
    }

    // The station started with its icon in the tray, and the key logger holding the keyboard.
    void startWithTheOtherProgramFocused(const std::string& moreSql = "") {
        const std::vector<std::string> before = embeddedWindows();
        startStation(moreSql);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(eventually([&] {
            for (const std::string& window : embeddedWindows())
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    icon = window;
                    return viewable(icon);
                }
            return false;
        })) << "the station's icon is in the tray";
        logger = std::make_unique<KeyLogger>(display.name(), folder.file("xev.txt"));
        logWindow = display.waitForWindow("Event Tester");
        ASSERT_FALSE(logWindow.empty()) << "xev shows";
        focusTheOtherProgram();
    }
    void focusTheOtherProgram() {
        ASSERT_TRUE(activateAsATaskBarDoes(logWindow));
        ASSERT_TRUE(eventually([&] { return focusedWindow() == logWindow; })) << "the other program has the keyboard";
    }

    // The operator tabs through the dialog to an edit, as nothing in it is chosen at first, and
    // types there: what the edit holds, copied as an operator would; "" when no key reached one.
    std::string typedIntoAField(const std::string& text) {
        for (int tabs = 0; tabs < 12; ++tabs) {
            display.key("Tab");
            display.type(text);
            display.key("ctrl+a ctrl+c");
            std::string copied;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < limit) {
                copied = display.output("xclip -o -selection clipboard");
                if (copied == text)
                    return copied;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return "";
    }

    // The main window's caption, at points along its top rows, once it holds still.
    std::vector<COLORREF> captionOfTheMainWindow() {
        std::vector<COLORREF> settled;
        eventually([&] {
            const std::vector<COLORREF> before = caption();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            settled = caption();
            return settled == before && !settled.empty();
        });
        return settled;
    }
    std::vector<COLORREF> caption() {
        const std::optional<TRect> place = placeOf(mainWindow);
        if (!place)
            return {};
        std::vector<COLORREF> pixels;
        for (int step = 1; step < 20; ++step)
            for (const int row : {3, 6})
                pixels.push_back(screen->pixel(POINT{place->Left + place->Width() * step / 20, place->Top + row}));
        return pixels;
    }

    std::unique_ptr<testing_support::TrayHost> tray;
    std::unique_ptr<KeyLogger> logger;
    std::unique_ptr<testing_support::KeyboardGrab> grab;
    std::string icon;
    std::string logWindow;
};

// Configuration chosen in the tray menu, by Return on the item under the pointer and by a click
// on it: the dialog gets the keys (text lands in its field), none reaches the other program, and
// Esc closes the dialog.
TEST_P(StationAskedThroughTheTray, ConfigurationChosenInTheTrayMenuGetsTheKeys) {
    startWithTheOtherProgramFocused();
    if (HasFatalFailure())
        return;
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "chosen by a click" : "chosen by Return");
        const int pressedBefore = logger->keyPresses();
        const std::string menu = openTrayMenu(icon);
        ASSERT_FALSE(menu.empty()) << "the tray menu shows";
        const std::optional<POINT> configuration = trayMenuItem(menu, 3);
        ASSERT_TRUE(configuration);
        pointAt(*configuration);
        if (byClick)
            ASSERT_TRUE(display.xdotool("click 1"));
        else
            ASSERT_TRUE(display.key("Return"));
        const std::string settings = display.waitForWindow(settingsCaption);
        ASSERT_FALSE(settings.empty()) << "the settings dialog shows";
        EXPECT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "the dialog has the keyboard";
        EXPECT_EQ(typedIntoAField("10.1.2.3"), "10.1.2.3") << "what is typed lands in the dialog's field";
        EXPECT_EQ(logger->keyPresses(), pressedBefore) << "no key reached the other program";
        ASSERT_TRUE(display.key("Escape"));
        EXPECT_TRUE(display.waitUntilGone(settingsCaption)) << "Esc closes the dialog";
        EXPECT_EQ(logger->keyPresses(), pressedBefore) << "no key reached the other program";
        focusTheOtherProgram();
        if (HasFatalFailure())
            return;
    }
}

// The main window hidden in the tray, brought back by a double click on the icon while the other
// program has the keyboard: it gets the keys, and looks active.
TEST_P(StationAskedThroughTheTray, ADoubleClickOnTheTrayIconGivesTheMainWindowTheKeys) {
    startWithTheOtherProgramFocused();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(activateAsATaskBarDoes(mainWindow));
    ASSERT_TRUE(eventually([&] { return focusedWindow() == mainWindow; }));
    const std::vector<COLORREF> active = captionOfTheMainWindow();
    ASSERT_TRUE(display.xdotool("mousemove --window " + icon + " 8 8 click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(eventually([&] { return !viewable(mainWindow); })) << "a double click hides the window in the tray";
    focusTheOtherProgram();
    if (HasFatalFailure())
        return;
    const int pressedBefore = logger->keyPresses();

    ASSERT_TRUE(display.xdotool("mousemove --window " + icon + " 8 8 click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(eventually([&] { return viewable(mainWindow); })) << "and another brings it back";
    EXPECT_TRUE(eventually([&] { return focusedWindow() == mainWindow; })) << "with the keyboard";
    ASSERT_TRUE(display.type("qq"));
    EXPECT_TRUE(eventually([&] { return captionOfTheMainWindow() == active; })) << "it looks active";
    EXPECT_EQ(logger->keyPresses(), pressedBefore) << "no key reached the other program";
}

// The tray menu opened over the other program and closed by Esc, by a click outside it, and by an
// item that shows nothing (Clear statistics): the other program keeps the keyboard, and the main
// window's caption looks as inactive as before, read from the screen.
TEST_P(StationAskedThroughTheTray, AfterTheTrayMenuClosesTheCaptionsMatchTheFocus) {
    startWithTheOtherProgramFocused();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(activateAsATaskBarDoes(mainWindow));
    ASSERT_TRUE(eventually([&] { return focusedWindow() == mainWindow; }));
    const std::vector<COLORREF> active = captionOfTheMainWindow();
    focusTheOtherProgram();
    if (HasFatalFailure())
        return;
    const std::vector<COLORREF> inactive = captionOfTheMainWindow();
    ASSERT_NE(active, inactive) << "the caption shows whether its window is active";

    for (const char* how : {"Escape", "a click outside", "Clear statistics"}) {
        SCOPED_TRACE(how);
        const std::string menu = openTrayMenu(icon);
        ASSERT_FALSE(menu.empty()) << "the tray menu shows";
        const std::string way = how;
        if (way == "Escape") {
            ASSERT_TRUE(display.key("Escape"));
        } else if (way == "a click outside") {
            // The desktop at the bottom left, away from every window.
            ASSERT_TRUE(display.xdotool("mousemove 20 740 click 1"));
        } else {
            const std::optional<POINT> clear = trayMenuItem(menu, 2);
            ASSERT_TRUE(clear);
            pointAt(*clear);
            ASSERT_TRUE(display.xdotool("click 1"));
        }
        ASSERT_TRUE(menuGone(menu)) << "the menu closes";
        EXPECT_EQ(focusedWindow(), logWindow) << "the other program keeps the keyboard";
        EXPECT_EQ(captionOfTheMainWindow(), inactive) << "the main window looks inactive";
    }
}

// Another program holds the keyboard's grab when the tray menu opens: the menu, which cannot take
// the keyboard, closes by itself; once the grab is let go the tray menu works again.
TEST_P(StationAskedThroughTheTray, ATrayMenuWhoseGrabAnotherProgramHoldsClosesByItself) {
    startWithTheOtherProgramFocused();
    if (HasFatalFailure())
        return;
    grab = std::make_unique<testing_support::KeyboardGrab>(display.name());
    ASSERT_TRUE(grab->held()) << "the other program holds the keyboard";
    const std::string menu = openTrayMenu(icon);
    ASSERT_FALSE(menu.empty()) << "the tray menu shows";
    EXPECT_TRUE(menuGone(menu)) << "and closes by itself";

    grab.reset();
    const std::string again = openTrayMenu(icon);
    ASSERT_FALSE(again.empty()) << "the tray menu shows again";
    ASSERT_TRUE(display.key("Escape"));
    EXPECT_TRUE(menuGone(again)) << "and Esc, which reaches it through its grab, closes it";
}

INSTANTIATE_TEST_SUITE_P(TrayAskingDesktops, StationAskedThroughTheTray,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::openboxFollowingTheMouse,
                                           WindowManagerKind::xfwm4),
                         desktopName);

} // namespace
