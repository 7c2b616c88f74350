// Crowds that churn past the station's limit of 2,000 connections, 16 from each loopback address.
//
// `churn`: connections that trickle a request head (one byte sent) are held, a tenth of the limit
// or all of it, and newcomers from other addresses come as fast as this client can make them: with
// a tenth held, each newcomer closes the oldest of 64 of its own, so that the held stay as many;
// with the limit held (and 64 more), each newcomer takes the place of one the station ends, which
// opens again at once and takes another's. The station's processor time per newcomer is measured
// in both (beyond its own without connections), in rounds that alternate, the least of each taken. Prints `ratio: limit held / a tenth
// held`: a newcomer should cost the same however many connections are held.
//
// `trickle`: the station hears 1,000 vessels; 140 addresses × 16 connections trickle a request
// head, a byte every 5 s, and each one the station ends opens again 0.2 s later; a viewer from
// another address fetches the KML document every half second meanwhile. Prints the viewers' fetch
// times (median, 99th percentile, longest), the station's processor time, and `ratio: 99th
// percentile / 0.5 s`.
//
// `reconnect`: the station hears 10,000 vessels and a live feed of 100 reports a second; 2,000
// clients, 16 from each address, ask for the document and never read (receive buffers of 4 kB) and
// stay for a while; then 2,100 do, each one the station ends asking again half a second later. Prints the station's resident size before,
// with each crowd (at the end and at the most) and after it, and `ratio: most with the crowd
// reconnecting / most with it holding still`.
//
// `readers`: the station hears 1,000 vessels and a live feed of 10 reports a second; readers of 1, 2
// and 5 kB a second with the system's default receive buffer, over loopback's segments and over
// 1,448-byte ones, half asking before and half 10 s after 2,100 clients from addresses of their
// own come, each of which asks for the document, never reads, and opens again 0.2 s after the
// station ends its connection. A viewer from another address fetches the document every 3 s.
// Each reader reads for the seconds given (150 by default), then takes the rest of its answer at
// once. Prints each reader's outcome (kept or cut, the bytes read against what its pace allows),
// the viewer's fetch times (99th percentile and longest; every fetch whole), the station's
// processor time and resident size at the most, and `ratio: 99th percentile / 2 s`; exits 1 when
// a reader was cut or a fetch failed.

#include "bench/serve/ChurnMode.h"

#include "bench/support/StationProgram.h"
#include "tests/platform/net/SlowHttpClients.h"

#include <sys/epoll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace benchserve {

