#include "platform/net/IdHTTPRequestHead.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cctype>

namespace idnet {

namespace {

// A version number's part: digits, at most three of them; -1 for anything else.
int versionPart(std::string_view text) {
    if (text.empty() || text.size() > 3) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Whether a request of this version must name its host: HTTP/1.1 and later. A version that does
// not read as "HTTP/<major>.<minor>" is held to the stricter rule.
bool hostRequired(std::string_view version) {
    if (!StartsText("HTTP/", version)) return true;
    version.remove_prefix(5);
    const std::size_t dot = version.find('.');
    if (dot == std::string_view::npos) return true;
    const int major = versionPart(version.substr(0, dot));
    const int minor = versionPart(version.substr(dot + 1));
    return major < 0 || minor < 0 || major > 1 || (major == 1 && minor >= 1);
}

// The scheme of a target in absolute form ("name://"), empty for any other target.
std::string_view schemeOf(std::string_view target) {
    const std::size_t mark = target.find("://");
    if (mark == std::string_view::npos || mark == 0) return {};
    const std::string_view scheme = target.substr(0, mark);
    const bool isScheme = std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                          std::all_of(scheme.begin(), scheme.end(), [](char c) {
                              return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                          });
    return isScheme ? scheme : std::string_view();
}

// Whether a line that no Host line stands beside is the engine's reading of a folded Host line.
// The engine (0.9.75) joins a line's continuation ("Host: a", then " b") to the line's name, and
// hands over "Hostb" with the value "a".
bool foldedHost(const std::vector<HeaderLine>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const HeaderLine& line) {
        return line.first.size() > 4 && StartsText("Host", line.first);
    });
}

// Whether `method` is a token, as HTTP's methods are: one or more letters, digits and the marks
// "!#$%&'*+-.^_`|~". The engine hands over whatever stands before the request line's first space.
bool isToken(std::string_view method) {
    constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
    return !method.empty() && std::all_of(method.begin(), method.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               marks.find(c) != std::string_view::npos;
    });
}

} // namespace

RequestHead readRequestHead(std::string_view method, std::string_view version, std::string_view target,
                            const std::vector<HeaderLine>& lines) {
    RequestHead head;
    if (!isToken(method)) {
        head.refusal = "Bad Request: the request line does not begin with a method";
        return head;
    }
    std::vector<std::string_view> hostLines;
    for (const auto& [name, value] : lines)
        if (SameText(name, "Host"))
            hostLines.push_back(value);
    if (hostLines.size() > 1) {
        head.refusal = "Bad Request: more than one Host line";
        return head;
    }
    if (hostLines.empty() && foldedHost(lines)) {
        head.refusal = "Bad Request: the Host line is folded onto the next line, which HTTP/1.1 does not accept";
        return head;
    }
    if (hostRequired(version) && (hostLines.empty() || hostLines.front().empty())) {
        head.refusal = hostLines.empty() ? "Bad Request: an HTTP/1.1 request names its host in a Host line"
                                         : "Bad Request: the Host line is empty";
        return head;
    }
    const std::string_view scheme = schemeOf(target);
    if (scheme.empty()) {
        head.document = target;
        return head;
    }
    if (!SameText(scheme, "http") && !SameText(scheme, "https")) {
        head.refusal = "Bad Request: the target is not an http address";
        return head;
    }
    const std::string_view rest = target.substr(scheme.size() + 3);
    const std::size_t pathStart = rest.find('/');
    const std::string_view authority = rest.substr(0, pathStart);
    // An address without a host cannot be served; one with a user's name in it is refused, as
    // HTTP asks of its recipients.
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        head.refusal = "Bad Request: the target's address has no host, or a user's name";
        return head;
    }
    head.authority = authority;
    head.document = pathStart == std::string_view::npos ? std::string("/") : std::string(rest.substr(pathStart));
    return head;
}

} // namespace idnet
