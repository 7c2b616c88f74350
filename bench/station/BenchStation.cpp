// The cost of a message in the whole station. The real program runs headless in a folder of its
// own (UDP input, HTTP server on, one destination), and a loopback sender feeds it AIS messages at
// a steady rate, one sentence per datagram. The processor time of the program, all its threads
// together, over the lines fed is set against that of gpsd, the daemon that does the nearest job
// (UDP in, checks, decoding, a JSON report of every message to one watching client), fed the same
// way in the same run, and against what gpsdecode (Debian package gpsd-clients) spends per line on
// the same lines. Two feeds: distinct messages of 10,000 vessels (position reports and static
// data, class A and B), and a recording of 500 vessels repeated, mostly duplicates, which the
// station forwards once and gpsd reports every time. Every distinct message must reach the
// destination, whole and in order, and gpsd's client must read a report of every message.
// A minimal relay (receive, send on) fed the distinct messages shows the floor of the datagrams'
// own cost; a second one that receives on one thread and sends on another shows the floor of a
// forwarder that hands each datagram over to another thread, as the station's listener does.
//
// The generator is checked against gpsdecode too: it must decode every message of each feed with
// the type and MMSI the generator gave it.
//
// Usage: bench_station [lines] [lines per second] [program]
//        (defaults: 100000, 20000, the program built alongside; build with -DCMAKE_BUILD_TYPE=Release).
// With QUAYMOR_BENCH_PERF=<file> set, `perf record` samples the station (<file>, <file>-repeated)
// and gpsd (<file>-gpsd) while they are fed (on the event QUAYMOR_BENCH_PERF_EVENT names, else the
// processor clock).
// Prints `ratio: station / gpsd` (processor time per line, the dearer of the two feeds) last.

#include "bench/support/Relay.h"
#include "bench/support/StationProgram.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace benchsupport;

constexpr int vesselCount = 10000;
constexpr int classBEvery = 5; // one vessel in five is a class B unit

// ---- Sentences

class Bits {
public:
    Bits& put(std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            bits_.push_back(static_cast<std::uint8_t>(value >> i & 1));
        return *this;
    }
    Bits& putSigned(std::int64_t value, int width) { return put(static_cast<std::uint64_t>(value), width); }
    // Six-bit text, padded with "@" to `characters`.
    Bits& putText(const std::string& text, int characters) {
        for (int c = 0; c < characters; ++c) {
            const unsigned char ch = c < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[c]) : '@';
            put(ch >= 64 ? ch - 64 : ch, 6);
        }
        return *this;
    }
    std::size_t size() const { return bits_.size(); }
    // The armoured payload and its fill bits.
    std::pair<std::string, int> armoured() const {
        std::string payload;
        const std::size_t characters = (bits_.size() + 5) / 6;
        for (std::size_t c = 0; c < characters; ++c) {
            unsigned value = 0;
            for (std::size_t b = 0; b < 6; ++b) {
                const std::size_t at = c * 6 + b;
                value = value << 1 | (at < bits_.size() ? bits_[at] : 0u);
            }
            payload += armour(value);
        }
        return {payload, static_cast<int>(characters * 6 - bits_.size())};
    }

private:
    std::vector<std::uint8_t> bits_;
};

struct Message {
    int type;
    std::uint32_t mmsi;
    std::vector<std::string> lines; // without line ends
    // A class B static report's part A, which gpsdecode reports together with the part B that
    // follows it.
    bool partA = false;
    // What goes out: every line followed by CR LF.
    std::string text() const {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\r\n";
        return all;
    }
};

// The sentences of one message: one, or two when the payload is longer than 60 characters.
Message sentences(int type, std::uint32_t mmsi, const Bits& bits, char channel, int sequence) {
    const auto [payload, fill] = bits.armoured();
    Message message{type, mmsi, {}};
    if (payload.size() <= 60) {
        message.lines.push_back(withChecksum(std::string("AIVDM,1,1,,") + channel + "," + payload + "," +
                                             std::to_string(fill)));
        return message;
    }
    const std::string id = std::to_string(sequence % 10);
    message.lines.push_back(withChecksum("AIVDM,2,1," + id + "," + channel + "," + payload.substr(0, 60) + ",0"));
    message.lines.push_back(withChecksum("AIVDM,2,2," + id + "," + channel + "," + payload.substr(60) + "," +
                                         std::to_string(fill)));
    return message;
}

