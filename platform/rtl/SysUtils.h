#pragma once
// The host's system utilities: the string type, exceptions, string handling, number conversion,
// Format and FormatFloat, format settings, files and folders, and process information.
// Dates and times are in DateUtils.h (included at the end), arithmetic in Math.h.
//
// Strings are UTF-8; "Ansi" functions treat non-ASCII letters (Latin, Greek, Cyrillic), the
// others only ASCII. Indexes the host gives 1-based (Pos, Copy, Delete, Insert) stay 1-based.
//
// Thread safety: every function may be called from any thread. The global `FormatSettings` is
// meant to be set up at start-up and only read afterwards.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Math.h"
#include "platform/rtl/Set.h"

using String = std::string;
using AnsiString = std::string;
using UnicodeString = std::string;
using TBytes = std::vector<std::uint8_t>;
using TDateTime = double;

// ---- Format arguments

// One argument of Format, the C++ form of the host's open array of constants.
class TVarRec {
public:
    enum class Kind { Integer, Int64, UInt64, Float, String, Char, Boolean, Pointer };

    TVarRec(int value) : kind_(Kind::Integer), int_(value) {}
    TVarRec(unsigned value) : kind_(Kind::Int64), int_(value) {}
    TVarRec(long value) : kind_(Kind::Int64), int_(value) {}
    TVarRec(long long value) : kind_(Kind::Int64), int_(value) {}
    TVarRec(unsigned long value) : kind_(Kind::UInt64), int_(static_cast<std::int64_t>(value)) {}
    TVarRec(unsigned long long value) : kind_(Kind::UInt64), int_(static_cast<std::int64_t>(value)) {}
    TVarRec(short value) : kind_(Kind::Integer), int_(value) {}
    TVarRec(unsigned short value) : kind_(Kind::Integer), int_(value) {}
    TVarRec(unsigned char value) : kind_(Kind::Integer), int_(value) {}
    TVarRec(signed char value) : kind_(Kind::Integer), int_(value) {}
    TVarRec(double value) : kind_(Kind::Float), float_(value) {}
    TVarRec(float value) : kind_(Kind::Float), float_(value) {}
    TVarRec(long double value) : kind_(Kind::Float), float_(static_cast<double>(value)) {}
    TVarRec(char value) : kind_(Kind::Char), string_(1, value) {}
    TVarRec(bool value) : kind_(Kind::Boolean), int_(value) {}
    TVarRec(const char* value) : kind_(Kind::String), string_(value ? value : "") {}
    TVarRec(const String& value) : kind_(Kind::String), string_(value) {}
    TVarRec(std::string_view value) : kind_(Kind::String), string_(value) {}
    TVarRec(const void* value) : kind_(Kind::Pointer), int_(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(value))) {}

    Kind kind() const { return kind_; }
    std::int64_t integer() const { return int_; }
    double floating() const { return float_; }
    const String& string() const { return string_; }

private:
    Kind kind_;
    std::int64_t int_ = 0;
    double float_ = 0;
    String string_;
};

// ---- Exceptions

class Exception : public std::exception {
public:
    explicit Exception(String message) : message_(std::move(message)) {}
    // The message made by Format, as the host's CreateFmt does.
    Exception(const String& format, std::initializer_list<TVarRec> args);
    const String& Message() const { return message_; }
    void SetMessage(String message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }
    // Name of the most derived class, as the host shows it in error reports.
    String ClassName() const;

private:
    String message_;
};

#define QUAYMOR_EXCEPTION(Name, Base)               \
    class Name : public Base {                      \
    public:                                         \
        using Base::Base;                           \
    }

