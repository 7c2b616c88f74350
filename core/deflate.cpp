#include "core/deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace {

constexpr std::array<std::uint8_t, TState::kLengthCodes> kExtraLengthBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, TState::kDistanceCodes> kExtraDistanceBits = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, TState::kBitLengthCodes> kExtraBitLengthBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which a dynamic block lists the bit-length code lengths.
constexpr std::array<std::uint8_t, TState::kBitLengthCodes> kBitLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bit-length symbols that repeat: the previous length 3 to 6 times, 3 to 10 zeros, 11 to 138 zeros.
constexpr std::uint8_t kRepeatPrevious = 16;
constexpr std::uint8_t kRepeatZeros3To10 = 17;
constexpr std::uint8_t kRepeatZeros11To138 = 18;

constexpr unsigned kStoredBlock = 0;
constexpr unsigned kFixedBlock = 1;
constexpr unsigned kDynamicBlock = 2;

std::uint16_t reverseBits(unsigned code, unsigned length) {
    unsigned result = 0;
    for (unsigned i = 0; i < length; ++i) {
        result = (result << 1) | (code & 1);
        code >>= 1;
    }
    return static_cast<std::uint16_t>(result);
}

std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Number of equal leading bytes of `a` and `b`, at most `limit`. Reads whole words and may look
// up to 7 bytes past `limit`; the window keeps spare bytes for that.
unsigned commonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned limit) {
    unsigned n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (n < limit) {
            const std::uint64_t difference = load64(a + n) ^ load64(b + n);
            if (difference != 0) {
                n += static_cast<unsigned>(std::countr_zero(difference)) >> 3;
                return std::min(n, limit);
            }
            n += 8;
        }
        return limit;
    } else {
        while (n < limit && a[n] == b[n]) ++n;
        return n;
    }
}

} // namespace

// Level 8 is the one the system uses; 1 to 3 run the quick compressor, 4 to 8 the lazy one.
const TState::TLevelConfig TState::kLevelConfig[9] = {
    // good lazy nice chain
    {0, 0, 0, 0},        // unused
    {4, 4, 8, 4},        // 1
    {4, 5, 16, 8},       // 2
    {4, 6, 32, 32},      // 3
    {4, 4, 16, 16},      // 4
    {8, 16, 32, 32},     // 5
    {8, 16, 128, 128},   // 6
    {8, 32, 128, 256},   // 7
    {32, 128, 258, 1024} // 8
};

TState::TState() = default;

void TState::prepare(TDeflateRead read, TDeflateWrite write, void* context, int packLevel,
                     std::uint8_t* outputBuffer, unsigned outputSize, std::uint16_t* entryFlags) {
    read_ = read;
    write_ = write;
    context_ = context;
    failure_ = nullptr;
    packLevel_ = packLevel;
    output_ = outputBuffer;
    outputSize_ = outputSize;
    outputFill_ = 0;
    outputTotal_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
    outputRefused_ = false;
    entryFlags_ = entryFlags;
    if (packLevel < 1 || packLevel > 8) {
        fail("bad pack level");
        return;
    }
    // The bit output keeps room for a few whole words at the end of the buffer.
    if (outputBuffer == nullptr || outputSize < 64) {
        fail("output buffer too small for in-memory compression");
        return;
    }
    ctInit();
    initBlock();
    startMatcher();
}

std::uint32_t TState::compress(bool last) {
    if (failure_) return 0;
    if (packLevel_ <= 3)
        quickCompress(last);
    else
        lazyCompress(last);
    if (!last) sendStoredBlock(nullptr, 0, false);
    return outputTotal_;
}

// ---------------------------------------------------------------------------------------------
// Code tables

