#pragma once
// Turns the message bytes of a received AIS frame into !AIVDM sentences: the message, first bit
// first (the most significant bit of each byte), is cut into six-bit characters, 60 to a
// sentence, and each sentence carries its checksum. Used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace sonavel {

class SentenceBuilder {
public:
    static constexpr std::size_t charactersPerSentence = 60;

    // The sentences of one message on radio channel `channel` ('A' or 'B'), each ending in CR LF.
    // A message of several sentences takes the next sequential id, 0 to 9.
    std::vector<std::string> build(const std::uint8_t* messageBytes, std::size_t size, char channel);

private:
    int nextSequenceId_ = 0;
};

} // namespace sonavel
