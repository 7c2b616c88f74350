// The station's HTTP output as a client asks it: the paths it answers, the Host rules, bodies,
// kept-alive connections, the address and port it listens on.

#include "HttpTestSupport.h"

using namespace kml_http_test;

TEST_F(HttpServerTest, DocumentPathsGiveTheKmlDocument) {
    addTwoVessels();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string expected = build(false, host);
    for (const char* path : {"/", "/getkml.html", "/GetKML.html", "/getkml.html?x=1"}) {
        const HttpAnswer answer = curlGet(path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_EQ(answer.contentType, "application/vnd.google-earth.kml+xml; charset=utf-8") << path;
        EXPECT_EQ(answer.body, expected) << path;
    }
    EXPECT_NE(expected.find("<href>http://" + host + "/327.png</href>"), std::string::npos);
    EXPECT_TRUE(wellFormed(expected, folder));

    for (const char* path : {"/getkml.htm", "/index.html", "/kml", "/getkml.html/", "//"}) {
        const HttpAnswer answer = curlGet(path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_EQ(answer.body.find("<?xml"), std::string::npos) << path;
    }
}

TEST_F(HttpServerTest, KmzAnswerHasItsTypeAndLength) {
    addTwoVessels();
    station->useKmz = true;
    station->publishSettings();
    const HttpAnswer answer = curlGet("/");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType.rfind("application/vnd.google-earth.kmz", 0), 0u) << answer.contentType;
    EXPECT_EQ(answer.contentLength, static_cast<long>(answer.body.size()));
    const std::string archive = folder.file("answer.kmz");
    writeFile(archive, answer.body);
    std::string unpacked;
    ASSERT_EQ(runCommand("unzip -p '" + archive + "' aisQuaymorSnapshot.kml", &unpacked), 0);
    station->useKmz = false;
    EXPECT_EQ(unpacked, build(false, "127.0.0.1:" + std::to_string(port)));
}

TEST_F(HttpServerTest, FailedPackingSendsTheKmlTextAsKml) {
    station->useKmz = true;
    station->publishSettings();
    station->kmzCapacity = 100; // too small for any document
    const HttpAnswer answer = curlGet("/");
    EXPECT_EQ(answer.contentType, "application/vnd.google-earth.kml+xml; charset=utf-8");
    EXPECT_EQ(answer.body.rfind("<?xml", 0), 0u);
    const auto shown = balloons();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(String("Can't add file to zip!"), String("AIS Quaymor info")));
}

TEST_F(HttpServerTest, IconPathsGiveTheDrawnIcons) {
    struct Case {
        const char* path;
        int colourClass, slot;
    };
    for (const Case& c : {Case{"/0.png", 0, 0}, Case{"/327.png", 7, 32}, Case{"/320.png", 0, 32},
                          Case{"/85.png", 5, 8}, Case{"/316.png", 6, 31}}) {
        const HttpAnswer answer = curlGet(c.path);
        EXPECT_EQ(answer.status, 200) << c.path;
        EXPECT_EQ(answer.contentType, "image/png; charset=binary") << c.path;
        EXPECT_EQ(answer.body, std::string(station->iconCache.icon(c.colourClass, c.slot))) << c.path;
        EXPECT_EQ(answer.contentLength, static_cast<long>(answer.body.size())) << c.path;
    }
}

