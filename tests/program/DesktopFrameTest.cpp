// The station's main window, which cannot be sized, on a desktop with a window manager (openbox)
// and without one: neither its greyed maximise button, a double click on its caption nor a
// maximise that the window manager is asked for changes its size, and the window manager is told
// so; the program itself still widens the window for the sentence monitor.

#include "tests/program/StationDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace program_test;

// Points of the main window beside the shared layout: its caption's maximise box (the right end
// of its cell) and the NMEA Dump button.
struct FramePoints {
    TPoint maximise, monitor;
};

FramePoints framePoints() {
    settings_test::TemporaryFolder folder;
    TfrmMain main(folder.path());
    main.HandleNeeded();
    return {captionPoint(&main, HTMAXBUTTON), middleInWindow(main.btnMonitor, &main)};
}

bool listsAtom(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class StationFrame : public StationDesktop, public ::testing::WithParamInterface<testing_support::WindowManagerKind> {
protected:
    testing_support::WindowManagerKind windowManager() const override { return GetParam(); }
};

TEST_P(StationFrame, TheMainWindowIsNeverMaximisedAndStillWidensForTheMonitor) {
    const FramePoints points = framePoints();
    ASSERT_GE(points.maximise.X, 0) << "the caption shows a maximise box beside the minimise box";
    startStation("");
    if (HasFatalFailure())
        return;
    const std::optional<TRect> shown = placeOf(mainWindow);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Width(), 462);
    EXPECT_EQ(shown->Height(), 500);
    // As xprop reads the size hints.
    const std::string hints = display.output("xprop -id " + mainWindow + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 462 by 500"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 462 by 500"), std::string::npos) << hints;

    click(mainWindow, points.maximise);
    ASSERT_TRUE(display.xdotool("mousemove --window " + mainWindow + " " + std::to_string(layout.caption.X) + " " +
                                std::to_string(layout.caption.Y) + " click --repeat 2 --delay 80 1"));
    if (display.hasWindowManager()) {
        const unsigned long xwindow = std::stoul(mainWindow);
        const std::vector<std::string> allowed = screen->atomsOf(xwindow, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_TRUE(listsAtom(allowed, "_NET_WM_ACTION_MOVE"));
        EXPECT_TRUE(listsAtom(allowed, "_NET_WM_ACTION_MINIMIZE"));
        EXPECT_FALSE(listsAtom(allowed, "_NET_WM_ACTION_RESIZE"));
        EXPECT_FALSE(listsAtom(allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
        EXPECT_FALSE(listsAtom(allowed, "_NET_WM_ACTION_MAXIMIZE_VERT"));
        // As a task bar asks it.
        screen->requestMaximize(xwindow);
        EXPECT_TRUE(eventually([&] { return screen->maximizeRefused(xwindow); })) << "not left maximised";
    }
    EXPECT_TRUE(eventually([&] { return placeOf(mainWindow) == shown; })) << "the same size at the same place";

    // The clicks before it are handled by then: the monitor button widens the window, its height
    // as it was.
    click(mainWindow, points.monitor);
    std::optional<TRect> widened;
    EXPECT_TRUE(eventually([&] {
        widened = placeOf(mainWindow);
        return widened && widened->Width() == 903;
    })) << "widened for the monitor";
    ASSERT_TRUE(widened);
    EXPECT_EQ(widened->Height(), 500);
    const std::string widenedHints = display.output("xprop -id " + mainWindow + " WM_NORMAL_HINTS");
    EXPECT_NE(widenedHints.find("maximum size: 903 by 500"), std::string::npos) << widenedHints;
}

INSTANTIATE_TEST_SUITE_P(FrameDesktops, StationFrame, everyDesktop(), desktopName);

} // namespace
