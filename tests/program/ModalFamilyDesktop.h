#pragma once
// The station's modal family on a desktop (the main window, the settings dialog that keeps it
// waiting, and what that dialog raises in turn), with the desktop's tray when a case starts it:
// what the server shows of the family read in one go, the family's going and its coming back with
// the keys where they were.

#include "tests/program/StationDesktop.h"
#include "tests/support/TrayHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace program_test {

class ModalFamilyDesktop : public StationDesktop, public ::testing::WithParamInterface<testing_support::WindowManagerKind> {
protected:
    testing_support::WindowManagerKind windowManager() const override { return GetParam(); }
    void TearDown() override {
        StationDesktop::TearDown();
        tray.reset();
    }

    // The desktop's tray (Xfce's panel beside xfwm4, trayer elsewhere), and the station's icon in
    // it.
    void startTheTray() {
        const auto program = GetParam() == testing_support::WindowManagerKind::xfwm4 ? testing_support::TrayProgram::xfce4Panel
                                                                    : testing_support::TrayProgram::trayer;
        ASSERT_TRUE(testing_support::TrayHost::installed(program))
            << "trayer and xfce4-panel are in the project's dependency list";
        tray = std::make_unique<testing_support::TrayHost>(program);
        ASSERT_TRUE(tray->start(display.name(), "left", true));
    }
    // The tray started, then the station, its icon in the tray: the icon, or "" after a failure.
    std::string stationInTheTray() {
        startTheTray();
        if (HasFatalFailure())
            return "";
        const std::vector<std::string> before = embeddedWindows();
        startStation("");
        if (HasFatalFailure())
            return "";
        const std::string icon = trayIconAfter(before);
        if (icon.empty())
            ADD_FAILURE() << "the station's icon is in the tray";
        return icon;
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


} // namespace program_test
