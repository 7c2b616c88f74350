#include "sonavel/SoundDecoder.h"

#include <cstdlib>
#include <string>

namespace sonavel {

namespace {

constexpr double levelPeriodSeconds = 0.1;
constexpr double readPeriodSeconds = 0.02;
// The DC trackers of the two demodulators of each channel.
constexpr double steadyDcSeconds = 0.05;
constexpr double quickDcSeconds = 0.004;
// A frame equal to the last one within this time is the other demodulator's copy of it; a
// transmitter repeats a message no sooner than a slot (26.7 ms) later.
constexpr double sameFrameSeconds = 0.02;

} // namespace

int SoundDecoder::deviceChannels(ChannelChoice choice) {
    return choice == ChannelChoice::mono ? 1 : 2;
}

SoundDecoder::SoundDecoder(std::unique_ptr<AudioSource> source, ChannelChoice choice)
    : source_(std::move(source)),
      choice_(choice),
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
    auto input = std::make_unique<Input>();
    input->levelChannel = levelChannel;
    input->radioChannel = radioChannel;
    Input* const target = input.get();
    for (double dc : {steadyDcSeconds, quickDcSeconds})
        input->demodulators.push_back(std::make_unique<ChannelDemodulator>(
            source_->sampleRate(), dc, [this, target](const std::vector<std::uint8_t>& frame) { onFrame(*target, frame); }));
    inputs_.push_back(std::move(input));
}

void SoundDecoder::onFrame(Input& input, const std::vector<std::uint8_t>& frame) {
    const auto window = static_cast<std::uint64_t>(source_->sampleRate() * sameFrameSeconds);
    if (frame == input.lastFrame && input.samples - input.lastFrameSample <= window)
        return;
    input.lastFrame = frame;
    input.lastFrameSample = input.samples;
    const char radioChannel = input.radioChannel;
    const std::vector<std::uint8_t> message = messageBytesOfFrame(frame);
    const int type = messageType(message);
    if (type < 1 || type > 27)
        return;
    for (std::string& sentence : sentences_.build(message, radioChannel)) {
        const SonavelSentenceCallback callback = on_nmea_sentence_received;
        if (callback)
            callback(sentence.data(), static_cast<std::int32_t>(sentence.size()));
    }
}

void SoundDecoder::process(const std::vector<std::int16_t>& frames, std::size_t count) {
    const std::size_t stride = static_cast<std::size_t>(source_->channels());
    for (std::size_t frame = 0; frame < count; ++frame) {
        const std::int16_t* samples = frames.data() + frame * stride;
        for (const std::unique_ptr<Input>& input : inputs_) {
            int sample;
            if (stride == 1)
                sample = samples[0];
            else if (choice_ == ChannelChoice::mono)
                sample = (samples[0] + samples[1]) / 2;
            else
                sample = samples[input->levelChannel];
            input->peak = std::max(input->peak, std::abs(sample));
            ++input->samples;
            for (const std::unique_ptr<ChannelDemodulator>& demodulator : input->demodulators)
                demodulator->pushSample(static_cast<float>(sample));
        }
        if (++framesSinceLevel_ >= levelPeriodFrames_)
            reportLevels();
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
        const std::size_t count = source_->read(frames, chunk);
        if (count == 0 && source_->ended())
            return;
        process(frames, count);
    }
}

} // namespace sonavel
