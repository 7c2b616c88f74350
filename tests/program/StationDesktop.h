#pragma once
// The station on a private X server, as an operator meets it, with a window manager (openbox) or
// without one: the program runs as it is shipped; xdotool clicks and types into its windows, the
// screen's pixels and the program's HTTP document tell what it shows.

#include "tests/support/X11Screen.h"
#include "tests/program/ProgramLayout.h"
#include "tests/program/ProgramSupport.h"
#include "tests/program/XDisplay.h"
#include "tests/support/BoundedCommand.h"

#include "tests/support/DesktopFixture.h"

#include "platform/win/SysColors.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace program_test {

// Polls what another process does until `done` holds; false after `seconds` (by default the limit
// of a wait for what must happen).
inline bool eventually(const std::function<bool()>& done,
                       int seconds = static_cast<int>(testing_support::mustHappenWithin.count())) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Another program on the display: xmessage, until the end of the test.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& displayName) {
        const std::string display = "DISPLAY=" + displayName;
        char* environment[] = {const_cast<char*>(display.c_str()), nullptr};
        const char* argv[] = {"/usr/bin/xmessage", "-geometry", "+40+40", "Another program", nullptr};
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environment) != 0)
            pid_ = 0;
    }
    ~OtherProgram() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

private:
    pid_t pid_ = 0;
};

// The desktops a station meets: under openbox, under xfwm4 and without a window manager.
inline auto everyDesktop() {
    using testing_support::WindowManagerKind;
    return ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4, WindowManagerKind::none);
}
// The desktops where the focus follows the mouse and raises nothing by itself.
inline auto desktopsFollowingTheMouse() {
    using testing_support::WindowManagerKind;
    return ::testing::Values(WindowManagerKind::openboxFollowingTheMouse, WindowManagerKind::xfwm4FollowingTheMouse);
}
inline std::string desktopName(const ::testing::TestParamInfo<testing_support::WindowManagerKind>& info) {
    switch (info.param) {
    case testing_support::WindowManagerKind::openbox: return "UnderOpenbox";
    case testing_support::WindowManagerKind::xfwm4: return "UnderXfwm4";
    case testing_support::WindowManagerKind::openboxFollowingTheMouse: return "UnderOpenboxFollowingTheMouse";
    case testing_support::WindowManagerKind::xfwm4FollowingTheMouse: return "UnderXfwm4FollowingTheMouse";
    case testing_support::WindowManagerKind::none: break;
    }
    return "WithoutAWindowManager";
}

// The station's desktop: with a window manager (openbox or xfwm4) or without one.
class StationDesktop : public testing_support::DesktopFixture {
protected:
    // The desktop's window manager, or none.
    virtual testing_support::WindowManagerKind windowManager() const = 0;

    void SetUp() override {
        ASSERT_TRUE(XDisplay::available())
            << "Xvfb or xdotool is not installed: the project's dependency list carries both";
        layout = programLayout();
        ASSERT_TRUE(display.start()) << "the private X server did not start";
        if (windowManager() != testing_support::WindowManagerKind::none) {
            ASSERT_TRUE(display.startWindowManager(windowManager()))
                << testing_support::nameOf(windowManager()) << " is in the project's dependency list";
        }
        screen = std::make_unique<testing_support::X11Screen>(display.name());
    }
    void TearDown() override {
        if (program) {
            EXPECT_TRUE(program->running()) << "the station lives on";
            EXPECT_EQ(program->stopWith(SIGTERM, readyWithinMs), 0);
            std::ifstream log(folder.file("stderr.txt"));
            std::stringstream errors;
            errors << log.rdbuf();
            EXPECT_EQ(errors.str().find("X Error"), std::string::npos) << errors.str();
            EXPECT_EQ(errors.str().find("X protocol error"), std::string::npos) << errors.str();
            if (HasFailure())
                std::cerr << "The station's standard error:\n" << errors.str();
        }
        program.reset();
        DesktopFixture::TearDown();
    }

