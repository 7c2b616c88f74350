#pragma once
// Dates and times in the host's form: a `TDateTime` is a double counting days since 1899-12-30
// 00:00, the fraction being the time of day. Now/Date/Time read the platform clock (virtual in
// tests) and give local time; NowUTC gives UTC.
//
// Thread safety: every function may be called from any thread.

#include <cstdint>

#include "platform/rtl/SysUtils.h"

inline constexpr double MSecsPerDay = 86400000.0;
inline constexpr double SecsPerDay = 86400.0;
inline constexpr double HoursPerDay = 24.0;
inline constexpr double MinsPerDay = 1440.0;
inline constexpr double UnixDateDelta = 25569.0;   // days from 1899-12-30 to 1970-01-01

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& millisecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime date);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncHour(TDateTime value, std::int64_t hours = 1);
TDateTime IncMinute(TDateTime value, std::int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, std::int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, std::int64_t milliseconds = 1);
std::int64_t SecondsBetween(TDateTime a, TDateTime b);
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

TDateTime Now();      // local
TDateTime Date();     // local, time of day 0
TDateTime Time();     // local, date part 0
TDateTime NowUTC();
// Offset of local time from UTC in minutes at the given UTC moment (east positive).
int LocalTimeOffsetMinutes(std::int64_t unixSeconds);

TDateTime UnixToDateTime(std::int64_t unixSeconds);   // UTC in, UTC out
std::int64_t DateTimeToUnix(TDateTime value);

// Specifiers: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt
// am/pm a/p ampm / : and quoted literals; "m" right after "h" or "hh" is minutes.
String FormatDateTime(const String& format, TDateTime value);
String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& settings);
String DateToStr(TDateTime value);
String DateToStr(TDateTime value, const TFormatSettings& settings);
String TimeToStr(TDateTime value);
String TimeToStr(TDateTime value, const TFormatSettings& settings);
String DateTimeToStr(TDateTime value);
String DateTimeToStr(TDateTime value, const TFormatSettings& settings);
// Parse in the order of ShortDateFormat's d, m and y, with DateSeparator; "hh:nn[:ss[.zzz]]"
// for times. Raise EConvertError "'x' is not a valid date" / "... time" / "... date and time".
TDateTime StrToDate(const String& s);
TDateTime StrToDate(const String& s, const TFormatSettings& settings);
bool TryStrToDate(const String& s, TDateTime& value);
bool TryStrToDate(const String& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToTime(const String& s);
TDateTime StrToTime(const String& s, const TFormatSettings& settings);
bool TryStrToTime(const String& s, TDateTime& value);
bool TryStrToTime(const String& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateTime(const String& s);
TDateTime StrToDateTime(const String& s, const TFormatSettings& settings);
bool TryStrToDateTime(const String& s, TDateTime& value);
bool TryStrToDateTime(const String& s, TDateTime& value, const TFormatSettings& settings);
