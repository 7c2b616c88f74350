// Sends, posts and timers: where a message runs, in what order, and when timers fire.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/Waits.h"

using namespace testing_support;

namespace {

// Checks which thread a sent message runs on, how posts, quit and timers are ordered, and how
// timers follow the virtual clock. In most of the threaded tests the test thread owns the window
// and serves its queue in serveUntil while a worker sends to it. The worker then sets `done` and
// posts WM_NULL, in that order, so that the serving loop wakes and sees the flag. Answers written
// by a worker are read only after join. A last fixture covers a window whose thread has already
// ended.
class MessageQueues : public DesktopFixture {
protected:
    // Handlers may refer to the test's locals: they go before the windows are destroyed.
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    MessageLog log;
    SpyWindowClass spyClass{log};
};

// Serves this thread's queue (sends from other threads included) until `done` is set.
void serveUntil(const std::atomic<bool>& done) {
    // Sends from other threads run inside the peek and wait calls and are never returned as
    // messages, so the flag is checked again after each round.
    while (!done) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        // If the worker finishes just after this check, its WM_NULL comes later still and ends the
        // wait. Posting before setting the flag could use up the wake-up too soon and leave this
        // thread asleep.
        if (!done) {
            // Wakes on every send or post; the worker posts WM_NULL when it finishes.
            WaitMessage();
        }
    }
}

TEST_F(MessageQueues, SendFromAnotherThreadRunsOnTheWindowsThreadWhileTheSenderWaits) {
    const DWORD uiThread = GetCurrentThreadId();
    DWORD ranOn = 0;
    spyClass.setHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER) {
            ranOn = GetCurrentThreadId();
            // For the 21 sent below this gives 42, which shows that wParam arrived and the result
            // travelled back.
            return static_cast<LRESULT>(wParam * 2);
        }
        return std::nullopt;
    });
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    std::atomic<bool> done{false};
    LRESULT answer = 0;
    std::thread worker([&] {
        answer = SendMessage(hwnd, WM_USER, 21, 0);
        done = true;
        PostMessage(hwnd, WM_NULL, 0, 0);
    });
    serveUntil(done);
    // `answer` is a plain variable written by the worker; joining first makes it readable here.
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ranOn, uiThread);
}

TEST_F(MessageQueues, NestedSendsBetweenTwoThreadsDoNotDeadlock) {
    // The worker owns a window; the UI window's handler sends to it while the worker itself is
    // blocked sending to the UI window, so the worker must serve the nested send while it waits.
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<bool> workerReady{false};
    std::atomic<bool> done{false};
    DWORD nestedRanOn = 0;
    DWORD workerThread = 0;
    // The worker's window gets a log and class of its own, keeping its records and handler apart
    // from the test thread's.
    MessageLog workerLog;
    SpyWindowClass workerClass(workerLog, "QuaymorWorkerSpy");
    workerClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER + 1) {
            nestedRanOn = GetCurrentThreadId();
            return 5;
        }
        return std::nullopt;
    });
    spyClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Adds 1 to the worker's 5, so the final 6 can only come from both handlers having run,
        // one inside the other.
        if (message == WM_USER) return SendMessage(workerWindow, WM_USER + 1, 0, 0) + 1;
        return std::nullopt;
    });
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    LRESULT answer = 0;
    std::thread worker([&] {
        workerThread = GetCurrentThreadId();
        HWND own = workerClass.create(WS_POPUP, Rect(0, 0, 10, 10));
        // Stored before WM_USER is sent, because the test thread's handler reads it to find where
        // to send the nested message.
        workerWindow = own;
        workerReady = true;
        answer = SendMessage(hwnd, WM_USER, 0, 0);
        // A window can be destroyed only by the thread that created it, so this must happen before
        // the worker ends.
        DestroyWindow(own);
        done = true;
        PostMessage(hwnd, WM_NULL, 0, 0);
    });
    serveUntil(done);
    worker.join();
    EXPECT_EQ(answer, 6);
    EXPECT_EQ(nestedRanOn, workerThread);
}

