/*
 * Checks how numbers and texts are turned into formatted text, and how the integer helpers round.
 * Most tests walk a table of inputs with the exact text expected, and print the failing row's
 * input. Two rounding rules stand side by side and must not be merged: Format, FormatFloat and
 * MulDiv take a half away from zero, while Round takes it to the even neighbour, so 2.5 becomes
 * "3" with "%.0f" but 2 with Round. Separators come from a TFormatSettings when one is passed,
 * else from the defaults.
 */
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

// Rows are filled by position, so the order of the fields matters. `args` mixes integers,
// floating-point values, characters and texts, each kept with its type.
struct FormatCase {
    const char* format;
    std::vector<TVarRec> args;
    const char* expected;
};

// For integers the precision is a least number of digits, sign not counted: -7 with "%.3d" gives
// "-007". For "%f" a leading 0 fills the whole width, sign included: with "%07.04f", 1.5 is six
// characters and gains a zero, while -1.5 already has seven. A value that rounds to zero loses its
// minus.
TEST(Format, FollowsTheHostsWidthPrecisionAndPaddingRules) {
    // "%*d" and "%.*f" take the width or precision from the arguments before the value. An
    // explicit index also moves the place where plain ones go on: in "%1:s %0:s %s" the last takes
    // argument 1, giving "b a b". A negative int prints as 32 bits with %u and %x, and a lone "%"
    // at the end stays as text.
    const FormatCase cases[] = {
        {"%d", {42}, "42"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%0.2d:%0.2d:%0.2d", {7, 5, 12}, "07:05:12"},
        {"%.3d", {-7}, "-007"},
        {"%02u-%02u-%04u %s UTC", {3u, 11u, 2026u, "10:20:30"}, "03-11-2026 10:20:30 UTC"},
        {"%u / %u", {17u, 200u}, "17 / 200"},
        {"%u%%", {45u}, "45%"},
        {"%u", {-1}, "4294967295"},
        {"%d %u %x", {3000000000u, 3000000000u, 3000000000u}, "3000000000 3000000000 B2D05E00"},
        {"%d%", {80}, "80"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%09.06f", {53.5}, "53.500000"},
        {"%010.06f", {4.5}, "004.500000"},
        {"%07.04f", {-1.5}, "-1.5000"},
        {"%08.04f", {-12.25}, "-12.2500"},
        {"%07.04f", {1.5}, "01.5000"},
        {"%f", {2.0}, "2.00"},
        {"%.0f", {2.5}, "3"},
        {"%.2f", {0.125}, "0.13"},
        {"%.2f", {-0.001}, "0.00"},
        {"%8.3f|", {3.14159}, "   3.142|"},
        {"%-8.1f|", {3.14159}, "3.1     |"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.0012345}, "-1.23E-003"},
        {"%g", {0.1}, "0.1"},
        {"%g", {1e20}, "1E20"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%m", {-1234.5}, "($1,234.50)"},
        {"%s", {"abc"}, "abc"},
        {"%5s|%-5s|%.2s", {"ab", "cd", "efgh"}, "   ab|cd   |ef"},
        {"%*d", {4, 7}, "   7"},
        {"%.*f", {1, 2.25}, "2.3"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%c %c", {'N', 87}, "N W"},
        {"%d is an invalid value. It must be between 0 and %d", {9, 3},
         "9 is an invalid value. It must be between 0 and 3"},
        {"%d", {std::int64_t(-9000000000)}, "-9000000000"},
        {"%s", {String("x")}, "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(Format, ExceptionsCanBeMadeFromAFormat) {
    const EConvertError error("'%s' is not a valid integer value", {"x"});
    EXPECT_EQ(error.Message(), "'x' is not a valid integer value");
}

// Arguments are not converted to suit the letter: even 3 for "%s" throws.
TEST(Format, RaisesConvertErrorOnMismatchOrMissingArgument) {
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    EXPECT_THROW(Format("%s", {3}), EConvertError);
    try {
        // The first %d is served and the second finds nothing; the message quotes the whole
        // format.
        Format("%d %d", {1});
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "No argument for format '%d %d'");
    }
}

TEST(Format, UsesTheDecimalSeparatorOfTheGivenSettings) {
    TFormatSettings settings;
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = '.';
    EXPECT_EQ(Format("%.2f", {1.5}, settings), "1,50");
    EXPECT_EQ(Format("%n", {1234.5}, settings), "1.234,50");
    // Without settings the point is back: those passed before applied to their own calls only.
    EXPECT_EQ(Format("%.2f", {1.5}), "1.50");
}

// Fifteen significant digits hide the binary error of 0.1 + 0.2. A sixteenth digit before the
// point switches to an exponent, as do very small values: 1.5e-5 is still written out, 1.5e-6 is
// not.
TEST(FloatToStr, GivesTheShortestTextOfFifteenDigits) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},        {1, "1"},          {-2.5, "-2.5"},       {0.1, "0.1"},
        {0.1 + 0.2, "0.3"}, {1e20, "1E20"},   {1.5e-5, "0.000015"}, {1.5e-6, "1.5E-6"},   {0.0001, "0.0001"},
        {123456789012345.0, "123456789012345"}, {1234567890123456.0, "1.23456789012346E15"},
        {1.0 / 3, "0.333333333333333"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FloatToStr(value), text) << value;
}

TEST(FloatToStrF, FormatsByKind) {
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2), "1234.57");
    EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 1), "1,234.6");
    // Here 4 counts significant digits and 2 the least digits of the exponent. In the general
    // format below, three digits cannot hold 1234, so it turns to an exponent.
    EXPECT_EQ(FloatToStrF(1234.5678, ffExponent, 4, 2), "1.235E+03");
    EXPECT_EQ(FloatToStrF(1234.5678, ffGeneral, 3, 0), "1.23E3");
    EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 2), "($5.00)");
    EXPECT_EQ(FloatToStrF(5, ffCurrency, 15, 2), "$5.00");
}