QUAYMOR_EXCEPTION(EAbort, Exception);
QUAYMOR_EXCEPTION(EConvertError, Exception);
QUAYMOR_EXCEPTION(EInvalidOperation, Exception);
QUAYMOR_EXCEPTION(EInvalidGraphic, Exception);
QUAYMOR_EXCEPTION(EOutOfMemory, Exception);
QUAYMOR_EXCEPTION(EListError, Exception);
QUAYMOR_EXCEPTION(EInvalidPointer, Exception);
QUAYMOR_EXCEPTION(EInOutError, Exception);
QUAYMOR_EXCEPTION(EOSError, Exception);
QUAYMOR_EXCEPTION(EArgumentException, Exception);
QUAYMOR_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
QUAYMOR_EXCEPTION(ENotSupportedException, Exception);
QUAYMOR_EXCEPTION(EIntError, Exception);
QUAYMOR_EXCEPTION(EDivByZero, EIntError);
QUAYMOR_EXCEPTION(ERangeError, EIntError);
QUAYMOR_EXCEPTION(EIntOverflow, EIntError);
QUAYMOR_EXCEPTION(EMathError, Exception);
QUAYMOR_EXCEPTION(EZeroDivide, EMathError);
QUAYMOR_EXCEPTION(EOverflow, EMathError);
QUAYMOR_EXCEPTION(EThread, Exception);
QUAYMOR_EXCEPTION(EStreamError, Exception);
QUAYMOR_EXCEPTION(EReadError, EStreamError);
QUAYMOR_EXCEPTION(EWriteError, EStreamError);
QUAYMOR_EXCEPTION(EFilerError, EStreamError);
QUAYMOR_EXCEPTION(EFCreateError, EStreamError);
QUAYMOR_EXCEPTION(EFOpenError, EStreamError);
QUAYMOR_EXCEPTION(EComponentError, Exception);
// A method that a class leaves to its descendants was called ("Abstract Error").
QUAYMOR_EXCEPTION(EAbstractError, Exception);
QUAYMOR_EXCEPTION(EStringListError, EListError);

// Raises EAbort, the silent exception the application's handler does not report.
[[noreturn]] void Abort();

// ---- Format settings

struct TFormatSettings {
    String CurrencyString = "$";
    std::uint8_t CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    std::uint8_t NegCurrFormat = 0;    // 0 "($1)", 1 "-$1" ... as the host numbers them
    std::uint8_t CurrencyDecimals = 2;
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    String ShortDateFormat = "dd/mm/yyyy";
    String LongDateFormat = "dddd, d mmmm yyyy";
    String ShortTimeFormat = "hh:nn";
    String LongTimeFormat = "hh:nn:ss";
    String TimeAMString = "AM";
    String TimePMString = "PM";
    String ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    String LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
    String ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    String LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    int TwoDigitYearCenturyWindow = 50;

    // The settings the program starts with: the point as decimal separator, whatever the locale.
    static TFormatSettings Create() { return {}; }
};

// The process-wide settings the functions without a settings argument use.
extern TFormatSettings FormatSettings;

// ---- Strings

String UpperCase(const String& s);       // ASCII letters only
String LowerCase(const String& s);
String AnsiUpperCase(const String& s);   // also non-ASCII letters
String AnsiLowerCase(const String& s);
int CompareStr(const String& a, const String& b);    // byte order; <0, 0, >0
int CompareText(const String& a, const String& b);   // ASCII case-insensitive
bool SameStr(const String& a, const String& b);
// ASCII case-insensitive, as protocols compare names; any texts (String, literals, views).
bool SameText(std::string_view a, std::string_view b);
int AnsiCompareStr(const String& a, const String& b);
int AnsiCompareText(const String& a, const String& b);  // case-insensitive, non-ASCII too
bool AnsiSameText(const String& a, const String& b);
bool AnsiSameStr(const String& a, const String& b);
bool StartsText(std::string_view subText, std::string_view text);
bool EndsText(std::string_view subText, std::string_view text);
bool StartsStr(const String& subText, const String& text);
bool EndsStr(const String& subText, const String& text);
bool ContainsText(const String& text, const String& subText);

// Remove characters up to and including the space (controls too).
String Trim(const String& s);
String TrimLeft(const String& s);
String TrimRight(const String& s);

