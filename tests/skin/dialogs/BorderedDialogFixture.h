#pragma once
// The bordered dialog skin as the default manager, over a window of one colour that covers the
// screen, so that what a border window composes over it is known.

#include <memory>

#include "tests/skin/dialogs/BorderedDialogSkin.h"
#include "tests/skin/dialogs/DialogFixture.h"

namespace dialogtest {

// The colour of the window beneath the dialogs, and that colour seen through the shadow: the
// platform composes a premultiplied black pixel of alpha 64 over a screen channel d as
// (d * (255 - 64) + 127) div 255: 0x40 -> (64 * 191 + 127) div 255 = 48, 0x80 -> 96, 0xC0 -> 144.
constexpr COLORREF kBeneath = RGB(0x40, 0x80, 0xC0);
constexpr COLORREF kBeneathInShadow = RGB(48, 96, 144);

class BorderedDialogSkinning : public DialogSkinning {
protected:
    HWND beneath = nullptr;
    // Left clicks that reached the window beneath.
    static inline int beneathClicks = 0;

    BorderedDialogSkinning() {
        // One manager at a time: the bordered skin takes the default role.
        skin.reset();
        skin = std::make_unique<testskin::BorderedDialogSkin>();
    }
    void SetUp() override {
        DialogSkinning::SetUp();
        beneathClicks = 0;
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = beneathProcedure;
            wc.hbrBackground = CreateSolidBrush(kBeneath);
            wc.lpszClassName = "QuayBeneath";
            RegisterClass(&wc);
            registered = true;
        }
        beneath = CreateWindowEx(0, "QuayBeneath", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, nullptr, nullptr, nullptr,
                                 nullptr);
        testing_support::pumpMessages();
    }

private:
    static LRESULT beneathProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_LBUTTONDOWN) ++beneathClicks;
        // It keeps the activation where it is.
        if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
        return DefWindowProc(window, message, wParam, lParam);
    }
};

}  // namespace dialogtest
