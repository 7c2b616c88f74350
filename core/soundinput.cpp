// The sound-card input: the decoder library, loaded by name, turns the receiver's audio into
// sentences on the receive thread.

#include "core/main.h"

#include "platform/shell/DynLibs.h"
#include "platform/shell/WaveIn.h"

#include <cmath>

namespace {

using InitSoundDecoder = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
using RunSoundDecoder = void (*)(std::int32_t*);
using FreeSoundDecoder = void (*)();
using SentenceCallback = void (*)(char*, std::int32_t);
using LevelCallback = void (*)(float, std::int32_t, std::uint8_t);

// The window the callbacks report to: they carry no context of their own, and one sound input
// runs at a time.
std::atomic<TfrmMain*> soundWindow{nullptr};

// The library's functions and variables, bound while it is loaded.
class SoundDecoderLibrary {
public:
    SoundDecoderLibrary() : module_(LoadLibraryA("sonavel")) {
        if (!module_)
            return;
        init = reinterpret_cast<InitSoundDecoder>(GetProcAddress(module_, "initSoundDecoder"));
        run = reinterpret_cast<RunSoundDecoder>(GetProcAddress(module_, "runSoundDecoder"));
        release = reinterpret_cast<FreeSoundDecoder>(GetProcAddress(module_, "freeSoundDecoder"));
        error = static_cast<const char*>(GetProcAddress(module_, "errorSoundDecoder"));
        onSentence = static_cast<SentenceCallback*>(GetProcAddress(module_, "on_nmea_sentence_received"));
        onLevel = static_cast<LevelCallback*>(GetProcAddress(module_, "on_sound_level_changed"));
    }
    ~SoundDecoderLibrary() {
        if (module_)
            FreeLibrary(module_);
    }
    SoundDecoderLibrary(const SoundDecoderLibrary&) = delete;
    SoundDecoderLibrary& operator=(const SoundDecoderLibrary&) = delete;

    bool complete() const { return init && run && release && error && onSentence && onLevel; }

    InitSoundDecoder init = nullptr;
    RunSoundDecoder run = nullptr;
    FreeSoundDecoder release = nullptr;
    const char* error = nullptr;
    SentenceCallback* onSentence = nullptr;
    LevelCallback* onLevel = nullptr;

private:
    HMODULE module_;
};

} // namespace

void TfrmMain::runSoundInput() {
    {
        // A Stop that came before this point already asked for the end.
        std::lock_guard lock(stopMutex_);
        std::atomic_ref<std::int32_t>(soundStopFlag).store(receiveThread->Stopped() ? 1 : 0);
    }
    resetSoundLevels();

    std::int32_t channelCode = 1;
    String channelText = "Stereo";
    switch (input_.soundChannel) {
    case 1: channelCode = 0; channelText = "Mono"; break;
    case 2: channelCode = 2; channelText = "Left"; break;
    case 3: channelCode = 3; channelText = "Right"; break;
    default: break;
    }

    SoundDecoderLibrary library;
    if (!library.complete()) {
        showInputFailure("Sound decoder library not found");
        return;
    }
    soundWindow = this;
    if (library.init(channelCode, 0, 0, static_cast<std::int32_t>(input_.port)) != 0) {
        clearFailure(FailureSource::input);
        showInputStatus(channelText);
        *library.onSentence = soundSentenceReceived;
        *library.onLevel = input_.soundLevelsShown ? soundLevelChanged : nullptr;
        library.run(&soundStopFlag);
        // The run ends by itself when the capture fails (a device unplugged, a recording cut
        // short): its reason takes the status line, as a failed opening does.
        if (std::atomic_ref<std::int32_t>(soundStopFlag).load() == 0 && library.error[0] != '\0')
            showInputFailure(library.error);
    } else {
        showInputFailure(library.error);
    }
    library.release();
    *library.onSentence = nullptr;
    *library.onLevel = nullptr;
    soundWindow = nullptr;
    resetSoundLevels();
}

void TfrmMain::soundSentenceReceived(char* sentence, std::int32_t length) {
    TfrmMain* const window = soundWindow;
    if (!window || length < 2)
        return;
    // The sentence ends in CR LF, cut off in the library's own buffer.
    sentence[length - 2] = '\0';
    try {
        window->dispatchLine(String(sentence));
    } catch (const std::exception& error) {
        window->showFailureBalloon(FailureSource::soundSentence, error.what(), "Sound input");
    } catch (...) {
        window->showFailureBalloon(FailureSource::soundSentence, "Unknown error in a received sentence", "Sound input");
    }
}

void TfrmMain::soundLevelChanged(float level, std::int32_t channel, std::uint8_t clipping) {
    TfrmMain* const window = soundWindow;
    if (!window)
        return;
    window->showSoundLevel(channel, static_cast<int>(std::trunc(level)), clipping != 0);
}

std::vector<String> TfrmMain::soundInputDeviceNames() {
    std::vector<String> names;
    const UINT count = waveInGetNumDevs();
    for (UINT index = 0; index < count; ++index) {
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(index, &caps, sizeof caps) == MMSYSERR_NOERROR)
            names.emplace_back(caps.szPname);
        else
            names.emplace_back();
    }
    return names;
}
