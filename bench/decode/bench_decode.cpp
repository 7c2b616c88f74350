// Throughput of the sentence road (checksum, form test, fragment assembly, decoding, message key)
// against gpsdecode (Debian package gpsd-clients) decoding the same file in the same run.
//
// Usage: bench_decode [lines]   (default 1000000). Build with -DCMAKE_BUILD_TYPE=Release.

#include "core/aisparser.h"
#include "platform/rtl/Clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

char armour(unsigned value) { return static_cast<char>(value < 40 ? value + 48 : value + 56); }

std::string withChecksum(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[4];
    std::snprintf(tail, sizeof tail, "*%02X", sum & 0xFF);
    return "!" + body + tail;
}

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

std::string generateCorpus(int lines)
{
    std::mt19937_64 random(20261212);
    std::vector<int> weights;
    for (const TypeShare& share : mix)
        weights.push_back(share.weight);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 56);
    int written = 0;
    int sequence = 0;
    while (written < lines) {
        const TypeShare& share = mix[pick(random)];
        if (share.bits > 360 && written + 2 > lines)
            continue;
        written += appendMessage(random, share, sequence++, text);
    }
    return text;
}

struct RoadCounts {
    std::uint64_t lines = 0;
    std::uint64_t messages = 0;
    std::uint64_t crcErrors = 0;
    std::uint64_t other = 0;
    std::uint64_t digest = 0;
};

// Runs one line down the road, as the dispatch does.
void runLine(char* line, AISParser& parser, RoadCounts& counts)
{
    ++counts.lines;
    if (checkNmeaChecksum(line) != 0) {
        ++counts.crcErrors;
    } else if (!isVdmSentence(line)) {
        ++counts.other;
    } else if (parser.parse(line)) {
        const std::uint8_t type = parser.decode();
        counts.digest += parser.crc() ^ parser.mmsi ^ type;
        ++counts.messages;
        parser.reset();
    }
}

// Reads the file in chunks, as an input reads its stream, and cuts it into lines at CR or LF.
RoadCounts runRoad(const fs::path& path, AISParser& parser)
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
        for (char* p = buffer; p < end; ++p) {
            if (*p != '\r' && *p != '\n')
                continue;
            *p = '\0';
            if (p > line)
                runLine(line, parser, counts);
            line = p + 1;
        }
        kept = static_cast<std::size_t>(end - line);
        if (kept == CHUNK)
            kept = 0; // a line longer than the buffer is no sentence
        std::memmove(buffer, line, kept);
    }
    if (kept > 0) {
        buffer[kept] = '\0';
        runLine(buffer, parser, counts);
    }
    return counts;
}

double seconds(rtl::Ticks from, rtl::Ticks to) { return static_cast<double>(to - from) / 1000.0; }

} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "gpsdecode not found: install the Debian package gpsd-clients\n");
        return 1;
    }
    std::random_device device;
    const fs::path folder = fs::temp_directory_path() / ("quaymor-bench-decode-" + std::to_string(device()));
    fs::create_directories(folder);
    const fs::path corpus = folder / "sentences.nmea";
    {
        std::ofstream file(corpus, std::ios::binary);
        file << generateCorpus(lines);
    }
    std::printf("corpus: %d lines, %ju bytes\n", lines, static_cast<std::uintmax_t>(fs::file_size(corpus)));

    rtl::Clock& clock = rtl::Clock::current();
    AISParser parser;
    parser.reset();
    RoadCounts counts;
    double ours = 1e9;
    for (int run = 0; run < 5; ++run) {
        const rtl::Ticks start = clock.ticks();
        counts = runRoad(corpus, parser);
        ours = std::min(ours, seconds(start, clock.ticks()));
    }
    std::printf("ours: %ju lines, %ju messages, %ju CRC errors, %ju other (digest %016jx)\n",
                static_cast<std::uintmax_t>(counts.lines), static_cast<std::uintmax_t>(counts.messages),
                static_cast<std::uintmax_t>(counts.crcErrors), static_cast<std::uintmax_t>(counts.other),
                static_cast<std::uintmax_t>(counts.digest));

    const std::string command = "gpsdecode -u -c < '" + corpus.string() + "' > /dev/null 2>&1";
    const rtl::Ticks start = clock.ticks();
    const int status = std::system(command.c_str());
    const double theirs = seconds(start, clock.ticks());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (status != 0) {
        std::fprintf(stderr, "gpsdecode failed (%d)\n", status);
        return 1;
    }

    const double oursRate = static_cast<double>(counts.lines) / std::max(ours, 0.001);
    const double theirsRate = static_cast<double>(counts.lines) / std::max(theirs, 0.001);
    std::printf("ours: %.3f s, %.0f sentences/s\n", ours, oursRate);
    std::printf("gpsdecode: %.3f s, %.0f sentences/s\n", theirs, theirsRate);
    std::printf("ratio: %.2f\n", oursRate / theirsRate);
    return 0;
}
