// The station's windows as the display's window manager and task bar know them, under openbox,
// under xfwm4 (each also with the focus following the mouse) and without a window manager: a
// message box up over the settings dialog, covered with the dialog and the main window by another
// program, comes back with both when the operator returns (Alt+Tab, or the main window's entry of
// a task bar), the box above the dialog and the dialog above the main window; a pointer passing
// over the windows, where the focus follows it, raises none of them; and every window names the
// program, its process and its machine and carries the program's icon (looked at under xfwm4, as
// Xfce's task bar sees them).
//
// The program runs as it is shipped; xdotool clicks, types and switches windows, the server's
// stacking, the screen's pixels and xprop tell what the display shows and knows.

#include "tests/program/StationDesktop.h"
#include "tests/support/IconPictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace {

using namespace program_test;

// The station's windows with the settings dialog and its box up.
class StationWindows : public StationDesktop {
protected:
    // The station with its settings dialog open and, over it, the box that refuses a local UDP
    // port out of range; false when either does not show.
    bool settingsWithABox() {
        startStation("");
        if (HasFatalFailure())
            return false;
        // To the corner, where the dialog, shown in the middle of the screen, leaves some of it.
        if (!display.xdotool("windowmove --sync " + mainWindow + " 0 0"))
            return false;
        settings = openSettings();
        if (settings.empty())
            return false;
        click(settings, layout.localPort);
        focusAsAWindowManagerWould(settings);
        if (!display.key("ctrl+a") || !display.type("99999"))
            return false;
        click(settings, layout.ok);
        box = display.waitForWindow(messageCaption);  // "Invalid local UDP port!"
        return !box.empty();
    }

    // Where `window` stands among the viewable windows of the server, bottom first; -1 when it
    // is not viewable.
    static int levelIn(const std::vector<unsigned long>& order, const std::string& window) {
        const auto at = std::find(order.begin(), order.end(), std::stoul(window));
        return at == order.end() ? -1 : static_cast<int>(at - order.begin());
    }

    // Whether the server stacks `windows` in that order, each above the one before it.
    bool stackedUpwards(const std::vector<std::string>& windows) {
        const std::vector<unsigned long> order = screen->stackingOrder();
        int below = -1;
        for (const std::string& window : windows) {
            const int level = levelIn(order, window);
            if (level <= below)
                return false;
            below = level;
        }
        return true;
    }

    // Pixels of the screen at a grid of points over `area`, leaving out those that lie within
    // `margin` of one of `over` (windows above it, whose frames the window manager draws round
    // them).
    std::vector<COLORREF> exposedGridOf(const TRect& area, const std::vector<TRect>& over, int margin = 16) {
        std::vector<COLORREF> pixels;
        for (int row = 1; row <= 7; ++row)
            for (int column = 1; column <= 7; ++column) {
                const POINT point{area.Left + area.Width() * column / 8, area.Top + area.Height() * row / 8};
                const bool covered = std::any_of(over.begin(), over.end(), [&](const TRect& above) {
                    return above.Inflate(margin, margin).Contains(point);
                });
                if (!covered)
                    pixels.push_back(screen->pixel(point));
            }
        return pixels;
    }

    // What the screen shows of the box, of the dialog beside it and of the main window beside
    // both, once it holds still.
    std::vector<std::vector<COLORREF>> chainShown(const TRect& main, const TRect& dialog, const TRect& message) {
        std::vector<std::vector<COLORREF>> shown;
        auto read = [&] {
            return std::vector<std::vector<COLORREF>>{exposedGridOf(message, {}), exposedGridOf(dialog, {message}),
                                                      exposedGridOf(main, {dialog, message})};
        };
        eventually([&] {
            const auto before = read();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            shown = read();
            return shown == before;
        });
        return shown;
    }

    std::string settings;
    std::string box;
};

class StationWindowChain : public StationWindows,
                           public ::testing::WithParamInterface<testing_support::WindowManagerKind> {
protected:
    testing_support::WindowManagerKind windowManager() const override { return GetParam(); }
};

// What the windows tell the display does not depend on its window manager: they are looked at
// under Xfce's, whose task bar shows them.
class StationWindowsUnderXfwm4 : public StationWindows {
protected:
    testing_support::WindowManagerKind windowManager() const override { return testing_support::WindowManagerKind::xfwm4; }
};

