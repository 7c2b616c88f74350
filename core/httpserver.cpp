// The HTTP output: the document at "/" and "/getkml.html", the vessel icons at "/<number>.png".

#include "core/main.h"

#include "core/documentsharing.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace {

constexpr TIdPort httpDefaultPort = 7080;
constexpr int httpListenQueue = 250;
// A connection costs the server a descriptor and no thread while it is idle, and one whose client
// takes nothing of its answer about 30 kB of the station's memory (the half of the engine's 32 kB
// for the connection that it clears, a few kB of records, and an 8 kB block when it asked under a
// host the document keeps no head for; bench_serve memory, each client under a host of its own):
// 2,000 of them, and the 125 taken beyond the limit while room is made, stay within 64 MB, what a
// small board can spare beside the documents. Past them a newcomer gets room by the server closing
// an idle connection, a slow head or a stalled answer of the client holding most, so that no crowd
// keeps a viewer out.
constexpr int httpMaxConnections = 2000;
// One client address cannot take the connections of every other viewer, and connections left
// idle are closed; a viewer opens a few connections and reconnects when it needs to.
constexpr int httpConnectionsPerAddress = 16;
// A request head comes in one piece from any client; one that takes longer than this is held
// open a byte at a time, and is closed.
constexpr int httpRequestHeadSeconds = 15;
// A connection with no request under way is closed after this long.
constexpr int httpIdleSeconds = 120;
// An answer whose client takes nothing of it is closed after the document cache's stall limit: a
// client reading slowly takes its answer in bursts, and between two of them (over two minutes at a
// kilobyte a second with the system's default receive buffer) its connection shows no traffic.
const int httpAnswerSeconds = static_cast<int>(TDocumentSharingLimits{}.stallLimit / 1000);
// How long Stop waits for answers still owed (a build under way) before it refuses them.
constexpr int httpStopGraceMilliseconds = 2000;

bool isHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A port after a Host's colon: 1 to 5 digits, at most 65535.
bool isPortText(std::string_view text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsAsciiDigit))
        return false;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value <= 65535;
}

// A host name (dot-separated labels of letters, digits, hyphens and underscores, each 1 to 63
// characters, not beginning or ending with a hyphen, optionally one final dot) or a dotted IPv4
// address, which has the same form.
bool isHostName(std::string_view name) {
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    if (name.empty() || name.size() > 253)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        const std::string_view label = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (const char c : label)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
                return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

// Whether a request's Host line is a host with an optional port: a host name, an IPv4 address
// or a bracketed IPv6 address, then optionally ":" and a port. The host goes into the document
// once per icon, so anything else is refused before a document is built. No Host line (an old
// client) gives the empty text, which passes.
bool isHostWithOptionalPort(std::string_view host) {
    if (host.empty())
        return true;
    std::string_view name = host;
    std::string_view port;
    if (host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close < 3)
            return false;
        const std::string_view address = host.substr(1, close - 1);
        if (address.size() > 45 || !std::all_of(address.begin(), address.end(), [](char c) {
                return isHexDigit(c) || c == ':' || c == '.';
            }))
            return false;
        const std::string_view rest = host.substr(close + 1);
        if (rest.empty())
            return true;
        return rest.front() == ':' && isPortText(rest.substr(1));
    }
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        if (!isPortText(port))
            return false;
    }
    return isHostName(name);
}

// Answers `status` with a short text saying why, in place of anything the response held.
void fillFailure(TIdHTTPResponseInfo& response, int status, const char* text) {
    response.SetContentStream(nullptr);
    response.ResponseNo = status;
    response.ContentType = "text/plain";
    response.CharSet = "utf-8";
    response.ContentLength = -1;
    response.ContentText = text;
}

void fillNotFound(TIdHTTPResponseInfo& response) {
    fillFailure(response, 404, "Not Found: the station serves its document at / and /getkml.html, and its icons");
}

