#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/comm/WinSync.h"
#include "platform/rtl/Clock.h"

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
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
}

TEST(Events, SetFromAnotherThreadWakesAnEndlessWait) {
    Events events;
    std::thread setter([&] { SetEvent(events.automatic); });
    EXPECT_EQ(WaitForSingleObject(events.automatic, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(Events, TimeOutRunsOnThePlatformClock) {
    rtl::ScopedVirtualClock clock;
    Events events;
    const auto start = clock->ticks();
    std::atomic<bool> done{false};
    DWORD result = 0;
    std::thread waiter([&] {
        result = WaitForSingleObject(events.manual, 500);
        done = true;
    });
    // Only the virtual clock's time can end the wait; it must have moved by the whole time-out.
    while (!done) {
        clock->advance(1);
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_GE(clock->ticks() - start, 500u);
}

TEST(Events, UnknownHandlesFail) {
    HANDLE stale = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(stale));
    EXPECT_FALSE(CloseHandle(stale));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(stale, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(INVALID_HANDLE_VALUE));
}

} // namespace
