/*
 * Runs the same samples through two receivers and returns sentences, processor time and error in
 * one form. The peer is a child process that reads a raw file and is heard through a pipe on its
 * standard error; ours runs in this process on a WAV file and hands over sentences by callback.
 * That callback writes through a file-level pointer, so runs of ours must not overlap.
 */
#include "tests/sonavel/Receivers.h"

#include "sonavel/sonavel.h"

#include "tests/sonavel/GmskModulator.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>

namespace sonavel_test {

// The process id separates test processes running at once, the counter the folders within one
// process.
ScratchFolder::ScratchFolder() {
    static std::atomic<int> made{0};
    path_ = (std::filesystem::temp_directory_path() /
             ("sonavel-" + std::to_string(::getpid()) + "-" + std::to_string(made++)))
                .string();
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing, which in a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ignored);
}

// The folder must be an absolute path: the child changes into it before it opens the files named
// through it.
ReceiverResult runPeerReceiver(const std::vector<std::int16_t>& samples, const std::string& folder) {
    ReceiverResult result;
    const std::string audio = folder + "/peer-input.raw";
    const std::string config = folder + "/peer.conf";
    writeRaw(audio, samples);
    // One channel; without a configuration of its own it would write one into the home folder.
    std::ofstream(config) << "SoundChannels mono\nSoundLevelLog 0\n";

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        result.error = "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Its decoded sentences appear in the debug log, which goes to standard error.
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
        // Changing folder first makes relative file names of the peer land in the scratch folder.
        // The child leaves by _exit, so it runs none of the exit handlers copied from the parent;
        // code 127 tells the parent that the program could not be started.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execlp("gnuais", "gnuais", "-c", config.c_str(), "-l", audio.c_str(), "-o", "stderr", "-e", "DEBUG",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    // Reads until the child's end closes, which works because the parent has closed its own write
    // end. Waiting for the child first could hang both once the pipe is full.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    // Filled by wait4 for this child alone, so earlier runs do not count; the peer's start-up
    // does.
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                           ? "gnuais is not installed (it is in deps/debian-packages.txt)"
                           : "gnuais failed: " + output.substr(0, 500);
        return result;
    }
    const std::string marker = "IPC buffer: ";
    std::size_t at = 0;
    while ((at = output.find(marker, at)) != std::string::npos) {
        at += marker.size();
        // Without a line end the last sentence runs to the end of the output. The sentences carry
        // no CR LF, so checksumValid would reject them, while joinedPayloads reads them as they
        // are.
        const std::size_t end = output.find_first_of("\r\n", at);
        result.sentences.push_back(output.substr(at, end - at));
    }
    ::unlink(audio.c_str());
    return result;
}

namespace {

// The callback has no argument for a context, so the destination is kept here, set only while
// runOurReceiver runs the decoder.
std::vector<std::string>* ourSentences = nullptr;

void collect(char* sentence, std::int32_t length) {
    ourSentences->emplace_back(sentence, static_cast<std::size_t>(length));
}

// Counts from an arbitrary start; only the difference of two calls on the same thread means
// anything.
double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

ReceiverResult runOurReceiver(const std::vector<std::int16_t>& samples, double sampleRate, const std::string& folder) {
    ReceiverResult result;
    const std::string path = folder + "/ours.wav";
    writeWave(path, sampleRate, samples);
    ::setenv("SONAVEL_INPUT", path.c_str(), 1);
    // The input variable has to be set before this call, which opens the recording.
    if (!initSoundDecoder(0, 0, 0, -1)) {
        result.error = errorSoundDecoder;
    } else {
        ourSentences = &result.sentences;
        on_nmea_sentence_received = collect;
        // Only the run is timed, not the writing of the WAV file or the opening.
        const double start = threadSeconds();
        runSoundDecoder(nullptr);
        result.cpuSeconds = threadSeconds() - start;
        // A run can end with an error after giving sentences, as for a recording cut short; both
        // are kept.
        result.error = errorSoundDecoder;
        // The pointer leads into a local result, so callback and pointer are cleared before it
        // goes out of scope.
        on_nmea_sentence_received = nullptr;
        ourSentences = nullptr;
    }
    // Reached after a failed opening too, once the error text has been copied.
    freeSoundDecoder();
    ::unsetenv("SONAVEL_INPUT");
    ::unlink(path.c_str());
    return result;
}

} // namespace sonavel_test