std::uint32_t mmsiOf(int vessel) { return 227000000 + static_cast<std::uint32_t>(vessel); }
bool classB(int vessel) { return vessel % classBEvery == 0; }

// Positions in 1/10000 minute: each message of the feed at a place of its own, so that no two
// are alike, within the Channel.
std::int32_t latitudeOf(std::uint64_t n) { return 30000000 + static_cast<std::int32_t>(n % 1500000); }
std::int32_t longitudeOf(int vessel, std::uint64_t n) {
    return -3000000 + vessel * 40 + static_cast<std::int32_t>(n % 37);
}

Message positionReport(int vessel, std::uint64_t n, char channel) {
    Bits b;
    const int type = n % 7 == 0 ? 3 : 1;
    b.put(static_cast<std::uint64_t>(type), 6).put(0, 2).put(mmsiOf(vessel), 30).put(0, 4).putSigned(-128, 8);
    b.put(n % 300, 10).put(1, 1).putSigned(longitudeOf(vessel, n), 28).putSigned(latitudeOf(n), 27);
    b.put(n % 3600, 12).put(n % 360, 9).put(n % 60, 6).put(0, 2).put(0, 3).put(0, 1).put(n % 0x80000, 19);
    return sentences(type, mmsiOf(vessel), b, channel, 0);
}

Message classBPosition(int vessel, std::uint64_t n, char channel) {
    Bits b;
    b.put(18, 6).put(0, 2).put(mmsiOf(vessel), 30).put(0, 8).put(n % 300, 10).put(0, 1);
    b.putSigned(longitudeOf(vessel, n), 28).putSigned(latitudeOf(n), 27).put(n % 3600, 12).put(511, 9);
    b.put(n % 60, 6).put(0, 2).put(1, 1).put(0, 1).put(1, 1).put(1, 1).put(1, 1).put(0, 1).put(0, 1);
    b.put(n % 0x100000, 20);
    return sentences(18, mmsiOf(vessel), b, channel, 0);
}

Message staticVoyage(int vessel, std::uint64_t n, char channel, int sequence) {
    Bits b;
    b.put(5, 6).put(0, 2).put(mmsiOf(vessel), 30).put(0, 2).put(9000000 + static_cast<std::uint64_t>(vessel), 30);
    b.putText("C" + std::to_string(vessel), 7).putText("VESSEL " + std::to_string(vessel), 20);
    b.put(70, 8).put(100, 9).put(20, 9).put(6, 6).put(6, 6).put(1, 4);
    b.put(1 + n % 12, 4).put(1 + n % 28, 5).put(n % 24, 5).put(n % 60, 6).put(80, 8);
    b.putText("PORT " + std::to_string(n), 20).put(0, 1).put(0, 1);
    return sentences(5, mmsiOf(vessel), b, channel, sequence);
}

Message staticReport(int vessel, std::uint64_t n, char channel, bool partB) {
    Bits b;
    b.put(24, 6).put(0, 2).put(mmsiOf(vessel), 30).put(partB ? 1 : 0, 2);
    if (!partB) {
        b.putText("YACHT " + std::to_string(n), 20);
    } else {
        b.put(37, 8).putText("ABC", 3).put(n % 16, 4).put(n % 0x100000, 20).putText("B" + std::to_string(vessel), 7);
        b.put(10, 9).put(2, 9).put(2, 6).put(2, 6).put(0, 6);
    }
    Message message = sentences(24, mmsiOf(vessel), b, channel, 0);
    message.partA = !partB;
    return message;
}

