// Received text on the serial line, in pieces of any size: the input's stream (fuzz/Chunks.h; its
// options byte is not used) is written to a pseudo-terminal that the station's port has open,
// and the station's character event runs once per chunk with the chunk's count, as the port's
// event thread would have it: the station reads the chunk in pieces of its read buffer, and its
// line buffer hands every line it cuts to the road.
//
// The same arrivals also go through the line assembly alone, which records the lines. Whatever
// the split, every sentence that begins at the start of the stream or after a TAB, CR or LF,
// begins with "!" or "$", ends at a TAB, CR or LF and is not longer than the serial limit must
// be among them, in order: junk before it, however long, costs at most the line it ends in. And
// after each chunk the station's line buffer must hold what the assembly's holds: the port hands
// the bytes over as they were sent.

#include "core/linebuffer.h"
#include "fuzz/Chunks.h"
#include "fuzz/InputReader.h"
#include "fuzz/StationSupport.h"
#include "tests/platform/comm/PseudoTerminal.h"
#include "tests/support/Waits.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Made before the station's closing is arranged, so that it outlives the port that has it open.
std::unique_ptr<PseudoTerminal> line;

using fuzz::fault;

bool isTerminator(char c) { return c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string_view> sentencesOf(std::string_view stream) {
    std::vector<std::string_view> sentences;
    std::size_t start = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (!isTerminator(stream[i]))
            continue;
        const std::string_view candidate = stream.substr(start, i - start);
        if (!candidate.empty() && (candidate[0] == '!' || candidate[0] == '$') &&
            candidate.size() <= serialLongestIncomplete)
            sentences.push_back(candidate);
        start = i + 1;
    }
    return sentences;
}

// Waits until at least `count` bytes written to the line are ready to be read at the port; gives
// how many are.
std::size_t awaitArrival(TComPort& port, std::size_t count) {
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    for (;;) {
        const auto ready = static_cast<std::size_t>(port.InputCount());
        if (ready >= count)
            return ready;
        if (std::chrono::steady_clock::now() > limit)
            fault("the line did not deliver what was written to it");
        std::this_thread::yield();
    }
}

// The port on a new line: what the old one still held goes with it.
void openLine(TComPort& port) {
    port.Close();
    line = std::make_unique<PseudoTerminal>();
    port.SetPort(line->path());
    port.Open();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Station& station = fuzz::openStation();
    TComPort& port = *station.window().myComPort;
    // No event thread: the harness raises the character events itself, once per chunk.
    port.SetEvents(TComEvents{});
    openLine(port);
    // Options, one chunk size of 20, then a sentence.
    fuzz::closeStationAtExitAfter(std::string("\0\0\x13", 3) + "!AIVDM,1,1,,A,13`l7@0P1sP4Tv0ON:@3Q2lt,0*38\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Station& station = fuzz::station();
    station.startAfresh();
    TfrmMain& window = station.window();
    TComPort& port = *window.myComPort;
    const std::size_t piece = window.serialReadBuffer.size();
    // Within the port's input queue, and past the read buffer so that a chunk is read in pieces.
    constexpr std::size_t largestChunk = 4000;
    // Each chunk costs a few system calls: past 512 of them, the rest comes in the largest.
    const fuzz::ChunkedInput input = fuzz::readChunkedInput(data, size, largestChunk, 512);
    std::string stream;
    for (const std::string_view chunk : input.chunks)
        stream += chunk;

    String assembled;
    std::vector<String> lines;
    bool stationReads = true;
    // The line is written ahead in writes of up to a largest chunk beyond what the station has
    // read (a pseudo-terminal takes a while to deliver each write); the port holds it, and each
    // event reads no more than its chunk.
    std::size_t written = 0;
    std::size_t read = 0;
    std::size_t ready = 0;
    for (const std::string_view chunk : input.chunks) {
        for (std::size_t at = 0; at < chunk.size(); at += piece) {
            const std::string_view arrival = chunk.substr(at, piece);
            assembled.append(arrival.data(), arrival.size());
            takeArrival(assembled, serialLongestIncomplete, [&](const String& taken) { lines.push_back(taken); });
        }
        if (!stationReads)
            continue;
        if (written < read + chunk.size()) {
            const std::size_t upTo = std::min(stream.size(), read + largestChunk);
            line->send(stream.substr(written, upTo - written));
            written = upTo;
        }
        if (ready < chunk.size())
            ready = awaitArrival(port, chunk.size());
        try {
            window.myComPortRxChar(nullptr, static_cast<int>(chunk.size()));
        } catch (const std::exception&) {
            // The port's event thread ends with the error; the watchdog would open the port anew.
            stationReads = false;
            openLine(port);
            continue;
        }
        read += chunk.size();
        ready -= chunk.size();
        if (window.lineBuffer != assembled)
            fault("the station's line buffer differs from the line assembly's");
    }
    if (stationReads && port.InputCount() != 0)
        fault("the station left bytes unread");

    std::size_t found = 0;
    const std::vector<std::string_view> sentences = sentencesOf(stream);
    for (const String& taken : lines)
        if (found < sentences.size() && taken == sentences[found])
            ++found;
    if (found != sentences.size())
        fault("a sentence after a line end was lost");
    fuzz::forgetShownMessages();
    return 0;
}