// 1-based position of `sub` in `s`, 0 when absent (or `sub` empty).
int Pos(const String& sub, const String& s);
// Search starting at the 1-based `offset`.
int PosEx(const String& sub, const String& s, int offset = 1);
int AnsiPos(const String& sub, const String& s);
// Up to `count` bytes from the 1-based `index`; an index below 1 counts as 1.
String Copy(const String& s, int index, int count);
// Removes up to `count` bytes at the 1-based `index`; nothing when the index is out of range.
void Delete(String& s, int index, int count);
// Inserts `source` before the 1-based `index` (clamped to the ends).
void Insert(const String& source, String& s, int index);
String StringOfChar(char c, int count);
String DupeString(const String& s, int count);
String QuotedStr(const String& s);                  // 'it''s'
String AnsiQuotedStr(const String& s, char quote);
// Removes surrounding `quote`s and undoubles inner ones; the text unchanged when not quoted.
String AnsiDequotedStr(const String& s, char quote);
String LeftStr(const String& s, int count);
String RightStr(const String& s, int count);
String MidStr(const String& s, int index, int count);
String ReverseString(const String& s);
// Whether `c` is one of the digits '0' to '9', whatever the locale (std::isdigit follows it).
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// 1-based index of the last character of `s` that is one of `delimiters`, 0 when none.
int LastDelimiter(const String& delimiters, const String& s);

enum class TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;
inline constexpr TReplaceFlag rfReplaceAll = TReplaceFlag::rfReplaceAll;
inline constexpr TReplaceFlag rfIgnoreCase = TReplaceFlag::rfIgnoreCase;
String StringReplace(const String& s, const String& oldPattern, const String& newPattern, TReplaceFlags flags);

// Splits at every occurrence of `separator` (empty pieces kept).
std::vector<String> SplitString(const String& s, const String& separator);

// UTF-8 <-> UTF-16 and code points, for the places that compute on UTF-16 code units.
std::u16string Utf8ToUtf16(const String& s);
String Utf16ToUtf8(const std::u16string& s);
std::u32string Utf8ToUtf32(const String& s);
String Utf32ToUtf8(const std::u32string& s);
String CodePointToUtf8(char32_t c);

// ---- Numbers

String IntToStr(std::int64_t value);
String UIntToStr(std::uint64_t value);
// Upper-case hexadecimal with at least `digits` digits; negative values in two's complement of
// their 32 (or, below INT32_MIN, 64) bits.
String IntToHex(std::int64_t value, int digits);
String BoolToStr(bool value, bool useBoolStrs = false);

// Decimal or hexadecimal ("$1F", "0x1F", with an optional sign); leading blanks allowed.
// Raises EConvertError "'x' is not a valid integer value".
std::int32_t StrToInt(const String& s);
std::int32_t StrToIntDef(const String& s, std::int32_t defaultValue);
bool TryStrToInt(const String& s, std::int32_t& value);
std::int64_t StrToInt64(const String& s);
std::int64_t StrToInt64Def(const String& s, std::int64_t defaultValue);
bool TryStrToInt64(const String& s, std::int64_t& value);
bool StrToBool(const String& s);
bool StrToBoolDef(const String& s, bool defaultValue);
bool TryStrToBool(const String& s, bool& value);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Shortest text with 15 significant digits ("0.1", "1E20", "1.5E-5").
String FloatToStr(double value);
String FloatToStr(double value, const TFormatSettings& settings);
// `precision` significant digits; `digits` is the minimum exponent width (general, exponent) or
// the decimals (fixed, number, currency).
String FloatToStrF(double value, TFloatFormat format, int precision, int digits);
String FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& settings);
// Sections "positive;negative;zero" with '0', '#', '.', ',', "E+"/"E-"/"e+"/"e-" and literals
// (quoted or plain, also between digit placeholders).
String FormatFloat(const String& format, double value);
String FormatFloat(const String& format, double value, const TFormatSettings& settings);
// Decimal separator from the settings; exponents accepted; blanks around allowed.
// Raises EConvertError "'x' is not a valid floating point value".
double StrToFloat(const String& s);
double StrToFloat(const String& s, const TFormatSettings& settings);
double StrToFloatDef(const String& s, double defaultValue);
double StrToFloatDef(const String& s, double defaultValue, const TFormatSettings& settings);
bool TryStrToFloat(const String& s, double& value);
bool TryStrToFloat(const String& s, double& value, const TFormatSettings& settings);

