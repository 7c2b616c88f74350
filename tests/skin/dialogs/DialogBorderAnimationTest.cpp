// The show and hide animations of a skinned message box in a skin with extended borders: the show
// fades in inside the box's border window, at the border window's place, and ends with the frame
// and its shadow around the box; the hide after Enter (or Escape) fades the border window out
// from where it stood, and nothing of the box stays on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vnBorderForm.h"
#include "tests/skin/dialogs/BorderedDialogFixture.h"
#include "tests/support/ClockDriver.h"

namespace {

using namespace dialogtest;
using namespace testskin;
using testing_support::screenPixel;

// One channel as the platform composes a layered window's pixel: a premultiplied picture channel
// s of alpha p at constant opacity a over a screen channel d gives
// (s a + 127) div 255 + (d (255 - (p a + 127) div 255) + 127) div 255, at most 255.
int composed(int s, int p, int a, int d) {
    const int alpha = (p * a + 127) / 255;
    return std::min(255, (s * a + 127) / 255 + (d * (255 - alpha) + 127) / 255);
}
COLORREF composed(COLORREF s, int p, int a, COLORREF d) {
    return RGB(composed(GetRValue(s), p, a, GetRValue(d)), composed(GetGValue(s), p, a, GetGValue(d)),
               composed(GetBValue(s), p, a, GetBValue(d)));
}

// The top-level windows on the screen, in z-order.
int visibleTopLevelWindows() {
    int count = 0;
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT))
        if (IsWindowVisible(window)) ++count;
    return count;
}

// The box is placed at (300, 200); its border window stands (11, 10) up and left of it
// (BorderedDialogSkin.h), at (289, 190). Three points of the border window, in its coordinates:
struct Probe {
    const char* what;
    POINT at;
    COLORREF picture;  // the picture's pixel, premultiplied
    int alpha;         // its alpha
};
const Probe kProbes[] = {
    // Left of the frame (8, 8, ...): the shadow band, black at alpha 64.
    {"shadow", POINT{4, 50}, RGB(0, 0, 0), 64},
    // The caption band (rows 8 to 32) in the title's active colour, left of the icon's place
    // (from 6 + 8 = 14 on).
    {"caption", POINT{12, 20}, rgbOf(kDialogTitleHotColor), 255},
    // The client's origin lies at (14, 32): its point (2, 2), above and left of the box's text
    // (at (11, 11)), in the dialog's colour, opaque.
    {"client", POINT{16, 34}, rgbOf(kDialogColor), 255},
};
constexpr POINT kBorderOrigin{300 - kBorderDX, 200 - kBorderDY};

POINT onScreen(const Probe& probe) { return POINT{kBorderOrigin.X + probe.at.X, kBorderOrigin.Y + probe.at.Y}; }

std::vector<COLORREF> sampleProbes() {
    std::vector<COLORREF> seen;
    for (const Probe& probe : kProbes) seen.push_back(screenPixel(onScreen(probe)));
    return seen;
}

// What the probes show with the picture at constant opacity a over the window beneath.
std::vector<COLORREF> expectedAt(int a) {
    std::vector<COLORREF> expected;
    for (const Probe& probe : kProbes) expected.push_back(composed(probe.picture, probe.alpha, a, kBeneath));
    return expected;
}

class DialogBorderAnimation : public BorderedDialogSkinning {
protected:
    void SetUp() override {
        BorderedDialogSkinning::SetUp();
        DlgLeft = 300;
        DlgTop = 200;
        TvnDialogShow* show = manager()->AnimEffects()->DialogShow();
        show->Active = true;
        show->Time = 48;
        show->Mode = atFading;
        TvnFormHide* hide = manager()->AnimEffects()->DialogHide();
        hide->Active = true;
        hide->Time = 60;
        hide->Mode = atFading;
    }
    void TearDown() override {
        DlgLeft = DlgTop = -1;
        if (vnHideTimer) vnHideTimer->Free();
        BorderedDialogSkinning::TearDown();
    }
};

// Enter presses the box's OK button; Escape asks the box to cancel, which the dialog meets by
// keeping its last look in the border window before it goes. Both end the box with OK.
class DialogBorderAnimationByKey : public DialogBorderAnimation, public testing::WithParamInterface<int> {};

