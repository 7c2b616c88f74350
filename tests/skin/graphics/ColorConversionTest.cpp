#include <gtest/gtest.h>

#include "platform/win/Gdi.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/TestSkin.h"

using bmptest::px;

namespace {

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
    EXPECT_EQ(ChangeHue(120, static_cast<TvColor>(0x80FF0000u)), 0x8000FF00u) << "scan-line form keeps alpha";
}

TEST(ColorConversionTest, SaturationAndBrightness) {
    EXPECT_EQ(ChangeSaturation(static_cast<TColor>(0x3C140A), -100), 0x1E1E1E);
    EXPECT_EQ(ChangeSaturation(static_cast<TColor>(0x3C140A), 0), 0x3C140A);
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
    EXPECT_EQ(px(*b, 0, 0), 0x80555555u);
    ChangeBmpHUE(nullptr, 10);

    auto g = bmptest::solid(2, 1, 0x400A141Eu);
    px(*g, 1, 0) = 0x00FF00FFu;
    GrayScaleTrans(g.get(), 0x00FF00FFu);
    EXPECT_EQ(px(*g, 0, 0), 0x40141414u);
    EXPECT_EQ(px(*g, 1, 0), 0x00FF00FFu);
    GrayScale(g.get());
    EXPECT_EQ(px(*g, 1, 0), 0x00AAAAAAu);
}

TEST(BitmapRecolourTest, RotationByNinetyDegrees) {
    TBitmap* source = bmptest::positions(3, 2).release();
    TBitmap* rotated = MakeRotated90(source, true, true);
    ASSERT_NE(rotated, nullptr);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(rotated->Width(), 2);
    EXPECT_EQ(rotated->Height(), 3);
    EXPECT_EQ(px(*rotated, 1, 0), 0xFF000000u) << "the source's top-left pixel";
    EXPECT_EQ(px(*rotated, 0, 2), 0xFF000102u);
    TBitmap* back = MakeRotated90(rotated, false, false);
    EXPECT_EQ(px(*back, 0, 0), 0xFF000000u);
    EXPECT_EQ(px(*back, 2, 1), 0xFF000102u);
    delete back;
    delete rotated;

    auto narrow = std::make_unique<TBitmap>();
    narrow->SetPixelFormat(pf24bit);
    narrow->SetSize(2, 2);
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