struct FormatFloatCase {
    const char* format;
    double value;
    const char* expected;
};

// Sections split by semicolons serve positive, negative and zero values. The zero section also
// takes what rounds to zero, so 0.01 with one decimal gives "nothing"; an empty negative section
// falls back to the first with a minus. Digits fill the places from the right and spare ones go
// before the first place: 123 in "0-0" is "12-3". "%" is a plain character and does not multiply
// by 100.
TEST(FormatFloat, PlacesDigitsSignsAndLiteralsAsThePatternSays) {
    const FormatFloatCase cases[] = {
        {"0", 1234.5, "1235"},  // a decimal half rounds away from zero
        {"0.00", 1234.5, "1234.50"},
        {"#.##", 1234.5, "1234.5"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"0.00", 0.5, "0.50"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"0.##", 2, "2"},
        {"0.##", 2.5, "2.5"},
        {"00000", 42, "00042"},
        {"#,##0;(#,##0);Zero", 1234, "1,234"},
        {"#,##0;(#,##0);Zero", -1234, "(1,234)"},
        {"#,##0;(#,##0);Zero", 0, "Zero"},
        {"0.0;-0.0;\"nothing\"", 0.01, "nothing"},
        {"0.0;;zero", -3.25, "-3.3"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.0e+0", 1234.5, "1.2e+3"},
        {"\"Value: \"0.0", 3.14, "Value: 3.1"},
        {"'#'0", 5, "#5"},
        {"000-000", 123456, "123-456"},
        {"0-0", 123, "12-3"},
        {"00\" h \"00\" m\"", 1234, "12 h 34 m"},
        {"#,##0 \"kn\"", 1234.4, "1,234 kn"},
        {"0%", 45, "45%"},
        {"### ### ##0.00;-### ### ##0.00;0", 1234.5, " 1 234.50"},  // literals stay, digits or not
        {"### ### ##0.00;-### ### ##0.00;0", 1234567890.125, "1234 567 890.13"},  // extra digits go left
        {"### ### ##0.00;-### ### ##0.00;0", 0, "0"},
        {"### ### ##0.00;-### ### ##0.00;0", 0.001, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(FormatFloat, UsesTheSettingsSeparators) {
    TFormatSettings settings;
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = ' ';
    // The comma and point in the pattern only mark places; the characters written are those of the
    // settings.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, settings), "1 234,50");
}

TEST(Round, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, std::int64_t> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {0.49999, 0}, {0.50001, 1}, {-2.6, -3}, {1e12 + 0.5, 1000000000000},
    };
    for (const auto& [value, rounded] : cases) EXPECT_EQ(Round(value), rounded) << value;
    // Trunc cuts toward zero, so -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(2.9), 2);
}

// The product may exceed 32 bits as long as the quotient fits: 2147483647 * 2 / 2 comes back
// whole, while 0x40000000 * 4 / 1 is 2^32 and gives -1. That value also reports a zero divisor,
// yet it can be a true result: -1 * 1 / 2 is -0.5, rounded to -1.
TEST(MulDiv, RoundsHalvesAwayFromZeroAndFailsOnZeroDivisor) {
    struct Case { int a, b, c, expected; };
    const Case cases[] = {
        {10, 1, 3, 3}, {20, 1, 3, 7}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {3, 1, -2, -2},
        {96, 120, 96, 120}, {100, 255, 100, 255}, {5, 7, 0, -1}, {0x40000000, 4, 1, -1},
        {2147483647, 2, 2, 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}