TEST_P(DialogBorderAnimationByKey, AMessageBoxFadesInAndOutInsideItsBorderWindow) {
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    const int windowsBefore = visibleTopLevelWindows();
    std::vector<std::vector<COLORREF>> showFrames;
    std::vector<COLORREF> shownAfter;
    HWND box = nullptr, frameWindow = nullptr;
    RECT boxRect{}, frameRect{};
    bool behindTheBox = false, holeInRegion = false, frameInRegion = false, animating = true;
    int windowsShown = 0;
    std::size_t framesAtIdle = 0;
    int idle = 0;
    win::ScopedModalIdleHandler script([&] {
        if (idle++ > 0) return false;
        framesAtIdle = showFrames.size();
        box = FindWindow(MAKEINTATOM(0x8002), "Title");
        TvnDialogWnd* adapter = box ? adapterOf(box) : nullptr;
        if (adapter && adapter->FExBorderWnd && adapter->FExBorderWnd->BorderWindow)
            frameWindow = adapter->FExBorderWnd->BorderWindow->Handle();
        if (box) GetWindowRect(box, &boxRect);
        if (frameWindow) {
            GetWindowRect(frameWindow, &frameRect);
            behindTheBox = GetWindow(box, GW_HWNDNEXT) == frameWindow;
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            if (GetWindowRgn(frameWindow, region) != ERROR) {
                holeInRegion = !PtInRegion(region, kProbes[2].at.X, kProbes[2].at.Y);
                frameInRegion = PtInRegion(region, kProbes[1].at.X, kProbes[1].at.Y) != FALSE;
            }
            DeleteObject(region);
        }
        animating = InAnimationProcess;
        windowsShown = visibleTopLevelWindows();
        shownAfter = sampleProbes();
        win::injectKey(GetParam(), true);
        win::injectKey(GetParam(), false);
        return true;
    });
    MSGBOXPARAMS params;
    params.lpszText = "The skinned text";
    params.lpszCaption = "Title";
    params.dwStyle = MB_OK;
    int answer = 0;
    testing_support::sampleEachSleep(time.clock(), 12, [&] { showFrames.push_back(sampleProbes()); },
                                     [&] { answer = MessageBoxIndirect(&params); });
    EXPECT_EQ(answer, IDOK);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(frameWindow, nullptr);

    // The show: n = 48 div 12 = 4 steps, five frames, each followed by one 12 ms wait; the opacity
    // grows by 255 / (4 + 1) = 51 a frame: 51, 102, 153, 204, 255. Every frame stands at the
    // border window's place, shadow included.
    EXPECT_EQ(framesAtIdle, 5u);
    ASSERT_EQ(showFrames.size(), 5u);
    const int showOpacities[] = {51, 102, 153, 204, 255};
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t p = 0; p < std::size(kProbes); ++p)
            EXPECT_EQ(showFrames[i][p], expectedAt(showOpacities[i])[p])
                << "frame " << i << ", " << kProbes[p].what << std::hex << " got 0x" << showFrames[i][p];

    // The end of the show: the box at (300, 200), its border window at (289, 190) right behind it,
    // 22 wider and 21 higher, shaped again with the client cut out; the shadow over the window
    // beneath, the caption band, and the box's own client.
    EXPECT_FALSE(animating);
    EXPECT_EQ(boxRect.Left, 300);
    EXPECT_EQ(boxRect.Top, 200);
    EXPECT_EQ(frameRect.Left, kBorderOrigin.X);
    EXPECT_EQ(frameRect.Top, kBorderOrigin.Y);
    EXPECT_EQ(frameRect.Right - frameRect.Left, boxRect.Right - boxRect.Left + kBorderExtraW);
    EXPECT_EQ(frameRect.Bottom - frameRect.Top, boxRect.Bottom - boxRect.Top + kBorderExtraH);
    EXPECT_TRUE(behindTheBox);
    EXPECT_TRUE(holeInRegion);
    EXPECT_TRUE(frameInRegion);
    EXPECT_EQ(windowsShown, windowsBefore + 2) << "the box and its border window";
    EXPECT_EQ(shownAfter, expectedAt(255));

    // The hide: the border window itself fades where it stood. Time 60: 60 div 12 = 5 steps of
    // 255 / 5 = 51; the first ran at once (204), then one each 12 ms: 153, 102, 51, 0 and 0; the
    // next tick ends it.
    ASSERT_NE(vnHideTimer, nullptr);
    ASSERT_NE(vnHideTimer->HideWindow, nullptr);
    EXPECT_EQ(vnHideTimer->HideWindow->Handle(), frameWindow);
    EXPECT_FALSE(IsWindow(box));
    std::vector<std::vector<COLORREF>> hideFrames{sampleProbes()};
    for (int tick = 0; tick < 5; ++tick) {
        time.advance(12);
        hideFrames.push_back(sampleProbes());
    }
    const int hideOpacities[] = {204, 153, 102, 51, 0, 0};
    for (std::size_t i = 0; i < hideFrames.size(); ++i)
        for (std::size_t p = 0; p < std::size(kProbes); ++p)
            EXPECT_EQ(hideFrames[i][p], expectedAt(hideOpacities[i])[p])
                << "hide frame " << i << ", " << kProbes[p].what << std::hex << " got 0x" << hideFrames[i][p];
    EXPECT_TRUE(IsWindow(frameWindow));
    time.advance(12);

    // Nothing stays: the border window is gone with its pictures, no window of the box is left
    // on the screen, and the screen shows the window beneath.
    EXPECT_FALSE(IsWindow(frameWindow));
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
    EXPECT_EQ(vnHideTimer->SourcePicture, nullptr);
    EXPECT_EQ(vnHideTimer->FramePicture, nullptr);
    EXPECT_EQ(visibleTopLevelWindows(), windowsBefore);
    EXPECT_EQ(sampleProbes(), (std::vector<COLORREF>(std::size(kProbes), kBeneath)));
    EXPECT_FALSE(InAnimationProcess);
}

INSTANTIATE_TEST_SUITE_P(EnterAndEscape, DialogBorderAnimationByKey, testing::Values(VK_RETURN, VK_ESCAPE),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == VK_RETURN ? std::string("Enter") : std::string("Escape");
                         });

}  // namespace
