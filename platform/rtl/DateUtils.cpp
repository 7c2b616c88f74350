/*
 * Converts between calendar fields, text and a floating-point day count whose whole part is the
 * day and whose fraction is the time of day. Encoding checks the fields and turns them into a day
 * number; decoding rounds to milliseconds, splits off the day and reverses the calculation.
 * Formatting walks a pattern letter by letter and may recurse into the patterns of the settings,
 * while parsing collects plain numbers and lets the short date pattern decide their order. The
 * current time comes from the platform clock, so a virtual clock also governs Now() and the
 * defaults used in parsing. Overloads without settings use the global FormatSettings.
 */
#include "platform/rtl/DateUtils.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/rtl/Clock.h"

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date (era-based; valid for every year >= 1).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula free of leap cases.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. The adjustment makes the division
    // round down for negative years as well.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(y - era * 400);
    // Months are numbered from March as 0 to February as 11, and (153 * month + 2) / 5 gives the
    // days before each. April is month 1: 155 / 5 = 31, the length of March.
    const unsigned dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 moves the origin to 1970-01-01. That date runs as year
    // 1969, era 4, day 135080 of the era: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Inverse of daysFromCivil: the same shift and the same year beginning in March, worked backwards.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days so that a division by 365 gives the year. The last term matters on
    // the final day of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would
    // give 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Uses the month set just above: January and February belong to the next calendar year,
    // undoing the shift made when encoding.
    year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2));
}

// The value as whole days (toward zero) and milliseconds of the day, rounded to the millisecond
// first as the host does.
void split(TDateTime value, std::int64_t& days, std::int64_t& msOfDay) {
    // Rounding the whole value first lets a carry reach the day: a time within half a millisecond
    // of midnight becomes the next day at 00:00, never hour 24.
    const auto total = static_cast<std::int64_t>(std::llround(value * MSecsPerDay));
    days = total / kMsPerDay;
    // The time of day is a magnitude even for negative values: -1.25 gives day -1 and 21600000 ms,
    // which is 06:00.
    msOfDay = std::llabs(total) % kMsPerDay;
}

std::int64_t wallMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(rtl::Clock::current().wallTime().time_since_epoch())
        .count();
}

} // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInAMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returning before the table is read keeps the index in range; the year is not checked.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    // The month is tested before DaysInAMonth is called, and date is left untouched on failure.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    date = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
           UnixDateDelta;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime date;
    if (!TryEncodeDate(year, month, day, date)) throw EConvertError("Invalid argument to date encode");
    return date;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time) {
    // Hour 24 and second 60 are refused, so an encoded time stays below one full day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    // The 60.0 makes the whole calculation floating point. 06:00 becomes 21600000 ms, a quarter of
    // a day.
    time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime time;
    if (!TryEncodeTime(hour, minute, second, millisecond, time)) throw EConvertError("Invalid argument to time encode");
    return time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, millisecond);
    // Before day zero the time is subtracted, because split() reads the fraction as a magnitude:
    // day -1 at 06:00 is -1.25, not -0.75.
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    std::int64_t days, ms;
    split(date, days, ms);
    civilFromDays(days - static_cast<std::int64_t>(UnixDateDelta), year, month, day);
}

void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& millisecond) {
    std::int64_t days, ms;
    split(time, days, ms);
    // split() yields 0 to 86399999, so the fields need no further check. For example, 45296789 ms
    // gives 12:34:56.789.
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, millisecond);
}

int DayOfWeek(TDateTime date) {
    std::int64_t days, ms;
    split(date, days, ms);
    // The result runs from 1 for Sunday to 7 for Saturday. Adding 7 keeps the remainder positive
    // before 1970: day 0 gives 11 % 7 + 1 = 5, Thursday, and day -1 gives 10 % 7 + 1 = 4,
    // Wednesday.
    const std::int64_t sinceEpoch = days - static_cast<std::int64_t>(UnixDateDelta);
    // 1970-01-01 was a Thursday (index 4 counting Sunday as 0).
    return static_cast<int>(((sinceEpoch % 7) + 7 + 4) % 7) + 1;
}

