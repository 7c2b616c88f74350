/*
 * Checks dates held as a floating-point count of days, with the time of day as the fraction:
 * encoding and decoding, Unix time, the current time, formatting and parsing. Tests of the current
 * time run under the virtual clock, so their results are fixed. Formatting and parsing use the
 * default settings, day before month with slashes, unless a test passes its own.
 */
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DateTime, EncodesDaysSinceTheHostsEpoch) {
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
    // One day past 29 February 2000: 1 January is 36526, plus 31 and 29 days.
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 3, 1), 36586);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    int y, m, d;
    DecodeDate(EncodeDate(2024, 2, 29), y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 2, 29}));
    int h, n, s, z;
    DecodeTime(EncodeTime(23, 59, 58, 999), h, n, s, z);
    EXPECT_EQ((std::vector<int>{h, n, s, z}), (std::vector<int>{23, 59, 58, 999}));
    // Before the epoch the time of day is the fraction's magnitude.
    DecodeDateTime(-1.25, y, m, d, h, n, s, z);
    // The whole part -1 is 29 December and a quarter of a day is 6 hours, counted forward from
    // that day's midnight. Read as a plain number line it would be 18:00 on the 28th.
    EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1899, 12, 29, 6}));
}

TEST(DateTime, LeapYearsAndWeekdays) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1970, 1, 1)), 5);    // Thursday
}

TEST(DateTime, UnixConversionsRoundTrip) {
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), UnixDateDelta);
    // 20,454 days after 1 January 1970, times 86,400 seconds.
    EXPECT_EQ(DateTimeToUnix(EncodeDate(2026, 1, 1)), 1767225600);
    // This second has no exact fraction of a day in binary, so the way back has to round to the
    // nearest second; cutting off could lose one.
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1234567890)), 1234567890);
}

TEST(DateTime, NowFollowsThePlatformClock) {
    rtl::ScopedVirtualClock clock;  // 2026-01-01 00:00:00 UTC
    EXPECT_DOUBLE_EQ(NowUTC(), EncodeDate(2026, 1, 1));
    clock->advance(90 * 60 * 1000);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", NowUTC()), "2026-01-01 01:30:00");
    const double localMinusUtcMinutes = (Now() - NowUTC()) * MinsPerDay;
    // Subtracting two values of about 46,000 days leaves a small rounding error, hence the
    // tolerance.
    EXPECT_NEAR(localMinusUtcMinutes, LocalTimeOffsetMinutes(UnixTime()), 1e-6);
    EXPECT_DOUBLE_EQ(Date() + Time(), Now());
}

TEST(FormatDateTime, CommonSpecifiers) {
    const TDateTime t = EncodeDateTime(2026, 3, 7, 14, 5, 9, 42);
    struct Case { const char* format; const char* expected; };
    // "mm" means the month, except after an hour, where it means minutes: "d/m/yy" gives month 3
    // but "h:mm" gives 05. An am/pm mark anywhere in the format turns the hour 14 into 2.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2026-03-07 14:05:09.042"},
        {"d/m/yy", "7/3/26"},
        {"dddd d mmmm yyyy", "Saturday 7 March 2026"},
        {"ddd, dd mmm", "Sat, 07 Mar"},
        {"h:mm", "14:05"},
        {"hh:mm am/pm", "02:05 pm"},
        {"h AMPM", "2 PM"},
        {"\"Date:\" dd'.'mm", "Date: 07.03"},
        {"c", "07/03/2026 14:05:09"},
        {"ddddd", "07/03/2026"},
        {"tt", "14:05:09"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, t), c.expected) << c.format;
    // At midnight just the date is written.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 7)), "07/03/2026");
    EXPECT_EQ(TimeToStr(t), "14:05:09");
    TFormatSettings german;
    german.DateSeparator = '.';
    // The slash stands for the date separator, so with '.' set this prints 07.03.2026.
    german.ShortDateFormat = "dd/mm/yyyy";
    // The names count from 0, so 2 is March.
    german.LongMonthNames[2] = "März";
    EXPECT_EQ(DateToStr(t, german), "07.03.2026");
    EXPECT_EQ(FormatDateTime("mmmm", t, german), "März");
}

TEST(StrToDate, ReadsInTheOrderOfTheShortDateFormat) {
    EXPECT_DOUBLE_EQ(StrToDate("07/03/2026"), EncodeDate(2026, 3, 7));
    TFormatSettings us;
    // The format decides which number is the month: "3/7/2026" is 7 March here, as "07/03/2026" is
    // by default.
    us.ShortDateFormat = "m/d/yyyy";
    EXPECT_DOUBLE_EQ(StrToDate("3/7/2026", us), EncodeDate(2026, 3, 7));
    EXPECT_DOUBLE_EQ(StrToTime("14:05:09"), EncodeTime(14, 5, 9, 0));
    EXPECT_DOUBLE_EQ(StrToTime("2:05 PM"), EncodeTime(14, 5, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime("07/03/2026 14:05"), EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 0, 0));
    EXPECT_THROW(StrToDate("31/02/2026"), EConvertError);
    EXPECT_THROW(StrToDate("hello"), EConvertError);
    TDateTime v;
    // The Try form reports an impossible hour by its result and does not raise.
    EXPECT_FALSE(TryStrToTime("25:00", v));
}