// At least `lineCount` lines of `vessels` vessels: a position report of every vessel first (static
// data goes out only for vessels whose position is known), then a receiver's mix from all of them.
std::vector<Message> makeFeed(std::size_t lineCount, int vessels = vesselCount) {
    std::mt19937 random(47);
    std::vector<Message> feed;
    std::size_t lines = 0;
    std::uint64_t n = 0;
    int sequence = 0;
    auto add = [&](Message message) {
        lines += message.lines.size();
        feed.push_back(std::move(message));
        ++n;
    };
    for (int vessel = 0; vessel < vessels && lines < lineCount; ++vessel) {
        const char channel = vessel % 2 ? 'B' : 'A';
        add(classB(vessel) ? classBPosition(vessel, n, channel) : positionReport(vessel, n, channel));
    }
    while (lines < lineCount) {
        const int vessel = static_cast<int>(random() % static_cast<unsigned>(vessels));
        const char channel = random() % 2 ? 'B' : 'A';
        const unsigned roll = random() % 100;
        if (classB(vessel)) {
            if (roll < 70) {
                add(classBPosition(vessel, n, channel));
            } else {
                // A unit sends its static report's two parts one after the other.
                add(staticReport(vessel, n, channel, false));
                add(staticReport(vessel, n, channel, true));
            }
        } else {
            if (roll < 85)
                add(positionReport(vessel, n, channel));
            else
                add(staticVoyage(vessel, n, channel, sequence++));
        }
    }
    return feed;
}

void writeLines(const fs::path& file, const std::vector<Message>& feed, std::size_t messages) {
    std::ofstream out(file, std::ios::binary);
    for (std::size_t m = 0; m < messages && m < feed.size(); ++m)
        out << feed[m].text();
}

// ---- gpsdecode

// Runs `command` with stdin from `input` and stdout to `output`; gives the child's processor
// seconds (user and system), negative when it failed.
double runTimed(const std::vector<std::string>& command, const fs::path& input, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The type and MMSI of each AIS object in JSON text, one object a line, in order.
std::vector<std::pair<int, std::uint32_t>> aisIdentities(const std::string& text) {
    std::vector<std::pair<int, std::uint32_t>> found;
    std::istringstream in(text);
    for (std::string object; std::getline(in, object);) {
        if (object.find("\"class\":\"AIS\"") == std::string::npos)
            continue;
        auto number = [&object](const std::string& field) {
            const std::size_t at = object.find("\"" + field + "\":");
            return at == std::string::npos ? -1L : std::atol(object.c_str() + at + field.size() + 3);
        };
        found.emplace_back(static_cast<int>(number("type")), static_cast<std::uint32_t>(number("mmsi")));
    }
    return found;
}

// The decoded type and MMSI of each AIS object gpsdecode writes in JSON, in order.
std::vector<std::pair<int, std::uint32_t>> gpsdecodeIdentities(const fs::path& input, const fs::path& output) {
    if (runTimed({"gpsdecode", "-u", "-j"}, input, output) < 0)
        return {};
    std::ifstream in(output);
    return aisIdentities(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// ---- Sockets

// The destination: keeps every datagram it receives, in order. It reads without sleeping, as a
// remote host's socket would cost the station nothing to wake: on loopback the sender's system
// call wakes a sleeping reader, which is the receiving side's work, not the station's.
class Destination {
public:
    Destination() : fd_(boundSocket(0, &port_, 16 * 1024 * 1024)), thread_([this] { drain(); }) {}
    ~Destination() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    std::size_t count() const { return count_.load(); }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> taken;
        taken.swap(received_);
        count_ = 0;
        return taken;
    }

private:
    void drain() {
        std::vector<char> buffer(65536);
        while (!done_) {
            const ssize_t size = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (size < 0) {
                std::this_thread::yield();
                continue;
            }
            std::lock_guard lock(mutex_);
            received_.emplace_back(buffer.data(), static_cast<std::size_t>(size));
            ++count_;
        }
    }

    std::uint16_t port_ = 0;
    int fd_;
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Sends the messages' lines one datagram each, `rate` lines per second.
void feedLines(std::uint16_t port, const std::vector<Message>& feed, std::size_t first, std::size_t last, double rate) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const auto start = Clock::now();
    std::uint64_t sent = 0;
    for (std::size_t m = first; m < last; ++m) {
        for (const std::string& line : feed[m].lines) {
            if (sent % 16 == 0)
                std::this_thread::sleep_until(start + std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 * sent / rate)));
            const std::string datagram = line + "\r\n";
            ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                     sizeof address);
            ++sent;
        }
    }
    ::close(fd);
}

