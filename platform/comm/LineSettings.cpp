#include "platform/comm/LineSettings.h"

#include <termios.h>

namespace comm {

void lineSettingsFromDcb(const DCB& dcb, termios& settings) {
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD;
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    settings.c_cflag |= sizes[dcb.ByteSize >= 5 && dcb.ByteSize <= 8 ? dcb.ByteSize - 5 : 3];
    switch (dcb.Parity) {
    case ODDPARITY: settings.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: settings.c_cflag |= PARENB; break;
    case MARKPARITY: settings.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: settings.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // The terminal has no one-and-a-half stop bits; the longer setting is the nearest.
    if (dcb.StopBits != ONESTOPBIT) settings.c_cflag |= CSTOPB;
    // The terminal couples CTS output flow and RTS input flow in one switch.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) settings.c_cflag |= CRTSCTS;
    settings.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (dcb.fParity) settings.c_iflag |= INPCK;
    if (dcb.fOutX) settings.c_iflag |= IXON;
    if (dcb.fInX) settings.c_iflag |= IXOFF;
    settings.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    settings.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    // With a non-blocking descriptor a read then fails with EAGAIN when nothing is there and
    // gives 0 only when the line has hung up.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
}

void dcbFromLineSettings(const termios& settings, DCB& dcb) {
    switch (settings.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
    }
    if (!(settings.c_cflag & PARENB)) dcb.Parity = NOPARITY;
    else if (settings.c_cflag & CMSPAR) dcb.Parity = (settings.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else dcb.Parity = (settings.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    if (!(settings.c_cflag & CSTOPB)) dcb.StopBits = ONESTOPBIT;
    else if (dcb.StopBits != ONE5STOPBITS) dcb.StopBits = TWOSTOPBITS;
    dcb.fParity = (settings.c_iflag & INPCK) ? 1 : 0;
    dcb.fOutX = (settings.c_iflag & IXON) ? 1 : 0;
    dcb.fInX = (settings.c_iflag & IXOFF) ? 1 : 0;
    dcb.fOutxCtsFlow = (settings.c_cflag & CRTSCTS) ? 1 : 0;
    dcb.XonChar = static_cast<char>(settings.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(settings.c_cc[VSTOP]);
}

} // namespace comm
