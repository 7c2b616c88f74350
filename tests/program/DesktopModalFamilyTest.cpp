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

#include "tests/program/StationDesktop.h"
#include "tests/support/TrayHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace program_test;
using testing_support::WindowManagerKind;

class StationModalFamily : public StationDesktop, public ::testing::WithParamInterface<WindowManagerKind> {
protected:
    WindowManagerKind windowManager() const override { return GetParam(); }
    void TearDown() override {
        StationDesktop::TearDown();
        tray.reset();
    }

    // The desktop's tray (Xfce's panel beside xfwm4, trayer elsewhere), and the station's icon in
    // it.
    void startTheTray() {
        const auto program = GetParam() == WindowManagerKind::xfwm4 ? testing_support::TrayProgram::xfce4Panel
                                                                    : testing_support::TrayProgram::trayer;
        ASSERT_TRUE(testing_support::TrayHost::installed(program))
            << "trayer and xfce4-panel are in the project's dependency list";
        tray = std::make_unique<testing_support::TrayHost>(program);
        ASSERT_TRUE(tray->start(display.name(), "left", true));
    }
    // The icon the tray holds for the station: the window that speaks XEmbed and came after
    // `before`; "" when none shows.
    std::string trayIconAfter(const std::vector<std::string>& before) {
        std::string icon;
        eventually([&] {
            for (const std::string& window : embeddedWindows())
                if (std::find(before.begin(), before.end(), window) == before.end() && viewable(window)) {
                    icon = window;
                    return true;
                }
            return false;
        });
        return icon;
    }

    // The settings dialog, open over the main window with the keyboard, and the beginning of an
    // address typed into its first field; "" when it does not show.
    std::string settingsWithAddressBegun() {
        const std::string settings = openSettings();
        if (settings.empty())
            return "";
        focusAsAWindowManagerWould(settings);
        if (!eventually([&] { return focusedWindow() == settings; })) {
            ADD_FAILURE() << "the settings dialog has the keyboard";
            return "";
        }
        display.key("ctrl+a");
        display.type("10.0.0.");
        // The beginning is in the field, the caret after it, before the dialog goes.
        display.key("ctrl+a ctrl+c");
        if (!eventually([&] { return display.output("xclip -o -selection clipboard") == "10.0.0."; })) {
            ADD_FAILURE() << "the beginning of the address is typed into the first field";
            return "";
        }
        display.key("End");
        return settings;
    }

    // What the server shows of the family, read in one go: the main window alone, the dialog
    // above it, or neither (anything else is told as it is).
    enum class Family { hidden, whole, mainAlone, dialogAlone, dialogUnder };
    Family familyNow(const std::string& settings) {
        const std::vector<unsigned long> order = screen->stackingOrder();
        const auto main = std::find(order.begin(), order.end(), std::stoul(mainWindow));
        const auto dialog = std::find(order.begin(), order.end(), std::stoul(settings));
        if (main == order.end())
            return dialog == order.end() ? Family::hidden : Family::dialogAlone;
        if (dialog == order.end())
            return Family::mainAlone;
        return dialog > main ? Family::whole : Family::dialogUnder;
    }
    static const char* told(Family family) {
        switch (family) {
        case Family::hidden: return "neither window shown";
        case Family::whole: return "the dialog shown above the main window";
        case Family::mainAlone: return "the main window shown alone";
        case Family::dialogAlone: return "the dialog shown alone";
        case Family::dialogUnder: return "the dialog shown under the main window";
        }
        return "";
    }

