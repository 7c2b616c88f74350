#pragma once
// The output speed of a terminal in bits per second as the kernel holds it (also rates that have
// no terminal constant).

#include <cstdint>

std::uint32_t terminalSpeed(int descriptor);
