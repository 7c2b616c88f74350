#pragma once
// NMEA sentences for the benches' feeds.

#include <cstdint>
#include <cstdio>
#include <string>

namespace benchsupport {

// Armoured six-bit text.
inline char armour(unsigned value) { return static_cast<char>(value < 40 ? value + 48 : value + 56); }

// "!" + body + "*" + its NMEA checksum.
inline std::string withChecksum(const std::string& body) {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[4];
    std::snprintf(tail, sizeof tail, "*%02X", sum & 0xFF);
    return "!" + body + tail;
}

// A type 1 position report of vessel `vessel` (0-based, MMSI 200000000 + vessel), its position
// moved by `step` so that no two reports are alike, with its course and speed; without a line end.
inline std::string positionReport(std::uint32_t vessel, std::uint32_t step) {
    std::string bits;
    const auto put = [&bits](std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            bits += static_cast<char>('0' + (value >> i & 1));
    };
    put(1, 6);
    put(0, 2);
    put(200000000 + vessel, 30);
    put(0, 4);
    put(0x80, 8);
    put(40 + vessel % 200, 10);
    put(0, 1);
    put((vessel * 7919u + step) % 216000000u, 28);
    put((vessel * 104729u + step) % 108000000u, 27);
    put(vessel % 3600, 12);
    put(vessel % 360, 9);
    put(step % 60, 6);
    put(0, 25);
    std::string payload;
    for (std::size_t c = 0; c + 6 <= bits.size(); c += 6)
        payload += armour(static_cast<unsigned>(std::stoul(bits.substr(c, 6), nullptr, 2)));
    return withChecksum("AIVDM,1,1,,A," + payload + ",0");
}

} // namespace benchsupport
