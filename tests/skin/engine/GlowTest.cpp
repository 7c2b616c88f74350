// Glows: a layered, click-through window around a control, drawn from its section's glow image.

#include <gtest/gtest.h>

#include <optional>

#include "platform/vcl/Forms.h"
#include "platform/win/Screen.h"
#include "skin/engine/vnGlow.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using testing_support::MessageLog;
using testing_support::SpyWindowClass;
using testskin::kGlowColour;

namespace {

// Drives ShowGlow, HideGlow and ClearGlows over a plain white popup and judges the outcome by
// window rectangles, z-order and screen pixels. The control is just a rectangle in screen
// coordinates. ShowGlow returns an index into the global vnGlowList, or -1 for no glow, and that
// index leads to the glow's window or hides it. The list outlives a test, so TearDown empties it
// while the desktop is still there.
constexpr COLORREF kBackground = 0x00FFFFFF;

class GlowTest : public testing_support::DesktopFixture {
protected:
    testskin::EngineSkin skin;
    // Must stay above spyClass, which is constructed with it and is destroyed first.
    MessageLog log;
    SpyWindowClass spyClass{log, "GlowOwner"};
    HWND owner = nullptr;

    void SetUp() override {
        // Set before the window is created, so that even its first erase paints white and the
        // pixel checks have a known colour behind the glow. WM_ERASEBKGND carries the device
        // context in wParam, and returning 1 reports the background as done.
        spyClass.setHandler([](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_ERASEBKGND) return std::nullopt;
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH white = CreateSolidBrush(kBackground);
            FillRect(reinterpret_cast<HDC>(wParam), &r, white);
            DeleteObject(white);
            return 1;
        });
        // Spans 100 to 400 by 100 to 300, wide enough to lie under the whole glow and the points
        // checked just outside it.
        owner = spyClass.create(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 300});
        testing_support::pumpMessages();
    }
    void TearDown() override {
        ClearGlows(true);
        DesktopFixture::TearDown();
    }
    static RECT windowRect(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
    // An index of -1 turns into a huge one and at() throws, so tests assert the index first.
    HWND glowWindow(int index) { return vnGlowList.at(static_cast<std::size_t>(index))->GlowWindow->Handle(); }
};

TEST_F(GlowTest, ASectionWithoutAGlowImageGetsNoGlow) {
    // Compared by size, to show that a refused glow leaves no entry behind.
    const std::size_t listed = vnGlowList.size();
    EXPECT_EQ(ShowGlow(TRect(150, 150, 250, 170), TRect(0, 0, 100, 20), "PROBE", "GLOW", 0, 255, owner, nullptr), -1);
    EXPECT_EQ(vnGlowList.size(), listed);
}

TEST_F(GlowTest, TheGlowRingsTheControlOutsideByTheImageBorders) {
    const TRect control(150, 150, 250, 170);  // 100 x 20
    const int index = ShowGlow(control, TRect(0, 0, 100, 20), "PROBEGLOW", "GLOW", 0, 255, owner, nullptr);
    ASSERT_GE(index, 0);
    const HWND glow = glowWindow(index);
    // 100 + 8 + 8 by 20 + 8 + 8, eight pixels up and left of the control.
    EXPECT_EQ(windowRect(glow), RECT(142, 142, 258, 178));
    EXPECT_TRUE(IsWindowVisible(glow));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtr(glow, GWL_EXSTYLE));
    for (const DWORD bit : {WS_EX_LAYERED, WS_EX_TRANSPARENT, WS_EX_TOOLWINDOW, WS_EX_NOACTIVATE})
        EXPECT_TRUE(exStyle & bit) << std::hex << bit;
    // The dialog broadcast test puts the same tag on its magnifier form so that the dialog hook
    // leaves it alone.
    EXPECT_EQ(vnGlowList[static_cast<std::size_t>(index)]->GlowWindow->Tag(), -98);
    // GW_HWNDNEXT is the next window down in the z-order.
    EXPECT_EQ(GetWindow(glow, GW_HWNDNEXT), owner) << "right above its owner";
    // The left band of the ring covers x from 142 to 150 and the top band y from 142 to 150, so
    // each of these two points lies in one band.
    EXPECT_EQ(testing_support::screenPixel(POINT{146, 160}), kGlowColour) << "in the ring, over the owner";
    EXPECT_EQ(testing_support::screenPixel(POINT{200, 145}), kGlowColour);
    EXPECT_EQ(testing_support::screenPixel(POINT{200, 160}), kBackground) << "the control shows through";
    EXPECT_EQ(testing_support::screenPixel(POINT{140, 160}), kBackground) << "outside the glow";
}

TEST_F(GlowTest, AnInsetMovesTheGlowInside) {
    // Names the manager, where the other tests pass null and still get the skin's glow.
    const int index = ShowGlow(TRect(150, 150, 250, 170), TRect(0, 0, 100, 20), "PROBEGLOW", "GLOW", 3, 255, owner,
                               skin.manager.get());
    ASSERT_GE(index, 0);
    // 100 + 16 - 2 * 3 by 20 + 16 - 6, at 150 + 3 - 8.
    EXPECT_EQ(windowRect(glowWindow(index)), RECT(145, 145, 255, 175));
}

