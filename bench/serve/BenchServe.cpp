// The station serving its document. The real program, started headless with a params.db of its
// own, hears a UDP feed of position reports from 10,000 vessels and forwards them to one
// destination; then 16 viewers (`wrk`) fetch its KML document for a while, and the same bytes are
// served by lighttpd, as a static file on a private configuration, in the same run. Reported: both
// request rates, the station's resident size before the load and five seconds after it, and the
// document's size.
//
// Second mode (`gap`): the station hears 1,000,000 vessels, then a steady feed goes on while one
// viewer fetches the document; the destination notes the longest time between two forwarded
// messages during the fetch. Forwarding does not wait for the document: the gap should stay
// within a few milliseconds of the feed's own spacing.
//
// Third mode (`idle`): one viewer asks for an icon again and again on one kept-alive connection,
// first alone, then beside 720 idle connections (16 from each of 45 loopback addresses, within
// the station's limits). The station's processor time per request is measured in both: an idle
// connection should cost a request nothing.
//
// Fourth mode (`crowd`): the station hears 10,000 vessels and serves its document once; then 96
// clients, 16 from each of 6 loopback addresses (the station's limit per address), ask for it,
// each under a Host of its own, and never read their answers (receive buffers of a few
// kilobytes, so that the answers stay with the station). Right after them a viewer from another
// address fetches the document; its time is measured. Reported: the station's resident size before
// the crowd and once every client of the crowd has its answer under way, the growth in documents
// of the size the viewer got, and the viewer's time.
//
// Fifth mode (`slow`): the station hears 10,000 vessels (or as many as the second argument says)
// and a live feed goes on, so that the document changes every moment. A viewer with the system's
// default socket buffers reads the document at 2 kB a second, while 14 clients that never read
// (receive buffers of a few kilobytes) ask for it from addresses of their own, each holding the
// document of its moment; a client of the crowd whose connection the station cuts, or that is
// refused, asks again a second later, and one held past the station's idle limit asks anew.
// Reported: the bytes the viewer got of those its Content-Length announced, how long it took, the
// longest time in which nothing arrived at the viewer (what the station sees as its client taking
// nothing), and the crowd's answers cut by the station and refused with 503.
//
// Sixth mode (`memory`): the station hears 10,000 vessels and serves its document; then clients
// that ask for it and never read (receive buffers of 4 kB), 16 from each loopback address, each
// under a Host of its own, open in rounds: 400 of them, then as many as the station's limit of
// connections takes (the second argument, 1,200 by default). The document is asked for just after
// the wall clock's second turns and the clients come at once, in groups that the station's queue
// of connections takes without loss, so that they share it (the station builds a document anew
// for each second of its time stamp); the documents they hold are told apart by time stamp, a
// round whose clients hold more than one is tried again, and after three tries the documents
// beyond the first are taken off the growth. What stays is what the connections cost; each round
// has a station of its own. Reported: the resident size before and with the clients, the cost of
// one connection, and the growth at the limit. The goal: at most 64 MB above the documents at the
// limit.
//
// Seventh mode (`kmzhosts`): the station hears 10,000 vessels and serves KMZ; a crowd of 140
// loopback addresses x 16 connections (past the station's limit of 2,000) asks for the document
// and never reads, asking again 0.2 s after the station cuts it; in one kind of round under one
// host, in the other each request under a host of its own. A viewer from another address, under a
// fixed host, fetches the document 25 times in each round; two rounds of each kind, in turn.
// Reported: the viewer's waits (median, mean, 90th percentile, longest), the crowd's requests and
// the station's processor time in each kind, and that time for each request of the crowd. The
// goal: the viewer beside new hosts waits at most 1.5x what it waits beside one, on the mean.
// `kmzmemory` is `memory` with the document as KMZ.
//
// Eighth to eleventh modes (`churn`, `trickle`, `reconnect`, `readers`): crowds that churn past the
// limit of connections (ChurnMode.cpp): the station's processor time per newcomer with a tenth of
// the limit held and with all of it; viewers' fetch times beside 140 addresses x 16 trickling
// connections reopened when ended; the resident size with never-reading clients that hold still
// and that reconnect; slow readers with default buffers beside 2,100 never-reading clients that
// reconnect.
//
// Usage: bench_serve [serve|gap|idle|crowd|slow|memory|kmzmemory|kmzhosts|churn|trickle|reconnect|
// readers] [seconds of load (idle, churn, reconnect: of each round; readers: of each reader's
// reading; slow: vessels; memory: connections at the limit)] [program]
// Needs wrk, lighttpd and curl (deps/bench-packages.txt). Build with -DCMAKE_BUILD_TYPE=Release.
// Prints `ratio: station / lighttpd` (requests per second) last in serve mode, `ratio: with idle
// connections / alone` (processor time per request) in idle mode, in crowd mode `ratio:
// growth / goal`: the resident growth in documents over the goal of 4 documents, and in slow mode
// `ratio: received / length` of the slow viewer's answer, in memory mode `ratio: growth at the
// limit / 64 MB`, in kmzhosts mode `ratio: the viewer's mean wait beside a crowd of new hosts /
// beside a crowd of one host`, in churn mode `ratio: limit held / a tenth held` (processor time per
// newcomer), in trickle mode `ratio: 99th percentile of the viewers' fetch times / 0.5 s`, in
// reconnect mode `ratio: most resident with the crowd reconnecting / most with it holding still`,
// and in readers mode `ratio: 99th percentile of the viewer's fetch times / 2 s`.

