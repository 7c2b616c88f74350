// The compression wrapper against zlib itself and against zlib streams laid out by hand: buffers,
// texts, the stream routines and the two stream classes, with the faults of damaged input.

#include <gtest/gtest.h>

#include <cstring>

#include "skin/engine/vnZLibEx.h"
#include "tests/skin/files/ZlibTestData.h"

using namespace ztest;

namespace {

// A zlib stream that asks for a preset dictionary: header 78 BB (FDICT set, check bits making
// 0x78BB divisible by 31: 30907 = 31 x 997), then the dictionary's Adler-32.
Bytes needsDictionary() {
    const Bytes dictionary = text("dictionary words");
    z_stream zs{};
    deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    deflateSetDictionary(&zs, dictionary.data(), static_cast<uInt>(dictionary.size()));
    const Bytes content = text("dictionary words and more dictionary words");
    Bytes out(256);
    zs.next_in = const_cast<Bytef*>(content.data());
    zs.avail_in = static_cast<uInt>(content.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

String errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EZDecompressionError& e) {
        return "decompression: " + e.Message();
    } catch (const EZCompressionError& e) {
        return "compression: " + e.Message();
    } catch (const EReadError& e) {
        return "read: " + e.Message();
    }
    return "(none)";
}

}  // namespace

TEST(ZLibBuffers, EmptyInputIsTheEightByteStreamOfNothing) {
    // 78 9C: deflate, 32 KB window, default level; 03 00: a final fixed-Huffman block holding
    // only its end code; 00 00 00 01: the Adler-32 of no bytes (A = 1, B = 0).
    const Bytes expected = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    const Bytes packed = ZCompress(nullptr, 0, zcDefault);
    EXPECT_EQ(packed, expected);
    EXPECT_TRUE(ZDecompress(expected.data(), static_cast<std::int32_t>(expected.size())).empty());
}

TEST(ZLibBuffers, RoundTripsThroughZlibInBothDirections) {
    for (const Bytes& data : {text("AIS Quaymor skin"), randomBytes(70000), Bytes(300000, 'x')}) {
        const Bytes ours = ZCompress(data.data(), static_cast<std::int32_t>(data.size()), zcMax);
        EXPECT_EQ(zlibInflate(ours), data);
        const Bytes theirs = zlibCompress(data);
        EXPECT_EQ(ZDecompress(theirs.data(), static_cast<std::int32_t>(theirs.size())), data);
        // An estimate too small only means more growing.
        EXPECT_EQ(ZDecompress(theirs.data(), static_cast<std::int32_t>(theirs.size()), 3), data);
    }
}

