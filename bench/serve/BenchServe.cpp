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
// Usage: bench_serve [serve|gap] [seconds of load] [program]
// Needs wrk, lighttpd and curl (deps/bench-packages.txt). Build with -DCMAKE_BUILD_TYPE=Release.
// Prints `ratio: station / lighttpd` (requests per second) last in serve mode.

#include "bench/support/StationProgram.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace benchsupport;

// A free TCP port on 127.0.0.1.
std::uint16_t freeStreamPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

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

// A type 1 report of vessel `vessel` (0-based), its position moved by `step` so that no two
// reports are alike, with its course and speed.
std::string report(std::uint32_t vessel, std::uint32_t step) {
    std::string bits;
    const auto put = [&bits](std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            bits += static_cast<char>('0' + (value >> i & 1));
    };
    put(1, 6);
    put(0, 2);
    put(200000000 + vessel, 30);
    put(0, 4);
    put(0x80, 8);
    put(40 + vessel % 200, 10);
    put(0, 1);
    put((vessel * 7919u + step) % 216000000u, 28);
    put((vessel * 104729u + step) % 108000000u, 27);
    put(vessel % 3600, 12);
    put(vessel % 360, 9);
    put(step % 60, 6);
    put(0, 25);
    std::string payload;
    for (std::size_t c = 0; c + 6 <= bits.size(); c += 6)
        payload += armour(static_cast<unsigned>(std::stoul(bits.substr(c, 6), nullptr, 2)));
    return withChecksum("AIVDM,1,1,,A," + payload + ",0") + "\r\n";
}

// Sends reports of vessels first..first+count-1 (step `step`) at `rate` per second.
void feed(std::uint16_t port, std::uint32_t first, std::uint32_t count, std::uint32_t step, double rate,
          const std::atomic<bool>* stop = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const auto start = Clock::now();
    for (std::uint32_t i = 0; i < count && !(stop && *stop); ++i) {
        if (i % 16 == 0)
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 * i / rate)));
        const std::string line = report(first + i, step);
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
    Station(const std::string& program, std::uint16_t udpPort, std::uint16_t httpPort, std::uint16_t destination)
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
                       std::to_string(destination) + ",1,'bench',0);") {}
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

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "serve";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string program = argc > 3 ? argv[3] : QUAYMOR_PROGRAM;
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
