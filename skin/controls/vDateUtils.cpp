/*
 * Reads typed dates and supplies the format and edit mask for them, following the short date
 * format and separator in FormatSettings. Parsing has two stages: ScanDateStr takes the fields
 * from the places the format gives them, and when that yields no valid date ScanDate reads
 * separated numbers in the format's order. Both widen short years through ExpandYear and end in
 * IsValidDate. Scan positions are 1-based, and the caller's position moves along from one scanner
 * to the next.
 */
#include "skin/controls/vDateUtils.h"

#include <algorithm>
#include <cmath>
#include <string>

// True when the short date format has a four-digit year, as found by the first initialization;
// false before it and after the last finalization.
bool NormalYears = false;

namespace {

int vDateUtilsInitCount = 0;

constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// 1-based access; 0 past either end.
char16_t at(const std::u16string& s, int position) {
    return position >= 1 && position <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(position - 1)] : 0;
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Stops at the end of the text too, because at() gives 0 there.
void scanBlanks(const std::u16string& s, int& position) {
    while (at(s, position) == u' ') ++position;
}

// Works on a copy of the position, so on failure both position and number stay as they were.
bool scanNumber(const std::u16string& s, int maxLength, int& position, int& number) {
    int p = position;
    scanBlanks(s, p);
    int digits = 0, value = 0;
    // The limit on value stops after four digits: "20245" reads as 2024 and leaves "5". Leading
    // zeros do not count towards this, and value cannot overflow.
    while (digits < maxLength && value <= 999 && at(s, p) >= u'0' && at(s, p) <= u'9') {
        value = value * 10 + (at(s, p) - u'0');
        ++digits;
        ++p;
    }
    if (digits == 0) return false;
    position = p;
    number = value;
    return true;
}

// Unlike scanNumber, this keeps the blanks skipped even when the character is not found.
bool scanChar(const std::u16string& s, int& position, char16_t c) {
    scanBlanks(s, position);
    if (at(s, position) != c) return false;
    ++position;
    return true;
}

}  // namespace

// November gives (11 - 1) / 3 + 1 = 4.
int GetKvartal(TDateTime date) { return (ExtractMonth(date) - 1) / 3 + 1; }

TDateTime FirstDayOfCurrMonth(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return EncodeDate(year, month, 1);
}

// Subtracting 1 takes off a day, so any date in March gives the last of February, leap year or
// not.
TDateTime LastDayOfPrMonth(TDateTime date) { return FirstDayOfCurrMonth(date) - 1; }

// A month out of range gives 0 days, which keeps the table access within its bounds.
int DaysPerMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kDaysPerMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int ExtractDay(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return day;
}

int ExtractMonth(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return month;
}

int ExtractYear(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return year;
}

// The first d, m or y decides: "yyyy-mm-dd" gives doYMD. A format with none of them counts as day
// first.
TDateOrder GetDateOrder(const String& format) {
    for (char c : format) {
        switch (c) {
            case 'D': case 'd': return doDMY;
            case 'M': case 'm': return doMDY;
            case 'Y': case 'y': return doYMD;
            default: break;
        }
    }
    return doDMY;
}

String DefDateFormat(bool fourDigitYear) {
    switch (GetDateOrder(FormatSettings.ShortDateFormat)) {
        case doMDY: return fourDigitYear ? "MM/DD/YYYY" : "MM/DD/YY";
        case doYMD: return fourDigitYear ? "YYYY/MM/DD" : "YY/MM/DD";
        default: return fourDigitYear ? "DD/MM/YYYY" : "DD/MM/YY";
    }
}

// With short years one mask fits all orders. With four digits just the year-first order needs its
// own, as day and month are equally long. The blank character is the mask's last field.
String DefDateMask(char blank, bool fourDigitYear) {
    String mask;
    if (!fourDigitYear)
        mask = "!99/99/99;1;";
    else if (GetDateOrder(FormatSettings.ShortDateFormat) == doYMD)
        mask = "!9999/99/99;1;";
    else
        mask = "!99/99/9999;1;";
    return mask + blank;
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysPerMonth(year, month);
}

bool ValidDate(TDateTime date) {
    // Infinity and NaN have no day number to decode, so they are turned away first.
    if (!std::isfinite(date)) return false;
    try {
        int year = 0, month = 0, day = 0;
        DecodeDate(date, year, month, day);
        return IsValidDate(year, month, day);
    } catch (const Exception&) {
        return false;
    }
}

int CurrentYear() { return ExtractYear(Now()); }

// Places a short year in the hundred years that start 60 years back. In 2024 the base is 1964: 64
// becomes 1964, while 63 first becomes 1963 and then 2063.
int ExpandYear(int year) {
    if (year >= 100) return year;
    const int base = CurrentYear() - 60;
    year += base / 100 * 100;
    if (year < base) year += 100;
    return year;
}

// Compares the first length characters without regard to case and returns the first match. With
// English names "ma" gives 3, as March comes before May. 0 means no match.
int MonthFromName(const String& text, int length) {
    const std::u16string s = Utf8ToUtf16(text);
    if (s.empty() || length < 1) return 0;
    const String prefix = Utf16ToUtf8(s.substr(0, static_cast<std::size_t>(length)));
    for (int month = 1; month <= 12; ++month) {
        const std::u16string name = Utf8ToUtf16(FormatSettings.LongMonthNames[month - 1]);
        if (name.empty()) continue;
        if (AnsiSameText(prefix, Utf16ToUtf8(name.substr(0, static_cast<std::size_t>(length))))) return month;
    }
    return 0;
}

