// The station and the desktop's tray (the tray program trayer) on a private X server, with a
// window manager (openbox) and without one, with "Minimize to system tray on close" set: a window
// hidden in the tray comes back minimised when the tray program ends, and the icon goes back into
// the tray when one starts again; where no tray runs, closing the window ends the station, with
// its params.db intact.
//
// The program runs as it is shipped; xdotool clicks into its windows, xprop and xwininfo tell
// what the display and its window manager make of them.

#include "tests/program/StationDesktop.h"
#include "tests/support/TrayHost.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

using namespace program_test;

const std::string closeToTray = "INSERT INTO misc (NAME,VALUE) VALUES ('CLOSE_TO_TRAY',1);\n";

class StationAndTray : public StationDesktop {
protected:
    // Whether the tray program's panel holds an icon window (one that speaks XEmbed): the
    // station's, the only program here with an icon.
    bool trayHoldsAnIcon() {
        std::istringstream panels(display.output("xdotool search --class trayer"));
        for (std::string panel; std::getline(panels, panel);) {
            std::istringstream tree(display.output("xwininfo -tree -id " + panel));
            for (std::string line; std::getline(tree, line);) {
                const std::size_t id = line.find_first_not_of(' ');
                if (id == std::string::npos || id == 0 || line.compare(id, 2, "0x") != 0)
                    continue;  // not a line of a child window
                const std::string child = line.substr(id, line.find(' ', id) - id);
                if (display.output("xprop -id " + child + " _XEMBED_INFO").find("_XEMBED_INFO(") != std::string::npos)
                    return true;
            }
        }
        return false;
    }
    // Whether the window manager lists the window among its clients (its task list and Alt+Tab).
    bool listed(const std::string& window) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(window));
        const std::string clients = display.output("xprop -root _NET_CLIENT_LIST");
        const std::size_t at = clients.find(hex);
        return at != std::string::npos && (at + std::strlen(hex) == clients.size() ||
                                           !std::isxdigit(static_cast<unsigned char>(clients[at + std::strlen(hex)])));
    }
    bool iconicForTheWindowManager(const std::string& window) {
        return display.output("xprop -id " + window + " WM_STATE").find("Iconic") != std::string::npos;
    }

    // The program ended by itself with status 0 and no X error, and left params.db sound, with the
    // setting that it was started with.
    void expectEndedCleanly() {
        EXPECT_TRUE(eventually([&] { return !program->running(); })) << "the station still runs";
        EXPECT_EQ(program->stopWith(SIGKILL, readyWithinMs), 0);
        std::ifstream log(folder.file("stderr.txt"));
        std::stringstream errors;
        errors << log.rdbuf();
        EXPECT_EQ(errors.str().find("X Error"), std::string::npos) << errors.str();
        program.reset();
        const std::string database = "sqlite3 -batch '" + folder.file("params.db") + "' ";
        EXPECT_EQ(display.output(database + "'PRAGMA integrity_check'"), "ok\n");
        EXPECT_EQ(display.output(database + "\"SELECT VALUE FROM misc WHERE NAME='CLOSE_TO_TRAY'\""), "1\n");
    }
};

class StationHiddenInATray : public StationAndTray, public ::testing::WithParamInterface<testing_support::WindowManagerKind> {
protected:
    testing_support::WindowManagerKind windowManager() const override { return GetParam(); }
};

TEST_P(StationHiddenInATray, ComesBackMinimisedWhenTheTrayProgramEndsAndGoesBackIntoTheNextTray) {
    testing_support::TrayHost tray;
    ASSERT_TRUE(testing_support::TrayHost::installed()) << "trayer is in the project's dependency list";
    ASSERT_TRUE(tray.start(display.name()));
    startStation(closeToTray);
    if (HasFatalFailure())
        return;
    const std::optional<TRect> shown = placeOf(mainWindow);
    ASSERT_TRUE(shown);
    for (const TPoint button : {layout.close, layout.minimise}) {
        SCOPED_TRACE(button == layout.close ? "closed to the tray" : "minimised to the tray");
        ASSERT_TRUE(eventually([&] { return trayHoldsAnIcon(); })) << "the station's icon is in the tray";
        click(mainWindow, button);
        ASSERT_TRUE(eventually([&] { return !viewable(mainWindow); })) << "the window went into the tray";
        if (display.hasWindowManager()) {
            EXPECT_FALSE(listed(mainWindow));
        }

        tray.stop();
        if (display.hasWindowManager()) {
            // An icon of the window manager, in its list, from which the operator brings it back.
            EXPECT_TRUE(eventually([&] { return iconicForTheWindowManager(mainWindow) && listed(mainWindow); }))
                << "the window manager keeps the window as an icon";
            ASSERT_TRUE(activateAsATaskBarDoes(mainWindow));
        } else {
            // With nobody to keep it, it is its caption at the bottom left of the screen.
            std::optional<TRect> minimised;
            ASSERT_TRUE(eventually([&] {
                minimised = placeOf(mainWindow);
                return viewable(mainWindow) && minimised && minimised->Height() < shown->Height() &&
                       minimised->Left == 0;
            })) << "the minimised caption on the screen";
            ASSERT_TRUE(display.xdotool("mousemove " + std::to_string(minimised->Left + 40) + " " +
                                        std::to_string(minimised->Top + minimised->Height() / 2) +
                                        " click --repeat 2 --delay 80 1"));
        }
        EXPECT_TRUE(eventually([&] { return placeOf(mainWindow) == shown; })) << "back where it was";

        // The next tray gets the icon again.
        ASSERT_TRUE(tray.start(display.name()));
    }
    ASSERT_TRUE(eventually([&] { return trayHoldsAnIcon(); })) << "the station's icon is in the tray";
    ASSERT_FALSE(openSettings().empty()) << "the station is in working order";
    closeSettings();
}

// With no tray to hold the window, closing it ends the station as it does without the setting.
TEST_P(StationHiddenInATray, WithoutATrayClosingEndsTheStation) {
    startStation(closeToTray);
    if (HasFatalFailure())
        return;
    click(mainWindow, layout.close);
    expectEndedCleanly();
}

INSTANTIATE_TEST_SUITE_P(TrayDesktops, StationHiddenInATray, everyDesktop(), desktopName);

class StationUnderOpenboxWithoutATray : public StationAndTray {
protected:
    testing_support::WindowManagerKind windowManager() const override { return testing_support::WindowManagerKind::openbox; }
};

// The window manager's own ways to close a window (Alt+F4 among its keys) end the station too.
TEST_F(StationUnderOpenboxWithoutATray, AltF4EndsTheStation) {
    startStation(closeToTray);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(activateAsATaskBarDoes(mainWindow));
    ASSERT_TRUE(display.key("alt+F4"));
    expectEndedCleanly();
}

} // namespace
