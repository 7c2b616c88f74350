#pragma once
// Compressed data made without the code under test: zlib's own calls, and zlib streams laid out
// by hand from RFC 1950 and RFC 1951 (stored blocks), so a test knows every byte's place.

#include <zlib.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/rtl/Classes.h"

namespace ztest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

// Bytes that deflate cannot shrink.
inline Bytes randomBytes(std::size_t size, unsigned seed = 7) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator() >> 24);
    return bytes;
}

// zlib's one-call compression, zlib format.
inline Bytes zlibCompress(const Bytes& data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

// zlib's own inflater over one whole stream with the given window bits (15 zlib, -15 raw).
inline Bytes zlibInflate(const Bytes& data, int windowBits = 15) {
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK) throw std::runtime_error("inflateInit2 failed");
    Bytes out;
    std::uint8_t piece[4096];
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        zs.next_out = piece;
        zs.avail_out = sizeof piece;
        result = inflate(&zs, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&zs);
            throw std::runtime_error("inflate failed");
        }
        out.insert(out.end(), piece, piece + (sizeof piece - zs.avail_out));
    }
    inflateEnd(&zs);
    return out;
}

// A zlib stream of stored blocks (RFC 1950 header 78 01, RFC 1951 blocks of BFINAL/BTYPE byte,
// LEN and NLEN little-endian, then the bytes; Adler-32 trailer big-endian). `blocks` gives the
// length of each block; they add up to the content's size. Its size is 2 + 5 per block +
// content + 4.
inline Bytes storedStream(const Bytes& content, const std::vector<std::size_t>& blocks) {
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto length = static_cast<std::uint16_t>(blocks[i]);
        out.push_back(i + 1 == blocks.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), content.begin() + static_cast<std::ptrdiff_t>(at),
                   content.begin() + static_cast<std::ptrdiff_t>(at + blocks[i]));
        at += blocks[i];
    }
    const uLong check = adler32(adler32(0, nullptr, 0), content.data(), static_cast<uInt>(content.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(check >> shift));
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline void write(TStream& stream, const Bytes& data) {
    stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
}

inline Bytes contents(TMemoryStream& stream) {
    const auto* p = static_cast<const std::uint8_t*>(stream.Memory());
    return Bytes(p, p + stream.Size());
}

}  // namespace ztest
