#pragma once
// Sample inputs and the independent inflater (zlib) shared by the compressor and zip writer tests.

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace samples {

using Bytes = std::vector<std::uint8_t>;

inline Bytes randomBytes(std::size_t size, std::uint32_t seed = 1) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator() >> 24);
    return bytes;
}

// Text with the statistics of a KML document: repeated markup around varying numbers and names.
inline Bytes kmlLikeText(std::size_t size, std::uint32_t seed = 7) {
    static const char* const kNames[] = {"NORDIC STAR", "MARIA", "EVER GIVEN", "PILOT 12", "KAPITAN",
                                         "SEA BREEZE", "TUG ALPHA", "FISHER 7"};
    std::mt19937 generator(seed);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>\n";
    while (text.size() < size) {
        const unsigned mmsi = 200000000 + generator() % 600000000;
        text += "<Placemark><name>" + std::string(kNames[generator() % 8]) + "</name>";
        text += "<description>MMSI: " + std::to_string(mmsi) + "<br/>Speed: " +
                std::to_string(generator() % 300 / 10.0) + " kn</description>";
        text += "<styleUrl>#s" + std::to_string(generator() % 330) + "</styleUrl><Point><coordinates>" +
                std::to_string(int(generator() % 360) - 180) + "." + std::to_string(generator() % 1000000) +
                "," + std::to_string(int(generator() % 180) - 90) + "." +
                std::to_string(generator() % 1000000) + ",0</coordinates></Point></Placemark>\n";
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// Inflates a raw DEFLATE stream; `complete` tells whether the stream ended exactly at its last
// byte with a final block.
inline Bytes inflateRaw(const Bytes& compressed, bool& complete) {
    z_stream stream{};
    Bytes output;
    complete = false;
    if (inflateInit2(&stream, -15) != Z_OK) return output;
    stream.next_in = const_cast<Bytes::value_type*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    Bytes chunk(65536);
    int status;
    do {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        output.insert(output.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
    } while (status == Z_OK && (stream.avail_in != 0 || stream.avail_out == 0));
    complete = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return output;
}

} // namespace samples
