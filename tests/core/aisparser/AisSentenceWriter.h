#pragma once
// Test helper: builds AIS messages bit by bit and wraps them into VDM sentences with correct
// checksums, so that tests state their messages by field rather than by armoured text.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace aistest {

// A message as a string of '0' and '1', most significant bit first.
class MessageBits {
public:
    // Widths above 64 lead with zeros.
    MessageBits& put(std::uint64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            bits_ += (i < 64 && (value >> i & 1)) ? '1' : '0';
        return *this;
    }
    MessageBits& putSigned(std::int64_t value, int width)
    {
        return put(static_cast<std::uint64_t>(value) & ((std::uint64_t{1} << width) - 1), width);
    }
    // Text in the six-bit alphabet: "@" is 0, "A"-"_" are 1-31, " "-"?" are 32-63; padded with "@".
    MessageBits& putText(const std::string& text, int characters)
    {
        for (int i = 0; i < characters; ++i) {
            const int c = i < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[i]) : '@';
            put(static_cast<std::uint64_t>(c >= 64 ? c - 64 : c), 6);
        }
        return *this;
    }
    MessageBits& putRandom(std::mt19937& random, int width)
    {
        for (int i = 0; i < width; ++i)
            bits_ += (random() & 1) ? '1' : '0';
        return *this;
    }
    // Sets bits at `start`, keeping the length (for forcing one field of a random message).
    MessageBits& set(int start, std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            bits_[static_cast<std::size_t>(start + i)] = (value >> (width - 1 - i) & 1) ? '1' : '0';
        return *this;
    }
    const std::string& bits() const { return bits_; }
    int size() const { return static_cast<int>(bits_.size()); }

private:
    std::string bits_;
};

// The fields every message starts with: type, repeat indicator and MMSI.
inline MessageBits header(int type, std::uint32_t mmsi, int repeat = 0)
{
    MessageBits m;
    m.put(static_cast<std::uint64_t>(type), 6).put(static_cast<std::uint64_t>(repeat), 2).put(mmsi, 30);
    return m;
}

inline char armour(int value) { return static_cast<char>(value < 40 ? value + 48 : value + 56); }

// "!" + body + "*" + the checksum of body.
inline std::string withChecksum(const std::string& body, char start = '!')
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[4];
    std::snprintf(tail, sizeof tail, "*%02X", sum & 0xFF);
    return start + body + tail;
}

struct Armoured {
    std::string characters;
    int fillBits = 0;
};

inline Armoured armourBits(const std::string& bits)
{
    Armoured result;
    result.fillBits = static_cast<int>((6 - bits.size() % 6) % 6);
    const std::string padded = bits + std::string(static_cast<std::size_t>(result.fillBits), '0');
    for (std::size_t i = 0; i < padded.size(); i += 6)
        result.characters += armour(std::stoi(padded.substr(i, 6), nullptr, 2));
    return result;
}

// Fragment bodies carry "AIVDM,count,number,sequence,channel,payload,fill"; an empty `sequence`
// or `channel` leaves the field empty. `charactersPerFragment` splits the armoured text; the last
// fragment takes what remains and carries the fill bits.
inline std::vector<std::string> toSentences(const std::string& bits,
                                            const std::vector<int>& charactersPerFragment,
                                            const std::string& sequence = "",
                                            const std::string& channel = "A",
                                            const std::string& talker = "AIVDM")
{
    const Armoured armoured = armourBits(bits);
    const int count = static_cast<int>(charactersPerFragment.size()) + 1;
    std::vector<std::string> sentences;
    std::size_t offset = 0;
    for (int number = 1; number <= count; ++number) {
        const bool last = number == count;
        const std::size_t take = last ? armoured.characters.size() - offset
                                      : static_cast<std::size_t>(charactersPerFragment[static_cast<std::size_t>(number - 1)]);
        const std::string payload = armoured.characters.substr(offset, take);
        offset += take;
        sentences.push_back(withChecksum(talker + "," + std::to_string(count) + "," +
                                         std::to_string(number) + "," + sequence + "," + channel + "," +
                                         payload + "," + std::to_string(last ? armoured.fillBits : 0)));
    }
    return sentences;
}

inline std::string toSentence(const std::string& bits, const std::string& channel = "A")
{
    return toSentences(bits, {}, "", channel).front();
}

// Even split into `fragments` parts.
inline std::vector<std::string> toEvenSentences(const std::string& bits, int fragments,
                                                const std::string& sequence, const std::string& channel)
{
    const int characters = (static_cast<int>(bits.size()) + 5) / 6;
    const int each = (characters + fragments - 1) / fragments;
    return toSentences(bits, std::vector<int>(static_cast<std::size_t>(fragments - 1), each), sequence, channel);
}

} // namespace aistest
