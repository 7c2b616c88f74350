// The library's small utilities: rectangles and numbers, number texts, words and strings, INI text
// held in string lists.

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/Classes.h"
#include "skin/engine/vnUtils.h"

namespace {

// Pins the results of the library's free helper functions with fixed inputs, above all at the
// edges: empty text, reversed bounds, empty rectangles and missing words. Most tests are single
// calls that share nothing. The INI tests go in two steps: GetIniSections first splits the lines
// into one string list per section, held as the objects of a sections list, and the lookups then
// read from that list. Those inner lists belong to the caller, who must delete them.
TEST(NumberTexts, HexToIntReadsDigitsAndATrailingH) {
    struct Case {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"ffh", 255}, {"FF", 255}, {"7fffffff", 0x7FFFFFFF}, {"10H", 16}, {"12G4", 0}, {"", 0},
        {"$FF", 0}, {"0xFF", 0}, {"-1", 0}, {"H", 0},
    };
    // A fault anywhere gives 0 for the whole text, not the digits before it: "12G4" is 0, not 0x12
    // = 18. A result of 0 therefore does not tell bad input from a real zero.
    for (const Case& c : cases) EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
}

TEST(NumberTexts, HexToIntReadsTheWholeOfALongText) {
    // 256 zeros then "1F": every character counts, so the value is 0x1F = 31. Reading only
    // (length mod 256) = 2 characters would give the first two zeros, 0.
    EXPECT_EQ(HexToInt(String(256, '0') + "1F"), 31);
    // 300 characters of which the last is "G": not a number however far away the fault is.
    EXPECT_EQ(HexToInt(String(299, '1') + "G"), 0);
}

TEST(NumberTexts, FloatsAndThousandSeparators) {
    // StringToFloat is the lenient reader: it takes a comma as the decimal separator, ignores
    // outer blanks and gives 0 for text that is no number. IsValidFloat below reports failure
    // instead.
    EXPECT_DOUBLE_EQ(StringToFloat(" 3,5 "), 3.5);
    EXPECT_DOUBLE_EQ(StringToFloat("-2.25"), -2.25);
    EXPECT_DOUBLE_EQ(StringToFloat("abc"), 0);

    double value = 7;
    EXPECT_TRUE(IsValidFloat("1e3", value));
    EXPECT_DOUBLE_EQ(value, 1000);
    // Set again because the successful call stored 1000; a write by one of the failing calls would
    // then show.
    value = 7;
    EXPECT_FALSE(IsValidFloat("1,5", value)) << "the comma is not the decimal separator here";
    EXPECT_FALSE(IsValidFloat("", value));
    EXPECT_FALSE(IsValidFloat("--", value));
    EXPECT_DOUBLE_EQ(value, 7) << "left untouched";

    // Only the digits of the whole part are grouped, counted from its right end; the sign, the
    // fraction and an exponent are copied as they are. Six digits give "123,456" with no leading
    // comma.
    EXPECT_EQ(FormatFloatStr("-1234567.891", true), "-1,234,567.891");
    EXPECT_EQ(FormatFloatStr("-1234567.891", false), "-1234567.891");
    EXPECT_EQ(FormatFloatStr("123456", true), "123,456");
    EXPECT_EQ(FormatFloatStr("+1234E5", true), "+1,234E5");
    EXPECT_EQ(vnUtils::BoolToStr(true), "TRUE");
    EXPECT_EQ(vnUtils::BoolToStr(false), "FALSE");
}

TEST(Numbers, RoundingAndLimits) {
    EXPECT_EQ(SumTrans(50, 20), 60);  // (100 - 20) * 50 / 100 + 20
    EXPECT_EQ(SumTrans(25, 50), 62);  // 50 * 25 / 100 + 50 = 62.5, ties to even
    // 1.005 * 100 falls just below 100.5 in binary floating point and would round to 100; the
    // added 0.0001 lifts it over the tie, to 101.
    EXPECT_DOUBLE_EQ(CurRound(1.005), 1.01);  // round(100.5001) / 100
    EXPECT_EQ(GetCents(3.25), 25);
    // 5 is below the minimum 10, so 10 is returned before the maximum 1 is looked at; the other
    // order would give 1.
    EXPECT_EQ(CheckLimits(5, 10, 1), 10) << "the minimum is tested first";
    EXPECT_EQ(LimitIt(12, 1, 10), 10);
    // Between takes its bounds in either order and counts both as inside.
    EXPECT_TRUE(Between(5, 10, 1));
    EXPECT_TRUE(Between(5, 1, 10));
    EXPECT_TRUE(Between(10, 1, 10));
    EXPECT_FALSE(Between(11, 10, 1));
    EXPECT_EQ(WordToByte_(0x1234), 0x34);
}

