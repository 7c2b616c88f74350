// Resampling with reconstruction filters, against weights worked out by hand.

#include <gtest/gtest.h>

#include <memory>

#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/BitmapTestSupport.h"

using namespace bmptest;

namespace {

// A 24-bit bitmap with two equal rows whose blue samples are `values` (green and red 0).
std::unique_ptr<TBitmap> row24(std::initializer_list<int> values) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    // Equal rows average to themselves whatever the vertical weights are, so with a target height
    // of 2 the blue samples show the horizontal filter alone.
    b->SetSize(static_cast<int>(values.size()), 2);
    for (int y = 0; y < 2; ++y) {
        auto* p = static_cast<std::uint8_t*>(b->ScanLine(y));
        int x = 0;
        for (int v : values) {
            p[3 * x] = static_cast<std::uint8_t>(v);
            p[3 * x + 1] = p[3 * x + 2] = 0;
            ++x;
        }
    }
    return b;
}

int blueAt(TBitmap& b, int x, int y = 0) { return static_cast<std::uint8_t*>(b.ScanLine(y))[3 * x]; }

}  // namespace

TEST(Stretch, SameSizeAssignsAndTinySourcesAreRefused) {
    auto source = positions(2, 2);
    TBitmap target;
    Stretch(source.get(), &target, 2, 2, ftTriangle);
    EXPECT_EQ(px(target, 1, 1), px(*source, 1, 1));

    auto tiny = solid(1, 5, 0);
    auto untouched = solid(3, 3, 0x12345678);
    try {
        // The source is 1 pixel wide, which raises the exception; the target must still be 3 x 3
        // with its old pixels, so the refusal has to come before the target is resized.
        Stretch(tiny.get(), untouched.get(), 4, 4, ftBox);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Source bitmap is too small");
    }
    EXPECT_EQ(untouched->Width(), 3);
    EXPECT_EQ(px(*untouched, 2, 2), 0x12345678u);
}

TEST(Stretch, BoxEnlargingRepeatsEachPixel) {
    auto source = row24({0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
    TBitmap target;
    Stretch(source.get(), &target, 20, 2, ftBox);
    ASSERT_EQ(target.PixelFormat(), pf24bit);
    // At twice the width, target pixels 6 and 7 both show source pixel 3, which is 30.
    for (int x = 0; x < 20; ++x) EXPECT_EQ(blueAt(target, x), (x / 2) * 10) << x;
}

TEST(Stretch, TriangleShrinkingWidensTheSupport) {
    // Halving: weights 1/4, 1/2, 1/4 around each centre (0.5 scaled by the shrink factor).
    auto source = row24({0, 100, 200, 40});
    TBitmap target;
    // Target pixel x is centred on source pixel 2 * x with no half-pixel shift, so the two centres
    // are source pixels 0 and 2.
    Stretch(source.get(), &target, 2, 2, ftTriangle);
    EXPECT_EQ(blueAt(target, 0), 50);   // (0 * 32768 + 100 * 32768) >> 16, index -1 mirrored to 1
    EXPECT_EQ(blueAt(target, 1), 135);  // (100 * 16384 + 200 * 32768 + 40 * 16384) >> 16
}

TEST(Stretch, IndexesOutsideTheSourceMirrorBack) {
    auto source = row24({0, 60, 0, 120});
    TBitmap target;
    Stretch(source.get(), &target, 8, 2, ftSpline);
    EXPECT_EQ(blueAt(target, 0), 20);   // index -1 reads index 1: 60 * 2 * 10923 >> 16
    // Pixel 7 is centred at 3.5. The right edge repeats its last sample while the left edge does
    // not: 4 reads 3, but -1 reads 1. The two weights of about 0.479 therefore both fall on 120,
    // giving 115.
    EXPECT_EQ(blueAt(target, 7), 115);  // indexes 4 and 5 read 3 and 2
}

TEST(Stretch, OvershootAndUndershootClamp) {
    auto source = row24({255, 255, 255, 255, 0, 0, 0, 0});
    TBitmap target;
    Stretch(source.get(), &target, 16, 2, ftLanczos3);
    EXPECT_EQ(blueAt(target, 5), 255);  // about 282 before clamping
    // Centred on source pixel 3, where the other samples lie at whole distances and have weight 0,
    // so this is 255 even before clamping.
    EXPECT_EQ(blueAt(target, 6), 255);
    EXPECT_EQ(blueAt(target, 9), 0);    // the negative lobe of the bright side
}

TEST(Stretch, ThirtyTwoBitSourcesKeepAlphaOthersBecomeTwentyFourBit) {
    auto wide = solid(4, 2, 0x4D102030);
    Stretch(wide.get(), wide.get(), 8, 4, ftBox);  // source and destination the same bitmap
    ASSERT_EQ(wide->PixelFormat(), pf32bit);
    EXPECT_EQ(wide->Width(), 8);
    EXPECT_EQ(px(*wide, 7, 3), 0x4D102030u);

    auto grey = std::make_unique<TBitmap>();
    grey->SetPixelFormat(pf8bit);
    grey->SetSize(4, 4);
    TBitmap target;
    Stretch(grey.get(), &target, 2, 2, ftHermite);
    // The call converts the source bitmap itself to 24 bits, so a caller passing an 8-bit bitmap
    // gets it back changed.
    EXPECT_EQ(grey->PixelFormat(), pf24bit);
    EXPECT_EQ(target.PixelFormat(), pf24bit);
}

TEST(Stretch, ZeroHeightDoesNothing) {
    auto source = positions(4, 4);
    auto target = solid(3, 3, 7);
    Stretch(source.get(), target.get(), 5, 0, ftMitchell);
    // The requested width of 5 must not be applied either when the height is 0.
    EXPECT_EQ(target->Width(), 3);
}

