// Crowds past the HTTP server's limit of connections: idle ones, request heads that trickle in,
// answers never read. A viewer from another address still gets in, an honest reader's answer
// beside them completes, and one address's crowd cannot push out other addresses' connections.

#include "HTTPServerTestSupport.h"
#include "SlowHttpClients.h"

#include <netinet/tcp.h>
#include <sys/resource.h>

#include <cstdlib>

using namespace httptest;

namespace {

// A connection to 127.0.0.1:`port` from the loopback address `source`, with a receive buffer of
// `receiveBuffer` bytes and segments of `segment` bytes at the most when given; -1 when it cannot
// be made within 20 s (a server that takes no newcomer would hold its making until the system
// gives up, minutes later).
int connectFrom(const std::string& source, std::uint16_t port, int receiveBuffer = 0, int segment = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (segment > 0) ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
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
    // The connections that have begun to receive their answers.
    int answered() const {
        int count = 0;
        for (const Member& member : members_) count += member.fd >= 0 && unread(member.fd) > 0;
        return count;
    }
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

// Waits until `count()` gives `wanted`, or `mustHappenWithin`; gives each count seen on the way
// and when, for a failure to tell.
template <typename Count>
std::string awaitCount(int wanted, Count count) {
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + testing_support::mustHappenWithin;
    std::string seen;
    for (int last = -1;;) {
        const int now = count();
        if (now != last) {
            const auto after =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            seen += (seen.empty() ? "" : ", ") + std::to_string(now) + " at " + std::to_string(after.count()) + " ms";
            last = now;
        }
        if (now == wanted || std::chrono::steady_clock::now() >= limit) return seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Keeps a crowd at it on a thread of its own: every connection the server ends is opened again at
// once, and the tricklers send a byte of their heads each half second.
class Churn {
public:
    explicit Churn(Crowd& crowd)
        : thread_([this, &crowd] {
              auto nextTrickle = std::chrono::steady_clock::now();
              while (!stop_) {
                  crowd.refill();
                  if (std::chrono::steady_clock::now() >= nextTrickle) {
                      crowd.trickle();
                      nextTrickle += std::chrono::milliseconds(500);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~Churn() {
        stop_ = true;
        thread_.join();
    }
    Churn(const Churn&) = delete;
    Churn& operator=(const Churn&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What a client reading at a pace of its own got: the whole answer as it came, and whether the
// server ended the connection before all of it.
struct Paced {
    std::string received;
    bool cut = false;
};

// The answer's length with its head once the head is in; npos before.
std::size_t wholeLength(const std::string& received) {
    const std::size_t head = received.find("\r\n\r\n");
    const std::size_t length = received.find("Content-Length: ");
    if (head == std::string::npos || length == std::string::npos || length > head) return std::string::npos;
    return head + 4 + std::strtoul(received.c_str() + length + 16, nullptr, 10);
}

// Reads what arrives on `fd` at `bytesPerSecond`, a tenth each 100 ms, until the whole answer is in,
// the server ends the connection, or `stopAfter` bytes (the rest left unread).
Paced readPaced(int fd, int bytesPerSecond, std::size_t stopAfter = std::string::npos) {
    Paced paced;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    auto next = std::chrono::steady_clock::now();
    char chunk[8192];
    while (paced.received.size() != wholeLength(paced.received) && paced.received.size() < stopAfter &&
           std::chrono::steady_clock::now() < limit) {
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
        std::size_t want = static_cast<std::size_t>(bytesPerSecond / 10);
        while (want > 0 && paced.received.size() != wholeLength(paced.received)) {
            const ssize_t got = ::recv(fd, chunk, std::min(want, sizeof chunk), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                paced.cut = true;
                return paced;
            }
            if (got < 0) break;
            paced.received.append(chunk, static_cast<std::size_t>(got));
            want -= static_cast<std::size_t>(got);
        }
    }
    return paced;
}

// curl's status code and the time it took, asking from `source`.
struct Viewed {
    std::string code;
    std::chrono::milliseconds took;
};

// The time is curl's own, from its connect to the answer's end: starting a process from a large
// test program on a busy machine takes long enough to hide what the server did.
Viewed viewFrom(const std::string& source, const std::string& url) {
    const std::string said =
        run("curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 20 --interface " + source + " '" + url + "'");
    const std::size_t space = said.find(' ');
    if (space == std::string::npos) return {said, std::chrono::milliseconds::max()};
    const double seconds = std::strtod(said.c_str() + space + 1, nullptr);
    return {said.substr(0, space), std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000))};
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
        // Each crowd comes to a server that holds nothing. Just after the last crowd closed its
        // connections, the server may not have read all their ends yet: it shares its places
        // between the newcomers and connections already left, and a crowd that takes nothing back
        // keeps fewer than the limit once those have gone.
        restartWith(server, [](TIdHTTPServer&) {});
        Crowd crowd(kind, server.Bindings[0]->Port, addresses, perAddress,
                    "127.0." + std::to_string(50 + static_cast<int>(kind)) + ".");
        ASSERT_GT(crowd.size(), limit);
        // The crowd holds every connection there is once the server has made its choices (room
        // owed for a newcomer taken beyond the limit, made once an answer never read has stalled),
        // and keeps it: the server ends none beyond those choices.
        const std::string seen = awaitCount(limit, [&] { return crowd.open(); });
        settle(crowd);
        EXPECT_EQ(crowd.open(), limit) << nameOf(kind) << "; open connections seen: " << seen;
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

// A never-reading crowd of two addresses holds the limit, its answers under way, when a third
// address's comes: its first newcomer is taken beyond the limit, owed room, and the next ones of
// its address take its place in turn while it waits for its request. Once the answers have
// stalled, the room is made, whichever holds the place by then: the crowds hold the limit, and the
// newcomer's address keeps its place.
TEST_F(HttpServerCrowds, TheRoomOwedForANewcomerBeyondTheLimitIsMadeWhicheverOfItsAddressHoldsThePlace) {
    const std::uint16_t port = server.Bindings[0]->Port;
    Crowd first(Kind::neverReading, port, limit / perAddress, perAddress, "127.0.57.");
    const std::string answered = awaitCount(limit, [&] { return first.answered(); });
    ASSERT_EQ(first.answered(), limit) << "answers begun: " << answered;
    Crowd late(Kind::neverReading, port, 1, perAddress, "127.0.58.");
    const std::string seen = awaitCount(limit, [&] { return first.open() + late.open(); });
    settle(first);
    settle(late);
    EXPECT_EQ(first.open() + late.open(), limit) << "open connections seen: " << seen;
    EXPECT_GE(late.open(), 1);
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

// Tricklers from five addresses, 16 each, past a limit of 64, open again at once each connection
// the server ends and trickle on: every viewer is served within half a second, and what admitting
// a newcomer costs the server in readings of its connections' counters is the same with a tenth of
// the limit held and with all of it, one at the most, however many are held.
TEST_F(HttpServerCrowds, ATrickleChurnPastTheLimitCostsEachNewcomerTheSameAndViewersAreServedAtOnce) {
    constexpr int churnLimit = 64;
    restartWith(server, [](TIdHTTPServer& s) { s.MaxConnections = churnLimit; });
    const std::uint16_t port = server.Bindings[0]->Port;
    struct Phase {
        const char* what;
        int addresses;
        double readsPerNewcomer = 0;
        std::uint64_t newcomers = 0;
    };
    Phase phases[] = {{"a tenth of the limit held", 0}, {"the limit held", churnLimit / perAddress + 1}};
    for (Phase& phase : phases) {
        // A tenth: a crowd within the limit, and newcomers of a churning crowd that its client
        // closes itself, so that the held stay few.
        Crowd held(Kind::trickling, port, 1, churnLimit / 10, "127.0.80.");
        Crowd crowd(Kind::trickling, port, phase.addresses, perAddress, "127.0.81.");
        settle(crowd);
        const TIdHTTPServer::TAdmissionWork before = server.AdmissionWork();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        if (phase.addresses > 0) {
            Churn churn(crowd);
            for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
                const Viewed viewed = viewFrom("127.0.82." + std::to_string(round % 250 + 1), base + "/doc");
                EXPECT_EQ(viewed.code, "200") << phase.what << ", viewer " << round;
                EXPECT_LT(viewed.took, std::chrono::milliseconds(500)) << phase.what << ", viewer " << round;
            }
        } else {
            for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
                const int fd = connectFrom("127.0.83." + std::to_string(round % 250 + 1), port);
                if (fd < 0) continue;
                sendText(fd, "G");
                ::close(fd);
            }
        }
        const TIdHTTPServer::TAdmissionWork after = server.AdmissionWork();
        phase.newcomers = after.Newcomers - before.Newcomers;
        ASSERT_GT(phase.newcomers, 100u) << phase.what;
        phase.readsPerNewcomer =
            static_cast<double>(after.CounterReads - before.CounterReads) / static_cast<double>(phase.newcomers);
        std::cout << phase.what << ": " << phase.newcomers << " newcomers, " << phase.readsPerNewcomer
                  << " readings of counters each" << std::endl;
    }
    // One look at the connection chosen to go, at the most; never one at every connection held.
    for (const Phase& phase : phases) EXPECT_LE(phase.readsPerNewcomer, 1.0) << phase.what;
    EXPECT_LE(phases[1].readsPerNewcomer - phases[0].readsPerNewcomer, 1.0);
}

// A never-reading client from each of 132 addresses past a limit of 32, each opening again 0.2 s
// after the server ends its connection, beside readers of 2 and 5 kB a second with the system's
// default receive buffer, over loopback and on 1,448-byte segments, that asked first: for 70 s,
// long enough for each to open its window again after it was full, every reader keeps its answer
// and reads what its pace allows, however many addresses the crowd spreads over.
TEST_F(HttpServerCrowds, ReadersWithDefaultBuffersKeepTheirAnswersBesideACrowdOfSingleNeverReadingClients) {
    const std::uint16_t port = server.Bindings[0]->Port;
    std::vector<slowclients::PacedReader> readers;
    for (const int segment : {0, 1448})
        for (const int rate : {2000, 5000}) {
            slowclients::PacedReader reader;
            reader.bytesPerSecond = rate;
            reader.segment = segment;
            reader.source = "127.0.90." + std::to_string(readers.size() + 1);
            readers.push_back(reader);
        }
    for (slowclients::PacedReader& reader : readers) ASSERT_TRUE(reader.ask(port, "/large")) << reader.name();
    std::vector<std::thread> reading;
    for (slowclients::PacedReader& reader : readers)
        reading.emplace_back([&reader] {
            reader.readFor(std::chrono::seconds(70));
            reader.readTheRest();
        });
    {
        slowclients::ReconnectingCrowd crowd(port, limit + 100, 5, std::chrono::milliseconds(200));
        for (std::thread& thread : reading) thread.join();
    }
    for (const slowclients::PacedReader& reader : readers) {
        EXPECT_FALSE(reader.cut) << reader.name() << ": cut after " << reader.read + reader.rest << " bytes";
        EXPECT_EQ(reader.read + reader.rest, reader.whole) << reader.name();
        EXPECT_GE(static_cast<double>(reader.read), 0.8 * reader.allowed())
            << reader.name() << ": " << reader.read << " bytes of " << reader.allowed() << " its pace allows";
    }
}

// Both sides of an answer that is not taken, under newcomers that need room (a viewer every
// 100 ms, served beyond the limit of two): a client that never reads keeps its place until it has
// taken nothing for the horizon within which a reader shows it reads (the answer limit, 30 s here),
// and goes then; one that reads keeps its answer as long as it reads, and the horizon after it
// stops. Both with the system's default receive buffer, on 1,448-byte segments as a network link
// gives. The client that never reads asks again as soon as it is cut, so that the limit stays
// taken.
TEST_F(HttpServerCrowds, AnAnswerNotTakenForTheHorizonGoesAndOneTakenKeepsIt) {
    restartWith(server, [](TIdHTTPServer& s) {
        s.MaxConnections = 2;
        s.AnswerTimeout = 30;
    });
    const std::uint16_t port = server.Bindings[0]->Port;
    struct Client {
        const char* what;
        // Bytes read at 20 kB/s before it stops for good.
        std::size_t readFirst;
        int fd = -1;
        bool cutWhileReading = false;
        std::chrono::steady_clock::time_point lastTaken{};
        std::chrono::milliseconds cutAfter{-1};
    };
    Client clients[] = {{"never reading", 0}, {"reading 200 kB, then no more", 200000}};
    for (int i = 0; i < 2; ++i) {
        clients[i].fd = connectFrom("127.0.95." + std::to_string(i + 1), port, 0, 1448);
        ASSERT_GE(clients[i].fd, 0);
        sendText(clients[i].fd, "GET /large HTTP/1.1\r\nHost: taker\r\n\r\n");
    }
    waitUntil([&] { return unread(clients[0].fd) > 0 && unread(clients[1].fd) > 0; });
    // Viewers from addresses of their own ask meanwhile, each needing room.
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::atomic<int> refused{0};
    std::thread viewers([&] {
        for (int round = 0; !stop; ++round) {
            const Viewed viewed = viewFrom("127.0.96." + std::to_string(round % 250 + 1), base + "/doc");
            ++(viewed.code == "200" ? served : refused);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::vector<std::thread> watching;
    for (Client& client : clients)
        watching.emplace_back([&client, &stop, port] {
            const Paced paced = readPaced(client.fd, 20000, client.readFirst);
            client.cutWhileReading = paced.cut;
            // When its system last took something (it reads no more): the server sees the same
            // bytes acknowledged.
            client.lastTaken = std::chrono::steady_clock::now();
            int received = unread(client.fd);
            const auto limit = client.lastTaken + std::chrono::seconds(90);
            while (!endedByServer(client.fd) && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const int now = unread(client.fd);
                if (now != received) client.lastTaken = std::chrono::steady_clock::now();
                received = now;
            }
            if (endedByServer(client.fd))
                client.cutAfter = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                        client.lastTaken);
            // Asks again, and never reads, while the other is watched.
            for (int again = -1; client.readFirst == 0 && !stop;) {
                if (again < 0 || endedByServer(again)) {
                    if (again >= 0) ::close(again);
                    again = connectFrom("127.0.95.1", port, 0, 1448);
                    if (again >= 0) sendText(again, "GET /large HTTP/1.1\r\nHost: taker\r\n\r\n");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (stop && again >= 0) ::close(again);
            }
        });
    watching[1].join();
    stop = true;
    watching[0].join();
    viewers.join();
    for (const Client& client : clients) {
        EXPECT_FALSE(client.cutWhileReading) << client.what;
        EXPECT_GE(client.cutAfter, std::chrono::seconds(29)) << client.what;
        EXPECT_LE(client.cutAfter, std::chrono::seconds(35)) << client.what;
        std::cout << client.what << ": cut " << client.cutAfter.count() << " ms after its system last took something"
                  << std::endl;
        ::close(client.fd);
    }
    EXPECT_GT(served, 0);
    EXPECT_EQ(refused, 0);
    std::cout << served << " viewers served meanwhile" << std::endl;
}
