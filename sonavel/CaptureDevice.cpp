/*
 * Reads live audio through ALSA and turns device indexes into ALSA device names. openCaptureDevice
 * takes the default device or looks an index up in the list that captureDeviceIds builds, then
 * constructs the source, which opens and configures the device at once, so a source that exists is
 * ready to read. After that the reader calls read repeatedly; it waits, fetches frames and
 * recovers from overruns itself. Failures to open, configure or recover surface as AudioError.
 */
#include "sonavel/AudioSource.h"

#include <alsa/asoundlib.h>

namespace sonavel {

namespace {

constexpr unsigned preferredRate = 48000;

class CaptureDevice : public AudioSource {
public:
    // Each throw after the open closes the handle first, because the destructor does not run for
    // an object whose constructor throws.
    CaptureDevice(const std::string& name, int channels) : channels_(channels) {
        int result = snd_pcm_open(&pcm_, name.c_str(), SND_PCM_STREAM_CAPTURE, 0);
        if (result < 0)
            throw AudioError("Cannot open sound device " + name + ": " + snd_strerror(result));
        snd_pcm_hw_params_t* params = nullptr;
        snd_pcm_hw_params_alloca(&params);
        unsigned rate = preferredRate;
        // The chain stops at the first failing call and keeps its code in result for the message.
        // The rate call writes the rate it settled on back into rate, which may differ from 48000.
        if ((result = snd_pcm_hw_params_any(pcm_, params)) < 0 ||
            (result = snd_pcm_hw_params_set_access(pcm_, params, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
            (result = snd_pcm_hw_params_set_format(pcm_, params, SND_PCM_FORMAT_S16_LE)) < 0 ||
            (result = snd_pcm_hw_params_set_channels(pcm_, params, static_cast<unsigned>(channels))) < 0 ||
            (result = snd_pcm_hw_params_set_rate_near(pcm_, params, &rate, nullptr)) < 0 ||
            (result = snd_pcm_hw_params(pcm_, params)) < 0 || (result = snd_pcm_prepare(pcm_)) < 0) {
            snd_pcm_close(pcm_);
            throw AudioError("Cannot set up sound device " + name + ": " + snd_strerror(result));
        }
        rate_ = rate;
        if (rate_ < 20000) {
            snd_pcm_close(pcm_);
            // Two samples a bit at least: 9600 bit/s need more than 19.2 kHz.
            throw AudioError("Sound device " + name + " gives only " + std::to_string(rate_) + " Hz");
        }
    }
    ~CaptureDevice() override { snd_pcm_close(pcm_); }
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    int channels() const override { return channels_; }
    double sampleRate() const override { return rate_; }
    bool ended() const override { return false; }

    std::size_t read(std::vector<std::int16_t>& frames, std::size_t maxFrames) override {
        // Sized for the largest read up front, since ALSA writes straight into this memory. ALSA
        // counts frames, not samples: 480 frames of stereo fill 960 entries, and the vector is cut
        // to that afterwards.
        frames.resize(maxFrames * static_cast<std::size_t>(channels_));
        for (;;) {
            // A device that stalls must not hold the reader past a stop request.
            if (snd_pcm_wait(pcm_, 100) == 0) {
                frames.clear();
                return 0;
            }
            // A negative result of the wait also comes here, so that errors are handled in one
            // place below.
            const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, frames.data(), maxFrames);
            if (got >= 0) {
                frames.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels_));
                return static_cast<std::size_t>(got);
            }
            // An overrun loses some audio; the stream goes on.
            if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0)
                throw AudioError(std::string("Sound capture failed: ") + snd_strerror(static_cast<int>(got)));
        }
    }

private:
    snd_pcm_t* pcm_ = nullptr;
    int channels_;
    unsigned rate_ = preferredRate;
};

} // namespace

// An index is a position in this list, so cards that cannot be opened and devices without capture
// take up no number. If card 0 captures on device 0 only and card 1 on device 0, index 1 is
// "hw:1,0".
std::vector<std::string> captureDeviceIds() {
    std::vector<std::string> ids;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* control = nullptr;
        const std::string cardId = "hw:" + std::to_string(card);
        if (snd_ctl_open(&control, cardId.c_str(), 0) < 0)
            continue;
        int device = -1;
        while (snd_ctl_pcm_next_device(control, &device) == 0 && device >= 0) {
            snd_pcm_info_t* info = nullptr;
            snd_pcm_info_alloca(&info);
            snd_pcm_info_set_device(info, static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(info, 0);
            snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
            // The query fails for a device without a capture stream, which keeps playback-only
            // devices out.
            if (snd_ctl_pcm_info(control, info) >= 0)
                ids.push_back(cardId + "," + std::to_string(device));
        }
        snd_ctl_close(control);
    }
    return ids;
}

std::unique_ptr<AudioSource> openCaptureDevice(int deviceIndex, int channels) {
    if (deviceIndex < 0)
        return std::make_unique<CaptureDevice>("default", channels);
    // Listed afresh at every call, so an index refers to the devices present now.
    const std::vector<std::string> ids = captureDeviceIds();
    if (static_cast<std::size_t>(deviceIndex) >= ids.size())
        throw AudioError("No sound input device " + std::to_string(deviceIndex));
    // The plug layer converts rate and channels where the hardware cannot.
    return std::make_unique<CaptureDevice>("plug" + ids[static_cast<std::size_t>(deviceIndex)], channels);
}

} // namespace sonavel
