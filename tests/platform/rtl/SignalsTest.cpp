// Termination signals reach the main thread as queued calls; the handler itself only writes to a
// pipe.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Signals.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// Serves the main thread's queue until `count` reaches `expected`, within the limit of a wait for
// what must happen.
bool serveUntilCount(const int& count, int expected) {
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (count < expected && std::chrono::steady_clock::now() < limit)
        CheckSynchronize(10);
    return count == expected;
}

TEST(TerminationSignals, InterruptAndTerminateEachQueueOneCallToTheMainThread) {
    int calls = 0;
    std::thread::id caller;
    TTerminationSignals signals([&] {
        ++calls;
        caller = std::this_thread::get_id();
    });
    std::raise(SIGINT);
    ASSERT_TRUE(serveUntilCount(calls, 1));
    EXPECT_EQ(caller, std::this_thread::get_id());
    std::thread([] { std::raise(SIGTERM); }).join();
    EXPECT_TRUE(serveUntilCount(calls, 2));
}

TEST(TerminationSignals, OnlyOneWatcherAtATimeAndTheHandlersGoWithIt) {
    {
        TTerminationSignals first([] {});
        EXPECT_THROW(TTerminationSignals([] {}), Exception);
    }
    struct sigaction current {};
    ::sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    // Free again for the next one.
    TTerminationSignals again([] {});
}

TEST(TerminationSignals, CallStillQueuedWhenTheWatcherGoesIsDropped) {
    int calls = 0;
    {
        TTerminationSignals signals([&] { ++calls; });
        // The handler has written before raise returns; the watcher reads that byte, and queues
        // the call, before the stop byte that the destructor writes and waits on.
        std::raise(SIGINT);
    }
    CheckSynchronize(0);
    EXPECT_EQ(calls, 0);
}

} // namespace
