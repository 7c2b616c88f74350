// What clients can hold of the station over HTTP: idle connections, clients that never read,
// documents held for answers under way, and the viewers served beside them.

#include "HttpTestSupport.h"
#include "tests/platform/net/SlowHttpClients.h"

#include <netinet/tcp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace kml_http_test;

// A suite of its own, run as a test entry of its own (its cases wait on real sockets for seconds).
class HttpClientBudget : public HttpServerTest {
protected:
    // Serves again with a limit of `connections`, for crowds that this process holds
    // `descriptors` of; why not, when it cannot.
    std::string serveWithConnectionLimit(int connections, int descriptors) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < static_cast<rlim_t>(descriptors))
            return "the process may open only " + std::to_string(limit.rlim_cur) + " descriptors";
        station->stopHttpOutput();
        station->httpServer->MaxConnections = connections;
        station->startHttpOutput();
        port = station->httpServer->Bindings[0]->Port;
        return {};
    }
};

namespace {

// Whether the station has ended the connection: the client's system tells it closed or half
// closed by the other end (a never-reading client's unread answer hides an end from poll).
bool endedByStation(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_ESTABLISHED;
}

// The connections the station holds open on `port` as the system tells them (established, or
// ended by the client and not yet closed), whoever's they are.
int connectionsHeldOn(std::uint16_t port) {
    int held = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heads of the columns
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const std::size_t colon = local.rfind(':');
            if (colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port &&
                (state == "01" || state == "08"))
                ++held;
        }
    }
    return held;
}

enum class CrowdKind { idle, trickling, neverReading };
// The hosts a crowd that asks for the document names: each connection one of its own, all one,
// or each request one it never named before.
enum class CrowdHosts { eachItsOwn, one, newEachRequest };

// 16 connections of one kind from each of `addresses` loopback addresses `network`x: silent,
// trickling a request head, or asking for the document under a host of their own (or as `hosts`
// says) and never reading.
class Crowd {
public:
    Crowd(CrowdKind kind, std::uint16_t port, int addresses, const std::string& network,
          CrowdHosts hosts = CrowdHosts::eachItsOwn)
        : kind_(kind), hosts_(hosts), port_(port) {
        for (int a = 0; a < addresses; ++a)
            for (int k = 0; k < 16; ++k)
                members_.push_back({network + std::to_string(a + 1), -1});
        refill();
    }
    ~Crowd() {
        for (const Member& member : members_)
            if (member.fd >= 0)
                ::close(member.fd);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // Opens again every connection the station ended (and opens them the first time).
    void refill() {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            Member& member = members_[i];
            if (member.fd >= 0 && !endedByStation(member.fd))
                continue;
            if (member.fd >= 0)
                ::close(member.fd);
            member.fd = connectFrom(member.source, port_, kind_ == CrowdKind::neverReading ? 4096 : 0);
            if (member.fd < 0)
                continue;
            const std::string host = hosts_ == CrowdHosts::one ? "crowd.example"
                                     : hosts_ == CrowdHosts::newEachRequest
                                         ? "a" + std::to_string(requests_++) + ".crowd-" + std::to_string(i) + ".example"
                                         : "crowd-" + std::to_string(i) + ".example";
            const std::string sent = kind_ == CrowdKind::trickling ? std::string("G")
                                     : kind_ == CrowdKind::idle    ? std::string()
                                                                   : "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
            if (!sent.empty())
                ::send(member.fd, sent.data(), sent.size(), MSG_NOSIGNAL);
        }
    }
    int open() const {
        int count = 0;
        for (const Member& member : members_)
            count += member.fd >= 0 && !endedByStation(member.fd);
        return count;
    }
    int size() const { return static_cast<int>(members_.size()); }
    // The Content-Length of each answer the crowd's open connections have begun to get.
    std::vector<long> answerLengths() const {
        std::vector<long> lengths;
        for (const Member& member : members_) {
            char head[4096];
            const ssize_t peeked = member.fd < 0 || endedByStation(member.fd)
                                       ? -1
                                       : ::recv(member.fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
            const std::string begun(head, static_cast<std::size_t>(std::max<ssize_t>(peeked, 0)));
            if (begun.find("\r\n\r\n") != std::string::npos && parseAnswer(begun).status == 200)
                lengths.push_back(parseAnswer(begun).contentLength);
        }
        return lengths;
    }

private:
    struct Member {
        std::string source;
        int fd;
    };
    CrowdKind kind_;
    CrowdHosts hosts_;
    int requests_ = 0;
    std::uint16_t port_;
    std::vector<Member> members_;
};

} // namespace

