/*
 * Draws entries of a test skin onto small solid bitmaps and compares single pixels with the frame
 * pixel, blend result or background expected there. Tests on the fixture get a fresh skin and
 * target, and several change an entry's flags through the reference from skin.image before drawing
 * again. Other tests call the mask copying, stretching and frame size routines directly with
 * hand-made data. The last one drives the corner update through a control with a parent.
 */
#include <gtest/gtest.h>

#include "skin/engine/vCommonData.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "tests/skin/support/TestSkin.h"

using bmptest::px;
using testskin::framePixel;

namespace {

constexpr std::uint32_t kGround = 0xFFAAAAAAu;

class SkinImageDrawTest : public ::testing::Test {
protected:
    testskin::TestSkin skin;
    std::unique_ptr<TBitmap> target = bmptest::solid(30, 25, kGround);
};

TEST_F(SkinImageDrawTest, CornersAreCopiedAndEdgesTiledFromTheChosenFrame) {
    // Right and bottom are exclusive, so columns 2..26 and rows 2..21 are drawn. With a frame of
    // 10 by 10 and borders of 3, the right corner covers columns 24..26 and takes frame columns
    // 7..9.
    DrawSkinRect(target.get(), TRect{2, 2, 27, 22}, true, EmptyCI, skin.image(testskin::PlainBorder), 1, false);
    EXPECT_EQ(px(*target, 3, 3), framePixel(1, 1, 1));
    EXPECT_EQ(px(*target, 26, 21), framePixel(1, 9, 9));  // bottom-right corner
    EXPECT_EQ(px(*target, 24, 2), framePixel(1, 7, 0));   // top-right corner
    EXPECT_EQ(px(*target, 2, 20), framePixel(1, 0, 8));   // bottom-left corner
    // Top band 5..24 in tiles of 4: whole tiles at 5, 9, 13, 17, then 21..23 partial.
    EXPECT_EQ(px(*target, 8, 2), framePixel(1, 6, 0));
    EXPECT_EQ(px(*target, 9, 2), framePixel(1, 3, 0));
    EXPECT_EQ(px(*target, 21, 2), framePixel(1, 3, 0));
    EXPECT_EQ(px(*target, 23, 2), framePixel(1, 5, 0));
    // Left band rows 5..18: tiles at 5, 9, 13, then 17..18 partial.
    EXPECT_EQ(px(*target, 3, 17), framePixel(1, 1, 3));
    EXPECT_EQ(px(*target, 3, 18), framePixel(1, 1, 4));
    EXPECT_EQ(px(*target, 10, 10), kGround) << "no centre without its flag";
    EXPECT_EQ(px(*target, 1, 1), kGround) << "outside R";
}

TEST_F(SkinImageDrawTest, CentreIsTiledOnlyWithItsFlagAndStretchFlagStretchesEdges) {
    skin.image(testskin::PlainBorder).DrawFlags = 4;
    DrawSkinRect(target.get(), TRect{2, 2, 27, 22}, true, EmptyCI, skin.image(testskin::PlainBorder), 0, false);
    // Offset 5 from the centre's start at 5 wraps in tiles of 4 to 1, giving frame pixel 3 + 1 in
    // both directions.
    EXPECT_EQ(px(*target, 10, 10), framePixel(0, 4, 4));

    auto stretched = bmptest::solid(30, 25, kGround);
    // This replaces the centre flag, so the centre stays undrawn below.
    skin.image(testskin::PlainBorder).DrawFlags = 1;
    DrawSkinRect(stretched.get(), TRect{2, 2, 27, 22}, true, EmptyCI, skin.image(testskin::PlainBorder), 0, false);
    EXPECT_EQ(px(*stretched, 5, 2), framePixel(0, 3, 0));
    // The band is 19 pixels wide for 4 frame columns: 18 * 4 / 19 gives 3, so frame column 6,
    // where tiling would give 5.
    EXPECT_EQ(px(*stretched, 23, 2), framePixel(0, 6, 0)) << "one stretch over the whole band";
    EXPECT_EQ(px(*stretched, 10, 10), kGround);
}

TEST_F(SkinImageDrawTest, StateLimitsAndSkippedStateZero) {
    TvMaskData& md = skin.image(testskin::PlainBorder);
    DrawSkinRect(target.get(), TRect{0, 0, 20, 20}, true, EmptyCI, md, 7, false);
    EXPECT_EQ(px(*target, 1, 1), framePixel(2, 1, 1)) << "a state past the frames draws the last";
    // With this flag state 0 draws nothing, while state 1 still draws its own frame into the same
    // bitmap.
    md.DrawFlags = 2;
    auto untouched = bmptest::solid(30, 25, kGround);
    DrawSkinRect(untouched.get(), TRect{0, 0, 20, 20}, true, EmptyCI, md, 0, false);
    EXPECT_EQ(px(*untouched, 1, 1), kGround);
    DrawSkinRect(untouched.get(), TRect{0, 0, 20, 20}, true, EmptyCI, md, 1, false);
    EXPECT_EQ(px(*untouched, 1, 1), framePixel(1, 1, 1));
}

TEST_F(SkinImageDrawTest, BordersShrinkToANarrowRectangleOddPixelFromTheRight) {
    // Borders 7 and 6 in 10 pixels: the excess 3 gives 6 and 4.
    DrawSkinRect(target.get(), TRect{0, 0, 10, 10}, true, EmptyCI, skin.image(testskin::WideBorder), 0, false);
    // The excess is halved, 1 off the left and the larger half, 2, off the right. The low byte of
    // the colour is the source column, 6 + 10 = 16 = 0x10 in the second check; the next byte is
    // the row.
    EXPECT_EQ(px(*target, 5, 5), 0xFF800505u);
    EXPECT_EQ(px(*target, 6, 5), 0xFF800510u) << "right corner from column 6 + (20 - 6 - 4)";
}

TEST_F(SkinImageDrawTest, KeyColouredCornerPixelTakesTheParentsBackground) {
    auto parent = bmptest::positions(40, 40);
    DrawSkinRect(target.get(), TRect{2, 2, 22, 22}, true, MakeCacheInfo(parent.get(), 5, 5),
                 skin.image(testskin::PlainBorder), 0, true);
    EXPECT_EQ(bmptest::rgb(px(*target, 2, 2)), bmptest::rgb(px(*parent, 7, 7)));
    EXPECT_EQ(px(*target, 3, 2), framePixel(0, 1, 0));
}

TEST_F(SkinImageDrawTest, MaskedEntryBuildsAlphaWhenDrawnAs32Bit) {
    auto glass = bmptest::solid(20, 20, 0x00C8C8C8u);
    DrawSkinRect32(glass.get(), TRect{0, 0, 20, 20}, true, EmptyCI, skin.image(testskin::MaskedBorder), 0);
    // The blue byte holds the source column here: 3 * 255 >> 8 gives 2.
    EXPECT_EQ(px(*glass, 3, 0), 0xFF000002u) << "mask 0: the picture (p * 255 >> 8), opaque";
    // Mask 128 over grey 200: (128 * 200 + p * 127) >> 8, alpha 255 - 128.
    EXPECT_EQ(px(*glass, 1, 0), 0x7F646464u);
    EXPECT_EQ(px(*glass, 0, 0), 0x00C7C7C7u) << "mask 255 keeps the target (up to the shift)";
    // Exactly 0xC8 shows that the centre was not blended at all, not even with a full mask.
    EXPECT_EQ(px(*glass, 10, 10), 0x00C8C8C8u);
}

TEST(CopyByMask32Test, AlphaOfTheTargetGrowsByTheMask) {
    TvMaskData md;
    // Two rows for one pixel: the picture in row 0 and, with mask kind 1, its mask in row 1.
    md.SrcRect = TRect{0, 0, 1, 2};
    md.MaskKind = 1;
    struct Case {
        // The expected alpha is the larger of the target's own and 255 - mask: mask 200 offers 55
        // and leaves 100, mask 50 raises it to 205.
        std::uint32_t mask, target, expectedAlpha;
    } cases[] = {{0xFF000000u, 0x00000000u, 255}, {0xFFC8C8C8u, 0x64000000u, 100}, {0xFF323232u, 0x64000000u, 205}};
    for (const Case& c : cases) {
        auto src = bmptest::solid(1, 2, 0xFF0A0B0Cu);
        px(*src, 0, 1) = c.mask;
        auto dst = bmptest::solid(1, 1, c.target);
        CopyByMask32(TRect{0, 0, 1, 1}, TRect{0, 0, 1, 1}, dst.get(), src.get(), EmptyCI, md);
        EXPECT_EQ(px(*dst, 0, 0) >> 24, c.expectedAlpha) << std::hex << c.mask;
    }
}

TEST(StretchBltMaskTest, SingleColourSourceFillsOrLeavesByItsMask) {
    auto src = bmptest::solid(1, 2, 0xFF112233u);
    // A black mask lets the source through; a white one, set further down, keeps the target.
    px(*src, 0, 1) = 0xFF000000u;
    auto dst = bmptest::solid(6, 6, 0x00445566u);
    StretchBltMask(1, 1, 4, 4, 0, 0, 1, 1, dst.get(), src.get(), 1, true);
    EXPECT_EQ(px(*dst, 1, 1), 0xFF112233u);
    EXPECT_EQ(px(*dst, 4, 4), 0xFF112233u);
    EXPECT_EQ(px(*dst, 5, 5), 0x00445566u);

    px(*src, 0, 1) = 0xFFFFFFFFu;
    auto kept = bmptest::solid(6, 6, 0x00445566u);
    StretchBltMask(1, 1, 4, 4, 0, 0, 1, 1, kept.get(), src.get(), 1, true);
    EXPECT_EQ(px(*kept, 2, 2), 0x00445566u);

    // Back to black, so only the negative x can be what stops the drawing.
    px(*src, 0, 1) = 0xFF000000u;
    StretchBltMask(-1, 1, 4, 4, 0, 0, 1, 1, kept.get(), src.get(), 1, true);
    EXPECT_EQ(px(*kept, 0, 1), 0x00445566u) << "a destination left of the bitmap draws nothing";

    // kept is still in its starting colour here, since neither earlier call painted it.
    StretchBltMask32(1, 1, 4, 4, 0, 0, 1, 1, kept.get(), src.get(), 1, false);
    EXPECT_EQ(px(*kept, 3, 3), 0xFF112233u) << "the general path without the smooth flag";
}

TEST(FrameMetricsTest, HeightAndWidthOfImageFollowMaskKindAndFrames) {
    TvMaskData md;
    md.SrcRect = TRect{0, 0, 90, 90};
    // The height is split into 1 + kind parts; kind -1 would make that zero, and 0 is returned
    // instead.
    const std::pair<int, int> heights[] = {{0, 90}, {1, 45}, {2, 30}, {-1, 0}};
    for (auto [kind, height] : heights) {
        md.MaskKind = static_cast<std::int16_t>(kind);
        EXPECT_EQ(HeightOfImage(md), height) << kind;
    }
    const std::pair<int, int> widths[] = {{0, 0}, {1, 90}, {4, 22}};
    for (auto [frames, width] : widths) {
        md.FrameCount = static_cast<std::int16_t>(frames);
        EXPECT_EQ(WidthOfImage(md), width) << frames;
    }
}

// An entry changed after loading to no frames or a mask kind of -1 must not divide by zero in any
// of the drawing routines; with nothing to take a frame from they leave the target as it was.
TEST_F(SkinImageDrawTest, EntryWithoutFramesOrPartsDrawsNothing) {
    const std::pair<int, int> damaged[] = {{0, 0}, {3, -1}, {0, -1}};
    for (auto [frames, kind] : damaged) {
        SCOPED_TRACE(testing::Message() << "frames " << frames << ", mask kind " << kind);
        // A copy, so the skin's own entry stays intact for the next round.
        TvMaskData md = skin.image(testskin::PlainBorder);
        md.FrameCount = static_cast<std::int16_t>(frames);
        md.MaskKind = static_cast<std::int16_t>(kind);
        auto fresh = bmptest::solid(30, 25, kGround);
        DrawSmallSkinRect(fresh.get(), TRect{2, 2, 27, 22}, true, EmptyCI, md, 1);
        DrawSkinRect(fresh.get(), TRect{2, 2, 27, 22}, true, EmptyCI, md, 1, false);
        EXPECT_EQ(px(*fresh, 3, 3), kGround);
        EXPECT_EQ(px(*fresh, 26, 21), kGround);
    }
}

TEST_F(SkinImageDrawTest, GlyphBlendsByItsMaskAndKeepsSeeThroughPixels) {
    auto glyphTarget = bmptest::solid(12, 12, 0xFFC8C8C8u);
    DrawSkinGlyph(glyphTarget.get(), TPoint{1, 1}, 2, 1, skin.image(testskin::MaskedBorder), EmptyCI);
    // Blending by the formula below would give 199 in green, so an unchanged 200 means fully
    // masked pixels are skipped.
    EXPECT_EQ(px(*glyphTarget, 1, 1), 0xFFC8C8C8u) << "mask 255";
    // Red is the frame number 2: (198 * 128 + 2 * 256) >> 8 = 101 = 0x65.
    EXPECT_EQ(px(*glyphTarget, 2, 1), 0xFF656464u) << "mask 128: ((d - p) * 128 + p * 256) >> 8";
    EXPECT_EQ(px(*glyphTarget, 5, 5), framePixel(2, 4, 4));
    EXPECT_EQ(px(*glyphTarget, 11, 11), 0xFFC8C8C8u);
}

TEST_F(SkinImageDrawTest, CopyMasterRectShowsTheBackgroundOrPlainColourUnderKeyPixels) {
    TvMaskData& md = skin.image(testskin::MaskedBorder);
    // Make the first picture pixel the key colour.
    px(*skin.manager->MasterBitmap(), 0, testskin::kMaskedTop) = 0x00FF00FFu;
    auto parent = bmptest::positions(20, 20);
    CopyMasterRect(TRect{0, 0, 3, 3}, TRect{0, testskin::kMaskedTop, 3, testskin::kMaskedTop + 3}, target.get(),
                   MakeCacheInfo(parent.get(), 4, 6), md);
    EXPECT_EQ(px(*target, 0, 0), px(*parent, 4, 6));
    // Only the colour is copied; the target keeps its alpha.
    EXPECT_EQ(px(*target, 2, 2), (kGround & 0xFF000000u) | (framePixel(0, 2, 2) & 0xFFFFFFu));

    TCacheInfo plain = EmptyCI;
    plain.PlainColor = 0x00123456;
    auto other = bmptest::solid(4, 4, kGround);
    CopyMasterRect(TRect{0, 0, 3, 3}, TRect{0, testskin::kMaskedTop, 3, testskin::kMaskedTop + 3}, other.get(), plain, md);
    // PlainColor has red in its low byte, the bitmap pixel has blue there, so the bytes swap.
    EXPECT_EQ(px(*other, 0, 0), 0x00563412u) << "no background: the plain colour with alpha 0";
    auto keep = bmptest::solid(4, 4, kGround);
    // CopyMasterRectA leaves key pixels alone even when a plain colour is given.
    CopyMasterRectA(TRect{0, 0, 3, 3}, TRect{0, testskin::kMaskedTop, 3, testskin::kMaskedTop + 3}, keep.get(), plain, md);
    EXPECT_EQ(px(*keep, 0, 0), kGround);
}

TEST_F(SkinImageDrawTest, TransparentPixelsAreFilledFromTheSourceByTheTemplateCorner) {
    auto src = bmptest::positions(10, 10);
    auto dst = bmptest::solid(10, 10, kGround);
    px(*dst, 4, 4) = 0xFFFF00FFu;
    // Without a template the target's own pixels are tested for the key colour.
    FillTransPixels32(dst.get(), src.get(), TRect{0, 0, 10, 10}, TPoint{0, 0}, -1, nullptr, 0);
    EXPECT_EQ(px(*dst, 4, 4), px(*src, 4, 4)) << "low 24 bits of the key colour are enough";
    EXPECT_EQ(px(*dst, 5, 4), kGround);

    auto corner = bmptest::solid(10, 10, kGround);
    // The target holds no key colour now, so the template alone selects the pixel. Rectangle
    // corner 2, 2 corresponds to source point 6, 6.
    FillTransPixels32(corner.get(), src.get(), TRect{2, 2, 5, 5}, TPoint{6, 6}, testskin::PlainBorder, skin.manager.get(), 13);
    EXPECT_EQ(px(*corner, 2, 2), px(*src, 6, 6)) << "the template's top-left pixel is the key colour";
    EXPECT_EQ(px(*corner, 3, 2), kGround);
}

}  // namespace

