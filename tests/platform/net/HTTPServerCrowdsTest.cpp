// Crowds past the HTTP server's limit of connections: idle ones, request heads that trickle in,
// answers never read. A viewer from another address still gets in, an honest reader's answer
// beside them completes, and one address's crowd cannot push out other addresses' connections.

#include "HTTPServerTestSupport.h"

#include <netinet/tcp.h>
#include <sys/resource.h>

using namespace httptest;

namespace {

// A connection to 127.0.0.1:`port` from the loopback address `source`, with a receive buffer of
// `receiveBuffer` bytes when given; -1 when it cannot be made.
int connectFrom(const std::string& source, std::uint16_t port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in target = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has ended the connection: the client's system tells it closed or half
// closed by the other end (a never-reading client's unread answer hides an end from poll).
bool endedByServer(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return true;
    return info.tcpi_state != TCP_ESTABLISHED;
}

enum class Kind { idle, trickling, neverReading };

const char* nameOf(Kind kind) {
    return kind == Kind::idle ? "idle" : kind == Kind::trickling ? "trickling a head" : "never reading";
}

// Connections of one kind, `perAddress` from each of `addresses` loopback addresses.
class Crowd {
public:
    Crowd(Kind kind, std::uint16_t port, int addresses, int perAddress, const std::string& network)
        : kind_(kind), port_(port) {
        for (int a = 0; a < addresses; ++a)
            for (int k = 0; k < perAddress; ++k) members_.push_back({network + std::to_string(a + 1), -1});
        refill();
    }
    ~Crowd() {
        for (const Member& member : members_)
            if (member.fd >= 0) ::close(member.fd);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // Opens again every connection the server ended (and opens them the first time).
    void refill() {
        for (Member& member : members_) {
            if (member.fd >= 0 && !endedByServer(member.fd)) continue;
            if (member.fd >= 0) ::close(member.fd);
            member.fd = connectFrom(member.source, port_, kind_ == Kind::neverReading ? 4096 : 0);
            if (member.fd < 0) continue;
            if (kind_ == Kind::trickling) sendText(member.fd, "G");
            if (kind_ == Kind::neverReading) sendText(member.fd, "GET /shared HTTP/1.1\r\nHost: crowd\r\n\r\n");
        }
    }
    // A trickler's next byte of its head.
    void trickle() {
        if (kind_ != Kind::trickling) return;
        for (const Member& member : members_)
            if (member.fd >= 0 && !endedByServer(member.fd)) ::send(member.fd, "E", 1, MSG_NOSIGNAL);
    }
    int open() const {
        int count = 0;
        for (const Member& member : members_) count += member.fd >= 0 && !endedByServer(member.fd);
        return count;
    }
    int size() const { return static_cast<int>(members_.size()); }
    // Waits until the count of open connections has stayed the same for 200 ms.
    friend void settle(const Crowd& crowd) {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        for (int same = 0, last = -1; same < 10 && std::chrono::steady_clock::now() < limit;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int open = crowd.open();
            same = open == last ? same + 1 : 0;
            last = open;
        }
    }

private:
    struct Member {
        std::string source;
        int fd;
    };
    Kind kind_;
    std::uint16_t port_;
    std::vector<Member> members_;
};

// curl's status code and the time it took, asking from `source`.
struct Viewed {
    std::string code;
    std::chrono::milliseconds took;
};

Viewed viewFrom(const std::string& source, const std::string& url) {
    const auto asked = std::chrono::steady_clock::now();
    const std::string code =
        run("curl -s -o /dev/null -w '%{http_code}' --max-time 20 --interface " + source + " '" + url + "'");
    return {code, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked)};
}

} // namespace

class HttpServerCrowds : public HttpServer {
protected:
    static constexpr int limit = 32;
    static constexpr int perAddress = 16;
    // As many addresses as pass the limit with 16 each.
    static constexpr int addresses = limit / perAddress + 1;
    void SetUp() override {
        HttpServer::SetUp();
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < 4 * limit + 256) GTEST_SKIP() << "the process may open only " << files.rlim_cur << " descriptors";
        restartWith(server, [](TIdHTTPServer& s) {
            s.MaxConnections = limit;
            s.MaxConnectionsPerAddress = perAddress;
            s.RequestHeadTimeout = 60;
            // A crowd connects faster than the engine takes connections in: the system queues them.
            s.ListenQueue = 256;
        });
    }
};

