// The sound decoder against the peer receiver (gnuais) on the same audio: known messages through
// the test-side transmitter and receiver front end, at Eb/N0 from 4 to 20 dB in 2 dB steps and
// with each impairment a real set-up brings, then receiver noise alone. For each point it prints
// the messages each decoded and the false ones; then the speed of both, in seconds of audio per
// second of processor time on one channel; the last line is the lowest ratio of messages decoded,
// ours over the peer's, over the points where the peer decodes at least a tenth of them.
//   bench_sonavel [messages per point, default 200] [seconds of noise alone, default 120]

#include "tests/sonavel/GmskModulator.h"
#include "tests/sonavel/Receivers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace sonavel_test;

namespace {

constexpr double sampleRate = 48000;

struct Decoding {
    std::vector<std::string> payloads;
    double cpuSeconds = 0;
};

Decoding decode(const ReceiverResult& result) {
    if (!result.error.empty()) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        std::exit(1);
    }
    return {joinedPayloads(result.sentences), result.cpuSeconds};
}

Decoding decodeOurs(const std::vector<std::int16_t>& samples, const std::string& folder) {
    return decode(runOurReceiver(samples, sampleRate, folder));
}

Decoding decodePeer(const std::vector<std::int16_t>& samples, const std::string& folder) {
    return decode(runPeerReceiver(samples, folder));
}

struct Impairment {
    const char* name;
    Transmitter transmitter;
    double level;
    double highPassHz;
};

struct Score {
    int good = 0;
    int wrong = 0;
};

Score score(const std::vector<std::string>& payloads, const std::set<std::string>& sent) {
    Score result;
    std::set<std::string> seen;
    for (const std::string& payload : payloads) {
        if (!sent.count(payload))
            ++result.wrong;
        else if (seen.insert(payload).second)
            ++result.good;
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 200;
    const double noiseSeconds = argc > 2 ? std::atof(argv[2]) : 120.0;
    const ScratchFolder scratch;
    const std::string& folder = scratch.path();

    const Impairment impairments[] = {
        {"BT 0.4", {0.4, 0}, 0.3, 0},
        {"BT 0.3", {0.3, 0}, 0.3, 0},
        {"+500 Hz", {0.4, 500}, 0.3, 0},
        {"-500 Hz", {0.4, -500}, 0.3, 0},
        {"AC 50 Hz", {0.4, 0}, 0.3, 50},
        {"AC 150 Hz", {0.4, 0}, 0.3, 150},
        {"level 10 %", {0.4, 0}, 0.1, 0},
        {"full scale", {0.4, 0}, 1.0, 0},
        {"all: BT 0.3, -500 Hz, AC 150 Hz, 10 %", {0.3, -500}, 0.1, 150},
    };
    // Message types in the proportions of a busy channel: mostly position reports.
    const int types[] = {1, 1, 1, 3, 3, 18, 18, 5, 5, 24, 4};

    std::printf("%d messages a point (types 1, 3, 4, 5, 18, 24), mono, 48 kHz\n", messages);
    std::printf("%-40s %6s %12s %12s %8s\n", "impairment", "Eb/N0", "ours/false", "gnuais/false", "ratio");
    double lowest = 1e9;
    for (const Impairment& impairment : impairments) {
        for (int ebN0 = 4; ebN0 <= 20; ebN0 += 2) {
            std::mt19937 random(static_cast<std::uint32_t>(1000 + ebN0));
            DiscriminatorAudio audio(
                Receiver{sampleRate, static_cast<double>(ebN0), impairment.level, impairment.highPassHz, 0.0, 7u + static_cast<std::uint32_t>(ebN0)});
            std::set<std::string> sent;
            audio.addNoise(0.5);
            for (int i = 0; i < messages; ++i) {
                const std::vector<bool> message = randomMessage(types[random() % std::size(types)], random);
                sent.insert(armouredPayload(message).first);
                audio.addNoise(0.02 + 0.04 * static_cast<double>(random() % 1000) / 1000.0);
                audio.addTransmission(airBits(message), impairment.transmitter);
            }
            audio.addNoise(0.5);

            const Decoding ours = decodeOurs(audio.samples(), folder);
            const Decoding peer = decodePeer(audio.samples(), folder);
            const Score our = score(ours.payloads, sent);
            const Score their = score(peer.payloads, sent);
            std::string ratio = "-";
            if (their.good * 10 >= messages) {
                const double r = static_cast<double>(our.good) / their.good;
                lowest = std::min(lowest, r);
                char text[16];
                std::snprintf(text, sizeof text, "%.2f", r);
                ratio = text;
            }
            std::printf("%-40s %4d dB %6d/%-5d %6d/%-5d %8s\n", impairment.name, ebN0, our.good, our.wrong, their.good,
                        their.wrong, ratio.c_str());
            std::fflush(stdout);
        }
    }

    // Receiver noise alone, unsquelched, as between transmissions.
    DiscriminatorAudio noise(Receiver{sampleRate, 10, 0.3, 0, 0, 77});
    noise.addNoise(noiseSeconds);
    const Decoding ourNoise = decodeOurs(noise.samples(), folder);
    const Decoding peerNoise = decodePeer(noise.samples(), folder);
    std::printf("noise alone, %.0f s: ours %zu false, gnuais %zu false\n", noiseSeconds, ourNoise.payloads.size(),
                peerNoise.payloads.size());

    // Speed on a long recording, so that the peer's start-up weighs little: the noise above and
    // as long again of a busy channel, a message every 60 ms on average at 14 dB.
    DiscriminatorAudio busy(Receiver{sampleRate, 14, 0.3, 0, 0, 78});
    std::mt19937 random(78);
    std::set<std::string> busySent;
    while (static_cast<double>(busy.samples().size()) < noiseSeconds * sampleRate) {
        busy.addNoise(0.01 + 0.04 * static_cast<double>(random() % 1000) / 1000.0);
        const std::vector<bool> message = randomMessage(types[random() % std::size(types)], random);
        busySent.insert(armouredPayload(message).first);
        busy.addTransmission(airBits(message));
    }
    const Decoding ourBusy = decodeOurs(busy.samples(), folder);
    const Decoding peerBusy = decodePeer(busy.samples(), folder);
    const double audioSeconds = static_cast<double>(noise.samples().size() + busy.samples().size()) / sampleRate;
    const double ourSeconds = ourNoise.cpuSeconds + ourBusy.cpuSeconds;
    const double peerSeconds = peerNoise.cpuSeconds + peerBusy.cpuSeconds;
    const Score ourBusyScore = score(ourBusy.payloads, busySent);
    const Score peerBusyScore = score(peerBusy.payloads, busySent);
    std::printf("busy channel at 14 dB, %.0f s, %zu messages: ours %d (%d false), gnuais %d (%d false)\n",
                static_cast<double>(busy.samples().size()) / sampleRate, busySent.size(), ourBusyScore.good,
                ourBusyScore.wrong, peerBusyScore.good, peerBusyScore.wrong);
    std::printf("speed on these %.0f s, seconds of audio per processor second on one channel: ours %.0f, gnuais %.0f, "
                "ours/gnuais %.2f\n",
                audioSeconds, audioSeconds / ourSeconds, audioSeconds / peerSeconds, peerSeconds / ourSeconds);
    std::printf("ratio: %.2f\n", lowest);
}
