// The order of the station's modal family and where its keys go, on the ways back that the
// desktop's own doings leave: the desktop shown (openbox's Super+D, a pager's show-desktop under
// xfwm4) and the tray's double click then; a window manager that starts while the family is
// minimised as the main window's bar; a message box closed by Return with the pointer away from
// the station's windows, and a family of four with such a box restored from the bar or the icons.
//
// What holds: the family comes back whole, each dialog above the window it keeps waiting, the top
// one with the keys; without a window manager the station gives the keys back to the window a box
// came from, wherever the pointer is.
//
// The program runs as it is shipped; xdotool and wmctrl ask as the desktop's programs do, the X
// server's stacking, focus and pixels tell what happened.

#include "tests/program/DialogFamilyDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace program_test;
using testing_support::WindowManagerKind;

class StationFamilyOrder : public DialogFamilyDesktop {
protected:
    // The pointer to the bottom right corner of the screen, where no window of the station is.
    void pointerAway() {
        ASSERT_TRUE(display.xdotool("mousemove 1020 764"));
        const std::optional<TRect> place = placeOf(mainWindow);
        ASSERT_TRUE(place && !place->Contains(POINT{1020, 764})) << "the pointer is away from the station";
    }

    // The settings dialog and, over it, the box that refuses the stored destinations (one has a
    // filter box that passes no position), with the keyboard: the dialog and the box, "" where one
    // does not show.
    std::pair<std::string, std::string> settingsWithABox() {
        const std::string settings = openSettings();
        if (settings.empty())
            return {};
        focusAsAWindowManagerWould(settings);
        click(settings, layout.ok);
        const std::string box = display.waitForWindow(messageCaption);  // "Invalid filter box ..."
        if (box.empty())
            return {settings, ""};
        focusAsAWindowManagerWould(box);
        if (!eventually([&] { return focusedWindow() == box; }))
            ADD_FAILURE() << "the box has the keyboard";
        return {settings, box};
    }
};

// A destination whose filter box passes no position: the settings dialog and its filter dialog
// each refuse it in a box.
const char* const invertedThirdDestination =
    "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1',10110,1,'second',0);\n"
    "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2) "
    "VALUES ('127.0.0.1',10111,3,'boxed',0,6000000,6000000,-6000000,-6000000);\n";

// On every desktop.
class StationBoxAndFamily : public StationFamilyOrder {};

// Return answers a box over the settings dialog with the pointer in a corner away from the station:
// the keys are the dialog's again (Esc closes it), then the main window's. Then a family of four
// (the main window, the settings dialog, the filter dialog, and its box) is minimised through the
// box and restored as the desktop offers, whole and in order, and Return, Esc and Esc close it
// from the top, the pointer away.
TEST_P(StationBoxAndFamily, ABoxClosedWithThePointerAwayLeavesTheKeysWithItsDialogAndAFamilyOfFourComesBackInOrder) {
    startStation(invertedThirdDestination);
    if (HasFatalFailure())
        return;
    const auto [settings, box] = settingsWithABox();
    ASSERT_FALSE(box.empty()) << "the settings dialog refuses the port in a box";
    ASSERT_NO_FATAL_FAILURE(pointerAway());
    ASSERT_TRUE(display.key("Return"));
    ASSERT_TRUE(display.waitUntilGone(messageCaption))
        << "Return answers the box; the keys are with " << focusedWindow() << "; " << toldOf({mainWindow, settings, box});
    EXPECT_TRUE(eventually([&] { return focusedWindow() == settings; }))
        << "the keys go back to the settings dialog; they are with " << focusedWindow();
    ASSERT_TRUE(display.key("Escape"));
    ASSERT_TRUE(eventually([&] { return !viewable(settings); })) << "Esc reaches the dialog and closes it";
    EXPECT_TRUE(eventually([&] { return focusedWindow() == mainWindow; }))
        << "the keys go back to the main window; they are with " << focusedWindow();

    const Dialogs dialogs = settingsAndFilter();
    ASSERT_FALSE(dialogs.filter.empty());
    click(dialogs.filter, layout.filterOk);
    const std::string filterBox = display.waitForWindow(messageCaption);  // "Invalid filter box ..."
    ASSERT_FALSE(filterBox.empty()) << "the filter dialog refuses the box";
    focusAsAWindowManagerWould(filterBox);
    const std::vector<std::string> family{mainWindow, dialogs.settings, dialogs.filter, filterBox};
    ASSERT_NO_FATAL_FAILURE(backWhole(family));
    ASSERT_TRUE(display.xdotool("windowminimize " + filterBox));
    ASSERT_TRUE(eventually([&] { return !viewable(filterBox) && !viewable(dialogs.filter) && !viewable(dialogs.settings); }))
        << toldOf(family);
    if (display.hasWindowManager())
        ASSERT_TRUE(activateAsATaskBarDoes(mainWindow, false));
    else
        click(mainWindow, layout.barRestore);
    ASSERT_NO_FATAL_FAILURE(backWhole(family));
    everyWindowPainted(family);

    ASSERT_NO_FATAL_FAILURE(pointerAway());
    ASSERT_TRUE(display.key("Return"));
    ASSERT_TRUE(display.waitUntilGone(messageCaption)) << "Return answers the box";
    ASSERT_NO_FATAL_FAILURE(escClosesEachDialog({mainWindow, dialogs.settings, dialogs.filter}));
}

