// The HTTP server's answers: what a handler fills goes out as it was filled, on kept-alive
// connections and closed ones, from a stream, a text or a shared body in pieces.

#include "HTTPServerTestSupport.h"

using namespace httptest;

TEST_F(HttpServer, HandlerSeesDocumentAndHostAndItsAnswerIsSent) {
    // With -i curl prints the response head before the body, so one string holds both for
    // headersOf and bodyOf to take apart. The Host header names something other than the address
    // connected to, so the body can only match if the handler was given the header's value.
    std::string answer = run("curl -s -i -H 'Host: station.example:7080' '" + base + "/doc?x=1'");
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(headersOf(answer).find("Content-Type: application/vnd.google-earth.kml+xml; charset=utf-8"),
              std::string::npos) << answer;
    EXPECT_EQ(bodyOf(answer), "<kml>station.example:7080</kml>");
    // The length counts the tags too: 5 for <kml>, 20 for station.example:7080 and 6 for </kml>
    // make 31.
    EXPECT_NE(headersOf(answer).find("Content-Length: 31"), std::string::npos) << answer;
    // The handler fills these fields on another thread than the test's, so they are read under the
    // mutex. Comparing whole vectors also shows that one request was recorded, and that the query
    // ?x=1 is no part of the document.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(documents, std::vector<std::string>{"/doc"});
    EXPECT_EQ(hosts, std::vector<std::string>{"station.example:7080"});
    EXPECT_EQ(peerIP, "127.0.0.1");
    EXPECT_TRUE(onOwnThread);
}

TEST_F(HttpServer, MethodWithoutAnEventIsNotAllowedAndSaysWhichAre) {
    // No OnCommandOther: a DELETE is refused, not answered with an empty success.
    const std::string refused = run("curl -s -i -X DELETE '" + base + "/doc'");
    EXPECT_EQ(refused.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u) << refused;
    // The leading line break ties the match to the start of a header line.
    EXPECT_NE(headersOf(refused).find("\r\nAllow: GET, HEAD, POST"), std::string::npos) << refused;
    // With one, it is the event's to answer.
    restartWith(server, [](TIdHTTPServer& s) {
        s.OnCommandOther = [](TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
            response->ContentText = "took " + request->Command;
        };
    });
    base = "http://127.0.0.1:" + std::to_string(server.Bindings[0]->Port);
    const std::string taken = run("curl -s -i -X DELETE '" + base + "/doc'");
    EXPECT_EQ(taken.rfind("HTTP/1.1 200", 0), 0u) << taken;
    EXPECT_EQ(bodyOf(taken), "took DELETE");
}

TEST_F(HttpServer, BinaryAnswerKeepsItsBytesTypeAndLength) {
    std::string answer = run("curl -s -i '" + base + "/bin'");
    EXPECT_NE(headersOf(answer).find("Content-Type: application/vnd.google-earth.kmz; charset=binary"),
              std::string::npos) << answer;
    EXPECT_NE(headersOf(answer).find("Content-Length: 7"), std::string::npos) << answer;
    // The length 7 must be given: without it the string would end at the zero byte and hold just
    // "PK".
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
    // curl can have the whole body before the server has dropped its share, so the release is
    // polled for up to a limit instead of being checked once.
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
    // A raw socket keeps both requests on one connection, where each curl run would open its own.
    int peer = rawConnect(server.Bindings[0]->Port);
    ASSERT_GE(peer, 0);
    // HTTP/1.1 keeps a connection open unless told otherwise, so no header asks for it here.
    sendText(peer, "GET /doc HTTP/1.1\r\nHost: a\r\n\r\n");
    std::string first;
    char chunk[4096];
    // The connection stays open after this answer, so reading until it closes would hang. The end
    // of the body marks the end instead, and it may take several reads to arrive.
    while (first.find("</kml>") == std::string::npos) {
        ssize_t count = ::recv(peer, chunk, sizeof chunk, 0);
        // Zero means the server closed the connection early and a negative count is an error;
        // either ends the test here.
        ASSERT_GT(count, 0) << first;
        first.append(chunk, static_cast<std::size_t>(count));
    }
    // Connection: close makes the server end the connection, which lets receiveAll return. The
    // differing hosts, a and b, tell the two answers apart.
    sendText(peer, "GET /doc HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n");
    std::string second = receiveAll(peer);
    ::close(peer);
    EXPECT_NE(first.find("<kml>a</kml>"), std::string::npos) << first;
    EXPECT_NE(second.find("<kml>b</kml>"), std::string::npos) << second;
}

TEST_F(HttpServer, WithoutKeepAliveTheServerClosesAfterTheAnswer) {
    server.KeepAlive = false;
    int peer = rawConnect(server.Bindings[0]->Port);
    // The request doesn't ask for a close, so the closing comes from the server's own setting.
    sendText(peer, "GET /doc HTTP/1.1\r\nHost: a\r\n\r\n");
    std::string answer = receiveAll(peer);  // returns only because the server closes
    ::close(peer);
    EXPECT_NE(answer.find("<kml>a</kml>"), std::string::npos) << answer;
}

