/*
 * Checks a restartable worker thread: single and looping runs, stopping, exceptions, calls back to
 * the main thread and timed waits. The test thread starts a run, then waits for its end before
 * reading plain variables the run wrote; values read during a run are atomic. The last test uses a
 * virtual clock, so its waits end only when the test advances time or asks for a stop.
 */
#include "platform/net/IdThreadComponent.h"

#include "platform/rtl/Clock.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ThreadComponent, RunsOnceWithoutLoopAndAgainAtTheNextStart) {
    TIdThreadComponent component;
    component.Loop = false;
    std::atomic<int> runs{0};
    std::thread::id runner;
    // `runner` needs no lock, since it is read only after WaitFor has seen the run end.
    component.OnRun = [&](TIdThreadComponent* sender) {
        EXPECT_EQ(sender, &component);
        runner = std::this_thread::get_id();
        ++runs;
    };
    component.Start();
    component.WaitFor();
    EXPECT_EQ(runs, 1);
    EXPECT_NE(runner, std::this_thread::get_id());
    EXPECT_TRUE(component.Stopped());
    component.Start();
    component.WaitFor();
    EXPECT_EQ(runs, 2);
}

TEST(ThreadComponent, StopEndsALoopingRunThatPollsStopped) {
    TIdThreadComponent component;
    component.Loop = true;
    std::atomic<int> passes{0};
    std::atomic<bool> sawStop{false};
    component.OnRun = [&](TIdThreadComponent* sender) {
        ++passes;
        if (sender->Stopped()) sawStop = true;
    };
    component.Start();
    while (passes < 3) std::this_thread::yield();
    EXPECT_TRUE(component.Active());
    // Returns only when the run has ended, so the count taken below can no longer change.
    component.TerminateAndWaitFor();
    EXPECT_TRUE(component.Stopped());
    const int after = passes;
    std::this_thread::yield();
    EXPECT_EQ(passes, after);
}

TEST(ThreadComponent, StopWaitServesSynchronizeFromTheRun) {
    TIdThreadComponent component;
    component.Loop = false;
    std::atomic<bool> ranOnMain{false};
    component.OnRun = [&](TIdThreadComponent* sender) {
        while (!sender->Stopped()) std::this_thread::yield();
        // The owner is now waiting in TerminateAndWaitFor on the main thread.
        TThread::Synchronize(nullptr, [&] { ranOnMain = TThread::CurrentThreadIsMain(); });
    };
    component.Start();
    // The run leaves its loop only after this call has asked it to stop, and then needs the main
    // thread for Synchronize. The wait must serve that call, or both threads would block each
    // other.
    component.TerminateAndWaitFor();
    EXPECT_TRUE(ranOnMain);
}

TEST(ThreadComponent, AnExceptionEndsTheRunAndReachesOnException) {
    TIdThreadComponent component;
    std::string seen;
    component.OnRun = [](TIdThreadComponent*) { throw Exception("run failed"); };
    component.OnException = [&](TIdThreadComponent*, Exception& error) { seen = error.Message(); };
    component.Start();
    component.WaitFor();
    EXPECT_EQ(seen, "run failed");
    EXPECT_TRUE(component.Stopped());

    // With no handler set, the exception must not escape the thread; its text is kept for the
    // owner to read afterwards.
    component.OnException = nullptr;
    component.Start();
    component.WaitFor();
    EXPECT_EQ(component.FatalExceptionMessage(), "run failed");
}

TEST(ThreadComponent, WaitForStopEndsAtStopOrWhenItsTimeOnThePlatformClockHasPassed) {
    rtl::ScopedVirtualClock clock;
    TIdThreadComponent component;
    component.Loop = false;
    std::atomic<int> timedOut{0};
    std::atomic<bool> stopSeen{false};
    std::stop_token token;
    component.OnRun = [&](TIdThreadComponent* sender) {
        // Taken before waiting, to show that a token handed out earlier reports a stop requested
        // later.
        token = sender->StopToken();
        while (!sender->WaitForStop(1000)) ++timedOut;
        stopSeen = token.stop_requested();
    };
    component.Start();
    // The run must already be waiting before time moves; a wait begun after the advance would
    // count its 1000 ms from the later moment.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    clock->advance(999);
    // A second wait can begin only after the first has timed out, so none may be seen at 999 ms.
    // The last millisecond below completes the 1000.
    EXPECT_FALSE(clock->awaitWaitsBegun(2, testing_support::mustNotHappenWithinMs))
        << "the wait ended before its second";
    clock->advance(1);
    ASSERT_TRUE(clock->awaitWaitsBegun(2, testing_support::mustHappenWithinMs));
    EXPECT_EQ(timedOut, 1);
    // Stop ends the next wait without the clock moving; the run's token tells the stop too.
    component.TerminateAndWaitFor();
    // Still 1: the second wait returned true because of the stop, so the loop ended without
    // counting another time-out.
    EXPECT_EQ(timedOut, 1);
    EXPECT_TRUE(stopSeen);
    // A new run has a token of its own, not yet stopped.
    component.OnRun = [&](TIdThreadComponent* sender) { stopSeen = sender->StopToken().stop_requested(); };
    component.Start();
    component.WaitFor();
    EXPECT_FALSE(stopSeen);
}
