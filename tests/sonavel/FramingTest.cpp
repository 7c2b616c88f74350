// The link's framing in the library: check sequence, bit order, flags, stuffing and aborts, and
// the lengths message types may have. The bits come from the test-side transmitter, whose framing
// the peer receiver checks (PeerDecoderTest).

#include "sonavel/Hdlc.h"
#include "tests/sonavel/GmskModulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace sonavel;
using namespace sonavel_test;

namespace {

struct Received {
    std::vector<std::uint8_t> bytes;
    unsigned stream;
    bool intact;
};

class Collector : public FrameSink {
public:
    void frameReceived(const std::uint8_t* bytes, std::size_t size, unsigned stream, std::size_t,
                       bool intact) override {
        frames.push_back({std::vector<std::uint8_t>(bytes, bytes + size), stream, intact});
    }
    std::vector<Received> frames;
};

// The frame's bits after NRZI is resolved, as the demodulator hands them on, in `stream`, the
// other streams all 1s (an idle line aborts every frame).
void feed(HdlcDeframer& deframer, const std::vector<bool>& bits, const std::vector<unsigned>& streams) {
    for (bool bit : bits) {
        std::uint64_t word = ~std::uint64_t{0};
        if (!bit)
            for (unsigned stream : streams)
                word &= ~(std::uint64_t{1} << stream);
        deframer.pushBits(word);
    }
}

std::vector<std::uint8_t> intactMessages(const Collector& collector, unsigned stream) {
    for (const Received& frame : collector.frames)
        if (frame.intact && frame.stream == stream)
            return std::vector<std::uint8_t>(frame.bytes.begin(), frame.bytes.end() - 2);
    return {};
}

TEST(Framing, CheckSequenceIsTheCcittX25One) {
    // The catalogue check value of this 16-bit CRC (reflected 0x1021, initial and final all ones)
    // over the ASCII digits 1 to 9.
    const std::string digits = "123456789";
    EXPECT_EQ(frameCheckSequence(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()), 0x906E);
}

TEST(Framing, EachByteArrivesLeastSignificantBitFirst) {
    // "B3" opens a type 18 report: B is 18 = 010010, 3 = 000011, so the first byte is 01001000 =
    // 0x48 and the second 0011.... The message reaches the sink in its own order.
    const std::string payload = "B3KrPu@04@;BI47s9G2VkwS5l7@L";
    Collector collector;
    HdlcDeframer deframer(64, collector);
    feed(deframer, airBits(payloadBits(payload, 0)), {5});
    const std::vector<std::uint8_t> message = intactMessages(collector, 5);
    ASSERT_EQ(message.size(), 21u); // 168 bits
    EXPECT_EQ(message[0], 0x48);
    EXPECT_EQ(message[1] >> 4, 0x3);
}

TEST(Framing, StreamsSideBySideEachDeliverTheirFrame) {
    Collector collector;
    HdlcDeframer deframer(64, collector);
    feed(deframer, airBits(payloadBits("15M67FC000G?ufbE`FepT@3n00Sa", 0)), {0, 17, 63});
    ASSERT_EQ(collector.frames.size(), 3u);
    for (unsigned stream : {0u, 17u, 63u})
        EXPECT_EQ(intactMessages(collector, stream).size(), 21u) << stream;
}

TEST(Framing, SevenOnesAbortTheFrame) {
    std::vector<bool> bits = airBits(payloadBits("15M67FC000G?ufbE`FepT@3n00Sa", 0));
    // 8 ramp-up, 24 training and 8 flag bits, then the message: seven 1s in its middle.
    for (std::size_t i = 100; i < 107; ++i)
        bits[i] = true;
    Collector collector;
    HdlcDeframer deframer(1, collector);
    feed(deframer, bits, {0});
    EXPECT_TRUE(collector.frames.empty());
}

TEST(Framing, AFrameWithABitWrongArrivesDamaged) {
    std::vector<bool> bits = airBits(payloadBits("15M67FC000G?ufbE`FepT@3n00Sa", 0));
    bits[100] = !bits[100];
    Collector collector;
    HdlcDeframer deframer(1, collector);
    feed(deframer, bits, {0});
    ASSERT_EQ(collector.frames.size(), 1u);
    EXPECT_FALSE(collector.frames[0].intact);
}

// A message of `bits` bits of type `type`, the rest zeros.
std::vector<bool> messageOf(int type, std::size_t bits) {
    std::vector<bool> message(bits, false);
    for (int i = 0; i < 6; ++i)
        message[static_cast<std::size_t>(i)] = (type >> (5 - i)) & 1;
    return message;
}

TEST(Framing, OnlyLengthsTheMessageTypeCanHaveArrive) {
    // Lengths from the message tables of the AIS standard, in whole bytes as they go on the air.
    struct Case {
        int type;
        std::size_t bits;
        bool arrives;
    };
    for (const Case& c : {Case{1, 168, true}, Case{1, 176, false}, Case{1, 160, false}, Case{3, 168, true},
                          Case{5, 424, true}, Case{5, 416, true} /* short static report of some transmitters */,
                          Case{5, 432, false}, Case{5, 168, false}, Case{18, 168, true}, Case{18, 312, false},
                          Case{19, 312, true}, Case{24, 160, true}, Case{24, 168, true}, Case{24, 424, false},
                          Case{27, 96, true}, Case{27, 168, false}, Case{10, 72, true}, Case{8, 56, true},
                          Case{8, 1008, true}, Case{8, 1016, false}, Case{0, 168, false}, Case{28, 168, false},
                          Case{63, 168, false}}) {
        Collector collector;
        HdlcDeframer deframer(1, collector);
        feed(deframer, airBits(messageOf(c.type, c.bits)), {0});
        EXPECT_EQ(!collector.frames.empty(), c.arrives) << "type " << c.type << ", " << c.bits << " bits";
        if (!collector.frames.empty()) {
            EXPECT_TRUE(collector.frames[0].intact);
        }
    }
}

} // namespace
