// Replays corpora without libFuzzer: every file named on the command line, and every file in the
// folders named there (in name order), goes once through the harness. A harness that finds a
// fault aborts under the sanitizers, so a finished replay means every input passed.
//
// Each input is also held to limits of its own, as libFuzzer holds it with -timeout and
// -rss_limit_mb: the CPU time the process spends on it, and how far the process's peak resident
// memory rises above what it held before the input. An input past either ends the replay with
// its name, while it runs (a watch thread samples both) or as it ends (the kernel's peak). The
// limits are the build's (QUAYMOR_REPLAY_CPU_SECONDS, QUAYMOR_REPLAY_MEMORY_MB), or those of the
// environment variables of the same names. The slowest and the hungriest inputs are named at the
// end, so that a corpus creeping towards the limits shows.

#include "fuzz/FuzzSupport.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& argument) {
    if (!std::filesystem::is_directory(argument))
        return {argument};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argument))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

double limitOf(const char* variable, double built) {
    const char* text = std::getenv(variable);
    return text && *text ? std::atof(text) : built;
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The kernel's peak of resident memory, in MB; after restartPeak, the peak since then.
double peakMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

bool restartPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

struct Cost {
    std::string input;
    double cpu = 0;
    double memory = 0;
};

// The input under way, watched from a thread of its own.
class Watch {
public:
    Watch(double cpuLimit, double memoryLimit)
        : cpuLimit_(cpuLimit), memoryLimit_(memoryLimit), thread_([this] { run(); }) {}
    ~Watch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void begin(const std::string& input) {
        const bool peakRestarted = restartPeak();
        std::lock_guard lock(mutex_);
        cost_ = Cost{input};
        startCpu_ = cpuSeconds();
        startMemory_ = residentMb();
        peakRestarted_ = peakRestarted;
        sampledPeak_ = startMemory_;
        running_ = true;
    }
    Cost end() {
        std::lock_guard lock(mutex_);
        running_ = false;
        cost_.cpu = cpuSeconds() - startCpu_;
        const double peak = peakRestarted_ ? std::max(peakMb(), sampledPeak_) : sampledPeak_;
        cost_.memory = std::max(0.0, peak - startMemory_);
        judge(cost_);
        return cost_;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; })) {
            if (!running_)
                continue;
            sampledPeak_ = std::max(sampledPeak_, residentMb());
            judge(Cost{cost_.input, cpuSeconds() - startCpu_, sampledPeak_ - startMemory_});
        }
    }
    // Ends the replay when `cost` is past a limit.
    void judge(const Cost& cost) const {
        if (cost.cpu > cpuLimit_)
            fail("%s: %.1f s of CPU, past the limit of %g s for one input\n", cost.input, cost.cpu, cpuLimit_);
        if (cost.memory > memoryLimit_)
            fail("%s: its memory rose by %.0f MB, past the limit of %g MB for one input\n", cost.input, cost.memory,
                 memoryLimit_);
    }
    [[noreturn]] static void fail(const char* format, const std::string& input, double used, double limit) {
        std::fprintf(stderr, format, input.c_str(), used, limit);
        std::fflush(stderr);
        std::_Exit(1);
    }

    const double cpuLimit_;
    const double memoryLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool running_ = false;
    Cost cost_;
    double startCpu_ = 0;
    double startMemory_ = 0;
    double sampledPeak_ = 0;
    bool peakRestarted_ = false;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    const double cpuLimit = limitOf("QUAYMOR_REPLAY_CPU_SECONDS", QUAYMOR_REPLAY_CPU_SECONDS);
    const double memoryLimit = limitOf("QUAYMOR_REPLAY_MEMORY_MB", QUAYMOR_REPLAY_MEMORY_MB);
    std::size_t replayed = 0;
    Cost slowest, hungriest;
    {
        Watch watch(cpuLimit, memoryLimit);
        for (int i = 1; i < argc; ++i) {
            if (!std::filesystem::exists(argv[i])) {
                std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
                return 1;
            }
            for (const std::filesystem::path& file : inputsOf(argv[i])) {
                const std::vector<std::uint8_t> bytes = fuzz::readFile(file);
                watch.begin(file.string());
                LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
                const Cost cost = watch.end();
                if (cost.cpu > slowest.cpu)
                    slowest = cost;
                if (cost.memory > hungriest.memory)
                    hungriest = cost;
                ++replayed;
            }
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "no input replayed\n");
        return 1;
    }
    std::printf("%zu inputs replayed within %g s of CPU and %g MB each; slowest %s (%.2f s), hungriest %s (%.0f MB)\n",
                replayed, cpuLimit, memoryLimit, slowest.input.c_str(), slowest.cpu, hungriest.input.c_str(),
                hungriest.memory);
    return 0;
}
