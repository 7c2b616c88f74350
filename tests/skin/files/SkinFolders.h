#pragma once
// Skin folders written by the tests themselves: bitmaps in the BMP file layout (file header,
// 40-byte information header, 24-bit rows bottom-up, each padded to 4 bytes, blue-green-red
// order) and options texts given line by line.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/skin/files/TempFolder.h"

namespace skinfolder {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Colours the tests draw their skins' bitmaps in. kWarm, (200, 100, 50), has hue 20 degrees: the
// largest channel is red and (G - B) / (max - min) x 60 = 50 / 150 x 60 = 20.
inline constexpr Rgb kWarm{200, 100, 50}, kGrey{128, 128, 128}, kFuchsia{255, 0, 255}, kBlue{0, 0, 255};

inline void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A 24-bit BMP file of `width` x `height` whose pixel (x, y) (y from the top) is `pixel(x, y)`.
inline Bytes bmp24(int width, int height, const std::function<Rgb(int, int)>& pixel) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
    Bytes out = {'B', 'M'};
    put32(out, 54 + imageSize);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, imageSize);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

// A BMP file of `bits` a pixel (1, 4, 8, or 16 as 5-5-5), its rows given top first as the bytes
// the file holds for them before the padding, with a colour table of `colours` (which may be
// shorter than the depth allows) for up to 8 bits.
inline Bytes bmpPacked(int width, int bits, const std::vector<Bytes>& rows, const std::vector<Rgb>& colours = {}) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(width * bits) + 31) / 32 * 4;
    const auto tableSize = static_cast<std::uint32_t>(colours.size() * 4);
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(rows.size());
    Bytes out = {'B', 'M'};
    put32(out, 54 + tableSize + imageSize);
    put32(out, 0);
    put32(out, 54 + tableSize);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(rows.size()));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bits));
    put32(out, 0);
    put32(out, imageSize);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, static_cast<std::uint32_t>(colours.size()));
    put32(out, 0);
    for (const Rgb& c : colours) out.insert(out.end(), {c.b, c.g, c.r, 0});
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        out.insert(out.end(), row->begin(), row->end());
        out.resize(out.size() + (stride - row->size()), 0);
    }
    return out;
}

inline std::string lines(std::initializer_list<const char*> texts) {
    std::string out;
    for (const char* t : texts) out += std::string(t) + "\r\n";
    return out;
}

// Writes the skin folder `name` in `root`: its Options.dat and its other files.
inline void writeSkin(const std::string& root, const std::string& name, const std::string& options,
                      const std::map<std::string, Bytes>& files = {}) {
    filetest::writeFile(root + "/" + name + "/Options.dat", options);
    for (const auto& [file, bytes] : files) filetest::writeFile(root + "/" + name + "/" + file, bytes);
}

}  // namespace skinfolder
