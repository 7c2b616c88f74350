/*
 * Checks the alpha painting routines pixel by pixel on small bitmaps filled with one value. A
 * pixel word holds alpha, red, green and blue from the high byte down, while colours passed as
 * arguments have red in the low byte, so expected words show red and blue exchanged. The fills and
 * masks need no skin. The section painters and the text tests work with a TestSkin that lives no
 * longer than its test, and the last test relies on this: it starts by requiring that no default
 * manager is left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/win/Gdi.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/TestSkin.h"

using bmptest::px;

namespace {

TEST(AlphaPixelsTest, ByteOrderHelpers) {
    // SwapLong reverses all four bytes. The two colour helpers keep the top byte 0x11 and exchange
    // 0x22 with 0x44.
    EXPECT_EQ(SwapLong(0x11223344u), 0x44332211u);
    EXPECT_EQ(SwapColor(0x11223344u), 0x11443322u);
    EXPECT_EQ(SwapRedBlue(0x11223344u), 0x11443322u);
    auto b = bmptest::solid(3, 2, 0);
    SetAPixel(b.get(), 2, 1, 0x12345678u);
    EXPECT_EQ(GetAPixel(b.get(), 2, 1), 0x12345678u);
    // Points outside, as a skin file may name them: nothing read beyond the rows, nothing written.
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {100000, 100000}}) {
        // The bitmap is 3 x 2, so x = 3 and y = 2 are the first values outside. Unchecked, an x of
        // 3 or -1 would land on a pixel of a neighbouring row or leave the buffer.
        EXPECT_EQ(GetAPixel(b.get(), x, y), 0u) << x << "," << y;
        SetAPixel(b.get(), x, y, 0xFFFFFFFFu);
    }
    EXPECT_EQ(GetAPixel(b.get(), 0, 0), 0u);
    EXPECT_EQ(GetAPixel(b.get(), 2, 1), 0x12345678u);
    std::uint32_t words[3] = {1, 2, 3};
    // The count is in words: 2 changes the first two and leaves the third. Counts of 0 and -1
    // write nothing, so the value 7 must not turn up.
    FillLongword(words, 2, 9);
    FillLongword(words, 0, 7);
    FillLongword(words, -1, 7);
    EXPECT_EQ(words[0], 9u);
    EXPECT_EQ(words[1], 9u);
    EXPECT_EQ(words[2], 3u);
}

TEST(AlphaPixelsTest, UpdateAlphaPremultipliesAndClearsUntouchedWhite) {
    auto b = bmptest::solid(2, 2, 0x00FFFFFFu);
    px(*b, 1, 0) = 0x80C86432u;  // red 200, green 100, blue 50, alpha 128
    px(*b, 1, 1) = 0x80C86432u;
    // The bottom edge is exclusive, so this covers row 0 alone and the equal pixel in row 1 serves
    // as the control.
    UpdateAlpha(b.get(), TRect{0, 0, 2, 1});
    EXPECT_EQ(px(*b, 0, 0), 0u);
    // Each channel is multiplied by alpha and shifted right by 8: 200 * 128 >> 8 = 100 (0x64), 100
    // gives 50 (0x32) and 50 gives 25 (0x19).
    EXPECT_EQ(px(*b, 1, 0), 0x80643219u);
    EXPECT_EQ(px(*b, 1, 1), 0x80C86432u) << "outside R";
    // Without a rectangle the whole bitmap is treated, so the white pixel with alpha 0 in row 1 is
    // now cleared as well.
    UpdateAlpha(b.get());
    EXPECT_EQ(px(*b, 0, 1), 0u);
}

TEST(AlphaFillsTest, FillRect32ClipsToTheBitmapAndSwapsRedAndBlue) {
    auto b = bmptest::solid(4, 4, 0);
    // Clipped to the 4 x 4 bitmap, the rectangle leaves columns 0 and 1 of rows 2 and 3. The two
    // pixels expected to stay 0 lie just outside that block.
    FillRect32(b.get(), TRect{-2, 2, 2, 9}, 0x00112233, 0x80);
    EXPECT_EQ(px(*b, 0, 2), 0x80332211u);
    EXPECT_EQ(px(*b, 1, 3), 0x80332211u);
    EXPECT_EQ(px(*b, 2, 3), 0u);
    EXPECT_EQ(px(*b, 0, 1), 0u);
}

TEST(AlphaFillsTest, BlendColorRectIsInclusiveAndKeepsThePercent) {
    auto whole = bmptest::solid(5, 5, 0x7F646464u);
    // The percentage is the share of the old colour that stays: 100 and 200 at 50 give 150 (0x96).
    // Right and bottom are inclusive, so 5 would be a sixth column and row and has to be clamped.
    BlendColorRect(whole.get(), TRect{0, 0, 5, 5}, 50, 0x00C8C8C8);
    EXPECT_EQ(px(*whole, 4, 4), 0x7F969696u) << "the clamp makes the whole bitmap fit; alpha kept";

    auto part = bmptest::solid(6, 6, 0xFF000000u);
    // At 0 percent nothing of the old colour is left, so painted pixels are pure white and can be
    // counted: columns and rows 2, 3 and 4 give 9.
    BlendColorRect(part.get(), TRect{2, 2, 4, 4}, 0, 0x00FFFFFF);
    int painted = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) painted += px(*part, x, y) == 0xFFFFFFFFu;
    EXPECT_EQ(painted, 9) << "an inclusive 3 x 3 block";

    auto kept = bmptest::solid(2, 2, 0xFF102030u);
    // At 100 percent the old colour stays whole, so the fill changes nothing.
    BlendColorRect(kept.get(), TRect{0, 0, 1, 1}, 100, 0x00FFFFFF);
    EXPECT_EQ(px(*kept, 1, 1), 0xFF102030u);
}

TEST(AlphaFillsTest, BlendFillRectMovesTowardTheColourAndSetsAlpha) {
    auto b = bmptest::solid(2, 1, 0x00646464u);
    // Here the percentage runs the other way from BlendColorRect: it is the share of the way
    // toward the new colour. The right edge is exclusive, so column 1 stays as it was.
    BlendFillRect32(b.get(), TRect{0, 0, 1, 1}, 0x00C8C8C8, 0x40, 25);
    EXPECT_EQ(px(*b, 0, 0), 0x407D7D7Du) << "100 - (100 - 200) * 25% = 125";
    EXPECT_EQ(px(*b, 1, 0), 0x00646464u);
}

TEST(AlphaFillsTest, BorderBandsAndAlphaRects) {
    auto b = bmptest::solid(8, 8, 0);
    // The band widths are 1 except for the top one, which is 2. The rectangle's edges are
    // exclusive, so the right band is column 6 and the bottom band is row 6. Pure red comes out
    // opaque.
    FillDCBorder32(b.get(), TRect{1, 1, 7, 7}, 1, 2, 1, 1, 0x000000FF);
    EXPECT_EQ(px(*b, 3, 1), 0xFFFF0000u);
    EXPECT_EQ(px(*b, 3, 2), 0xFFFF0000u) << "top band two rows";
    EXPECT_EQ(px(*b, 3, 3), 0u);
    EXPECT_EQ(px(*b, 1, 4), 0xFFFF0000u);
    EXPECT_EQ(px(*b, 6, 4), 0xFFFF0000u);
    EXPECT_EQ(px(*b, 4, 6), 0xFFFF0000u);
    EXPECT_EQ(px(*b, 0, 0), 0u);

    auto a = bmptest::solid(3, 1, 0x00123456u);
    px(*a, 1, 0) = 0x00FF00FFu;
    // With the last argument true, a pixel of the colour 0xFF00FF keeps its alpha of 0; its
    // neighbour gets the new alpha and keeps its colour.
    FillAlphaRect(a.get(), TRect{0, 0, 3, 1}, 0xEE, true);
    EXPECT_EQ(px(*a, 0, 0), 0xEE123456u);
    EXPECT_EQ(px(*a, 1, 0), 0x00FF00FFu) << "key pixels kept with the key flag";
}

// Rectangles from skin geometry may reach past any side of the bitmap: only the pixels inside
// change. A bitmap of 24 bits a pixel is left as it is by the 32-bit fills.
TEST(AlphaFillsTest, FillsClipBothAxesAndLeaveOtherFormatsAlone) {
    auto a = bmptest::solid(3, 2, 0x00123456u);
    FillAlphaRect(a.get(), TRect{-2, -2, 100, 1}, 0xEE);
    EXPECT_EQ(px(*a, 0, 0), 0xEE123456u);
    EXPECT_EQ(px(*a, 2, 0), 0xEE123456u);
    EXPECT_EQ(px(*a, 0, 1), 0x00123456u);
    // Only the corner pixel (2, 1) lies in both the rectangle and the 3 x 2 bitmap.
    FillAlphaRect(a.get(), TRect{2, 1, 5000, 5000}, 0x11);
    EXPECT_EQ(px(*a, 2, 1), 0x11123456u);
    EXPECT_EQ(px(*a, 1, 1), 0x00123456u);
    UpdateAlpha(a.get(), TRect{-7, -7, 9, 1});
    // For the first channel 18 * 238 = 4284, and 4284 >> 8 = 16 (0x10). The others give 48 (0x30)
    // and 79 (0x4F).
    EXPECT_EQ(px(*a, 0, 0), 0xEE10304Fu) << "0x12, 0x34, 0x56 times 0xEE >> 8";
    EXPECT_EQ(px(*a, 0, 1), 0x00123456u);

    TBitmap b24(5, 3);
    b24.SetPixelFormat(pf24bit);
    // Five pixels of three bytes make 15 bytes a row. The loop stops there because the rest of a
    // scan line is padding.
    for (int y = 0; y < 3; ++y) std::fill_n(static_cast<std::uint8_t*>(b24.ScanLine(y)), 15, std::uint8_t{0x5A});
    const TRect whole{0, 0, 5, 3};
    FillAlphaRect(&b24, whole, 0xEE);
    FillRect32(&b24, whole, 0x00112233, 0x80);
    BlendFillRect32(&b24, whole, 0x00112233, 0x80, 50);
    // This fill takes inclusive edges, so 4 and 2 name the last column and row and the rectangle
    // is the whole bitmap, as in the calls above.
    BlendColorRect(&b24, TRect{0, 0, 4, 2}, 50, 0x00112233);
    UpdateAlpha(&b24);
    SetAPixel(&b24, 4, 2, 0xFFFFFFFFu);
    EXPECT_EQ(GetAPixel(&b24, 4, 2), 0u);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 15; ++i) EXPECT_EQ(static_cast<const std::uint8_t*>(b24.ScanLine(y))[i], 0x5A) << y << "," << i;
}

TEST(AlphaFillsTest, MaskBelowBecomesAlpha) {
    auto bitmap = bmptest::solid(2, 1, 0xFF102030u);
    // The mask is twice as high as the bitmap, and its lower half holds the transparency. That is
    // why the values go into row 1 while the bitmap has only row 0.
    auto mask = bmptest::solid(2, 2, 0);
    px(*mask, 0, 1) = 0xFF00C800u;  // red 0: opaque
    px(*mask, 1, 1) = 0xFFC80000u;  // red 200
    ConvertMaskToAlpha(bitmap.get(), mask.get(), TRect{0, 0, 2, 1}, TRect{0, 0, 2, 2});
    EXPECT_EQ(px(*bitmap, 0, 0), 0xFF102030u);
    // Alpha is 255 less the mask's red: 255 - 200 = 55 (0x37). The colour channels are not
    // multiplied by it.
    EXPECT_EQ(px(*bitmap, 1, 0), 0x37102030u);
    ConvertMaskToAlpha(bitmap.get(), mask.get(), TRect{0, 0, 1, 1}, TRect{0, 0, 2, 2});
    EXPECT_EQ(px(*bitmap, 1, 0), 0x37102030u) << "R1 of another size does nothing";
    // Rectangles of the right sizes that do not lie inside their bitmaps do nothing either.
    ConvertMaskToAlpha(bitmap.get(), mask.get(), TRect{1, 0, 3, 1}, TRect{0, 0, 2, 2});
    ConvertMaskToAlpha(bitmap.get(), mask.get(), TRect{0, 0, 2, 1}, TRect{1, -1, 3, 1});
    EXPECT_EQ(px(*bitmap, 0, 0), 0xFF102030u);
    EXPECT_EQ(px(*bitmap, 1, 0), 0x37102030u);
}

TEST(DisabledLookTest, GraysFirstThenBlendsHalfwayTowardThePlainColour) {
    auto b = bmptest::solid(1, 1, 0xFF1E3C5Au);  // red 30, green 60, blue 90
    // A copy is changed, so the shared EmptyCI keeps its value. Black is the colour the blend
    // moves toward.
    TCacheInfo ci = EmptyCI;
    ci.PlainColor = 0;
    BmpDisabledKind(b.get(), dkGrayed | dkBlended, nullptr, ci, TPoint{0, 0});
    // The gray is the plain average (30 + 60 + 90) / 3 = 60, and halfway from there to black is 30
    // (0x1E).
    EXPECT_EQ(px(*b, 0, 0), 0xFF1E1E1Eu);
}

TEST(PaintItem32Test, PlainSectionIsFilledAndPremultiplied) {
    testskin::TestSkin skin;
    auto b = bmptest::solid(8, 6, 0);
    PaintItem32(testskin::ButtonSection, true, 0, TRect{0, 0, 8, 6}, TPoint{}, b.get(), skin.manager.get());
    // The shift by 8 divides by 256 and not by 255, so even an opaque pixel loses one step: 0x99
    // becomes 0x98.
    EXPECT_EQ(px(*b, 4, 3), 0xFF986532u) << "0x996633 at alpha 255, each channel * 255 >> 8";
    auto hot = bmptest::solid(8, 6, 0);
    PaintItem32(testskin::ButtonSection, true, 5, TRect{0, 0, 8, 6}, TPoint{}, hot.get(), skin.manager.get());
    EXPECT_EQ(px(*hot, 0, 0) & 0xFFFFFFu, 0x4387CBu) << "a state past the count paints the hot colour";
}

TEST(PaintItem32Test, TransparentSectionsPaintOnlyAWholeBitmap) {
    testskin::TestSkin skin;
    skin.section(testskin::ButtonSection).Props[0].Transparency = 100;
    auto b = bmptest::solid(8, 6, 0x80102030u);
    // A fully transparent section leaves the bitmap alone when the rectangle covers just a part of
    // it. The second call covers all of it and clears the pixels to 0.
    PaintItemBG32(testskin::ButtonSection, 0, TRect{1, 1, 5, 5}, TPoint{}, b.get(), skin.manager.get(), 0, 0, 0xFF00FF);
    EXPECT_EQ(px(*b, 2, 2), 0x80102030u);
    PaintItemBG32(testskin::ButtonSection, 0, TRect{0, 0, 8, 6}, TPoint{}, b.get(), skin.manager.get(), 0, 0, 0xFF00FF);
    EXPECT_EQ(px(*b, 2, 2), 0u);
}

TEST(PaintItem32Test, HalfTransparentSectionOverTransparentBlackGetsHalfAlpha) {
    testskin::TestSkin skin;
    skin.section(testskin::ButtonSection).Props[0].Transparency = 50;
    auto b = bmptest::solid(4, 4, 0);
    PaintItemBG32(testskin::ButtonSection, 0, TRect{0, 0, 4, 4}, TPoint{}, b.get(), skin.manager.get(), 0, 0, 0xFF00FF);
    // Half transparency gives alpha 127 (0x7F). The colour stays at its full 0x996633, so this
    // background painter, unlike PaintItem32, does not premultiply.
    EXPECT_EQ(px(*b, 3, 3), 0x7F996633u);
}

TEST(PaintItem32Test, MaskedBorderIsDrawnOverTheBackground) {
    testskin::TestSkin skin;
    auto b = bmptest::solid(20, 20, 0);
    // Each shift takes one step from the frame value: 9 * 255 >> 8 = 8, then 8 * 255 >> 8 = 7,
    // which is the 0x07 expected below.
    PaintItem32(testskin::PanelSection, true, 0, TRect{0, 0, 20, 20}, TPoint{}, b.get(), skin.manager.get());
    // The corner's opaque mask shows the picture: frame pixel 0x0909, times 255 >> 8 twice.
    EXPECT_EQ(px(*b, 19, 19), 0xFF000707u);
    EXPECT_EQ(px(*b, 10, 10) >> 24, 0xFFu);
}

// Fixture for the text tests. WriteText32 takes no manager argument, so the skin member has to be
// alive during the calls even where a test does not mention it. The target starts with alpha 0,
// which sets untouched pixels apart from opaque text.
class WriteText32Test : public ::testing::Test {
protected:
    void SetUp() override {
        target->Canvas()->Font()->SetName("QuaymorTestFixed");
        // A negative height is the character height in pixels. The pixel positions in the tests
        // depend on this font and size, so changing either one moves the strokes away from the
        // checked points.
        target->Canvas()->Font()->SetHeight(-16);
    }
    testskin::TestSkin skin;
    std::unique_ptr<TBitmap> target = bmptest::solid(40, 20, 0x00101010u);
};

TEST_F(WriteText32Test, TextPixelsTakeTheStateFontColourOpaque) {
    WriteText32(target.get(), "A", true, TRect{0, 0, 40, 20}, DT_SINGLELINE, testskin::ButtonSection, false);
    EXPECT_EQ(px(*target, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(px(*target, 6, 11), 0xFFFF0000u);
    EXPECT_EQ(px(*target, 0, 0), 0x00101010u);
    EXPECT_EQ(px(*target, 7, 1), 0x00101010u);
    // The last argument selects the hot state's font colour. The text is drawn over the first one,
    // so the same stroke pixel changes from red to green.
    WriteText32(target.get(), "A", true, TRect{0, 0, 40, 20}, DT_SINGLELINE, testskin::ButtonSection, true);
    EXPECT_EQ(px(*target, 1, 1), 0xFF00FF00u) << "hot state";
}

TEST_F(WriteText32Test, ContoursAreDrawnOnlyWhenEnabled) {
    // Changes the section in this test's own skin. The value has blue in its high colour byte, so
    // it reads as 0xFF0000FF in the bitmap.
    skin.section(testskin::ButtonSection).Props[0].TCRight = 0x00FF0000;
    WriteText32(target.get(), "A", false, TRect{0, 0, 40, 20}, DT_SINGLELINE, testskin::ButtonSection, false);
    EXPECT_EQ(px(*target, 7, 1), 0x00101010u);
    // The third argument switches contours on. Pixel (7, 1) is background next to the glyph, so
    // only the contour can colour it.
    WriteText32(target.get(), "A", true, TRect{0, 0, 40, 20}, DT_SINGLELINE, testskin::ButtonSection, false);
    EXPECT_EQ(px(*target, 7, 1), 0xFF0000FFu) << "the right contour one pixel right";
    EXPECT_EQ(px(*target, 1, 1), 0xFFFF0000u) << "the text over its contour";
}

TEST_F(WriteText32Test, EmptyTextDrawsNothingAndAnUnknownSectionUsesTheCanvasFont) {
    WriteText32(target.get(), "", true, TRect{0, 0, 40, 20}, DT_SINGLELINE, testskin::ButtonSection, false);
    EXPECT_EQ(px(*target, 1, 1), 0x00101010u);
    target->Canvas()->Font()->SetColor(0x00FF0000);
    // Section 99 is not in the skin, so the blue set on the canvas font just before is used in
    // place of a section's colour.
    WriteText32(target.get(), "A", true, TRect{0, 0, 40, 20}, DT_SINGLELINE, 99, false);
    EXPECT_EQ(px(*target, 1, 1), 0xFF0000FFu);
}

// A painter given a missing manager, section, image or bitmap, or a rectangle outside its bitmap,
// draws nothing and reports nothing.
TEST(MissingPartsTest, PaintersDrawNothing) {
    auto b = bmptest::solid(10, 10, 0x12345678u);
    // Compares all pixels with the start value, so one check can stand behind a whole group of
    // calls.
    auto unchanged = [&] {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (px(*b, x, y) != 0x12345678u) return false;
        return true;
    };
    // With a default manager present, the null managers passed below would not prove that painting
    // works without one. So no TestSkin may be alive at this point.
    ASSERT_EQ(DefaultManager, nullptr);
    PaintItem32(1, true, 0, TRect{0, 0, 10, 10}, TPoint{}, b.get(), nullptr);
    PaintItemBG32(1, 0, TRect{0, 0, 10, 10}, TPoint{}, b.get(), nullptr, 0, 0, 0xFF00FF);
    // The mask gets a source rectangle and borders that fit it, but no picture and no manager, so
    // its geometry is not the reason that nothing is drawn.
    TvMaskData orphan;
    orphan.SrcRect = TRect{0, 0, 9, 9};
    orphan.LeftBorder = orphan.TopBorder = orphan.RightBorder = orphan.BottomBorder = 3;
    DrawSkinRect(b.get(), TRect{0, 0, 10, 10}, true, EmptyCI, orphan, 0, true);
    DrawSkinRect32(b.get(), TRect{0, 0, 10, 10}, true, EmptyCI, orphan, 0);
    DrawSmallSkinRect(b.get(), TRect{0, 0, 10, 10}, true, EmptyCI, orphan, 0);
    DrawSkinGlyph(b.get(), TPoint{0, 0}, 0, 1, orphan, EmptyCI);
    CopyMasterRect(TRect{0, 0, 3, 3}, TRect{0, 0, 3, 3}, b.get(), EmptyCI, orphan);
    EXPECT_TRUE(unchanged());

    // Created only now, so that the calls above run without any manager and those below meet a
    // single bad argument each.
    testskin::TestSkin skin;
    PaintItem32(42, true, 0, TRect{0, 0, 10, 10}, TPoint{}, b.get(), skin.manager.get());
    // One column too far to the right, and in the next call one too far to the left. Unlike the
    // fills, which clip, PaintItem32 then paints nothing at all, not even the part inside.
    PaintItem32(testskin::ButtonSection, true, 0, TRect{1, 0, 11, 10}, TPoint{}, b.get(), skin.manager.get());
    PaintItem32(testskin::ButtonSection, true, 0, TRect{-1, 0, 5, 5}, TPoint{}, b.get(), skin.manager.get());
    PaintItem32(testskin::ButtonSection, true, 0, TRect{0, 0, 10, 10}, TPoint{}, nullptr, skin.manager.get());
    DrawSkinRect(b.get(), TRect{0, 0, 1, 10}, true, EmptyCI, skin.image(testskin::PlainBorder), 0, true);
    DrawSkinRect(nullptr, TRect{0, 0, 10, 10}, true, EmptyCI, skin.image(testskin::PlainBorder), 0, true);
    WriteText32(nullptr, "A", true, TRect{0, 0, 10, 10}, 0, 1, false);
    WriteText32(b.get(), "A", true, TRect{0, 0, 0, 10}, 0, 1, false);
    FillTransPixels32(b.get(), b.get(), TRect{0, 0, 10, 10}, TPoint{}, 77, skin.manager.get(), 13);
    // For a section that does not exist the result is a null region, which callers have to expect.
    EXPECT_EQ(GetRgnForMask(77, 10, 10, skin.manager.get()), nullptr);
    EXPECT_TRUE(unchanged());
}

}  // namespace