void TState::ctInit() {
    if (tablesBuilt_) return;

    unsigned length = 0;
    for (unsigned code = 0; code < kLengthCodes - 1; ++code) {
        baseLength_[code] = static_cast<std::uint16_t>(length);
        for (unsigned n = 0; n < (1u << kExtraLengthBits[code]); ++n)
            lengthCode_[length++] = static_cast<std::uint8_t>(code);
    }
    if (length != 256) fail("ct_init: length != 256");
    // Length 258 has a code of its own (285) although 284 with all extra bits set could reach it.
    baseLength_[kLengthCodes - 1] = 255;
    lengthCode_[255] = kLengthCodes - 1;

    unsigned distance = 0;
    for (unsigned code = 0; code < 16; ++code) {
        baseDistance_[code] = static_cast<std::uint16_t>(distance);
        for (unsigned n = 0; n < (1u << kExtraDistanceBits[code]); ++n)
            distanceCode_[distance++] = static_cast<std::uint8_t>(code);
    }
    if (distance != 256) fail("ct_init: dist != 256");
    // From distance 257 on, codes are looked up by (distance - 1) / 128.
    distance >>= 7;
    for (unsigned code = 16; code < kDistanceCodes; ++code) {
        baseDistance_[code] = static_cast<std::uint16_t>(distance << 7);
        for (unsigned n = 0; n < (1u << (kExtraDistanceBits[code] - 7)); ++n)
            distanceCode_[256 + distance++] = static_cast<std::uint8_t>(code);
    }
    if (256 + distance != 512) fail("ct_init: 256+dist != 512");

    std::array<unsigned, kMaxBits + 1> lengthCount{};
    auto setFixed = [&](unsigned first, unsigned last, std::uint8_t bits) {
        for (unsigned n = first; n <= last; ++n) fixedLiterals_.length[n] = bits;
        lengthCount[bits] += last - first + 1;
    };
    setFixed(0, 143, 8);
    setFixed(144, 255, 9);
    setFixed(256, 279, 7);
    setFixed(280, 287, 8);
    generateCodes(fixedLiterals_.length, fixedLiterals_.code, kFixedLiteralLengthCodes - 1,
                  lengthCount);
    for (unsigned n = 0; n < kDistanceCodes; ++n) {
        fixedDistances_.length[n] = 5;
        fixedDistances_.code[n] = reverseBits(n, 5);
    }
    tablesBuilt_ = true;
}

void TState::initBlock() {
    literals_.freq.fill(0);
    distances_.freq.fill(0);
    bitLengths_.freq.fill(0);
    literals_.freq[kEndBlock] = 1;
    tallies_ = 0;
    distanceTallies_ = 0;
    optimalBits_ = 0;
    staticBits_ = 0;
}

// Assigns canonical codes (bit-reversed, as they leave least significant bit first) to the
// lengths; a complete code fills the 15-bit code space exactly.
void TState::generateCodes(std::span<const std::uint8_t> length, std::span<std::uint16_t> code,
                           int maxCode, const std::array<unsigned, kMaxBits + 1>& lengthCount) {
    std::array<unsigned, kMaxBits + 1> nextCode{};
    unsigned value = 0;
    for (unsigned bits = 1; bits <= kMaxBits; ++bits) {
        value = (value + lengthCount[bits - 1]) << 1;
        nextCode[bits] = value;
    }
    if (value + lengthCount[kMaxBits] - 1 != (1u << kMaxBits) - 1) fail("inconsistent bit counts");
    for (int n = 0; n <= maxCode; ++n) {
        const unsigned bits = length[n];
        if (bits != 0) code[n] = reverseBits(nextCode[bits]++, bits);
    }
}

