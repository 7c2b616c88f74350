// The PNG reader's own decisions, on hand-made files: the faults it reports with their texts,
// the chunks it skips or checks, the rows it accepts as stored, and its progress notifications.

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "skin/graphics/vnPNG.h"
#include "tests/skin/graphics/PngReading.h"
#include "tests/skin/graphics/PngTestFiles.h"

using namespace pngtest;

namespace {

String loadError(const Bytes& file) {
    try {
        load(file);
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
    return "(no error)";
}

// A 4 x 2 grey 8-bit image with unfiltered rows 10 20 30 40 / 50 60 70 80.
const Bytes kGreyRows = {0, 10, 20, 30, 40, 0, 50, 60, 70, 80};

Bytes greyFile(const Bytes& idatChunks) {
    return concat({signature(), ihdr(4, 2, 8, 0), idatChunks, chunk("IEND", {})});
}

std::uint8_t greyAt(TPNGGraphic& png, int x, int y) { return static_cast<const std::uint8_t*>(png.ScanLine(y))[x]; }

}  // namespace

TEST(PngFaults, ReportsEachFaultWithItsText) {
    const Bytes idat = chunk("IDAT", compress(kGreyRows));
    Bytes badSignature = greyFile(idat);
    badSignature[1] = 'Q';
    Bytes badCrc = greyFile(idat);
    badCrc[8 + 25 + 10] ^= 0x01;  // a byte of the IDAT data
    Bytes badDeflate = compress(kGreyRows);
    badDeflate[2] = 0xFF;  // an invalid block type
    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"signature", badSignature, "Cannot load image. Invalid or unexpected PNG image format."},
        {"first chunk not IHDR", concat({signature(), chunk("gAMA", {0, 0, 0, 1}), ihdr(4, 2, 8, 0), idat}),
         "Cannot load image. Invalid or unexpected PNG image format."},
        {"zero width", greyFile(idat) = concat({signature(), ihdr(0, 2, 8, 0), idat, chunk("IEND", {})}),
         "Cannot load image. Invalid or unexpected PNG image format."},
        {"compression method", concat({signature(), ihdr(4, 2, 8, 0, 1), idat, chunk("IEND", {})}),
         "Cannot load image. The compression scheme is not supported for PNG files."},
        {"palette length", concat({signature(), ihdr(4, 2, 8, 3), chunk("PLTE", {1, 2, 3, 4}), idat, chunk("IEND", {})}),
         "Cannot load image. Palette in PNG file is invalid."},
        {"critical unknown chunk", concat({signature(), ihdr(4, 2, 8, 0), chunk("AbcD", {1}), idat, chunk("IEND", {})}),
         "Cannot load PNG image. Unexpected but critical chunk detected."},
        {"second header", concat({signature(), ihdr(4, 2, 8, 0), ihdr(4, 2, 8, 0), idat, chunk("IEND", {})}),
         "Cannot load PNG image. Unexpected but critical chunk detected."},
        {"crc", badCrc, "Cannot load image. CRC error found in PNG file."},
        {"deflate data", greyFile(chunk("IDAT", badDeflate)), "Cannot load image. Compression error found in PNG file."},
        {"stream ends before the image", greyFile(chunk("IDAT", compress({0, 10, 20, 30, 40, 0, 50}))),
         "Cannot load image. Extra compressed data found in PNG file."},
        {"colour type", concat({signature(), ihdr(4, 2, 8, 7), idat, chunk("IEND", {})}), "Invalid color format in PNG file."},
        {"grey depth", concat({signature(), ihdr(4, 2, 3, 0), idat, chunk("IEND", {})}), "Invalid color format in PNG file."},
        {"short gamma chunk", concat({signature(), ihdr(4, 2, 8, 0), chunk("gAMA", {0, 1}), idat, chunk("IEND", {})}),
         "Cannot load image. Invalid or unexpected PNG image format."},
    };
    for (const auto& c : cases) EXPECT_EQ(loadError(c.file), c.message) << c.name;
}

TEST(PngFaults, AStreamEndingBeforeTheEndChunkRaisesTheReadError) {
    Bytes file = greyFile(chunk("IDAT", compress(kGreyRows)));
    file.erase(file.end() - 12, file.end());  // IEND cut off
    EXPECT_THROW(load(file), EReadError);
}

TEST(PngChunks, TypesMatchWithoutRegardToCaseAndAncillaryUnknownsAreSkipped) {
    auto png = load(concat({signature(), ihdr(4, 2, 8, 0), chunk("abcD", {9, 9}), chunk("idat", compress(kGreyRows)),
                            chunk("IEND", {})}));
    EXPECT_EQ(greyAt(*png, 3, 1), 80);
}

