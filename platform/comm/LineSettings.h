#pragma once
// Inside of platform/comm: the translation between the device control block and the terminal's
// settings (frame, parity checking, software and hardware flow, flow characters). The speed and
// the modem lines are set apart from these.

#include "platform/comm/WinComm.h"

struct termios;

namespace comm {

// Makes `settings` a raw line with the frame and flow that `dcb` asks for.
void lineSettingsFromDcb(const DCB& dcb, termios& settings);
// Fills the frame and flow fields of `dcb` from `settings`; `dcb.StopBits` set to one and a half
// stays so while the line has the longer stop setting (the terminal's nearest to it).
void dcbFromLineSettings(const termios& settings, DCB& dcb);

} // namespace comm