    // The dialog minimised as a window manager's iconify asks it: the family goes (the main window
    // into the tray, an icon, or its bar), and nothing brings the main window back by itself.
    void minimiseTheDialog(const std::string& settings) {
        ASSERT_TRUE(display.xdotool("windowminimize " + settings));
        ASSERT_TRUE(eventually([&] { return !viewable(settings); })) << "the dialog goes";
        if (display.hasWindowManager() || tray) {
            ASSERT_TRUE(eventually([&] { return !viewable(mainWindow); })) << "the main window goes with it";
            // A window manager takes its frames down after the windows in them: what shows is
            // read from the frames from here on.
            ASSERT_TRUE(eventually([&] { return familyNow(settings) == Family::hidden; }))
                << "the window manager's frames go with the windows";
        } else {
            ASSERT_TRUE(eventually([&] { return mainWindowIsItsBar(); })) << "the main window is its bar";
        }
        // A window manager keeps the dialog as an icon beside the main window's, and brings the
        // two back together.
        if (display.hasWindowManager() && !tray) {
            EXPECT_TRUE(eventually([&] { return iconicForTheManager(settings) && iconicForTheManager(mainWindow); }))
                << "both are icons of the window manager";
        }
        Family seen = Family::hidden;
        EXPECT_TRUE(testing_support::holdsThroughout([&] {
            seen = familyNow(settings);
            return seen == Family::hidden || (!display.hasWindowManager() && !tray && !viewable(settings));
        })) << "nothing comes back by itself; seen: " << told(seen) << "; the main window: "
            << display.output("xprop -id " + mainWindow + " WM_STATE _NET_WM_STATE")
            << "; the dialog: " << display.output("xprop -id " + settings + " WM_STATE _NET_WM_STATE");
    }
    bool iconicForTheManager(const std::string& window) {
        return display.output("xprop -id " + window + " WM_STATE").find("Iconic") != std::string::npos;
    }
    // Without a window manager and a tray, the main window minimised is its bar at the bottom left.
    bool mainWindowIsItsBar() {
        const std::optional<TRect> place = placeOf(mainWindow);
        return place && place->Height() == GetSystemMetrics(SM_CYMINIMIZED) && place->Left == 0 && viewable(mainWindow);
    }

    // Once the operator has asked for the main window: the family comes back whole, and stays so;
    // the keys go on in the dialog's field. Where the station shows the windows itself
    // (`shownByTheStation`: from the tray, or from its bar), the main window shows at no time
    // without its dialog above it, as far as the server's stacking read again and again tells.
    // A window manager that brings back the icons maps the two windows itself, one after the
    // other, and may be caught between them.
    void expectTheFamilyBackWithTheKeys(const std::string& settings, bool shownByTheStation) {
        std::vector<Family> seen;
        std::string dialogStateSeenAlone;
        const bool back = eventually([&] {
            const Family family = familyNow(settings);
            if (seen.empty() || seen.back() != family)
                seen.push_back(family);
            if (family == Family::mainAlone && dialogStateSeenAlone.empty())
                dialogStateSeenAlone = display.output("xprop -id " + settings + " WM_STATE _NET_WM_STATE");
            return family == Family::whole;
        });
        std::string sequence;
        for (const Family family : seen)
            sequence += std::string(told(family)) + "; ";
        ASSERT_TRUE(back) << "the family comes back whole; seen: " << sequence;
        if (shownByTheStation) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), Family::mainAlone), 0)
                << "seen: " << sequence << "; the dialog then: " << dialogStateSeenAlone;
        }
        EXPECT_TRUE(testing_support::holdsThroughout([&] { return familyNow(settings) == Family::whole; }))
            << "the dialog stays above the main window";
        EXPECT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "the dialog has the keyboard";
        ASSERT_TRUE(display.type("21"));
        display.key("ctrl+a ctrl+c");
        std::string copied;
        eventually([&] {
            copied = display.output("xclip -o -selection clipboard");
            return copied == "10.0.0.21";
        });
        EXPECT_EQ(copied, "10.0.0.21") << "what is typed goes on in the field the keys were in";
        closeSettings();
        EXPECT_TRUE(eventually([&] { return viewable(mainWindow); })) << "the main window stays";
    }

    std::unique_ptr<testing_support::TrayHost> tray;
};

TEST_P(StationModalFamily, ADoubleClickOnTheTrayIconBringsTheFamilyBack) {
    ASSERT_NO_FATAL_FAILURE(startTheTray());
    const std::vector<std::string> before = embeddedWindows();
    startStation("");
    if (HasFatalFailure())
        return;
    const std::string icon = trayIconAfter(before);
    ASSERT_FALSE(icon.empty()) << "the station's icon is in the tray";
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
    ASSERT_NO_FATAL_FAILURE(startTheTray());
    const std::vector<std::string> before = embeddedWindows();
    startStation("");
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(trayIconAfter(before).empty()) << "the station's icon is in the tray";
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
