// A skinned dialog with extended borders: the border window behind it shows the frame, caption
// and shadow; the mouse over the shadow reaches the window beneath; the caption buttons are hit on
// the border window and fade there; the caption drags the dialog blended; the caption text and
// the skin's removal reach the border window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "platform/win/SystemLibraries.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "tests/skin/dialogs/BorderedDialogFixture.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

namespace {

using namespace dialogtest;
using namespace testskin;
using testing_support::InputInjector;
using testing_support::screenPixel;
using testing_support::windowPixel;

// A faded-in image may miss full opacity by one: colours compare within 2.
using testing_support::nearColour;

class DialogBorderWindow : public BorderedDialogSkinning {
protected:
    HWND dialog = nullptr;

    void TearDown() override {
        TvnBlendOnMoving* blend = manager()->AnimEffects()->BlendOnMoving();
        blend->Active = false;
        blend->BlendValue = 170;
        BorderedDialogSkinning::TearDown();
    }
    // A modeless DS_MODALFRAME dialog of 120 x 60 client pixels: 126 x 85 window pixels.
    HWND make(DWORD exStyle = 0) {
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
        t.exStyle = exStyle;
        t.x = 300;
        t.y = 200;
        t.cx = 120;
        t.cy = 60;
        t.title = "M";
        t.pixels = true;
        dialog = CreateDialogIndirect(nullptr, &t, nullptr, RecordingDialogProcedure);
        testing_support::pumpMessages();
        return dialog;
    }
    TvnBorderForm* border() const {
        TvnDialogWnd* adapter = adapterOf(dialog);
        return adapter ? adapter->FExBorderWnd : nullptr;
    }
    HWND borderWindow() const {
        TvnBorderForm* b = border();
        return b && b->BorderWindow ? b->BorderWindow->Handle() : nullptr;
    }
    RECT rectOf(HWND window) const {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }
    // A point of the border window on the screen.
    POINT onBorder(int x, int y) const {
        const RECT r = rectOf(borderWindow());
        return POINT{r.Left + x, r.Top + y};
    }
    // Drags from `start` by (40, 20) in four moves, with one 12 ms tick before each; `sample`
    // runs at each pause of the move loop.
    void dragBy40And20(POINT start, const std::function<void()>& sample) {
        int step = 0;
        win::ScopedModalIdleHandler script([&] {
            ++step;
            sample();
            if (step <= 4) {
                time.clock().advance(12);
                win::injectMouseMove(POINT{start.X + 10 * step, start.Y + 5 * step});
            } else {
                win::injectMouseButton(win::MouseButton::Left, false, POINT{start.X + 40, start.Y + 20});
            }
            return true;
        });
        InputInjector input;
        input.press(start);
    }
    // The dialog lies (40, 20) from where it was, opaque again, its blend over.
    void expectDroppedOpaque(TvnDialogWnd* adapter, const RECT& before) const {
        const RECT after = rectOf(dialog);
        EXPECT_EQ(after.Left, before.Left + 40);
        EXPECT_EQ(after.Top, before.Top + 20);
        EXPECT_EQ(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
        EXPECT_EQ(adapter->FAnimFlags & 0x80u, 0u);
        EXPECT_EQ(adapter->FMoveTimer, nullptr);
    }
    int hitOnBorder(int x, int y) const {
        const POINT p = onBorder(x, y);
        TMessage message = MakeMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)), 0);
        return border()->Ex_WMNCHitTest(message);
    }
};

