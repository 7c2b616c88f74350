#pragma once
// What the tests of the HTTP server share: a server on a loopback port whose handler answers by
// the path, curl to ask it, and the ways a test changes its limits.

#include "platform/net/IdHTTPServer.h"

#include "LoopbackPeer.h"
#include "platform/rtl/Clock.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

using namespace nettest;

// Runs the curl command line and returns what it printed.
inline std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char chunk[4096];
    while (std::size_t count = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, count);
    ::pclose(pipe);
    return output;
}

// Status line and headers of a curl -i answer, without the body.
inline std::string headersOf(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n")); }
inline std::string bodyOf(const std::string& answer) {
    std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// A body of 80,000 bytes, each told apart from its neighbours, so that a byte lost or repeated
// shows.
inline std::string patternBody() {
    std::string body(80000, ' ');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return body;
}

struct HttpServer : ::testing::Test {
    void SetUp() override {
        TIdSocketHandle* binding = server.Bindings.Add();
        binding->IP = "127.0.0.1";
        // Port 0 at both places: a port the system picks.
        binding->Port = 0;
        server.DefaultPort = 0;
        server.KeepAlive = true;
        server.OnCommandGet = [this](TIdContext* context, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                documents.push_back(request->Document);
                hosts.push_back(request->RawHeaders.Values("Host"));
                onOwnThread = onOwnThread && std::this_thread::get_id() != mainThread;
                peerIP = context ? context->Binding()->PeerIP : "";
            }
            if (request->Document == "/doc") {
                auto* stream = new TMemoryStream;
                response->SetContentStream(stream);
                std::string text = "<kml>" + request->Host() + "</kml>";
                stream->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
                response->ContentType = "application/vnd.google-earth.kml+xml";
                response->CharSet = "utf-8";
                response->WriteContent();
            } else if (request->Document == "/bin") {
                auto* stream = new TMemoryStream;
                response->SetContentStream(stream);
                stream->WriteBuffer("PK\0\1zip", 7);
                response->ContentLength = 7;
                response->ContentType = "application/vnd.google-earth.kmz";
                response->CharSet = "binary";
                response->WriteContent();
            } else if (request->Document == "/shared") {
                // One body for every answer, held by the answers until they have gone.
                std::shared_ptr<const std::string> body;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    body = sharedBody.lock();
                    if (!body) {
                        body = std::make_shared<const std::string>(std::string(300000, 'k') + "end");
                        sharedBody = body;
                    }
                }
                response->SetSharedContent(body, body->data(), body->size());
                response->ContentType = "application/vnd.google-earth.kml+xml";
                response->WriteContent();
            } else if (request->Document == "/large") {
                // 16 MB: more than the system's buffers on both ends hold.
                auto body = std::make_shared<std::string>(16 << 20, 'l');
                body->replace(body->size() - 3, 3, "end");
                response->SetSharedContent(body, body->data(), body->size());
                response->WriteContent();
            } else if (request->Document == "/pattern") {
                auto body = std::make_shared<std::string>(patternBody());
                response->SetSharedContent(body, body->data(), body->size());
                response->WriteContent();
            } else if (request->Document == "/fail") {
                throw Exception("handler failed");
            }
            // Any other path: left unfilled.
        };
        server.SetActive(true);
        base = "http://127.0.0.1:" + std::to_string(server.Bindings[0]->Port);
    }

    std::string base;
    std::mutex mutex;
    std::vector<std::string> documents;
    std::vector<std::string> hosts;
    std::string peerIP;
    std::weak_ptr<const std::string> sharedBody;
    bool onOwnThread = true;
    std::thread::id mainThread = std::this_thread::get_id();
    // Last, so that it stops before the records its handler writes go.
    TIdHTTPServer server;
};


// Applies limits that take effect at activation.
inline void restartWith(TIdHTTPServer& server, const std::function<void(TIdHTTPServer&)>& change) {
    server.SetActive(false);
    change(server);
    server.SetActive(true);
}

// Waits (bounded by the socket's receive time-out) for the server to close `fd`; true when it did.
inline bool closedByServer(int fd) {
    timeval limit{testing_support::mustHappenWithin.count(), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    return ::recv(fd, &byte, 1, 0) == 0;
}

// What arrives on `fd` until `text` has come or the connection ends.
inline std::string receiveUntil(int fd, const std::string& text) {
    std::string received;
    char chunk[4096];
    while (received.find(text) == std::string::npos) {
        const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        received.append(chunk, static_cast<std::size_t>(count));
    }
    return received;
}

// Bytes that arrived on `fd` and wait unread.
// Whether the server has ended the connection: the client's system tells it closed or half
// closed by the other end (a never-reading client's unread answer hides an end from poll).
inline bool endedByServer(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return true;
    return info.tcpi_state != TCP_ESTABLISHED;
}

inline int unread(int fd) {
    int count = 0;
    ::ioctl(fd, FIONREAD, &count);
    return count;
}

// Waits, looking every 20 ms, until `reached` holds or `mustHappenWithin` has passed.
template <typename Condition>
void waitUntil(Condition reached) {
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!reached() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace httptest
