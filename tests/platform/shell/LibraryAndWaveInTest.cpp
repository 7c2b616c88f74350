// Loading libraries by name, and the wave-input device list.

#include "platform/shell/DynLibs.h"
#include "platform/shell/WaveIn.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace {

TEST(LoadLibrary, FindsTheDecoderLibraryBesideTheProgramByItsWindowsNameAndBindsItsExports) {
    for (const char* name : {"sonavel", "sonavel.dll", "SONAVEL.DLL"}) {
        const HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        for (const char* symbol : {"initSoundDecoder", "runSoundDecoder", "freeSoundDecoder", "errorSoundDecoder",
                                   "on_nmea_sentence_received", "on_sound_level_changed"})
            EXPECT_NE(GetProcAddress(module, symbol), nullptr) << symbol;
        // Only the C interface leaves the library.
        EXPECT_EQ(GetProcAddress(module, "_ZN7sonavel18frameCheckSequenceEPKhm"), nullptr);
        EXPECT_EQ(GetProcAddress(module, "noSuchFunction"), nullptr);
        EXPECT_EQ(FreeLibrary(module), TRUE);
    }
}

TEST(LoadLibrary, LoadsNothingButWhatIsBesideTheProgram) {
    // zlib's development library is on the system's library path, where the loader would find it
    // by its bare name; a program's libraries come from its own folder only.
    void* onThePath = ::dlopen("libz.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(onThePath, nullptr) << "libz.so is not on the library path (the case is not made)";
    ::dlclose(onThePath);
    EXPECT_EQ(LoadLibraryA("z"), nullptr);
    EXPECT_EQ(LoadLibraryA("z.dll"), nullptr);
}

TEST(LoadLibrary, UnknownLibrariesAndHandlesFail) {
    EXPECT_EQ(LoadLibraryA("no_such_library_here"), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "initSoundDecoder"), nullptr);
    EXPECT_EQ(FreeLibrary(nullptr), FALSE);
}

TEST(WaveIn, EveryCountedDeviceHasANameOfAtMost31CharactersAndNoMore) {
    const UINT count = waveInGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        WAVEINCAPSA caps;
        std::memset(&caps, 0x55, sizeof caps);
        ASSERT_EQ(waveInGetDevCapsA(id, &caps, sizeof caps), MMSYSERR_NOERROR);
        EXPECT_LE(std::strlen(caps.szPname), 31u);
        EXPECT_GT(std::strlen(caps.szPname), 0u);
    }
    WAVEINCAPSA caps{};
    EXPECT_EQ(waveInGetDevCapsA(count, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInGetDevCapsA(0, &caps, 10), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInGetDevCapsA(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
}

} // namespace
