// A WAV recording as the sound decoder reads it (SONAVEL_INPUT): the header, then the sound in
// the pieces the decoder asks for (20 ms of audio each) up to the end or the failure. An input of
// odd length is read as from a pipe, whose size is unknown; one of even length as from a file.
// What the decoder sizes its buffers by must stay within what the reader promises.

#include "fuzz/FuzzSupport.h"
#include "sonavel/AudioSource.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool fromPipe = size % 2 == 1;
    auto stream = std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<sonavel::AudioSource> source;
    try {
        source = sonavel::openWaveStream(std::move(stream), "input.wav",
                                         fromPipe ? std::nullopt : std::optional<std::uint64_t>(size));
    } catch (const sonavel::AudioError&) {
        return 0;
    }
    const double rate = source->sampleRate();
    const int channels = source->channels();
    if (rate < 20000 || rate > 384000 || (channels != 1 && channels != 2))
        std::abort();
    const auto piece = static_cast<std::size_t>(rate * 0.02);
    std::vector<std::int16_t> frames;
    try {
        // A read that gets fewer frames than it asked for comes at the end: a read after it (for
        // less than a frame left over) gets nothing and ends the recording, or fails. The loop
        // cannot go on without end.
        bool cut = false;
        while (!source->ended()) {
            const std::size_t count = source->read(frames, piece);
            if (count > piece || frames.size() != count * static_cast<std::size_t>(channels))
                std::abort();
            if (cut && (count != 0 || !source->ended()))
                std::abort();
            cut = count < piece;
        }
    } catch (const sonavel::AudioError&) {
    }
    return 0;
}
