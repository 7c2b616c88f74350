#pragma once
// The DEFLATE compressor (RFC 1951) used by the zip writer for KMZ entries.
//
// One `TState` holds everything the compressor needs (window, hash chains, tallies, trees, bit
// output), so compressing allocates nothing. The zip writer creates one per archive on its first
// compressed entry and reuses it for the later ones.
//
// Threads: a `TState` belongs to the thread that uses it; it keeps no shared data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Reads up to `size` bytes of the input into `buffer`; returns how many arrived, 0 at its end.
using TDeflateRead = unsigned (*)(void* context, std::uint8_t* buffer, unsigned size);
// Takes `size` compressed bytes; returns false when the output refused them.
using TDeflateWrite = bool (*)(void* context, const std::uint8_t* data, unsigned size);

class TState {
public:
    TState();

    // Prepares one entry: the input and output functions, the pack level (the system uses 8),
    // the output buffer (the zip writer's work buffer; at least 64 bytes) and the entry's general
    // purpose flags, which receive the level's flag bit.
    void prepare(TDeflateRead read, TDeflateWrite write, void* context, int packLevel,
                 std::uint8_t* outputBuffer, unsigned outputSize, std::uint16_t* entryFlags);

    // Compresses the whole input; returns the number of compressed bytes handed to the write
    // function. The result is only meaningful when failure() is null and no write was refused.
    // Without `last`, the stream does not end: its blocks are followed by an empty stored block,
    // which ends it on a byte boundary, so that another stream may follow it as a piece of the
    // same data (none of whose matches reach back into this one).
    std::uint32_t compress(bool last = true);

    // Null, or the text of the first consistency check that failed.
    const char* failure() const { return failure_; }
    // True once the write function refused bytes; the compressor then stops early.
    bool outputRefused() const { return outputRefused_; }

    // Format constants.
    static constexpr unsigned kWindowSize = 32768;             // distances 1 to 32768
    static constexpr unsigned kWindowMask = kWindowSize - 1;
    static constexpr unsigned kWindowBuffer = 2 * kWindowSize; // two halves; the upper one slides down
    static constexpr unsigned kMinMatch = 3;
    static constexpr unsigned kMaxMatch = 258;
    static constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;
    static constexpr unsigned kMaxDistance = kWindowSize - kMinLookahead; // farthest match used
    static constexpr unsigned kHashSize = 1u << 15;
    static constexpr unsigned kHashMask = kHashSize - 1;
    static constexpr unsigned kTooFar = 4096; // a 3-byte match farther back costs more than literals
    static constexpr unsigned kLiteralBufferSize = 32768;
    static constexpr unsigned kDistanceBufferSize = 32768;

    static constexpr unsigned kLengthCodes = 29;
    static constexpr unsigned kLiterals = 256;
    static constexpr unsigned kLiteralLengthCodes = kLiterals + 1 + kLengthCodes; // 286
    static constexpr unsigned kFixedLiteralLengthCodes = kLiteralLengthCodes + 2;  // 288
    static constexpr unsigned kDistanceCodes = 30;
    static constexpr unsigned kBitLengthCodes = 19;
    static constexpr unsigned kMaxBits = 15;
    static constexpr unsigned kMaxBitLengthBits = 7;
    static constexpr unsigned kEndBlock = 256;
    static constexpr unsigned kHeapSize = 2 * kLiteralLengthCodes + 1;

private:
    // Tuning by pack level: the search stops early at `niceLength`, searches a quarter of the
    // chain once the previous match reached `goodLength`, is not tried at all (lazy compressor)
    // when the previous match reached `lazyLimit`, and visits at most `chainLimit` candidates.
    struct TLevelConfig {
        unsigned goodLength;
        unsigned lazyLimit;
        unsigned niceLength;
        unsigned chainLimit;
    };
    static const TLevelConfig kLevelConfig[9];

    // One Huffman code: frequencies of the current block, code lengths and bit-reversed codes.
    template <std::size_t N>
    struct TCodeTable {
        std::array<std::uint32_t, N> freq{};
        std::array<std::uint8_t, N> length{};
        std::array<std::uint16_t, N> code{};
    };

    // One item of the run-length encoded code lengths: a bit-length symbol and its extra value.
    struct TLengthToken {
        std::uint8_t symbol;
        std::uint8_t extra;
    };

    // Tables and trees
    void ctInit();
    void initBlock();
    int buildTree(std::span<std::uint32_t> freq, std::span<std::uint8_t> length,
                  std::span<std::uint16_t> code, unsigned maxLength);
    void generateCodes(std::span<const std::uint8_t> length, std::span<std::uint16_t> code,
                       int maxCode, const std::array<unsigned, kMaxBits + 1>& lengthCount);
    void tokenizeLengths(std::span<const std::uint8_t> length, int maxCode);
    unsigned buildBitLengthTree(int literalMaxCode, int distanceMaxCode);
    unsigned distanceCode(unsigned distanceMinusOne) const {
        return distanceMinusOne < 256 ? distanceCode_[distanceMinusOne]
                                      : distanceCode_[256 + (distanceMinusOne >> 7)];
    }

