/*
 * Provides text handling, case folding, comparison and number conversion for byte strings that
 * hold UTF-8. The plain routines work on bytes and fold ASCII letters alone, while the Ansi case
 * and AnsiCompare routines decode to code points, map them where needed and, for a text result,
 * encode them again. Positions are byte offsets counted from 1, with 0 for not found. Conversions
 * from text rest on a Try function that reports failure through its result; the StrTo form turns
 * that into an EConvertError and the Def form into the caller's default.
 */
#include "platform/rtl/SysUtils.h"

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>

// Read at call time by the float conversions that take no settings argument, so a change here
// affects their later calls.
TFormatSettings FormatSettings;

Exception::Exception(const String& format, std::initializer_list<TVarRec> args) : message_(Format(format, args)) {}

String Exception::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If
    // demangling fails, the raw type name is returned instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? String(demangled.get()) : String(mangled);
}

void Abort() { throw EAbort("Operation aborted"); }

// ---- UTF-8

namespace {

// Decodes one code point at `i`, advancing it; a malformed byte stands for itself.
char32_t decodeUtf8(const String& s, std::size_t& i) {
    // The caller must ensure i < s.size(). The lead byte gives the number of continuation bytes
    // and the top bits of the result. For C3 A9, C3 & 1F is 3, and (3 << 6) | 29 gives E9. A
    // continuation byte met here as a lead fits none of the patterns and is returned as its own
    // value.
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t c;
    if (lead < 0x80) { ++i; return lead; }
    if ((lead & 0xE0) == 0xC0) { extra = 1; c = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07; }
    else { ++i; return lead; }
    // i + extra is the index of the last byte needed, so a sequence cut off by the end of the
    // string yields just its lead byte.
    if (i + extra >= s.size()) { ++i; return lead; }
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        // i moves past the lead byte alone, so the byte that broke the sequence is decoded afresh
        // on the next call and no input is dropped.
        if ((next & 0xC0) != 0x80) { ++i; return lead; }
        c = (c << 6) | (next & 0x3F);
    }
    i += 1 + extra;
    return c;
}