// A whole decimal integer (an optional minus sign and digits, nothing else).
bool parseIconNumber(const std::string& text, int& number) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end && !text.empty();
}

// The answer of a document request: the document for the request's host, sent from where its
// pieces lie, with the type of what was built (after a failed packing the KML text goes out as
// such). The answer holds its document in `cache`, on the account of `client` (its address),
// until it has gone.
void fillDocumentAnswer(TIdHTTPResponseInfo& response, TKmlDocumentCache& cache,
                        std::shared_ptr<const TKmlDocument> document, const std::string& host,
                        const std::string& client) {
    const bool packed = document->packed;
    TKmlAnswerBody body = TKmlDocument::answerFor(document, host);
    const TIdHTTPConnectionRef connection = response.Connection();
    const std::size_t size = body.size();
    std::shared_ptr<const void> hold =
        cache.hold(std::move(document), {[connection] { return connection.BytesTaken(); },
                                         [connection] { connection.Close(); }, client, size});
    using Owners = std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>;
    response.SetSharedContent(std::make_shared<Owners>(std::move(body.owner), std::move(hold)), std::move(body.pieces));
    if (packed) {
        response.ContentLength = static_cast<std::int64_t>(size);
        response.ContentType = kmzContentType;
        response.CharSet = "binary";
    } else {
        response.ContentType = kmlContentType;
        response.CharSet = "utf-8";
    }
    response.WriteContent();
}

// A document request that gets no document: 503 with the seconds after which to ask again.
void fillRefusal(TIdHTTPResponseInfo& response, const TKmlDocumentCache::Outcome& outcome) {
    response.SetContentStream(nullptr);
    response.ResponseNo = 503;
    response.ContentType = "text/plain";
    response.CharSet = "utf-8";
    response.ContentText = "Service Unavailable: the document could not be built";
    response.CustomHeaders.SetValue("Retry-After", std::to_string(std::max(outcome.retryAfter, 1u)));
    response.WriteContent();
}

} // namespace

std::unique_ptr<TIdHTTPServer> TfrmMain::createHttpServer() {
    auto server = std::make_unique<TIdHTTPServer>();
    server->SetName("httpServer");
    server->DefaultPort = httpDefaultPort;
    server->ListenQueue = httpListenQueue;
    server->MaxConnections = httpMaxConnections;
    server->MaxConnectionsPerAddress = httpConnectionsPerAddress;
    server->ConnectionTimeout = httpIdleSeconds;
    server->AnswerTimeout = httpAnswerSeconds;
    server->RequestHeadTimeout = httpRequestHeadSeconds;
    server->TerminateWaitTime = httpStopGraceMilliseconds;
    // The station serves documents and icons: a request has nothing to send along.
    server->MaxRequestBodySize = 0;
    server->OnCommandGet = [this](TIdContext* context, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
        httpServerCommandGet(context, request, response);
    };
    // Every other method meets the same handler, which refuses it with 405.
    server->OnCommandOther = server->OnCommandGet;
    return server;
}

String TfrmMain::startHttpOutput() {
    if (!iconsDrawn && httpEnabled) {
        iconCache.drawAllIcons();
        iconsDrawn = true;
    }
    if (!httpServer->Active() && httpEnabled) {
        httpServer->Bindings.Clear();
        TIdSocketHandle* binding = httpServer->Bindings.Add();
        binding->IP = httpOnlyLocalhost ? "127.0.0.1" : httpAddress;
        binding->Port = httpPort;
        httpServer->KeepAlive = true;
        httpStopping = false;
        // The station's input and forwarding do not depend on the HTTP output: a port that
        // another program holds is told, and the station runs on without HTTP.
        try {
            httpServer->SetActive(true);
        } catch (const EIdCouldNotBindSocket& error) {
            if (error.AddressInUse)
                return "HTTP port " + std::to_string(httpPort) + " in use";
            const bool ipv6 = binding->IP.find(':') != String::npos && binding->IP.front() != '[';
            return "HTTP server not started on " + (ipv6 ? "[" + binding->IP + "]" : binding->IP) + ":" +
                   std::to_string(httpPort) + ": " +
                   StringReplace(error.Message(), "\r\n", " ", {rfReplaceAll});
        } catch (const EIdException& error) {
            return "HTTP server not started: " + StringReplace(error.Message(), "\r\n", " ", {rfReplaceAll});
        }
    }
    return "";
}