TEST_F(HttpServerTest, PathsThatAreNotIconsAreNotFound) {
    // 33 slots of 8 classes are drawn: 0 to 327, the last digit the class below 8.
    for (const char* path : {"/330.png", "/8.png", "/-5.png", "/abc.png", "/123.PNG", "/.png", "/12a.png",
                             "/1.5.png", "/99999999999.png", "/favicon.ico", "/+5.png", "/5.png.png"}) {
        const HttpAnswer answer = curlGet(path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_EQ(answer.contentType.find("image/png"), std::string::npos) << path;
    }
}

TEST_F(HttpServerTest, MethodsOtherThanGetAndHeadAreRefusedWithTheMethodsAllowed) {
    addTwoVessels();
    // curl writes the request as a client would: the status line and the Allow line are read from
    // what came back.
    for (const std::string options : {"-X DELETE", "-X PUT", "-X OPTIONS --request-target '*'", "-X OPTIONS",
                                      "-X POST", "-X BREW", "-d ''"}) {
        std::string raw;
        runCommand("curl -s -i --max-time 60 " + options + " '" + url("/") + "'", &raw);
        EXPECT_EQ(raw.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u) << options << ": " << raw;
        EXPECT_NE(raw.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << options << ": " << raw;
        EXPECT_EQ(raw.find("<?xml"), std::string::npos) << options;
    }
    // HEAD of an unknown path: the status alone; of the document paths and an icon: 200.
    std::string raw;
    runCommand("curl -s -I --max-time 60 '" + url("/nothing") + "'", &raw);
    EXPECT_EQ(raw.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << raw;
    for (const char* path : {"/", "/GetKML.html", "/0.png"}) {
        runCommand("curl -s -I --max-time 60 '" + url(path) + "'", &raw);
        EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << path << ": " << raw;
        runCommand("curl -s -o /dev/null -w '%{http_code}' --max-time 60 '" + url(path) + "'", &raw);
        EXPECT_EQ(raw, "200") << path;
    }
}

// Request lines as a client that speaks no HTTP, or asks what the station does not do, sends
// them: a method that is not a token is no HTTP (400, the connection ends); any other method but
// GET and HEAD is refused with 405 and the methods the station takes; GET and HEAD are served.
TEST_F(HttpServerTest, RequestLinesGetTheirStatusByTheirMethod) {
    addTwoVessels();
    struct Case {
        const char* line;
        int status;
    };
    const Case cases[] = {
        {"G@T / HTTP/1.1", 400},    {"G@T /0.png HTTP/1.1", 400}, {"PUT / HTTP/1.1", 405},
        {"POST / HTTP/1.1", 405},   {"DELETE / HTTP/1.1", 405},   {"BREW / HTTP/1.1", 405},
        {"GET / HTTP/1.1", 200},    {"HEAD / HTTP/1.1", 200},     {"GET /0.png HTTP/1.1", 200},
    };
    for (const Case& c : cases) {
        RawConnection connection("127.0.0.1", port);
        ASSERT_TRUE(connection.connected());
        const std::string head = std::string(c.line) + "\r\nHost: station.example\r\n";
        const std::string answer = connection.exchange(head + "Connection: close\r\n\r\n");
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.line << "\n" << answer;
        const std::size_t headEnd = answer.find("\r\n\r\n");
        const std::string headers = answer.substr(0, headEnd + 2);
        EXPECT_EQ(headers.find("\r\nAllow: GET, HEAD\r\n") != std::string::npos, c.status == 405) << c.line;
        const bool document = c.status == 200 && std::string(c.line).find(" / ") != std::string::npos;
        EXPECT_EQ(headers.find("Content-Type: application/vnd.google-earth.kml+xml") != std::string::npos, document)
            << c.line;
    }
}

TEST_F(HttpServerTest, HostLineThatIsNotAHostWithPortIsRefused) {
    // The host goes into the document once per icon: a Host line of markup or of 25 kB would make
    // a broken or a huge document. Refused with 400 before any document is built.
    const std::string refused[] = {"evil\"><x a='1'",  std::string(25000, 'a'), "a b",   "host:port",
                                   "host:99999",        "host:",                 "-x.org", "x..org",
                                   "[::1",              "[zz::1]:80",            "a/b",   std::string(64, 'l') + ".org"};
    for (const std::string& host : refused) {
        RawConnection connection("127.0.0.1", port);
        ASSERT_TRUE(connection.connected());
        const HttpAnswer answer = connection.get("/", host);
        EXPECT_EQ(answer.status, 400) << host.substr(0, 80);
        EXPECT_EQ(answer.body.find("<?xml"), std::string::npos) << host.substr(0, 80);
    }
    // Names, addresses and ports as viewers send them are served; the host is written as sent.
    const std::string accepted[] = {"station",        "ais.example.org:7080", "my-station.local.", "192.168.1.20:80",
                                    "[::1]:7080",     "[fe80::1]",            "a_b.example",       "S1"};
    for (const std::string& host : accepted) {
        RawConnection connection("127.0.0.1", port);
        ASSERT_TRUE(connection.connected());
        const HttpAnswer answer = connection.get("/", host);
        EXPECT_EQ(answer.status, 200) << host;
        EXPECT_NE(answer.body.find("<href>http://" + host + "/00.png</href>"), std::string::npos) << host;
        EXPECT_TRUE(wellFormed(answer.body, folder)) << host;
    }
}

TEST_F(HttpServerTest, HttpHostRulesHoldAndATargetInAbsoluteFormIsServedForItsAuthority) {
    addTwoVessels();
    // RFC 9112, section 3.2: an HTTP/1.1 request without a Host line or with an empty one, and
    // any request with two, is refused with 400; no document is built for it.
    for (const char* head : {"GET / HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nHost:\r\n\r\n",
                             "GET / HTTP/1.1\r\nHost: station\r\nHost: station\r\n\r\n",
                             "GET / HTTP/1.1\r\nHost: station\r\nHost: other\r\n\r\n",
                             "GET / HTTP/1.0\r\nHost: station\r\nHost: other\r\n\r\n",
                             "GET /0.png HTTP/1.1\r\n\r\n", "GET http://station/ HTTP/1.1\r\n\r\n",
                             "GET http://ev%22il/ HTTP/1.1\r\nHost: station\r\n\r\n"}) {
        RawConnection connection("127.0.0.1", port);
        ASSERT_TRUE(connection.connected());
        const HttpAnswer answer = connection.request(head);
        EXPECT_EQ(answer.status, 400) << head;
        EXPECT_EQ(answer.body.find("<?xml"), std::string::npos) << head;
        EXPECT_EQ(answer.body.find("PNG"), std::string::npos) << head;
    }
    // curl told to send no Host line: refused in HTTP/1.1; in HTTP/1.0 the document names its
    // icons with an empty host, as it always did for such clients.
    EXPECT_EQ(curlGet("/", nullptr, "-H 'Host:'").status, 400);
    const HttpAnswer old = curlGet("/", nullptr, "-0 -H 'Host:'");
    EXPECT_EQ(old.status, 200);
    EXPECT_NE(old.body.find("<href>http:///00.png</href>"), std::string::npos);
    EXPECT_TRUE(old.body == build(false, ""));

    // Section 3.2.2: the absolute form, which curl sends to a proxy, is served as its path; its
    // authority names the icons.
    std::string raw;
    runCommand("curl -s -i --max-time " + std::to_string(testing_support::mustHappenWithin.count()) + " -x '" +
                   url("") + "' 'http://viewer.example:7080/getkml.html?x=1'",
               &raw);
    const HttpAnswer proxied = parseAnswer(raw);
    EXPECT_EQ(proxied.status, 200);
    EXPECT_TRUE(proxied.body == build(false, "viewer.example:7080"));
    runCommand("curl -s -i --max-time " + std::to_string(testing_support::mustHappenWithin.count()) + " -x '" +
                   url("") + "' 'http://viewer.example:7080/327.png'",
               &raw);
    EXPECT_EQ(parseAnswer(raw).body, std::string(station->iconCache.icon(7, 32)));
    // Whatever the Host line says, and in HTTP/1.0 without one.
    for (const char* head : {"GET http://a.example:81/ HTTP/1.1\r\nHost: other\r\n\r\n",
                             "GET HTTP://a.example:81 HTTP/1.1\r\nHost: a.example:81\r\n\r\n",
                             "GET http://a.example:81/GetKML.html HTTP/1.0\r\n\r\n"}) {
        RawConnection connection("127.0.0.1", port);
        const HttpAnswer answer = connection.request(head);
        EXPECT_EQ(answer.status, 200) << head;
        EXPECT_NE(answer.body.find("<href>http://a.example:81/00.png</href>"), std::string::npos) << head;
        EXPECT_EQ(answer.body.find("http://other/"), std::string::npos) << head;
    }
}

TEST_F(HttpServerTest, RequestWithABodyIsRefusedWithoutReadingIt) {
    // A POST announcing a gigabyte is answered at once, the body never read.
    RawConnection connection("127.0.0.1", port);
    ASSERT_TRUE(connection.connected());
    const HttpAnswer answer =
        connection.request("POST / HTTP/1.1\r\nHost: station\r\nContent-Length: 1000000000\r\n\r\n" +
                           std::string(1000, 'x'));
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(answer.body.find("<?xml"), std::string::npos);

    // Chunked bodies have no length to announce: refused as their first chunk arrives.
    RawConnection chunked("127.0.0.1", port);
    const HttpAnswer second = chunked.request(
        "POST /getkml.html HTTP/1.1\r\nHost: station\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    EXPECT_EQ(second.status, 413);

    // A GET is still served on a fresh connection.
    EXPECT_EQ(curlGet("/0.png").body, std::string(station->iconCache.icon(0, 0)));
}

TEST_F(HttpServerTest, ConnectionStaysOpenBetweenRequests) {
    RawConnection connection("127.0.0.1", port);
    ASSERT_TRUE(connection.connected());
    const HttpAnswer icon = connection.get("/17.png", "station");
    EXPECT_EQ(icon.body, std::string(station->iconCache.icon(7, 1)));
    const HttpAnswer document = connection.get("/getkml.html", "station");
    EXPECT_EQ(document.status, 200);
    EXPECT_NE(document.body.find("<href>http://station/00.png</href>"), std::string::npos);
    EXPECT_EQ(document.body.substr(document.body.size() - 17), "</Document></kml>");
}

TEST_F(HttpServerTest, OnlyLocalhostListensOnTheLoopbackAddressAlone) {
    station->stopHttpOutput();
    station->httpAddress = "0.0.0.0";
    station->httpOnlyLocalhost = true;
    station->startHttpOutput();
    port = station->httpServer->Bindings[0]->Port;
    EXPECT_EQ(station->httpServer->Bindings[0]->IP, "127.0.0.1");
    EXPECT_EQ(curlGet("/0.png").body, std::string(station->iconCache.icon(0, 0)));
    RawConnection elsewhere("127.0.0.2", port);
    EXPECT_FALSE(elsewhere.connected());
}

TEST_F(HttpServerTest, ListensOnAnIpv6AddressAndTellsAnAddressItCannotServe) {
    station->stopHttpOutput();
    station->httpAddress = "::2"; // on no interface of this machine: the bind fails, nothing is sent
    const String refused = station->startHttpOutput();
    EXPECT_EQ(refused, "HTTP server not started on [::2]:0: Could not bind socket. No network interface of this "
                       "computer has the address ::2.");
    EXPECT_FALSE(station->httpServer->Active());
    station->httpAddress = "::1";
    const String started = station->startHttpOutput();
    if (!started.empty() && started.find("no IPv6") != String::npos) GTEST_SKIP() << started;
    if (!station->httpServer->Active()) GTEST_SKIP() << "this machine has no IPv6 loopback address: " << started;
    port = station->httpServer->Bindings[0]->Port;
    std::string raw;
    runCommand("curl -s -i -g --max-time 60 'http://[::1]:" + std::to_string(port) + "/0.png'", &raw);
    const HttpAnswer answer = parseAnswer(raw);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, std::string(station->iconCache.icon(0, 0)));
    EXPECT_FALSE(RawConnection("127.0.0.1", port).connected());
}

TEST_F(HttpServerTest, DocumentRequestWaitsWhileTheBuilderIsHeld) {
    auto exportRunning = std::make_unique<TKmlBuilderLock>(station->kmlBuilderMutex);
    std::atomic<bool> answered{false};
    HttpAnswer answer;
    std::thread client([&] {
        answer = curlGet("/");
        answered = true;
    });
    // The handler polls on the platform clock: its sleep shows that it is waiting.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    clock->advance(10);
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    EXPECT_FALSE(answered);
    exportRunning.reset();
    while (!answered) {
        clock->advance(10);
        std::this_thread::yield();
    }
    client.join();
    EXPECT_EQ(answer.body.substr(0, 5), "<?xml");
    // Icons need no builder.
    TKmlBuilderLock heldAgain(station->kmlBuilderMutex);
    EXPECT_EQ(curlGet("/0.png").body, std::string(station->iconCache.icon(0, 0)));
}

TEST(HttpOutputTest, StartDrawsIconsOnceAndOnlyWithHttpEnabled) {
    TemporaryFolder folder;
    TfrmMain station(folder.path());
    station.startHttpOutput();
    EXPECT_FALSE(station.iconsDrawn);
    EXPECT_FALSE(station.httpServer->Active());
    EXPECT_TRUE(station.iconCache.icon(0, 0).empty());

    station.httpEnabled = true;
    station.httpAddress = "127.0.0.1";
    station.httpPort = 0;
    station.httpServer->DefaultPort = 0;
    station.startHttpOutput();
    EXPECT_TRUE(station.iconsDrawn);
    EXPECT_TRUE(station.httpServer->Active());
    EXPECT_TRUE(station.httpServer->KeepAlive);
    const char* firstDrawing = station.iconCache.icon(3, 7).data();

    station.stopHttpOutput();
    EXPECT_FALSE(station.httpServer->Active());
    station.startHttpOutput();
    EXPECT_TRUE(station.httpServer->Active());
    EXPECT_EQ(station.iconCache.icon(3, 7).data(), firstDrawing);
    station.stopHttpOutput();
}

TEST_F(HttpServerTest, PortInUseIsToldAndTheServerStaysClosed) {
    TemporaryFolder otherFolder;
    TfrmMain other(otherFolder.path());
    other.httpEnabled = true;
    other.httpAddress = "127.0.0.1";
    other.httpPort = port; // taken by this fixture's server
    EXPECT_EQ(other.startHttpOutput(), "HTTP port " + std::to_string(port) + " in use");
    EXPECT_FALSE(other.httpServer->Active());
    EXPECT_TRUE(other.iconsDrawn);

    // An address that is not this computer's is told with the system's reason.
    other.httpAddress = "192.0.2.1";
    const String told = other.startHttpOutput();
    EXPECT_EQ(told.rfind("HTTP server not started on 192.0.2.1:" + std::to_string(port) + ": Could not bind socket.", 0),
              0u)
        << told;
    EXPECT_FALSE(other.httpServer->Active());
}

TEST(HttpOutputTest, ServerIsPlacedWithItsDesignSettings) {
    TemporaryFolder folder;
    TfrmMain station(folder.path());
    EXPECT_EQ(station.httpServer->DefaultPort, 7080);
    EXPECT_EQ(station.httpServer->ListenQueue, 250);
    EXPECT_EQ(station.httpServer->Bindings.Count(), 0);
    // One client address cannot hold the server: its connections are limited, idle ones closed,
    // and requests carry no body. Forty-five addresses at their limit still leave room for more,
    // and the connections whose clients never read, with those taken beyond the limit (a
    // sixteenth) while room is made, stay within 64 MB at the 30 kB each that bench_serve memory
    // measures.
    EXPECT_GT(station.httpServer->MaxConnectionsPerAddress, 0);
    EXPECT_GT(station.httpServer->MaxConnections, 45 * station.httpServer->MaxConnectionsPerAddress);
    EXPECT_GE(station.httpServer->MaxConnections, 2000);
    EXPECT_LE((station.httpServer->MaxConnections + station.httpServer->MaxConnections / 16) * 30, 64 * 1024);
    EXPECT_GT(station.httpServer->ConnectionTimeout, 0);
    EXPECT_EQ(station.httpServer->MaxRequestBodySize, 0);
}
