/*
 * Checks gradients painted from pieces, each holding two colours, a percentage and a mode.
 * PrepareGradArray turns text into pieces; PaintGrad fills a rectangle from text or pieces, and
 * PaintGradTxt also mixes in a repeating texture by weight and writes a chosen alpha. Piece
 * colours have red in the low byte while pixels have it in bits 16 to 23, so 0x0000FF paints
 * 0xFFFF0000. Bitmaps start from a known fill, which shows what stays untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"
#include "skin/graphics/vGradient.h"
#include "tests/skin/support/BitmapTestSupport.h"

using bmptest::px;

namespace {

TEST(GradientTextTest, PiecesAreParsedFiveNumbersEach) {
    struct Case {
        const char* text;
        std::size_t pieces;
        TvGradPie first;
    } cases[] = {
        {"16777215;0;100;1;0", 1, {0xFFFFFF, 0, 100, 1}},
        {"1;2;3;0;0;4;5;6;0", 1, {1, 2, 3, 0}},
        {"1;;2;3;4;5", 1, {1, 2, 3, 4}},
        {"-5;7;150;0;0", 1, {0, 7, 100, 0}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        // The array starts with one piece, so empty text must clear it. The other rows fix three
        // rules: a group short of five numbers is dropped, empty fields are skipped, and values
        // are limited, -5 to 0 and 150 to 100.
        TvGradArray array{TvGradPie{}};
        PrepareGradArray(c.text, array);
        ASSERT_EQ(array.size(), c.pieces) << c.text;
        if (c.pieces == 0) continue;
        EXPECT_EQ(array[0].Color1, c.first.Color1) << c.text;
        EXPECT_EQ(array[0].Color2, c.first.Color2) << c.text;
        EXPECT_EQ(array[0].Percent, c.first.Percent) << c.text;
        EXPECT_EQ(array[0].Mode, c.first.Mode) << c.text;
    }
}

TEST(GradientTextTest, MalformedNumberRaisesAndLeavesLaterPiecesZero) {
    TvGradArray array;
    // The x stops the reading at the second group: piece 0 is already filled, while piece 1 exists
    // but keeps its zeros, even for the 5 that follows.
    EXPECT_THROW(PrepareGradArray("1;2;3;0;0;x;5;6;0;0", array), EConvertError);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0].Color2, 2);
    EXPECT_EQ(array[1].Color2, 0);
}

TEST(PaintGradTest, LeftToRightEndsExactlyOnBothColours) {
    auto b = bmptest::solid(13, 4, 0);
    // The rectangle covers columns 1 to 11, which is ten steps, so column 6 lies 5 / 10 of the
    // way: 255 * 0.5 = 127.5.
    PaintGrad(b.get(), TRect{1, 1, 12, 4}, "16777215;0;100;1;0");
    EXPECT_EQ(px(*b, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(px(*b, 11, 1), 0xFF000000u);
    EXPECT_EQ(px(*b, 6, 1), 0xFF808080u) << "127.5 rounds to the even 128";
    EXPECT_EQ(px(*b, 6, 3), 0xFF808080u) << "every row repeats the first";
    EXPECT_EQ(px(*b, 0, 1), 0u);
    EXPECT_EQ(px(*b, 12, 1), 0u);
    EXPECT_EQ(px(*b, 6, 0), 0u);
}

TEST(PaintGradTest, TopToBottomPaintsWholeRows) {
    auto b = bmptest::solid(3, 11, 0);
    TvGradArray array{TvGradPie{0x0000FF, 0xFF0000, 100, gtTopBottom}};
    PaintGrad(b.get(), TRect{0, 0, 3, 11}, array, 0, 0);
    EXPECT_EQ(px(*b, 2, 0), 0xFFFF0000u);
    EXPECT_EQ(px(*b, 0, 10), 0xFF0000FFu);
    EXPECT_EQ(px(*b, 1, 5), 0xFF800080u);
}

TEST(PaintGradTest, LaterPieceStartsOnTheEarlierOnesEnd) {
    auto b = bmptest::solid(101, 1, 0);
    TvGradArray array{TvGradPie{0x0000FF, 0x00FF00, 50, gtLeftRight}, TvGradPie{0xFF0000, 0xFFFFFF, 50, gtLeftRight}};
    PaintGrad(b.get(), TRect{0, 0, 101, 1}, array, 0, 0);
    EXPECT_EQ(px(*b, 0, 0), 0xFFFF0000u);
    // The first piece runs over columns 0 to 50, so column 49 is 49 / 50 of the way: red 5.1 gives
    // 5 and green 249.9 gives 250 = 0xFA.
    EXPECT_EQ(px(*b, 49, 0), 0xFF05FA00u);
    EXPECT_EQ(px(*b, 50, 0), 0xFF0000FFu) << "Round(50.5) = 50 ends the first piece; the second overwrites it";
    EXPECT_EQ(px(*b, 100, 0), 0xFFFFFFFFu);
}

TEST(PaintGradTest, UnknownModeAndEmptyInputsDrawNothing) {
    auto b = bmptest::solid(5, 5, 0x11111111u);
    PaintGrad(b.get(), TRect{0, 0, 5, 5}, TvGradArray{TvGradPie{0, 0xFFFFFF, 100, 3}}, 0, 0);
    PaintGrad(b.get(), TRect{0, 0, 5, 5}, TvGradArray{}, 0, 0);
    PaintGrad(b.get(), TRect{3, 3, 3, 5}, "0;16777215;100;1;0");
    PaintGrad(nullptr, TRect{0, 0, 5, 5}, "0;16777215;100;1;0");
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(px(*b, x, y), 0x11111111u);
}

TEST(PaintGradTest, TrianglesMeetInTheCentreWithMissingPiecesRepeatingTheLast) {
    auto b = bmptest::solid(40, 40, 0);
    // Piece 0 colours the top-left corner and piece 1 the centre; piece 2 also stands in for the
    // missing fourth.
    TvGradArray array{TvGradPie{0x0000FF, 0, 0, gtAsBorder}, TvGradPie{0x00FF00, 0, 0, 0}, TvGradPie{0xFF0000, 0, 0, 0}};
    PaintGrad(b.get(), TRect{0, 0, 40, 40}, array, 0, 0);
    // Compares the three colour channels without alpha. The slack of 32 is needed because the
    // sampled pixels lie beside the triangle corners: (1, 1) is about 1 / 20 of the way to the
    // centre, a shift near 13.
    auto near = [](std::uint32_t pixel, std::uint32_t expected) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 32)
                return false;
        return true;
    };
    EXPECT_TRUE(near(px(*b, 39, 39), 0x0000FF)) << std::hex << px(*b, 39, 39) << " (blue of piece 2)";
    EXPECT_TRUE(near(px(*b, 0, 39), 0x0000FF)) << std::hex << px(*b, 0, 39);
    EXPECT_TRUE(near(px(*b, 1, 1), 0xFF0000)) << std::hex << px(*b, 1, 1) << " (red of piece 0)";
    EXPECT_TRUE(near(px(*b, 20, 20), 0x00FF00)) << std::hex << px(*b, 20, 20);
}

TEST(PaintGradTxtTest, TextureIsWorkedInByWeightWithPixelAlpha) {
    auto texture = bmptest::solid(4, 4, 0xFF000000u);
    auto b = bmptest::solid(6, 3, 0);
    TvGradArray array{TvGradPie{0xFFFFFF, 0xFFFFFF, 100, gtTopBottom}};
    PaintGradTxt(b.get(), TRect{0, 0, 6, 3}, array, texture.get(), TRect{}, 128, 200);
    EXPECT_EQ(px(*b, 5, 2), 0xC87F7F7Fu) << "(128 * (0 - 255) + 255 * 256) >> 8 = 127";
    // At weight 0 the black texture vanishes and the white gradient remains, now with alpha 255.
    PaintGradTxt(b.get(), TRect{0, 0, 6, 3}, array, texture.get(), TRect{}, 0, 255);
    EXPECT_EQ(px(*b, 5, 2), 0xFFFFFFFFu);
}

TEST(PaintGradTxtTest, LeftToRightRowsFollowTheirOwnTextureRows) {
    // Texture period 3 x 3 (the rectangle stops one pixel short of the texture's edges).
    auto texture = bmptest::solid(4, 4, 0xFF000000u);
    for (int x = 0; x < 4; ++x) px(*texture, x, 1) = 0xFFFFFFFFu;
    auto b = bmptest::solid(5, 5, 0);
    TvGradArray array{TvGradPie{0x000000, 0x000000, 100, gtLeftRight}};
    // The weight is out of 256, so a white texel over black gives 255 * 255 >> 8 = 254 = 0xFE. Row
    // 4 reads texture row 4 mod 3 = 1.
    PaintGradTxt(b.get(), TRect{0, 0, 5, 5}, array, texture.get(), TRect{}, 255, 255);
    EXPECT_EQ(px(*b, 2, 0), 0xFF000000u);
    EXPECT_EQ(px(*b, 2, 1), 0xFFFEFEFEu);
    EXPECT_EQ(px(*b, 2, 2), 0xFF000000u);
    EXPECT_EQ(px(*b, 2, 4), 0xFFFEFEFEu) << "rows repeat with the texture period";
}

// The first two modes and the textured gradient write 32-bit pixels: a 24-bit bitmap, or a
// 24-bit texture, gets nothing from them rather than rows written past their end.
TEST(PaintGradTest, OnlyThirtyTwoBitPicturesTakeThePixelModes) {
    TBitmap b24(7, 3);
    b24.SetPixelFormat(pf24bit);
    // Seven 24-bit pixels take 21 bytes a row, while 32-bit ones would take 28. The 0x5A fill
    // reveals a write.
    for (int y = 0; y < 3; ++y) std::fill_n(static_cast<std::uint8_t*>(b24.ScanLine(y)), 21, std::uint8_t{0x5A});
    auto texture = bmptest::solid(4, 4, 0xFF000000u);
    for (const int mode : {gtTopBottom, gtLeftRight}) {
        const TvGradArray array{TvGradPie{0xFFFFFF, 0, 100, mode}};
        PaintGrad(&b24, TRect{0, 0, 7, 3}, array, 0, 0);
        PaintGradTxt(&b24, TRect{0, 0, 7, 3}, array, texture.get(), TRect{}, 128, 255);
    }
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 21; ++i) EXPECT_EQ(static_cast<const std::uint8_t*>(b24.ScanLine(y))[i], 0x5A) << y << "," << i;

    TBitmap texture24(4, 4);
    texture24.SetPixelFormat(pf24bit);
    auto b = bmptest::solid(5, 2, 0x11111111u);
    PaintGradTxt(b.get(), TRect{0, 0, 5, 2}, TvGradArray{TvGradPie{0xFFFFFF, 0, 100, gtTopBottom}}, &texture24, TRect{},
                 128, 255);
    // With a texture of another depth not even the plain gradient is painted.
    EXPECT_EQ(px(*b, 4, 1), 0x11111111u);
}

// A texture rectangle that starts before the texture starts at its edge: (-5, -5)-(3, 3) reads
// as (0, 0)-(3, 3), a period of 3; at weight 256 each pixel is its texel, (x mod 3, 0).
TEST(PaintGradTxtTest, TextureRectangleBeforeTheTextureStartsAtItsEdge) {
    auto texture = bmptest::positions(4, 4);
    auto b = bmptest::solid(6, 1, 0);
    PaintGradTxt(b.get(), TRect{0, 0, 6, 1}, TvGradArray{TvGradPie{0, 0, 100, gtLeftRight}}, texture.get(),
                 TRect{-5, -5, 3, 3}, 256, 255);
    // The positions bitmap keeps x in the low byte, and weight 256 replaces the gradient fully, so
    // columns 0 to 5 read 0 1 2 0 1 2.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(px(*b, x, 0), 0xFF000000u | static_cast<std::uint32_t>(x % 3)) << x;
}

}  // namespace
