#pragma once
// What an HTTP server makes of a request's head before any handler sees it: whether its request
// line begins with a method (a token: anything else is no HTTP), whether its Host lines are
// acceptable, and what its target names. HTTP/1.1 asks for exactly one Host line, not
// empty (HTTP/1.0 clients may send none); more than one is refused in any version, and so is one
// folded onto a further line, which HTTP/1.1 no longer accepts. A target in
// absolute form ("http://host:port/path", as clients speaking to a proxy send it, and which a
// server must accept) names its path, and its authority stands for the host in the place of the
// Host line.
//
// Thread safety: a plain function of its arguments.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace idnet {

struct RequestHead {
    // Empty when the request may be served; else why it is refused with 400 Bad Request.
    std::string refusal;
    // The path the handler sees: an absolute-form target's path ("/" when it has none), else the
    // target as it came.
    std::string document;
    // The authority of an absolute-form target, which takes the Host line's place; "" for any
    // other target.
    std::string authority;
};

// A header line as the engine hands it over: its name and its value.
using HeaderLine = std::pair<std::string_view, std::string_view>;

// `method` and `version` as the request line gives them ("GET", "HTTP/1.1"), `target` its decoded
// path without the query, `lines` the head's header lines in their order.
RequestHead readRequestHead(std::string_view method, std::string_view version, std::string_view target,
                            const std::vector<HeaderLine>& lines);

} // namespace idnet