    // The station in UDP mode, forwarding to `destination`, with `moreSql` in its params.db; its
    // main window shown, or with `startsMinimised` there, shown or not.
    void startStation(const std::string& moreSql, bool startsMinimised = false) {
        inputPort = nettest::stationPort();
        settings_test::runSqliteTool(
            folder.file("params.db"),
            settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n" +
                "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(inputPort) +
                ",'UDP_CONFIG');\n" + "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
                std::to_string(destination.port()) + ",1,'local',0);\n" + moreSql);
        program = std::make_unique<Program>(folder);
        program->moreEnvironment = stationEnvironment;
        program->start(display.name(), folder.file("stderr.txt"));
        mainWindow = startsMinimised ? display.waitForNamedWindow(mainCaption) : display.waitForWindow(mainCaption);
        ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    }
    static std::string httpOn(std::uint16_t port) {
        return "INSERT INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);\n"
               "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
               std::to_string(port) + ",'HTTP_CONFIG');\n";
    }

    void click(const std::string& window, TPoint point) {
        ASSERT_TRUE(display.click(window, point.X, point.Y));
    }
    // A click on a window of a desktop without a window manager gives it no focus (the focus
    // follows the pointer until someone gives it): the test gives it, as a window manager would.
    // The question that follows makes sure the display has done so before the test goes on (the
    // program may pass the focus on at once, so waiting until the window has it could last).
    void focusAsAWindowManagerWould(const std::string& window) {
        if (!display.hasWindowManager()) {
            ASSERT_TRUE(display.xdotool("windowfocus " + window + " getwindowfocus -f"));
        }
    }
    // Asks the window manager to activate `window` as a task bar's click does, with the click's
    // time (see X11Screen::requestActivation: xdotool's windowactivate sends none, and its request
    // may lose to a focus change that the station made a moment before); with `settled`, waits
    // until the manager tells the window active, as windowactivate --sync does.
    bool activateAsATaskBarDoes(const std::string& window, bool settled = true) {
        const unsigned long xwindow = std::stoul(window);
        screen->requestActivation(xwindow);
        return !settled || eventually([&] { return screen->activeWindow() == xwindow; });
    }
    // Whether the server shows `window` (it and every window holding it are mapped).
    bool viewable(const std::string& window) const {
        return display.output("xwininfo -id " + window).find("IsViewable") != std::string::npos;
    }
    // The windows on the screen that an embedder holds (XEmbed clients: tray icons, a panel's
    // plugins).
    std::vector<std::string> embeddedWindows() const {
        std::vector<std::string> found;
        std::istringstream tree(display.output("xwininfo -root -tree"));
        for (std::string line; std::getline(tree, line);) {
            const std::size_t id = line.find("0x");
            if (id == std::string::npos || line.find_first_not_of(' ') != id)
                continue;
            const std::string window = line.substr(id, line.find(' ', id) - id);
            if (display.output("xprop -id " + window + " _XEMBED_INFO").find("_XEMBED_INFO(") != std::string::npos)
                found.push_back(window);
        }
        return found;
    }
    // The X window that has the display's keyboard focus ("" when none of anyone's).
    std::string focusedWindow() const {
        std::string id;
        display.xdotool("getwindowfocus -f", &id);
        return id;
    }
    // Alt held while Tab goes `tabs` times through the window manager's list of windows, then let
    // go; true once the window manager's switcher has shown and gone again. The first Tab stays
    // down until the switcher shows, as a person's finger does: on a loaded machine openbox was
    // seen to show no switcher at all for a Tab pressed only the few milliseconds of xdotool's
    // key. The next Tabs and the release of Alt wait for the switcher, so that they reach the
    // window manager, not the window that had the keyboard, however busy the machine is.
    bool altTab(int tabs) {
        const std::vector<unsigned long> before = screen->unframedWindows();
        const auto switcherShown = [&] {
            for (const unsigned long shown : screen->unframedWindows())
                if (std::find(before.begin(), before.end(), shown) == before.end())
                    return true;
            return false;
        };
        if (!display.xdotool("keydown alt keydown Tab"))
            return false;
        const bool switching = eventually(switcherShown);
        std::string keys = "keyup Tab ";
        for (int tab = 1; tab < tabs; ++tab)
            keys += "sleep 0.25 key Tab ";
        const bool released = display.xdotool(keys + "sleep 0.25 keyup alt");
        if (released && switching && eventually([&] { return !switcherShown(); }))
            return true;
        altTabSeen = std::string(switching ? "a switcher showed" : "no switcher showed") +
                     (screen->keyboardGrabbedByAnother() ? "; a client holds the keyboard" : "") +
                     "; the keyboard is with " + focusedWindow() + "; windows without a frame shown since Alt went down:";
        for (const unsigned long shown : screen->unframedWindows())
            if (std::find(before.begin(), before.end(), shown) == before.end())
                altTabSeen += " " + std::to_string(shown) + " (" +
                              display.output("xprop -id " + std::to_string(shown) + " WM_CLASS WM_NAME") + ")";
        return false;
    }
    // What the last Alt+Tab that did not end as it should saw.
    std::string altTabSeen;