// Reads the text under the format's run of one letter. The default stays when the format lacks the
// field, has 20 or more characters or is shorter than the text; errorValue means the field is
// there but blank. In "dd.mm.yyyy" the year starts at position 7, so "05.03.2024" gives 2024.
void ExtractMask(const String& format, const String& text, char letter, int count, int& value, int errorValue,
                 int defaultValue) {
    value = defaultValue;
    const std::u16string f = Utf8ToUtf16(format), s = Utf8ToUtf16(text);
    const auto key = upper(static_cast<char16_t>(static_cast<unsigned char>(letter)));
    const int formatLength = static_cast<int>(f.size());
    if (static_cast<int>(s.size()) > formatLength) return;
    const int last = std::min(formatLength, static_cast<int>(s.size()));
    std::u16string upperFormat(f);
    for (char16_t& c : upperFormat) c = upper(c);
    const std::size_t found = count > 0 ? upperFormat.find(std::u16string(static_cast<std::size_t>(count), key)) : 0;
    if (found == std::u16string::npos) return;
    int position = static_cast<int>(found) + 1;
    if (formatLength < count || formatLength < position || formatLength >= 20) return;
    std::u16string collected;
    while (at(upperFormat, position) == key && position <= last) {
        if (at(s, position) != u' ' && collected.size() < 20) collected += at(s, position);
        ++position;
    }
    if (collected.empty()) {
        value = errorValue;
    } else if (count < 2) {
        // A count below 2 reads a number, a higher one a month name; -1 marks text that is
        // neither.
        value = StrToIntDef(Utf16ToUtf8(collected), -1);
    } else {
        value = MonthFromName(Utf16ToUtf8(collected), static_cast<int>(collected.size()));
        if (value == 0) value = -1;
    }
}

bool ScanDateStr(const String& format, const String& text, int& day, int& month, int& year) {
    // A month of 0 means the format has no "mmm", so the numeric month is tried. A name that
    // cannot be read gives -1 and skips that step.
    ExtractMask(format, text, 'm', 3, month, -1, 0);
    if (month == 0) ExtractMask(format, text, 'm', 1, month, -1, 0);
    ExtractMask(format, text, 'd', 1, day, -1, 1);
    ExtractMask(format, text, 'y', 1, year, -1, CurrentYear());
    // A blank year (-1) stays invalid: expanded it would read as a year of the past century.
    if (year >= 0) year = ExpandYear(year);
    // With "dd.mm.yyyy", "5.3.2024" has ".2" in the month's place and fails here. ScanDate then
    // reads 5, 3 and 2024 by the separators.
    if (month > 0 && day > 0 && IsValidDate(year, month, day)) return true;
    int position = 1;
    return ScanDate(text, format, position, day, month, year);
}

// Empty text is a valid entry and gives NullDate. When scanning fails, date keeps its old value.
bool InternalStrToDate(const String& format, const String& text, TDateTime& date) {
    if (text.empty()) {
        date = NullDate;
        return true;
    }
    int day = 0, month = 0, year = 0;
    if (!ScanDateStr(format, text, day, month, year)) return false;
    return TryEncodeDate(year, month, day, date);
}

// Needs at least two numbers with the separator between them and starts at the caller's position.
// The outputs are cleared first, so a failure can leave zeros or partial values in them.
bool ScanDate(const String& text, const String& format, int& position, int& day, int& month, int& year) {
    day = month = year = 0;
    const std::u16string s = Utf8ToUtf16(text);
    const auto separator = static_cast<char16_t>(static_cast<unsigned char>(FormatSettings.DateSeparator));
    const TDateOrder order = GetDateOrder(format);
    constexpr int kAnyLength = 1 << 30;
    int first = 0, second = 0, third = 0;
    if (!(scanNumber(s, kAnyLength, position, first) && scanChar(s, position, separator) &&
          scanNumber(s, kAnyLength, position, second)))
        return false;
    if (scanChar(s, position, separator)) {
        if (!scanNumber(s, kAnyLength, position, third)) return false;
        switch (order) {
            case doMDY: month = first; day = second; year = third; break;
            case doDMY: day = first; month = second; year = third; break;
            case doYMD: year = first; month = second; day = third; break;
        }
        year = ExpandYear(year);
    } else {
        // Two numbers alone mean a day in the current year. A year-first format then reads month
        // before day, as the month-first one does.
        year = CurrentYear();
        if (order == doDMY) {
            day = first;
            month = second;
        } else {
            month = first;
            day = second;
        }
    }
    // One separator after the last number is accepted, but other trailing text makes the result
    // false.
    scanChar(s, position, separator);
    scanBlanks(s, position);
    return IsValidDate(year, month, day) && position > static_cast<int>(s.size());
}

// Position counts UTF-16 units, not bytes of the given string, so the two differ after a non-ASCII
// character.
bool ScanNumber(const String& text, int maxLength, int& position, int& number) {
    return scanNumber(Utf8ToUtf16(text), maxLength, position, number);
}

bool ScanChar(const String& text, int& position, char character) {
    return scanChar(Utf8ToUtf16(text), position, static_cast<char16_t>(static_cast<unsigned char>(character)));
}

void ScanBlanks(const String& text, int& position) { scanBlanks(Utf8ToUtf16(text), position); }

void vDateUtilsInitialization() {
    // Calls are counted, so later ones do not read the format again.
    if (vDateUtilsInitCount++ != 0) return;
    NormalYears = AnsiUpperCase(FormatSettings.ShortDateFormat).find("YYYY") != String::npos;
}

void vDateUtilsFinalization() {
    // A call without a matching initialization is ignored, so the count cannot fall below 0.
    if (vDateUtilsInitCount == 0 || --vDateUtilsInitCount != 0) return;
    NormalYears = false;
}
