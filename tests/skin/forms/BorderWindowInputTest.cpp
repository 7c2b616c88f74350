// The border window's answers to the mouse: an application's own hit test wins over every rule,
// and a modal form keeps its shadow whole under the mouse.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/InputInjector.h"

namespace formtest {
namespace {

using testing_support::InputInjector;

class BorderWindowInput : public FormSkinning {
protected:
    // The form with extended borders (FormsTestSkin.h): its border window at (90, 91), 320 x 219;
    // the client from (104, 123); the shadow left of the frame at x 90..96.
    void makeForm() {
        skin = std::make_unique<FormsSkin>(true);
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->SetCaption("MMMM");
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
    }
    TvnBorderForm* border() const { return provider->BorderForm(); }
    HWND borderWindow() const {
        TvnBorderForm* b = border();
        return b && b->BorderWindow ? b->BorderWindow->Handle() : nullptr;
    }
    int hitAtScreen(int x, int y) const {
        TMessage message = MakeMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), 0);
        return border()->Ex_WMNCHitTest(message);
    }
};

TEST_F(BorderWindowInput, AnApplicationsOwnHitTestWinsOverEveryRule) {
    makeForm();
    form->Show();
    testing_support::pumpMessages();
    ASSERT_NE(border(), nullptr);
    // Without an answer of its own the rules stand: the caption band and the client area.
    int asked = 0;
    provider->OnExtHitTest = [&](TMessage& message) {
        ++asked;
        message.Result = 0;
    };
    EXPECT_EQ(hitAtScreen(250, 110), HTCAPTION);
    EXPECT_EQ(hitAtScreen(250, 200), -1);
    EXPECT_EQ(asked, 2);
    // With one, it is the answer everywhere, even for a disabled form.
    provider->OnExtHitTest = [](TMessage& message) { message.Result = HTHELP; };
    EXPECT_EQ(hitAtScreen(250, 110), HTHELP);
    EXPECT_EQ(hitAtScreen(250, 200), HTHELP);
    form->SetEnabled(false);
    EXPECT_EQ(hitAtScreen(250, 200), HTHELP);
    form->SetEnabled(true);
}

TEST_F(BorderWindowInput, TheShadowOfAModalFormKeepsTheMouse) {
    makeForm();
    const POINT shadow{94, 200};
    HWND underModal = nullptr, modalBorder = nullptr;
    int step = 0;
    win::ScopedModalIdleHandler script([&] {
        ++step;
        if (step == 1) {
            win::injectMouseMove(shadow);
            return true;
        }
        if (step == 2) {
            modalBorder = borderWindow();
            underModal = WindowFromPoint(shadow);
            form->SetModalResult(mrCancel);
            return true;
        }
        return false;
    });
    form->ShowModal();
    ASSERT_GE(step, 2);
    // The message over the shadow cut no hole: the border window keeps the point.
    EXPECT_NE(modalBorder, nullptr);
    EXPECT_EQ(underModal, modalBorder);
    // Shown modelessly, the same message cuts the hole the mouse then falls through.
    form->Show();
    testing_support::pumpMessages();
    ASSERT_NE(borderWindow(), nullptr);
    InputInjector input;
    input.moveTo(POINT{shadow.X, shadow.Y + 1});
    input.moveTo(shadow);
    EXPECT_NE(WindowFromPoint(shadow), borderWindow());
}

// The grip lies in the client's corner, in the form's own window in front of the border window:
// that window answers for it, and a drag on it sizes the form.
TEST_F(BorderWindowInput, TheGripBesideTheBorderWindowSizesTheForm) {
    makeForm();
    provider->GripMode = gmRightBottom;
    form->Show();
    testing_support::pumpMessages();
    ASSERT_NE(borderWindow(), nullptr);
    // The grip (8 x 8) in the 320 x 219 image at (320 - 8 - 6 - 8 - 1, 219 - 8 - 6 - 8 - 1) =
    // (297, 196); the image starts 10 left of and 9 above the form: in the form's window at
    // (287, 187), on the screen at (387, 287).
    const POINT grip{392, 292};
    EXPECT_EQ(screenPixel(POINT{388, 288}), colorRef(gripPixel(1, 1)));
    EXPECT_EQ(screenPixel(POINT{394, 294}), colorRef(gripPixel(7, 7)));
    // The mouse finds the form's window there: below and right of the grip's corner the corner
    // to size, on the corner's column client area.
    LRESULT onGrip = 0, beside = 0;
    EXPECT_EQ(win::routeTarget(grip, &onGrip), hwnd());
    EXPECT_EQ(onGrip, HTBOTTOMRIGHT);
    EXPECT_EQ(win::routeTarget(POINT{387, 292}, &beside), hwnd());
    EXPECT_EQ(beside, HTCLIENT);
    int step = 0;
    win::ScopedModalIdleHandler drag([&] {
        if (step++ == 0) win::injectMouseMove(POINT{grip.X + 40, grip.Y + 30});
        else win::injectMouseButton(win::MouseButton::Left, false, POINT{grip.X + 40, grip.Y + 30});
        return true;
    });
    InputInjector input;
    input.press(grip);
    testing_support::pumpMessages();
    EXPECT_EQ(form->Left(), kLeft);
    EXPECT_EQ(form->Top(), kTop);
    EXPECT_EQ(form->Width(), kWidth + 40);
    EXPECT_EQ(form->Height(), kHeight + 30);
}

