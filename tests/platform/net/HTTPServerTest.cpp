#include "platform/net/IdHTTPServer.h"

#include "LoopbackPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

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
            } else if (request->Document == "/fail") {
                throw Exception("handler failed");
            }
            // Any other path: left unfilled.
        };
        server.SetActive(true);
        base = "http://127.0.0.1:" + std::to_string(server.Bindings[0]->Port);
    }

    TIdHTTPServer server;
    std::string base;
    std::mutex mutex;
    std::vector<std::string> documents;
    std::vector<std::string> hosts;
    std::string peerIP;
    bool onOwnThread = true;
    std::thread::id mainThread = std::this_thread::get_id();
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
