// The show and hide animations of a skinned system dialog: the overlay's opacity at each 12 ms
// step (read from the composed screen), the animation started by showing the dialog, and the
// hide running on its timer to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win/Screen.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/dialogs/DialogFixture.h"
#include "tests/support/ClockDriver.h"

namespace {

using namespace dialogtest;
using namespace testskin;
using testing_support::screenPixel;

// The platform composes an opaque premultiplied picture at opacity a over a screen channel d as
// min(255, (s * a + 127) div 255 + (d * (255 - a) + 127) div 255) for a picture channel s.
int composedChannel(int s, int opacity, int d) {
    return std::min(255, (s * opacity + 127) / 255 + (d * (255 - opacity) + 127) / 255);
}

class DialogAnimations : public DialogSkinning {
protected:
    HWND dialog = nullptr;

    void TearDown() override {
        TvnDialogShow* show = manager()->AnimEffects()->DialogShow();
        show->Active = true;
        show->Time = 0;
        if (vnHideTimer) vnHideTimer->Free();
        DialogSkinning::TearDown();
    }
    HWND make(bool visible) {
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | (visible ? WS_VISIBLE : 0);
        t.x = 200;
        t.y = 150;
        t.cx = 120;
        t.cy = 60;
        t.pixels = true;
        dialog = CreateDialogIndirect(nullptr, &t, nullptr, PlainDialogProcedure);
        testing_support::pumpMessages();
        return dialog;
    }
    // Samples `probe` on the screen each time the animation sleeps, then moves the clock on.
    std::vector<COLORREF> sampleWhile(POINT probe, const std::function<void()>& animation) {
        std::vector<COLORREF> samples;
        testing_support::sampleEachSleep(time.clock(), 12, [&] { samples.push_back(screenPixel(probe)); }, animation);
        return samples;
    }
};

TEST_F(DialogAnimations, TheShowOverlayGrowsByAnEleventhOfTheFinalOpacityEachStep) {
    make(true);
    TvnDialogWnd* adapter = adapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    // The client's middle, where no child lies: the dialog section's colour in the picture.
    RECT r;
    GetWindowRect(dialog, &r);
    const POINT probe{r.Left + adapter->OffsetX() + 60, r.Top + adapter->OffsetY() + 30};
    // The dialog's drawing is off, as before its animation: the screen shows what lies below.
    SendMessage(dialog, WM_SETREDRAW, 0, 0);
    const COLORREF below = screenPixel(probe);
    const std::vector<COLORREF> samples =
        sampleWhile(probe, [&] { AnimShowDlg(adapter, 120, 255, atFading); });
    // n = 120 div 12 = 10; the opacity rises by 255 / (10 + 1) = 23.18 a step over 11 steps,
    // capped at 255, to the nearest integer: 23, 46, 70, 93, 116, 139, 162, 185, 209, 232, 255.
    const int opacities[] = {23, 46, 70, 93, 116, 139, 162, 185, 209, 232, 255};
    ASSERT_EQ(samples.size(), 11u);
    const COLORREF picture = rgbOf(kDialogColor);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(GetRValue(samples[i]), composedChannel(GetRValue(picture), opacities[i], GetRValue(below))) << i;
        EXPECT_EQ(GetBValue(samples[i]), composedChannel(GetBValue(picture), opacities[i], GetBValue(below))) << i;
    }
    EXPECT_FALSE(InAnimationProcess);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(screenPixel(probe), picture);
}

TEST_F(DialogAnimations, ShowingADialogRunsItsShowAnimation) {
    TvnDialogShow* show = manager()->AnimEffects()->DialogShow();
    show->Active = true;
    show->Time = 36;
    // 36 div 12 = 3 steps: four frames, each followed by one 12 ms wait.
    const std::uint64_t before = time.clock().waitsBegun();
    sampleWhile(POINT{0, 0}, [&] { make(true); });
    EXPECT_EQ(time.clock().waitsBegun() - before, 4u);
    EXPECT_FALSE(InAnimationProcess);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // And it is on the screen, not only marked visible: its client (origin (200 + 3, 150 + 3 + 19)
    // = (203, 172)) shows the dialog's colour at its middle (60, 30).
    EXPECT_EQ(screenPixel(POINT{263, 202}), rgbOf(kDialogColor));
}

TEST_F(DialogAnimations, HidingADialogFadesOnTheTimerAndEnds) {
    TvnFormHide* hide = manager()->AnimEffects()->DialogHide();
    hide->Active = true;
    hide->Time = 120;
    make(true);
    ShowWindow(dialog, SW_HIDE);
    hide->Time = 0;
    ASSERT_NE(vnHideTimer, nullptr);
    ASSERT_NE(vnHideTimer->HideWindow, nullptr);
    const HWND hideWindow = vnHideTimer->HideWindow->Handle();
    // The first step ran at once: 255 - 255 / 10 = 229.5, to even 230.
    EXPECT_EQ(vnHideTimer->Blend.SourceConstantAlpha, 230);
    // Ten more steps of 12 ms end it; the hide window goes.
    time.advance(11 * 12, 12);
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
    EXPECT_FALSE(IsWindow(hideWindow));
    EXPECT_FALSE(InAnimationProcess);
}

}  // namespace
