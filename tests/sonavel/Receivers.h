#pragma once
// The two receivers the tests and the benchmark run on the test-side transmitter's audio: ours,
// the library through its C interface on a WAV recording, and the independent peer, Debian's
// gnuais, a sound-card AIS receiver written elsewhere, on raw audio (signed 16-bit, mono,
// 48 kHz). What the peer decodes checks the test-side transmitter, and what it decodes in the
// benchmark is the measure ours is held against.

#include <cstdint>
#include <string>
#include <vector>

namespace sonavel_test {

// A folder of its own for the recordings, removed with it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct ReceiverResult {
    // Its sentences in the order it gave them; empty when it could not run.
    std::vector<std::string> sentences;
    // The processor time it used, user and system.
    double cpuSeconds = 0;
    // Why it could not run, or "".
    std::string error;
};

// Runs the peer on `samples` (48 kHz, mono), working in `folder`.
ReceiverResult runPeerReceiver(const std::vector<std::int16_t>& samples, const std::string& folder);

// Runs ours on `samples` (mono) through SONAVEL_INPUT, working in `folder`, on the calling thread;
// the processor time is that thread's.
ReceiverResult runOurReceiver(const std::vector<std::int16_t>& samples, double sampleRate, const std::string& folder);

} // namespace sonavel_test
