// The caption's moving parts: the fade window of a hot or pressed caption button, the glow of
// the caption text, the hint of a user title button, and the outline mode of moving and sizing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnGlow.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnFormAnimations.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/InputInjector.h"

namespace formtest {
namespace {

using testing_support::InputInjector;

class CaptionAnimation : public FormSkinning {
protected:
    void showForms() { showWith(std::make_unique<FormsSkin>()); }
    // The fade image's alpha may miss full opacity by one: colours compare within 2.
    static bool near(COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 2;
    }
    TvnSBAnimation* closeFade() const { return provider->BtnClose.FadeTimer; }
    // The close button's pixel (1, 1) lies at (281, 5) of the form (FormFixture.h).
    COLORREF closeOnScreen() { return screenPixel(at(281, 5)); }
};

TEST_F(CaptionAnimation, HotButtonFadesInOverTenStepsAndOutAgain) {
    showForms();
    InputInjector input;
    input.moveTo(at(288, 11));
    ASSERT_NE(closeFade(), nullptr);
    // 10 steps: Step = 255 div 10 = 25; step k shows 25 k, the first at once, one step each
    // 12 ms up to 225, then 255 when the fade-in is complete.
    std::vector<int> shown{closeFade()->ShownAlpha()};
    for (int tick = 0; tick < 9; ++tick) {
        time.advance(12);
        shown.push_back(closeFade()->ShownAlpha());
    }
    EXPECT_EQ(shown, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 255}));
    // Over the form, the fade window shows the hot frame; the form itself keeps the resting one.
    EXPECT_TRUE(near(closeOnScreen(), colorRef(kCloseHotPixel))) << std::hex << closeOnScreen();
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 0, 1, 1)));

    // Leaving: 10 steps down from where the fade stands: 250, 225, ..., 25, then the window goes.
    input.moveTo(at(150, 100));
    ASSERT_NE(closeFade(), nullptr);
    std::vector<int> fading;
    for (int tick = 0; tick < 10; ++tick) {
        time.advance(12);
        fading.push_back(closeFade()->ShownAlpha());
    }
    EXPECT_EQ(fading, (std::vector<int>{250, 225, 200, 175, 150, 125, 100, 75, 50, 25}));
    time.advance(12);
    ASSERT_NE(closeFade(), nullptr);
    EXPECT_EQ(closeFade()->FadeForm, nullptr);
    EXPECT_EQ(closeFade()->TargetState, -1);
    EXPECT_EQ(closeOnScreen(), colorRef(buttonPixel(CloseButton, 0, 1, 1)));
}

TEST_F(CaptionAnimation, PressingAHotButtonShowsThePressedImageAtOnce) {
    showForms();
    InputInjector input;
    input.moveTo(at(288, 11));
    time.advance(60);
    TForm* hotWindow = closeFade()->FadeForm;
    ASSERT_NE(hotWindow, nullptr);
    provider->SetPressedHT(HTCLOSE);
    // One step: the pressed look in a fresh window, at full alpha on the next tick.
    time.advance(12);
    EXPECT_EQ(closeFade()->ShownAlpha(), 255);
    EXPECT_TRUE(near(closeOnScreen(), colorRef(kClosePressedPixel))) << std::hex << closeOnScreen();
    CaptionBtnDown = false;
}

TEST_F(CaptionAnimation, NoFadeWithoutGlowingEffects) {
    show();
    skin->manager->Effects()->AllowGlowing = false;
    InputInjector input;
    input.moveTo(at(288, 11));
    EXPECT_EQ(closeFade(), nullptr);
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 1, 1, 1)));
}

TEST_F(CaptionAnimation, ClosingTheFormEndsItsFades) {
    show();
    InputInjector input;
    input.moveTo(at(288, 11));
    ASSERT_NE(closeFade(), nullptr);
    provider->KillAnimations();
    EXPECT_EQ(closeFade(), nullptr);
    // The provider goes with its form; a fade started again must go with it too (sanitizers).
    input.moveTo(at(150, 100));
    input.moveTo(at(288, 11));
    form.reset();
}

