// The date routines: orders, default formats and masks, validation, and the two-stage parser
// (positional against the format, then free reading with the date separator).

#include <chrono>

#include <gtest/gtest.h>

#include "skin/controls/vDateUtils.h"
#include "tests/support/MessagePump.h"

namespace {

// Format settings changed for one test and put back afterwards.
class DateRoutines : public ::testing::Test {
protected:
    void SetUp() override {
        // 2026-07-01 12:00 UTC: the year is 2026 in every time zone.
        time.clock().setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(1782907200)));
    }
    void TearDown() override { FormatSettings = saved; }

    testing_support::VirtualTime time;
    TFormatSettings saved = FormatSettings;
};

TEST_F(DateRoutines, DateOrderFollowsTheFirstDateLetter) {
    struct Case {
        const char* format;
        TDateOrder order;
    } cases[] = {
        {"dd.MM.yyyy", doDMY}, {"M/d/yyyy", doMDY}, {"yyyy-MM-dd", doYMD}, {"", doDMY}, {"hh:nn", doDMY},
    };
    for (const Case& c : cases) EXPECT_EQ(GetDateOrder(c.format), c.order) << c.format;
}

TEST_F(DateRoutines, DefaultFormatAndMaskFollowTheShortDateFormat) {
    struct Case {
        const char* shortFormat;
        const char* fourDigits;
        const char* twoDigits;
        const char* mask4;
        const char* mask2;
    } cases[] = {
        {"M/d/yyyy", "MM/DD/YYYY", "MM/DD/YY", "!99/99/9999;1;_", "!99/99/99;1;_"},
        {"dd.MM.yyyy", "DD/MM/YYYY", "DD/MM/YY", "!99/99/9999;1;_", "!99/99/99;1;_"},
        {"yyyy-MM-dd", "YYYY/MM/DD", "YY/MM/DD", "!9999/99/99;1;_", "!99/99/99;1;_"},
    };
    for (const Case& c : cases) {
        FormatSettings.ShortDateFormat = c.shortFormat;
        EXPECT_EQ(DefDateFormat(true), c.fourDigits) << c.shortFormat;
        EXPECT_EQ(DefDateFormat(false), c.twoDigits) << c.shortFormat;
        EXPECT_EQ(DefDateMask('_', true), c.mask4) << c.shortFormat;
        EXPECT_EQ(DefDateMask('_', false), c.mask2) << c.shortFormat;
    }
}