TEST(Rectangles, TestsAndCombinations) {
    EXPECT_TRUE(RectInRect(TRect(0, 0, 10, 10), TRect(0, 0, 10, 10)));
    // The second rectangle is the one that must lie inside the first; equal edges still count as
    // inside.
    EXPECT_FALSE(RectInRect(TRect(0, 0, 10, 10), TRect(0, 0, 11, 10)));
    EXPECT_TRUE(RectIsVisible(TRect(0, 0, 10, 10), TRect(9, 9, 20, 20)));
    // Right and bottom edges are exclusive: rectangles that merely touch at x = 10 share no pixel,
    // while those above share (9, 9).
    EXPECT_FALSE(RectIsVisible(TRect(0, 0, 10, 10), TRect(10, 0, 20, 10)));
    EXPECT_FALSE(RectIsVisible(TRect(0, 0, 10, 10), TRect(5, 5, 5, 8))) << "an empty rectangle";
    // The larger left and top are paired with the smaller right and bottom, so disjoint rectangles
    // give a negative width and height, here -5 each. Callers must check for that.
    EXPECT_EQ(RectsAnd(TRect(0, 0, 5, 5), TRect(10, 10, 20, 20)), TRect(10, 10, 5, 5)) << "not normalised";
    EXPECT_EQ(RotateRect(TRect(1, 2, 3, 4)), TRect(2, 1, 4, 3));
    EXPECT_EQ(WidthOf(TRect(5, 0, 2, 0)), -3);
    EXPECT_EQ(WidthOf(TRect(5, 0, 2, 0), true), 0);
    const TCacheInfo ci = MakeCacheInfo(nullptr, 4, 5);
    EXPECT_TRUE(ci.IsValid);
    EXPECT_EQ(ci.PlainColor, 0xFF00FF);
    EXPECT_EQ(ci.SourceY, 5);
}

TEST(Words, WordsAreRunsBetweenDelimiters) {
    const TSysCharSet comma{','};
    EXPECT_EQ(WordCount(",,a,,b,", comma), 2);
    // Words and positions count from 1: the second word, "b", is the sixth character. A position
    // of 0 means there is no such word.
    EXPECT_EQ(WordPosition(2, ",,a,,b,", comma), 6);
    EXPECT_EQ(WordPosition(3, ",,a,,b,", comma), 0);
    EXPECT_EQ(WordPosition(0, "a", comma), 0);
    EXPECT_EQ(ExtractWord(2, ",,a,,bc,", comma), "bc");
    const TSysCharSet space{' '};
    EXPECT_EQ(ExtractWord(3, "a b", space), "");
    EXPECT_EQ(WordCount("", space), 0);
    EXPECT_EQ(GetWordNumber("b", "a b b", space), 2);
    // The comparison minds case, and a missing word gives -1 here, unlike the 0 of WordPosition.
    EXPECT_EQ(GetWordNumber("B", "a b", space), -1);
    EXPECT_TRUE(IsWordPresent("a", "a b", space));
}

TEST(Words, WideCharactersAreTestedThroughTheirLowByteUpToCyrillic) {
    const TSysCharSet space{' '};
    // U+0120 has the low byte 0x20 and counts as a blank; U+4E20 lies above U+044F and does not.
    EXPECT_EQ(vnWordCount("a\u0120b", space), 2);
    // Both characters have the low byte 0x20, so only the upper limit keeps this one from
    // splitting the word.
    EXPECT_EQ(vnWordCount("a\u4E20b", space), 1);
    EXPECT_EQ(vnWordPosition(2, "a\u0120b", space), 3) << "positions in UTF-16 units";
}

