// The HTTP server's limits on what a client holds: unsent answers, idle connections,
// connections per address, request bodies, half-closed connections.

#include "HTTPServerTestSupport.h"

using namespace httptest;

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

// With an answer limit beyond the idle limit each keeps its own: a connection with no request
// under way goes at the idle limit, and an answer its client takes nothing of (one that asked and
// never reads, with the system's default buffers) at the answer limit, counted from when its
// client last took something, with a reset: the engine's own limit, twice as long, would leave
// what it had sent to the system for minutes, and the client would see no end.
TEST_F(HttpServer, AnAnswerNotTakenStaysUntilTheAnswerLimitAndAnIdleConnectionGoesAtTheIdleLimit) {
    restartWith(server, [](TIdHTTPServer& s) {
        s.ConnectionTimeout = 1;
        s.AnswerTimeout = 4;
    });
    const std::uint16_t port = server.Bindings[0]->Port;
    const int silent = rawConnect(port);
    const int stopped = rawConnect(port);
    ASSERT_GE(silent, 0);
    ASSERT_GE(stopped, 0);
    sendText(stopped, "GET /large HTTP/1.1\r\nHost: a\r\n\r\n");
    // Its buffer fills at once, and it takes nothing from then on.
    int received = 0;
    waitUntil([&] {
        const int now = unread(stopped);
        const bool full = now > 0 && now == received;
        received = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return full;
    });
    const auto full = std::chrono::steady_clock::now();
    const auto since = [&] { return std::chrono::steady_clock::now() - full; };
    waitUntil([&] { return endedByServer(silent); });
    EXPECT_TRUE(endedByServer(silent));
    EXPECT_LT(since(), std::chrono::seconds(3));
    EXPECT_FALSE(endedByServer(stopped));
    waitUntil([&] { return endedByServer(stopped); });
    EXPECT_TRUE(endedByServer(stopped));
    EXPECT_GE(since(), std::chrono::milliseconds(3500));
    EXPECT_LT(since(), std::chrono::milliseconds(7500));
    ::close(silent);
    ::close(stopped);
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
