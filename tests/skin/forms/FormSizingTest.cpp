// A skinned form changing its size: the border window laid over a form the program shrinks, the
// border window put behind the form again and dropped for a maximized form when the library asks
// for that, the children told to redraw a gradient that the change stretched, and the client of
// a form that leaves its frame to the system painted again when it shrank.
#include <gtest/gtest.h>

#include "platform/vcl/Controls.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/forms/WatchedForm.h"

namespace formtest {
namespace {

class FormSizing : public WatchedForm {};

// A graphic child that counts the skin's "redraw your background" broadcasts.
class MovedCounter : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    int moved = 0;
    void WndProc(TMessage& message) override {
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_MOVED && LOWORD(message.WParam) == 1) ++moved;
        TGraphicControl::WndProc(message);
    }
};

TEST_F(FormSizing, AFormShrunkByTheProgramLiesUnderItsBorderWindowUntilItHasItsNewSize) {
    build(true);
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    ASSERT_EQ(provider->PrevClientRect(), (TRect{0, 0, 292, 173}));
    bool covered = false, holeShrunk = false;
    int changes = 0;
    whilePassing(
        WM_WINDOWPOSCHANGING,
        [&] {
            // The first is the program's; the region set at the new size brings another.
            if (++changes > 1) return;
            covered = GetWindow(border, GW_HWNDNEXT) == hwnd();
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            GetWindowRgn(border, region);
            // The hole is the client at the new size: (14, 32) to (14 + 292 + 250 - 300,
            // 32 + 173 + 150 - 200) = (256, 155); the old client's right part (x 284) is frame.
            holeShrunk = PtInRegion(region, 284, 100) && !PtInRegion(region, 200, 100);
            DeleteObject(region);
        },
        // Moved too: a change without a move is left alone.
        [&] { SetWindowPos(hwnd(), nullptr, kLeft + 10, kTop, 250, 150, SWP_NOZORDER | SWP_NOACTIVATE); });
    ASSERT_GE(changes, 1);
    EXPECT_TRUE(covered);
    EXPECT_TRUE(holeShrunk);
    EXPECT_EQ(provider->Flags & 0x1u, 0u);
    // At its new size the form lies in front again, the border window right behind it.
    EXPECT_EQ(GetWindow(hwnd(), GW_HWNDNEXT), border);
    EXPECT_FALSE(provider->BorderForm()->InUpdate);
    EXPECT_FALSE(provider->SkinData()->PaintSuspended);
    // A change with activation, or one that grows the form, leaves the z-order alone.
    bool raised = true;
    changes = 0;
    whilePassing(
        WM_WINDOWPOSCHANGING,
        [&] {
            if (++changes == 1) raised = GetWindow(border, GW_HWNDNEXT) == hwnd();
        },
        [&] { SetWindowPos(hwnd(), nullptr, kLeft, kTop, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE); });
    EXPECT_FALSE(raised);
}

TEST_F(FormSizing, AFormMaximizedWithoutItsCommandLosesItsBorderWindowWhenTheLibraryAsks) {
    const bool saved = vn_NoExtBordersIfMax;
    vn_NoExtBordersIfMax = true;
    build(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    ShowWindow(hwnd(), SW_MAXIMIZE);
    testing_support::pumpMessages();
    EXPECT_EQ(provider->BorderForm(), nullptr);
    vn_NoExtBordersIfMax = saved;
}

TEST_F(FormSizing, ASizeChangeAlongTheGradientTellsTheChildrenToRedrawTheirBackground) {
    struct Case {
        bool gradient;
        int width, height;
        int moved;
    };
    // The gradient runs from top to bottom: only a change of the client's height stretches it.
    for (const Case c : {Case{true, 300, 240, 1}, Case{true, 340, 200, 0}, Case{false, 300, 240, 0}}) {
        showAgain(c.gradient);
        auto* child = new MovedCounter(form.get());
        child->SetParent(form.get());
        child->SetBounds(10, 10, 20, 20);
        form->SetBounds(kLeft, kTop, c.width, c.height);
        EXPECT_EQ(child->moved, c.moved) << c.gradient << " " << c.width << "x" << c.height;
        form.reset();
    }
}

TEST_F(FormSizing, AFormWithTheSystemsFrameRepaintsItsWholeClientWhenItShrinks) {
    // The gradient keeps the form's picture in its image: a smaller form no longer fits it.
    show(true);
    provider->SetDrawNonClientArea(false);
    testing_support::pumpMessages();
    form->SetBounds(kLeft, kTop, 250, 160);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(hwnd(), &update, FALSE));
    RECT client;
    GetClientRect(hwnd(), &client);
    EXPECT_EQ(update, client);
}

}  // namespace
}  // namespace formtest
