// The kernel's second terminal interface carries any speed as a number; its header clashes with
// <termios.h>, so this file uses it alone.
#include "platform/comm/LineSpeed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int descriptor, unsigned long request, ...);

namespace comm {

bool setLineSpeed(int descriptor, std::uint32_t rate) {
    struct termios2 settings {};
    if (ioctl(descriptor, TCGETS2, &settings) != 0) return false;
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    return ioctl(descriptor, TCSETS2, &settings) == 0;
}

bool readLineSpeed(int descriptor, std::uint32_t& rate) {
    struct termios2 settings {};
    if (ioctl(descriptor, TCGETS2, &settings) != 0) return false;
    rate = settings.c_ospeed;
    return true;
}

} // namespace comm
