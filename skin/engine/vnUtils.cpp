/*
 * Implements small helpers over rectangles, numbers, texts and system calls, most of them plain
 * functions of their arguments. The word functions share two templates, wordPosition and
 * wordCount, which run over bytes or over UTF-16 units depending on the delimiter test they are
 * given. INI reading takes two steps: GetIniSections turns raw lines into section names with
 * attached line lists, and the later lookups work on that result. The unit's own state is a
 * start-up counter, a kernel32 handle and two function pointers; until vnUtilsInitialization has
 * bound them, IsWOW64Proc and IsIDERunning give fixed answers.
 */
#include "skin/engine/vnUtils.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Math.h"
#include "platform/shell/DynLibs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/SystemLibraries.h"
#include "platform/win/WinUser.h"
#include "skin/controls/vDialogs.h"
#include "skin/forms/vSkinProvider.h"

// ---- Rectangles, points and numbers ----

std::int32_t WidthOf(const TRect& r, bool noNegative) {
    // A reversed rectangle gives a negative width unless noNegative is set: Left 10 and Right 4
    // give -6, or 0 with the flag.
    const std::int32_t w = r.Right - r.Left;
    return noNegative && w < 0 ? 0 : w;
}

std::int32_t HeightOf(const TRect& r, bool noNegative) {
    const std::int32_t h = r.Bottom - r.Top;
    return noNegative && h < 0 ? 0 : h;
}

bool RectIsVisible(const TRect& a, const TRect& b) {
    // Edges that merely touch do not overlap: spans 0..10 and 10..20 fail on b.Left >= a.Right.
    return !(a.Top >= b.Bottom || a.Left >= b.Right || b.Left >= a.Right || b.Top >= a.Bottom || b.IsEmpty());
}

bool RectInRect(const TRect& outer, const TRect& inner) {
    // The extra unit on the right and bottom lets both rectangles share an edge: with outer.Right
    // at 100 the limit becomes 101, so an inner corner at 100 still passes.
    const TRect widened{outer.Left, outer.Top, outer.Right + 1, outer.Bottom + 1};
    return widened.Contains(inner.TopLeft()) && widened.Contains(inner.BottomRight());
}

// Mirrors the rectangle across the diagonal, so width and height change places; a second call
// restores the original.
TRect RotateRect(const TRect& r) { return TRect{r.Top, r.Left, r.Bottom, r.Right}; }

TRect RectsAnd(const TRect& a, const TRect& b) {
    // Rectangles that do not meet give a reversed result: spans 0..10 and 20..30 give Left 20 and
    // Right 10, which WidthOf reports as -10, or as 0 with noNegative.
    return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
}

TPoint OffsetPoint(const TPoint& p, int dx, int dy) { return TPoint{p.X + dx, p.Y + dy}; }

