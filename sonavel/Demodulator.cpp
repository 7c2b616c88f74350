#include "sonavel/Demodulator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace sonavel {

namespace {

// Noise above the signal's band goes: the Gaussian-shaped signal has little energy above this.
constexpr double lowPassHz = 5700.0;
// The filter spans this many bit periods either side of its middle.
constexpr double lowPassSpanBits = 3.0;
// Points in the bit period at which slicers decide.
constexpr unsigned points = 12;
// The corner frequency of the AC coupling that half of the slicers undo (sound cards have it
// between about 20 and 150 Hz), and how long the running sum that undoes it remembers.
constexpr double couplingHz = 100.0;
constexpr double couplingMemorySeconds = 0.02;
// How quickly each slicer's amplitude follows the audio, per bit.
constexpr float amplitudeGain = 0.05f;

// What sets the slicers at one decision point apart.
struct Kind {
    // How far one change of level moves the baseline toward the audio halfway between the two
    // bits: quick enough to settle within the training sequence, or slow enough not to follow
    // the noise.
    float baselineGain;
    // The AC coupling undone, 0 for none.
    double couplingHz;
    // Decision feedback: the Gaussian filter spreads each bit into its neighbours (more with
    // BT 0.3 than 0.4), so the level decided last pulls the threshold its way by this share of
    // the amplitude.
    float feedback;
};
constexpr Kind kinds[] = {
    {0.2f, 0.0, 0.2f},
    {0.025f, 0.0, 0.35f},
    {0.2f, couplingHz, 0.35f},
    {0.025f, couplingHz, 0.2f},
};
static_assert(std::size(kinds) * points <= HdlcDeframer::maximumStreams);

// Process at most this many samples at a time, so the buffers stay small.
constexpr std::size_t blockSamples = 1024;

std::vector<float> lowPassTaps(double sampleRate) {
    // Windowed sinc.
    const int half = static_cast<int>(std::lround(lowPassSpanBits * sampleRate / ChannelDemodulator::bitRate));
    const double cutoff = std::min(lowPassHz / sampleRate, 0.45);
    std::vector<float> taps;
    double sum = 0.0;
    for (int i = -half; i <= half; ++i) {
        const double sinc = i == 0 ? 2.0 * cutoff : std::sin(2.0 * std::numbers::pi * cutoff * i) / (std::numbers::pi * i);
        const double window = 0.54 + 0.46 * std::cos(std::numbers::pi * i / (half + 1));
        taps.push_back(static_cast<float>(sinc * window));
        sum += sinc * window;
    }
    for (float& tap : taps)
        tap = static_cast<float>(tap / sum);
    return taps;
}

// The audio between two samples, on the straight line between them: the signal's band ends far
// below the sample rate.
inline float at(const float* buffer, double time) {
    const auto index = static_cast<std::size_t>(time);
    const auto fraction = static_cast<float>(time - static_cast<double>(index));
    return buffer[index] + fraction * (buffer[index + 1] - buffer[index]);
}

} // namespace

ChannelDemodulator::ChannelDemodulator(double sampleRate, DemodulatedFrameSink& sink)
    : sink_(sink),
      samplesPerBit_(sampleRate / bitRate),
      taps_(lowPassTaps(sampleRate)),
      history_(static_cast<std::size_t>(std::ceil(samplesPerBit_ * 1.5)) + 2),
      input_(taps_.size() - 1 + blockSamples, 0.0f),
      filtered_(history_ + blockSamples, 0.0f),
      sums_(history_ + blockSamples, 0.0f),
      sumLeak_(static_cast<float>(1.0 - 1.0 / (couplingMemorySeconds * sampleRate))),
      // The first bit period starts where the one before it lies wholly inside the buffer.
      bitTime_(static_cast<double>(history_) - samplesPerBit_ * 0.5),
      deframer_(static_cast<unsigned>(std::size(kinds)) * points, *this) {
    for (unsigned p = 0; p < points; ++p)
        offsets_.push_back(samplesPerBit_ * p / points);
    for (const Kind& kind : kinds)
        for (unsigned p = 0; p < points; ++p) {
            Slicers& s = slicers_;
            s.restore.push_back(static_cast<float>(2.0 * std::numbers::pi * kind.couplingHz / sampleRate));
            s.baselineGain.push_back(kind.baselineGain);
            s.feedback.push_back(kind.feedback);
            s.baseline.push_back(0.0f);
            s.amplitude.push_back(0.0f);
            s.level.push_back(0);
        }
}

void ChannelDemodulator::process(const float* samples, std::size_t count) {
    while (count > 0) {
        const std::size_t block = std::min(count, blockSamples);
        processBlock(samples, block);
        samples += block;
        count -= block;
    }
}

