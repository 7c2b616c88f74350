/*
 * Exercises block transfers, stretching, blending, gradients, palettes and DIB conversion by
 * running GDI calls on bitmaps a few pixels wide and comparing exact pixel values. Canvas32
 * supplies a device context for the calls and direct pixel access for the checks, with pixels laid
 * out as 0xAARRGGBB; indexed bitmaps are checked through their raw bits instead. The expected
 * values also pin down the alpha byte, so a call that gets the colours right can still fail.
 * Objects a test creates are selected out of their device context before they are deleted, because
 * GDI does not delete a selected brush or bitmap properly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/Gdi.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

// Pattern, source and destination hold 0xF0, 0xCC and 0xAA in every colour channel, so each colour
// channel of the result is the raster operation's own truth-table byte.
TEST(GdiBlit, EveryRasterOperationOnATwoByTwoPattern) {
    struct Case {
        DWORD rop;
        std::uint8_t table;
    };
    // Each table byte follows from the three inputs: PATINVERT is 0xF0 ^ 0xAA = 0x5A, and
    // MERGEPAINT is ~0xCC | 0xAA = 0xBB. The two literal codes are the Windows values of SRCAND
    // and SRCPAINT, so they expect the same bytes as those names.
    const Case cases[] = {{SRCCOPY, 0xCC},   {SRCPAINT, 0xEE},  {SRCAND, 0x88},    {SRCINVERT, 0x66},
                          {SRCERASE, 0x44},  {NOTSRCCOPY, 0x33}, {MERGECOPY, 0xC0}, {PATCOPY, 0xF0},
                          {PATINVERT, 0x5A}, {DSTINVERT, 0x55},  {BLACKNESS, 0x00}, {WHITENESS, 0xFF},
                          {0x008800C6, 0x88}, {0x00EE0086, 0xEE}, {NOTSRCERASE, 0x11}, {MERGEPAINT, 0xBB},
                          {PATPAINT, 0xFB}};
    Canvas32 src(2, 2);
    // The four source pixels share one colour but differ in alpha, so a colour result that
    // depended on source alpha would show up. The resulting alpha is left to the next test.
    const std::uint32_t alphas[4] = {0x00, 0x40, 0x80, 0xFF};
    for (int i = 0; i < 4; ++i) src.at(i % 2, i / 2) = (alphas[i] << 24) | 0xCCCCCC;
    HBRUSH pat = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    for (const auto& c : cases) {
        // A new destination is needed for each operation, since the previous result would
        // otherwise become the destination input of the next one.
        Canvas32 dst(4, 4);
        dst.fill(0x11AAAAAA);
        SelectObject(dst.dc(), pat);
        // The 2 x 2 block lands at (1,1) of a 4 x 4 canvas, which leaves a one-pixel border. The
        // corner checks below catch writes outside the block.
        ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, c.rop)) << std::hex << c.rop;
        for (int i = 0; i < 4; ++i) {
            // i runs over the block row by row: i = 3 gives (2,2), the block's lower right pixel.
            const std::uint32_t got = dst.at(1 + i % 2, 1 + i / 2);
            EXPECT_EQ(got & 0xFF, c.table) << std::hex << c.rop;
            EXPECT_EQ((got >> 8) & 0xFF, c.table) << std::hex << c.rop;
            EXPECT_EQ((got >> 16) & 0xFF, c.table) << std::hex << c.rop;
        }
        EXPECT_EQ(dst.at(0, 0), 0x11AAAAAAu);
        EXPECT_EQ(dst.at(3, 3), 0x11AAAAAAu);
        // Takes the shared brush out of this canvas before the canvas goes away, so that the brush
        // is selected nowhere when it is deleted after the loop.
        SelectObject(dst.dc(), GetStockObject(WHITE_BRUSH));
    }
    DeleteObject(pat);
}

// The alpha byte goes through a raster operation like a fourth channel; a brush has alpha 0. With
// source alpha 0xCC and destination alpha 0xAA, bit k of the result is the operation's truth-table
// bit for (pattern 0, source bit, destination bit): the bit pairs (1,1) (1,0) (0,1) (0,0) of
// 0xCC and 0xAA select table bits 3 2 1 0 twice over, so the alpha byte is the table's low
// nibble written twice (SRCCOPY 0xCC gives 0xCC, PATCOPY 0xF0 gives 0x00, PATPAINT 0xFB 0xBB).
TEST(GdiBlit, RasterOperationsCombineTheAlphaByteAsAFourthChannel) {
    struct Case {
        DWORD rop;
        std::uint8_t alpha;
    };
    // With pattern alpha 0, MERGECOPY gives 0 & 0xCC = 0x00 and PATINVERT gives 0 ^ 0xAA = 0xAA.
    // These differ from the colour results above, where the pattern byte is 0xF0.
    const Case cases[] = {{SRCCOPY, 0xCC},   {SRCPAINT, 0xEE},   {SRCAND, 0x88},     {SRCINVERT, 0x66},
                          {SRCERASE, 0x44},  {NOTSRCCOPY, 0x33}, {MERGECOPY, 0x00},  {PATCOPY, 0x00},
                          {PATINVERT, 0xAA}, {DSTINVERT, 0x55},  {BLACKNESS, 0x00},  {WHITENESS, 0xFF},
                          {0x008800C6, 0x88}, {0x00EE0086, 0xEE}, {NOTSRCERASE, 0x11}, {MERGEPAINT, 0xBB},
                          {PATPAINT, 0xBB}};
    Canvas32 src(2, 2);
    src.fill(0xCCCCCCCC);
    HBRUSH pat = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    for (const auto& c : cases) {
        Canvas32 dst(2, 2);
        dst.fill(0xAAAAAAAA);
        HGDIOBJ old = SelectObject(dst.dc(), pat);
        ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, c.rop)) << std::hex << c.rop;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dst.at(i % 2, i / 2) >> 24, c.alpha) << std::hex << c.rop;
        SelectObject(dst.dc(), old);
    }
    DeleteObject(pat);
}

// A copy between two 32-bit bitmaps must be bit for bit, with alpha neither cleared nor forced to
// opaque.
TEST(GdiBlit, SourceCopyKeepsAlphaBetween32BitBitmaps) {
    Canvas32 src(2, 2), dst(2, 2);
    src.at(0, 0) = 0x80102030;
    src.at(1, 1) = 0xFF000000;
    BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), 0x80102030u);
    EXPECT_EQ(dst.at(1, 1), 0xFF000000u);
}

TEST(GdiBlit, TwentyFourBitSourceGivesAlphaZero) {
    BITMAPINFO bi{};
    // Only SetPixel and BitBlt touch this bitmap, both by logical coordinates, so the bottom-up
    // row order that a positive height selects has no effect on the result.
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP b24 = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b24);
    // RGB puts red in the low byte while the canvas has red in bits 16 to 23, so this colour is
    // expected back as 0x00010203.
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    Canvas32 dst(2, 2);
    // Starting from alpha 0xFF proves that the copy writes alpha 0, not that it leaves the old
    // byte alone.
    dst.fill(0xFF000000);
    BitBlt(dst.dc(), 0, 0, 2, 2, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), 0x00010203u);
    // This pixel was never set: a new section starts out white, and its alpha becomes 0 like that
    // of the others.
    EXPECT_EQ(dst.at(1, 1), 0x00FFFFFFu);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b24);
}

TEST(GdiBlit, MonochromeSourceTakesTextAndBackgroundColours) {
    // CreateBitmap takes rows padded to 16 bits, hence the zero byte after each data byte. The
    // highest bit is the leftmost pixel.
    const std::uint8_t bits[] = {0b01000000, 0, 0b10000000, 0};  // row 0: 0 1, row 1: 1 0
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    Canvas32 dst(2, 2);
    // The two colours are set on the destination DC: when a monochrome source is expanded, the
    // destination's colours are used, not those of the DC that holds the bitmap.
    SetTextColor(dst.dc(), RGB(255, 0, 0));
    SetBkColor(dst.dc(), RGB(0, 0, 255));
    BitBlt(dst.dc(), 0, 0, 2, 2, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), 0x00FF0000u);  // 0 bit: text colour
    EXPECT_EQ(dst.at(1, 0), 0x000000FFu);  // 1 bit: background colour
    EXPECT_EQ(dst.at(0, 1), 0x000000FFu);
    EXPECT_EQ(dst.at(1, 1), 0x00FF0000u);
    // Colour to monochrome: the source DC's background colour becomes 1, anything else 0.
    Canvas32 colour(2, 2);
    colour.at(0, 0) = 0x0000FF00;
    colour.at(1, 0) = 0xFF00FF00;  // alpha does not matter
    SetBkColor(colour.dc(), RGB(0, 255, 0));
    BitBlt(mdc, 0, 0, 2, 2, colour.dc(), 0, 0, SRCCOPY);
    // A 1 bit reads back as white and a 0 bit as black. Pixel (0,1) of the colour canvas still has
    // its initial white, which is not the background colour, so it becomes 0.
    EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mdc, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mdc, 0, 1), RGB(0, 0, 0));
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(mono);
}

TEST(GdiBlit, ClipsAtAllEdgesAndNegativeOrigins) {
    Canvas32 src(4, 4);
    // Numbers the pixels 1 to 16 in the alpha byte, so every source pixel is unique and none
    // equals the destination fill.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.at(x, y) = 0x01000000u * static_cast<std::uint32_t>(1 + x + 4 * y);
    // The ranges run from a block wholly left of or above the 6 x 5 destination (-5 + 4 = -1) to
    // one wholly past it (7 and 6). The source origins put the source rectangle partly outside the
    // source on either side, or exactly on it.
    for (int dx = -5; dx <= 7; ++dx)
        for (int dy = -5; dy <= 6; ++dy)
            for (int sx = -3; sx <= 3; sx += 3)
                for (int sy = -3; sy <= 3; sy += 3) {
                    Canvas32 dst(6, 5);
                    dst.fill(0x00123456);
                    BitBlt(dst.dc(), dx, dy, 4, 4, src.dc(), sx, sy, SRCCOPY);
                    for (int y = 0; y < 5; ++y)
                        for (int x = 0; x < 6; ++x) {
                            // (u, v) is the position inside the block and (ssx, ssy) the source
                            // pixel it maps to. With dx = -2 and sx = -3, column x = 1 gives u = 3
                            // and ssx = 0, the first source column.
                            const int u = x - dx, v = y - dy, ssx = sx + u, ssy = sy + v;
                            const bool inside = u >= 0 && u < 4 && v >= 0 && v < 4 && ssx >= 0 && ssx < 4 && ssy >= 0 && ssy < 4;
                            // A pixel changes only if it lies in the block and its source pixel
                            // exists. Clipping one side must therefore shift the other by the same
                            // amount, and the rest keeps the fill colour.
                            const std::uint32_t want = inside ? src.at(ssx, ssy) : 0x00123456u;
                            ASSERT_EQ(dst.at(x, y), want) << dx << "," << dy << " " << sx << "," << sy << " at " << x << "," << y;
                        }
                }
}

TEST(GdiBlit, BlitWithinOneBitmapHandlesOverlap) {
    Canvas32 c(5, 1);
    for (int x = 0; x < 5; ++x) c.at(x, 0) = static_cast<std::uint32_t>(x);
    // Source and destination overlap by three pixels. The row must become 0 0 1 2 3; a plain
    // left-to-right copy would read pixels it had already overwritten and smear 0 to the end.
    BitBlt(c.dc(), 1, 0, 4, 1, c.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(c.at(1, 0), 0u);
    EXPECT_EQ(c.at(4, 0), 3u);
}

// Gives each stretch test a fresh source in which all pixels differ, so that an expected value can
// be stated as the source pixel it comes from.
class StretchTest : public ::testing::Test {
protected:
    // 4 x 4 source; (x, y) holds x * 0x10 + y * 0x40 in blue and green, alpha x * 0x10.
    void SetUp() override {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // The largest value is 0x30 + 0xC0 = 0xF0, so v fits a byte and shifting it into
                // green never spills into red.
                const std::uint32_t v = static_cast<std::uint32_t>(x * 0x10 + y * 0x40);
                src.at(x, y) = (static_cast<std::uint32_t>(x * 0x10) << 24) | (v << 8) | v;
            }
    }
    Canvas32 src{4, 4};
};

// Each destination pixel covers two source pixels per axis and takes the one at its centre: (0 +
// 0.5) * 2 = 1 and (1 + 0.5) * 2 = 3. No mixing takes place in this mode.
TEST_F(StretchTest, ColorOnColorShrinkTakesCentrePixels) {
    Canvas32 dst(2, 2);
    SetStretchBltMode(dst.dc(), COLORONCOLOR);
    StretchBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), src.at(1, 1));
    EXPECT_EQ(dst.at(1, 1), src.at(3, 3));
}

// At twice the size each destination pixel lies within a single source pixel, so there is nothing
// to average or combine, and HALFTONE must not interpolate either.
TEST_F(StretchTest, EnlargingRepeatsPixelsInEveryMode) {
    for (int mode : {COLORONCOLOR, HALFTONE, BLACKONWHITE, WHITEONBLACK}) {
        Canvas32 dst(8, 8);
        SetStretchBltMode(dst.dc(), mode);
        StretchBlt(dst.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, SRCCOPY);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.at(x, y), src.at(x / 2, y / 2)) << mode << " " << x << "," << y;
    }
}

TEST_F(StretchTest, HalftoneShrinkAveragesAllChannels) {
    Canvas32 dst(2, 2);
    SetStretchBltMode(dst.dc(), HALFTONE);
    StretchBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
    // Block (0,0): blue values 0x00, 0x10, 0x40, 0x50 -> 0x28; alpha 0x00, 0x10 -> 0x08.
    EXPECT_EQ(dst.at(0, 0), 0x08002828u);
    // Block (1,1) holds 0xA0, 0xB0, 0xE0 and 0xF0, which sum to 800 and average to 200 = 0xC8. Its
    // alpha values 0x20 and 0x30 average to 0x28.
    EXPECT_EQ(dst.at(1, 1), 0x2800C8C8u);
}

TEST_F(StretchTest, BlackOnWhiteAndsAndWhiteOnBlackOrsWhenShrinking) {
    Canvas32 a(1, 1), o(1, 1);
    SetStretchBltMode(a.dc(), BLACKONWHITE);
    SetStretchBltMode(o.dc(), WHITEONBLACK);
    // Squeezes source pixels (1,1) = 0x10005050 and (2,1) = 0x20006060 into one. AND gives
    // 0x00004040 and OR gives 0x30007070, so alpha is combined along with the colours.
    StretchBlt(a.dc(), 0, 0, 1, 1, src.dc(), 1, 1, 2, 1, SRCCOPY);
    StretchBlt(o.dc(), 0, 0, 1, 1, src.dc(), 1, 1, 2, 1, SRCCOPY);
    EXPECT_EQ(a.at(0, 0), src.at(1, 1) & src.at(2, 1));
    EXPECT_EQ(o.at(0, 0), src.at(1, 1) | src.at(2, 1));
}

TEST_F(StretchTest, NegativeExtentsMirror) {
    Canvas32 dst(4, 4);
    // With a negative width the origin is the exclusive right edge: 4 and -4 cover columns 0 to 3,
    // and column 0 shows source column 3.
    StretchBlt(dst.dc(), 4, 0, -4, 4, src.dc(), 0, 0, 4, 4, SRCCOPY);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, 2), src.at(3 - x, 2));
    Canvas32 flipped(4, 4);
    // Here the source height is negative instead, which flips the rows: row 0 shows source row 3.
    StretchBlt(flipped.dc(), 0, 0, 4, 4, src.dc(), 0, 4, 4, -4, SRCCOPY);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(flipped.at(1, y), src.at(1, 3 - y));
}

TEST_F(StretchTest, SourceOutsideTheBitmapIsNotRead) {
    Canvas32 dst(8, 8);
    dst.fill(0x00ABCDEF);
    SetStretchBltMode(dst.dc(), HALFTONE);
    // The source rectangle spans 2 to 5 on both axes, but the bitmap ends at 3. At scale two,
    // destination pixels 0 to 3 have a source and 4 to 7 do not, so those keep the fill. The scale
    // still comes from the full rectangle, not from the clipped part.
    StretchBlt(dst.dc(), 0, 0, 8, 8, src.dc(), 2, 2, 4, 4, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), src.at(2, 2));
    EXPECT_EQ(dst.at(4, 4), 0x00ABCDEFu);
    EXPECT_EQ(dst.at(7, 0), 0x00ABCDEFu);
}

TEST(GdiAlpha, AlphaBlendWithPerPixelAndConstantAlpha) {
    Canvas32 src(1, 1), dst(1, 1);
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    src.at(0, 0) = 0x80402010;  // premultiplied, alpha 0x80
    // The destination alpha is 0, so the blended alpha is the source's 0x80 alone.
    dst.at(0, 0) = 0x00FFFFFF;
    ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, perPixel));
    // channel + 255 * 127 / 255 (rounded) = channel + 127
    EXPECT_EQ(dst.at(0, 0), 0x80BF9F8Fu);
    // Without AC_SRC_ALPHA only the constant 128 counts, and the source's own alpha of 0 does not
    // hide it. Red becomes 255 * 128 / 255 = 0x80, and blue keeps 255 * 127 / 255 = 0x7F.
    BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
    src.at(0, 0) = 0x00FF0000;
    dst.at(0, 0) = 0x000000FF;
    ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, constant));
    EXPECT_EQ(dst.at(0, 0), 0x0080007Fu);
}

TEST(GdiAlpha, AlphaBlendRejectsASourceOutsideItsBitmap) {
    Canvas32 src(2, 2), dst(2, 2);
    dst.fill(0x00010101);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
    // Unlike the stretch calls above, AlphaBlend fails if the source rectangle leaves the bitmap
    // on either side (1 + 2 > 2, or -1), and it must then leave the destination untouched.
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 1, 0, 2, 2, bf));
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), -1, 0, 2, 2, bf));
    EXPECT_EQ(dst.count(0x00010101), 4);
    // The destination is clipped as usual.
    EXPECT_TRUE(AlphaBlend(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, 2, 2, bf));
    // Only the block's first pixel falls inside the canvas, at (1,1). It takes the source's white,
    // so three filled pixels remain.
    EXPECT_EQ(dst.count(0x00010101), 3);
}

TEST(GdiAlpha, TransparentBltSkipsTheKeyColour) {
    Canvas32 src(2, 1), dst(4, 2);
    src.at(0, 0) = 0x00FF00FF;
    src.at(1, 0) = 0x00123456;
    dst.fill(0);
    // The source is doubled on both axes, so the key pixel covers columns 0 and 1 and the other
    // pixel columns 2 and 3. Key pixels are left unwritten, which keeps four zeros.
    ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.mask(0x00123456),
              "..##\n"
              "..##\n");
    EXPECT_EQ(dst.count(0), 4);
}

TEST(GdiGradient, HorizontalVerticalAndTriangleGradients) {
    Canvas32 c(4, 4);
    TRIVERTEX v[2];
    v[0].x = 0;
    v[0].y = 0;
    v[1].x = 4;
    v[1].y = 1;
    // TRIVERTEX channels are 16 bits wide with the colour in the high byte, so 0xFF00 is full
    // green.
    v[1].Green = 0xFF00;
    GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(GradientFill(c.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.at(0, 0), 0x00000000u);
    // The colour is taken at the pixel's left edge: 0xFF00 * 1 / 4 = 0x3FC0, whose high byte is
    // 0x3F. At x = 3 it is 0xBF. The end vertex is exclusive, so full green is never reached and
    // row 1 stays white.
    EXPECT_EQ(c.at(1, 0), 0x00003F00u);
    EXPECT_EQ(c.at(3, 0), 0x0000BF00u);
    EXPECT_EQ(c.at(0, 1), 0x00FFFFFFu);
    v[1].x = 1;
    v[1].y = 4;
    // Alpha is interpolated like the colours: halfway down, at y = 2, both it and green are
    // 0x7F80, giving 0x7F.
    v[1].Alpha = 0xFF00;
    ASSERT_TRUE(GradientFill(c.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(c.at(0, 2), 0x7F007F00u);
    TRIVERTEX t[3];
    t[0].x = 0; t[0].y = 0; t[0].Red = 0xFF00;
    t[1].x = 4; t[1].y = 0; t[1].Red = 0xFF00;
    t[2].x = 0; t[2].y = 4; t[2].Red = 0xFF00;
    GRADIENT_TRIANGLE tri{0, 1, 2};
    Canvas32 d(4, 4);
    ASSERT_TRUE(GradientFill(d.dc(), t, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
    // The slanted edge runs along x + y = 4. The centre of pixel (3,0) is (3.5, 0.5), exactly on
    // that edge, and it is left out; (2,0) lies inside.
    EXPECT_EQ(d.mask(0x00FF0000),
              "###.\n"
              "##..\n"
              "#...\n"
              "....\n");
}

TEST(GdiPalette, EightBitBitmapsRoundTripThroughTheGreyRamp) {
    // BITMAPINFO declares room for one colour only, so the header and the full 256-entry table are
    // laid out in a zeroed byte buffer.
    BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(new char[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)]());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = 4;
    bi->bmiHeader.biHeight = -1;
    bi->bmiHeader.biBitCount = 8;
    // Entry i is grey level i, so the stored index of a grey pixel equals its level.
    for (int i = 0; i < 256; ++i) bi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    HBITMAP b8 = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The header buffer can go once the section exists; the pixels behind bits belong to the
    // bitmap and last until it is deleted.
    delete[] reinterpret_cast<char*>(bi);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b8);
    Canvas32 grey(4, 1);
    // The levels are 3, 73, 143 and 213. All are in the table, so the way there and back loses
    // nothing.
    for (int x = 0; x < 4; ++x) grey.at(x, 0) = 0x00010101u * static_cast<std::uint32_t>(x * 70 + 3);
    BitBlt(dc, 0, 0, 4, 1, grey.dc(), 0, 0, SRCCOPY);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(static_cast<std::uint8_t*>(bits)[x], x * 70 + 3);
    Canvas32 back(4, 1);
    BitBlt(back.dc(), 0, 0, 4, 1, dc, 0, 0, SRCCOPY);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(back.at(x, 0), grey.at(x, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b8);
}

// Painting into a colour table: every pixel takes the entry nearest its colour, also when the
// colours alternate within one run (a hatch over its background).
TEST(GdiPalette, FillsOfIndexedBitmapsTakeEachPixelsNearestEntry) {
    BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(new char[sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD)]());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = 8;
    bi->bmiHeader.biHeight = -2;
    bi->bmiHeader.biBitCount = 4;
    bi->bmiHeader.biClrUsed = 16;
    // Black, white, red, blue (the table holds blue, green, red), then middle grey.
    const RGBQUAD table[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
    // The twelve remaining entries are the same grey, far enough from the fill colours below that
    // none of them is the nearest match.
    for (int i = 0; i < 16; ++i) bi->bmiColors[i] = i < 4 ? table[i] : RGBQUAD{128, 128, 128, 0};
    void* bits = nullptr;
    HBITMAP b4 = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    delete[] reinterpret_cast<char*>(bi);
    ASSERT_NE(b4, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b4);
    HBRUSH solid = CreateSolidBrush(RGB(250, 10, 10));
    const RECT top{0, 0, 8, 1};
    FillRect(dc, &top, solid);
    // A vertical hatch: its line in column 7, the background (white) elsewhere.
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 250));
    SetBkColor(dc, RGB(255, 255, 255));
    const RECT bottom{0, 1, 8, 2};
    FillRect(dc, &bottom, hatch);
    // Rows of 4 bytes, two pixels a byte, the first in the high half.
    const auto* row = static_cast<const std::uint8_t*>(bits);
    // RGB(250, 10, 10) is nearest to entry 2, so row 0 is all 0x22. In row 1 white is entry 1 and
    // the hatch blue is entry 3, which makes the last byte 0x13: column 6 white, column 7 blue.
    const std::uint8_t expected[8] = {0x22, 0x22, 0x22, 0x22, 0x11, 0x11, 0x11, 0x13};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(row[i], expected[i]) << "byte " << i;
    SelectObject(dc, old);
    DeleteObject(hatch);
    DeleteObject(solid);
    DeleteDC(dc);
    DeleteObject(b4);
}

TEST(GdiPalette, LogicalPalettesAndDeviceCaps) {
    // LOGPALETTE already contains one entry, so three entries need room for two more.
    std::vector<char> buf(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {0, 0, 0, 0};
    lp->palPalEntry[1] = {255, 0, 0, 0};
    lp->palPalEntry[2] = {0, 0, 255, 0};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    // With a null buffer the call only reports how many entries the palette has.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 10, 10)), 1u);
    WORD n = 0;
    // For a palette GetObject yields a WORD with the entry count, not a structure, hence the
    // result of 2 bytes.
    EXPECT_EQ(GetObject(pal, sizeof(n), &n), 2);
    EXPECT_EQ(n, 3);
    Canvas32 c(3, 3);
    EXPECT_EQ(GetDeviceCaps(c.dc(), BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(c.dc(), NUMCOLORS), -1);
    DeleteObject(pal);
}

TEST(GdiDib, GetDIBitsConvertsToTheRequestedDepthAndDirection) {
    Canvas32 c(2, 2);
    c.at(0, 0) = 0x80010203;
    c.at(1, 1) = 0x00040506;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With null bits and a zero bit count the call only fills in the header. The width it reports
    // is reused by the calls below.
    ASSERT_EQ(GetDIBits(c.dc(), c.bitmap(), 0, 2, nullptr, &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bi.bmiHeader.biBitCount, 32);
    bi.bmiHeader.biHeight = 2;  // bottom-up
    bi.bmiHeader.biBitCount = 24;
    // Two 24-bit pixels take 6 bytes, padded to a multiple of 4, so each row is 8 bytes long.
    std::uint8_t out[2 * 8] = {};
    ASSERT_EQ(GetDIBits(c.dc(), c.bitmap(), 0, 2, out, &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(out[3], 6);   // first row in memory is the bottom row: (1,1) blue
    EXPECT_EQ(out[8], 3);   // second row: (0,0) blue
    // And back: SetDIBits writes the 24-bit rows into a 32-bit bitmap with alpha 0.
    Canvas32 d(2, 2);
    ASSERT_EQ(SetDIBits(d.dc(), d.bitmap(), 0, 2, out, &bi, DIB_RGB_COLORS), 2);
    // The source pixel had alpha 0x80; the 24-bit rows cannot carry it, so it comes back as 0.
    EXPECT_EQ(d.at(0, 0), 0x00010203u);
    EXPECT_EQ(d.at(1, 1), 0x00040506u);
}

}  // namespace

namespace {

TEST(GdiDib, FourAndSixteenBitBitmapsConvertThroughThirtyTwoBits) {
    struct Case {
        WORD bits;
        DWORD compression;
        DWORD redMask;
        std::uint32_t colour;  // exactly representable in the format
    };
    // The colours must survive widening back to 8 bits. In the 5-5-5 format 0x84 is level 16,
    // widened as (16 << 3) | (16 >> 2) = 132. In 5-6-5 green has six bits, so 0xC3 is level 48:
    // (48 << 2) | (48 >> 4) = 195. The 4-bit colour is entry 5 of the table below.
    for (const Case& k : {Case{4, BI_RGB, 0, 0x00800080}, Case{16, BI_RGB, 0, 0x0084C6FF},
                          Case{16, BI_BITFIELDS, 0xF800, 0x0084C3FF}}) {
        std::vector<char> buf(sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
        bi->bmiHeader = BITMAPINFOHEADER{};
        bi->bmiHeader.biWidth = 3;
        bi->bmiHeader.biHeight = 1;
        bi->bmiHeader.biBitCount = k.bits;
        bi->bmiHeader.biCompression = k.compression;
        // For BI_BITFIELDS the three channel masks stand where the colour table would begin.
        if (k.compression == BI_BITFIELDS) {
            const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
            std::memcpy(bi->bmiColors, masks, sizeof(masks));
        } else if (k.bits == 4) {
            const std::uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                           0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
            for (int i = 0; i < 16; ++i)
                bi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(vga[i]), static_cast<BYTE>(vga[i] >> 8), static_cast<BYTE>(vga[i] >> 16), 0};
        }
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bmp, nullptr) << k.bits;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 255, 255)) << k.bits;  // new bitmaps are white
        Canvas32 src(3, 1);
        // Only the middle pixel is coloured. In the 4-bit case it shares a byte with white pixel
        // 0, so the check of that pixel below also shows that the two halves stay apart.
        src.at(1, 0) = k.colour;
        BitBlt(dc, 0, 0, 3, 1, src.dc(), 0, 0, SRCCOPY);
        Canvas32 back(3, 1);
        BitBlt(back.dc(), 0, 0, 3, 1, dc, 0, 0, SRCCOPY);
        EXPECT_EQ(back.at(1, 0), k.colour) << k.bits << " " << k.compression;
        EXPECT_EQ(back.at(0, 0), 0x00FFFFFFu) << k.bits;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
}

}  // namespace
