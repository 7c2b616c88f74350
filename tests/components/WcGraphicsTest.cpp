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

TEST_F(WcGraphicsTest, DiagonalUpRunsFromLowerLeftToUpperRight) {
    FillGradient(canvas(), TRect(0, 0, 20, 20), gdDiagonalUp, clBlack, clWhite, 1);
    EXPECT_EQ(at(0, 19), clBlack);
    EXPECT_GT(at(19, 0) & 0xFF, 0xF0);
    EXPECT_LT(at(0, 19) & 0xFF, at(10, 10) & 0xFF);
    FillGradient(canvas(), TRect(0, 0, 20, 20), gdDiagonalDown, clBlack, clWhite, 1);
    EXPECT_LT(at(0, 0) & 0xFF, 0x10);
    EXPECT_EQ(at(19, 19), clWhite);
}

TEST_F(WcGraphicsTest, CentreBandsHaveTheStartColourAtTheEdgesAndTheEndInTheMiddle) {
    FillGradient(canvas(), TRect(0, 0, 30, 21), gdHorizontalCenter, clBlack, clWhite, 1);
    for (int x : {0, 15, 29}) {
        EXPECT_LT(at(x, 0) & 0xFF, 0x20) << x;
        EXPECT_LT(at(x, 20) & 0xFF, 0x20) << x;
        EXPECT_GT(at(x, 10) & 0xFF, 0xE0) << x;
    }
    EXPECT_EQ(at(3, 5), at(27, 5)) << "the strip is replicated across the width";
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
