// Compares our DEFLATE compressor with zlib's at the same level (8, raw stream) on the same
// inputs in the same run: a generated KML document, random bytes and repeated text.
// Prints sizes and times per input; the last line gives the ratios over the whole set.
//
// Build in Release to measure: cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release
// (CMake's Release means -O3; add -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" to measure at -O2).
// Timings use the steady clock directly: they measure, they do not wait.

#include "core/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kRuns = 5; // each timing is the best of this many runs

// A KML document as the station writes it: styles, then one placemark per vessel.
Bytes makeKml(std::size_t size) {
    static const char* const kNames[] = {"NORDIC STAR", "MARIA", "EVER GREEN", "PILOT 12",
                                         "KAPITAN BELOV", "SEA BREEZE", "TUG ALPHA", "FISHER 7",
                                         "", "ATLANTIC CARRIER", "LADY ANNE", "POLAR BEAR"};
    static const char* const kTypes[] = {"Cargo", "Tanker", "Passenger", "Fishing", "Tug",
                                         "Pilot vessel", "Sailing", "Pleasure craft", "Unknown"};
    // The fixed seed makes each run of the program compress the same document, so figures from
    // separate runs can be compared.
    std::mt19937 generator(2026);
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>Station</name>\n";
    // The ids run from s0 to s329. The placemarks below draw their styleUrl with % 330, so both
    // numbers must change together or some references would name a style that isn't there.
    for (int icon = 0; icon < 330; ++icon)
        text += "<Style id=\"s" + std::to_string(icon) + "\"><IconStyle><scale>0.8</scale><Icon><href>" +
                std::to_string(icon) + ".png</href></Icon><hotSpot x=\"0.5\" y=\"0.5\" xunits=\"fraction\" "
                "yunits=\"fraction\"/></IconStyle><LabelStyle><scale>0.6</scale></LabelStyle></Style>\n";
    char number[64];
    while (text.size() < size) {
        const unsigned mmsi = 200000000 + generator() % 600000000;
        // Steps of 0.0001 degree: a draw of 0 gives -60.0 and the largest, 1199999, gives 59.9999.
        // Longitude likewise runs from -180.0 to 179.9999.
        const double latitude = -60.0 + (generator() % 1200000) / 10000.0;
        const double longitude = -180.0 + (generator() % 3600000) / 10000.0;
        text += "<Placemark>\n<name>";
        // The moduli 12 here and 9 for the type are the lengths of the two tables. A larger one
        // would read past the table's end, a smaller one would leave its last entries unused.
        text += kNames[generator() % 12];
        text += "</name>\n<description><![CDATA[<b>MMSI:</b> " + std::to_string(mmsi);
        text += "<br/><b>Type:</b> ";
        text += kTypes[generator() % 9];
        std::snprintf(number, sizeof number, "<br/><b>Speed:</b> %.1f kn<br/><b>Course:</b> %.1f",
                      (generator() % 300) / 10.0, (generator() % 3600) / 10.0);
        text += number;
        std::snprintf(number, sizeof number, "<br/><b>Distance:</b> %.2f NM]]>", (generator() % 10000) / 100.0);
        text += number;
        text += "</description>\n<styleUrl>#s" + std::to_string(generator() % 330) + "</styleUrl>\n";
        std::snprintf(number, sizeof number, "<Point><coordinates>%.6f,%.6f,0</coordinates></Point>\n",
                      longitude, latitude);
        text += number;
        text += "</Placemark>\n";
    }
    // The loop stops only after a whole placemark, so the text is cut to the exact size, usually
    // inside an element. The compressors see plain bytes and don't need well-formed XML.
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

Bytes makeRandom(std::size_t size) {
    std::mt19937 generator(1);
    Bytes bytes(size);
    // Takes the top 8 of the generator's 32 bits, so values spread evenly over 0 to 255 and leave
    // DEFLATE next to nothing to shorten.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator() >> 24);
    return bytes;
}

Bytes makeRepeatedText(std::size_t size) {
    const std::string paragraph =
        "The station takes the receiver's sentences, checks and counts them, decodes the messages "
        "they carry, keeps a list of the vessels heard and publishes its picture of the sea.\n";
    Bytes bytes;
    bytes.reserve(size);
    while (bytes.size() < size) bytes.insert(bytes.end(), paragraph.begin(), paragraph.end());
    // Whole paragraphs overshoot by less than one paragraph; this trims the surplus.
    bytes.resize(size);
    return bytes;
}

Bytes zlibDeflate(const Bytes& input) {
    z_stream stream{};
    // The negative window size asks for a raw stream with a 32 KiB window, without zlib's header
    // and checksum. The level has to match the one main passes to deflateToVector, or the
    // comparison is uneven.
    if (deflateInit2(&stream, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    // Uninitialised like our side's growing vector, so neither pays for clearing memory.
    const uLong bound = deflateBound(&stream, static_cast<uLong>(input.size()));
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bound]);
    stream.next_in = const_cast<Bytes::value_type*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = buffer.get();
    stream.avail_out = static_cast<uInt>(bound);
    // With deflateBound's worst-case room, a single finishing call must complete the stream.
    // Anything else aborts, since a partial reference would falsify both ratios.
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    // Copies only the bytes produced, not the whole bound. Setup, copy and cleanup all fall within
    // the time measured for zlib.
    Bytes output(buffer.get(), buffer.get() + stream.total_out);
    deflateEnd(&stream);
    return output;
}

bool inflatesTo(const Bytes& compressed, const Bytes& expected) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return false;
    // The spare byte keeps the buffer non-empty for empty input and lets a stream one byte too
    // long finish, so that the size comparison rejects it.
    Bytes output(expected.size() + 1);
    stream.next_in = const_cast<Bytes::value_type*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool ok = status == Z_STREAM_END && stream.total_out == expected.size() &&
                    std::equal(expected.begin(), expected.end(), output.begin());
    inflateEnd(&stream);
    return ok;
}