// The minimum is tested first, so the call stays defined even with reversed bounds, which
// std::clamp does not allow.
int CheckLimits(int value, int minimum, int maximum) {
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

int LimitIt(int value, int minimum, int maximum) { return CheckLimits(value, minimum, maximum); }

bool Between(int value, int bound1, int bound2) {
    return value >= std::min(bound1, bound2) && value <= std::max(bound1, bound2);
}

int Maxi(int a, int b) { return std::max(a, b); }
int Mini(int a, int b) { return std::min(a, b); }
void Changei(int& a, int& b) { std::swap(a, b); }
String iff(bool condition, const String& a, const String& b) { return condition ? a : b; }
TObject* iffo(bool condition, TObject* a, TObject* b) { return condition ? a : b; }
int iffi(bool condition, int a, int b) { return condition ? a : b; }
std::uint8_t WordToByte_(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Dividing by 100.0 keeps the fraction until the final rounding. With a = 50 and b = 50 the sum is
// 25 + 50 = 75; b = 0 returns a, and b = 100 returns 100.
int SumTrans(int a, int b) { return static_cast<int>(Round((100 - b) * a / 100.0 + b)); }

std::int16_t GetCents(double value) { return static_cast<std::int16_t>(Round(Frac(value) * 100)); }

// The small addend lifts values stored just below a half cent: 1.005 would scale to about
// 100.4999999 and round down, but with it the result is 1.01.
double CurRound(double value) { return static_cast<double>(Round((value + 0.000001) * 100)) / 100; }

TMessage MakeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result) {
    return TMessage{message, wParam, lParam, result};
}

TCacheInfo MakeCacheInfo(TBitmap* bitmap, std::int32_t x, std::int32_t y) {
    return TCacheInfo{bitmap, x, y, 0xFF00FF, true};
}

// ---- Number texts ----

std::int64_t HexToInt(const String& text) {
    if (text.empty()) return 0;
    String digits = UpperCase(text);
    // Upper-casing came first, so a trailing "h" is dropped as well.
    if (digits.back() == 'H') digits.pop_back();
    // Every character counts, however long the text.
    std::uint64_t result = 0;
    for (const char c : digits) {
        // Each digit shifts the earlier ones up four bits: "1F" gives 1, then 16 + 15 = 31. Beyond
        // 16 digits the leading ones are shifted out, leaving the last 16.
        result <<= 4;
        if (c >= '0' && c <= '9')
            result += static_cast<std::uint64_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            result += static_cast<std::uint64_t>(c - 'A' + 10);
        else
            return 0;
    }
    // The sum is built unsigned so that the top bit can be used; sixteen F digits come back as -1.
    return static_cast<std::int64_t>(result);
}

double StringToFloat(const String& text) {
    String s = Trim(text);
    // A text with both a thousands comma and a point, such as "1,234.5", ends up with two points
    // and therefore gives 0.
    std::replace(s.begin(), s.end(), ',', '.');
    // The settings are copied so that the change of separator leaves the global FormatSettings as
    // it was.
    TFormatSettings settings = FormatSettings;
    settings.DecimalSeparator = '.';
    double value = 0;
    return TryStrToFloat(s, value, settings) ? value : 0;
}

bool IsValidFloat(const String& text, double& value) {
    if (text.empty()) return false;
    // The character filter runs before the conversion, so a leading or trailing space is refused
    // here, while StringToFloat trims it.
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'E' || c == 'e' ||
                             c == FormatSettings.DecimalSeparator;
        if (!allowed) return false;
    }
    // The result goes into a local first, so the caller's value stays untouched on failure. At
    // most the first 127 bytes are converted.
    double converted = 0;
    if (!TryStrToFloat(text.substr(0, 127), converted)) return false;
    value = converted;
    return true;
}

String FormatFloatStr(const String& text, bool thousands) {
    // Positions count from 1, as in the number text's description.
    const int length = static_cast<int>(text.size());
    const bool signed_ = length > 0 && (text[0] == '+' || text[0] == '-');
    // The integer part runs from start to end, both 1-based. For "-1234567.89" with a point as
    // decimal separator, start is 2 and end is 8.
    const int start = signed_ ? 2 : 1;
    const int separator = Pos(String(1, FormatSettings.DecimalSeparator), text);
    int end = separator > 0 ? separator - 1 : length;
    const int exponent = Pos("E", UpperCase(text));
    // Without a decimal separator the exponent ends the integer part: "1234E5" is grouped as
    // "1,234E5" when the thousand separator is a comma.
    if (exponent > 0 && exponent <= end) end = exponent - 1;
    // The tail, here ".89", is taken over unchanged, and the digits are then put in front of it
    // from right to left.
    String result = Copy(text, end + 1, length);
    int count = 0;
    for (int i = end; i >= start; --i) {
        result.insert(result.begin(), text[static_cast<std::size_t>(i - 1)]);
        // The test i > start stops a separator from landing before the first digit, so "-123" does
        // not become "-,123".
        if (++count == 3 && thousands && i > start) {
            result.insert(result.begin(), FormatSettings.ThousandSeparator);
            count = 0;
        }
    }
    if (signed_) result.insert(result.begin(), text[0]);
    return result;
}

String vnUtils::BoolToStr(bool value) { return vBoolArray[value ? 1 : 0]; }

// ---- Words ----