TEST_F(HttpServerCrowds, AViewerOfAnotherAddressIsServedPastTheLimitWhateverTheCrowdDoes) {
    for (const Kind kind : {Kind::idle, Kind::trickling, Kind::neverReading}) {
        Crowd crowd(kind, server.Bindings[0]->Port, addresses, perAddress,
                    "127.0." + std::to_string(50 + static_cast<int>(kind)) + ".");
        ASSERT_GT(crowd.size(), limit);
        // The crowd holds every connection there is, the last crowd gone, once the server has made
        // its choices: the count stays the same a while.
        settle(crowd);
        EXPECT_EQ(crowd.open(), limit) << nameOf(kind);
        // Every time the crowd takes its connections back, the next viewer is served at once.
        for (int round = 0; round < 4; ++round) {
            crowd.refill();
            crowd.trickle();
            settle(crowd);
            const Viewed viewed = viewFrom("127.0.59." + std::to_string(round + 1), base + "/doc");
            EXPECT_EQ(viewed.code, "200") << nameOf(kind) << ", round " << round;
            EXPECT_LT(viewed.took, std::chrono::seconds(2)) << nameOf(kind) << ", round " << round;
        }
    }
}

TEST_F(HttpServerCrowds, AnHonestReadersAnswerBesideACrowdThatNeverReadsCompletes) {
    Crowd crowd(Kind::neverReading, server.Bindings[0]->Port, addresses, perAddress, "127.0.52.");
    settle(crowd);
    // 16 MB read as fast as it comes, while the crowd takes back what it loses.
    auto reader = std::async(std::launch::async, [this] {
        return run("curl -s -o /dev/null -w '%{http_code} %{size_download}' --max-time 120 --interface 127.0.53.1 '" +
                   base + "/large'");
    });
    while (reader.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) crowd.refill();
    EXPECT_EQ(reader.get(), "200 " + std::to_string(16 << 20));
}

TEST_F(HttpServerCrowds, OneAddressesCrowdCannotPushOutOtherAddressesConnections) {
    restartWith(server, [](TIdHTTPServer& s) { s.MaxConnectionsPerAddress = 0; });
    // Eight addresses hold two kept-alive connections each, idle after a request.
    std::vector<int> others;
    for (int a = 0; a < 8; ++a)
        for (int k = 0; k < 2; ++k) {
            const int fd = connectFrom("127.0.54." + std::to_string(a + 1), server.Bindings[0]->Port);
            ASSERT_GE(fd, 0);
            sendText(fd, "GET /doc HTTP/1.1\r\nHost: other\r\n\r\n");
            EXPECT_NE(receiveUntil(fd, "</kml>").find("<kml>other</kml>"), std::string::npos);
            others.push_back(fd);
        }
    // One address opens far more than the rest of the limit, idle, and more again.
    Crowd crowd(Kind::idle, server.Bindings[0]->Port, 1, 3 * limit, "127.0.55.");
    for (int round = 0; round < 3; ++round) crowd.refill();
    settle(crowd);
    EXPECT_LE(crowd.open(), limit - static_cast<int>(others.size()));
    // Every other address's connection is still there and serves.
    for (const int fd : others) {
        EXPECT_FALSE(endedByServer(fd));
        sendText(fd, "GET /doc HTTP/1.1\r\nHost: still\r\n\r\n");
        EXPECT_NE(receiveUntil(fd, "</kml>").find("<kml>still</kml>"), std::string::npos);
        ::close(fd);
    }
}

TEST_F(HttpServerCrowds, AHeadThatTakesLongerThanAWholeHeadMayIsClosedHoweverItTrickles) {
    restartWith(server, [](TIdHTTPServer& s) { s.RequestHeadTimeout = 2; });
    const int trickler = connectFrom("127.0.56.1", server.Bindings[0]->Port);
    ASSERT_GE(trickler, 0);
    const auto start = std::chrono::steady_clock::now();
    const std::string head = "GET /doc HTTP/1.1\r\nHost: slow\r\n\r\n";
    // A byte every 200 ms: never idle for long, and never done within 2 s.
    std::size_t sent = 0;
    while (!endedByServer(trickler) && sent < head.size() &&
           std::chrono::steady_clock::now() - start < testing_support::mustHappenWithin) {
        ::send(trickler, head.data() + sent++, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(endedByServer(trickler)) << "after " << sent << " bytes";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(sent, head.size());
    ::close(trickler);
    // A head that comes whole is served, and so is one that comes in a few parts in time.
    EXPECT_EQ(bodyOf(run("curl -s -i '" + base + "/doc'")), "<kml>127.0.0.1:" + std::to_string(server.Bindings[0]->Port) + "</kml>");
    const int parts = connectFrom("127.0.56.2", server.Bindings[0]->Port);
    sendText(parts, "GET /doc HT");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sendText(parts, "TP/1.1\r\nHost: parts\r\n\r\n");
    EXPECT_NE(receiveUntil(parts, "</kml>").find("<kml>parts</kml>"), std::string::npos);
    ::close(parts);
}
