/*
 * Checks three drawing helpers by their numbers. CalcButtonLayout is pure arithmetic and returns
 * the glyph position and text rectangle through its reference arguments. DrawColorArrow is judged
 * by counting the pixels it changes on a white bitmap. CutText is tested against a font of fixed
 * character width, so each limit can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "platform/win/Gdi.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/BitmapTestSupport.h"

using bmptest::px;

namespace {

TEST(ButtonLayoutTest, AutomaticMarginAndSpacingShareTheFreeSpace) {
    TPoint glyph;
    TRect text;
    // Horizontally the glyph sits at 10 + 14 = 24 and the text at 24 + 16 + 14 = 54. Vertically
    // both are centred: 5 + (30 - 16) / 2 = 12 and 5 + (30 - 12) / 2 = 14.
    CalcButtonLayout(TRect{10, 5, 110, 35}, TPoint{16, 16}, TSize{40, 12}, blGlyphLeft, taLeftJustify, -1, -1, glyph,
                     text, 0);
    // (100 - 16 - 40) div 3 = 14 for the margin and the spacing.
    EXPECT_EQ(glyph, TPoint(24, 12));
    EXPECT_EQ(text, TRect(54, 14, 94, 26));
}

TEST(ButtonLayoutTest, LayoutsAndAlignmentsPlaceGlyphAndText) {
    struct Case {
        TButtonLayout layout;
        TAlignment alignment;
        UINT biDi;
        TPoint glyph;
        TPoint text;
    } cases[] = {
        {blGlyphLeft, taRightJustify, 0, {38, 7}, {58, 9}},
        {blGlyphLeft, taCenter, 0, {20, 7}, {40, 9}},
        {blGlyphRight, taLeftJustify, 0, {46, 7}, {2, 9}},
        {blGlyphRight, taRightJustify, 0, {82, 7}, {38, 9}},
        {blGlyphLeft, taLeftJustify, DT_RIGHT, {46, 7}, {2, 9}},  // right-to-left swaps the sides
        {blGlyphTop, taCenter, 0, {42, -1}, {30, 19}},
        {blGlyphBottom, taCenter, 0, {42, 15}, {30, -1}},
    };
    for (const Case& c : cases) {
        TPoint glyph;
        TRect text;
        // With margin 2 and spacing 4, glyph and text side by side take 16 + 4 + 40 = 60. Right
        // alignment starts at 100 - 60 - 2 = 38 and centring at 20. Stacked they need 32 of 30
        // pixels, so they start at -1.
        CalcButtonLayout(TRect{0, 0, 100, 30}, TPoint{16, 16}, TSize{40, 12}, c.layout, c.alignment, 2, 4, glyph, text,
                         c.biDi);
        EXPECT_EQ(glyph, c.glyph) << c.layout << " " << c.alignment;
        EXPECT_EQ(text.TopLeft(), c.text) << c.layout << " " << c.alignment;
    }
}

TEST(ButtonLayoutTest, ArrowsAreSmallTriangles) {
    auto count = [](TBitmap& b, int& firstColumn) {
        int n = 0;
        firstColumn = -1;
        for (int x = 0; x < b.Width(); ++x)
            for (int y = 0; y < b.Height(); ++y)
                if (px(b, x, y) != 0xFFFFFFFFu) {
                    ++n;
                    // Columns are scanned from the left in the outer loop, so the first hit is the
                    // leftmost painted column. It stays -1 when nothing is painted.
                    if (firstColumn < 0) firstColumn = x;
                }
        return n;
    };
    auto right = bmptest::solid(10, 10, 0xFFFFFFFFu);
    DrawColorArrow(right->Canvas(), 0, TRect{0, 0, 10, 10}, 4);
    int first = 0;
    EXPECT_EQ(count(*right, first), 16);
    EXPECT_EQ(first, 3);
    auto down = bmptest::solid(10, 10, 0xFFFFFFFFu);
    DrawColorArrow(down->Canvas(), 0, TRect{0, 0, 10, 10}, 8);
    EXPECT_EQ(count(*down, first), 20);
    EXPECT_EQ(first, 1);
    EXPECT_NE(px(*down, 1, 2), 0xFFFFFFFFu) << "broadest row at the top";
    auto none = bmptest::solid(10, 10, 0xFFFFFFFFu);
    // Code 2 matches no arrow, so the bitmap must stay white.
    DrawColorArrow(none->Canvas(), 0, TRect{0, 0, 10, 10}, 2);
    EXPECT_EQ(count(*none, first), 0);
}

TEST(CutTextTest, TextIsCutWithEllipsisToFit) {
    auto b = bmptest::solid(4, 4, 0);
    TCanvas* canvas = b->Canvas();
    canvas->Font()->SetName("QuaymorTestFixed");
    canvas->Font()->SetHeight(-16);  // 8 pixels a character
    EXPECT_EQ(CutText(canvas, "Hello", 40), "Hello");
    EXPECT_EQ(CutText(canvas, "Hello", 47), "Hello");
    // "He..." would need 40 pixels, so one letter and the dots, 32 wide, are the longest fit.
    EXPECT_EQ(CutText(canvas, "Hello", 39), "H...");
    EXPECT_EQ(CutText(canvas, "Hello", 32), "H...");
    EXPECT_EQ(CutText(canvas, "Hello", 31), "");
    // The dots alone would fit in 24 pixels, but without room for at least one letter before them
    // the result is empty.
    EXPECT_EQ(CutText(canvas, "Hello", 24), "");
    EXPECT_EQ(CutText(canvas, "Hello", 0), "");
}

}  // namespace
