/*
 * Checks how strips of glyph pictures and check boxes are drawn onto 32-bit bitmaps. The strip
 * helper gives each picture its own shade of blue, and drawnPicture reads that shade back to tell
 * which one was drawn. The check box tests set the sizes and pixels of an active skin against the
 * system look, used when the manager is null or its skin is inactive.
 */
#include <gtest/gtest.h>

#include "platform/win/Metrics.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/TestSkin.h"

using bmptest::px;

namespace {

// A strip of `count` 4 x 4 pictures, picture i in blue 0x10 * (i + 1), each with a transparent
// bottom-left pixel; alpha 0 as a strip read from a 24-bit file has.
std::unique_ptr<TBitmap> strip(int count) {
    auto b = bmptest::solid(4 * count, 4, 0);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) px(*b, 4 * i + x, y) = y == 3 && x == 0 ? 0x00FF00FFu : 0x10u * (i + 1);
    return b;
}

// Undoes the colouring in strip: blue 0x30 is 48 / 16 - 1 = picture 2. An untouched white target
// yields 14, which no case expects.
int drawnPicture(TBitmap& target) { return static_cast<int>(px(target, 1, 1) & 0xFF) / 0x10 - 1; }

TEST(GlyphStripTest, PictureIndexFollowsStateDownAndOrder) {
    struct Case {
        int count, state;
        bool down, oldOrder;
        int picture;
    } cases[] = {
        {4, 2, true, false, 3}, {4, 2, false, false, 2}, {2, 2, true, false, 1}, {2, 2, true, true, 0},
        {3, 1, false, false, 1}, {3, 1, false, true, 0}, {3, 0, false, false, 0},
    };
    // Pressed state 2 takes picture 3 if the strip has one; with two pictures it stops at the
    // last, 1, or at 0 under the old order.
    for (const Case& c : cases) {
        vnOldGlyphsOrder = c.oldOrder;
        auto glyphs = strip(c.count);
        auto target = bmptest::solid(8, 8, 0xFFFFFFFFu);
        DrawGlyphEx(glyphs.get(), target.get(), TRect{0, 0, 4, 4}, c.count, true, 0, c.state, 0, c.down);
        EXPECT_EQ(drawnPicture(*target), c.picture) << c.count << " " << c.state << " " << c.down << " " << c.oldOrder;
        EXPECT_EQ(px(*target, 0, 3), 0xFFFFFFFFu) << "the picture's transparent colour";
    }
    // The order flag is global, so it is put back for the calls and tests that follow.
    vnOldGlyphsOrder = false;
    auto glyphs = strip(3);
    auto target = bmptest::solid(8, 8, 0xFFFFFFFFu);
    DrawGlyphEx(glyphs.get(), target.get(), TRect{0, 0, 4, 4}, 3, true, 0, 5, 0);
    EXPECT_EQ(px(*target, 1, 1), 0xFFFFFFFFu) << "an unknown state draws nothing";
    DrawGlyphEx(glyphs.get(), target.get(), TRect{0, 0, 4, 4}, 0, true, 0, 0, 0);
    EXPECT_EQ(px(*target, 1, 1), 0xFFFFFFFFu);
}

TEST(GlyphStripTest, SinglePictureDisabledIsGrayedAndBlendedHalfway) {
    auto glyph = bmptest::solid(4, 4, 0x001E3C5Au);  // red 30, green 60, blue 90
    px(*glyph, 0, 3) = 0x00FF00FFu;
    auto target = bmptest::solid(8, 8, 0xFFC8C8C8u);
    DrawGlyphEx(glyph.get(), target.get(), TRect{2, 2, 6, 6}, 1, false, dgGrayed | dgBlended, 0, 0);
    // The glyph's pixel (1, 1) lands here: the mean of 30, 60 and 90 is 60, and (60 + 200) / 2 =
    // 130 = 0x82.
    EXPECT_EQ(px(*target, 3, 3), 0xFF828282u) << "gray 60 halfway to 200";
    EXPECT_EQ(px(*target, 2, 5), 0xFFC8C8C8u) << "the grayed bottom-left colour stays transparent";
    EXPECT_EQ(px(*target, 7, 7), 0xFFC8C8C8u);
}

TEST(CheckBoxTest, SystemSizeWithoutASkinAndGlyphSizeWithOne) {
    EXPECT_EQ(CheckWidth(nullptr), 13);
    EXPECT_EQ(CheckHeight(nullptr), 13);
    testskin::TestSkin skin;
    skin.manager->ConstData.SmallCheckBoxChecked = testskin::MaskedBorder;
    skin.manager->ConstData.SmallCheckBoxUnChecked = testskin::MaskedBorder;
    EXPECT_EQ(CheckWidth(skin.manager.get()), 12);
    EXPECT_EQ(CheckHeight(skin.manager.get()), 10);
    // An inactive skin must give the system size although its check box entries are still set.
    skin.manager->SkinData()->SkinActive = false;
    EXPECT_EQ(CheckWidth(skin.manager.get()), 13);
    skin.manager->SkinData()->SkinActive = true;

    auto b = bmptest::solid(30, 20, 0xFFC8C8C8u);
    vnDrawCheck(TRect{4, 3, 24, 17}, 0, true, b.get(), EmptyCI, skin.manager.get());
    // Centred across (left 4 + (20 - 12) div 2 = 8), top (14 - 10) div 2 = 2.
    EXPECT_EQ(px(*b, 8 + 5, 2 + 5), testskin::framePixel(0, 5, 5));
    EXPECT_EQ(px(*b, 8, 2), 0xFFC8C8C8u) << "the glyph's see-through pixel";
}

TEST(CheckBoxTest, SystemLookFillsTheStripAndDrawsTheBox) {
    auto b = bmptest::solid(20, 20, 0xFF000000u);
    TCacheInfo plain = EmptyCI;
    plain.PlainColor = 0x00FFFFFF;
    vnDrawCheck(TRect{0, 0, 20, 20}, 1, true, b.get(), plain, nullptr);
    EXPECT_EQ(bmptest::rgb(px(*b, 0, 0)), 0xFFFFFFu) << "the background strip";
    // CheckWidth is 13 without a skin, so the strip covers columns 0 to 14 and column 16 lies
    // beyond it.
    EXPECT_EQ(px(*b, 16, 0), 0xFF000000u) << "the strip is CheckWidth + 2 wide";
    EXPECT_NE(px(*b, 10, 10), 0xFF000000u) << "the box";
}

TEST(LayeredTest, BoundWhenTheSystemHasLayeredWindows) { EXPECT_TRUE(vnLayered()); }

}  // namespace