TEST_F(MessageQueues, PostedMessagesArriveInOrderAndQuitComesLast) {
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    // Quit is kept as a pending state and not as a place in the queue: it is reported once no
    // posted messages remain, so the two posts made after it still come first.
    PostQuitMessage(3);
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    std::thread worker([&] { PostMessage(hwnd, WM_USER + 3, 0, 0); });
    // Ensures that the worker's post is queued before reading starts; otherwise quit could be
    // reported ahead of it.
    worker.join();
    MSG msg;
    std::vector<UINT> seen;
    // GetMessage returns 0 for WM_QUIT, which ends the loop with the exit code 3 left in
    // msg.wParam.
    while (GetMessage(&msg, nullptr, 0, 0)) {
        seen.push_back(msg.message);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_TRUE(sameMessages(seen, {WM_USER + 1, WM_USER + 2, WM_USER + 3}));
}

TEST_F(MessageQueues, TimersFireOnlyAsVirtualTimeAdvances) {
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    ASSERT_NE(SetTimer(hwnd, 0xFFF2, 100, nullptr), 0u);
    // Pumping without moving the clock must not fire the timer, however much real time has passed.
    pumpMessages();
    EXPECT_EQ(log.count(WM_TIMER), 0);
    time.advance(99);
    EXPECT_EQ(log.count(WM_TIMER), 0);
    time.advance(1);
    EXPECT_EQ(log.count(WM_TIMER), 1);
    time.advance(250);
    // The clock now stands at 350 ms, so the periods at 200 and 300 have been added to the one at
    // 100.
    EXPECT_EQ(log.count(WM_TIMER), 3);
    for (const MessageRecord& r : log.records()) {
        if (r.message == WM_TIMER) {
            EXPECT_EQ(r.wParam, 0xFFF2u);
        }
    }
    // A long stall gives one WM_TIMER, not a burst.
    time.advance(1000, 1000);
    // The clock jumped from 350 to 1350 ms in one step; ten periods ended in that time, but only
    // one message was added.
    EXPECT_EQ(log.count(WM_TIMER), 4);
    KillTimer(hwnd, 0xFFF2);
    time.advance(500);
    EXPECT_EQ(log.count(WM_TIMER), 4);
}

// A timer callback has no parameter for user data, so the count is a global, which the test resets
// before use.
int callbackCount = 0;
void countTick(HWND, UINT, UINT_PTR, DWORD) { ++callbackCount; }

TEST_F(MessageQueues, TimerCallbackIsCalledByDispatch) {
    callbackCount = 0;
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    SetTimer(hwnd, 1, 50, countTick);
    // Periods of 50 ms end at 50 and 100, giving two calls; the third would come at 150.
    time.advance(120);
    EXPECT_EQ(callbackCount, 2);
    // With a callback, dispatching calls it in place of the window procedure, so the spy sees no
    // WM_TIMER.
    EXPECT_EQ(log.count(WM_TIMER), 0);
}

TEST_F(MessageQueues, WaitingGetMessageWakesForATimerWhenAnotherThreadAdvancesTime) {
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    SetTimer(hwnd, 9, 30, nullptr);
    std::thread driver([&] {
        // Waits until a thread is asleep on the virtual clock, so that time moves while GetMessage
        // is blocked and not before it has started waiting.
        time.clock().awaitSleepers(1, testing_support::mustHappenWithinMs);
        time.clock().advance(30);
    });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    driver.join();
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(MessageQueues, ReplyMessageReleasesTheSenderEarly) {
    std::atomic<bool> replied{false};
    std::atomic<bool> senderReturned{false};
    std::atomic<bool> done{false};
    spyClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER) return std::nullopt;
        // True only while handling a message sent from another thread, which is the case
        // ReplyMessage is for.
        EXPECT_TRUE(InSendMessage());
        ReplyMessage(11);
        replied = true;
        // The sender may now run on; wait here until it has.
        while (!senderReturned) std::this_thread::yield();
        // The sender already has its 11, so this value is dropped.
        return 99;
    });
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    LRESULT answer = 0;
    std::thread worker([&] {
        answer = SendMessage(hwnd, WM_USER, 0, 0);
        // Lets the handler out of its loop. It can be set only if SendMessage returned while the
        // handler was still running.
        senderReturned = true;
        done = true;
        PostMessage(hwnd, WM_NULL, 0, 0);
    });
    serveUntil(done);
    worker.join();
    EXPECT_EQ(answer, 11);
}

} // namespace

namespace {

// Without members: the test keeps its own log and class as locals and clears the handler itself.
class EndedThreads : public DesktopFixture {};

TEST_F(EndedThreads, SendToAWindowOfAnEndedThreadAnswersZeroAtOnce) {
    MessageLog log;
    SpyWindowClass spyClass(log, "QuaymorEndedThread");
    spyClass.setHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER) return 5;
        return std::nullopt;
    });
    HWND orphan = nullptr;
    std::thread worker([&] { orphan = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10)); });
    // Once joined, the thread that owned the window is gone, and nothing is left to serve a send
    // to it.
    worker.join();
    ASSERT_TRUE(IsWindow(orphan));
    // The handler would have answered 5, so 0 shows that it did not run, and returning at all
    // shows that the sender was not left waiting.
    EXPECT_EQ(SendMessage(orphan, WM_USER, 0, 0), 0);
    spyClass.setHandler(nullptr);
    DestroyWindow(orphan);
}

} // namespace
