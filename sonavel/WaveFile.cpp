#include "sonavel/AudioSource.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace sonavel {

namespace {

std::uint32_t little32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t little16(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

class WaveFile : public AudioSource {
public:
    explicit WaveFile(const std::string& path) : file_(path, std::ios::binary) {
        if (!file_)
            throw AudioError("Cannot open " + path);
        char header[12];
        if (!file_.read(header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
            throw AudioError(path + " is not a WAV file");
        bool haveFormat = false;
        for (;;) {
            char chunk[8];
            if (!file_.read(chunk, 8))
                throw AudioError(path + " holds no sound data");
            const std::uint32_t size = little32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                std::vector<char> format(size);
                if (size < 16 || !file_.read(format.data(), size))
                    throw AudioError(path + " has a broken format chunk");
                const std::uint16_t encoding = little16(format.data());
                channels_ = little16(format.data() + 2);
                sampleRate_ = little32(format.data() + 4);
                const std::uint16_t bits = little16(format.data() + 14);
                if (encoding != 1 || bits != 16 || (channels_ != 1 && channels_ != 2) || sampleRate_ < 20000)
                    throw AudioError(path + " is not 16-bit PCM, mono or stereo, of at least 20 kHz");
                haveFormat = true;
                if (size % 2)
                    file_.ignore(1);
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (!haveFormat)
                    throw AudioError(path + " has no format before its data");
                // Writers that stream to a pipe cannot know the length: read to the end.
                unknownLength_ = size == 0 || size >= 0x7FFFF000u;
                remainingBytes_ = unknownLength_ ? ~std::uint64_t{0} : size;
                path_ = path;
                return;
            } else {
                file_.ignore(size + (size % 2));
            }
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
        file_.read(raw.data(), static_cast<std::streamsize>(raw.size()));
        const std::size_t count = static_cast<std::size_t>(file_.gcount()) / frameBytes;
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
    std::ifstream file_;
    int channels_ = 0;
    std::uint32_t sampleRate_ = 0;
    std::uint64_t remainingBytes_ = 0;
    bool unknownLength_ = false;
    bool cutShort_ = false;
    std::string path_;
};

} // namespace

std::unique_ptr<AudioSource> openWaveFile(const std::string& path) {
    return std::make_unique<WaveFile>(path);
}

} // namespace sonavel
