// Throughput of the sentence road (checksum, form test, fragment assembly, decoding, message key)
// against gpsdecode (Debian package gpsd-clients) decoding the same file in the same run. Both
// sides read the file from disk and run the same number of times; the best run of each counts.
//
// A further run puts each message through the duplicate filter as well (not part of the ratio).
//
// Usage: bench_decode [lines]          a generated feed of `lines` lines (default 1000000)
//        bench_decode FILE [repeat]    a recording, read `repeat` times over (default 1)
// The generated feed is a receiver's as it arrives: position reports and static data in two and
// three fragments, other sentences, lines with bad checksums, messages heard twice, fragments
// lost and fragments of two messages interleaved. Build with -DCMAKE_BUILD_TYPE=Release.

#include "bench/support/Sentences.h"
#include "core/aisparser.h"
#include "core/duplicates.h"
#include "platform/rtl/Clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using benchsupport::armour;
using benchsupport::withChecksum;

struct TypeShare {
    unsigned type;
    int bits;
    int weight;
};

// A receiver's usual mix: mostly class A and B position reports, static data in two fragments.
const TypeShare mix[] = {
    {1, 168, 40}, {2, 168, 3}, {3, 168, 12}, {18, 168, 15}, {5, 424, 10}, {24, 168, 8},
    {4, 168, 5},  {19, 312, 2}, {8, 256, 2}, {9, 168, 1},  {15, 160, 1}, {17, 200, 1},
};

// Appends the sentences of one random message of `share` to `out`; returns their number.
int appendMessage(std::mt19937_64& random, const TypeShare& share, int sequence, std::string& out)
{
    const int characters = (share.bits + 5) / 6;
    const int fillBits = characters * 6 - share.bits;
    std::string payload(static_cast<std::size_t>(characters), '0');
    std::uint64_t pool = random();
    int poolLeft = 64;
    for (int i = 0; i < characters; ++i) {
        if (poolLeft < 6) {
            pool = random();
            poolLeft = 64;
        }
        payload[static_cast<std::size_t>(i)] = armour(static_cast<unsigned>(pool & 63));
        pool >>= 6;
        poolLeft -= 6;
    }
    payload[0] = armour(share.type);
    if (share.type == 24)
        payload[6] = armour(static_cast<unsigned>(payload[6] - '0') & 0x33); // parts A and B only
    const int fragments = characters > 60 ? 2 : 1;
    const int perFragment = (characters + fragments - 1) / fragments;
    const char channel = random() % 2 ? 'A' : 'B';
    for (int f = 0; f < fragments; ++f) {
        const bool last = f == fragments - 1;
        const std::string part = payload.substr(static_cast<std::size_t>(f * perFragment),
                                                static_cast<std::size_t>(perFragment));
        const std::string sequenceField = fragments > 1 ? std::to_string(sequence % 10) : "";
        out += withChecksum("AIVDM," + std::to_string(fragments) + "," + std::to_string(f + 1) + "," + sequenceField +
                            "," + channel + "," + part + "," + std::to_string(last ? fillBits : 0));
        out += "\r\n";
    }
    return fragments;
}

// A binary message of three fragments (type 8 with 1020 bits: 170 characters, 60 + 60 + 50).
void appendThreeParts(std::mt19937_64& random, int sequence, std::string& out)
{
    std::string payload(170, '0');
    for (char& c : payload)
        c = armour(static_cast<unsigned>(random() & 63));
    payload[0] = armour(8);
    const char channel = random() % 2 ? 'A' : 'B';
    const std::string id = std::to_string(sequence % 10);
    for (int f = 0; f < 3; ++f)
        out += withChecksum("AIVDM,3," + std::to_string(f + 1) + "," + id + "," + channel + "," +
                            payload.substr(static_cast<std::size_t>(f * 60), 60) + ",0") +
               "\r\n";
}

