#pragma once
// The C interface of the sound decoder library, as the station imports it by name.
//
// Threads: initSoundDecoder, runSoundDecoder and freeSoundDecoder are called from one thread in
// that order; the callbacks are called on the thread inside runSoundDecoder. Only the stop flag
// is written from another thread while runSoundDecoder runs.

#include <cstdint>

#if defined(__GNUC__)
#define SONAVEL_EXPORT __attribute__((visibility("default")))
#else
#define SONAVEL_EXPORT
#endif

extern "C" {

// A decoded sentence, ending in CR LF; `sentence` is the library's own buffer, which the receiver
// may change until it returns.
typedef void (*SonavelSentenceCallback)(char* sentence, std::int32_t length);
// The peak level of the last 0.1 s in percent of full scale (32767); channel 0 is the left (or
// only) one, any other the right; clipping is non-zero when a sample reached full scale.
typedef void (*SonavelLevelCallback)(float level, std::int32_t channel, std::uint8_t clipping);

// Channel codes: 0 mono, 1 stereo, 2 left, 3 right. Device: a capture device index, or -1 for
// the default device. The two middle arguments are reserved and must be 0. Non-zero on success;
// on failure errorSoundDecoder holds the reason. SONAVEL_INPUT in the environment names a
// 16-bit PCM WAV file read instead of the device.
SONAVEL_EXPORT std::int32_t initSoundDecoder(std::int32_t channelCode, std::int32_t reserved1,
                                             std::int32_t reserved2, std::int32_t deviceIndex);
// Decodes until *stopFlag is non-zero (tested at least every 20 ms of audio), the recording
// ends or the capture fails; after a failure errorSoundDecoder holds the reason, else it is empty.
// A sentence comes a little after its frame has ended on the air (at most 0.2 s of audio), once
// no other frame can overlap it.
SONAVEL_EXPORT void runSoundDecoder(std::int32_t* stopFlag);
// Releases the decoder; harmless when none is open.
SONAVEL_EXPORT void freeSoundDecoder();

SONAVEL_EXPORT extern char errorSoundDecoder[256];
SONAVEL_EXPORT extern SonavelSentenceCallback on_nmea_sentence_received;
SONAVEL_EXPORT extern SonavelLevelCallback on_sound_level_changed;
}
