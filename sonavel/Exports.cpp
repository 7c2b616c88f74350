// The library's C interface: one decoder at a time, kept between initSoundDecoder and
// freeSoundDecoder.

#include "sonavel/SoundDecoder.h"
#include "sonavel/sonavel.h"

#include <cstdlib>
#include <cstring>

extern "C" {
// The reason for the last failure, cut to 255 characters; empty after a call to initSoundDecoder
// or runSoundDecoder that succeeded.
char errorSoundDecoder[256] = "";
SonavelSentenceCallback on_nmea_sentence_received = nullptr;
SonavelLevelCallback on_sound_level_changed = nullptr;
}

namespace {

std::unique_ptr<sonavel::SoundDecoder> decoder;

void setError(const char* text) {
    // strncpy writes no terminator when the text fills the space, hence the explicit one.
    std::strncpy(errorSoundDecoder, text, sizeof errorSoundDecoder - 1);
    errorSoundDecoder[sizeof errorSoundDecoder - 1] = '\0';
}

} // namespace

// Returns 1 on success and 0 on failure. The previous decoder is dropped before anything else, so
// after a failure none is left and runSoundDecoder reports that.
extern "C" std::int32_t initSoundDecoder(std::int32_t channelCode, std::int32_t, std::int32_t, std::int32_t deviceIndex) {
    setError("");
    decoder.reset();
    if (channelCode < 0 || channelCode > 3) {
        setError("Unknown channel choice");
        return 0;
    }
    const auto choice = static_cast<sonavel::ChannelChoice>(channelCode);
    try {
        // A non-empty variable replaces the device with a recording, and deviceIndex is then
        // ignored.
        const char* recording = std::getenv("SONAVEL_INPUT");
        std::unique_ptr<sonavel::AudioSource> source =
            recording && *recording ? sonavel::openWaveFile(recording)
                                    : sonavel::openCaptureDevice(deviceIndex, sonavel::SoundDecoder::deviceChannels(choice));
        decoder = std::make_unique<sonavel::SoundDecoder>(std::move(source), choice);
        return 1;
    } catch (const std::exception& error) {
        setError(error.what());
        return 0;
    }
}

// Returns nothing, so an empty error text is how the caller tells a normal end from a failure. The
// decoder stays until it is freed or replaced.
extern "C" void runSoundDecoder(std::int32_t* stopFlag) {
    if (!decoder) {
        setError("The sound decoder is not open");
        return;
    }
    setError("");
    try {
        decoder->run(stopFlag);
    } catch (const std::exception& error) {
        // Capture failed midway; the caller sees the reason here.
        setError(error.what());
    }
}

extern "C" void freeSoundDecoder() {
    decoder.reset();
}
