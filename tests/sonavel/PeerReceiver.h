#pragma once
// The independent peer receiver: Debian's gnuais, a sound-card AIS receiver written elsewhere,
// run on raw audio (signed 16-bit, mono, 48 kHz). What it decodes checks the test-side
// transmitter, and what it decodes in the benchmark is the measure ours is held against.

#include <cstdint>
#include <string>
#include <vector>

namespace sonavel_test {

struct PeerResult {
    // Its sentences in the order it gave them; empty when it could not run.
    std::vector<std::string> sentences;
    // The processor time it used, user and system.
    double cpuSeconds = 0;
    // Why it could not run, or "".
    std::string error;
};

// Runs the peer on `samples` (48 kHz, mono), working in `folder`.
PeerResult runPeerReceiver(const std::vector<std::int16_t>& samples, const std::string& folder);

} // namespace sonavel_test
