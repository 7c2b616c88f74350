#pragma once
// The skinning library's toolbox of small free functions: rectangles and numbers, number texts,
// words and strings (the skin loader splits its option values with them), INI text held in
// string lists (the skin loader reads its options file with it), system tests, the builder of a
// TCacheInfo, and the unit's start-up, which binds two optional kernel32 functions.
//
// Text kinds: the 8-bit functions work on the bytes of a String (the system code page, UTF-8
// here); the UTF-16 ones compute on UTF-16 code units. Word numbers and positions count from 1.
//
// Threads: any thread, except Delay and the INI functions' lists (the caller's).

#include <bitset>
#include <cstdint>
#include <initializer_list>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Types.h"
#include "platform/vcl/Messages.h"
#include "skin/engine/vConst.h"

// A set of the 256 character codes; a character is in the set when its code's bit is set.
class TSysCharSet {
public:
    TSysCharSet() = default;
    TSysCharSet(std::initializer_list<char> characters) {
        for (char c : characters) bits_.set(static_cast<unsigned char>(c));
    }
    bool Contains(unsigned char c) const { return bits_.test(c); }
    void Include(unsigned char c) { bits_.set(c); }

private:
    std::bitset<256> bits_;
};

// ---- Rectangles, points and numbers ----
std::int32_t WidthOf(const TRect& r, bool noNegative = false);
std::int32_t HeightOf(const TRect& r, bool noNegative = false);
// False when the two do not overlap or B is empty.
bool RectIsVisible(const TRect& a, const TRect& b);
// Both corners of `inner` in `outer`, its right and bottom edges counted in.
bool RectInRect(const TRect& outer, const TRect& inner);
TRect RotateRect(const TRect& r);
// Largest lefts and tops, smallest rights and bottoms; not normalised.
TRect RectsAnd(const TRect& a, const TRect& b);
TPoint OffsetPoint(const TPoint& p, int dx, int dy);
int CheckLimits(int value, int minimum, int maximum);
int LimitIt(int value, int minimum, int maximum);
// Both bounds inclusive, whichever is larger.
bool Between(int value, int bound1, int bound2);
int Maxi(int a, int b);
int Mini(int a, int b);
void Changei(int& a, int& b);
String iff(bool condition, const String& a, const String& b);
TObject* iffo(bool condition, TObject* a, TObject* b);
int iffi(bool condition, int a, int b);
std::uint8_t WordToByte_(std::uint16_t value);
// round((100 - B) * A / 100 + B).
int SumTrans(int a, int b);
// The fraction in hundredths.
std::int16_t GetCents(double value);
double CurRound(double value);
TMessage MakeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result);
// A valid cache info over `bitmap` with the control at (x, y) in it.
TCacheInfo MakeCacheInfo(TBitmap* bitmap, std::int32_t x = 0, std::int32_t y = 0);

// ---- Number texts ----
// Hexadecimal digits with an optional trailing "H"; any other character gives 0.
std::int64_t HexToInt(const String& text);
// Trimmed, "," read as ".", whatever the locale; 0 when it is no number.
double StringToFloat(const String& text);
// True (and the value written) when the text holds only digits, signs, exponent letters and the
// locale's decimal separator and converts.
bool IsValidFloat(const String& text, double& value);
// Thousand separators put into the integer part of a number text.
String FormatFloatStr(const String& text, bool thousands);
namespace vnUtils {
// "TRUE" or "FALSE" (the library's pair, not the host's "True" and "False").
String BoolToStr(bool value);
}  // namespace vnUtils

// ---- Words and strings ----
int WordPosition(int n, const String& text, const TSysCharSet& delimiters);
int vnWordPosition(int n, const String& text, const TSysCharSet& delimiters);
String ExtractWord(int n, const String& text, const TSysCharSet& delimiters);
int WordCount(const String& text, const TSysCharSet& delimiters);
int vnWordCount(const String& text, const TSysCharSet& delimiters);
// Number of the first word equal to `word`, -1 when none.
int GetWordNumber(const String& word, const String& text, const TSysCharSet& delimiters);
bool IsWordPresent(const String& word, const String& text, const TSysCharSet& delimiters);
// The text from `position` to the next delimiter; `position` moves past it and one delimiter.
String ExtractSubStr(const String& text, int& position, const TSysCharSet& delimiters);
bool IsEmptyStr(const String& text, const TSysCharSet& characters);
String AnsiProperCase(const String& text, const TSysCharSet& delimiters);
bool SubStrInclude(const String& part, const String& text, bool ignoreCase);
String ReplaceStr(const String& text, const String& search, const String& replacement);
String DelChars(const String& text, char16_t character);
String DelBSpace(const String& text);
String DelESpace(const String& text);
String DelRSpace(const String& text);
String CorrectString(const String& text);
String MakeStr(char c, int n);
String AddChar(char c, const String& text, int n);
String AddCharR(char c, const String& text, int n);
void vnFillString(String& text, int n, char16_t c);
String vnMakeString(char16_t c, int n);
bool vnSameText(const String& a, const String& b);
String OemToAnsiStr(const String& text);

// ---- INI text over string lists ----
// The sections list holds section names, each with a string list of its lines as object (the
// caller creates the outer list and frees the inner ones).
void GetIniSections(TStrings* lines, TStrings* sections);
void GetIniSection(const String& section, TStrings* sections, TStrings* keys);
String ReadIniString(TStrings* lines, TStrings* sections, const String& section, const String& key,
                     const String& defaultValue);
int ReadIniInteger(TStrings* lines, TStrings* sections, const String& section, const String& key,
                   int defaultValue);

// ---- System ----
bool IsNTFamily();
bool IsWOW64Proc();
// Whether a debugger runs the program; true when the test cannot be made.
bool IsIDERunning();
int GetCaptionFontSize();
// A new font made from the system's caption font (the caller frees it); none when unknown.
HFONT vnGetTitleFont();
bool vnGetAnimation();
void vnSetAnimation(bool on);
// Processes the application's messages until `milliseconds` of the tick count have passed.
void Delay(std::uint32_t milliseconds);

// The unit's start-up (binds IsDebuggerPresent and IsWow64Process, sets x64woAero) and
// shut-down; a second call of either does nothing.
void vnUtilsInitialization();
void vnUtilsFinalization();