TEST_F(BorderWindowInput, OnlyCaptionButtonsAndTitleCodesUpToItemHundredTurnHot) {
    makeForm();
    form->Show();
    testing_support::pumpMessages();
    ASSERT_NE(borderWindow(), nullptr);
    int answer = 0;
    provider->OnExtHitTest = [&answer](TMessage& message) { message.Result = answer; };
    struct Case {
        int code, hot;
    } cases[] = {
        {HTCLOSE, HTCLOSE},   {HTMINBUTTON, HTMINBUTTON}, {HTCAPTION, 0},
        {HTUDBTN, HTUDBTN},   {HTITEM + 100, HTITEM + 100},
        // Item 101 and above: past the range, nothing is hot.
        {HTITEM + 101, 0},
    };
    for (const Case& c : cases) {
        provider->SetHotHT(HTMAXBUTTON, false);
        answer = c.code;
        const LRESULT result = SendMessage(borderWindow(), WM_NCMOUSEMOVE, 0, MAKELPARAM(250, 110));
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(provider->HotHitCode, c.hot) << c.code;
    }
    provider->SetHotHT(0, false);
}

TEST_F(BorderWindowInput, ACaptionDoubleClickMaximizesOnlyWhatMayBeMaximizedAndRestoresAnIconicForm) {
    struct Case {
        const char* what;
        TFormBorderStyle style;
        bool maximizeIcon, minimizedFirst;
        bool zoomed, iconic;
    };
    const Case cases[] = {
        {"no maximize icon", bsSizeable, false, false, false, false},
        {"maximize icon", bsSizeable, true, false, true, false},
        {"iconic without a maximize icon", bsSizeable, false, true, false, false},
    };
    for (const Case& c : cases) {
        // One skin for all: a new form with its provider each time.
        if (!skin) {
            makeForm();
        } else {
            form.reset(new TForm(nullptr));
            form->SetBounds(kLeft, kTop, kWidth, kHeight);
            provider = new TvSkinProvider(form.get());
            provider->SetShowAppIcon(false);
        }
        skin->manager->AnimEffects()->Minimizing()->Active = false;
        form->SetBorderStyle(c.style);
        form->SetBorderIcons(c.maximizeIcon ? TBorderIcons{biSystemMenu, biMinimize, biMaximize}
                                            : TBorderIcons{biSystemMenu, biMinimize});
        form->Show();
        testing_support::pumpMessages();
        if (c.minimizedFirst) {
            ShowWindow(form->Handle(), SW_MINIMIZE);
            testing_support::pumpMessages();
            ASSERT_TRUE(IsIconic(form->Handle())) << c.what;
        }
        // Whatever the point, the application says: the caption.
        provider->OnExtHitTest = [](TMessage& message) { message.Result = HTCAPTION; };
        TvnBorderForm* b = border();
        ASSERT_NE(b, nullptr) << c.what;
        if (!b->BorderWindow) b->CreateNewForm();
        SendMessage(b->BorderWindow->Handle(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(250, 110));
        testing_support::pumpMessages();
        EXPECT_EQ(IsZoomed(form->Handle()) != 0, c.zoomed) << c.what;
        EXPECT_EQ(IsIconic(form->Handle()) != 0, c.iconic) << c.what;
        form.reset();
        if (vnHideTimer) vnHideTimer->Free();
        testing_support::pumpMessages();
    }
}

}  // namespace
}  // namespace formtest
