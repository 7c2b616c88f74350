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

class StationDialogFamily : public ModalFamilyDesktop {
protected:
    static constexpr const char* filterCaption = "Output filter for destination 3";

    // The settings dialog and, over it, the filter dialog of the third destination, with the
    // keyboard; empty names where one does not show.
    struct Dialogs {
        std::string settings, filter;
    };
    Dialogs settingsAndFilter() {
        Dialogs dialogs;
        dialogs.settings = openSettings();
        if (dialogs.settings.empty()) {
            ADD_FAILURE() << "Configuration opens the settings dialog";
            return dialogs;
        }
        focusAsAWindowManagerWould(dialogs.settings);
        click(dialogs.settings, layout.outputTab);
        click(dialogs.settings, layout.filterRow3);
        dialogs.filter = display.waitForWindow(filterCaption);
        if (dialogs.filter.empty()) {
            ADD_FAILURE() << "the filter dialog shows";
            return dialogs;
        }
        focusAsAWindowManagerWould(dialogs.filter);
        if (!eventually([&] { return focusedWindow() == dialogs.filter; }))
            ADD_FAILURE() << "the filter dialog has the keyboard";
        return dialogs;
    }

    // The family's windows, owner first, as the server stacks them now: their positions in the
    // stacking order, or -1 for one not shown.
    std::vector<long> stackedPlaces(const std::vector<std::string>& family) {
        const std::vector<unsigned long> order = screen->stackingOrder();
        std::vector<long> places;
        for (const std::string& window : family) {
            const auto at = std::find(order.begin(), order.end(), std::stoul(window));
            places.push_back(at == order.end() ? -1 : static_cast<long>(at - order.begin()));
        }
        return places;
    }
    // Shown whole: every window shown, each above the one it keeps waiting.
    bool shownWhole(const std::vector<std::string>& family) {
        const std::vector<long> places = stackedPlaces(family);
        for (std::size_t member = 0; member < places.size(); ++member)
            if (places[member] < 0 || (member > 0 && places[member] < places[member - 1]))
                return false;
        return true;
    }
    // No dialog shown without the windows it keeps waiting: a shown window's owners are shown.
    bool noDialogWithoutItsOwner(const std::vector<std::string>& family) {
        const std::vector<long> places = stackedPlaces(family);
        for (std::size_t member = 1; member < places.size(); ++member)
            if (places[member] >= 0 && places[member - 1] < 0)
                return false;
        return true;
    }
    bool noneShown(const std::vector<std::string>& family) {
        const std::vector<long> places = stackedPlaces(family);
        return std::all_of(places.begin(), places.end(), [](long place) { return place < 0; });
    }
    std::string toldOf(const std::vector<std::string>& family) {
        std::ostringstream told;
        for (const std::string& window : family)
            told << window << ": " << (viewable(window) ? "viewable" : "not viewable") << ", "
                 << display.output("xprop -id " + window + " WM_STATE _NET_WM_STATE") << "; ";
        return told.str();
    }
    // The windows the window manager lists (its Alt+Tab and task bars show these).
    bool listedByTheManager(const std::string& window) {
        std::istringstream listed(display.output("xprop -root _NET_CLIENT_LIST"));
        for (std::string item; listed >> item;) {
            if (!item.empty() && item.back() == ',')
                item.pop_back();
            if (item.rfind("0x", 0) == 0 && std::stoul(item, nullptr, 16) == std::stoul(window))
                return true;
        }
        return false;
    }
    bool modalMarked(const std::string& window) {
        const std::vector<std::string> states = screen->atomsOf(std::stoul(window), "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), "_NET_WM_STATE_MODAL") != states.end();
    }

    // The window manager iconifies the topmost dialog, as `how` asks it: the family goes into the
    // tray, and nothing of it shows, or is listed by the window manager, until it is asked back.
    void iconifiedIntoTheTray(const std::vector<std::string>& family, const std::string& how) {
        const std::string& top = family.back();
        if (how == "wmctrl")
            ASSERT_TRUE(display.output("wmctrl -i -r " + top + " -b add,hidden && echo done").find("done") !=
                        std::string::npos);
        else
            ASSERT_TRUE(display.xdotool("windowminimize " + top));
        ASSERT_TRUE(eventually([&] { return noneShown(family); })) << "the family goes: " << toldOf(family);
        const auto hiddenWhole = [&] {
            if (!noneShown(family))
                return false;
            if (display.hasWindowManager())
                for (const std::string& window : family)
                    if (listedByTheManager(window))
                        return false;
            return true;
        };
        ASSERT_TRUE(eventually(hiddenWhole)) << "the window manager lists none of it: " << toldOf(family);
        EXPECT_TRUE(testing_support::holdsThroughout(hiddenWhole))
            << "nothing comes back by itself: " << toldOf(family);
    }

    // Asked back, the family shows whole, the topmost dialog with the keyboard, and no dialog is
    // seen without its owners on the way.
    void backWhole(const std::vector<std::string>& family) {
        bool orphanSeen = false;
        const bool back = eventually([&] {
            orphanSeen = orphanSeen || !noDialogWithoutItsOwner(family);
            return shownWhole(family);
        });
        ASSERT_TRUE(back) << "the family comes back whole: " << toldOf(family);
        EXPECT_FALSE(orphanSeen) << "a dialog was seen without the window it keeps waiting";
        EXPECT_TRUE(testing_support::holdsThroughout([&] { return shownWhole(family); })) << toldOf(family);
        EXPECT_TRUE(eventually([&] { return focusedWindow() == family.back(); }))
            << "the topmost dialog has the keyboard";
    }

    // Esc closes the dialogs one by one, topmost first; each goes for good.
    void escClosesEachDialog(const std::vector<std::string>& family) {
        for (std::size_t member = family.size() - 1; member > 0; --member) {
            ASSERT_TRUE(eventually([&] { return focusedWindow() == family[member]; }))
                << "the dialog on top has the keyboard";
            ASSERT_TRUE(display.key("Escape"));
            ASSERT_TRUE(eventually([&] { return !viewable(family[member]); })) << "Esc closes it";
        }
        EXPECT_TRUE(eventually([&] { return viewable(mainWindow); })) << "the main window stays";
    }

    // Every pixel of a grid over the window the same colour: nothing painted it (a black window).
    bool painted(const std::string& window) {
        const std::optional<TRect> place = placeOf(window);
        if (!place)
            return false;
        const std::vector<COLORREF> grid = gridOf(*place);
        return std::any_of(grid.begin(), grid.end(), [&](COLORREF pixel) { return pixel != grid.front(); });
    }
};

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
