#pragma once
// NMEA sentences for the benches' feeds.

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

} // namespace benchsupport
