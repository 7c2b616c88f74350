#include "sonavel/Demodulator.h"

#include <cmath>
#include <numbers>

namespace sonavel {

namespace {

// How strongly a zero crossing pulls the clock toward it: enough to lock within the 24-bit
// training sequence, little enough that one noisy crossing does not move it far.
constexpr double clockGain = 0.15;
// Noise above the signal's band goes: the Gaussian-shaped signal has little energy above 6 kHz.
constexpr double lowPassHz = 6000.0;

std::vector<float> lowPassTaps(double sampleRate) {
    // Windowed sinc spanning two bit periods either side.
    const int half = static_cast<int>(std::lround(2.0 * sampleRate / ChannelDemodulator::bitRate));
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

} // namespace

ChannelDemodulator::ChannelDemodulator(double sampleRate, double dcTimeConstant, HdlcDeframer::FrameHandler onFrame)
    : dcWeight_(1.0 - std::exp(-1.0 / (dcTimeConstant * sampleRate))),
      taps_(lowPassTaps(sampleRate)),
      history_(taps_.size(), 0.0f),
      step_(bitRate / sampleRate),
      deframer_(std::move(onFrame)) {}

void ChannelDemodulator::pushSample(float sample) {
    dcLevel_ += (sample - dcLevel_) * dcWeight_;
    history_[historyPos_] = static_cast<float>(sample - dcLevel_);
    historyPos_ = (historyPos_ + 1) % history_.size();
    float filtered = 0.0f;
    std::size_t index = historyPos_;
    for (float tap : taps_) {
        filtered += tap * history_[index];
        index = (index + 1) % history_.size();
    }
    onFilteredSample(filtered);
}

void ChannelDemodulator::onFilteredSample(float value) {
    const double before = phase_;
    phase_ += step_;

    if (!decided_ && before < 0.5 && phase_ >= 0.5) {
        const double t = (0.5 - before) / step_;
        decideBit(static_cast<float>(previous_ + t * (value - previous_)));
        decided_ = true;
    }

    // A zero crossing marks a bit boundary: pull the clock toward it.
    if ((previous_ < 0.0f) != (value < 0.0f) && previous_ != value) {
        const double t = previous_ / (previous_ - value);
        const double crossing = before + t * step_;
        const double error = crossing - std::round(crossing);
        phase_ -= clockGain * error;
    }

    if (phase_ >= 1.0) {
        phase_ -= 1.0;
        decided_ = false;
        // A correction may have pushed the decision point behind the start of the new period.
        if (phase_ >= 0.5) {
            decideBit(value);
            decided_ = true;
        }
    } else if (phase_ < 0.0) {
        phase_ += 1.0;
        decided_ = true; // this period was decided before the clock stepped back
    }
    previous_ = value;
}

void ChannelDemodulator::decideBit(float value) {
    const bool level = value >= 0.0f;
    deframer_.pushBit(level == previousLevel_);
    previousLevel_ = level;
}

} // namespace sonavel
