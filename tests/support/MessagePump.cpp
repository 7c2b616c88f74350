/*
 * Pumps messages one at a time and moves the virtual clock in small steps with a pump between
 * them.
 */
#include "tests/support/MessagePump.h"

namespace testing_support {

int pumpMessages(int limit) {
    int count = 0;
    MSG msg;
    while (count < limit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Removing WM_QUIT consumed it, so it is posted again for the loop outside.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++count;
    }
    return count;
}

void VirtualTime::advance(rtl::Ticks milliseconds, rtl::Ticks step) {
    pumpMessages();
    while (milliseconds > 0) {
        // The last step is cut short: 25 in steps of 10 advances 10, 10, 5.
        const rtl::Ticks now = step < milliseconds ? step : milliseconds;
        clock_->advance(now);
        milliseconds -= now;
        pumpMessages();
    }
}

rtl::Ticks VirtualTime::now() const { return const_cast<rtl::ScopedVirtualClock&>(clock_)->ticks(); }

} // namespace testing_support