TEST_P(StationWindowChain, ABoxItsDialogAndTheMainWindowComeBackTogetherAboveAnotherProgram) {
    ASSERT_TRUE(settingsWithABox()) << "the settings dialog and its box show";
    if (HasFatalFailure())
        return;
    focusAsAWindowManagerWould(box);
    ASSERT_TRUE(eventually([&] { return stackedUpwards({mainWindow, settings, box}); }))
        << "the box over the dialog over the main window";
    const std::optional<TRect> main = placeOf(mainWindow);
    const std::optional<TRect> dialog = placeOf(settings);
    const std::optional<TRect> message = placeOf(box);
    ASSERT_TRUE(main && dialog && message);
    const auto shown = chainShown(*main, *dialog, *message);
    for (const auto& grid : shown)
        ASSERT_FALSE(grid.empty()) << "each window shows some of itself";

    OtherProgram other(display.name());
    const std::string otherWindow = display.waitForWindow("xmessage");
    ASSERT_FALSE(otherWindow.empty());
    // The other program comes to the front, over all three, and takes the keyboard.
    const std::string spread = "windowsize " + otherWindow + " 1024 768 windowmove " + otherWindow + " 0 0";
    const auto cover = [&] {
        if (display.hasWindowManager())
            return activateAsATaskBarDoes(otherWindow) && display.xdotool(spread);
        return display.xdotool("windowraise " + otherWindow + " " + spread + " windowfocus " + otherWindow);
    };

    // How the operator comes back: the window manager's switcher (Alt held while Tab goes to the
    // window before), or the main window's entry of a task bar, which asks the window manager to
    // activate it; without a window manager, the keyboard given to the main window.
    struct Return {
        const char* how;
        std::function<bool()> comeBack;
    };
    std::vector<Return> returns;
    if (display.hasWindowManager()) {
        returns.push_back({"Alt+Tab", [&] { return altTab(1); }});
        returns.push_back({"the task bar", [&] { return activateAsATaskBarDoes(mainWindow, false); }});
    } else {
        returns.push_back({"the keyboard given", [&] { return display.xdotool("windowfocus " + mainWindow); }});
    }
    for (const Return& back : returns) {
        SCOPED_TRACE(back.how);
        ASSERT_TRUE(cover());
        ASSERT_TRUE(eventually([&] {
            return stackedUpwards({mainWindow, otherWindow}) && stackedUpwards({settings, otherWindow}) &&
                   stackedUpwards({box, otherWindow});
        }))
            << "the other program covers the station's windows";
        ASSERT_TRUE(eventually([&] { return exposedGridOf(*message, {}) != shown[0]; }))
            << "the screen shows the other program where the box was";

        ASSERT_TRUE(back.comeBack());
        ASSERT_TRUE(eventually([&] { return stackedUpwards({otherWindow, mainWindow, settings, box}); }))
            << "the main window, the dialog and the box come back above the other program, in that order";
        EXPECT_TRUE(eventually([&] { return chainShown(*main, *dialog, *message) == shown; }))
            << "the screen shows the three as they were";
        EXPECT_TRUE(eventually([&] { return focusedWindow() == box; })) << "the box has the keyboard";
    }

    ASSERT_TRUE(display.key("Return"));
    EXPECT_TRUE(display.waitUntilGone(messageCaption)) << "Return answers the box";
    closeSettings();
}

// As xprop reads them: WM_CLASS as its two strings, _NET_WM_PID as a number, WM_CLIENT_MACHINE
// as its string, _NET_WM_ICON as its numbers; the icon compared with the pictures of the
// program's icon file, decoded by the Python Imaging Library.
TEST_F(StationWindowsUnderXfwm4, EveryWindowNamesTheProgramItsProcessAndItsMachineAndCarriesItsIcon) {
    ASSERT_TRUE(settingsWithABox()) << "the settings dialog and its box show";
    if (HasFatalFailure())
        return;
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(::gethostname(host, sizeof host), 0);
    const std::vector<testing_support::ListedPicture> file = testing_support::picturesDecodedByPil(QUAYMOR_ICON_FILE);
    ASSERT_EQ(file.size(), 3u) << "the icon file's 16, 32 and 48 pixel pictures, decoded";
    for (const std::string& window : {mainWindow, settings, box}) {
        SCOPED_TRACE(window);
        const std::string properties = display.output("xprop -id " + window + " WM_CLASS _NET_WM_PID WM_CLIENT_MACHINE");
        EXPECT_NE(properties.find("WM_CLASS(STRING) = \"quaymor\", \"Quaymor\"\n"), std::string::npos) << properties;
        EXPECT_NE(properties.find("_NET_WM_PID(CARDINAL) = " + std::to_string(program->pid()) + "\n"),
                  std::string::npos)
            << properties;
        EXPECT_NE(properties.find("WM_CLIENT_MACHINE(STRING) = \"" + std::string(host) + "\"\n"), std::string::npos)
            << properties;
        // Every number, not the picture that xprop draws of an icon by default.
        const std::string icon = display.output("xprop -id " + window + " -notype -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON");
        std::vector<long> items;
        const std::size_t equals = icon.find(" = ");
        if (equals != std::string::npos) {
            std::istringstream numbers(icon.substr(equals + 3));
            for (std::string number; std::getline(numbers, number, ',');)
                items.push_back(std::stol(number));
        }
        const std::vector<testing_support::ListedPicture> listed = testing_support::picturesOfIconItems(items);
        ASSERT_EQ(listed.size(), file.size()) << icon.substr(0, 200);
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_TRUE(testing_support::samePicture(listed[i], file[i])) << "the picture of " << listed[i].width;
    }
    ASSERT_TRUE(display.key("Return"));
    EXPECT_TRUE(display.waitUntilGone(messageCaption));
    closeSettings();
}

