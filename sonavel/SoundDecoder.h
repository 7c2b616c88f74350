#pragma once
// One open decoder: the audio source, a demodulator for each channel decoded, the sentence
// builder and the level meters. Created by initSoundDecoder, run on the thread that calls
// runSoundDecoder, which also receives the callbacks.
//
// The many slicers of a demodulator find most frames several times over, and noise now and then
// turns a damaged frame into one whose check sequence holds by chance (one in 65536 of them), the
// more often the more slicers look. So a frame is reported once, and only when it is supported:
// found by two slicers at least, counting those that missed it by one wrong level. Frames are
// held until every frame that could overlap them has ended; of frames that overlap (a channel
// carries one transmission at a time) only the best supported one is reported.

#include "sonavel/AudioSource.h"
#include "sonavel/Demodulator.h"
#include "sonavel/Sentences.h"
#include "sonavel/sonavel.h"

#include <algorithm>
#include <atomic>
#include <deque>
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
    // A frame as the slicers found it: its bytes with the check sequence.
    struct Frame {
        std::vector<std::uint8_t> bytes;
        std::uint64_t start;
        std::uint64_t end;
        bool intact;
        char radioChannel;
        int copies = 1;  // the slicers that found exactly these bytes
        int support = 0; // once weighed: the copies and the near copies

        bool overlaps(const Frame& other) const { return start <= other.end && other.start <= end; }
        // Of two overlapping frames, the better supported one; then the longer (noise cuts
        // frames short); then the earlier.
        bool beats(const Frame& other) const {
            if (support != other.support)
                return support > other.support;
            if (bytes.size() != other.bytes.size())
                return bytes.size() > other.bytes.size();
            return end < other.end;
        }
    };

    // One decoded audio channel.
    struct Input final : DemodulatedFrameSink {
        Input(SoundDecoder& owner, int levelChannel, char radioChannel);
        void frameDemodulated(const std::uint8_t* bytes, std::size_t size, std::uint64_t startSample,
                              std::uint64_t endSample, bool intact) override;
        // The slicers that found `frame` or missed it by one wrong level.
        int supportOf(const Frame& frame) const;

        SoundDecoder& owner;
        int levelChannel;   // 0 left, 1 right, as the level callback reports it
        char radioChannel;  // 'A' or 'B'
        ChannelDemodulator demodulator;
        std::vector<float> samples;
        std::uint64_t samplesRead = 0;
        int peak = 0;
        std::vector<Frame> found;    // intact and damaged, not yet reported or dropped
        std::deque<Frame> reported;  // reported lately, to know copies of them and their rivals
    };

    void addInput(int levelChannel, char radioChannel);
    void process(const std::vector<std::int16_t>& frames, std::size_t count);
    // Reports the frames no rival can overlap any more; all of them when `everything`.
    void reportFrames(bool everything);
    void reportLevels();

    std::unique_ptr<AudioSource> source_;
    ChannelChoice choice_;
    std::vector<std::unique_ptr<Input>> inputs_;
    SentenceBuilder sentences_;
    std::uint64_t sameFrameSamples_;
    std::uint64_t holdSamples_;
    std::size_t levelPeriodFrames_;
    std::size_t framesSinceLevel_ = 0;
};

} // namespace sonavel