TEST_F(HttpClientBudget, CrowdsPastTheLimitOfConnectionsLeaveRoomForAViewerEveryTime) {
    // A limit of a few tens, as the station's 2,000 would be with a hundred times the crowd.
    constexpr int connectionLimit = 40;
    constexpr int addresses = connectionLimit / 16 + 1;
    if (const std::string why = serveWithConnectionLimit(connectionLimit, 4 * 16 * addresses + 256); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(station->httpServer->MaxConnectionsPerAddress, 16);
    // A document of about 1 MB: more than the systems at both ends take of an answer unread.
    addManyVessels(*station, 1000);
    // Built before the crowds come: a viewer's wait is then for a connection alone.
    ASSERT_EQ(curlGet("/").status, 200);
    const int threadsBefore = threadCount();

    for (const CrowdKind kind : {CrowdKind::idle, CrowdKind::trickling, CrowdKind::neverReading}) {
        const char* name = kind == CrowdKind::idle ? "idle" : kind == CrowdKind::trickling ? "trickling" : "never reading";
        // The crowd alone: the connections of the build's request and of the crowd before are gone.
        const auto alone = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (connectionsHeldOn(port) > 0 && std::chrono::steady_clock::now() < alone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(connectionsHeldOn(port), 0) << name;
        Crowd crowd(kind, port, addresses, "127.0." + std::to_string(60 + static_cast<int>(kind)) + ".");
        ASSERT_GT(crowd.size(), connectionLimit);
        // The crowd holds every connection there is once the station has made its choices: the
        // count stays the same a while.
        const auto waitLimit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        for (int same = 0, last = -1; same < 10 && std::chrono::steady_clock::now() < waitLimit;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int open = crowd.open();
            same = open == last ? same + 1 : 0;
            last = open;
        }
        EXPECT_EQ(crowd.open(), connectionLimit) << name;
        if (kind == CrowdKind::idle) {
            EXPECT_EQ(threadCount(), threadsBefore) << "idle connections took threads";
        }
        // Each time the crowd has taken back what it lost, a viewer from another address is
        // served at once: a station held by the crowd would answer only when its connections
        // pass the idle limit, or never.
        for (int round = 0; round < 3; ++round) {
            crowd.refill();
            const auto asked = std::chrono::steady_clock::now();
            std::string code;
            runCommand("curl -s -o /dev/null -w '%{http_code}' --max-time 60 --interface 127.0.2." +
                           std::to_string(round + 1) + " '" + url("/") + "'",
                       &code);
            const auto served =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
            EXPECT_EQ(code, "200") << name << ", round " << round;
            EXPECT_LT(served, std::chrono::seconds(2)) << name << ", round " << round;
            std::cout << name << ", round " << round << ": " << crowd.open() << " of " << crowd.size()
                      << " crowd connections open; the viewer was served in " << served.count() << " ms" << std::endl;
        }
    }
}

// A crowd past the limit of connections asks for the KMZ document and never reads, each request
// under a host it never named before, and takes back every connection it loses. What is made for
// a host is made for at most 8 hosts at once, and beyond them costs an answer no packing (its
// middle goes stored): a viewer under a fixed host is served as soon as beside the same crowd
// asking under one host, give or take what a busy machine varies by (half a second).
TEST_F(HttpClientBudget, ANeverReadingKmzCrowdAskingUnderNewHostsDelaysAViewerNoMoreThanOneAskingUnderOne) {
    constexpr int connectionLimit = 40;
    constexpr int addresses = connectionLimit / 16 + 1;
    constexpr int rounds = 5;
    if (const std::string why = serveWithConnectionLimit(connectionLimit, 2 * 16 * addresses + 256); !why.empty())
        GTEST_SKIP() << why;
    // A KMZ answer of a few hundred kB, more than the systems at both ends take of it unread.
    addManyVessels(*station, 3000);
    station->useKmz = true;
    station->publishSettings();
    ASSERT_EQ(curlGet("/").status, 200);
    const std::string viewerHost = "viewer.example:7080";
    const std::string viewerIcon = "<href>http://" + viewerHost + "/00.png</href>";
    std::map<CrowdHosts, std::vector<double>> waits;
    for (const CrowdHosts hosts : {CrowdHosts::one, CrowdHosts::newEachRequest}) {
        const char* name = hosts == CrowdHosts::one ? "one host" : "a new host each request";
        const auto alone = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (connectionsHeldOn(port) > 0 && std::chrono::steady_clock::now() < alone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Crowd crowd(CrowdKind::neverReading, port, addresses, "127.0." + std::to_string(70 + static_cast<int>(hosts)) + ".",
                    hosts);
        ASSERT_GT(crowd.size(), connectionLimit);
        for (int round = 0; round < rounds; ++round) {
            crowd.refill();
            const std::string saved = folder.file("viewer.kmz");
            const auto asked = std::chrono::steady_clock::now();
            std::string code;
            runCommand("curl -s -o '" + saved + "' -w '%{http_code}' --max-time 60 --interface 127.0.3." +
                           std::to_string(round + 1) + " -H 'Host: " + viewerHost + "' '" + url("/") + "'",
                       &code);
            waits[hosts].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
            ASSERT_EQ(code, "200") << name << ", round " << round;
            std::string tested;
            EXPECT_EQ(runCommand("unzip -t '" + saved + "' 2>&1", &tested), 0) << name << ", round " << round << "\n"
                                                                              << tested;
            std::string unpacked;
            EXPECT_EQ(runCommand("unzip -p '" + saved + "' aisQuaymorSnapshot.kml", &unpacked), 0);
            EXPECT_NE(unpacked.find(viewerIcon), std::string::npos) << name << ", round " << round;
            EXPECT_EQ(unpacked.rfind("</kml>"), unpacked.size() - 6) << name << ", round " << round;
            // Of the crowd's answers under way, those with a middle packed for their host are far
            // shorter than those with it stored: at most 8 hosts have one.
            const std::vector<long> lengths = crowd.answerLengths();
            if (hosts == CrowdHosts::newEachRequest && !lengths.empty()) {
                const long longest = *std::max_element(lengths.begin(), lengths.end());
                const auto packed = std::count_if(lengths.begin(), lengths.end(),
                                                  [&](long length) { return length < longest - 50000; });
                EXPECT_LE(packed, 8) << round << ": " << lengths.size() << " answers under way";
            }
            std::cout << name << ", round " << round << ": " << crowd.open() << " of " << crowd.size()
                      << " crowd connections open, " << lengths.size() << " answers under way; the viewer was served in "
                      << waits[hosts].back() << " s" << std::endl;
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    EXPECT_LE(median(waits[CrowdHosts::newEachRequest]), 1.5 * median(waits[CrowdHosts::one]) + 0.5);
}

// Document sharing counts a client as the server counts its connections: an IPv6 client by its
// /64. Three addresses of one /64 hold five documents with answers their clients never read; a
// viewer of another /64 asks for a sixth. Two clients share the room of 4 documents: the /64 keeps
// 2 and loses 3 (counted by address, four clients would have a share of 1 each, and only 2 would
// be cut). The addresses are those of a network of the test's own (the system's loopback holds
// ::1 alone): the test runs itself again in a network namespace where they are on the loopback.
TEST_F(HttpClientBudget, AddressesOfOneIpv6NetworkShareTheDocumentsAsOneClient) {
    const std::string network = "2001:db8:5:6::";
    if (std::getenv("QUAYMOR_TEST_OWN_NETWORK") == nullptr) {
        std::string said;
        if (runCommand("unshare -n true 2>&1", &said) != 0)
            GTEST_SKIP() << "no network namespace of the test's own here: " << said;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string addresses;
        for (const char* host : {"1", "2", "3"})
            addresses += "ip -6 addr add " + network + host + "/128 dev lo nodad && ";
        std::string ran;
        const int status = runCommand(
            "unshare -n sh -c 'ip link set lo up && " + addresses + "ip -6 addr add 2001:db8:5:7::1/128 dev lo nodad" +
                " && QUAYMOR_TEST_OWN_NETWORK=1 exec \"$0\" --gtest_filter=" + test->test_suite_name() + "." +
                test->name() + "' '" + std::filesystem::read_symlink("/proc/self/exe").string() + "' 2>&1",
            &ran);
        EXPECT_EQ(status, 0) << ran;
        EXPECT_NE(ran.find("[  PASSED  ] 1 test"), std::string::npos) << ran;
        return;
    }
    station->stopHttpOutput();
    station->httpAddress = "::";
    ASSERT_EQ(station->startHttpOutput(), "");
    port = station->httpServer->Bindings[0]->Port;
    // About 2 MB: more than the systems at both ends take of an answer unread.
    addManyVessels(*station, 2000);
    std::vector<std::unique_ptr<NeverReader>> holding;
    for (const char* host : {"1", "1", "2", "2", "3"}) {
        // A second later each: a document of its own.
        clock->advance(1000);
        holding.push_back(std::make_unique<NeverReader>(network + host, port, "holder"));
        ASSERT_TRUE(holding.back()->connected()) << network << host;
        ASSERT_TRUE(holding.back()->stalled()) << network << host;
    }
    ASSERT_EQ(station->kmlDocuments.documentsHeld(), 5u);
    clock->advance(1000);
    const int viewer = connectFrom("2001:db8:5:7::1", port);
    ASSERT_GE(viewer, 0);
    timeval limit{testing_support::mustHappenWithin.count(), 0};
    ::setsockopt(viewer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const std::string request = "GET / HTTP/1.1\r\nHost: viewer\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(viewer, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string received;
    char chunk[65536];
    for (ssize_t size; (size = ::recv(viewer, chunk, sizeof chunk, 0)) > 0;)
        received.append(chunk, static_cast<std::size_t>(size));
    ::close(viewer);
    EXPECT_EQ(parseAnswer(received).status, 200);
    EXPECT_EQ(received.substr(received.size() - 17), "</Document></kml>");
    // The /64 keeps 2 documents (the viewer's went with its answer); counted by address, it would
    // keep 3.
    const auto cutSoFar = [&] {
        int cut = 0;
        for (const auto& holder : holding)
            cut += endedByStation(holder->descriptor());
        return cut;
    };
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while ((station->kmlDocuments.documentsHeld() > 2 || cutSoFar() < 3) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(cutSoFar(), 3);
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), 2u);
}

TEST_F(HttpClientBudget, NeverReadingClientsOfManyHostsShareOneBuildAndAViewerIsStillServed) {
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

// The time stamp a document carries; "" without one.
std::string timeStampOf(const std::string& document) {
    const std::size_t start = document.find("<TimeStamp>");
    const std::size_t end = document.find("</TimeStamp>");
    return start == std::string::npos || end == std::string::npos ? "" : document.substr(start + 11, end - start - 11);
}

// A counter of a document's input statistics (vdm='12'); -1 without it.
int counterOf(const std::string& document, const std::string& name) {
    const std::size_t statistics = document.find("<InputStatistics ");
    const std::size_t at = document.find(" " + name + "='", statistics);
    return statistics == std::string::npos || at == std::string::npos ? -1
                                                                       : std::atoi(document.c_str() + at + name.size() + 3);
}

} // namespace

// Five clients that never read, each from an address of its own, hold a document each, and the
// station's room is full; nothing is heard meanwhile, so that a build would show only a later
// clock. A viewer from another address is answered with the newest document, and nothing is cut
// until the clients that take nothing have stalled for the limit; then one goes, the first held.
TEST_F(HttpClientBudget, PastItsShareOfDocumentsTheStationAnswersWithTheNewestThenCutsOnlyTheLongestStalledClient) {
    StepTimes steps(station->kmlDocuments);
    // A document of about 10 MB: more than the system keeps of an answer for a client.
    addManyVessels(*station, 10000);
    // The clients that take nothing are cut by the stall limit on the station's clock alone.
    serveWithoutIdleLimit();
    steps.step("holders");
    // Each client asks in a second of its own, each from an address of its own: each holds a
    // document of its own, within its share.
    const std::size_t share = station->kmlDocuments.limits().olderDocumentsHeld + 1;
    std::vector<std::unique_ptr<NeverReader>> holding;
    for (std::size_t i = 0; i < share; ++i) {
        clock->advance(1000);
        holding.push_back(std::make_unique<NeverReader>("127.0.6." + std::to_string(i + 1), port, "holder"));
        ASSERT_TRUE(holding.back()->connected());
        ASSERT_TRUE(holding.back()->stalled());
    }
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), share);
    steps.step("newest");

    // A build now would hold one document more than the share: the viewer gets the newest
    // document, the last holder's, a second older than it asked for, and nothing is cut.
    clock->advance(1000);
    RawConnection viewer("127.0.0.1", port);
    ASSERT_TRUE(viewer.connected());
    const HttpAnswer newest = viewer.get("/", "station");
    EXPECT_EQ(newest.status, 200);
    ASSERT_GT(newest.body.size(), 17u);
    EXPECT_EQ(newest.body.substr(newest.body.size() - 17), "</Document></kml>");
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), share);
    // The first client reads a little meanwhile, the others take nothing. A second before the
    // limit, still none is cut, and the newest document is still the answer.
    steps.step("read a little");
    const long long before = acknowledgedAtStation(holding[0]->descriptor());
    ASSERT_GE(before, 0);
    holding[0]->takeALittle();
    steps.step("acknowledged after reading");
    ASSERT_GT(acknowledgedAtStation(holding[0]->descriptor(), before), before);
    steps.step("early");
    const auto stallLimit = static_cast<std::int64_t>(station->kmlDocuments.limits().stallLimit);
    clock->advance(stallLimit - 1000);
    const HttpAnswer early = viewer.get("/", "station");
    EXPECT_EQ(early.status, 200);
    EXPECT_EQ(timeStampOf(early.body), timeStampOf(newest.body));
    // At the limit one is cut, the first held of those that took nothing, and the viewer is served
    // a document of its own moment.
    steps.step("answered");
    clock->advance(1000);
    const HttpAnswer answer = viewer.get("/", "station");
    EXPECT_EQ(answer.status, 200);
    ASSERT_GT(answer.body.size(), 17u);
    EXPECT_EQ(answer.body.substr(answer.body.size() - 17), "</Document></kml>");
    EXPECT_NE(timeStampOf(answer.body), timeStampOf(newest.body));
    EXPECT_TRUE(holding[1]->endedByStation());
    // What it held goes with it; the others keep theirs and get them whole when they read, the
    // last the one the viewer was answered with first.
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
        if (kept == 4) {
            EXPECT_EQ(timeStampOf(whole.body), timeStampOf(newest.body));
        }
    }
}

