#pragma once
// Builders of PNG files for the reader's tests: whole images written by libpng, and hand-made
// chunk sequences for the faults libpng refuses to write.

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<std::uint8_t>;

struct Image {
    int width = 0;
    int height = 0;
    int colorType = 0;  // PNG colour type
    int bitDepth = 8;
    bool interlaced = false;
    // Samples per row, big-endian for 16 bits, packed for fewer than 8 bits, as the file holds them.
    std::vector<Bytes> rows;
    std::vector<std::uint8_t> palette;  // RGB triples for colour type 3
    double gamma = 0;                   // 0: no gAMA chunk
};

// The image as libpng writes it, every filter type allowed.
Bytes writeWithLibpng(const Image& image);

// Rows of seeded pseudo-random samples fitting the image's layout.
std::vector<Bytes> randomRows(int width, int height, int colorType, int bitDepth, unsigned seed);
int samplesPerPixel(int colorType);
// Sample i (0-based, across the row) of a row at the given depth.
unsigned sampleAt(const Bytes& row, int i, int bitDepth);

// Hand-made files.
Bytes chunk(const std::string& type, const Bytes& data);
Bytes ihdr(int width, int height, int bitDepth, int colorType, int compression = 0, int interlace = 0);
Bytes compress(const Bytes& raw);
Bytes signature();
Bytes concat(std::initializer_list<Bytes> parts);

}  // namespace pngtest
