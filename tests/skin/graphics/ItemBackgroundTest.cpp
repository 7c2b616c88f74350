/*
 * Paints sections of a small test skin into solid bitmaps and compares single pixels, to pin down
 * how fill, transparency, gradient, texture, border and corner images combine. Fixture tests first
 * change the settings of one state, then paint, so the expected value follows from those settings.
 * What lies behind a transparent section arrives in a TCacheInfo, as a bitmap with an offset or as
 * a plain colour; BGInfoToCI builds one from the answer of GetBGInfo. The last tests cover the
 * clip around child controls and the two faster item painters. Control colours hold red in the
 * lowest byte while pixels read as 0xAARRGGBB, so the same colour appears with its bytes swapped.
 */
#include <gtest/gtest.h>

#include "platform/win/Gdi.h"
#include "skin/controls/vSplitter.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/TestSkin.h"

using bmptest::px;

namespace {

// GoogleTest builds a new fixture for each test, so settings changed in the skin by one test do
// not reach the next.
class ItemBackgroundTest : public ::testing::Test {
protected:
    // Hands out a reference into the skin itself, so an assignment through it is what the
    // following paint call sees. Index 0 is the state the tests paint when they pass state 0.
    TvGenState& normal() { return skin.section(testskin::ButtonSection).Props[0]; }
    testskin::TestSkin skin;
    // This grey differs from the section's colours, so a pixel that still holds it was not
    // painted.
    std::unique_ptr<TBitmap> item = bmptest::solid(20, 20, 0xFF646464u);
};

// The rectangle's left and top edges are inclusive: (2, 2) is painted while (1, 1) keeps the grey.
TEST_F(ItemBackgroundTest, OpaqueSectionPaintsItsStateColour) {
    PaintItem(testskin::ButtonSection, "BUTTON", EmptyCI, true, 0, TRect{2, 2, 18, 18}, TPoint{}, item.get());
    EXPECT_EQ(px(*item, 2, 2), 0xFF996633u);
    EXPECT_EQ(px(*item, 1, 1), 0xFF646464u);
    PaintItem(testskin::ButtonSection, "BUTTON", EmptyCI, true, 5, TRect{2, 2, 18, 18}, TPoint{}, item.get());
    EXPECT_EQ(px(*item, 2, 2), 0xFF4488CCu) << "state 5 of 3 paints state 2, the hot values";
}

// The background bitmap is also the target, at offset 0, so at 100 percent transparency each pixel
// would be replaced by itself.
TEST_F(ItemBackgroundTest, FullyTransparentSectionOverItsOwnBitmapLeavesIt) {
    normal().Transparency = 100;
    PaintItemBG(testskin::ButtonSection, "BUTTON", MakeCacheInfo(item.get(), 0, 0), 0, TRect{0, 0, 20, 20}, TPoint{},
                item.get());
    EXPECT_EQ(px(*item, 5, 5), 0xFF646464u);
}

// Worked through: 12800 + 25600 = 38400, and 38400 >> 8 = 150 = 0x96. Weights of 129 for the
// background and 127 for the section would give 38300 >> 8 = 149, so the check catches a share of
// 50 percent cut down to 127.
TEST_F(ItemBackgroundTest, HalfTransparencyWeighsTheBackgroundAt128) {
    normal().Transparency = 50;
    normal().Color = 0x00C8C8C8;
    auto parent = bmptest::solid(40, 40, 0xFF646464u);
    auto target = bmptest::solid(10, 10, 0);
    PaintItemBG(testskin::ButtonSection, "BUTTON", MakeCacheInfo(parent.get(), 3, 3), 0, TRect{0, 0, 10, 10},
                TPoint{}, target.get());
    EXPECT_EQ(px(*target, 4, 4) & 0xFFFFFFu, 0x969696u) << "(100 * 128 + 200 * 128) >> 8";
}

// With nothing to mix in, the 50 percent is ignored and the section's colour is painted in full. A
// plain colour in the cache info counts as a background even without a bitmap. White over black
// gives 0x80 here, whereas (255 * 128) >> 8 would be 127, so this path does not round as the
// bitmap blend does.
TEST_F(ItemBackgroundTest, WithoutAnyBackgroundATransparentSectionIsPlain) {
    normal().Transparency = 50;
    PaintItemBG(testskin::ButtonSection, "BUTTON", EmptyCI, 0, TRect{0, 0, 20, 20}, TPoint{}, item.get());
    EXPECT_EQ(px(*item, 5, 5), 0xFF996633u);
    TCacheInfo plain = EmptyCI;
    plain.PlainColor = 0x00FFFFFF;
    normal().Color = 0;
    PaintItemBG(testskin::ButtonSection, "BUTTON", plain, 0, TRect{0, 0, 20, 20}, TPoint{}, item.get());
    EXPECT_EQ(px(*item, 5, 5), 0xFF808080u) << "the plain colour mixed half and half";
}

// Transparency and gradient are set so that either would alter the pixel if CustomColor did not
// override them. The colour 0x00010203 has red 3, green 2 and blue 1, hence the pixel 0xFF030201.
TEST_F(ItemBackgroundTest, CustomColourOfTheHostControlWins) {
    TControl host(nullptr);
    host.SetColor(0x00010203);
    TvCommonData data(&host);
    data.SkinSection = "BUTTON";
    data.SectionIndex = testskin::ButtonSection;
    data.CustomColor = true;
    normal().Transparency = 40;
    normal().GradientPercent = 50;
    PaintItemBG(&data, EmptyCI, 0, TRect{0, 0, 20, 20}, TPoint{}, item.get());
    EXPECT_EQ(px(*item, 5, 5), 0xFF030201u);
}

// GradientData is text, and PrepareGradArray fills GradientArray from it, so the two have to
// change together. At 30 percent the red channel is 255 * 0.3 + 153 * 0.7 = 183.6, seen as 0xB8,
// and green is 102 * 0.7 = 71.4, seen as 0x47.
TEST_F(ItemBackgroundTest, GradientAndTextureShares) {
    normal().GradientPercent = 100;
    normal().GradientData = "255;255;100;0;0";
    PrepareGradArray(normal().GradientData, normal().GradientArray);
    PaintItemBG(testskin::ButtonSection, "BUTTON", EmptyCI, 0, TRect{0, 0, 20, 20}, TPoint{}, item.get());
    EXPECT_EQ(px(*item, 5, 5), 0xFFFF0000u) << "a whole gradient share";
    normal().GradientPercent = 30;
    PaintItemBG(testskin::ButtonSection, "BUTTON", EmptyCI, 0, TRect{0, 0, 20, 20}, TPoint{}, item.get());
    // Red blended toward 0x996633 keeping 30 percent.
    EXPECT_EQ(px(*item, 5, 5), 0xFFB84724u) << std::hex << px(*item, 5, 5);
    EXPECT_EQ(px(*item, 19, 19), 0xFFB84724u) << "the last pixel of R too";
}

// A texture with a mask is tiled through it, one 10 x 10 state frame per tile: the frame's own
// pixel shows where the mask is opaque.
TEST_F(ItemBackgroundTest, AMaskedTextureIsTiledThroughItsMask) {
    // At 100 percent the texture hides the section's colour, so opaque pixels can be compared with
    // the frame exactly.
    normal().ImagePercent = 100;
    normal().TextureIndex = testskin::MaskedBorder;
    auto target = bmptest::solid(20, 20, 0xFF646464u);
    PaintItemBG32(testskin::ButtonSection, 0, TRect{0, 0, 20, 20}, TPoint{}, target.get(), skin.manager.get(), 0, 0,
                  0xFF00FF);
    EXPECT_EQ(px(*target, 4, 4), testskin::framePixel(0, 4, 4));
    // Column 14 is column 4 of the second tile, since 14 - 10 = 4.
    EXPECT_EQ(px(*target, 14, 3), testskin::framePixel(0, 4, 3)) << "the next tile starts the frame again";
}

// The glyph's top is the rectangle's bottom less its height, 40 - 10 = 30. The half-masked pixel
// at (11, 30) has to differ from the plain section just above it. The second call is one pixel
// wider than its bitmap, 21 against 20, and is dropped whole instead of being clipped.
TEST_F(ItemBackgroundTest, CornerImagesSitInTheCornersAndRectanglesOutsideDrawNothing) {
    skin.section(testskin::ButtonSection).ImgBottomLeft = testskin::MaskedBorder;
    auto big = bmptest::solid(70, 50, 0xFF646464u);
    PaintItem(testskin::ButtonSection, "BUTTON", EmptyCI, true, 0, TRect{10, 10, 60, 40}, TPoint{}, big.get());
    // A 10 x 10 glyph at (10, 30): its mask-128 pixel (1, 0) lies at (11, 30).
    EXPECT_EQ(px(*big, 15, 35), testskin::framePixel(0, 5, 5));
    EXPECT_NE(px(*big, 11, 30), px(*big, 11, 29));
    auto untouched = bmptest::solid(20, 20, 0xFF646464u);
    PaintItem(testskin::ButtonSection, "BUTTON", EmptyCI, true, 0, TRect{0, 0, 21, 20}, TPoint{}, untouched.get());
    EXPECT_EQ(px(*untouched, 5, 5), 0xFF646464u);
}

// The result tells the caller whether a name was found: -1 means that neither was. The
// bottom-right pixel shows that the section covers the whole bitmap.
TEST_F(ItemBackgroundTest, PaintSectionFallsBackToTheSecondName) {
    auto b = bmptest::solid(8, 8, 0);
    EXPECT_EQ(PaintSection(b.get(), "NOSUCH", "BUTTON", 0, skin.manager.get(), TPoint{}, 0xFF00FF), 1);
    EXPECT_EQ(px(*b, 7, 7), 0xFF996633u);
    EXPECT_EQ(PaintSection(b.get(), "NOSUCH", "NEITHER", 0, skin.manager.get(), TPoint{}, 0xFF00FF), -1);
}

// A false result still leaves a usable answer in info, so a caller reads the kind and colour
// regardless. BGInfoToCI turns a fill into an invalid cache info that carries the plain colour,
// and a cached bitmap into a valid one that keeps its source offset.
TEST(BackgroundRequestTest, UnskinnedControlAnswersWithItsColour) {
    TControl control(nullptr);
    control.SetColor(0x00445566);
    TvnBGInfo info;
    EXPECT_FALSE(GetBGInfo(&info, &control, false));
    EXPECT_EQ(info.BgKind, btFill);
    EXPECT_EQ(info.BgColor, 0x00445566);
    const TCacheInfo ci = BGInfoToCI(&info);
    EXPECT_FALSE(ci.IsValid);
    EXPECT_EQ(ci.PlainColor, 0x00445566);
    TvnBGInfo cached;
    cached.BgKind = btCache;
    auto b = bmptest::solid(2, 2, 0);
    cached.BgBitmap = b.get();
    cached.SourceX = 4;
    const TCacheInfo fromCache = BGInfoToCI(&cached);
    EXPECT_TRUE(fromCache.IsValid);
    EXPECT_EQ(fromCache.SourceX, 4);
}

// The label spans columns 2 to 5 and the offset of 1 moves the hole to columns 3 to 6, so column 3
// is clipped and column 2 stays visible. The splitter would cover columns 11 to 14, yet column 11
// remains visible.
TEST(ExcludeControlsTest, VisibleGraphicChildrenButSplittersLeaveTheClip) {
    TWinControl parent(nullptr);
    TGraphicControl label(nullptr);
    label.SetParent(&parent);
    label.SetBounds(2, 2, 4, 4);
    TvSplitter splitter(nullptr);
    splitter.SetParent(&parent);
    splitter.SetBounds(10, 2, 4, 4);
    auto b = bmptest::solid(20, 10, 0);
    HDC dc = b->Canvas()->Handle();
    ExcludeControls(dc, &parent, 0, 1, 0);
    EXPECT_FALSE(PtVisible(dc, 3, 3));
    EXPECT_TRUE(PtVisible(dc, 2, 3)) << "moved by the offset";
    EXPECT_TRUE(PtVisible(dc, 11, 3));
    // Both children leave the parent while all three objects still exist, so no destructor runs
    // with the link in place.
    label.SetParent(nullptr);
    splitter.SetParent(nullptr);
}

}  // namespace

