#pragma once
// Native controls on the headless desktop: a visible top-level parent that records what it is
// sent (notifications, colour requests, owner drawing), controls made as its children, and input
// at the controls' points.

#include <gtest/gtest.h>

#include "platform/controls/NativeClasses.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

namespace testing_support {

// The classic colours the controls paint with on the headless desktop.
inline constexpr COLORREF white = RGB(255, 255, 255);
inline constexpr COLORREF face = RGB(212, 208, 200);
inline constexpr COLORREF shadow = RGB(128, 128, 128);
inline constexpr COLORREF darkShadow = RGB(64, 64, 64);
inline constexpr COLORREF black = RGB(0, 0, 0);

class ControlsTest : public DesktopFixture {
protected:
    void SetUp() override {
        controls::RegisterNativeClasses();
        parent = parentClass.create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Rect(0, 0, 400, 300));
        pumpMessages();
    }
    void TearDown() override {
        parentClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    // A child control of `parent` at `bounds` (the parent's client coordinates), placed after the
    // controls made before it, as a dialog orders its controls.
    HWND child(const char* className, const char* text, DWORD style, RECT bounds, int id = 100, DWORD exStyle = 0) {
        HWND hwnd = CreateWindowEx(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, bounds.Left, bounds.Top,
                                   bounds.Width(), bounds.Height(), parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                                   nullptr, nullptr);
        SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        pumpMessages();
        return hwnd;
    }
    // A point of a window given in its client coordinates, on the screen.
    static POINT onScreen(HWND hwnd, POINT client) {
        ClientToScreen(hwnd, &client);
        return client;
    }
    // The notification codes of WM_COMMAND the parent received from `from`, in order.
    std::vector<WORD> commandsFrom(HWND from) const {
        std::vector<WORD> codes;
        for (const MessageRecord& r : log.records())
            if (r.hwnd == parent && r.message == WM_COMMAND && reinterpret_cast<HWND>(r.lParam) == from)
                codes.push_back(HIWORD(r.wParam));
        return codes;
    }

    MessageLog log;
    SpyWindowClass parentClass{log, "ControlsTestParent"};
    InputInjector input;
    HWND parent = nullptr;
};

} // namespace testing_support
