/*
 * Checks number conversion, string editing, comparison and encoding helpers against tables of
 * exact results. The integer conversions fail in three ways on the same bad text: StrToInt raises
 * EConvertError, StrToIntDef returns the caller's fallback, and TryStrToInt returns false.
 * Character positions count from 1, with 0 for not found. Strings hold UTF-8, so helpers that
 * change only ASCII letters are told apart from the Ansi ones.
 */
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

TEST(StrToInt, AcceptsDecimalAndDollarHex) {
    // The lowest value is written as a subtraction because 2147483648 does not fit an int. Hex
    // digits are taken as 32 bits, so $FFFFFFFF is -1.
    const std::pair<const char*, int> cases[] = {
        {"0", 0}, {"42", 42}, {"-42", -42}, {"+7", 7}, {"  12", 12}, {"$1F", 31}, {"$ff", 255},
        {"0x10", 16}, {"-$10", -16}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(StrToInt, RaisesConvertErrorWithTheHostsTextOnBadInput) {
    // Leading spaces are allowed but a trailing one is not. 2147483648 is one above the maximum,
    // and $1FFFFFFFF needs 33 bits.
    for (const char* bad : {"", "abc", "12a", "1.5", "12 ", "$", "2147483648", "$1FFFFFFFF", "--1"}) {
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
        EXPECT_EQ(StrToIntDef(bad, -5), -5) << bad;
    }
    try {
        StrToInt("1x");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'1x' is not a valid integer value");
        EXPECT_STREQ(e.what(), "'1x' is not a valid integer value");
        EXPECT_EQ(e.ClassName(), "EConvertError");
    }
    EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
    std::int32_t v = 0;
    EXPECT_FALSE(TryStrToInt("9000000000", v));
}

TEST(StrToFloat, ReadsWithTheSettingsDecimalSeparator) {
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
    // Spaces on both sides are accepted here, unlike in StrToInt.
    EXPECT_DOUBLE_EQ(StrToFloat(" -2.5e3 "), -2500);
    EXPECT_THROW(StrToFloat("1,5"), EConvertError);
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    EXPECT_DOUBLE_EQ(StrToFloat("1,5", comma), 1.5);
    double v = 0;
    EXPECT_FALSE(TryStrToFloat("abc", v));
    EXPECT_FALSE(TryStrToFloat("", v));
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.5), 7.5);
}

TEST(Strings, CopyPosDeleteInsertAreOneBased) {
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("z", "hello"), 0);
    // An empty search text counts as not found, not as a match at 1.
    EXPECT_EQ(Pos("", "hello"), 0);
    // The search includes position 4 itself, and the result still counts from the start of the
    // string.
    EXPECT_EQ(PosEx("l", "hello", 4), 4);
    EXPECT_EQ(Copy("hello", 2, 3), "ell");
    // A start of 0 is treated as 1 without shortening the count.
    EXPECT_EQ(Copy("hello", 0, 2), "he");
    EXPECT_EQ(Copy("hello", 4, 100), "lo");
    EXPECT_EQ(Copy("hello", 6, 1), "");
    String s = "hello";
    Delete(s, 2, 2);
    EXPECT_EQ(s, "hlo");
    Insert("el", s, 2);
    EXPECT_EQ(s, "hello");
    // The first argument is a set of characters, not a sequence: the last "." or "/" is the dot at
    // 7.
    EXPECT_EQ(LastDelimiter("./", "/a.b/c.txt"), 7);
    EXPECT_EQ(LastDelimiter(":", "abc"), 0);
}

TEST(Strings, CaseAndComparison) {
    EXPECT_EQ(UpperCase("abcé"), "ABCé");
    EXPECT_EQ(AnsiUpperCase("abcéöñ"), "ABCÉÖÑ");
    // The ß stays as it is, here and in the comparison with "STRAßE" below.
    EXPECT_EQ(AnsiLowerCase("ÅÄÖ Straße"), "åäö straße");
    EXPECT_EQ(AnsiUpperCase("привет"), "ПРИВЕТ");
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    EXPECT_LT(CompareText("apple", "Banana"), 0);
    EXPECT_EQ(CompareText("ABC", "abc"), 0);
    EXPECT_TRUE(AnsiSameText("ÉCOLE", "école"));
    EXPECT_TRUE(AnsiSameText("Straße Ä", "STRAßE ä"));
    EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
    EXPECT_GT(AnsiCompareText("é", "Z"), 0);  // letters beyond ASCII sort after it
    EXPECT_LT(AnsiCompareText("abc", "abcé"), 0);
    EXPECT_EQ(Trim("  \t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
}

TEST(StringReplace, HonoursReplaceAllAndIgnoreCase) {
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", {}), "a+b-c");
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", {rfReplaceAll}), "a+b+c");
    EXPECT_EQ(StringReplace("Abc abc", "ABC", "x", {rfReplaceAll, rfIgnoreCase}), "x x");
    EXPECT_EQ(StringReplace("Abc abc", "ABC", "x", {rfReplaceAll}), "Abc abc");
    // Replaced text is not searched again, so three letters become six and the loop ends.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", {rfReplaceAll}), "aaaaaa");
}

TEST(IntToHex, PadsAndShowsNegativeValuesAsTheirBits) {
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0, 0), "0");
    // The digit count is a minimum: all eight digits of the 32-bit value appear although 2 were
    // asked for.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToStr(-12), "-12");
}

TEST(Utf16, RoundTripsIncludingSurrogatePairs) {
    // Characters of 1, 2, 3 and 4 bytes; the last needs a surrogate pair, so 1 + 1 + 1 + 2 = 5
    // units.
    const String text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide.size(), 5u);
    EXPECT_EQ(Utf16ToUtf8(wide), text);
}
