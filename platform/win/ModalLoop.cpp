// Modal loops and their idle handler.

#include "platform/win/ModalLoop.h"

#include "platform/win/WindowManager.h"

namespace win {

namespace {

thread_local ModalIdleHandler idleHandler;

} // namespace

void setModalIdleHandler(ModalIdleHandler handler) { idleHandler = std::move(handler); }

bool runModalIdle() {
    if (!idleHandler) return false;
    // The handler may start a nested loop; it must not see itself re-entered.
    ModalIdleHandler handler = idleHandler;
    return handler();
}

bool runModalLoop(const std::function<bool(MSG&)>& filter, const std::function<bool()>& finished) {
    while (!finished()) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (finished()) break;
            if (!runModalIdle()) WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (filter && filter(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}

} // namespace win
