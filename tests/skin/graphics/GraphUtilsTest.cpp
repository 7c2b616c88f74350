// Work bitmaps, fills, frames, colour arithmetic, tiling and nine-part templates.

#include <gtest/gtest.h>

#include <memory>

#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/BitmapTestSupport.h"

using namespace bmptest;

TEST(WorkBitmaps, BothCreatorsMakeThirtyTwoBitBitmaps) {
    std::unique_ptr<TBitmap> b(CreateBmp24(5, 7));
    EXPECT_EQ(b->Width(), 5);
    EXPECT_EQ(b->Height(), 7);
    EXPECT_EQ(b->PixelFormat(), pf32bit);
    std::unique_ptr<TBitmap> like(CreateBmpLike(b.get()));
    EXPECT_EQ(like->Width(), 5);
    EXPECT_EQ(like->PixelFormat(), pf32bit);
}

// A side beyond what the system makes (a very long text measured into one bitmap) throws;
// the sanitizer's leak check shows the half-made bitmap is freed.
TEST(WorkBitmaps, SizeTheSystemRefusesThrowsAndLeavesNothingBehind) {
    EXPECT_THROW(delete CreateBmp32(40000, 8), EOutOfMemory);
    EXPECT_THROW(delete CreateBmp32(8, 40000), EOutOfMemory);
}

TEST(WorkBitmaps, AlphaBitmapTakesItsAlphaFromTheMaskBelow) {
    auto source = solid(3, 9, 0x00102030);
    for (int x = 0; x < 3; ++x) px(*source, x, 4 + 1) = 0x00640000;  // mask of picture row 1: red 100
    std::unique_ptr<TBitmap> alpha(CreateAlphaBmp(source.get(), TRect(0, 0, 3, 9)));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Height(), 4);  // half of 9
    EXPECT_EQ(px(*alpha, 1, 1), 0x9B102030u);  // 255 - 100 = 0x9B
    EXPECT_EQ(px(*alpha, 1, 0) >> 24, 255u - 0x10u);  // mask row 4 holds the picture colour, red 0x10
    EXPECT_EQ(CreateAlphaBmp(source.get(), TRect(0, 0, 3, 1)), nullptr);
}

TEST(Fills, FillDcAndBorderPaintTheirBands) {
    auto b = solid(20, 20, 0);
    HDC dc = b->Canvas()->Handle();
    FillDC(dc, TRect(1, 1, 3, 3), 0x0000FF);
    EXPECT_EQ(rgb(px(*b, 2, 2)), 0xFF0000u);  // red as a pixel
    EXPECT_EQ(rgb(px(*b, 3, 3)), 0u);
    FillDCBorder(dc, TRect(5, 5, 15, 15), 1, 2, 3, 4, 0x00FF00);
    EXPECT_EQ(rgb(px(*b, 10, 6)), 0x00FF00u);   // top band, 2 high
    EXPECT_EQ(rgb(px(*b, 10, 7)), 0u);
    EXPECT_EQ(rgb(px(*b, 5, 10)), 0x00FF00u);   // left band, 1 wide
    EXPECT_EQ(rgb(px(*b, 6, 10)), 0u);
    EXPECT_EQ(rgb(px(*b, 12, 10)), 0x00FF00u);  // right band, 3 wide
    EXPECT_EQ(rgb(px(*b, 11, 10)), 0u);
    EXPECT_EQ(rgb(px(*b, 8, 11)), 0x00FF00u);   // bottom band, 4 high
    EXPECT_EQ(rgb(px(*b, 8, 10)), 0u);
}

TEST(Fills, BitBltBorderCopiesFourBandsFromTheSourceOffset) {
    auto source = positions(120, 60);
    auto target = solid(100, 50, 0xFFFFFFFF);
    BitBltBorder(target->Canvas()->Handle(), 0, 0, 100, 50, source->Canvas()->Handle(), 5, 4, 3);
    auto fromSource = [&](int x, int y) { return px(*source, x + 5, y + 4); };
    EXPECT_EQ(px(*target, 1, 25), fromSource(1, 25));   // left band
    EXPECT_EQ(px(*target, 50, 2), fromSource(50, 2));   // top band
    EXPECT_EQ(px(*target, 98, 25), fromSource(98, 25)); // right band
    EXPECT_EQ(px(*target, 50, 48), fromSource(50, 48)); // bottom band
    EXPECT_EQ(px(*target, 50, 25), 0xFFFFFFFFu);         // the inside is left alone
}

