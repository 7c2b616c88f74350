// The UDP input under load. A loopback sender feeds AIS position reports (every one different,
// from 2,000 vessels) at a set rate into the station's UDP input; the station, the real program
// started with a params.db of its own, forwards each to twelve destinations that count what
// arrives. The same is measured for a minimal relay (receive, then send to each destination)
// in the same run. For both the bench finds the highest rate at which every destination gets
// every message, and sends a burst of 1,500 datagrams back to back.
//
// A rate counts as lossless when every destination has every message at most 250 ms after the
// last was sent: a forwarder that falls further behind cannot keep up, whatever its buffers
// hold for a while.
//
// Usage: bench_udp [trial seconds] [program]   (defaults: 3, the program built alongside).
// Build with -DCMAKE_BUILD_TYPE=Release. Prints `ratio: ours / relay` (zero-loss rates) last.

#include "bench/support/Relay.h"
#include "bench/support/StationProgram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace benchsupport;

constexpr int destinationCount = 12;

// Twelve destinations, each counting the datagrams it receives, drained by two threads.
class Destinations {
public:
    Destinations() {
        for (int i = 0; i < destinationCount; ++i)
            fds_[static_cast<std::size_t>(i)] = boundSocket(0, &ports_[static_cast<std::size_t>(i)]);
        for (int t = 0; t < 2; ++t)
            threads_.emplace_back([this, t] { drain(t * destinationCount / 2, (t + 1) * destinationCount / 2); });
    }
    ~Destinations() {
        done_ = true;
        for (std::thread& thread : threads_)
            thread.join();
        for (int fd : fds_)
            ::close(fd);
    }
    std::uint16_t port(int i) const { return ports_[static_cast<std::size_t>(i)]; }
    std::uint64_t count(int i) const { return counts_[static_cast<std::size_t>(i)].load(); }
    std::uint64_t total() const {
        std::uint64_t sum = 0;
        for (const auto& count : counts_)
            sum += count.load();
        return sum;
    }
    void clear() {
        for (auto& count : counts_)
            count = 0;
    }

private:
    void drain(int first, int last) {
        std::vector<pollfd> polled;
        for (int i = first; i < last; ++i)
            polled.push_back({fds_[static_cast<std::size_t>(i)], POLLIN, 0});
        std::array<char, 65536> buffer{};
        while (!done_) {
            if (::poll(polled.data(), polled.size(), 20) <= 0)
                continue;
            for (std::size_t p = 0; p < polled.size(); ++p) {
                if (!(polled[p].revents & POLLIN))
                    continue;
                while (::recv(polled[p].fd, buffer.data(), buffer.size(), MSG_DONTWAIT) >= 0)
                    ++counts_[static_cast<std::size_t>(first) + p];
            }
        }
    }

    std::array<int, destinationCount> fds_{};
    std::array<std::uint16_t, destinationCount> ports_{};
    std::array<std::atomic<std::uint64_t>, destinationCount> counts_{};
    std::atomic<bool> done_{false};
    std::vector<std::thread> threads_;
};

// Message number n: a type 1 report of one of 2,000 vessels at a position of its own, so that no
// two messages are alike.
std::string message(std::uint64_t n) {
    std::vector<int> bits;
    const auto put = [&bits](std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            bits.push_back(static_cast<int>(value >> i & 1));
    };
    put(1, 6);
    put(0, 2);
    put(211000000 + n % 2000, 30);
    put(0, 4);
    put(0x80, 8);
    put(100, 10);
    put(0, 1);
    put(6000000 + (n / 2000) % 1000000, 28);
    put(32400000 + n % 2000, 27);
    put(900, 12);
    put(90, 9);
    put(n % 60, 6);
    put(0, 25);
    std::string payload;
    for (std::size_t c = 0; c < bits.size() / 6; ++c) {
        unsigned value = 0;
        for (std::size_t b = 0; b < 6; ++b)
            value = value << 1 | static_cast<unsigned>(bits[c * 6 + b]);
        payload += armour(value);
    }
    return withChecksum("AIVDM,1,1,,A," + payload + ",0") + "\r\n";
}