#include "bench/serve/ChurnMode.h"
#include "bench/support/StationProgram.h"

#include <linux/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace benchsupport;

// The one destination: counts what arrives and, while a watch is on, the longest time between two
// arrivals.
class Destination {
public:
    Destination() : fd_(boundSocket(0, &port_)) {
        thread_ = std::thread([this] { drain(); });
    }
    ~Destination() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    std::uint64_t count() const { return count_.load(); }
    void watch(bool on) {
        longestGap_ = 0;
        watching_ = on;
    }
    double longestGapMs() const { return static_cast<double>(longestGap_.load()) / 1000.0; }

private:
    void drain() {
        char buffer[65536];
        auto last = Clock::now();
        while (!done_) {
            pollfd polled{fd_, POLLIN, 0};
            if (::poll(&polled, 1, 5) > 0) {
                while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
                    const auto now = Clock::now();
                    if (watching_) {
                        const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
                        longestGap_ = std::max<std::int64_t>(longestGap_.load(), gap);
                    }
                    last = now;
                    ++count_;
                }
            }
        }
    }

    std::uint16_t port_ = 0;
    int fd_;
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::int64_t> longestGap_{0};
    std::atomic<bool> watching_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Sends reports of vessels first..first+count-1 (step `step`) at `rate` per second.
void feed(std::uint16_t port, std::uint32_t first, std::uint32_t count, std::uint32_t step, double rate,
          const std::atomic<bool>* stop = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const auto start = Clock::now();
    for (std::uint32_t i = 0; i < count && !(stop && *stop); ++i) {
        if (i % 16 == 0)
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 * i / rate)));
        const std::string line = positionReport(first + i, step) + "\r\n";
        ::sendto(fd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ::close(fd);
}

