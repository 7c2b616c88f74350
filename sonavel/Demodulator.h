#pragma once
// Demodulates one audio channel of a receiver's discriminator output carrying 9600 bit/s GMSK:
// the audio level follows the carrier's frequency, so after the slow DC offset is taken away and
// the noise above the signal's band filtered out, its sign is the transmitted NRZ level. A clock
// loop locks onto the zero crossings and takes decisions at three points of each bit period (the
// middle and either side of it), interpolating between samples so that any sample rate from
// about 20 kHz up serves. For each point NRZI is resolved (no change of level: 1, a change: 0)
// and the bits go to a deframer of its own; a frame may thus arrive more than once.
// Used by one thread at a time.

#include "sonavel/Hdlc.h"

#include <vector>

namespace sonavel {

class ChannelDemodulator {
public:
    static constexpr double bitRate = 9600.0;

    // dcTimeConstant, in seconds: how fast the DC tracker follows the frequency offset of the
    // carrier. A long one keeps the decision threshold steady through the data; a short one
    // follows a transmitter whose offset differs from the receiver's idle level.
    ChannelDemodulator(double sampleRate, double dcTimeConstant, HdlcDeframer::FrameHandler onFrame);
    // One audio sample, any scale.
    void pushSample(float sample);

private:
    // A decision point inside the bit period with its own bit stream: a frame that noise spoils at
    // one point may come through at another.
    struct Slicer {
        double point;
        bool decided = false;
        bool previousLevel = false;
        HdlcDeframer deframer;
    };

    void onFilteredSample(float value);
    static void decideBit(Slicer& slicer, float value);

    double dcLevel_ = 0.0;
    double dcWeight_;
    std::vector<float> taps_;
    std::vector<float> history_;
    std::size_t historyPos_ = 0;

    double step_;        // bit periods per sample
    double phase_ = 0.0; // position inside the bit period: 0 at the bit's start
    float previous_ = 0.0f;
    std::vector<Slicer> slicers_;
};

} // namespace sonavel