// ---- Format

// The host's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with width or precision
// "*" taken from the arguments; types d u x (upper-case) e f g n m p s, "%%" for a percent sign.
// A width written with a leading 0 pads numbers with zeros ("%09.06f" -> "53.500000",
// "%010.06f" -> "004.500000"); a lone "%" at the end produces nothing.
// Raises EConvertError "Format 'f' invalid or incompatible with argument" on a type mismatch and
// "No argument for format 'f'" when the arguments run out.
String Format(const String& format, std::initializer_list<TVarRec> args);
String Format(const String& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings);
String Format(const String& format, const std::vector<TVarRec>& args);
String Format(const String& format, const std::vector<TVarRec>& args, const TFormatSettings& settings);

// ---- Files and folders
// Paths accept "\" and "/" as separators ("\" is turned into "/"); a leading separator or a
// drive letter ("C:") makes a path absolute.

inline constexpr char PathDelim = '/';
inline constexpr char DriveDelim = ':';
inline constexpr char PathSep = ':';

enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faNormal = 0x80,
    faTemporary = 0x100,
    faSymLink = 0x400,
    faAnyFile = 0x1FF,
};

// An entry as the system's own find functions describe it: the size in two 32-bit halves.
struct TWin32FindData {
    int dwFileAttributes = 0;
    std::uint32_t nFileSizeHigh = 0;
    std::uint32_t nFileSizeLow = 0;
    TDateTime ftLastWriteTime = 0;   // local
    String cFileName;
};

struct TSearchRec {
    int Time = 0;              // modification time in the host's packed date-time form
    std::int64_t Size = 0;
    int Attr = 0;
    String Name;               // name only, without folder
    int ExcludeAttr = 0;
    TDateTime TimeStamp = 0;   // modification time, local
    TWin32FindData FindData;   // the same entry as the system's find functions give it
    // Search state.
    std::vector<String> pending;
    String folder;
};

// `path` with "\" turned into "/".
String NormalizePath(const String& path);
bool FileExists(const String& fileName);
bool DirectoryExists(const String& directory);
bool CreateDir(const String& directory);
bool ForceDirectories(const String& directory);
// As ForceDirectories, but each folder it makes is its user's alone (no access for the group and
// others), as the folders of a user's private data are made.
bool ForcePrivateDirectories(const String& directory);
// Makes an empty file at `fileName` that only its user may read and write (0600, whatever the
// umask), for a file that is to hold what others must not read, before the program that fills it
// opens it; a name already taken (by a file, a link, anything) is left as it is, except a link that
// leads to no file yet: the file it leads to is made so. False, with the last error, when nothing
// could be made where a file was to be.
bool CreatePrivateFile(const String& fileName);
bool DeleteFile(const String& fileName);
bool RemoveDir(const String& directory);
bool RenameFile(const String& oldName, const String& newName);
// Copies, keeping nothing but the contents; fails when `failIfExists` and the target exists. The
// target is replaced whole once the copy is complete (see FileReplacement.h).
bool CopyFile(const String& existingFileName, const String& newFileName, bool failIfExists);
std::int64_t FileSize(const String& fileName);   // -1 when missing
// faReadOnly, faDirectory, faArchive (every regular file), faHidden (dot names), faSymLink;
// -1 when the file does not exist.
int FileGetAttr(const String& fileName);
// Only faReadOnly is honoured (the owner's write permission); 0 on success, else the host's error
// number.
int FileSetAttr(const String& fileName, int attr);
TDateTime FileAge(const String& fileName);       // modification time, local; -1 when missing
// `path` may hold "*" and "?" in its last part; `attr` adds faDirectory/faHidden/faSysFile
// entries to ordinary files. Returns 0 when a first match was found (in `rec`), else the host's
// error number (18: no more files).
int FindFirst(const String& path, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);
// The system's find functions: every entry of the folder that matches, "." and ".." and folders
// included. FindFirstFile returns the search's handle, or none when nothing matches; FindNextFile
// is true while it finds one more; FindCloseFile ends the search and frees the handle.
using TFindHandle = TSearchRec*;
TFindHandle FindFirstFile(const String& path, TWin32FindData& data);
bool FindNextFile(TFindHandle handle, TWin32FindData& data);
void FindCloseFile(TFindHandle handle);
// The folder that holds the system's shared libraries.
String GetSystemDirectory();
// "*" and "?" matching, case-insensitive as the host's file system.
bool MatchesMask(const String& fileName, const String& mask);

