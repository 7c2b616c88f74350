#pragma once
// One open decoder: the audio source, a demodulator for each channel decoded, the sentence
// builder and the level meters. Created by initSoundDecoder, run on the thread that calls
// runSoundDecoder, which also receives the callbacks.

#include "sonavel/AudioSource.h"
#include "sonavel/Demodulator.h"
#include "sonavel/Sentences.h"
#include "sonavel/sonavel.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace sonavel {

enum class ChannelChoice { mono = 0, stereo = 1, left = 2, right = 3 };

class SoundDecoder {
public:
    // Radio channels by input: the left (or only) input carries channel A, the right channel B,
    // as with a two-receiver set-up whose outputs feed the two sides of the sound card.
    SoundDecoder(std::unique_ptr<AudioSource> source, ChannelChoice choice);

    // Decodes until the flag (when given) is non-zero or the source ends. The callbacks are read
    // afresh for each sentence and level, so the caller may set them at any time before.
    void run(std::int32_t* stopFlag);

    // The number of audio channels a capture device is opened with for `choice`.
    static int deviceChannels(ChannelChoice choice);

private:
    // One decoded audio channel. Two demodulators with different DC trackers listen to it; a
    // frame both decode is delivered once.
    struct Input {
        int levelChannel;   // 0 left, 1 right, as the level callback reports it
        char radioChannel;  // 'A' or 'B'
        std::vector<std::unique_ptr<ChannelDemodulator>> demodulators;
        int peak = 0;
        std::uint64_t samples = 0;
        std::vector<std::uint8_t> lastFrame;
        std::uint64_t lastFrameSample = 0;
    };

    void addInput(int levelChannel, char radioChannel);
    void onFrame(Input& input, const std::vector<std::uint8_t>& frame);
    void process(const std::vector<std::int16_t>& frames, std::size_t count);
    void reportLevels();

    std::unique_ptr<AudioSource> source_;
    ChannelChoice choice_;
    std::vector<std::unique_ptr<Input>> inputs_;
    SentenceBuilder sentences_;
    std::size_t levelPeriodFrames_;
    std::size_t framesSinceLevel_ = 0;
};

} // namespace sonavel
