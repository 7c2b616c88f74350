// The station's settings dialog, which keeps the main window waiting, minimised as a window
// manager's iconify (or a task bar's) asks it (xdotool windowminimize): the whole family goes, and
// whatever brings the main window back brings the dialog back with it, above the main window, with
// the keys in the field they were in. Under openbox (with trayer as the tray), under xfwm4 (with
// Xfce's panel as the tray) and without a window manager (where the station minimises its main
// window to its own bar), brought back by a double click on the tray icon and by the desktop's own
// ways: Alt+Tab and the window manager's list with a window manager, a click on the bar without
// one; and once the tray program ends, from the icon or the bar the main window becomes.
//
// The program runs as it is shipped; xdotool clicks and types, the X server's stacking of the
// viewable windows, the display's focus and the clipboard tell what happened.

#include "tests/program/ModalFamilyDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace program_test;
using testing_support::WindowManagerKind;

class StationModalFamily : public ModalFamilyDesktop {};

TEST_P(StationModalFamily, ADoubleClickOnTheTrayIconBringsTheFamilyBack) {
    const std::string icon = stationInTheTray();
    ASSERT_FALSE(icon.empty());
    const std::string settings = settingsWithAddressBegun();
    ASSERT_FALSE(settings.empty());
    ASSERT_NO_FATAL_FAILURE(minimiseTheDialog(settings));

    ASSERT_TRUE(display.xdotool("mousemove --window " + icon + " 8 8 click --repeat 2 --delay 80 1"));
    expectTheFamilyBackWithTheKeys(settings, true);
}

// The family hidden in the tray, and the tray program ending: the main window comes back
// minimised (an icon of the window manager, or its bar), and the window manager's list or a click
// on the bar brings the family back.
TEST_P(StationModalFamily, HiddenInATrayThatEndsTheFamilyComesBackMinimisedAndWhole) {
    ASSERT_FALSE(stationInTheTray().empty());
    const std::string settings = settingsWithAddressBegun();
    ASSERT_FALSE(settings.empty());
    ASSERT_NO_FATAL_FAILURE(minimiseTheDialog(settings));

    tray.reset();
    if (display.hasWindowManager()) {
        ASSERT_TRUE(eventually([&] { return iconicForTheManager(mainWindow); }))
            << "the main window is an icon of the window manager";
        ASSERT_TRUE(activateAsATaskBarDoes(mainWindow, false));
    } else {
        ASSERT_TRUE(eventually([&] { return mainWindowIsItsBar(); })) << "the main window is its bar";
        click(mainWindow, layout.barRestore);
    }
    expectTheFamilyBackWithTheKeys(settings, !display.hasWindowManager());
}

// With no tray, each of the desktop's own ways back in turn: with a window manager, Alt+Tab to
// the main window's icon and the manager's list (a task bar's activation); without one, a click on
// the restore glyph of the main window's bar and one on its caption.
TEST_P(StationModalFamily, TheDesktopsOwnWaysBackBringTheFamilyBack) {
    startStation("");
    if (HasFatalFailure())
        return;
    const std::vector<std::string> ways = display.hasWindowManager()
                                              ? std::vector<std::string>{"Alt+Tab", "the window manager's list"}
                                              : std::vector<std::string>{"the bar's restore glyph", "the bar's caption"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        const std::string settings = settingsWithAddressBegun();
        ASSERT_FALSE(settings.empty());
        ASSERT_NO_FATAL_FAILURE(minimiseTheDialog(settings));
        if (way == "Alt+Tab") {
            ASSERT_TRUE(altTab(1)) << altTabSeen;
        } else if (way == "the window manager's list") {
            ASSERT_TRUE(activateAsATaskBarDoes(mainWindow, false));
        } else if (way == "the bar's restore glyph") {
            click(mainWindow, layout.barRestore);
        } else {
            click(mainWindow, TPoint(40, GetSystemMetrics(SM_CYMINIMIZED) / 2));
        }
        ASSERT_NO_FATAL_FAILURE(expectTheFamilyBackWithTheKeys(settings, !display.hasWindowManager()));
    }
}

INSTANTIATE_TEST_SUITE_P(ModalFamilyDesktops, StationModalFamily, everyDesktop(), desktopName);

} // namespace
