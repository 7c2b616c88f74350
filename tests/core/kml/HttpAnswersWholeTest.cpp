// The document's answers as viewers take them: whole and byte for byte what the station's writer
// makes for each viewer's host, KML and KMZ, for viewers asking at once, reading slowly beside
// one that never reads, and whatever the request's head leaves of the engine's memory for the
// connection. The expected bytes come from the writer building the whole document for the host
// (not from the pieces an answer is sent in) and, for KMZ, from unzip.

#include "HttpTestSupport.h"

using namespace kml_http_test;

namespace {

// Two viewers under hosts of different lengths: every icon address differs in length and text.
const std::string firstHost = "station";
const std::string secondHost = "viewer-" + std::string(40, 'x') + ".example.org:7080";

} // namespace

class HttpAnswersWholeTest : public HttpServerTest {
protected:
    // What a client gets for a GET through curl with `host`, into a file; its HTTP status.
    int curlInto(const std::string& file, const std::string& host) {
        std::string status;
        runCommand("curl -s -o '" + file + "' -w '%{http_code}' --max-time " +
                       std::to_string(testing_support::mustHappenWithin.count()) + " -H 'Host: " + host + "' '" +
                       url("/") + "'",
                   &status);
        return std::atoi(status.c_str());
    }
    // The KML text of the answer in `file`: the file itself, or the archive's one entry, which
    // unzip and Python's zipfile both read, and find where the writer puts it: a local header of
    // 69 bytes at the start, the data, one central header of 77 bytes and the end record of 22.
    std::string documentIn(const std::string& file, bool packed) {
        if (!packed)
            return readFile(file);
        std::string tested;
        EXPECT_EQ(runCommand("unzip -t '" + file + "' 2>&1", &tested), 0) << tested;
        std::string unpacked;
        EXPECT_EQ(runCommand("unzip -p '" + file + "' aisQuaymorSnapshot.kml", &unpacked), 0);
        std::string layout;
        EXPECT_EQ(runCommand("python3 -c 'import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1]); e = z.infolist(); size = z.fp.seek(0, 2)\n"
                             "assert z.testzip() is None and len(e) == 1 and e[0].header_offset == 0\n"
                             "assert e[0].compress_type == 8 and e[0].flag_bits == 2\n"
                             "assert e[0].compress_size == size - 69 - 77 - 22 and z.start_dir == size - 77 - 22\n"
                             "print(e[0].filename, len(z.read(e[0])))' '" +
                                 file + "' 2>&1",
                             &layout),
                  0)
            << layout;
        EXPECT_EQ(layout, "aisQuaymorSnapshot.kml " + std::to_string(unpacked.size()) + "\n");
        return unpacked;
    }
    // Everything the station sends on a new connection for `head` until it closes.
    std::string converse(const std::string& head) {
        const int fd = connectFrom("127.0.0.1", port);
        if (fd < 0)
            return {};
        timeval limit{testing_support::mustHappenWithin.count(), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        std::string received;
        char chunk[65536];
        for (ssize_t size; (size = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
            received.append(chunk, static_cast<std::size_t>(size));
        ::close(fd);
        return received;
    }
    void serveAs(bool packed) {
        station->useKmz = packed;
        station->publishSettings();
    }
};

TEST_F(HttpAnswersWholeTest, TwoViewersUnderTheirOwnHostsAtOnceGetTheirOwnWholeDocumentAndItsLength) {
    addManyVessels(*station, 1000);
    const std::map<std::string, std::string> expected = documentsFor({firstHost, secondHost});
    ASSERT_NE(expected.at(firstHost), expected.at(secondHost));
    for (const bool packed : {false, true}) {
        serveAs(packed);
        const std::string what = packed ? "KMZ" : "KML";
        // Both at once, each several times, so that their answers go side by side.
        std::vector<std::thread> viewers;
        std::map<std::string, std::vector<int>> statuses;
        for (const std::string& host : {firstHost, secondHost})
            statuses[host].resize(3);
        for (const std::string& host : {firstHost, secondHost})
            viewers.emplace_back([&, host, &mine = statuses[host]] {
                for (int round = 0; round < 3; ++round)
                    mine[static_cast<std::size_t>(round)] =
                        curlInto(folder.file(host.substr(0, 8) + std::to_string(round)), host);
            });
        for (std::thread& viewer : viewers)
            viewer.join();
        for (const std::string& host : {firstHost, secondHost})
            for (int round = 0; round < 3; ++round) {
                ASSERT_EQ(statuses[host][static_cast<std::size_t>(round)], 200) << what << " " << host;
                const std::string file = folder.file(host.substr(0, 8) + std::to_string(round));
                EXPECT_TRUE(documentIn(file, packed) == expected.at(host)) << what << " " << host << " " << round;
                // HEAD gives the length and type of what GET sent, and no body.
                std::string raw;
                ASSERT_EQ(runCommand("curl -s -I --max-time " + std::to_string(testing_support::mustHappenWithin.count()) +
                                         " -H 'Host: " + host + "' '" + url("/") + "'",
                                     &raw),
                          0);
                const HttpAnswer head = parseAnswer(raw);
                EXPECT_EQ(head.status, 200) << what << " " << host;
                EXPECT_EQ(head.contentLength, static_cast<long>(readFile(file).size())) << what << " " << host;
                EXPECT_EQ(head.contentType, packed ? "application/vnd.google-earth.kmz; charset=binary"
                                                   : "application/vnd.google-earth.kml+xml; charset=utf-8")
                    << what << " " << host;
                EXPECT_TRUE(head.body.empty()) << what << " " << host;
            }
    }
}

TEST_F(HttpAnswersWholeTest, ASlowReaderBesideOneThatNeverReadsGetsItsWholeDocument) {
    addManyVessels(*station, 1000);
    // Built as KML, before the station serves KMZ.
    const std::map<std::string, std::string> expected = documentsFor({firstHost, secondHost});
    for (const bool packed : {false, true}) {
        serveAs(packed);
        const std::string what = packed ? "KMZ" : "KML";
        NeverReader stalled("127.0.0.2", port, firstHost);
        ASSERT_TRUE(stalled.connected());
        ASSERT_TRUE(stalled.stalled()) << what;
        // Small bites with a pause after each, through a small receive buffer: the station sends
        // as the reader takes.
        const int fd = connectFrom("127.0.0.3", port, 4096);
        ASSERT_GE(fd, 0);
        const std::string request = "GET / HTTP/1.1\r\nHost: " + secondHost + "\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        timeval limit{testing_support::mustHappenWithin.count(), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string received;
        char bite[4096];
        for (ssize_t size; (size = ::recv(fd, bite, sizeof bite, 0)) > 0;) {
            received.append(bite, static_cast<std::size_t>(size));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::close(fd);
        const HttpAnswer answer = parseAnswer(received);
        ASSERT_EQ(answer.status, 200) << what;
        EXPECT_EQ(answer.contentLength, static_cast<long>(answer.body.size())) << what;
        const std::string file = folder.file("slow");
        writeFile(file, answer.body);
        EXPECT_TRUE(documentIn(file, packed) == expected.at(secondHost)) << what << ": " << answer.body.size() << " bytes";
        // The one that never read still has its answer under way, and takes it whole at last.
        const HttpAnswer late = stalled.readAnswer();
        ASSERT_EQ(late.status, 200) << what;
        EXPECT_EQ(late.contentLength, static_cast<long>(late.body.size())) << what;
        writeFile(file, late.body);
        EXPECT_TRUE(documentIn(file, packed) == expected.at(firstHost)) << what;
    }
}

TEST_F(HttpAnswersWholeTest, HeadsUpToTheConnectionsMemoryGetTheWholeDocumentOrARefusal) {
    // The engine keeps a request's head, the answer's headers and the list of the answer's pieces
    // in one region of 32 kB. Heads that leave ever less of it, up to and past its end: each gets
    // the whole document, or is refused (431, or the connection closed before any answer when the
    // head leaves no room for the answer's headers), never a document cut short.
    addTwoVessels();
    const std::string host = "a";
    const std::string expected = documentsFor({host}).at(host);
    const std::string start = "GET / HTTP/1.1\r\nHost: " + host + "\r\n";
    const std::string closing = "Connection: close\r\n\r\n";
    std::vector<std::pair<std::string, std::string>> heads;
    for (std::size_t length = 32300; length <= 32700; length += 23)
        heads.emplace_back("a line of " + std::to_string(length),
                           start + "X-Long: " + std::string(length, 'v') + "\r\n" + closing);
    for (int lines = 440; lines <= 452; lines += 3) {
        std::string many;
        for (int i = 0; i < lines; ++i)
            many += "x" + std::to_string(i) + ": y\r\n";
        heads.emplace_back(std::to_string(lines) + " lines", start + many + closing);
    }
    for (std::size_t length = 16100; length <= 16400; length += 50)
        heads.emplace_back("a folded line of twice " + std::to_string(length),
                           start + "X-Folded: " + std::string(length, 'v') + "\r\n " + std::string(length, 'w') +
                               "\r\n" + closing);
    for (const bool packed : {false, true}) {
        serveAs(packed);
        std::size_t whole = 0;
        std::size_t refused = 0;
        std::size_t longestWhole = 0;
        for (const auto& [what, head] : heads) {
            const std::string where = std::string(packed ? "KMZ, " : "KML, ") + what;
            const HttpAnswer answer = parseAnswer(converse(head));
            if (answer.status == 0 || answer.status == 431) {
                ++refused;
                continue;
            }
            ASSERT_EQ(answer.status, 200) << where;
            ASSERT_EQ(answer.contentLength, static_cast<long>(answer.body.size())) << where;
            const std::string file = folder.file("answer");
            writeFile(file, answer.body);
            ASSERT_TRUE(documentIn(file, packed) == expected) << where;
            ++whole;
            longestWhole = std::max(longestWhole, head.size());
        }
        EXPECT_GT(refused, 0u);
        EXPECT_GT(whole, 0u);
        EXPECT_GT(longestWhole, 32300u);
        // The station serves on.
        EXPECT_EQ(curlGet("/").status, 200);
    }
}

TEST_F(HttpAnswersWholeTest, ViewersUnderMoreHostsThanTheDocumentMakesHeadsForGetTheirOwnWholeDocuments) {
    // Clients that never read, each under a host of its own, hold what was made for their hosts
    // (the document makes it for 8 hosts at once: a KML head, a KMZ middle packed with the host);
    // viewers under further hosts, and under one of theirs, still get the document of their own
    // host, whole. Beyond the 8, KMZ goes with its middle stored: larger than a packed one by
    // about the icon styles' text.
    // Enough for a KMZ answer that the system's buffers cannot take whole.
    addManyVessels(*station, 2000);
    std::vector<std::string> hosts;
    for (int i = 0; i < 12; ++i)
        hosts.push_back("crowd-" + std::to_string(i) + ".example:" + std::to_string(7000 + i));
    const std::string lateHost = "late.example";
    std::vector<std::string> all = hosts;
    all.push_back(lateHost);
    const std::map<std::string, std::string> expected = documentsFor(all);
    for (const bool packed : {false, true}) {
        const std::string what = packed ? "KMZ" : "KML";
        serveAs(packed);
        std::vector<std::unique_ptr<NeverReader>> crowd;
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            crowd.push_back(std::make_unique<NeverReader>("127.0.1." + std::to_string(i + 1), port, hosts[i]));
            ASSERT_TRUE(crowd.back()->connected());
            ASSERT_TRUE(crowd.back()->stalled()) << what << ", " << hosts[i];
        }
        std::map<std::string, std::size_t> sizes;
        for (const std::string& host : {lateHost, hosts.front(), hosts.back()}) {
            const std::string file = folder.file("viewer");
            ASSERT_EQ(curlInto(file, host), 200) << what << ", " << host;
            EXPECT_TRUE(documentIn(file, packed) == expected.at(host)) << what << ", " << host;
            sizes[host] = readFile(file).size();
        }
        if (packed) {
            const std::size_t iconStyles = 2 * 33 * 8 * 100;
            EXPECT_GT(sizes[lateHost], sizes[hosts.front()] + iconStyles);
            EXPECT_GT(sizes[hosts.back()], sizes[hosts.front()] + iconStyles);
        }
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            const HttpAnswer late = crowd[i]->readAnswer();
            ASSERT_EQ(late.status, 200) << what << ", " << hosts[i];
            writeFile(folder.file("late"), late.body);
            EXPECT_TRUE(documentIn(folder.file("late"), packed) == expected.at(hosts[i]))
                << what << ", " << hosts[i] << ": " << late.body.size() << " bytes";
        }
    }
}

TEST(KmlAnswerPieces, AHeadIsMadeForAFewHostsAtOnceAndAnswersBeyondThemPutTheHostInAsTheyGo) {
    // A document whose host goes in at three places, all before its last part.
    auto made = std::make_shared<TKmlDocument>();
    made->text = "<a href='http://'/><b href='http://'/><c href='http://'/><rest>shared</rest>";
    made->hostPlaces = {16, 35, 54};
    const std::shared_ptr<const TKmlDocument> document = made;
    const auto joined = [](const TKmlAnswerBody& body) {
        std::string text;
        for (std::size_t i = 0; i < body.pieces.count(); ++i)
            text += body.pieces[i];
        return text;
    };
    // Written out by hand.
    const auto expected = [](const std::string& host) {
        return "<a href='http://" + host + "'/><b href='http://" + host + "'/><c href='http://" + host +
               "'/><rest>shared</rest>";
    };
    // Answers under way for 8 hosts hold a head each: two pieces.
    std::vector<TKmlAnswerBody> underWay;
    for (int i = 0; i < 8; ++i) {
        const std::string host = "h" + std::to_string(i);
        underWay.push_back(TKmlDocument::answerFor(document, host));
        EXPECT_EQ(underWay.back().pieces.count(), 2u) << host;
        EXPECT_EQ(joined(underWay.back()), expected(host)) << host;
    }
    // A further host gets no head of its own: its host goes in at each place as it is sent.
    const TKmlAnswerBody beyond = TKmlDocument::answerFor(document, "beyond");
    EXPECT_EQ(beyond.pieces.count(), 7u);
    EXPECT_EQ(joined(beyond), expected("beyond"));
    // A host whose head is held shares it.
    const TKmlAnswerBody again = TKmlDocument::answerFor(document, "h0");
    EXPECT_EQ(again.pieces.count(), 2u);
    EXPECT_EQ(again.pieces[0].data(), underWay.front().pieces[0].data());
    // Once those answers have gone (the document keeps the heads of the 4 hosts asked for last),
    // a new host gets a head again.
    underWay.clear();
    const TKmlAnswerBody later = TKmlDocument::answerFor(document, "later");
    EXPECT_EQ(later.pieces.count(), 2u);
    EXPECT_EQ(joined(later), expected("later"));
    // A document without places is its text, one piece, whatever the host.
    auto plain = std::make_shared<TKmlDocument>();
    plain->text = "<kml/>";
    const TKmlAnswerBody whole = TKmlDocument::answerFor(plain, "any");
    EXPECT_EQ(whole.pieces.count(), 1u);
    EXPECT_EQ(joined(whole), "<kml/>");
}