TEST_F(CaptionAnimation, UserTitleButtonShowsItsHintWhileHot) {
    show();
    skin->manager->Effects()->AllowGlowing = false;
    TvTitleButton* button = provider->TitleButtons()->Items(0);
    button->Hint = "Pin";
    InputInjector input;
    // The user title button spans 226..242 (FormFixture.h).
    input.moveTo(at(234, 11));
    ASSERT_EQ(provider->HotHitCode, HTUDBTN);
    ASSERT_NE(button->HintWnd, nullptr);
    const HWND hint = button->HintWnd->Handle();
    EXPECT_TRUE(IsWindowVisible(hint));
    RECT r;
    GetWindowRect(hint, &r);
    // Placed at the mouse + (8, 16).
    EXPECT_EQ(r.Left, kLeft + 234 + 8);
    EXPECT_EQ(r.Top, kTop + 11 + 16);
    input.moveTo(at(150, 100));
    EXPECT_EQ(button->HintWnd, nullptr);
}

TEST_F(CaptionAnimation, AGlowingFadeWindowStartsItsMarginUpAndLeftAndTakesTheGlowsSize) {
    // The close button stands at screen (380, 104), 16 x 14 (FormFixture.h).
    struct Case {
        const char* what;
        int margin;
        bool glowImage;
        TRect bounds;
    } cases[] = {
        // No glow picture yet: the margin counts as 0, the button's own size.
        {"no glow picture", 2, false, TRect{380, 104, 396, 118}},
        // Margin 2 and a 20 x 20 "BICONCLOSEGLOW0" from here on: from (378, 102), 20 x 20.
        {"glow", 2, true, TRect{378, 102, 398, 122}},
        // No margin: the button's place and size.
        {"no margin", 0, true, TRect{380, 104, 396, 118}},
    };
    show();
    TvSkinManager& m = *skin->manager;
    for (const Case& c : cases) {
        m.SkinData()->BICloseGlowMargin = c.margin;
        std::vector<TvMaskData>& images = m.SkinImages();
        if (c.glowImage && m.GetMaskIndex("GLOBALINFO", "BICONCLOSEGLOW0") < 0) {
            TvMaskData glow = images[GlowImage];
            glow.ImageBitmap = bmptest::solid(kGlowSize, kGlowSize, kGlowPixel).release();
            glow.SectionName = "GLOBALINFO";
            glow.KeyName = "BICONCLOSEGLOW0";
            images.push_back(glow);
        }
        provider->SetHotHT(HTCLOSE, true);
        ASSERT_NE(closeFade(), nullptr) << c.what;
        EXPECT_EQ(closeFade()->GetFormBounds(), c.bounds) << c.what;
        provider->SetHotHT(0, true);
        time.advance(12 * 12);
    }
}

TEST_F(CaptionAnimation, AHotCloseButtonDrawnInPlaceGlowsAroundItself) {
    show();
    // The skin's close glow: 5 pixels with a margin of 2, from "BICONCLOSEGLOW0", a 20 x 20 ring
    // with borders 8 (the engine skin's glow picture).
    TvSkinManager& m = *skin->manager;
    m.SkinData()->BICloseGlow = 5;
    m.SkinData()->BICloseGlowMargin = 2;
    TvMaskData glow = m.SkinImages()[GlowImage];
    glow.ImageBitmap = bmptest::solid(kGlowSize, kGlowSize, kGlowPixel).release();
    glow.SectionName = "GLOBALINFO";
    glow.KeyName = "BICONCLOSEGLOW0";
    m.SkinImages().push_back(glow);
    // Inside WM_NCACTIVATE (an animation flag) the button is drawn in place, without a fade.
    provider->Flags |= 0x8000u;
    provider->SetHotHT(HTCLOSE, true);
    EXPECT_EQ(closeFade(), nullptr);
    const int handle = provider->BtnClose.GlowHandle;
    ASSERT_GE(handle, 0);
    TForm* window = vnGlowList[static_cast<std::size_t>(handle)]->GlowWindow;
    ASSERT_NE(window, nullptr);
    // The close button at screen (380, 104)-(396, 118): the glow reaches the image's border 8
    // beyond it, less the margin 2: (380 + 2 - 8, 104 + 2 - 8), 16 + 16 - 4 by 14 + 16 - 4.
    RECT r;
    GetWindowRect(window->Handle(), &r);
    EXPECT_EQ(r.Left, 374);
    EXPECT_EQ(r.Top, 98);
    EXPECT_EQ(r.Right - r.Left, 28);
    EXPECT_EQ(r.Bottom - r.Top, 26);
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
    // Back to normal: the glow goes.
    provider->SetHotHT(0, true);
    EXPECT_EQ(provider->BtnClose.GlowHandle, -1);
    // A move takes every glow away; the button glows again when it is hot again.
    provider->SetHotHT(HTCLOSE, true);
    ASSERT_GE(provider->BtnClose.GlowHandle, 0);
    form->SetBounds(kLeft + 10, kTop, kWidth, kHeight);
    EXPECT_EQ(provider->BtnClose.GlowHandle, -1);
    provider->SetHotHT(0, true);
    provider->SetHotHT(HTCLOSE, true);
    EXPECT_GE(provider->BtnClose.GlowHandle, 0);
    provider->SetHotHT(0, true);
    provider->Flags &= ~0x8000u;
}