namespace {

TEST(UpdateCornersTest, TransparentCornerPixelsTakeTheParentsColour) {
    testskin::TestSkin skin;
    TWinControl parent(nullptr);
    parent.SetColor(0x00112233);
    TControl host(nullptr);
    host.SetParent(&parent);
    host.SetBounds(0, 0, 20, 20);
    TvCommonData data(&host);
    data.SkinSection = "BUTTON";
    data.SectionIndex = testskin::ButtonSection;
    data.BorderImageIndex = testskin::PlainBorder;
    // Has to come first: the loops below write through CacheBitmap.
    InitCacheBmp(&data);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) px(*data.CacheBitmap, x, y) = 0xFF000000u;
    UpdateCorners(&data, 0, scLeftBottom | scRightTop);
    EXPECT_EQ(px(*data.CacheBitmap, 0, 0), 0xFF000000u) << "corner not asked for";
    UpdateCorners(&data, 0, scLeftTop);
    // Parent colour 0x00112233 with red and blue swapped and alpha 0.
    EXPECT_EQ(px(*data.CacheBitmap, 0, 0), 0x00332211u);
    EXPECT_EQ(px(*data.CacheBitmap, 1, 0), 0xFF000000u);

    skin.image(testskin::PlainBorder).CornerKind = 0;
    // The earlier call left the parent's colour here; it must be black again for the check to tell
    // a skipped update from a repeated one.
    px(*data.CacheBitmap, 0, 0) = 0xFF000000u;
    UpdateCorners(&data, 0, scLeftTop);
    EXPECT_EQ(px(*data.CacheBitmap, 0, 0), 0xFF000000u) << "CornerKind 0 changes nothing";
    host.SetParent(nullptr);
}

}  // namespace
