#include "sonavel/AudioSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace sonavel {

namespace {

// What capture devices give: below 20 kHz the signal's band does not fit, above 384 kHz no
// sound card records. Every buffer of a read scales with the rate.
constexpr std::uint32_t lowestSampleRate = 20000;
constexpr std::uint32_t highestSampleRate = 384000;
// A format is 16 bytes, or 18 and the extra bytes its last field counts (a 16-bit number).
constexpr std::uint32_t shortestFormat = 16;
constexpr std::uint32_t longestFormat = 18 + 0xFFFF;

std::uint32_t little32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t little16(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// A chunk's four-character name as it can be shown in a message.
std::string chunkName(const char* id) {
    std::string name(id, 4);
    for (char& c : name)
        if (c < ' ' || c > '~')
            c = '?';
    return '"' + name + '"';
}

class WaveFile : public AudioSource {
public:
    // `fileSize` is the stream's length when it is known (a file, not a pipe).
    WaveFile(std::unique_ptr<std::istream> stream, const std::string& name, std::optional<std::uint64_t> fileSize)
        : file_(std::move(stream)), path_(name) {
        char header[12];
        if (!file_->read(header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
            throw AudioError(name + " is not a WAV file");
        std::uint64_t position = 12;
        bool haveFormat = false;
        for (;;) {
            char chunk[8];
            if (!file_->read(chunk, 8))
                throw AudioError(name + " holds no sound data");
            position += 8;
            const std::uint32_t size = little32(chunk + 4);
            // Chunks of an odd size are followed by a pad byte. In 64 bits: 0xFFFFFFFF + 1 is no 0.
            const std::uint64_t span = std::uint64_t{size} + size % 2;
            const bool data = std::memcmp(chunk, "data", 4) == 0;
            // The sound data may run past the end: a recording cut short is read up to the cut.
            const std::uint64_t left = fileSize ? *fileSize - std::min(position, *fileSize) : 0;
            if (!data && fileSize && size > left)
                throw AudioError(name + " has a " + chunkName(chunk) + " chunk of " + std::to_string(size) +
                                 " bytes, more than the " + std::to_string(left) + " bytes left in the file");
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                if (size < shortestFormat || size > longestFormat)
                    throw AudioError(name + " has a format chunk of " + std::to_string(size) + " bytes, where a format takes " +
                                     std::to_string(shortestFormat) + " to " + std::to_string(longestFormat));
                char format[shortestFormat];
                if (!file_->read(format, shortestFormat))
                    throw AudioError(name + " has a broken format chunk");
                readFormat(format);
                haveFormat = true;
                skip(span - shortestFormat);
            } else if (data) {
                if (!haveFormat)
                    throw AudioError(name + " has no format before its data");
                // Writers that stream to a pipe cannot know the length: read to the end.
                unknownLength_ = size == 0 || size >= 0x7FFFF000u;
                remainingBytes_ = unknownLength_ ? ~std::uint64_t{0} : size;
                return;
            } else {
                skip(span);
            }
            position += span;
        }
    }

    int channels() const override { return channels_; }
    double sampleRate() const override { return sampleRate_; }

    bool ended() const override { return remainingBytes_ == 0; }

    std::size_t read(std::vector<std::int16_t>& frames, std::size_t maxFrames) override {
        if (cutShort_)
            // A recording cut short is a capture that failed on the way.
            throw AudioError(path_ + " ends before the end of its sound data");
        const std::size_t frameBytes = 2u * static_cast<std::size_t>(channels_);
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(maxFrames, remainingBytes_ / frameBytes));
        if (wanted == 0)
            remainingBytes_ = 0; // less than a frame is left: the end
        std::vector<char> raw(wanted * frameBytes);
        file_->read(raw.data(), static_cast<std::streamsize>(raw.size()));
        const std::size_t count = static_cast<std::size_t>(file_->gcount()) / frameBytes;
        remainingBytes_ -= count * frameBytes;
        if (count < wanted) {
            // The frames that came are decoded; the next read reports the failure.
            if (unknownLength_)
                remainingBytes_ = 0;
            else
                cutShort_ = true;
        }
        frames.resize(count * static_cast<std::size_t>(channels_));
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int16_t>(little16(raw.data() + 2 * i));
        return count;
    }

private:
    // The fields of a format chunk's first 16 bytes that the reading depends on.
    void readFormat(const char* format) {
        const std::uint16_t encoding = little16(format);
        const std::uint16_t channels = little16(format + 2);
        const std::uint32_t rate = little32(format + 4);
        const std::uint16_t bits = little16(format + 14);
        if (encoding != 1 || bits != 16)
            throw AudioError(path_ + " is not 16-bit PCM");
        if (channels != 1 && channels != 2)
            throw AudioError(path_ + " has " + std::to_string(channels) + " channels, where mono or stereo is read");
        if (rate < lowestSampleRate || rate > highestSampleRate)
            throw AudioError(path_ + " has a sample rate of " + std::to_string(rate) + " Hz, where 20 to 384 kHz is read");
        channels_ = channels;
        sampleRate_ = rate;
    }

    // Passes over `count` bytes; a stream that ends on the way is found by the next read.
    void skip(std::uint64_t count) {
        constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max());
        file_->ignore(static_cast<std::streamsize>(std::min(count, most)));
    }

    std::unique_ptr<std::istream> file_;
    std::string path_;
    int channels_ = 0;
    std::uint32_t sampleRate_ = 0;
    std::uint64_t remainingBytes_ = 0;
    bool unknownLength_ = false;
    bool cutShort_ = false;
};

} // namespace

std::unique_ptr<AudioSource> openWaveStream(std::unique_ptr<std::istream> stream, const std::string& name,
                                            std::optional<std::uint64_t> size) {
    return std::make_unique<WaveFile>(std::move(stream), name, size);
}

std::unique_ptr<AudioSource> openWaveFile(const std::string& path) {
    errno = 0;
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) {
        const int error = errno;
        // The system's words, as the station words every errno (the GNU strerror_r, thread-safe):
        // the library stands apart from the station's runtime.
        char words[256];
        throw AudioError("Cannot open " + path + (error != 0 ? ": " + std::string(strerror_r(error, words, sizeof words)) : ""));
    }
    // A pipe, or a device, has no size to check chunks against.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return openWaveStream(std::move(file), path, error ? std::nullopt : std::optional<std::uint64_t>(size));
}

} // namespace sonavel