TEST(PngChunks, EmptyImageDataChunksAreCheckedAndSkipped) {
    const Bytes data = compress(kGreyRows);
    const Bytes first(data.begin(), data.begin() + 5), second(data.begin() + 5, data.end());
    auto png = greyFile(concat({chunk("IDAT", first), chunk("IDAT", {}), chunk("IDAT", second)}));
    auto picture = load(png);
    EXPECT_EQ(greyAt(*picture, 0, 0), 10);
    EXPECT_EQ(greyAt(*picture, 3, 1), 80);
}

TEST(PngChunks, EndBeforeImageDataGivesAnEmptyPicture) {
    auto png = load(concat({signature(), ihdr(4, 2, 8, 0), chunk("IEND", {})}));
    EXPECT_EQ(png->Width(), 0);
    EXPECT_EQ(png->Height(), 0);
}

TEST(PngChunks, SuggestedPaletteOfAnRgbImageIsCheckedAndIgnored) {
    const Bytes rows = {0, 1, 2, 3, 4, 5, 6};
    auto png = load(concat({signature(), ihdr(2, 1, 8, 2), chunk("PLTE", {9, 9, 9}), chunk("IDAT", compress(rows)),
                            chunk("IEND", {})}));
    EXPECT_EQ(png->PixelFormat(), pf24bit);
    const auto* p = static_cast<const std::uint8_t*>(png->ScanLine(0));
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[2], 1);
}

TEST(PngChunks, GreyTransparencyBecomesTheTransparentColourIndexedTransparencyDoesNot) {
    auto grey = load(concat({signature(), ihdr(4, 2, 8, 0), chunk("tRNS", {0, 0x40}), chunk("IDAT", compress(kGreyRows)),
                             chunk("IEND", {})}));
    EXPECT_TRUE(grey->Transparent());
    EXPECT_EQ(grey->TransparentColor(), 0x404040);

    const Bytes indexRows = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0};
    auto indexed = load(concat({signature(), ihdr(4, 2, 8, 3), chunk("PLTE", {1, 2, 3, 4, 5, 6}), chunk("tRNS", {0}),
                                chunk("IDAT", compress(indexRows)), chunk("IEND", {})}));
    EXPECT_FALSE(indexed->Transparent());
}

// A 2-bit grey image may store any 16-bit transparency sample. The level is scaled in 16 bits:
// 0xFFFF x 15 div 3 = 327675 = 0x4FFFB keeps 0xFFFB; in three channels 0xFFFB + 0xFFFB00 +
// 0xFFFB0000 = 0x100FBFAFB, of which a colour keeps 32 bits. Level 3, the largest the depth
// holds, gives 15 in each channel. The file is the 81-byte one kept in the fuzz corpus.
TEST(PngChunks, GreyTransparencyBeyondItsDepthStaysWithinAColour) {
    const struct {
        Bytes sample;
        TColor colour;
    } cases[] = {{{0xFF, 0xFF}, 0x00FBFAFB}, {{0x00, 0x03}, 0x0F0F0F}};
    for (const auto& c : cases) {
        const Bytes file = concat({signature(), ihdr(1, 1, 2, 0), chunk("tRNS", c.sample), chunk("IDAT", compress({0, 0})),
                                   chunk("IEND", {})});
        auto png = load(file);
        EXPECT_TRUE(png->Transparent());
        EXPECT_EQ(png->TransparentColor(), c.colour);
    }
}

TEST(PngRows, UnknownFilterTypeLeavesTheRowAsStored) {
    auto png = load(greyFile(chunk("IDAT", compress({7, 10, 20, 30, 40, 2, 1, 1, 1, 1}))));
    EXPECT_EQ(greyAt(*png, 0, 0), 10);
    EXPECT_EQ(greyAt(*png, 3, 0), 40);
    EXPECT_EQ(greyAt(*png, 3, 1), 41);  // Up adds the row as stored
}