namespace {

// The background pixel is found by adding the item's position to the cache offset: (1 + 5, 2 + 6)
// = (6, 8). The caller's offsets must come back as they were, because the same cache info can
// serve further items.
TEST(FastItemTest, BorderIndexArgumentIsDrawnAndTheCacheInfoRestored) {
    testskin::TestSkin skin;
    auto item = bmptest::solid(20, 20, 0);
    auto parent = bmptest::positions(40, 40);
    TCacheInfo ci = MakeCacheInfo(parent.get(), 1, 2);
    PaintItemFast(testskin::ButtonSection, testskin::PlainBorder, -1, -1, "BUTTON", ci, true, 1, TRect{0, 0, 20, 20},
                  TPoint{5, 6}, item.get(), skin.manager.get());
    EXPECT_EQ(ci.SourceX, 1);
    EXPECT_EQ(ci.SourceY, 2);
    EXPECT_EQ(px(*item, 19, 19), testskin::framePixel(1, 9, 9));
    EXPECT_EQ(px(*item, 10, 10), 0xFF4488CCu) << "hot colour in the middle";
    EXPECT_EQ(px(*item, 0, 0), px(*parent, 1 + 5, 2 + 6)) << "the key corner shows the background under the item";
}

TEST(FastItemTest, SmallItemUsesThirdsOfTheFrame) {
    testskin::TestSkin skin;
    auto item = bmptest::solid(30, 30, 0);
    // PaintSmallItem takes no border index, so the border is entered under the section's name
    // before the call.
    skin.manager->SkinImages()[testskin::MaskedBorder].SectionName = "BUTTON";
    PaintSmallItem(testskin::ButtonSection, "BUTTON", EmptyCI, true, 0, TRect{0, 0, 30, 30}, TPoint{}, item.get(),
                   skin.manager.get());
    // Slices of 30 / 9 = 3 columns and 20 / 6 = 3 rows: the bottom-right corner ends on frame pixel (8, 9).
    EXPECT_EQ(px(*item, 29, 29) & 0xFFFFFFu, testskin::framePixel(0, 8, 9) & 0xFFFFFFu);
    EXPECT_EQ(px(*item, 15, 15), 0xFF996633u) << "no centre without its flag";
}

}  // namespace