// Picks the shortest form by range: one byte below 80 hex, two below 800, three below 10000, else
// four. The value is not checked, so a lone surrogate is written as three bytes.
void appendUtf8(String& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Case mapping of the alphabets the program's texts use: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic.
char32_t toUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    // In this Latin-1 block the cases lie 32 apart. F7 is the division sign, not a letter, and FF
    // has its capital outside the block, at 178.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capital and small letters side by side, but the parity flips: in
        // these two runs the capital is odd (139 and 13A), elsewhere in the block it is even (100
        // and 101).
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
        // Two bytes in UTF-8 become one here, so upper-casing can shorten a string; StringReplace
        // has to allow for that.
        if (c == 0x131) return 'I';
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    // 3C2, the final sigma, is left as it is: subtracting 32 would give 3A2, which is no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    // The second Cyrillic group lies 80 below its small letters, not 32: 451 becomes 401.
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

char32_t toLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        // Same parity flip as in toUpper, read the other way: 139 becomes 13A, while 100 becomes
        // 101 by the general rule below.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
        if (c == 0x130) return 'i';
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// The result may differ in length from the input. Besides letters whose other case has another
// size, a malformed byte such as a stray E9 comes back as a proper two-byte character.
template <class Map>
String mapUtf8(const String& s, Map map) {
    String out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) appendUtf8(out, map(decodeUtf8(s, i)));
    return out;
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

std::u32string Utf8ToUtf32(const String& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out += decodeUtf8(s, i);
    return out;
}

String Utf32ToUtf8(const std::u32string& s) {
    String out;
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

String CodePointToUtf8(char32_t c) {
    String out;
    appendUtf8(out, c);
    return out;
}

std::u16string Utf8ToUtf16(const String& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = decodeUtf8(s, i);
        if (c >= 0x10000) {
            // Code points above FFFF need a surrogate pair. For 1F600 the remainder is F600: its
            // upper bits, 3D, give D83D and its low ten bits, 200, give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

String Utf16ToUtf8(const std::u16string& s) {
    String out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Joins a high surrogate only with a low one right after it, and the extra increment then
        // skips that second unit. An unpaired surrogate goes to appendUtf8 unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);
    }
    return out;
}

// ---- Case and comparison

String UpperCase(const String& s) {
    String out = s;
    std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
    return out;
}

String LowerCase(const String& s) {
    String out = s;
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

String AnsiUpperCase(const String& s) { return mapUtf8(s, toUpper); }
String AnsiLowerCase(const String& s) { return mapUtf8(s, toLower); }

int CompareStr(const String& a, const String& b) { return sign(a.compare(b)); }
bool SameStr(const String& a, const String& b) { return a == b; }

// Folds to upper case, whereas AnsiCompareText folds to lower case, so the two order the
// characters between Z and a differently. For "a_" and "ab", this compares 5F with 42 and returns
// 1; AnsiCompareText compares 5F with 62 and returns -1. A list sorted by one must not be searched
// with the other.
int CompareText(const String& a, const String& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(asciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(asciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
    // ASCII folding keeps the length, so unequal sizes settle the answer and also keep std::equal
    // within b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiUpper(x) == asciiUpper(y);
           });
}

int AnsiCompareStr(const String& a, const String& b) {
    const std::u32string x = Utf8ToUtf32(a), y = Utf8ToUtf32(b);
    return sign(x.compare(y));
}

int AnsiCompareText(const String& a, const String& b) {
    // Sorted string lists compare often: run over the ASCII prefix byte by byte, and decode only
    // from the first non-ASCII character on (both prefixes are equal and end on a character).
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) break;
        const auto lx = static_cast<unsigned char>(asciiLower(static_cast<char>(x)));
        const auto ly = static_cast<unsigned char>(asciiLower(static_cast<char>(y)));
        if (lx != ly) return lx < ly ? -1 : 1;
    }
    // The shorter string was matched to its end, so it sorts first: "ab" before "ABC".
    if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // Both tails start at the same offset because the prefixes matched byte for byte apart from
    // case. An ASCII character can still meet a non-ASCII one here, and then their lower-cased
    // code points decide.
    std::u32string x = Utf8ToUtf32(a.substr(i)), y = Utf8ToUtf32(b.substr(i));
    for (auto& c : x) c = toLower(c);
    for (auto& c : y) c = toLower(c);
    return sign(x.compare(y));
}

bool AnsiSameText(const String& a, const String& b) { return AnsiCompareText(a, b) == 0; }
bool AnsiSameStr(const String& a, const String& b) { return a == b; }

bool StartsStr(const String& subText, const String& text) { return text.starts_with(subText); }
bool EndsStr(const String& subText, const String& text) { return text.ends_with(subText); }
bool StartsText(std::string_view subText, std::string_view text) {
    return text.size() >= subText.size() && SameText(text.substr(0, subText.size()), subText);
}
bool EndsText(std::string_view subText, std::string_view text) {
    return text.size() >= subText.size() && SameText(text.substr(text.size() - subText.size()), subText);
}
// Folds ASCII letters alone. An empty subText counts as contained, while Pos returns 0 for an
// empty search text.
bool ContainsText(const String& text, const String& subText) {
    return UpperCase(text).find(UpperCase(subText)) != String::npos;
}

// ---- Trimming and pieces

namespace {
// Counts control characters as blank along with the space. The unsigned cast matters where char is
// signed: without it, bytes of multi-byte characters would be negative and get trimmed.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
} // namespace

String TrimLeft(const String& s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return s.substr(i);
}

String TrimRight(const String& s) {
    std::size_t n = s.size();
    while (n > 0 && isBlank(s[n - 1])) --n;
    return s.substr(0, n);
}

String Trim(const String& s) { return TrimRight(TrimLeft(s)); }

int Pos(const String& sub, const String& s) { return PosEx(sub, s, 1); }
int AnsiPos(const String& sub, const String& s) { return PosEx(sub, s, 1); }

int PosEx(const String& sub, const String& s, int offset) {
    // An empty search text or an offset outside the string finds nothing. This check also keeps
    // offset - 1 from going negative before the cast.
    if (sub.empty() || offset < 1 || static_cast<std::size_t>(offset) > s.size()) return 0;
    const std::size_t at = s.find(sub, static_cast<std::size_t>(offset - 1));
    return at == String::npos ? 0 : static_cast<int>(at) + 1;
}

String Copy(const String& s, int index, int count) {
    // A start before the string moves to 1 without shortening count: Copy("abc", 0, 2) gives "ab".
    // A count past the end is cut to what remains.
    if (index < 1) index = 1;
    if (count <= 0 || static_cast<std::size_t>(index) > s.size()) return {};
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

void Delete(String& s, int index, int count) {
    // Unlike Copy, an index below 1 is not moved to 1; the string stays as it is.
    if (index < 1 || count <= 0 || static_cast<std::size_t>(index) > s.size()) return;
    s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

void Insert(const String& source, String& s, int index) {
    // Out-of-range positions are pulled to the nearest end: below 1 inserts in front, past the end
    // appends.
    const std::size_t at = index < 1 ? 0 : std::min(s.size(), static_cast<std::size_t>(index - 1));
    s.insert(at, source);
}

String StringOfChar(char c, int count) { return count > 0 ? String(static_cast<std::size_t>(count), c) : String(); }

String DupeString(const String& s, int count) {
    String out;
    for (int i = 0; i < count; ++i) out += s;
    return out;
}

String AnsiQuotedStr(const String& s, char quote) {
    String out(1, quote);
    for (char c : s) {
        out += c;
        if (c == quote) out += c;
    }
    out += quote;
    return out;
}

String QuotedStr(const String& s) { return AnsiQuotedStr(s, '\''); }

String AnsiDequotedStr(const String& s, char quote) {
    // Text not enclosed in the quote at both ends is returned unchanged, so a caller cannot tell
    // from the result alone whether quotes were removed.
    if (s.size() < 2 || s.front() != quote || s.back() != quote) return s;
    String out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        out += s[i];
        // Skips the second of a doubled quote, so 'it''s' becomes it's. The i + 2 test keeps the
        // closing quote from being taken as the second half of a pair.
        if (s[i] == quote && i + 2 < s.size() && s[i + 1] == quote) ++i;
    }
    return out;
}

String LeftStr(const String& s, int count) { return Copy(s, 1, count); }
String RightStr(const String& s, int count) {
    if (count <= 0) return {};
    return static_cast<std::size_t>(count) >= s.size() ? s : s.substr(s.size() - static_cast<std::size_t>(count));
}
String MidStr(const String& s, int index, int count) { return Copy(s, index, count); }
String ReverseString(const String& s) { return String(s.rbegin(), s.rend()); }

int LastDelimiter(const String& delimiters, const String& s) {
    const std::size_t at = s.find_last_of(delimiters);
    return at == String::npos ? 0 : static_cast<int>(at) + 1;
}

String StringReplace(const String& s, const String& oldPattern, const String& newPattern, TReplaceFlags flags) {
    if (oldPattern.empty()) return s;
    const bool ignoreCase = flags.Contains(rfIgnoreCase);
    const String haystack = ignoreCase ? AnsiUpperCase(s) : s;
    const String needle = ignoreCase ? AnsiUpperCase(oldPattern) : oldPattern;
    // Upper-casing keeps byte lengths for the alphabets handled, except a few Latin letters; fall
    // back to ASCII-only folding when it does not.
    const bool sameLengths = haystack.size() == s.size() && needle.size() == oldPattern.size();
    // The search runs on h, but the kept pieces are cut from s at the same offsets, so both need
    // matching byte positions. If a two-byte letter shrank to one in h, later offsets would point
    // one byte too early in s.
    const String& h = sameLengths ? haystack : (ignoreCase ? UpperCase(s) : s);
    const String& n = sameLengths ? needle : (ignoreCase ? UpperCase(oldPattern) : oldPattern);
    String out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = h.find(n, from);
        if (at == String::npos) break;
        out.append(s, from, at - from);
        out += newPattern;
        // Continues after the match and never looks into the inserted text, so a replacement that
        // contains the pattern cannot loop. Replacing "aa" by "b" in "aaa" gives "ba".
        from = at + n.size();
        if (!flags.Contains(rfReplaceAll)) break;
    }
    out.append(s, from, String::npos);
    return out;
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and a trailing separator gives an empty last
// piece. The result has at least one element, even for an empty string.
std::vector<String> SplitString(const String& s, const String& separator) {
    std::vector<String> parts;
    if (separator.empty()) {
        parts.push_back(s);
        return parts;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(separator, from);
        if (at == String::npos) break;
        parts.push_back(s.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(s.substr(from));
    return parts;
}

// ---- Integers

String IntToStr(std::int64_t value) { return std::to_string(value); }
String UIntToStr(std::uint64_t value) { return std::to_string(value); }

String IntToHex(std::int64_t value, int digits) {
    std::uint64_t bits = static_cast<std::uint64_t>(value);
    // Negative values that fit 32 bits are shown as 32-bit patterns: -1 gives FFFFFFFF, not
    // sixteen digits. Lower values keep all 64 bits.
    if (value < 0 && value >= std::numeric_limits<std::int32_t>::min()) bits &= 0xFFFFFFFFu;
    static const char hex[] = "0123456789ABCDEF";
    String out;
    // The loop body runs before the test so that zero yields one digit. The padding below only
    // lengthens the result; digits never cuts it.
    do {
        out.insert(out.begin(), hex[bits & 0xF]);
        bits >>= 4;
    } while (bits);
    if (static_cast<int>(out.size()) < digits) out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
    return out;
}

String BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

namespace {

// The host's integer syntax: blanks, sign, then decimal digits or "$"/"0x"/"x" and hex digits.
bool parseInteger(const String& s, std::int64_t low, std::int64_t high, std::int64_t& result) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    }
    // Rejects blank text, a lone sign and a bare prefix such as "$".
    if (i >= s.size()) return false;
    std::uint64_t magnitude = 0;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    const auto [end, error] = std::from_chars(first, last, magnitude, base);
    // The whole rest must be digits, so trailing blanks or a second sign fail. A magnitude beyond
    // 64 bits fails through error.
    if (error != std::errc() || end != last) return false;
    if (base == 16) {
        // Hexadecimal gives the bit pattern: "$FFFFFFFF" is -1 for a 32-bit target.
        if (high <= std::numeric_limits<std::int32_t>::max()) {
            if (magnitude > 0xFFFFFFFFu) return false;
            // Narrowing to 32 bits and widening again copies the sign bit upwards, so $FFFFFFFE
            // becomes -2 rather than 4294967294.
            std::int64_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
            result = negative ? -v : v;
        } else {
            std::int64_t v = static_cast<std::int64_t>(magnitude);
            result = negative ? -v : v;
        }
        return true;
    }
    if (negative) {
        // The lowest value has no positive counterpart, so its magnitude is formed without
        // negating it directly. For 32 bits, low + 1 is -2147483647, which negates to 2147483647,
        // and adding 1 as unsigned allows exactly 2147483648.
        if (magnitude > static_cast<std::uint64_t>(-(low + 1)) + 1) return false;
        // Subtracts the last 1 after negating, so the lowest 64-bit value is reached without
        // overflow.
        result = magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
    } else {
        if (magnitude > static_cast<std::uint64_t>(high)) return false;
        result = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

[[noreturn]] void invalidInteger(const String& s) {
    throw EConvertError("'" + s + "' is not a valid integer value");
}

} // namespace

bool TryStrToInt(const String& s, std::int32_t& value) {
    std::int64_t v;
    if (!parseInteger(s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v))
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t StrToInt(const String& s) {
    std::int32_t v;
    if (!TryStrToInt(s, v)) invalidInteger(s);
    return v;
}

// The default also covers numbers out of range: "3000000000" yields it, although it is a
// well-formed number.
std::int32_t StrToIntDef(const String& s, std::int32_t defaultValue) {
    std::int32_t v;
    return TryStrToInt(s, v) ? v : defaultValue;
}

bool TryStrToInt64(const String& s, std::int64_t& value) {
    return parseInteger(s, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                        value);
}

std::int64_t StrToInt64(const String& s) {
    std::int64_t v;
    if (!TryStrToInt64(s, v)) invalidInteger(s);
    return v;
}

std::int64_t StrToInt64Def(const String& s, std::int64_t defaultValue) {
    std::int64_t v;
    return TryStrToInt64(s, v) ? v : defaultValue;
}

// Accepts the words in either case, or a number, where anything but zero is true. Both forms
// written by BoolToStr can thus be read back. On failure value is left untouched.
bool TryStrToBool(const String& s, bool& value) {
    if (SameText(s, "True")) { value = true; return true; }
    if (SameText(s, "False")) { value = false; return true; }
    double number;
    if (TryStrToFloat(s, number)) {
        value = number != 0;
        return true;
    }
    return false;
}

bool StrToBool(const String& s) {
    bool v;
    if (!TryStrToBool(s, v)) throw EConvertError("'" + s + "' is not a valid boolean value");
    return v;
}

bool StrToBoolDef(const String& s, bool defaultValue) {
    bool v;
    return TryStrToBool(s, v) ? v : defaultValue;
}

// ---- Floating point from text

bool TryStrToFloat(const String& s, double& value, const TFormatSettings& settings) {
    // Blanks are allowed at both ends here, whereas the integer parser skips only leading ones.
    const String text = Trim(s);
    if (text.empty()) return false;
    String plain;
    bool seenSeparator = false;
    for (char c : text) {
        // Rewrites the separator of the settings to the point that std::from_chars expects
        // whatever the locale. With a comma set, "1,5" becomes "1.5", while "1.5" itself is
        // refused below. The filter also keeps out words such as "inf" and "nan", which from_chars
        // would accept.
        if (c == settings.DecimalSeparator) {
            if (seenSeparator) return false;
            seenSeparator = true;
            plain += '.';
        } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E') {
            plain += c;
        } else {
            return false;
        }
    }
    const char* first = plain.data();
    // std::from_chars takes a leading minus but no plus. Reading *first is valid since text was
    // not empty and each accepted character added one to plain.
    if (*first == '+') ++first;
    double parsed = 0;
    const auto [end, error] = std::from_chars(first, plain.data() + plain.size(), parsed);
    // Requires the number to use up the text: for "1e" parsing stops after the 1, so the call
    // fails. A result out of range for double fails as well, and value is set only on success.
    if (error != std::errc() || end != plain.data() + plain.size()) return false;
    value = parsed;
    return true;
}

bool TryStrToFloat(const String& s, double& value) { return TryStrToFloat(s, value, FormatSettings); }

double StrToFloat(const String& s, const TFormatSettings& settings) {
    double v;
    if (!TryStrToFloat(s, v, settings)) throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

double StrToFloat(const String& s) { return StrToFloat(s, FormatSettings); }

// Returns the default for text that is empty, malformed or out of range, so the caller cannot tell
// these cases apart.
double StrToFloatDef(const String& s, double defaultValue, const TFormatSettings& settings) {
    double v;
    return TryStrToFloat(s, v, settings) ? v : defaultValue;
}

double StrToFloatDef(const String& s, double defaultValue) { return StrToFloatDef(s, defaultValue, FormatSettings); }
