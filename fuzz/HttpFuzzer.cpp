// A request to the station's HTTP output: the input is the head of an HTTP request (request
// line, header lines). It reaches the handler as the HTTP server hands it over: the path without
// its query, its %-escapes decoded and cut at a NUL, the header values as sent; a head whose
// request line does not begin with a method, or that breaks HTTP's rules on the host, is refused
// before (IdHTTPRequestHead.h), and a target in absolute form
// comes as its path and authority. A station that knows a few vessels answers it, with the
// document as KML for an input of even length and as KMZ for one of odd length (one document per
// input keeps the runs fast); a KML document must be well-formed XML.

#include "fuzz/InputReader.h"
#include "fuzz/StationSupport.h"
#include "fuzz/XmlCheck.h"
#include "platform/net/IdHTTPRequestHead.h"
#include "platform/rtl/SysUtils.h"
#include "tests/core/aisparser/AisSentenceWriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

std::string positionReport(std::uint32_t mmsi, std::int32_t latitude, std::int32_t longitude, int heading) {
    aistest::MessageBits m;
    m.put(1, 6).put(0, 2).put(mmsi, 30).put(0, 4).put(0x80, 8).put(123, 10).put(1, 1);
    m.put(static_cast<std::uint32_t>(longitude) & 0xFFFFFFF, 28).put(static_cast<std::uint32_t>(latitude) & 0x7FFFFFF, 27);
    m.put(900, 12).put(static_cast<std::uint32_t>(heading), 9).put(30, 6);
    return aistest::toSentence(m.bits());
}

// Static data whose name, call sign and destination hold the characters that the document
// escapes.
std::string staticVoyage(std::uint32_t mmsi, const std::string& name, int shipType) {
    aistest::MessageBits m;
    m.put(5, 6).put(0, 2).put(mmsi, 30).put(0, 2).put(9123456, 30).putText("<C&>", 7).putText(name, 20);
    m.put(static_cast<std::uint64_t>(shipType), 8).put(100, 9).put(20, 9).put(5, 6).put(5, 6).put(1, 4).put(0, 20);
    m.put(80, 8).putText("\"QUAY\' & <1>", 20).put(0, 1).put(0, 1);
    return aistest::toSentence(m.bits());
}

std::vector<std::string> knownVessels() {
    return {positionReport(244123456, 33000000, 600000, 90),  staticVoyage(244123456, "A&B <SHIP> \"'", 70),
            positionReport(211000001, -3000000, -600000, 511), staticVoyage(211000001, "TUG", 52),
            positionReport(538000002, 54000000, 108000000, 0)};
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path as the engine gives it: before "?", %XX decoded, ending at the first NUL.
std::string documentOf(std::string_view url) {
    url = url.substr(0, url.find('?'));
    std::string document;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
            document += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
        } else {
            document += url[i];
        }
    }
    return document.substr(0, document.find('\0'));
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The request as the server hands it to the handler; false when the server refuses it itself.
bool requestOf(std::string_view head, TIdHTTPRequestInfo& request) {
    std::size_t lineEnd = head.find('\n');
    const std::string_view requestLine = trimmed(head.substr(0, lineEnd));
    const std::size_t firstSpace = requestLine.find(' ');
    request.Command = "GET";
    std::string_view url = requestLine;
    if (firstSpace != std::string_view::npos) {
        request.Command = std::string(requestLine.substr(0, firstSpace));
        url = requestLine.substr(firstSpace + 1);
        const std::size_t secondSpace = url.find(' ');
        if (secondSpace != std::string_view::npos) {
            request.Version = std::string(url.substr(secondSpace + 1));
            url = url.substr(0, secondSpace);
        }
    }
    request.Document = documentOf(url);
    while (lineEnd != std::string_view::npos) {
        const std::size_t start = lineEnd + 1;
        lineEnd = head.find('\n', start);
        const std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? lineEnd : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name(trimmed(line.substr(0, colon)));
        // Header text reaches the handler as C strings.
        std::string value(trimmed(line.substr(colon + 1)));
        request.RawHeaders.Add(name.substr(0, name.find('\0')), value.substr(0, value.find('\0')));
    }
    std::vector<idnet::HeaderLine> lines;
    for (int i = 0; i < request.RawHeaders.Count(); ++i)
        lines.emplace_back(request.RawHeaders.Names(i), request.RawHeaders.ValueFromIndex(i));
    idnet::RequestHead read = idnet::readRequestHead(request.Command, request.Version, request.Document, lines);
    if (!read.refusal.empty())
        return false;
    request.Document = std::move(read.document);
    request.Authority = std::move(read.authority);
    return true;
}

void answer(TIdHTTPRequestInfo& request) {
    TIdHTTPResponseInfo response;
    fuzz::station().window().httpServerCommandGet(nullptr, &request, &response);
    const std::string body = response.Body();
    static_cast<void>(response.ContentTypeHeader());
    if (response.ContentType != kmlContentType)
        return;
    if (const std::string problem = fuzz::xmlProblem(body); !problem.empty())
        fuzz::fault("The document is not well-formed: " + problem);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TfrmMain& window = fuzz::openStation().window();
    window.iconCache.drawAllIcons();
    window.iconsDrawn = true;
    window.vesselNames = true;
    for (const std::string& line : knownVessels())
        window.dispatchLine(line);
    fuzz::closeStationAtExitAfter("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TIdHTTPRequestInfo request;
    if (!requestOf(std::string_view(reinterpret_cast<const char*>(data), size), request))
        return 0;
    TfrmMain& window = fuzz::station().window();
    window.useKmz = size % 2 == 1;
    answer(request);
    fuzz::forgetShownMessages();
    return 0;
}
