#pragma once
// Modal loops: a message loop inside a call (move and size loops, popup menus, dialogs, modal
// forms). Each keeps timers and sent messages running. Tests script a loop through the idle
// handler, which runs whenever a modal loop finds its queue empty: it may inject input, advance
// the virtual clock or end the loop.
//
// Threads: a loop runs on the thread that owns its windows; the idle handler is per thread.

#include <functional>

#include "platform/win/WinUser.h"

namespace win {

// Runs the thread's messages until `finished()` is true. Each message is first offered to
// `filter`, which returns true when it consumed it; otherwise it is translated and dispatched.
// WM_QUIT ends the loop and is posted again for the outer loop. Returns false on WM_QUIT.
bool runModalLoop(const std::function<bool(MSG&)>& filter, const std::function<bool()>& finished);

// The handler called when a modal loop is idle; returns true when it did something (the loop
// looks at its queue again), false to let the loop wait for messages.
using ModalIdleHandler = std::function<bool()>;
void setModalIdleHandler(ModalIdleHandler handler);

// Sets the idle handler for its lifetime (tests).
class ScopedModalIdleHandler {
public:
    explicit ScopedModalIdleHandler(ModalIdleHandler handler) { setModalIdleHandler(std::move(handler)); }
    ~ScopedModalIdleHandler() { setModalIdleHandler(nullptr); }
    ScopedModalIdleHandler(const ScopedModalIdleHandler&) = delete;
    ScopedModalIdleHandler& operator=(const ScopedModalIdleHandler&) = delete;
};

} // namespace win
