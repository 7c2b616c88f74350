// Drawing pictures with per-pixel alpha over what a canvas shows, the stored logo form, and the
// icons made from pictures.

#include <gtest/gtest.h>

#include <memory>

#include "skin/graphics/vnPNG.h"
#include "tests/skin/support/BitmapTestSupport.h"

using namespace bmptest;

namespace {

constexpr std::uint32_t kPanel = 0x00326496;  // the background: red 0x32, green 0x64, blue 0x96

// The byte blend of a source pixel with alpha a over a target pixel; alpha becomes the larger.
std::uint32_t over(std::uint32_t s, std::uint32_t t) {
    // The weights are a and 256 - a, so alpha 0 returns the target's colour exactly, but alpha 255
    // still lets 1/256 of it through: blue 240 over 150 gives (240 * 255 + 150) >> 8 = 239. Hence
    // the tests pass opaque pixels through this function too. Half alpha on red gives (32 * 128 +
    // 50 * 128) >> 8 = 41.
    const std::uint32_t a = s >> 24;
    std::uint32_t result = std::max(a, t >> 24) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xFF, tc = (t >> shift) & 0xFF;
        result |= ((sc * a + tc * (256 - a)) >> 8) << shift;
    }
    return result;
}

// A 4 x 4 picture: opaque, transparent and half-transparent pixels.
std::unique_ptr<TPNGGraphic> picture() {
    // Blue runs from 0xF0 to 0xFF over the 16 pixels without carrying into green, so each opaque
    // pixel tells its position. The transparent pixel is white, which would stand out if its alpha
    // were ignored.
    auto png = std::make_unique<TPNGGraphic>();
    png->SetPixelFormat(pf32bit);
    png->SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px(*png, x, y) = 0xFF0000F0u + static_cast<std::uint32_t>(y * 4 + x);
    px(*png, 1, 1) = 0x00FFFFFF;
    px(*png, 2, 1) = 0x80204060;
    return png;
}

}  // namespace

// The rectangle has the picture's own size, so picture pixel (x, y) lands on (3 + x, 2 + y).
// Column 2 and row 6 lie just outside it and must stay untouched.
TEST(PngDraw, BlendsOverTheCanvasAtItsOwnSize) {
    auto canvasBitmap = solid(10, 10, kPanel);
    auto png = picture();
    png->Draw(canvasBitmap->Canvas(), TRect(3, 2, 7, 6));
    EXPECT_EQ(px(*canvasBitmap, 3 + 1, 2 + 1), kPanel);                       // transparent pixel
    EXPECT_EQ(px(*canvasBitmap, 3 + 2, 2 + 1), over(0x80204060, kPanel));     // half
    EXPECT_EQ(px(*canvasBitmap, 3 + 0, 2 + 0), over(px(*png, 0, 0), kPanel)); // opaque
    EXPECT_EQ(px(*canvasBitmap, 2, 2), kPanel);                               // outside
    EXPECT_EQ(px(*canvasBitmap, 3, 6), kPanel);
}

TEST(PngDraw, ReflectedPictureAddsAFadedMirrorBelow) {
    auto canvasBitmap = solid(10, 10, kPanel);
    auto png = picture();
    png->Reflected = true;
    png->Draw(canvasBitmap->Canvas(), TRect(0, 0, 4, 4));
    // Work area 6 rows high; one mirrored row below a gap row, from picture row 2 at a third.
    EXPECT_EQ(px(*canvasBitmap, 0, 4), kPanel);
    // Column 0 of picture row 2 has blue 0xF8. With m = 85 the mirrored blue is (248 * 85 + 150 *
    // 171) >> 8 = 182. The top byte is the panel's own, not the larger alpha that over() would
    // give.
    const std::uint32_t s = px(*png, 0, 2);
    const std::uint32_t m = 255 * (255 / 3) / 255;
    std::uint32_t expected = kPanel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        expected |= ((((s >> shift) & 0xFF) * m + ((kPanel >> shift) & 0xFF) * (256 - m)) >> 8) << shift;
    EXPECT_EQ(px(*canvasBitmap, 0, 5), expected);
    EXPECT_EQ(px(*canvasBitmap, 0, 6), kPanel);
}

