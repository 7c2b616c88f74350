// What the HTTP server makes of a request's head before any handler sees it.

#include "HTTPServerTestSupport.h"

using namespace httptest;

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

// RFC 9112, section 3: a request line begins with a method, which RFC 9110 (section 9.1) makes a
// token: letters, digits and "!#$%&'*+-.^_`|~". The engine hands over whatever stands before the
// line's first space; anything but a token is no HTTP request: 400, and no handler runs. A token
// the server has no event for is answered 405, saying which it takes.
TEST_F(HttpServer, ARequestLineThatDoesNotBeginWithAMethodIsRefused) {
    struct Case {
        std::string method;
        int status;
    };
    const Case cases[] = {
        {"G@T", 400},        {"G(T", 400}, {"G/T", 400},      {"G:T", 400},  {"{GET}", 400},
        {"G\"T", 400},       {"G,T", 400}, {"G\x01T", 400},   {"G\x7fT", 400}, {"G\xc3\xa9T", 400},
        {"GET", 200},        {"get", 405}, {"M-SEARCH", 405}, {"BREW", 405}, {"X!#$%&'*+-.^_`|~9", 405},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            documents.clear();
        }
        const int peer = rawConnect(server.Bindings[0]->Port);
        ASSERT_GE(peer, 0);
        sendText(peer, c.method + " /doc HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        const std::string answer = receiveAll(peer);
        ::close(peer);
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.method << "\n" << answer;
        if (c.status == 400) {
            EXPECT_EQ(bodyOf(answer), "Bad Request: the request line does not begin with a method") << c.method;
        } else if (c.status == 405) {
            EXPECT_NE((headersOf(answer) + "\r\n").find("\r\nAllow: GET, HEAD, POST\r\n"), std::string::npos)
                << c.method;
        }
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(documents.size(), c.status == 200 ? 1u : 0u) << c.method;
    }
}

// Each refusal names its own reason. A Host line folded onto the next line (obsolete line
// folding, which RFC 9112, section 5.2, lets a server refuse with 400, "preferably with a
// representation explaining that obsolete line folding is unacceptable") is refused as folded in
// any version, not as a request without a Host line.
TEST_F(HttpServer, EachRefusedHeadSaysItsReason) {
    struct Case {
        const char* head;
        const char* reason;
    };
    const char* folded = "Bad Request: the Host line is folded onto the next line, which HTTP/1.1 does not accept";
    const Case cases[] = {
        {"GET /doc HTTP/1.1\r\nHost: a\r\n b", folded},
        {"GET /doc HTTP/1.1\r\nHost: a\r\n\tb", folded},
        {"GET /doc HTTP/1.1\r\nHost:\r\n a.example", folded},
        {"GET /doc HTTP/1.1\r\nhost: a\r\n b", folded},
        {"GET /doc HTTP/1.0\r\nHost:\r\n a.example", folded},
        {"GET /doc HTTP/1.1\r\nX-Other: x", "Bad Request: an HTTP/1.1 request names its host in a Host line"},
        {"GET /doc HTTP/1.1\r\nHost:", "Bad Request: the Host line is empty"},
        {"GET /doc HTTP/1.1\r\nHost: a\r\nHost: a", "Bad Request: more than one Host line"},
        {"GET ftp://c.example/doc HTTP/1.1\r\nHost: c", "Bad Request: the target is not an http address"},
    };
    for (const Case& c : cases) {
        const int peer = rawConnect(server.Bindings[0]->Port);
        ASSERT_GE(peer, 0);
        sendText(peer, std::string(c.head) + "\r\nConnection: close\r\n\r\n");
        const std::string answer = receiveAll(peer);
        ::close(peer);
        EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << c.head << "\n" << answer;
        EXPECT_EQ(bodyOf(answer), c.reason) << c.head;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(documents.empty());
    }
    // A folded line other than the Host line leaves the Host line as it was: served.
    const int peer = rawConnect(server.Bindings[0]->Port);
    sendText(peer, "GET /doc HTTP/1.1\r\nHost: a.example\r\nX-Folded: first\r\n second\r\nConnection: close\r\n\r\n");
    const std::string answer = receiveAll(peer);
    ::close(peer);
    EXPECT_EQ(bodyOf(answer), "<kml>a.example</kml>") << answer;
}
