/*
 * Returns the thread's desktop to an empty state after each test: idle handler and capture
 * dropped, windows destroyed, application deactivated, leftover messages drained.
 */
#include "tests/support/DesktopFixture.h"

#include <vector>

#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"

namespace testing_support {

void DesktopFixture::TearDown() { resetDesktop(); }

void resetDesktop() {
    win::setModalIdleHandler(nullptr);
    ReleaseCapture();
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND hwnd, LPARAM data) {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&windows));
    // Destroying a window also destroys those it owns, so a collected handle may already be gone.
    for (HWND hwnd : windows)
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    win::deactivateApplication();
    pumpMessages();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace testing_support
