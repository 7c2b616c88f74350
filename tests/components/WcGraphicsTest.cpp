// Gradient fills, the transparent stretched draw and the vertical flip, checked by pixels.

#include "components/WcGraphics.h"

#include <gtest/gtest.h>

namespace {

class WcGraphicsTest : public ::testing::Test {
protected:
    WcGraphicsTest() { reset(40, 40); }
    void reset(int w, int h) {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(w, h);
        canvas()->Brush()->SetColor(background);
        canvas()->FillRect(TRect(0, 0, w, h));
    }
    TCanvas* canvas() { return bitmap.Canvas(); }
    TColor at(int x, int y) { return canvas()->Pixel(x, y); }
    TBitmap bitmap;
    const TColor background = 0x00FF00;
};

TEST_F(WcGraphicsTest, EqualColoursOnTheDiagonalGiveASolidFill) {
    FillGradient(canvas(), TRect(5, 5, 25, 15), gdDiagonalUp, clRed, clRed, 1);
    EXPECT_EQ(at(5, 5), clRed);
    EXPECT_EQ(at(24, 14), clRed);
    EXPECT_EQ(at(15, 10), clRed);
    EXPECT_EQ(at(25, 10), background);
    EXPECT_EQ(at(4, 10), background);
}

TEST_F(WcGraphicsTest, EmptyRectanglePaintsNothing) {
    for (TGradientDirection d : {gdDiagonalUp, gdHorizontalCenter, gdSquareBox, gdHorizontalEnd}) {
        FillGradient(canvas(), TRect(5, 5, 5, 25), d, clRed, clBlue, 1);
        FillGradient(canvas(), TRect(5, 5, 25, 5), d, clRed, clBlue, 1);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(at(x, y), background) << x << "," << y;
}

// 10 x 10 from black to (255, 150, 0): steps = trunc(sqrt(200)) + 1 = 15, so each step adds
// 255 * 65536 / 15 (17) to red and 150 * 65536 / 15 (10) to green. Half the steps (7) take the
// points 65536 * 10 div 7 = 93622 each: up the left edge to rows 8, 7, 5, 4, 2, 1, 0 and along the
// bottom to columns 1, 2, 4, 5, 7, 8, 10; then along the top and up the right edge the same way.
// Band i lies between line i and line i + 1 and has colour i.
TEST_F(WcGraphicsTest, DiagonalBandsRunFromTheLowerLeftToTheUpperRight) {
    reset(10, 10);
    const TColor end = static_cast<TColor>(0x0096FF);
    FillGradient(canvas(), TRect(0, 0, 10, 10), gdDiagonalUp, clBlack, end, 1);
    EXPECT_EQ(at(0, 9), clBlack);                          // band 0: (0, 10) (0, 8) (1, 10)
    EXPECT_EQ(at(1, 6), static_cast<TColor>(0x001E33));   // band 3: (0, 5) (0, 4) (5, 10) (4, 10)
    EXPECT_EQ(at(9, 0), static_cast<TColor>(0x0082DD));   // band 13: (8, 0) (10, 0) (10, 1): 221, 130
    // Down: mirrored and the colours exchanged; the lower-right corner has the end colour.
    FillGradient(canvas(), TRect(0, 0, 10, 10), gdDiagonalDown, clBlack, end, 1);
    EXPECT_EQ(at(9, 9), end);
    EXPECT_EQ(at(8, 6), static_cast<TColor>(0x0078CC));   // band 3: 255 - 51, 150 - 30
    EXPECT_EQ(at(0, 0), static_cast<TColor>(0x001422));   // band 13: 255 - 221, 150 - 130
}

// 4 x 10 with the centre at 10 div 2 = 5, from black to (210, 70, 35). The first pass covers rows
// 0 .. 5 over 7 steps from the end colour at row 5: (210, 70, 35) - k (30, 10, 5) at row 5 - k.
// The second covers rows 6 .. 9 over 5 steps from black at row 9: k (42, 14, 7) at row 9 - k.
TEST_F(WcGraphicsTest, CentreBandsAreExactAtTheOriginAndNearTheStartAtTheEdges) {
    reset(4, 10);
    FillGradient(canvas(), TRect(0, 0, 4, 10), gdHorizontalCenter, clBlack, static_cast<TColor>(0x2346D2), 1);
    EXPECT_EQ(at(1, 5), static_cast<TColor>(0x2346D2));
    EXPECT_EQ(at(1, 0), static_cast<TColor>(0x0A143C));   // k 5: 60, 20, 10
    EXPECT_EQ(at(1, 6), static_cast<TColor>(0x152A7E));   // k 3: 126, 42, 21
    EXPECT_EQ(at(1, 9), clBlack);
    EXPECT_EQ(at(3, 3), at(0, 3)) << "the strip is replicated across the width";
    // Across the columns: 10 x 4 with the centre at column 5.
    reset(10, 4);
    FillGradient(canvas(), TRect(0, 0, 10, 4), gdVerticalCenter, clBlack, static_cast<TColor>(0x2346D2), 1);
    EXPECT_EQ(at(5, 2), static_cast<TColor>(0x2346D2));
    EXPECT_EQ(at(2, 2), static_cast<TColor>(0x142878));   // k 3: 120, 40, 20
    EXPECT_EQ(at(8, 3), static_cast<TColor>(0x070E2A));   // k 1 of the second pass: 42, 14, 7
}

TEST_F(WcGraphicsTest, EndFillsAreTheHostTwoColourFill) {
    FillGradient(canvas(), TRect(0, 0, 10, 20), gdHorizontalEnd, clBlack, clWhite, 1);
    EXPECT_LT(at(5, 0) & 0xFF, 0x10);
    EXPECT_GT(at(5, 19) & 0xFF, 0xE0);
    EXPECT_EQ(at(0, 7), at(9, 7));
}

TEST_F(WcGraphicsTest, SquareBoxHasTheEndColourInTheCentre) {
    FillGradient(canvas(), TRect(0, 0, 21, 21), gdSquareBox, clBlack, clWhite, 1);
    EXPECT_LT(at(0, 0) & 0xFF, 0x20);
    EXPECT_LT(at(20, 20) & 0xFF, 0x20);
    EXPECT_GT(at(10, 10) & 0xFF, 0xE0);
    EXPECT_EQ(at(3, 3), at(17, 17)) << "the quadrant is mirrored";
}

TEST_F(WcGraphicsTest, BoxGradientOfFourByFourIsTheEdgeColour) {
    DrawBoxGradient(canvas()->Handle(), 4, 4, 0, 0, clRed, clBlue, 1);
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x) EXPECT_EQ(at(x, y), clRed) << x << "," << y;
    EXPECT_EQ(at(5, 5), background);
}

TEST_F(WcGraphicsTest, FlipTurnsRowsAndLeavesASingleRowAlone) {
    TBitmap one(5, 1);
    one.SetPixelFormat(pf32bit);
    one.Canvas()->SetPixel(2, 0, clRed);
    FlipBitmapVertically(&one);
    EXPECT_EQ(one.Canvas()->Pixel(2, 0), clRed);
    EXPECT_EQ(one.Canvas()->Pixel(1, 0), clWhite);

    TBitmap three(2, 3);
    three.SetPixelFormat(pf32bit);
    three.Canvas()->SetPixel(0, 0, clRed);
    three.Canvas()->SetPixel(1, 1, clBlue);
    FlipBitmapVertically(&three);
    EXPECT_EQ(three.Canvas()->Pixel(0, 2), clRed);
    EXPECT_EQ(three.Canvas()->Pixel(1, 1), clBlue);
    EXPECT_EQ(three.Canvas()->Pixel(0, 0), clWhite);
}

TEST_F(WcGraphicsTest, TransparentStretchLeavesTheTargetWhereThePictureIsOlive) {
    TBitmap picture(2, 2);
    picture.SetPixelFormat(pf32bit);
    picture.Canvas()->SetPixel(0, 0, clOlive);
    picture.Canvas()->SetPixel(1, 0, clRed);
    picture.Canvas()->SetPixel(0, 1, clBlue);
    picture.Canvas()->SetPixel(1, 1, clOlive);
    StretchDrawTransparent(canvas(), &picture, TRect(0, 0, 2, 2), clOlive, TRect(10, 10, 14, 14));
    EXPECT_EQ(at(10, 10), background);
    EXPECT_EQ(at(11, 11), background);
    EXPECT_EQ(at(12, 10), clRed);
    EXPECT_EQ(at(13, 11), clRed);
    EXPECT_EQ(at(10, 12), clBlue);
    EXPECT_EQ(at(13, 13), background);
    EXPECT_EQ(at(14, 14), background);
}

} // namespace
