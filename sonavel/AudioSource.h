#pragma once
// Where the decoder's audio comes from: a capture device or a WAV recording. Both deliver
// interleaved 16-bit samples. Used by one thread at a time.

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sonavel {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual int channels() const = 0;
    virtual double sampleRate() const = 0;
    // Fills `frames` with up to `maxFrames` frames of interleaved samples; returns the number of
    // frames read, possibly 0 when a device gave nothing for a while. Blocks at most about
    // 100 ms, so that a stop request is seen.
    virtual std::size_t read(std::vector<std::int16_t>& frames, std::size_t maxFrames) = 0;
    // True once a recording has no more frames; a device never ends.
    virtual bool ended() const = 0;
};

// A 16-bit PCM WAV file, mono or stereo, of 20 to 384 kHz. Raises AudioError when it cannot be
// read as one; a header that does not fit the file is refused before anything is read for it.
std::unique_ptr<AudioSource> openWaveFile(const std::string& path);
// The same read from `stream`, named `name` in messages; `size` is the stream's length when it is
// known (a file, not a pipe).
std::unique_ptr<AudioSource> openWaveStream(std::unique_ptr<std::istream> stream, const std::string& name,
                                            std::optional<std::uint64_t> size);

// The capture device of `deviceIndex` in the order of captureDeviceNames (-1: the default
// device), opened for `channels` channels at 48 kHz or the nearest rate the device gives.
// Raises AudioError with the reason.
std::unique_ptr<AudioSource> openCaptureDevice(int deviceIndex, int channels);

// The ALSA hardware names ("hw:card,device") of the capture devices, in device index order.
std::vector<std::string> captureDeviceIds();

} // namespace sonavel
