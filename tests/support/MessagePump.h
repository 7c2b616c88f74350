#pragma once
// Drives the user-interface thread in tests: pumps the queue until it is empty, and moves the
// virtual clock forward with the due timers delivered.
//
// Threads: the user-interface thread of the test.

#include "platform/rtl/Clock.h"
#include "platform/win/WinUser.h"

namespace testing_support {

// Dispatches every message waiting for this thread (posted, sent, paint and due timers); returns
// how many were dispatched. Stops after `limit` to catch a message that renews itself.
int pumpMessages(int limit = 10000);

// A virtual clock installed for the test's lifetime.
class VirtualTime {
public:
    // Advances by `milliseconds` in steps no longer than `step`, pumping after each step so that
    // each timer fires as often as it would in real time.
    void advance(rtl::Ticks milliseconds, rtl::Ticks step = 1);
    rtl::VirtualClock& clock() { return *clock_; }
    rtl::Ticks now() const;

private:
    rtl::ScopedVirtualClock clock_;
};

} // namespace testing_support
