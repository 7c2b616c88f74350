/*
 * Checks how skin borders are painted and what they do to window regions. CopyMask copies a run of
 * skin pixels and cuts key-coloured ones out of a region, PaintRgnBorder puts a whole border on a
 * bitmap, and PaintBorderFast draws one on a device context and returns the rectangle left inside.
 * Tests change master pixels and border sizes in place, so each one works on its own TestSkin.
 * Expected pixels are named by frame, column and row of the skin picture.
 */
#include <gtest/gtest.h>

#include "platform/win/Gdi.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vBorders.h"
#include "tests/skin/support/TestSkin.h"

using bmptest::px;

namespace {

TEST(CopyMaskTest, KeyRunsLeaveTheRegionByXorOrDiff) {
    testskin::TestSkin skin;
    TBitmap* master = skin.manager->MasterBitmap();
    // Row 0 of frame 0: 3 key pixels, an opaque one, 2 more key pixels.
    for (int x : {0, 1, 2, 4, 5}) px(*master, x, 0) = 0x00FF00FFu;
    auto b = bmptest::solid(10, 10, 0xFF646464u);
    HRGN region = CreateRectRgn(0, 0, 10, 10);
    // Source columns 0 to 5 of row 0 land at x = 1 to 6. The key runs are therefore expected at 1
    // to 3 and 5 to 6, with the opaque pixel at 4. Point 7 lies beyond the copy and must stay in
    // the region.
    CopyMask(1, 1, 6, 1, 0, 0, 5, 0, b.get(), region, skin.image(testskin::PlainBorder), true);
    for (int x = 1; x <= 3; ++x) EXPECT_FALSE(PtInRegion(region, x, 1)) << x;
    EXPECT_TRUE(PtInRegion(region, 4, 1));
    EXPECT_FALSE(PtInRegion(region, 5, 1));
    EXPECT_FALSE(PtInRegion(region, 6, 1));
    EXPECT_TRUE(PtInRegion(region, 7, 1));
    EXPECT_EQ(px(*b, 4, 1), testskin::framePixel(0, 3, 0));
    EXPECT_EQ(px(*b, 1, 1), 0xFF646464u) << "key pixels are not copied with the region flag";
    DeleteObject(region);
}

TEST(PaintRgnBorderTest, OddWidthTakesItsPixelFromTheRightBorder) {
    testskin::TestSkin skin;
    TvMaskData& md = skin.image(testskin::WideBorder);
    md.LeftBorder = 5;
    // Borders of 5 and 5 need 10 columns but the bitmap has 9, so the right one shrinks to 4 and
    // fills columns 5 to 8.
    md.RightBorder = 5;
    auto nine = bmptest::solid(9, 10, 0);
    PaintRgnBorder(nine.get(), nullptr, false, md, 0);
    EXPECT_EQ(px(*nine, 4, 5), 0xFF800504u) << "left border keeps 5 columns";
    EXPECT_EQ(px(*nine, 5, 5), 0xFF800510u) << "right border of 4 from column 20 - 4";

    // Borders of 5 and 4 need 9 columns in a bitmap of 8. The right border starts at 8 - 4 = 4 and
    // is read from skin column 20 - 4 = 16, or 0x10.
    md.RightBorder = 4;
    auto eight = bmptest::solid(8, 10, 0);
    PaintRgnBorder(eight.get(), nullptr, false, md, 0);
    EXPECT_EQ(px(*eight, 3, 5), 0xFF800503u);
    EXPECT_EQ(px(*eight, 4, 5), 0xFF800510u) << "an even width leaves 5 and 4: the right border overlaps column 4";
}

TEST(PaintRgnBorderTest, CornerKeyPixelsLeaveTheWindowRegion) {
    testskin::TestSkin skin;
    auto b = bmptest::solid(30, 20, 0);
    HRGN region = CreateRectRgn(0, 0, 30, 20);
    PaintRgnBorder(b.get(), region, true, skin.image(testskin::PlainBorder), 1);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_TRUE(PtInRegion(region, 1, 0));
    EXPECT_EQ(px(*b, 29, 19), testskin::framePixel(1, 9, 9));
    // Column 10 is (10 - 3) % 4 = 3 pixels into its tile, which gives frame column 3 + 3 = 6.
    EXPECT_EQ(px(*b, 10, 1), testskin::framePixel(1, 6, 1)) << "top band tiles of 4 from column 3";
    EXPECT_EQ(px(*b, 10, 10), 0u) << "no centre without its flag";
    DeleteObject(region);
}

class PaintBorderFastTest : public ::testing::Test {
protected:
    testskin::TestSkin skin;
    TControl host{nullptr};
    // data takes the address of host, so host has to be declared before it, to be built first and
    // destroyed last.
    TvCommonData data{&host};
    std::unique_ptr<TBitmap> dcBitmap = bmptest::solid(20, 20, 0xFF000000u);
    void SetUp() override {
        host.SetBounds(0, 0, 20, 20);
        data.SkinSection = "BUTTON";
        data.SectionIndex = testskin::ButtonSection;
    }
};

TEST_F(PaintBorderFastTest, WithoutImageOrWidthNothingIsPaintedAndRComesBack) {
    const TRect r{0, 0, 20, 20};
    EXPECT_EQ(PaintBorderFast(dcBitmap->Canvas()->Handle(), r, 0, &data, 0), r);
    EXPECT_EQ(px(*dcBitmap, 0, 0), 0xFF000000u);
    // A width without a skin image still gives a band, in flat colour, and the returned rectangle
    // shrinks by 2 on every side.
    EXPECT_EQ(PaintBorderFast(dcBitmap->Canvas()->Handle(), r, 2, &data, 0), TRect(2, 2, 18, 18));
    EXPECT_EQ(px(*dcBitmap, 1, 1) & 0xFFFFFFu, 0x996633u) << "a band in the background colour";
    EXPECT_EQ(px(*dcBitmap, 2, 2), 0xFF000000u);
}

TEST_F(PaintBorderFastTest, RingBetweenSkinBorderAndWidthTakesTheBackgroundColour) {
    TvMaskData& md = skin.image(testskin::PlainBorder);
    // The skin border is 2 thick and the requested width is 3, which leaves a ring 1 pixel wide at
    // columns 2 and 17.
    md.LeftBorder = md.TopBorder = md.RightBorder = md.BottomBorder = 2;
    data.BorderImageIndex = testskin::PlainBorder;
    const TRect inside = PaintBorderFast(dcBitmap->Canvas()->Handle(), TRect{0, 0, 20, 20}, 3, &data, 0);
    EXPECT_EQ(inside, TRect(3, 3, 17, 17));
    TBitmap* cache = data.CacheBitmap;
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(px(*cache, 1, 1), testskin::framePixel(0, 1, 1)) << "the skin border";
    EXPECT_EQ(px(*cache, 2, 5), 0xFF996633u) << "the ring of width 1";
    EXPECT_EQ(px(*cache, 17, 5), 0xFF996633u);
    EXPECT_EQ(px(*dcBitmap, 2, 5), 0xFF996633u) << "the band copied to the context";
    // The cache holds the border, but the context receives only the 3-pixel band, so the first
    // inner pixel keeps its black.
    EXPECT_EQ(px(*dcBitmap, 3, 5), 0xFF000000u);
}

}  // namespace
