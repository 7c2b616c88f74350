// The counters and statistics labels under traffic: their captions change with every message,
// but the window repaints them on its statistics timer, not once per message.

#include "core/main.h"
#include "platform/win/Damage.h"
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

// A statistic whose value changed but whose text reads the same is not painted again; a counter
// that changed is, and the display is sent its label's area alone.
TEST_F(StatisticsRepaint, OnlyLabelsWhoseTextChangedArePaintedAndSentToTheDisplay) {
    window.Show();
    window.lblBandwidth->showNumber(1.0);
    time.advance(TfrmMain::statisticsRepaintInterval);
    pumpMessages();
    win::takePresentRecords();

    // A rate to three decimals that changed in its fourth.
    window.lblBandwidth->showNumber(1.0002);
    time.advance(TfrmMain::statisticsRepaintInterval);
    pumpMessages();
    EXPECT_EQ(window.lblBandwidth->Caption(), "1.000");
    EXPECT_TRUE(win::takePresentRecords().empty()) << "a text that reads the same was painted again";

    addToCounter(1, *window.lblVDMcount);
    time.advance(TfrmMain::statisticsRepaintInterval);
    pumpMessages();
    const std::vector<win::PresentRecord> records = win::takePresentRecords();
    ASSERT_EQ(records.size(), 1u);
    RECT frame;
    GetWindowRect(window.Handle(), &frame);
    const RECT label = area(*window.lblVDMcount).Offset(-frame.Left, -frame.Top);
    std::size_t pixels = 0;
    for (const RECT& sent : records[0].sent.areas) {
        EXPECT_EQ(sent.Intersected(label), sent) << "sent beyond the counter's label";
        pixels += static_cast<std::size_t>(sent.Width()) * static_cast<std::size_t>(sent.Height());
    }
    EXPECT_GT(pixels, 0u);
    EXPECT_EQ(records[0].pixelBytes, pixels * 4);
    window.Hide();
}

} // namespace
