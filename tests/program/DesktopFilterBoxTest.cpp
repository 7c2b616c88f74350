// A destination's area box that would pass no position, met on a desktop as an operator meets it,
// on a private X server with a window manager (openbox) and without one: the settings dialog and
// the filter dialog each refuse it in a message box and stay open; mended, it is saved.
//
// The program runs as it is shipped; xdotool clicks and types into its windows, the sqlite3 tool
// reads what params.db holds.

#include "tests/program/StationDesktop.h"

#include <gtest/gtest.h>

namespace {

using namespace program_test;

// Where a person clicks for these cases, taken as ProgramLayout.h takes its points.
struct BoxPoints {
    TPoint filterRow2;                    // settings dialog, Output page
    TPoint latMax, lonMax, ok, cancel;    // filter dialog
};

BoxPoints boxPoints() {
    settings_test::TemporaryFolder folder;
    BoxPoints points;
    auto* settings = NewObject<TfrmConfig>(nullptr, folder.file("params.db"));
    settings->HandleNeeded();
    settings->WcPageControl1->SetActivePage(settings->output);
    points.filterRow2 = middleInWindow(dynamic_cast<TControl*>(settings->FindComponent("btnFilter2")), settings);
    settings->Free();
    auto* filter = NewObject<TfrmFilter>(nullptr);
    filter->HandleNeeded();
    points.latMax = middleInWindow(filter->edtLatMax, filter);
    points.lonMax = middleInWindow(filter->edtLonMax, filter);
    points.ok = middleInWindow(filter->bntOK, filter);
    points.cancel = middleInWindow(filter->btnCancel, filter);
    filter->Free();
    return points;
}

class InvertedBoxOnADesktop : public StationDesktop, public ::testing::WithParamInterface<testing_support::WindowManagerKind> {
protected:
    testing_support::WindowManagerKind windowManager() const override { return GetParam(); }

    // The message box that `dialog` raised, read through the clipboard (Ctrl+C copies its caption
    // and its text), then answered with Return; false when none showed.
    bool answerTheBox(const std::string& dialog, const std::string& text) {
        if (!eventually([&] { return display.shows(messageCaption); }))
            return false;
        const std::string box = display.waitForWindow(messageCaption);
        focusAsAWindowManagerWould(box);
        display.key("ctrl+c");
        const std::string expected = std::string(messageCaption) + "\n\n" + text;
        std::string copied;
        EXPECT_TRUE(eventually([&] {
            copied = display.output("xclip -o -selection clipboard");
            return copied == expected;
        })) << "the box says \"" << copied << "\"";
        display.key("Return");
        const bool gone = display.waitUntilGone(messageCaption);
        focusAsAWindowManagerWould(dialog);
        return gone;
    }
    void retype(const std::string& window, TPoint edit, const std::string& text) {
        click(window, edit);
        ASSERT_TRUE(display.key("ctrl+a"));
        ASSERT_TRUE(display.type(text));
    }
    std::string storedBox() const {
        std::string text = display.output("sqlite3 -batch '" + folder.file("params.db") +
                                          "' \"SELECT LAT1,LON1,LAT2,LON2 FROM users WHERE NAME='boxed'\"");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
};

TEST_P(InvertedBoxOnADesktop, BothDialogsRefuseItAndSaveItMended) {
    // Latitude and longitude from 10 degrees to -10, the destination's filter on.
    startStation("INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2) "
                 "VALUES ('127.0.0.1',10111,3,'boxed',0,6000000,6000000,-6000000,-6000000);\n");
    if (HasFatalFailure())
        return;
    const BoxPoints points = boxPoints();
    const std::string settings = openSettings();
    ASSERT_FALSE(settings.empty()) << "Configuration opens the settings dialog";
    focusAsAWindowManagerWould(settings);

    click(settings, layout.ok);
    ASSERT_TRUE(answerTheBox(settings, "Invalid filter box (Latitude min is not below Latitude max, Longitude min is "
                                       "not below Longitude max)!127.0.0.1:10111"))
        << "the settings dialog refuses the stored box";
    EXPECT_TRUE(eventually([&] { return display.shows(settingsCaption); })) << "and stays open";

    click(settings, layout.outputTab);
    click(settings, points.filterRow2);
    const std::string filter = display.waitForWindow("Output filter for destination 2");
    ASSERT_FALSE(filter.empty());
    focusAsAWindowManagerWould(filter);
    click(filter, points.ok);
    ASSERT_TRUE(answerTheBox(filter, "Invalid filter box (Latitude min is not below Latitude max, Longitude min is "
                                     "not below Longitude max)!"))
        << "the filter dialog refuses the box";
    EXPECT_TRUE(eventually([&] { return display.shows("Output filter for destination 2"); })) << "and stays open";

    // Mended: maxima of 20 degrees.
    retype(filter, points.latMax, "20");
    retype(filter, points.lonMax, "20");
    click(filter, points.ok);
    ASSERT_TRUE(display.waitUntilGone("Output filter for destination 2")) << "the mended box is taken";
    EXPECT_FALSE(display.shows(messageCaption));
    focusAsAWindowManagerWould(settings);
    click(settings, layout.ok);
    ASSERT_TRUE(display.waitUntilGone(settingsCaption)) << "OK saves and closes the dialog";
    EXPECT_EQ(storedBox(), "6000000|6000000|12000000|12000000");
}

INSTANTIATE_TEST_SUITE_P(Desktops, InvertedBoxOnADesktop, everyDesktop(), desktopName);

} // namespace
