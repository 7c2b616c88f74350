#include "sonavel/Hdlc.h"

namespace sonavel {

std::uint16_t frameCheckSequence(const std::uint8_t* bytes, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
    }
    return static_cast<std::uint16_t>(~crc);
}

HdlcDeframer::HdlcDeframer(FrameHandler onFrame) : onFrame_(std::move(onFrame)) {
    bits_.reserve(maximumFrameBits + 8);
}

void HdlcDeframer::pushBit(bool bit) {
    if (bit) {
        ++ones_;
        if (ones_ >= 7) {
            // Seven 1s abort the frame; the line is idle or noise until the next flag.
            inFrame_ = false;
            bits_.clear();
            return;
        }
        if (inFrame_)
            bits_.push_back(true);
    } else {
        const int ones = ones_;
        ones_ = 0;
        if (ones == 6) {
            // A flag: its leading 0 and six 1s went into the buffer already.
            if (inFrame_ && bits_.size() >= 7) {
                bits_.resize(bits_.size() - 7);
                endFrame();
            }
            inFrame_ = true;
            bits_.clear();
            return;
        }
        if (ones == 5)
            return; // a stuffed 0
        if (inFrame_)
            bits_.push_back(false);
    }
    if (bits_.size() > maximumFrameBits) {
        inFrame_ = false;
        bits_.clear();
    }
}

void HdlcDeframer::endFrame() {
    if (bits_.size() % 8 != 0 || bits_.size() / 8 < minimumPayloadBytes + 2)
        return;
    std::vector<std::uint8_t> bytes(bits_.size() / 8, 0);
    for (std::size_t i = 0; i < bits_.size(); ++i)
        if (bits_[i])
            bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (1u << (i % 8)));
    const std::size_t payload = bytes.size() - 2;
    const std::uint16_t sent = static_cast<std::uint16_t>(bytes[payload] | (bytes[payload + 1] << 8));
    if (frameCheckSequence(bytes.data(), payload) != sent)
        return;
    bytes.resize(payload);
    onFrame_(bytes);
}

} // namespace sonavel
