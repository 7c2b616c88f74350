#include "platform/net/IdHTTPServer.h"

#include "LoopbackPeer.h"
#include "platform/rtl/Clock.h"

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

using namespace nettest;

namespace {

// Runs the curl command line and returns what it printed.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char chunk[4096];
    while (std::size_t count = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, count);
    ::pclose(pipe);
    return output;
}

// Status line and headers of a curl -i answer, without the body.
std::string headersOf(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n")); }
std::string bodyOf(const std::string& answer) {
    std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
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

} // namespace

TEST_F(HttpServer, HandlerSeesDocumentAndHostAndItsAnswerIsSent) {
    std::string answer = run("curl -s -i -H 'Host: station.example:7080' '" + base + "/doc?x=1'");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(headersOf(answer).find("Content-Type: application/vnd.google-earth.kml+xml; charset=utf-8"),
              std::string::npos) << answer;
    EXPECT_EQ(bodyOf(answer), "<kml>station.example:7080</kml>");
    EXPECT_NE(headersOf(answer).find("Content-Length: 31"), std::string::npos) << answer;
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(documents, std::vector<std::string>{"/doc"});
    EXPECT_EQ(hosts, std::vector<std::string>{"station.example:7080"});
    EXPECT_EQ(peerIP, "127.0.0.1");
    EXPECT_TRUE(onOwnThread);
}

TEST_F(HttpServer, BinaryAnswerKeepsItsBytesTypeAndLength) {
    std::string answer = run("curl -s -i '" + base + "/bin'");
    EXPECT_NE(headersOf(answer).find("Content-Type: application/vnd.google-earth.kmz; charset=binary"),
              std::string::npos) << answer;
    EXPECT_NE(headersOf(answer).find("Content-Length: 7"), std::string::npos) << answer;
    EXPECT_EQ(bodyOf(answer), std::string("PK\0\1zip", 7));
}

TEST_F(HttpServer, SharedBodyIsSentWholeAndLetGoOnceSent) {
    const std::string answer = run("curl -s -i '" + base + "/shared'");
    EXPECT_NE(headersOf(answer).find("Content-Length: 300003"), std::string::npos) << headersOf(answer);
    EXPECT_EQ(bodyOf(answer), std::string(300000, 'k') + "end");
    // The server's share goes when the answer has been sent.
    const auto released = [this] {
        std::lock_guard<std::mutex> lock(mutex);
        return sharedBody.expired();
    };
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!released() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(released());
}

TEST_F(HttpServer, UnfilledAnswerIsStatus200WithAnEmptyBody) {
    std::string answer = run("curl -s -i '" + base + "/getkml.htm'");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(headersOf(answer).find("Content-Length: 0"), std::string::npos) << answer;
    EXPECT_EQ(bodyOf(answer), "");
}

TEST_F(HttpServer, FailingHandlerAnswersServerError) {
    std::string answer = run("curl -s -i '" + base + "/fail'");
    EXPECT_EQ(answer.rfind("HTTP/1.1 500", 0), 0u) << answer;
    EXPECT_EQ(bodyOf(answer), "handler failed");
}

TEST_F(HttpServer, TwoRequestsTravelOnOneKeptAliveConnection) {
    int peer = rawConnect(server.Bindings[0]->Port);
    ASSERT_GE(peer, 0);
    sendText(peer, "GET /doc HTTP/1.1\r\nHost: a\r\n\r\n");
    std::string first;
    char chunk[4096];
    while (first.find("</kml>") == std::string::npos) {
        ssize_t count = ::recv(peer, chunk, sizeof chunk, 0);
        ASSERT_GT(count, 0) << first;
        first.append(chunk, static_cast<std::size_t>(count));
    }
    sendText(peer, "GET /doc HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n");
    std::string second = receiveAll(peer);
    ::close(peer);
    EXPECT_NE(first.find("<kml>a</kml>"), std::string::npos) << first;
    EXPECT_NE(second.find("<kml>b</kml>"), std::string::npos) << second;
}

// RFC 9112, section 3.2: an HTTP/1.1 request without a Host line, with an empty one, or any
// request with more than one, is answered 400 and reaches no handler; HTTP/1.0 may send none.
// Section 3.2.2: a target in absolute form is served as its path, and its authority is the host,
// whatever the Host line says.
TEST_F(HttpServer, HostLinesAndTargetFormsFollowHttp11) {
    struct Case {
        const char* head; // without the blank line that ends it
        int status;
        const char* body; // the answer to /doc names the host the handler saw
        const char* document; // what the handler saw as the path; null: no handler ran
    };
    const Case cases[] = {
        {"GET /doc HTTP/1.1\r\nHost: a.example", 200, "<kml>a.example</kml>", "/doc"},
        {"GET /doc HTTP/1.1", 400, nullptr, nullptr},
        {"GET /doc HTTP/1.1\r\nHost:", 400, nullptr, nullptr},
        {"GET /doc HTTP/1.1\r\nHost: \t ", 400, nullptr, nullptr},
        {"GET /doc HTTP/1.1\r\nHost: a\r\nHost: a", 400, nullptr, nullptr},
        {"GET /doc HTTP/1.1\r\nHost: a\r\nhOST: b", 400, nullptr, nullptr},
        {"DELETE /doc HTTP/1.1", 400, nullptr, nullptr},
        {"POST /doc HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 400, nullptr, nullptr},
        {"GET /doc HTTP/1.0", 200, "<kml></kml>", "/doc"},
        {"GET /doc HTTP/1.0\r\nHost: a\r\nHost: b", 400, nullptr, nullptr},
        {"GET http://b.example:81/doc HTTP/1.1\r\nHost: b.example:81", 200, "<kml>b.example:81</kml>", "/doc"},
        {"GET http://b.example:81/doc?x=1 HTTP/1.1\r\nHost: other", 200, "<kml>b.example:81</kml>", "/doc"},
        {"GET HTTPS://[::1]:8443/doc HTTP/1.1\r\nHost: x", 200, "<kml>[::1]:8443</kml>", "/doc"},
        {"GET http://c.example HTTP/1.1\r\nHost: c.example", 200, "", "/"},
        {"GET http://c.example/doc HTTP/1.0", 200, "<kml>c.example</kml>", "/doc"},
        {"GET http://c.example/doc HTTP/1.1", 400, nullptr, nullptr},
        {"GET http:///doc HTTP/1.1\r\nHost: x", 400, nullptr, nullptr},
        {"GET http://user@c.example/doc HTTP/1.1\r\nHost: c.example", 400, nullptr, nullptr},
        {"GET ftp://c.example/doc HTTP/1.1\r\nHost: c.example", 400, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            documents.clear();
        }
        // The answer ends the connection, so that it is read whole.
        std::string request = c.head;
        const std::size_t lineEnd = request.find("\r\n");
        request.insert(lineEnd == std::string::npos ? request.size() : lineEnd, "\r\nConnection: close");
        if (request.find("\r\n\r\n") == std::string::npos) request += "\r\n\r\n";
        const int peer = rawConnect(server.Bindings[0]->Port);
        ASSERT_GE(peer, 0);
        sendText(peer, request);
        const std::string answer = receiveAll(peer);
        ::close(peer);
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.head << "\n" << answer;
        if (c.body) {
            EXPECT_EQ(bodyOf(answer), c.body) << c.head;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (c.document) {
            EXPECT_EQ(documents, std::vector<std::string>{c.document}) << c.head;
        } else {
            EXPECT_TRUE(documents.empty()) << c.head;
        }
    }
    // curl, asked to go through a proxy, sends the absolute form: served as its path, for its host.
    const std::string proxied = run("curl -s -i -x '" + base + "' 'http://viewer.example:7080/doc?x=1'");
    EXPECT_EQ(bodyOf(proxied), "<kml>viewer.example:7080</kml>") << proxied;
    // Told to send no Host line, it is refused in HTTP/1.1 and served in HTTP/1.0.
    EXPECT_EQ(run("curl -s -i -H 'Host:' '" + base + "/doc'").rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(bodyOf(run("curl -s -i -0 -H 'Host:' '" + base + "/doc'")), "<kml></kml>");
}

// The bytes the system holds at the server's end of the connection whose client end is at local
// port `clientPort` (sent and not acknowledged, and not sent yet), as `ss` tells them; -1 when it
// finds no such connection.
long serverSendQueue(std::uint16_t serverPort, std::uint16_t clientPort) {
    const std::string listed = run("ss -Htn state established '( sport = :" + std::to_string(serverPort) +
                                   " and dport = :" + std::to_string(clientPort) + " )'");
    std::istringstream fields(listed);
    long received = -1;
    long queued = -1;
    fields >> received >> queued;
    return fields ? queued : -1;
}

// A client that reads slowly takes its answer in bursts: its system acknowledges what it read only
// once its receive buffer has room again. The engine counts a connection idle from its last write,
// so that were the system to keep megabytes of the answer unsent for the client (as it grows the
// buffer of a connection by itself), the engine could not write for the many minutes in which a
// client reading a few kilobytes a second takes them, and would close the connection in the middle
// of the answer. The system keeps little unsent; the rest waits in the shared body.
TEST_F(HttpServer, LittleOfAnAnswerItsClientDoesNotTakeWaitsInTheSystem) {
    const int peer = rawConnect(server.Bindings[0]->Port);
    ASSERT_GE(peer, 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(peer, reinterpret_cast<sockaddr*>(&local), &length);
    sendText(peer, "GET /large HTTP/1.1\r\nHost: a\r\n\r\n");
    // Some is taken at once, then nothing: the answer stops where the client's buffer is full.
    std::string answer;
    char chunk[65536];
    while (answer.size() < (1u << 20)) {
        const ssize_t count = ::recv(peer, chunk, sizeof chunk, 0);
        ASSERT_GT(count, 0);
        answer.append(chunk, static_cast<std::size_t>(count));
    }
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    for (int same = 0, last = -1; same < 5 && std::chrono::steady_clock::now() < giveUp;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int unread = 0;
        ::ioctl(peer, FIONREAD, &unread);
        same = unread > 0 && unread == last ? same + 1 : 0;
        last = unread;
    }
    const long queued = serverSendQueue(server.Bindings[0]->Port, ntohs(local.sin_port));
    EXPECT_GE(queued, 0);
    EXPECT_LT(queued, 512 * 1024) << "bytes the system holds unsent";
    // Read on, the answer comes whole.
    while (answer.size() < (16u << 20) || answer.compare(answer.size() - 3, 3, "end") != 0) {
        const ssize_t count = ::recv(peer, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(peer);
    const std::size_t head = answer.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(answer.size() - head - 4, 16u << 20);
    EXPECT_EQ(answer.substr(answer.size() - 3), "end");
}

TEST_F(HttpServer, WithoutKeepAliveTheServerClosesAfterTheAnswer) {
    server.KeepAlive = false;
    int peer = rawConnect(server.Bindings[0]->Port);
    sendText(peer, "GET /doc HTTP/1.1\r\nHost: a\r\n\r\n");
    std::string answer = receiveAll(peer);  // returns only because the server closes
    ::close(peer);
    EXPECT_NE(answer.find("<kml>a</kml>"), std::string::npos) << answer;
}

TEST_F(HttpServer, StopReleasesThePortAndEveryDescriptor) {
    const std::uint16_t port = server.Bindings[0]->Port;
    server.SetActive(false);
    const int descriptors = openDescriptorCount();
    for (int cycle = 0; cycle < 10; ++cycle) {
        server.SetActive(true);
        ASSERT_EQ(server.Bindings[0]->Port, port);
        EXPECT_EQ(bodyOf(run("curl -s -i '" + base + "/doc'")), "<kml>" + base.substr(7) + "</kml>");
        server.SetActive(false);
    }
    EXPECT_EQ(rawConnect(port), -1);
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST_F(HttpServer, BindingAPortInUseRaisesTheSystemText) {
    TIdHTTPServer second;
    TIdSocketHandle* binding = second.Bindings.Add();
    binding->IP = "127.0.0.1";
    binding->Port = server.Bindings[0]->Port;
    try {
        second.SetActive(true);
        FAIL() << "bound a port in use";
    } catch (const EIdCouldNotBindSocket& error) {
        EXPECT_NE(error.Message().find("Address already in use"), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(second.Active());
}

// Applies limits that take effect at activation.
void restartWith(TIdHTTPServer& server, const std::function<void(TIdHTTPServer&)>& change) {
    server.SetActive(false);
    change(server);
    server.SetActive(true);
}

// Waits (bounded by the socket's receive time-out) for the server to close `fd`; true when it did.
bool closedByServer(int fd) {
    timeval limit{testing_support::mustHappenWithin.count(), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    return ::recv(fd, &byte, 1, 0) == 0;
}

TEST_F(HttpServer, IdleConnectionsAreClosedAfterTheTimeOut) {
    restartWith(server, [](TIdHTTPServer& s) { s.ConnectionTimeout = 1; });
    // Silent from the start.
    const int silent = rawConnect(server.Bindings[0]->Port);
    ASSERT_GE(silent, 0);
    // Silent after one answer on a kept-alive connection.
    const int answered = rawConnect(server.Bindings[0]->Port);
    sendText(answered, "GET /doc HTTP/1.1\r\nHost: a\r\n\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(closedByServer(silent));
    const std::string answer = receiveAll(answered); // ends when the server closes
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(answer.find("<kml>a</kml>"), std::string::npos) << answer;
    EXPECT_LT(waited, std::chrono::seconds(9));
    ::close(silent);
    ::close(answered);
}

// What arrives on `fd` until `text` has come or the connection ends.
std::string receiveUntil(int fd, const std::string& text) {
    std::string received;
    char chunk[4096];
    while (received.find(text) == std::string::npos) {
        const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        received.append(chunk, static_cast<std::size_t>(count));
    }
    return received;
}

TEST_F(HttpServer, ConnectionsFromOneAddressAreLimited) {
    restartWith(server, [](TIdHTTPServer& s) { s.MaxConnectionsPerAddress = 2; });
    const int first = rawConnect(server.Bindings[0]->Port);
    const int second = rawConnect(server.Bindings[0]->Port);
    // Both are served, and so counted, before the third comes: the engine's threads take new
    // connections side by side, and the limit falls on whichever is counted last.
    for (int held : {first, second}) {
        sendText(held, "GET /doc HTTP/1.1\r\nHost: a\r\n\r\n");
        EXPECT_NE(receiveUntil(held, "</kml>").find("<kml>a</kml>"), std::string::npos);
    }
    // The third from 127.0.0.1 is accepted by the system and closed by the server at once.
    const int third = rawConnect(server.Bindings[0]->Port);
    ASSERT_GE(third, 0);
    EXPECT_TRUE(closedByServer(third));
    ::close(third);
    // The two held connections still serve.
    sendText(second, "GET /doc HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n");
    EXPECT_NE(receiveAll(second).find("<kml>b</kml>"), std::string::npos);
    ::close(second);
    ::close(first);
    // Once they are gone, the address may connect again. The server's threads learn of the
    // closes in their own time, which a loaded machine can stretch; until then it refuses.
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (answer.find("<kml>") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        const int again = rawConnect(server.Bindings[0]->Port);
        sendText(again, "GET /doc HTTP/1.1\r\nHost: c\r\nConnection: close\r\n\r\n");
        answer = receiveAll(again);
        ::close(again);
        if (answer.find("<kml>") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(answer.find("<kml>c</kml>"), std::string::npos) << answer;
}

TEST_F(HttpServer, BodiesBeyondTheLimitAreRefusedBeforeTheHandler) {
    std::string posted;
    restartWith(server, [&](TIdHTTPServer& s) {
        s.MaxRequestBodySize = 10;
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
            std::lock_guard<std::mutex> lock(mutex);
            posted = request->PostData;
            response->ContentText = "taken";
        };
    });
    // Read after the answer came, which the handler's thread does not tell this thread by itself.
    auto postedNow = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return posted;
    };
    EXPECT_EQ(bodyOf(run("curl -s -i --data-binary 0123456789 '" + base + "/post'")), "taken");
    EXPECT_EQ(postedNow(), "0123456789");
    {
        std::lock_guard<std::mutex> lock(mutex);
        posted = "none";
    }
    const std::string refused = run("curl -s -i --data-binary 0123456789A '" + base + "/post'");
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused;
    EXPECT_EQ(postedNow(), "none");
    // Chunked: the length shows only as the body arrives, and the connection is cut when it
    // passes the limit.
    const std::string chunked =
        run("curl -s -i -H 'Transfer-Encoding: chunked' --data-binary 0123456789ABCDEF '" + base + "/post'");
    EXPECT_EQ(chunked.find("HTTP/1.1 200"), std::string::npos) << chunked;
    EXPECT_EQ(postedNow(), "none");
    // With no body allowed at all, a chunked request is refused before its body.
    restartWith(server, [](TIdHTTPServer& s) { s.MaxRequestBodySize = 0; });
    const std::string none =
        run("curl -s -i -H 'Transfer-Encoding: chunked' --data-binary 0 '" + base + "/post'");
    EXPECT_EQ(none.rfind("HTTP/1.1 413", 0), 0u) << none;
    EXPECT_EQ(postedNow(), "none");
}

TEST_F(HttpServer, ConnectionHalfClosedByItsClientInTheMiddleOfARequestIsClosedAtOnce) {
    // The server keeps no idle limit here: only the client's end of sending can close these.
    for (const char* sent : {"GET /doc HTT", "\r\n\r\n", "GET /doc HTTP/1.1\r\nHo"}) {
        const int fd = rawConnect(server.Bindings[0]->Port);
        ASSERT_GE(fd, 0);
        sendText(fd, sent);
        ::shutdown(fd, SHUT_WR);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(closedByServer(fd)) << sent;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << sent;
        ::close(fd);
    }
}

TEST_F(HttpServer, ClientThatEndsItsSendingAfterAWholeRequestGetsItsAnswer) {
    // The end comes with the request's last bytes; the answer still goes out, then the server closes.
    const int fd = rawConnect(server.Bindings[0]->Port);
    ASSERT_GE(fd, 0);
    sendText(fd, "GET /doc HTTP/1.1\r\nHost: whole\r\n\r\n");
    ::shutdown(fd, SHUT_WR);
    const std::string answer = receiveAll(fd); // ends when the server closes
    ::close(fd);
    EXPECT_NE(answer.find("<kml>whole</kml>"), std::string::npos) << answer;
}

namespace {

// The Threads: line of this process's status.
int statusThreads() {
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    int threads = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atoi(line + 8);
    if (status) std::fclose(status);
    return threads;
}

} // namespace

TEST_F(HttpServer, AnswersLeftForLaterHoldNoThreadAndGoFromAnyThread) {
    std::vector<TIdHTTPLaterAnswer> waiting;
    restartWith(server, [&](TIdHTTPServer& s) {
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
            if (request->Document == "/dropped") {
                // Left for later and then dropped: it goes as it stands.
                const TIdHTTPLaterAnswer later = response->AnswerLater();
                later.Response().ContentText = "as filled";
                return;
            }
            TIdHTTPLaterAnswer later = response->AnswerLater();
            later.Response().CustomHeaders.Add("X-Asked", request->Document);
            std::lock_guard<std::mutex> lock(mutex);
            waiting.push_back(std::move(later));
        };
    });
    const int threadsBefore = statusThreads();
    constexpr int requests = 40;
    std::vector<int> connections;
    for (int i = 0; i < requests; ++i) {
        connections.push_back(rawConnect(server.Bindings[0]->Port));
        ASSERT_GE(connections.back(), 0);
        sendText(connections.back(), "GET /r" + std::to_string(i) + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    }
    const auto held = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return waiting.size();
    };
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (held() < requests && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(held(), static_cast<std::size_t>(requests));
    EXPECT_LE(statusThreads(), threadsBefore) << "waiting answers took threads";

    // Sent from a thread of the program's own, in the order opposite to their arrival.
    std::thread answering([&] {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            it->Response().ContentText = "later " + it->Response().CustomHeaders.Values("X-Asked");
            it->Send();
        }
        waiting.clear();
    });
    answering.join();
    for (int i = 0; i < requests; ++i) {
        const std::string answer = receiveAll(connections[static_cast<std::size_t>(i)]);
        ::close(connections[static_cast<std::size_t>(i)]);
        EXPECT_EQ(bodyOf(answer), "later /r" + std::to_string(i)) << answer;
    }
    EXPECT_EQ(bodyOf(run("curl -s -i --max-time " + std::to_string(testing_support::mustHappenWithin.count()) + " '" + base + "/dropped'")), "as filled");
}

TEST(HttpServerStop, DeactivationOnTheMainThreadServesAHandlerThatSynchronises) {
    TIdHTTPServer server;
    server.DefaultPort = 0;
    server.Bindings.Add()->IP = "127.0.0.1";
    std::atomic<bool> entered{false};
    std::atomic<bool> stopping{false};
    bool ranOnMain = false;
    server.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo*) {
        entered = true;
        while (!stopping) std::this_thread::yield();
        TThread::Synchronize(nullptr, [&] { ranOnMain = TThread::CurrentThreadIsMain(); });
    };
    server.SetActive(true);
    std::thread client([port = server.Bindings[0]->Port] {
        run("curl -s -o /dev/null 'http://127.0.0.1:" + std::to_string(port) + "/'");
    });
    while (!entered) std::this_thread::yield();
    stopping = true;
    server.SetActive(false);
    client.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(HttpServer, BodyInPiecesIsSentInItsOrderAndLetGoOnceSent) {
    // Shared parts and parts of the answer's own, as a document composed for one host is sent;
    // more pieces than one system call takes.
    auto parts = std::make_shared<std::pair<std::string, std::string>>(std::string(100000, 's'), "HOST");
    std::weak_ptr<const void> held = parts;
    restartWith(server, [&](TIdHTTPServer& s) {
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
            std::vector<std::string_view> pieces;
            for (int i = 0; i < 1500; ++i) {
                pieces.emplace_back(parts->first.data() + i, 50);
                pieces.emplace_back(parts->second);
            }
            pieces.emplace_back("", 0);
            pieces.emplace_back(parts->first);
            response->SetSharedContent(std::move(parts), std::move(pieces));
        };
    });
    std::string expected;
    for (int i = 0; i < 1500; ++i) expected += std::string(50, 's') + "HOST";
    expected += std::string(100000, 's');
    const std::string answer = run("curl -s -i '" + base + "/'");
    EXPECT_NE(headersOf(answer).find("Content-Length: " + std::to_string(expected.size())), std::string::npos)
        << headersOf(answer);
    EXPECT_TRUE(bodyOf(answer) == expected) << bodyOf(answer).size();
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!held.expired() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(held.expired());
}

namespace {

// A client that asks for `path` and never reads: its receive buffer holds a few kilobytes, so
// that the answer stays with the server.
int neverReadingClient(std::uint16_t port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const sockaddr_in target = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    sendText(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
    return fd;
}

// Bytes that arrived on `fd` and wait unread.
int unread(int fd) {
    int count = 0;
    ::ioctl(fd, FIONREAD, &count);
    return count;
}

// Waits until the answer has stopped arriving at a client that does not read: what waits unread
// is the same on a few looks in a row.
bool stalled(int fd) {
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    int same = 0;
    for (int last = -1; std::chrono::steady_clock::now() < limit;) {
        const int now = unread(fd);
        same = now > 0 && now == last ? same + 1 : 0;
        if (same == 5) return true;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST_F(HttpServer, ConnectionOfAnAnswerUnderWayCanBeClosedFromAnotherThread) {
    auto body = std::make_shared<const std::string>(std::string(8 << 20, 'x'));
    std::weak_ptr<const std::string> held = body;
    std::promise<TIdHTTPConnectionRef> handed;
    restartWith(server, [&](TIdHTTPServer& s) {
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
            response->SetSharedContent(body, body->data(), body->size());
            handed.set_value(response->Connection());
        };
    });
    const int client = neverReadingClient(server.Bindings[0]->Port, "/big");
    ASSERT_GE(client, 0);
    const TIdHTTPConnectionRef connection = handed.get_future().get();
    body.reset();
    ASSERT_TRUE(stalled(client));
    // What the client took is known, and stays while it does not read.
    const std::int64_t taken = connection.BytesTaken();
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 8 << 20);
    EXPECT_EQ(connection.BytesTaken(), taken);
    EXPECT_FALSE(held.expired()) << "the answer is still under way";

    connection.Close();
    // The engine closes the connection and lets go of the body; the client sees its end.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while ((!held.expired() || connection.BytesTaken() != -1) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(connection.BytesTaken(), -1);
    std::string rest;
    char chunk[65536];
    ssize_t got = 0;
    while ((got = ::recv(client, chunk, sizeof chunk, 0)) > 0) rest.append(chunk, static_cast<std::size_t>(got));
    EXPECT_LT(rest.size(), std::size_t{8 << 20});
    ::close(client);
    // Closing again, or after the server has gone, does nothing.
    connection.Close();
    server.SetActive(false);
    connection.Close();
    EXPECT_EQ(connection.BytesTaken(), -1);
}

TEST(HttpServerStop, AnswersStillOwedAtTheEndOfTheWaitAreRefusedAndTheStopEnds) {
    rtl::ScopedVirtualClock clock;
    TIdHTTPServer server;
    server.DefaultPort = 0;
    server.Bindings.Add()->IP = "127.0.0.1";
    server.TerminateWaitTime = 3000;
    std::mutex mutex;
    std::vector<TIdHTTPLaterAnswer> waiting;
    server.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.push_back(response->AnswerLater());
    };
    server.SetActive(true);
    constexpr int clients = 3;
    std::vector<int> connections;
    for (int i = 0; i < clients; ++i) {
        connections.push_back(rawConnect(server.Bindings[0]->Port));
        sendText(connections.back(), "GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    }
    const auto heldNow = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return waiting.size();
    };
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (heldNow() < clients && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(heldNow(), static_cast<std::size_t>(clients));

    // The stop waits on the platform clock for the answers, which never come.
    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        server.SetActive(false);
        stopped = true;
    });
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    clock->advance(2999);
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    EXPECT_FALSE(stopped);
    clock->advance(1);
    stopping.join();
    for (const int fd : connections) {
        const std::string answer = receiveAll(fd);
        ::close(fd);
        EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
        EXPECT_NE(headersOf(answer).find("Retry-After: "), std::string::npos) << answer;
    }
    // Answering them now goes nowhere.
    std::lock_guard<std::mutex> lock(mutex);
    for (const TIdHTTPLaterAnswer& later : waiting) {
        later.Response().ContentText = "too late";
        later.Send();
    }
}

namespace {

// One answer read off a raw connection.
struct RawAnswer {
    int status = 0;
    std::string body;
};

// The whole answers in what a connection received, in their order, each body as long as its
// Content-Length says; an answer cut short ends the list.
std::vector<RawAnswer> answersIn(const std::string& received) {
    std::vector<RawAnswer> answers;
    std::size_t at = 0;
    while (received.compare(at, 9, "HTTP/1.1 ") == 0) {
        const std::size_t headEnd = received.find("\r\n\r\n", at);
        if (headEnd == std::string::npos) break;
        const std::string head = received.substr(at, headEnd - at);
        const std::size_t length = head.find("\r\nContent-Length: ");
        const std::size_t size = length == std::string::npos ? 0 : std::stoul(head.substr(length + 18));
        if (headEnd + 4 + size > received.size()) break;
        answers.push_back({std::atoi(head.c_str() + 9), received.substr(headEnd + 4, size)});
        at = headEnd + 4 + size;
    }
    return answers;
}

// A body in pieces as a document composed for one host is sent: runs of a shared text with the
// host between them, far more pieces than one system call takes. Each answer holds its own
// owner of the bytes, counted as it is made and as it goes.
class PiecedBodies {
public:
    void fill(TIdHTTPResponseInfo& response) {
        auto owner = std::shared_ptr<Counted>(new Counted{*this});
        made_.fetch_add(1);
        std::vector<std::string_view> pieces;
        for (int i = 0; i < runs; ++i) {
            pieces.emplace_back(owner->shared.data() + i, 50);
            pieces.emplace_back(owner->host);
        }
        pieces.emplace_back(owner->shared);
        response.SetSharedContent(std::move(owner), std::move(pieces));
        response.ContentType = "text/plain";
    }
    // Written out by hand: the runs, then the shared text whole.
    static std::string expected() {
        std::string body;
        for (int i = 0; i < runs; ++i) body += std::string(50, 's') + "HOST";
        return body + std::string(sharedSize, 's');
    }
    int made() const { return made_.load(); }
    int released() const { return released_.load(); }
    // Waits until every owner made has gone; true when they have.
    bool allReleased() const {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (released() != made() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return released() == made();
    }

private:
    static constexpr int runs = 1500;
    static constexpr std::size_t sharedSize = 20000;
    struct Counted {
        PiecedBodies& bodies;
        std::string shared = std::string(sharedSize, 's');
        std::string host = "HOST";
        ~Counted() { bodies.released_.fetch_add(1); }
    };
    std::atomic<int> made_{0};
    std::atomic<int> released_{0};
};

// Everything the server sends on a new connection for `sent` (one send) until it closes.
std::string converse(std::uint16_t port, const std::string& sent) {
    const int fd = rawConnect(port);
    if (fd < 0) return {};
    sendText(fd, sent);
    std::string received = receiveAll(fd, 16 << 20);
    ::close(fd);
    return received;
}

// Closes `fd` with a reset: the server's next write or read on it fails.
void resetConnection(int fd) {
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

const std::string goodHead = "GET /now HTTP/1.1\r\nHost: a\r\n";
// A head with a folded header line: the engine joins the line to the one before in memory of
// the connection's that it cannot give back before the answer.
const std::string foldedHead = "GET /now HTTP/1.1\r\nHost: a\r\nX-Folded: first\r\n second\r\n";
// A line without a colon: the engine refuses the head.
const std::string brokenHead = "GET /now HTTP/1.1\r\nHost: a\r\nno colon here\r\n";

} // namespace

TEST_F(HttpServer, BodyInPiecesGoesWholeWhateverTheRequestLeftOfTheConnectionsMemory) {
    // The engine keeps a connection's request head and its answer in one region of fixed size.
    PiecedBodies bodies;
    restartWith(server, [&](TIdHTTPServer& s) {
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) { bodies.fill(*response); };
    });
    const std::string longLine = "X-Long: " + std::string(12000, 'l') + "\r\n";
    std::string manyLines;
    for (int i = 0; i < 400; ++i) manyLines += "x:" + std::to_string(i % 10) + "\r\n";
    const struct {
        const char* what;
        std::string sent;
        std::size_t answers;
    } cases[] = {
        {"a plain head", goodHead + "Connection: close\r\n\r\n", 1},
        {"a folded header line", foldedHead + "Connection: close\r\n\r\n", 1},
        {"a folded line after a name that is no token",
         goodHead + "X\xEF\x8D\x83: \x01GET /e HT\r\n l\r\nConnection: close\r\n\r\n", 1},
        {"a long head with a folded line", goodHead + longLine + "X-Folded: a\r\n b\r\nConnection: close\r\n\r\n", 1},
        {"many short header lines", goodHead + manyLines + "Connection: close\r\n\r\n", 1},
        {"the next request's long head already in",
         goodHead + "\r\n" + goodHead + longLine + "Connection: close\r\n\r\n", 2},
        {"a folded head, the next request's long head already in",
         foldedHead + "\r\n" + goodHead + longLine + "Connection: close\r\n\r\n", 2},
    };
    for (const auto& conversation : cases) {
        const std::vector<RawAnswer> answers = answersIn(converse(server.Bindings[0]->Port, conversation.sent));
        EXPECT_EQ(answers.size(), conversation.answers) << conversation.what;
        for (const RawAnswer& answer : answers) {
            EXPECT_EQ(answer.status, 200) << conversation.what;
            EXPECT_TRUE(answer.body == PiecedBodies::expected()) << conversation.what << ": " << answer.body.size();
        }
    }
    EXPECT_TRUE(bodies.allReleased()) << bodies.released() << " of " << bodies.made();
}

TEST_F(HttpServer, ConversationsCutShortOrStoppedLetGoOfEachAnswerOnce) {
    // Pipelined requests with heads the engine refuses, clients that leave while their answer is
    // left for later, and a stop in the middle of all of it: each answer's body is let go once,
    // and the server serves on.
    PiecedBodies bodies;
    std::mutex waitingMutex;
    std::vector<TIdHTTPLaterAnswer> waiting;
    std::set<std::string> leftForLater;
    restartWith(server, [&](TIdHTTPServer& s) {
        // A stop refuses at once what is still owed, while answers are being sent.
        s.TerminateWaitTime = 0;
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
            if (request->Document.rfind("/later/", 0) != 0) {
                bodies.fill(*response);
                return;
            }
            TIdHTTPLaterAnswer later = response->AnswerLater();
            bodies.fill(later.Response());
            std::lock_guard<std::mutex> lock(waitingMutex);
            waiting.push_back(std::move(later));
            leftForLater.insert(request->Document);
        };
    });
    const auto isLeftForLater = [&](const std::string& path) {
        std::lock_guard<std::mutex> lock(waitingMutex);
        return leftForLater.count(path) != 0;
    };
    const auto sendWaiting = [&] {
        std::vector<TIdHTTPLaterAnswer> taken;
        {
            std::lock_guard<std::mutex> lock(waitingMutex);
            taken.swap(waiting);
        }
        for (const TIdHTTPLaterAnswer& later : taken) later.Send();
    };
    const std::string pipelined = goodHead + "\r\n" + foldedHead + "\r\n" + brokenHead + "\r\n" + goodHead + "\r\n";
    const std::uint16_t port = server.Bindings[0]->Port;

    // Each kind alone: what each client gets is known.
    {
        const std::vector<RawAnswer> answers = answersIn(converse(port, pipelined));
        ASSERT_EQ(answers.size(), 3u);
        EXPECT_EQ(answers[0].status, 200);
        EXPECT_EQ(answers[1].status, 200);
        EXPECT_TRUE(answers[1].body == PiecedBodies::expected()) << answers[1].body.size();
        EXPECT_EQ(answers[2].status, 400);
    }
    for (const bool halfClose : {false, true}) {
        // The client resets the connection, or ends its sending, once its answer waits.
        const std::string path = halfClose ? "/later/half-closed" : "/later/reset";
        const int fd = rawConnect(port);
        ASSERT_GE(fd, 0);
        sendText(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (!isLeftForLater(path) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(isLeftForLater(path));
        if (halfClose) {
            ::shutdown(fd, SHUT_WR);
        } else {
            resetConnection(fd);
        }
        std::thread answering(sendWaiting);
        answering.join();
        if (halfClose) {
            // A whole request is answered also when its client has ended its sending.
            const std::vector<RawAnswer> answers = answersIn(receiveAll(fd, 16 << 20));
            ::close(fd);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_TRUE(answers[0].body == PiecedBodies::expected());
        }
        EXPECT_TRUE(bodies.allReleased()) << path << ": " << bodies.released() << " of " << bodies.made();
    }

    // All of it at once, then a stop: clients go on until the server is gone, answers left for
    // later are sent from a thread of their own, and the stop comes in the middle.
    for (int round = 0; round < 6; ++round) {
        std::atomic<bool> stopped{false};
        std::atomic<int> conversations{0};
        std::vector<std::thread> clients;
        for (int client = 0; client < 6; ++client) {
            clients.emplace_back([&, client] {
                for (int turn = 0; !stopped; ++turn) {
                    const int fd = rawConnect(port);
                    if (fd < 0) return;
                    const std::string path = "/later/" + std::to_string(round) + "-" + std::to_string(client) + "-" +
                                             std::to_string(turn);
                    switch ((client + turn) % 4) {
                    case 0:
                        sendText(fd, pipelined);
                        break;
                    case 1: // leaves at once, its answer left for later or not yet
                        sendText(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
                        resetConnection(fd);
                        ++conversations;
                        continue;
                    case 2: // leaves once its answer waits
                        sendText(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
                        while (!stopped && !isLeftForLater(path)) std::this_thread::yield();
                        resetConnection(fd);
                        ++conversations;
                        continue;
                    default: // waits for its answer, pipelined behind a folded head
                        sendText(fd, foldedHead + "\r\nGET " + path + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
                        break;
                    }
                    const std::string received = receiveAll(fd, 16 << 20);
                    ::close(fd);
                    EXPECT_TRUE(received.empty() || received.rfind("HTTP/1.1 ", 0) == 0) << received.substr(0, 200);
                    ++conversations;
                }
            });
        }
        std::thread answering([&] {
            while (!stopped) {
                sendWaiting();
                std::this_thread::yield();
            }
        });
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (conversations < 48 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        EXPECT_GE(conversations, 48) << "round " << round;
        server.SetActive(false);
        stopped = true;
        answering.join();
        for (std::thread& client : clients) client.join();
        // Sent after the stop: they go nowhere, and let go of their bodies.
        sendWaiting();
        EXPECT_TRUE(bodies.allReleased()) << "round " << round << ": " << bodies.released() << " of " << bodies.made();
        server.SetActive(true);
        ASSERT_EQ(server.Bindings[0]->Port, port);
        const std::vector<RawAnswer> answers = answersIn(converse(port, goodHead + "Connection: close\r\n\r\n"));
        ASSERT_EQ(answers.size(), 1u) << "round " << round;
        EXPECT_TRUE(answers[0].body == PiecedBodies::expected());
    }
}

TEST_F(HttpServer, StopAmongHeadsTheEngineRefusesEndsAndTheServerStartsAgain) {
    // The engine answers a head it cannot read with 400 itself. Clients keep sending such heads,
    // alone and behind others, while the server stops and starts again.
    const std::uint16_t port = server.Bindings[0]->Port;
    const std::string heads[] = {brokenHead + "\r\n", goodHead + "\r\n" + brokenHead + "\r\n",
                                 foldedHead + "\r\n" + brokenHead + "\r\n"};
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> stopping{false};
        std::atomic<int> refused{0};
        std::vector<std::thread> clients;
        for (int client = 0; client < 4; ++client) {
            clients.emplace_back([&, client] {
                for (int turn = client; !stopping; ++turn) {
                    const std::string received = converse(port, heads[turn % 3]);
                    if (received.find("HTTP/1.1 400") != std::string::npos) ++refused;
                }
            });
        }
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (refused < 8 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        EXPECT_GE(refused, 8) << "round " << round;
        server.SetActive(false);
        stopping = true;
        for (std::thread& client : clients) client.join();
        server.SetActive(true);
        ASSERT_EQ(server.Bindings[0]->Port, port);
    }
    EXPECT_EQ(answersIn(converse(port, "GET /doc HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")).size(), 1u);
}

TEST(HttpServerStop, HandlerStillRunningAfterItsConnectionClosedStillHasItsContext) {
    TIdHTTPServer server;
    server.DefaultPort = 0;
    server.Bindings.Add()->IP = "127.0.0.1";
    // The stop refuses the answer at once, and the engine closes the connection under the handler.
    server.TerminateWaitTime = 0;
    std::promise<TIdHTTPConnectionRef> entered;
    std::atomic<bool> goOn{false};
    std::string peer;
    server.OnCommandGet = [&](TIdContext* context, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
        entered.set_value(response->Connection());
        while (!goOn) std::this_thread::yield();
        peer = context->Binding()->PeerIP;
    };
    server.SetActive(true);
    const int fd = rawConnect(server.Bindings[0]->Port);
    ASSERT_GE(fd, 0);
    sendText(fd, "GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    const TIdHTTPConnectionRef connection = entered.get_future().get();
    std::thread stopping([&] { server.SetActive(false); });
    const std::string answer = receiveAll(fd);
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (connection.BytesTaken() != -1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(connection.BytesTaken(), -1) << "the connection has closed";
    goOn = true;
    stopping.join();
    EXPECT_EQ(peer, "127.0.0.1");
}
