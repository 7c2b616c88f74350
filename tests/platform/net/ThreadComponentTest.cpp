#include "platform/net/IdThreadComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ThreadComponent, RunsOnceWithoutLoopAndAgainAtTheNextStart) {
    TIdThreadComponent component;
    component.Loop = false;
    std::atomic<int> runs{0};
    std::thread::id runner;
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

    component.OnException = nullptr;
    component.Start();
    component.WaitFor();
    EXPECT_EQ(component.FatalExceptionMessage(), "run failed");
}