TEST_F(DialogBorderWindow, AMessageBoxShowsItsShadowLetsTheClickThroughAndAnswersEnter) {
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    struct Sample {
        const char* what;
        POINT at;  // in the border window
        COLORREF expected;
    };
    std::vector<Sample> samples;
    std::vector<COLORREF> seen;
    RECT box{}, frame{};
    HWND boxWindow = nullptr, frameWindow = nullptr;
    COLORREF client = 0;
    int clicksThrough = -1;
    const int answer = ShowMessageBox("The skinned text", [&](HWND shown) {
        boxWindow = dialog = shown;
        frameWindow = borderWindow();
        if (!frameWindow) return;
        box = rectOf(boxWindow);
        frame = rectOf(frameWindow);
        const int w = box.Right - box.Left, h = box.Bottom - box.Top;
        samples = {
            // Left of the frame, in the shadow margin.
            {"shadow", POINT{4, 50}, kBeneathInShadow},
            // The caption band (rows 8 to 32) in the title section's active colour, over the
            // box's own caption, which its region leaves out: left of the close button
            // (left edge w + 8 - 16 = w - 8).
            {"caption band", POINT{w - 12, 20}, rgbOf(kDialogTitleHotColor)},
            // The close button: frame 0 pixel (5, 5) at (w - 8 + 5, 13 + 5).
            {"close button", POINT{w - 3, 18}, rgbOf(buttonPixel(CloseButton, 0, 5, 5))},
            // The frame's bottom-left corner block (rows h + 9 to h + 12, columns 8 to 11) is
            // picture rows 16 to 19, columns 0 to 3: (11, h + 12) is picture pixel (3, 19).
            {"frame corner", POINT{11, h + 12}, rgbOf(dialogBorderPixel(3, 19))},
            // The picture's see-through bottom-right corner (its 2 x 2 cut at picture (18, 18))
            // shows the shadow: (w + 13, h + 12) is picture pixel (19, 19).
            {"cut corner", POINT{w + 13, h + 12}, kBeneathInShadow},
        };
        for (const Sample& s : samples) seen.push_back(screenPixel(POINT{frame.Left + s.at.X, frame.Top + s.at.Y}));
        // The box's client (origin: frame 3, header 3 + 19 = 22) is its own, on the dialog colour.
        client = screenPixel(POINT{box.Left + kDialogFrame + 1, box.Top + kDialogFrame + kCaption + 1});
        // The first message over the shadow cuts a one-pixel hole there; the click then reaches
        // the window beneath.
        InputInjector input;
        const POINT shadow{frame.Left + 4, frame.Top + 50};
        input.moveTo(shadow);
        input.click(shadow);
        clicksThrough = beneathClicks;
    });
    EXPECT_EQ(answer, IDOK);
    ASSERT_NE(boxWindow, nullptr);
    ASSERT_NE(frameWindow, nullptr);
    // The border window stands at the box's place less (11, 10), 22 wider and 21 higher.
    EXPECT_EQ(frame.Left, box.Left - kBorderDX);
    EXPECT_EQ(frame.Top, box.Top - kBorderDY);
    EXPECT_EQ(frame.Right - frame.Left, box.Right - box.Left + kBorderExtraW);
    EXPECT_EQ(frame.Bottom - frame.Top, box.Bottom - box.Top + kBorderExtraH);
    ASSERT_EQ(seen.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(seen[i], samples[i].expected) << samples[i].what << std::hex << " got 0x" << seen[i];
    EXPECT_EQ(client, rgbOf(kDialogColor)) << std::hex << client;
    EXPECT_EQ(clicksThrough, 1);
    // The border window went with the box.
    EXPECT_FALSE(IsWindow(frameWindow));
}

TEST_F(DialogBorderWindow, TheBorderWindowAnswersTheDialogsCaptionButtonsIconAndCaption) {
    make(WS_EX_CONTEXTHELP);
    ASSERT_NE(borderWindow(), nullptr);
    TvnDialogWnd* adapter = adapterOf(dialog);
    // W = 126: close (118, 13, 134, 27), help left of it (102, 13, 118, 27).
    EXPECT_EQ(adapter->FBtnClose.BtnRect, (TRect{118, 13, 134, 27}));
    EXPECT_EQ(adapter->FBtnHelp.BtnRect, (TRect{102, 13, 118, 27}));
    struct Case {
        const char* where;
        int x, y, code;
    } cases[] = {
        // Ordinal 1 is the close button; the help button is ordinal 2, which with neither
        // maximize nor minimize box means help.
        {"close", 126, 20, HTCLOSE},
        {"help", 110, 20, HTHELP},
        // The icon's rectangle: left 6 + 8 = 14, top (24 - 16) / 2 + 8 = 12, 16 x 16.
        {"icon", 20, 20, HTSYSMENU},
        {"caption", 60, 20, HTCAPTION},
        // Rows up to the caption's bottom (24 + 8 = 32) are caption; below, inside the frame
        // (8, 8, 140, 98), nothing; outside it, nothing either.
        {"frame's top edge", 60, 5, HTCAPTION},
        {"inside the frame", 60, 60, -1},
        {"left shadow", 3, 60, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(hitOnBorder(c.x, c.y), c.code) << c.where;
    // The window itself counts every frame point as non-client.
    const POINT p = onBorder(60, 20);
    EXPECT_EQ(SendMessage(borderWindow(), WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y))),
              HTOBJECT);
    // Clicking the close button on the border window closes the dialog: the dialog is asked to
    // cancel.
    manager()->Effects()->AllowGlowing = false;
    InputInjector input;
    input.click(onBorder(126, 20));
    EXPECT_EQ(recordedCommands, std::vector<int>{IDCANCEL});
}

TEST_F(DialogBorderWindow, AHotCloseButtonFadesInOverItsStepsOnTheBorderWindow) {
    make();
    ASSERT_NE(borderWindow(), nullptr);
    TvnDialogWnd* adapter = adapterOf(dialog);
    InputInjector input;
    input.moveTo(onBorder(126, 20));
    EXPECT_EQ(adapter->FHotHitCode, HTCLOSE);
    TvnSBAnimation* fade = adapter->FBtnClose.FadeTimer;
    ASSERT_NE(fade, nullptr);
    // 10 steps: Step = 255 div 10 = 25; step k shows 25 k, the first at once, then one step each
    // 12 ms up to 225, then 255 when the fade-in is complete.
    std::vector<int> shown{fade->ShownAlpha()};
    for (int tick = 0; tick < 9; ++tick) {
        time.advance(12);
        shown.push_back(fade->ShownAlpha());
    }
    EXPECT_EQ(shown, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 255}));
    // The fade window lies over the button on the border window, the button's size.
    ASSERT_NE(fade->FadeForm, nullptr);
    const RECT r = rectOf(fade->FadeForm->Handle());
    const POINT corner = onBorder(118, 13);
    EXPECT_EQ(r.Left, corner.X);
    EXPECT_EQ(r.Top, corner.Y);
    EXPECT_EQ(r.Right - r.Left, kButtonWidth);
    EXPECT_EQ(r.Bottom - r.Top, kButtonHeight);
    const COLORREF hot = screenPixel(onBorder(123, 18));
    EXPECT_TRUE(nearColour(hot, rgbOf(formtest::kCloseHotPixel), 2)) << std::hex << hot;
    // The dialog's end ends its fades.
    DestroyWindow(dialog);
    testing_support::pumpMessages();
}

