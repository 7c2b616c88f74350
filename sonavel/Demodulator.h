#pragma once
// Demodulates one audio channel of a receiver's discriminator output carrying 9600 bit/s GMSK:
// the audio level follows the carrier's frequency, so after the slow DC offset is taken away and
// the noise above the signal's band filtered out, its sign is the transmitted NRZ level. A clock
// loop locks onto the zero crossings and takes one decision per bit at the middle of the bit
// period, interpolating between samples so that any sample rate from about 20 kHz up serves.
// NRZI is resolved (no change of level: 1, a change: 0) and the bits go to the HDLC deframer.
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
    void onFilteredSample(float value);
    void decideBit(float value);

    double dcLevel_ = 0.0;
    double dcWeight_;
    std::vector<float> taps_;
    std::vector<float> history_;
    std::size_t historyPos_ = 0;

    double step_;        // bit periods per sample
    double phase_ = 0.0; // position inside the bit period: 0 at the bit's start, decision at 0.5
    bool decided_ = false;
    float previous_ = 0.0f;
    bool previousLevel_ = false;

    HdlcDeframer deframer_;
};

} // namespace sonavel