TEST_F(CaptionAnimation, CaptionTextGlowsInTheSectionsGlowColour) {
    // The title section glows green (3 pixels) while the form is active.
    constexpr TColor kGlow = 0x0000FF00;
    auto countGreenish = [&] {
        int count = 0;
        for (int y = 4; y < 23; ++y)
            for (int x = 8; x < 200; ++x) {
                const COLORREF c = windowPixel(hwnd(), POINT{x, y});
                if (GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40) ++count;
            }
        return count;
    };
    show();
    const int before = countGreenish();
    TvGeneralData& title = skin->manager->SkinSections()[static_cast<std::size_t>(skin->manager->GetSkinIndex("FORMTITLE"))];
    title.HotGlowSize = 3;
    title.HotGlowColor = kGlow;
    SendMessage(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("MMMM"));
    testing_support::pumpMessages();
    EXPECT_EQ(before, 0);
    EXPECT_GT(countGreenish(), 0);
}

class OutlineMode : public FormSkinning {};

TEST_F(OutlineMode, MovingDrawsAnOutlineAndPlacesTheFormOnRelease) {
    show();
    provider->ResizeMode = rmBorder;
    InputInjector input;
    input.press(at(150, 11));
    input.moveTo(at(180, 31));
    // Nothing moves while the button is held; the outline's right edge lies at 100 + 30 + 300 =
    // 430, on the desktop, drawn inverted.
    EXPECT_EQ(form->Left(), kLeft);
    EXPECT_EQ(form->Top(), kTop);
    const COLORREF desk = screenPixel(POINT{430, 200});
    EXPECT_EQ(desk, desktop ^ 0xFFFFFF);
    input.release(at(180, 31));
    EXPECT_EQ(form->Left(), kLeft + 30);
    EXPECT_EQ(form->Top(), kTop + 20);
    // The second drawing at the same place took the outline away.
    EXPECT_EQ(screenPixel(POINT{430, 200}), desktop);
}

TEST_F(OutlineMode, SizingFollowsTheRightAndBottomEdgesWithinTheConstraints) {
    struct Case {
        int dx, dy, minWidth, minHeight, width, height;
    };
    // Dragging the right border by (dx, dy): the outline keeps the form's top-left and grows by
    // the mouse's movement (300 + 40, 200 + 30); below the constraints it stops at them
    // (right 400 - 250 = 150 < 100 + 100: width 100; bottom 300 - 180 = 120 < 100 + 80: height 80).
    const Case cases[] = {
        {40, 30, 0, 0, 340, 230},
        {-250, -180, 100, 80, 100, 80},
    };
    show();
    provider->ResizeMode = rmBorder;
    for (const Case& c : cases) {
        // Apart in time, so that two presses at one place make no double click.
        time.advance(1000, 100);
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->Constraints()->SetMinWidth(c.minWidth);
        form->Constraints()->SetMinHeight(c.minHeight);
        InputInjector input;
        input.press(at(kWidth - 1, 100));
        // The first move after the capture only takes the reference point.
        input.moveTo(at(kWidth, 100));
        input.moveTo(at(kWidth + c.dx, 100 + c.dy));
        EXPECT_EQ(form->Width(), kWidth);
        input.release(at(kWidth + c.dx, 100 + c.dy));
        EXPECT_EQ(form->Left(), kLeft);
        EXPECT_EQ(form->Width(), c.width) << c.dx;
        EXPECT_EQ(form->Height(), c.height) << c.dy;
    }
}

TEST_F(OutlineMode, ADisabledFormDoesNotEnterTheLoop) {
    show();
    provider->ResizeMode = rmBorder;
    form->SetEnabled(false);
    InputInjector input;
    input.press(at(150, 11));
    input.moveTo(at(180, 31));
    input.release(at(180, 31));
    EXPECT_EQ(form->Left(), kLeft);
}

}  // namespace
}  // namespace formtest