void TfrmMain::stopHttpOutput() {
    // A build that still waits for the builder (held by an export's upload) would not end within
    // the server's grace: it gives up, and its requests are refused.
    httpStopping = true;
    // The icons stay drawn for the next Start.
    httpServer->SetActive(false);
}

void TfrmMain::httpServerCommandGet(TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
    // The station only hands out what it has: any other method is refused, saying which it takes.
    if (request->Command != "GET" && request->Command != "HEAD") {
        fillFailure(*response, 405, "Method Not Allowed: the station answers GET and HEAD");
        response->CustomHeaders.SetValue("Allow", "GET, HEAD");
        return;
    }
    // The Host line's value, or the authority of a target in absolute form, which takes its place.
    const std::string rawHost = request->Host();
    if (!isHostWithOptionalPort(rawHost)) {
        response->ResponseNo = 400;
        response->ContentType = "text/plain";
        response->ContentText = "Bad Request: the Host line is not a host name with an optional port";
        return;
    }
    // The host goes into the document's icon addresses, escaped as any text of the document is.
    const std::string host = xmlEscape(rawHost);
    const String path = request->Document;
    auto* content = new TMemoryStream;
    response->FreeContentStream = true;
    response->SetContentStream(content);

    const std::size_t dot = path.rfind('.');
    const String extension = dot == String::npos ? String() : path.substr(dot + 1);

    try {
        if (path == "/" || LowerCase(path) == "/getkml.html") {
            // A HEAD request is answered from the kept document, current or not, without a
            // build: its headers are those that document goes out with for the request's host.
            if (request->Command == "HEAD") {
                if (std::shared_ptr<const TKmlDocument> kept = kmlDocuments.last()) {
                    fillDocumentAnswer(*response, kmlDocuments, std::move(kept), host, request->RemoteIP);
                    return;
                }
            }
            // One document for every request it is current for, whatever its host, sent from
            // where it lies. A request that has to wait for a build leaves its answer for later
            // and holds no thread.
            const TIdHTTPLaterAnswer later = response->AnswerLater();
            requestServedDocument(request->RemoteIP, [this, later, host, client = request->RemoteIP](
                                                         TKmlDocumentCache::Outcome outcome) {
                try {
                    if (outcome.document)
                        fillDocumentAnswer(later.Response(), kmlDocuments, std::move(outcome.document), host,
                                           client);
                    else
                        fillRefusal(later.Response(), outcome);
                } catch (const std::exception&) {
                    // No memory for this host's answer: refused as a failed build is.
                    fillRefusal(later.Response(), {nullptr, TKmlDocumentCache::Refusal::buildFailed,
                                                   TKmlDocumentCache::retryAfterFailure});
                }
                later.Send();
            });
        } else if (extension == "png") {
            int number = 0;
            if (!parseIconNumber(path.substr(1, path.size() - 1 - 4), number))
                return fillNotFound(*response);
            const int slot = number / 10;
            const int colourClass = number % 10;
            if (number < 0 || slot >= iconSlotCount || colourClass >= iconClassCount)
                return fillNotFound(*response);
            const std::string_view png = iconCache.icon(colourClass, slot);
            response->ContentLength = static_cast<std::int64_t>(png.size());
            response->ContentType = "image/png";
            response->CharSet = "binary";
            content->WriteBuffer(png.data(), static_cast<std::int64_t>(png.size()));
        } else {
            fillNotFound(*response);
        }
    } catch (const std::exception&) {
        // The client gets what the response holds so far, as the server's default answer; there
        // is no one here to tell.
        return;
    }
}