TEST_F(DialogBorderWindow, DraggingTheCaptionBlendsTheBorderWindowAndDropsTheDialogThere) {
    TvnBlendOnMoving* blend = manager()->AnimEffects()->BlendOnMoving();
    blend->Active = true;
    blend->BlendValue = 165;
    make();
    ASSERT_NE(borderWindow(), nullptr);
    TvnDialogWnd* adapter = adapterOf(dialog);
    const RECT before = rectOf(dialog);
    // (255 - 165) div 30 = 3 off each 12 ms tick, from 255: the border window shows 255, 252,
    // 249, ... as the ticks come.
    std::vector<int> alphas;
    bool layered = false, blending = false;
    // The end waits 40 ms on the clock before it puts the border window back behind the dialog.
    testing_support::ClockDriver driver(time.clock(), 40);
    dragBy40And20(onBorder(60, 20), [&] {
        if (!adapter->FMoveTimer) return;
        if (alphas.empty()) {
            layered = (GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
            blending = (adapter->FAnimFlags & 0x80) != 0;
        }
        alphas.push_back(adapter->FMoveTimer->CurAlpha);
    });
    EXPECT_TRUE(layered);
    EXPECT_TRUE(blending);
    ASSERT_GE(alphas.size(), 4u);
    EXPECT_EQ(std::vector<int>(alphas.begin(), alphas.begin() + 4), (std::vector<int>{255, 252, 249, 246}));
    expectDroppedOpaque(adapter, before);
    // The border window behind it again, at its place.
    const RECT after = rectOf(dialog), frame = rectOf(borderWindow());
    EXPECT_EQ(frame.Left, after.Left - kBorderDX);
    EXPECT_EQ(frame.Top, after.Top - kBorderDY);
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), borderWindow());
}

