/*
 * Turns a registry store into the lines of its file and back. Writing walks the tree with a key
 * before those below it and puts out one block per key: a header, its values, a blank line.
 * Reading goes line by line, and the header met last says which key the values after it belong to.
 * Names and texts have one escape scheme and key paths another, each with a reader that undoes its
 * writer, so that the line breaks, "=" and brackets which shape the file cannot come from the
 * data. Reading stops at the first broken limit, and what was read before it stays in the store.
 */
#include "platform/rtl/RegistryText.h"

#include <charconv>
#include <cstring>
#include <sstream>

namespace rtl::registry {

namespace {

// A line that begins with "[" and ends with "]" heads a key, so a value's name that begins with
// "[" is written "\[" (which any reader of the file unescapes to "[").
String escape(std::string_view text) {
    String out;
    for (char c : text) {
        switch (c) {
        // `out` is empty only before the first character, so just a leading bracket is escaped:
        // "[a[" becomes "\[a[".
        case '[': out += out.empty() ? "\\[" : "["; break;
        case '\\': out += "\\\\"; break;
        // The reader splits a line at its first "=", so one inside a name must not appear as
        // itself: "a=b" is written "a\eb".
        case '=': out += "\\e"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

String unescape(std::string_view text) {
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // Any other character after a backslash stands for itself, which covers "\\" and "\[".
        out += c == 'e' ? '=' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// A key's name holds no "\" (it parts keys), but may hold line breaks, which would end the line
// that heads it: in a key path, "%0A" and "%0D" stand for them and "%25" for "%". Nothing else is
// read as an escape, so that a "%" of a file written before is read as it was.
String escapeKeyPath(std::string_view path) {
    String out;
    for (char c : path) {
        switch (c) {
        case '%': out += "%25"; break;
        case '\n': out += "%0A"; break;
        case '\r': out += "%0D"; break;
        default: out += c;
        }
    }
    return out;
}

String unescapeKeyPath(std::string_view path) {
    String out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Near the end of the path the piece is shorter than three characters and so matches no
        // code. Here '\0' means "no code".
        const std::string_view code = path.substr(i, 3);
        const char c = code == "%25" ? '%' : code == "%0A" ? '\n' : code == "%0D" ? '\r' : '\0';
        if (c == '\0') {
            out += path[i];
            continue;
        }
        out += c;
        // With the loop's own step this passes all three characters, so a decoded "%" is not read
        // again: "%250A" gives the text "%0A", not a line break.
        i += 2;
    }
    return out;
}

void writeKey(std::ostringstream& out, const String& path, const RegKey& key) {
    out << '[' << escapeKeyPath(path) << "]\n";
    for (const RegValue& value : key.values) {
        out << escape(value.name) << '=';
        switch (value.type) {
        case rdString:
        case rdExpandString:
            out << (value.type == rdString ? "sz:" : "expand:")
                << escape(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
            break;
        case rdInteger: {
            std::int32_t v = 0;
            // Data shorter than four bytes leaves the rest of `v` zero; of longer data only the
            // first four bytes count.
            std::memcpy(&v, value.data.data(), std::min<std::size_t>(4, value.data.size()));
            out << "dword:" << v;
            break;
        }
        // The exact type is not kept here: whatever is written as hex comes back as rdBinary.
        default:
            out << "hex:";
            for (std::uint8_t b : value.data) out << IntToHex(b, 2);
        }
        out << '\n';
    }
    out << '\n';
}

} // namespace

String storeText(const Store& store) {
    std::ostringstream out;
    store.forEachKey([&](const String& path, const RegKey& key) {
        // A key left out is made again when the first key below it is read, at the same place in
        // the order.
        if (!key.values.empty() || key.firstChild == noKey) writeKey(out, path, key);
    });
    return out.str();
}

String parseStore(std::string_view text, Store& store) {
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::size_t headers = text.starts_with('[') ? 1 : 0;
    for (std::size_t at = text.find("\n["); at != std::string_view::npos; at = text.find("\n[", at + 1)) ++headers;
    // Only an estimate, as blank lines count as values too. The min keeps the subtraction from
    // wrapping below zero when the last header has no line break: "[A]" alone has 0 breaks and 1
    // header.
    store.reserve(headers, lines - std::min(lines, headers));
    std::uint32_t current = noKey;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Lets a file with CR LF line ends read the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const auto past = [&](const String& limit) { return "holds " + limit + " (line " + std::to_string(number) + ")"; };
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            // Read as the interface would name it, so that every key read can be opened again.
            const String path = unescapeKeyPath(line.substr(1, line.size() - 2));
            if (const String fault = pathFault(path); !fault.empty()) return past(fault);
            current = store.obtain(path);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (current == noKey || equals == std::string_view::npos) continue;
        // Searched from the "=" on, so colons in the name or the data do no harm: "a:b=sz:c:d" is
        // name "a:b", type "sz" and data "c:d".
        const std::size_t colon = line.find(':', equals);
        if (colon == std::string_view::npos) continue;
        RegValue value;
        value.name = unescape(line.substr(0, equals));
        const std::string_view type = line.substr(equals + 1, colon - equals - 1);
        const std::string_view data = line.substr(colon + 1);
        if (type == "sz" || type == "expand") {
            value.type = type == "sz" ? rdString : rdExpandString;
            const String text = unescape(data);
            value.data.assign(text.begin(), text.end());
        } else if (type == "dword") {
            value.type = rdInteger;
            const std::int32_t v = StrToIntDef(String(data), 0);
            value.data.resize(4);
            std::memcpy(value.data.data(), &v, 4);
        } else if (type == "hex") {
            value.type = rdBinary;
            // Takes digits in pairs and drops an odd one at the end: "0AFF1" gives the bytes 0A
            // and FF. A pair that does not start with a hex digit leaves `byte` at 0.
            for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
                unsigned byte = 0;
                std::from_chars(data.data() + i, data.data() + i + 2, byte, 16);
                value.data.push_back(static_cast<std::uint8_t>(byte));
            }
        } else {
            continue;
        }
        // Tested after unescaping, so the limit applies to the name itself and not to its longer
        // written form.
        if (longerThan(value.name, maxValueNameLength))
            return past("a value name longer than the limit of " + std::to_string(maxValueNameLength) + " characters");
        store.addValue(current, std::move(value));
    }
    return {};
}

} // namespace rtl::registry