// Doubling the size turns each picture pixel into a 2 x 2 block, so (5, 2) shows picture pixel (2,
// 1). The exact panel colour at (2, 2) and (3, 3) means that neither the hidden white nor
// neighbouring pixels are smoothed into the transparent block.
TEST(PngDraw, ScaledPictureStretchesColourAndAlphaApartWithoutReflection) {
    auto canvasBitmap = solid(10, 10, kPanel);
    auto png = picture();
    png->Reflected = true;
    png->Draw(canvasBitmap->Canvas(), TRect(0, 0, 8, 8));
    EXPECT_EQ(px(*canvasBitmap, 2, 2), kPanel);  // picture (1, 1), transparent
    EXPECT_EQ(px(*canvasBitmap, 3, 3), kPanel);
    EXPECT_EQ(px(*canvasBitmap, 5, 2), over(0x80204060, kPanel));
    EXPECT_EQ(px(*canvasBitmap, 7, 7), over(px(*png, 3, 3), kPanel));
    EXPECT_EQ(px(*canvasBitmap, 0, 8), kPanel);  // no mirror
}

// A 24-bit picture has no alpha, so the transparent colour decides: the magenta corner shows the
// panel and the green pixels are copied unblended.
TEST(PngDraw, PicturesWithoutAlphaDrawAsBitmapsDo) {
    auto canvasBitmap = solid(6, 6, kPanel);
    TPNGGraphic png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(2, 2);
    png.Canvas()->Brush()->SetColor(0x00FF00);
    png.Canvas()->FillRect(TRect(0, 0, 2, 2));
    png.Canvas()->SetPixel(0, 0, 0xFF00FF);
    png.SetTransparentColor(0xFF00FF);
    png.SetTransparent(true);
    png.Draw(canvasBitmap->Canvas(), TRect(1, 1, 3, 3));
    EXPECT_EQ(rgb(px(*canvasBitmap, 1, 1)), rgb(kPanel));
    EXPECT_EQ(rgb(px(*canvasBitmap, 2, 2)), 0x00FF00u);
}

// The stored form is a 32-bit byte count followed by a complete bitmap file. Picture column 20 is
// the border between the clear and the opaque part: panel pixel 10 is column 5 and panel pixel 40
// is column 35, as drawing starts at 5.
TEST(PngLogo, StoredBitmapDataLoadsAndDrawsWithAlpha) {
    auto logo = std::make_unique<TBitmap>();
    logo->SetPixelFormat(pf32bit);
    logo->SetSize(45, 45);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 45; ++x) px(*logo, x, y) = x < 20 ? 0x00000000u : 0xFF2050A0u;
    TMemoryStream bmp;
    logo->SaveToStream(&bmp);
    TMemoryStream stored;
    stored.WriteValue(static_cast<std::int32_t>(bmp.Size()));
    // Saving left the position at the end, so it is rewound before copying; the same goes for the
    // stored stream before it is read.
    bmp.SetPosition(0);
    stored.CopyFrom(&bmp, bmp.Size());
    stored.SetPosition(0);

    TPNGGraphic png;
    png.ReadData(&stored);
    ASSERT_EQ(png.PixelFormat(), pf32bit);
    ASSERT_EQ(png.Width(), 45);
    auto panel = solid(60, 60, kPanel);
    png.Draw(panel->Canvas(), TRect(5, 5, 50, 50));
    EXPECT_EQ(px(*panel, 10, 10), kPanel);
    EXPECT_EQ(px(*panel, 40, 40), over(0xFF2050A0u, kPanel));

    // What WriteData produces must be readable by ReadData with the alpha byte intact.
    TMemoryStream written;
    png.WriteData(&written);
    written.SetPosition(0);
    TPNGGraphic copy;
    copy.ReadData(&written);
    EXPECT_EQ(px(copy, 40, 40), 0xFF2050A0u);
}