TEST_F(DialogBorderWindow, WithoutABorderWindowTheDialogItselfFadesWhileDragged) {
    manager()->SetExtendedBordersValue(false);
    TvnBlendOnMoving* blend = manager()->AnimEffects()->BlendOnMoving();
    blend->Active = true;
    blend->BlendValue = 195;
    make();
    ASSERT_EQ(border(), nullptr);
    TvnDialogWnd* adapter = adapterOf(dialog);
    const RECT before = rectOf(dialog);
    // (255 - 195) div 30 = 2 a tick: the dialog's own layered alpha reads 255 before the first
    // tick, 255 after it (shown, then lowered to 253), then 253, 251.
    std::vector<int> alphas;
    // On the caption, between the icon and the close button.
    dragBy40And20(POINT{before.Left + 60, before.Top + 10}, [&] {
        BYTE alpha = 0;
        DWORD flags = 0;
        COLORREF key = 0;
        if (GetLayeredWindowAttributes(dialog, &key, &alpha, &flags)) alphas.push_back(alpha);
    });
    ASSERT_GE(alphas.size(), 4u);
    EXPECT_EQ(std::vector<int>(alphas.begin(), alphas.begin() + 4), (std::vector<int>{255, 255, 253, 251}));
    expectDroppedOpaque(adapter, before);
}

TEST_F(DialogBorderWindow, ResizingKeepsTheBorderWindowAroundAndBehindTheDialog) {
    // A sizing frame (SM_CXFRAME = 4): DiffBorder = 6 - 4 = 2, DiffTitle = 24 - 19 - 4 = 1; the
    // border window stands (6 + 8 - 4, 8 + 24 - 4 - 19) = (10, 9) up and left of the dialog and is
    // 2 * 2 + 16 = 20 wider and 2 + 1 + 16 = 19 higher; the client's origin in it is
    // (10 + 4, 9 + 4 + 19) = (14, 32).
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
    t.x = 300;
    t.y = 200;
    t.cx = 120;
    t.cy = 60;
    t.pixels = true;
    dialog = CreateDialogIndirect(nullptr, &t, nullptr, RecordingDialogProcedure);
    testing_support::pumpMessages();
    ASSERT_NE(borderWindow(), nullptr);
    const RECT before = rectOf(dialog);
    SetWindowPos(dialog, nullptr, 0, 0, before.Right - before.Left + 40, before.Bottom - before.Top + 30,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    testing_support::pumpMessages();
    const RECT after = rectOf(dialog), frame = rectOf(borderWindow());
    ASSERT_EQ(after.Right - after.Left, before.Right - before.Left + 40);
    EXPECT_EQ(frame.Left, after.Left - 10);
    EXPECT_EQ(frame.Top, after.Top - 9);
    EXPECT_EQ(frame.Right - frame.Left, after.Right - after.Left + 20);
    EXPECT_EQ(frame.Bottom - frame.Top, after.Bottom - after.Top + 19);
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), borderWindow());
    // Redrawn together with the dialog, its region keeps the hole of the client as it was
    // (120 x 60 from (14, 32)) until it is drawn again; the frame (its left edge at 8 + 2 = 10)
    // stays.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(borderWindow(), region), ERROR);
    EXPECT_FALSE(PtInRegion(region, 14, 32));
    EXPECT_FALSE(PtInRegion(region, 14 + 119, 32 + 59));
    EXPECT_TRUE(PtInRegion(region, 14 + 120, 32 + 30));
    EXPECT_TRUE(PtInRegion(region, 11, 60));
    DeleteObject(region);
    // The client rectangle is recorded for the next change.
    EXPECT_EQ(adapterOf(dialog)->FPrevClientRect, (TRect{0, 0, 160, 90}));
}

