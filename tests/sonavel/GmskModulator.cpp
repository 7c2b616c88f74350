/*
 * Turns AIS messages into the audio of a simulated receiver and turns sentences back into payloads
 * for comparison. A payload becomes message bits, airBits frames and stuffs them, and
 * addTransmission shapes them into a carrier that emit passes sample by sample through noise,
 * filter and discriminator. Signal state carries over from one addNoise or addTransmission call to
 * the next, so the order of calls is the order in the recording. The samples then go to disk as
 * WAV or raw audio, and checksumValid and joinedPayloads judge what a decoder returns.
 */
#include "tests/sonavel/GmskModulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace sonavel_test {

// Undoes the six-bit armouring: '0' to 'W' stand for 0 to 39 and '`' to 'w' for 40 to 63, hence
// the 8 taken off past the gap: '`' is 96 - 48 = 48, so 40. fillBits may not exceed the bits
// unpacked, since the subtraction at the end is unsigned.
std::vector<bool> payloadBits(const std::string& armoured, int fillBits) {
    std::vector<bool> bits;
    for (char c : armoured) {
        int value = c - 48;
        if (value > 40)
            value -= 8;
        for (int bit = 5; bit >= 0; --bit)
            bits.push_back((value >> bit) & 1);
    }
    bits.resize(bits.size() - static_cast<std::size_t>(fillBits));
    return bits;
}

std::pair<std::string, int> armouredPayload(const std::vector<bool>& bits) {
    std::string payload;
    // A last group short of six bits is filled with zeros on the right: 424 bits give 71
    // characters, 426 bits, and so 2 fill bits.
    for (std::size_t start = 0; start < bits.size(); start += 6) {
        int value = 0;
        for (std::size_t i = start; i < start + 6; ++i)
            value = (value << 1) | (i < bits.size() && bits[i] ? 1 : 0);
        // 39 becomes 87, 'W'; 40 becomes 96, '`', skipping the eight characters between.
        payload += static_cast<char>(value < 40 ? value + 48 : value + 56);
    }
    return {payload, static_cast<int>((6 - bits.size() % 6) % 6)};
}

// Draws one random number for each bit after the six of the type, so the same generator state
// gives the same message.
std::vector<bool> randomMessage(int type, std::mt19937& random) {
    const std::size_t length = type == 5 ? 424 : type == 24 ? 160 : 168;
    std::vector<bool> bits;
    for (int i = 5; i >= 0; --i)
        bits.push_back((type >> i) & 1);
    while (bits.size() < length)
        bits.push_back(random() & 1);
    if (type == 24)
        bits[38] = bits[39] = false; // part A
    return bits;
}

