// The station's modal family of more than one dialog (the main window, the settings dialog, and a
// destination's filter dialog over it) met as an operator meets it: the window manager iconifies
// the filter dialog, the tray program ends with the family hidden in it, a dialog is closed while
// its family is away, and Configuration is chosen in the tray menu while the station is hidden.
// Under openbox with trayer, xfwm4 with Xfce's panel, and without a window manager (trayer as
// the tray).
//
// What holds throughout: the family goes and comes back as one, never a dialog on the screen (or
// in the window manager's list) without the windows it keeps waiting; a dialog the station has
// closed is never seen again; every window shown is painted.
//
// The program runs as it is shipped; xdotool and wmctrl ask as the desktop's programs do, the X
// server's stacking, the windows' properties and the screen's pixels tell what happened.

#include "tests/program/DialogFamilyDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace program_test;
using testing_support::WindowManagerKind;

class StationDialogFamily : public DialogFamilyDesktop {};

// Ten rounds: the filter dialog over the settings dialog is iconified by the window manager (or,
// without one, as a task bar asks), the family goes into the tray, and a double click on the tray
// icon brings it back whole; Esc twice closes both dialogs, and Configuration opens the settings
// dialog again.
TEST_P(StationDialogFamily, TheFilterDialogIconifiedTakesItsFamilyIntoTheTrayAndBackTenTimes) {
    const std::string icon = stationInTheTray();
    ASSERT_FALSE(icon.empty());
    for (int round = 1; round <= 10; ++round) {
        // openbox also iconifies a window asked to take the hidden state, as wmctrl asks; xfwm4
        // leaves any window as it is then, a plain client's as well.
        const bool takesHiddenState = GetParam() == WindowManagerKind::openbox;
        const std::string how = takesHiddenState && round % 2 == 0 ? "wmctrl" : "xdotool";
        SCOPED_TRACE("round " + std::to_string(round) + ", iconified through " + how);
        const Dialogs dialogs = settingsAndFilter();
        ASSERT_FALSE(dialogs.filter.empty());
        const std::vector<std::string> family{mainWindow, dialogs.settings, dialogs.filter};
        ASSERT_NO_FATAL_FAILURE(iconifiedIntoTheTray(family, how));
        ASSERT_TRUE(display.xdotool("mousemove --window " + icon + " 8 8 click --repeat 2 --delay 80 1"));
        ASSERT_NO_FATAL_FAILURE(backWhole(family));
        ASSERT_NO_FATAL_FAILURE(escClosesEachDialog(family));
    }
    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "Configuration opens the settings dialog again";
    focusAsAWindowManagerWould(settings);
    closeSettings();
}

// With no tray: the window manager keeps the family as its icons, and Alt+Tab and its list bring it
// back whole; without a window manager the main window's bar does.
TEST_P(StationDialogFamily, TheFilterDialogIconifiedWithoutATrayComesBackEachWayTheDesktopOffers) {
    startStation("");
    if (HasFatalFailure())
        return;
    const std::vector<std::string> ways = display.hasWindowManager()
                                              ? std::vector<std::string>{"Alt+Tab", "the window manager's list"}
                                              : std::vector<std::string>{"the bar's restore glyph"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        const Dialogs dialogs = settingsAndFilter();
        ASSERT_FALSE(dialogs.filter.empty());
        const std::vector<std::string> family{mainWindow, dialogs.settings, dialogs.filter};
        ASSERT_TRUE(display.xdotool("windowminimize " + dialogs.filter));
        ASSERT_TRUE(eventually([&] { return !viewable(dialogs.filter) && !viewable(dialogs.settings); }))
            << toldOf(family);
        EXPECT_TRUE(testing_support::holdsThroughout([&] { return noDialogWithoutItsOwner(family); }))
            << "no dialog shows without its owner: " << toldOf(family);
        if (way == "Alt+Tab")
            ASSERT_TRUE(altTab(1)) << altTabSeen;
        else if (way == "the window manager's list")
            ASSERT_TRUE(activateAsATaskBarDoes(mainWindow, false));
        else
            click(mainWindow, layout.barRestore);
        ASSERT_NO_FATAL_FAILURE(backWhole(family));
        ASSERT_NO_FATAL_FAILURE(escClosesEachDialog(family));
    }
}

