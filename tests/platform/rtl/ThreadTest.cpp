/*
 * Exercises worker threads, events and the critical section, and above all the queue that carries
 * calls to the main thread. A worker's Queue posts a call and goes on, while Synchronize waits
 * until the call has run and brings its exception back. The test thread is the main thread, so
 * those calls run when it serves them, through CheckSynchronize or while it waits for or deletes a
 * thread. Because a mistake here tends to hang, many waits carry a limit or a watchdog. Time-outs
 * run on a virtual clock, which is moved once a sleeper is known to be waiting.
 */
#include "platform/rtl/Classes.h"
#include "platform/rtl/SyncObjs.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs a function as Execute.
class LambdaThread : public TThread {
public:
    // body_ is constructed after the TThread part, so Execute must not run before the whole object
    // exists. Threads are therefore suspended by default, and the test that passes false builds
    // its object through NewObject.
    explicit LambdaThread(std::function<void(LambdaThread&)> body, bool suspended = true)
        : TThread(suspended), body_(std::move(body)) {}
    using TThread::Queue;
    using TThread::SetReturnValue;
    using TThread::Synchronize;

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

// Pumps the main-thread queue until `done` or a real-time limit, as a message loop would.
bool pumpUntil(const std::function<bool()>& done, int limitMs = testing_support::mustHappenWithinMs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // The condition is tested before the limit, so one that already holds succeeds even when time
    // is up.
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        CheckSynchronize(0);
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(TThread, SynchronizeAndQueueRunOnTheMainThreadInTheOrderMade) {
    ASSERT_TRUE(TThread::CurrentThreadIsMain());
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    // Manual reset, so that the zero-length waits in pumpUntil can see the signal without using it
    // up.
    TEvent queued(true, false);
    LambdaThread worker([&](LambdaThread& self) {
        // The returned call runs after `note` has ended, so it carries its own copy of n. `order`
        // needs no lock as long as the calls run on the main thread, which allOnMain checks.
        const auto note = [&](int n) {
            return [&, n] {
                if (!TThread::CurrentThreadIsMain()) allOnMain = false;
                order.push_back(n);
            };
        };
        self.Queue(note(1));
        self.Queue(note(2));
        self.Synchronize(note(3));  // returns only after 1 and 2 ran
        self.Queue(note(4));
        queued.SetEvent();
    });
    worker.Start();
    ASSERT_TRUE(pumpUntil([&] { return queued.WaitFor(0) == wrSignaled; }));
    worker.WaitFor();
    // Call 4 is posted before the event is set but may not have run when the pump sees the event;
    // this serves it if WaitFor has not.
    CheckSynchronize(0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(allOnMain);
}

TEST(TThread, WaitForOnTheMainThreadServesSynchronizeSoTheWorkerCanFinish) {
    int servedOnMain = 0;
    LambdaThread worker([&](LambdaThread& self) {
        for (int i = 0; i < 3; ++i)
            self.Synchronize([&] { servedOnMain += TThread::CurrentThreadIsMain() ? 1 : 0; });
        self.SetReturnValue(7);
    });
    worker.Start();
    std::atomic<bool> returned{false};
    // A watchdog fails the test instead of hanging it when WaitFor deadlocks.
    std::thread watchdog([&] {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (!returned && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        if (!returned) {
            ADD_FAILURE() << "WaitFor deadlocked";
            // The recorded failure alone would not free the main thread, which is still blocked in
            // WaitFor.
            std::abort();
        }
    });
    const int result = worker.WaitFor();
    // Must come before the join, or the watchdog would run to its limit and abort.
    returned = true;
    watchdog.join();
    EXPECT_EQ(result, 7);
    EXPECT_EQ(servedOnMain, 3);
}

TEST(TThread, FatalExceptionCarriesTheExceptionThatEscapedExecute) {
    LambdaThread worker([](LambdaThread&) { throw EConvertError("bad value"); });
    worker.Start();
    worker.WaitFor();
    ASSERT_TRUE(worker.FatalException());
    try {
        // Rethrowing keeps the original type, so the handler can catch EConvertError itself.
        std::rethrow_exception(worker.FatalException());
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "bad value");
    }
    LambdaThread clean([](LambdaThread&) {});
    clean.Start();
    clean.WaitFor();
    EXPECT_FALSE(clean.FatalException());
}

TEST(TThread, SynchronizeRaisesTheMainThreadsExceptionInTheWorker) {
    String caught;
    LambdaThread worker([&](LambdaThread& self) {
        try {
            // Thrown on the main thread while it serves the call inside WaitFor, yet caught here
            // in the worker; the main thread's wait goes on undisturbed.
            self.Synchronize([] { throw EInvalidOperation("refused"); });
        } catch (const EInvalidOperation& e) {
            caught = e.Message();
        }
    });
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(caught, "refused");
}

TEST(TThread, TerminateIsSeenByExecuteAndFreeStopsARunningThread) {
    std::atomic<bool> sawTerminated{false};
    TEvent running(true, false);
    auto* worker = new LambdaThread([&](LambdaThread& self) {
        running.SetEvent();
        while (!self.Terminated()) std::this_thread::yield();
        sawTerminated = true;
    });
    worker->Start();
    // Makes sure that Free meets a thread already inside its loop, not one that has yet to start.
    ASSERT_EQ(running.WaitFor(INFINITE), wrSignaled);
    EXPECT_FALSE(worker->Finished());
    // The loop ends only through Terminated, so Free has to request termination and wait;
    // otherwise the flag below might still be false.
    worker->Free();
    EXPECT_TRUE(sawTerminated);
}

namespace {

// Kept outside the class because the thread may hold no state of its own. The test resets it,
// since a repeated run in the same process would find it true.
std::atomic<bool> aboutToSynchronize{false};

// Keeps no state of its own, so that deleting it while it runs is safe.
class SynchronizingThread : public TThread {
public:
    SynchronizingThread() : TThread(true) {}

protected:
    void Execute() override {
        aboutToSynchronize = true;
        // Blocks until the main thread serves it, and the main thread is by then waiting for the
        // flag or inside the delete.
        Synchronize([] {});
        while (!Terminated()) std::this_thread::yield();
    }
};

} // namespace

TEST(TThread, DeletingARunningThreadServesItsSynchronizeAndStopsIt) {
    aboutToSynchronize = false;
    auto* worker = new SynchronizingThread;
    worker->Start();
    while (!aboutToSynchronize) std::this_thread::yield();
    // The flag is set just before Synchronize, so the request may reach the queue before or after
    // the delete begins; the deletion has to cope with both.
    delete worker;  // returns only once the worker has ended
    EXPECT_FALSE(CheckSynchronize(0));
}

TEST(TThread, NotSuspendedThreadStartsAfterConstructionAndOnTerminateRunsOnMain) {
    std::atomic<bool> ran{false};
    // The thread runs from its construction: its work waits until the handler is set, which it
    // would otherwise be free to finish before.
    std::atomic<bool> handlerSet{false};
    bool terminatedOnMain = false;
    auto* worker = NewObject<LambdaThread>(
        [&](LambdaThread&) {
            while (!handlerSet) std::this_thread::yield();
            ran = true;
        },
        false);
    EXPECT_TRUE(worker->Started());
    worker->OnTerminate = [&](TObject* sender) {
        terminatedOnMain = TThread::CurrentThreadIsMain() && sender == worker;
    };
    // Set only after OnTerminate is assigned, which holds the worker back until the handler is in
    // place.
    handlerSet = true;
    worker->WaitFor();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(terminatedOnMain);
    // A thread object runs once; starting it again after it has ended raises EThread.
    EXPECT_THROW(worker->Start(), EThread);
    worker->Free();
}

TEST(TThread, FreeOnTerminateThreadDeletesItself) {
    struct Counted : LambdaThread {
        Counted(std::atomic<int>& destroyed) : LambdaThread([](LambdaThread&) {}), destroyed_(destroyed) {}
        ~Counted() override { ++destroyed_; }
        std::atomic<int>& destroyed_;
    };
    std::atomic<int> destroyed{0};
    auto* worker = new Counted(destroyed);
    // From Start on the object may delete itself at any moment, so `worker` is not used again.
    worker->SetFreeOnTerminate(true);
    worker->Start();
    // This loop yields without serving the queue, so the deletion must come about without the main
    // thread's help.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (destroyed == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_EQ(destroyed, 1);
}

TEST(CheckSynchronize, WaitsOnThePlatformClockAndCallsTheWakeHook) {
    rtl::ScopedVirtualClock clock;
    std::atomic<int> wakes{0};
    auto previous = SetWakeMainThread([&] { ++wakes; });
    EXPECT_FALSE(CheckSynchronize(0));
    bool ran = false;
    std::thread poster([&] { TThread::Queue(nullptr, [&] { ran = true; }); });
    // Once the poster has ended, the request is certainly queued, so the wake count can be checked
    // without a race.
    poster.join();
    EXPECT_EQ(wakes, 1);
    // Nobody moves the virtual clock here, so the call must return because a request is waiting,
    // not because 100 ms passed.
    EXPECT_TRUE(CheckSynchronize(100));
    EXPECT_TRUE(ran);

    std::atomic<bool> done{false};
    std::thread waiterAdvance([&] {
        // Advancing before the main thread sleeps would use up the 100 ms too early, and its wait
        // would then never end.
        clock->awaitSleepers(1, testing_support::mustHappenWithinMs);
        clock->advance(100);
        done = true;
    });
    EXPECT_FALSE(CheckSynchronize(100));  // ends only through virtual time
    waiterAdvance.join();
    EXPECT_TRUE(done);
    // The hook refers to the local `wakes`, so it must be replaced before the test returns.
    SetWakeMainThread(previous);
}

TEST(CheckSynchronize, DoesNothingOffTheMainThread) {
    // Starts as true so that the false below can only come from the call.
    bool result = true;
    std::thread other([&] { result = CheckSynchronize(0); });
    other.join();
    EXPECT_FALSE(result);
}

TEST(TEvent, AutoResetWakesOneWaitAndManualResetStays) {
    // The arguments are manual reset, then the initial state. The first wait takes the signal, so
    // the second times out.
    TEvent autoReset(false, true);
    EXPECT_EQ(autoReset.WaitFor(0), wrSignaled);
    EXPECT_EQ(autoReset.WaitFor(0), wrTimeout);
    TEvent manual(true, true);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);
}

TEST(TEvent, TimeOutFollowsTheVirtualClock) {
    rtl::ScopedVirtualClock clock;
    TEvent event(true, false);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = event.WaitFor(500); });
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    // One millisecond short of 500, so the waiter must not have stored a result yet.
    clock->advance(499);
    EXPECT_EQ(result, -1);
    clock->advance(1);
    waiter.join();
    EXPECT_EQ(result, wrTimeout);