TEST(Fills, DrawRectangleOnDcShrinksTheRectanglePerRing) {
    auto b = solid(10, 10, 0);
    TRect r(0, 0, 10, 10);
    int n = 2;
    DrawRectangleOnDC(b->Canvas()->Handle(), r, 0x0000FF, 0xFF0000, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(r, TRect(2, 2, 8, 8));
    EXPECT_EQ(rgb(px(*b, 0, 5)), 0xFF0000u);  // first colour on the left
    EXPECT_EQ(rgb(px(*b, 9, 5)), 0x0000FFu);  // second colour on the right
    EXPECT_EQ(rgb(px(*b, 1, 5)), 0xFF0000u);  // second ring
    EXPECT_EQ(rgb(px(*b, 2, 5)), 0u);
}

TEST(ColourArithmetic, MixChangeAndAverage) {
    EXPECT_EQ(MixColors(0x0000FF, 0xFF0000, 0.5), 0x800080);  // 127.5 rounds to 128
    EXPECT_EQ(MixColors(0x123456, 0x654321, 1), 0x123456);
    EXPECT_EQ(MixColors(0x123456, 0x654321, 0), 0x654321);
    EXPECT_EQ(MixColors(static_cast<TColor>(0xFF000005), 0x00FFFFFF, 1), static_cast<TColor>(0xFF000005));
    EXPECT_EQ(ChangeColor(0x000000, 0xFFFFFF, 0.5), 0x808080);
    EXPECT_EQ(ChangeColor(0x000000, 0xFFFFFF, 2), 0xFFFFFF);  // 510 is limited to 255
    EXPECT_EQ(AverageColor(TColor(0), TColor(0xFFFFFF)), 0x808080);
    EXPECT_EQ(AverageColor(TvColor(0xFF000000), TvColor(0x00FFFFFF)), 0x00808080u);
}

namespace {

// A 10 x 8 tile of one colour inside a bitmap of another, at (5, 5).
struct Texture {
    std::unique_ptr<TBitmap> bitmap = solid(20, 20, 0xFF111111);
    TvMaskData entry;
    Texture() {
        for (int y = 5; y < 13; ++y)
            for (int x = 5; x < 15; ++x) px(*bitmap, x, y) = 0xFF00AA00;
        entry.ImageBitmap = bitmap.get();
        entry.SrcRect = TRect(5, 5, 15, 13);
    }
};

}  // namespace

TEST(Tiling, TiledFillsTheClosingRowDisTiledLeavesIt) {
    Texture texture;
    auto tiled = solid(30, 16, 0);
    TRect r(0, 0, 30, 16);
    TileBitmap(tiled->Canvas(), r, nullptr, texture.entry, fmTiled);
    EXPECT_EQ(r, vnEmptyTileRect);
    EXPECT_EQ(rgb(px(*tiled, 25, 12)), 0x00AA00u);

    auto whole = solid(30, 16, 0);
    r = TRect(0, 0, 30, 16);
    TileBitmap(whole->Canvas(), r, nullptr, texture.entry, fmDisTiled);
    EXPECT_EQ(r, vnEmptyTileRect);
    EXPECT_EQ(rgb(px(*whole, 5, 4)), 0x00AA00u);
    EXPECT_EQ(rgb(px(*whole, 5, 12)), 0u);  // a row ending on the bottom edge is not drawn
}

// A texture of a skin whose rectangle has no width or no height tiles nothing, and returns.
TEST(Tiling, ATextureWithoutAreaTilesNothing) {
    Texture texture;
    for (const TRect source : {TRect(5, 5, 15, 5), TRect(5, 5, 5, 13)}) {
        texture.entry.SrcRect = source;
        for (const TvnFillMode mode : {fmTiled, fmDisTiled, fmTiledHorz, fmTiledVert}) {
            auto b = solid(30, 16, 0);
            TRect r(0, 0, 30, 16);
            TileBitmap(b->Canvas(), r, nullptr, texture.entry, mode);
            EXPECT_EQ(px(*b, 3, 3), 0u) << int(mode);
        }
    }
}

TEST(Tiling, EdgeModesReturnTheRestToFill) {
    Texture texture;
    auto b = solid(120, 60, 0);
    struct Case {
        TvnFillMode mode;
        TRect rest;
    };
    const Case cases[] = {{fmTiledHorz, TRect(0, 8, 100, 50)},   {fmTiledVert, TRect(10, 0, 100, 50)},
                          {fmStretchHorz, TRect(0, 8, 100, 50)}, {fmStretchVert, TRect(10, 0, 100, 50)},
                          {fmTileHorBtm, TRect(0, 0, 100, 42)},  {fmTileVertRight, TRect(0, 0, 90, 50)},
                          {fmStretched, vnEmptyTileRect}};
    for (const Case& c : cases) {
        TRect r(0, 0, 100, 50);
        TileBitmap(b->Canvas(), r, nullptr, texture.entry, c.mode);
        EXPECT_EQ(r, c.rest) << int(c.mode);
    }
}

TEST(Tiling, TextureComesFromTheManagersMasterBitmapOrNowhere) {
    TvSkinManager manager(nullptr);
    Texture texture;
    manager.MasterBitmap()->Assign(texture.bitmap.get());
    TvMaskData entry = texture.entry;
    entry.ImageBitmap = nullptr;
    entry.OwnerManager = &manager;
    auto b = solid(20, 20, 0);
    TRect r(0, 0, 20, 20);
    TileBitmap(b->Canvas(), r, nullptr, entry, fmTiled);
    EXPECT_EQ(rgb(px(*b, 12, 9)), 0x00AA00u);

    entry.OwnerManager = nullptr;
    r = TRect(0, 0, 20, 20);
    TileBitmap(b->Canvas(), r, nullptr, entry, fmTiled);
    EXPECT_EQ(r, TRect(0, 0, 20, 20));
}

TEST(Tiling, PlainTilingRepeatsTheGraphicFromItsOrigin) {
    auto tile = positions(3, 3);
    auto b = solid(8, 8, 0);
    TileBitmap(b->Canvas(), TRect(0, 0, 8, 8), tile.get());
    EXPECT_EQ(px(*b, 4, 4), px(*tile, 1, 1));
    EXPECT_EQ(px(*b, 6, 7), px(*tile, 0, 1));
    EXPECT_EQ(px(*b, 7, 2), px(*tile, 1, 2));
}

TEST(Template, CornersCopyEdgesTileAndCentreTiles) {
    auto source = positions(9, 9);
    auto target = solid(15, 15, 0);
    const TRect k(3, 3, 3, 3);
    PaintControlByTemplate(target.get(), source.get(), TRect(0, 0, 15, 15), TRect(0, 0, 9, 9), k, TRect(5, 5, 5, 5),
                           TRect(0, 0, 0, 0), false, true);
    EXPECT_EQ(px(*target, 1, 1), px(*source, 1, 1));
    EXPECT_EQ(px(*target, 13, 13), px(*source, 7, 7));
    EXPECT_EQ(px(*target, 7, 1), px(*source, 4, 1));   // top edge tiled from column 3
    EXPECT_EQ(px(*target, 10, 1), px(*source, 4, 1));  // the closing piece
    EXPECT_EQ(px(*target, 1, 10), px(*source, 1, 4));
    EXPECT_EQ(px(*target, 7, 7), px(*source, 4, 4));
}

TEST(Template, ThinBordersDrawCornersAsAnL) {
    auto source = positions(9, 9);
    auto target = solid(15, 15, 0);
    PaintControlByTemplate(target.get(), source.get(), TRect(0, 0, 15, 15), TRect(0, 0, 9, 9), TRect(3, 3, 3, 3),
                           TRect(1, 1, 1, 1), TRect(1, 1, 1, 1), true, false);
    EXPECT_EQ(px(*target, 2, 0), px(*source, 2, 0));  // top band of the corner
    EXPECT_EQ(px(*target, 0, 2), px(*source, 0, 2));  // left band below it
    EXPECT_EQ(px(*target, 1, 1), 0u);                 // inside the corner box, outside the L
    EXPECT_EQ(px(*target, 7, 7), 0u);                 // no centre
}

TEST(Fills, FocusRectDotsEveryThirdPixelWithItsLeadIn) {
    auto b = solid(8, 8, 0);
    FocusRect(b->Canvas(), TRect(0, 0, 7, 7), 0x0000FF, 0x00FF00);
    EXPECT_EQ(rgb(px(*b, 3, 0)), 0x00FF00u);  // second colour on the dots
    EXPECT_EQ(rgb(px(*b, 2, 0)), 0xFF0000u);  // first colour just before them
    EXPECT_EQ(rgb(px(*b, 5, 6)), 0xFF0000u);
    EXPECT_EQ(rgb(px(*b, 6, 3)), 0x00FF00u);
    EXPECT_EQ(rgb(px(*b, 6, 5)), 0xFF0000u);
    EXPECT_EQ(rgb(px(*b, 1, 0)), 0u);
}
