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

// ---- Files, folders and properties by name (vnUtilsFiles.cpp). Stateless; any thread.

class TStrings;

// Empty stays empty; a trailing "\" stays; a trailing "/" becomes "\"; a lone drive letter gets
// ":\"; anything else gets "\".
String NormalDir(const String& dirName);
// The program file's folder with its trailing separator.
String GetAppPath();
// The program file's name without folder and extension, lower case.
String GetAppName();
// The system folder as the system reports it.
String GetSystemDir();
String vnGetCurrentDir();
bool vnSetCurrentDir(const String& dirName);
bool vnDirExists(const String& dirName);
// One level: the parent must exist.
bool vnCreateDir(const String& dirName);
// An empty folder only.
bool vnRemoveDir(const String& dirName);
// The names of the folder's sub-folders (none starting with "."), in find order.
void GetDirs(const String& path, TStrings* list);
// Deletes the folder's contents, and with `removeFolder` the sub-folders and the folder itself
// (never a drive's root); true when everything went. A symbolic link is removed, never followed.
bool ClearDir(const String& path, bool removeFolder);
// Copies the files matching `mask` from `srcPath` to `dstPath` (made one level deep when
// missing), overwriting; failures are ignored.
void CopyFiles(const String& mask, const String& srcPath, const String& dstPath);
// Not empty and free of < > " | * ? /.
bool ValidFileName(const String& fileName);
// The last element's name of an existing file or folder; empty when it does not exist. The file
// system here keeps one name per file, so the long and the short name are that name.
String ShortToLongFileName(const String& fileName);
String LongToShortFileName(const String& fileName);
// The path with each element converted as above; a missing element gives an empty one.
String ShortToLongPath(const String& path);
String LongToShortPath(const String& path);
// The file's size in bytes; -1 when a search for its absolute name finds nothing.
std::int64_t GetFileSize(const String& fileName);
bool vnDeleteFile(const String& fileName);
bool vnCopyFile(const String& srcFile, const String& dstFile, bool failIfExists);
// 0 on success, else the system's error code.
int vnFileSetAttr(const String& fileName, int attr);
// The attributes, or 0xFFFFFFFF when the file does not exist.
std::uint32_t vnFileGetAttr(const String& fileName);
class TIcon;
// A new icon (the caller's) with the shell's icon for the file, `shellFlags` plus the request for
// the icon itself; none when the file does not exist or the shell gives no icon.
TIcon* GetIconForFile(const String& fileName, UINT shellFlags);
// The host library's find functions: 0 when found.
int vnFindFirst(const String& path, int attr, TSearchRec& rec);
int vnFindNext(TSearchRec& rec);
void vnFindClose(TSearchRec& rec);
// The system's find functions: the search's handle (none when nothing matches), then true while
// one more entry is found. The handle is ended with FindCloseFile.
TFindHandle vnFindFirstFile(const String& path, TWin32FindData& data);
bool vnFindNextFile(TFindHandle handle, TWin32FindData& data);

// Published properties by name (ignoring case); quiet answers when the property is missing.
bool HasProperty(TObject* object, const String& propName);
TObject* GetObjProp(TObject* object, const String& propName);
void SetObjProp(TObject* object, const String& propName, TObject* value);
// -1 when there is no such property.
std::int64_t GetIntProp(TObject* object, const String& propName);
void SetIntProp(TObject* object, const String& propName, std::int64_t value);
// True when the set property holds the element named exactly (with case) `elementName`.
bool CheckSetProp(TObject* object, const String& propName, const String& elementName);
// Adds or removes one element, working on the set's text; always false.
bool SetSetPropValue(TObject* object, const String& propName, const String& elementName, bool include);

// The library's message shortcuts, shown through its message box (which takes on the skin).
// A warning box with OK; Alert() says "Alert", Alert(n) the decimal number.
void ShowWarning(const String& text);
// An error box with OK.
void ShowError(const String& text);
void Alert();
void Alert(const String& text);
void Alert(int number);
// A question with Yes and No; true when Yes was chosen. DeleteRequest asks "Delete this item?".
bool DeleteRequest();
bool CustomRequest(const String& text);
