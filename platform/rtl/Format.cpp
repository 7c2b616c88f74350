// Number-to-text conversions of the host: FloatToStr, FloatToStrF, FormatFloat and Format.
// All go through one decimal form (significant digits and an exponent) that is rounded half away
// from zero on its decimal digits, as the host rounds, not on the binary value.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

// |value| = 0.digits × 10^exponent; `digits` has no trailing zeros; empty means zero.
struct Decimal {
    // Stays set when rounding removes the last digit, so text builders that round also test
    // isZero() before they write a minus.
    bool negative = false;
    String digits;
    // Position of the decimal point relative to the first digit: 123.45 is digits 12345 with
    // exponent 3, and 0.00123 is digits 123 with exponent -2.
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
    // The digit at `index` (0 = first significant), '0' outside.
    char at(int index) const {
        // Answering '0' on both sides lets callers read the zeros between point and digits, or
        // after the last digit, without range checks.
        return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)] : '0';
    }
};

// Double precision carries 15 reliable significant digits.
constexpr int kDoubleDigits = 15;

// Must run after each change of the digits, because isZero() and the digit counts in generalText
// and scientificText rely on there being no trailing zeros.
void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
}

Decimal toDecimal(double value, int precision) {
    Decimal d;
    d.negative = std::signbit(value) && value != 0;
    // Infinity and NaN come back as zero here, so callers must sort them out beforehand, as
    // FloatToStrF, generalText and FormatFloat do.
    if (!std::isfinite(value)) return d;
    precision = std::clamp(precision, 1, 17);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(value));
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p) {
        // Taking digits only skips the decimal point, whatever character the C locale uses for it.
        if (*p >= '0' && *p <= '9') d.digits += *p;
    }
    // E notation has its point after the first digit and Decimal has it before, hence the added
    // one.
    d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    stripTrailingZeros(d);
    return d;
}