TEST_F(DialogBorderWindow, ANewCaptionTextIsDrawnIntoTheBorderWindowsPicture) {
    make();
    TvnDialogWnd* adapter = adapterOf(dialog);
    ASSERT_NE(border(), nullptr);
    // Pixels of the caption's active font colour in the picture's caption band.
    auto textPixels = [&] {
        TBitmap* image = adapter->FSkinData->CacheBitmap;
        int count = 0;
        for (int y = 8; y < 32; ++y)
            for (int x = 8; x < 100; ++x)
                if ((bmptest::px(*image, x, y) & 0xFFFFFF) == (rgbOf(kDialogTitleHotFontColor) & 0xFFFFFF)) ++count;
        return count;
    };
    const int oneLetter = textPixels();
    SetWindowText(dialog, "MMMMMMMM");
    testing_support::pumpMessages();
    EXPECT_GT(oneLetter, 0);
    EXPECT_GT(textPixels(), 4 * oneLetter);
}

TEST_F(DialogBorderWindow, SwitchingExtendedBordersOffGivesTheDialogItsOwnFrameBack) {
    make();
    ASSERT_NE(border(), nullptr);
    const HWND frameWindow = borderWindow();
    manager()->SetExtendedBordersValue(false);
    SendMessage(dialog, SM_SKINCMD, MAKEWPARAM(0, SCMD_REFRESH), reinterpret_cast<LPARAM>(manager()));
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    testing_support::pumpMessages();
    EXPECT_EQ(border(), nullptr);
    EXPECT_FALSE(IsWindow(frameWindow));
    // The dialog's own caption band again: frame 3 + caption 19, in the title's active colour
    // left of its close button (right edge 126 - 3 = 123, left 107).
    EXPECT_EQ(windowPixel(dialog, POINT{100, 12}), rgbOf(kDialogTitleHotColor));
}

