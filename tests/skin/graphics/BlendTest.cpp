// Sums, blends, copies with alpha or a transparent colour, and soft shadows of 32-bit bitmaps.

#include <gtest/gtest.h>

#include <memory>

#include "skin/engine/vConst.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/BitmapTestSupport.h"

using namespace bmptest;

// The weight belongs to the target and counts in 256ths: each channel is (w * target + (256 - w) *
// source) >> 8. Weight 0 therefore gives the source exactly, but 255 still lets 1/256 of it in.
TEST(Sums, WeightZeroGivesTheSourceAndFullWeightKeepsTheTarget) {
    auto target = solid(2, 2, 0x11C86432);
    auto source = solid(2, 2, 0x22102030);
    SumBitmaps(target.get(), source.get(), 0);
    EXPECT_EQ(px(*target, 1, 1), 0x11102030u);  // target alpha kept
    auto kept = solid(2, 2, 0x00C86432);
    SumBitmaps(kept.get(), source.get(), 255);
    // Red is (255 * 200 + 16) >> 8 = 199, one below the target's 200. Green and blue likewise come
    // out as 99 and 49.
    EXPECT_EQ(px(*kept, 0, 0), (((255u * 0xC8 + 0x10) >> 8) << 16) | (((255u * 0x64 + 0x20) >> 8) << 8) | ((255u * 0x32 + 0x30) >> 8));
    auto other = solid(3, 2, 0);
    SumBitmaps(other.get(), source.get(), 0);  // sizes differ: nothing
    EXPECT_EQ(px(*other, 0, 0), 0u);
}

TEST(Sums, RectangleSumClipsAtBothBitmaps) {
    auto source = positions(10, 10);
    auto target = solid(8, 4, 0xFFFFFFFF);
    // With a destination of x = -3, target column x takes source column x + 3. Column 6 gets the
    // last one, 9, and column 7 would need column 10, which does not exist.
    SumBmpRect(target.get(), source.get(), 0, TPoint{-3, 0}, TRect(0, 0, 10, 10));
    EXPECT_EQ(rgb(px(*target, 0, 1)), rgb(px(*source, 3, 1)));
    EXPECT_EQ(rgb(px(*target, 6, 2)), rgb(px(*source, 9, 2)));
    EXPECT_EQ(px(*target, 7, 2), 0xFFFFFFFFu);  // past the source's last column

    auto wide = solid(5, 2, 0xFFFFFFFF);
    // Starting at column 2 of a 5-pixel target leaves room for source columns 0 to 2 only. Column
    // 1, left of the start, must keep its white.
    SumBmpRect(wide.get(), source.get(), 0, TPoint{2, 0}, TRect(0, 0, 10, 2));
    EXPECT_EQ(rgb(px(*wide, 4, 1)), rgb(px(*source, 2, 1)));  // up to the last column exactly
    EXPECT_EQ(px(*wide, 1, 1), 0xFFFFFFFFu);
}

TEST(Sums, MaskWeightsEachChannel) {
    auto a = solid(2, 1, 0x00FFFFFF);
    auto b = solid(2, 1, 0x00000000);
    auto m = solid(2, 1, 0x0000FF00);  // keep green from a, take red and blue from b
    // CreateBmp32 hands over a raw pointer that the test owns and deletes below.
    TBitmap* out = CreateBmp32(2, 1);
    TBitmap* first = a.get();
    TBitmap* second = b.get();
    SumBitmapsByMask(out, first, second, m.get(), 0);
    // A mask channel of 255 gives (255 * 255) >> 8 = 254, hence 0xFE and not 0xFF.
    EXPECT_EQ(rgb(px(*out, 1, 0)), 0x0000FE00u);
    // Without a mask the last argument is the weight of the first bitmap for all channels. At 256
    // nothing is lost to rounding and white stays 0xFF.
    SumBitmapsByMask(out, first, second, nullptr, 256);
    EXPECT_EQ(rgb(px(*out, 1, 0)), 0x00FFFFFFu);
    delete out;

    auto over = solid(2, 1, 0x00000000);
    auto picture = solid(2, 1, 0x80FF0000);
    auto clear = solid(2, 1, 0);
    px(*clear, 1, 0) = 0x00FF0000;  // red 255: the target stays
    // Where the mask is 0 the picture is blended by its own alpha: 255 * 0x80 >> 8 = 127 in red.
    // Where the mask's red is 255 the picture is ignored.
    SumByMaskWith32(over.get(), picture.get(), clear.get(), TRect(0, 0, 2, 1));
    EXPECT_EQ(rgb(px(*over, 0, 0)), (0xFFu * 0x80 >> 8) << 16);
    EXPECT_EQ(rgb(px(*over, 1, 0)), 0u);
}

