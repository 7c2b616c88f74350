#pragma once
// HDLC framing of the radio link: flags 01111110 delimit frames, a 0 follows every five 1s inside
// a frame, and a 16-bit frame check sequence (the CCITT polynomial, reflected, initial value and
// final complement all ones) closes each frame. Bits arrive in air order, least significant bit
// of each byte first. Used by one thread at a time.

#include <cstdint>
#include <functional>
#include <vector>

namespace sonavel {

// The frame check sequence of `size` bytes: initial 0xFFFF, reflected polynomial 0x8408, result
// complemented.
std::uint16_t frameCheckSequence(const std::uint8_t* bytes, std::size_t size);

class HdlcDeframer {
public:
    // Receives the bytes of each frame whose check sequence holds, without the check sequence.
    using FrameHandler = std::function<void(const std::vector<std::uint8_t>&)>;

    explicit HdlcDeframer(FrameHandler onFrame);
    // One decoded (NRZI-resolved) bit.
    void pushBit(bool bit);

    // Shorter or longer frames are noise: an AIS message holds at least 5 bytes and at most five
    // slots' worth.
    static constexpr std::size_t minimumPayloadBytes = 5;
    static constexpr std::size_t maximumFrameBits = 1400;

private:
    void endFrame();

    FrameHandler onFrame_;
    std::vector<bool> bits_;
    int ones_ = 0;
    bool inFrame_ = false;
};

} // namespace sonavel