TEST_F(DialogBorderWindow, BlurBehindLeavesOutTheBlackPixelsOfTheCornerSquares) {
    manager()->SkinData()->ContentCorner = 3;
    make();
    ASSERT_NE(border(), nullptr);
    HRGN region = border()->MakeBlurRgn();
    ASSERT_NE(region, nullptr);
    // The picture is 148 x 106: Q = (8 - 1, 8 - 1, 148 - 8 + 1, 106 - 8 + 1) = (7, 7, 141, 99).
    // The corner squares span 3 + 1 pixels from Q's corners: x and y 7..10 at the top left,
    // x 138..141 and y 96..99 at the bottom right.
    struct Case {
        const char* where;
        int x, y;
        bool inside;
    } cases[] = {
        // The shadow (black) inside Q but in a corner square is cut; outside the squares it
        // stays.
        {"shadow column in the top-left square", 7, 9, false},
        {"shadow row in the top-left square", 10, 7, false},
        {"shadow column beside the squares", 7, 50, true},
        // The frame picture's see-through 2 x 2 corner shows the (black) shadow: cut.
        {"cut frame corner", 9, 9, false},
        // Past it the caption band's colour stays.
        {"caption band in the square", 10, 10, true},
        // The bottom-right cut corner: picture pixels (18, 18) to (19, 19) at (138, 96) to
        // (139, 97); (137, 95) is the frame's own colour, outside the square's black.
        {"bottom-right cut corner", 138, 96, false},
        {"frame beside it", 139, 95, true},
        {"outside Q", 6, 50, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PtInRegion(region, c.x, c.y) != FALSE, c.inside) << c.where;
    DeleteObject(region);
}

// The desktop window manager's blur request as the library hands it over (flags, enable, region,
// transition), and what the border window asked for.
struct BlurRequest {
    DWORD flags;
    BOOL enable;
    HRGN region;
    BOOL transitionOnMaximized;
};
struct BlurCall {
    HWND window;
    DWORD flags;
    BOOL enable;
    HRGN region;  // a copy, owned by the test
};
std::vector<BlurCall>* blurCalls = nullptr;

HRESULT recordBlur(HWND window, const void* data) {
    const auto* request = static_cast<const BlurRequest*>(data);
    if (!blurCalls || !request) return S_OK;
    HRGN copy = nullptr;
    if (request->region) {
        copy = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(copy, request->region, nullptr, RGN_COPY);
    }
    blurCalls->push_back(BlurCall{window, request->flags, request->enable, copy});
    return S_OK;
}
HRESULT acceptAttribute(HWND, DWORD, const void*, DWORD) { return S_OK; }

TEST_F(DialogBorderWindow, UnderCompositionTheSkinsBlurGoesBehindTheBorderWindowWithItsCornersCut) {
    win::ScopedPlatformSettings settings;
    win::platformSettings().compositionEnabled = true;
    // The composition library of this system gains the two calls the blur needs, for as long
    // as composition is on.
    static bool added = false;
    if (!added) {
        win::addSystemExports("dwmapi", {{"DwmSetWindowAttribute", reinterpret_cast<void*>(&acceptAttribute)},
                                         {"DwmEnableBlurBehindWindow", reinterpret_cast<void*>(&recordBlur)}});
        added = true;
    }
    std::vector<BlurCall> calls;
    blurCalls = &calls;
    manager()->SkinData()->AeroBlur = true;
    manager()->SkinData()->ContentCorner = 3;
    make();
    ASSERT_NE(borderWindow(), nullptr);
    ASSERT_FALSE(calls.empty());
    const BlurCall& on = calls.back();
    EXPECT_EQ(on.window, borderWindow());
    EXPECT_EQ(on.enable, TRUE);
    // DWM_BB_ENABLE | DWM_BB_BLURREGION.
    EXPECT_EQ(on.flags, 3u);
    ASSERT_NE(on.region, nullptr);
    // The region of the 148 x 106 picture, as in the test above: the black shadow in a
    // corner square is left out, the shadow beside the squares and the caption band stay.
    EXPECT_FALSE(PtInRegion(on.region, 7, 9));
    EXPECT_TRUE(PtInRegion(on.region, 7, 50));
    EXPECT_TRUE(PtInRegion(on.region, 60, 20));
    // The effects forbid blurring: the next drawing of the border window switches it off.
    manager()->Effects()->AllowAeroBluring = false;
    SendMessage(dialog, SM_SKINCMD, MAKEWPARAM(0, SCMD_REFRESH), reinterpret_cast<LPARAM>(manager()));
    const BlurCall& off = calls.back();
    EXPECT_EQ(off.window, borderWindow());
    EXPECT_EQ(off.enable, FALSE);
    EXPECT_EQ(off.flags, 1u);
    EXPECT_EQ(off.region, nullptr);
    blurCalls = nullptr;
    for (const BlurCall& c : calls)
        if (c.region) DeleteObject(c.region);
    DestroyWindow(dialog);
    testing_support::pumpMessages();
}

}  // namespace