int YearOf(TDateTime value) { int y, m, d; DecodeDate(value, y, m, d); return y; }
int MonthOf(TDateTime value) { int y, m, d; DecodeDate(value, y, m, d); return m; }
int DayOf(TDateTime value) { int y, m, d; DecodeDate(value, y, m, d); return d; }
int HourOf(TDateTime value) { int h, n, s, z; DecodeTime(value, h, n, s, z); return h; }
int MinuteOf(TDateTime value) { int h, n, s, z; DecodeTime(value, h, n, s, z); return n; }
int SecondOf(TDateTime value) { int h, n, s, z; DecodeTime(value, h, n, s, z); return s; }

TDateTime IncDay(TDateTime value, int days) { return value + days; }
// The division can leave a tiny error in the value; it disappears when split() rounds to
// milliseconds.
TDateTime IncHour(TDateTime value, std::int64_t hours) { return value + static_cast<double>(hours) / HoursPerDay; }
TDateTime IncMinute(TDateTime value, std::int64_t minutes) { return value + static_cast<double>(minutes) / MinsPerDay; }
TDateTime IncSecond(TDateTime value, std::int64_t seconds) { return value + static_cast<double>(seconds) / SecsPerDay; }
TDateTime IncMilliSecond(TDateTime value, std::int64_t milliseconds) {
    return value + static_cast<double>(milliseconds) / MSecsPerDay;
}

std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
    // Each side is rounded to whole milliseconds before subtracting, so floating-point noise
    // cannot make the difference one too small. The order of the arguments does not matter.
    return std::llabs(std::llround(a * MSecsPerDay) - std::llround(b * MSecsPerDay));
}

// Counts completed seconds only: 1999 ms gives 1.
std::int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }

// The offset holds for the given moment, daylight saving included, and is positive east of UTC. If
// the conversion fails, local time is treated as UTC.
int LocalTimeOffsetMinutes(std::int64_t unixSeconds) {
    const std::time_t when = static_cast<std::time_t>(unixSeconds);
    struct tm local {};
    if (!::localtime_r(&when, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

TDateTime NowUTC() { return static_cast<double>(wallMilliseconds()) / MSecsPerDay + UnixDateDelta; }

TDateTime Now() {
    // The clock is read once, so that the offset belongs to the same moment as the milliseconds it
    // is added to.
    const std::int64_t ms = wallMilliseconds();
    const std::int64_t offsetMs = std::int64_t(LocalTimeOffsetMinutes(ms / 1000)) * 60000;
    return static_cast<double>(ms + offsetMs) / MSecsPerDay + UnixDateDelta;
}

TDateTime Date() { return std::floor(Now()); }

TDateTime Time() {
    // One reading serves both terms; two could fall on either side of midnight.
    const TDateTime now = Now();
    return now - std::floor(now);
}

TDateTime UnixToDateTime(std::int64_t unixSeconds) { return static_cast<double>(unixSeconds) / SecsPerDay + UnixDateDelta; }

// Rounds to the nearest second instead of cutting off, so a value slightly too small through
// floating-point error still gives its own second.
std::int64_t DateTimeToUnix(TDateTime value) { return std::llround((value - UnixDateDelta) * SecsPerDay); }

// ---- Formatting

namespace {

String padded(int v, int width) {
    String s = std::to_string(v);
    // Only ever adds zeros: 7 at width 3 becomes 007, and a longer number is kept whole.
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

String twoDigits(int v) { return padded(v, 2); }

bool startsWithNoCase(const String& s, std::size_t at, const char* word) {
    // The bounds test is needed because substr throws for a start beyond the end; a start exactly
    // at the end gives empty text.
    return at <= s.size() && StartsText(word, std::string_view(s).substr(at));
}

// Searches the whole pattern in advance, since an hour usually stands before its am/pm marker and
// must already be printed in twelve-hour form. Quoted text is skipped, and an unclosed quote hides
// whatever follows it.
bool usesTwelveHours(const String& format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = format.find(c, i + 1);
            if (close == String::npos) return false;
            i = close;
        } else if (startsWithNoCase(format, i, "am/pm") || startsWithNoCase(format, i, "a/p") ||
                   startsWithNoCase(format, i, "ampm")) {
            return true;
        }
    }
    return false;
}

void formatInto(String& out, const String& format, TDateTime value, const TFormatSettings& settings, int depth) {
    // The letters c and t and long runs of d expand patterns from the settings, which may contain
    // those letters themselves. Levels 0 to 2 are written and deeper ones add nothing, so the
    // recursion ends.
    if (depth > 2) return;
    int year, month, day, hour, minute, second, ms;
    DecodeDateTime(value, year, month, day, hour, minute, second, ms);
    const bool twelve = usesTwelveHours(format);
    // Decides whether m means minutes or month. An hour sets it, other field letters clear it, and
    // separators, quoted text and am/pm markers leave it alone: hh:mm prints minutes, mm/dd a
    // month.
    bool afterHour = false;
    std::size_t i = 0;
    const std::size_t n = format.size();
    // Length of the run of one letter from the current position, in either case; the argument must
    // be lower case because the pattern character is folded to it.
    const auto runOf = [&](char letter) {
        std::size_t count = 0;
        while (i + count < n && (format[i + count] | 0x20) == letter) ++count;
        return count;
    };
    while (i < n) {
        const char c = format[i];
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (c == '"' || c == '\'') {
            const std::size_t close = format.find(c, i + 1);
            // Without a closing quote the rest of the pattern is taken as literal text. The quotes
            // themselves are not copied.
            const std::size_t end = close == String::npos ? n : close;
            out += format.substr(i + 1, end - i - 1);
            i = close == String::npos ? n : close + 1;
            continue;
        }
        // The markers are tested before the switch, which would otherwise read the m in them as a
        // month or minute. The case of the first letter sets the case of the output.
        if (startsWithNoCase(format, i, "am/pm")) {
            const String text = hour < 12 ? "am" : "pm";
            out += (format[i] == 'A') ? UpperCase(text) : text;
            i += 5;
            continue;
        }
        if (startsWithNoCase(format, i, "a/p")) {
            const String text = hour < 12 ? "a" : "p";
            out += (format[i] == 'A') ? UpperCase(text) : text;
            i += 3;
            continue;
        }
        if (startsWithNoCase(format, i, "ampm")) {
            out += hour < 12 ? settings.TimeAMString : settings.TimePMString;
            i += 4;
            continue;
        }
        switch (lower) {
        case 'c': {
            formatInto(out, settings.ShortDateFormat, value, settings, depth + 1);
            // At exactly midnight the time is left out and only the date appears.
            if (hour != 0 || minute != 0 || second != 0 || ms != 0) {
                out += ' ';
                formatInto(out, settings.LongTimeFormat, value, settings, depth + 1);
            }
            ++i;
            afterHour = false;
            continue;
        }
        case 'd': {
            const std::size_t count = runOf('d');
            // DayOfWeek counts from 1, the name tables from 0. For a Sunday the 5th the runs give
            // 5, 05, the short name and the long name; five letters expand the short date pattern,
            // six or more the long one.
            const int weekday = DayOfWeek(value) - 1;
            if (count == 1) out += std::to_string(day);
            else if (count == 2) out += twoDigits(day);
            else if (count == 3) out += settings.ShortDayNames[weekday];
            else if (count == 4) out += settings.LongDayNames[weekday];
            else if (count == 5) formatInto(out, settings.ShortDateFormat, value, settings, depth + 1);
            else formatInto(out, settings.LongDateFormat, value, settings, depth + 1);
            i += count;
            afterHour = false;
            continue;
        }
        case 'm': {
            const std::size_t count = runOf('m');
            // Only one or two letters can mean minutes; three or more give a month name even right
            // after an hour.
            if (afterHour && count <= 2) {
                out += count == 1 ? std::to_string(minute) : twoDigits(minute);
            } else if (count == 1) {
                out += std::to_string(month);
            } else if (count == 2) {
                out += twoDigits(month);
            } else if (count == 3) {
                out += settings.ShortMonthNames[month - 1];
            } else {
                out += settings.LongMonthNames[month - 1];
            }
            i += count;
            afterHour = false;
            continue;
        }
        case 'y': {
            const std::size_t count = runOf('y');
            // For 2024, one or two letters give 24 and longer runs give 2024.
            out += count <= 2 ? twoDigits(year % 100) : padded(year, 4);
            i += count;
            afterHour = false;
            continue;
        }
        case 'h': {
            const std::size_t count = runOf('h');
            int h = hour;
            // Midnight and noon both print as 12, and 13 prints as 1. Only the printed copy
            // changes, so the am/pm markers still see the 24-hour value.
            if (twelve) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += count == 1 ? std::to_string(h) : twoDigits(h);
            i += count;
            afterHour = true;
            continue;
        }
        case 'n': {
            const std::size_t count = runOf('n');
            out += count == 1 ? std::to_string(minute) : twoDigits(minute);
            i += count;
            afterHour = false;
            continue;
        }
        case 's': {
            const std::size_t count = runOf('s');
            out += count == 1 ? std::to_string(second) : twoDigits(second);
            i += count;
            afterHour = false;
            continue;
        }
        case 'z': {
            const std::size_t count = runOf('z');
            // Seven milliseconds print as 007 with three letters and as 7 with fewer.
            out += count >= 3 ? padded(ms, 3) : std::to_string(ms);
            i += count;
            afterHour = false;
            continue;
        }
        case 't': {
            const std::size_t count = runOf('t');
            formatInto(out, count == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat, value, settings, depth + 1);
            i += count;
            afterHour = false;
            continue;
        }
        case '/':
            // A zero separator means that nothing is printed for this character.
            if (settings.DateSeparator) out += settings.DateSeparator;
            ++i;
            continue;
        case ':':
            if (settings.TimeSeparator) out += settings.TimeSeparator;
            ++i;
            continue;
        default:
            out += c;
            ++i;
            // A literal between "h" and "m" keeps the minute meaning ("h:m").
            continue;
        }
    }
}

} // namespace

String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& settings) {
    String out;
    // An empty pattern behaves like c: short date, then the time unless it is midnight.
    formatInto(out, format.empty() ? String("c") : format, value, settings, 0);
    return out;
}

String FormatDateTime(const String& format, TDateTime value) { return FormatDateTime(format, value, FormatSettings); }
String DateToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("ddddd", value, settings); }
String DateToStr(TDateTime value) { return DateToStr(value, FormatSettings); }
String TimeToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("tt", value, settings); }
String TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings); }
String DateTimeToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("c", value, settings); }
String DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings); }

