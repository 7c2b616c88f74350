// The HTTP output: the document at "/" and "/getkml.html", the vessel icons at "/<number>.png".

#include "core/main.h"

#include "platform/rtl/SysUtils.h"

#include <charconv>

namespace {

constexpr TIdPort httpDefaultPort = 7080;
constexpr int httpListenQueue = 250;
constexpr int httpMaxConnections = 500;

// A whole decimal integer (an optional minus sign and digits, nothing else).
bool parseIconNumber(const std::string& text, int& number) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end && !text.empty();
}

} // namespace

std::unique_ptr<TIdHTTPServer> TfrmMain::createHttpServer() {
    auto server = std::make_unique<TIdHTTPServer>();
    server->SetName("httpServer");
    server->DefaultPort = httpDefaultPort;
    server->ListenQueue = httpListenQueue;
    server->MaxConnections = httpMaxConnections;
    server->OnCommandGet = [this](TIdContext* context, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
        httpServerCommandGet(context, request, response);
    };
    return server;
}

void TfrmMain::startHttpOutput() {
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
        httpServer->SetActive(true);
    }
}

void TfrmMain::stopHttpOutput() {
    // The icons stay drawn for the next Start.
    httpServer->SetActive(false);
}

void TfrmMain::httpServerCommandGet(TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
    // The host goes into the document's icon addresses: a quote or bracket of a client's Host
    // line must not break the XML.
    const std::string host = xmlEscape(request->RawHeaders.Values("Host"));
    const String path = request->Document;
    auto* content = new TMemoryStream;
    response->FreeContentStream = true;
    response->SetContentStream(content);

    const std::size_t dot = path.rfind('.');
    const String extension = dot == String::npos ? String() : path.substr(dot + 1);

    try {
        if (path == "/" || LowerCase(path) == "/getkml.html") {
            bool packed = false;
            {
                TKmlBuilderLock builder(kmlBuilderMutex);
                packed = buildKml(false, host);
                content->WriteBuffer(kmlStream.str().data(), static_cast<std::int64_t>(kmlStream.size()));
            }
            // The type follows what was built: after a failed packing the KML text goes out as such.
            if (packed) {
                response->ContentLength = content->Size();
                response->ContentType = kmzContentType;
                response->CharSet = "binary";
            } else {
                response->ContentType = kmlContentType;
                response->CharSet = "utf-8";
            }
            response->WriteContent();
        } else if (extension == "png") {
            int number = 0;
            if (!parseIconNumber(path.substr(1, path.size() - 1 - 4), number))
                return;
            const int slot = number / 10;
            const int colourClass = number % 10;
            if (number < 0 || slot >= iconSlotCount || colourClass >= iconClassCount)
                return;
            const std::string_view png = iconCache.icon(colourClass, slot);
            response->ContentLength = static_cast<std::int64_t>(png.size());
            response->ContentType = "image/png";
            response->CharSet = "binary";
            content->WriteBuffer(png.data(), static_cast<std::int64_t>(png.size()));
        }
    } catch (const std::exception&) {
        // The client gets what the response holds so far, as the server's default answer; there
        // is no one here to tell.
        return;
    }
}
