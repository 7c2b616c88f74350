#include "tests/sonavel/GmskModulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace sonavel_test {

std::vector<std::uint8_t> messageOfPayload(const std::string& armoured, int fillBits) {
    std::vector<bool> bits;
    for (char c : armoured) {
        int value = c - 48;
        if (value > 40)
            value -= 8;
        for (int bit = 5; bit >= 0; --bit)
            bits.push_back((value >> bit) & 1);
    }
    bits.resize(bits.size() - static_cast<std::size_t>(fillBits));
    std::vector<std::uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (0x80u >> (i % 8)));
    return bytes;
}

std::vector<bool> airBits(const std::vector<std::uint8_t>& message) {
    // The link sends each byte least significant bit first; the message is written most
    // significant bit first, so each byte goes out reversed.
    std::vector<std::uint8_t> frame;
    for (std::uint8_t byte : message) {
        std::uint8_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (byte & (0x80u >> bit))
                reversed = static_cast<std::uint8_t>(reversed | (1u << bit));
        frame.push_back(reversed);
    }
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : frame) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
    }
    crc = static_cast<std::uint16_t>(~crc);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));

    std::vector<bool> bits(8, false); // ramp-up
    for (int i = 0; i < 24; ++i)
        bits.push_back(i % 2 == 1);
    const auto flag = [&bits] {
        for (int i = 0; i < 8; ++i)
            bits.push_back(i != 0 && i != 7);
    };
    flag();
    int ones = 0;
    for (std::uint8_t byte : frame) {
        for (int i = 0; i < 8; ++i) {
            const bool bit = (byte >> i) & 1;
            bits.push_back(bit);
            ones = bit ? ones + 1 : 0;
            if (ones == 5) {
                bits.push_back(false);
                ones = 0;
            }
        }
    }
    flag();
    for (int i = 0; i < 8; ++i)
        bits.push_back(false);
    return bits;
}

DiscriminatorAudio::DiscriminatorAudio(double sampleRate, double ebN0dB, double amplitude, std::uint32_t seed,
                                       double dcOffset)
    : sampleRate_(sampleRate),
      noiseSigma_(std::sqrt(sampleRate / (2.0 * 9600.0 * std::pow(10.0, ebN0dB / 10.0)))),
      amplitude_(amplitude),
      dcOffset_(dcOffset),
      random_(seed) {
    // A 25 kHz channel's filter: windowed sinc passing 8 kHz either side of the carrier.
    const int half = static_cast<int>(sampleRate / 9600.0 * 3);
    const double cutoff = 8000.0 / sampleRate;
    double sum = 0.0;
    for (int i = -half; i <= half; ++i) {
        const double sinc = i == 0 ? 2.0 * cutoff : std::sin(2.0 * std::numbers::pi * cutoff * i) / (std::numbers::pi * i);
        const double tap = sinc * (0.54 + 0.46 * std::cos(std::numbers::pi * i / (half + 1)));
        channelTaps_.push_back(tap);
        sum += tap;
    }
    for (double& tap : channelTaps_)
        tap /= sum;
    historyRe_.assign(channelTaps_.size(), 0.0);
    historyIm_.assign(channelTaps_.size(), 0.0);
}

void DiscriminatorAudio::emit(double re, double im) {
    historyRe_[historyPos_] = re + noiseSigma_ * gauss_(random_);
    historyIm_[historyPos_] = im + noiseSigma_ * gauss_(random_);
    historyPos_ = (historyPos_ + 1) % channelTaps_.size();
    double filteredRe = 0.0, filteredIm = 0.0;
    std::size_t index = historyPos_;
    for (double tap : channelTaps_) {
        filteredRe += tap * historyRe_[index];
        filteredIm += tap * historyIm_[index];
        index = (index + 1) % channelTaps_.size();
    }
    discriminate(filteredRe, filteredIm);
}

void DiscriminatorAudio::discriminate(double re, double im) {
    // The discriminator: the phase step between samples, scaled so full deviation gives 1.
    const double step = std::atan2(im * lastRe_ - re * lastIm_, re * lastRe_ + im * lastIm_);
    lastRe_ = re;
    lastIm_ = im;
    const double deviation = step * sampleRate_ / (2.0 * std::numbers::pi * 2400.0);
    const double audio = std::clamp((deviation * amplitude_ + dcOffset_) * 32767.0, -32768.0, 32767.0);
    samples_.push_back(static_cast<std::int16_t>(std::lround(audio)));
}

void DiscriminatorAudio::addNoise(double seconds) {
    const auto count = static_cast<std::size_t>(seconds * sampleRate_);
    for (std::size_t i = 0; i < count; ++i)
        emit(0.0, 0.0);
}

void DiscriminatorAudio::addTransmission(const std::vector<bool>& bits, double offset) {
    // NRZI: a 0 changes the level, a 1 keeps it.
    std::vector<double> levels;
    for (bool bit : bits) {
        if (!bit)
            nrziLevel_ = !nrziLevel_;
        levels.push_back(nrziLevel_ ? 1.0 : -1.0);
    }
    // Gaussian frequency pulse, BT 0.4: the NRZ levels convolved with a Gaussian of standard
    // deviation sqrt(ln 2) / (2 pi BT) bit periods.
    const double samplesPerBit = sampleRate_ / 9600.0;
    const double sigma = std::sqrt(std::log(2.0)) / (2.0 * std::numbers::pi * 0.4);
    const auto total = static_cast<std::size_t>(levels.size() * samplesPerBit);
    for (std::size_t n = 0; n < total; ++n) {
        const double t = (n + 0.5) / samplesPerBit; // in bit periods
        double frequency = offset;
        const auto centre = static_cast<long>(t);
        for (long k = centre - 3; k <= centre + 3; ++k) {
            if (k < 0 || k >= static_cast<long>(levels.size()))
                continue;
            // The Gaussian integrated over bit k's period.
            const double a = (k - t) / (sigma * std::numbers::sqrt2);
            const double b = (k + 1 - t) / (sigma * std::numbers::sqrt2);
            frequency += levels[static_cast<std::size_t>(k)] * 0.5 * (std::erf(b) - std::erf(a));
        }
        carrierPhase_ += 2.0 * std::numbers::pi * 2400.0 * frequency / sampleRate_;
        emit(std::cos(carrierPhase_), std::sin(carrierPhase_));
    }
}

void writeWave(const std::string& path, double sampleRate, const std::vector<std::int16_t>& left,
               const std::vector<std::int16_t>* right) {
    const std::uint16_t channels = right ? 2 : 1;
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto dataBytes = static_cast<std::uint32_t>(left.size() * channels * 2);
    std::ofstream out(path, std::ios::binary);
    const auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [&out](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    out.write("RIFF", 4);
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * channels * 2);
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out.write("data", 4);
    put32(dataBytes);
    for (std::size_t i = 0; i < left.size(); ++i) {
        put16(static_cast<std::uint16_t>(left[i]));
        if (right)
            put16(static_cast<std::uint16_t>((*right)[i]));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool checksumValid(const std::string& sentence) {
    const std::size_t star = sentence.rfind('*');
    if (sentence.empty() || sentence[0] != '!' || star == std::string::npos || sentence.size() != star + 5 ||
        sentence.substr(star + 3) != "\r\n")
        return false;
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return sentence.compare(star + 1, 2, hex) == 0;
}

} // namespace sonavel_test