// Builds a Huffman code for the frequencies, no code longer than `maxLength`; returns the largest
// symbol with a code. At least two symbols get codes (a lone or missing symbol is paired with a
// dummy that is never sent), since a decoder needs a complete code.
int TState::buildTree(std::span<std::uint32_t> freq, std::span<std::uint8_t> length,
                      std::span<std::uint16_t> code, unsigned maxLength) {
    const int elements = static_cast<int>(freq.size());
    // Heap order: smaller frequency first, then the shallower subtree, for flatter trees.
    auto smaller = [this](int n, int m) {
        return nodeFreq_[n] < nodeFreq_[m] ||
               (nodeFreq_[n] == nodeFreq_[m] && nodeDepth_[n] <= nodeDepth_[m]);
    };
    auto siftDown = [&](int k) {
        const int value = heap_[k];
        int child = k << 1;
        while (child <= heapLength_) {
            if (child < heapLength_ && smaller(heap_[child + 1], heap_[child])) ++child;
            if (smaller(value, heap_[child])) break;
            heap_[k] = heap_[child];
            k = child;
            child <<= 1;
        }
        heap_[k] = value;
    };

    heapLength_ = 0;
    heapMax_ = kHeapSize;
    int maxCode = -1;
    for (int n = 0; n < elements; ++n) {
        nodeFreq_[n] = freq[n];
        nodeDepth_[n] = 0;
        if (freq[n] != 0)
            heap_[++heapLength_] = maxCode = n;
        else
            length[n] = 0;
    }
    while (heapLength_ < 2) {
        const int node = maxCode < 2 ? ++maxCode : 0;
        heap_[++heapLength_] = node;
        nodeFreq_[node] = 1;
        nodeDepth_[node] = 0;
    }
    for (int n = heapLength_ / 2; n >= 1; --n) siftDown(n);

    // Join the two least frequent nodes until one remains. heap_[heapMax_..] collects the nodes
    // in the order they left the heap, so it ends sorted by frequency, the root first.
    int node = elements;
    do {
        const int a = heap_[1];
        heap_[1] = heap_[heapLength_--];
        siftDown(1);
        const int b = heap_[1];
        heap_[--heapMax_] = a;
        heap_[--heapMax_] = b;
        nodeFreq_[node] = nodeFreq_[a] + nodeFreq_[b];
        nodeDepth_[node] = static_cast<std::uint8_t>(std::max(nodeDepth_[a], nodeDepth_[b]) + 1);
        nodeParent_[a] = nodeParent_[b] = static_cast<std::uint16_t>(node);
        heap_[1] = node++;
        siftDown(1);
    } while (heapLength_ >= 2);
    heap_[--heapMax_] = heap_[1];

    // Depths from the root down (parents come before their children in heap_[heapMax_..]),
    // clamped to maxLength; every clamped node counts as overflow.
    std::array<unsigned, kMaxBits + 1> lengthCount{};
    unsigned overflow = 0;
    nodeLength_[heap_[heapMax_]] = 0;
    for (int h = heapMax_ + 1; h < static_cast<int>(kHeapSize); ++h) {
        const int n = heap_[h];
        unsigned bits = nodeLength_[nodeParent_[n]] + 1u;
        if (bits > maxLength) {
            bits = maxLength;
            ++overflow;
        }
        nodeLength_[n] = static_cast<std::uint8_t>(bits);
        if (n > maxCode) continue; // an inner node
        length[n] = static_cast<std::uint8_t>(bits);
        ++lengthCount[bits];
    }
    if (overflow != 0) {
        // Repair the over-full code: each step moves a leaf one level down to pair it with a
        // leaf taken from the deepest level, until the code space is filled exactly.
        do {
            unsigned bits = maxLength - 1;
            while (lengthCount[bits] == 0) --bits;
            --lengthCount[bits];
            lengthCount[bits + 1] += 2;
            --lengthCount[maxLength];
            overflow = overflow >= 2 ? overflow - 2 : 0;
        } while (overflow > 0);
        // Hand the lengths out again, the longest to the least frequent leaves.
        int h = kHeapSize;
        for (unsigned bits = maxLength; bits != 0; --bits) {
            for (unsigned n = lengthCount[bits]; n != 0;) {
                const int m = heap_[--h];
                if (m > maxCode) continue;
                length[m] = static_cast<std::uint8_t>(bits);
                --n;
            }
        }
    }
    generateCodes(length, code, maxCode, lengthCount);
    return maxCode;
}

// Run-length encodes the code lengths of one tree into lengthTokens_: a length that repeats is
// sent once and then as "repeat previous" runs; runs of zeros use the two zero-run symbols.
void TState::tokenizeLengths(std::span<const std::uint8_t> length, int maxCode) {
    constexpr int kNone = -1;
    constexpr unsigned kGuard = 0xFF; // past the last code: never equal to a length
    auto push = [this](unsigned symbol, unsigned extra) {
        lengthTokens_[lengthTokenCount_++] = {static_cast<std::uint8_t>(symbol),
                                              static_cast<std::uint8_t>(extra)};
    };
    int previous = kNone;
    unsigned next = length[0];
    unsigned count = 0;
    unsigned maxCount = next == 0 ? 138 : 7;
    unsigned minCount = next == 0 ? 3 : 4;
    for (int n = 0; n <= maxCode; ++n) {
        const unsigned current = next;
        next = n + 1 <= maxCode ? length[n + 1] : kGuard;
        if (++count < maxCount && current == next) continue;
        if (count < minCount) {
            for (unsigned i = 0; i < count; ++i) push(current, 0);
        } else if (current != 0) {
            if (static_cast<int>(current) != previous) {
                push(current, 0);
                --count;
            }
            push(kRepeatPrevious, count - 3);
        } else if (count <= 10) {
            push(kRepeatZeros3To10, count - 3);
        } else {
            push(kRepeatZeros11To138, count - 11);
        }
        count = 0;
        previous = static_cast<int>(current);
        if (next == 0) {
            maxCount = 138;
            minCount = 3;
        } else if (current == next) {
            maxCount = 6;
            minCount = 3;
        } else {
            maxCount = 7;
            minCount = 4;
        }
    }
}

