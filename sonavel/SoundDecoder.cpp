#include "sonavel/SoundDecoder.h"

#include <bit>
#include <cstdlib>
#include <string>

namespace sonavel {

namespace {

constexpr double levelPeriodSeconds = 0.1;
constexpr double readPeriodSeconds = 0.02;
// Copies of one frame end within a bit period or two of each other; a transmitter sends the same
// message again no sooner than a slot (26.7 ms) later.
constexpr double sameFrameSeconds = 0.02;
// A frame that overlaps a held one ends at most this long after it: the longest frame, its flags
// and the filter's delay.
constexpr double holdSeconds = (HdlcDeframer::maximumFrameBits + 16 + 64) / ChannelDemodulator::bitRate;
// Slicers that found a frame, counting those that missed it by one wrong level, for it to count.
constexpr int leastSupport = 2;

int differingBits(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += std::popcount(static_cast<unsigned>(a[i] ^ b[i]));
    return count;
}

} // namespace

int SoundDecoder::deviceChannels(ChannelChoice choice) {
    return choice == ChannelChoice::mono ? 1 : 2;
}

SoundDecoder::Input::Input(SoundDecoder& owner, int levelChannel, char radioChannel)
    : owner(owner), levelChannel(levelChannel), radioChannel(radioChannel),
      demodulator(owner.source_->sampleRate(), *this) {}

void SoundDecoder::Input::frameDemodulated(const std::uint8_t* bytes, std::size_t size, std::uint64_t startSample,
                                           std::uint64_t endSample, bool intact) {
    const auto same = [&](const Frame& frame) {
        return frame.bytes.size() == size && std::equal(frame.bytes.begin(), frame.bytes.end(), bytes) &&
               frame.end + owner.sameFrameSamples_ >= endSample && endSample + owner.sameFrameSamples_ >= frame.end;
    };
    const auto copy = std::find_if(found.begin(), found.end(), same);
    if (copy != found.end())
        ++copy->copies;
    else if (!intact || std::none_of(reported.begin(), reported.end(), same))
        found.push_back(Frame{std::vector<std::uint8_t>(bytes, bytes + size), startSample, endSample, intact, radioChannel});
}

int SoundDecoder::Input::supportOf(const Frame& frame) const {
    // A wrong level turns two neighbouring bits after NRZI; copies of one frame end within a bit
    // period or two of each other.
    const auto near = static_cast<std::uint64_t>(2.0 * owner.source_->sampleRate() / ChannelDemodulator::bitRate);
    int support = frame.copies;
    for (const Frame& other : found)
        if (!other.intact && other.bytes.size() == frame.bytes.size() && other.end + near >= frame.end &&
            frame.end + near >= other.end && differingBits(other.bytes, frame.bytes) <= 2)
            support += other.copies;
    return support;
}

SoundDecoder::SoundDecoder(std::unique_ptr<AudioSource> source, ChannelChoice choice)
    : source_(std::move(source)),
      choice_(choice),
      sameFrameSamples_(static_cast<std::uint64_t>(source_->sampleRate() * sameFrameSeconds)),
      holdSamples_(static_cast<std::uint64_t>(source_->sampleRate() * holdSeconds)),
      levelPeriodFrames_(static_cast<std::size_t>(source_->sampleRate() * levelPeriodSeconds)) {
    const bool stereoSource = source_->channels() == 2;
    switch (choice) {
    case ChannelChoice::stereo:
        addInput(0, 'A');
        if (stereoSource)
            addInput(1, 'B');
        break;
    case ChannelChoice::right:
        if (stereoSource)
            addInput(1, 'B');
        else
            addInput(0, 'A');
        break;
    case ChannelChoice::mono:
    case ChannelChoice::left:
        addInput(0, 'A');
        break;
    }
}

void SoundDecoder::addInput(int levelChannel, char radioChannel) {
    inputs_.push_back(std::make_unique<Input>(*this, levelChannel, radioChannel));
}

void SoundDecoder::process(const std::vector<std::int16_t>& frames, std::size_t count) {
    const std::size_t stride = static_cast<std::size_t>(source_->channels());
    const bool mix = stride == 2 && choice_ == ChannelChoice::mono;
    std::size_t done = 0;
    while (done < count) {
        // Up to the next level report.
        const std::size_t part = std::min(count - done, levelPeriodFrames_ - framesSinceLevel_);
        for (const std::unique_ptr<Input>& input : inputs_) {
            input->samples.resize(part);
            const std::int16_t* in = frames.data() + done * stride;
            const std::size_t offset = stride == 1 ? 0 : static_cast<std::size_t>(input->levelChannel);
            int peak = input->peak;
            for (std::size_t i = 0; i < part; ++i, in += stride) {
                const int sample = mix ? (in[0] + in[1]) / 2 : in[offset];
                peak = std::max(peak, std::abs(sample));
                input->samples[i] = static_cast<float>(sample);
            }
            input->peak = peak;
            input->demodulator.process(input->samples.data(), part);
            input->samplesRead += part;
        }
        done += part;
        framesSinceLevel_ += part;
        if (framesSinceLevel_ >= levelPeriodFrames_)
            reportLevels();
    }
    reportFrames(false);
}

void SoundDecoder::reportFrames(bool everything) {
    std::vector<Frame> due;
    for (const std::unique_ptr<Input>& input : inputs_) {
        std::vector<Frame>& found = input->found;
        for (Frame& frame : found)
            if (frame.intact)
                frame.support = input->supportOf(frame);
        enum class Fate { keep, report, drop };
        std::vector<Fate> fates;
        for (const Frame& frame : found) {
            if (frame.intact && (everything || frame.end + holdSamples_ < input->samplesRead)) {
                const auto beatsThis = [&frame](const Frame& rival) {
                    return rival.intact && rival.bytes != frame.bytes && rival.overlaps(frame) && rival.beats(frame);
                };
                const bool wins = frame.support >= leastSupport && std::none_of(found.begin(), found.end(), beatsThis) &&
                                  std::none_of(input->reported.begin(), input->reported.end(), beatsThis);
                fates.push_back(wins ? Fate::report : Fate::drop);
            } else {
                // Damaged frames stay while they may support an intact one still to come.
                const bool old = !frame.intact && frame.end + 2 * holdSamples_ < input->samplesRead;
                fates.push_back(old ? Fate::drop : Fate::keep);
            }
        }
        std::vector<Frame> kept;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (fates[i] == Fate::keep)
                kept.push_back(std::move(found[i]));
            else if (fates[i] == Fate::report) {
                input->reported.push_back(found[i]);
                due.push_back(std::move(found[i]));
            }
        }
        found = std::move(kept);
        // Kept as long as a frame still held or to come could overlap or copy them.
        while (!input->reported.empty() && input->reported.front().end + 2 * holdSamples_ < input->samplesRead)
            input->reported.pop_front();
    }
    std::sort(due.begin(), due.end(), [](const Frame& a, const Frame& b) { return a.end < b.end; });
    for (const Frame& frame : due)
        for (std::string& sentence : sentences_.build(frame.bytes.data(), frame.bytes.size() - 2, frame.radioChannel)) {
            const SonavelSentenceCallback callback = on_nmea_sentence_received;
            if (callback)
                callback(sentence.data(), static_cast<std::int32_t>(sentence.size()));
        }
}

