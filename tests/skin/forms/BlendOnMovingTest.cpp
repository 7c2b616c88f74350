// Blend on moving: a skinned form dragged by its caption turns translucent on the move timer's
// ticks (the system's move loop is scripted through the modal idle handler, the virtual clock
// moved on tick by tick) and is opaque again where it was dropped; with extended borders the
// border window is what moves, and the form lands where it was dropped.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/InputInjector.h"

namespace formtest {
namespace {

using testing_support::InputInjector;

class BlendOnMoving : public FormSkinning {
protected:
    void showForms(bool extendedBorders) {
        showWith(std::make_unique<FormsSkin>(extendedBorders));
        blend()->Active = true;
    }
    TvnBlendOnMoving* blend() const { return skin->manager->AnimEffects()->BlendOnMoving(); }
    TvnMoveTimer* timer() const { return dynamic_cast<TvnMoveTimer*>(provider->AnimTimer); }
    HWND borderWindow() const {
        TvnBorderForm* border = provider->BorderForm();
        return border && border->BorderWindow ? border->BorderWindow->Handle() : nullptr;
    }
    BYTE layeredAlpha() const {
        BYTE alpha = 0;
        return GetLayeredWindowAttributes(hwnd(), nullptr, &alpha, nullptr) ? alpha : 0;
    }
    // The form is back to normal after a drag: opaque, without the effect's flag and timer.
    void expectSettled(const char* what) {
        EXPECT_EQ(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED, 0) << what;
        EXPECT_EQ(provider->Flags & 0x80u, 0u) << what;
        EXPECT_EQ(provider->AnimTimer, nullptr) << what;
    }
};

TEST_F(BlendOnMoving, TheAlphaStepFollowsTheEffectsTimeAndBlendValue) {
    struct Case {
        int blendValue, time, alphaDec;
    };
    // AlphaDec = round((255 - BlendValue) / (Time / 12)), halves to even; all at once below 13 ms.
    const Case cases[] = {
        {170, 1000, 1},  // 85 / 83.33 = 1.02
        {170, 12, 85},   // Time below 13: 255 - 170
        {0, 100, 31},    // 255 / 8.33 = 30.6
        {250, 24, 2},    // 5 / 2 = 2.5, to the even 2
        {250, 3000, 0},  // 5 / 250 = 0.02: the alpha stays where it starts
    };
    showForms(false);
    for (const Case& c : cases) {
        blend()->BlendValue = static_cast<std::uint8_t>(c.blendValue);
        blend()->Time = static_cast<std::uint16_t>(c.time);
        // Apart in time, so that two presses at one place make no double click.
        time.advance(1000, 100);
        int target = -1, step = -1, start = -1;
        win::ScopedModalIdleHandler drag([&] {
            if (TvnMoveTimer* t = timer()) {
                target = t->TargetAlpha;
                step = t->AlphaDec;
                start = t->CurAlpha;
            }
            win::injectMouseButton(win::MouseButton::Left, false, at(150, 11));
            return true;
        });
        InputInjector input;
        input.press(at(150, 11));
        EXPECT_EQ(target, c.blendValue) << c.time;
        EXPECT_EQ(step, c.alphaDec) << c.time;
        EXPECT_EQ(start, 255) << c.time;
        expectSettled("after the drag");
    }
}

TEST_F(BlendOnMoving, TheFormFadesTickByTickWhileDraggedAndIsOpaqueWhereItIsDropped) {
    showForms(false);
    blend()->BlendValue = 0;
    blend()->Time = 100;
    const POINT probe = at(150, 100);
    const COLORREF under = desktop;
    std::vector<int> alphas;
    COLORREF atHundred = 0;
    int k = 0;
    win::ScopedModalIdleHandler drag([&] {
        // Each call reads what the last tick showed, then lets the next 12 ms pass.
        if (k >= 1 && k <= 11) alphas.push_back(layeredAlpha());
        if (k == 6) atHundred = screenPixel(probe);
        if (k < 11) time.clock().advance(12);
        else if (k == 11) win::injectMouseMove(at(190, 31));
        else win::injectMouseButton(win::MouseButton::Left, false, at(190, 31));
        ++k;
        return true;
    });
    InputInjector input;
    input.press(at(150, 11));
    // AlphaDec = round(255 / (100 / 12)) = round(30.6) = 31: each tick shows its alpha and then
    // takes 31 off, not below 0.
    EXPECT_EQ(alphas, (std::vector<int>{255, 224, 193, 162, 131, 100, 69, 38, 7, 0, 0}));
    // The sixth tick's 100 over the desktop: (s x 100 + d x 155 + 127) div 255 a channel.
    auto mix = [](int s, int d) { return (s * 100 + d * 155 + 127) / 255; };
    const COLORREF client = colorRef(kFormHotColor);
    EXPECT_EQ(atHundred, RGB(mix(GetRValue(client), GetRValue(under)), mix(GetGValue(client), GetGValue(under)),
                             mix(GetBValue(client), GetBValue(under))));
    // Dropped 40 right and 20 down, and opaque there.
    EXPECT_EQ(form->Left(), kLeft + 40);
    EXPECT_EQ(form->Top(), kTop + 20);
    expectSettled("dropped");
    EXPECT_EQ(screenPixel(at(150 + 40, 100 + 20)), client);
}

TEST_F(BlendOnMoving, AProviderThatForbidsItDragsItsFormPlainly) {
    showForms(false);
    blend()->BlendValue = 100;
    provider->AllowBlendOnMoving = false;
    bool blending = false;
    int k = 0;
    win::ScopedModalIdleHandler drag([&] {
        blending = blending || timer() != nullptr || (GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
        if (k++ == 0) win::injectMouseMove(at(170, 21));
        else win::injectMouseButton(win::MouseButton::Left, false, at(170, 21));
        return true;
    });
    InputInjector input;
    input.press(at(150, 11));
    EXPECT_FALSE(blending);
    EXPECT_EQ(form->Left(), kLeft + 20);
    EXPECT_EQ(form->Top(), kTop + 10);
}

class BlendWithBorder : public BlendOnMoving {
protected:
    // The border window's caption (FormsTestSkin.h: the border window at (90, 91), its frame from
    // 91 + 8 = 99, its title 24 high) lies above the form's own window, which starts at 100 + 23.
    const POINT caption{200, 105};
};

TEST_F(BlendWithBorder, WithoutPermissionTheBorderWindowMovesUnfaded) {
    showForms(true);
    ASSERT_EQ(WindowFromPoint(caption), borderWindow());
    blend()->BlendValue = 100;
    blend()->Time = 120;
    provider->AllowBlendOnMoving = false;
    int target = -1, step = -1, shown = -1, k = 0;
    win::ScopedModalIdleHandler drag([&] {
        if (k < 3) {
            time.clock().advance(12);
        } else if (k == 3) {
            target = timer()->TargetAlpha;
            step = timer()->AlphaDec;
            shown = timer()->CurAlpha;
            win::injectMouseMove(POINT{caption.X + 30, caption.Y + 10});
        } else {
            win::injectMouseButton(win::MouseButton::Left, false, POINT{caption.X + 30, caption.Y + 10});
        }
        ++k;
        return true;
    });
    // The end of the drag waits 20 ms on the clock, which the driver moves on.
    testing_support::ClockDriver driver(time.clock(), 20);
    InputInjector input;
    input.press(caption);
    // The target is full opacity: (255 - 255) / 10 = 0 a tick, and after three ticks still 255.
    EXPECT_EQ(target, 255);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(shown, 255);
    // The form follows the border window: 30 right, 10 down.
    EXPECT_EQ(form->Left(), kLeft + 30);
    EXPECT_EQ(form->Top(), kTop + 10);
    expectSettled("dropped");
}

TEST_F(BlendWithBorder, WhileDraggedTheBorderWindowKeepsTheFormsPictureThoughTheFrameIsAskedToRepaint) {
    showForms(true);
    ASSERT_EQ(WindowFromPoint(caption), borderWindow());
    // Full opacity throughout, so that the screen shows the border window's picture as it is.
    provider->AllowBlendOnMoving = false;
    // A mark of the form's own in its client (which starts at (104, 123)): the border window
    // takes the client into its picture when the drag starts, since the form itself turns
    // invisible.
    constexpr COLORREF kMark = RGB(10, 200, 30);
    const POINT spot = at(150, 100);
    {
        const HDC dc = GetDC(hwnd());
        const HBRUSH brush = CreateSolidBrush(kMark);
        const RECT r{spot.X - 104 - 5, spot.Y - 123 - 5, spot.X - 104 + 5, spot.Y - 123 + 5};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(hwnd(), dc);
    }
    ASSERT_EQ(screenPixel(spot), kMark);
    COLORREF before = 0, after = 0;
    int k = 0;
    win::ScopedModalIdleHandler drag([&] {
        if (k == 0) {
            time.clock().advance(12);
        } else if (k == 1) {
            before = screenPixel(spot);
            // The system's settings change, and the system asks for the form's frame anew.
            SendMessage(hwnd(), WM_SETTINGCHANGE, 0, 0);
            RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
            time.clock().advance(12);
        } else if (k == 2) {
            after = screenPixel(spot);
            win::injectMouseMove(POINT{caption.X + 30, caption.Y + 10});
        } else {
            win::injectMouseButton(win::MouseButton::Left, false, POINT{caption.X + 30, caption.Y + 10});
        }
        ++k;
        return true;
    });
    testing_support::ClockDriver driver(time.clock(), 20);
    InputInjector input;
    input.press(caption);
    EXPECT_EQ(before, kMark);
    EXPECT_EQ(after, kMark);
    EXPECT_EQ(form->Left(), kLeft + 30);
    expectSettled("dropped");
}

TEST_F(BlendWithBorder, AFormDroppedAboveTheScreenStaysThereFromVersionSixOn) {
    struct Case {
        DWORD major;
        int top;
    };
    // Dragged 150 up, the border window's top is 91 - 150 = -59; the system then pulls it back to
    // 40 (simulated below). From version 6 the drop stands: the form lands at -59 + 9 = -50 (the
    // border window's vertical offset 9, FormsTestSkin.h); on version 5 it lands at 40 + 9 = 49.
    // Horizontally it stays at 90 + 10 = 100.
    const Case cases[] = {{6, -50}, {5, 49}};
    const DWORD major = OSVerInfo.dwMajorVersion;
    for (const Case& c : cases) {
        showForms(true);
        provider->ScreenSnap = true;
        ASSERT_NE(borderWindow(), nullptr);
        OSVerInfo.dwMajorVersion = c.major;
        TForm* border = provider->BorderForm()->BorderWindow;
        TWndMethod own = border->WindowProc;
        border->WindowProc = [own, border](TMessage& message) {
            own(message);
            if (message.Msg == WM_EXITSIZEMOVE)
                SetWindowPos(border->Handle(), nullptr, 90, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        };
        int k = 0;
        win::ScopedModalIdleHandler drag([&] {
            if (k++ == 0) win::injectMouseMove(POINT{caption.X, caption.Y - 150});
            else win::injectMouseButton(win::MouseButton::Left, false, POINT{caption.X, caption.Y - 150});
            return true;
        });
        testing_support::ClockDriver driver(time.clock(), 20);
        InputInjector input;
        input.press(caption);
        OSVerInfo.dwMajorVersion = major;
        EXPECT_EQ(form->Left(), kLeft) << c.major;
        EXPECT_EQ(form->Top(), c.top) << c.major;
        expectSettled("dropped");
        form.reset();
        skin.reset();
        time.advance(1000, 100);
    }
}

}  // namespace
}  // namespace formtest
