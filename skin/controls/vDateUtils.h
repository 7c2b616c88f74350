#pragma once
// Date routines of the date edits: default formats and edit masks that follow the short date
// format, validation of year, month and day, and a text-to-date parser that first reads the text
// position by position against a format (as a masked edit shows it) and then falls back to free
// reading with the date separator.
//
// Texts are read as UTF-16 code units; positions count from 1. Dates are the host's TDateTime.
//
// Threads: the user-interface thread (the format settings are the process-wide ones).

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "skin/engine/vConst.h"

// The date of an empty text.
inline constexpr TDateTime NullDate = 0;
// Set at start-up: the short date format writes four-digit years.
extern bool NormalYears;

// Quarter 1 to 4.
int GetKvartal(TDateTime date);
TDateTime FirstDayOfCurrMonth(TDateTime date);
// The last day of the previous month.
TDateTime LastDayOfPrMonth(TDateTime date);
// 0 for a month outside 1 to 12.
int DaysPerMonth(int year, int month);
int ExtractDay(TDateTime date);
int ExtractMonth(TDateTime date);
int ExtractYear(TDateTime date);
// "MM/DD/YYYY", "DD/MM/YYYY" or "YYYY/MM/DD" in the short date format's order (two-digit years
// without the flag).
String DefDateFormat(bool fourDigitYear);
// The first of D, M and Y (either case) decides; none gives doDMY.
TDateOrder GetDateOrder(const String& format);
// The edit mask of the default format, the blank character appended.
String DefDateMask(char blank, bool fourDigitYear);
// False also when the date cannot be decoded.
bool ValidDate(TDateTime date);
bool IsValidDate(int year, int month, int day);
// An empty text gives NullDate.
bool InternalStrToDate(const String& format, const String& text, TDateTime& date);
bool ScanDateStr(const String& format, const String& text, int& day, int& month, int& year);
// The characters of `text` under the first run of `count` letters of `format` as a number (count
// below 2) or a month name; `errorValue` when nothing stands there, `defaultValue` when the format
// has no such run or the text is longer than the format.
void ExtractMask(const String& format, const String& text, char letter, int count, int& value, int errorValue,
                 int defaultValue);
int CurrentYear();
// A two-digit year into the window from 60 years before to 39 years after the current year.
int ExpandYear(int year);
bool ScanDate(const String& text, const String& format, int& position, int& day, int& month, int& year);
// The month whose long name begins, ignoring case, as the first `length` characters of `text`; 0
// for none.
int MonthFromName(const String& text, int length);
bool ScanNumber(const String& text, int maxLength, int& position, int& number);
bool ScanChar(const String& text, int& position, char character);
void ScanBlanks(const String& text, int& position);

// The unit's start-up (NormalYears) and shut-down; a second call of either does nothing.
void vDateUtilsInitialization();
void vDateUtilsFinalization();
