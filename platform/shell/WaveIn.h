#pragma once
// The wave-input devices: the system's sound capture devices, numbered 0 upward in the order the
// sound decoder library opens them by index.
//
// Thread safety: every function may be called from any thread.

#include "platform/win/WinTypes.h"

#include <cstdint>

using MMRESULT = UINT;
using MMVERSION = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);

struct WAVEINCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    char szPname[32]; // the device's name, at most 31 characters
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
static_assert(sizeof(WAVEINCAPSA) == 48);

// The number of capture devices.
UINT waveInGetNumDevs();
// The capabilities of device `deviceId`: its name, two channels, all formats.
MMRESULT waveInGetDevCapsA(std::uintptr_t deviceId, WAVEINCAPSA* caps, UINT size);
