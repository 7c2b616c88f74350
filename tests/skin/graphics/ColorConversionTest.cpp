/*
 * Checks colour arithmetic in two byte orders: TColor, with red in the low byte, and TvColor, the
 * scan-line form with alpha on top and blue lowest. The first tests convert and shift single
 * colours. Later ones run such changes over small bitmaps, where hue changes must spare the key
 * colour 0x00FF00FF, and cut key pixels out of window regions. Region handles and rotated bitmaps
 * belong to the test, which deletes them after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win/Gdi.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/TestSkin.h"

using bmptest::px;

namespace {

// The hue comes back in whole degrees and is compared exactly, while saturation and value run from
// 0 to 1. A grey has no hue and must report 0.
TEST(ColorConversionTest, RgbToHsvAndBack) {
    struct Case {
        TColor color;
        int hue;
        double saturation, value;
    } cases[] = {{0x0000FF, 0, 1, 1}, {0x00FF00, 120, 1, 1}, {0xFF0000, 240, 1, 1}, {0x808080, 0, 0, 128 / 255.0}};
    for (const Case& c : cases) {
        const TvHSV hsv = Rgb2Hsv(c.color);
        EXPECT_EQ(hsv.h, c.hue) << std::hex << c.color;
        EXPECT_DOUBLE_EQ(hsv.s, c.saturation) << std::hex << c.color;
        EXPECT_DOUBLE_EQ(hsv.v, c.value) << std::hex << c.color;
    }
    EXPECT_EQ(Hsv2Rgb(0, 1, 1), 0x0000FF);
    EXPECT_EQ(Hsv2Rgb(120, 1, 1), 0x00FF00);
    EXPECT_EQ(Hsv2Rgb(0, 0, 0.5), 0x808080) << "127.5 rounds to 128";
}

// The outputs start at -1, outside their normal range, so a -1 afterwards proves that the call did
// not write that output. A caller must therefore preset the hue before converting a grey.
TEST(ColorConversionTest, RealValuedConversionsLeaveOutputsForGreyAndUnknownSectors) {
    double h = -1, s = -1, v = -1;
    RGBToHSV(0.5, 0.5, 0.5, h, s, v);
    EXPECT_EQ(h, -1) << "no hue for a grey";
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0.5);
    RGBToHSV(0, 1, 0, h, s, v);
    EXPECT_DOUBLE_EQ(h, 120);
    double r = -1, g = -1, b = -1;
    HSVtoRGB(30, 0, 1, r, g, b);
    EXPECT_EQ(r, -1);
    HSVtoRGB(240, 1, 1, r, g, b);
    EXPECT_DOUBLE_EQ(r, 0);
    EXPECT_DOUBLE_EQ(b, 1);
}

// The delta wraps round the circle: red at 0 minus 20 becomes 340, where blue is 20 / 60 * 255 =
// 85 = 0x55.
TEST(ColorConversionTest, HueShiftsInWholeDegrees) {
    struct Case {
        int delta;
        TColor color, expected;
    } cases[] = {
        {120, 0x0000FF, 0x00FF00},  // red becomes green
        {360, 0x0000FF, 0x0000FF},
        {360, 0x0064FF, 0x0066FF},  // hue 23.53 comes back as 24 degrees
        {-20, 0x0000FF, 0x5500FF},  // hue 340
        {77, 0x808080, 0x808080},   // greys stay
        {0, 0x123456, 0x123456},
    };
    for (const Case& c : cases) EXPECT_EQ(ChangeHue(c.delta, c.color), c.expected) << c.delta << " " << std::hex << c.color;
    // The cast picks the TvColor overload, where 0xFF0000 is red rather than blue, so 120 degrees
    // lead to green and the top byte 0x80 stays.
    EXPECT_EQ(ChangeHue(120, static_cast<TvColor>(0x80FF0000u)), 0x8000FF00u) << "scan-line form keeps alpha";
}

TEST(ColorConversionTest, SaturationAndBrightness) {
    // Saturation moves each channel along its distance from the mean. Blue 60, green 20 and red 10
    // average 30, and -100 lands all three on 30 = 0x1E.
    EXPECT_EQ(ChangeSaturation(static_cast<TColor>(0x3C140A), -100), 0x1E1E1E);
    EXPECT_EQ(ChangeSaturation(static_cast<TColor>(0x3C140A), 0), 0x3C140A);
    // At +50 each channel goes half its distance further out: 60 + 15 = 75 = 0x4B, 20 - 5 = 15 =
    // 0x0F and 10 - 10 = 0. This overload takes the amount first and keeps alpha 0x7F.
    EXPECT_EQ(ChangeSaturation(50, static_cast<TvColor>(0x7F3C140Au)), 0x7F4B0F00u) << "away from grey, clamped at 0";
    EXPECT_EQ(ChangeBrightness(static_cast<TColor>(0x12345678), 100), static_cast<TColor>(0x12FFFFFF));
    EXPECT_EQ(ChangeBrightness(static_cast<TColor>(0x12345678), -100), static_cast<TColor>(0x12000000));
    // 50 * 2.55 is just below 127.5 in binary floating point.
    EXPECT_EQ(ChangeBrightness(static_cast<TColor>(0x00000064), 50), static_cast<TColor>(0x007F7FB2));
    EXPECT_EQ(SwapInteger(0x123456), 0x563412);
}

TEST(BitmapRecolourTest, GrayAndHueChangesSkipKeyAndGreyPixels) {
    auto b = bmptest::solid(3, 1, 0x80FF0000u);
    px(*b, 1, 0) = 0x00FF00FFu;
    px(*b, 2, 0) = 0xFF404040u;
    ChangeBmpHUE(b.get(), 120);
    EXPECT_EQ(px(*b, 0, 0), 0x8000FF00u);
    EXPECT_EQ(px(*b, 1, 0), 0x00FF00FFu);
    EXPECT_EQ(px(*b, 2, 0), 0xFF404040u);
    ChangeBmpSaturation(b.get(), -100);
    // The hue change left pure green here, so the mean is 255 / 3 = 85 = 0x55.
    EXPECT_EQ(px(*b, 0, 0), 0x80555555u);
    ChangeBmpHUE(nullptr, 10);

    auto g = bmptest::solid(2, 1, 0x400A141Eu);
    px(*g, 1, 0) = 0x00FF00FFu;
    GrayScaleTrans(g.get(), 0x00FF00FFu);
    EXPECT_EQ(px(*g, 0, 0), 0x40141414u);
    EXPECT_EQ(px(*g, 1, 0), 0x00FF00FFu);
    // Without a key argument the magenta pixel is averaged too: (255 + 0 + 255) / 3 = 170 = 0xAA.
    GrayScale(g.get());
    EXPECT_EQ(px(*g, 1, 0), 0x00AAAAAAu);
}

TEST(BitmapRecolourTest, RotationByNinetyDegrees) {
    // The bitmap is released from its smart pointer because a true third argument makes
    // MakeRotated90 take the source over and null the pointer it was given.
    TBitmap* source = bmptest::positions(3, 2).release();
    TBitmap* rotated = MakeRotated90(source, true, true);
    ASSERT_NE(rotated, nullptr);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(rotated->Width(), 2);
    EXPECT_EQ(rotated->Height(), 3);
    EXPECT_EQ(px(*rotated, 1, 0), 0xFF000000u) << "the source's top-left pixel";
    EXPECT_EQ(px(*rotated, 0, 2), 0xFF000102u);
    // The first false turns the other way, undoing the rotation; the second leaves the source with
    // the caller, so both bitmaps are deleted below.
    TBitmap* back = MakeRotated90(rotated, false, false);
    EXPECT_EQ(px(*back, 0, 0), 0xFF000000u);
    EXPECT_EQ(px(*back, 2, 1), 0xFF000102u);
    delete back;
    delete rotated;

    auto narrow = std::make_unique<TBitmap>();
    narrow->SetPixelFormat(pf24bit);
    narrow->SetSize(2, 2);
    // The function takes its pointer by reference and so needs a variable; narrow stays the owner,
    // and a 24-bit source yields null.
    TBitmap* raw = narrow.get();
    EXPECT_EQ(MakeRotated90(raw, true, false), nullptr);
}

TEST(RegionTest, TransparentPixelsAreCutOutOfTheRegion) {
    auto b = bmptest::solid(6, 4, 0xFF123456u);
    HRGN full = nullptr;
    GetRgnFromBmp(full, b.get(), 0x00FF00FFu);
    RECT box;
    EXPECT_EQ(GetRgnBox(full, &box), SIMPLEREGION);
    EXPECT_EQ(box, RECT(0, 0, 6, 4));
    DeleteObject(full);

    // Neighbouring key pixels in a row form one run, so columns 0 and 1 give a single rectangle
    // with the exclusive right edge 2.
    px(*b, 0, 0) = px(*b, 1, 0) = px(*b, 5, 3) = 0x00FF00FFu;
    TAOR runs;
    AddRgnBmp(runs, b.get(), 0x00FF00FFu);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], TRect(0, 0, 2, 1));
    EXPECT_EQ(runs[1], TRect(5, 3, 6, 4));
    HRGN cut = nullptr;
    GetRgnFromBmp(cut, b.get(), 0x00FF00FFu);
    EXPECT_FALSE(PtInRegion(cut, 1, 0));
    EXPECT_TRUE(PtInRegion(cut, 2, 0));
    EXPECT_FALSE(PtInRegion(cut, 5, 3));
    DeleteObject(cut);
}

// The corner slices of a skin image are read only inside its first frame and its bitmap, whatever
// its borders or rectangle say. The picture: 6 x 4, key pixels at its four corners; the window 20
// wide, so the right corner's columns land at 20 - frame width + column.
TEST(RegionTest, CornerSlicesStayInsideTheFrameAndTheBitmap) {
    testskin::TestSkin skin;
    auto picture = bmptest::solid(6, 4, 0xFF000000u);
    for (auto [x, y] : {std::pair{0, 0}, {5, 0}, {0, 3}, {5, 3}}) px(*picture, x, y) = 0x00FF00FFu;
    struct Case {
        const char* name;
        TRect rect;
        int left, top, right, bottom;
        bool bottomSlice;
        std::vector<TRect> runs;
    };
    const Case cases[] = {
        // Borders of 900 columns read the 6 of the frame: both key pixels, from either side.
        {"wide borders, top", {0, 0, 6, 4}, 900, 1, 900, 1, false,
         {{0, 0, 1, 1}, {5, 0, 6, 1}, {14, 0, 15, 1}, {19, 0, 20, 1}}},
        // Row 4 / 1 - 1 = 3, placed at the offset 10.
        {"wide borders, bottom", {0, 0, 6, 4}, 900, 1, 900, 1, true,
         {{0, 10, 1, 11}, {5, 10, 6, 11}, {14, 10, 15, 11}, {19, 10, 20, 11}}},
        // Slices taller than the bitmap, or starting above it (4 - 900 rows), add nothing.
        {"tall top slice", {0, 0, 6, 4}, 1, 900, 1, 1, false, {}},
        {"bottom slice above the picture", {0, 0, 6, 4}, 1, 1, 1, 900, true, {}},
        // A frame that starts 3 columns left of the bitmap: its columns 3 to 5 are the
        // bitmap's 0 to 2, where the key pixel is column 3 of the frame.
        {"frame left of the bitmap", {-3, 0, 3, 4}, 6, 1, 6, 1, false, {{3, 0, 4, 1}, {17, 0, 18, 1}}},
        // A frame 30 wide over a bitmap of 6: columns 0 to 5, the right ones at 20 - 30 + column.
        {"frame wider than the bitmap", {0, 0, 30, 4}, 30, 1, 30, 1, false,
         {{-10, 0, -9, 1}, {-5, 0, -4, 1}, {0, 0, 1, 1}, {5, 0, 6, 1}}},
        {"negative borders", {0, 0, 6, 4}, -5, 1, -5, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvMaskData md;
        md.OwnerManager = skin.manager.get();
        md.ImageBitmap = picture.get();
        md.SrcRect = c.rect;
        md.FrameCount = 1;
        md.LeftBorder = static_cast<std::int16_t>(c.left);
        md.TopBorder = static_cast<std::int16_t>(c.top);
        md.RightBorder = static_cast<std::int16_t>(c.right);
        md.BottomBorder = static_cast<std::int16_t>(c.bottom);
        TAOR runs;
        AddRgn(runs, 20, md, c.bottomSlice ? 10 : 0, c.bottomSlice);
        // The order of the runs is not under test, so they are sorted by left edge, which is
        // distinct within each case.
        std::sort(runs.begin(), runs.end(), [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(RegionTest, SkinImageCornersShapeTheWindow) {
    testskin::TestSkin skin;
    HRGN region = GetRgnForMask(testskin::PlainBorder, 50, 30, skin.manager.get());
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "the key pixel of the top-left corner";
    EXPECT_TRUE(PtInRegion(region, 1, 0));
    EXPECT_TRUE(PtInRegion(region, 49, 29));
    DeleteObject(region);
}

}  // namespace