// Keeps the digits up to `decimals` places after the decimal point, rounding half away from zero.
void roundToDecimals(Decimal& d, int decimals) {
    if (d.isZero()) return;
    // Number of leading digits that survive. For 9.96 (digits 996, exponent 1) and one decimal it
    // is 2; a digit string no longer than that is left alone.
    const int keep = d.exponent + decimals;
    if (keep >= static_cast<int>(d.digits.size())) return;
    // Even the first digit lies beyond the rounding position, so the result is zero: 0.004 (digits
    // 4, exponent -2) to one decimal gives -1.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    // Looks at the first dropped decimal digit alone. 1.005 to two decimals rounds up to 1.01,
    // although its binary value lies slightly below the half. When nothing is kept this is the
    // first digit, so 0.6 to no decimals still becomes 1.
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (d.digits[static_cast<std::size_t>(i)] == '9') {
                d.digits[static_cast<std::size_t>(i)] = '0';
            } else {
                ++d.digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        // The carry ran off the front, either because all kept digits were nines or because none
        // were kept. 9.96 to one decimal turns 99 into 00, then 100 with exponent 2, which is 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    stripTrailingZeros(d);
}

// Keeps `count` significant digits.
void roundToSignificant(Decimal& d, int count) { roundToDecimals(d, count - d.exponent); }

String groupThousands(const String& integerDigits, char separator) {
    String out;
    const int n = static_cast<int>(integerDigits.size());
    for (int i = 0; i < n; ++i) {
        out += integerDigits[static_cast<std::size_t>(i)];
        // Digits still to come decide where a separator goes, so groups are counted from the
        // right: 1234567 gets one after the 1 and one after the 4, and none at the end.
        const int remaining = n - 1 - i;
        if (remaining > 0 && remaining % 3 == 0) out += separator;
    }
    return out;
}

// Yields a single 0 for values below one, and fills up with zeros when the number has more places
// than digits: digits 12 with exponent 4 give 1200.
String integerPart(const Decimal& d) {
    if (d.exponent <= 0) return "0";
    String out;
    for (int i = 0; i < d.exponent; ++i) out += d.at(i);
    return out;
}

// Yields exactly `decimals` digits without rounding, so the caller rounds first. With a negative
// exponent it starts before the first digit: 0.00123 to five places reads indexes -2 to 2 and
// gives 00123.
String fractionPart(const Decimal& d, int decimals) {
    String out;
    for (int i = 0; i < decimals; ++i) out += d.at(d.exponent + i);
    return out;
}

// Rounds twice: first to the significant digits asked for, at most 15, then to the decimals. The
// first step removes binary noise so that the second sees the decimal digits a reader would
// expect.
String fixedText(double value, int precision, int decimals, bool thousands, const TFormatSettings& settings) {
    Decimal d = toDecimal(value, std::min(precision, kDoubleDigits));
    roundToDecimals(d, decimals);
    String text = integerPart(d);
    if (thousands && settings.ThousandSeparator) text = groupThousands(text, settings.ThousandSeparator);
    if (decimals > 0) text += settings.DecimalSeparator + fractionPart(d, decimals);
    // A negative value that rounds to nothing loses its sign: -0.001 with two decimals gives 0.00.
    return (d.negative && !d.isZero() ? "-" : "") + text;
}

// Pads with zeros behind the sign, so exponent 5 with three digits and a forced sign gives +005.
// The minimum never cuts a longer exponent.
String exponentText(int exponent, bool alwaysSign, int minDigits) {
    String digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    if (exponent < 0) return "-" + digits;
    return (alwaysSign ? "+" : "") + digits;
}

String scientificText(const Decimal& d, int mantissaDigits, bool padMantissa, bool alwaysSign, int expDigits,
                      const TFormatSettings& settings) {
    String text(1, d.at(0));
    // With padding the mantissa has a fixed length filled up with zeros; without it, only the
    // digits that exist are shown, so 1000 is written 1E3.
    const int available = padMantissa ? mantissaDigits : std::min<int>(mantissaDigits, static_cast<int>(d.digits.size()));
    if (available > 1) {
        text += settings.DecimalSeparator;
        for (int i = 1; i < available; ++i) text += d.at(i);
    }
    text += 'E';
    // The point moves from before the first digit to behind it, which lowers the exponent by one.
    // Zero has no first digit and is written with exponent 0.
    text += exponentText(d.isZero() ? 0 : d.exponent - 1, alwaysSign, expDigits);
    return (d.negative && !d.isZero() ? "-" : "") + text;
}

// Writes the shortest text that holds the rounded digits, in plain notation where the size allows
// and in E notation elsewhere. NaN and infinity must be answered first, since toDecimal would turn
// them into zero.
String generalText(double value, int precision, int expDigits, const TFormatSettings& settings) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    precision = std::clamp(precision, 1, kDoubleDigits);
    const Decimal d = toDecimal(value, precision);
    if (d.isZero()) return "0";
    // With precision 15, 1E14 (exponent 15) is still written in full and 1E15 is not. At the small
    // end 0.00001 (exponent -4) stays plain, while 0.000001 becomes 1E-6.
    if (d.exponent > precision || d.exponent < -4) return scientificText(d, precision, false, false, expDigits, settings);
    String text = integerPart(d);
    // Digits behind the point, including zeros in front of the first one: 0.00123 has 3 digits and
    // exponent -2, so 5 decimals. Zero or less means a whole number, written without a point.
    const int decimals = static_cast<int>(d.digits.size()) - d.exponent;
    if (decimals > 0) text += settings.DecimalSeparator + fractionPart(d, decimals);
    return (d.negative ? "-" : "") + text;
}

// Formats the amount without its sign and then sets it into a pattern that places sign or
// brackets, currency string and spaces.
String currencyText(double value, int decimals, const TFormatSettings& settings) {
    const String number = fixedText(std::fabs(value), kDoubleDigits, decimals, true, settings);
    // Tests the rounded text too, so that -0.001 shown as 0.00 takes the positive pattern.
    const bool negative = value < 0 && number.find_first_not_of("0.,") != String::npos;
    // '$' stands for the currency string, '1' for the number.
    static const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negativePatterns[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",  "1-$",   "1$-",
                                                   "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    // The remainder keeps a setting above the last pattern inside its table. NegCurrFormat 1 puts
    // the minus before the currency string; 0 puts the whole amount in brackets.
    const char* pattern = negative ? negativePatterns[settings.NegCurrFormat % 16] : positive[settings.CurrencyFormat % 4];
    String out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$') out += settings.CurrencyString;
        else if (*p == '1') out += number;
        else out += *p;
    }
    return out;
}

} // namespace

String FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& settings) {
    // Infinity and NaN are written as words in every format, before any branch that calls
    // toDecimal directly.
    if (!std::isfinite(value)) return generalText(value, kDoubleDigits, 0, settings);
    switch (format) {
    case ffGeneral:
        return generalText(value, precision, digits, settings);
    case ffExponent:
        // The same limited precision serves for rounding and for the mantissa length, so padding
        // never shows digits that were not rounded. Here `digits` is the minimum length of the
        // exponent.
        return scientificText(toDecimal(value, std::clamp(precision, 1, kDoubleDigits)), std::clamp(precision, 1, kDoubleDigits),
                              true, true, std::clamp(digits, 0, 4), settings);
    case ffFixed:
    case ffNumber: {
        const Decimal d = toDecimal(value, std::clamp(precision, 1, kDoubleDigits));
        // More places before the point than the precision can vouch for: the general form takes
        // over instead of showing invented zeros. 123456 with precision 4 gives 1.235E5.
        if (d.exponent > precision) return generalText(value, precision, 0, settings);
        return fixedText(value, precision, std::clamp(digits, 0, 18), format == ffNumber, settings);
    }
    case ffCurrency:
        // Currency takes no notice of `precision` and works with 15 digits.
        return currencyText(value, std::clamp(digits, 0, 18), settings);
    }
    // Reached for a format value that none of the cases handles, which is then written as general.
    return generalText(value, precision, digits, settings);
}

String FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}

String FloatToStr(double value, const TFormatSettings& settings) {
    // Fifteen digits hide the noise of binary arithmetic: the sum of 0.1 and 0.2 is written 0.3.
    return generalText(value, kDoubleDigits, 0, settings);
}

String FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

// ---- FormatFloat

namespace {

// One section of a FormatFloat pattern, read once before the number is placed into it.
struct FloatPattern {
    // The section as written, quotes included, because renderPattern walks it a second time to
    // place the digits.
    String text;
    // Counts '0' and '#' before the point together; renderPattern numbers them from the left and
    // needs the total to align digits to the right.
    int integerPlaceholders = 0;
    int requiredIntegerDigits = 0;   // placeholders from the first integer '0' onwards
    int fractionPlaceholders = 0;
    int requiredFractionDigits = 0;  // up to the last fraction '0'
    bool thousands = false;
    bool scientific = false;
    bool exponentAlwaysSigned = false;
    // Number of '0' after the exponent sign, used as a minimum length.
    int exponentDigits = 0;
};

// A letter E counts as an exponent only with a sign right behind it; otherwise it is ordinary
// text. The index must lie inside the string.
bool isExponentAt(const String& s, std::size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Cuts a format at its semicolons into at most three sections: the normal one, the one for
// negative values and the one for zero. The result has at least one section, which may be empty.
std::vector<String> splitSections(const String& format) {
    std::vector<String> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            // A further semicolon ends the reading, and what follows it is dropped.
            if (sections.size() == 3) break;
            sections.emplace_back();
            continue;
        }
        // Quote marks are kept in the section, since readPattern and renderPattern must still
        // recognise the quoted text. A semicolon between quotes arrives here as well and does not
        // split.
        sections.back() += c;
    }
    return sections;
}