// Best time of kRuns runs, in milliseconds; `result` gets the output of the last run.
template <typename F>
double bestMilliseconds(F compress, Bytes& result) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // The assignment is inside the timed span, so from the second run on, releasing the
        // previous output counts too, for both compressors alike.
        result = compress();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

} // namespace

int main() {
    struct TInput {
        const char* name;
        Bytes data;
    };
    // All inputs are built before the first timing, so generating them is never measured.
    const TInput inputs[] = {
        {"kml 5 MB", makeKml(5 * 1000 * 1000)},
        {"random 1 MB", makeRandom(1 << 20)},
        {"repeated text 10 MB", makeRepeatedText(10 * 1000 * 1000)},
    };
    double ourTotalTime = 0, zlibTotalTime = 0, ourTotalBytes = 0, zlibTotalBytes = 0;
    bool allRoundTrip = true;
    for (const TInput& input : inputs) {
        Bytes ours, reference;
        const double ourTime = bestMilliseconds([&] { return deflateToVector(input.data, 8); }, ours);
        const double zlibTime = bestMilliseconds([&] { return zlibDeflate(input.data); }, reference);
        // zlib decodes our output, so an error shared by our own encoder and decoder couldn't
        // hide. This check is outside the timings.
        const bool roundTrips = inflatesTo(ours, input.data);
        allRoundTrip = allRoundTrip && roundTrips;
        std::printf("%-20s %9zu bytes: ours %9zu bytes %8.2f ms | zlib %9zu bytes %8.2f ms | "
                    "time %.3f size %.4f%s\n",
                    input.name, input.data.size(), ours.size(), ourTime, reference.size(), zlibTime,
                    ourTime / zlibTime, double(ours.size()) / double(reference.size()),
                    roundTrips ? "" : "  ROUND TRIP FAILED");
        // Summing before dividing weights each input by its cost. With ours at 10 and 90 ms
        // against 20 and 80 ms, the ratio is 100/100 = 1.0, while the mean of the single ratios
        // would be about 0.81.
        ourTotalTime += ourTime;
        zlibTotalTime += zlibTime;
        ourTotalBytes += double(ours.size());
        zlibTotalBytes += double(reference.size());
    }
    std::printf("(ratios below: sums over the whole set)\n");
    std::printf("ratio: %.3f size %.4f\n", ourTotalTime / zlibTotalTime, ourTotalBytes / zlibTotalBytes);
    // A failed round trip still prints all figures but gives exit status 1, so a script can tell
    // that the ratios don't count.
    return allRoundTrip ? 0 : 1;
}