// Builds the code for the code lengths of both trees and adds the cost of the trees to
// optimalBits_; returns the index in kBitLengthOrder of the last length to send (at least 3).
unsigned TState::buildBitLengthTree(int literalMaxCode, int distanceMaxCode) {
    lengthTokenCount_ = 0;
    tokenizeLengths(literals_.length, literalMaxCode);
    tokenizeLengths(distances_.length, distanceMaxCode);
    for (unsigned i = 0; i < lengthTokenCount_; ++i) ++bitLengths_.freq[lengthTokens_[i].symbol];
    buildTree(bitLengths_.freq, bitLengths_.length, bitLengths_.code, kMaxBitLengthBits);
    for (unsigned n = 0; n < kBitLengthCodes; ++n)
        optimalBits_ += std::uint64_t(bitLengths_.freq[n]) *
                        (bitLengths_.length[n] + kExtraBitLengthBits[n]);
    unsigned maxIndex = kBitLengthCodes - 1;
    while (maxIndex > 3 && bitLengths_.length[kBitLengthOrder[maxIndex]] == 0) --maxIndex;
    // HLIT, HDIST, HCLEN and three bits per bit-length code length.
    optimalBits_ += 3 * (maxIndex + 1) + 5 + 5 + 4;
    return maxIndex;
}

// ---------------------------------------------------------------------------------------------
// Tallies and blocks

bool TState::tallyLiteral(std::uint8_t literal) {
    literalBuffer_[tallies_] = literal;
    distanceBuffer_[tallies_] = 0;
    ++literals_.freq[literal];
    ++tallies_;
    return blockLooksDone();
}

bool TState::tallyMatch(unsigned distance, unsigned length) {
    if (distance < 1 || distance > kWindowSize || length < kMinMatch || length > kMaxMatch) {
        fail("ct_tally: bad match");
        return false;
    }
    const unsigned lengthIndex = length - kMinMatch;
    literalBuffer_[tallies_] = static_cast<std::uint8_t>(lengthIndex);
    distanceBuffer_[tallies_] = static_cast<std::uint16_t>(distance);
    ++literals_.freq[kLiterals + 1 + lengthCode_[lengthIndex]];
    ++distances_.freq[distanceCode(distance - 1)];
    ++distanceTallies_;
    ++tallies_;
    return blockLooksDone();
}

// Asks for the block to end when its buffers are full, or (checked every 4096 tallies) when it is
// mostly literals that already compress well, so that a change in the data starts fresh trees.
bool TState::blockLooksDone() const {
    if (packLevel_ > 2 && (tallies_ & 0xFFF) == 0) {
        std::uint64_t estimateBits = std::uint64_t(tallies_) * 8;
        for (unsigned code = 0; code < kDistanceCodes; ++code)
            estimateBits += std::uint64_t(distances_.freq[code]) * (5 + kExtraDistanceBits[code]);
        const std::uint64_t estimateBytes = estimateBits >> 3;
        const long inputBytes = static_cast<long>(strStart_) - blockStart_;
        if (distanceTallies_ < tallies_ / 2 &&
            estimateBytes < static_cast<std::uint64_t>(inputBytes / 2))
            return true;
    }
    return tallies_ == kLiteralBufferSize - 1 || distanceTallies_ == kDistanceBufferSize;
}

