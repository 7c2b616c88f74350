/*
 * Builds PNG files in memory along two paths. On the first, libpng encodes a whole Image and
 * delivers its output through a write callback. On the second, chunk frames raw data with its
 * length and CRC, ihdr and compress prepare contents, and concat joins the pieces in the order
 * given. The hand-built pieces are not checked for sense, so faulty files come out as asked.
 */
#include "tests/skin/graphics/PngTestFiles.h"

#include <png.h>
#include <zlib.h>

#include <random>
#include <stdexcept>

namespace pngtest {

namespace {
// libpng calls this repeatedly while writing, so each piece is appended; the io pointer is the
// Bytes registered by png_set_write_fn.
void appendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Passed instead of null, since libpng would otherwise fall back to its own flush, which expects a
// FILE.
void noFlush(png_structp) {}
}  // namespace

int samplesPerPixel(int colorType) {
    switch (colorType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

Bytes writeWithLibpng(const Image& image) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler set, libpng reports a failure in a later call by jumping back here, so
    // the structs are freed before the throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the image");
    }
    png_set_write_fn(png, &out, appendData, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), image.bitDepth,
                 image.colorType, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    std::vector<png_color> colours;
    if (image.colorType == 3) {
        for (std::size_t i = 0; i + 2 < image.palette.size(); i += 3)
            colours.push_back(png_color{image.palette[i], image.palette[i + 1], image.palette[i + 2]});
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    if (image.gamma > 0) png_set_gAMA(png, info, image.gamma);
    std::vector<png_bytep> rows;
    // Only pointers are stored, so image.rows must stay alive until png_write_png has run.
    for (const Bytes& row : image.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<Bytes> randomRows(int width, int height, int colorType, int bitDepth, unsigned seed) {
    std::mt19937 random(seed);
    // Rounds bits up to whole bytes: 5 samples of 2 bits are 10 bits, and (10 + 7) / 8 gives 2.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * samplesPerPixel(colorType) * bitDepth + 7) / 8;
    std::vector<Bytes> rows(static_cast<std::size_t>(height), Bytes(rowBytes));
    for (Bytes& row : rows)
        for (auto& b : row) b = static_cast<std::uint8_t>(random());
    if (colorType == 3 && bitDepth == 8)
        for (Bytes& row : rows)
            for (auto& b : row) b %= 16;  // indices within a 16-colour palette
    return rows;
}

unsigned sampleAt(const Bytes& row, int i, int bitDepth) {
    if (bitDepth == 16) return (static_cast<unsigned>(row[2 * i]) << 8) | row[2 * i + 1];
    if (bitDepth == 8) return row[i];
    const int perByte = 8 / bitDepth;
    // The leftmost sample sits in the highest bits: at depth 2, i = 5 is in byte 1 with shift 8 -
    // 2 * 2 = 4.
    const int shift = 8 - bitDepth * (i % perByte + 1);
    return (row[i / perByte] >> shift) & ((1u << bitDepth) - 1);
}

namespace {
void appendBigEndian(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
}  // namespace

Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out;
    // Length, type and CRC take 4 bytes each; the length field counts only the data.
    out.reserve(12 + data.size());
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    for (char c : type) out.push_back(static_cast<std::uint8_t>(c));
    for (std::uint8_t b : data) out.push_back(b);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    // The CRC runs on from the type over the data. Empty data is skipped because crc32 with a null
    // buffer returns its start value and would lose the type's part.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
    return out;
}

Bytes ihdr(int width, int height, int bitDepth, int colorType, int compression, int interlace) {
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    return chunk("IHDR", {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 8),
                          static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
                          static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(bitDepth),
                          static_cast<std::uint8_t>(colorType), static_cast<std::uint8_t>(compression), 0,
                          static_cast<std::uint8_t>(interlace)});
}

Bytes compress(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    // The global qualifier picks zlib's function over this one. size goes in as the buffer's
    // capacity and comes back as the compressed length.
    if (::compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("zlib could not compress");
    out.resize(size);
    return out;
}

Bytes signature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace pngtest
