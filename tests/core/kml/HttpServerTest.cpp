#include "KmlTestSupport.h"
#include "tests/core/settings/TestFiles.h"
#include "tests/support/ClockDriver.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using namespace kml_test;

namespace {

// One answer as a client sees it.
struct HttpAnswer {
    int status = 0;
    std::string contentType;
    long contentLength = -1;
    // The Retry-After line's value; "" without one.
    std::string retryAfter;
    std::string body;
};

// Splits a raw answer (status line, headers, blank line, body).
HttpAnswer parseAnswer(const std::string& raw) {
    HttpAnswer answer;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return answer;
    const std::string head = raw.substr(0, headEnd);
    answer.body = raw.substr(headEnd + 4);
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    if (line.size() > 12)
        answer.status = std::stoi(line.substr(9, 3));
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
        if (name == "content-type")
            answer.contentType = value;
        else if (name == "content-length")
            answer.contentLength = std::stol(value);
        else if (name == "retry-after")
            answer.retryAfter = value;
    }
    return answer;
}

// A plain TCP connection for requests that curl would not make (odd Host lines, several
// requests on one connection).
class RawConnection {
public:
    RawConnection(const char* address, std::uint16_t port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &target.sin_addr);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
        timeval limit{testing_support::mustHappenWithin.count(), 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~RawConnection() { ::close(socket_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }

    // Sends a GET and reads one answer, whose body is as long as its Content-Length says.
    HttpAnswer get(const std::string& path, const std::string& host) {
        return request("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }
    // Sends `request` as it stands and reads one answer.
    HttpAnswer request(const std::string& request) {
        if (::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return {};
        while (pending_.find("\r\n\r\n") == std::string::npos && receive()) {
        }
        HttpAnswer answer = parseAnswer(pending_);
        const std::size_t headLength = pending_.find("\r\n\r\n") + 4;
        const std::size_t total = headLength + static_cast<std::size_t>(std::max(answer.contentLength, 0L));
        while (pending_.size() < total && receive()) {
        }
        answer.body = pending_.substr(headLength, total - headLength);
        pending_.erase(0, total);
        return answer;
    }

private:
    bool receive() {
        char buffer[65536];
        const ssize_t size = ::recv(socket_, buffer, sizeof buffer, 0);
        if (size <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(size));
        return true;
    }

    int socket_ = -1;
    bool connected_ = false;
    std::string pending_;
};

class HttpServerTest : public StationFixture {
protected:
    HttpServerTest() {
        station->httpEnabled = true;
        station->httpAddress = "127.0.0.1";
        // Port 0 on a default port of 0: the system picks a free one.
        station->httpPort = 0;
        station->httpServer->DefaultPort = 0;
        station->startHttpOutput();
        port = station->httpServer->Bindings[0]->Port;
    }
    ~HttpServerTest() override { station->stopHttpOutput(); }

    // The document a build for each host gives, as KML.
    std::map<std::string, std::string> documentsFor(const std::vector<std::string>& hosts) {
        std::map<std::string, std::string> documents;
        for (const std::string& host : hosts)
            documents[host] = build(false, host);
        return documents;
    }

    std::string url(const std::string& path, const char* address = "127.0.0.1") const {
        return "http://" + std::string(address) + ":" + std::to_string(port) + path;
    }

    // GET through curl; the exit status of curl goes to `curlStatus`. The limit only ends a run
    // that would never answer: a large document built under a sanitizer on a loaded machine
    // takes its time.
    HttpAnswer curlGet(const std::string& path, int* curlStatus = nullptr, const std::string& options = "") {
        std::string raw;
        const int status = runCommand("curl -s -i --max-time " +
                                          std::to_string(testing_support::mustHappenWithin.count()) + " " + options +
                                          " '" + url(path) + "'",
                                      &raw);
        if (curlStatus)
            *curlStatus = status;
        return parseAnswer(raw);
    }

    // Serves on without the engine's idle limit: it counts real time, which a test that compresses
    // minutes into the station's virtual clock must not meet, however long the machine takes.
    void serveWithoutIdleLimit() {
        station->stopHttpOutput();
        station->httpServer->ConnectionTimeout = 0;
        station->startHttpOutput();
        port = station->httpServer->Bindings[0]->Port;
    }

    std::uint16_t port = 0;
};

} // namespace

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

    for (const char* path : {"/getkml.htm", "/index.html", "/kml"}) {
        const HttpAnswer answer = curlGet(path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_TRUE(answer.body.empty()) << path;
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

TEST_F(HttpServerTest, PathsThatAreNotIconsGiveAnEmptyAnswer) {
    for (const char* path : {"/330.png", "/8.png", "/-5.png", "/abc.png", "/123.PNG", "/.png", "/12a.png",
                             "/1.5.png", "/99999999999.png", "/favicon.ico"}) {
        const HttpAnswer answer = curlGet(path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_TRUE(answer.body.empty()) << path;
        EXPECT_EQ(answer.contentType.find("image/png"), std::string::npos) << path;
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
    // and requests carry no body. Fifty addresses at their limit still leave room for more.
    EXPECT_GT(station.httpServer->MaxConnectionsPerAddress, 0);
    EXPECT_GT(station.httpServer->MaxConnections, 50 * station.httpServer->MaxConnectionsPerAddress);
    EXPECT_GT(station.httpServer->ConnectionTimeout, 0);
    EXPECT_EQ(station.httpServer->MaxRequestBodySize, 0);
}

namespace {

// Threads of this process now.
int threadCount() {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (dirent* entry = ::readdir(tasks))
        count += entry->d_name[0] != '.';
    ::closedir(tasks);
    return count;
}

// A connection to 127.0.0.1:`port` from the loopback address `source` (all of 127/8 is this
// computer), with a receive buffer of `receiveBuffer` bytes when given; -1 when it cannot be made.
int connectFrom(const std::string& source, std::uint16_t port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Before the connection: the window offered to the server follows from it.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST_F(HttpServerTest, IdleConnectionsFromManyAddressesLeaveRoomForAViewer) {
    constexpr int addresses = 50;
    constexpr int perAddress = 20;
    // Both ends of every connection are descriptors of this process.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2 * addresses * perAddress + 256)
        GTEST_SKIP() << "the process may open only " << limit.rlim_cur << " descriptors";
    const int threadsBefore = threadCount();

    std::vector<int> idle;
    for (int a = 0; a < addresses; ++a) {
        const std::string source = "127.0.1." + std::to_string(a + 1);
        for (int k = 0; k < perAddress; ++k) {
            const int fd = connectFrom(source, port);
            ASSERT_GE(fd, 0) << source;
            idle.push_back(fd);
        }
    }
    // The server closes what passes an address's share and keeps the rest, silent as they are.
    const int perAddressLimit = station->httpServer->MaxConnectionsPerAddress;
    const int expectedHeld = addresses * std::min(perAddress, perAddressLimit);
    int held = 0;
    const auto settleLimit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    do {
        held = 0;
        for (int fd : idle) {
            pollfd polled{fd, POLLIN, 0};
            held += ::poll(&polled, 1, 0) == 0;
        }
    } while (held != expectedHeld && std::chrono::steady_clock::now() < settleLimit &&
             (std::this_thread::sleep_for(std::chrono::milliseconds(20)), true));
    EXPECT_EQ(held, expectedHeld);
    const int threadsWhileIdle = threadCount();
    EXPECT_EQ(threadsWhileIdle, threadsBefore) << "idle connections took threads";

    // A viewer from yet another address gets the document at once: a server held by the idle
    // connections would answer only when they pass their idle limit, half of which tells the two
    // apart on the slowest machine.
    addTwoVessels();
    const auto asked = std::chrono::steady_clock::now();
    std::string code;
    const std::string maxTime = std::to_string(testing_support::mustHappenWithin.count());
    runCommand("curl -s -o /dev/null -w '%{http_code}' --max-time " + maxTime + " --interface 127.0.2.1 '" + url("/") + "'",
               &code);
    const auto served = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_EQ(code, "200");
    EXPECT_LT(served, std::chrono::seconds(station->httpServer->ConnectionTimeout) / 2);
    std::cout << "held " << held << " idle connections from " << addresses << " addresses with "
              << threadsWhileIdle - threadsBefore << " more threads; the viewer was served in " << served.count()
              << " ms; threads at the server's start and after the viewer: " << threadsBefore << ", " << threadCount()
              << std::endl;
    for (int fd : idle)
        ::close(fd);
}

namespace {

// The text between the first `open` from `from` on and the `close` after it; "" without one.
std::string between(const std::string& text, const std::string& open, const std::string& close,
                    std::size_t from = 0) {
    const std::size_t start = text.find(open, from);
    if (start == std::string::npos)
        return "";
    const std::size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// The station's name as a document gives it twice: in its data and as its own name.
std::pair<std::string, std::string> stationNames(const std::string& document) {
    return {between(document, "<StationName>", "</StationName>"),
            between(document, "<name>", "</name>", document.find("</Data>"))};
}

} // namespace

TEST_F(HttpServerTest, SettingsReloadedWhileServingReachEveryDocumentWhole) {
    // Two settings files that give the station different names, put in place in turn.
    const std::string north = folder.file("north.db");
    const std::string south = folder.file("south.db");
    for (const auto& [file, name] : {std::pair{north, "North Quay"}, std::pair{south, "South Quay & Pier"}})
        settings_test::runSqliteTool(file, settings_test::allTables() +
                                               "INSERT INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','" + name + "');");
    const std::set<std::string> names = {"North Quay", "South Quay &amp; Pier"};
    addTwoVessels();
    station->exportEnabled = true;
    station->exportInterval = 60;
    auto load = [&](const std::string& file) {
        std::filesystem::copy_file(file, station->paramsPath, std::filesystem::copy_options::overwrite_existing);
        station->loadSettings();
    };
    load(north);
    station->snapshotThread->Start();
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));

    // A viewer asks for the document again and again while the station reloads its settings and
    // exports every minute of its clock.
    std::atomic<bool> done{false};
    std::vector<std::pair<std::string, std::string>> served;
    std::thread viewer([&] {
        RawConnection connection("127.0.0.1", port);
        while (!done) {
            const HttpAnswer answer = connection.get("/", "station");
            if (answer.status != 200)
                break;
            served.push_back(stationNames(answer.body));
        }
    });
    for (int round = 1; round <= 40; ++round) {
        load(round % 2 ? south : north);
        clock->advance(60000);
    }
    done = true;
    {
        // The last request or export may be waiting for the builder, on the clock.
        testing_support::ClockDriver driver(*clock);
        viewer.join();
        // The last load (the north file) reaches the next document.
        const HttpAnswer last = RawConnection("127.0.0.1", port).get("/", "station");
        const auto lastNames = stationNames(last.body);
        EXPECT_EQ(lastNames.first, "North Quay");
        EXPECT_EQ(lastNames.second, "North Quay");
        station->snapshotThread->TerminateAndWaitFor();
    }

    // Each document carries one name, whole, in both places.
    ASSERT_FALSE(served.empty());
    for (const auto& [data, name] : served) {
        EXPECT_EQ(data, name);
        EXPECT_EQ(names.count(data), 1u) << data;
    }
    const auto exported = stationNames(readFile(folder.file("kml_export/aisQuaymorSnapshot.kml")));
    EXPECT_EQ(exported.first, exported.second);
    EXPECT_EQ(names.count(exported.first), 1u) << exported.first;
}

TEST_F(HttpServerTest, ControlCharactersAndBrokenUtf8FromOutsideLeaveTheDocumentWellFormed) {
    // A station name with control characters, an ESC sequence and a byte that is not UTF-8, as a
    // settings file written by another tool may hold it; TAB is an XML character and stays.
    settings_test::runSqliteTool(station->paramsPath,
                                 settings_test::allTables() +
                                     "INSERT INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','North' || char(1) || "
                                     "'Quay' || char(27) || '[1m' || char(9) || 'A&B' || CAST(x'FF' AS TEXT) || "
                                     "char(31));");
    station->loadSettings();
    station->stationPositionKnown = true;
    station->stationLatitude = 32100000;
    station->stationLongitude = -2700000;
    station->publishSettings();
    // Vessel texts with the same faults, put straight into the list.
    TVessel vessel = makeVessel(244000001, "TUG\x07ONE\xC3");
    std::snprintf(vessel.callSign, sizeof vessel.callSign, "\x1F\xE2\x82");
    std::snprintf(vessel.destination, sizeof vessel.destination, "PORT\x0B\xEF\xBF\xBF");
    vessel.latitude = 1;
    vessel.longitude = 1;
    addVessel(vessel);

    const HttpAnswer answer = curlGet("/");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(wellFormed(answer.body, folder));
    // A control character becomes a space; what is not UTF-8 becomes U+FFFD, one per broken piece.
    const std::string name = "North Quay [1m\tA&amp;B\xEF\xBF\xBD ";
    EXPECT_EQ(countOf(answer.body, "<StationName>" + name + "</StationName>"), 1u);
    EXPECT_EQ(countOf(answer.body, "<name>" + name + "</name>"), 2u);
    EXPECT_EQ(countOf(answer.body, "<tr><td>Name</td><td>" + name + "</td></tr>"), 1u);
    EXPECT_EQ(countOf(answer.body, "<tr><td>Name</td><td>TUG ONE\xEF\xBF\xBD</td></tr>"), 1u);
    EXPECT_EQ(countOf(answer.body, "<tr><td>Callsign</td><td> \xEF\xBF\xBD</td></tr>"), 1u);
    EXPECT_EQ(countOf(answer.body, "<tr><td>Dest</td><td>PORT \xEF\xBF\xBD</td></tr>"), 1u);
}

TEST_F(HttpServerTest, ConcurrentViewersShareOneBuildOfTheDocument) {
    addTwoVessels();
    // A build that cannot pack tells the operator once: the balloons count the builds.
    station->useKmz = true;
    station->publishSettings();
    station->kmzCapacity = 100;
    constexpr int viewers = 8;
    std::vector<HttpAnswer> answers(viewers);
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < viewers; ++i) {
        clients.emplace_back([&, i] {
            answers[static_cast<std::size_t>(i)] = curlGet("/");
            ++answered;
        });
    }
    // A request that waits for the builder by polling is stepped on the platform clock.
    while (answered < viewers) {
        if (clock->sleepers() > 0)
            clock->advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& client : clients)
        client.join();
    ASSERT_EQ(answers[0].body.rfind("<?xml", 0), 0u);
    for (const HttpAnswer& answer : answers) {
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, answers[0].body);
    }
    EXPECT_EQ(balloons().size(), 1u);
}

TEST_F(HttpServerTest, RequestAfterAChangeSeesIt) {
    addTwoVessels();
    const std::string first = curlGet("/").body;
    ASSERT_EQ(first.substr(first.size() - 17), "</Document></kml>");
    EXPECT_EQ(curlGet("/").body, first);

    // A message heard on the road: a new vessel (MMSI 211000935, as gpsdecode reads it) and the
    // VDM counter.
    station->dispatchLine("!AIVDM,1,1,,B,139>NIh01T0h4L2NqRbSQ2m60000,0*6C");
    const std::string heard = curlGet("/").body;
    EXPECT_EQ(first.find("<tr><td>MMSI</td><td>211000935</td></tr>"), std::string::npos);
    EXPECT_NE(heard.find("<tr><td>MMSI</td><td>211000935</td></tr>"), std::string::npos);
    EXPECT_NE(heard.find("<InputStatistics vdm='1'"), std::string::npos);

    // A counter alone, and a record changed in place.
    station->lblCRCCount->add();
    EXPECT_NE(curlGet("/").body.find("crcerr='1'"), std::string::npos);
    {
        std::lock_guard lock(station->vessels.mutex());
        std::snprintf(station->vessels.vessels().front().name, sizeof(TVessel::name), "RENAMED");
    }
    EXPECT_NE(curlGet("/").body.find("<name>RENAMED</name>"), std::string::npos);

    // The time stamp moves with the clock.
    clock->advance(1000);
    EXPECT_NE(curlGet("/").body.find("<TimeStamp>14-03-2026 09:26:54 UTC</TimeStamp>"), std::string::npos);
}

TEST_F(HttpServerTest, KmzLargerThanTenMegabytesIsServedAsKmz) {
    // A station name of random text appears four times and hardly packs: the archive comes to
    // more than 10,000,000 bytes.
    std::mt19937 random(47);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(4000000, ' ');
    for (char& c : name)
        c = alphabet[random() % 62];
    station->siteName = name;
    station->stationPositionKnown = true;
    station->stationLatitude = 32100000;
    station->stationLongitude = -2700000;
    station->useKmz = true;
    station->publishSettings();
    const HttpAnswer answer = curlGet("/");
    EXPECT_EQ(answer.contentType.rfind("application/vnd.google-earth.kmz", 0), 0u) << answer.contentType;
    EXPECT_GT(answer.body.size(), 10000000u);
    EXPECT_EQ(answer.contentLength, static_cast<long>(answer.body.size()));
    EXPECT_TRUE(balloons().empty());
    const std::string archive = folder.file("large.kmz");
    writeFile(archive, answer.body);
    std::string unpacked;
    ASSERT_EQ(runCommand("unzip -p '" + archive + "' aisQuaymorSnapshot.kml", &unpacked), 0);
    station->useKmz = false;
    EXPECT_TRUE(unpacked == build(false, "127.0.0.1:" + std::to_string(port)));
}

TEST_F(HttpServerTest, ServingTheDocumentLeavesTheVesselIndexAsItIs) {
    // A read of the list for the document must not hand it out for changes: that drops the index
    // of the records, which the next message would then build again under the station's lock.
    {
        std::lock_guard lock(station->vessels.mutex());
        for (std::uint32_t i = 0; i < 3; ++i)
            station->vessels.vessels().push_back(makeVessel(300000000 + i, "SILENT"));
    }
    const std::uint64_t before = station->vessels.changes();
    const HttpAnswer answer = curlGet("/");
    ASSERT_EQ(answer.body.substr(answer.body.size() - 17), "</Document></kml>");
    EXPECT_NE(answer.body.find("300000001"), std::string::npos) << "the document was built from the list";
    EXPECT_EQ(station->vessels.changes(), before) << "the list was handed out for changes";
}

namespace {

// 10,000 moving vessels with positions all over the globe and texts of their own.
void addManyVessels(TfrmMain& station, std::uint32_t count) {
    std::lock_guard lock(station.vessels.mutex());
    for (std::uint32_t i = 0; i < count; ++i) {
        TVessel vessel = makeVessel(200000000 + i, "");
        std::snprintf(vessel.name, sizeof vessel.name, "VESSEL %u", i);
        std::snprintf(vessel.callSign, sizeof vessel.callSign, "C%05u", i % 100000);
        std::snprintf(vessel.destination, sizeof vessel.destination, "PORT %u", i % 997);
        vessel.latitude = static_cast<std::int32_t>((i * 7919u) % 108000000u) - 54000000;
        vessel.longitude = static_cast<std::int32_t>((i * 104729u) % 216000000u) - 108000000;
        vessel.speedOverGround = 20 + i % 200;
        vessel.courseOverGround = i % 3600;
        vessel.shipType = static_cast<std::uint8_t>(i % 100);
        station.vessels.vessels().push_back(vessel);
    }
}

// One viewer's connection read without a thread of its own: its answer's status, length, the
// CRC-32 of its body and the pieces of it that tell which build it came from.
struct Viewer {
    int fd = -1;
    std::string head;
    bool headDone = false;
    int status = 0;
    std::size_t length = 0;
    std::size_t received = 0;
    uLong crc = crc32(0, nullptr, 0);
    std::string start; // the body's first bytes
    std::string end;   // its last bytes
    bool done = false;

    // Takes what arrived; false when the connection ended before the answer was whole.
    bool take(const char* data, std::size_t size) {
        if (!headDone) {
            head.append(data, size);
            const std::size_t blank = head.find("\r\n\r\n");
            if (blank == std::string::npos)
                return true;
            const HttpAnswer parsed = parseAnswer(head.substr(0, blank + 4));
            status = parsed.status;
            length = static_cast<std::size_t>(std::max(parsed.contentLength, 0L));
            headDone = true;
            const std::string rest = head.substr(blank + 4);
            return rest.empty() || take(rest.data(), rest.size());
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
        if (start.size() < 2048)
            start.append(data, std::min(size, 2048 - start.size()));
        const std::size_t tail = std::min<std::size_t>(size, 64);
        end.append(data + size - tail, tail);
        if (end.size() > 64)
            end.erase(0, end.size() - 64);
        received += size;
        done = received >= length;
        return true;
    }
};

} // namespace

TEST_F(HttpServerTest, ViewersWaitingForADocumentBuildHoldNoThread) {
    constexpr int addresses = 30;
    constexpr int perAddress = 16; // the station's limit per address
    constexpr int viewers = addresses * perAddress;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2 * viewers + 256)
        GTEST_SKIP() << "the process may open only " << limit.rlim_cur << " descriptors";
    addManyVessels(*station, 10000);
    ASSERT_EQ(curlGet("/").status, 200);

    // The most threads this process runs, sampled while the viewers are served.
    std::atomic<bool> sampling{true};
    std::atomic<int> peak{threadCount()};
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max(peak.load(), threadCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::vector<Viewer> connections(viewers);
    for (int a = 0; a < addresses; ++a)
        for (int k = 0; k < perAddress; ++k) {
            Viewer& viewer = connections[static_cast<std::size_t>(a * perAddress + k)];
            viewer.fd = connectFrom("127.0.3." + std::to_string(a + 1), port);
            ASSERT_GE(viewer.fd, 0);
        }
    // Half the viewers ask at once for a document that has just changed; once the first of them
    // has its answer, the document changes again and the other half ask at once.
    const std::string request = "GET / HTTP/1.1\r\nHost: station\r\n\r\n";
    const auto ask = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            ASSERT_EQ(::send(connections[static_cast<std::size_t>(i)].fd, request.data(), request.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(request.size()));
    };
    // Reads on this thread alone until `enough` answers are whole (each read returns as soon as
    // data arrives; the limit only ends a run that never would).
    int finished = 0;
    std::vector<pollfd> polled(viewers);
    char chunk[1 << 16];
    const auto readUntil = [&](int enough) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (finished < enough && std::chrono::steady_clock::now() < giveUp) {
            for (int i = 0; i < viewers; ++i) {
                const Viewer& viewer = connections[static_cast<std::size_t>(i)];
                polled[static_cast<std::size_t>(i)] = {viewer.done ? -1 : viewer.fd, POLLIN, 0};
            }
            if (::poll(polled.data(), polled.size(), 1000) <= 0)
                continue;
            for (int i = 0; i < viewers; ++i) {
                Viewer& viewer = connections[static_cast<std::size_t>(i)];
                if (viewer.done || !(polled[static_cast<std::size_t>(i)].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t size = ::recv(viewer.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (size <= 0 || !viewer.take(chunk, static_cast<std::size_t>(size)) || viewer.done) {
                    viewer.done = true;
                    ++finished;
                }
            }
        }
    };
    station->lblOtherCount->add();
    ask(0, viewers / 2);
    readUntil(1);
    station->lblOtherCount->add();
    ask(viewers / 2, viewers);
    readUntil(viewers);
    sampling = false;
    sampler.join();

    // Every viewer got a whole document; those that show the same counters got the same bytes.
    std::map<std::string, std::pair<std::size_t, uLong>> builds;
    for (const Viewer& viewer : connections) {
        ::close(viewer.fd);
        ASSERT_EQ(viewer.status, 200);
        ASSERT_EQ(viewer.received, viewer.length);
        ASSERT_GT(viewer.length, 10000u * 500u);
        ASSERT_EQ(viewer.end.substr(viewer.end.size() - 17), "</Document></kml>");
        // What a build shows of the station's state: its time stamp and counters.
        const std::string state = between(viewer.start, "<TimeStamp>", "</TimeStamp>") + " " +
                                  between(viewer.start, "<InputStatistics", "/>");
        ASSERT_NE(state.find("other="), std::string::npos) << state;
        const auto [known, added] = builds.emplace(state, std::pair{viewer.length, viewer.crc});
        EXPECT_EQ(known->second, std::pair(viewer.length, viewer.crc)) << state;
    }
    // The second change reached the viewers who asked after it.
    EXPECT_GE(builds.size(), 2u);
    EXPECT_EQ(finished, viewers);
    EXPECT_LE(peak.load(), 64) << "threads at the most while " << viewers << " viewers waited";
    std::cout << viewers << " viewers served from " << builds.size() << " builds; at most " << peak.load()
              << " threads" << std::endl;
}

namespace {

// Host lines as viewers send them, the longest that passes among them.
std::vector<std::string> viewerHosts() {
    return {"station", "192.168.1.20:7080", "ais.example.org", "[fe80::1]:7080",
            std::string(63, 'h') + "." + std::string(63, 'i') + "." + std::string(63, 'j') + "." +
                std::string(61, 'k') + ":65535"};
}

} // namespace

TEST_F(HttpServerTest, ViewersUnderSeveralHostNamesShareOneBuildAndGetTheirOwnDocuments) {
    addTwoVessels();
    const std::map<std::string, std::string> expected = documentsFor(viewerHosts());
    // A build that cannot pack tells the operator once: the balloons count the builds.
    station->useKmz = true;
    station->publishSettings();
    station->kmzCapacity = 100;
    RawConnection connection("127.0.0.1", port);
    ASSERT_TRUE(connection.connected());
    for (int round = 0; round < 3; ++round)
        for (const std::string& host : viewerHosts()) {
            const HttpAnswer answer = connection.get("/", host);
            ASSERT_EQ(answer.status, 200);
            EXPECT_TRUE(answer.body == expected.at(host)) << host;
            EXPECT_NE(answer.body.find("<href>http://" + host + "/00.png</href>"), std::string::npos) << host;
        }
    EXPECT_EQ(balloons().size(), 1u) << "one build for every host";

    // A change makes the document stale for every host: one build again.
    station->lblOtherCount->add();
    for (const std::string& host : viewerHosts())
        EXPECT_NE(connection.get("/", host).body.find("other='1'"), std::string::npos) << host;
    EXPECT_EQ(balloons().size(), 2u);
}

TEST_F(HttpServerTest, KmzOfEachHostUnpacksToThatHostsDocumentAndCarriesTheWritersHeaders) {
    addTwoVessels();
    const std::map<std::string, std::string> expected = documentsFor(viewerHosts());
    station->useKmz = true;
    station->publishSettings();
    RawConnection connection("127.0.0.1", port);
    ASSERT_TRUE(connection.connected());
    const std::string archive = folder.file("host.kmz");
    std::map<std::string, std::string> archives;
    for (const std::string& host : viewerHosts()) {
        const HttpAnswer answer = connection.get("/", host);
        ASSERT_EQ(answer.status, 200) << host;
        EXPECT_EQ(answer.contentType, "application/vnd.google-earth.kmz; charset=binary") << host;
        EXPECT_EQ(answer.contentLength, static_cast<long>(answer.body.size())) << host;
        writeFile(archive, answer.body);
        std::string tested;
        EXPECT_EQ(runCommand("unzip -t '" + archive + "' 2>&1", &tested), 0) << host << "\n" << tested;
        std::string unpacked;
        ASSERT_EQ(runCommand("unzip -p '" + archive + "' aisQuaymorSnapshot.kml", &unpacked), 0) << host;
        EXPECT_TRUE(unpacked == expected.at(host)) << host;
        // The archive the station's own writer makes of that document, at the same moment: the
        // same headers but for the packed data's size (the pieces are packed apart).
        const std::string written = build(false, host);
        ASSERT_EQ(written.rfind("PK\x03\x04", 0), 0u);
        EXPECT_EQ(answer.body.substr(0, 18), written.substr(0, 18)) << host;
        EXPECT_EQ(answer.body.substr(22, 69 - 22), written.substr(22, 69 - 22)) << host;
        EXPECT_LT(answer.body.size(), written.size() + 512) << host;
        archives[host] = answer.body;
    }
    // Asked again, packed again or not, the same bytes.
    for (const std::string& host : viewerHosts())
        EXPECT_TRUE(connection.get("/", host).body == archives[host]) << host;
}

TEST_F(HttpServerTest, HeadIsAnsweredFromTheKeptDocumentWithoutABuild) {
    addTwoVessels();
    // A build that cannot pack tells the operator once: the balloons count the builds.
    station->useKmz = true;
    station->publishSettings();
    station->kmzCapacity = 100;
    const HttpAnswer document = curlGet("/");
    ASSERT_EQ(document.status, 200);
    ASSERT_EQ(balloons().size(), 1u);
    // Changed since, and asked for with HEAD again and again: no build, the kept document's
    // headers and no body.
    station->lblOtherCount->add();
    for (const char* path : {"/", "/getkml.html", "/GetKML.html"}) {
        std::string raw;
        ASSERT_EQ(runCommand("curl -s -I --max-time " + std::to_string(testing_support::mustHappenWithin.count()) + " '" + url(path) + "'", &raw), 0) << path;
        const HttpAnswer head = parseAnswer(raw);
        EXPECT_EQ(head.status, 200) << path;
        EXPECT_EQ(head.contentType, document.contentType) << path;
        EXPECT_EQ(head.contentLength, static_cast<long>(document.body.size())) << path;
        EXPECT_TRUE(head.body.empty()) << path;
    }
    EXPECT_EQ(balloons().size(), 1u) << "HEAD built the document";
    // The next GET sees the change.
    EXPECT_NE(curlGet("/").body.find("other='1'"), std::string::npos);
    EXPECT_EQ(balloons().size(), 2u);
}

namespace {

// A client that asks for the document under a Host of its own and never reads: its receive
// buffer holds a few kilobytes, so that the answer stays with the station.
class NeverReader {
public:
    NeverReader(const std::string& source, std::uint16_t port, std::string host)
        : host_(std::move(host)), fd_(connectFrom(source, port, 4096)) {
        const std::string request = "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
        connected_ = fd_ >= 0 &&
                     ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
        timeval limit{testing_support::mustHappenWithin.count(), 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~NeverReader() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    NeverReader(const NeverReader&) = delete;
    NeverReader& operator=(const NeverReader&) = delete;

    bool connected() const { return connected_; }
    const std::string& host() const { return host_; }
    int descriptor() const { return fd_; }

    // Reads what has arrived by now, and no more (kept for readAnswer).
    void takeWhatArrived() {
        char chunk[65536];
        for (ssize_t size; (size = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;)
            received_.append(chunk, static_cast<std::size_t>(size));
    }

    // Waits until the answer has stopped arriving: what waits unread is the same on a few looks
    // in a row.
    bool stalled() const {
        const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        int same = 0;
        for (int last = -1; std::chrono::steady_clock::now() < giveUp;) {
            int unread = 0;
            ::ioctl(fd_, FIONREAD, &unread);
            same = unread > 0 && unread == last ? same + 1 : 0;
            if (same == 5)
                return true;
            last = unread;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Reads the whole answer at last.
    HttpAnswer readAnswer() {
        std::string received = std::move(received_);
        char chunk[65536];
        for (;;) {
            const std::size_t head = received.find("\r\n\r\n");
            if (head != std::string::npos) {
                const HttpAnswer parsed = parseAnswer(received.substr(0, head + 4));
                if (received.size() >= head + 4 + static_cast<std::size_t>(std::max(parsed.contentLength, 0L)))
                    return parseAnswer(received);
            }
            const ssize_t size = ::recv(fd_, chunk, sizeof chunk, 0);
            if (size <= 0)
                return parseAnswer(received);
            received.append(chunk, static_cast<std::size_t>(size));
        }
    }

    // Whether the station ends the connection before the answer is whole (what is left is read).
    bool endedByStation() {
        char chunk[65536];
        for (;;) {
            const ssize_t size = ::recv(fd_, chunk, sizeof chunk, 0);
            if (size == 0 || (size < 0 && errno == ECONNRESET))
                return true;
            if (size < 0)
                return false; // still open at the time limit
        }
    }

private:
    std::string host_;
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

} // namespace

TEST_F(HttpServerTest, NeverReadingClientsOfManyHostsShareOneBuildAndAViewerIsStillServed) {
    // A document of about 10 MB: more than the system keeps of an answer for a client.
    addManyVessels(*station, 10000);
    // A build that cannot pack tells the operator once: the balloons count the builds.
    station->useKmz = true;
    station->publishSettings();
    station->kmzCapacity = 100;
    constexpr int addresses = 6;
    constexpr int perAddress = 16; // the station's limit per address
    std::vector<std::unique_ptr<NeverReader>> crowd;
    for (int a = 0; a < addresses; ++a)
        for (int k = 0; k < perAddress; ++k) {
            const std::string host = "viewer-" + std::to_string(a * perAddress + k) + ".example:7080";
            crowd.push_back(std::make_unique<NeverReader>("127.0.4." + std::to_string(a + 1), port, host));
            ASSERT_TRUE(crowd.back()->connected()) << host;
        }
    for (const auto& client : crowd)
        ASSERT_TRUE(client->stalled()) << client->host();
    EXPECT_EQ(balloons().size(), 1u) << "builds for " << crowd.size() << " hosts";
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), 1u);

    // A viewer from another address is served at once, whole.
    const std::string saved = folder.file("viewer.kml");
    const auto asked = std::chrono::steady_clock::now();
    std::string code;
    runCommand("curl -s -o '" + saved + "' -w '%{http_code}' --max-time " +
                   std::to_string(testing_support::mustHappenWithin.count()) + " --interface 127.0.5.1 '" + url("/") +
                   "'",
               &code);
    const auto served = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_EQ(code, "200");
    EXPECT_LT(served, std::chrono::seconds(5));
    EXPECT_TRUE(readFile(saved) == build(false, "127.0.0.1:" + std::to_string(port)));
    // Those of the crowd that read at last get the document of their own host.
    for (const std::size_t at : {std::size_t{0}, std::size_t{37}, crowd.size() - 1}) {
        const HttpAnswer answer = crowd[at]->readAnswer();
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.body == build(false, crowd[at]->host())) << crowd[at]->host();
    }
    std::cout << crowd.size() << " clients of their own host never reading; the viewer was served in "
              << served.count() << " ms" << std::endl;
}

namespace {

// The address and port of a connected socket's end, as `ss` writes them; the other end's with
// `peer`.
std::string endpointOf(int fd, bool peer = false) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (peer)
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length);
    else
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Waits until the station's end of the connection whose client end is `fd` has acknowledged more
// than `beyond` bytes, every byte the client received, and has none on its way: the station can
// then see all that the client has taken. Gives the bytes acknowledged; -1 when the station's end
// has gone or that does not come within the limit. Told by the system's `ss`.
long long acknowledgedAtStation(int fd, long long beyond = -1) {
    const std::string client = endpointOf(fd);
    const std::string station = endpointOf(fd, true);
    const auto number = [](const std::string& info, const std::string& name) {
        const std::size_t at = info.find(" " + name + ":");
        return at == std::string::npos ? 0LL : std::atoll(info.c_str() + at + name.size() + 2);
    };
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::string listed;
        runCommand("ss -Htin '( src " + client + " and dst " + station + " ) or ( src " + station + " and dst " +
                       client + " )'",
                   &listed);
        std::istringstream lines(listed);
        std::string socketLine;
        std::string info;
        long long received = -1;
        long long acknowledged = -2;
        bool inFlight = true;
        bool stationEnd = false;
        while (std::getline(lines, socketLine) && std::getline(lines, info)) {
            std::istringstream fields(socketLine);
            std::string state, receiveQueue, sendQueue, local;
            fields >> state >> receiveQueue >> sendQueue >> local;
            if (local == client) {
                received = number(info, "bytes_received");
            } else {
                stationEnd = true;
                acknowledged = number(info, "bytes_acked");
                inFlight = info.find(" unacked:") != std::string::npos;
            }
        }
        if (!stationEnd)
            return -1; // the station has closed its end
        if (received == acknowledged && !inFlight && acknowledged > beyond)
            return acknowledged;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// The real seconds each step of a test took and the documents the station held as it ended,
// printed as the test ends: a step that waited long names itself, with what the station held.
class StepTimes {
public:
    explicit StepTimes(TKmlDocumentCache& documents) : documents_(documents) {}
    ~StepTimes() {
        step("end");
        std::cout << "steps (real seconds, documents held after):" << said_.str() << "\n";
    }
    void step(const char* next) {
        const auto now = std::chrono::steady_clock::now();
        said_ << " " << name_ << " " << std::fixed << std::setprecision(1)
              << std::chrono::duration<double>(now - since_).count() << " (" << documents_.documentsHeld() << ");";
        name_ = next;
        since_ = now;
    }

private:
    TKmlDocumentCache& documents_;
    std::ostringstream said_;
    const char* name_ = "start";
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

} // namespace

TEST_F(HttpServerTest, PastItsShareOfDocumentsTheStationRefusesThenCutsOnlyTheLongestStalledClient) {
    StepTimes steps(station->kmlDocuments);
    // A document of about 10 MB: more than the system keeps of an answer for a client.
    addManyVessels(*station, 10000);
    // The clients that take nothing are cut by the stall limit on the station's clock alone.
    serveWithoutIdleLimit();
    steps.step("holders");
    // Each client asks in a second of its own: each holds a document of its own.
    const std::size_t share = TKmlDocumentCache::olderDocumentsHeld + 1;
    std::vector<std::unique_ptr<NeverReader>> holding;
    for (std::size_t i = 0; i < share; ++i) {
        clock->advance(1000);
        holding.push_back(std::make_unique<NeverReader>("127.0.6." + std::to_string(i + 1), port, "holder"));
        ASSERT_TRUE(holding.back()->connected());
        ASSERT_TRUE(holding.back()->stalled());
    }
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), share);
    steps.step("refused");

    // A build now would hold one document more than the share: refused, with when to ask again:
    // the stall limit, as the station has just seen every client take the start of its answer.
    clock->advance(1000);
    RawConnection viewer("127.0.0.1", port);
    ASSERT_TRUE(viewer.connected());
    const HttpAnswer refused = viewer.get("/", "station");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(refused.body.find("<?xml"), std::string::npos);
    EXPECT_EQ(refused.retryAfter, "90");
    // The first client reads a little meanwhile, the others take nothing. A second before the
    // limit, still none is cut.
    steps.step("read a little");
    const long long before = acknowledgedAtStation(holding[0]->descriptor());
    ASSERT_GE(before, 0);
    holding[0]->takeWhatArrived();
    steps.step("acknowledged after reading");
    ASSERT_GT(acknowledgedAtStation(holding[0]->descriptor(), before), before);
    steps.step("early");
    clock->advance(89000);
    const HttpAnswer early = viewer.get("/", "station");
    EXPECT_EQ(early.status, 503);
    EXPECT_EQ(early.retryAfter, "1");
    // At the limit one is cut, the first held of those that took nothing, and the viewer is served.
    steps.step("answered");
    clock->advance(1000);
    const HttpAnswer answer = viewer.get("/", "station");
    EXPECT_EQ(answer.status, 200);
    ASSERT_GT(answer.body.size(), 17u);
    EXPECT_EQ(answer.body.substr(answer.body.size() - 17), "</Document></kml>");
    EXPECT_TRUE(holding[1]->endedByStation());
    // What it held goes with it; the others keep theirs and get them whole when they read.
    steps.step("let go");
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (station->kmlDocuments.documentsHeld() > share - 1 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), share - 1);
    steps.step("read whole");
    for (const std::size_t kept : {std::size_t{0}, std::size_t{2}, std::size_t{3}, std::size_t{4}}) {
        const HttpAnswer whole = holding[kept]->readAnswer();
        EXPECT_EQ(whole.status, 200) << kept;
        EXPECT_EQ(static_cast<long>(whole.body.size()), whole.contentLength) << kept;
        EXPECT_EQ(whole.body.substr(whole.body.size() - 17), "</Document></kml>") << kept;
    }
}

// A viewer that reads its answer at 2 kB a second with the system's default buffers takes it in
// bursts, with a minute or so between two of them, and keeps it to the end beside a live feed that
// changes the document at every moment and 14 clients that ask for it and never read. Of those,
// only as many are cut as bring the documents held back within the station's share, those stalled
// longest first; those that find no room are refused with the seconds to wait. The station's
// clock is virtual: each second of it, the viewer reads 2 kB (waiting, in real time, for what its
// system lets arrive), and the station sees what it took before each request.
TEST_F(HttpServerTest, SlowViewerKeepsItsAnswerBesideALiveFeedAndClientsThatNeverRead) {
    addManyVessels(*station, 10000);
    serveWithoutIdleLimit();

    const std::string expected = build(false, "slow.example");
    const int viewer = connectFrom("127.0.13.1", port);
    ASSERT_GE(viewer, 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: slow.example\r\n\r\n";
    ASSERT_EQ(::send(viewer, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    timeval limit{testing_support::mustHappenWithin.count(), 0};
    ::setsockopt(viewer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string received;
    std::size_t whole = std::string::npos; // the answer's length with its head, once known
    bool ended = false;
    const auto readSecond = [&] {
        char chunk[2048];
        for (std::size_t taken = 0; taken < sizeof chunk && !ended && received.size() != whole;) {
            const std::size_t room = whole == std::string::npos ? sizeof chunk : whole - received.size();
            const ssize_t got = ::recv(viewer, chunk, std::min(sizeof chunk - taken, room), 0);
            if (got <= 0) {
                ended = true;
                break;
            }
            received.append(chunk, static_cast<std::size_t>(got));
            taken += static_cast<std::size_t>(got);
            if (whole == std::string::npos && received.find("\r\n\r\n") != std::string::npos) {
                const std::size_t head = received.find("\r\n\r\n") + 4;
                whole = head + static_cast<std::size_t>(parseAnswer(received.substr(0, head)).contentLength);
            }
        }
        clock->advance(1000);
        station->dispatchLine("!AIVDM,1,1,,B,139>NIh01T0h4L2NqRbSQ2m60000,0*6C");
    };
    const auto secondsFromStart = [&, start = clock->ticks()] { return (clock->ticks() - start) / 1000; };

    // One client that never reads every 10 seconds, each from an address of its own.
    constexpr int crowdSize = 14;
    std::vector<std::unique_ptr<NeverReader>> crowd;
    // The viewer's connection cut (or a wait that does not end) stops the run: what it got is told.
    const auto seen = [&] { return !ended && acknowledgedAtStation(viewer) >= 0; };
    while (crowd.size() < crowdSize) {
        readSecond();
        if (secondsFromStart() % 10 != 0)
            continue;
        if (!seen())
            break;
        crowd.push_back(std::make_unique<NeverReader>("127.0.14." + std::to_string(crowd.size() + 1), port,
                                                      "crowd-" + std::to_string(crowd.size() + 1) + ".example"));
        ASSERT_TRUE(crowd.back()->connected());
        ASSERT_TRUE(crowd.back()->stalled());
    }
    // Then another viewer every 500 seconds, who reads its answer at once, until the slow one has
    // its answer.
    int viewers = 0;
    while (!ended && received.size() != whole && crowd.size() == crowdSize) {
        readSecond();
        if (secondsFromStart() % 500 != 140)
            continue;
        if (!seen())
            break;
        const HttpAnswer other = RawConnection("127.0.0.1", port).get("/", "other.example");
        EXPECT_EQ(other.status, 200) << secondsFromStart();
        ++viewers;
    }
    ::close(viewer);
    const HttpAnswer slow = parseAnswer(received);
    EXPECT_EQ(slow.status, 200);
    EXPECT_TRUE(slow.body == expected) << "got " << slow.body.size() << " of " << slow.contentLength
                                       << " bytes in " << secondsFromStart() << " s";
    std::cout << "the slow viewer read " << slow.body.size() << " of " << slow.contentLength << " bytes in "
              << secondsFromStart() << " s of the station's clock; " << viewers << " other viewers meanwhile"
              << std::endl;

    // The first four were served, and the station's share then full: the next nine were refused
    // until the first had stalled 90 seconds (seen first at 50 s, when the fifth asked), the
    // fourteenth was served in place of the first, and the first other viewer in place of the
    // second. The third, the fourth and the fourteenth kept their answers.
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const HttpAnswer answer = crowd[i]->readAnswer();
        const bool cut = i == 0 || i == 1;
        const bool refused = i >= 4 && i <= 12;
        EXPECT_EQ(answer.status, refused ? 503 : 200) << i;
        if (refused)
            EXPECT_EQ(answer.retryAfter, std::to_string(90 - 10 * (i - 4))) << i;
        else if (cut)
            EXPECT_LT(static_cast<long>(answer.body.size()), answer.contentLength) << i;
        else
            EXPECT_EQ(static_cast<long>(answer.body.size()), answer.contentLength) << i;
    }
}

TEST_F(HttpServerTest, FailedBuildIsRefusedWith503AndRetryAfter) {
    addTwoVessels();
    // No memory for the document's text: the build fails. (Set as the builder would, holding it.)
    const auto setDocumentSize = [&](std::size_t size) {
        TKmlBuilderLock builder(station->kmlBuilderMutex);
        station->servedDocumentSize = size;
    };
    setDocumentSize(std::numeric_limits<std::size_t>::max() / 4);
    const HttpAnswer failed = curlGet("/");
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(failed.body.find("<?xml"), std::string::npos);
    EXPECT_FALSE(failed.retryAfter.empty());
    EXPECT_GE(std::atoi(failed.retryAfter.c_str()), 1);
    // The next request builds again.
    setDocumentSize(0);
    const HttpAnswer answer = curlGet("/");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.rfind("<?xml", 0), 0u);
}

TEST_F(HttpServerTest, StopRefusesViewersStillWaitingAndEndsWithinItsGrace) {
    // A document of about 10 MB: more than the system keeps of an answer for a client.
    addManyVessels(*station, 10000);
    // A client holds an answer it does not read; then the state changes and an export's upload
    // holds the builder without letting go.
    NeverReader slow("127.0.7.1", port, "slow");
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(slow.stalled());
    clock->advance(1000);
    TKmlBuilderLock exportRunning(station->kmlBuilderMutex);
    HttpAnswer waited;
    std::thread viewer([&] { waited = curlGet("/"); });
    // The build waits for the builder, polling on the platform clock.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));

    // The stop ends within its grace on the platform clock: the clock moves on only that far.
    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        station->stopHttpOutput();
        stopped = true;
    });
    // The stop waits on the clock beside the build.
    ASSERT_TRUE(clock->awaitSleepers(2, testing_support::mustHappenWithinMs));
    const auto grace = static_cast<rtl::Ticks>(station->httpServer->TerminateWaitTime);
    rtl::Ticks moved = 0;
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!stopped && std::chrono::steady_clock::now() < giveUp) {
        if (moved < grace && clock->sleepers() > 0) {
            clock->advance(10);
            moved += 10;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_TRUE(stopped) << "still stopping after " << moved << " ms of its grace of " << grace;
    stopping.join();
    viewer.join();
    EXPECT_EQ(waited.status, 503);
    EXPECT_FALSE(waited.retryAfter.empty());
    EXPECT_TRUE(slow.endedByStation());
    EXPECT_FALSE(station->httpServer->Active());
}

namespace {

// A request with a folded header line: the engine joins the line to the one before in memory of
// the connection's that it keeps until the connection's next request.
const std::string foldedDocumentRequest = "GET / HTTP/1.1\r\nHost: a\r\nX-Folded: first\r\n second\r\n\r\n";

// Closes `fd` with a reset, as a viewer that goes away without a word.
void leaveAbruptly(int fd) {
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

} // namespace

TEST_F(HttpServerTest, DocumentGoesWholeToRequestsWhoseHeadsLeaveTheServerLittleMemory) {
    addTwoVessels();
    const std::string expected = build(false, "a");
    std::string manyLines;
    for (int i = 0; i < 400; ++i)
        manyLines += "x:" + std::to_string(i % 10) + "\r\n";
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"a folded header line", foldedDocumentRequest},
        {"many header lines", "GET / HTTP/1.1\r\nHost: a\r\n" + manyLines + "\r\n"},
        {"a name that is no token and a folded line", "GET / HTTP/1.1\r\nX\xEF\x8D\x83: \x01GET /e HT\r\n l\r\nHost: a\r\n\r\n"},
    };
    for (const auto& request : cases) {
        RawConnection viewer("127.0.0.1", port);
        ASSERT_TRUE(viewer.connected());
        const HttpAnswer answer = viewer.request(request.request);
        EXPECT_EQ(answer.status, 200) << request.what;
        EXPECT_TRUE(answer.body == expected) << request.what << ": " << answer.body.size() << " bytes";
    }
    // Pipelined: the document, then a head the engine refuses, on one connection.
    RawConnection viewer("127.0.0.1", port);
    const HttpAnswer document = viewer.request(foldedDocumentRequest + "GET / HTTP/1.1\r\nHost: a\r\nno colon\r\n\r\n");
    EXPECT_TRUE(document.body == expected) << document.body.size() << " bytes";
    EXPECT_EQ(viewer.request("").status, 400);
    EXPECT_TRUE(curlGet("/").body == build(false, "127.0.0.1:" + std::to_string(port)));
}

TEST_F(HttpServerTest, ViewersThatLeaveWhileTheirDocumentIsBuiltLetGoOfItAndTheStationServesOn) {
    addTwoVessels();
    // A document is held only by the cache and here once no answer holds it any more.
    const auto heldByAnswers = [&] {
        const std::shared_ptr<const TKmlDocument> kept = station->kmlDocuments.last();
        return kept ? kept.use_count() - 2 : -1;
    };
    // An export's upload holds the builder while a viewer asks and leaves.
    auto exportRunning = std::make_unique<TKmlBuilderLock>(station->kmlBuilderMutex);
    const int leaving = connectFrom("127.0.0.1", port);
    ASSERT_GE(leaving, 0);
    ::send(leaving, foldedDocumentRequest.data(), foldedDocumentRequest.size(), MSG_NOSIGNAL);
    // The build polls for the builder on the platform clock: its sleep shows that it waits.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    leaveAbruptly(leaving);
    exportRunning.reset();
    // The answer is made, finds its viewer gone and lets go of the document.
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (heldByAnswers() != 0 && std::chrono::steady_clock::now() < giveUp) {
        if (clock->sleepers() > 0)
            clock->advance(10);
        std::this_thread::yield();
    }
    EXPECT_EQ(heldByAnswers(), 0);
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), 0u);
    EXPECT_EQ(curlGet("/").status, 200);

    // Another leaves while the next build waits for the builder, and the output stops meanwhile.
    clock->advance(1000);
    exportRunning = std::make_unique<TKmlBuilderLock>(station->kmlBuilderMutex);
    const int alsoLeaving = connectFrom("127.0.0.1", port);
    ASSERT_GE(alsoLeaving, 0);
    ::send(alsoLeaving, foldedDocumentRequest.data(), foldedDocumentRequest.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    leaveAbruptly(alsoLeaving);
    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        station->stopHttpOutput();
        stopped = true;
    });
    while (!stopped && std::chrono::steady_clock::now() < giveUp) {
        if (clock->sleepers() > 0)
            clock->advance(10);
        std::this_thread::yield();
    }
    stopping.join();
    exportRunning.reset();
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), 0u);
    // Started again, the station serves the document.
    station->startHttpOutput();
    port = station->httpServer->Bindings[0]->Port;
    const HttpAnswer answer = curlGet("/");
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body == build(false, "127.0.0.1:" + std::to_string(port)));
}
