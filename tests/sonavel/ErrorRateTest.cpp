// Packet error rates of the sound decoder against channel noise: random position reports
// through the test-side transmitter at several noise levels.

#include "sonavel/sonavel.h"
#include "tests/sonavel/GmskModulator.h"

#include <gtest/gtest.h>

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

// The share of `count` random position reports decoded at `ebN0` dB, each decoded sentence
// checked against what was sent; any sentence that was not sent fails the test.
double decodedShare(double ebN0, int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::string> sent;
    DiscriminatorAudio audio(48000, ebN0, 0.3, seed);
    for (int i = 0; i < count; ++i) {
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
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("sonavel-rate-" + std::to_string(::getpid()) + ".wav")).string();
    writeWave(path, 48000, audio.samples());
    ::setenv("SONAVEL_INPUT", path.c_str(), 1);
    decoded.clear();
    EXPECT_NE(initSoundDecoder(0, 0, 0, -1), 0) << errorSoundDecoder;
    on_nmea_sentence_received = collect;
    runSoundDecoder(nullptr);
    freeSoundDecoder();
    on_nmea_sentence_received = nullptr;
    ::unsetenv("SONAVEL_INPUT");
    std::filesystem::remove(path);

    std::size_t next = 0;
    int good = 0;
    for (const std::string& sentence : decoded) {
        EXPECT_TRUE(checksumValid(sentence)) << sentence;
        const std::string payload = sentence.substr(14, 28);
        while (next < sent.size() && sent[next] != payload)
            ++next;
        EXPECT_LT(next, sent.size()) << "not sent: " << sentence;
        if (next < sent.size()) {
            ++good;
            ++next;
        }
    }
    return static_cast<double>(good) / count;
}

TEST(SoundDecoderErrorRates, NearlyAllPacketsDecodeFromFifteenDecibelsAndNoneAreFalse) {
    struct Case {
        double ebN0;
        double minimumShare;
    };
    // Below 12 dB no share is promised, but more signal never decodes fewer packets: each share
    // is at least the one at the lower ratio before it.
    double previous = 0.0;
    for (const Case& c : {Case{6, 0.0}, Case{9, 0.0}, Case{12, 0.5}, Case{15, 0.9}, Case{20, 0.99}}) {
        const double share = decodedShare(c.ebN0, 100, 5);
        std::printf("Eb/N0 %4.1f dB: %5.1f %% of packets decoded\n", c.ebN0, share * 100.0);
        EXPECT_GE(share, c.minimumShare) << "at " << c.ebN0 << " dB";
        EXPECT_GE(share, previous) << "at " << c.ebN0 << " dB";
        previous = share;
    }
}

} // namespace