TEST(PngRows, EachInterlacePassStartsAboveARowOfZeros) {
    // An 8 x 8 grey image, pass by pass; the first row of pass 2 (image row 4, columns 0 and 4)
    // uses the Up filter and must not see the last row of pass 1.
    Bytes raw;
    auto row = [&](std::uint8_t filter, std::initializer_list<std::uint8_t> samples) {
        raw.push_back(filter);
        raw.insert(raw.end(), samples);
    };
    row(0, {1});                                     // pass 0: (0,0)
    row(0, {99});                                    // pass 1: (4,0)
    row(2, {10, 20});                                // pass 2: (0,4), (4,4)
    row(0, {2, 2}); row(0, {2, 2});                  // pass 3: rows 0, 4 at columns 2, 6
    row(0, {3, 3, 3, 3}); row(0, {3, 3, 3, 3});      // pass 4: rows 2, 6 at even columns
    for (int i = 0; i < 4; ++i) row(0, {5, 5, 5, 5}); // pass 5: even rows, odd columns
    for (int i = 0; i < 4; ++i) row(0, {6, 6, 6, 6, 6, 6, 6, 6}); // pass 6: odd rows
    auto png = load(concat({signature(), ihdr(8, 8, 8, 0, 0, 1), chunk("IDAT", compress(raw)), chunk("IEND", {})}));
    EXPECT_EQ(greyAt(*png, 0, 0), 1);
    EXPECT_EQ(greyAt(*png, 4, 0), 99);
    EXPECT_EQ(greyAt(*png, 0, 4), 10);
    EXPECT_EQ(greyAt(*png, 4, 4), 20);
    EXPECT_EQ(greyAt(*png, 6, 4), 2);
    EXPECT_EQ(greyAt(*png, 2, 6), 3);
    EXPECT_EQ(greyAt(*png, 7, 6), 5);
    EXPECT_EQ(greyAt(*png, 5, 7), 6);
}

TEST(PngPalette, TwoBitIndicesSpreadOverASixteenEntryPalette) {
    const Bytes palette = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    const Bytes rows = {0, 0x1B};  // indices 0 1 2 3
    auto png = load(concat({signature(), ihdr(4, 1, 2, 3), chunk("PLTE", palette), chunk("IDAT", compress(rows)),
                            chunk("IEND", {})}));
    ASSERT_EQ(png->PixelFormat(), pf4bit);
    EXPECT_EQ(static_cast<const std::uint8_t*>(png->ScanLine(0))[0], 0x05);
    EXPECT_EQ(static_cast<const std::uint8_t*>(png->ScanLine(0))[1], 0xAF);
    PALETTEENTRY entries[16];
    ASSERT_EQ(GetPaletteEntries(png->Palette(), 0, 16, entries), 16u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(entries[5 * k].peRed, palette[3 * k]);
        EXPECT_EQ(entries[5 * k].peBlue, palette[3 * k + 2]);
    }
}

TEST(PngCanLoad, NeedsMoreThanTheSignatureAndRestoresThePosition) {
    TPNGGraphic png;
    TMemoryStream stream;
    const Bytes magic = signature();
    stream.WriteBuffer(magic.data(), 8);
    stream.SetPosition(0);
    EXPECT_FALSE(png.CanLoad(&stream));
    stream.SetPosition(8);
    stream.WriteBuffer(magic.data(), 1);
    stream.SetPosition(0);
    EXPECT_TRUE(png.CanLoad(&stream));
    EXPECT_EQ(stream.Position(), 0);
    UseACPng = false;
    EXPECT_FALSE(png.CanLoad(&stream));
    UseACPng = true;
}

TEST(PngProgress, AnnouncesPreparingAndTransferAndEndsAlsoAfterAFailure) {
    std::vector<std::pair<TProgressStage, String>> seen;
    auto record = [&](TObject*, TProgressStage stage, BYTE, bool, const TRect&, const String& msg) {
        seen.emplace_back(stage, msg);
    };
    const Bytes good = greyFile(chunk("IDAT", compress(kGreyRows)));
    TMemoryStream stream;
    stream.WriteBuffer(good.data(), static_cast<std::int64_t>(good.size()));
    stream.SetPosition(0);
    TPNGGraphic png;
    png.OnProgress = record;
    png.LoadFromStream(&stream);
    const std::vector<std::pair<TProgressStage, String>> expected = {
        {psStarting, "Preparing..."}, {psEnding, ""}, {psStarting, "Transfering..."}, {psEnding, ""}};
    EXPECT_EQ(seen, expected);

    seen.clear();
    const Bytes bad = concat({signature(), ihdr(4, 2, 8, 0), chunk("AbcD", {}), chunk("IEND", {})});
    TMemoryStream badStream;
    badStream.WriteBuffer(bad.data(), static_cast<std::int64_t>(bad.size()));
    badStream.SetPosition(0);
    EXPECT_THROW(png.LoadFromStream(&badStream), EInvalidGraphic);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(psEnding, String()));
}

TEST(PngRows, ImageDataEndingEarlyFinishesWithoutError) {
    // Three rows announced, one present: the rest are made from what the row buffers hold.
    auto png = load(concat({signature(), ihdr(4, 3, 8, 0), chunk("IDAT", compress({0, 10, 20, 30, 40})), chunk("IEND", {})}));
    EXPECT_EQ(png->Height(), 3);
    EXPECT_EQ(greyAt(*png, 2, 0), 30);
}

