// The extended border window: the shadow and frame it shows around a skinned form, the mouse
// that falls through its shadow, the caption it forwards to the form, the stretch on a double
// click on a side; and the minimize flight drawn in it or in a cover.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

namespace formtest {
namespace {

using testing_support::InputInjector;

class BorderWindow : public FormSkinning {
protected:
    FormsSkin* formsSkin = nullptr;

    void showForms(bool extendedBorders) {
        auto owned = std::make_unique<FormsSkin>(extendedBorders);
        formsSkin = owned.get();
        skin = std::move(owned);
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->SetCaption("MMMM");
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    HWND borderWindow() const {
        TvnBorderForm* border = provider->BorderForm();
        return border && border->BorderWindow ? border->BorderWindow->Handle() : nullptr;
    }
};

// A channel seen through black at alpha 64: c - c * 64 / 255.
COLORREF throughShadow(COLORREF c) {
    auto channel = [](int v) { return static_cast<int>(std::lround(v * 191.0 / 255.0)); };
    return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

using testing_support::nearColour;

TEST_F(BorderWindow, StandsBehindTheFormWithTheFrameAndShadow) {
    showForms(true);
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    RECT r;
    GetWindowRect(border, &r);
    // At (100 - 10, 100 - 9), 320 x 219 (FormsTestSkin.h).
    EXPECT_EQ(r.Left, 90);
    EXPECT_EQ(r.Top, 91);
    EXPECT_EQ(r.Right - r.Left, 320);
    EXPECT_EQ(r.Bottom - r.Top, 219);
    EXPECT_TRUE(IsWindowVisible(border));
    EXPECT_EQ(GetWindow(form->Handle(), GW_HWNDNEXT), border);
    // Left of the frame, in the shadow: the desktop darkened by the shadow's alpha.
    EXPECT_TRUE(nearColour(screenPixel(POINT{94, 200}), throughShadow(desktop))) << std::hex << screenPixel(POINT{94, 200});
    // The caption band is the border window's, in the title section's active colour.
    EXPECT_EQ(screenPixel(POINT{250, 100}), colorRef(kTitleHotColor));
    // The client is the form's own.
    EXPECT_EQ(screenPixel(POINT{250, 200}), colorRef(kFormHotColor));
    // The adapters find the form's window inside the image after the extra frame and shadow.
    ASSERT_TRUE(FormSkinnerSeams.FormImageOffset);
    const TPoint offset = FormSkinnerSeams.FormImageOffset(provider);
    EXPECT_EQ(offset.X, 2 + kShadow);
    EXPECT_EQ(offset.Y, 1 + kShadow);
}

TEST_F(BorderWindow, WhileTheScreenHoldsTheFormsAlignmentOnceTheBorderWindowWaits) {
    showForms(true);
    ASSERT_NE(borderWindow(), nullptr);
    struct Case {
        int level;
        bool follows;
    } cases[] = {{1, false}, {2, true}, {0, true}};
    int formLeft = kLeft;
    int borderLeft = 90;  // 10 left of the form
    for (const Case& c : cases) {
        for (int i = 0; i < c.level; ++i) Screen->DisableAlign();
        formLeft += 20;
        form->SetBounds(formLeft, kTop, kWidth, kHeight);
        testing_support::pumpMessages();
        for (int i = 0; i < c.level; ++i) Screen->EnableAlign();
        if (c.follows) borderLeft = formLeft - 10;
        RECT r;
        GetWindowRect(borderWindow(), &r);
        EXPECT_EQ(r.Left, borderLeft) << "level " << c.level;
    }
    EXPECT_EQ(Screen->AlignLevel(), 0);
}

// The frame and caption measures a skin may set reach 1024 pixels either way (the reader stops
// larger ones there): a form with every one of them at either end, with and without the border
// window, shows, follows the mouse over its caption and takes a new size without an error.
TEST_F(BorderWindow, MeasuresAtTheirBoundsLeaveTheFormWhole) {
    for (const bool extended : {false, true})
        for (const std::int16_t v : {std::int16_t{-1024}, std::int16_t{1024}}) {
            SCOPED_TRACE(std::to_string(extended) + " " + std::to_string(v));
            skin = std::make_unique<FormsSkin>(extended);
            TvSkinData& d = *skin->manager->SkinData();
            d.TitleHeight = d.MaxHeight = d.BorderWidth = d.FormOffset = d.AlignOffset = d.CenterOffset = v;
            d.BISpace = d.BIRight = d.BILeft = d.BITop = v;
            form.reset(new TForm(nullptr));
            form->SetBounds(kLeft, kTop, kWidth, kHeight);
            form->SetCaption("MMMM");
            provider = new TvSkinProvider(form.get());
            provider->SetShowAppIcon(false);
            vcl::takeShownMessages();
            form->Show();
            testing_support::pumpMessages();
            InputInjector input;
            input.moveTo(at(150, 10));
            input.moveTo(at(290, 10));
            form->SetBounds(kLeft, kTop, 400, 300);
            testing_support::pumpMessages();
            EXPECT_TRUE(IsWindowVisible(hwnd()));
            for (const String& text : vcl::takeShownMessages()) ADD_FAILURE() << text;
            form.reset();
        }
}

TEST_F(BorderWindow, NoBorderWindowWithoutExtendedBorders) {
    showForms(false);
    EXPECT_EQ(provider->BorderForm(), nullptr);
    ASSERT_TRUE(FormSkinnerSeams.FormImageOffset);
    const TPoint offset = FormSkinnerSeams.FormImageOffset(provider);
    EXPECT_EQ(offset.X, 0);
    EXPECT_EQ(offset.Y, 0);
}

TEST_F(BorderWindow, AClickOnTheShadowReachesTheWindowBeneath) {
    Owned<TForm> beneath(new TForm(nullptr));
    beneath->SetBounds(0, 0, 500, 400);
    int clicks = 0;
    beneath->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++clicks; };
    beneath->Show();
    showForms(true);
    ASSERT_NE(borderWindow(), nullptr);
    InputInjector input;
    // On the frame the border window keeps the mouse.
    EXPECT_EQ(WindowFromPoint(POINT{250, 100}), borderWindow());
    // The first message over the shadow cuts a one-pixel hole there; the click then falls through.
    input.moveTo(POINT{94, 200});
    input.click(POINT{94, 200});
    EXPECT_EQ(clicks, 1);
}

TEST_F(BorderWindow, TheCloseButtonOnTheBorderWindowClosesTheForm) {
    showForms(true);
    skin->manager->Effects()->AllowGlowing = false;
    // Close button: right at 320 - 8 - 6 = 306, left 290; caption centre 8 + 24 / 2 = 20, top
    // 20 - 14 / 2 = 13: on the screen (380..396, 104..118).
    InputInjector input;
    input.moveTo(POINT{388, 110});
    EXPECT_EQ(provider->HotHitCode, HTCLOSE);
    input.click(POINT{388, 110});
    EXPECT_FALSE(form->Visible());
}

TEST_F(BorderWindow, DoubleClickOnASideStretchesToTheWorkAreaAndBack) {
    showForms(true);
    TRect work;
    vnWorkRect(form.get(), work);
    // The left border lies at border-window x 6..10 (shadow margin - inset .. + frame 4).
    auto doubleClickLeft = [&] {
        RECT r;
        GetWindowRect(borderWindow(), &r);
        SendMessage(borderWindow(), WM_NCLBUTTONDBLCLK, HTOBJECT, MAKELPARAM(static_cast<WORD>(r.Left + 8), static_cast<WORD>(r.Top + 100)));
    };
    doubleClickLeft();
    // Stretched to the work area's width less twice DiffBorder (2).
    EXPECT_EQ(form->Left(), work.Left + 2);
    EXPECT_EQ(form->Width(), work.Width() - 4);
    EXPECT_EQ(form->Top(), kTop);
    doubleClickLeft();
    EXPECT_EQ(form->Left(), kLeft);
    EXPECT_EQ(form->Width(), kWidth);
}

TEST_F(BorderWindow, AFormThatIsNotSizeableDoesNotStretch) {
    showForms(true);
    form->SetBorderStyle(bsSingle);
    testing_support::pumpMessages();
    ASSERT_NE(borderWindow(), nullptr);
    RECT r;
    GetWindowRect(borderWindow(), &r);
    SendMessage(borderWindow(), WM_NCLBUTTONDBLCLK, HTOBJECT, MAKELPARAM(static_cast<WORD>(r.Left + 8), static_cast<WORD>(r.Top + 100)));
    EXPECT_EQ(form->Left(), kLeft);
    EXPECT_EQ(form->Width(), kWidth);
}

// The border template layer on a form image painted again after the skin changed: the pixel
// (x, 100) of the image's left side.
class BorderTemplate : public BorderWindow {
protected:
    std::uint32_t leftPixel(int x) { return bmptest::px(*provider->SkinData()->CacheBitmap, x, 100); }
    void addExBorder(int border, int drawFlags) {
        TvMaskData ex;
        ex.ImageBitmap = bmptest::solid(kTemplateSize, kTemplateSize, kShadowPixel).release();
        ex.SectionName = "GLOBALINFO";
        ex.KeyName = "EXBORDER";
        ex.SrcRect = TRect{0, 0, kTemplateSize, kTemplateSize};
        ex.FrameCount = 1;
        ex.OwnerManager = skin->manager.get();
        ex.LeftBorder = ex.TopBorder = ex.RightBorder = ex.BottomBorder = border;
        ex.DrawFlags = drawFlags;
        skin->manager->SkinImages().push_back(ex);
        skin->manager->ConstData.ExBorder = static_cast<std::int16_t>(skin->manager->SkinImages().size() - 1);
    }
    void repaint() {
        provider->SkinData()->BackgroundDirty = true;
        provider->PaintAll();
    }
};

TEST_F(BorderTemplate, AnExBorderImageSetsTheShadowsCorners) {
    showForms(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    // Without "EXBORDER" the template's corners are (33 - 1) / 2 = 16 and its sides as wide as
    // the shadow margin 8: x 0..7 are shadow, the frame begins at 8.
    EXPECT_EQ(leftPixel(6), kShadowPixel);
    // With one of 4-pixel borders (tiled sides) the sides are min(4, 8) = 4 wide: x 4..7 keep
    // the transparent start of the image.
    addExBorder(4, 0);
    repaint();
    EXPECT_EQ(leftPixel(2), kShadowPixel);
    EXPECT_EQ(leftPixel(6), 0u);
}

TEST_F(BorderTemplate, TemplateModeTakesTheWholeFrameFromTheTemplate) {
    showForms(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    // Outside template mode x 10 lies in the form's own frame (opaque).
    EXPECT_EQ(leftPixel(10) >> 24, 255u);
    skin->manager->SkinData()->BorderMode = 1;
    addExBorder(16, 1);
    repaint();
    // Corners 16, sides min(16, frame 6 + shadow 8) = 14 wide, stretched: x 0..13 is template.
    EXPECT_EQ(leftPixel(10), kShadowPixel);
    EXPECT_EQ(leftPixel(13), kShadowPixel);
    // The title is drawn over it: the caption band (y 8..32) shows the title's colour.
    EXPECT_EQ(bmptest::rgb(bmptest::px(*provider->SkinData()->CacheBitmap, 150, 20)),
              bmptest::rgb(0xFF000000u | ((kTitleHotColor & 0xFF) << 16) | (kTitleHotColor & 0xFF00) |
                           ((kTitleHotColor >> 16) & 0xFF)));
}

TEST_F(BorderTemplate, OldSkinsInTemplateModeGetTheirHalfTransparentPixelsCorrected) {
    showForms(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    // A template pixel of alpha 64 with channels 0x30, 0x20, 0x20.
    constexpr std::uint32_t kTint = 0x40302020u;
    for (TBitmap* shadow : {skin->manager->ShadowTemplateActive(), skin->manager->ShadowTemplateInactive()})
        for (int y = 0; y < kTemplateSize; ++y)
            for (int x = 0; x < kTemplateSize; ++x) bmptest::px(*shadow, x, y) = kTint;
    skin->manager->SkinData()->BorderMode = 1;
    addExBorder(16, 1);
    const bool savedWow = x64woAero;
    x64woAero = true;
    struct Case {
        double version;
        std::uint32_t expected;
    };
    // Version 7.5: d = 0x30 - 0x20 = 16, 255 / 16 >= 1: each channel loses a sixteenth
    // (48 - 3 = 45, 32 - 2 = 30), alpha := 64 + (510 - 128) / sqrt(255 / 16) = 64 + 382 / 3.992
    // = 159.7 -> 160. Version 7.51 keeps the pixel.
    const Case cases[] = {{7.5, 0xA02D1E1Eu}, {7.51, kTint}};
    for (const Case& c : cases) {
        skin->manager->SkinData()->SkinVersion = c.version;
        repaint();
        EXPECT_EQ(leftPixel(10), c.expected) << c.version;
    }
    x64woAero = savedWow;
}

class MinimizeFlight : public BorderWindow {
protected:
    // A taskbar window along the bottom of the screen, from y 700.
    static HWND makeTaskbar() {
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "Shell_TrayWnd";
            RegisterClass(&wc);
            registered = true;
        }
        return CreateWindowEx(WS_EX_TOOLWINDOW, "Shell_TrayWnd", "", WS_POPUP | WS_VISIBLE, 0, 700, 1024, 68, nullptr,
                              nullptr, nullptr, nullptr);
    }
    // A form minimized with the effect on, its flight over (13 ticks of 15 ms): its timer.
    TvnMinTimer* landed() {
        showForms(false);
        skin->manager->AnimEffects()->Minimizing()->Active = true;
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        time.advance(15 * 13);
        return dynamic_cast<TvnMinTimer*>(provider->AnimTimer);
    }
    // A form minimized with a 200 ms flight, no taskbar: its timer.
    TvnMinTimer* flying() {
        showForms(false);
        auto* minimizing = skin->manager->AnimEffects()->Minimizing();
        minimizing->Active = true;
        minimizing->Time = 200;
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return dynamic_cast<TvnMinTimer*>(provider->AnimTimer);
    }
    struct Tick {
        int alpha, left, top;
    };
    // Each tick of 15 ms shows the fly window's alpha and corner as listed.
    void expectTicks(TvnMinTimer* timer, std::initializer_list<Tick> ticks) {
        for (const Tick& t : ticks) {
            time.advance(15);
            ASSERT_NE(timer->FlyForm, nullptr);
            RECT r;
            GetWindowRect(timer->FlyForm->Handle(), &r);
            EXPECT_EQ(timer->Alpha, t.alpha);
            EXPECT_EQ(r.Left, t.left);
            EXPECT_EQ(r.Top, t.top);
        }
    }
};

TEST_F(MinimizeFlight, FramesFlyTowardTheCornerAndFade) {
    TvnMinTimer* timer = flying();
    ASSERT_NE(timer, nullptr);
    // No taskbar: the flight goes to (0, 0). 200 / 15 = 13 ticks; alpha step 255 / 12 = 21.25;
    // the centre (250, 200) moves by (-250 / 13, -200 / 13) = (-19.23, -15.38) a tick, so the
    // 300 x 200 fly window's corner is at (round(250 - 19.23 k) - 150, round(200 - 15.38 k) - 100).
    expectTicks(timer, {{234, 81, 85}, {213, 62, 69}, {192, 42, 54}});
    // The rest of the 13 ticks: 171, 150, ..., 3, 0; then the flight has ended.
    time.advance(15 * 10);
    EXPECT_EQ(timer->Alpha, 0);
    EXPECT_TRUE(timer->AtTaskbar);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(provider->Flags & 0x100u, 0u);
    EXPECT_TRUE(IsIconic(form->Handle()));
}

TEST_F(MinimizeFlight, WithATaskbarTheImageFliesToItsEdge) {
    // A taskbar window along the bottom of the screen: the image flies to its top edge, level
    // with the form's centre x (250).
    const HWND tray = makeTaskbar();
    ASSERT_NE(tray, nullptr);
    showForms(false);
    skin->manager->AnimEffects()->Minimizing()->Active = true;
    SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    auto* timer = dynamic_cast<TvnMinTimer*>(provider->AnimTimer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->TaskbarEdge, 8);
    EXPECT_EQ(timer->DstRect.Left, 250);
    EXPECT_EQ(timer->DstRect.Top, 700);
    EXPECT_EQ(timer->DstRect.Width(), 0);
    DestroyWindow(tray);
}

TEST_F(MinimizeFlight, AWorkAreaChangeMovesTheMinimizedFormsTarget) {
    TvnMinTimer* timer = landed();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->AtTaskbar);
    // No taskbar at the minimize: the target was (0, 0). A taskbar along the bottom arrives and
    // the work area changes: the target is its top edge level with the form's centre (250, 700),
    // and the minimized picture sits there.
    const HWND tray = makeTaskbar();
    ASSERT_NE(tray, nullptr);
    SendMessage(form->Handle(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_EQ(timer->DstRect.Left, 250);
    EXPECT_EQ(timer->DstRect.Top, 700);
    EXPECT_EQ(timer->PosLeft, 250.0);
    EXPECT_EQ(timer->PosTop, 700.0);
    DestroyWindow(tray);
}

TEST_F(MinimizeFlight, RestoreFliesBackAndShowsTheForm) {
    TvnMinTimer* timer = landed();
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(timer->Alpha, 0);
    SendMessage(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_NE(provider->Flags & 0x400u, 0u);
    // Back up in steps of 21.25: 21, 43, ... (each rounded from the last); the end waits 20 ms
    // on the clock, which the driver moves on.
    testing_support::ClockDriver driver(time.clock(), 5);
    time.advance(15 * 14);
    EXPECT_EQ(timer->Alpha, 255);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(provider->Flags & 0x400u, 0u);
    EXPECT_FALSE(IsIconic(form->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
}

// Restoring a form whose flight is still on its way turns the flight around: the picture flies
// back along the path it came and the form shows where it was.
TEST_F(MinimizeFlight, RestoringWhileTheFormStillFliesTurnsTheFlightAround) {
    TvnMinTimer* timer = flying();
    ASSERT_NE(timer, nullptr);
    // The corners after ticks 1 to 3 as above: (81, 85), (62, 69), (42, 54).
    time.advance(15 * 3);
    ASSERT_EQ(timer->Alpha, 192);
    SendMessage(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    // Back by the same steps: 192 + 21.25 = 213.25 -> 213 at the tick-2 place, then
    // 213 + 21.25 = 234.25 -> 234 at the tick-1 place.
    expectTicks(timer, {{213, 62, 69}, {234, 81, 85}});
    // 234 + 21.25 = 255.25 reaches full alpha: the flight ends and the form is back where it was
    // (its end waits 20 ms on the clock, which the driver moves on).
    testing_support::ClockDriver driver(time.clock(), 5);
    time.advance(15);
    EXPECT_EQ(timer->Alpha, 255);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(provider->Flags & 0x500u, 0u);
    EXPECT_FALSE(IsIconic(form->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    RECT r;
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.Left, kLeft);
    EXPECT_EQ(r.Top, kTop);
}

TEST_F(MinimizeFlight, TheApplicationComingBackRestoresAMainFormMinimizedWithoutAFlight) {
    showForms(false);
    skin->manager->AnimEffects()->Minimizing()->Active = true;
    TCustomForm* previousMain = Application->MainForm();
    Application->SetMainForm(form.get());
    // Minimized by the system, not by the form's flight: there is no picture to fly back from.
    ShowWindow(form->Handle(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(form->Handle()));
    SendMessage(form->Handle(), WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(IsIconic(form->Handle()));
    SendMessage(form->Handle(), WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(IsIconic(form->Handle()));
    Application->SetMainForm(previousMain);
}

TEST_F(MinimizeFlight, TheApplicationsMinimizeOfItsMainFormFliesToo) {
    showForms(false);
    skin->manager->AnimEffects()->Minimizing()->Active = true;
    skin->manager->SkinData()->SkinActive = true;
    TCustomForm* previousMain = Application->MainForm();
    Application->SetMainForm(form.get());
    TMessage minimize{};
    minimize.Msg = WM_SYSCOMMAND;
    minimize.WParam = SC_MINIMIZE;
    // Without desktop composition the hook minimizes the application itself and answers true.
    const bool handled = skin->manager->MainWindowHook(minimize);
    Application->SetMainForm(previousMain);
    EXPECT_TRUE(handled);
    EXPECT_EQ(skin->manager->ShowState, 2);
    EXPECT_NE(dynamic_cast<TvnMinTimer*>(provider->AnimTimer), nullptr);
    EXPECT_NE(provider->Flags & 0x100u, 0u);
}

TEST_F(MinimizeFlight, AShortTimeFliesInOneTickAndATranslucentFormFliesFromItsOwnAlpha) {
    struct Case {
        const char* what;
        int time;
        bool alphaBlend;
        int start;               // the alpha the flight starts from
        std::vector<int> alphas;  // after each tick, the last one ending the flight
    };
    const Case cases[] = {
        // 10 / 15 = 0 ticks, taken as 1: the step is the whole range and the first tick lands.
        {"time 10", 10, false, 255, {0}},
        // 13 ticks from 150: step 150 / 12 = 12.5, each result rounded halves to even:
        // 137.5 -> 138, 125.5 -> 126, 113.5 -> 114, ..., 18 - 12.5 = 5.5 -> 6, then 0.
        {"alpha 150", 200, true, 150, {138, 126, 114, 102, 90, 78, 66, 54, 42, 30, 18, 6, 0}},
    };
    for (const Case& c : cases) {
        // One skin for all: a new form with its provider each time.
        if (!skin) {
            showForms(false);
        } else {
            form.reset(new TForm(nullptr));
            form->SetBounds(kLeft, kTop, kWidth, kHeight);
            provider = new TvSkinProvider(form.get());
            provider->SetShowAppIcon(false);
            form->Show();
            testing_support::pumpMessages();
        }
        form->SetAlphaBlend(c.alphaBlend);
        form->SetAlphaBlendValue(150);
        auto* minimizing = skin->manager->AnimEffects()->Minimizing();
        minimizing->Active = true;
        minimizing->Time = c.time;
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        auto* timer = dynamic_cast<TvnMinTimer*>(provider->AnimTimer);
        ASSERT_NE(timer, nullptr) << c.what;
        EXPECT_EQ(timer->Alpha, c.start) << c.what;
        for (std::size_t i = 0; i < c.alphas.size(); ++i) {
            EXPECT_TRUE(timer->Enabled()) << c.what << " tick " << i;
            time.advance(15);
            EXPECT_EQ(timer->Alpha, c.alphas[i]) << c.what << " tick " << i;
        }
        EXPECT_FALSE(timer->Enabled()) << c.what;
        EXPECT_TRUE(timer->AtTaskbar) << c.what;
        EXPECT_TRUE(IsIconic(form->Handle())) << c.what;
        if (c.alphaBlend) {
            // Back again: the flight ends at the form's own alpha, which the form keeps.
            testing_support::ClockDriver driver(time.clock(), 5);
            SendMessage(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
            time.advance(15 * 14);
            EXPECT_FALSE(timer->Enabled()) << c.what;
            EXPECT_FALSE(IsIconic(form->Handle())) << c.what;
            BYTE alpha = 0;
            DWORD flags = 0;
            ASSERT_TRUE(GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, &flags)) << c.what;
            EXPECT_EQ(alpha, 150) << c.what;
            EXPECT_NE(flags & LWA_ALPHA, 0u) << c.what;
        }
        form.reset();
        if (vnHideTimer) vnHideTimer->Free();
        testing_support::pumpMessages();
    }
}

}  // namespace
}  // namespace formtest