    // A right click on the station's tray icon `icon`: the menu's window, once it shows; "" when none does.
    std::string openTrayMenu(const std::string& icon) {
        const std::vector<unsigned long> before = screen->unframedWindows();
        display.xdotool("mousemove --window " + icon + " 8 8 click 3");
        std::string menu;
        eventually([&] {
            for (const unsigned long shown : screen->unframedWindows())
                if (std::find(before.begin(), before.end(), shown) == before.end())
                    menu = std::to_string(shown);
            return !menu.empty();
        });
        return menu;
    }
    bool menuGone(const std::string& menu) {
        return eventually([&] {
            const std::vector<unsigned long> shown = screen->unframedWindows();
            return std::find(shown.begin(), shown.end(), std::stoul(menu)) == shown.end();
        });
    }
    // The middle of the tray menu's item `index`: Start, Stop, Clear statistics, Configuration,
    // Exit, each as high as the others within the menu's frame of 3 pixels.
    std::optional<POINT> trayMenuItem(const std::string& menu, int index) {
        const std::optional<TRect> place = placeOf(menu);
        if (!place)
            return std::nullopt;
        constexpr int items = 5;
        constexpr int frame = 3;
        const int height = (place->Height() - 2 * frame) / items;
        return POINT{place->Left + place->Width() / 2, place->Top + frame + height * index + height / 2};
    }
    void pointAt(POINT point) {
        ASSERT_TRUE(display.xdotool("mousemove " + std::to_string(point.X) + " " + std::to_string(point.Y)));
    }

    // The settings dialog, opened by the Configuration button; "" when none shows. A click that
    // comes while the window is still coming back from its icon is given again, as a person would,
    // every few seconds, until the limit of a wait for what must happen.
    std::string openSettings() {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (std::chrono::steady_clock::now() < limit) {
            display.click(mainWindow, layout.configuration.X, layout.configuration.Y);
            if (eventually([&] { return display.shows(settingsCaption); }, 6))
                return display.waitForWindow(settingsCaption);
        }
        return "";
    }
    void closeSettings() {
        ASSERT_TRUE(display.key("Escape"));
        ASSERT_TRUE(display.waitUntilGone(settingsCaption));
    }

    // Where the display shows the window: its left, top, width and height.
    std::optional<TRect> placeOf(const std::string& window) {
        const std::string geometry = display.output("xdotool getwindowgeometry " + window);
        const std::size_t position = geometry.find("Position: ");
        const std::size_t size = geometry.find("Geometry: ");
        int left = 0, top = 0, width = 0, height = 0;
        if (position == std::string::npos || size == std::string::npos ||
            std::sscanf(geometry.c_str() + position, "Position: %d,%d", &left, &top) != 2 ||
            std::sscanf(geometry.c_str() + size, "Geometry: %dx%d", &width, &height) != 2)
            return std::nullopt;
        return Bounds(left, top, width, height);
    }
    COLORREF pixelOf(const std::string& window, TPoint point) {
        const std::optional<TRect> place = placeOf(window);
        return place ? screen->pixel(POINT{place->Left + point.X, place->Top + point.Y}) : CLR_INVALID;
    }

