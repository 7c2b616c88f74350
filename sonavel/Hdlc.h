#pragma once
// HDLC framing of the radio link: flags 01111110 delimit frames, a 0 follows every five 1s inside
// a frame, seven 1s abort one, and a 16-bit frame check sequence (the CCITT polynomial, reflected,
// initial value and final complement all ones) closes each frame. Bits arrive in air order: each
// byte of the message least significant bit first, so a byte is gathered from its lowest bit up
// and then stands in the message as it is.
//
// The deframer follows up to 64 bit streams side by side, one bit of each per word, so that the
// search for flags costs a few word operations per bit period for all of them; a frame's bits are
// taken out of the kept words only when a stream closes it with a flag. Used by one thread at a
// time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonavel {

// The frame check sequence of `size` bytes: initial 0xFFFF, reflected polynomial 0x8408, result
// complemented; it is sent low byte first.
std::uint16_t frameCheckSequence(const std::uint8_t* bytes, std::size_t size);

// Whether `size` message bytes can be a message of the type in their first six bits: the lengths
// of the message types, with the slightly short static reports some transmitters send.
bool plausibleLength(const std::uint8_t* bytes, std::size_t size);

class FrameSink {
public:
    // The bytes of a frame whose length suits the message type in its first six bits: the
    // message and the two bytes of the check sequence; `intact` when the check sequence holds.
    // `stream` is the bit stream that carried it, `bitsBetweenFlags` the frame's length on the
    // air, stuffed bits included.
    virtual void frameReceived(const std::uint8_t* bytes, std::size_t size, unsigned stream,
                               std::size_t bitsBetweenFlags, bool intact) = 0;

protected:
    ~FrameSink() = default;
};

class HdlcDeframer {
public:
    static constexpr unsigned maximumStreams = 64;
    // The longest frame between its flags: five slots' worth of message bits (1064) and the
    // check sequence, with a stuffed 0 after every five.
    static constexpr std::size_t maximumFrameBits = (1064 + 16) * 6 / 5;
    // The shortest: a 40-bit message and the check sequence.
    static constexpr std::size_t minimumFrameBits = 40 + 16;

    HdlcDeframer(unsigned streams, FrameSink& sink);

    // The next bit of each stream (NRZI resolved): bit s of `bits` belongs to stream s.
    void pushBits(std::uint64_t bits) {
        const std::uint64_t now = ++bitCount_;
        history_[now & historyMask] = bits;
        // The last eight bits of each stream, newest in recent_[0].
        for (int i = 7; i > 0; --i)
            recent_[i] = recent_[i - 1];
        recent_[0] = bits;
        const std::uint64_t sixOnes = recent_[1] & recent_[2] & recent_[3] & recent_[4] & recent_[5] & recent_[6];
        // Seven 1s abort the frame: the line is idle or noise until the next flag.
        open_ &= ~(sixOnes & recent_[0]);
        const std::uint64_t flags = sixOnes & ~recent_[0] & ~recent_[7] & streamMask_;
        if (flags)
            flagsSeen(flags, now);
    }

private:
    static constexpr std::size_t historySize = 2048; // more than the longest frame and its flags
    static constexpr std::size_t historyMask = historySize - 1;
    static_assert(historySize > maximumFrameBits + 16);

    void flagsSeen(std::uint64_t flags, std::uint64_t now);
    void takeFrame(unsigned stream, std::uint64_t first, std::uint64_t last);

    FrameSink& sink_;
    std::uint64_t streamMask_;
    std::vector<std::uint64_t> history_;
    std::array<std::uint64_t, 8> recent_{};
    std::uint64_t open_ = 0;                        // streams inside a frame
    std::array<std::uint64_t, maximumStreams> start_{}; // each stream's first bit after its last flag
    std::uint64_t bitCount_ = 0;
    std::array<std::uint8_t, maximumFrameBits / 8 + 1> bytes_{};
};

} // namespace sonavel
