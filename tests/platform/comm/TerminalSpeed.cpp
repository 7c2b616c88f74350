// The kernel's second terminal interface clashes with <termios.h>; it stays in this file.
#include "TerminalSpeed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int descriptor, unsigned long request, ...);

std::uint32_t terminalSpeed(int descriptor) {
    struct termios2 settings {};
    if (ioctl(descriptor, TCGETS2, &settings) != 0) return 0;
    return settings.c_ospeed;
}
