#pragma once
// Turns the payload of a received AIS frame into !AIVDM sentences: the bits of each frame byte are
// reversed (the link sends each byte least significant bit first, the message is written most
// significant bit first), the message is cut into six-bit characters, 60 to a sentence, and each
// sentence carries its checksum. Used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace sonavel {

// The message bits of a frame's payload bytes, as bytes in message order.
std::vector<std::uint8_t> messageBytesOfFrame(const std::vector<std::uint8_t>& frame);

// The AIS message type: the first six bits.
int messageType(const std::vector<std::uint8_t>& messageBytes);

class SentenceBuilder {
public:
    static constexpr std::size_t charactersPerSentence = 60;

    // The sentences of one message on radio channel `channel` ('A' or 'B'), each ending in CR LF.
    // A message of several sentences takes the next sequential id, 0 to 9.
    std::vector<std::string> build(const std::vector<std::uint8_t>& messageBytes, char channel);

private:
    int nextSequenceId_ = 0;
};

} // namespace sonavel
