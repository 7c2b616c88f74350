#pragma once
// A transmitter and receiver front end in software, for the decoder's tests and benchmark: it
// frames AIS messages as a transmitter does (training sequence, flags, bit stuffing, frame check
// sequence, NRZI; each byte least significant bit first on the air), shapes them as GMSK at
// 9600 bit/s, adds channel noise to the complex carrier and gives what a receiver's channel
// filter and FM discriminator, followed by a sound card, would put out as 16-bit audio.
// Its framing is checked by an independent receiver (the peer decoder test), not by ours.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sonavel_test {

// The message bits (in message order, first bit first) of an armoured payload with `fillBits`
// unused bits at its end.
std::vector<bool> payloadBits(const std::string& armoured, int fillBits);

// The armoured payload and fill bits of `bits` in message order.
std::pair<std::string, int> armouredPayload(const std::vector<bool>& bits);

// A message of `type` with random contents (a random MMSI among them) of the length the type
// has: 168 bits for types 1 to 4 and 18, 424 for type 5, 160 for type 24 (part A).
std::vector<bool> randomMessage(int type, std::mt19937& random);

// The bits on the air for one message, before NRZI: ramp-up bits, the 24-bit training sequence,
// the opening flag, the stuffed message and check sequence, the closing flag and a buffer.
std::vector<bool> airBits(const std::vector<bool>& message);

// What lies between the carrier and the audio samples.
struct Receiver {
    double sampleRate = 48000;
    // Energy per bit over noise density on the carrier.
    double ebN0dB = 30;
    // Audio level of full deviation, as a fraction of full scale.
    double level = 0.3;
    // A sound card input's coupling capacitor: a first-order high-pass at this frequency; 0 for
    // a DC-coupled input.
    double highPassHz = 0;
    // The receiver output's offset at the sound card, as a fraction of full scale.
    double dcOffset = 0;
    std::uint32_t seed = 1;
};

// One transmitter's own character.
struct Transmitter {
    // Bandwidth-time product of the Gaussian filter: 0.4 for AIS, 0.3 in some transmitters.
    double bt = 0.4;
    // The carrier's offset from the receiver's frequency.
    double offsetHz = 0;
};

class DiscriminatorAudio {
public:
    explicit DiscriminatorAudio(const Receiver& receiver);
    DiscriminatorAudio(double sampleRate, double ebN0dB, double level = 0.3, std::uint32_t seed = 1,
                       double dcOffset = 0.0);

    // The carrier off: only the receiver's noise.
    void addNoise(double seconds);
    // One transmission of `bits` (before NRZI).
    void addTransmission(const std::vector<bool>& bits, const Transmitter& transmitter = {});

    const std::vector<std::int16_t>& samples() const { return samples_; }
    double sampleRate() const { return receiver_.sampleRate; }

private:
    void emit(double re, double im);

    Receiver receiver_;
    double noiseSigma_;
    std::mt19937 random_;
    std::normal_distribution<double> gauss_{0.0, 1.0};
    // The receiver's channel filter before the discriminator; its history is kept twice over so
    // that the taps always meet one contiguous stretch of it.
    std::vector<double> channelTaps_;
    std::vector<double> historyRe_, historyIm_;
    std::size_t historyPos_ = 0;
    double lastRe_ = 1.0, lastIm_ = 0.0;
    double carrierPhase_ = 0.0;
    // The sound card's high-pass.
    double highPassWeight_ = 1.0;
    double highPassIn_ = 0.0, highPassOut_ = 0.0;
    bool nrziLevel_ = false;
    std::vector<std::int16_t> samples_;
};

// Writes 16-bit PCM: one channel, or two interleaved (both the same length).
void writeWave(const std::string& path, double sampleRate, const std::vector<std::int16_t>& left,
               const std::vector<std::int16_t>* right = nullptr);
// Writes the samples alone, 16-bit little-endian: the raw audio other receivers read.
void writeRaw(const std::string& path, const std::vector<std::int16_t>& samples);

// A sentence's checksum test, independent of the library: the XOR between "!" and "*" equals the
// two hexadecimal digits after "*", and the sentence ends in CR LF.
bool checksumValid(const std::string& sentence);

// Whole messages out of !AIVDM/!AIVDO sentences: the payloads of a message's fragments joined.
// Fragments out of order or incomplete messages are dropped.
std::vector<std::string> joinedPayloads(const std::vector<std::string>& sentences);

} // namespace sonavel_test
