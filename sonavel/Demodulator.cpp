#include "sonavel/Demodulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonavel {

namespace {

// How strongly a zero crossing pulls the clock toward it: enough to lock within the 24-bit
// training sequence, little enough that one noisy crossing does not move it far.
constexpr double clockGain = 0.15;
// Decision points in the bit period: the middle, and either side of it, where a noise spike
// at the middle may have missed.
constexpr double decisionPoints[] = {0.35, 0.5, 0.65};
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
      step_(bitRate / sampleRate) {
    for (double point : decisionPoints)
        slicers_.push_back(Slicer{point, false, false, HdlcDeframer(onFrame)});
}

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

    for (Slicer& slicer : slicers_)
        if (!slicer.decided && before < slicer.point && phase_ >= slicer.point) {
            const double t = (slicer.point - before) / step_;
            decideBit(slicer, static_cast<float>(previous_ + t * (value - previous_)));
            slicer.decided = true;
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
        for (Slicer& slicer : slicers_) {
            slicer.decided = false;
            // A correction may have pushed the decision point behind the start of the new period.
            if (phase_ >= slicer.point) {
                decideBit(slicer, value);
                slicer.decided = true;
            }
        }
    } else if (phase_ < 0.0) {
        phase_ += 1.0;
        for (Slicer& slicer : slicers_)
            slicer.decided = true; // this period was decided before the clock stepped back
    }
    previous_ = value;
}

void ChannelDemodulator::decideBit(Slicer& slicer, float value) {
    const bool level = value >= 0.0f;
    slicer.deframer.pushBit(level == slicer.previousLevel);
    slicer.previousLevel = level;
}

} // namespace sonavel
