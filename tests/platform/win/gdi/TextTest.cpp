/*
 * Measures text and reads drawn pixels back to check metrics, alignment, DrawText formatting,
 * tabs, rotation and smoothing. Tests with the box-shaped test face can demand exact numbers,
 * while those with ordinary faces hold mostly to bounds and relations between results. The usual
 * path is to create a font, select it into a canvas DC, measure or draw, then select another font
 * before deleting it. The fixture does this once per test for its own canvas, and tests needing a
 * clean surface select the same font into further canvases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/Gdi.h"
#include "platform/win/LeakChecker.h"
#include "platform/win/Metrics.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

// What an untouched canvas pixel reads as; many tests compare with it without filling first.
constexpr std::uint32_t kWhite = 0x00FFFFFF;
// The default black text colour with a zero top byte, as text drawing leaves it.
constexpr std::uint32_t kText = 0x00000000;

// A negative height gives the character height without internal leading. Angles are in tenths of a
// degree, and the orientation follows the escapement so that the glyphs turn with their line. The
// caller owns the font and deletes it once no DC has it selected.
HFONT makeFont(const char* face, int height, int escapement = 0, BYTE quality = DEFAULT_QUALITY, LONG weight = FW_NORMAL) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfQuality = quality;
    lf.lfWeight = weight;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// The fixed-metric face at height 16: cells of 8 x 16, ascent 12, each glyph a box over columns 1..6
// and rows 1..11 of its cell.
class FixedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = makeFont("QuaymorTestFixed", -16);
        old = SelectObject(c.dc(), font);
        // Keeps the cell backgrounds unpainted, so a count of kText or a changed pixel comes from
        // the glyphs alone.
        SetBkMode(c.dc(), TRANSPARENT);
    }
    void TearDown() override {
        // The font has to leave the DC before it is deleted. The canvas is a member, so its DC is
        // still alive here.
        SelectObject(c.dc(), old);
        DeleteObject(font);
    }
    // Takes the rectangle by value, so nothing DrawText does to it reaches the caller; use calc to
    // get it back. The length -1 means the text ends at its null character.
    int drawText(const char* text, RECT r, UINT format) { return DrawText(c.dc(), text, -1, &r, format); }
    RECT calc(const char* text, RECT r, UINT format) {
        DrawText(c.dc(), text, -1, &r, format | DT_CALCRECT);
        return r;
    }
    Canvas32 c{64, 48};
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(FixedTextTest, MetricsAndExtentsAreExact) {
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAscent, 12);
    EXPECT_EQ(tm.tmDescent, 4);
    // The 16 units asked for fill the whole cell, ascent 12 plus descent 4, leaving none over.
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    SIZE sz;
    ASSERT_TRUE(GetTextExtentPoint32(c.dc(), "abc", 3, &sz));
    // Three cells of 8.
    EXPECT_EQ(sz, SIZE(24, 16));
    int widths[3];
    GetCharWidth(c.dc(), 'a', 'c', widths);
    EXPECT_EQ(widths[2], 8);
    char face[40];
    // Sixteen letters and the terminating null, which is counted too.
    EXPECT_EQ(GetTextFace(c.dc(), sizeof(face), face), 17);
    EXPECT_STREQ(face, "QuaymorTestFixed");
}

TEST_F(FixedTextTest, TextOutPlacesGlyphsByAlignment) {
    // A top byte of 0xFF tells untouched pixels from those written by text, which come out with 0.
    c.fill(0xFFFFFFFF);
    TextOut(c.dc(), 0, 0, "A", 1);
    EXPECT_EQ(c.at(1, 1), kText);  // alpha 0 where text was written
    EXPECT_EQ(c.at(6, 11), kText);
    // These four points lie just outside the box: left, right, above and below.
    EXPECT_EQ(c.at(0, 5), 0xFFFFFFFFu);
    EXPECT_EQ(c.at(7, 5), 0xFFFFFFFFu);
    EXPECT_EQ(c.at(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(c.at(3, 12), 0xFFFFFFFFu);
    struct Case {
        UINT align;
        int x, y;  // reference point giving the same box at the cell (16, 16)
    };
    // The text is 16 wide and 16 high, so its cells always span 16 to 32 both ways. The reference
    // point is then 32 for the right or bottom edge, 24 for the centre and 16 + 12 = 28 for the
    // baseline.
    for (const Case& k : {Case{TA_LEFT | TA_TOP, 16, 16}, Case{TA_LEFT | TA_BASELINE, 16, 28},
                          Case{TA_RIGHT | TA_TOP, 32, 16}, Case{TA_CENTER | TA_BOTTOM, 24, 32}}) {
        Canvas32 d(64, 48);
        SelectObject(d.dc(), font);
        SetBkMode(d.dc(), TRANSPARENT);
        SetTextAlign(d.dc(), k.align);
        TextOut(d.dc(), k.x, k.y, "AB", 2);
        EXPECT_EQ(d.at(17, 17), kText) << k.align;
        EXPECT_EQ(d.at(16, 17), kWhite) << k.align;
        // Last pixel of the second box: its cell starts at column 24, so the box covers columns 25
        // to 30 and rows 17 to 27.
        EXPECT_EQ(d.at(30, 27), kText) << k.align;
        EXPECT_EQ(d.at(31, 27), kWhite) << k.align;
        EXPECT_EQ(d.count(kText), 2 * 6 * 11) << k.align;
        SelectObject(d.dc(), GetStockObject(SYSTEM_FONT));
    }
}

TEST_F(FixedTextTest, OpaqueModeFillsTheCells) {
    SetBkMode(c.dc(), OPAQUE);
    SetBkColor(c.dc(), RGB(0, 0, 255));
    TextOut(c.dc(), 0, 0, "ab", 2);
    // Two cells of 8 x 16 are filled completely, each pixel being either background or text.
    EXPECT_EQ(c.count(0x000000FF) + c.count(kText), 16 * 16);
    EXPECT_EQ(c.at(0, 15), 0x000000FFu);
    RECT r{0, 20, 10, 30};
    // ETO_OPAQUE paints the rectangle and ETO_CLIPPED cuts the text off at its right edge, column
    // 10.
    ExtTextOut(c.dc(), 0, 20, ETO_OPAQUE | ETO_CLIPPED, &r, "abcd", 4, nullptr);
    // Column 8 is the gap left of the second box, so the background shows there.
    EXPECT_EQ(c.at(8, 25), 0x000000FFu);
    EXPECT_EQ(c.at(9, 21), kText);  // clipped: the second glyph's box starts at 9
    EXPECT_EQ(c.at(10, 21), kWhite);
}

TEST_F(FixedTextTest, UpdateCurrentPositionAdvancesAlongTheText) {
    SetTextAlign(c.dc(), TA_UPDATECP);
    MoveToEx(c.dc(), 4, 0, nullptr);
    // With TA_UPDATECP the coordinates given here are ignored; the text starts at the current
    // position (4, 0) and moves it by 3 * 8 to 28.
    TextOut(c.dc(), 0, 0, "abc", 3);
    POINT p;
    GetCurrentPositionEx(c.dc(), &p);
    EXPECT_EQ(p, POINT(28, 0));
    EXPECT_EQ(c.at(5, 1), kText);
}

TEST_F(FixedTextTest, CalcRectOfSingleAndBrokenLines) {
    // Seven characters of 8 make 56, and the height grows from 10 to a full line of 16.
    EXPECT_EQ(calc("abc def", {0, 0, 100, 10}, DT_SINGLELINE), RECT(0, 0, 56, 16));
    // Five characters fit into 40, too few for two words and a blank, so there are three lines of
    // 16.
    EXPECT_EQ(calc("abc def ghi", {0, 0, 40, 10}, DT_WORDBREAK), RECT(0, 0, 24, 48));
    // The pair \r\n is one break, which makes three lines. The widest has four characters: 5 + 32
    // = 37 across and 5 + 48 = 53 down.
    EXPECT_EQ(calc("abc\r\ndefg\nh", {5, 5, 100, 10}, 0), RECT(5, 5, 37, 53));
    EXPECT_EQ(calc("abcdefgh ij", {0, 0, 40, 10}, DT_WORDBREAK), RECT(0, 0, 64, 32));  // a long word stays whole
    // DT_EDITCONTROL does split a long word: five characters, then three.
    EXPECT_EQ(calc("abcdefgh", {0, 0, 40, 10}, DT_WORDBREAK | DT_EDITCONTROL), RECT(0, 0, 40, 32));
    // Tab stops default to eight average widths, so b starts at 64 and ends at 72.
    EXPECT_EQ(calc("a\tb", {0, 0, 100, 10}, DT_EXPANDTABS), RECT(0, 0, 72, 16));
    DRAWTEXTPARAMS params;
    params.iTabLength = 2;
    params.iLeftMargin = 3;
    params.iRightMargin = 1;
    // An array, because DrawTextEx takes text it may write to.
    char tabbed[] = "a\tb";
    RECT t{0, 0, 100, 10};
    DrawTextEx(c.dc(), tabbed, -1, &t, DT_EXPANDTABS | DT_CALCRECT, &params);
    // The tab length counts average character widths but the margins count single units: 3 + 2 * 8
    // + 8 + 1 = 28.
    EXPECT_EQ(t, RECT(0, 0, 28, 16));
    // A single & marks the next character and takes no room, DT_NOPREFIX makes it ordinary text,
    // and && stands for one visible &.
    EXPECT_EQ(calc("&File", {0, 0, 100, 10}, 0), RECT(0, 0, 32, 16));
    EXPECT_EQ(calc("&File", {0, 0, 100, 10}, DT_NOPREFIX), RECT(0, 0, 40, 16));
    EXPECT_EQ(calc("a&&b", {0, 0, 100, 10}, 0), RECT(0, 0, 24, 16));
    // Empty text shrinks the rectangle to nothing, not to one line's height.
    EXPECT_EQ(calc("", {0, 0, 100, 10}, 0), RECT(0, 0, 0, 0));
    RECT r{0, 0, 40, 10};
    c.fill(kWhite);
    // The return value is the height of the three lines.
    EXPECT_EQ(DrawText(c.dc(), "abc def ghi", -1, &r, DT_WORDBREAK | DT_CALCRECT), 48);
    EXPECT_EQ(c.count(kText), 0);  // nothing drawn
}

TEST_F(FixedTextTest, EllipsesReplaceWhatDoesNotFit) {
    struct Case {
        const char* text;
        UINT format;
        const char* shown;
        int width;
    };
    // A width of 60 holds seven characters and 80 holds ten, so "one two..." just fits at 80. The
    // shortened path has 12 characters, 96 wide, and fits into 100; at 60 both its directory and
    // its file name give way.
    const Case cases[] = {
        {"abcdefghij", DT_END_ELLIPSIS, "abcd...", 60},
        {"abcdefg", DT_END_ELLIPSIS, "abcdefg", 60},
        {"one two three", DT_WORD_ELLIPSIS, "one...", 60},
        {"one two three", DT_WORD_ELLIPSIS, "one two...", 80},
        {"c:\\dir\\sub\\f.txt", DT_PATH_ELLIPSIS, "c:\\...\\f.txt", 100},
        {"c:\\dir\\sub\\f.txt", DT_PATH_ELLIPSIS, "...\\...", 60},
    };
    for (const auto& k : cases) {
        // DT_MODIFYSTRING writes the shortened text back, so the buffer must be writable and have
        // room to spare.
        char buf[64] = {};
        std::strcpy(buf, k.text);
        RECT r{0, 0, k.width, 16};
        Canvas32 d(100, 16);
        SelectObject(d.dc(), font);
        DrawText(d.dc(), buf, -1, &r, k.format | DT_SINGLELINE | DT_MODIFYSTRING);
        EXPECT_STREQ(buf, k.shown) << k.text;
        // The drawn boxes count the shown characters (dots are boxes too in this face).
        const int glyphs = static_cast<int>(std::strlen(k.shown)) - static_cast<int>(std::count(k.shown, k.shown + std::strlen(k.shown), ' '));
        // Each box is 6 * 11 = 66 pixels and a blank has none: "one two..." has ten characters but
        // nine boxes.
        EXPECT_EQ(d.count(kText), glyphs * 66) << k.text;
        SelectObject(d.dc(), GetStockObject(SYSTEM_FONT));
    }
}

TEST_F(FixedTextTest, EndEllipsisMarksOnlyTheEndOfWrappedText) {
    RECT r{0, 0, 60, 48};
    // Three lines of 16: each long word overflows a line of its own, with the short word between
    // them.
    EXPECT_EQ(DrawText(c.dc(), "abcdefghijkl ab abcdefghijkl", -1, &r, DT_WORDBREAK | DT_END_ELLIPSIS), 48);
    EXPECT_EQ(c.at(58, 1), kText);    // first line: cut at the edge inside the eighth box
    EXPECT_EQ(c.at(58, 33), kWhite);  // last line: "abcd..." ends at 56
    // The last dot is the seventh cell, from 48, so its box begins at column 49.
    EXPECT_EQ(c.at(49, 33), kText);
}

TEST_F(FixedTextTest, AlignmentInTheRectangle) {
    struct Case {
        UINT format;
        int cellX, cellY;  // where the single 8 x 16 cell lands in a 64 x 48 rectangle
    };
    // The free space is 64 - 8 = 56 across and 48 - 16 = 32 down; centring takes half of each, 28
    // and 16.
    for (const Case& k : {Case{DT_LEFT, 0, 0}, Case{DT_CENTER, 28, 0}, Case{DT_RIGHT, 56, 0},
                          Case{DT_SINGLELINE | DT_VCENTER, 0, 16}, Case{DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 56, 32}}) {
        Canvas32 d(64, 48);
        SelectObject(d.dc(), font);
        RECT r{0, 0, 64, 48};
        const int h = DrawText(d.dc(), "x", 1, &r, k.format);
        // The height returned runs from the top of the rectangle to the bottom of the text, so it
        // includes the space above: 16 + 16 = 32 for DT_VCENTER.
        EXPECT_EQ(h, k.cellY + 16) << k.format;
        EXPECT_EQ(d.at(k.cellX + 1, k.cellY + 1), kText) << k.format;
        EXPECT_EQ(d.count(kText), 66) << k.format;
        SelectObject(d.dc(), GetStockObject(SYSTEM_FONT));
    }
}

TEST_F(FixedTextTest, AcceleratorPrefixesUnderlineHideOrStandAlone) {
    // The underline lies in row 13, below the boxes, which end at row 11. It covers the whole
    // first cell, columns 0 to 7, and stops before the next.
    auto underlineRow = [](Canvas32& d) { return d.at(0, 13) == kText && d.at(7, 13) == kText && d.at(8, 13) == kWhite; };
    {
        Canvas32 d(64, 16);
        SelectObject(d.dc(), font);
        RECT r{0, 0, 64, 16};
        DrawText(d.dc(), "&Ab", -1, &r, 0);
        EXPECT_TRUE(underlineRow(d));
        // Two boxes of 66 pixels and an underline of 8 that touches neither.
        EXPECT_EQ(d.count(kText), 2 * 66 + 8);
        SelectObject(d.dc(), GetStockObject(SYSTEM_FONT));
    }
    {
        Canvas32 d(64, 16);
        SelectObject(d.dc(), font);
        RECT r{0, 0, 64, 16};
        // The & is still taken out of the text, but no line is drawn for it.
        DrawText(d.dc(), "&Ab", -1, &r, DT_HIDEPREFIX);
        EXPECT_EQ(d.count(kText), 2 * 66);
        SelectObject(d.dc(), GetStockObject(SYSTEM_FONT));
    }
    {
        Canvas32 d(64, 16);
        SelectObject(d.dc(), font);
        RECT r{0, 0, 64, 16};
        // The reverse case: the line alone, at the place it would have under the text.
        DrawText(d.dc(), "&Ab", -1, &r, DT_PREFIXONLY);
        EXPECT_TRUE(underlineRow(d));
        EXPECT_EQ(d.count(kText), 8);
        SelectObject(d.dc(), GetStockObject(SYSTEM_FONT));
    }
}

TEST_F(FixedTextTest, DrawTextClipsUnlessNoClip) {
    RECT r{0, 0, 12, 16};
    drawText("ab", r, 0);
    // The second box covers columns 9 to 14, so the edge at 12 cuts through it.
    EXPECT_EQ(c.at(11, 1), kText);
    EXPECT_EQ(c.at(12, 1), kWhite);
    RECT below{0, 20, 12, 36};
    drawText("ab", below, DT_NOCLIP);
    // Without clipping the same box reaches its last column, 14.
    EXPECT_EQ(c.at(14, 21), kText);
}

TEST_F(FixedTextTest, RightToLeftReadingMovesEndPunctuation) {
    RECT r{0, 0, 64, 16};
    drawText("ab ", r, DT_RTLREADING);  // the trailing blank goes first
    EXPECT_EQ(c.at(1, 1), kWhite);
    // The letter a has moved to the second cell, whose box starts at column 9.
    EXPECT_EQ(c.at(9, 1), kText);
}

TEST_F(FixedTextTest, TabbedTextOutUsesTabStops) {
    const INT stops[] = {40};
    const LONG size = TabbedTextOut(c.dc(), 0, 0, "a\tb", 3, 1, stops, 0);
    // The stop at 40 places b there, so the line ends at 48. The low word is the width and the
    // high word the height.
    EXPECT_EQ(LOWORD(static_cast<DWORD>(size)), 48);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(size)), 16);
    EXPECT_EQ(c.at(41, 1), kText);
    // Without given stops the default of 64 applies: 64 + 8 = 72.
    EXPECT_EQ(GetTabbedTextExtent(c.dc(), "a\tb", 3, 0, nullptr), MAKELONG(72, 16));
}

TEST(RealFontText, ExtentsAreConsistentWithCharacterWidthsAndDrawnPixels) {
    Canvas32 c(200, 40);
    HFONT font = makeFont("Arial", -13);
    SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The size asked for, 13, leaves out internal leading, so the rest of the cell height must be
    // exactly that.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 13);
    // A range rather than one value, as the exact cell height depends on the face.
    EXPECT_GE(tm.tmHeight, 14);
    EXPECT_LE(tm.tmHeight, 17);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set: variable pitch
    EXPECT_GT(tm.tmAveCharWidth, 3);
    const char* text = "Hello, World";
    SIZE sz;
    GetTextExtentPoint32(c.dc(), text, 12, &sz);
    int total = 0;
    // Adds up the single advances; the extent must be their plain sum, with no pair adjustment
    // between letters.
    for (const char* p = text; *p; ++p) {
        int w = 0;
        GetCharWidth32(c.dc(), static_cast<UINT>(*p), static_cast<UINT>(*p), &w);
        total += w;
    }
    EXPECT_EQ(sz.cx, total);
    EXPECT_EQ(sz.cy, tm.tmHeight);
    TextOut(c.dc(), 10, 10, text, 12);
    // Start values outside the canvas, so the first drawn pixel replaces them all.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (c.at(x, y) != kWhite) {
                // Smoothed edge pixels must leave the top byte at 0 too.
                EXPECT_EQ(c.at(x, y) >> 24, 0u);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_GE(minX, 10);
    EXPECT_LE(maxX, 10 + sz.cx);
    EXPECT_GE(minY, 10);
    EXPECT_LT(maxY, 10 + tm.tmHeight);
    // The ink has to span most of the measured width, so a few stray glyphs would not pass.
    EXPECT_GT(maxX - minX, sz.cx * 3 / 4);
    RECT calc{0, 0, 1000, 0};
    DrawText(c.dc(), text, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc, RECT(0, 0, sz.cx, tm.tmHeight));
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(RealFontText, TheFontLibrarysStartUpLeavesNothingForALeakCheckMidway) {
#if defined(QUAYMOR_LEAK_CHECKER)
    // A face found through fontconfig and measured starts the library up; a fuzzer then checks
    // for leaks between inputs, long before the library's blocks are released at exit.
    Canvas32 c(100, 20);
    HFONT font = makeFont("Arial", -13);
    HGDIOBJ old = SelectObject(c.dc(), font);
    SIZE size;
    EXPECT_TRUE(GetTextExtentPoint32(c.dc(), "Quay", 4, &size));
    // The font is given back first, so that the check below does not report the test's own
    // objects.
    SelectObject(c.dc(), old);
    DeleteObject(font);
    // This form of the check returns non-zero for leaks and lets the process go on.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "built without the leak checker";
#endif
}

TEST(RealFontText, RotatedTextRunsUpwardsFromItsReferencePoint) {
    Canvas32 c(60, 120);
    // 900 tenths of a degree is a quarter turn anticlockwise.
    HFONT font = makeFont("Arial", -13, 900);
    SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    SIZE sz;
    // The extent is taken along the text, so sz.cx is the length up the page, not a width on the
    // canvas.
    GetTextExtentPoint32(c.dc(), "Rotated", 7, &sz);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc(), &tm);
    TextOut(c.dc(), 10, 100, "Rotated", 7);
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x)
            if (c.at(x, y) != kWhite) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // Stops if nothing was drawn, since the start values would make the bounds below meaningless.
    ASSERT_GE(maxX, 0);
    // Up the page from (10, 100); the cell lies to the right of the reference point.
    EXPECT_GE(minX, 9);
    EXPECT_LE(maxX, 10 + tm.tmHeight);
    EXPECT_LE(maxY, 101);
    // The bounds allow one pixel over for smoothed edges.
    EXPECT_GE(minY, 100 - sz.cx - 1);
    EXPECT_GT(maxY - minY, sz.cx * 3 / 4);
    // Taller than wide, which unrotated text would not be.
    EXPECT_LT(maxX - minX, maxY - minY);
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(RealFontText, QualityChoosesAntialiasing) {
    for (BYTE quality : {NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY}) {
        Canvas32 c(80, 24);
        HFONT font = makeFont("Verdana", -14, 0, quality);
        SelectObject(c.dc(), font);
        SetBkMode(c.dc(), TRANSPARENT);
        TextOut(c.dc(), 2, 2, "Wavy", 4);
        // Pixels of exactly the text colour or white. Smoothing creates shades in between, so the
        // sum falls below 80 * 24 = 1920 only when it is on.
        const int pure = c.count(kText) + c.count(kWhite);
        if (quality == NONANTIALIASED_QUALITY) EXPECT_EQ(pure, 80 * 24);
        else EXPECT_LT(pure, 80 * 24);
        SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

// The dialog faces stand in for bitmap faces: at their bitmap sizes they are drawn unsmoothed,
// every pixel of a character in the text colour, unless smoothing is asked for; larger sizes and
// other faces are smoothed.
TEST(RealFontText, DialogFacesAreDrawnUnsmoothedAtTheirBitmapSizes) {
    // MS Sans Serif at -11 appears twice with only the quality changed, which shows that a request
    // for smoothing wins over the face's own rule.
    const struct {
        const char* face;
        int height;
        BYTE quality;
        bool unsmoothed;
    } cases[] = {{"MS Sans Serif", -11, DEFAULT_QUALITY, true},   {"Tahoma", -11, DEFAULT_QUALITY, true},
                 {"MS Sans Serif", -13, DEFAULT_QUALITY, true},   {"MS Sans Serif", -16, DEFAULT_QUALITY, false},
                 {"MS Sans Serif", -11, ANTIALIASED_QUALITY, false}, {"Arial", -11, DEFAULT_QUALITY, false}};
    for (const auto& k : cases) {
        Canvas32 c(80, 24);
        HFONT font = makeFont(k.face, k.height, 0, k.quality);
        SelectObject(c.dc(), font);
        SetBkMode(c.dc(), TRANSPARENT);
        TextOut(c.dc(), 2, 2, "Wavy", 4);
        const int pure = c.count(kText) + c.count(kWhite);
        if (k.unsmoothed) {
            // An empty canvas would also be free of shades, so some text must be there.
            EXPECT_GT(c.count(kText), 0) << k.face << " " << k.height;
            EXPECT_EQ(pure, 80 * 24) << k.face << " " << k.height;
        } else {
            EXPECT_LT(pure, 80 * 24) << k.face << " " << k.height << " quality " << int{k.quality};
        }
        SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

TEST(RealFontText, BoldAndMonospacedFacesMeasureAsExpected) {
    Canvas32 c(10, 10);
    HFONT regular = makeFont("Tahoma", -11), bold = makeFont("Tahoma", -11, 0, DEFAULT_QUALITY, FW_BOLD);
    HFONT mono = makeFont("Courier New", -13);
    SIZE r, b, m1, m2;
    SelectObject(c.dc(), regular);
    GetTextExtentPoint32(c.dc(), "Wide text", 9, &r);
    SelectObject(c.dc(), bold);
    GetTextExtentPoint32(c.dc(), "Wide text", 9, &b);
    // Same text and height, so the weight alone has to make it wider.
    EXPECT_GT(b.cx, r.cx);
    SelectObject(c.dc(), mono);
    GetTextExtentPoint32(c.dc(), "iiii", 4, &m1);
    GetTextExtentPoint32(c.dc(), "WWWW", 4, &m2);
    // The narrowest and widest letters must advance equally.
    EXPECT_EQ(m1.cx, m2.cx);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc(), &tm);
    // The flag is clear for a fixed-pitch face, the opposite of what its name says.
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetrics(c.dc(), &tm);
    // Cell height less internal leading gives the character height, which is the 11 of lfHeight
    // below.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);
    LOGFONT lf;
    // GetObject returns the number of bytes it stored.
    EXPECT_EQ(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(lf.lfHeight, -11);
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    for (HFONT f : {regular, bold, mono}) DeleteObject(f);
}

TEST(SymbolFontText, MarlettCharactersDrawWindowSymbols) {
    Canvas32 c(64, 16);
    HFONT marlett = makeFont("Marlett", -16);
    SelectObject(c.dc(), marlett);
    SetBkMode(c.dc(), TRANSPARENT);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, 16);
    TextOut(c.dc(), 0, 0, "r01a", 4);
    // Each of the four characters takes a cell 16 wide. Only a minimum of dark pixels is asked
    // for, so the drawing of a symbol may change.
    for (int cell = 0; cell < 4; ++cell) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = cell * 16; x < cell * 16 + 16; ++x) n += c.at(x, y) == kText;
        EXPECT_GT(n, 4) << cell;
    }
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(marlett);
}

}  // namespace

namespace {

TEST(FixedTextExtras, CharacterAdvancesFitCountsAndDecorations) {
    Canvas32 c(64, 20);
    LOGFONT lf;
    lf.lfHeight = -16;
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    std::strcpy(lf.lfFaceName, "QuaymorTestFixed");
    HFONT font = CreateFontIndirect(&lf);
    SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    int fit = 0, ends[4] = {};
    SIZE sz;
    GetTextExtentExPoint(c.dc(), "abcd", 4, 20, &fit, ends, &sz);
    // Two cells take 16 of the 20 units and a third would need 24.
    EXPECT_EQ(fit, 2);
    // The running widths are filled in for all four characters, also for those that do not fit.
    EXPECT_EQ(ends[3], 32);
    // The caller's advances replace the font's: the second cell starts at 20 and the text ends at
    // 20 + 8 = 28.
    const INT dx[] = {20, 8};
    ExtTextOut(c.dc(), 0, 0, 0, nullptr, "ab", 2, dx);
    EXPECT_EQ(c.at(21, 5), 0u);  // the second glyph placed by the caller's advance
    EXPECT_EQ(c.at(27, 13), 0u);  // the underline runs under both cells (28 wide) ...
    EXPECT_EQ(c.at(28, 13), 0x00FFFFFFu);
    EXPECT_EQ(c.at(7, 6), 0u);  // ... and so does the strike-out line, between the boxes
    SetTextCharacterExtra(c.dc(), 2);
    GetTextExtentPoint32(c.dc(), "abc", 3, &sz);
    // The extra space follows every character, the last one included: 3 * (8 + 2).
    EXPECT_EQ(sz.cx, 30);
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(FixedTextExtras, EditControlHidesAPartlyVisibleLastLine) {
    Canvas32 c(64, 40);
    LOGFONT lf;
    lf.lfHeight = -16;
    std::strcpy(lf.lfFaceName, "QuaymorTestFixed");
    HFONT font = CreateFontIndirect(&lf);
    SelectObject(c.dc(), font);
    RECT r{0, 0, 64, 40};
    // The third line would take rows 32 to 47 in a rectangle that ends at 40, so it is left out
    // whole. DT_NOCLIP makes sure that clipping is not what hides it.
    DrawText(c.dc(), "a\nb\nc", -1, &r, DT_EDITCONTROL | DT_NOCLIP);
    EXPECT_EQ(c.at(1, 17), 0u);
    EXPECT_EQ(c.at(1, 33), 0x00FFFFFFu);  // the third line would pass the bottom
    Canvas32 d(64, 40);
    SelectObject(d.dc(), font);
    DrawText(d.dc(), "a\nb\nc", -1, &r, DT_NOCLIP);
    // Without DT_EDITCONTROL the same line is drawn.
    EXPECT_EQ(d.at(1, 33), 0u);
    // Both DCs have to let go of the font before it is deleted.
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    SelectObject(d.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(SystemFonts, MessageFontTakesTheFaceThePlatformIsSetTo) {
    win::ScopedPlatformSettings settings;
    struct Case {
        const char* face;
        bool fixed;
    };
    // The menu font must stay the same in both passes, whichever message face is set.
    for (const Case& c : {Case{"QuaymorTestFixed", true}, Case{"Tahoma", false}}) {
        settings->messageFontFace = c.face;
        NONCLIENTMETRICS metrics;
        ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
        EXPECT_STREQ(metrics.lfMessageFont.lfFaceName, c.face);
        EXPECT_STREQ(metrics.lfMenuFont.lfFaceName, "Tahoma") << "the menu face is set apart";
        // Exact sizes are known for the test face alone, so the other one is checked by name only.
        if (!c.fixed) continue;
        // The fixed face at height 11: cells 11 / 2 = 5 wide, so three characters measure 15 x 11.
        Canvas32 canvas(32, 16);
        HFONT font = CreateFontIndirect(&metrics.lfMessageFont);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        SIZE size;
        GetTextExtentPoint32(canvas.dc(), "abc", 3, &size);
        EXPECT_EQ(size, SIZE(15, 11));
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    }
}

}  // namespace