    // Pixels of the screen at a grid of points over `area`: enough to tell what covers it.
    std::vector<COLORREF> gridOf(const TRect& area) {
        std::vector<COLORREF> pixels;
        for (int row = 1; row <= 5; ++row)
            for (int column = 1; column <= 5; ++column)
                pixels.push_back(screen->pixel(POINT{area.Left + area.Width() * column / 6,
                                                     area.Top + area.Height() * row / 6}));
        return pixels;
    }

    // The grid of `area` once it holds still (what was clicked last may still be painting).
    std::vector<COLORREF> settledGridOf(const TRect& area) {
        std::vector<COLORREF> settled;
        eventually([&] {
            const std::vector<COLORREF> before = gridOf(area);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            settled = gridOf(area);
            return settled == before;
        });
        return settled;
    }

    // The grid of `area` once it holds still and `painted` holds of it, in `grid`; false when it
    // never does, `grid` then the last one read. A window paints its first showing a piece at a
    // time, each piece white until painted (black before the first piece shows), on a loaded
    // machine for longer than settledGridOf waits for still: a grid read then is no look of the
    // window's, and the window once painted never matches it again.
    bool settledPaintedGridOf(const TRect& area, const std::function<bool(const std::vector<COLORREF>&)>& painted,
                              std::vector<COLORREF>& grid) {
        return eventually([&] {
            const std::vector<COLORREF> before = gridOf(area);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            grid = gridOf(area);
            return grid == before && painted(grid);
        });
    }
    // Whether `grid` shows the windows' face somewhere, as a dialog's page does between its controls.
    static bool showsTheFace(const std::vector<COLORREF>& grid) {
        return std::find(grid.begin(), grid.end(), GetSysColor(COLOR_BTNFACE)) != grid.end();
    }
    // Whether `grid` shows the windows' face and nowhere white: painted all over, where the window
    // shows no edit nor list there.
    static bool showsTheFaceAndNoWhite(const std::vector<COLORREF>& grid) {
        return showsTheFace(grid) && std::find(grid.begin(), grid.end(), RGB(255, 255, 255)) == grid.end();
    }
    // The pixels of a grid, for a failure's message.
    static std::string colours(const std::vector<COLORREF>& grid) {
        std::string text;
        for (const COLORREF colour : grid) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06lx", static_cast<unsigned long>(colour & 0xFFFFFF));
            text += (text.empty() ? "" : " ") + std::string(hex);
        }
        return text;
    }

    // The VDM counter as the station's HTTP document tells it; nothing while no server answers.
    std::optional<std::uint64_t> vdmCount(std::uint16_t port) {
        const std::string limit = std::to_string(testing_support::mustHappenWithin.count());
        const std::string document =
            testing_support::runBounded("curl -s -m " + limit + " http://127.0.0.1:" + std::to_string(port) + "/", {},
                                        testing_support::mustHappenWithin)
                .output;
        const std::string counter = "<InputStatistics vdm='";
        const std::size_t at = document.find(counter);
        if (at == std::string::npos)
            return std::nullopt;
        return std::strtoull(document.c_str() + at + counter.size(), nullptr, 10);
    }

    static constexpr const char* mainCaption = "AIS Quaymor 1.5.1";
    static constexpr const char* settingsCaption = "AIS Quaymor Configuration";
    // Message boxes carry the application's title.
    static constexpr const char* messageCaption = "AIS Quaymor 1.4";

    Layout layout;
    XDisplay display;
    std::unique_ptr<testing_support::X11Screen> screen;
    settings_test::TemporaryFolder folder;
    UdpSocket destination;
    std::uint16_t inputPort = 0;
    // More variables the station starts with (NAME=VALUE).
    std::vector<std::string> stationEnvironment;
    std::unique_ptr<Program> program;
    std::string mainWindow;
};

class StationOnADesktop : public StationDesktop, public ::testing::WithParamInterface<testing_support::WindowManagerKind> {
protected:
    testing_support::WindowManagerKind windowManager() const override { return GetParam(); }
};

} // namespace program_test