// A viewer that reads its answer at 2 kB a second with the system's default buffers takes it in
// bursts, with a minute or so between two of them, and keeps it to the end beside a live feed that
// changes the document at every moment and 14 clients that ask for it and never read, each from an
// address of its own. Of those, only as many are cut as bring the documents held back within the
// station's share, those that cost least first; those that find no room get the newest document
// while it is fresh.
// The station's clock is virtual: each second of it, the viewer reads 2 kB (waiting, in real time,
// for what its system lets arrive), and the station sees what it took before each request.
TEST_F(HttpClientBudget, SlowViewerKeepsItsAnswerBesideALiveFeedAndClientsThatNeverRead) {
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

    // Worked out by hand: the first four were served builds of their own, and the station's room
    // was then full (the viewer's document and four). The station sees what a client took only as
    // it looks, short of room: it first saw each of the first four take its buffer at 50 s, when
    // the fifth was answered with the fourth's document, still fresh. From then on every client
    // of the crowd had taken its buffer and nothing since, less than 150 s before: such a client
    // may yet be a reader with the system's default buffer, so the sixth to the fourteenth were
    // answered with the fourth's document (at most 150 s old: 100 s for the fourteenth, at 140 s),
    // and no one was cut. The first other viewer, at 640 s, found the first's, second's and
    // third's documents stalled alike since 50 s: the first's, held longest, went, which brought
    // the documents held back within the room; the later viewers cost no one. The slow viewer,
    // reading all along, was never among them.
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const HttpAnswer answer = crowd[i]->readAnswer();
        const bool cut = i < 1;
        EXPECT_EQ(answer.status, 200) << i;
        if (cut)
            EXPECT_LT(static_cast<long>(answer.body.size()), answer.contentLength) << i;
        else
            EXPECT_EQ(static_cast<long>(answer.body.size()), answer.contentLength) << i;
    }
}