INSTANTIATE_TEST_SUITE_P(ChainDesktops, StationWindowChain, everyDesktop(), desktopName);
INSTANTIATE_TEST_SUITE_P(ChainDesktopsFollowingTheMouse, StationWindowChain, desktopsFollowingTheMouse(), desktopName);

class StationUnderTheMouse : public StationWindowChain {};

// Another program's window over part of the settings dialog, the pointer goes over it, over the
// dialog and over the main window and back, the focus following it: the window manager raises
// nothing, and the station raises nothing either; the other program stays above both.
TEST_P(StationUnderTheMouse, APointerPassingOverTheWindowsRaisesNothing) {
    startStation("");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(display.xdotool("windowmove --sync " + mainWindow + " 0 0"));
    settings = openSettings();
    ASSERT_FALSE(settings.empty());
    const std::optional<TRect> main = placeOf(mainWindow);
    const std::optional<TRect> dialog = placeOf(settings);
    ASSERT_TRUE(main && dialog);
    // Over the right half of the dialog and what lies below it, and over none of the main window
    // that the dialog leaves.
    OtherProgram other(display.name());
    const std::string otherWindow = display.waitForWindow("xmessage");
    ASSERT_FALSE(otherWindow.empty());
    const TRect over = Bounds(dialog->Left + dialog->Width() / 2, dialog->Top + 40, dialog->Width(), dialog->Height());
    ASSERT_TRUE(activateAsATaskBarDoes(otherWindow));
    ASSERT_TRUE(display.xdotool("windowsize --sync " + otherWindow + " " + std::to_string(over.Width()) + " " +
                                std::to_string(over.Height()) + " windowmove --sync " + otherWindow + " " +
                                std::to_string(over.Left) + " " + std::to_string(over.Top)));
    ASSERT_TRUE(eventually([&] { return stackedUpwards({settings, otherWindow}) && stackedUpwards({mainWindow, otherWindow}); }))
        << "the other program over the dialog and the main window";
    const std::optional<TRect> otherPlace = placeOf(otherWindow);
    ASSERT_TRUE(otherPlace);

    // The pointer's way: the other program, the dialog's left half, the main window where the
    // dialog leaves it, the dialog again, and back onto the other program.
    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    const std::string onOther = at(otherPlace->Left + otherPlace->Width() / 2, otherPlace->Top + otherPlace->Height() / 2);
    const std::string onDialog = at(dialog->Left + dialog->Width() / 4, dialog->Top + dialog->Height() / 2);
    const std::string onMain = at(main->Left + 30, main->Top + main->Height() - 30);
    ASSERT_TRUE(display.xdotool("mousemove " + onOther));
    ASSERT_TRUE(eventually([&] { return focusedWindow() == otherWindow; })) << "the focus follows the mouse";
    ASSERT_TRUE(display.xdotool("mousemove " + onDialog));
    ASSERT_TRUE(eventually([&] { return focusedWindow() == settings; })) << "the focus follows the mouse";
    ASSERT_TRUE(display.xdotool("mousemove " + onMain + " sleep 0.3 mousemove " + onDialog + " sleep 0.3 mousemove " +
                                onOther + " sleep 0.3 mousemove " + onDialog));
    const bool stays = testing_support::holdsThroughout(
        [&] { return stackedUpwards({settings, otherWindow}) && stackedUpwards({mainWindow, otherWindow}); });
    EXPECT_TRUE(stays) << "a window of the station was raised above the other program";
    closeSettings();
}

INSTANTIATE_TEST_SUITE_P(PointerDesktops, StationUnderTheMouse, desktopsFollowingTheMouse(), desktopName);

} // namespace