// Sentences other than AIS that a receiver's feed carries.
std::string otherSentence(std::mt19937_64& random)
{
    char body[96];
    switch (random() % 3) {
    case 0:
        std::snprintf(body, sizeof body, "GPRMC,%02u%02u%02u,A,4807.%03u,N,01131.%03u,E,0.%u,%u.0,121226,,", unsigned(random() % 24),
                      unsigned(random() % 60), unsigned(random() % 60), unsigned(random() % 1000), unsigned(random() % 1000),
                      unsigned(random() % 10), unsigned(random() % 360));
        break;
    case 1:
        std::snprintf(body, sizeof body, "GPGGA,%02u%02u%02u,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                      unsigned(random() % 24), unsigned(random() % 60), unsigned(random() % 60));
        break;
    default:
        std::snprintf(body, sizeof body, "AIALR,%02u%02u%02u.00,002,A,V,AIS: antenna VSWR exceeds limit",
                      unsigned(random() % 24), unsigned(random() % 60), unsigned(random() % 60));
        break;
    }
    std::string line = withChecksum(body);
    line[0] = '$';
    return line + "\r\n";
}

// One line of `lines` damaged in its payload: its checksum no longer holds.
std::string damaged(std::mt19937_64& random, std::string lines)
{
    const std::size_t payload = lines.find(',', 14) + 1;
    lines[payload + random() % 10] ^= 0x01;
    return lines;
}

std::string generateCorpus(int lines)
{
    std::mt19937_64 random(20261212);
    std::vector<int> weights;
    for (const TypeShare& share : mix)
        weights.push_back(share.weight);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 60);
    std::vector<std::string> recent; // messages heard lately, for the repeats of a second receiver
    int sequence = 0;
    auto lineCount = [](const std::string& block) {
        return static_cast<int>(std::count(block.begin(), block.end(), '\n'));
    };
    int written = 0;
    while (written < lines) {
        std::string block;
        const unsigned roll = static_cast<unsigned>(random() % 1000);
        if (roll < 50) {
            block = otherSentence(random);
        } else if (roll < 150 && !recent.empty()) {
            block = recent[random() % recent.size()]; // heard again
        } else if (roll < 170) {
            appendMessage(random, mix[0], sequence++, block);
            block = damaged(random, block);
        } else if (roll < 180) {
            appendThreeParts(random, sequence++, block);
        } else if (roll < 190) {
            // A two-part message whose second part was lost.
            appendMessage(random, mix[4], sequence++, block);
            block.resize(block.find('\n') + 1);
        } else if (roll < 200) {
            // Two two-part messages with their fragments interleaved.
            std::string first, second;
            appendMessage(random, mix[4], sequence++, first);
            appendMessage(random, mix[4], sequence++, second);
            const std::size_t firstCut = first.find('\n') + 1;
            const std::size_t secondCut = second.find('\n') + 1;
            block = first.substr(0, firstCut) + second.substr(0, secondCut) + first.substr(firstCut) +
                    second.substr(secondCut);
        } else {
            appendMessage(random, mix[pick(random)], sequence++, block);
            recent.push_back(block);
            if (recent.size() > 64)
                recent.erase(recent.begin());
        }
        text += block;
        written += lineCount(block);
    }
    return text;
}

struct RoadCounts {
    std::uint64_t lines = 0;
    std::uint64_t messages = 0;
    std::uint64_t crcErrors = 0;
    std::uint64_t other = 0;
    std::uint64_t digest = 0;
    std::uint64_t duplicates = 0;
};

// The feed's rate for the duplicate filter's clock: lines per second.
constexpr std::uint64_t linesPerSecond = 20000;

// The duplicate filter and its clock, which goes on from one run to the next.
struct Filter {
    TDuplicateFilter filter;
    std::time_t start = 0; // the second of the run's first line
};

// Runs one line of `length` characters down the road, as the dispatch does; each message through
// the duplicate filter as well when there is one.
void runLine(const char* line, std::size_t length, AISParser& parser, Filter* filter, RoadCounts& counts)
{
    ++counts.lines;
    if (checkNmeaChecksum(line, length) != 0) {
        ++counts.crcErrors;
    } else if (!isVdmSentence(line, length)) {
        ++counts.other;
    } else if (parser.parse(line, length)) {
        const std::uint8_t type = parser.decode();
        const std::uint32_t key = parser.crc();
        counts.digest += key ^ parser.mmsi ^ type;
        ++counts.messages;
        const auto now = filter != nullptr ? filter->start + static_cast<std::time_t>(counts.lines / linesPerSecond) : 0;
        if (filter != nullptr && !filter->filter.isNew(now, key, parser.payload(), parser.totalBits()))
            ++counts.duplicates;
        parser.reset();
    }
}

