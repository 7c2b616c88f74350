/*
 * Checks the virtual clock, which stands in for the platform's time while a ScopedVirtualClock
 * lives: Sleep, tick counts, timed waits and Unix time then move just when a test advances it.
 * Tests with a second thread first wait until that thread is seen sleeping.
 */
#include "platform/rtl/Clock.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(VirtualClock, SleepEndsOnlyWhenTimeIsAdvanced) {
    rtl::ScopedVirtualClock clock;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(100);
        woke = true;
    });
    // The 100 ms count from the moment the thread calls Sleep. If time moved before that, the
    // sleep would end later than the test advances and join would hang.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    clock->advance(99);
    EXPECT_FALSE(woke);
    EXPECT_EQ(clock->sleepers(), 1);
    clock->advance(1);
    sleeper.join();
    EXPECT_TRUE(woke);
}

TEST(VirtualClock, WaitEndsWhenConditionIsMetBeforeTheDeadline) {
    rtl::ScopedVirtualClock clock;
    std::mutex mutex;
    std::condition_variable condition;
    bool flag = false;
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        // Virtual time stands still here, so the deadline can't pass and a met condition is the
        // way out. The true result is stored as 1, distinct from the initial -1.
        result = rtl::Clock::current().waitUntil(lock, condition, GetTickCount64() + 5000, [&] { return flag; });
    });
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    {
        std::lock_guard guard(mutex);
        flag = true;
    }
    condition.notify_all();
    waiter.join();
    EXPECT_EQ(result, 1);
}

TEST(VirtualClock, TicksAndWallTimeMoveTogether) {
    rtl::ScopedVirtualClock clock;
    const auto startTicks = GetTickCount64();
    const auto startTime = UnixTime();
    clock->advance(61000);
    EXPECT_EQ(GetTickCount64() - startTicks, 61000u);
    EXPECT_EQ(UnixTime() - startTime, 61);
}