// Waits until `count()` reached `expected`, or did not move for a second.
template <class Receiver>
void settle(const Receiver& receiver, std::size_t expected) {
    std::size_t last = receiver.count();
    auto quietSince = Clock::now();
    while (receiver.count() < expected && Clock::now() - quietSince < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (const std::size_t now = receiver.count(); now != last) {
            last = now;
            quietSince = Clock::now();
        }
    }
}

// Processor seconds that a relay of type `R` spends on forwarding the `lines` of `feed` at `rate`
// to one destination.
template <class R>
double relayCost(const std::vector<Message>& feed, std::size_t lines, double rate) {
    Destination destination;
    const R relay({destination.port()});
    const double before = relay.cpuSeconds();
    feedLines(relay.port(), feed, 0, feed.size(), rate);
    settle(destination, lines);
    return relay.cpuSeconds() - before;
}

// ---- The feeds

struct Feed {
    const char* name;
    std::vector<Message> messages;
    // The messages the station forwards: the first `distinct`; the rest repeat them within its
    // duplicate filter's window.
    std::size_t distinct = 0;
    std::size_t lines = 0;
};

Feed feedOf(const char* name, std::vector<Message> messages, std::size_t distinct) {
    Feed feed{name, std::move(messages), distinct};
    for (const Message& message : feed.messages)
        feed.lines += message.lines.size();
    return feed;
}

// What a receiver records in a while: `lines` lines of 500 vessels, the generator's mix, then
// the recording repeated until `lineCount` lines, all within the duplicate filter's window.
Feed repeatedRecording(std::size_t recordingLines, std::size_t lineCount) {
    const std::vector<Message> recording = makeFeed(recordingLines, 500);
    std::vector<Message> messages;
    std::size_t lines = 0;
    while (lines < lineCount)
        for (const Message& message : recording) {
            messages.push_back(message);
            lines += message.lines.size();
        }
    return feedOf("repeated recording", std::move(messages), recording.size());
}

// The type and MMSI of each report a decoder gives of `feed`: a class B static report's part A
// goes out with the part B that follows it.
std::vector<std::pair<int, std::uint32_t>> reportsOf(const Feed& feed) {
    std::vector<std::pair<int, std::uint32_t>> reports;
    for (const Message& message : feed.messages)
        if (!message.partA)
            reports.emplace_back(message.type, message.mmsi);
    return reports;
}

// ---- gpsd

// Starts gpsd reading UDP at `inputPort` with its control port at `controlPort`; gives a
// connection to that port once it takes one on 127.0.0.1, or -1 when gpsd ended or did not take
// one within ten seconds (a port taken meanwhile by another process: gpsd then goes on with
// what it could bind). gpsd takes a client within milliseconds of its start.
int startGpsd(pid_t& gpsd, std::uint16_t controlPort, std::uint16_t inputPort) {
    gpsd = spawn({"gpsd", "-N", "-n", "-b", "-G", "-S", std::to_string(controlPort),
                  "udp://127.0.0.1:" + std::to_string(inputPort)},
                 false, true);
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < limit) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(controlPort);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        int status = 0;
        if (::waitpid(gpsd, &status, WNOHANG) == gpsd) {
            gpsd = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stopProcess(gpsd, SIGTERM);
    return -1;
}

