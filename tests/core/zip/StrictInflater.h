#pragma once
// A DEFLATE decoder (RFC 1951) for the tests that refuses everything the format forbids, where
// zlib is lenient: zlib decodes length code 284 with extra bits 31 as a length of 258, which the
// format gives to code 285 alone (284 covers 227 to 257). Written from the RFC's text, table by
// table, and checked against zlib on valid streams and on hand-made invalid ones. It also counts
// the match lengths it decodes, so that a test can show which matches a stream really holds.
//
// Not fast: it serves test inputs of a few hundred kilobytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace strict_inflate {

using Bytes = std::vector<std::uint8_t>;

struct Result {
    bool ok = false;
    std::string error;                         // why the stream was refused
    Bytes output;
    std::map<unsigned, unsigned> matchLengths; // length -> how many matches of it
};

namespace detail {

// RFC 1951, 3.2.5: length codes 257 to 285 (base length, extra bits).
constexpr std::array<unsigned, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<unsigned, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance codes 0 to 29 (base distance, extra bits).
constexpr std::array<unsigned, 30> distanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                   33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                   1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr std::array<unsigned, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// 3.2.7: the order in which the code length code lengths are sent.
constexpr std::array<unsigned, 19> codeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Failure {
    std::string text;
};

// Bits from the least significant end of each byte (3.1.1).
class BitReader {
public:
    explicit BitReader(const Bytes& input) : input_(input) {}
    unsigned bits(unsigned count) {
        unsigned value = 0;
        for (unsigned i = 0; i < count; ++i)
            value |= bit() << i;
        return value;
    }
    unsigned bit() {
        if (position_ >= input_.size())
            throw Failure{"stream ends early"};
        const unsigned value = (input_[position_] >> bitInByte_) & 1u;
        if (++bitInByte_ == 8) {
            bitInByte_ = 0;
            ++position_;
        }
        return value;
    }
    void toByteBoundary() {
        if (bitInByte_ != 0) {
            bitInByte_ = 0;
            ++position_;
        }
    }
    std::uint8_t byte() {
        if (position_ >= input_.size())
            throw Failure{"stream ends early"};
        return input_[position_++];
    }
    // Bytes not reached (the last partly used byte counts as reached).
    std::size_t bytesLeft() const { return input_.size() - position_ - (bitInByte_ != 0 ? 1 : 0); }

private:
    const Bytes& input_;
    std::size_t position_ = 0;
    unsigned bitInByte_ = 0;
};

// A canonical Huffman code (3.2.2) from code lengths; symbols are looked up by (length, code).
class Code {
public:
    // `allowSingle`: a code of one symbol of length 1 is allowed (and, for distances, none at
    // all); every other code must be complete and none over-subscribed.
    Code(const std::vector<unsigned>& lengths, bool allowSingle, const char* name) {
        std::array<unsigned, 16> lengthCount{};
        unsigned used = 0;
        for (const unsigned length : lengths) {
            if (length > 15)
                throw Failure{std::string(name) + ": length above 15"};
            if (length > 0) {
                ++lengthCount[length];
                ++used;
            }
        }
        // Kraft sum in units of 2^-15: complete when it is exactly 2^15.
        std::uint32_t kraft = 0;
        for (unsigned length = 1; length <= 15; ++length)
            kraft += lengthCount[length] << (15 - length);
        if (kraft > (1u << 15))
            throw Failure{std::string(name) + ": over-subscribed"};
        const bool single = used == 1 && lengthCount[1] == 1;
        if (kraft < (1u << 15) && !(allowSingle && (single || used == 0)))
            throw Failure{std::string(name) + ": incomplete"};
        // 3.2.2 steps 2 and 3.
        std::array<unsigned, 16> nextCode{};
        unsigned code = 0;
        for (unsigned length = 1; length <= 15; ++length) {
            code = (code + lengthCount[length - 1]) << 1;
            nextCode[length] = code;
        }
        lengthCount[0] = 0;
        for (unsigned length = 1; length <= 15; ++length)
            table_[length].assign(std::size_t{1} << length, -1);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] != 0)
                table_[lengths[symbol]][nextCode[lengths[symbol]]++] = static_cast<int>(symbol);
        }
    }
    // Huffman codes are packed starting with their most significant bit (3.1.1).
    unsigned decode(BitReader& reader) const {
        unsigned code = 0;
        for (unsigned length = 1; length <= 15; ++length) {
            code = (code << 1) | reader.bit();
            const int symbol = table_[length][code];
            if (symbol >= 0)
                return static_cast<unsigned>(symbol);
        }
        throw Failure{"no symbol for the code read"};
    }

private:
    std::array<std::vector<int>, 16> table_;
};

inline void copyMatch(Result& result, unsigned length, unsigned distance) {
    if (distance > result.output.size())
        throw Failure{"distance beyond the output"};
    if (distance > 32768)
        throw Failure{"distance beyond the window"};
    ++result.matchLengths[length];
    for (unsigned i = 0; i < length; ++i)
        result.output.push_back(result.output[result.output.size() - distance]);
}

