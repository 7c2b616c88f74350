#pragma once
// A transmitter and receiver front end in software, for the decoder's tests: it frames AIS
// messages as a transmitter does (training sequence, flags, bit stuffing, frame check sequence,
// NRZI), shapes them as GMSK with BT 0.4 at 9600 bit/s, adds channel noise to the complex
// carrier and gives what a receiver's channel filter and FM discriminator would put out as 16-bit audio.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sonavel_test {

// The message bytes (message bit order, most significant bit first) of an armoured payload
// with `fillBits` unused bits at its end.
std::vector<std::uint8_t> messageOfPayload(const std::string& armoured, int fillBits);

// The bits on the air for one message, before NRZI: ramp-up bits, the 24-bit training
// sequence, the opening flag, the stuffed message and check sequence, the closing flag.
std::vector<bool> airBits(const std::vector<std::uint8_t>& message);

class DiscriminatorAudio {
public:
    // ebN0dB: energy per bit over noise density on the carrier; amplitude: audio level of full
    // deviation as a fraction of full scale.
    DiscriminatorAudio(double sampleRate, double ebN0dB, double amplitude = 0.3, std::uint32_t seed = 1,
                       double dcOffset = 0.0);

    // The carrier off: only the receiver's noise.
    void addNoise(double seconds);
    // One transmission of `bits` (before NRZI), its carrier off the receiver's frequency by
    // `offset` times the deviation.
    void addTransmission(const std::vector<bool>& bits, double offset = 0.0);

    const std::vector<std::int16_t>& samples() const { return samples_; }
    double sampleRate() const { return sampleRate_; }

private:
    void emit(double re, double im);
    void discriminate(double re, double im);

    double sampleRate_;
    double noiseSigma_;
    double amplitude_;
    double dcOffset_;
    std::mt19937 random_;
    std::normal_distribution<double> gauss_{0.0, 1.0};
    // The receiver's channel filter before the discriminator.
    std::vector<double> channelTaps_;
    std::vector<double> historyRe_, historyIm_;
    std::size_t historyPos_ = 0;
    double lastRe_ = 1.0, lastIm_ = 0.0;
    double carrierPhase_ = 0.0;
    bool nrziLevel_ = false;
    std::vector<std::int16_t> samples_;
};

// Writes 16-bit PCM: one channel, or two interleaved (both the same length).
void writeWave(const std::string& path, double sampleRate, const std::vector<std::int16_t>& left,
               const std::vector<std::int16_t>* right = nullptr);

// A sentence's checksum test, independent of the library: the XOR between "!" and "*" equals the
// two hexadecimal digits after "*", and the sentence ends in CR LF.
bool checksumValid(const std::string& sentence);

} // namespace sonavel_test