// ---- Parsing

namespace {

// Numbers of a date or time text, separated by anything that is not a digit; trailing AM/PM noted.
struct Numbers {
    std::vector<int> values;
    int ampm = 0;  // 0 none, 1 am, 2 pm
};

// Reads numbers split by the separator, with optional blanks around them, up to maxCount. The text
// 3:05 pm with a colon gives the values 3 and 5 and ampm 2. Signs, other letters and empty text
// fail, while a separator at the very end is accepted.
bool readNumbers(const String& text, char separator, Numbers& numbers, std::size_t maxCount) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (i < n) {
        if (text[i] < '0' || text[i] > '9') return false;
        int v = 0;
        int digits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i++] - '0');
            // Nine digits at most keep the value within int.
            if (++digits > 9) return false;
        }
        numbers.values.push_back(v);
        if (numbers.values.size() > maxCount) return false;
        while (i < n && text[i] == ' ') ++i;
        if (i >= n) break;
        // Times also accept a point, so 12:30:15.250 yields four numbers, the last being the
        // milliseconds.
        if (text[i] == separator || (separator == ':' && text[i] == '.')) {
            ++i;
            continue;
        }
        // Whatever follows a number without a separator must be exactly an am/pm marker, and it
        // ends the text.
        const String rest = UpperCase(Trim(text.substr(i)));
        if (rest == "AM" || rest == "A") { numbers.ampm = 1; break; }
        if (rest == "PM" || rest == "P") { numbers.ampm = 2; break; }
        return false;
    }
    return !numbers.values.empty();
}

} // namespace

