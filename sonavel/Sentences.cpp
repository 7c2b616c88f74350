/*
 * Packs a message's bits into six-bit characters, splits the text into numbered sentences and
 * closes each with a checksum; only the sequential id outlives a call, and single sentences leave
 * it unchanged.
 */
#include "sonavel/Sentences.h"

#include <cstdio>

namespace sonavel {

namespace {

// 0 to 39 give '0' to 'W', 40 to 63 give '`' to 'w'; the eight characters between are skipped.
char armour(unsigned value) {
    return static_cast<char>(value < 40 ? value + 48 : value + 56);
}

std::string withChecksum(const std::string& body) {
    unsigned sum = 0;
    // The sum leaves out the leading '!'.
    for (std::size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return body + tail;
}

} // namespace

std::vector<std::string> SentenceBuilder::build(const std::uint8_t* messageBytes, std::size_t size, char channel) {
    const std::size_t bitCount = size * 8;
    std::string payload;
    for (std::size_t start = 0; start < bitCount; start += 6) {
        unsigned value = 0;
        for (std::size_t i = start; i < start + 6; ++i) {
            value <<= 1;
            // Bits past the end count as 0, padding the last character.
            if (i < bitCount && (messageBytes[i / 8] & (0x80u >> (i % 8))))
                value |= 1;
        }
        payload += armour(value);
    }
    // 168 bits need no fill; 160 leave 4 in the last character, so 2.
    const int fillBits = static_cast<int>((6 - bitCount % 6) % 6);

    // Rounds up: 71 characters take two sentences, an empty message none.
    const std::size_t count = (payload.size() + charactersPerSentence - 1) / charactersPerSentence;
    std::string sequenceId;
    if (count > 1) {
        sequenceId = std::to_string(nextSequenceId_);
        nextSequenceId_ = (nextSequenceId_ + 1) % 10;
    }
    std::vector<std::string> sentences;
    for (std::size_t part = 0; part < count; ++part) {
        const bool last = part + 1 == count;
        std::string body = "!AIVDM," + std::to_string(count) + "," + std::to_string(part + 1) + "," + sequenceId +
                           "," + channel + "," + payload.substr(part * charactersPerSentence, charactersPerSentence) +
                           "," + std::to_string(last ? fillBits : 0);
        sentences.push_back(withChecksum(body));
    }
    return sentences;
}

} // namespace sonavel
