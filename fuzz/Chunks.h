#pragma once
// Inputs that arrive in pieces: the harnesses of the line readers take their input as one byte of
// options, a byte n, n + 1 chunk sizes and then the stream itself, which is cut into chunks of
// those sizes in turn, over and over, so that a mutation of one byte moves every split. Past a
// harness's number of chunks, what is left comes in the largest chunks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

struct ChunkedInput {
    std::uint8_t options = 0;
    std::vector<std::string_view> chunks;
};

// A size byte below 192 stands for that many bytes plus one; above, for multiples of 64 up to
// 4096, cut to `largestChunk`.
inline ChunkedInput readChunkedInput(const std::uint8_t* data, std::size_t size, std::size_t largestChunk,
                                     std::size_t mostChunks) {
    ChunkedInput input;
    if (size < 2)
        return input;
    input.options = data[0];
    const std::size_t count = std::min<std::size_t>(data[1] % 8 + 1, size - 2);
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t s = data[2 + i];
        sizes.push_back(std::min<std::size_t>(s < 192 ? s + 1u : (s - 191u) * 64u, largestChunk));
    }
    const std::string_view stream(reinterpret_cast<const char*>(data) + 2 + count, size - 2 - count);
    for (std::size_t at = 0, next = 0; at < stream.size(); next = (next + 1) % sizes.size()) {
        input.chunks.push_back(stream.substr(at, input.chunks.size() < mostChunks ? sizes[next] : largestChunk));
        at += input.chunks.back().size();
    }
    return input;
}

} // namespace fuzz