    // Tallies and blocks
    bool tallyLiteral(std::uint8_t literal);
    bool tallyMatch(unsigned distance, unsigned length);
    bool blockLooksDone() const;
    void flushBlock(bool last);
    void sendTrees(int literalMaxCode, int distanceMaxCode, unsigned maxBitLengthIndex);
    template <std::size_t NL, std::size_t ND>
    void sendTallies(const TCodeTable<NL>& literals, const TCodeTable<ND>& distances);
    void sendStoredBlock(const std::uint8_t* data, unsigned length, bool last);

    // Bit output
    void sendBits(std::uint32_t value, unsigned length);
    void sendCode(std::uint16_t code, unsigned length);
    void alignToByte();
    void putByte(std::uint8_t byte) { output_[outputFill_++] = byte; }
    void makeRoom();
    void flushOutput();
    void writeOut(const std::uint8_t* data, unsigned size);
    std::uint64_t bitsSent() const {
        return (std::uint64_t(outputTotal_) + outputFill_) * 8 + bitCount_;
    }

    // Matching
    void startMatcher();
    void refill();
    void slideWindow();
    unsigned insertString(unsigned position);
    unsigned longestMatch(unsigned candidate);
    void lazyCompress(bool last);
    void quickCompress(bool last);
    void fail(const char* message) {
        if (!failure_) failure_ = message;
    }

    // Code tables (built once by ctInit)
    bool tablesBuilt_ = false;
    std::array<std::uint8_t, 256> lengthCode_{};   // match length - 3 -> length code index
    std::array<std::uint8_t, 512> distanceCode_{}; // see distanceCode()
    std::array<std::uint16_t, kLengthCodes> baseLength_{};
    std::array<std::uint16_t, kDistanceCodes> baseDistance_{};
    TCodeTable<kFixedLiteralLengthCodes> fixedLiterals_;
    TCodeTable<kDistanceCodes> fixedDistances_;

    // Current block
    TCodeTable<kLiteralLengthCodes> literals_;
    TCodeTable<kDistanceCodes> distances_;
    TCodeTable<kBitLengthCodes> bitLengths_;
    // Tally i is a literal when distanceBuffer_[i] is 0, otherwise a match of distance
    // distanceBuffer_[i] and length literalBuffer_[i] + 3.
    std::array<std::uint8_t, kLiteralBufferSize> literalBuffer_{};
    std::array<std::uint16_t, kLiteralBufferSize> distanceBuffer_{};
    unsigned tallies_ = 0;
    unsigned distanceTallies_ = 0;
    std::uint64_t optimalBits_ = 0; // the block with its dynamic trees, without the 3 header bits
    std::uint64_t staticBits_ = 0;  // the block with the fixed trees, without the header bits

    // Tree building scratch
    std::array<int, kHeapSize> heap_{};
    int heapLength_ = 0;
    int heapMax_ = 0;
    std::array<std::uint32_t, kHeapSize> nodeFreq_{};
    std::array<std::uint8_t, kHeapSize> nodeDepth_{};
    std::array<std::uint16_t, kHeapSize> nodeParent_{};
    std::array<std::uint8_t, kHeapSize> nodeLength_{};
    std::array<TLengthToken, kLiteralLengthCodes + kDistanceCodes> lengthTokens_{};
    unsigned lengthTokenCount_ = 0;

    // Bit output: bits leave least significant first. A wider buffer than the format's 16 bits
    // gives the same bytes with fewer stores.
    std::uint8_t* output_ = nullptr;
    unsigned outputSize_ = 0;
    unsigned outputFill_ = 0;
    std::uint32_t outputTotal_ = 0; // bytes handed to the write function
    std::uint64_t bitBuffer_ = 0;
    unsigned bitCount_ = 0;
    bool outputRefused_ = false;

    // Match state. The window holds kWindowBuffer bytes plus a few spare bytes, so that the
    // match comparison may load whole words at its end.
    static constexpr unsigned kWindowSpare = 8;
    std::array<std::uint8_t, kWindowBuffer + kWindowSpare> window_{};
    std::array<std::uint32_t, kWindowSize> previous_{}; // chain: position & mask -> older position
    std::array<std::uint32_t, kHashSize> head_{};       // hash -> newest position, 0 = none
    unsigned strStart_ = 0;    // current position in the window
    unsigned matchStart_ = 0;  // start of the longest match found
    unsigned lookahead_ = 0;   // valid bytes from strStart_ on
    long blockStart_ = 0;      // window position of the current block; negative after a slide
    unsigned prevLength_ = 0;  // match length at the previous position
    unsigned matchLength_ = 0;
    bool inputEnded_ = false;
    TLevelConfig config_{};
    int packLevel_ = 8;
    std::uint16_t* entryFlags_ = nullptr;

    const char* failure_ = nullptr;
    TDeflateRead read_ = nullptr;
    TDeflateWrite write_ = nullptr;
    void* context_ = nullptr;
};

// Compresses `data` into a raw DEFLATE stream at `packLevel` (tests, benchmarks and the pieces of
// a served archive), ending it or not as compress(`last`) does; the level's flag bits go to
// `entryFlags` when given. Returns an empty vector when the compressor reported a failure.
std::vector<std::uint8_t> deflateToVector(std::span<const std::uint8_t> data, int packLevel = 8, bool last = true,
                                          std::uint16_t* entryFlags = nullptr);
