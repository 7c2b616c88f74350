// Packet error rates of the sound decoder against channel noise: random position reports
// through the test-side transmitter at several noise levels; the impairments of real transmitters,
// receivers and sound cards at one noise level, against the peer receiver on the same audio; and
// receiver noise alone, which must give nothing.

#include "tests/sonavel/GmskModulator.h"
#include "tests/sonavel/Receivers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace sonavel_test;

namespace {

// The sentences ours decodes from `samples`, each with a valid checksum.
std::vector<std::string> decodeRecording(const std::vector<std::int16_t>& samples, double sampleRate = 48000) {
    const ScratchFolder scratch;
    const ReceiverResult ours = runOurReceiver(samples, sampleRate, scratch.path());
    EXPECT_EQ(ours.error, "");
    for (const std::string& sentence : ours.sentences)
        EXPECT_TRUE(checksumValid(sentence)) << sentence;
    return ours.sentences;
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
        audio.addTransmission(airBits(payloadBits(payload, 0)));
    }
    audio.addNoise(0.03);
    const std::vector<std::string> decoded = decodeRecording(audio.samples());

    std::size_t next = 0;
    int good = 0;
    for (const std::string& sentence : decoded) {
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

struct Impairment {
    const char* name;
    Transmitter transmitter;
    double level;       // of full deviation, as a share of full scale
    double highPassHz;  // the sound card's AC coupling
    double leastShare;  // of the messages, that ours must decode
};

TEST(SoundDecoderImpairments, EachDecodesItsShareAtFourteenDecibelsAndNoLessThanThePeer) {
    // At 14 dB the peer decodes about half of the unimpaired messages and a few of the impaired
    // ones; ours must decode nearly all, whatever the impairment.
    const Impairment impairments[] = {
        {"BT 0.4", {0.4, 0}, 0.3, 0, 0.9},
        {"BT 0.3", {0.3, 0}, 0.3, 0, 0.85},
        {"carrier 500 Hz above", {0.4, 500}, 0.3, 0, 0.9},
        {"carrier 500 Hz below", {0.4, -500}, 0.3, 0, 0.9},
        {"AC coupling at 50 Hz", {0.4, 0}, 0.3, 50, 0.9},
        {"AC coupling at 150 Hz", {0.4, 0}, 0.3, 150, 0.9},
        {"level 10 %", {0.4, 0}, 0.1, 0, 0.9},
        {"full scale", {0.4, 0}, 1.0, 0, 0.9},
        {"BT 0.3, 500 Hz below, AC coupling at 150 Hz and level 10 %", {0.3, -500}, 0.1, 150, 0.8},
    };
    const int types[] = {1, 3, 18, 5, 24, 4};
    constexpr int count = 60;
    const ScratchFolder scratch;
    for (const Impairment& impairment : impairments) {
        SCOPED_TRACE(impairment.name);
        std::mt19937 random(31);
        DiscriminatorAudio audio(Receiver{48000, 14, impairment.level, impairment.highPassHz, 0, 32});
        std::set<std::string> sent;
        audio.addNoise(0.5);
        for (int i = 0; i < count; ++i) {
            const std::vector<bool> message = randomMessage(types[i % std::size(types)], random);
            sent.insert(armouredPayload(message).first);
            audio.addNoise(0.02 + 0.00005 * static_cast<double>(random() % 1000));
            audio.addTransmission(airBits(message), impairment.transmitter);
        }
        audio.addNoise(0.5);

        const std::vector<std::string> ours = joinedPayloads(decodeRecording(audio.samples()));
        std::set<std::string> ourMessages;
        for (const std::string& payload : ours) {
            EXPECT_TRUE(sent.count(payload)) << "not sent: " << payload;
            EXPECT_TRUE(ourMessages.insert(payload).second) << "reported twice: " << payload;
        }
        const ReceiverResult peer = runPeerReceiver(audio.samples(), scratch.path());
        ASSERT_TRUE(peer.error.empty()) << peer.error;
        std::set<std::string> peerMessages;
        for (const std::string& payload : joinedPayloads(peer.sentences))
            if (sent.count(payload))
                peerMessages.insert(payload);
        std::printf("%-60s ours %3zu, peer %3zu of %d\n", impairment.name, ourMessages.size(), peerMessages.size(), count);
        EXPECT_GE(static_cast<double>(ourMessages.size()), impairment.leastShare * count);
        EXPECT_GE(ourMessages.size(), peerMessages.size());
    }
}

TEST(SoundDecoderImpairments, ReceiverNoiseAloneGivesNothingWhateverTheSoundCard) {
    struct Case {
        const char* name;
        Receiver receiver;
    };
    for (const Case& c : {Case{"level 10 %, AC coupling at 150 Hz", {48000, 10, 0.1, 150, 0, 41}},
                          Case{"full scale, offset a fifth of full scale", {48000, 10, 1.0, 0, 0.2, 42}},
                          Case{"44.1 kHz", {44100, 10, 0.3, 0, 0, 43}}}) {
        SCOPED_TRACE(c.name);
        DiscriminatorAudio noise(c.receiver);
        noise.addNoise(15.0);
        const std::vector<std::string> decoded = decodeRecording(noise.samples(), c.receiver.sampleRate);
        EXPECT_TRUE(decoded.empty()) << decoded.front();
    }
}

} // namespace