    std::thread signalled([&] { result = event.WaitFor(500); });
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    // The clock stands still during this second wait, so only the signal can end it.
    event.SetEvent();
    signalled.join();
    EXPECT_EQ(result, wrSignaled);
}

TEST(TEvent, WaitForMultipleReturnsTheFirstSignalledOrWaitsForAll) {
    TEvent a(false, false), b(false, true), c(true, true);
    THandleObject* which = nullptr;
    // Both b and c are signalled; b is reported because it comes first in the list.
    EXPECT_EQ(THandleObject::WaitForMultiple({&a, &b, &c}, 0, false, &which), wrSignaled);
    EXPECT_EQ(which, &b);
    EXPECT_EQ(b.WaitFor(0), wrTimeout);  // taken by the multiple wait
    EXPECT_EQ(THandleObject::WaitForMultiple({&a, &c}, 0, true), wrTimeout);
    a.SetEvent();
    // Succeeding for all takes the signal of the auto-reset a, while the manual-reset c stays set.
    EXPECT_EQ(THandleObject::WaitForMultiple({&a, &c}, 0, true), wrSignaled);
    EXPECT_EQ(a.WaitFor(0), wrTimeout);
    EXPECT_EQ(c.WaitFor(0), wrSignaled);
}

TEST(TCriticalSection, IsReentrantForItsOwner) {
    TCriticalSection section;
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    // Two entries and one Leave: the section is still held, so the other thread's attempt fails.
    // The second Leave below balances the first Enter.
    section.Leave();
    bool otherGot = true;
    std::thread other([&] { otherGot = section.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGot);
    section.Leave();
}

TEST(CheckSynchronize, AQueuedRequestThatWaitsForAThreadServesWhatThatThreadHandsOverLater) {
    // The operator's Stop arriving as a queued action: it waits for a worker that, meanwhile,
    // hands one more request to the main thread. That request stands behind the Stop in the
    // queue; the wait must serve it, or neither can end.
    std::mutex posted;
    std::condition_variable postedChanged;
    int wakes = 0;
    auto previous = SetWakeMainThread([&] {
        // Counting under the mutex keeps the wait below from missing a wake between its check and
        // its sleep.
        std::lock_guard lock(posted);
        ++wakes;
        postedChanged.notify_all();
    });
    int handedOver = 0;
    LambdaThread worker([&](LambdaThread& self) { self.Synchronize([&] { ++handedOver; }); });
    bool stopped = false;
    // ForceQueue leaves the call in the queue even when made on the main thread. Posted before the
    // worker starts, it stands ahead of the worker's request.
    TThread::ForceQueue(nullptr, [&] {
        worker.WaitFor();
        stopped = true;
    });
    worker.Start();
    {
        // The Stop and the worker's request both wait in the queue before it is served.
        std::unique_lock lock(posted);
        // One wake comes from the Stop and one from the worker's Synchronize. Nothing is served
        // meanwhile, so both are still queued.
        postedChanged.wait(lock, [&] { return wakes == 2; });
    }
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (!returned && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        if (!returned) {
            ADD_FAILURE() << "the queued wait deadlocked";
            std::abort();
        }
    });
    // Serves the Stop, whose WaitFor must in turn serve the worker's request from within this same
    // call.
    EXPECT_TRUE(CheckSynchronize(0));
    returned = true;
    watchdog.join();
    SetWakeMainThread(previous);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(handedOver, 1);
    // False shows that the request served inside the wait is not left in the queue to run a second
    // time.
    EXPECT_FALSE(CheckSynchronize(0));
}

TEST(CheckSynchronize, ServesOnlyWhatWaitedWhenCalledSoAStreamOfRequestsCannotHoldItForever) {
    // Each request queues the next one: a call serves the one that waited, and returns.
    int served = 0;
    // The function queues itself again and refers to locals, so none of its calls may stay queued
    // after the test ends.
    std::function<void()> next = [&] {
        ++served;
        TThread::ForceQueue(nullptr, next);
    };
    TThread::ForceQueue(nullptr, next);
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(served, 1);
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(served, 2);
    // Drops the third request, which would otherwise run in a later test on variables that no
    // longer exist.
    TThread::RemoveQueuedEvents(nullptr);
    EXPECT_FALSE(CheckSynchronize(0));
}
