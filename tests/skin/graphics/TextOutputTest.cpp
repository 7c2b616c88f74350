/*
 * Draws text, blurs and glows into small memory bitmaps and reads single pixels back, so that
 * positions and colours can be checked exactly. The text tests share a white 60 x 30 bitmap whose
 * canvas font is a fixed-metric face with solid glyph boxes, which makes the colour of a chosen
 * pixel predictable. Expected colours given as TColor hold red in the low byte, while pixels hold
 * it above green and blue, so they pass through SwapRedBlue before comparison. The blur, glow and
 * font measuring tests set up their own bitmaps or font handles.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/Gdi.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/TestSkin.h"

using bmptest::px;

namespace {

// The fixed-metric face: 8 x 16 cells, each glyph a box over columns 1..6 and rows 1..11.
class TextOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas()->Font()->SetName("QuaymorTestFixed");
        canvas()->Font()->SetHeight(-16);
        canvas()->Font()->SetColor(0);
    }
    TCanvas* canvas() { return target->Canvas(); }
    std::unique_ptr<TBitmap> target = bmptest::solid(60, 30, 0xFFFFFFFFu);
};

TEST_F(TextOutputTest, WriteTextFitsTheRectangleToTheTextAndGrowsItByOne) {
    TRect r{0, 0, 40, 20};
    WriteText(canvas(), "ab", true, r, DT_CENTER);
    // 16 x 16 centred in 40 x 20: (12, 2, 28, 18), then inflated by 1.
    EXPECT_EQ(r, TRect(11, 1, 29, 19));
    // The text starts at (12, 2) and its first glyph box one pixel further in, so (13, 3) is the
    // box's top left pixel.
    EXPECT_EQ(bmptest::rgb(px(*target, 13, 3)), 0u);
    TRect left{0, 0, 40, 20};
    // Without an alignment flag the text goes to the left but is still centred vertically: (0, 2,
    // 16, 18) before growing by 1.
    WriteText(canvas(), "ab", true, left, 0);
    EXPECT_EQ(left, TRect(-1, 1, 17, 19));
    TRect right{0, 0, 40, 20};
    // The empty text is 0 wide but keeps the line height of 16, so the rectangle is (40, 2, 40,
    // 18) before it grows.
    WriteText(canvas(), "", true, right, DT_RIGHT);
    EXPECT_EQ(right, TRect(39, 1, 41, 19)) << "an empty text adjusts R and draws nothing";
}

TEST_F(TextOutputTest, DisabledTextIsEmbossed) {
    TRect r{0, 0, 40, 20};
    WriteText(canvas(), "a", false, r, DT_WORDBREAK);
    const std::uint32_t highlight = bmptest::rgb(SwapRedBlue(ColorToRGB(clBtnHighlight)));
    const std::uint32_t shadow = bmptest::rgb(SwapRedBlue(ColorToRGB(clBtnShadow)));
    // With DT_WORDBREAK the text starts at the top of the rectangle. The glyph box covers columns
    // 1 to 6 and rows 1 to 11, its highlight copy columns 2 to 7 and rows 2 to 12, so each of the
    // two sampled corners belongs to one copy alone.
    EXPECT_EQ(bmptest::rgb(px(*target, 1, 1)), shadow);
    EXPECT_EQ(bmptest::rgb(px(*target, 7, 12)), highlight) << "the highlight copy one pixel right and down";
}

TEST_F(TextOutputTest, SectionTextWithContoursOrMixedDisabledColour) {
    testskin::TestSkin skin;
    // Blue as a TColor, which reads back as 0x0000FF in a pixel.
    skin.section(testskin::ButtonSection).Props[0].TCBottom = 0x00FF0000;
    TRect r{0, 0, 40, 20};
    WriteTextEx(canvas(), "a", true, r, 0, testskin::ButtonSection, false);
    EXPECT_EQ(bmptest::rgb(px(*target, 1, 1)), 0xFF0000u) << "font colour red";
    // Row 12 is just below the glyph box, so the text drawn on top cannot hide the contour here.
    EXPECT_EQ(bmptest::rgb(px(*target, 1, 12)), 0x0000FFu) << "bottom contour one row down";
    auto disabled = bmptest::solid(20, 20, 0xFFFFFFFFu);
    // The new bitmap's canvas needs the same face, or the glyph box would not cover the sampled
    // pixels.
    disabled->Canvas()->Font()->Assign(canvas()->Font());
    WriteTextEx(disabled->Canvas(), "a", false, r, 0, testskin::ButtonSection, false);
    // 0.4 of red 255 and 0.6 of the section colour 0x996633.
    EXPECT_EQ(bmptest::rgb(px(*disabled, 1, 1)), bmptest::rgb(SwapRedBlue(MixColors(0x0000FF, testskin::kNormalColor, 0.4))));
    EXPECT_EQ(bmptest::rgb(px(*disabled, 1, 12)), 0xFFFFFFu) << "no contours when disabled";
}

TEST_F(TextOutputTest, SkinnedControlTextUsesItsStateColoursAndUnskinnedTheFont) {
    testskin::TestSkin skin;
    TControl host(nullptr);
    TvCommonData data(&host);
    TRect r{0, 0, 40, 20};
    canvas()->Font()->SetColor(0x0000FF00);
    WriteTextEx(canvas(), "a", true, r, 0, &data, false);
    EXPECT_EQ(bmptest::rgb(px(*target, 1, 1)), 0x00FF00u) << "not skinned: the canvas font";
    // From here the same data object names a skin section, and the colours come from that
    // section's states instead of the canvas font, which stays green.
    data.SkinSection = "BUTTON";
    data.SectionIndex = testskin::ButtonSection;
    WriteTextEx(canvas(), "a", true, r, 0, &data, true);
    EXPECT_EQ(bmptest::rgb(px(*target, 1, 1)), 0x00FF00u) << "hot font colour green";
    WriteTextEx(canvas(), "a", true, r, 0, &data, false);
    EXPECT_EQ(bmptest::rgb(px(*target, 1, 1)), 0xFF0000u);
}

TEST(BlurTest, KernelRadiusFollowsTheDroppedTail) {
    // Pairs of blur radius and expected kernel radius. Between 2 and 10 the kernel reaches 2.5 to
    // 3 times the radius, but at 50 it stops at 99, less than twice.
    const std::pair<double, int> cases[] = {{0.5, 1}, {1, 2}, {2, 5}, {5, 14}, {10, 30}, {50, 99}};
    for (auto [radius, n] : cases) EXPECT_EQ(BlurKernelRadius(radius), n) << radius;
}

TEST(BlurTest, BlurSpreadsAndLeavesOtherFormats) {
    auto mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(pf8bit);
    mask->SetSize(9, 9);
    // Filled row by row because bitmap rows are padded to four bytes: 9 pixels take 12.
    for (int y = 0; y < 9; ++y) std::fill_n(static_cast<std::uint8_t*>(mask->ScanLine(y)), 9, std::uint8_t{255});
    static_cast<std::uint8_t*>(mask->ScanLine(4))[4] = 0;
    Blur8(mask.get(), 1);
    auto at = [&](int x, int y) { return static_cast<std::uint8_t*>(mask->ScanLine(y))[x]; };
    EXPECT_GT(at(4, 4), 0);
    EXPECT_LT(at(4, 4), 255);
    EXPECT_LT(at(5, 4), 255);
    // Radius 1 gives a kernel radius of 2, so the dark pixel at (4, 4) cannot reach this corner.
    EXPECT_EQ(at(0, 0), 255) << "a flat area stays: the weights sum to 1, truncation aside";
    auto wide = bmptest::solid(3, 3, 0x11223344u);
    Blur8(wide.get(), 2);
    EXPECT_EQ(px(*wide, 1, 1), 0x11223344u);
}

TEST(GlowTest, GlowMixesTheColourByTheMask) {
    auto target = bmptest::solid(60, 40, 0x00000000u);
    target->Canvas()->Font()->SetName("QuaymorTestFixed");
    target->Canvas()->Font()->SetHeight(-16);
    // A null pointer makes the call create the mask and hand it back through the reference; the
    // test then owns it and deletes it at the end.
    TBitmap* mask = nullptr;
    vnDrawGlowForText(target.get(), "a", TRect{10, 10, 30, 30}, 0, 15, 2, 0x0000FF, mask);
    ASSERT_NE(mask, nullptr);
    // The mask is the rectangle's width plus blur + 4 on both sides: 20 + 2 * (2 + 4) = 32.
    EXPECT_EQ(mask->Width(), 20 + 12);
    EXPECT_EQ(mask->PixelFormat(), pf8bit);
    EXPECT_GT(px(*target, 15, 17) >> 24, 0xE0u) << "inside the glyph the glow is nearly full";
    EXPECT_EQ(px(*target, 59, 39), 0u) << "under white mask pixels nothing changes";

    // A mask of the right size is used as it is: black gives the colour opaque, grey half of it.
    for (int y = 0; y < mask->Height(); ++y)
        std::fill_n(static_cast<std::uint8_t*>(mask->ScanLine(y)), mask->Width(), std::uint8_t{255});
    // Mask pixels (0, 0) and (1, 0) land on target pixels (5, 5) and (6, 5), since 10 + 1 - (2 +
    // 4) = 5. The next one stays white, so (7, 5) must remain untouched.
    static_cast<std::uint8_t*>(mask->ScanLine(0))[0] = 0;
    static_cast<std::uint8_t*>(mask->ScanLine(0))[1] = 128;
    auto fresh = bmptest::solid(60, 40, 0x00000000u);
    vnDrawGlowForText(fresh.get(), "a", TRect{10, 10, 30, 30}, 0, 15, 2, 0x0000FF, mask);
    // The mask's origin lies at R + (1, 1) - (blur + 4).
    EXPECT_EQ(px(*fresh, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(px(*fresh, 6, 5), 0x7F7F0000u) << "255 + (0 - 255) * 128 div 255 = 127; alpha 127 * 255 div 255";
    EXPECT_EQ(px(*fresh, 7, 5), 0u);
    delete mask;
}

TEST(FontMeasureTest, FontHeightAddsSixAndStringSizeMeasures) {
    LOGFONT lf{};
    lf.lfHeight = -8;
    std::strcpy(lf.lfFaceName, "QuaymorTestFixed");
    HFONT font = CreateFontIndirect(&lf);
    EXPECT_EQ(GetFontHeight(font), 14);
    // At height 8 a cell is 4 pixels wide, so three characters take 12.
    EXPECT_EQ(GetStringSize(font, "abc").cx, 12);
    DeleteObject(font);
}

}  // namespace