namespace {

// Word scanning over any sequence of code units; `isDelimiter` decides per unit. Returns the
// 1-based position of word n, or 0.
template <typename Text, typename IsDelimiter>
int wordPosition(int n, const Text& text, IsDelimiter isDelimiter) {
    // Each pass skips a run of delimiters, counts a word, then skips that word. Adjacent
    // delimiters therefore make no empty words: in ",,ab,cd" word 2 starts at position 6.
    const int length = static_cast<int>(text.size());
    int count = 0;
    int i = 1;
    while (i <= length) {
        while (i <= length && isDelimiter(text[static_cast<std::size_t>(i - 1)])) ++i;
        // The count rises only while i is still inside the text, so trailing delimiters do not
        // count as one more word.
        if (i <= length && ++count == n) return i;
        while (i <= length && !isDelimiter(text[static_cast<std::size_t>(i - 1)])) ++i;
    }
    return 0;
}

template <typename Text, typename IsDelimiter>
int wordCount(const Text& text, IsDelimiter isDelimiter) {
    // Counts the steps from delimiter to word, the same notion of a word as in wordPosition, so
    // each number from 1 to the count has a position.
    int count = 0;
    bool inWord = false;
    for (const auto unit : text) {
        const bool delimiter = isDelimiter(unit);
        if (!delimiter && !inWord) ++count;
        inWord = !delimiter;
    }
    return count;
}

auto byteDelimiter(const TSysCharSet& delimiters) {
    // The set is captured by reference, so the returned test must not outlive it. The cast keeps
    // bytes from 0x80 up from becoming negative codes.
    return [&delimiters](char c) { return delimiters.Contains(static_cast<unsigned char>(c)); };
}

// UTF-16 units above U+044F are never delimiters; below, their low byte is tested.
auto wideDelimiter(const TSysCharSet& delimiters) {
    return [&delimiters](char16_t c) {
        return c <= 0x44F && delimiters.Contains(static_cast<unsigned char>(c & 0xFF));
    };
}

}  // namespace

int WordPosition(int n, const String& text, const TSysCharSet& delimiters) {
    if (n <= 0) return 0;
    return wordPosition(n, text, byteDelimiter(delimiters));
}

// The position counts UTF-16 units, not bytes, so it cannot index the String directly once
// non-ASCII text comes before it: with a space as delimiter, "b" in "é b" is at 3 here but at byte
// 4.
int vnWordPosition(int n, const String& text, const TSysCharSet& delimiters) {
    if (n <= 0) return 0;
    return wordPosition(n, Utf8ToUtf16(text), wideDelimiter(delimiters));
}

String ExtractWord(int n, const String& text, const TSysCharSet& delimiters) {
    const int position = WordPosition(n, text, delimiters);
    if (position == 0) return {};
    // Turns the 1-based word position into a 0-based index, from which the scan runs to the next
    // delimiter or the end of the text.
    std::size_t end = static_cast<std::size_t>(position - 1);
    while (end < text.size() && !delimiters.Contains(static_cast<unsigned char>(text[end]))) ++end;
    return text.substr(static_cast<std::size_t>(position - 1), end - static_cast<std::size_t>(position - 1));
}

int WordCount(const String& text, const TSysCharSet& delimiters) {
    return wordCount(text, byteDelimiter(delimiters));
}

int vnWordCount(const String& text, const TSysCharSet& delimiters) {
    return wordCount(Utf8ToUtf16(text), wideDelimiter(delimiters));
}

int GetWordNumber(const String& word, const String& text, const TSysCharSet& delimiters) {
    const int count = WordCount(text, delimiters);
    // Each ExtractWord call scans from the start of the text, so the cost grows with the number of
    // words times the length. The comparison is case-sensitive.
    for (int i = 1; i <= count; ++i)
        if (ExtractWord(i, text, delimiters) == word) return i;
    return -1;
}

bool IsWordPresent(const String& word, const String& text, const TSysCharSet& delimiters) {
    return GetWordNumber(word, text, delimiters) != -1;
}