namespace {

// The second of the station's clock a document's time stamp names ("14-03-2026 09:26:53 UTC").
std::time_t stampSecond(const std::string& document) {
    std::tm parts{};
    std::istringstream(timeStampOf(document)) >> std::get_time(&parts, "%d-%m-%Y %H:%M:%S");
    return ::timegm(&parts);
}

// A client that asks for the document under a host of its own and reads it slowly, a little at a
// time as the test says, through a receive buffer of a few kilobytes: the station sees each
// little it takes, not a burst now and then. Once its answer has ended, whole or cut, it asks
// again on a new connection, as a viewer that refreshes does.
class SlowReader {
public:
    SlowReader(std::string source, std::uint16_t port, std::string host)
        : source_(std::move(source)), port_(port), host_(std::move(host)) {
        ask();
    }
    ~SlowReader() { ::close(fd_); }
    SlowReader(const SlowReader&) = delete;
    SlowReader& operator=(const SlowReader&) = delete;

    // Takes `bytes` of the answer, waiting for what has to arrive; asks again if it has ended.
    void take(std::size_t bytes) {
        char chunk[4096];
        for (std::size_t taken = 0; taken < bytes;) {
            if (whole()) {
                ++wholeAnswers_;
                ask();
            }
            const std::size_t room = std::min({sizeof chunk, bytes - taken, length_ - received_.size()});
            const ssize_t got = ::recv(fd_, chunk, room, 0);
            if (got <= 0) {
                ++cutAnswers_;
                ask();
                continue;
            }
            received_.append(chunk, static_cast<std::size_t>(got));
            taken += static_cast<std::size_t>(got);
            const std::size_t head = received_.find("\r\n\r\n");
            if (length_ == unknown && head != std::string::npos)
                length_ = head + 4 + static_cast<std::size_t>(parseAnswer(received_.substr(0, head + 4)).contentLength);
        }
    }
    // Takes the rest of the answer under way at once; gives it.
    HttpAnswer takeTheRest() {
        while (length_ == unknown)
            take(1);
        take(length_ - received_.size());
        return parseAnswer(received_);
    }
    int cutAnswers() const { return cutAnswers_; }
    int wholeAnswers() const { return wholeAnswers_; }

private:
    static constexpr std::size_t unknown = std::numeric_limits<std::size_t>::max();
    bool whole() const { return length_ != unknown && received_.size() == length_; }
    void ask() {
        if (fd_ >= 0)
            ::close(fd_);
        received_.clear();
        length_ = unknown;
        fd_ = connectFrom(source_, port_, 4096);
        ASSERT_GE(fd_, 0) << source_;
        timeval limit{testing_support::mustHappenWithin.count(), 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const std::string request = "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
        ASSERT_EQ(::send(fd_, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    }

    std::string source_;
    std::uint16_t port_;
    std::string host_;
    int fd_ = -1;
    std::string received_;
    std::size_t length_ = unknown;
    int cutAnswers_ = 0;
    int wholeAnswers_ = 0;
};

constexpr const char* positionReport = "!AIVDM,1,1,,B,139>NIh01T0h4L2NqRbSQ2m60000,0*6C";

} // namespace

// Five clients from five addresses read their answers at 2 kB a second of the station's clock,
// each a document of its own moment, beside a live feed that changes the document every second;
// each asks again as soon as its answer has ended. Every document's build holds the station's
// whole room while they read (a document of 2,000 vessels takes them 12 minutes). A viewer from a
// sixth address asks every 10 seconds for 200 seconds: every answer shows the station at most
// the 10 seconds of freshness older than the request (plus the time stamp's whole second), never
// a document those readers keep alive. The station's clock is virtual; the reading is real.
TEST_F(HttpClientBudget, FiveSlowReadersBesideALiveFeedLeaveAViewerOfAnotherAddressAFreshDocument) {
    addManyVessels(*station, 2000);
    serveWithoutIdleLimit();
    const std::time_t freshSeconds = static_cast<std::time_t>(station->kmlDocuments.limits().freshness / 1000);
    std::vector<std::unique_ptr<SlowReader>> readers;
    const auto second = [&] {
        for (const auto& reader : readers)
            reader->take(2048);
        clock->advance(1000);
        station->dispatchLine(positionReport);
    };
    for (int i = 0; i < 5; ++i) {
        readers.push_back(std::make_unique<SlowReader>("127.0.40." + std::to_string(i + 1), port,
                                                       "reader-" + std::to_string(i + 1) + ".example"));
        second();
    }
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), 5u);

