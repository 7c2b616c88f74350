#pragma once
// How long a test waits in real time, for another thread, another process, a server or an X
// display. Two kinds of wait, each with its own limit:
//
// - A wait for what must happen (an answer, a window, a process's end, a thread reaching a point)
//   ends as soon as the thing happens, so its limit costs nothing when all is well: it only tells
//   a fault from a slow machine. The slowest build that runs the tests is ThreadSanitizer's on
//   two cores that other work keeps busy: there a viewer's wait for a KMZ document of 10 MB once
//   took more than 20 s on CI and so failed a limit of 20, and the whole case took up to 140 s on
//   two cores of a machine loaded far beyond CI's (scripts/stress-tests.sh). Five minutes leave
//   more than twice that, and stay below the time limit of a case (program/CaseTimeLimit.cpp), so that a
//   wait that fails reports itself before its case is ended as hung.
// - A watch that checks that something does NOT happen (a connection not turned away, a window
//   not shown) costs its whole length every time; it stays short, and a slow machine can only
//   make it pass where it should fail, never the other way round.
//
// A wait that sits in a loop of attempts (click, then wait for the window; send, then wait for
// the answer) waits a short while per attempt and bounds the whole loop by `mustHappenWithin`.

#include <chrono>
#include <thread>

namespace testing_support {

// The limit of a wait for something that must happen.
inline constexpr std::chrono::seconds mustHappenWithin{300};
// The same limit in the milliseconds that poll(), socket time-outs and the platform's time-out
// properties take.
inline constexpr int mustHappenWithinMs = static_cast<int>(std::chrono::milliseconds(mustHappenWithin).count());

// The length of a watch that checks that something does not happen, and the same in milliseconds.
inline constexpr std::chrono::milliseconds mustNotHappenWithin{1000};
inline constexpr int mustNotHappenWithinMs = static_cast<int>(mustNotHappenWithin.count());

// Watches that `holds` stays true for `mustNotHappenWithin`, looking every 20 ms; false at the
// first look where it does not. `holds` may run the program's loop between looks.
template <typename Condition>
bool holdsThroughout(Condition holds) {
    const auto watched = std::chrono::steady_clock::now() + mustNotHappenWithin;
    while (std::chrono::steady_clock::now() < watched) {
        if (!holds()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace testing_support