String GetCurrentDir();
bool SetCurrentDir(const String& directory);
String ExtractFilePath(const String& fileName);   // with the trailing separator
String ExtractFileDir(const String& fileName);    // without it
String ExtractFileName(const String& fileName);
String ExtractFileExt(const String& fileName);    // with the dot
String ExtractFileDrive(const String& fileName);
String ChangeFileExt(const String& fileName, const String& extension);
String IncludeTrailingPathDelimiter(const String& path);
String ExcludeTrailingPathDelimiter(const String& path);
inline String IncludeTrailingBackslash(const String& path) { return IncludeTrailingPathDelimiter(path); }
inline String ExcludeTrailingBackslash(const String& path) { return ExcludeTrailingPathDelimiter(path); }
bool IsPathDelimiter(const String& s, int index);   // 1-based
// Absolute, with "." and ".." resolved, relative to the current folder.
String ExpandFileName(const String& fileName);
// The existing file or folder whose name matches `path` ignoring case, one path element at a
// time (skin folders are written on a case-blind file system); empty when none.
String FindFileIgnoringCase(const String& path);
String GetTempDir();   // with the trailing separator

// ---- Process

// Records the command line; call first in main().
void InitCommandLine(int argc, char** argv);
int ParamCount();
// 0 is the program file: the real executable's path, whatever the command line said.
String ParamStr(int index);
// Folder of the running program, with the trailing separator.
String ExecutableFolder();
String GetEnvironmentVariable(const String& name);
// Text that tells this machine from others, for names that must differ between machines: the
// system's machine id and host name, as far as it tells them (a copied system image shares the
// one, machines left with a default name share the other); "" when it tells neither.
String MachineIdentity();

// A seedable generator: Random(n) in [0, n), Random() in [0, 1).
void Randomize();
void RandSeed(std::uint32_t seed);
int Random(int range);
double Random();

// Last error of the calling thread, as the host keeps it for its API calls: the host's error
// numbers (2 file not found, 5 access denied...), shared by every platform library.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// The host's error number for a Linux errno value.
std::uint32_t ErrorCodeFromErrno(int errnoValue);
// Sets the last error to the host's number for `errnoValue`, keeping the errno itself for
// LastErrorMessage: what the platform's functions do when a system call fails.
void SetLastErrorFromErrno(int errnoValue);

// Every error is worded one way, the system's: the C library's words for an errno value.
//
// The system's words for an errno value ("Permission denied"), as strerror gives them, from any
// thread (the GNU strerror_r).
String ErrnoMessage(int errnoValue);
// The system's words for one of the host's error numbers: those of the errno value it stands for
// (5, access denied: "Permission denied"); "Unknown error <code>" for a number without one. Not
// for errno values: those are other numbers.
String SysErrorMessage(int code);
// The system's words for the calling thread's last error: those of the errno value it came from
// when a platform function set it, else SysErrorMessage(GetLastError()).
String LastErrorMessage();
// Raises EOSError with the last error's text (RaiseLastOSError(): LastErrorMessage's words).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int code);

#include "platform/rtl/DateUtils.h"
