// The track bar adapter on a plain track bar: background, channel, ticks and thumb from the skin,
// the pressed mode, the disabled veil, and a single tick.
//
// A horizontal bar of 200 x 40 with a 23-pixel thumb (ThumbLength 23, fixed length) and ticks
// below: the host's thumb is 11 long from x 8 (an 8-pixel inset) and 23 across from y 4; its
// channel lies 8 pixels in from both ends, 4 high, centred on the thumb: y 4 + (23 - 4) div 2 = 13.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/controls/TrackBar.h"
#include "skin/adapters/vnTrackWnd.h"
#include "tests/skin/bars/BarsFixture.h"

namespace barskin {
namespace {

class TrackFixture : public BarsFixture {
protected:
    std::unique_ptr<TvCommonData> data;
    TvnTrackWnd* adapter = nullptr;
    TTrackBar* track = nullptr;

    void TearDown() override {
        delete adapter;
        adapter = nullptr;
        data.reset();
        BarsFixture::TearDown();
    }
    // `prepare` sets what the window is made with (a change of tick marks makes a new window).
    void makeTrack(int minimum = 0, int maximum = 10, const std::function<void(TTrackBar*)>& prepare = nullptr) {
        delete adapter;
        adapter = nullptr;
        data.reset();
        if (track) track->Free();
        track = new TTrackBar(form.get());
        track->SetBounds(0, 0, 200, 40);
        track->SetThumbLength(23);
        track->SetRange(minimum, maximum);
        if (prepare) prepare(track);
        track->SetParent(form.get());
        testing_support::pumpMessages();
        data = std::make_unique<TvCommonData>(nullptr, true);
        data->HostControl = track;
        data->HostObject = track;
        adapter = new TvnTrackWnd(track->Handle(), data.get(), skin->manager.get(), "TRACKBAR", true);
        track->Invalidate();
        testing_support::pumpMessages();
    }
    COLORREF at(int x, int y) { return pixel(track, x, y); }
};

TEST_F(TrackFixture, ChannelTicksAndThumbFromTheSkin) {
    makeTrack();
    ASSERT_EQ(adapter->ThumbRect(), TRect(8, 4, 19, 27));
    ASSERT_EQ(adapter->ChannelRect(), TRect(8, 13, 192, 17));
    EXPECT_EQ(at(100, 2), colorRef(kTrackColor));
    // The channel image (5 high) narrows the channel to 5 - 1 = 4 rows: 13..16.
    EXPECT_EQ(at(100, 13), colorRef(kChannelPixel));
    EXPECT_EQ(at(100, 16), colorRef(kChannelPixel));
    EXPECT_EQ(at(100, 12), colorRef(kTrackColor));
    // A 23-pixel thumb shows the 11 x 23 image as it is, at the thumb's place.
    EXPECT_EQ(at(8, 4), colorRef(kThumbPixel[0]));
    EXPECT_EQ(at(18, 26), colorRef(kThumbPixel[0]));
    EXPECT_EQ(at(19, 10), colorRef(kTrackColor));
    // 11 ticks spaced (184 - 11) / 10 = 17.3: tick i at nearest(17.3 i + 8 + 11 div 2), moved
    // left by the tick image's width (1), below the channel by g = (23 - 4) div 2 + 2 = 11: rows
    // 17 + 11 = 28 .. 31.
    const int ticks[] = {13, 30, 48, 65, 82, 100, 117, 134, 151, 169, 186};
    for (int x : ticks) {
        EXPECT_EQ(at(x - 1, 28), colorRef(kTickPixel[0])) << x;
        EXPECT_EQ(at(x - 1, 31), colorRef(kTickPixel[0])) << x;
        EXPECT_EQ(at(x, 28), colorRef(kTrackColor)) << x;
    }
    EXPECT_EQ(count(track, TRect{0, 28, 200, 32}, colorRef(kTickPixel[0])), 11 * 4);
}

TEST_F(TrackFixture, PressedThumbAndTicksUseTheSecondFrame) {
    makeTrack();
    input.press(POINT{13, 10});
    EXPECT_EQ(at(13, 10), colorRef(kThumbPixel[1]));
    EXPECT_EQ(at(12, 28), colorRef(kTickPixel[1]));
    input.release(POINT{13, 10});
    track->Invalidate();
    EXPECT_EQ(at(13, 10), colorRef(kThumbPixel[0]));
    EXPECT_EQ(at(12, 28), colorRef(kTickPixel[0]));
}

TEST_F(TrackFixture, DisabledBarIsVeiledTowardsItsParent) {
    makeTrack();
    track->SetEnabled(false);
    track->Invalidate();
    // The form is not skinned: the plain colour behind the bar is the skin's global colour 0xC8.
    // 0.4 of the section's colour (red 0x20, green 0x40, blue 0x60) over 0.6 of it:
    // 0.4 x 32 + 120 = 132.8 -> 133, 0.4 x 64 + 120 = 145.6 -> 146, 0.4 x 96 + 120 = 158.4 -> 158.
    EXPECT_EQ(at(100, 2), 0x009E9285u);
}

TEST_F(TrackFixture, OneTickDrawsNoTicks) {
    // A range of one value has one tick: no spacing to divide by, so no tick at all.
    makeTrack(5, 5);
    ASSERT_EQ(adapter->TickCount(), 1);
    EXPECT_TRUE(adapter->TicksArray().empty());
    EXPECT_EQ(count(track, TRect{0, 0, 200, 40}, colorRef(kTickPixel[0])), 0);
    EXPECT_EQ(at(100, 13), colorRef(kChannelPixel));
}

TEST_F(TrackFixture, WithoutTickImagesTicksAreTwoColourRectangles) {
    makeSkin(BarsSkinOptions{.withTrackImages = false});
    makeTrack();
    // No thumb or channel image: the section colour there; a tick is a 2 x 4 rectangle framed
    // in the button shadow (top, left) and white (bottom, right): at x 13, rows 28..31.
    EXPECT_EQ(at(100, 14), colorRef(kTrackColor));
    EXPECT_EQ(at(13, 28), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(at(14, 31), 0x00FFFFFFu);
}

// The tick marks' side: above the channel the ticks (4 long) end g = (23 - 4) div 2 + 2 = 11
// rows above it, below they start 11 rows under it; both sides, or none without ticks. The
// channel is where the host puts it for the style; the bar is 60 high to leave room on both sides.
TEST_F(TrackFixture, TicksStandOnTheSidesTheMarksName) {
    struct Case {
        TTickMark marks;
        TTickStyle style;
        bool above, below;
    } cases[] = {{tmTopLeft, tsAuto, true, false},
                 {tmBoth, tsAuto, true, true},
                 {tmBottomRight, tsAuto, false, true},
                 {tmBottomRight, tsNone, false, false}};
    for (const Case& c : cases) {
        makeTrack(0, 10, [&c](TTrackBar* bar) {
            bar->SetBounds(0, 0, 200, 60);
            bar->SetTickMarks(c.marks);
            bar->SetTickStyle(c.style);
        });
        RECT channel;
        SendMessage(track->Handle(), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        const int top = channel.Top - 11 - 4, bottom = channel.Bottom + 11;
        // 11 ticks of 1 x 4 on each side that has them; nothing anywhere else.
        if (c.above) {
            ASSERT_GE(top, 0) << int(c.marks);
            EXPECT_EQ(count(track, TRect{0, top, 200, top + 4}, colorRef(kTickPixel[0])), 44) << int(c.marks);
        }
        if (c.below) {
            ASSERT_LE(bottom + 4, 60) << int(c.marks);
            EXPECT_EQ(count(track, TRect{0, bottom, 200, bottom + 4}, colorRef(kTickPixel[0])), 44) << int(c.marks);
        }
        EXPECT_EQ(count(track, TRect{0, 0, 200, 60}, colorRef(kTickPixel[0])), (c.above + c.below) * 44) << int(c.marks);
    }
}

TEST(MirrorBitmapTest, TurnsColumnsOrRows) {
    auto b = bmptest::positions(3, 2);
    MirrorBitmap(b.get(), false);
    // Upside down: row 0 takes row 1.
    EXPECT_EQ(bmptest::rgb(bmptest::px(*b, 2, 0)), 0x000102u);
    MirrorBitmap(b.get(), true);
    // Left to right: column 0 takes column 2.
    EXPECT_EQ(bmptest::rgb(bmptest::px(*b, 0, 0)), 0x000102u);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*b, 2, 1)), 0x000000u);
}

}  // namespace
}  // namespace barskin