String ExtractSubStr(const String& text, int& position, const TSysCharSet& delimiters) {
    const int length = static_cast<int>(text.size());
    int i = std::max(position, 1);
    while (i <= length && !delimiters.Contains(static_cast<unsigned char>(text[static_cast<std::size_t>(i - 1)]))) ++i;
    // Unlike the word functions, adjacent delimiters give empty pieces. "a,,b" read from position
    // 1 yields "a", "" and "b", with position moving to 3, 4 and 5; a position past the length
    // ends the reading.
    const String result = Copy(text, position, i - position);
    if (i <= length) ++i;  // past the delimiter
    position = i;
    return result;
}

bool IsEmptyStr(const String& text, const TSysCharSet& characters) {
    // An empty text has no character to fail the test, so it counts as empty with any set.
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return characters.Contains(static_cast<unsigned char>(c)); });
}

namespace {

// Bytes of the UTF-8 character that starts with `lead`.
std::size_t utf8Length(unsigned char lead) {
    // A stray continuation byte counts as one byte, so scanning malformed text still moves
    // forward.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

String AnsiProperCase(const String& text, const TSysCharSet& delimiters) {
    // Everything is lowered first so that capitals inside words disappear: "hELLO wORLD" becomes
    // "Hello World" when the space is a delimiter.
    const String lower = AnsiLowerCase(text);
    String result;
    bool wordStart = true;
    for (std::size_t i = 0; i < lower.size();) {
        const auto lead = static_cast<unsigned char>(lower[i]);
        // The minimum keeps a character cut off at the end of the text from reaching past it.
        const std::size_t length = std::min(utf8Length(lead), lower.size() - i);
        // The whole UTF-8 character is cut out because a single byte of a longer one has no upper
        // case of its own.
        const String character = lower.substr(i, length);
        const bool delimiter = delimiters.Contains(lead);
        result += !delimiter && wordStart ? AnsiUpperCase(character) : character;
        wordStart = delimiter;
        i += length;
    }
    return result;
}

bool SubStrInclude(const String& part, const String& text, bool ignoreCase) {
    if (ignoreCase) return UpperCase(text).find(UpperCase(part)) != String::npos;
    return text.find(part) != String::npos;
}

String ReplaceStr(const String& text, const String& search, const String& replacement) {
    // An empty search would match at the same place again and again, and the loop below would
    // never end.
    if (search.empty()) return text;
    String result;
    std::size_t from = 0;
    // The search resumes in the source after each match, so inserted text is not searched again:
    // replacing "a" by "aa" in "aba" gives "aabaa".
    for (std::size_t at = text.find(search); at != String::npos; at = text.find(search, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + search.size();
    }
    result.append(text, from, String::npos);
    return result;
}

String DelChars(const String& text, char16_t character) {
    // Working in UTF-16 units removes a non-ASCII character whole instead of matching single bytes
    // of it.
    std::u16string units = Utf8ToUtf16(text);
    std::erase(units, character);
    return Utf16ToUtf8(units);
}

String DelBSpace(const String& text) {
    // Only the space character counts, so tabs and line breaks stay; a text of spaces alone gives
    // an empty one.
    const std::size_t first = text.find_first_not_of(' ');
    return first == String::npos ? String() : text.substr(first);
}

String DelESpace(const String& text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == String::npos ? String() : text.substr(0, last + 1);
}

String DelRSpace(const String& text) { return DelBSpace(DelESpace(text)); }

String CorrectString(const String& text) {
    std::u16string units = Utf8ToUtf16(text);
    for (char16_t& c : units) {
        if (c == u'\'') c = u'`';
        else if (c == 0x040E) c = u'I';
        else if (c == u'\r' || c == u'\n') c = u' ';
    }
    // Trimming comes after line breaks have become spaces, so those at the ends go too: "it's\r\n"
    // ends as "it`s".
    return DelRSpace(Utf16ToUtf8(units));
}

// The test of n comes before the cast, since a negative number would turn into a huge size.
String MakeStr(char c, int n) { return n <= 0 ? String() : String(static_cast<std::size_t>(n), c); }

String AddChar(char c, const String& text, int n) {
    const int length = static_cast<int>(text.size());
    // A text that is already long enough is returned uncut: '0', "7" and 3 give "007", while
    // "1234" stays. The length counts bytes.
    return length >= n ? text : MakeStr(c, n - length) + text;
}

String AddCharR(char c, const String& text, int n) {
    const int length = static_cast<int>(text.size());
    return length >= n ? text : text + MakeStr(c, n - length);
}

void vnFillString(String& text, int n, char16_t c) {
    // n counts UTF-16 units, so the String can hold more bytes than n: three U+00E9 take six.
    text = n <= 0 ? String() : Utf16ToUtf8(std::u16string(static_cast<std::size_t>(n), c));
}

String vnMakeString(char16_t c, int n) {
    String text;
    vnFillString(text, n, c);
    return text;
}

bool vnSameText(const String& a, const String& b) { return SameText(a, b); }

// The platform has no OEM code page apart from the system's own: the text comes back as it is.
String OemToAnsiStr(const String& text) { return text; }

// ---- INI text over string lists ----

void GetIniSections(TStrings* lines, TStrings* sections) {
    sections->Clear();
    TStrings* current = nullptr;
    for (int i = 0; i < lines->Count(); ++i) {
        const String line = lines->Strings(i);
        // A comment is recognised by ";" in the very first column; an indented one is kept as an
        // ordinary line.
        if (line.empty() || line[0] == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = new TStringList();
            // A repeated header adds a second entry, and in an unsorted list the later lookups
            // stop at the first.
            sections->AddObject(line.substr(1, line.size() - 2), current);
        } else if (current) {
            // Lines before the first header have no list to go to and are dropped.
            current->Add(line);
        }
    }
}

void GetIniSection(const String& section, TStrings* sections, TStrings* keys) {
    keys->BeginUpdate();
    keys->Clear();
    const int index = sections->IndexOf(section);
    if (index >= 0)
        if (const auto* lines = dynamic_cast<TStrings*>(sections->Objects(index)))
            for (int i = 0; i < lines->Count(); ++i) {
                const String line = lines->Strings(i);
                const std::size_t equals = line.find('=');
                // A line without "=" still adds an empty key, so key numbers match the section's
                // line numbers: "a=1", "note", "b=2" give "a", "", "b".
                keys->Add(equals == String::npos ? String() : line.substr(0, equals));
            }
    keys->EndUpdate();
}

String ReadIniString(TStrings*, TStrings* sections, const String& section, const String& key,
                     const String& defaultValue) {
    const int index = sections->IndexOf(section);
    if (index < 0) return defaultValue;
    const auto* lines = dynamic_cast<TStrings*>(sections->Objects(index));
    if (!lines) return defaultValue;
    // The default is for a missing key; a key with nothing after "=" gives an empty text. For
    // "Size=12" the value starts at position 4 + 2 = 6.
    const int line = lines->IndexOfName(key);
    if (line < 0) return defaultValue;
    // The value starts after the key and its "=", spaces included.
    return Copy(lines->Strings(line), static_cast<int>(key.size()) + 2, 0x7FFFFFFF);
}

int ReadIniInteger(TStrings* lines, TStrings* sections, const String& section, const String& key,
                   int defaultValue) {
    String value = ReadIniString(lines, sections, section, key, "");
    // Rewrites the C prefix as the Delphi one, so "0x1F" becomes "$1F" and converts to 31. Text
    // that is no number gives defaultValue.
    if (value.size() >= 3 && value[0] == '0' && (value[1] == 'X' || value[1] == 'x')) value = "$" + value.substr(2);
    return StrToIntDef(value, defaultValue);
}

// ---- System ----

namespace {

using IsDebuggerPresentProc = BOOL (*)();
using IsWow64ProcessProc = BOOL (*)(HANDLE, BOOL*);

// Counts start-ups not yet matched by a shut-down; the first one binds the functions and the last
// shut-down releases them.
int vnUtilsInitCount = 0;
HMODULE kernel32 = nullptr;
IsDebuggerPresentProc isDebuggerPresent = nullptr;
IsWow64ProcessProc isWow64Process = nullptr;

}  // namespace

bool IsNTFamily() {
    OSVERSIONINFO info;
    // GetVersionEx needs the structure's size set before the call and fails without it.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionEx(&info)) return false;
    // True from version 5.1 upwards: 5.0 gives false, 6.0 gives true.
    return info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion > 0);
}

bool IsWOW64Proc() {
    if (!isWow64Process) return false;
    BOOL wow64 = FALSE;
    // Both the call itself must succeed and the flag it writes must be set.
    return isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool IsIDERunning() { return isDebuggerPresent ? isDebuggerPresent() != FALSE : true; }

int GetCaptionFontSize() {
    NONCLIENTMETRICS metrics;
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return 0;
    // This is the raw lfHeight, not a point size; in Win32 a negative value gives the character
    // height. 0 stands for a failed query.
    return metrics.lfCaptionFont.lfHeight;
}

HFONT vnGetTitleFont() {
    NONCLIENTMETRICS metrics;
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
    return CreateFontIndirect(&metrics.lfCaptionFont);
}

bool vnGetAnimation() {
    ANIMATIONINFO info;
    SystemParametersInfo(SPI_GETANIMATION, sizeof(info), &info, 0);
    return info.iMinAnimate != 0;
}

void vnSetAnimation(bool on) {
    ANIMATIONINFO info;
    info.iMinAnimate = on ? -1 : 0;
    // The last argument of 0 means the change is not written to the user profile.
    SystemParametersInfo(SPI_SETANIMATION, sizeof(info), &info, 0);
}

void Delay(std::uint32_t milliseconds) {
    // Messages are served while waiting, and the wait sleeps on the platform clock between
    // them, so that it ends after `milliseconds` of that clock (at most one pass a millisecond).
    constexpr std::uint32_t kSlice = 10;
    const std::uint32_t start = GetTickCount();
    for (;;) {
        // Handlers run from here, so they can re-enter the caller's code during the wait. Even
        // Delay(0) serves messages once.
        if (Application) Application->ProcessMessages();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        const std::uint32_t elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return;
        // Elapsed is below the limit here, so the difference cannot wrap, and it shortens the last
        // sleep: a wait of 25 sleeps about 10, 10 and 5.
        Sleep(std::min(kSlice, milliseconds - elapsed));
    }
}

// ---- Message shortcuts ----

void ShowWarning(const String& text) { vMessageDlg(text, mtWarning, TMsgDlgButtons{mbOK}, 0); }

void ShowError(const String& text) { vMessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0); }

void Alert() { ShowWarning("Alert"); }

void Alert(const String& text) { ShowWarning(text); }

void Alert(int number) { ShowWarning(IntToStr(number)); }

bool DeleteRequest() { return CustomRequest("Delete this item?"); }

bool CustomRequest(const String& text) {
    // Any outcome other than Yes counts as a refusal.
    return vMessageDlg(text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
}

void vnUtilsInitialization() {
    // The count rises even if loading then fails, so each start-up needs its own shut-down.
    if (vnUtilsInitCount++ != 0) return;
    if (!kernel32) kernel32 = LoadLibraryA("kernel32.dll");
    if (!kernel32) return;
    if (!isDebuggerPresent)
        isDebuggerPresent = reinterpret_cast<IsDebuggerPresentProc>(GetProcAddress(kernel32, "IsDebuggerPresent"));
    isWow64Process = reinterpret_cast<IsWow64ProcessProc>(GetProcAddress(kernel32, "IsWow64Process"));
    // Must follow the binding above, because IsWOW64Proc answers false while its pointer is null.
    // The flag keeps its value after shut-down.
    if (IsWOW64Proc() && !AeroIsEnabled()) x64woAero = true;
}

void vnUtilsFinalization() {
    // The zero test keeps a shut-down without a start-up from driving the count negative.
    if (vnUtilsInitCount == 0 || --vnUtilsInitCount != 0) return;
    if (kernel32) FreeLibrary(kernel32);
    // The pointers lead into the released library, so they are cleared with it; IsWOW64Proc then
    // answers false again and IsIDERunning true.
    kernel32 = nullptr;
    isDebuggerPresent = nullptr;
    isWow64Process = nullptr;
}
