// The counters and statistics labels under traffic: their captions change with every message,
// but the window repaints them on its statistics timer, not once per message.

#include "core/main.h"
#include "tests/core/settings/TestFiles.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/ScreenCapture.h"

#include <gtest/gtest.h>

namespace {

using testing_support::captureScreen;
using testing_support::pumpMessages;

class StatisticsRepaint : public testing_support::DesktopFixture {
protected:
    // The label's area on the screen.
    RECT area(TControl& label) {
        const TPoint origin = label.ClientToScreen(TPoint{0, 0});
        return RECT{origin.X, origin.Y, origin.X + label.Width(), origin.Y + label.Height()};
    }

    settings_test::TemporaryFolder folder;
    TfrmMain window{folder.path()};
};

TEST_F(StatisticsRepaint, ChangedCaptionsShowAtTheTimersTickNotAtEachMessage) {
    window.Show();
    pumpMessages();
    TControl* labels[] = {window.lblVDMcount, window.lblM[0], window.lblInBytesCount};
    std::vector<std::vector<COLORREF>> shown;
    for (TControl* label : labels)
        shown.push_back(captureScreen(area(*label)));

    for (int i = 0; i < 500; ++i) {
        addToCounter(1, *window.lblVDMcount);
        addToCounter(1, *window.lblM[0]);
        window.lblInBytesCount->SetCaption(std::to_string(i) + " B");
    }
    pumpMessages();
    EXPECT_EQ(window.lblVDMcount->Caption(), "500") << "the caption is the count at once";
    for (std::size_t i = 0; i < std::size(labels); ++i)
        EXPECT_EQ(captureScreen(area(*labels[i])), shown[i]) << labels[i]->Name() << " repainted before the tick";

    // The timer's interval is 500 ms: one tick later each label shows its new text.
    time.advance(TfrmMain::statisticsRepaintInterval);
    pumpMessages();
    for (std::size_t i = 0; i < std::size(labels); ++i)
        EXPECT_NE(captureScreen(area(*labels[i])), shown[i]) << labels[i]->Name() << " not repainted at the tick";
    window.Hide();
}

} // namespace