// Ends the current block (the bytes from blockStart_ to strStart_) with the cheapest of a stored,
// a fixed-code and a dynamic-code block.
void TState::flushBlock(bool last) {
    const long storedLength = static_cast<long>(strStart_) - blockStart_;
    const std::uint8_t* stored = blockStart_ >= 0 ? window_.data() + blockStart_ : nullptr;

    const int literalMaxCode = buildTree(literals_.freq, literals_.length, literals_.code, kMaxBits);
    const int distanceMaxCode =
        buildTree(distances_.freq, distances_.length, distances_.code, kMaxBits);
    for (int n = 0; n <= literalMaxCode; ++n) {
        const std::uint64_t f = literals_.freq[n];
        if (f == 0) continue;
        const unsigned extra = n > static_cast<int>(kLiterals) ? kExtraLengthBits[n - kLiterals - 1] : 0;
        optimalBits_ += f * (literals_.length[n] + extra);
        staticBits_ += f * (fixedLiterals_.length[n] + extra);
    }
    for (int n = 0; n <= distanceMaxCode; ++n) {
        const std::uint64_t f = distances_.freq[n];
        if (f == 0) continue;
        optimalBits_ += f * (distances_.length[n] + kExtraDistanceBits[n]);
        staticBits_ += f * (fixedDistances_.length[n] + kExtraDistanceBits[n]);
    }
    const unsigned maxBitLengthIndex = buildBitLengthTree(literalMaxCode, distanceMaxCode);

    // Whole bytes of each choice, with the 3 header bits; on a tie the fixed codes win.
    const std::uint64_t optimalBytes = (optimalBits_ + 3 + 7) >> 3;
    const std::uint64_t staticBytes = (staticBits_ + 3 + 7) >> 3;
    const std::uint64_t best = std::min(optimalBytes, staticBytes);

    const std::uint64_t bitsBefore = bitsSent();
    std::uint64_t expectedBits = 0;
    if (stored && static_cast<std::uint64_t>(storedLength) + 4 <= best && storedLength <= 0xFFFF) {
        sendStoredBlock(stored, static_cast<unsigned>(storedLength), last);
    } else if (staticBytes == best) {
        sendBits((kFixedBlock << 1) | unsigned(last), 3);
        sendTallies(fixedLiterals_, fixedDistances_);
        expectedBits = staticBits_ + 3;
    } else {
        sendBits((kDynamicBlock << 1) | unsigned(last), 3);
        sendTrees(literalMaxCode, distanceMaxCode, maxBitLengthIndex);
        sendTallies(literals_, distances_);
        expectedBits = optimalBits_ + 3;
    }
    if (expectedBits != 0 && !outputRefused_ && bitsSent() - bitsBefore != expectedBits)
        fail("bad compressed size");

    initBlock();
    if (last) {
        alignToByte();
        flushOutput();
    }
    blockStart_ = strStart_;
}

void TState::sendTrees(int literalMaxCode, int distanceMaxCode, unsigned maxBitLengthIndex) {
    const unsigned literalCodes = literalMaxCode + 1;
    const unsigned distanceCodes = distanceMaxCode + 1;
    const unsigned bitLengthCodes = maxBitLengthIndex + 1;
    if (literalCodes < kLiterals + 1 || distanceCodes < 1 || bitLengthCodes < 4)
        fail("not enough codes");
    if (literalCodes > kLiteralLengthCodes || distanceCodes > kDistanceCodes ||
        bitLengthCodes > kBitLengthCodes)
        fail("too many codes");
    sendBits(literalCodes - (kLiterals + 1), 5);
    sendBits(distanceCodes - 1, 5);
    sendBits(bitLengthCodes - 4, 4);
    for (unsigned rank = 0; rank < bitLengthCodes; ++rank)
        sendBits(bitLengths_.length[kBitLengthOrder[rank]], 3);
    for (unsigned i = 0; i < lengthTokenCount_; ++i) {
        const TLengthToken token = lengthTokens_[i];
        sendCode(bitLengths_.code[token.symbol], bitLengths_.length[token.symbol]);
        if (kExtraBitLengthBits[token.symbol] != 0)
            sendBits(token.extra, kExtraBitLengthBits[token.symbol]);
    }
}

