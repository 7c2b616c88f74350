// The screen DC as a form animation takes it: once a frame the animation gets the screen DC,
// reads a pixel from it and releases it. Six windows, one of them layered at half opacity, lie on
// the headless desktop (1280 x 1024). Reading one pixel of the composed screen, as the tests do,
// is measured too.
//
// The reference, measured in the same run, is one copy of a screen-sized picture in memory: a
// screen DC that composes the screen for its picture and keeps what was drawn on release cannot
// cost less than a few such copies. Prints `ratio: frame / copy` last.
//
// Build in Release to measure: cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release
// Timings use the steady clock directly: they measure, they do not wait.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/win/Windows.h"

namespace {

constexpr int kRuns = 5;  // each timing is the best of this many runs
constexpr int kFrames = 60;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

double bestMilliseconds(const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

LRESULT plainWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void pump() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
}

} // namespace

int main() {
    setenv("QUAYMOR_BACKEND", "headless", 1);
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = plainWindow;
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = "BenchScreenWindow";
    RegisterClass(&windowClass);
    std::vector<HWND> windows;
    for (int i = 0; i < 5; ++i)
        windows.push_back(CreateWindowEx(0, "BenchScreenWindow", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40 + 150 * i,
                                         30 + 120 * i, 500, 400, nullptr, nullptr, nullptr, nullptr));
    HWND layered = CreateWindowEx(WS_EX_LAYERED, "BenchScreenWindow", "", WS_POPUP | WS_VISIBLE, 300, 200, 600, 500,
                                  nullptr, nullptr, nullptr, nullptr);
    SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA);
    windows.push_back(layered);
    pump();

    COLORREF seen = 0;
    const double frames = bestMilliseconds([&] {
        for (int frame = 0; frame < kFrames; ++frame) {
            HDC screen = GetDC(nullptr);
            seen ^= GetPixel(screen, 10 + frame, 10);
            ReleaseDC(nullptr, screen);
        }
    }) / kFrames;
    const double pixels = bestMilliseconds([&] {
        HDC screen = GetDC(nullptr);
        for (int frame = 0; frame < kFrames; ++frame) seen ^= GetPixel(screen, 400 + frame, 300);
        ReleaseDC(nullptr, screen);
    }) / kFrames;

    std::vector<std::uint32_t> from(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0x336699u);
    std::vector<std::uint32_t> to(from.size());
    const double copy = bestMilliseconds([&] {
        for (int frame = 0; frame < kFrames; ++frame) {
            from[static_cast<std::size_t>(frame)] = static_cast<std::uint32_t>(frame);
            std::copy(from.begin(), from.end(), to.begin());
            seen ^= to[static_cast<std::size_t>(frame) * 7];
        }
    }) / kFrames;

    for (HWND hwnd : windows) DestroyWindow(hwnd);
    std::printf("screen DC frame: %.3f ms, pixel read on a held DC: %.4f ms, screen-sized copy: %.3f ms (%u)\n",
                frames, pixels, copy, static_cast<unsigned>(seen & 1));
    std::printf("ratio: %.2f\n", frames / copy);
    return 0;
}