// Counts what a section asks for before any digit is written. For #,##0.00 it finds four integer
// placeholders with one required digit, two fraction placeholders, both required, and grouping.
FloatPattern readPattern(const String& text) {
    FloatPattern p;
    p.text = text;
    bool inFraction = false;
    int firstIntegerZero = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, i + 1);
            // Quoted characters are not placeholders. A quote that is never closed runs to the end
            // of the section.
            i = close == String::npos ? text.size() : close;
        } else if (isExponentAt(text, i) && !p.scientific) {
            p.scientific = true;
            p.exponentAlwaysSigned = text[i + 1] == '+';
            i += 2;
            while (i < text.size() && text[i] == '0') { ++p.exponentDigits; ++i; }
            // Steps back onto the last character of the exponent, because the loop moves on by one
            // itself.
            --i;
        } else if (p.scientific) {
            // Behind the exponent nothing counts as a placeholder; renderPattern copies '0' and
            // '#' there as text, and both must agree on this.
            continue;
        } else if (c == '0' || c == '#') {
            if (inFraction) {
                ++p.fractionPlaceholders;
                if (c == '0') p.requiredFractionDigits = p.fractionPlaceholders;
            } else {
                if (c == '0' && firstIntegerZero < 0) firstIntegerZero = p.integerPlaceholders;
                ++p.integerPlaceholders;
            }
        } else if (c == '.') {
            inFraction = true;
        } else if (c == ',') {
            if (!inFraction) p.thousands = true;
        }
    }
    // Every place from the first '0' to the point must be filled, '#' included: #0#0 has four
    // placeholders and requires three digits.
    if (firstIntegerZero >= 0) p.requiredIntegerDigits = p.integerPlaceholders - firstIntegerZero;
    return p;
}

// Rounds the magnitude to what the pattern can show. For an E pattern it also moves the point so
// that the mantissa fills the integer placeholders, and returns the power of ten taken out in
// `exponent`.
Decimal placeValue(double magnitude, const FloatPattern& p, int& exponent) {
    exponent = 0;
    if (p.scientific) {
        const int mantissaInteger = std::max(p.integerPlaceholders, 1);
        Decimal d = toDecimal(magnitude, kDoubleDigits);
        // Rounding comes before the exponent is read, so that a carry is counted: 9.996 with
        // 0.00E+00 rounds to 10 and gives 1.00E+01. For 12345 the three kept digits are 123, the
        // exponent is 4 and the text is 1.23E+04.
        roundToSignificant(d, std::min(kDoubleDigits, mantissaInteger + p.fractionPlaceholders));
        if (!d.isZero()) {
            exponent = d.exponent - mantissaInteger;
            d.exponent = mantissaInteger;
        }
        return d;
    }
    Decimal d = toDecimal(magnitude, kDoubleDigits);
    roundToDecimals(d, p.fractionPlaceholders);
    return d;
}

