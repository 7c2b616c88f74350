// The strict decoder that checks the compressor, checked itself against zlib: the two agree on
// valid streams and on hand-made invalid ones that both refuse; the one stream zlib takes though
// the format forbids it (length 258 by code 284) is refused by the strict decoder alone.

#include "Samples.h"
#include "StrictInflater.h"

#include <gtest/gtest.h>

namespace {

using samples::Bytes;
using strict_inflate::BitWriter;

// Fixed Huffman codes of RFC 1951, 3.2.6: 0-143 are 00110000 + n in 8 bits, 144-255 are
// 110010000 + (n - 144) in 9, 256-279 are 0000000 + (n - 256) in 7, 280-287 are 11000000 +
// (n - 280) in 8.
void fixedSymbol(BitWriter& out, unsigned symbol) {
    if (symbol < 144)
        out.code(0x30 + symbol, 8);
    else if (symbol < 256)
        out.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        out.code(symbol - 256, 7);
    else
        out.code(0xC0 + symbol - 280, 8);
}

// A final fixed block: `body` writes the symbols, the end code follows.
template <class Body>
Bytes fixedBlock(Body body) {
    BitWriter out;
    out.bits(1, 1); // final
    out.bits(1, 2); // fixed codes
    body(out);
    fixedSymbol(out, 256);
    return out.bytes();
}

// A final dynamic block holding "a" (and "b" when `complete`) and the end code. Code length
// code: symbols 0, 1, 2 and 18 with two bits each (complete); canonical codes 00, 01, 10, 11.
// Literal/length lengths: 97 zeros, 'a' 1, then 'b' 2 and 256 2 ('a' 0, 'b' 10, end 11: a
// complete code), or 158 zeros and 256 2 ('a' 0, end 10: half and a quarter, incomplete).
// One distance code of length 1.
Bytes dynamicBlock(bool complete) {
    BitWriter out;
    out.bits(1, 1);
    out.bits(2, 2);
    out.bits(0, 5);  // 257 literal/length codes
    out.bits(0, 5);  // 1 distance code
    out.bits(14, 4); // 18 code length code lengths
    // In the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18, 0, 2 and 1 get two bits.
    for (const unsigned length : {0u, 0u, 2u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 0u, 2u})
        out.bits(length, 3);
    const auto zeros = [&](unsigned count) { // 11 to 138 zeros by symbol 18
        out.code(3, 2);
        out.bits(count - 11, 7);
    };
    zeros(97);       // 0-96
    out.code(1, 2);  // 'a' (97): length 1
    if (complete) {
        out.code(2, 2); // 'b' (98): length 2
        zeros(138);     // 99-236
        zeros(19);      // 237-255
    } else {
        zeros(138);     // 98-235
        zeros(20);      // 236-255
    }
    out.code(2, 2);  // 256: length 2
    out.code(1, 2);  // distance code 0: length 1
    // Data: "ab" and the end (complete) or "a" and the end.
    out.code(0, 1);
    if (complete) {
        out.code(2, 2);
        out.code(3, 2);
    } else {
        out.code(2, 2);
    }
    return out.bytes();
}

Bytes zlibInflate(const Bytes& stream, bool& complete) { return samples::inflateRaw(stream, complete); }

TEST(StrictInflater, AgreesWithZlibOnValidStreams) {
    struct Case {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    Bytes stored = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'x', 'y', 'z'}; // final stored block of 3 bytes
    const Case cases[] = {
        {"stored", stored, {'x', 'y', 'z'}},
        // "a", then length 258 by code 285 at distance 1 (distance code 0): 259 times "a".
        {"longest match",
         fixedBlock([](BitWriter& out) {
             fixedSymbol(out, 'a');
             fixedSymbol(out, 285);
             out.code(0, 5);
         }),
         Bytes(259, 'a')},
        // Length 257: code 284 with extra bits 30 (227 + 30), distance 1.
        {"longest length of code 284",
         fixedBlock([](BitWriter& out) {
             fixedSymbol(out, 'a');
             fixedSymbol(out, 284);
             out.bits(30, 5);
             out.code(0, 5);
         }),
         Bytes(258, 'a')},
        {"dynamic", dynamicBlock(true), {'a', 'b'}},
    };
    for (const Case& c : cases) {
        bool complete = false;
        EXPECT_EQ(zlibInflate(c.stream, complete), c.expected) << c.name;
        EXPECT_TRUE(complete) << c.name;
        const strict_inflate::Result strict = strict_inflate::inflate(c.stream);
        EXPECT_TRUE(strict.ok) << c.name << ": " << strict.error;
        EXPECT_EQ(strict.output, c.expected) << c.name;
    }
}

TEST(StrictInflater, RefusesWhatZlibRefuses) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"reserved block type", {0x07}},
        {"stored length without its complement", {0x01, 0x01, 0x00, 0x00, 0x00, 'x'}},
        {"distance beyond the output", fixedBlock([](BitWriter& out) {
             fixedSymbol(out, 257);
             out.code(0, 5);
         })},
        {"literal/length code 286", fixedBlock([](BitWriter& out) { fixedSymbol(out, 286); })},
        {"distance code 30", fixedBlock([](BitWriter& out) {
             fixedSymbol(out, 'a');
             fixedSymbol(out, 257);
             out.code(30, 5);
         })},
        {"287 literal/length codes", [] {
             BitWriter out;
             out.bits(1, 1);
             out.bits(2, 2);
             out.bits(30, 5);
             out.bits(0, 5);
             out.bits(0, 4);
             out.bits(0, 32);
             return out.bytes();
         }()},
        {"incomplete literal/length code", dynamicBlock(false)},
        {"stream ends inside a block", [] {
             Bytes cut = fixedBlock([](BitWriter& out) { fixedSymbol(out, 'a'); });
             cut.pop_back();
             return cut;
         }()},
    };
    for (const Case& c : cases) {
        bool complete = true;
        zlibInflate(c.stream, complete);
        EXPECT_FALSE(complete) << c.name << ": zlib took it";
        const strict_inflate::Result strict = strict_inflate::inflate(c.stream);
        EXPECT_FALSE(strict.ok) << c.name;
    }
}

TEST(StrictInflater, RefusesLength258ByCode284ThatZlibTakes) {
    // 227 + 31 = 258, beyond the range 227-257 that the format gives code 284.
    const Bytes stream = fixedBlock([](BitWriter& out) {
        fixedSymbol(out, 'a');
        fixedSymbol(out, 284);
        out.bits(31, 5);
        out.code(0, 5);
    });
    bool complete = false;
    EXPECT_EQ(zlibInflate(stream, complete), Bytes(259, 'a'));
    EXPECT_TRUE(complete);
    const strict_inflate::Result strict = strict_inflate::inflate(stream);
    EXPECT_FALSE(strict.ok);
    EXPECT_EQ(strict.error, "length 258 given by code 284");
}

} // namespace
