// A station window that another program maps while the station takes it for hidden or closed, as
// a task tool does (wmctrl -i -a maps a window by its id, whatever the window manager makes of
// the activation it asks): the main window hidden in the tray, each window of a family hidden there
// with the filter dialog, and each dialog the station has closed. Under openbox with trayer, xfwm4
// with Xfce's panel, and without a window manager (trayer as the tray).
//
// What holds: the screen never keeps such a window mapped, nor the window manager listed; the keys
// pressed meanwhile reach no hidden window; the tray brings the family back whole, painted and
// live, Alt+Tab keeps it so, and Esc closes each dialog, for good.
//
// The program runs as it is shipped; wmctrl and xdotool ask as the desktop's programs do, the X
// server's maps, stacking and pixels tell what happened.

#include "tests/program/DialogFamilyDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace program_test;

class StationMappedByAnother : public DialogFamilyDesktop {
protected:
    // `window` mapped as `wmctrl -i -a` maps it; it is taken off the screen and the window
    // manager's list again, and stays so, while nothing of `family` shows.
    void mappedByAnotherAndWithdrawnAgain(const std::string& window, const std::vector<std::string>& family) {
        SCOPED_TRACE("mapped by another: " + window);
        screen->countMaps(std::stoul(window));
        ASSERT_TRUE(display.output("wmctrl -i -a " + window + " && echo done").find("done") != std::string::npos);
        // Mapped by the window manager once it has taken the request, or by wmctrl itself.
        ASSERT_TRUE(eventually([&] { return screen->mapsCounted(std::stoul(window)) > 0; }))
            << "the window is mapped: " << toldOf(family);
        const auto offTheScreen = [&] {
            if (viewable(window) || !noneShown(family))
                return false;
            return !display.hasWindowManager() || !listedByTheManager(window);
        };
        ASSERT_TRUE(eventually(offTheScreen)) << "it is withdrawn again: " << toldOf(family);
        EXPECT_TRUE(testing_support::holdsThroughout(offTheScreen)) << "and stays so: " << toldOf(family);
    }
};

// The main window alone hidden in the tray, then each window of a hidden family in turn: mapped by
// another program, it is withdrawn again; Esc meanwhile closes nothing, and the tray brings the
// family back whole with the keys in its top dialog. Closed, each dialog mapped by another is
// withdrawn again, and the main window still opens the settings dialog.
TEST_P(StationMappedByAnother, AWindowMappedWhileHiddenOrClosedIsWithdrawnAgainAndTheTrayBringsTheFamilyBack) {
    const std::string icon = stationInTheTray();
    ASSERT_FALSE(icon.empty());

    ASSERT_NO_FATAL_FAILURE(doubleClickTheIcon(icon));
    ASSERT_TRUE(eventually([&] { return !viewable(mainWindow); })) << "a double click hides the station in the tray";
    ASSERT_NO_FATAL_FAILURE(mappedByAnotherAndWithdrawnAgain(mainWindow, {mainWindow}));
    ASSERT_NO_FATAL_FAILURE(doubleClickTheIcon(icon));
    ASSERT_TRUE(eventually([&] { return viewable(mainWindow); })) << "the tray brings the main window back";
    everyWindowPainted({mainWindow});

    const Dialogs dialogs = settingsAndFilter();
    ASSERT_FALSE(dialogs.filter.empty()) << "the main window is live: Configuration opens the settings dialog";
    const std::vector<std::string> family{mainWindow, dialogs.settings, dialogs.filter};
    for (const std::string& mapped : family) {
        ASSERT_NO_FATAL_FAILURE(iconifiedIntoTheTray(family, "xdotool"));
        ASSERT_NO_FATAL_FAILURE(mappedByAnotherAndWithdrawnAgain(mapped, family));
        // The keys go to no hidden window: the filter dialog does not close.
        ASSERT_TRUE(display.key("Escape"));
        ASSERT_NO_FATAL_FAILURE(doubleClickTheIcon(icon));
        ASSERT_NO_FATAL_FAILURE(backWhole(family));
        everyWindowPainted(family);
        if (display.hasWindowManager()) {
            ASSERT_TRUE(altTab(1)) << altTabSeen;
            ASSERT_NO_FATAL_FAILURE(backWhole(family));
        }
    }
    ASSERT_NO_FATAL_FAILURE(escClosesEachDialog(family));
    for (const std::string& closed : {dialogs.filter, dialogs.settings})
        ASSERT_NO_FATAL_FAILURE(mappedByAnotherAndWithdrawnAgain(closed, {closed}));
    EXPECT_TRUE(viewable(mainWindow)) << "the main window stays";

    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "the main window is live: Configuration opens the settings dialog";
    focusAsAWindowManagerWould(settings);
    closeSettings();
}

INSTANTIATE_TEST_SUITE_P(MappedByAnotherDesktops, StationMappedByAnother, everyDesktop(), desktopName);

} // namespace
