/*
 * Checks a raw DEFLATE compressor by decoding what it produces. Built inputs go through
 * deflateToVector, and the result is inflated by zlib and in some tests also by the strict
 * decoder, which reports the match lengths too. Other tests pin down exact bytes, size limits, a
 * comparison with zlib's own compressor and the accepted levels. The last ones drive TState
 * directly through read and write callbacks, where prepare comes before compress and failure or
 * outputRefused is asked afterwards.
 */
#include "core/deflate.h"

#include "Samples.h"
#include "StrictInflater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using samples::Bytes;

namespace {

// Holds a function rather than the bytes, so an input of up to a megabyte is built only when its
// test runs.
struct TRoundTripCase {
    const char* name;
    std::function<Bytes()> make;
};

Bytes equalBytes(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

Bytes concatenate(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes repeated(const Bytes& part, int times) {
    Bytes all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Sizes sit on both sides of the format's limits: 258 is the longest match and 32768 the farthest
// distance. Names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
const TRoundTripCase kRoundTripCases[] = {
    {"Empty", [] { return Bytes{}; }},
    {"OneByte", [] { return Bytes{'x'}; }},
    {"LongestMatchLength", [] { return samples::kmlLikeText(258); }},
    {"LongestMatchLengthPlusOne", [] { return samples::kmlLikeText(259); }},
    {"WindowMinusOne", [] { return samples::kmlLikeText(32767); }},
    {"Window", [] { return samples::kmlLikeText(32768); }},
    {"WindowPlusOne", [] { return samples::kmlLikeText(32769); }},
    {"WindowBuffer", [] { return samples::kmlLikeText(65536); }},
    {"PastFirstSlide", [] { return samples::kmlLikeText(65536 + 300); }},
    {"Text200K", [] { return samples::kmlLikeText(200 * 1024); }},
    {"Random1M", [] { return samples::randomBytes(1 << 20); }},
    {"EqualBytes", [] { return equalBytes(100000, 'A'); }},
    // Matches near the farthest distance used.
    {"RandomBlockRepeatedAtLongDistance", [] { return repeated(samples::randomBytes(32000, 3), 4); }},
    // Blocks change kind: compressible, incompressible, compressible.
    {"TextRandomText",
     [] {
         return concatenate({samples::kmlLikeText(70000), samples::randomBytes(90000, 5),
                             samples::kmlLikeText(70000, 9)});
     }},
    {"ShortRandomTail", [] { return concatenate({equalBytes(1000, 0), samples::randomBytes(5, 2)}); }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TRoundTripCase; without it a failure would show the object's raw bytes.
void PrintTo(const TRoundTripCase& roundTripCase, std::ostream* out) { *out << roundTripCase.name; }

class DeflateRoundTrip : public ::testing::TestWithParam<TRoundTripCase> {};

} // namespace

TEST_P(DeflateRoundTrip, InflatesToTheInputAndIsRepeatable) {
    const Bytes input = GetParam().make();
    const Bytes compressed = deflateToVector(input);
    ASSERT_FALSE(compressed.empty());
    bool complete = false;
    const Bytes inflated = samples::inflateRaw(compressed, complete);
    EXPECT_TRUE(complete);
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes instead of the contents of
    // large vectors.
    EXPECT_TRUE(inflated == input) << "inflated " << inflated.size() << " of " << input.size();
    // Compressing the same input again must give identical bytes, so the output may not depend on
    // leftover or uninitialised state.
    EXPECT_EQ(deflateToVector(input), compressed);
    // zlib takes some codes the format forbids; the strict decoder takes none.
    const strict_inflate::Result strict = strict_inflate::inflate(compressed);
    EXPECT_TRUE(strict.ok) << strict.error;
    EXPECT_TRUE(strict.output == input);
}

TEST(Deflate, RepeatsLongerThan258BytesAreCodedAsMatchesOf258) {
    // 1000 random bytes twice, then 600 equal bytes: the repeat and the run hold matches of the
    // longest length, which the format codes by 285 alone.
    const Bytes block = samples::randomBytes(1000, 11);
    Bytes input = block;
    input.insert(input.end(), block.begin(), block.end());
    input.insert(input.end(), 600, 'q');
    for (const int level : {1, 4, 8}) {
        const Bytes compressed = deflateToVector(input, level);
        const strict_inflate::Result strict = strict_inflate::inflate(compressed);
        ASSERT_TRUE(strict.ok) << "level " << level << ": " << strict.error;
        EXPECT_TRUE(strict.output == input) << "level " << level;
        const auto longest258 = strict.matchLengths.find(258);
        // Must be an ASSERT, since the next line dereferences the iterator.
        ASSERT_NE(longest258, strict.matchLengths.end()) << "level " << level;
        // The repeat has room for three matches of 258 (774 of 1000 bytes) and the run for two
        // more (516 of the 599 bytes after its first), so three leaves some slack.
        EXPECT_GE(longest258->second, 3u) << "level " << level;
        unsigned longest = 0;
        for (const auto& [length, count] : strict.matchLengths)
            longest = std::max(longest, length);
        EXPECT_EQ(longest, 258u);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, DeflateRoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Deflate, EmptyInputIsOneFixedBlockWithOnlyTheEndCode) {
    // Read from the low bit, 0x03 is final bit 1, then block type 1 in two bits. The end code is
    // seven zero bits, five in this byte and two in the next, so 10 bits fill two bytes.
    EXPECT_EQ(deflateToVector({}), (Bytes{0x03, 0x00}));
}

TEST(Deflate, RandomBytesGrowLessThanOnePercent) {
    const Bytes input = samples::randomBytes(1 << 20, 11);
    const Bytes compressed = deflateToVector(input);
    EXPECT_LT(double(compressed.size()), 1.01 * double(input.size()));
    // Stored blocks: the first one starts with a stored, non-final header.
    ASSERT_FALSE(compressed.empty());
    // Bit 0 is the final flag and bits 1 and 2 are the block type, so all three must be zero.
    EXPECT_EQ(compressed[0] & 0x07, 0x00);
}

TEST(Deflate, EqualBytesCompressToAFewHundredBytes) {
    // At least 388 matches of up to 258 bytes are needed. With the fixed codes each takes 13 bits,
    // about 630 bytes in all, so the limit can be met only with codes fitted to the data.
    EXPECT_LT(deflateToVector(equalBytes(100000, 0x55)).size(), 400u);
}

TEST(Deflate, TextCompressesLikeTheReferenceAtTheSameLevel) {
    const Bytes input = samples::kmlLikeText(300000);
    uLongf referenceSize = compressBound(static_cast<uLong>(input.size()));
    Bytes reference(referenceSize);
    z_stream stream{};
    // Negative window bits ask zlib for a raw stream with a 32K window, so no header or checksum
    // distorts the ratio.
    ASSERT_EQ(deflateInit2(&stream, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    stream.next_in = const_cast<Bytes::value_type*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reference.data();
    stream.avail_out = static_cast<uInt>(reference.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    const double ratio = double(deflateToVector(input).size()) / double(stream.total_out);
    deflateEnd(&stream);
    // The size may be up to 1% above zlib's or 3% below it; a result outside that band on either
    // side fails.
    EXPECT_LT(ratio, 1.01);
    EXPECT_GT(ratio, 0.97);
}

TEST(Deflate, EveryPackLevelRoundTripsAndOthersAreRefused) {
    const Bytes input = concatenate({samples::kmlLikeText(150000), samples::randomBytes(20000)});
    for (int level = 1; level <= 8; ++level) {
        bool complete = false;
        EXPECT_TRUE(samples::inflateRaw(deflateToVector(input, level), complete) == input) << level;
        EXPECT_TRUE(complete) << level;
    }
    for (int level : {0, 9}) {
        TState state;
        Bytes buffer(16384);
        // The reader reports the end of input at once and the writer accepts everything, which
        // leaves the level as the reason for the failure.
        state.prepare([](void*, std::uint8_t*, unsigned) { return 0u; },
                      [](void*, const std::uint8_t*, unsigned) { return true; }, nullptr, level,
                      buffer.data(), static_cast<unsigned>(buffer.size()), nullptr);
        state.compress();
        ASSERT_NE(state.failure(), nullptr);
        EXPECT_STREQ(state.failure(), "bad pack level");
    }
}

namespace {

// Feeds the input in small uneven pieces and collects the output in a vector.
struct TTrickleContext {
    explicit TTrickleContext(const Bytes* in) : input(in) {}
    // Not owned; the vector must outlive the context.
    const Bytes* input;
    std::size_t position = 0;
    unsigned step = 0;
    Bytes output;
    // Limit on the total output in bytes; the default never refuses.
    std::size_t refuseAfter = SIZE_MAX;
};

unsigned trickleRead(void* context, std::uint8_t* buffer, unsigned size) {
    auto& c = *static_cast<TTrickleContext*>(context);
    // Sizes run 1, 8, 15 up to 295, then wrap to 2. As 7 and 300 share no factor, 300 calls go
    // through every size from 1 to 300.
    const std::size_t piece = 1 + (c.step++ * 7) % 300;
    const std::size_t count = std::min({std::size_t(size), piece, c.input->size() - c.position});
    // A piece is at least 1, so with room in the buffer zero means that the input is used up.
    if (count == 0) return 0;
    std::memcpy(buffer, c.input->data() + c.position, count);
    c.position += count;
    return static_cast<unsigned>(count);
}

bool collectWrite(void* context, const std::uint8_t* data, unsigned size) {
    auto& c = *static_cast<TTrickleContext*>(context);
    // A write that would pass the limit is refused whole, so the output never exceeds refuseAfter.
    if (c.output.size() + size > c.refuseAfter) return false;
    c.output.insert(c.output.end(), data, data + size);
    return true;
}

} // namespace

// The three bytes come last on purpose: anything left in the state by the large inputs would show
// up in so short a stream.
TEST(Deflate, InputArrivingInSmallPiecesRoundTripsWithOneReusedState) {
    auto state = std::make_unique<TState>();
    Bytes buffer(16384);
    for (const Bytes& input : {samples::kmlLikeText(180000), samples::randomBytes(100000, 4),
                               Bytes{1, 2, 3}}) {
        // A fresh context for each input restarts the position and collects the output separately,
        // while the state and buffer are shared.
        TTrickleContext context(&input);
        std::uint16_t flags = 8;
        state->prepare(trickleRead, collectWrite, &context, 8, buffer.data(),
                       static_cast<unsigned>(buffer.size()), &flags);
        const std::uint32_t size = state->compress();
        EXPECT_EQ(state->failure(), nullptr);
        // The returned size must match the bytes that really reached the write callback.
        EXPECT_EQ(size, context.output.size());
        // The value 8 set beforehand must survive and 2 be added, giving 10.
        EXPECT_EQ(flags, 8 | 2) << "level 8 marks the entry's flags";
        bool complete = false;
        EXPECT_TRUE(samples::inflateRaw(context.output, complete) == input);
        EXPECT_TRUE(complete);
    }
}

TEST(Deflate, RefusedOutputStopsTheCompressor) {
    const Bytes input = samples::randomBytes(500000, 8);
    TTrickleContext context(&input);
    // Random bytes cannot shrink from 500000 to 1000, so the refusal is certain to happen.
    context.refuseAfter = 1000;
    auto state = std::make_unique<TState>();
    Bytes buffer(16384);
    state->prepare(trickleRead, collectWrite, &context, 8, buffer.data(),
                   static_cast<unsigned>(buffer.size()), nullptr);
    state->compress();
    EXPECT_TRUE(state->outputRefused());
    EXPECT_LT(context.position, input.size()) << "the rest of the input is not read";
}
