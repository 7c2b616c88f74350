#pragma once
// Packed skin files written and read by the test itself from the layout: the magic "VSzf", the
// entry count, then per entry the name's length, the name, the unpacked size (32-bit signed,
// little-endian) and one zlib stream made by zlib.

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/skin/files/ZlibTestData.h"

namespace packtest {

using ztest::Bytes;

struct Entry {
    std::string name;
    Bytes content;
};

// One entry whose fields may lie: the name's length, the size and the stream are given as they
// are to be written.
struct RawEntry {
    std::int32_t nameLength;
    std::string name;
    std::int32_t size;
    Bytes stream;
};

inline void putInt32(Bytes& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline RawEntry honest(const std::string& name, const Bytes& content) {
    return RawEntry{static_cast<std::int32_t>(name.size()), name, static_cast<std::int32_t>(content.size()),
                    ztest::zlibCompress(content)};
}

inline Bytes packed(const std::vector<RawEntry>& entries, std::int32_t count = -1, const char* magic = "VSzf") {
    Bytes out(magic, magic + 4);
    putInt32(out, count >= 0 ? count : static_cast<std::int32_t>(entries.size()));
    for (const RawEntry& e : entries) {
        putInt32(out, e.nameLength);
        out.insert(out.end(), e.name.begin(), e.name.end());
        putInt32(out, e.size);
        out.insert(out.end(), e.stream.begin(), e.stream.end());
    }
    return out;
}

inline Bytes packed(const std::vector<Entry>& entries) {
    std::vector<RawEntry> raw;
    for (const Entry& e : entries) raw.push_back(honest(e.name, e.content));
    return packed(raw);
}

inline std::int32_t getInt32(const Bytes& data, std::size_t& at) {
    if (at + 4 > data.size()) throw std::runtime_error("short file");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(data[at + static_cast<std::size_t>(i)]) << (8 * i);
    at += 4;
    return static_cast<std::int32_t>(v);
}

// Reads a packed file with zlib's own inflater, which tells where each stream ends.
inline std::vector<Entry> unpacked(const Bytes& data) {
    if (data.size() < 8 || std::string(data.begin(), data.begin() + 4) != "VSzf") throw std::runtime_error("magic");
    std::size_t at = 4;
    const std::int32_t count = getInt32(data, at);
    std::vector<Entry> entries;
    for (std::int32_t i = 0; i < count; ++i) {
        Entry e;
        const std::int32_t length = getInt32(data, at);
        e.name.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at) + length);
        at += static_cast<std::size_t>(length);
        const std::int32_t size = getInt32(data, at);
        z_stream zs{};
        inflateInit(&zs);
        e.content.resize(static_cast<std::size_t>(size) + 1);
        zs.next_in = const_cast<Bytef*>(data.data() + at);
        zs.avail_in = static_cast<uInt>(data.size() - at);
        zs.next_out = e.content.data();
        zs.avail_out = static_cast<uInt>(e.content.size());
        const int result = inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        if (result != Z_STREAM_END || zs.total_out != static_cast<uLong>(size)) throw std::runtime_error("entry stream");
        e.content.resize(zs.total_out);
        at += zs.total_in;
        entries.push_back(std::move(e));
    }
    if (at != data.size()) throw std::runtime_error("bytes after the last entry");
    return entries;
}

}  // namespace packtest