TEST_F(DateRoutines, ValidationKnowsLeapYearsAndLimits) {
    struct Case {
        int year, month, day;
        bool valid;
    } cases[] = {
        {2024, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true}, {2024, 4, 31, false},
        {2024, 12, 31, true}, {0, 1, 1, false},     {9999, 12, 31, true}, {10000, 1, 1, false}, {2024, 13, 1, false},
        {2024, 0, 1, false},  {2024, 1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.valid) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(DaysPerMonth(2024, 2), 29);
    EXPECT_EQ(DaysPerMonth(2023, 2), 28);
    // A month outside the table has no days rather than a read past it.
    EXPECT_EQ(DaysPerMonth(2024, 13), 0);
    EXPECT_EQ(DaysPerMonth(2024, 0), 0);
    EXPECT_TRUE(ValidDate(EncodeDate(2024, 2, 29)));
}

TEST_F(DateRoutines, MonthAndQuarterHelpers) {
    const TDateTime date = EncodeDate(2024, 3, 15);
    EXPECT_EQ(GetKvartal(date), 1);
    EXPECT_EQ(GetKvartal(EncodeDate(2024, 4, 1)), 2);
    EXPECT_EQ(GetKvartal(EncodeDate(2024, 12, 31)), 4);
    EXPECT_EQ(FirstDayOfCurrMonth(date), EncodeDate(2024, 3, 1));
    EXPECT_EQ(LastDayOfPrMonth(date), EncodeDate(2024, 2, 29));
    EXPECT_EQ(ExtractDay(date), 15);
    EXPECT_EQ(ExtractMonth(date), 3);
    EXPECT_EQ(ExtractYear(date), 2024);
}

TEST_F(DateRoutines, TwoDigitYearsFallIntoTheWindowAroundTheCurrentYear) {
    ASSERT_EQ(CurrentYear(), 2026);
    // Base 2026 - 60 = 1966: 65 + 1900 = 1965 < 1966 gives 2065; 66 gives 1966; 5 gives 2005.
    struct Case {
        int year, expanded;
    } cases[] = {{65, 2065}, {66, 1966}, {5, 2005}, {99, 1999}, {100, 100}, {2024, 2024}};
    for (const Case& c : cases) EXPECT_EQ(ExpandYear(c.year), c.expanded) << c.year;
}

TEST_F(DateRoutines, TextToDateTable) {
    FormatSettings.DateSeparator = '/';
    struct Case {
        const char* format;
        const char* text;
        bool ok;
        int year, month, day;
    } cases[] = {
        // Positional reading.
        {"DD/MM/YYYY", "29/02/2024", true, 2024, 2, 29},
        {"DD/MM/YYYY", "31/12/1999", true, 1999, 12, 31},
        {"MM/DD/YYYY", "12/31/1999", true, 1999, 12, 31},
        {"YYYY/MM/DD", "2024/05/07", true, 2024, 5, 7},
        {"DD/MM/YY", "01/02/65", true, 2065, 2, 1},
        // A name of three letters is compared as a prefix of the long month name.
        {"DD/MMM/YYYY", "05/Dec/2024", true, 2024, 12, 5},
        {"DD/MMM/YYYY", "05/dec/2024", true, 2024, 12, 5},
        // Not a leap year: neither reading accepts it.
        {"DD/MM/YYYY", "29/02/2023", false, 0, 0, 0},
        // The positional reading fails ("3/" is no number); the free reading takes day, month, year.
        {"DD/MM/YYYY", "3/4/2024", true, 2024, 4, 3},
        {"MM/DD/YYYY", "3/4/2024", true, 2024, 3, 4},
        // Two numbers: the current year.
        {"DD/MM/YYYY", "3/4", true, 2026, 4, 3},
        // Five digits: the number stops after four, and the fifth is no separator.
        {"DD/MM/YYYY", "12345/1/2024", false, 0, 0, 0},
        {"DD/MM/YYYY", "no date", false, 0, 0, 0},
        {"DD/MM/YYYY", "1/1/2024x", false, 0, 0, 0},
        // A blank year (as a masked edit shows it) is no year: no date, not one of the 1900s.
        {"DD/MM/YYYY", "05/12/    ", false, 0, 0, 0},
        {"MM/DD/YYYY", "12/05/    ", false, 0, 0, 0},
        {"DD/MM/YY", "05/12/  ", false, 0, 0, 0},
        // A format without a year takes the current one.
        {"DD/MM", "05/12", true, 2026, 12, 5},
    };
    for (const Case& c : cases) {
        TDateTime date = -1;
        EXPECT_EQ(InternalStrToDate(c.format, c.text, date), c.ok) << c.format << " " << c.text;
        if (c.ok) {
            EXPECT_EQ(date, EncodeDate(c.year, c.month, c.day)) << c.format << " " << c.text;
        }
    }
    TDateTime empty = -1;
    EXPECT_TRUE(InternalStrToDate("DD/MM/YYYY", "", empty));
    EXPECT_EQ(empty, NullDate);
}

TEST_F(DateRoutines, ScannersMoveOnlyPastWhatTheyRead) {
    int position = 1, number = 0;
    EXPECT_TRUE(ScanNumber("  12345", 100, position, number));
    EXPECT_EQ(number, 1234);
    EXPECT_EQ(position, 7);  // blanks, then four digits: the fifth (position 7) is left
    position = 1;
    EXPECT_TRUE(ScanNumber("98765", 2, position, number));
    EXPECT_EQ(number, 98);
    EXPECT_EQ(position, 3);
    position = 1;
    EXPECT_FALSE(ScanNumber("  x", 4, position, number));
    EXPECT_EQ(position, 1);
    position = 1;
    EXPECT_TRUE(ScanChar("  /", position, '/'));
    EXPECT_EQ(position, 4);
    position = 1;
    ScanBlanks("   a", position);
    EXPECT_EQ(position, 4);
}

TEST_F(DateRoutines, MonthNamesMatchByPrefixIgnoringCase) {
    EXPECT_EQ(MonthFromName("dec", 3), 12);
    EXPECT_EQ(MonthFromName("JU", 2), 6);  // June comes before July
    EXPECT_EQ(MonthFromName("Mar", 3), 3);
    EXPECT_EQ(MonthFromName("xyz", 3), 0);
    EXPECT_EQ(MonthFromName("", 3), 0);
    int month = 0;
    ExtractMask("DD/MMM/YYYY", "05/Foo/2024", 'm', 3, month, -1, 0);
    EXPECT_EQ(month, -1);
    // A text longer than the format keeps the default.
    ExtractMask("DD/MM/YY", "05/12/2024", 'm', 1, month, -1, 0);
    EXPECT_EQ(month, 0);
}

TEST_F(DateRoutines, StartUpReadsTheYearFormat) {
    // The library's start-up ran with the default "dd/mm/yyyy".
    EXPECT_TRUE(NormalYears);
}

}  // namespace
