#include "sonavel/Hdlc.h"

namespace sonavel {

namespace {

// The check sequence byte by byte: the register's change for each value of its low byte.
struct CrcTable {
    std::uint16_t entries[256];
    constexpr CrcTable() : entries() {
        for (unsigned value = 0; value < 256; ++value) {
            unsigned crc = value;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
            entries[value] = static_cast<std::uint16_t>(crc);
        }
    }
};
constexpr CrcTable crcTable;

std::uint16_t crcRegister(const std::uint8_t* bytes, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ crcTable.entries[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

// The register after a frame and its own check sequence, when both arrived whole.
constexpr std::uint16_t goodResidue = 0xF0B8;

struct LengthRange {
    std::uint16_t fewestBits, mostBits;
};

// Message bits by type, 1 to 27. Fixed-length messages allow only their length; type 5 also the
// shorter frames of transmitters that leave out its last bytes; type 24 its parts A (160) and
// B (168); binary and text messages span their one to five slots.
constexpr LengthRange messageLengths[28] = {
    {0, 0},       // no type 0
    {168, 168},   // 1 position report
    {168, 168},   // 2
    {168, 168},   // 3
    {168, 168},   // 4 base station report
    {400, 424},   // 5 static and voyage data
    {88, 1008},   // 6 addressed binary
    {72, 168},    // 7 binary acknowledge
    {56, 1008},   // 8 binary broadcast
    {168, 168},   // 9 search and rescue aircraft
    {72, 72},     // 10 time enquiry
    {168, 168},   // 11 time response
    {72, 1008},   // 12 addressed safety
    {72, 168},    // 13 safety acknowledge
    {40, 1008},   // 14 safety broadcast
    {88, 160},    // 15 interrogation
    {96, 144},    // 16 assigned mode
    {80, 816},    // 17 differential corrections
    {168, 168},   // 18 class B position
    {312, 312},   // 19 class B extended position
    {72, 160},    // 20 data link management
    {272, 360},   // 21 aid to navigation
    {168, 168},   // 22 channel management
    {160, 160},   // 23 group assignment
    {160, 168},   // 24 static data
    {40, 168},    // 25 single slot binary
    {64, 1064},   // 26 multiple slot binary
    {96, 96},     // 27 long range position
};

} // namespace

std::uint16_t frameCheckSequence(const std::uint8_t* bytes, std::size_t size) {
    return static_cast<std::uint16_t>(~crcRegister(bytes, size));
}

bool plausibleLength(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return false;
    const unsigned type = bytes[0] >> 2;
    const std::size_t bits = size * 8;
    return type >= 1 && type <= 27 && bits >= messageLengths[type].fewestBits && bits <= messageLengths[type].mostBits;
}

HdlcDeframer::HdlcDeframer(unsigned streams, FrameSink& sink)
    : sink_(sink),
      streamMask_(streams >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << streams) - 1),
      history_(historySize, 0) {}

void HdlcDeframer::flagsSeen(std::uint64_t flags, std::uint64_t now) {
    // The flag took the bits now - 7 to now; the frame it closes ends just before.
    const std::uint64_t flagStart = now - 7;
    for (std::uint64_t pending = flags; pending; pending &= pending - 1) {
        const auto stream = static_cast<unsigned>(__builtin_ctzll(pending));
        const std::uint64_t bit = std::uint64_t{1} << stream;
        if ((open_ & bit) && flagStart >= start_[stream] + minimumFrameBits &&
            flagStart <= start_[stream] + maximumFrameBits)
            takeFrame(stream, start_[stream], flagStart);
        start_[stream] = now + 1;
    }
    open_ |= flags;
}

void HdlcDeframer::takeFrame(unsigned stream, std::uint64_t first, std::uint64_t end) {
    const std::uint64_t rawBits = end - first;
    std::size_t count = 0;
    unsigned ones = 0;
    for (std::uint64_t at = first; at < end; ++at) {
        const unsigned bit = static_cast<unsigned>(history_[at & historyMask] >> stream) & 1u;
        if (!bit && ones == 5) {
            ones = 0;
            continue; // a stuffed 0
        }
        ones = bit ? ones + 1 : 0;
        const std::size_t index = count >> 3;
        const unsigned shift = count & 7;
        bytes_[index] = static_cast<std::uint8_t>(shift == 0 ? bit : bytes_[index] | (bit << shift));
        if (++count == 8) {
            // The type tells the length: most frames that noise makes end here. The frame holds
            // the message, the check sequence and at most one stuffed bit for every five.
            const unsigned type = bytes_[0] >> 2u;
            if (type < 1 || type > 27 || rawBits < messageLengths[type].fewestBits + 16u ||
                rawBits > (messageLengths[type].mostBits + 16u) * 6u / 5u)
                return;
        }
    }
    // Whole bytes only: the message bytes and the two of the check sequence.
    if (count % 8 != 0 || count < 24)
        return;
    const std::size_t size = count / 8;
    if (!plausibleLength(bytes_.data(), size - 2))
        return;
    sink_.frameReceived(bytes_.data(), size, stream, static_cast<std::size_t>(rawBits), crcRegister(bytes_.data(), size) == goodResidue);
}
} // namespace sonavel