TEST(ZLibBuffers, DamagedInputRaisesWithZlibsResultText) {
    const Bytes good = zlibCompress(text("a line of the options file"));
    const Bytes cut(good.begin(), good.end() - 1);
    Bytes badHeader = good;
    badHeader[0] = 0x79;  // not a multiple of 31 any more
    Bytes badCheck = good;
    badCheck.back() ^= 0xFF;
    const struct {
        const char* name;
        Bytes data;
        const char* message;
    } cases[] = {
        {"last byte cut off", cut, "decompression: buffer error"},
        {"nothing at all", Bytes(), "decompression: buffer error"},
        {"broken header", badHeader, "decompression: data error"},
        {"wrong Adler-32", badCheck, "decompression: data error"},
        {"garbage", text("this is not compressed"), "decompression: data error"},
        {"needs a dictionary", needsDictionary(), "decompression: need dictionary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { ZDecompress(c.data.data(), static_cast<std::int32_t>(c.data.size())); }), c.message);
        TMemoryStream in, out;
        write(in, c.data);
        in.SetPosition(0);
        EXPECT_EQ(errorOf([&] { ZDecompressStream(&in, &out); }), c.message);
    }
}

TEST(ZLibBuffers, ErrorsCarryTheirCode) {
    const Bytes cut = {0x78, 0x9C, 0x03};
    try {
        ZDecompress(cut.data(), 3);
        FAIL() << "no error";
    } catch (const EZLibError& e) {
        EXPECT_EQ(e.ErrorCode, Z_BUF_ERROR);
    }
    EXPECT_EQ(EZLibError(zeVersionError, "ignored").Message(), "incompatible version");
    EXPECT_EQ(EZLibError(zeVersionError, "ignored").ErrorCode, -6);
    EXPECT_EQ(ZCompressCheck(Z_NEED_DICT), Z_NEED_DICT);
}

TEST(ZLibChecksums, MatchTheStandardCheckValues) {
    // Adler-32 of "Wikipedia" is 0x11E60398 (RFC 1950's algorithm worked through in the
    // encyclopaedia's own article); CRC-32 of "123456789" is 0xCBF43926, the standard check value.
    const Bytes wikipedia = text("Wikipedia"), digits = text("123456789");
    EXPECT_EQ(ZAdler32(1, wikipedia.data(), 9), 0x11E60398u);
    EXPECT_EQ(ZCrc32(0, digits.data(), 9), 0xCBF43926u);
    // Continued from a running value.
    EXPECT_EQ(ZCrc32(ZCrc32(0, digits.data(), 4), digits.data() + 4, 5), 0xCBF43926u);
}

TEST(ZLibTexts, EachPairGivesTheTextBack) {
    const String source = "[GLOBALINFO]\r\nVERSION=8.10\r\n";
    EXPECT_EQ(ZDecompressStr(ZCompressStr(source)), source);
    EXPECT_EQ(ZDecompressStr2(ZCompressStr2(source, zcLevel5, 15, 8, zsFiltered), 15), source);
    EXPECT_EQ(ZDecompressStrEx(ZCompressStrEx(source)), source);

    // The Ex form puts the length in front, low byte first: 12 + 2 + 12 + 2 = 28 = 0x1C.
    const String ex = ZCompressStrEx(source);
    EXPECT_EQ(ex.substr(0, 4), String("\x1C\x00\x00\x00", 4));

    // The web form is raw deflate: zlib reads it with window bits -15.
    const String web = ZCompressStrWeb(source);
    EXPECT_EQ(zlibInflate(Bytes(web.begin(), web.end()), -15), Bytes(source.begin(), source.end()));
}

TEST(ZLibTexts, AnAbsurdLengthPrefixIsOnlyAnEstimate) {
    String ex = ZCompressStrEx("short");
    ex[0] = ex[1] = ex[2] = '\xFF';
    ex[3] = '\x7F';  // claims 2 GB
    EXPECT_EQ(ZDecompressStrEx(ex), "short");
    EXPECT_EQ(errorOf([] { ZDecompressStrEx("ab"); }), "decompression: buffer error");
}

TEST(ZLibStreams, StreamRoutinesLeaveTheInputBehindTheStream) {
    const Bytes first = randomBytes(100000, 1), second = text("second");
    TMemoryStream source, in;
    write(source, first);
    source.SetPosition(0);
    ZCompressStream(&source, &in);
    const std::int64_t firstEnd = in.Size();
    EXPECT_EQ(zlibInflate(contents(in)), first);
    write(in, zlibCompress(second));
    write(in, text("tail"));
    in.SetPosition(0);

    TMemoryStream out1, out2;
    ZDecompressStream(&in, &out1);
    EXPECT_EQ(in.Position(), firstEnd);
    ZDecompressStream(&in, &out2);
    EXPECT_EQ(contents(out1), first);
    EXPECT_EQ(contents(out2), second);
    Bytes tail(4);
    in.ReadBuffer(tail.data(), 4);
    EXPECT_EQ(tail, text("tail"));
}

TEST(ZLibStreams, WebStreamIsRawDeflate) {
    const Bytes data = Bytes(5000, 'k');
    TMemoryStream source, out;
    write(source, data);
    source.SetPosition(0);
    ZCompressStreamWeb(&source, &out);
    EXPECT_EQ(zlibInflate(contents(out), -15), data);
    out.SetPosition(0);
    TMemoryStream back;
    ZDecompressStream2(&out, &back, -15);
    EXPECT_EQ(contents(back), data);
}

TEST(ZCompressionStream, WrittenInPiecesGivesOneZlibStream) {
    const Bytes data = randomBytes(300000, 3);
    TMemoryStream dest;
    write(dest, text("HEAD"));
    int progress = 0;
    {
        TZCompressionStream zs(&dest, zcDefault);
        zs.OnProgress = [&](TObject* sender) {
            EXPECT_EQ(sender, &zs);
            ++progress;
        };
        std::size_t at = 0;
        for (std::size_t piece : {1u, 1000u, 70000u, 228999u}) {
            zs.WriteBuffer(data.data() + at, static_cast<std::int64_t>(piece));
            at += piece;
            EXPECT_EQ(zs.Position(), static_cast<std::int64_t>(at));
        }
        EXPECT_EQ(errorOf([&] {
                      std::uint8_t b;
                      zs.Read(&b, 1);
                  }),
                  "compression: Invalid ZStream operation!");
        EXPECT_EQ(errorOf([&] { zs.Seek(std::int64_t(0), soBeginning); }), "compression: Invalid ZStream operation!");
        EXPECT_EQ(errorOf([&] { zs.Size(); }), "compression: Invalid ZStream operation!");
    }
    // 300000 random bytes stay about as long: two whole 128 KB buffers went out while writing.
    EXPECT_EQ(progress, 2);
    const Bytes all = contents(dest);
    ASSERT_EQ(Bytes(all.begin(), all.begin() + 4), text("HEAD"));
    EXPECT_EQ(zlibInflate(Bytes(all.begin() + 4, all.end())), data);
}

TEST(ZCompressionStream, CompressionRateFollowsTheSizes) {
    TMemoryStream dest;
    TZCompressionStream zs(&dest, zcMax);
    EXPECT_EQ(zs.GetCompressionRate(), 0.0f);
    const Bytes zeros(10000, 0);
    zs.WriteBuffer(zeros.data(), 10000);
    zs.Finish();
    // 10000 zeros pack into dest's bytes; the rate is (1 - packed / 10000) x 100.
    const float expected = (1.0f - static_cast<float>(dest.Size()) / 10000.0f) * 100.0f;
    EXPECT_FLOAT_EQ(zs.GetCompressionRate(), expected);
    EXPECT_GT(zs.GetCompressionRate(), 99.0f);
    EXPECT_EQ(zlibInflate(contents(dest)), zeros);
}

TEST(ZCompressionStream, ContinuesWhereItLeftItsDestination) {
    TMemoryStream dest;
    {
        TZCompressionStream zs(&dest, zcDefault);
        const Bytes a = text("first part "), b = text("second part");
        zs.WriteBuffer(a.data(), 11);
        // Somebody else moves the destination; the stream puts it back before writing.
        dest.SetPosition(0);
        zs.WriteBuffer(b.data(), 11);
    }
    EXPECT_EQ(zlibInflate(contents(dest)), text("first part second part"));
}

TEST(ZDecompressionStream, TwoStreamsOneAfterTheOther) {
    // The first stream is longer than the 128 KB reading block.
    const Bytes first = randomBytes(200000, 5), second = text("the next entry");
    TMemoryStream packed;
    write(packed, zlibCompress(first));
    const std::int64_t secondStart = packed.Size();
    write(packed, zlibCompress(second));
    packed.SetPosition(0);

    Bytes got(first.size());
    {
        TZDecompressionStream zs(&packed);
        zs.ReadBuffer(got.data(), static_cast<std::int64_t>(got.size()));
        EXPECT_TRUE(zs.StreamEnded());
    }
    EXPECT_EQ(got, first);
    EXPECT_EQ(packed.Position(), secondStart);
    TZDecompressionStream zs2(&packed);
    Bytes got2(second.size());
    zs2.ReadBuffer(got2.data(), static_cast<std::int64_t>(got2.size()));
    EXPECT_EQ(got2, second);
    EXPECT_EQ(packed.Position(), packed.Size());
}

TEST(ZDecompressionStream, ReadsTheTrailerThatLiesInTheSourcesNextBlock) {
    // Stored blocks of 65535 and 65525 bytes: 2 + 5 + 65535 + 5 + 65525 = 131072 bytes come
    // before the Adler-32 value, so the first 128 KB read of the source ends just before it.
    const Bytes content = randomBytes(65535 + 65525, 9);
    const Bytes stream = storedStream(content, {65535, 65525});
    ASSERT_EQ(stream.size(), 131072u + 4u);
    TMemoryStream packed;
    write(packed, stream);
    write(packed, text("NEXT"));
    packed.SetPosition(0);

    Bytes got(content.size());
    {
        TZDecompressionStream zs(&packed);
        zs.ReadBuffer(got.data(), static_cast<std::int64_t>(got.size()));
        EXPECT_TRUE(zs.StreamEnded());
    }
    EXPECT_EQ(got, content);
    EXPECT_EQ(packed.Position(), 131076);
}

TEST(ZDecompressionStream, ReadingNothingStillReadsAnEmptyStreamsEnd) {
    TMemoryStream packed;
    write(packed, zlibCompress(Bytes()));
    write(packed, text("NEXT"));
    packed.SetPosition(0);
    std::uint8_t none = 0;
    TZDecompressionStream zs(&packed);
    EXPECT_EQ(zs.Read(&none, 0), 0);
    EXPECT_TRUE(zs.StreamEnded());
    EXPECT_EQ(packed.Position(), 8);
}

TEST(ZDecompressionStream, StopsAtTheFirstByteOfMoreContent) {
    // Asking for less than the content leaves the stream open: nothing is read ahead of need.
    TMemoryStream packed;
    write(packed, zlibCompress(text("0123456789")));
    packed.SetPosition(0);
    TZDecompressionStream zs(&packed);
    Bytes got(4);
    zs.ReadBuffer(got.data(), 4);
    EXPECT_FALSE(zs.StreamEnded());
    Bytes rest(6);
    zs.ReadBuffer(rest.data(), 6);
    EXPECT_EQ(concat({got, rest}), text("0123456789"));
    EXPECT_TRUE(zs.StreamEnded());
}

TEST(ZDecompressionStream, SeeksForwardRestartsAndRefusesTheRest) {
    const Bytes content = randomBytes(40000, 11);
    TMemoryStream packed;
    write(packed, zlibCompress(content));
    packed.SetPosition(0);
    TZDecompressionStream zs(&packed);

    std::uint8_t b = 0;
    zs.ReadBuffer(&b, 1);
    EXPECT_EQ(zs.Seek(std::int64_t(0), soCurrent), 1);
    // Forward by 20000 from here: 1 block of 16 KB and 3616 bytes read and thrown away.
    EXPECT_EQ(zs.Seek(std::int64_t(20000), soCurrent), 20001);
    zs.ReadBuffer(&b, 1);
    EXPECT_EQ(b, content[20001]);
    // From the beginning beyond the output: forward by the difference.
    EXPECT_EQ(zs.Seek(std::int64_t(30000), soBeginning), 30000);
    zs.ReadBuffer(&b, 1);
    EXPECT_EQ(b, content[30000]);
    const struct {
        const char* name;
        std::int64_t offset;
        TSeekOrigin origin;
    } refused[] = {
        {"back by one", -1, soCurrent},
        {"to the current position from the beginning", 30001, soBeginning},
        {"behind the current position", 100, soBeginning},
        {"before the end", -5, soEnd},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(errorOf([&] { zs.Seek(r.offset, r.origin); }), "decompression: Invalid ZStream operation!");
    }
    // 0 from the beginning starts again at the source's position 0.
    EXPECT_EQ(zs.Seek(std::int64_t(0), soBeginning), 0);
    zs.ReadBuffer(&b, 1);
    EXPECT_EQ(b, content[0]);
    // 0 from the end reads everything.
    EXPECT_EQ(zs.Seek(std::int64_t(0), soEnd), 40000);
    // Beyond the end the full read fails.
    EXPECT_EQ(errorOf([&] { zs.Seek(std::int64_t(10), soCurrent); }), "read: Stream read error");
    EXPECT_EQ(errorOf([&] { zs.Write(&b, 1); }), "decompression: Invalid ZStream operation!");
}

TEST(ZDecompressionStream, FaultsOfTheSource) {
    const Bytes good = zlibCompress(randomBytes(5000, 2));
    const Bytes truncated(good.begin(), good.begin() + 2500);
    // After the header, a first byte 07: BFINAL 1 and block type 3, which RFC 1951 reserves.
    Bytes corrupt = good;
    corrupt[2] = 0x07;
    const struct {
        const char* name;
        Bytes data;
        const char* error;
    } cases[] = {
        {"truncated: fewer bytes than asked, turned into a read error by the full read", truncated, "read: Stream read error"},
        {"corrupt", corrupt, "decompression: data error"},
        {"needs a dictionary", needsDictionary(), "decompression: need dictionary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream packed;
        write(packed, c.data);
        packed.SetPosition(0);
        TZDecompressionStream zs(&packed);
        Bytes got(5000);
        EXPECT_EQ(errorOf([&] { zs.ReadBuffer(got.data(), 5000); }), c.error);
    }
}