    std::ostringstream ages;
    std::time_t oldest = 0;
    int served = 0;
    for (int elapsed = 1; elapsed <= 200; ++elapsed) {
        second();
        if (elapsed % 10 != 0)
            continue;
        const std::time_t asked = std::chrono::system_clock::to_time_t(clock->wallTime());
        const HttpAnswer answer = RawConnection("127.0.0.1", port).get("/", "viewer.example");
        ASSERT_EQ(answer.status, 200) << elapsed;
        ASSERT_GT(answer.body.size(), 17u) << elapsed;
        EXPECT_EQ(answer.body.substr(answer.body.size() - 17), "</Document></kml>") << elapsed;
        const std::time_t age = asked - stampSecond(answer.body);
        EXPECT_LE(age, freshSeconds + 1) << "asked at " << elapsed << " s";
        oldest = std::max(oldest, age);
        ages << " " << age;
        ++served;
    }
    EXPECT_EQ(served, 20);
    int cut = 0;
    for (const auto& reader : readers)
        cut += reader->cutAnswers();
    // Room for the viewer's builds came from the readers.
    EXPECT_GT(cut, 0);
    std::cout << "the viewer's answers were" << ages.str() << " s old (the oldest " << oldest << " s); " << cut
              << " readers' answers were cut" << std::endl;
}

// The other side: five slow readers hold the station's whole room, but nothing is heard any more,
// so that a new build would show only a later clock. A viewer from another address asking every
// 10 seconds for a minute is answered at once with the newest document, which shows every message
// the station heard, and no reader loses its answer; each then gets it whole.
TEST_F(HttpClientBudget, ReadersWithinTheirSharesAreNotCutWhileTheDocumentsDoNotChange) {
    addManyVessels(*station, 2000);
    serveWithoutIdleLimit();
    std::vector<std::unique_ptr<SlowReader>> readers;
    int heard = 0;
    const auto second = [&] {
        for (const auto& reader : readers)
            reader->take(2048);
        clock->advance(1000);
    };
    // Each a document of its own moment, the last showing every message.
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            station->dispatchLine(positionReport);
            ++heard;
        }
        readers.push_back(std::make_unique<SlowReader>("127.0.42." + std::to_string(i + 1), port,
                                                       "reader-" + std::to_string(i + 1) + ".example"));
        second();
    }
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), 5u);
    std::string first;
    for (int elapsed = 1; elapsed <= 60; ++elapsed) {
        second();
        if (elapsed % 10 != 0)
            continue;
        const HttpAnswer answer = RawConnection("127.0.0.1", port).get("/", "viewer.example");
        ASSERT_EQ(answer.status, 200) << elapsed;
        EXPECT_EQ(counterOf(answer.body, "vdm") + counterOf(answer.body, "dup"), heard) << elapsed;
        if (first.empty())
            first = timeStampOf(answer.body);
        else
            EXPECT_EQ(timeStampOf(answer.body), first) << elapsed;
    }
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const HttpAnswer whole = readers[i]->takeTheRest();
        EXPECT_EQ(readers[i]->cutAnswers(), 0) << i;
        EXPECT_EQ(whole.status, 200) << i;
        EXPECT_EQ(static_cast<long>(whole.body.size()), whole.contentLength) << i;
        EXPECT_EQ(whole.body.substr(whole.body.size() - 17), "</Document></kml>") << i;
    }
}