// The tray program ends with a family of one dialog, then of two, hidden in it: the family comes
// back as the window manager's icons (the dialogs marked modal) or as the main window's bar, every
// window shown is painted within a second, and, brought back, each dialog closes with Esc.
TEST_P(StationDialogFamily, ATrayEndingWithTheFamilyHiddenBringsItBackAsIconsPaintedAndWhole) {
    for (const int dialogCount : {1, 2}) {
        SCOPED_TRACE(std::to_string(dialogCount) + " dialogs");
        ASSERT_NO_FATAL_FAILURE(startTheTray());
        const std::vector<std::string> before = embeddedWindows();
        if (!program) {
            startStation("");
            if (HasFatalFailure())
                return;
        }
        ASSERT_FALSE(trayIconAfter(before).empty()) << "the station's icon is in the tray";
        std::vector<std::string> family{mainWindow};
        if (dialogCount == 1) {
            const std::string settings = openSettings();
            ASSERT_FALSE(settings.empty());
            focusAsAWindowManagerWould(settings);
            family.push_back(settings);
        } else {
            const Dialogs dialogs = settingsAndFilter();
            ASSERT_FALSE(dialogs.filter.empty());
            family.push_back(dialogs.settings);
            family.push_back(dialogs.filter);
        }
        ASSERT_NO_FATAL_FAILURE(iconifiedIntoTheTray(family, "xdotool"));

        tray.reset();
        if (display.hasWindowManager()) {
            ASSERT_TRUE(eventually([&] {
                return std::all_of(family.begin(), family.end(),
                                   [&](const std::string& window) { return iconicForTheManager(window); });
            })) << "the family is the window manager's icons: "
                << toldOf(family);
            for (std::size_t member = 1; member < family.size(); ++member)
                EXPECT_TRUE(modalMarked(family[member])) << "a dialog keeps its modal mark";
        } else {
            ASSERT_TRUE(eventually([&] { return mainWindowIsItsBar(); })) << "the main window is its bar";
        }
        // Whatever shows is painted within a second, and no dialog shows alone.
        const auto everyShownPainted = [&] {
            for (const std::string& window : family)
                if (viewable(window) && !painted(window))
                    return false;
            return noDialogWithoutItsOwner(family);
        };
        EXPECT_TRUE(testing_support::holdsThroughout([&] {
            return noDialogWithoutItsOwner(family) && (!viewable(mainWindow) || eventually(everyShownPainted, 1));
        })) << toldOf(family);

        if (display.hasWindowManager())
            ASSERT_TRUE(activateAsATaskBarDoes(mainWindow, false));
        else
            click(mainWindow, layout.barRestore);
        ASSERT_NO_FATAL_FAILURE(backWhole(family));
        EXPECT_TRUE(eventually(everyShownPainted, 1)) << "every window is painted within a second";
        ASSERT_NO_FATAL_FAILURE(escClosesEachDialog(family));
    }
}

// A dialog closed while its family is away is never seen again: closed through the window
// manager while the family is its icons, it stays withdrawn when the list brings the main window
// back; closed before the family went into the tray, a double click on the icon does not bring it.
// The main window then takes the operator's clicks: Configuration opens the dialog anew.
TEST_P(StationDialogFamily, ADialogClosedStaysWithdrawnThroughTheTrayAndTheWindowManagersList) {
    const std::string icon = stationInTheTray();
    ASSERT_FALSE(icon.empty());

    std::string settings = openSettings();
    ASSERT_FALSE(settings.empty());
    focusAsAWindowManagerWould(settings);
    closeSettings();
    ASSERT_TRUE(eventually([&] { return focusedWindow() == mainWindow || !display.hasWindowManager(); }));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(display.xdotool("mousemove --window " + icon + " 8 8 click --repeat 2 --delay 80 1"));
        const bool hiddenNow = round == 0;
        ASSERT_TRUE(eventually([&] { return viewable(mainWindow) != hiddenNow; })) << "the tray icon hides and shows";
        EXPECT_TRUE(testing_support::holdsThroughout([&] { return !viewable(settings); }))
            << "the closed dialog stays withdrawn: " << toldOf({mainWindow, settings});
    }

    if (display.hasWindowManager()) {
        tray.reset();
        settings = openSettings();
        ASSERT_FALSE(settings.empty());
        focusAsAWindowManagerWould(settings);
        ASSERT_TRUE(display.xdotool("windowminimize " + settings));
        ASSERT_TRUE(eventually([&] { return iconicForTheManager(mainWindow) && iconicForTheManager(settings); }))
            << toldOf({mainWindow, settings});
        // The window manager's close, as its list offers it on the dialog's entry.
        ASSERT_TRUE(display.output("wmctrl -i -c " + settings + " && echo done").find("done") != std::string::npos);
        ASSERT_TRUE(eventually([&] { return !listedByTheManager(settings); }))
            << "the closed dialog leaves the window manager's list: " << toldOf({mainWindow, settings});
        ASSERT_TRUE(activateAsATaskBarDoes(mainWindow, false));
        ASSERT_TRUE(eventually([&] { return viewable(mainWindow); })) << "the main window comes back";
        EXPECT_TRUE(testing_support::holdsThroughout([&] { return !viewable(settings); }))
            << "the closed dialog stays withdrawn: " << toldOf({mainWindow, settings});
    }
    settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "the main window takes the operator's clicks";
    focusAsAWindowManagerWould(settings);
    closeSettings();
}

// Configuration chosen in the tray menu while the station is hidden in the tray brings the family
// back: the main window, the settings dialog above it with the keyboard.
TEST_P(StationDialogFamily, ConfigurationFromTheTrayMenuWhileHiddenBringsTheFamilyBack) {
    const std::string icon = stationInTheTray();
    ASSERT_FALSE(icon.empty());
    ASSERT_TRUE(display.xdotool("mousemove --window " + icon + " 8 8 click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(eventually([&] { return !viewable(mainWindow); })) << "a double click hides the station in the tray";

    const std::string menu = openTrayMenu(icon);
    ASSERT_FALSE(menu.empty()) << "the tray menu shows";
    const std::optional<POINT> configuration = trayMenuItem(menu, 3);
    ASSERT_TRUE(configuration);
    pointAt(*configuration);
    ASSERT_TRUE(display.xdotool("click 1"));
    const std::string settings = display.waitForWindow(settingsCaption);
    ASSERT_FALSE(settings.empty()) << "the settings dialog shows";
    ASSERT_NO_FATAL_FAILURE(backWhole({mainWindow, settings}));
    closeSettings();
    EXPECT_TRUE(eventually([&] { return viewable(mainWindow); })) << "the main window stays";
}

INSTANTIATE_TEST_SUITE_P(DialogFamilyDesktops, StationDialogFamily, everyDesktop(), desktopName);

} // namespace