void SoundDecoder::reportLevels() {
    framesSinceLevel_ = 0;
    for (const std::unique_ptr<Input>& input : inputs_) {
        const SonavelLevelCallback callback = on_sound_level_changed;
        if (callback)
            callback(static_cast<float>(std::min(100.0, input->peak * 100.0 / 32767.0)), input->levelChannel,
                     static_cast<std::uint8_t>(input->peak >= 32767 ? 1 : 0));
        input->peak = 0;
    }
}

void SoundDecoder::run(std::int32_t* stopFlag) {
    // The flag is written by another thread while this one reads it.
    const auto stopped = [stopFlag] { return stopFlag && std::atomic_ref<std::int32_t>(*stopFlag).load() != 0; };
    const std::size_t chunk = std::max<std::size_t>(1, static_cast<std::size_t>(source_->sampleRate() * readPeriodSeconds));
    std::vector<std::int16_t> frames;
    while (!stopped()) {
        std::size_t count = 0;
        try {
            count = source_->read(frames, chunk);
        } catch (const AudioError&) {
            // The frames found before the capture failed are whole: report them first.
            reportFrames(true);
            throw;
        }
        if (count == 0 && source_->ended()) {
            // The recording is over: nothing can overlap the frames still held.
            reportFrames(true);
            return;
        }
        process(frames, count);
    }
}

} // namespace sonavel