bool TryStrToDate(const String& s, TDateTime& value, const TFormatSettings& settings) {
    Numbers numbers;
    if (!readNumbers(Trim(s), settings.DateSeparator, numbers, 3) || numbers.ampm) return false;
    // Order of day, month and year as the short date format gives them.
    const String f = LowerCase(settings.ShortDateFormat);
    // A letter missing from the pattern gives npos, the largest position, and so sorts behind
    // those that are present.
    const std::size_t d = f.find('d'), m = f.find('m'), y = f.find('y');
    int year, month, day;
    auto& v = numbers.values;
    if (v.size() == 3) {
        std::vector<std::pair<std::size_t, int*>> order = {{y, &year}, {m, &month}, {d, &day}};
        // Sorting by position pairs each typed number with its field: with m/d/yyyy, 3/4/2024
        // fills month 3, day 4 and year 2024.
        std::sort(order.begin(), order.end());
        for (std::size_t k = 0; k < 3; ++k) *order[k].second = v[k];
        if (year < 100 && y != String::npos) {
            // The two-digit year lies in the window of `TwoDigitYearCenturyWindow` years back.
            int currentYear, cm, cd;
            DecodeDate(Now(), currentYear, cm, cd);
            // With the current year 2026 and a window of 50 the pivot is 1976: 80 becomes 1980,
            // while 30 first becomes 1930, lies below the pivot and moves to 2030. A window of 0
            // keeps the current century.
            const int pivot = currentYear - settings.TwoDigitYearCenturyWindow;
            year += (pivot / 100) * 100;
            if (settings.TwoDigitYearCenturyWindow > 0 && year < pivot) year += 100;
        }
    } else if (v.size() == 2) {
        int currentMonth, currentDay;
        // With two numbers the year is the current one on the platform clock, and the pattern only
        // decides whether month or day comes first.
        DecodeDate(Now(), year, currentMonth, currentDay);
        if (m < d) { month = v[0]; day = v[1]; }
        else { day = v[0]; month = v[1]; }
    } else {
        return false;
    }
    // Range checks, including the 29th of February, happen here; value is written only on success.
    return TryEncodeDate(year, month, day, value);
}

bool TryStrToTime(const String& s, TDateTime& value, const TFormatSettings& settings) {
    Numbers numbers;
    if (!readNumbers(Trim(s), settings.TimeSeparator, numbers, 4)) return false;
    auto& v = numbers.values;
    // readNumbers succeeds only with at least one number, so v[0] exists. Missing parts count as
    // zero.
    int hour = v[0], minute = v.size() > 1 ? v[1] : 0, second = v.size() > 2 ? v[2] : 0, ms = v.size() > 3 ? v[3] : 0;
    // A single number is a time only with a marker: 3 pm is accepted, a plain 3 is not.
    if (v.size() == 1 && !numbers.ampm) return false;
    if (numbers.ampm) {
        if (hour < 1 || hour > 12) return false;
        // Twelve becomes 0 before the afternoon adds 12, so 12 am is hour 0, 12 pm is hour 12 and
        // 3 pm is hour 15.
        hour %= 12;
        if (numbers.ampm == 2) hour += 12;
    }
    return TryEncodeTime(hour, minute, second, ms, value);
}

bool TryStrToDateTime(const String& s, TDateTime& value, const TFormatSettings& settings) {
    const String text = Trim(s);
    const std::size_t space = text.find(' ');
    // Text without a blank is tried as a date first and then as a time. Otherwise the part before
    // the first blank must be a date, and the rest, which may hold an am/pm marker, a time.
    if (space == String::npos) {
        if (TryStrToDate(text, value, settings)) return true;
        return TryStrToTime(text, value, settings);
    }
    TDateTime date, time;
    if (!TryStrToDate(text.substr(0, space), date, settings)) return false;
    if (!TryStrToTime(text.substr(space + 1), time, settings)) return false;
    // Same sign rule as in EncodeDateTime; value stays unchanged if either part fails.
    value = date >= 0 ? date + time : date - time;
    return true;
}

bool TryStrToDate(const String& s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings); }
bool TryStrToTime(const String& s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings); }
bool TryStrToDateTime(const String& s, TDateTime& value) { return TryStrToDateTime(s, value, FormatSettings); }

TDateTime StrToDate(const String& s, const TFormatSettings& settings) {
    TDateTime v;
    // The strict versions differ from the Try functions only in reporting failure by an exception
    // that quotes the text as given.
    if (!TryStrToDate(s, v, settings)) throw EConvertError("'" + s + "' is not a valid date");
    return v;
}

TDateTime StrToTime(const String& s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToTime(s, v, settings)) throw EConvertError("'" + s + "' is not a valid time");
    return v;
}

TDateTime StrToDateTime(const String& s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToDateTime(s, v, settings)) throw EConvertError("'" + s + "' is not a valid date and time");
    return v;
}

TDateTime StrToDate(const String& s) { return StrToDate(s, FormatSettings); }
TDateTime StrToTime(const String& s) { return StrToTime(s, FormatSettings); }
TDateTime StrToDateTime(const String& s) { return StrToDateTime(s, FormatSettings); }