int connectSending(const std::string& source, std::uint16_t port, const std::string& request, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The port is chosen as the connection is made, not as the address is bound: a port picked at
    // binding has to be clear of every connection of the address this client closed (waiting out
    // their time), which with thousands of them takes longer than the connection.
    const int late = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
    sockaddr_in local = benchsupport::loopback(0);
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    const sockaddr_in target = benchsupport::loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

using namespace benchsupport;
using Clock = std::chrono::steady_clock;

constexpr int stationLimit = 2000;
constexpr int perAddress = 16;

// Waits until the station answers HTTP on `port`.
bool answers(std::uint16_t port) {
    const auto limit = Clock::now() + testing_support::mustHappenWithin;
    while (Clock::now() < limit) {
        if (std::system(("curl -s -o /dev/null --max-time 5 http://127.0.0.1:" + std::to_string(port) + "/00.png").c_str()) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The station serving HTTP on 127.0.0.1:`httpPort` and hearing UDP on `udpPort`, once it answers;
// null (and said) when it does not.
std::unique_ptr<StationProgram> servingStation(const std::string& program, std::uint16_t udpPort,
                                               std::uint16_t httpPort) {
    auto station = std::make_unique<StationProgram>(
        program, "quaymor-bench-churn",
        "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');"
        "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(udpPort) + ",'UDP_CONFIG');"
        "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(httpPort) + ",'HTTP_CONFIG');"
        "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);"
        "REPLACE INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);");
    if (answers(httpPort))
        return station;
    std::fprintf(stderr, "the station does not answer HTTP\n");
    return nullptr;
}

// The `n`th loopback address from 127.0.`first`.1 on.
std::string sourceAddress(int first, int n) {
    return "127.0." + std::to_string(first + n / 250) + "." + std::to_string(1 + n % 250);
}

// Tricklers (or, `neverReading`, clients that ask for the document and never read, with receive
// buffers of 4 kB), `perAddress` from each address from 127.0.`firstAddress`.1 on, each opened again
// `reopenAfter` after the station ends it. The station's end is learnt from the system (an epoll
// set), so that a crowd of thousands costs this client nothing while it holds.
class Crowd {
public:
    Crowd(std::uint16_t port, int size, int firstAddress, std::chrono::milliseconds reopenAfter,
          bool neverReading = false)
        : port_(port), reopenAfter_(reopenAfter), neverReading_(neverReading), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
        // Opened by the turns, a few at a time: a station slow to take them in holds up no one.
        for (int i = 0; i < size; ++i) {
            members_.push_back({sourceAddress(firstAddress, i / perAddress), -1, Clock::now()});
            due_.emplace_back(static_cast<std::uint32_t>(i), Clock::now());
        }
    }
    ~Crowd() {
        for (const Member& member : members_)
            if (member.fd >= 0)
                ::close(member.fd);
        ::close(epoll_);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // Takes in the ends the station made within `waitMs`, opens again those due, and sends a byte
    // to those due one (every 5 s each, when `trickleEvery5s`).
    void turn(int waitMs, bool trickleEvery5s) {
        epoll_event events[256];
        const int count = ::epoll_wait(epoll_, events, 256, waitMs);
        const auto now = Clock::now();
        for (int i = 0; i < count; ++i) {
            const std::uint32_t index = events[i].data.u32;
            if (members_[index].fd < 0)
                continue;
            // Taken out of the set before it closes: a process just forked to run curl still holds
            // the socket until it runs curl, and the set would go on telling of it.
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, members_[index].fd, nullptr);
            ::close(members_[index].fd);
            members_[index].fd = -1;
            if (reopenAfter_.count() == 0)
                open(index);
            else
                due_.emplace_back(index, now + reopenAfter_);
        }
        for (int opened = 0; opened < 64 && !due_.empty() && due_.front().second <= now; ++opened) {
            const std::uint32_t index = due_.front().first;
            due_.pop_front();
            open(index);
        }
        if (!trickleEvery5s)
            return;
        for (Member& member : members_)
            if (member.fd >= 0 && member.nextByte <= now) {
                ::send(member.fd, "E", 1, MSG_NOSIGNAL);
                member.nextByte = now + std::chrono::seconds(5);
            }
    }
    // Connections opened so far.
    std::uint64_t opened() const { return opened_; }
    // Whether every member has been opened at least once.
    bool allOpened() const { return opened_ >= members_.size(); }

private:
    struct Member {
        std::string source;
        int fd;
        Clock::time_point nextByte;
    };
    void open(std::size_t index) {
        Member& member = members_[index];
        member.fd = neverReading_ ? connectSending(member.source, port_, "GET / HTTP/1.1\r\nHost: crowd\r\n\r\n", 4096)
                                  : connectSending(member.source, port_, "G");
        ++opened_;
        member.nextByte = Clock::now() + std::chrono::seconds(5);
        if (member.fd < 0) {
            due_.push_back({static_cast<std::uint32_t>(index), Clock::now() + std::chrono::milliseconds(100)});
            return;
        }
        // A never-reading client learns of the station's end alone: what arrives stays unread, and
        // the answer's first bytes are no end. A trickler gets nothing before its end.
        epoll_event event{};
        event.events = neverReading_ ? EPOLLRDHUP : EPOLLIN | EPOLLRDHUP;
        event.data.u32 = static_cast<std::uint32_t>(index);
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, member.fd, &event);
    }

    std::uint16_t port_;
    std::chrono::milliseconds reopenAfter_;
    bool neverReading_;
    int epoll_;
    std::vector<Member> members_;
    std::deque<std::pair<std::uint32_t, Clock::time_point>> due_;
    std::uint64_t opened_ = 0;
};

