// A skinned form while the system draws its own caption and frame: what the form's own procedure
// sees of activation and icon changes with and without desktop composition, the border window laid
// over the menu line meanwhile, and the border window kept in step with the form's activation,
// visibility, enabled state and z-order.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"
#include "platform/win/Resources.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vnThreadedTimer.h"
#include "tests/skin/forms/WatchedForm.h"

namespace formtest {
namespace {

using Passed = std::vector<std::pair<UINT, WPARAM>>;

class FormActivation : public WatchedForm {
protected:
    win::ScopedPlatformSettings settings;
};

TEST_F(FormActivation, UnderCompositionTheFormIsSilentWhileTheSystemDrawsItsCaption) {
    struct Case {
        const char* name;
        bool composition;
        bool borderWindow;
        bool minimizedMainForm;
        Passed passed;
    };
    const std::vector<Case> cases = {
        // Without composition the caption cover hides the system's caption instead.
        {"plain", false, false, false, {{WM_NCACTIVATE, 0}}},
        {"composition", true, false, false, {{WM_SETREDRAW, 0}, {WM_NCACTIVATE, 0}, {WM_SETREDRAW, 1}}},
        // Switching the redraw would bring the minimized main form on the taskbar back.
        {"minimized main form", true, false, true, {{WM_NCACTIVATE, 0}}},
        // The border window draws the caption; the form's own window is not silenced.
        {"border window", true, true, false, {{WM_NCACTIVATE, 0}}},
    };
    for (const Case& c : cases) {
        settings->compositionEnabled = false;
        build(c.borderWindow);
        TForm* main = nullptr;
        if (c.minimizedMainForm) {
            main = new TForm(nullptr);
            main->SetBounds(600, 100, 200, 100);
            main->Show();
            ShowWindow(main->Handle(), SW_MINIMIZE);
            Application->SetMainForm(main);
            Application->SetMainFormOnTaskBar(true);
        }
        settings->compositionEnabled = c.composition;
        const Passed passed =
            passedWhile({WM_SETREDRAW, WM_NCACTIVATE}, [&] { SendMessage(hwnd(), WM_NCACTIVATE, 0, 0); });
        EXPECT_EQ(passed, c.passed) << c.name;
        // The skinned caption is back, in its inactive look: the title band's middle (the form's
        // caption at (100 + 150, 100 + 11); with a border window the title band of its image,
        // y 8..32, starts at 91 + 8 = 99).
        EXPECT_EQ(screenPixel(at(150, 11)), colorRef(kTitleColor)) << c.name;
        if (main) {
            Application->SetMainFormOnTaskBar(false);
            Application->SetMainForm(nullptr);
            main->Free();
        }
        form.reset();
    }
}

TEST_F(FormActivation, UnderCompositionTheBorderWindowCoversTheMenuLineWhileTheSystemDrawsIt) {
    build(true, true);
    settings->compositionEnabled = true;
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    // The menu line of the form's own window: below the system frame 4 and caption 19.
    const POINT menuLine = at(250, 23 + 2);
    ASSERT_EQ(WindowFromPoint(menuLine), hwnd());
    HWND over = nullptr;
    COLORREF shown = 0;
    whilePassing(
        WM_NCACTIVATE,
        [&] {
            over = WindowFromPoint(menuLine);
            shown = screenPixel(menuLine);
        },
        [&] { SendMessage(hwnd(), WM_NCACTIVATE, 0, 0); });
    EXPECT_EQ(over, border);
    // The border window shows the form image there: the menu line's own colour.
    EXPECT_EQ(shown, colorRef(FormsSkin::kMenuLineColor));
    // Afterwards it lies behind the form again, its hole over the menu line and client.
    EXPECT_EQ(WindowFromPoint(menuLine), hwnd());
    EXPECT_EQ(GetWindow(hwnd(), GW_HWNDNEXT), border);
}

TEST_F(FormActivation, ActivationLeavesTheFrameToARunningFlightAndDropsTheBorderOfAMaximizedForm) {
    build();
    // A running form animation (a flight) keeps the frame: the system's caption stays.
    provider->AnimTimer = new TvnThreadedTimer(nullptr);
    SendMessage(hwnd(), WM_NCACTIVATE, 0, 0);
    EXPECT_NE(screenPixel(at(150, 11)), colorRef(kTitleColor));
    provider->AnimTimer->SetEnabled(false);
    SendMessage(hwnd(), WM_NCACTIVATE, 0, 0);
    EXPECT_EQ(screenPixel(at(150, 11)), colorRef(kTitleColor));
    form.reset();

    // Maximized with its border window, then the library asks for none when maximized.
    const bool saved = vn_NoExtBordersIfMax;
    vn_NoExtBordersIfMax = false;
    build(true);
    SendMessage(hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_NE(provider->BorderForm(), nullptr);
    vn_NoExtBordersIfMax = true;
    SendMessage(hwnd(), WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(provider->BorderForm(), nullptr);
    vn_NoExtBordersIfMax = saved;
}

TEST_F(FormActivation, ANewIconIsSetWithTheFormsRedrawOffUnlessComposed) {
    build();
    const LPARAM icon = reinterpret_cast<LPARAM>(LoadIcon(nullptr, IDI_APPLICATION));
    auto setIcon = [&] { SendMessage(hwnd(), WM_SETICON, ICON_SMALL, icon); };
    EXPECT_EQ(passedWhile({WM_SETREDRAW, WM_SETICON}, setIcon),
              (Passed{{WM_SETREDRAW, 0}, {WM_SETICON, ICON_SMALL}, {WM_SETREDRAW, 1}}));
    settings->compositionEnabled = true;
    EXPECT_EQ(passedWhile({WM_SETREDRAW, WM_SETICON}, setIcon), (Passed{{WM_SETICON, ICON_SMALL}}));
}

TEST_F(FormActivation, AShownFormKeepsOnlyItsRestoreFlightAndReleasesItsBorderWindow) {
    build(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    // Left over from what ran while the form was hidden: the border window moving with the form
    // (0x1), a blend (0x80), a frozen picture (0x200), a restore flight (0x400).
    provider->Flags = 0x1 | 0x80 | 0x200 | 0x400;
    provider->BorderForm()->InUpdate = true;
    SendMessage(hwnd(), WM_SHOWWINDOW, 1, 0);
    EXPECT_EQ(provider->Flags, 0x400u);
    EXPECT_FALSE(provider->BorderForm()->InUpdate);
    provider->Flags = 0;
}

TEST_F(FormActivation, TheBorderWindowLiesBehindTheFormOrOnTopForTheActiveComposedMainForm) {
    struct Case {
        bool composition;
        bool topmost;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        settings->compositionEnabled = false;
        build(true);
        Application->SetMainForm(form.get());
        SetActiveWindow(hwnd());
        // Another window above the form, which then comes to the top again.
        TForm other(nullptr);
        other.SetBounds(500, 400, 100, 100);
        ShowWindow(other.Handle(), SW_SHOWNOACTIVATE);
        settings->compositionEnabled = c.composition;
        SetWindowPos(hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const HWND border = borderWindow();
        ASSERT_NE(border, nullptr);
        EXPECT_EQ((GetWindowLongW(border, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.topmost) << c.composition;
        if (!c.topmost) {
            EXPECT_EQ(GetWindow(hwnd(), GW_HWNDNEXT), border);
        }
        Application->SetMainForm(nullptr);
        form.reset();
    }
}

TEST_F(FormActivation, TheBorderWindowFollowsTheFormsEnabledStateAndMakesItsRegionWhenTheMouseComes) {
    build(true);
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    form->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(border));
    form->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(border));
    // A region put off while the border window moved with the form (0x1) waits for that to end.
    TvnBorderForm* frame = provider->BorderForm();
    frame->NeedRgnUpdate = true;
    provider->Flags = 0x1;
    form->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(frame->NeedRgnUpdate);
    provider->Flags = 0;
    form->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_FALSE(frame->NeedRgnUpdate);
}

}  // namespace
}  // namespace formtest