// An inset from outside the library: a negative one counts as none (the glow ends at its image's
// borders), one that leaves nothing of the glow shows no window.
TEST_F(GlowTest, TheGlowReachesNoFurtherThanItsImageBorders) {
    // Taken as it stands, this inset would make the glow 116 + 2000000000 pixels wide; the
    // expected rectangle is the one for an inset of 0.
    int wide = ShowGlow(TRect(150, 150, 250, 170), TRect(0, 0, 100, 20), "PROBEGLOW", "GLOW", -1000000000, 255, owner,
                        nullptr);
    ASSERT_GE(wide, 0);
    EXPECT_EQ(windowRect(glowWindow(wide)), RECT(142, 142, 258, 178));
    HideGlow(wide);

    // 20 + 8 + 8 - 2 x 30 leaves no height.
    const int none = ShowGlow(TRect(150, 150, 250, 170), TRect(0, 0, 100, 20), "PROBEGLOW", "GLOW", 30, 255, owner,
                              nullptr);
    // The glow still gets an index although its window isn't shown. The width would be 116 - 60 =
    // 56, so one side without room is enough to hide it.
    ASSERT_GE(none, 0);
    EXPECT_FALSE(IsWindowVisible(glowWindow(none)));
    EXPECT_EQ(testing_support::screenPixel(POINT{200, 160}), kBackground);
}

TEST_F(GlowTest, APartlyHiddenControlGetsTheGlowOfWhatShows) {
    // On a hidden side the glow loses its border and stops where the visible part ends. With 60 of
    // 100 pixels showing, the width is 116 - 48 = 68, and 142 + 68 = 210 is the control's left
    // edge plus 60.
    struct Case {
        TRect visible;  // in the control's own coordinates
        RECT window;
    } cases[] = {
        // Hidden on the left: cut by 8 + 50 on the left, so 58 wide from 150 + 58 - 8.
        {TRect(50, 0, 100, 20), RECT{200, 142, 258, 178}},
        // Hidden at the top: cut by the top border 8 plus the hidden 10.
        {TRect(0, 10, 100, 20), RECT{142, 160, 258, 178}},
        // Hidden on the right: cut by 100 + 8 - 60.
        {TRect(0, 0, 60, 20), RECT{142, 142, 210, 178}},
        // Hidden at the bottom: cut by 20 + 8 - 5.
        {TRect(0, 0, 100, 5), RECT{142, 142, 258, 155}},
    };
    for (const Case& c : cases) {
        int index = ShowGlow(TRect(150, 150, 250, 170), c.visible, "PROBEGLOW", "GLOW", 0, 255, owner, nullptr);
        ASSERT_GE(index, 0);
        EXPECT_EQ(windowRect(glowWindow(index)), c.window) << c.visible.Left << "," << c.visible.Top;
        // Leaves no glow from this case on screen for the next one.
        HideGlow(index);
    }
}

TEST_F(GlowTest, HidingOneGlowKeepsTheOthersIndexes) {
    int first = ShowGlow(TRect(150, 150, 250, 170), TRect(0, 0, 100, 20), "PROBEGLOW", "GLOW", 0, 255, owner, nullptr);
    int second = ShowGlow(TRect(150, 200, 250, 220), TRect(0, 0, 100, 20), "PROBEGLOW", "GLOW", 0, 255, owner, nullptr);
    // Neighbouring entries, so removing the first from the list would shift the second.
    ASSERT_EQ(second, first + 1);
    const HWND secondWindow = glowWindow(second);
    HideGlow(first);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(vnGlowList[static_cast<std::size_t>(second)]->GlowWindow->Handle(), secondWindow);
    EXPECT_TRUE(IsWindow(secondWindow));
    // HideGlow sets the caller's index to -1, so this is what hiding the same glow twice looks
    // like.
    int stale = -1;
    HideGlow(stale);
    int beyond = 1000;
    HideGlow(beyond);
    EXPECT_EQ(beyond, 1000) << "an index without a glow is left as it is";
    ClearGlows(true);
    EXPECT_TRUE(vnGlowList.empty());
    EXPECT_FALSE(IsWindow(secondWindow));
}

TEST_F(GlowTest, TheGlowTakesNoActivationAndLetsClicksThrough) {
    const HWND before = GetActiveWindow();
    const int index = ShowGlow(TRect(150, 150, 250, 170), TRect(0, 0, 100, 20), "PROBEGLOW", "GLOW", 0, 255, owner,
                               nullptr);
    ASSERT_GE(index, 0);
    EXPECT_EQ(GetActiveWindow(), before);
    // WindowFromPoint passes over a layered window that has WS_EX_TRANSPARENT.
    EXPECT_EQ(WindowFromPoint(POINT{146, 160}), owner) << "the point in the ring belongs to the owner";
    // Drops what was logged during setup, so that the count covers this click alone.
    log.clear();
    testing_support::InputInjector input;
    input.click(POINT{146, 160});
    EXPECT_EQ(log.count(WM_LBUTTONDOWN, owner), 1);
    EXPECT_NE(GetActiveWindow(), glowWindow(index));
}

TEST_F(GlowTest, AGlowSitsBetweenItsOwnerAndTheWindowInFrontOfIt) {
    // Stands clear of the owner, so the two are related by z-order only.
    const HWND front = spyClass.create(WS_POPUP | WS_VISIBLE, RECT{500, 100, 600, 200});
    SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The glow has to be inserted between direct neighbours, or the checks below would prove
    // nothing.
    ASSERT_EQ(GetWindow(owner, GW_HWNDPREV), front);
    const int index = ShowGlow(TRect(150, 150, 250, 170), TRect(0, 0, 100, 20), "PROBEGLOW", "GLOW", 0, 255, owner,
                               nullptr);
    ASSERT_GE(index, 0);
    EXPECT_EQ(GetWindow(front, GW_HWNDNEXT), glowWindow(index));
    EXPECT_EQ(GetWindow(glowWindow(index), GW_HWNDNEXT), owner);
}

}  // namespace