template <std::size_t NL, std::size_t ND>
void TState::sendTallies(const TCodeTable<NL>& literals, const TCodeTable<ND>& distances) {
    for (unsigned i = 0; i < tallies_; ++i) {
        const unsigned value = literalBuffer_[i];
        const unsigned distance = distanceBuffer_[i];
        if (distance == 0) {
            sendCode(literals.code[value], literals.length[value]);
            continue;
        }
        const unsigned lengthSymbol = lengthCode_[value];
        sendCode(literals.code[kLiterals + 1 + lengthSymbol],
                 literals.length[kLiterals + 1 + lengthSymbol]);
        if (kExtraLengthBits[lengthSymbol] != 0)
            sendBits(value - baseLength_[lengthSymbol], kExtraLengthBits[lengthSymbol]);
        const unsigned distanceMinusOne = distance - 1;
        const unsigned distanceSymbol = distanceCode(distanceMinusOne);
        if (distanceSymbol >= kDistanceCodes) {
            fail("bad d_code");
            return;
        }
        sendCode(distances.code[distanceSymbol], distances.length[distanceSymbol]);
        if (kExtraDistanceBits[distanceSymbol] != 0)
            sendBits(distanceMinusOne - baseDistance_[distanceSymbol],
                     kExtraDistanceBits[distanceSymbol]);
    }
    sendCode(literals.code[kEndBlock], literals.length[kEndBlock]);
}

void TState::sendStoredBlock(const std::uint8_t* data, unsigned length, bool last) {
    sendBits((kStoredBlock << 1) | unsigned(last), 3);
    alignToByte();
    putByte(static_cast<std::uint8_t>(length));
    putByte(static_cast<std::uint8_t>(length >> 8));
    putByte(static_cast<std::uint8_t>(~length));
    putByte(static_cast<std::uint8_t>(~length >> 8));
    flushOutput();
    writeOut(data, length);
}

// ---------------------------------------------------------------------------------------------
// Bit output. Invariant: bitCount_ < 32 between calls and the output buffer has at least 8 free
// bytes, so one call never overruns it.

void TState::sendBits(std::uint32_t value, unsigned length) {
    bitBuffer_ |= std::uint64_t(value) << bitCount_;
    bitCount_ += length;
    if (bitCount_ >= 32) {
        putByte(static_cast<std::uint8_t>(bitBuffer_));
        putByte(static_cast<std::uint8_t>(bitBuffer_ >> 8));
        putByte(static_cast<std::uint8_t>(bitBuffer_ >> 16));
        putByte(static_cast<std::uint8_t>(bitBuffer_ >> 24));
        bitBuffer_ >>= 32;
        bitCount_ -= 32;
        makeRoom();
    }
}

void TState::sendCode(std::uint16_t code, unsigned length) {
    if (length == 0 || length > kMaxBits) [[unlikely]] {
        fail("invalid length");
        return;
    }
    sendBits(code, length);
}

void TState::alignToByte() {
    while (bitCount_ > 0) {
        putByte(static_cast<std::uint8_t>(bitBuffer_));
        bitBuffer_ >>= 8;
        bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
    }
    bitBuffer_ = 0;
    makeRoom();
}

void TState::makeRoom() {
    if (outputFill_ + 8 > outputSize_) flushOutput();
}

void TState::flushOutput() {
    writeOut(output_, outputFill_);
    outputFill_ = 0;
}

void TState::writeOut(const std::uint8_t* data, unsigned size) {
    if (size == 0 || outputRefused_) return;
    if (!write_(context_, data, size)) {
        outputRefused_ = true;
        return;
    }
    outputTotal_ += size;
}

// ---------------------------------------------------------------------------------------------
// Matching

void TState::startMatcher() {
    head_.fill(0);
    config_ = kLevelConfig[packLevel_];
    if (entryFlags_) {
        if (packLevel_ <= 2) *entryFlags_ |= 4;
        if (packLevel_ == 8) *entryFlags_ |= 2;
    }
    strStart_ = 0;
    blockStart_ = 0;
    matchStart_ = 0;
    prevLength_ = kMinMatch - 1;
    matchLength_ = kMinMatch - 1;
    inputEnded_ = false;
    lookahead_ = read_(context_, window_.data(), kWindowBuffer);
    if (lookahead_ == 0) {
        inputEnded_ = true;
        return;
    }
    refill();
}

