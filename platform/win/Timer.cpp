// Window and thread timers on the platform clock. A timer's WM_TIMER is generated only when the
// queue holds nothing else, and at most one per timer whatever time has passed; the next one
// falls due an interval after it was taken.

#include <algorithm>
#include <limits>

#include "platform/win/WindowManager.h"

namespace win {

namespace {

// Shorter intervals are raised to this, so an elapse of 0 becomes 10 and a timer just taken is not
// due again at the same tick.
constexpr UINT minimumInterval = 10;

// A window's timers live in the queue of the thread that owns the window, whichever thread asks. A
// null or unknown handle falls back to the calling thread's queue.
ThreadQueue& queueForTimer(HWND hwnd) {
    Window* window = windowOf(hwnd);
    return Desktop::instance().queue(window ? window->threadId : GetCurrentThreadId());
}

// A null filter accepts every timer. With a filter, timers of that window and of its descendants
// match, and thread timers, which have no window, never do.
bool timerMatches(const Timer& timer, HWND filter) {
    if (!filter) return true;
    return timer.hwnd == filter || (timer.hwnd && IsChild(filter, timer.hwnd));
}

} // namespace

bool takeDueTimer(ThreadQueue& queue, MSG* msg, HWND filter, bool remove) {
    const rtl::Ticks now = rtl::Clock::current().ticks();
    std::lock_guard lock(queue.mutex);
    Timer* due = nullptr;
    // The strict comparison picks the longest overdue timer, and on a tie the one earlier in the
    // list.
    for (Timer& timer : queue.timers)
        if (timer.due <= now && timerMatches(timer, filter) && (!due || timer.due < due->due)) due = &timer;
    if (!due) return false;
    *msg = MSG();
    msg->hwnd = due->hwnd;
    msg->message = WM_TIMER;
    msg->wParam = due->id;
    msg->lParam = reinterpret_cast<LPARAM>(due->callback);
    msg->time = static_cast<DWORD>(now);
    // Counted from now, not from the old due time: a timer of 100 due at 1000 but taken at 1350 is
    // next due at 1450, and the missed ticks are not made up. Without `remove` it stays due and is
    // found again.
    if (remove) due->due = now + due->interval;
    return true;
}

// Gives the largest tick value when the queue has no timers; the result may already lie in the
// past.
rtl::Ticks nextTimerDeadline(ThreadQueue& queue) {
    std::lock_guard lock(queue.mutex);
    rtl::Ticks next = std::numeric_limits<rtl::Ticks>::max();
    for (const Timer& timer : queue.timers) next = std::min(next, timer.due);
    return next;
}

// Drops the window's timers and all its posted messages, not just WM_TIMER, so nothing left in the
// queue names the removed handle.
void queueTimersOfWindowRemoved(Window* window) {
    ThreadQueue& queue = Desktop::instance().queue(window->threadId);
    std::lock_guard lock(queue.mutex);
    auto& timers = queue.timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == window->handle; }),
                 timers.end());
    auto& posted = queue.posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == window->handle; }),
                 posted.end());
}

} // namespace win

using namespace win;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback) {
    if (hwnd && !IsWindow(hwnd)) return 0;
    ThreadQueue& queue = queueForTimer(hwnd);
    std::lock_guard lock(queue.mutex);
    if (!hwnd) {
        // Thread timers get an identifier of their own.
        static UINT_PTR nextThreadTimer = 0x7FF0;
        // The caller's id is kept only if it already names a thread timer in this queue. Otherwise
        // a new one is given, the first being 0x7FF1, and the caller must use the returned value.
        if (id == 0 || std::none_of(queue.timers.begin(), queue.timers.end(),
                                    [&](const Timer& t) { return !t.hwnd && t.id == id; }))
            id = ++nextThreadTimer;
    }
    const UINT interval = std::max(elapse, minimumInterval);
    // Setting an existing timer again replaces its interval and callback and restarts its wait,
    // rather than adding a second one.
    for (Timer& timer : queue.timers) {
        if (timer.hwnd == hwnd && timer.id == id) {
            timer.interval = interval;
            timer.callback = callback;
            timer.due = rtl::Clock::current().ticks() + interval;
            queue.wake.notify_all();
            return hwnd ? 1 : id;
        }
    }
    Timer timer;
    timer.hwnd = hwnd;
    timer.id = id;
    timer.interval = interval;
    timer.callback = callback;
    timer.due = rtl::Clock::current().ticks() + interval;
    queue.timers.push_back(timer);
    // The new timer may fall due before the deadline a waiting thread is sleeping towards.
    queue.wake.notify_all();
    return hwnd ? (id ? id : 1) : id;
}

// A thread timer can be killed only from the thread that set it, since a null handle selects the
// caller's queue.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    ThreadQueue& queue = queueForTimer(hwnd);
    std::lock_guard lock(queue.mutex);
    auto& timers = queue.timers;
    auto found = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (found == timers.end()) return FALSE;
    timers.erase(found);
    // A WM_TIMER already taken but not yet dispatched is dropped too.
    auto& posted = queue.posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
                 posted.end());
    return TRUE;
}
