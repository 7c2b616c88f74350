#pragma once
// The station's modal family of more than one dialog (the main window, the settings dialog, and a
// destination's filter dialog over it) on a desktop: the family opened, what the server shows of
// it read in one go (its stacking, what the window manager lists, the modal marks and the pixels),
// its going into the tray and its coming back whole.

#include "tests/program/ModalFamilyDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace program_test {

class DialogFamilyDesktop : public ModalFamilyDesktop {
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
        told << "stacked at";
        for (const long place : stackedPlaces(family))
            told << " " << place;
        told << "; ";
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
        std::string brokenSeen;
        EXPECT_TRUE(testing_support::holdsThroughout([&] {
            if (shownWhole(family))
                return true;
            brokenSeen = toldOf(family);
            return false;
        })) << "the family stays whole; seen: " << brokenSeen;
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

    void doubleClickTheIcon(const std::string& icon) {
        ASSERT_TRUE(display.xdotool("mousemove --window " + icon + " 8 8 click --repeat 2 --delay 80 1"));
    }

    // Every window of `family` is painted within a second.
    void everyWindowPainted(const std::vector<std::string>& family) {
        for (const std::string& window : family)
            EXPECT_TRUE(eventually([&] { return notBlack(window); }, 1))
                << window << " is painted; it shows "
                << colours(placeOf(window) ? gridOf(*placeOf(window)) : std::vector<COLORREF>()) << "; "
                << toldOf(family);
    }

    // Some pixel of a grid over the window other than black, the colour of an X window of ours that
    // the station has not painted: painted, where windows above it may cover all but the face.
    bool notBlack(const std::string& window) {
        const std::optional<TRect> place = placeOf(window);
        if (!place)
            return false;
        const std::vector<COLORREF> grid = gridOf(*place);
        return std::any_of(grid.begin(), grid.end(), [](COLORREF pixel) { return pixel != RGB(0, 0, 0); });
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

} // namespace program_test