// One client opens a connection every 1.5 seconds, asks for the document and never reads, while a
// live feed makes every document stale a moment later: each of its connections holds a document
// of its own. A viewer from another address asks every 3 seconds and reads its answer: it is
// served every time, a document of its own moment (one that counts every sentence heard before
// it asked), as the client's stalled answers beyond its share go first. The client keeps its
// newest answers.
TEST_F(HttpClientBudget, StalledConnectionsOfOneClientCostAViewerOfAnotherAddressNothing) {
    // A document of about 2 MB: far more than the system keeps of an answer for a client.
    addManyVessels(*station, 2000);
    // The clients that take nothing are cut on the station's clock alone.
    serveWithoutIdleLimit();
    constexpr std::size_t stalledCount = 6;
    std::vector<std::unique_ptr<NeverReader>> stalled;
    int heard = 0;
    int served = 0;
    // Half seconds of the station's clock, 45 seconds in all.
    for (int tick = 0; tick < 90; ++tick) {
        clock->advance(500);
        station->dispatchLine("!AIVDM,1,1,,B,139>NIh01T0h4L2NqRbSQ2m60000,0*6C");
        ++heard;
        if (tick % 3 == 0 && stalled.size() < stalledCount) {
            stalled.push_back(std::make_unique<NeverReader>("127.0.20.1", port,
                                                            "stalled-" + std::to_string(stalled.size()) + ".example"));
            ASSERT_TRUE(stalled.back()->connected());
            ASSERT_TRUE(stalled.back()->stalled());
        }
        if (tick % 6 != 0)
            continue;
        const HttpAnswer answer = RawConnection("127.0.0.1", port).get("/", "viewer.example");
        EXPECT_EQ(answer.status, 200) << tick;
        ASSERT_GT(answer.body.size(), 17u) << tick;
        EXPECT_EQ(answer.body.substr(answer.body.size() - 17), "</Document></kml>") << tick;
        // Each sentence heard counts once, as a message or as a duplicate of one.
        EXPECT_EQ(counterOf(answer.body, "vdm") + counterOf(answer.body, "dup"), heard) << tick;
        served += answer.status == 200;
    }
    EXPECT_EQ(served, 15);
    EXPECT_LE(station->kmlDocuments.documentsHeld(), station->kmlDocuments.limits().olderDocumentsHeld + 1);
    // Worked out by hand: the viewer's requests at 0, 3 and 6 seconds found the client's newest
    // document current. At 7.5 seconds the client's sixth request found five documents held, all
    // its own: alone, its share was the whole bound of four, and its first answer went. At 9
    // seconds the viewer's request found five again: beside the viewer, the client's share was
    // two, and its second to fourth answers went. Its fifth and sixth are whole.
    for (std::size_t i = 0; i < stalled.size(); ++i) {
        const HttpAnswer answer = stalled[i]->readAnswer();
        EXPECT_EQ(answer.status, 200) << i;
        if (i < 4)
            EXPECT_LT(static_cast<long>(answer.body.size()), answer.contentLength) << i;
        else
            EXPECT_EQ(static_cast<long>(answer.body.size()), answer.contentLength) << i;
    }
}