inline void decodeBlock(BitReader& reader, Result& result, const Code& literals, const Code& distances) {
    for (;;) {
        const unsigned symbol = literals.decode(reader);
        if (symbol < 256) {
            result.output.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == 256)
            return;
        if (symbol > 285)
            throw Failure{"literal/length code " + std::to_string(symbol)};
        const unsigned index = symbol - 257;
        const unsigned length = lengthBase[index] + reader.bits(lengthExtra[index]);
        if (symbol == 284 && length > 257)
            throw Failure{"length 258 given by code 284"};
        const unsigned distanceCode = distances.decode(reader);
        if (distanceCode > 29)
            throw Failure{"distance code " + std::to_string(distanceCode)};
        copyMatch(result, length, distanceBase[distanceCode] + reader.bits(distanceExtra[distanceCode]));
    }
}

inline void dynamicBlock(BitReader& reader, Result& result) {
    const unsigned literalCount = reader.bits(5) + 257;
    const unsigned distanceCount = reader.bits(5) + 1;
    const unsigned codeLengthCount = reader.bits(4) + 4;
    if (literalCount > 286)
        throw Failure{"more than 286 literal/length codes"};
    if (distanceCount > 30)
        throw Failure{"more than 30 distance codes"};
    std::vector<unsigned> codeLengthLengths(19, 0);
    for (unsigned i = 0; i < codeLengthCount; ++i)
        codeLengthLengths[codeLengthOrder[i]] = reader.bits(3);
    const Code codeLengths(codeLengthLengths, false, "code length code");

    std::vector<unsigned> lengths;
    while (lengths.size() < literalCount + distanceCount) {
        const unsigned symbol = codeLengths.decode(reader);
        if (symbol < 16) {
            lengths.push_back(symbol);
            continue;
        }
        unsigned repeat = 0;
        unsigned value = 0;
        if (symbol == 16) {
            if (lengths.empty())
                throw Failure{"repeat without a previous length"};
            value = lengths.back();
            repeat = 3 + reader.bits(2);
        } else if (symbol == 17) {
            repeat = 3 + reader.bits(3);
        } else {
            repeat = 11 + reader.bits(7);
        }
        if (lengths.size() + repeat > literalCount + distanceCount)
            throw Failure{"repeat past the code lengths"};
        lengths.insert(lengths.end(), repeat, value);
    }
    const std::vector<unsigned> literalLengths(lengths.begin(), lengths.begin() + literalCount);
    if (literalLengths[256] == 0)
        throw Failure{"no code for the end of the block"};
    const Code literals(literalLengths, true, "literal/length code");
    const Code distances(std::vector<unsigned>(lengths.begin() + literalCount, lengths.end()), true, "distance code");
    decodeBlock(reader, result, literals, distances);
}

inline void fixedBlock(BitReader& reader, Result& result) {
    // 3.2.6: 0-143 eight bits, 144-255 nine, 256-279 seven, 280-287 eight; distances five.
    std::vector<unsigned> literalLengths(288);
    for (unsigned symbol = 0; symbol < 288; ++symbol)
        literalLengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    static const Code literals(literalLengths, false, "fixed literal/length code");
    static const Code distances(std::vector<unsigned>(32, 5), false, "fixed distance code");
    decodeBlock(reader, result, literals, distances);
}

inline void storedBlock(BitReader& reader, Result& result) {
    reader.toByteBoundary();
    const unsigned length = reader.byte() | (reader.byte() << 8);
    const unsigned complement = reader.byte() | (reader.byte() << 8);
    if ((length ^ 0xFFFFu) != complement)
        throw Failure{"stored length and its complement differ"};
    for (unsigned i = 0; i < length; ++i)
        result.output.push_back(reader.byte());
}

} // namespace detail

// Decodes a raw DEFLATE stream that must end with its final block in its last byte.
inline Result inflate(const Bytes& compressed) {
    Result result;
    detail::BitReader reader(compressed);
    try {
        for (bool last = false; !last;) {
            last = reader.bit() != 0;
            switch (reader.bits(2)) {
            case 0: detail::storedBlock(reader, result); break;
            case 1: detail::fixedBlock(reader, result); break;
            case 2: detail::dynamicBlock(reader, result); break;
            default: throw detail::Failure{"reserved block type"};
            }
        }
        if (reader.bytesLeft() != 0)
            throw detail::Failure{"bytes after the final block"};
        result.ok = true;
    } catch (const detail::Failure& failure) {
        result.error = failure.text;
    }
    return result;
}

// Writes hand-made streams: header fields from the least significant bit, Huffman codes from
// the most significant one (3.1.1).
class BitWriter {
public:
    void bits(unsigned value, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            bit((value >> i) & 1u);
    }
    void code(unsigned value, unsigned length) {
        for (unsigned i = length; i-- > 0;)
            bit((value >> i) & 1u);
    }
    Bytes bytes() const { return bytes_; }

private:
    void bit(unsigned value) {
        if (used_ == 0)
            bytes_.push_back(0);
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (value << used_));
        used_ = (used_ + 1) % 8;
    }
    Bytes bytes_;
    unsigned used_ = 0;
};

} // namespace strict_inflate