INSTANTIATE_TEST_SUITE_P(BoxAndFamilyDesktops, StationBoxAndFamily, everyDesktop(), desktopName);

// Under the window managers that show the desktop.
class StationShowingTheDesktop : public StationFamilyOrder {};

// Twice: the desktop shown with the settings and the filter dialog open takes the family off the
// screen, and a double click on the tray icon brings it back whole, painted, the filter dialog with
// the keys; Esc then closes each dialog.
TEST_P(StationShowingTheDesktop, TheTrayBringsTheFamilyBackWholeAfterTheDesktopWasShown) {
    const std::string icon = stationInTheTray();
    ASSERT_FALSE(icon.empty());
    const Dialogs dialogs = settingsAndFilter();
    ASSERT_FALSE(dialogs.filter.empty());
    const std::vector<std::string> family{mainWindow, dialogs.settings, dialogs.filter};
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // openbox's own key; under xfwm4, as a pager's show-desktop button asks.
        if (GetParam() == WindowManagerKind::openbox)
            ASSERT_TRUE(display.key("super+d"));
        else
            ASSERT_TRUE(display.output("wmctrl -k on && echo done").find("done") != std::string::npos);
        ASSERT_TRUE(eventually([&] { return noneShown(family); })) << "the desktop is shown: " << toldOf(family);
        ASSERT_NO_FATAL_FAILURE(doubleClickTheIcon(icon));
        ASSERT_NO_FATAL_FAILURE(backWhole(family));
        everyWindowPainted(family);
    }
    ASSERT_NO_FATAL_FAILURE(escClosesEachDialog(family));
}

INSTANTIATE_TEST_SUITE_P(ShowingTheDesktop, StationShowingTheDesktop,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), desktopName);

// The display has no window manager until the case starts the one it is named for.
class StationWhenAManagerStarts : public StationFamilyOrder {
protected:
    WindowManagerKind windowManager() const override { return WindowManagerKind::none; }
};

// A family of three minimised as the main window's bar, and a window manager starting: nothing of
// the family shows without the windows it keeps waiting, the window manager's list brings it back
// whole with the keys in the filter dialog, and Esc closes each dialog.
TEST_P(StationWhenAManagerStarts, AFamilyMinimisedAsItsBarComesBackInOrder) {
    startStation("");
    if (HasFatalFailure())
        return;
    const Dialogs dialogs = settingsAndFilter();
    ASSERT_FALSE(dialogs.filter.empty());
    const std::vector<std::string> family{mainWindow, dialogs.settings, dialogs.filter};
    ASSERT_TRUE(display.xdotool("windowminimize " + dialogs.filter));
    ASSERT_TRUE(eventually([&] { return mainWindowIsItsBar() && !viewable(dialogs.settings) && !viewable(dialogs.filter); }))
        << "the family is the main window's bar: " << toldOf(family);

    ASSERT_TRUE(display.startWindowManager(GetParam())) << testing_support::nameOf(GetParam());
    EXPECT_TRUE(testing_support::holdsThroughout([&] { return noDialogWithoutItsOwner(family); }))
        << "no dialog shows without its owner: " << toldOf(family);
    ASSERT_TRUE(activateAsATaskBarDoes(mainWindow, false));
    ASSERT_NO_FATAL_FAILURE(backWhole(family));
    everyWindowPainted(family);
    ASSERT_NO_FATAL_FAILURE(escClosesEachDialog(family));
}

INSTANTIATE_TEST_SUITE_P(ManagerStarting, StationWhenAManagerStarts,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), desktopName);

} // namespace