// A header whose picture the rest of the file could not fill even at zlib's best ratio (1032 to 1)
// is refused before the bitmap is made; the largest picture the file could hold still loads, its
// missing rows made as for data ending early.
TEST(PngFaults, APictureLargerThanItsFileCanHoldIsRefused) {
    const Bytes idat = chunk("IDAT", compress({0, 10, 20, 30, 40}));
    const Bytes iend = chunk("IEND", {});
    // 32-bit pixels: 30000 x 30000 would take 3.6 GB; the file holds a few dozen bytes.
    EXPECT_EQ(loadError(concat({signature(), ihdr(30000, 30000, 8, 6), idat, iend})),
              "Cannot load image. Invalid or unexpected PNG image format.");
    // After the first image chunk's header 26 bytes are left (its data and CRC, the end chunk):
    // 26 x 1032 x 8 bits hold 26832 rows of one grey byte, and not one more.
    const Bytes shortData = chunk("IDAT", compress({0, 1}));
    ASSERT_EQ(shortData.size(), 8u + 10u + 4u);
    EXPECT_EQ(loadError(concat({signature(), ihdr(1, 26833, 8, 0), shortData, iend})),
              "Cannot load image. Invalid or unexpected PNG image format.");
    auto png = load(concat({signature(), ihdr(1, 26832, 8, 0), shortData, iend}));
    EXPECT_EQ(png->Height(), 26832);
}

// A load that fails part way keeps the rows decoded so far, the others in the background colour:
// the first row's data end a chunk (a zlib sync flush), and the next chunk's CRC is wrong. Grey
// level 0 is black; red 0x11, green 0x22 and blue 0x33 lie in a 24-bit row as blue, green, red.
// Three pixels a row leave padding in the bitmap's rows of grey bytes and of 24-bit pixels alike.
TEST(PngFaults, RowsNotDecodedKeepTheBackgroundColour) {
    const struct {
        int colourType;
        Bytes background;  // the bKGD samples
        Bytes firstRow;    // filter byte, then the samples
        Bytes decoded, filled;
    } cases[] = {
        {0, {0, 0}, {0, 10, 20, 30}, {10, 20, 30}, {0, 0, 0}},
        {2, {0, 0x11, 0, 0x22, 0, 0x33}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 2, 1, 6, 5, 4, 9, 8, 7},
         {0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colourType);
        z_stream zs{};
        deflateInit(&zs, Z_DEFAULT_COMPRESSION);
        Bytes first(64), rest(64);
        zs.next_in = const_cast<Bytef*>(c.firstRow.data());
        zs.avail_in = static_cast<uInt>(c.firstRow.size());
        zs.next_out = first.data();
        zs.avail_out = static_cast<uInt>(first.size());
        deflate(&zs, Z_SYNC_FLUSH);
        first.resize(first.size() - zs.avail_out);
        const Bytes more(2 * c.firstRow.size(), 0);
        zs.next_in = const_cast<Bytef*>(more.data());
        zs.avail_in = static_cast<uInt>(more.size());
        zs.next_out = rest.data();
        zs.avail_out = static_cast<uInt>(rest.size());
        deflate(&zs, Z_FINISH);
        rest.resize(rest.size() - zs.avail_out);
        deflateEnd(&zs);
        Bytes broken = chunk("IDAT", rest);
        broken[broken.size() - 1] ^= 0xFF;  // its CRC
        const Bytes file = concat({signature(), ihdr(3, 3, 8, c.colourType), chunk("bKGD", c.background),
                                   chunk("IDAT", first), broken, chunk("IEND", {})});
        TMemoryStream stream;
        stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
        stream.SetPosition(0);
        TPNGGraphic png;
        EXPECT_THROW(png.LoadFromStream(&stream), EInvalidGraphic);
        ASSERT_EQ(png.Height(), 3);
        for (int y = 0; y < 3; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(png.ScanLine(y));
            EXPECT_EQ(Bytes(row, row + c.decoded.size()), y == 0 ? c.decoded : c.filled) << "row " << y;
        }
    }
}

TEST(PngChunks, ImageDataAfterTheStreamAreCheckedAndDropped) {
    const Bytes idat = chunk("IDAT", compress(kGreyRows));
    auto png = load(greyFile(concat({idat, chunk("IDAT", {1, 2, 3})})));
    EXPECT_EQ(greyAt(*png, 3, 1), 80);
    Bytes broken = greyFile(concat({idat, chunk("IDAT", {1, 2, 3})}));
    broken[broken.size() - 12 - 5] ^= 0xFF;  // the trailing chunk's CRC
    EXPECT_EQ(loadError(broken), "Cannot load image. CRC error found in PNG file.");
}
