// The allocator's policy measured over the whole station: the same work in two processes, one on
// the allocator's own defaults, one with the mapping and trimming thresholds fixed at 1 MiB at its
// start (what the station once set whenever it served a document). Each process runs, on the
// headless window system and with 10,000 vessels:
//   - present: the main window, widened to 1,200 pixels (2.4 MB of pixels), repainted whole and
//     composed as a display backend presents it, into a buffer kept between presents and into a
//     fresh one each time;
//   - road: 100,000 position reports decoded and put into the vessel list, as the station does for
//     each message it forwards;
//   - serve: the document served over HTTP built 20 times, the counters changed between builds,
//     and how much the resident size grew over the builds once their documents have gone.
// Each figure is the best of three rounds. Printed per process, then the ratio of each figure
// with the thresholds fixed to that on the defaults.
//
// Usage: bench_memory (build with -DCMAKE_BUILD_TYPE=Release).
// Prints `ratio: fixed / defaults` last: the geometric mean of the three times' ratios.

#include "bench/support/Sentences.h"
#include "core/main.h"
#include "platform/win/Screen.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t vesselCount = 10000;

template <class Work>
double bestMilliseconds(Work work) {
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The work of one process; prints "figures present-kept present-fresh road serve resident
// documentMb" on a line of its own.
int measure(bool fixedThresholds) {
    if (fixedThresholds) {
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 20);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quaymor-bench-memory-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    double presentKept = 0;
    double presentFresh = 0;
    double road = 0;
    double serve = 0;
    double resident = 0;
    double documentMb = 0;
    {
        TfrmMain station(folder.string() + "/");
        station.SetBounds(0, 0, 1200, 400);
        station.Show();
        HWND window = station.Handle();

        // The road first: it fills the vessel list that the document then shows.
        std::vector<String> lines;
        for (std::uint32_t step = 0; step < 10; ++step)
            for (std::uint32_t vessel = 0; vessel < vesselCount; ++vessel)
                lines.push_back(benchsupport::positionReport(vessel, step));
        std::uint32_t round = 0;
        road = bestMilliseconds([&] {
            for (const String& line : lines)
                station.dispatchLine(line);
            ++round;
        }) / static_cast<double>(lines.size()) * 1000.0; // microseconds per message

        std::vector<std::uint32_t> kept;
        int width = 0;
        int height = 0;
        const auto present = [&](std::vector<std::uint32_t>& pixels) {
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
            win::composeWindow(window, pixels, &width, &height);
        };
        presentKept = bestMilliseconds([&] {
            for (int frame = 0; frame < 50; ++frame)
                present(kept);
        }) / 50;
        presentFresh = bestMilliseconds([&] {
            for (int frame = 0; frame < 50; ++frame) {
                std::vector<std::uint32_t> fresh;
                present(fresh);
            }
        }) / 50;

        std::size_t bytes = 0;
        const double residentBefore = residentMb();
        serve = bestMilliseconds([&] {
            for (int build = 0; build < 20; ++build) {
                station.lblOtherCount->add();
                TKmlDocumentCache::Key built;
                bytes = station.buildServedDocument(built)->text.size();
            }
        }) / 20;
        documentMb = static_cast<double>(bytes) / 1048576.0;
        // What the builds left resident: their working memory, kept for the next build.
        resident = residentMb() - residentBefore;
        std::fprintf(stderr, "%s: window %d x %d (%.1f MB of pixels)\n", fixedThresholds ? "fixed" : "defaults",
                     width, height, static_cast<double>(width) * height * 4 / 1e6);
    }
    std::filesystem::remove_all(folder);
    std::printf("figures %.4f %.4f %.3f %.2f %.1f %.2f\n", presentKept, presentFresh, road, serve, resident, documentMb);
    return 0;
}

struct Figures {
    double presentKept = 0, presentFresh = 0, road = 0, serve = 0, resident = 0, documentMb = 0;
};

Figures runChild(const char* self, const char* policy) {
    const std::string command = std::string("'") + self + "' " + policy;
    FILE* pipe = ::popen(command.c_str(), "r");
    Figures figures;
    int found = 0;
    char line[512];
    while (pipe && std::fgets(line, sizeof line, pipe))
        if (std::strncmp(line, "figures ", 8) == 0)
            found = std::sscanf(line + 8, "%lf %lf %lf %lf %lf %lf", &figures.presentKept, &figures.presentFresh,
                                &figures.road, &figures.serve, &figures.resident, &figures.documentMb);
    if (pipe)
        ::pclose(pipe);
    if (found != 6) {
        std::fprintf(stderr, "the %s run failed\n", policy);
        std::exit(1);
    }
    return figures;
}

void print(const char* name, const Figures& f) {
    std::printf("%-9s present %.3f ms (kept buffer), %.3f ms (fresh buffer); road %.2f us a message; "
                "serve %.1f ms a build; resident size grown by the builds %.0f MB (%.1f documents of %.1f MB)\n",
                name, f.presentKept, f.presentFresh, f.road, f.serve, f.resident, f.resident / f.documentMb,
                f.documentMb);
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QUAYMOR_BACKEND", "headless", 1);
    if (argc > 1)
        return measure(std::strcmp(argv[1], "fixed") == 0);
    const Figures defaults = runChild(argv[0], "defaults");
    const Figures fixed = runChild(argv[0], "fixed");
    print("defaults", defaults);
    print("fixed", fixed);
    const double present = fixed.presentKept / defaults.presentKept;
    const double fresh = fixed.presentFresh / defaults.presentFresh;
    const double road = fixed.road / defaults.road;
    const double serve = fixed.serve / defaults.serve;
    std::printf("fixed / defaults: present %.2f (kept buffer), %.2f (fresh buffer); road %.2f; serve %.2f\n", present,
                fresh, road, serve);
    std::printf("ratio: %.2f\n", std::cbrt(present * road * serve));
    return 0;
}