TEST(Strings, SubStringsAndReplacements) {
    const TSysCharSet semicolon{';'};
    int position = 1;
    // The position is read and then moved past the delimiter, from 1 to 4, so repeated calls walk
    // through the text. After the last part it is 6, one beyond the five characters, which can end
    // a loop.
    EXPECT_EQ(ExtractSubStr("ab;cd", position, semicolon), "ab");
    EXPECT_EQ(position, 4);
    EXPECT_EQ(ExtractSubStr("ab;cd", position, semicolon), "cd");
    EXPECT_EQ(position, 6);
    EXPECT_TRUE(IsEmptyStr("  ", TSysCharSet{' '}));
    EXPECT_TRUE(IsEmptyStr("", TSysCharSet{' '}));
    EXPECT_FALSE(IsEmptyStr(" x", TSysCharSet{' '}));
    EXPECT_EQ(AnsiProperCase("hello WORLD-wide", TSysCharSet{' ', '-'}), "Hello World-Wide");
    EXPECT_TRUE(SubStrInclude("PAT", "a pattern", true));
    EXPECT_FALSE(SubStrInclude("PAT", "a pattern", false));
    EXPECT_EQ(ReplaceStr("aaa", "a", "aa"), "aaaaaa") << "inserted text is not scanned again";
    EXPECT_EQ(ReplaceStr("abc", "", "x"), "abc");
    EXPECT_EQ(DelChars("a-b-c", u'-'), "abc");
    EXPECT_EQ(DelRSpace("  x y  "), "x y");
    EXPECT_EQ(DelBSpace("\t x"), "\t x") << "only blanks count";
    // The apostrophe becomes a backquote, CR and LF become a blank each (hence two), U+040E
    // becomes "I", and the outer blanks go.
    EXPECT_EQ(CorrectString(" it's\r\nok \u040E "), "it`s  ok I");
    EXPECT_EQ(AddChar('0', "7", 3), "007");
    EXPECT_EQ(AddCharR('.', "ab", 4), "ab..");
    // The number is a minimum length: longer text comes back whole, not cut.
    EXPECT_EQ(AddChar('0', "1234", 3), "1234");
    EXPECT_EQ(MakeStr('x', -1), "");
    EXPECT_EQ(vnMakeString(u'\u00E9', 2), "\u00E9\u00E9");
    EXPECT_TRUE(vnSameText("Abc", "aBC"));
}

// ---- INI text ----

class IniTextTest : public ::testing::Test {
protected:
    TStringList lines;
    TStringList sections;
    // Holds a line before the first section, a comment, an empty line, a value with a leading
    // blank, an empty section, a hexadecimal number and a text that only starts like a number.
    void SetUp() override { lines.SetText("x=1\n[A]\nk=v\n;c\n\nK2= spaced\n[B]\n[C]\nn=0x1F\nm=12abc"); }
    void TearDown() override {
        // The string list does not own its objects, so the section lists are deleted here.
        for (int i = 0; i < sections.Count(); ++i) delete sections.Objects(i);
    }
    TStrings* linesOf(int i) { return dynamic_cast<TStrings*>(sections.Objects(i)); }
};

TEST_F(IniTextTest, SectionsTakeTheirLinesAndSkipCommentsAndBlanks) {
    GetIniSections(&lines, &sections);
    ASSERT_EQ(sections.ToVector(), (std::vector<String>{"A", "B", "C"}));
    EXPECT_EQ(linesOf(0)->ToVector(), (std::vector<String>{"k=v", "K2= spaced"}));
    EXPECT_EQ(linesOf(1)->Count(), 0);
    TStringList keys;
    GetIniSection("a", &sections, &keys);
    EXPECT_EQ(keys.ToVector(), (std::vector<String>{"k", "K2"}));
    // keys still holds two entries from the call before, so the count of 0 shows that an unknown
    // section empties the list.
    GetIniSection("none", &sections, &keys);
    EXPECT_EQ(keys.Count(), 0);
}

TEST_F(IniTextTest, ValuesAreFoundWithoutCaseAndKeepTheirBlanks) {
    GetIniSections(&lines, &sections);
    EXPECT_EQ(ReadIniString(&lines, &sections, "A", "K", "d"), "v");
    EXPECT_EQ(ReadIniString(&lines, &sections, "A", "k2", "d"), " spaced");
    EXPECT_EQ(ReadIniString(&lines, &sections, "A", "x", "d"), "d") << "lines before the first section are dropped";
    EXPECT_EQ(ReadIniString(&lines, &sections, "Z", "k", "d"), "d");
    EXPECT_EQ(ReadIniInteger(&lines, &sections, "C", "n", 5), 31);
    // "12abc" is refused as a whole and gives the default 5, not 12.
    EXPECT_EQ(ReadIniInteger(&lines, &sections, "C", "m", 5), 5);
    EXPECT_EQ(ReadIniInteger(&lines, &sections, "C", "none", 5), 5);
}

TEST(IniText, AKeyWithBlanksAroundItsEqualsSignIsNotFound) {
    TStringList lines;
    lines.SetText("[S]\nk = v");
    TStringList sections;
    GetIniSections(&lines, &sections);
    EXPECT_EQ(ReadIniString(&lines, &sections, "S", "k", "d"), "d");
    // This test does not use the fixture, so it deletes its one section list itself.
    delete sections.Objects(0);
}

}  // namespace