// The engine's idle limit counts real time from a connection's last traffic. A client that reads
// its answer slowly, with a small receive buffer, takes it in many small bursts: each shows as
// traffic, and it keeps its answer however long the whole takes. A client that stops reading
// shows none and is closed at the limit. The limit here is 2 seconds; the reader's pauses, its
// own pace, are a quarter of a second.
TEST_F(HttpClientBudget, SlowReaderKeepsItsAnswerPastTheIdleLimitAndAClientThatStopsIsClosed) {
    addManyVessels(*station, 300);
    station->stopHttpOutput();
    station->httpServer->ConnectionTimeout = 2;
    station->httpServer->AnswerTimeout = 2;
    station->startHttpOutput();
    port = station->httpServer->Bindings[0]->Port;
    const std::string expected = build(false, "slow.example");

    NeverReader stopped("127.0.31.1", port, "stopped.example");
    ASSERT_TRUE(stopped.connected());
    const int reader = connectFrom("127.0.30.1", port, 4096);
    ASSERT_GE(reader, 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: slow.example\r\n\r\n";
    ASSERT_EQ(::send(reader, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    timeval limit{testing_support::mustHappenWithin.count(), 0};
    ::setsockopt(reader, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const auto start = std::chrono::steady_clock::now();
    std::string received;
    std::size_t whole = std::string::npos;
    bool ended = false;
    while (!ended && received.size() != whole) {
        // 16 kB at a time, as it comes, then a pause.
        char chunk[4096];
        for (std::size_t taken = 0; taken < 16384 && received.size() != whole;) {
            const std::size_t room =
                whole == std::string::npos ? sizeof chunk : std::min(sizeof chunk, whole - received.size());
            const ssize_t got = ::recv(reader, chunk, room, 0);
            if (got <= 0) {
                ended = true;
                break;
            }
            received.append(chunk, static_cast<std::size_t>(got));
            taken += static_cast<std::size_t>(got);
            const std::size_t head = received.find("\r\n\r\n");
            if (whole == std::string::npos && head != std::string::npos)
                whole = head + 4 + static_cast<std::size_t>(parseAnswer(received.substr(0, head + 4)).contentLength);
        }
        if (!ended && received.size() != whole)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(reader);
    const HttpAnswer slow = parseAnswer(received);
    EXPECT_EQ(slow.status, 200);
    EXPECT_TRUE(slow.body == expected) << "got " << slow.body.size() << " of " << slow.contentLength << " bytes";
    // It took longer than the limit, so that the limit had its chance.
    EXPECT_GT(took, std::chrono::seconds(2));
    const HttpAnswer cut = stopped.readAnswer();
    EXPECT_EQ(cut.status, 200);
    EXPECT_LT(static_cast<long>(cut.body.size()), cut.contentLength);
    std::cout << "the slow reader took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms for " << slow.body.size() << " bytes" << std::endl;
}


// Past the limit as a hostile network would: 2,100 clients of their own addresses each open one
// connection, ask for the document and never read, and open again 0.2 s after the station ends
// it. Beside them, readers of 1, 2 and 5 kB a second with the system's default receive buffer,
// over loopback and on 1,448-byte segments, half asking before the crowd and half 10 s into it,
// while a live feed changes the document every second: each reads what its pace allows for
// 150 seconds, then takes the rest at once, and every one gets its whole answer. A reader's system
// opens its window again only once it has read nearly all its buffer: over two minutes apart at
// 1 kB a second. A viewer from another address asks every 3 seconds all along and is answered
// whole within 2 seconds every time.
// The viewer's bound is the station's. A sanitizer build runs every thread of the station and of
// this crowd several times slower (the document's build alone takes a ThreadSanitizer build about
// a second), and beside the rest of the suites an AddressSanitizer build once took 4.2 s for one
// fetch of 57: such builds are held to 6 s.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr double viewerAnsweredWithin = 6.0;
#else
constexpr double viewerAnsweredWithin = 2.0;
#endif

TEST_F(HttpClientBudget, ReadersWithDefaultBuffersKeepTheirAnswersBesideAReconnectingNeverReadingCrowd) {
    constexpr int crowdSize = 2100;
    constexpr auto readingTime = std::chrono::seconds(150);
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < static_cast<rlim_t>(crowdSize + 2 * station->httpServer->MaxConnections + 512))
            GTEST_SKIP() << "the process may open only " << limit.rlim_cur << " descriptors";
    }
    ASSERT_GT(crowdSize, station->httpServer->MaxConnections);
    // A document of about 1.1 MB: minutes for every reader.
    addManyVessels(*station, 1000);
    ASSERT_EQ(curlGet("/").status, 200);

    std::vector<slowclients::PacedReader> readers =
        slowclients::readersOfEveryKind([](int n) { return "127.0.70." + std::to_string(n + 1); });
    std::vector<std::thread> reading;
    const auto startReading = [&](bool late) {
        for (slowclients::PacedReader& reader : readers)
            if (reader.late == late) {
                ASSERT_TRUE(reader.ask(port)) << reader.name();
                reading.emplace_back([&reader, readingTime] {
                    reader.readFor(readingTime);
                    reader.readTheRest();
                });
            }
    };
    // The live feed, a sentence a second on the station's clock kept with real time.
    auto nextSecond = std::chrono::steady_clock::now();
    const auto feedUntil = [&](std::chrono::steady_clock::time_point until) {
        while (nextSecond < until) {
            nextSecond += std::chrono::seconds(1);
            std::this_thread::sleep_until(nextSecond);
            clock->advance(1000);
            station->dispatchLine(positionReport);
        }
    };

    // The viewer, every 3 s, timed by curl's own clock from its connect to the answer's end.
    std::atomic<bool> viewing{true};
    std::vector<std::string> viewed;
    std::thread viewer([&] {
        for (auto next = std::chrono::steady_clock::now(); viewing; next += std::chrono::seconds(3)) {
            std::this_thread::sleep_until(next);
            std::string said;
            runCommand("curl -s -o /dev/null -w '%{http_code} %{size_download} %header{content-length} "
                       "%{time_total}' --max-time 20 --interface 127.0.71.1 '" +
                           url("/") + "'",
                       &said);
            viewed.push_back(said);
        }
    });

    startReading(false);
    feedUntil(std::chrono::steady_clock::now() + std::chrono::seconds(2));
    std::optional<slowclients::ReconnectingCrowd> crowd(std::in_place, port, crowdSize, 3, std::chrono::milliseconds(200));
    feedUntil(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    EXPECT_TRUE(crowd->allOpened()) << crowd->opened() << " of the crowd opened";
    startReading(true);
    feedUntil(std::chrono::steady_clock::now() + readingTime + std::chrono::seconds(1));
    for (std::thread& thread : reading)
        thread.join();
    viewing = false;
    viewer.join();
    const std::uint64_t crowdOpened = crowd->opened();
    const std::uint64_t crowdEnded = crowd->ended();
    crowd.reset();

    for (const slowclients::PacedReader& reader : readers) {
        EXPECT_FALSE(reader.cut) << reader.name() << ": cut after " << reader.read + reader.rest << " bytes";
        EXPECT_EQ(reader.read + reader.rest, reader.whole) << reader.name();
        EXPECT_GE(static_cast<double>(reader.read), 0.8 * reader.allowed())
            << reader.name() << ": " << reader.read << " bytes of " << reader.allowed() << " its pace allows";
        std::cout << reader.name() << ": " << (reader.cut ? "cut" : "kept its answer") << ", read " << reader.read
                  << " bytes in " << reader.seconds << " s (" << 100.0 * static_cast<double>(reader.read) / reader.allowed()
                  << "% of its pace), then " << reader.rest << " at once" << std::endl;
    }
    std::vector<double> took;
    for (const std::string& said : viewed) {
        std::istringstream fields(said);
        std::string code;
        long size = -1;
        long length = -2;
        double seconds = 1e9;
        fields >> code >> size >> length >> seconds;
        EXPECT_EQ(code, "200") << said;
        EXPECT_EQ(size, length) << said;
        EXPECT_LT(seconds, viewerAnsweredWithin) << said;
        took.push_back(seconds);
    }
    std::sort(took.begin(), took.end());
    ASSERT_GE(took.size(), 50u);
    std::cout << "the crowd opened " << crowdOpened << " connections, " << crowdEnded << " ended by the station; "
              << took.size() << " fetches of the viewer, the 99th percentile " << took[took.size() * 99 / 100]
              << " s, the longest " << took.back() << " s" << std::endl;
}