TEST(Blends, MaskAndRealWeights) {
    auto b = solid(2, 1, 0x00FFFFFF);
    auto m = solid(2, 1, 0x00000000);
    px(*m, 1, 0) = 0x00FFFFFF;
    // The mask is the weight of the existing pixel and the colour fills the rest. Under white, red
    // is (255 * 255 + 255) >> 8 = 255, while green and blue drop to 254.
    BlendBmpByMask(b.get(), m.get(), 0x0000FF);  // red, its low byte pairs with red
    EXPECT_EQ(rgb(px(*b, 0, 0)), 0x00FF0000u);
    EXPECT_EQ(rgb(px(*b, 1, 0)), 0x00FFFEFEu);  // white mask keeps the pixel up to a rounding step

    auto t = solid(1, 1, 0x00C9C9C9);  // 201
    auto s = solid(1, 1, 0x00646464);  // 100
    // The right and bottom of the rectangle are inclusive, so (0, 0, 0, 0) means one pixel. Each
    // channel is 201 * 0.5 + 100 * 0.5 = 150.5.
    BlendTransRectangle(t.get(), 0, 0, s.get(), TRect(0, 0, 0, 0), 0.5, clFuchsia);
    EXPECT_EQ(rgb(px(*t, 0, 0)), 0x00969696u);  // 150.5 rounds to the even 150

    auto keyed = solid(2, 1, 0x00FF00FF);
    px(*keyed, 1, 0) = 0x00000000;
    // Fuchsia pixels are skipped as transparent without a key being passed. At weight 0.0 the
    // other pixel is replaced by the colour completely.
    BlendTransBitmap(keyed.get(), 0.0, 0x00FF0000);  // blue
    EXPECT_EQ(px(*keyed, 0, 0), 0x00FF00FFu);
    EXPECT_EQ(rgb(px(*keyed, 1, 0)), 0x000000FFu);
}

TEST(GlyphCopy, AlphaPlainGrayedAndFaded) {
    auto target = solid(3, 1, 0xC8000000);
    px(*target, 1, 0) = 0x32000000;
    auto source = solid(3, 1, 0x80FFFFFF);
    // The resulting alpha is the larger of the two: 200 beats the source's 128, and 128 beats 50.
    // Colour is blended by the source alpha, so white over black gives 255 * 128 >> 8 = 127.
    CopyBmp32(TRect(0, 0, 3, 1), TRect(0, 0, 3, 1), target.get(), source.get(), EmptyCI, false, clNone, 0, false);
    EXPECT_EQ(px(*target, 0, 0) >> 24, 200u);
    EXPECT_EQ(px(*target, 1, 0) >> 24, 128u);
    EXPECT_EQ(rgb(px(*target, 0, 0)), 0x007F7F7Fu);

    auto black = solid(1, 1, 0xFF000000);
    auto red = solid(1, 1, 0xFFFF0000);
    // A colour other than clNone turns the source grey first: (255 + 0 + 0) / 3 = 85. Blending
    // over black then gives 85 * 255 >> 8 = 84, or 0x54.
    CopyBmp32(TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), black.get(), red.get(), EmptyCI, false, clWhite, 0, false);
    EXPECT_EQ(rgb(px(*black, 0, 0)), 0x00545454u);  // grey 85 at weight 255

    auto faded = solid(1, 1, 0xFF102030);
    // A blend value of 100 makes the source fully transparent, so even the rounding step of the
    // other cases does not appear.
    CopyBmp32(TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), faded.get(), red.get(), EmptyCI, false, clNone, 100, false);
    EXPECT_EQ(px(*faded, 0, 0), 0xFF102030u);
}

TEST(GlyphCopy, KeyPixelsTakeTheBackgroundWhereItExists) {
    auto background = solid(2, 1, 0x00ABCDEF);
    auto target = solid(4, 1, 0x44000000);
    auto source = solid(4, 1, 0x00FF00FF);
    // The background is 2 pixels wide under a 4-pixel target, so key pixels in columns 2 and 3
    // find no background pixel to take.
    CopyBmp32(TRect(0, 0, 4, 1), TRect(0, 0, 4, 1), target.get(), source.get(), MakeCacheInfo(background.get(), 0, 0), true,
              clNone, 0, false);
    EXPECT_EQ(px(*target, 1, 0), 0x44ABCDEFu);  // alpha kept
    EXPECT_EQ(px(*target, 3, 0), 0x44000000u);  // outside the background: left alone
}

TEST(MaskCopy, OpaquePixelsMakeTheTargetOpaque) {
    auto target = solid(2, 1, 0x00000000);
    auto source = solid(2, 1, 0xFF405060);
    CopyByMask(TRect(0, 0, 2, 1), TRect(0, 0, 2, 1), target.get(), source.get(), EmptyCI, false);
    EXPECT_EQ(px(*target, 0, 0) >> 24, 255u);
    // Alpha 255 still goes through the shift by 8, so 0x40 becomes 64 * 255 >> 8 = 63, and each
    // channel ends one lower.
    EXPECT_EQ(rgb(px(*target, 0, 0)), 0x003F4F5Fu);
}