// A client of gpsd that watches every report in JSON, read as they come without sleeping (as the
// destination reads the station's datagrams), kept whole.
class GpsdWatcher {
public:
    // Watches through `connected`, a connection to gpsd's control port.
    explicit GpsdWatcher(int connected) : fd_(connected) {
        const std::string watch = "?WATCH={\"enable\":true,\"json\":true}\n";
        if (::send(fd_, watch.data(), watch.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(watch.size())) {
            std::fprintf(stderr, "gpsd does not take the watch\n");
            std::exit(1);
        }
        thread_ = std::thread([this] { drain(); });
    }
    ~GpsdWatcher() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    // AIS reports read since the last take.
    std::size_t count() const { return count_.load(); }
    std::string take() {
        std::lock_guard lock(mutex_);
        std::string taken;
        taken.swap(text_);
        scanned_ = 0;
        count_ = 0;
        return taken;
    }

private:
    void drain() {
        std::vector<char> buffer(1 << 20);
        while (!done_) {
            const ssize_t size = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (size <= 0) {
                std::this_thread::yield();
                continue;
            }
            std::lock_guard lock(mutex_);
            text_.append(buffer.data(), static_cast<std::size_t>(size));
            // Whole lines only: a report's class may be cut between two reads.
            const std::size_t end = text_.rfind('\n');
            if (end == std::string::npos || end < scanned_)
                continue;
            std::size_t found = 0;
            for (std::size_t at = text_.find("{\"class\":\"AIS\"", scanned_); at != std::string::npos && at < end;
                 at = text_.find("{\"class\":\"AIS\"", at + 1))
                ++found;
            scanned_ = end + 1;
            count_ += found;
        }
    }

    int fd_ = -1;
    std::mutex mutex_;
    std::string text_;
    std::size_t scanned_ = 0;
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Sends a message of a vessel not in any feed until `receiver` has something, then lets the
// program come to rest and forgets what arrived.
template <class Receiver>
bool warmUp(Receiver& receiver, std::uint16_t port, double rate,
            std::chrono::seconds within = testing_support::mustHappenWithin) {
    const std::vector<Message> probe{positionReport(vesselCount + 1, 0, 'A')};
    const auto limit = Clock::now() + within;
    while (receiver.count() == 0) {
        if (Clock::now() > limit)
            return false;
        feedLines(port, probe, 0, 1, rate);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    receiver.take();
    return true;
}

// `perf record` on process `pid` when QUAYMOR_BENCH_PERF names a file (with `suffix` added).
pid_t startPerf(pid_t pid, const std::string& suffix) {
    const char* perfFile = std::getenv("QUAYMOR_BENCH_PERF");
    if (!perfFile)
        return -1;
    std::vector<std::string> command{"perf", "record", "-q", "-o", perfFile + suffix, "-p", std::to_string(pid)};
    // Another event than the processor clock, such as a probe on malloc, is counted one in 50;
    // the clock's samples are unwound from stack copies, as a Release build keeps no frame pointers.
    if (const char* event = std::getenv("QUAYMOR_BENCH_PERF_EVENT"))
        command.insert(command.end(), {"-e", event, "-c", "50", "--call-graph", "dwarf,4096"});
    else
        command.insert(command.end(), {"--call-graph", "dwarf,8192", "-F", "2000"});
    const pid_t perf = spawn(command, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return perf;
}

struct Cost {
    double seconds = 0; // processor time over the feed, all the program's threads
    std::uint64_t switches = 0;
    double feedSeconds = 0;
    bool whole = false; // everything reported or forwarded, in order
    std::string delivered;
    double perLine(const Feed& feed) const { return seconds / static_cast<double>(feed.lines) * 1e6; }
};

// Feeds process `pid` at `port` and gives its processor time until `receiver` has `expected` of
// the feed.
template <class Receiver>
Cost feedProcess(pid_t pid, std::uint16_t port, Receiver& receiver, const Feed& feed, std::size_t expected, double rate,
                 const std::string& perfSuffix) {
    pid_t perf = startPerf(pid, perfSuffix);
    Cost cost;
    const double before = processCpuSeconds(pid);
    const std::uint64_t switchesBefore = processContextSwitches(pid);
    const auto started = Clock::now();
    feedLines(port, feed.messages, 0, feed.messages.size(), rate);
    cost.feedSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    settle(receiver, expected);
    cost.seconds = processCpuSeconds(pid) - before;
    cost.switches = processContextSwitches(pid) - switchesBefore;
    stopProcess(perf, SIGINT);
    return cost;
}

// The station on `feed`: UDP input, HTTP on, started at once, everything forwarded to one
// destination, which must receive each distinct message once, whole and in order.
Cost stationCost(const std::string& program, const Feed& feed, double rate) {
    Destination destination;
    const std::uint16_t stationPort = freePort();
    const StationProgram station(
        program, "quaymor-bench-station",
        "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');"
        "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(stationPort) + ",'UDP_CONFIG');"
        "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(freePort()) + ",'HTTP_CONFIG');"
        "REPLACE INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);"
        "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);"
        "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
            std::to_string(destination.port()) + ",1,'bench',0);");
    if (!warmUp(destination, stationPort, rate)) {
        std::fprintf(stderr, "the station does not forward\n");
        std::exit(1);
    }
    Cost cost = feedProcess(station.pid(), stationPort, destination, feed, feed.distinct, rate,
                            feed.distinct == feed.messages.size() ? "" : "-repeated");
    const std::vector<std::string> received = destination.take();
    std::size_t inOrder = 0;
    for (std::size_t m = 0; m < std::min(received.size(), feed.distinct); ++m)
        inOrder += received[m] == feed.messages[m].text();
    cost.whole = inOrder == feed.distinct && received.size() == feed.distinct;
    char text[160];
    std::snprintf(text, sizeof text, "forwarded %zu datagrams of %zu distinct messages, %zu whole and in order",
                  received.size(), feed.distinct, inOrder);
    cost.delivered = text;
    return cost;
}

// gpsd on `feed`, reading it over UDP and reporting each message in JSON to one watching
// client, which must read every report the generator made, in order.
Cost gpsdCost(const Feed& feed, double rate) {
    // A port taken by another process between its choice and gpsd's start leaves gpsd without
    // a client or without its input: it is started again on other ports.
    pid_t gpsd = -1;
    std::uint16_t inputPort = 0;
    std::unique_ptr<GpsdWatcher> watcher;
    for (int attempt = 0; attempt < 5 && !watcher; ++attempt) {
        inputPort = freePort();
        const int connected = startGpsd(gpsd, freeStreamPort(), inputPort);
        if (connected < 0)
            continue;
        watcher = std::make_unique<GpsdWatcher>(connected);
        if (!warmUp(*watcher, inputPort, rate, std::chrono::seconds(10))) {
            watcher.reset();
            stopProcess(gpsd, SIGTERM);
        }
    }
    if (!watcher) {
        std::fprintf(stderr, "gpsd does not report\n");
        std::exit(1);
    }
    const std::vector<std::pair<int, std::uint32_t>> expected = reportsOf(feed);
    Cost cost = feedProcess(gpsd, inputPort, *watcher, feed, expected.size(), rate,
                            feed.distinct == feed.messages.size() ? "-gpsd" : "-gpsd-repeated");
    const std::vector<std::pair<int, std::uint32_t>> reported = aisIdentities(watcher->take());
    std::size_t inOrder = 0;
    for (std::size_t m = 0; m < std::min(reported.size(), expected.size()); ++m)
        inOrder += reported[m] == expected[m];
    cost.whole = inOrder == expected.size() && reported.size() == expected.size();
    char text[160];
    std::snprintf(text, sizeof text, "reported %zu AIS objects of %zu messages, %zu alike and in order",
                  reported.size(), expected.size(), inOrder);
    cost.delivered = text;
    watcher.reset();
    stopProcess(gpsd, SIGTERM);
    return cost;
}

// gpsdecode on the feed's lines: the best of three runs' processor seconds; checks first that
// it reads every message with the type and MMSI the generator gave it.
double gpsdecodeCost(const Feed& feed, const fs::path& work) {
    const fs::path linesFile = work / "lines.txt";
    const fs::path decoded = work / "decoded.txt";
    writeLines(linesFile, feed.messages, feed.messages.size());
    const std::vector<std::pair<int, std::uint32_t>> identities = gpsdecodeIdentities(linesFile, decoded);
    const std::vector<std::pair<int, std::uint32_t>> expected = reportsOf(feed);
    std::size_t agreeing = 0;
    for (std::size_t m = 0; m < std::min(identities.size(), expected.size()); ++m)
        agreeing += identities[m] == expected[m];
    std::printf("%s: %zu lines, %zu messages (%zu distinct); gpsdecode reads %zu of %zu reports alike\n", feed.name,
                feed.lines, feed.messages.size(), feed.distinct, agreeing, expected.size());
    if (identities.size() != expected.size() || agreeing != expected.size()) {
        std::fprintf(stderr, "the generator's messages are not what gpsdecode reads (%zu objects)\n", identities.size());
        std::exit(1);
    }
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const double seconds = runTimed({"gpsdecode", "-u", "-c"}, linesFile, "/dev/null");
        if (seconds < 0) {
            std::fprintf(stderr, "gpsdecode failed\n");
            std::exit(1);
        }
        best = std::min(best, seconds);
    }
    return std::max(best, 1e-6);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t lineCount = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 100000;
    const double rate = argc > 2 ? std::atof(argv[2]) : 20000;
    const std::string program = argc > 3 ? argv[3] : QUAYMOR_PROGRAM;
    for (const char* peer : {"gpsdecode", "gpsd"}) {
        if (std::system(("command -v " + std::string(peer) + " >/dev/null 2>&1").c_str()) != 0) {
            std::fprintf(stderr, "%s not found: install the Debian packages gpsd-clients and gpsd\n", peer);
            return 1;
        }
    }
    const fs::path work = fs::temp_directory_path() / ("quaymor-bench-station-lines-" + std::to_string(::getpid()));
    fs::create_directories(work);

    const std::vector<Message> messages = makeFeed(lineCount);
    const Feed feeds[] = {feedOf("distinct messages", messages, messages.size()),
                          repeatedRecording(std::min<std::size_t>(5000, lineCount), lineCount)};
    double ratioToGpsd[2] = {};
    bool whole = true;
    for (std::size_t f = 0; f < 2; ++f) {
        const Feed& feed = feeds[f];
        const double theirs = gpsdecodeCost(feed, work);
        const Cost ours = stationCost(program, feed, rate);
        // gpsd's socket keeps the system's default receive buffer, a few hundred datagrams: on a
        // loaded machine it may lose some, and a run that did is measured again.
        Cost gpsd = gpsdCost(feed, rate);
        for (int run = 1; run < 3 && !gpsd.whole; ++run)
            gpsd = gpsdCost(feed, rate);
        const double lines = static_cast<double>(feed.lines);
        std::printf("fed %zu lines in %.2f s (%.0f lines/s), one datagram each\n", feed.lines, ours.feedSeconds,
                    lines / ours.feedSeconds);
        std::printf("station:   %.3f s of processor time, %.2f us per line (its threads together)\n", ours.seconds,
                    ours.perLine(feed));
        std::printf("           %.2f context switches per line; %s\n", static_cast<double>(ours.switches) / lines,
                    ours.delivered.c_str());
        std::printf("gpsd:      %.3f s of processor time, %.2f us per line (-N -n -b, one JSON watcher)\n",
                    gpsd.seconds, gpsd.perLine(feed));
        std::printf("           %.2f context switches per line; %s\n", static_cast<double>(gpsd.switches) / lines,
                    gpsd.delivered.c_str());
        if (f == 0) {
            // The floor of receiving and sending on: the minimal relays on the same feed.
            const double relayed = relayCost<Relay>(feed.messages, feed.lines, rate);
            const double handed = relayCost<HandingRelay>(feed.messages, feed.lines, rate);
            std::printf("relay:     %.3f s of processor time, %.2f us per line (receives and sends on, one thread)\n",
                        relayed, relayed / lines * 1e6);
            std::printf("           %.3f s of processor time, %.2f us per line (receives, hands over, sends on: two "
                        "threads)\n",
                        handed, handed / lines * 1e6);
        }
        std::printf("gpsdecode: %.3f s of processor time, %.2f us per line (-u -c, best of 3)\n", theirs,
                    theirs / lines * 1e6);
        if (!ours.whole)
            std::printf("NOT EVERY MESSAGE FORWARDED\n");
        if (!gpsd.whole)
            std::printf("NOT EVERY MESSAGE REPORTED BY GPSD\n");
        whole = whole && ours.whole && gpsd.whole;
        ratioToGpsd[f] = ours.seconds / std::max(gpsd.seconds, 1e-6);
        std::printf("%s: station / gpsdecode %.2f, station / gpsd %.2f\n\n", feed.name, ours.seconds / theirs,
                    ratioToGpsd[f]);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    // The dearer of the two feeds against gpsd, its nearest peer.
    std::printf("ratio: %.2f\n", std::max(ratioToGpsd[0], ratioToGpsd[1]));
    return whole ? 0 : 1;
}
