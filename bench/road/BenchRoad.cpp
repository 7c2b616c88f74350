// Throughput of the whole road of a line through the main window (counters, duplicate filter,
// vessel list, statistics texts) against the bare checks and decoding of the same lines, in the
// same run, on the virtual clock at 50 lines per second of simulated time. Both sides run under
// the same conditions: the same lines, the clock moved on before each line on both, a warm-up run
// first, then the best of several runs each (the road on a fresh window every run).
//
// Usage: bench_road [lines]   (default 300000). Build with -DCMAKE_BUILD_TYPE=Release.

#include "bench/support/Sentences.h"
#include "core/main.h"
#include "platform/rtl/Clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using benchsupport::armour;
using benchsupport::withChecksum;

// Six-bit values of a message: its type, then the MMSI, then random bits.
std::string payloadOf(std::mt19937& random, unsigned type, std::uint32_t mmsi, int characters) {
    std::vector<unsigned> bits;
    auto put = [&bits](std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            bits.push_back(static_cast<unsigned>(value >> i & 1));
    };
    put(type, 6);
    put(0, 2);
    put(mmsi, 30);
    while (static_cast<int>(bits.size()) < characters * 6)
        bits.push_back(random() & 1);
    std::string payload;
    for (int c = 0; c < characters; ++c) {
        unsigned value = 0;
        for (int b = 0; b < 6; ++b)
            value = value << 1 | bits[static_cast<std::size_t>(c * 6 + b)];
        payload += armour(value);
    }
    return payload;
}

// A receiver's mix from 2000 vessels: position reports, static data in two fragments, and one
// message in five heard again on the other channel.
std::vector<std::string> makeLines(std::size_t count) {
    std::mt19937 random(7);
    std::vector<std::string> lines;
    std::vector<std::string> recent;
    int sequence = 0;
    while (lines.size() < count) {
        if (!recent.empty() && random() % 5 == 0) {
            lines.push_back(recent[random() % recent.size()]);
            continue;
        }
        const std::uint32_t mmsi = 211000000 + random() % 2000;
        const unsigned roll = random() % 100;
        const char channel = random() % 2 ? 'A' : 'B';
        if (roll < 88) {
            const unsigned type = roll < 60 ? 1 : roll < 75 ? 18 : roll < 83 ? 3 : 4;
            const std::string line = withChecksum(std::string("AIVDM,1,1,,") + channel + "," +
                                                  payloadOf(random, type, mmsi, 28) + ",0");
            lines.push_back(line);
            recent.push_back(line);
            if (recent.size() > 50)
                recent.erase(recent.begin());
        } else {
            const std::string payload = payloadOf(random, 5, mmsi, 71);
            const std::string id = std::to_string(sequence++ % 10);
            lines.push_back(withChecksum("AIVDM,2,1," + id + "," + channel + "," + payload.substr(0, 60) + ",0"));
            lines.push_back(withChecksum("AIVDM,2,2," + id + "," + channel + "," + payload.substr(60) + ",2"));
        }
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    constexpr int runs = 3;
    const std::size_t count = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 300000;
    const std::vector<std::string> lines = makeLines(count);
    rtl::RealClock real;

    rtl::ScopedVirtualClock clock;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quaymor-bench-road";
    std::filesystem::create_directories(folder);

    std::uint64_t newMessages = 0, duplicates = 0;
    std::size_t vessels = 0;
    // One pass of the road over every line on a fresh window; the window's making is not timed.
    auto road = [&] {
        TfrmMain window(folder.string() + "/");
        window.btnClearStatisticsClick(nullptr);
        const rtl::Ticks start = real.ticks();
        for (const std::string& line : lines) {
            clock->advance(20);
            window.dispatchLine(line);
        }
        const double ms = static_cast<double>(real.ticks() - start);
        newMessages = window.lblVDMcount->value();
        duplicates = window.lblDup->value();
        vessels = window.vessels.count();
        return ms;
    };
    std::uint64_t keys = 0;
    auto bare = [&] {
        AISParser parser;
        parser.reset();
        keys = 0;
        const rtl::Ticks start = real.ticks();
        for (const std::string& line : lines) {
            clock->advance(20);
            if (checkNmeaChecksum(line.c_str()) == 0 && isVdmSentence(line.c_str()) && parser.parse(line.c_str())) {
                parser.decode();
                keys += parser.crc();
                parser.reset();
            }
        }
        return static_cast<double>(real.ticks() - start);
    };

    road();
    bare();
    double roadMs = 1e300, bareMs = 1e300;
    for (int run = 0; run < runs; ++run) {
        roadMs = std::min(roadMs, road());
        bareMs = std::min(bareMs, bare());
    }
    std::filesystem::remove_all(folder);
    roadMs = std::max(roadMs, 1.0);
    bareMs = std::max(bareMs, 1.0);

    std::printf("lines %zu: new %llu, duplicates %llu, vessels %zu (checksum of keys %llu)\n", lines.size(),
                static_cast<unsigned long long>(newMessages), static_cast<unsigned long long>(duplicates), vessels,
                static_cast<unsigned long long>(keys % 1000));
    std::printf("whole road:      best of %d %8.0f ms  %10.0f lines/s\n", runs, roadMs, lines.size() / (roadMs / 1000));
    std::printf("checks + decode: best of %d %8.0f ms  %10.0f lines/s\n", runs, bareMs, lines.size() / (bareMs / 1000));
    std::printf("ratio: %.2f\n", roadMs / bareMs);
    return 0;
}
