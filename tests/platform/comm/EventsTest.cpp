/*
 * Checks events through the waits on them: manual and automatic reset, the choice among several
 * handles, waking from another thread, time-outs and invalid handles. Tests that use the handle
 * pair build a fresh one, so no signal carries over. The time-out test waits on a second thread
 * while the first moves the clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/comm/WinSync.h"
#include "platform/rtl/Clock.h"
#include "tests/support/ReadCountingClock.h"

namespace {

struct Events {
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Events() {
        CloseHandle(manual);
        CloseHandle(automatic);
    }
};

TEST(Events, ManualResetStaysSignalledAndAutoResetIsTakenByOneWait) {
    Events events;
    SetEvent(events.manual);
    SetEvent(events.automatic);
    EXPECT_EQ(WaitForSingleObject(events.manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(events.manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(events.automatic, 0), WAIT_OBJECT_0);
    // The wait above took the signal, so a zero time-out finds nothing.
    EXPECT_EQ(WaitForSingleObject(events.automatic, 0), WAIT_TIMEOUT);
    ResetEvent(events.manual);
    EXPECT_EQ(WaitForSingleObject(events.manual, 0), WAIT_TIMEOUT);
}

TEST(Events, LowestSignalledIndexWins) {
    Events events;
    SetEvent(events.manual);
    SetEvent(events.automatic);
    const HANDLE both[] = {events.automatic, events.manual};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0);
    // The first wait used up the automatic event, which leaves index 1 as the lowest signalled.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
}

TEST(Events, SetFromAnotherThreadWakesAnEndlessWait) {
    Events events;
    std::thread setter([&] { SetEvent(events.automatic); });
    // Either thread may go first: a signal set before the wait begins stays until the wait takes
    // it.
    EXPECT_EQ(WaitForSingleObject(events.automatic, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(Events, TimeOutRunsOnThePlatformClock) {
    testing_support::ReadCountingClock clock;
    Events events;
    std::atomic<bool> done{false};
    DWORD result = 0;
    // Taken before the thread starts, so that all the waiter's reads count.
    const std::uint64_t before = clock.reads();
    std::thread waiter([&] {
        result = WaitForSingleObject(events.manual, 500);
        done = true;
    });
    // The wait reads the platform clock for its deadline and again in each round: a wait on any
    // other clock never reads this one.
    // (Failures are not fatal here: the waiter must still be joined.)
    EXPECT_TRUE(clock.awaitReads(before + 2)) << "the wait does not look at the platform clock";
    // 499 of its 500 ms: the rounds that saw that time went on waiting.
    EXPECT_TRUE(clock.advanceAndAwaitRounds(499)) << "the wait ended before its time-out";
    EXPECT_FALSE(done);
    clock.advance(1);
    waiter.join();
    // The result is not atomic; the join makes the waiter's write visible here.
    EXPECT_EQ(result, WAIT_TIMEOUT);
}

TEST(Events, UnknownHandlesFail) {
    // Created signalled, so a wait that still reached the event would succeed instead of failing.
    HANDLE stale = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(stale));
    EXPECT_FALSE(CloseHandle(stale));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(stale, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(INVALID_HANDLE_VALUE));
}

} // namespace