// Keeps at least kMinLookahead bytes ahead of strStart_ while input remains, sliding the window
// down by one half once strStart_ has gone so far that the next match could run past its end.
void TState::refill() {
    while (lookahead_ < kMinLookahead && !inputEnded_) {
        if (outputRefused_) {
            // Nothing more can be written; stop reading and let the loop run out.
            inputEnded_ = true;
            break;
        }
        if (strStart_ >= kWindowSize + kMaxDistance) slideWindow();
        const unsigned more = kWindowBuffer - lookahead_ - strStart_;
        if (more < 2) {
            fail("more < 2");
            inputEnded_ = true;
            break;
        }
        const unsigned arrived = read_(context_, window_.data() + strStart_ + lookahead_, more);
        if (arrived == 0)
            inputEnded_ = true;
        else
            lookahead_ += arrived;
    }
}

void TState::slideWindow() {
    std::memcpy(window_.data(), window_.data() + kWindowSize, kWindowSize);
    matchStart_ -= kWindowSize; // may wrap for an old match; only a recent one is used again
    strStart_ -= kWindowSize;
    blockStart_ -= static_cast<long>(kWindowSize);
    // Positions that fall out of the window become 0, the end of every chain.
    for (auto& position : head_) position = position >= kWindowSize ? position - kWindowSize : 0;
    for (auto& position : previous_)
        position = position >= kWindowSize ? position - kWindowSize : 0;
}

// Links the string of 3 bytes at `position` into its hash chain; returns the previous head.
// The hash is ((b0 << 10) ^ (b1 << 5) ^ b2) & mask, the running hash h = ((h << 5) ^ b) & mask
// after the three bytes.
inline unsigned TState::insertString(unsigned position) {
    const std::uint8_t* p = window_.data() + position;
    const unsigned hash = ((unsigned(p[0]) << 10) ^ (unsigned(p[1]) << 5) ^ p[2]) & kHashMask;
    const unsigned older = head_[hash];
    previous_[position & kWindowMask] = older;
    head_[hash] = position;
    return older;
}

// Follows the hash chain from `candidate` and returns the length of the longest match for the
// string at strStart_ (at most the lookahead); its start goes to matchStart_ when it beats the
// previous match. Invariant: candidates are older than strStart_ and at most kMaxDistance back,
// and no compared byte lies beyond strStart_ + lookahead_.
unsigned TState::longestMatch(unsigned candidate) {
    unsigned chainLength = config_.chainLimit;
    if (prevLength_ >= config_.goodLength) chainLength >>= 2;
    // Near the end of the input the search stops once it has all that is left.
    if (config_.niceLength > lookahead_) config_.niceLength = lookahead_;
    const unsigned niceLength = config_.niceLength;
    const unsigned maxLength = std::min(kMaxMatch, lookahead_);
    unsigned bestLength = prevLength_;
    if (bestLength >= maxLength) return maxLength;

    // Locals only in the loop: the window is bytes, which the compiler must assume any store
    // could change.
    const unsigned limit = strStart_ > kMaxDistance ? strStart_ - kMaxDistance : 0;
    const std::uint8_t* const window = window_.data();
    const std::uint32_t* const previous = previous_.data();
    const std::uint8_t* const scan = window + strStart_;
    const std::uint16_t scanStart = load16(scan);
    std::uint16_t scanEnd = load16(scan + bestLength - 1);
    unsigned bestStart = matchStart_;
    do {
        const std::uint8_t* match = window + candidate;
        // Only a candidate that also matches at the current best length's end can beat it.
        if (load16(match + bestLength - 1) != scanEnd || load16(match) != scanStart) continue;
        const unsigned length = commonLength(scan, match, maxLength);
        if (length > bestLength) {
            bestStart = candidate;
            bestLength = length;
            if (length >= niceLength) break;
            scanEnd = load16(scan + bestLength - 1);
        }
    } while ((candidate = previous[candidate & kWindowMask]) > limit && --chainLength != 0);
    matchStart_ = bestStart;
    return bestLength;
}