// Reads the file in chunks, as an input reads its stream, and cuts it into lines at CR or LF.
RoadCounts runRoad(const fs::path& path, AISParser& parser, Filter* filter = nullptr)
{
    constexpr std::size_t CHUNK = 1 << 16;
    std::vector<char> storage(CHUNK + 1);
    char* const buffer = storage.data();
    std::ifstream file(path, std::ios::binary);
    RoadCounts counts;
    std::size_t kept = 0; // an unfinished line moved to the front of the buffer
    while (file) {
        file.read(buffer + kept, static_cast<std::streamsize>(CHUNK - kept));
        const std::size_t filled = kept + static_cast<std::size_t>(file.gcount());
        if (filled == kept)
            break;
        char* line = buffer;
        char* const end = buffer + filled;
        *end = '\0';
        // The line's text ends at its first NUL, as for a line that an input hands on.
        const char* nul = nullptr;
        for (char* p = buffer;;) {
            p += std::strcspn(p, "\r\n");
            if (p == end)
                break;
            if (*p == '\0') {
                nul = nul != nullptr ? nul : p;
                ++p;
                continue;
            }
            *p = '\0';
            if (p > line)
                runLine(line, static_cast<std::size_t>((nul != nullptr ? nul : p) - line), parser, filter, counts);
            line = p + 1;
            p = line;
            nul = nullptr;
        }
        kept = static_cast<std::size_t>(end - line);
        if (kept == CHUNK)
            kept = 0; // a line longer than the buffer is no sentence
        std::memmove(buffer, line, kept);
    }
    if (kept > 0) {
        buffer[kept] = '\0';
        runLine(buffer, std::strlen(buffer), parser, filter, counts);
    }
    return counts;
}

double seconds(rtl::Ticks from, rtl::Ticks to) { return static_cast<double>(to - from) / 1000.0; }

// The best of `runs` runs of `work`, in seconds.
template <class Work>
double bestSeconds(int runs, Work work)
{
    rtl::Clock& clock = rtl::Clock::current();
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const rtl::Ticks start = clock.ticks();
        work();
        best = std::min(best, seconds(start, clock.ticks()));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr int runs = 5;
    if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "gpsdecode not found: install the Debian package gpsd-clients\n");
        return 1;
    }
    std::random_device device;
    const fs::path folder = fs::temp_directory_path() / ("quaymor-bench-decode-" + std::to_string(device()));
    fs::create_directories(folder);
    const fs::path corpus = folder / "sentences.nmea";
    const bool recording = argc > 1 && fs::is_regular_file(argv[1]);
    if (recording) {
        const int repeat = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
        std::ifstream source(argv[1], std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
        std::ofstream file(corpus, std::ios::binary);
        for (int i = 0; i < repeat; ++i)
            file << content;
        std::printf("recording %s, %d time(s): %ju bytes\n", argv[1], repeat,
                    static_cast<std::uintmax_t>(content.size()) * static_cast<std::uintmax_t>(repeat));
    } else {
        const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
        std::ofstream file(corpus, std::ios::binary);
        file << generateCorpus(lines);
        std::printf("generated feed: %d lines\n", lines);
    }
    std::printf("file: %ju bytes\n", static_cast<std::uintmax_t>(fs::file_size(corpus)));

    AISParser parser;
    parser.reset();
    RoadCounts counts;
    const double ours = bestSeconds(runs, [&] {
        parser.reset();
        counts = runRoad(corpus, parser);
    });
    std::printf("ours: %ju lines, %ju messages, %ju CRC errors, %ju other (digest %016jx)\n",
                static_cast<std::uintmax_t>(counts.lines), static_cast<std::uintmax_t>(counts.messages),
                static_cast<std::uintmax_t>(counts.crcErrors), static_cast<std::uintmax_t>(counts.other),
                static_cast<std::uintmax_t>(counts.digest));

    // The same road with the duplicate filter after it, its clock going at the feed's rate and on
    // from one run to the next, as one long feed: the filter holds the last ten seconds' messages
    // throughout, and only the first run finds it empty.
    RoadCounts filtered;
    Filter filter;
    const double withFilter = bestSeconds(runs, [&] {
        parser.reset();
        filtered = runRoad(corpus, parser, &filter);
        filter.start += static_cast<std::time_t>(filtered.lines / linesPerSecond + 1);
    });

    // The same file from disk, the same number of runs, the best one.
    const std::string command = "gpsdecode -u -c < '" + corpus.string() + "' > /dev/null 2>&1";
    int status = 0;
    const double theirs = bestSeconds(runs, [&] { status |= std::system(command.c_str()); });
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (status != 0) {
        std::fprintf(stderr, "gpsdecode failed (%d)\n", status);
        return 1;
    }

    const double oursRate = static_cast<double>(counts.lines) / std::max(ours, 0.001);
    const double theirsRate = static_cast<double>(counts.lines) / std::max(theirs, 0.001);
    std::printf("ours: best of %d %.3f s, %.0f sentences/s\n", runs, ours, oursRate);
    std::printf("ours with the duplicate filter at %ju lines/s: best of %d %.3f s, %ju duplicates in the last run\n",
                static_cast<std::uintmax_t>(linesPerSecond), runs, withFilter,
                static_cast<std::uintmax_t>(filtered.duplicates));
    std::printf("gpsdecode: best of %d %.3f s, %.0f sentences/s\n", runs, theirs, theirsRate);
    std::printf("ratio: %.2f\n", oursRate / theirsRate);
    return 0;
}