TEST_F(HttpServer, BodyInPiecesIsSentInItsOrderAndLetGoOnceSent) {
    // Shared parts and parts of the answer's own, as a document composed for one host is sent;
    // more pieces than one system call takes.
    auto parts = std::make_shared<std::pair<std::string, std::string>>(std::string(100000, 's'), "HOST");
    // Taken before the handler moves the owner away; a weak pointer sees the bytes go without
    // keeping them alive.
    std::weak_ptr<const void> held = parts;
    restartWith(server, [&](TIdHTTPServer& s) {
        // The handler gives away the only owner, so it can serve a single request.
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
            std::vector<std::string_view> pieces;
            for (int i = 0; i < 1500; ++i) {
                // Each run starts one byte further on and overlaps the one before; the last covers
                // bytes 1499 to 1548, well inside the text.
                pieces.emplace_back(parts->first.data() + i, 50);
                pieces.emplace_back(parts->second);
            }
            // An empty piece must add nothing and must not end the body: the longest piece still
            // follows it.
            pieces.emplace_back("", 0);
            pieces.emplace_back(parts->first);
            // The pieces are views into the pair on the heap, so moving its shared pointer leaves
            // them valid.
            response->SetSharedContent(std::move(parts), std::move(pieces));
        };
    });
    std::string expected;
    // 1500 runs of 54 bytes are 81000, and the whole text after them brings the body to 181000.
    for (int i = 0; i < 1500; ++i) expected += std::string(50, 's') + "HOST";
    expected += std::string(100000, 's');
    const std::string answer = run("curl -s -i '" + base + "/'");
    EXPECT_NE(headersOf(answer).find("Content-Length: " + std::to_string(expected.size())), std::string::npos)
        << headersOf(answer);
    // Compared inside EXPECT_TRUE so that a failure prints the size received, not both long
    // bodies.
    EXPECT_TRUE(bodyOf(answer) == expected) << bodyOf(answer).size();
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!held.expired() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(held.expired());
}

// A text with another put in at places goes out as the two joined would: at its start, twice at
// one place, at its end, and cut by ContentLength; alone, and between pieces before and after it.
// The expected bodies are written out by hand.
TEST_F(HttpServer, TextWithAnInsertAtPlacesIsSentAsTheJoinedText) {
    // Places are offsets into the text, from 0 up to its size, 6, which puts the insert after the
    // last character. A length of -1 sends everything.
    struct Case {
        const char* name;
        std::vector<std::size_t> places;
        std::int64_t length;
        bool between;
        const char* expected;
    };
    // For the cut at 16: "[(" makes 2, the first insert 5, "abc" 8, the second insert 11, "def"
    // 14, so two characters of the last insert still fit.
    const std::vector<Case> cases = {
        {"none", {}, -1, false, "abcdef"},
        {"start, middle, end", {0, 3, 6}, -1, false, "<h>abc<h>def<h>"},
        {"twice at one place", {2, 2}, -1, false, "ab<h><h>cdef"},
        {"cut in an insert", {0, 3, 6}, 5, false, "<h>ab"},
        {"cut at a place", {3}, 3, false, "abc"},
        {"between, none", {}, -1, true, "[(abcdef)]"},
        {"between, start, middle, end", {0, 3, 6}, -1, true, "[(<h>abc<h>def<h>)]"},
        {"between, cut in the last insert", {0, 3, 6}, 16, true, "[(<h>abc<h>def<h"},
        {"between, cut at the end of the text", {2}, 11, true, "[(ab<h>cdef"},
        {"between, cut in the pieces after", {2}, 12, true, "[(ab<h>cdef)"},
    };
    auto text = std::make_shared<const std::string>("abcdef");
    for (const Case& c : cases) {
        // Each case restarts the server with its own handler, which refers to the case and the
        // text; both outlive the loop's turn.
        restartWith(server, [&](TIdHTTPServer& s) {
            s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
                // The 2 is the index of the text among the five pieces, the one the places count
                // in. The text is shared by copy, so it remains for the next case.
                response->SetSharedContent(text, c.between ? TIdBodyPieces({"[", "(", *text, ")", "]"}, 2, c.places, "<h>")
                                                           : TIdBodyPieces(*text, c.places, "<h>"));
                response->ContentLength = c.length;
            };
        });
        const std::string answer = run("curl -s -i '" + base + "/'");
        EXPECT_EQ(bodyOf(answer), c.expected) << c.name;
        EXPECT_NE(headersOf(answer).find("Content-Length: " + std::to_string(std::strlen(c.expected))),
                  std::string::npos)
            << c.name << "\n" << headersOf(answer);
    }
}
