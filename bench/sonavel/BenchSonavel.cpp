// The sound decoder's packet error rate against channel noise and its speed against real time,
// with the test-side GMSK transmitter and receiver front end.
//   bench_sonavel [packets per noise level, default 1000] [seconds of noise alone, default 600]

#include "sonavel/sonavel.h"
#include "tests/sonavel/GmskModulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace sonavel_test;

namespace {

std::vector<std::string> decoded;

void collect(char* sentence, std::int32_t length) {
    decoded.emplace_back(sentence, static_cast<std::size_t>(length));
}

// Decodes the recording; gives the seconds it took.
double decode(const std::string& path) {
    ::setenv("SONAVEL_INPUT", path.c_str(), 1);
    decoded.clear();
    if (!initSoundDecoder(0, 0, 0, -1)) {
        std::fprintf(stderr, "%s\n", errorSoundDecoder);
        std::exit(1);
    }
    on_nmea_sentence_received = collect;
    const auto start = std::chrono::steady_clock::now();
    runSoundDecoder(nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    freeSoundDecoder();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int packets = argc > 1 ? std::atoi(argv[1]) : 1000;
    const double noiseSeconds = argc > 2 ? std::atof(argv[2]) : 600.0;
    const std::string path = (std::filesystem::temp_directory_path() / "bench_sonavel.wav").string();

    std::printf("Packets of 168 bits (position reports), %d per level, mono, 48 kHz:\n", packets);
    for (double ebN0 : {8.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0, 18.0, 20.0}) {
        std::mt19937 random(99);
        std::vector<std::string> sent;
        DiscriminatorAudio audio(48000, ebN0, 0.3, 99);
        for (int i = 0; i < packets; ++i) {
            std::string payload = "1";
            for (int c = 1; c < 28; ++c) {
                const int value = static_cast<int>(random() % 64);
                payload += static_cast<char>(value < 40 ? value + 48 : value + 56);
            }
            sent.push_back(payload);
            audio.addNoise(0.03);
            audio.addTransmission(airBits(messageOfPayload(payload, 0)));
        }
        audio.addNoise(0.03);
        writeWave(path, 48000, audio.samples());
        decode(path);
        int good = 0, wrong = 0;
        std::size_t next = 0;
        for (const std::string& sentence : decoded) {
            const std::string payload = sentence.substr(14, 28);
            std::size_t at = next;
            while (at < sent.size() && sent[at] != payload)
                ++at;
            if (at < sent.size()) {
                ++good;
                next = at + 1;
            } else {
                ++wrong;
            }
        }
        std::printf("  Eb/N0 %4.1f dB: %5.1f %% decoded, packet error rate %.3f, %d false\n", ebN0,
                    100.0 * good / packets, 1.0 - static_cast<double>(good) / packets, wrong);
    }

    DiscriminatorAudio noise(48000, 30, 0.3, 77);
    noise.addNoise(noiseSeconds);
    writeWave(path, 48000, noise.samples());
    const double seconds = decode(path);
    std::printf("Receiver noise alone, %.0f s: %zu false sentences; decoded at %.0f times real time\n", noiseSeconds,
                decoded.size(), noiseSeconds / seconds);
    std::filesystem::remove(path);
}
