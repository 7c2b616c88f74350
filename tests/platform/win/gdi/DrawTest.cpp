/*
 * Checks lines, pens, filled shapes, brushes and raster rules by drawing on small canvases that
 * start out white and comparing the result pixel by pixel. Most tests call mask, which prints a
 * '#' for each pixel equal to a given value, so the expected picture can be read in the source;
 * count and at cover totals and single points. XOR drawing is used where a pixel touched twice
 * must become visible. Custom pens and brushes are swapped for stock objects before they are
 * deleted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/Gdi.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

// Both constants have alpha 0, the value that pens and brushes write; the untouched canvas is
// 0x00FFFFFF.
constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::uint32_t kRed = 0x00FF0000;

TEST(GdiLines, LineToDoesNotDrawTheEndPixel) {
    Canvas32 c(6, 4);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 4, 0);
    MoveToEx(c.dc(), 0, 1, nullptr);
    LineTo(c.dc(), 3, 3);
    // The sloped line from (0,1) to (3,3) passes y = 1.67 at x = 1 and y = 2.33 at x = 2, both
    // rounded to row 2. Its end (3,3) stays white.
    EXPECT_EQ(c.mask(kBlack),
              "####..\n"
              "#.....\n"
              ".##...\n"
              "......\n");
    // The current position moves to the end point even though that pixel is not drawn, so a
    // following LineTo starts there and fills it.
    POINT pos;
    GetCurrentPositionEx(c.dc(), &pos);
    EXPECT_EQ(pos, POINT(3, 3));
    Canvas32 back(6, 1);
    MoveToEx(back.dc(), 4, 0, nullptr);
    LineTo(back.dc(), 0, 0);  // drawn from 4 down to 1
    EXPECT_EQ(back.mask(kBlack), ".####.\n");
}

TEST(GdiLines, ClosedPolylineUnderXorDrawsEveryPixelOnce) {
    Canvas32 c(5, 5);
    SetROP2(c.dc(), R2_XORPEN);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(c.dc(), white);
    // Each side leaves out its end pixel, which the next side draws as its start. Were a corner
    // drawn twice, the second XOR would turn it white again and leave a gap in the mask.
    const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    Polyline(c.dc(), square, 5);
    EXPECT_EQ(c.mask(kBlack),
              "#####\n"
              "#...#\n"
              "#...#\n"
              "#...#\n"
              "#####\n");
    Polyline(c.dc(), square, 5);  // a second XOR removes it
    EXPECT_EQ(c.count(0x00FFFFFF), 25);
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(white);
}

TEST(GdiLines, Rop2ModesNotAndXor) {
    Canvas32 c(3, 1);
    c.at(0, 0) = 0x00102030;
    c.at(1, 0) = 0x00102030;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0, 0));
    SelectObject(c.dc(), pen);
    // R2_NOT ignores the pen and inverts the colour channels only: 0x102030 becomes 0xEFDFCF while
    // alpha stays 0.
    SetROP2(c.dc(), R2_NOT);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 1, 0);
    // This line goes on from (1,0), where the last one ended. Only red changes: 0x10 ^ 0xFF =
    // 0xEF.
    SetROP2(c.dc(), R2_XORPEN);
    LineTo(c.dc(), 2, 0);
    EXPECT_EQ(c.at(0, 0), 0x00EFDFCFu);
    EXPECT_EQ(c.at(1, 0), 0x00EF2030u);
    EXPECT_EQ(c.at(2, 0), 0x00FFFFFFu);
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiPens, DashAndDotPatternsWithOpaqueAndTransparentGaps) {
    Canvas32 c(12, 2);
    HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    SelectObject(c.dc(), dot);
    SetBkColor(c.dc(), RGB(0, 0, 0));
    // The gaps of a styled pen depend on the background mode: transparent leaves row 0 white
    // between the dots, while opaque paints the gaps of row 1 in the background colour. Dots and
    // gaps are three pixels each.
    SetBkMode(c.dc(), TRANSPARENT);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 12, 0);
    SetBkMode(c.dc(), OPAQUE);
    MoveToEx(c.dc(), 0, 1, nullptr);
    LineTo(c.dc(), 12, 1);
    EXPECT_EQ(c.mask(kRed),
              "###...###...\n"
              "###...###...\n");
    EXPECT_EQ(c.mask(kBlack),
              "............\n"
              "...###...###\n");
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(GdiPens, NullPenDrawsNothingAndWidePensStampSquares) {
    Canvas32 c(7, 5);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 6, 0);
    EXPECT_EQ(c.count(kBlack), 0);
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    SelectObject(c.dc(), wide);
    // A 3 x 3 square is stamped at x = 1 to 4, the end again left out. That covers columns 0 to 5
    // and rows 1 to 3.
    MoveToEx(c.dc(), 1, 2, nullptr);
    LineTo(c.dc(), 5, 2);
    EXPECT_EQ(c.mask(kBlack),
              ".......\n"
              "######.\n"
              "######.\n"
              "######.\n"
              ".......\n");
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

// Holds a canvas with a red brush and the default black pen, so outline and fill can be told apart
// by colour.
class ShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        red = CreateSolidBrush(RGB(255, 0, 0));
        SelectObject(c.dc(), red);
    }
    void TearDown() override {
        // The brush has to leave the DC before it is deleted. Tests that select it into a canvas
        // of their own undo that themselves.
        SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
        DeleteObject(red);
    }
    Canvas32 c{8, 6};
    HBRUSH red = nullptr;
};

TEST_F(ShapeTest, RectangleOutlinesInsideTheHalfOpenBox) {
    Rectangle(c.dc(), 1, 1, 6, 5);
    EXPECT_EQ(c.mask(kBlack),
              "........\n"
              ".#####..\n"
              ".#...#..\n"
              ".#...#..\n"
              ".#####..\n"
              "........\n");
    // The box covers columns 1 to 5 and rows 1 to 4, so inside the outline 3 x 2 pixels are left
    // for the brush.
    EXPECT_EQ(c.count(kRed), 6);
}

TEST_F(ShapeTest, NullPenRectangleShrinksByOneOnRightAndBottom) {
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    Rectangle(c.dc(), 1, 1, 6, 5);
    EXPECT_EQ(c.mask(kRed),
              "........\n"
              ".####...\n"
              ".####...\n"
              ".####...\n"
              "........\n"
              "........\n");
}

TEST_F(ShapeTest, EllipseIsSymmetricAndStaysInItsBox) {
    Canvas32 e(12, 12);
    SelectObject(e.dc(), red);
    // The box covers pixels 1 to 10 on both axes, which is why 11 - x and 11 - y mirror it onto
    // itself.
    Ellipse(e.dc(), 1, 1, 11, 11);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const std::uint32_t p = e.at(x, y);
            EXPECT_EQ(p, e.at(11 - x, y)) << x << "," << y;
            EXPECT_EQ(p, e.at(x, 11 - y)) << x << "," << y;
            if (x == 0 || y == 0 || x == 11 || y == 11) {
                EXPECT_EQ(p, 0x00FFFFFFu);
            }
        }
    EXPECT_EQ(e.at(6, 6), kRed);
    EXPECT_EQ(e.at(1, 6), kBlack);
    EXPECT_EQ(e.at(1, 1), 0x00FFFFFFu);
    SelectObject(e.dc(), GetStockObject(WHITE_BRUSH));
}

TEST_F(ShapeTest, PieCoversTheCounterClockwiseWedge) {
    Canvas32 p(20, 20);
    SelectObject(p.dc(), GetStockObject(NULL_PEN));
    SelectObject(p.dc(), red);
    Pie(p.dc(), 0, 0, 20, 20, 20, 10, 10, 0);  // from three o'clock to twelve: the upper right quarter
    // One sample in each quarter: only the upper right may be filled. A clockwise sweep would fill
    // the other three instead.
    EXPECT_EQ(p.at(14, 5), kRed);
    EXPECT_EQ(p.at(5, 5), 0x00FFFFFFu);
    EXPECT_EQ(p.at(14, 14), 0x00FFFFFFu);
    EXPECT_EQ(p.at(5, 14), 0x00FFFFFFu);
    SelectObject(p.dc(), GetStockObject(WHITE_BRUSH));
}

TEST_F(ShapeTest, RoundRectCutsItsCorners) {
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    // Without a pen the box shrinks by one on the right and bottom, so 9 x 7 is what fills the 8 x
    // 6 canvas.
    RoundRect(c.dc(), 0, 0, 9, 7, 4, 4);
    EXPECT_EQ(c.at(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(c.at(4, 0), kRed);
    EXPECT_EQ(c.at(0, 3), kRed);
}

TEST(GdiBrushes, PatternBrushFromAMonochromeBitmapUsesTextAndBackgroundColours) {
    const std::uint8_t bits[] = {0b10000000, 0, 0b01000000, 0};  // 2 x 2 checker
    HBITMAP pattern = CreateBitmap(2, 2, 1, 1, bits);
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);  // the brush keeps its own copy
    Canvas32 c(4, 2);
    SetTextColor(c.dc(), RGB(255, 0, 0));
    SetBkColor(c.dc(), RGB(0, 0, 255));
    RECT r{0, 0, 4, 2};
    FillRect(c.dc(), &r, brush);
    // Set bits take the background colour, blue, and clear bits the text colour, as in a
    // monochrome blit.
    EXPECT_EQ(c.mask(0x000000FF),
              "#.#.\n"
              ".#.#\n");
    // Moving the brush origin by one shifts the pattern by one column. The fill colours are
    // unaffected.
    SetBrushOrgEx(c.dc(), 1, 0, nullptr);
    FillRect(c.dc(), &r, brush);
    EXPECT_EQ(c.mask(0x000000FF),
              ".#.#\n"
              "#.#.\n");
    DeleteObject(brush);
}

TEST(GdiRects, FrameInvertAndFocusRectangles) {
    Canvas32 c(6, 4);
    RECT r{0, 0, 6, 4};
    FrameRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.mask(kBlack),
              "######\n"
              "#....#\n"
              "#....#\n"
              "######\n");
    c.fill(0x80FFFFFF);
    RECT inner{1, 1, 3, 2};
    InvertRect(c.dc(), &inner);
    EXPECT_EQ(c.at(1, 1), 0x80000000u);  // colour inverted, alpha kept
    c.fill(0x00FFFFFF);
    DrawFocusRect(c.dc(), &r);
    // The dots sit on the border pixels where x + y is even, all the way round. They are drawn by
    // XOR, so the second call below erases them.
    EXPECT_EQ(c.mask(kBlack),
              "#.#.#.\n"
              ".....#\n"
              "#.....\n"
              ".#.#.#\n");
    DrawFocusRect(c.dc(), &r);
    EXPECT_EQ(c.count(0x00FFFFFF), 24);
}

}  // namespace

namespace {

TEST(GdiRasterRules, TrianglesSharingAnEdgeCoverEachPixelOnce) {
    Canvas32 c(13, 9);
    c.fill(0);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    // The canvas is black and the brush white, so XOR turns a pixel white if it is covered once
    // and leaves it black if it is covered twice or not at all. The full count rules out both gaps
    // and overlaps along the shared edge.
    SetROP2(c.dc(), R2_XORPEN);
    const POINT upper[] = {{0, 0}, {13, 0}, {0, 9}};
    const POINT lower[] = {{13, 0}, {13, 9}, {0, 9}};
    Polygon(c.dc(), upper, 3);
    Polygon(c.dc(), lower, 3);
    EXPECT_EQ(c.count(0x00FFFFFF), 13 * 9);  // a pixel painted twice would be black again
}

TEST(GdiRasterRules, ChordArcHatchAndPatBlt) {
    Canvas32 c(20, 20);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    Chord(c.dc(), 0, 0, 20, 20, 20, 10, 0, 10);  // the upper half
    EXPECT_EQ(c.at(10, 5), 0u);
    EXPECT_EQ(c.at(10, 15), 0x00FFFFFFu);
    Canvas32 a(20, 20);
    // The same end points as the chord, but Arc draws only the curve, so the centre stays white.
    Arc(a.dc(), 0, 0, 20, 20, 20, 10, 0, 10);
    EXPECT_EQ(a.at(10, 0), 0u);
    EXPECT_EQ(a.at(10, 19), 0x00FFFFFFu);
    EXPECT_EQ(a.at(10, 10), 0x00FFFFFFu);
    Canvas32 h(8, 8);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    SetBkColor(h.dc(), RGB(0, 0, 255));
    RECT r{0, 0, 8, 8};
    FillRect(h.dc(), &r, hatch);
    // In an 8 x 8 cell the cross hatch has one row and one column: 8 + 8 - 1 = 15 red pixels, and
    // 64 - 15 = 49 in the background colour.
    EXPECT_EQ(h.count(0x00FF0000), 15);
    EXPECT_EQ(h.count(0x000000FF), 49);
    DeleteObject(hatch);
    EXPECT_FALSE(PatBlt(h.dc(), 0, 0, 1, 1, SRCCOPY));  // a source is needed
    EXPECT_TRUE(PatBlt(h.dc(), 0, 0, 8, 8, BLACKNESS));
    EXPECT_EQ(h.count(0), 64);
}

TEST(GdiRasterRules, MaskBltChoosesForegroundWhereTheMaskIsSet) {
    Canvas32 src(2, 1), dst(2, 1);
    src.fill(0x00FF0000);
    dst.fill(0x000000FF);
    // Only the leftmost pixel is set in the mask, so pixel 0 takes the foreground operation and
    // pixel 1 the background one. The code passed below holds both: the top byte 0xAA keeps the
    // destination, and the rest, 0xCC0020, is SRCCOPY.
    const std::uint8_t bits[] = {0b10000000, 0};
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, bits);
    // Foreground SRCCOPY, background keeps the destination.
    ASSERT_TRUE(MaskBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, mask, 0, 0, 0xAACC0020));
    EXPECT_EQ(dst.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(dst.at(1, 0), 0x000000FFu);
    DeleteObject(mask);
}

}  // namespace