void ChannelDemodulator::processBlock(const float* samples, std::size_t count) {
    const std::size_t tapCount = taps_.size();
    std::copy(samples, samples + count, input_.begin() + static_cast<std::ptrdiff_t>(tapCount - 1));

    // The low-pass, tap by tap over the whole block (the compiler turns the inner loop into
    // vector operations), and the running sum that undoes AC coupling.
    float* const filtered = filtered_.data() + history_;
    std::fill(filtered, filtered + count, 0.0f);
    for (std::size_t tap = 0; tap < tapCount; ++tap) {
        const float weight = taps_[tap];
        const float* const in = input_.data() + tap;
        for (std::size_t i = 0; i < count; ++i)
            filtered[i] += weight * in[i];
    }
    float* const sums = sums_.data() + history_;
    float sum = sum_;
    for (std::size_t i = 0; i < count; ++i) {
        sum = sum * sumLeak_ + filtered[i];
        sums[i] = sum;
    }
    sum_ = sum;

    const std::size_t slicerCount = slicers_.baseline.size();
    const float* const restore = slicers_.restore.data();
    const float* const baselineGain = slicers_.baselineGain.data();
    const float* const feedback = slicers_.feedback.data();
    float* const baseline = slicers_.baseline.data();
    float* const amplitude = slicers_.amplitude.data();
    std::int32_t* const levels = slicers_.level.data();
    // Each bit period needs its last decision point and the sample after it inside the buffer.
    const double last = static_cast<double>(history_ + count) - 1.0 - offsets_.back();
    const double halfBit = samplesPerBit_ / 2.0;
    constexpr std::size_t most = HdlcDeframer::maximumStreams;
    float middle[most], middleSum[most], edge[most], edgeSum[most], changed[most];
    double time = bitTime_;
    while (time < last) {
        // The audio at each decision point and half a bit before it, the same for every kind.
        for (unsigned p = 0; p < points; ++p) {
            const double decision = time + offsets_[p];
            middle[p] = at(filtered_.data(), decision);
            middleSum[p] = at(sums_.data(), decision);
            edge[p] = at(filtered_.data(), decision - halfBit);
            edgeSum[p] = at(sums_.data(), decision - halfBit);
        }
        for (std::size_t i = points; i < slicerCount; ++i) {
            middle[i] = middle[i - points];
            middleSum[i] = middleSum[i - points];
            edge[i] = edge[i - points];
            edgeSum[i] = edgeSum[i - points];
        }
        // Every slicer in one pass without branches, which the compiler can vectorise.
        for (std::size_t i = 0; i < slicerCount; ++i) {
            const float swing = middle[i] + restore[i] * middleSum[i] - baseline[i];
            amplitude[i] += amplitudeGain * (std::fabs(swing) - amplitude[i]);
            const std::int32_t level = swing > feedback[i] * amplitude[i] * static_cast<float>(2 * levels[i] - 1) ? 1 : 0;
            // At a change of level the audio between the two bits lies on the baseline.
            changed[i] = static_cast<float>(level ^ levels[i]);
            const float between = edge[i] + restore[i] * edgeSum[i];
            baseline[i] += changed[i] * baselineGain[i] * (between - baseline[i]);
            levels[i] = level;
        }
        // NRZI: a bit is 1 where the level stayed.
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < slicerCount; ++i)
            bits |= static_cast<std::uint64_t>(changed[i] == 0.0f) << i;
        decisionTime_ = time;
        deframer_.pushBits(bits);
        time += samplesPerBit_;
    }
    bitTime_ = time - static_cast<double>(count);

    std::copy(input_.begin() + static_cast<std::ptrdiff_t>(count),
              input_.begin() + static_cast<std::ptrdiff_t>(count + tapCount - 1), input_.begin());
    std::copy(filtered_.begin() + static_cast<std::ptrdiff_t>(count),
              filtered_.begin() + static_cast<std::ptrdiff_t>(count + history_), filtered_.begin());
    std::copy(sums_.begin() + static_cast<std::ptrdiff_t>(count),
              sums_.begin() + static_cast<std::ptrdiff_t>(count + history_), sums_.begin());
    bufferStart_ += count;
}

void ChannelDemodulator::frameReceived(const std::uint8_t* bytes, std::size_t size, unsigned, std::size_t bitsBetweenFlags,
                                       bool intact) {
    // Sample numbers run from the start of the filtered buffer, a few samples behind the input;
    // they serve to compare frames with each other.
    const double end = static_cast<double>(bufferStart_) + decisionTime_;
    const double start = std::max(0.0, end - static_cast<double>(bitsBetweenFlags + 8) * samplesPerBit_);
    sink_.frameDemodulated(bytes, size, static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end), intact);
}

} // namespace sonavel
