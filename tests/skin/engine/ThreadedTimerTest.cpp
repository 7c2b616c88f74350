// The library's timer component: ticks on the user-interface thread through a window-message
// timer, only with a handler, not nested.

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "skin/engine/vnThreadedTimer.h"
#include "tests/support/DesktopFixture.h"

namespace {

// Moves the fixture's clock forward by set amounts and counts ticks, through a handler set on the
// timer or through an overridden TimeHandler. Each expected count is the time advanced divided by
// the interval, as long as the timer is enabled, has something to call and was not made while the
// application was ending.
class ThreadedTimerTest : public testing_support::DesktopFixture {};

TEST_F(ThreadedTimerTest, TicksEveryIntervalOnceAHandlerIsSet) {
    TvnThreadedTimer timer(nullptr);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_EQ(timer.ThreadPriority(), tpNormal);
    // Setting the handler starts a fresh interval. Had the count run on from construction, ticks
    // would fall 500, 1500 and 2500 ms after the handler was set, three instead of two.
    time.advance(1500, 10);  // silent without a handler
    int ticks = 0;
    TObject* sender = nullptr;
    timer.SetOnTimer([&](TObject* s) {
        ++ticks;
        sender = s;
    });
    time.advance(2999, 10);
    EXPECT_EQ(ticks, 2) << "at 1000 and 2000 ms";
    EXPECT_EQ(sender, &timer);
    timer.SetThreadPriority(tpHighest);
    time.advance(1000, 10);
    EXPECT_EQ(ticks, 3) << "the priority changes nothing";
}

TEST_F(ThreadedTimerTest, AnIntervalOfZeroStopsTheTicks) {
    TvnThreadedTimer timer(nullptr);
    int ticks = 0;
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    timer.SetInterval(0);
    time.advance(3000, 10);
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(250);
    time.advance(1000, 5);
    // 1000 / 250 = 4, so the tick due exactly at the end of the advance is included.
    EXPECT_EQ(ticks, 4);
    timer.SetEnabled(false);
    time.advance(1000, 5);
    EXPECT_EQ(ticks, 4);
}

class OwnHandlerTimer : public TvnThreadedTimer {
public:
    using TvnThreadedTimer::TvnThreadedTimer;
    int Handled = 0;

protected:
    void TimeHandler() override { ++Handled; }
};

TEST_F(ThreadedTimerTest, TheFlagConstructorStartsDisabledAndMayUseItsOwnHandler) {
    TComponent owner(nullptr);
    // The owner frees the timer when it goes out of scope, so the test does not delete it.
    auto* timer = new OwnHandlerTimer(&owner, true);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->OwnerComponent(), &owner);
    time.advance(2000, 10);
    EXPECT_EQ(timer->Handled, 0);
    timer->SetInterval(100);
    timer->SetEnabled(true);
    time.advance(350, 5);
    // Due at 100, 200 and 300 ms; the remaining 50 ms complete no interval. No OnTimer handler is
    // set, so the override alone is enough.
    EXPECT_EQ(timer->Handled, 3);
}

TEST_F(ThreadedTimerTest, ATimerMadeWhileTheApplicationEndsNeverTicks) {
    Application->Terminate();
    Application->ProcessMessages();
    ASSERT_TRUE(Application->Terminated());
    // Only the construction falls between Terminate and Initialize. Setting a handler and
    // switching Enabled off and on later do not make up for it; Reset does.
    TvnThreadedTimer timer(nullptr);
    Application->Initialize();
    int ticks = 0;
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    time.advance(3000, 10);
    EXPECT_EQ(ticks, 0);
    timer.Reset();
    time.advance(1000, 10);
    EXPECT_EQ(ticks, 1) << "a reset makes the inner timer";
}

TEST_F(ThreadedTimerTest, AHandlerThatPumpsMessagesGetsNoNestedTick) {
    TvnThreadedTimer timer(nullptr);
    timer.SetInterval(100);
    int entered = 0;
    int depth = 0;
    int deepest = 0;
    timer.SetOnTimer([&](TObject*) {
        ++entered;
        // A nested call would raise depth to 2 before the outer one lowers it, and deepest keeps
        // that peak.
        deepest = std::max(deepest, ++depth);
        if (entered == 1) time.advance(550, 5);  // five more intervals pass inside the handler
        --depth;
    });
    time.advance(100, 5);
    EXPECT_EQ(entered, 1) << "the ticks inside were dropped";
    EXPECT_EQ(deepest, 1);
    time.advance(100, 5);
    EXPECT_GE(entered, 2) << "ticking goes on afterwards";
}

}  // namespace