// Lazy evaluation: a match found at one position is held back while the next position is
// searched; the longer of the two wins, and a held match loses only to a strictly longer one.
void TState::lazyCompress(bool last) {
    bool matchAvailable = false;
    matchLength_ = kMinMatch - 1;
    while (lookahead_ != 0) {
        // Invariant: lookahead_ >= kMinLookahead unless the input has ended.
        unsigned hashHead = 0;
        if (lookahead_ >= kMinMatch) hashHead = insertString(strStart_);

        prevLength_ = matchLength_;
        const unsigned prevMatch = matchStart_;
        matchLength_ = kMinMatch - 1;
        if (hashHead != 0 && prevLength_ < config_.lazyLimit &&
            strStart_ - hashHead <= kMaxDistance) {
            matchLength_ = longestMatch(hashHead);
            if (matchLength_ == kMinMatch && strStart_ - matchStart_ > kTooFar)
                matchLength_ = kMinMatch - 1;
        }

        if (prevLength_ >= kMinMatch && matchLength_ <= prevLength_) {
            // The held match (starting one byte back) wins. Its strings join the hash chains,
            // except those too close to the end of the input to hash.
            const unsigned maxInsert = strStart_ + lookahead_ - kMinMatch;
            const bool flush = tallyMatch(strStart_ - 1 - prevMatch, prevLength_);
            lookahead_ -= prevLength_ - 1;
            for (unsigned n = prevLength_ - 2; n != 0; --n) {
                if (++strStart_ <= maxInsert) insertString(strStart_);
            }
            matchAvailable = false;
            matchLength_ = kMinMatch - 1;
            ++strStart_;
            if (flush) flushBlock(false);
        } else if (matchAvailable) {
            // No better match here: the byte before goes out as a literal.
            if (tallyLiteral(window_[strStart_ - 1])) flushBlock(false);
            ++strStart_;
            --lookahead_;
        } else {
            matchAvailable = true;
            ++strStart_;
            --lookahead_;
        }
        if (lookahead_ < kMinLookahead) refill();
    }
    if (matchAvailable) tallyLiteral(window_[strStart_ - 1]);
    flushBlock(last);
}

// Greedy matching for the fast levels: each match found is taken at once.
void TState::quickCompress(bool last) {
    while (lookahead_ != 0) {
        unsigned hashHead = 0;
        if (lookahead_ >= kMinMatch) hashHead = insertString(strStart_);
        matchLength_ = kMinMatch - 1;
        if (hashHead != 0 && strStart_ - hashHead <= kMaxDistance)
            matchLength_ = longestMatch(hashHead);

        bool flush;
        if (matchLength_ >= kMinMatch) {
            flush = tallyMatch(strStart_ - matchStart_, matchLength_);
            lookahead_ -= matchLength_;
            if (matchLength_ <= config_.lazyLimit && lookahead_ >= kMinMatch) {
                for (unsigned n = matchLength_ - 1; n != 0; --n) insertString(++strStart_);
                ++strStart_;
            } else {
                // A long match is skipped without hashing its strings (the hash of the next
                // position depends only on its own bytes, so nothing needs restarting).
                strStart_ += matchLength_;
            }
        } else {
            flush = tallyLiteral(window_[strStart_]);
            --lookahead_;
            ++strStart_;
        }
        if (flush) flushBlock(false);
        if (lookahead_ < kMinLookahead) refill();
    }
    flushBlock(last);
}

// ---------------------------------------------------------------------------------------------

std::vector<std::uint8_t> deflateToVector(std::span<const std::uint8_t> data, int packLevel, bool last,
                                          std::uint16_t* entryFlags) {
    struct TContext {
        std::span<const std::uint8_t> input;
        std::size_t position = 0;
        std::vector<std::uint8_t> output;
    } context{data, 0, {}};
    auto read = [](void* c, std::uint8_t* buffer, unsigned size) -> unsigned {
        auto& ctx = *static_cast<TContext*>(c);
        const std::size_t count = std::min<std::size_t>(size, ctx.input.size() - ctx.position);
        if (count == 0) return 0;
        std::memcpy(buffer, ctx.input.data() + ctx.position, count);
        ctx.position += count;
        return static_cast<unsigned>(count);
    };
    auto write = [](void* c, const std::uint8_t* bytes, unsigned size) -> bool {
        auto& ctx = *static_cast<TContext*>(c);
        ctx.output.insert(ctx.output.end(), bytes, bytes + size);
        return true;
    };
    auto state = std::make_unique<TState>();
    std::vector<std::uint8_t> buffer(16384);
    context.output.reserve(data.size() / 2 + 64);
    state->prepare(read, write, &context, packLevel, buffer.data(),
                   static_cast<unsigned>(buffer.size()), entryFlags);
    state->compress(last);
    if (state->failure()) return {};
    return std::move(context.output);
}