// Sends messages first .. first + count - 1 to `port`, `rate` per second (0: back to back).
void sendMessages(std::uint16_t port, std::uint64_t first, std::uint64_t count, double rate) {
    std::vector<std::string> datagrams;
    datagrams.reserve(count);
    for (std::uint64_t n = first; n < first + count; ++n)
        datagrams.push_back(message(n));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (rate > 0 && i % 16 == 0)
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 * i / rate)));
        ::sendto(fd, datagrams[i].data(), datagrams[i].size(), 0, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address);
    }
    ::close(fd);
}

// Waits until the destinations have all `expected`, at most `late` after the sending ended: a
// forwarder that falls further behind than that cannot keep up with the rate, whatever it holds
// in its buffers.
void settle(const Destinations& destinations, std::uint64_t expected, std::chrono::milliseconds late) {
    const auto limit = Clock::now() + late;
    while (destinations.total() < expected * destinationCount && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Waits until nothing more arrives for 300 ms.
void quiet(const Destinations& destinations) {
    std::uint64_t last = destinations.total();
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < std::chrono::milliseconds(300)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (const std::uint64_t now = destinations.total(); now != last) {
            last = now;
            quietSince = Clock::now();
        }
    }
}

// One forwarder under test: where it listens, and the processor time it has used so far.
struct Forwarder {
    const char* name;
    std::uint16_t port;
    std::function<double()> cpuSeconds;
};

// The highest rate without loss, found step by step: doubling from 2,000 per second until a
// loss, then halving the gap five times.
class RateSearch {
public:
    bool done() const { return steps_ == 5; }
    double rate() const { return bad_ == 0 ? (good_ == 0 ? 2000 : 2 * good_) : (good_ + bad_) / 2; }
    void record(bool lossless) {
        const double tried = rate();
        if (bad_ != 0)
            ++steps_;
        (lossless ? good_ : bad_) = tried;
        if (good_ >= 512000)
            steps_ = 5;
    }
    double good() const { return good_; }

private:
    double good_ = 0;
    double bad_ = 0;
    int steps_ = 0;
};

class Trials {
public:
    Trials(Destinations& destinations, double seconds) : destinations_(destinations), seconds_(seconds) {}

    // The least number of messages any destination got of `count` sent at `rate` (0: a burst)
    // by `late` after the last was sent.
    std::uint64_t trial(const Forwarder& forwarder, double rate, std::uint64_t count,
                        std::chrono::milliseconds late = std::chrono::milliseconds(250)) {
        destinations_.clear();
        sendMessages(forwarder.port, next_, count, rate);
        next_ += count;
        settle(destinations_, count, late);
        std::uint64_t least = count;
        for (int i = 0; i < destinationCount; ++i)
            least = std::min(least, destinations_.count(i));
        return least;
    }

    bool lossless(const Forwarder& forwarder, double rate) {
        const std::uint64_t count = std::max<std::uint64_t>(2000, static_cast<std::uint64_t>(rate * seconds_));
        const std::uint64_t least = trial(forwarder, rate, count);
        // Whatever is late still arrives: let it, before the next trial counts again.
        quiet(destinations_);
        std::printf("  %-8s %9.0f msg/s: %s (least %llu of %llu)\n", forwarder.name, rate,
                    least == count ? "no loss" : "LOSS", static_cast<unsigned long long>(least),
                    static_cast<unsigned long long>(count));
        std::fflush(stdout);
        return least == count;
    }

    // Processor seconds that `forwarder` spends per message, at a rate it keeps up with.
    double cpuPerMessage(const Forwarder& forwarder, double rate) {
        const std::uint64_t count = static_cast<std::uint64_t>(rate * seconds_);
        const double before = forwarder.cpuSeconds();
        trial(forwarder, rate, count);
        quiet(destinations_);
        return (forwarder.cpuSeconds() - before) / static_cast<double>(count);
    }

private:
    Destinations& destinations_;
    double seconds_;
    std::uint64_t next_ = 0;
};

// The receive buffer of the socket listening on `port`, as `ss` reports it ("rb"); empty when
// the tool is missing.
std::string grantedReceiveBuffer(std::uint16_t port) {
    const std::string command = "ss -uamnH 'sport = :" + std::to_string(port) + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe))
        output += chunk;
    ::pclose(pipe);
    const std::size_t at = output.find(",rb");
    if (at == std::string::npos)
        return "";
    return output.substr(at + 3, output.find(',', at + 3) - at - 3);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string program = argc > 2 ? argv[2] : QUAYMOR_PROGRAM;
    Destinations destinations;
    Trials trials(destinations, seconds);

    std::vector<std::uint16_t> destinationPorts;
    for (int i = 0; i < destinationCount; ++i)
        destinationPorts.push_back(destinations.port(i));
    Relay relay(destinationPorts);
    const Forwarder relayed{"relay", relay.port(), [&relay] { return relay.cpuSeconds(); }};

    const std::uint16_t stationPort = freePort();
    // Listening on the port, started at once, forwarding to the destinations.
    std::string sql = "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');"
                      "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
                      std::to_string(stationPort) + ",'UDP_CONFIG');"
                      "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);";
    for (int i = 0; i < destinationCount; ++i)
        sql += "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
               std::to_string(destinations.port(i)) + ",1,'bench',0);";
    const StationProgram station(program, "quaymor-bench-udp", sql);
    const Forwarder ours{"station", stationPort, [&station] { return station.cpuSeconds(); }};
    // Ready once a message sent to it reaches every destination.
    const auto limit = Clock::now() + testing_support::mustHappenWithin;
    while (trials.trial(ours, 0, 1, std::chrono::milliseconds(500)) != 1) {
        if (Clock::now() > limit) {
            std::fprintf(stderr, "the station does not forward\n");
            return 1;
        }
    }
    const std::string granted = grantedReceiveBuffer(stationPort);
    std::printf("station's UDP receive buffer granted: %s bytes (as the system counts it)\n",
                granted.empty() ? "?" : granted.c_str());

    const std::uint64_t burstOurs = trials.trial(ours, 0, 1500, std::chrono::seconds(5));
    const std::uint64_t burstRelay = trials.trial(relayed, 0, 1500, std::chrono::seconds(5));
    std::printf("burst of 1500 back to back: station %llu, relay %llu (least of %d destinations)\n",
                static_cast<unsigned long long>(burstOurs), static_cast<unsigned long long>(burstRelay),
                destinationCount);

    // The two searches take turns, so that a change in the machine's load meets both alike.
    std::printf("highest rate without loss, %d destinations, trials of %.1f s:\n", destinationCount, seconds);
    RateSearch relaySearch;
    RateSearch ourSearch;
    while (!relaySearch.done() || !ourSearch.done()) {
        if (!relaySearch.done())
            relaySearch.record(trials.lossless(relayed, relaySearch.rate()));
        if (!ourSearch.done())
            ourSearch.record(trials.lossless(ours, ourSearch.rate()));
    }
    const double relayRate = relaySearch.good();
    const double ourRate = ourSearch.good();

    // Processor time per message at a rate both keep up with, which the machine's load does not
    // change as much as it changes the rates.
    const double easy = std::max(1000.0, std::min(relayRate, ourRate) / 2);
    const double relayCpu = trials.cpuPerMessage(relayed, easy);
    const double ourCpu = trials.cpuPerMessage(ours, easy);
    std::printf("processor time per message at %.0f msg/s: relay %.1f us, station %.1f us (its threads together)\n",
                easy, relayCpu * 1e6, ourCpu * 1e6);
    std::printf("relay:   %9.0f msg/s\n", relayRate);
    std::printf("station: %9.0f msg/s\n", ourRate);
    std::printf("ratio: %.2f\n", relayRate > 0 ? ourRate / relayRate : 0.0);
    return 0;
}
