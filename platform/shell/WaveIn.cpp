/*
 * Answers questions about sound capture devices by asking ALSA afresh on each call. A device id is
 * an index into the list of names gathered by walking the cards and their devices. Nothing is kept
 * between calls, so an id may mean another device once a card comes or goes.
 */
#include "platform/shell/WaveIn.h"

#include <alsa/asoundlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// "card name: device name" of each capture device, card by card and device by device: the order
// in which the sound decoder library counts them.
std::vector<std::string> captureDeviceNames() {
    std::vector<std::string> names;
    // ALSA takes -1 as a request for the first card and sets it back to -1 after the last, which
    // ends the loop; the devices below work the same way.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* control = nullptr;
        const std::string cardId = "hw:" + std::to_string(card);
        // A card that cannot be opened gives no names, so the devices of later cards take lower
        // numbers.
        if (snd_ctl_open(&control, cardId.c_str(), 0) < 0)
            continue;
        snd_ctl_card_info_t* cardInfo = nullptr;
        snd_ctl_card_info_alloca(&cardInfo);
        const std::string cardName = snd_ctl_card_info(control, cardInfo) >= 0 ? snd_ctl_card_info_get_name(cardInfo) : cardId;
        int device = -1;
        while (snd_ctl_pcm_next_device(control, &device) == 0 && device >= 0) {
            snd_pcm_info_t* info = nullptr;
            snd_pcm_info_alloca(&info);
            snd_pcm_info_set_device(info, static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(info, 0);
            snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
            // A device without a capture side fails this query and gets no number.
            if (snd_ctl_pcm_info(control, info) >= 0)
                names.push_back(cardName + ": " + snd_pcm_info_get_name(info));
        }
        snd_ctl_close(control);
    }
    return names;
}

} // namespace

UINT waveInGetNumDevs() {
    return static_cast<UINT>(captureDeviceNames().size());
}

MMRESULT waveInGetDevCapsA(std::uintptr_t deviceId, WAVEINCAPSA* caps, UINT size) {
    if (!caps || size < sizeof(WAVEINCAPSA))
        return MMSYSERR_INVALPARAM;
    const std::vector<std::string> names = captureDeviceNames();
    if (deviceId >= names.size())
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof(WAVEINCAPSA));
    // At most 31 characters are copied; the cleared record supplies the closing zero.
    std::strncpy(caps->szPname, names[deviceId].c_str(), sizeof caps->szPname - 1);
    caps->dwFormats = 0xFFF; // every standard rate, mono and stereo, 8 and 16 bits
    caps->wChannels = 2;
    return MMSYSERR_NOERROR;
}