TEST(MaskCopy, PictureOverItsMaskWithPlainColourForKeyPixels) {
    // A 2 x 2 entry: picture row 0, mask row 1 (white keeps the target, black takes the picture).
    auto source = solid(2, 2, 0);
    px(*source, 0, 0) = 0x00102030;
    px(*source, 1, 0) = 0x00FF00FF;
    px(*source, 0, 1) = 0x00000000;
    TvMaskData entry;
    // The entry's rectangle spans picture and mask together, so the picture is only the upper
    // half, one row high.
    entry.SrcRect = TRect(0, 0, 2, 2);
    auto target = solid(2, 1, 0x00FFFFFF);
    TCacheInfo ci = EmptyCI;
    // TColor keeps red in the low byte and the bitmap keeps blue there, so 0x112233 appears as
    // 0x332211 in the pixel.
    ci.PlainColor = 0x00112233;
    CopyByMask(TRect(0, 0, 2, 1), TRect(0, 0, 2, 1), target.get(), source.get(), ci, true, entry);
    EXPECT_EQ(rgb(px(*target, 0, 0)), 0x00102030u);
    EXPECT_EQ(px(*target, 1, 0), 0x00332211u);
}

TEST(TransparentCopies, KeyColourIsSkippedAndOthersBecomeOpaque) {
    auto source = positions(4, 1);
    px(*source, 3, 0) = 0x00FF00FF;
    auto target = solid(4, 1, 0x00777777);
    // The offset of -2 drops source columns 0 and 1. Columns 2 and 3 land at 0 and 1, and nothing
    // reaches target columns 2 and 3.
    CopyTransBitmaps(target.get(), source.get(), -2, 0, 0xFF00FF);
    EXPECT_EQ(px(*target, 0, 0), 0xFF000002u);  // source column 2 at the left edge
    EXPECT_EQ(px(*target, 1, 0), 0x00777777u);  // the key colour
    EXPECT_EQ(px(*target, 2, 0), 0x00777777u);

    auto plainTarget = solid(3, 1, 0x00777777);
    TCacheInfo ci = EmptyCI;
    ci.PlainColor = 0x00112233;
    // The rectangle is inclusive again and covers source columns 1 to 3. The key pixel in column 3
    // is not skipped here but filled with the plain colour.
    CopyTransRect(plainTarget.get(), source.get(), 0, 0, TRect(1, 0, 3, 0), static_cast<TColor>(0x00FF00FF), ci, true);
    EXPECT_EQ(px(*plainTarget, 0, 0), px(*source, 1, 0));
    EXPECT_EQ(rgb(px(*plainTarget, 2, 0)), 0x00332211u);

    auto background = solid(3, 1, 0xFFABCDEF);
    auto bgTarget = solid(3, 1, 0);
    // With a background bitmap the whole pixel is taken, alpha included, so the target's alpha
    // goes from 0 to 0xFF.
    CopyTransRect(bgTarget.get(), source.get(), 0, 0, TRect(1, 0, 3, 0), static_cast<TColor>(0x00FF00FF),
                  MakeCacheInfo(background.get()), true);
    EXPECT_EQ(px(*bgTarget, 2, 0), 0xFFABCDEFu);
}

TEST(Shadows, TransparencyZeroFillsAndHundredCopies) {
    auto source = positions(6, 6);
    auto target = solid(6, 6, 0);
    // The 4 x 4 rectangle is placed at (1, 1), so it covers target pixels 1 to 4 and leaves (5, 5)
    // alone. Target (2, 2) corresponds to source (1, 1).
    FadeRect(source->Canvas(), TRect(0, 0, 4, 4), target->Canvas()->Handle(), TPoint{1, 1}, 0, clRed, 2, ssRectangle);
    EXPECT_EQ(rgb(px(*target, 2, 2)), 0x00FF0000u);
    EXPECT_EQ(rgb(px(*target, 5, 5)), 0u);
    // This call draws over the red of the first, so an exact match shows that no shadow colour is
    // mixed in at 100.
    FadeRect(source->Canvas(), TRect(0, 0, 4, 4), target->Canvas()->Handle(), TPoint{1, 1}, 100, clRed, 2, ssRectangle);
    EXPECT_EQ(px(*target, 2, 2), px(*source, 1, 1));
}

TEST(Shadows, BlurredEdgeMixesTowardTheColourLessInside) {
    auto bitmap = solid(20, 20, 0x00FFFFFF);
    // Black at transparency 50 takes white 255 to about 127 in the middle. Toward the rim the blur
    // of 4 weakens the black, so the edge stays brighter.
    FadeBmp(bitmap.get(), TRect(0, 0, 20, 20), 50, 0x000000, 4, 0);
    const std::uint32_t centre = px(*bitmap, 10, 10) & 0xFF, edge = px(*bitmap, 0, 10) & 0xFF;
    EXPECT_LT(centre, edge);
    EXPECT_NEAR(static_cast<int>(centre), 127, 2);  // the inside at the plain transparency
}
