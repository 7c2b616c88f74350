// The skinned bars in the non-client area, read back at chosen pixels of the window.

#include <gtest/gtest.h>

#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vSkinManager.h"
#include "tests/skin/adapters/AdapterFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

namespace testskin {
namespace {

using testing_support::windowPixel;

class ScrollPaint : public AdapterFixture {
protected:
    TvnScrollWnd* adapter = nullptr;
    void releaseAdapters() override {
        delete adapter;
        adapter = nullptr;
    }
    void hook() {
        adapter = new TvnScrollWnd(window, nullptr, skin.manager.get(), "PROBE", true);
        testing_support::pumpMessages();
    }
    COLORREF at(int x, int y) const { return windowPixel(window, POINT{x, y}); }
};

// Window coordinates: the vertical bar is x 183..199, y 0..132; the horizontal one x 0..182,
// y 133..149; arrows are 17 long.
TEST_F(ScrollPaint, BarsShowTheirSectionsAtTheirPlaces) {
    hook();
    // Vertical: range 300, page 100, track 133 - 34 = 99: thumb MulDiv(100, 99, 300) = 33 at
    // 17..49; the track halves meet at the thumb's centre, 33 / 2 + 17 = 33.
    EXPECT_EQ(at(191, 8), kArrowTop);
    EXPECT_EQ(at(191, 30), kThumbV);
    EXPECT_EQ(at(191, 49), kThumbV);
    EXPECT_EQ(at(191, 50), kTrackAfterV);
    EXPECT_EQ(at(191, 115), kTrackAfterV);
    EXPECT_EQ(at(191, 125), kArrowBottom);
    // Horizontal: range 400, page 100, track 183 - 34 = 149: thumb MulDiv(100, 149, 400) = 37
    // at 17..53.
    EXPECT_EQ(at(8, 141), kArrowLeft);
    EXPECT_EQ(at(30, 141), kThumbH);
    EXPECT_EQ(at(53, 141), kThumbH);
    EXPECT_EQ(at(54, 141), kTrackAfterH);
    EXPECT_EQ(at(175, 141), kArrowRight);
    // The box between them takes the window's background, its section's colour.
    EXPECT_EQ(at(191, 141), kProbeColor);
}

TEST_F(ScrollPaint, ThumbFollowsThePositionAndTheTrackBeforeItShows) {
    hook();
    setRange(SB_VERT, 299, 100, 200);
    UpdateScrolls(adapter, true);
    // Position 200 of 0..200: offset MulDiv(200, 99 - 33, 300 - 100) = 66, thumb 83..115; the
    // track halves meet at 16 + 83 = 99.
    EXPECT_EQ(at(191, 20), kTrackBeforeV);
    EXPECT_EQ(at(191, 82), kTrackBeforeV);
    EXPECT_EQ(at(191, 83), kThumbV);
    EXPECT_EQ(at(191, 115), kThumbV);
    EXPECT_EQ(at(191, 125), kArrowBottom);
}

TEST_F(ScrollPaint, HoveredArrowIsHotUntilThePointerLeaves) {
    hook();
    testing_support::InputInjector input;
    // The bottom arrow on screen: x 283..299, y 216..232.
    input.moveTo(POINT{291, 225});
    time.advance(20);
    EXPECT_EQ(at(191, 125), kArrowBottomHot);
    EXPECT_EQ(at(191, 8), kArrowTop);
    // Onto the thumb (screen y 117..149): the thumb is hot, the arrow no longer.
    input.moveTo(POINT{291, 130});
    time.advance(20);
    EXPECT_EQ(at(191, 30), kThumbVHot);
    EXPECT_EQ(at(191, 125), kArrowBottom);
    input.moveTo(POINT{150, 150});
    time.advance(20);
    EXPECT_EQ(ScrollEngine.HotBar, -1);
    EXPECT_EQ(ScrollEngine.HotTimerId, 0u);
}

TEST_F(ScrollPaint, BarsAreNotPaintedWithoutTheSkinsTrackSection) {
    const COLORREF standard = windowPixel(window, POINT{191, 80});
    TvSkinManager& m = *skin.manager;
    m.SkinSections()[static_cast<std::size_t>(m.GetSkinIndex("SCROLLBAR1V"))].SectionName = "GONE";
    m.InitConstantIndexes();
    hook();
    EXPECT_EQ(at(191, 80), standard);
    EXPECT_EQ(at(8, 141), kArrowLeft);
}

TEST_F(ScrollPaint, ADisabledBarIsVeiledAndNotHit) {
    hook();
    EnableScrollBar(window, SB_VERT, ESB_DISABLE_BOTH);
    Ac_NCDraw(adapter, window, 1, 0, -1, nullptr);
    EXPECT_NE(at(191, 8), kArrowTop);
    EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(291, 150)), HTNOWHERE);
    EXPECT_EQ(at(8, 141), kArrowLeft);
}

// Frame counts and mask kinds of arrow glyphs come from the skin; painting divides by them.
TEST_F(ScrollPaint, GlyphsWithoutFramesDrawNothing) {
    TvSkinManager& m = *skin.manager;
    struct Case {
        std::int16_t frames, maskKind;
    } cases[] = {{0, 0}, {3, -1}, {-1, 0}};
    for (const Case& c : cases) {
        TvMaskData glyph = skin.image(PlainBorder);
        glyph.SectionName = "SCROLLBTNBOTTOM";
        glyph.KeyName = "GLYPHMASK";
        glyph.FrameCount = c.frames;
        glyph.MaskKind = c.maskKind;
        m.SkinImages().push_back(glyph);
        m.InitConstantIndexes();
        ASSERT_TRUE(m.IsValidImgIndex(m.ConstData.MaskArrowBottom));
        if (!adapter) hook();
        Ac_NCDraw(adapter, window, 1, 0, -1, nullptr);
        EXPECT_EQ(at(191, 125), kArrowBottom) << c.frames << " " << c.maskKind;
        m.SkinImages().pop_back();
    }
}

}  // namespace
}  // namespace testskin