// What `command` printed.
std::string outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[256];
    while (const std::size_t read = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, read);
    ::pclose(pipe);
    return output;
}

// Position reports of vessels 0..count-1 to the station's UDP input, within what it hears without loss.
void feedVessels(std::uint16_t udpPort, std::uint32_t count) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(udpPort);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string line = positionReport(i, 0) + "\r\n";
        ::sendto(fd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (i % 100 == 99)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
}

// The resident size of process `pid` in MB.
double residentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

bool raiseDescriptorLimit(rlim_t wanted) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= wanted)
        return true;
    std::fprintf(stderr, "this process may open only %llu descriptors\n", static_cast<unsigned long long>(limit.rlim_cur));
    return false;
}

// Position reports of vessels 0..`vessels`-1 in turn to the station's UDP input on `udpPort`, one
// every `every`, each vessel a little further on each round, until it goes: a live feed that
// makes the document of each moment differ from the last.
class LiveFeed {
public:
    LiveFeed(std::uint16_t udpPort, std::uint32_t vessels, std::chrono::milliseconds every)
        : thread_([this, udpPort, vessels, every] {
              const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
              const sockaddr_in address = loopback(udpPort);
              for (std::uint32_t i = 0; !stop_; ++i) {
                  const std::string line = positionReport(i % vessels, 1 + i / vessels) + "\r\n";
                  ::sendto(fd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                  std::this_thread::sleep_for(every);
              }
              ::close(fd);
          }) {}
    ~LiveFeed() {
        stop_ = true;
        thread_.join();
    }
    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The station serving HTTP on `httpPort`, once it has heard `vessels` and served its document
// (of `documentBytes`); null (and said) when it does not answer.
std::unique_ptr<StationProgram> stationWithVessels(const std::string& program, std::uint32_t vessels,
                                                   std::uint16_t& httpPort, std::string& documentBytes,
                                                   std::uint16_t* heard = nullptr) {
    const std::uint16_t udpPort = freePort();
    if (heard)
        *heard = udpPort;
    httpPort = freeStreamPort();
    std::unique_ptr<StationProgram> station = servingStation(program, udpPort, httpPort);
    if (!station)
        return nullptr;
    feedVessels(udpPort, vessels);
    documentBytes =
        outputOf("curl -s -o /dev/null -w '%{size_download}' 'http://127.0.0.1:" + std::to_string(httpPort) + "/'");
    return station;
}

// The station's processor time per newcomer, in microseconds, over `seconds` of newcomers with
// `held` tricklers held; the newcomers made go to `newcomers`.
double cpuPerNewcomer(const StationProgram& station, double ownPerSecond, std::uint16_t port, int held, int seconds,
                      std::uint64_t& newcomers) {
    constexpr int own = 64;
    const bool atLimit = held >= stationLimit;
    Crowd crowd(port, atLimit ? held + own : held, 30, std::chrono::milliseconds(0));
    // Settled: what the station ends of the crowd while it comes in is opened again.
    while (!crowd.allOpened())
        crowd.turn(0, false);
    for (const auto settled = Clock::now() + std::chrono::seconds(1); Clock::now() < settled;)
        crowd.turn(10, false);
    std::deque<int> ring;
    int next = 0;
    const std::uint64_t openedBefore = crowd.opened();
    const double before = station.cpuSeconds();
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::uint64_t made = 0;
    while (Clock::now() < end) {
        if (atLimit) {
            crowd.turn(1, false);
            continue;
        }
        // Within the limit: a newcomer of its own, and the oldest of its own closed.
        const int fd = connectSending(sourceAddress(120, next++ % 1000), port, "G");
        ++made;
        if (fd >= 0)
            ring.push_back(fd);
        if (ring.size() > own) {
            ::close(ring.front());
            ring.pop_front();
        }
    }
    const double spent = station.cpuSeconds() - before - ownPerSecond * seconds;
    newcomers = made + crowd.opened() - openedBefore;
    for (const int fd : ring)
        ::close(fd);
    return newcomers > 0 ? spent * 1e6 / static_cast<double>(newcomers) : 0;
}

} // namespace

int churnMode(const std::string& program, int seconds) {
    if (!raiseDescriptorLimit(stationLimit + 1024))
        return 1;
    const std::uint16_t httpPort = freeStreamPort();
    const std::unique_ptr<StationProgram> serving = servingStation(program, freePort(), httpPort);
    if (!serving)
        return 1;
    const StationProgram& station = *serving;
    // The station's own processor time, without connections, is not the newcomers'.
    const double quietStart = station.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double ownPerSecond = (station.cpuSeconds() - quietStart) / 2;
    std::printf("the station's own processor time without connections: %.1f ms a second\n", ownPerSecond * 1000);
    double tenth = 1e300;
    double full = 1e300;
    std::uint64_t tenthNewcomers = 0;
    std::uint64_t fullNewcomers = 0;
    for (int round = 0; round < 3; ++round) {
        std::uint64_t newcomers = 0;
        const double fewHeld = cpuPerNewcomer(station, ownPerSecond, httpPort, stationLimit / 10, seconds, newcomers);
        if (fewHeld < tenth) {
            tenth = fewHeld;
            tenthNewcomers = newcomers;
        }
        // The station's threads take the closes in before the next round.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double allHeld = cpuPerNewcomer(station, ownPerSecond, httpPort, stationLimit, seconds, newcomers);
        if (allHeld < full) {
            full = allHeld;
            fullNewcomers = newcomers;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf("a tenth of the limit held (%d): %llu newcomers in %d s, %.1f us of the station's processor time each\n",
                stationLimit / 10, static_cast<unsigned long long>(tenthNewcomers), seconds, tenth);
    std::printf("the limit held (%d): %llu newcomers in %d s, %.1f us each\n", stationLimit,
                static_cast<unsigned long long>(fullNewcomers), seconds, full);
    std::printf("ratio: %.2f\n", tenth > 0 ? full / tenth : 0.0);
    return 0;
}

int trickleMode(const std::string& program, int seconds) {
    constexpr int addresses = 140;
    constexpr std::uint32_t vessels = 1000;
    if (!raiseDescriptorLimit(addresses * perAddress + 1024))
        return 1;
    std::uint16_t httpPort = 0;
    std::string size;
    const std::unique_ptr<StationProgram> serving = stationWithVessels(program, vessels, httpPort, size);
    if (!serving)
        return 1;
    const StationProgram& station = *serving;
    const std::string url = "http://127.0.0.1:" + std::to_string(httpPort) + "/";
    std::atomic<bool> stop{false};
    std::atomic<bool> inPlace{false};
    std::atomic<std::uint64_t> crowdOpened{0};
    std::thread crowdThread([&] {
        Crowd crowd(httpPort, addresses * perAddress, 40, std::chrono::milliseconds(200));
        while (!stop) {
            crowd.turn(20, true);
            inPlace = inPlace || crowd.allOpened();
            crowdOpened = crowd.opened();
        }
    });
    // The crowd in place, past the limit.
    for (const auto limit = Clock::now() + std::chrono::seconds(120); !inPlace && Clock::now() < limit;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::fprintf(stderr, "the crowd is in place\n");
    const double before = station.cpuSeconds();
    const std::uint64_t openedBefore = crowdOpened;
    const auto start = Clock::now();
    std::vector<double> took;
    int failed = 0;
    for (int round = 0; Clock::now() - start < std::chrono::seconds(seconds); ++round) {
        const std::string answered = outputOf("curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 30 "
                                              "--interface " + sourceAddress(100, round % 250) + " '" + url + "'");
        if (answered.rfind("200 ", 0) == 0)
            took.push_back(std::atof(answered.c_str() + 4));
        else
            ++failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = (station.cpuSeconds() - before) / elapsed;
    const double reopened = static_cast<double>(crowdOpened - openedBefore) / elapsed;
    stop = true;
    crowdThread.join();
    if (took.empty()) {
        std::fprintf(stderr, "no viewer was served (%d failed)\n", failed);
        return 1;
    }
    std::sort(took.begin(), took.end());
    const auto at = [&took](double share) {
        return took[std::min(took.size() - 1, static_cast<std::size_t>(share * static_cast<double>(took.size())))];
    };
    std::printf("document of %u vessels: %s bytes; %d addresses x %d tricklers (a byte every 5 s, reopened 0.2 s "
                "after the station ends one) past the limit of %d\n",
                vessels, size.c_str(), addresses, perAddress, stationLimit);
    std::printf("viewers: %zu served, %d failed; fetch time median %.3f s, 99th percentile %.3f s, longest %.3f s\n",
                took.size(), failed, at(0.5), at(0.99), took.back());
    std::printf("the crowd opened %.0f connections a second; the station's processor time: %.0f%% of a core\n",
                reopened, cpu * 100);
    std::printf("ratio: %.2f\n", at(0.99) / 0.5);
    return 0;
}

int reconnectMode(const std::string& program, int seconds) {
    constexpr std::uint32_t vessels = 10000;
    if (!raiseDescriptorLimit(stationLimit + 1024))
        return 1;
    std::uint16_t httpPort = 0;
    std::uint16_t udpPort = 0;
    std::string size;
    const std::unique_ptr<StationProgram> serving = stationWithVessels(program, vessels, httpPort, size, &udpPort);
    if (!serving)
        return 1;
    const StationProgram& station = *serving;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double before = residentMb(station.pid());
    // A live feed, 100 reports a second: the document of each second differs from the last, and
    // answers begun in different seconds hold documents of their own.
    std::optional<LiveFeed> feed(std::in_place, udpPort, vessels, std::chrono::milliseconds(10));
    // A crowd that holds the limit and stays; then one past it that opens again each connection
    // the station ends, half a second later.
    const auto hold = [&](int size, std::chrono::milliseconds reopenAfter, int forSeconds, double& most) {
        Crowd crowd(httpPort, size, 50, reopenAfter, true);
        while (!crowd.allOpened())
            crowd.turn(0, false);
        most = 0;
        for (const auto end = Clock::now() + std::chrono::seconds(forSeconds); Clock::now() < end;) {
            crowd.turn(20, false);
            most = std::max(most, residentMb(station.pid()));
        }
        const double last = residentMb(station.pid());
        std::printf("  %d never-reading clients, %llu connections made: resident %.0f MB at the end, %.0f MB at the most\n",
                    size, static_cast<unsigned long long>(crowd.opened()), last, most);
        return last;
    };
    double staticMost = 0;
    double reconnectingMost = 0;
    std::printf("resident %.0f MB before the crowds (document of %u vessels: %s bytes)\n", before, vessels, size.c_str());
    hold(stationLimit, std::chrono::hours(1), seconds, staticMost);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::printf("  resident %.0f MB once they have gone\n", residentMb(station.pid()));
    hold(stationLimit + 100, std::chrono::milliseconds(500), seconds, reconnectingMost);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::printf("  resident %.0f MB once they have gone\n", residentMb(station.pid()));
    feed.reset();
    std::printf("ratio: %.2f\n", staticMost > 0 ? reconnectingMost / staticMost : 0.0);
    return 0;
}

int readersMode(const std::string& program, int seconds) {
    constexpr std::uint32_t vessels = 1000;
    constexpr int crowdSize = 2100;
    if (!raiseDescriptorLimit(crowdSize + 1024))
        return 1;
    std::uint16_t httpPort = 0;
    std::uint16_t udpPort = 0;
    std::string size;
    const std::unique_ptr<StationProgram> serving = stationWithVessels(program, vessels, httpPort, size, &udpPort);
    if (!serving)
        return 1;
    const StationProgram& station = *serving;
    std::atomic<bool> stop{false};
    std::optional<LiveFeed> feed(std::in_place, udpPort, vessels, std::chrono::milliseconds(100));
    std::vector<slowclients::PacedReader> readers =
        slowclients::readersOfEveryKind([](int n) { return sourceAddress(110, n); });
    std::vector<std::thread> reading;
    const auto startReading = [&](bool late) {
        for (slowclients::PacedReader& reader : readers)
            if (reader.late == late) {
                if (!reader.ask(httpPort))
                    reader.cut = true;
                else
                    reading.emplace_back([&reader, seconds] {
                        reader.readFor(std::chrono::seconds(seconds));
                        reader.readTheRest();
                    });
            }
    };
    const std::string url = "http://127.0.0.1:" + std::to_string(httpPort) + "/";
    std::vector<double> took;
    int failed = 0;
    std::thread viewer([&] {
        for (auto next = Clock::now(); !stop; next += std::chrono::seconds(3)) {
            std::this_thread::sleep_until(next);
            std::istringstream said(outputOf("curl -s -o /dev/null -w '%{http_code} %{size_download} "
                                             "%header{content-length} %{time_total}' --max-time 30 --interface "
                                             "127.0.109.1 '" + url + "'"));
            std::string code;
            long got = -1;
            long length = -2;
            double time = 0;
            said >> code >> got >> length >> time;
            if (code == "200" && got == length)
                took.push_back(time);
            else
                ++failed;
        }
    });
    const double before = station.cpuSeconds();
    const auto start = Clock::now();
    double most = residentMb(station.pid());
    const auto watchFor = [&](std::chrono::seconds span) {
        for (const auto end = Clock::now() + span; Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            most = std::max(most, residentMb(station.pid()));
        }
    };
    startReading(false);
    watchFor(std::chrono::seconds(2));
    std::uint64_t opened = 0;
    std::uint64_t ended = 0;
    {
        slowclients::ReconnectingCrowd crowd(httpPort, crowdSize, 4, std::chrono::milliseconds(200));
        watchFor(std::chrono::seconds(10));
        startReading(true);
        watchFor(std::chrono::seconds(seconds + 1));
        for (std::thread& thread : reading)
            thread.join();
        opened = crowd.opened();
        ended = crowd.ended();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = (station.cpuSeconds() - before) / elapsed;
    stop = true;
    viewer.join();
    feed.reset();
    int cut = 0;
    std::printf("document of %u vessels: %s bytes; %d never-reading clients of their own addresses, reopened 0.2 s "
                "after each end: %llu connections opened, %llu ended by the station\n",
                vessels, size.c_str(), crowdSize, static_cast<unsigned long long>(opened),
                static_cast<unsigned long long>(ended));
    for (const slowclients::PacedReader& reader : readers) {
        cut += reader.cut;
        std::printf("  reader %s: %s, read %zu bytes in %.0f s, %.0f%% of what its pace allows, then %zu at once\n",
                    reader.name().c_str(), reader.cut ? "CUT" : "kept its answer", reader.read, reader.seconds,
                    reader.allowed() > 0 ? 100.0 * static_cast<double>(reader.read) / reader.allowed() : 0.0,
                    reader.rest);
    }
    std::sort(took.begin(), took.end());
    const double p99 = took.empty() ? 1e9 : took[std::min(took.size() - 1, took.size() * 99 / 100)];
    std::printf("viewer: %zu fetches whole, %d failed; 99th percentile %.3f s, longest %.3f s\n", took.size(), failed,
                p99, took.empty() ? 0.0 : took.back());
    std::printf("the station: %.0f%% of a core, resident %.0f MB at the most\n", cpu * 100, most);
    std::printf("ratio: %.2f\n", p99 / 2.0);
    return cut == 0 && failed == 0 ? 0 : 1;
}

} // namespace benchserve