std::vector<bool> airBits(const std::vector<bool>& message) {
    // The message goes out in bytes of eight of its bits, each byte least significant bit first:
    // the first bit on the air is the message's eighth.
    std::vector<bool> data;
    // Bits past the end of the message read as 0, which keeps the data in whole bytes.
    for (std::size_t byte = 0; byte < message.size(); byte += 8)
        for (std::size_t i = 8; i-- > 0;)
            data.push_back(byte + i < message.size() && message[byte + i]);
    // The check sequence runs over the bits in the order they are sent (reflected CCITT, all ones
    // to start, complemented) and goes out after them, its lowest bit first.
    std::uint16_t crc = 0xFFFF;
    for (bool bit : data)
        crc = ((crc ^ (bit ? 1 : 0)) & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
    crc = static_cast<std::uint16_t>(~crc);
    // The check sequence joins data before the stuffing loop, so it is stuffed like the message.
    for (int i = 0; i < 16; ++i)
        data.push_back((crc >> i) & 1);

    std::vector<bool> bits(8, false); // ramp-up
    for (int i = 0; i < 24; ++i)
        bits.push_back(i % 2 == 1); // training: 0101...
    // 01111110, appended straight to bits: stuffing it would destroy the six ones that mark a
    // flag.
    const auto flag = [&bits] {
        for (int i = 0; i < 8; ++i)
            bits.push_back(i != 0 && i != 7);
    };
    flag();
    int ones = 0;
    for (bool bit : data) {
        bits.push_back(bit);
        ones = bit ? ones + 1 : 0;
        // A 0 follows five ones in a row even if the next bit is a 0 anyway, so six ones never
        // occur between the flags. 111111 goes out as 1111101.
        if (ones == 5) {
            bits.push_back(false);
            ones = 0;
        }
    }
    flag();
    for (int i = 0; i < 8; ++i)
        bits.push_back(false); // buffer while the power ramps down
    return bits;
}

DiscriminatorAudio::DiscriminatorAudio(double sampleRate, double ebN0dB, double level, std::uint32_t seed,
                                       double dcOffset)
    : DiscriminatorAudio(Receiver{sampleRate, ebN0dB, level, 0.0, dcOffset, seed}) {}

DiscriminatorAudio::DiscriminatorAudio(const Receiver& receiver)
    : receiver_(receiver),
      noiseSigma_(std::sqrt(receiver.sampleRate / (2.0 * 9600.0 * std::pow(10.0, receiver.ebN0dB / 10.0)))),
      random_(receiver.seed) {
    // A 25 kHz channel's filter: windowed sinc passing 8 kHz either side of the carrier.
    const int half = static_cast<int>(receiver.sampleRate / 9600.0 * 3);
    const double cutoff = 8000.0 / receiver.sampleRate;
    double sum = 0.0;
    for (int i = -half; i <= half; ++i) {
        const double sinc = i == 0 ? 2.0 * cutoff : std::sin(2.0 * std::numbers::pi * cutoff * i) / (std::numbers::pi * i);
        // A Hamming window; dividing by half + 1 keeps the outermost taps just inside its ends.
        const double tap = sinc * (0.54 + 0.46 * std::cos(std::numbers::pi * i / (half + 1)));
        channelTaps_.push_back(tap);
        sum += tap;
    }
    // Taps summing to 1 pass an unmodulated carrier at its own amplitude.
    for (double& tap : channelTaps_)
        tap /= sum;
    historyRe_.assign(2 * channelTaps_.size(), 0.0);
    historyIm_.assign(2 * channelTaps_.size(), 0.0);
    if (receiver.highPassHz > 0) {
        const double rc = 1.0 / (2.0 * std::numbers::pi * receiver.highPassHz);
        highPassWeight_ = rc / (rc + 1.0 / receiver.sampleRate);
    }
}

// Takes one noiseless carrier sample and appends one audio sample. Silence and transmissions both
// come through here, so filter, discriminator and high-pass run on without a break.
void DiscriminatorAudio::emit(double re, double im) {
    const std::size_t size = channelTaps_.size();
    const double noisyRe = re + noiseSigma_ * gauss_(random_);
    const double noisyIm = im + noiseSigma_ * gauss_(random_);
    // Written twice, one filter length apart, so the window read from the advanced position runs
    // from oldest to newest. With 31 taps, a sample stored at 4 is also at 35, the end of the
    // window 5 to 35.
    historyRe_[historyPos_] = historyRe_[historyPos_ + size] = noisyRe;
    historyIm_[historyPos_] = historyIm_[historyPos_ + size] = noisyIm;
    historyPos_ = historyPos_ + 1 == size ? 0 : historyPos_ + 1;
    double filteredRe = 0.0, filteredIm = 0.0;
    const double* pastRe = historyRe_.data() + historyPos_;
    const double* pastIm = historyIm_.data() + historyPos_;
    for (std::size_t i = 0; i < size; ++i) {
        filteredRe += channelTaps_[i] * pastRe[i];
        filteredIm += channelTaps_[i] * pastIm[i];
    }

    // The discriminator: the phase step between samples, scaled so full deviation gives 1.
    const double step = std::atan2(filteredIm * lastRe_ - filteredRe * lastIm_, filteredRe * lastRe_ + filteredIm * lastIm_);
    lastRe_ = filteredRe;
    lastIm_ = filteredIm;
    const double deviation = step * receiver_.sampleRate / (2.0 * std::numbers::pi * 2400.0);
    double audio = deviation * receiver_.level + receiver_.dcOffset;
    if (receiver_.highPassHz > 0) {
        // Uses the previous input, so highPassIn_ may change only afterwards. The DC offset is
        // already in the audio and decays here too.
        highPassOut_ = highPassWeight_ * (highPassOut_ + audio - highPassIn_);
        highPassIn_ = audio;
        audio = highPassOut_;
    }
    // Noise without a carrier can step by nearly pi, 10 times full deviation at 48 kHz, or 3 times
    // full scale at level 0.3; the clamp has to come before the narrowing to 16 bits.
    samples_.push_back(static_cast<std::int16_t>(std::lround(std::clamp(audio * 32767.0, -32768.0, 32767.0))));
}

void DiscriminatorAudio::addNoise(double seconds) {
    const auto count = static_cast<std::size_t>(seconds * receiver_.sampleRate);
    for (std::size_t i = 0; i < count; ++i)
        emit(0.0, 0.0);
}

void DiscriminatorAudio::addTransmission(const std::vector<bool>& bits, const Transmitter& transmitter) {
    // NRZI: a 0 changes the level, a 1 keeps it.
    std::vector<double> levels;
    // Starting from the low level, bits 0 1 0 give +1 +1 -1. The level is kept for the next
    // transmission.
    for (bool bit : bits) {
        if (!bit)
            nrziLevel_ = !nrziLevel_;
        levels.push_back(nrziLevel_ ? 1.0 : -1.0);
    }
    // Gaussian frequency pulse: the NRZ levels convolved with a Gaussian of standard deviation
    // sigma = sqrt(ln 2) / (2 pi BT) bit periods. Bit k, spanning [k, k+1), adds
    // level_k (F(k+1-t) - F(k-t)) at time t, with F(u) = erf(u / (sigma sqrt 2)) / 2.
    const double samplesPerBit = receiver_.sampleRate / 9600.0;
    // A smaller bt gives a wider pulse and more overlap between bits: sigma is about 0.33 bit
    // periods at 0.4 and 0.44 at 0.3.
    const double scale = 1.0 / (std::sqrt(std::log(2.0)) / (2.0 * std::numbers::pi * transmitter.bt) * std::numbers::sqrt2);
    const double offset = transmitter.offsetHz / 2400.0;
    // Bits outside the transmission count as 0, not as a level, so the frequency glides from and
    // to the bare offset at its ends.
    const auto level = [&levels](long k) {
        return k < 0 || k >= static_cast<long>(levels.size()) ? 0.0 : levels[static_cast<std::size_t>(k)];
    };
    const auto total = static_cast<std::size_t>(static_cast<double>(levels.size()) * samplesPerBit);
    for (std::size_t n = 0; n < total; ++n) {
        // Computed afresh from n, so rates without a whole number of samples per bit, such as
        // 4.59375 at 44.1 kHz, build up no timing drift.
        const double t = (static_cast<double>(n) + 0.5) / samplesPerBit; // in bit periods
        const auto centre = static_cast<long>(t);
        double frequency = offset;
        // Bits more than three periods away add nothing measurable.
        double edges[8];
        // Eight edges bound the seven bits from centre - 3 to centre + 3. In a run of equal levels
        // the differences add up to nearly 1, full deviation.
        for (int i = 0; i < 8; ++i)
            edges[i] = 0.5 * std::erf((static_cast<double>(centre - 3 + i) - t) * scale);
        for (int i = 0; i < 7; ++i)
            frequency += level(centre - 3 + i) * (edges[i + 1] - edges[i]);
        // Summing the frequency keeps the phase continuous. At 48 kHz, full deviation turns it by
        // 0.314 a sample, a quarter turn over a bit's five samples.
        carrierPhase_ += 2.0 * std::numbers::pi * 2400.0 * frequency / receiver_.sampleRate;
        emit(std::cos(carrierPhase_), std::sin(carrierPhase_));
    }
}

// The loop runs over left, so right must hold at least as many samples.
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
    // What follows this field besides the samples: 4 bytes of "WAVE", 24 of format chunk and 8 of
    // data chunk header.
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

void writeRaw(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    for (std::int16_t sample : samples) {
        // Made unsigned before it is split into bytes: -2 is 0xFFFE and goes out as FE FF.
        const auto value = static_cast<std::uint16_t>(sample);
        out.put(static_cast<char>(value & 0xFF));
        out.put(static_cast<char>(value >> 8));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool checksumValid(const std::string& sentence) {
    const std::size_t star = sentence.rfind('*');
    // The length test comes before substr, which would throw on a start past the end.
    if (sentence.empty() || sentence[0] != '!' || star == std::string::npos || sentence.size() != star + 5 ||
        sentence.substr(star + 3) != "\r\n")
        return false;
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    // An XOR of bytes fits two digits, plus the terminator. They are upper case, so a sentence
    // with lower-case digits fails.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return sentence.compare(star + 1, 2, hex) == 0;
}


// Goes by fragment numbers alone, not by sequential id or channel, so the fragments of two
// messages must not be interleaved.
std::vector<std::string> joinedPayloads(const std::vector<std::string>& sentences) {
    std::vector<std::string> messages;
    std::string joined;
    int expected = 1;
    for (const std::string& sentence : sentences) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Empty fields are kept: the sequential id of a single sentence is empty, and the payload
        // must still be field 5.
        for (;;) {
            const std::size_t comma = sentence.find(',', start);
            fields.push_back(sentence.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (fields.size() < 7 || (fields[0] != "!AIVDM" && fields[0] != "!AIVDO"))
            continue;
        const int count = std::atoi(fields[1].c_str());
        const int number = std::atoi(fields[2].c_str());
        if (number == 1) {
            joined.clear();
            expected = 1;
        }
        // For fragments 1, 3, 2 of three, 3 differs from the expected 2, then 2 differs from 0,
        // and nothing is stored.
        if (number != expected) {
            expected = 0; // a fragment is missing: drop the rest of this message
            continue;
        }
        joined += fields[5];
        ++expected;
        if (number == count)
            messages.push_back(joined);
    }
    return messages;
}

} // namespace sonavel_test
