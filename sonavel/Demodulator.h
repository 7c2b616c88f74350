#pragma once
// Demodulates one audio channel of a receiver's discriminator output carrying 9600 bit/s GMSK:
// the audio level follows the carrier's frequency, so once the noise above the signal's band is
// filtered out and the baseline found, the sign is the transmitted NRZ level.
//
// Many slicers read the filtered audio side by side. They decide at fixed points spread over the
// whole bit period, so that some fall near the middle of the bits whatever the transmitter's
// timing, interpolating between samples so that any sample rate from about 20 kHz up serves.
// Each keeps its own baseline: at every change of level the audio halfway between the two bits
// lies on the baseline, whatever the data and the level, so the baseline follows a carrier off
// the receiver's frequency (a step at the start of the frame) and the wander that a sound card's
// AC coupling puts into the long runs of NRZI. Half of the slicers undo most of that coupling
// first: a first-order high-pass takes away the integral of its output times its corner
// frequency, and adding that back restores the runs. The Gaussian filter of the transmitter
// spreads each bit into its neighbours, so the level decided last moves the threshold its way
// (decision feedback). Slicers differ in how quickly their baseline moves and how much feedback
// they take; noise that defeats one often spares another.
//
// For each slicer NRZI is resolved (no change of level: 1, a change: 0) and the bits of all of
// them go to one deframer as one word. Every frame of a plausible length is handed on, intact or
// not: a frame usually arrives several times, and the damaged copies tell how well the intact
// ones are supported. Used by one thread at a time.

#include "sonavel/Hdlc.h"

#include <cstdint>
#include <vector>

namespace sonavel {

class DemodulatedFrameSink {
public:
    // The bytes of a frame (the message and the check sequence), whether the check sequence holds,
    // and the audio samples at which the frame started and ended.
    virtual void frameDemodulated(const std::uint8_t* bytes, std::size_t size, std::uint64_t startSample,
                                  std::uint64_t endSample, bool intact) = 0;

protected:
    ~DemodulatedFrameSink() = default;
};

class ChannelDemodulator final : private FrameSink {
public:
    static constexpr double bitRate = 9600.0;

    ChannelDemodulator(double sampleRate, DemodulatedFrameSink& sink);
    ChannelDemodulator(const ChannelDemodulator&) = delete;
    ChannelDemodulator& operator=(const ChannelDemodulator&) = delete;

    // The next `count` audio samples, any scale.
    void process(const float* samples, std::size_t count);

private:
    // The slicers' settings and state, one entry per slicer: kind by kind, and within a kind
    // decision point by decision point.
    struct Slicers {
        std::vector<float> restore;      // weight of the running sum that undoes AC coupling
        std::vector<float> baselineGain; // how far a change of level moves the baseline
        std::vector<float> feedback;     // share of the amplitude the last level moves the threshold
        std::vector<float> baseline;
        std::vector<float> amplitude;    // the running mean of the audio's distance from the baseline
        std::vector<std::int32_t> level; // the level decided last, 0 or 1
    };

    void processBlock(const float* samples, std::size_t count);
    void frameReceived(const std::uint8_t* bytes, std::size_t size, unsigned stream, std::size_t bitsBetweenFlags,
                       bool intact) override;

    DemodulatedFrameSink& sink_;
    double samplesPerBit_;
    std::vector<float> taps_;
    std::size_t history_;         // filtered samples kept from one block to the next
    std::vector<float> input_;    // the last taps - 1 input samples, then the block
    std::vector<float> filtered_; // the last history_ filtered samples, then the block
    std::vector<float> sums_;     // the running sum of the filtered audio, beside it
    float sumLeak_;
    float sum_ = 0.0f;
    std::vector<double> offsets_; // each decision point's place in the bit period, in samples
    Slicers slicers_;
    double bitTime_;              // the next bit period's start, in samples from the start of filtered_
    double decisionTime_ = 0.0;   // the bit period being decided, for the frames it ends
    std::uint64_t bufferStart_ = 0; // the audio sample at the start of filtered_
    HdlcDeframer deframer_;
};

} // namespace sonavel
