#pragma once
// Inside of platform/comm: line speeds in bits per second, including rates the terminal interface
// has no constant for (set through the kernel's second terminal interface).

#include <cstdint>

namespace comm {

// Sets input and output speed of the terminal `descriptor` to `rate`; false on failure (errno set).
bool setLineSpeed(int descriptor, std::uint32_t rate);
// Reads the output speed; false on failure (errno set).
bool readLineSpeed(int descriptor, std::uint32_t& rate);

} // namespace comm
