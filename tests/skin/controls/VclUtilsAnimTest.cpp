// Show and hide animations: the overlay's opacity at each 12 ms step (read from the composed
// screen over a known desktop colour), the hide timer's steps and end, the zoom hide's last frame,
// and the MDI child that is not animated.

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/WinUser.h"
#include "skin/controls/vCheckBox.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/controls/CheckControlsFixture.h"
#include "tests/support/ClockDriver.h"

namespace checkskin {
namespace {

// The composed red channel of a white premultiplied picture at opacity a over a desktop red d:
// min(255, a + (d * (255 - a) + 127) div 255). With the picture white the screen shows the
// opacity directly over a black desktop.
int composedRed(int opacity, int desktopRed) {
    return std::min(255, opacity + (desktopRed * (255 - opacity) + 127) / 255);
}

class VclUtilsAnimTest : public CheckFixture {
protected:
    // A white form at (100, 50) whose drawing is off (WM_SETREDRAW clears its visibility), as a
    // form is before its show animation.
    Owned<TForm> shown{new TForm(nullptr)};

    void TearDown() override {
        // The hide timer lives with the application; its window goes with this test's desktop.
        // The form goes first: a skinned form may start a hide as it goes.
        shown.reset();
        if (vnHideTimer) vnHideTimer->Free();
        CheckFixture::TearDown();
    }
};

TEST_F(VclUtilsAnimTest, ShowFormRaisesTheOverlayInElevenSteps) {
    shown->SetBorderStyle(bsNone);
    shown->SetBounds(100, 50, 80, 60);
    shown->SetColor(0x00FFFFFF);
    auto* provider = new TvSkinProvider(shown.get());
    shown->Show();
    testing_support::pumpMessages();
    // The form's picture is ready in its provider's cache, as the form skinner leaves it; the
    // overlay shows the form painted over it.
    InitCacheBmp(provider->SkinData());
    provider->SkinData()->CacheBitmap->SetSize(80, 60);
    SendMessage(shown->Handle(), WM_SETREDRAW, 0, 0);
    const POINT probe{140, 80};
    const int desktopRed = GetRValue(testing_support::screenPixel(probe));
    int after = 0;
    provider->OnAfterAnimation = [&](TvnAnimEvent event) { if (event == aeShowing) ++after; };

    // Each step sleeps 12 ms on the virtual clock: a helper samples the screen while the step
    // sleeps and then moves the clock on.
    std::vector<int> reds;
    testing_support::sampleEachSleep(time.clock(), 12, [&] { reds.push_back(GetRValue(testing_support::screenPixel(probe))); },
                                     [&] { AnimShowForm(provider, 120, 255, atFading); });

    // n = 120 div 12 = 10; the opacity rises by 255 / 10 = 25.5 a step, capped at 255, rounded
    // half to even: 26, 51, 76, 102, 128, 153, 178, 204, 230, 255, 255.
    const int opacities[] = {26, 51, 76, 102, 128, 153, 178, 204, 230, 255, 255};
    ASSERT_EQ(reds.size(), 11u);
    for (std::size_t i = 0; i < reds.size(); ++i) EXPECT_EQ(reds[i], composedRed(opacities[i], desktopRed)) << i;
    EXPECT_FALSE(InAnimationProcess);
    EXPECT_TRUE(IsWindowVisible(shown->Handle()));
    EXPECT_EQ(after, 1);
    EXPECT_EQ(testing_support::screenPixel(probe) & 0xFFFFFFu, 0xFFFFFFu);
}

// A form without a skin has no picture to animate; it is shown all the same.
TEST_F(VclUtilsAnimTest, ShowFormWithoutPictureShowsTheFormAtOnce) {
    shown->SetBorderStyle(bsNone);
    shown->SetBounds(100, 50, 80, 60);
    auto* provider = new TvSkinProvider(shown.get());
    int after = 0;
    provider->OnAfterAnimation = [&](TvnAnimEvent event) { if (event == aeShowing) ++after; };
    shown->Show();
    SendMessage(shown->Handle(), WM_SETREDRAW, 0, 0);
    const std::uint64_t waits = time.clock().waitsBegun();
    AnimShowForm(provider, 120, 255, atFading);
    EXPECT_EQ(time.clock().waitsBegun(), waits) << "no step slept";
    EXPECT_TRUE(IsWindowVisible(shown->Handle()));
    EXPECT_FALSE(InAnimationProcess);
    EXPECT_EQ(after, 1);
}

TEST_F(VclUtilsAnimTest, ShowFormWithoutTimeShowsAtOnce) {
    shown->SetBorderStyle(bsNone);
    shown->SetBounds(100, 50, 80, 60);
    auto* provider = new TvSkinProvider(shown.get());
    shown->Show();
    InitCacheBmp(provider->SkinData());
    provider->SkinData()->CacheBitmap->SetSize(80, 60);
    SendMessage(shown->Handle(), WM_SETREDRAW, 0, 0);
    const std::uint64_t waits = time.clock().waitsBegun();
    AnimShowForm(provider, 0, 255, atFading);
    EXPECT_EQ(time.clock().waitsBegun(), waits) << "no step slept";
    EXPECT_TRUE(IsWindowVisible(shown->Handle()));
}

TEST_F(VclUtilsAnimTest, HideStepsOnTheTimerAndFreesItsWindow) {
    auto* window = new TForm(nullptr);
    window->SetBorderStyle(bsNone);
    window->SetBounds(150, 100, 40, 30);
    TBitmap* picture = CreateBmp32(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) bmptest::px(*picture, x, y) = 0xFFFFFFFFu;
    const POINT probe{160, 110};
    const int desktopRed = GetRValue(testing_support::screenPixel(probe));
    HideHelper(window, picture, 120, atFading, 255);
    HWND hideWindow = window->Handle();
    // Ten steps of 255 / 10 = 25.5 down from 255, rounded half to even; the first at once.
    const int opacities[] = {230, 204, 178, 153, 128, 102, 76, 51, 26, 0};
    for (int opacity : opacities) {
        EXPECT_EQ(GetRValue(testing_support::screenPixel(probe)), composedRed(opacity, desktopRed)) << opacity;
        time.advance(12);
    }
    // The eleventh step shows opacity 0; the twelfth frees the window and the pictures.
    EXPECT_TRUE(IsWindow(hideWindow));
    time.advance(12);
    EXPECT_FALSE(IsWindow(hideWindow));
    ASSERT_NE(vnHideTimer, nullptr);
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
}

TEST_F(VclUtilsAnimTest, SecondHideFreesTheFirstWindowAtOnce) {
    auto makeWindow = [] {
        auto* window = new TForm(nullptr);
        window->SetBorderStyle(bsNone);
        window->SetBounds(150, 100, 40, 30);
        return window;
    };
    TForm* firstWindow = makeWindow();
    HideHelper(firstWindow, CreateBmp32(40, 30), 120, atAero, 255);
    HWND first = firstWindow->Handle();
    TForm* secondWindow = makeWindow();
    HideHelper(secondWindow, CreateBmp32(40, 30), 120, atAero, 255);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(vnHideTimer->HideWindow, secondWindow);
    time.advance(12 * 12);
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
}

TEST_F(VclUtilsAnimTest, ShowControlBlendsFromTheOldScreenInItsOutputWindow) {
    auto* box = place<TvCheckBox>(TRect{10, 10, 50, 30});
    // With drawing off the box is checked: the screen keeps the unchecked look, the new picture
    // is the checked one.
    SendMessage(box->Handle(), WM_SETREDRAW, 0, 0);
    box->SetChecked(true);
    ASSERT_EQ(testing_support::screenPixel(POINT{18, 20}) & 0xFFFFFFu, 0x00903020u);
    std::vector<COLORREF> seen;
    testing_support::sampleEachSleep(
        time.clock(), 12, [&] { seen.push_back(testing_support::windowPixel(ow->Handle(), POINT{8, 10}) & 0xFFFFFFu); },
        [&] { AnimShowControl(box, 36, 255, atFading); });
    // n = 36 div 12 = 3; the old screen's weight falls 255, 170, 85, 0 (255 div 3 = 85), a wait
    // after each step but the last. Only green differs: BOXUNCHECKED frame 0 has 0x30 = 48,
    // BOXCHECKED frame 0 has 0x60 = 96; per step (48 x w + 96 x (256 - w)) div 256:
    // w 255: (12240 + 96) div 256 = 48; w 170: (8160 + 8256) div 256 = 64 = 0x40;
    // w 85: (4080 + 16416) div 256 = 80 = 0x50. Red 0x20 and blue 0x90 stay.
    const std::vector<COLORREF> expected{0x00903020, 0x00904020, 0x00905020};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ow, nullptr);
    EXPECT_EQ(AnimBmp, nullptr);
    EXPECT_FALSE(InAnimationProcess);
    EXPECT_TRUE(IsWindowVisible(box->Handle()));
    EXPECT_EQ(pixel(box, 8, 10), 0x00906020u);
}

TEST_F(VclUtilsAnimTest, HideFormRunsOnTheTimerWithTheManagersSettings) {
    TvnFormHide* settings = skin.manager->AnimEffects()->FormHide();
    settings->Active = true;
    settings->Time = 60;
    settings->Mode = atFading;
    shown->SetBorderStyle(bsNone);
    shown->SetBounds(100, 50, 80, 60);
    shown->SetColor(0x00FFFFFF);
    auto* provider = new TvSkinProvider(shown.get());
    shown->Show();
    testing_support::pumpMessages();
    provider->PaintAll();
    AnimHideForm(provider);
    EXPECT_FALSE(InAnimationProcess);
    ASSERT_NE(vnHideTimer, nullptr);
    ASSERT_NE(vnHideTimer->HideWindow, nullptr);
    EXPECT_EQ(vnHideTimer->StepCount, 5);  // 60 div 12
    time.advance(6 * 12);
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
}

// The zoom hide of a 160 x 80 picture in 120 div 12 = 10 steps shrinks it by (160 / 80, 80 / 80)
// = (2, 1) on every side a step: its eleventh and last frame (step 10) holds the picture in
// (20, 10, 140, 70), three quarters of its size, at opacity 0; the next tick frees the window.
TEST_F(VclUtilsAnimTest, ZoomHideEndsAtThreeQuartersOfTheSizeAndFreesItsWindow) {
    auto* window = new TForm(nullptr);
    window->SetBorderStyle(bsNone);
    window->SetBounds(100, 50, 160, 80);
    TBitmap* picture = CreateBmp32(160, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) bmptest::px(*picture, x, y) = 0xFFFFFFFFu;
    HideHelper(window, picture, 120, atAero, 255);
    const HWND hideWindow = window->Handle();
    time.advance(10 * 12);
    ASSERT_NE(vnHideTimer->HideWindow, nullptr);
    EXPECT_EQ(vnHideTimer->Blend.SourceConstantAlpha, 0);
    TBitmap& frame = *vnHideTimer->FramePicture;
    struct Sample {
        int x, y;
        bool inside;
    };
    // Away from the rectangle's edges, where the stretch may blend.
    const Sample samples[] = {{80, 40, true}, {22, 40, true},  {137, 40, true}, {80, 12, true}, {80, 67, true},
                              {17, 40, false}, {142, 40, false}, {80, 7, false}, {80, 72, false}};
    for (const Sample& s : samples)
        EXPECT_EQ(bmptest::px(frame, s.x, s.y), s.inside ? 0xFFFFFFFFu : 0u) << s.x << ", " << s.y;
    EXPECT_TRUE(IsWindow(hideWindow));
    time.advance(12);
    EXPECT_FALSE(IsWindow(hideWindow));
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
}

// An MDI child's close is not animated: no hide window, nothing marked as animating.
TEST_F(VclUtilsAnimTest, HideFormLeavesAnMdiChildAlone) {
    TvnFormHide* settings = skin.manager->AnimEffects()->FormHide();
    settings->Active = true;
    settings->Time = 60;
    settings->Mode = atFading;
    shown->SetFormStyle(fsMDIChild);
    auto* provider = new TvSkinProvider(shown.get());
    InitCacheBmp(provider->SkinData());
    provider->SkinData()->CacheBitmap->SetSize(80, 60);
    AnimHideForm(provider);
    EXPECT_FALSE(vnHideTimer && vnHideTimer->HideWindow);
    EXPECT_FALSE(InAnimationProcess);
}

}  // namespace
}  // namespace checkskin