// Walks the section once more and replaces placeholders by digits, copying other text as it
// stands. The number must already be rounded by placeValue for this same pattern, because digits
// beyond the placeholders are simply not written.
String renderPattern(const FloatPattern& p, const Decimal& d, int exponent, const TFormatSettings& settings) {
    // Empty below one, not 0, so that '#' shows nothing there: 0.5 with #.## gives only the
    // separator and a 5. Required digits are filled up with zeros two lines on, which turns 7 with
    // 000 into 007.
    String integerDigits = d.exponent > 0 ? integerPart(d) : String();
    const int shown = std::max<int>(static_cast<int>(integerDigits.size()), p.requiredIntegerDigits);
    integerDigits.insert(0, static_cast<std::size_t>(shown) - integerDigits.size(), '0');

    String fraction = fractionPart(d, p.fractionPlaceholders);
    int fractionLength = p.fractionPlaceholders;
    // Trailing zeros under '#' are dropped, but never those up to the last '0' of the pattern: 1.5
    // with 0.0## keeps one fraction digit.
    while (fractionLength > p.requiredFractionDigits && fraction[static_cast<std::size_t>(fractionLength - 1)] == '0')
        --fractionLength;

    String out;
    const auto emitDigit = [&](int fromRight) {
        out += integerDigits[static_cast<std::size_t>(shown - 1 - fromRight)];
        // The position is counted from the right end, so groups come out right even when one
        // placeholder writes several digits.
        if (p.thousands && fromRight > 0 && fromRight % 3 == 0 && settings.ThousandSeparator)
            out += settings.ThousandSeparator;
    };
    // Integer digits go into the placeholders from the right; the leftmost placeholder also takes
    // every digit beyond the placeholders' count, so literals between placeholders stay in place.
    const auto emitIntegerPlaceholder = [&](int placeholderIndex) {
        const int fromRight = p.integerPlaceholders - 1 - placeholderIndex;
        if (placeholderIndex == 0) {
            // 12345 in 00-00 has one digit too many: the first placeholder writes 1 and 2, the
            // others 3, 4 and 5, giving 123-45. With too few digits the loop does not run.
            for (int q = shown - 1; q >= fromRight; --q) emitDigit(q);
        } else if (fromRight < shown) {
            emitDigit(fromRight);
        }
    };

    int integerIndex = 0;
    int fractionIndex = 0;
    bool inFraction = false;
    bool exponentDone = false;
    const String& t = p.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = t.find(c, i + 1);
            // Quoted text goes out without its quote marks, and nothing in it is interpreted.
            out += t.substr(i + 1, (close == String::npos ? t.size() : close) - i - 1);
            i = close == String::npos ? t.size() : close;
        } else if (p.scientific && !exponentDone && isExponentAt(t, i)) {
            out += t[i];
            out += exponentText(exponent, p.exponentAlwaysSigned, p.exponentDigits);
            i += 2;
            while (i < t.size() && t[i] == '0') ++i;
            --i;
            exponentDone = true;
        } else if ((c == '0' || c == '#') && !exponentDone) {
            if (inFraction) {
                if (fractionIndex < fractionLength) out += fraction[static_cast<std::size_t>(fractionIndex)];
                ++fractionIndex;
            } else {
                emitIntegerPlaceholder(integerIndex++);
            }
        } else if (c == '.' && !inFraction && !exponentDone) {
            // A pattern such as .00 has no place for the integer digits, so they are written in
            // front of the point: 12.5 gives 12.50.
            if (p.integerPlaceholders == 0) out += integerDigits;
            inFraction = true;
            // Without fraction digits the separator goes as well: 3 with 0.## gives 3.
            if (fractionLength > 0) out += settings.DecimalSeparator;
        } else if (c == ',' && !exponentDone) {
            // Only switches grouping on.
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Chooses the section by sign, rounds the magnitude for it, and chooses again if nothing but zero
// is left.
String FormatFloat(const String& format, double value, const TFormatSettings& settings) {
    if (format.empty() || !std::isfinite(value)) return FloatToStr(value, settings);
    const std::vector<String> sections = splitSections(format);
    // An empty section counts as absent, so a format can have a zero section without one for
    // negative values.
    const auto usable = [&](std::size_t index) { return index < sections.size() && !sections[index].empty(); };

    bool prependMinus = false;
    std::size_t chosen = 0;
    if (value < 0) {
        // A section for negative values brings its own sign or brackets as text: -5 with 0;(0)
        // gives (5). Only without one is a minus put in front.
        if (usable(1)) chosen = 1;
        else prependMinus = true;
    }
    FloatPattern pattern = readPattern(sections[usable(chosen) ? chosen : 0]);
    int exponent = 0;
    Decimal placed = placeValue(std::fabs(value), pattern, exponent);
    // Decided after rounding, so -0.001 with 0.00 counts as zero and loses its minus. Without a
    // zero section, the section chosen by sign stays in use.
    if (placed.isZero()) {
        prependMinus = false;
        if (usable(2)) {
            pattern = readPattern(sections[2]);
            // The zero section can have other placeholders, so the number and the exponent are set
            // anew for it.
            placed = placeValue(0.0, pattern, exponent);
        }
    }
    const String text = renderPattern(pattern, placed, exponent, settings);
    return prependMinus ? "-" + text : text;
}

String FormatFloat(const String& format, double value) { return FormatFloat(format, value, FormatSettings); }

// ---- Format

namespace {

[[noreturn]] void invalidFormat(const String& format) {
    throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

bool isIntegerKind(const TVarRec& arg) {
    using K = TVarRec::Kind;
    return arg.kind() == K::Integer || arg.kind() == K::Int64 || arg.kind() == K::UInt64;
}

// Pads `text` to `width`: spaces on the left, on the right when left-justified, or zeros after
// the sign when zero padding was asked for a number.
String pad(String text, int width, bool leftJustify, bool zeroPad) {
    const int length = static_cast<int>(text.size());
    // A width is only a minimum; longer text is never cut.
    if (length >= width) return text;
    const std::size_t missing = static_cast<std::size_t>(width - length);
    // Tested before zero padding, so '-' wins over '0' when a format has both; zeros on the right
    // would change the number.
    if (leftJustify) return text + String(missing, ' ');
    if (zeroPad) {
        // The zeros go behind a sign: -42 in width 6 gives -00042.
        const std::size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
        text.insert(at, missing, '0');
        return text;
    }
    return String(missing, ' ') + text;
}

} // namespace

// Copies plain text and handles each specifier in the order index, flags, width, precision, length
// letters, type. Arguments are taken only as a part needs them, and a missing or unsuitable one
// raises EConvertError.
String Format(const String& format, const std::vector<TVarRec>& args, const TFormatSettings& settings) {
    String out;
    // Shared by values, '*' widths and precisions, and '*:' indexes. An explicit index moves it,
    // and later specifiers go on from there: %1:s followed by %s takes arguments 1 and 2, counted
    // from 0.
    std::size_t nextArg = 0;
    const auto takeArg = [&]() -> const TVarRec& {
        if (nextArg >= args.size()) throw EConvertError("No argument for format '" + format + "'");
        return args[nextArg++];
    };
    const auto readNumber = [&](std::size_t& i, int& value) {
        // Set even when no digit follows, so a bare point means precision 0 and not the default.
        value = 0;
        const std::size_t start = i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') value = value * 10 + (format[i++] - '0');
        return i > start;
    };

    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        ++i;
        if (i >= format.size()) break;  // a lone trailing percent sign produces nothing
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        // Optional argument index "n:" or "*:".
        {
            // Looks ahead on a copy of the position. Only a colon makes the number or '*' an
            // index; without one, `i` has not moved and the same characters are read again as
            // flags and width.
            std::size_t j = i;
            int index = 0;
            bool haveIndex = false;
            if (j < format.size() && format[j] == '*') {
                ++j;
                if (j < format.size() && format[j] == ':') {
                    const TVarRec& a = takeArg();
                    if (!isIntegerKind(a)) invalidFormat(format);
                    index = static_cast<int>(a.integer());
                    haveIndex = true;
                }
            } else if (readNumber(j, index) && j < format.size() && format[j] == ':') {
                haveIndex = true;
            }
            if (haveIndex) {
                if (index < 0) invalidFormat(format);
                nextArg = static_cast<std::size_t>(index);
                i = j + 1;
            }
        }
        bool leftJustify = false;
        bool zeroPad = false;
        bool plusSign = false;
        for (; i < format.size(); ++i) {
            if (format[i] == '-') leftJustify = true;
            else if (format[i] == '+') plusSign = true;
            else if (format[i] == '0') zeroPad = true;
            else break;
        }
        int width = 0;
        if (i < format.size() && format[i] == '*') {
            const TVarRec& a = takeArg();
            if (!isIntegerKind(a)) invalidFormat(format);
            width = static_cast<int>(a.integer());
            // A negative width from an argument means left-justified, the same as writing '-'
            // before it.
            if (width < 0) { leftJustify = true; width = -width; }
            ++i;
        } else {
            readNumber(i, width);
        }
        // Minus one stands for no precision given; each type then uses its own default. A negative
        // value from '*' has the same effect.
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                const TVarRec& a = takeArg();
                if (!isIntegerKind(a)) invalidFormat(format);
                precision = static_cast<int>(a.integer());
                ++i;
            } else {
                readNumber(i, precision);
            }
        }
        // Length modifiers of C-style formats carry no meaning here.
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h' || format[i] == 'L')) ++i;
        if (i >= format.size()) invalidFormat(format);

        const char type = format[i];
        const char lower = static_cast<char>(type >= 'A' && type <= 'Z' ? type + 32 : type);
        // Taken after any '*' arguments, so %*.*f expects width, precision and value in that
        // order.
        const TVarRec& arg = takeArg();
        String text;
        bool numeric = true;
        switch (lower) {
        case 'd':
        case 'u':
        case 'x': {
            if (!isIntegerKind(arg)) invalidFormat(format);
            std::int64_t v = arg.integer();
            bool negative = false;
            std::uint64_t magnitude;
            if (lower == 'd') {
                // A UInt64 above the signed range arrives here as a negative number and must not
                // get a minus.
                negative = v < 0 && arg.kind() != TVarRec::Kind::UInt64;
                // Negating in unsigned arithmetic also holds for the lowest Int64, whose magnitude
                // does not fit the signed type.
                magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            } else {
                // Unsigned and hexadecimal show the bit pattern of the argument's own width.
                magnitude = arg.kind() == TVarRec::Kind::Integer ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(v);
            }
            text = lower == 'x' ? IntToHex(static_cast<std::int64_t>(magnitude), 0) : UIntToStr(magnitude);
            if (lower == 'x' && arg.kind() != TVarRec::Kind::Integer) {
                static const char hex[] = "0123456789ABCDEF";
                text.clear();
                // The loop runs at least once, so zero gives one digit and not an empty text.
                do { text.insert(text.begin(), hex[magnitude & 0xF]); magnitude >>= 4; } while (magnitude);
            }
            // For integers the precision is a minimum number of digits. The sign is added
            // afterwards and does not count: %.5d with -42 gives -00042.
            if (precision > static_cast<int>(text.size())) text.insert(0, static_cast<std::size_t>(precision) - text.size(), '0');
            if (negative) text.insert(0, 1, '-');
            else if (plusSign && lower == 'd') text.insert(0, 1, '+');
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            double v;
            if (arg.kind() == TVarRec::Kind::Float) v = arg.floating();
            else if (arg.kind() == TVarRec::Kind::UInt64) v = static_cast<double>(static_cast<std::uint64_t>(arg.integer()));
            else if (isIntegerKind(arg)) v = static_cast<double>(arg.integer());
            else invalidFormat(format);
            switch (lower) {
            // Here the precision counts all significant digits, while for 'f', 'n' and 'm' it
            // counts decimals: %.3e with 1234.5 gives 1.23E+003.
            case 'e': text = FloatToStrF(v, ffExponent, precision < 0 ? kDoubleDigits : precision, 3, settings); break;
            case 'f': text = FloatToStrF(v, ffFixed, kDoubleDigits, precision < 0 ? 2 : precision, settings); break;
            case 'g': text = FloatToStrF(v, ffGeneral, precision < 0 ? kDoubleDigits : precision, 0, settings); break;
            case 'n': text = FloatToStrF(v, ffNumber, kDoubleDigits, precision < 0 ? 2 : precision, settings); break;
            default:
                text = FloatToStrF(v, ffCurrency, kDoubleDigits, precision < 0 ? settings.CurrencyDecimals : precision,
                                   settings);
                break;
            }
            if (plusSign && !text.empty() && text[0] != '-') text.insert(0, 1, '+');
            break;
        }
        case 's':
            if (arg.kind() != TVarRec::Kind::String && arg.kind() != TVarRec::Kind::Char) invalidFormat(format);
            text = arg.string();
            // For text the precision is a maximum length: %.3s cuts abcdef to abc.
            if (precision >= 0 && static_cast<int>(text.size()) > precision) text.resize(static_cast<std::size_t>(precision));
            // Text is padded with spaces even when the format has the '0' flag.
            numeric = false;
            break;
        case 'c':
            // A character is used as it is, while an integer is taken as a code point, so 65 gives
            // A.
            if (arg.kind() == TVarRec::Kind::Char) text = arg.string();
            else if (isIntegerKind(arg)) text = CodePointToUtf8(static_cast<char32_t>(arg.integer()));
            else invalidFormat(format);
            numeric = false;
            break;
        case 'p':
            if (arg.kind() != TVarRec::Kind::Pointer && !isIntegerKind(arg)) invalidFormat(format);
            // Asks for two hex digits for each byte of a pointer, which is 16 on a 64-bit build.
            text = IntToHex(arg.integer(), 2 * static_cast<int>(sizeof(void*)));
            break;
        default:
            invalidFormat(format);
        }
        // The width comes last because it covers the finished text with its sign, separators and
        // currency string.
        out += pad(std::move(text), width, leftJustify, zeroPad && numeric);
    }
    return out;
}

String Format(const String& format, const std::vector<TVarRec>& args) { return Format(format, args, FormatSettings); }

String Format(const String& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings) {
    return Format(format, std::vector<TVarRec>(args), settings);
}

String Format(const String& format, std::initializer_list<TVarRec> args) {
    return Format(format, std::vector<TVarRec>(args), FormatSettings);
}