bool waitFor(const Destination& destination, std::uint64_t expected, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (destination.count() < expected && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return destination.count() >= expected;
}

int run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char chunk[4096];
    std::size_t read;
    while ((read = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        if (output)
            output->append(chunk, read);
    return ::pclose(pipe);
}

// The station's program in a folder of its own: UDP input, one destination, HTTP on `httpPort`.
class Station {
public:
    Station(const std::string& program, std::uint16_t udpPort, std::uint16_t httpPort, std::uint16_t destination,
            bool kmz = false)
        : program_(program, "quaymor-bench-serve-station",
                   "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');"
                   "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(udpPort) +
                       ",'UDP_CONFIG');"
                   "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(httpPort) +
                       ",'HTTP_CONFIG');"
                   "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);"
                   "REPLACE INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);"
                   "REPLACE INTO misc (NAME,VALUE) VALUES ('PURGE_SNAPSHOT',600);"
                   "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
                       std::to_string(destination) + ",1,'bench',0);" +
                       (kmz ? "REPLACE INTO misc (NAME,VALUE) VALUES ('USE_KMZ',1);" : "")) {}
    // Processor time of all its threads so far, in seconds.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(program_.pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the command's name, which ends with the last ')'.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index)
            if (index == 14 || index == 15)
                ticks += std::atof(field.c_str());
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    // Resident size in megabytes.
    double residentMb() const {
        std::ifstream status("/proc/" + std::to_string(program_.pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atof(line.c_str() + 6) / 1024.0;
        return 0;
    }

private:
    StationProgram program_;
};

// lighttpd on a private configuration, serving `root` on `port`.
class StaticServer {
public:
    StaticServer(const fs::path& folder, const fs::path& root, std::uint16_t port) {
        const fs::path config = folder / "lighttpd.conf";
        std::ofstream(config) << "server.document-root = \"" << root.string() << "\"\n"
                              << "server.bind = \"127.0.0.1\"\nserver.port = " << port << "\n"
                              << "server.errorlog = \"" << (folder / "lighttpd.log").string() << "\"\n"
                              << "server.max-connections = 1024\n"
                              << "mimetype.assign = (\".kml\" => \"application/vnd.google-earth.kml+xml\")\n";
        pid_ = spawn({"lighttpd", "-D", "-f", config.string()}, false);
    }
    ~StaticServer() { stopProcess(pid_, SIGTERM); }

private:
    pid_t pid_ = -1;
};

// Requests per second that `wrk` reaches with 16 connections on 4 threads.
double requestsPerSecond(const std::string& url, int seconds) {
    std::string output;
    run("wrk -t4 -c16 -d" + std::to_string(seconds) + "s --timeout 30s '" + url + "' 2>&1", &output);
    const std::size_t at = output.find("Requests/sec:");
    if (at == std::string::npos) {
        std::fprintf(stderr, "wrk said:\n%s\n", output.c_str());
        return 0;
    }
    return std::atof(output.c_str() + at + 13);
}

// Waits until `url` answers, asking again while nothing listens there.
bool answers(const std::string& url) {
    const auto limit = Clock::now() + testing_support::mustHappenWithin;
    while (Clock::now() < limit) {
        if (run("curl -s -o /dev/null --max-time 5 '" + url + "'") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A TCP connection to 127.0.0.1:`port` from the loopback address `source`; -1 when it cannot be made.
int connectFrom(const std::string& source, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = loopback(0);
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    const sockaddr_in target = loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether this process may open `descriptors` at once, its limit raised as far as it goes; says
// so when not.
bool mayOpen(int descriptors) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= static_cast<rlim_t>(descriptors))
        return true;
    std::fprintf(stderr, "this process may open only %llu descriptors\n", static_cast<unsigned long long>(limit.rlim_cur));
    return false;
}

// One viewer on a kept-alive connection asking for `path` for `seconds`; gives the number of
// whole answers, 0 when the connection failed.
long askRepeatedly(std::uint16_t port, const std::string& path, double seconds) {
    const int fd = connectFrom("127.0.0.1", port);
    if (fd < 0)
        return 0;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    long answers = 0;
    std::string pending;
    char chunk[65536];
    while (Clock::now() < end) {
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            break;
        std::size_t whole = std::string::npos;
        for (;;) {
            const std::size_t head = pending.find("\r\n\r\n");
            if (head != std::string::npos) {
                const std::size_t at = pending.find("Content-Length: ");
                const std::size_t length = at < head ? std::strtoul(pending.c_str() + at + 16, nullptr, 10) : 0;
                if (pending.size() >= head + 4 + length) {
                    whole = head + 4 + length;
                    break;
                }
            }
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            pending.append(chunk, static_cast<std::size_t>(got));
        }
        if (whole == std::string::npos)
            break;
        pending.erase(0, whole);
        ++answers;
    }
    ::close(fd);
    return answers;
}

// Processor time of the station per request of one viewer asking for `seconds`, in microseconds.
double cpuPerRequest(const Station& station, std::uint16_t port, double seconds, long& answers) {
    const double before = station.cpuSeconds();
    answers = askRepeatedly(port, "/00.png", seconds);
    const double spent = station.cpuSeconds() - before;
    return answers > 0 ? spent * 1e6 / static_cast<double>(answers) : 0;
}

// `count` idle connections to `port`, `perAddress` from each loopback address; empty when they
// cannot all be made.
std::vector<int> openIdle(std::uint16_t port, int count, int perAddress) {
    std::vector<int> idle;
    for (int i = 0; i < count; ++i) {
        const int address = i / perAddress;
        const std::string source = "127.0." + std::to_string(10 + address / 250) + "." + std::to_string(1 + address % 250);
        const int fd = connectFrom(source, port);
        if (fd < 0) {
            std::perror("connect");
            for (int open : idle)
                ::close(open);
            return {};
        }
        idle.push_back(fd);
    }
    return idle;
}

int idleMode(const std::string& program, int seconds) {
    constexpr int idleConnections = 720;
    constexpr int perAddress = 16;
    // One end of each idle connection is a descriptor of this process.
    if (!mayOpen(idleConnections + 256))
        return 1;
    Destination destination;
    const std::uint16_t httpPort = freeStreamPort();
    Station station(program, freePort(), httpPort, destination.port());
    if (!answers("http://127.0.0.1:" + std::to_string(httpPort) + "/00.png")) {
        std::fprintf(stderr, "the station does not answer HTTP\n");
        return 1;
    }
    // A first round warms the station and the connection's path.
    askRepeatedly(httpPort, "/00.png", 1);
    const double quietStart = station.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::printf("the station's own processor time without requests: %.1f ms a second\n",
                (station.cpuSeconds() - quietStart) * 1000 / seconds);
    // Rounds of both, one after the other, so that the load of other programs on the machine
    // falls on both alike; the least of each is taken.
    double alone = 1e300;
    double beside = 1e300;
    long answeredAlone = 0;
    long answeredBeside = 0;
    for (int round = 0; round < 6; ++round) {
        long answered = 0;
        const double each = cpuPerRequest(station, httpPort, seconds, answered);
        if (each < alone) {
            alone = each;
            answeredAlone = answered;
        }
        std::vector<int> idle = openIdle(httpPort, idleConnections, perAddress);
        if (idle.empty())
            return 1;
        // Every idle connection is taken by the station and stays open.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double withIdle = cpuPerRequest(station, httpPort, seconds, answered);
        int held = 0;
        for (int fd : idle) {
            pollfd polled{fd, POLLIN, 0};
            held += ::poll(&polled, 1, 0) == 0;
            ::close(fd);
        }
        if (held != idleConnections) {
            std::fprintf(stderr, "the station closed %d idle connections\n", idleConnections - held);
            return 1;
        }
        if (withIdle < beside) {
            beside = withIdle;
            answeredBeside = answered;
        }
        // The station's threads take the closes in before the next round.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf("alone: %ld requests, %.1f us of the station's processor time each\n", answeredAlone, alone);
    std::printf("beside %d idle connections: %ld requests, %.1f us each\n", idleConnections, answeredBeside, beside);
    std::printf("ratio: %.2f\n", alone > 0 ? beside / alone : 0.0);
    return 0;
}

// A client from `source` that asks for the document under `host` and never reads.
int neverReadingClient(const std::string& source, std::uint16_t port, const std::string& host) {
    return benchserve::connectSending(source, port, "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 4096);
}

// A station of its own, with the destination it forwards to, serving HTTP on 127.0.0.1.
struct ServingStation {
    explicit ServingStation(const std::string& program, bool kmz = false)
        : udpPort(freePort()), httpPort(freeStreamPort()), station(program, udpPort, httpPort, destination.port(), kmz),
          url("http://127.0.0.1:" + std::to_string(httpPort) + "/") {}
    Destination destination;
    const std::uint16_t udpPort;
    const std::uint16_t httpPort;
    Station station;
    const std::string url;
};

// Whether the station answers HTTP and has heard and forwarded `vessels` fed to it; says what
// failed.
bool servesVessels(ServingStation& serving, std::uint32_t vessels) {
    const std::string& url = serving.url;
    const std::uint16_t udpPort = serving.udpPort;
    const Destination& destination = serving.destination;
    if (!answers(url)) {
        std::fprintf(stderr, "the station does not answer HTTP\n");
        return false;
    }
    feed(udpPort, 0, vessels, 0, 25000);
    if (!waitFor(destination, vessels, std::chrono::seconds(120))) {
        std::fprintf(stderr, "only %llu of %u reports forwarded\n", static_cast<unsigned long long>(destination.count()),
                     vessels);
        return false;
    }
    return true;
}

int crowdMode(const std::string& program) {
    constexpr int addresses = 6;
    constexpr int perAddress = 16;
    constexpr double goalDocuments = 4;
    const fs::path folder = fs::temp_directory_path() / ("quaymor-bench-crowd-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ServingStation serving(program);
    Station& station = serving.station;
    const std::uint16_t httpPort = serving.httpPort;
    const std::string& stationUrl = serving.url;
    if (!servesVessels(serving, 10000))
        return 1;
    const fs::path first = folder / "first.kml";
    run("curl -s -o '" + first.string() + "' '" + stationUrl + "'");
    const double documentMb = static_cast<double>(fs::file_size(first)) / 1048576.0;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double before = station.residentMb();

    std::vector<int> crowd;
    for (int a = 0; a < addresses; ++a)
        for (int k = 0; k < perAddress; ++k) {
            const int number = a * perAddress + k;
            const int fd = neverReadingClient("127.0.8." + std::to_string(a + 1), httpPort,
                                              "crowd-" + std::to_string(number) + ".example:7080");
            if (fd < 0) {
                std::perror("crowd");
                return 1;
            }
            crowd.push_back(fd);
        }
    // A viewer right after them, from an address of its own.
    const fs::path viewed = folder / "viewer.kml";
    const auto asked = Clock::now();
    std::string code;
    run("curl -s -o '" + viewed.string() + "' -w '%{http_code}' --max-time 300 --interface 127.0.9.1 '" + stationUrl +
            "'",
        &code);
    const double viewerSeconds = std::chrono::duration<double>(Clock::now() - asked).count();
    const double viewerMb = fs::exists(viewed) ? static_cast<double>(fs::file_size(viewed)) / 1048576.0 : 0;

    // Every client of the crowd has its answer under way (something of it arrived), or is refused.
    const auto limit = Clock::now() + std::chrono::seconds(300);
    std::size_t underWay = 0;
    while (Clock::now() < limit) {
        underWay = 0;
        for (const int fd : crowd) {
            int unread = 0;
            ::ioctl(fd, FIONREAD, &unread);
            underWay += unread > 0;
        }
        if (underWay == crowd.size())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double after = station.residentMb();
    const double growth = (after - before) / documentMb;
    std::printf("document: %.1f MB (10,000 vessels); %zu of %zu never-reading clients with their answers under way\n",
                documentMb, underWay, crowd.size());
    std::printf("viewer beside them: HTTP %s, %.1f MB in %.2f s\n", code.c_str(), viewerMb, viewerSeconds);
    std::printf("station resident: %.0f MB before the crowd, %.0f MB with it (%.1f documents more; goal %.0f)\n", before,
                after, growth, goalDocuments);
    for (const int fd : crowd)
        ::close(fd);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("ratio: %.2f\n", growth / goalDocuments);
    return 0;
}

// The time stamp of the document whose answer begins `text` (its head, then the document): the
// document's second, which with an unchanged station tells one build from another; empty when
// `text` holds none.
std::string documentTimeStamp(const std::string& text) {
    const std::size_t at = text.find("<TimeStamp>");
    const std::size_t end = text.find("</TimeStamp>");
    return at == std::string::npos || end == std::string::npos || end < at ? std::string()
                                                                            : text.substr(at + 11, end - at - 11);
}

// What the station holds with never-reading clients.
struct NeverReadersHeld {
    double residentMb = -1;
    // The documents their answers hold, told apart by time stamp.
    std::size_t documents = 0;
};

// The resident size of the station with `count` never-reading clients, each under a Host of its
// own, 16 from each address from 127.0.20.1 on, once every one of them has its answer under way,
// and the documents their answers hold; the clients are closed after. A negative size when a
// client could not connect or was not answered.
NeverReadersHeld residentWithNeverReaders(Station& station, std::uint16_t port, int count) {
    std::vector<int> clients;
    const auto closeAll = [&clients] {
        for (const int fd : clients)
            ::close(fd);
    };
    // The clients whose answers are under way (something of it arrived), from `first` on.
    const auto underWaySince = [&clients](std::size_t first) {
        std::size_t underWay = 0;
        for (std::size_t index = first; index < clients.size(); ++index) {
            int unread = 0;
            ::ioctl(clients[index], FIONREAD, &unread);
            underWay += unread > 0;
        }
        return underWay;
    };
    // In groups, each once the one before has its answers: more at once than the station's queue of
    // connections to take overflow it, and the system asks again only a second later.
    constexpr int group = 64;
    const auto limit = Clock::now() + std::chrono::seconds(300);
    for (int first = 0; first < count; first += group) {
        for (int i = first; i < std::min(count, first + group); ++i) {
            const int address = i / 16;
            const std::string source =
                "127.0." + std::to_string(20 + address / 250) + "." + std::to_string(1 + address % 250);
            const int fd = neverReadingClient(source, port, "memory-" + std::to_string(i) + ".example:7080");
            if (fd < 0) {
                std::perror("never-reading client");
                closeAll();
                return {};
            }
            clients.push_back(fd);
        }
        const auto firstOfGroup = static_cast<std::size_t>(first);
        while (underWaySince(firstOfGroup) < clients.size() - firstOfGroup && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::size_t underWay = underWaySince(0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    NeverReadersHeld held;
    held.residentMb = station.residentMb();
    // The time stamp lies within the document's first few hundred bytes, which every client has.
    std::vector<std::string> stamps;
    for (const int fd : clients) {
        char begun[2048];
        const ssize_t peeked = ::recv(fd, begun, sizeof begun, MSG_PEEK | MSG_DONTWAIT);
        const std::string stamp = documentTimeStamp(std::string(begun, static_cast<std::size_t>(std::max<ssize_t>(peeked, 0))));
        if (std::find(stamps.begin(), stamps.end(), stamp) == stamps.end())
            stamps.push_back(stamp);
    }
    held.documents = stamps.size();
    closeAll();
    if (underWay < clients.size()) {
        std::fprintf(stderr, "only %zu of %zu clients got their answers under way\n", underWay, clients.size());
        held.residentMb = -1;
    }
    return held;
}

// The resident growth of a station of its own, serving 10,000 vessels, with `count` never-reading
// clients, in MB, not counting documents built while they came (the station builds one for each
// new second of its time stamp; a crowd that asks over two seconds holds two); negative when the
// round failed. The station's document is asked for just after a second begins and the clients
// come at once, so that they mostly share it; a round whose clients hold more is tried again on a
// station of its own, up to three times, and the documents beyond the first are then taken off.
double memoryRound(const std::string& program, int count, double& documentMb, bool kmz) {
    for (int attempt = 1;; ++attempt) {
        ServingStation serving(program, kmz);
        Station& station = serving.station;
        if (!servesVessels(serving, 10000))
            return -1;
        std::string size;
        run("curl -s -o /dev/null -w '%{size_download}' '" + serving.url + "'", &size);
        documentMb = std::atof(size.c_str()) / 1048576.0;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // Just after the wall clock's second turns.
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        std::this_thread::sleep_for(std::chrono::seconds(1) - (sinceEpoch % std::chrono::seconds(1)) +
                                    std::chrono::milliseconds(5));
        run("curl -s -o /dev/null '" + serving.url + "'");
        const double before = station.residentMb();
        const NeverReadersHeld with = residentWithNeverReaders(station, serving.httpPort, count);
        if (with.residentMb < 0)
            return -1;
        if (with.documents > 1 && attempt < 3) {
            std::printf("%d never-reading connections held %zu documents: tried again\n", count, with.documents);
            continue;
        }
        const double moreDocumentsMb = with.documents > 1 ? static_cast<double>(with.documents - 1) * documentMb : 0;
        const double growth = with.residentMb - before - moreDocumentsMb;
        std::printf("%d never-reading connections: resident %.1f MB before them, %.1f MB with them", count, before,
                    with.residentMb);
        if (moreDocumentsMb > 0)
            std::printf(" (%zu documents, %.1f MB of them taken off)", with.documents, moreDocumentsMb);
        std::printf(": %.1f kB each\n", growth * 1024 / count);
        return growth;
    }
}

int memoryMode(const std::string& program, int atLimit, bool kmz) {
    constexpr double goalMb = 64;
    if (!mayOpen(atLimit + 256))
        return 1;
    // A station of its own for each round: memory its allocator took in one stays with it.
    double documentMb = 0;
    const double fewer = memoryRound(program, 400, documentMb, kmz);
    const double atCap = memoryRound(program, atLimit, documentMb, kmz);
    if (fewer < 0 || atCap < 0)
        return 1;
    std::printf("document: %.1f MB (10,000 vessels, %s); at the limit of %d connections: %.1f MB (%.1f MB from 400)\n",
                documentMb, kmz ? "KMZ" : "KML", atLimit, atCap, fewer * atLimit / 400);
    std::printf("ratio: %.2f\n", atCap / goalMb);
    return 0;
}

// The state of a TCP connection that has ended (after a reset), in the system's numbering (the C
// library's header that names it clashes with the system's own).
constexpr int tcpClosed = 7;

// The bytes this end of a TCP connection has received so far (which the kernel acknowledges as they
// come), and the connection's state (tcpClosed once a reset came).
struct ReceiveState {
    std::uint64_t received = 0;
    int state = 0;
};
ReceiveState receiveState(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return {0, tcpClosed};
    return {info.tcpi_bytes_received, info.tcpi_state};
}

// One client of the crowd: asks for the document under a Host of its own and never reads; asks
// again a second after its connection is cut or its request refused, and anew once held past the
// station's idle limit (which closes the connection without the client seeing it).
class CrowdClient {
public:
    // With `ownHostEachAsk`, each request names a host of its own ("a<n>." before `host`);
    // `pause`: how long it waits before asking again.
    CrowdClient(std::string source, std::uint16_t port, std::string host, bool ownHostEachAsk = false,
                std::chrono::milliseconds pause = std::chrono::seconds(1))
        : source_(std::move(source)), port_(port), host_(std::move(host)), ownHostEachAsk_(ownHostEachAsk),
          pause_(pause) {}
    ~CrowdClient() { drop(); }
    CrowdClient(const CrowdClient&) = delete;
    CrowdClient& operator=(const CrowdClient&) = delete;

    // Looks at the connection and acts as the client would at `now`.
    void step(Clock::time_point now) {
        if (fd_ < 0) {
            if (now >= next_) {
                const int ask = asks++;
                fd_ = neverReadingClient(source_, port_, ownHostEachAsk_ ? "a" + std::to_string(ask) + "." + host_ : host_);
                asked_ = now;
                answered_ = false;
                if (fd_ < 0)
                    next_ = now + pause_;
            }
            return;
        }
        char head[13] = {};
        const ssize_t peeked = ::recv(fd_, head, 12, MSG_PEEK | MSG_DONTWAIT);
        if (peeked == 12 && !answered_) {
            answered_ = true;
            if (std::strncmp(head + 9, "503", 3) == 0) {
                ++refused;
                again(now);
                return;
            }
        }
        if (receiveState(fd_).state == tcpClosed) {
            if (answered_)
                ++cut;
            again(now);
        } else if (now - asked_ > std::chrono::seconds(130)) {
            ++timedOut;
            again(now);
        }
    }
    int cut = 0;
    int refused = 0;
    int timedOut = 0;
    // Read by the bench while the client goes on.
    std::atomic<int> asks{0};

private:
    void again(Clock::time_point now) {
        drop();
        next_ = now + pause_;
    }
    void drop() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    std::string source_;
    std::uint16_t port_;
    std::string host_;
    bool ownHostEachAsk_;
    std::chrono::milliseconds pause_;
    int fd_ = -1;
    bool answered_ = false;
    Clock::time_point asked_{};
    Clock::time_point next_{};
};

int slowMode(const std::string& program, std::uint32_t vessels) {
    constexpr int crowdSize = 14;
    constexpr std::size_t bytesPerSecond = 2048;
    Destination destination;
    const std::uint16_t udpPort = freePort();
    const std::uint16_t httpPort = freeStreamPort();
    Station station(program, udpPort, httpPort, destination.port());
    if (!answers("http://127.0.0.1:" + std::to_string(httpPort) + "/00.png")) {
        std::fprintf(stderr, "the station does not answer HTTP\n");
        return 1;
    }
    feed(udpPort, 0, vessels, 0, 25000);
    if (!waitFor(destination, vessels, std::chrono::seconds(120))) {
        std::fprintf(stderr, "only %llu of %u reports forwarded\n",
                     static_cast<unsigned long long>(destination.count()), vessels);
        return 1;
    }
    // The live feed: the vessels move on, a few hundred reports a second.
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        for (std::uint32_t round = 1; !stop; ++round)
            feed(udpPort, 0, vessels, round, 300, &stop);
    });

    // The viewer, with the system's buffers.
    const int viewer = connectFrom("127.0.11.1", httpPort);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (viewer < 0 ||
        ::send(viewer, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        std::fprintf(stderr, "the viewer could not ask\n");
        return 1;
    }
    std::vector<std::unique_ptr<CrowdClient>> crowd;
    for (int i = 0; i < crowdSize; ++i)
        crowd.push_back(std::make_unique<CrowdClient>("127.0.12." + std::to_string(i + 1), httpPort,
                                                      "crowd-" + std::to_string(i) + ".example:7080"));
    const auto start = Clock::now();
    std::string head;
    std::size_t length = 0;
    bool headDone = false;
    std::size_t body = 0;
    std::size_t taken = 0;
    bool ended = false;
    std::uint64_t lastReceived = 0;
    auto lastArrival = start;
    double longestQuiet = 0;
    char chunk[bytesPerSecond];
    for (;;) {
        const auto now = Clock::now();
        // The crowd comes in one client every two seconds, then stays.
        for (int i = 0; i < crowdSize; ++i)
            if (now - start >= std::chrono::seconds(2 * i))
                crowd[static_cast<std::size_t>(i)]->step(now);
        // What 2 kB a second allows by now.
        const double seconds = std::chrono::duration<double>(now - start).count();
        const std::size_t allowed = static_cast<std::size_t>(seconds * bytesPerSecond) + bytesPerSecond;
        while (taken < allowed && !ended) {
            const ssize_t got = ::recv(viewer, chunk, std::min(sizeof chunk, allowed - taken), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ended = true;
                break;
            }
            if (got < 0)
                break;
            taken += static_cast<std::size_t>(got);
            if (!headDone) {
                head.append(chunk, static_cast<std::size_t>(got));
                const std::size_t blank = head.find("\r\n\r\n");
                if (blank != std::string::npos) {
                    headDone = true;
                    const std::size_t at = head.find("Content-Length: ");
                    length = at < blank ? std::strtoul(head.c_str() + at + 16, nullptr, 10) : 0;
                    body = head.size() - blank - 4;
                    head.resize(blank);
                }
            } else {
                body += static_cast<std::size_t>(got);
            }
        }
        const ReceiveState state = receiveState(viewer);
        if (state.received != lastReceived) {
            lastReceived = state.received;
            lastArrival = now;
        } else if (!(headDone && body >= length)) {
            longestQuiet = std::max(longestQuiet, std::chrono::duration<double>(now - lastArrival).count());
        }
        if (ended || (headDone && body >= length))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    feeder.join();
    ::close(viewer);
    int cut = 0;
    int refused = 0;
    int timedOut = 0;
    for (const auto& client : crowd) {
        cut += client->cut;
        refused += client->refused;
        timedOut += client->timedOut;
    }
    std::printf("document of %u vessels, live feed; the viewer read at %zu bytes a second with the system's buffers\n",
                vessels, bytesPerSecond);
    std::printf("viewer: %s, %zu of %zu bytes in %.0f s; nothing arrived for up to %.1f s at a time\n",
                head.substr(0, head.find('\r')).c_str(), body, length, took, longestQuiet);
    std::printf("crowd of %d never reading: %d answers cut by the station, %d refused with 503, %d held past the "
                "idle limit\n",
                crowdSize, cut, refused, timedOut);
    std::printf("ratio: %.4f\n", length > 0 ? static_cast<double>(body) / static_cast<double>(length) : 0.0);
    return 0;
}

// The viewer's times and the station's load while a crowd is at it.
struct HostsRound {
    std::vector<double> waits;
    int failed = 0;
    double seconds = 0;
    double cpuPerSecond = 0;
    // The crowd's requests while the viewer fetched.
    int asksMeanwhile = 0;
    int asks = 0;
    int cut = 0;
    int refused = 0;
};

double mean(const std::vector<double>& values) {
    double total = 0;
    for (const double value : values)
        total += value;
    return values.empty() ? 0 : total / static_cast<double>(values.size());
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// A crowd of `addresses` x 16 clients that never read, past the station's limit of connections and
// asking again 0.2 s after a cut, each request under one host or, with `ownHosts`, under a host of
// its own; once it has come whole, a viewer under a fixed host fetches the document `fetches`
// times, one after another.
HostsRound hostsRound(ServingStation& serving, int addresses, bool ownHosts, int fetches) {
    constexpr int perAddress = 16;
    std::vector<std::unique_ptr<CrowdClient>> crowd;
    for (int a = 0; a < addresses; ++a)
        for (int k = 0; k < perAddress; ++k)
            crowd.push_back(std::make_unique<CrowdClient>(
                "127.0." + std::to_string(30 + a / 250) + "." + std::to_string(1 + a % 250), serving.httpPort,
                "crowd-" + std::to_string(a * perAddress + k) + ".example:7080", ownHosts,
                std::chrono::milliseconds(200)));
    // Stepped by several threads, so that a connection the station's queue keeps waiting holds up
    // only its own share of the crowd.
    constexpr std::size_t steppers = 16;
    std::atomic<bool> stop{false};
    std::vector<std::thread> stepping;
    for (std::size_t first = 0; first < steppers; ++first)
        stepping.emplace_back([&, first] {
            while (!stop) {
                const auto now = Clock::now();
                for (std::size_t i = first; i < crowd.size(); i += steppers)
                    crowd[i]->step(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    // The crowd comes whole, past the limit, and has been cut and come again for a while.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    const auto asksSoFar = [&crowd] {
        int asks = 0;
        for (const auto& client : crowd)
            asks += client->asks;
        return asks;
    };
    HostsRound round;
    const double cpuBefore = serving.station.cpuSeconds();
    const int asksBefore = asksSoFar();
    const auto started = Clock::now();
    for (int i = 0; i < fetches; ++i) {
        std::string result;
        run("curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 120 --interface 127.0.9.1 "
            "-H 'Host: viewer.example:7080' '" + serving.url + "'",
            &result);
        const double seconds = std::atof(result.c_str() + std::min<std::size_t>(4, result.size()));
        if (result.rfind("200 ", 0) == 0)
            round.waits.push_back(seconds);
        else
            ++round.failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    round.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    round.cpuPerSecond = (serving.station.cpuSeconds() - cpuBefore) / round.seconds;
    round.asksMeanwhile = asksSoFar() - asksBefore;
    stop = true;
    for (std::thread& thread : stepping)
        thread.join();
    for (const auto& client : crowd) {
        round.asks += client->asks;
        round.cut += client->cut;
        round.refused += client->refused;
    }
    crowd.clear();
    // The station takes the closes in before the next round.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return round;
}

int kmzHostsMode(const std::string& program) {
    constexpr int addresses = 140;
    constexpr int fetches = 25;
    if (!mayOpen(addresses * 16 + 256))
        return 1;
    ServingStation serving(program, true);
    if (!servesVessels(serving, 10000))
        return 1;
    std::string size;
    run("curl -s -o /dev/null -w '%{size_download}' '" + serving.url + "'", &size);
    // Rounds of both kinds in turn, so that the load of other programs falls on both alike.
    HostsRound oneHost;
    HostsRound ownHosts;
    for (int pass = 0; pass < 2; ++pass)
        for (const bool own : {false, true}) {
            HostsRound round = hostsRound(serving, addresses, own, fetches);
            HostsRound& into = own ? ownHosts : oneHost;
            into.waits.insert(into.waits.end(), round.waits.begin(), round.waits.end());
            into.failed += round.failed;
            into.cpuPerSecond += round.cpuPerSecond / 2;
            into.seconds += round.seconds;
            into.asksMeanwhile += round.asksMeanwhile;
            into.asks += round.asks;
            into.cut += round.cut;
            into.refused += round.refused;
        }
    std::printf("document: %.2f MB of KMZ (10,000 vessels); a crowd of %d addresses x 16 connections that never "
                "read, asking again 0.2 s after a cut\n",
                std::atof(size.c_str()) / 1048576.0, addresses);
    for (const auto& [name, round] : {std::pair<const char*, const HostsRound&>{"under one host", oneHost},
                                      std::pair<const char*, const HostsRound&>{"each request under a host of its own",
                                                                                ownHosts}}) {
        const double perSecond = round.asksMeanwhile / std::max(round.seconds, 1e-9);
        std::printf("crowd %s: %d requests (%.0f a second while the viewer fetched), %d cut, %d refused; station "
                    "%.0f%% of a core, %.2f ms for each request of the crowd\n",
                    name, round.asks, perSecond, round.cut, round.refused, round.cpuPerSecond * 100,
                    perSecond > 0 ? round.cpuPerSecond * 1000 / perSecond : 0.0);
        std::printf("  viewer: %zu fetches, %d failed; median %.2f s, mean %.2f s, 90th percentile %.2f s, longest "
                    "%.2f s\n",
                    round.waits.size(), round.failed, percentile(round.waits, 0.5), mean(round.waits),
                    percentile(round.waits, 0.9), percentile(round.waits, 1.0));
    }
    // The mean, not the median: most fetches take a few milliseconds beside either crowd, and what
    // a crowd costs the viewer shows in the waits of the others.
    const double reference = mean(oneHost.waits);
    std::printf("ratio: %.2f\n", reference > 0 ? mean(ownHosts.waits) / reference : 0.0);
    return oneHost.failed + ownHosts.failed == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "serve";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : mode == "idle" ? 2 : 5;
    const std::string program = argc > 3 ? argv[3] : QUAYMOR_PROGRAM;
    if (mode == "idle")
        return idleMode(program, seconds);
    if (mode == "churn")
        return benchserve::churnMode(program, seconds);
    if (mode == "trickle")
        return benchserve::trickleMode(program, argc > 2 ? seconds : 30);
    if (mode == "reconnect")
        return benchserve::reconnectMode(program, argc > 2 ? seconds : 60);
    if (mode == "readers")
        return benchserve::readersMode(program, argc > 2 ? seconds : 150);
    if (mode == "crowd")
        return crowdMode(program);
    if (mode == "memory" || mode == "kmzmemory")
        return memoryMode(program, argc > 2 ? std::atoi(argv[2]) : 1200, mode == "kmzmemory");
    if (mode == "kmzhosts")
        return kmzHostsMode(program);
    if (mode == "slow")
        return slowMode(program, argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 10000);
    const fs::path folder = fs::temp_directory_path() / ("quaymor-bench-serve-" + std::to_string(::getpid()));
    fs::create_directories(folder / "www");

    Destination destination;
    const std::uint16_t udpPort = freePort();
    const std::uint16_t httpPort = freeStreamPort();
    int result = 0;
    {
        Station station(program, udpPort, httpPort, destination.port());
        const std::string stationUrl = "http://127.0.0.1:" + std::to_string(httpPort) + "/";
        if (!answers(stationUrl)) {
            std::fprintf(stderr, "the station does not answer HTTP\n");
            return 1;
        }
        const std::uint32_t vessels = mode == "gap" ? 1000000 : 10000;
        const auto fed = Clock::now();
        // Within what the station forwards without loss, so that every vessel is heard.
        feed(udpPort, 0, vessels, 0, 25000);
        if (!waitFor(destination, vessels, std::chrono::seconds(120))) {
            std::fprintf(stderr, "only %llu of %u reports forwarded\n",
                         static_cast<unsigned long long>(destination.count()), vessels);
            return 1;
        }
        std::printf("%u vessels heard and forwarded in %.1f s\n", vessels,
                    std::chrono::duration<double>(Clock::now() - fed).count());

        if (mode == "gap") {
            // A steady feed of 2,000 reports a second of the same vessels, and one fetch meanwhile.
            std::atomic<bool> stop{false};
            std::thread feeder([&] { feed(udpPort, 0, vessels, 1, 2000, &stop); });
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // The feed's own unevenness on this machine, for comparison: as long again without a fetch.
            destination.watch(true);
            const auto start = Clock::now();
            std::string size;
            run("curl -s -o /dev/null -w '%{size_download}' '" + stationUrl + "'", &size);
            const double fetchSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double gap = destination.longestGapMs();
            destination.watch(true);
            std::this_thread::sleep_for(std::chrono::duration<double>(fetchSeconds));
            const double quietGap = destination.longestGapMs();
            destination.watch(false);
            stop = true;
            feeder.join();
            std::printf("document of %u vessels: %.1f MB fetched in %.2f s\n", vessels, std::atof(size.c_str()) / 1e6,
                        fetchSeconds);
            std::printf("longest gap in forwarding (feed every 0.5 ms): %.1f ms during the fetch, %.1f ms during "
                        "as long without one\n",
                        gap, quietGap);
            result = gap <= 100 ? 0 : 2;
        } else {
            const double before = station.residentMb();
            run("curl -s -o '" + (folder / "www" / "doc.kml").string() + "' '" + stationUrl + "'");
            const double documentMb = static_cast<double>(fs::file_size(folder / "www" / "doc.kml")) / 1048576.0;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double fetched = station.residentMb();
            const std::uint16_t staticPort = freeStreamPort();
            double staticRate = 0;
            {
                StaticServer lighttpd(folder, folder / "www", staticPort);
                const std::string staticUrl = "http://127.0.0.1:" + std::to_string(staticPort) + "/doc.kml";
                if (answers(staticUrl))
                    staticRate = requestsPerSecond(staticUrl, seconds);
            }
            const double stationRate = requestsPerSecond(stationUrl, seconds);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const double after = station.residentMb();
            std::printf("document: %.1f MB (10,000 vessels), 16 viewers, %d s each\n", documentMb, seconds);
            std::printf("lighttpd: %8.1f requests/s\n", staticRate);
            std::printf("station:  %8.1f requests/s\n", stationRate);
            std::printf("station resident: %.0f MB before, %.0f MB after one fetch, %.0f MB five seconds after the "
                        "load (%.1f documents more than before)\n",
                        before, fetched, after, (after - before) / documentMb);
            std::printf("ratio: %.2f\n", staticRate > 0 ? stationRate / staticRate : 0.0);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}