namespace {

// The mask of an icon as a 32-bit bitmap (white where masked).
std::unique_ptr<TBitmap> iconMask(HICON icon) {
    ICONINFO info;
    EXPECT_TRUE(GetIconInfo(icon, &info));
    auto mask = std::make_unique<TBitmap>();
    mask->SetHandle(info.hbmMask);
    mask->SetPixelFormat(pf32bit);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return mask;
}

}  // namespace

// Pixel (0, 0) supplies the mask colour, so (3, 2) with the same colour is masked too and the
// green is not. The call also converts the caller's bitmap to 32 bits.
TEST(Icons, MakeIcon32MasksTheTopLeftColourOfALowerDepthBitmap) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 4);
    bitmap.Canvas()->Brush()->SetColor(0x00FF00);
    bitmap.Canvas()->FillRect(TRect(0, 0, 4, 4));
    bitmap.Canvas()->SetPixel(0, 0, 0xFF00FF);
    bitmap.Canvas()->SetPixel(3, 2, 0xFF00FF);
    HICON icon = MakeIcon32(&bitmap);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    auto mask = iconMask(icon);
    EXPECT_EQ(rgb(px(*mask, 0, 0)), 0xFFFFFFu);
    EXPECT_EQ(rgb(px(*mask, 3, 2)), 0xFFFFFFu);
    EXPECT_EQ(rgb(px(*mask, 1, 1)), 0u);
    DestroyIcon(icon);
}

// The pixels share one colour, so matching against the top-left pixel would mask the whole icon;
// the black mask shows that this step is skipped for 32-bit input.
TEST(Icons, MakeIcon32LeavesThirtyTwoBitTransparencyToAlpha) {
    auto bitmap = solid(3, 3, 0x00FF00FF);
    HICON icon = MakeIcon32(bitmap.get());
    auto mask = iconMask(icon);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(rgb(px(*mask, x, y)), 0u);
    DestroyIcon(icon);
}

// Here the key is magenta itself, not the top-left colour: pixel (0, 0) is red and stays opaque.
// The picture is changed in place, with alpha 0 written beside the kept magenta and alpha 255
// elsewhere.
TEST(Icons, MakeCompIconMakesMagentaTransparentAndTheRestOpaque) {
    TPNGGraphic png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(3, 2);
    png.Canvas()->Brush()->SetColor(0x0000FF);
    png.Canvas()->FillRect(TRect(0, 0, 3, 2));
    png.Canvas()->SetPixel(2, 1, 0xFF00FF);
    HICON icon = MakeCompIcon(&png, clBtnFace);
    EXPECT_EQ(png.PixelFormat(), pf32bit);
    EXPECT_EQ(px(png, 2, 1), 0x00FF00FFu);
    EXPECT_EQ(px(png, 0, 0), 0xFFFF0000u);
    auto mask = iconMask(icon);
    EXPECT_EQ(rgb(px(*mask, 2, 1)), 0xFFFFFFu);
    EXPECT_EQ(rgb(px(*mask, 0, 0)), 0u);
    DestroyIcon(icon);
}

// The three whites differ in alpha alone, 0, 1 and 255, so the check is on the whole 32-bit value:
// alpha 1 already keeps the pixel as it is.
TEST(Icons, UpdateTransPixelsClearsOnlyFullyTransparentWhite) {
    auto bitmap = solid(3, 1, 0);
    px(*bitmap, 0, 0) = 0x00FFFFFF;
    px(*bitmap, 1, 0) = 0x01FFFFFF;
    px(*bitmap, 2, 0) = 0xFFFFFFFF;
    UpdateTransPixels(bitmap.get());
    EXPECT_EQ(px(*bitmap, 0, 0), 0u);
    EXPECT_EQ(px(*bitmap, 1, 0), 0x01FFFFFFu);
    EXPECT_EQ(px(*bitmap, 2, 0), 0xFFFFFFFFu);
}
