// The up-down adapter on a raw up-down window and the skinned up-down control, on the tab skin.
//
// A vertical up-down 17 x 34: the upper button (0, 0, 17, 17), the lower (0, 17, 17, 34); each
// 5 x 5 arrow centred in its button: (17 - 5) div 2 = 6, at (6, 6) and (6, 17 + 6 = 23).

#include <gtest/gtest.h>

#include <memory>

#include "platform/controls/ComCtl.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vUpDown.h"
#include "skin/engine/vSkinManager.h"
#include "tests/skin/tabs/TabSkin.h"
#include "tests/support/ScreenCapture.h"

namespace tabskin {
namespace {

class SpinAdapterTest : public TabFixture {
protected:
    HWND spin = nullptr;
    std::unique_ptr<TvnSpinWnd> adapter;

    void TearDown() override {
        adapter.reset();
        TabFixture::TearDown();
    }
    void make(int height, const char* section = "UPDOWNBTN", DWORD style = 0) {
        InitCommonControls();
        input.moveTo(POINT{300, 250});
        spin = CreateWindowEx(0, UPDOWN_CLASS, nullptr, WS_CHILD | WS_VISIBLE | style, 20, 20, 17, height,
                              form->Handle(), nullptr, nullptr, nullptr);
        testing_support::pumpMessages();
        adapter = std::make_unique<TvnSpinWnd>(spin, nullptr, skin->manager.get(), section, true);
        repaint();
    }
    void repaint() {
        RedrawWindow(spin, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        testing_support::pumpMessages();
    }
    POINT screen(int x, int y) const { return POINT{20 + x, 20 + y}; }
};

TEST_F(SpinAdapterTest, ButtonsFollowTheCursorAndTheLeftButton) {
    make(34);
    EXPECT_EQ(pixel(spin, 6, 6), colorRef(arrowPixel(TopArrow, 0, 0, 0)));
    EXPECT_EQ(pixel(spin, 6, 23), colorRef(arrowPixel(BottomArrow, 0, 0, 0)));
    EXPECT_EQ(pixel(spin, 1, 1), colorRef(kSpinColor));
    input.moveTo(screen(8, 4));
    EXPECT_EQ(pixel(spin, 6, 6), colorRef(arrowPixel(TopArrow, 1, 0, 0)));
    EXPECT_EQ(pixel(spin, 1, 1), colorRef(kSpinHotColor));
    EXPECT_EQ(pixel(spin, 6, 23), colorRef(arrowPixel(BottomArrow, 0, 0, 0)));
    input.moveTo(screen(8, 25));
    input.press(screen(8, 25));
    EXPECT_EQ(pixel(spin, 6, 23), colorRef(arrowPixel(BottomArrow, 2, 0, 0)));
    EXPECT_EQ(pixel(spin, 6, 6), colorRef(arrowPixel(TopArrow, 0, 0, 0)));
    input.release(screen(8, 25));
    EXPECT_EQ(pixel(spin, 6, 23), colorRef(arrowPixel(BottomArrow, 1, 0, 0)));
    // Another skinned window taking the hot state tells the up-down that the mouse left.
    input.moveTo(screen(100, 100));
    skin->manager->SetActiveControl(nullptr);
    EXPECT_EQ(pixel(spin, 6, 23), colorRef(arrowPixel(BottomArrow, 0, 0, 0)));
}

TEST_F(SpinAdapterTest, OddHeightGivesTheMiddleRowToTheUpperButtonsHitTest) {
    // 33 rows: the upper part is the window less its lower 33 div 2 = 16 rows, rows 0..16.
    make(33);
    input.moveTo(screen(8, 16));
    EXPECT_EQ(adapter->FFirstBtnState, 1);
    EXPECT_EQ(adapter->FSecondBtnState, 0);
    input.moveTo(screen(8, 17));
    EXPECT_EQ(adapter->FFirstBtnState, 0);
    EXPECT_EQ(adapter->FSecondBtnState, 1);
}

TEST_F(SpinAdapterTest, LeftGapKeepsTheWindowsOwnColumns) {
    make(34);
    HDC dc = GetDC(spin);
    RECT band{0, 0, 17, 34};
    HBRUSH marker = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &band, marker);
    DeleteObject(marker);
    ReleaseDC(spin, dc);
    adapter->FLeftGap = 2;
    repaint();
    EXPECT_EQ(pixel(spin, 1, 8), RGB(1, 2, 3));
    EXPECT_EQ(pixel(spin, 2, 8), colorRef(kSpinColor));
}

TEST_F(SpinAdapterTest, SkinWithoutTheSectionPaintsWithTheButtonSection) {
    make(34, "NOSUCHSECTION");
    EXPECT_EQ(adapter->FSkinData->SkinSection, "BUTTON");
    // BUTTON's border image is the plain entry of the base skin: frame 0, pixel (1, 1).
    EXPECT_EQ(pixel(spin, 1, 1), colorRef(testskin::framePixel(0, 1, 1)));
}

TEST_F(SpinAdapterTest, ArrowsFromTheMasterBitmapAndArrowsWithoutFrames) {
    // A 10 x 10 frame centred in a 17 x 17 button starts at (17 - 10) div 2 = 3; its pixel (1, 1)
    // lies at (4, 4). An entry without frames has no arrow to show, and nothing divides by its
    // frame count.
    struct Case {
        int frames;
        COLORREF upper, lower;
    };
    const Case cases[] = {
        {3, colorRef(testskin::framePixel(0, 1, 1)), colorRef(testskin::framePixel(0, 1, 1))},
        {0, colorRef(kSpinColor), colorRef(kSpinColor)},
    };
    for (const Case& c : cases) {
        skin->arrowsInMaster(c.frames);
        make(34);
        EXPECT_EQ(pixel(spin, 4, 4), c.upper) << c.frames << " frames";
        EXPECT_EQ(pixel(spin, 4, 21), c.lower) << c.frames << " frames";
        adapter.reset();
        DestroyWindow(spin);
    }
}

// ---- The skinned up-down control ----------------------------------------------------------------

// Each channel keeps 60 percent of the button and takes 40 percent of the form's white.
COLORREF fadedTowardWhite(TColor color) {
    auto channel = [&](int shift) { return static_cast<int>(((color >> shift) & 0xFF) * 6 + 255 * 4) / 10; };
    return RGB(channel(0), channel(8), channel(16));
}

using testing_support::nearColour;

class UpDownTest : public TabFixture {
protected:
    TvUpDown* upDown = nullptr;

    void SetUp() override {
        TabFixture::SetUp();
        upDown = place<TvUpDown>(TRect{20, 20, 37, 54});
        testing_support::pumpMessages();
    }
    void horizontal() {
        upDown->SetOrientation(udHorizontal);
        upDown->SetBounds(20, 20, 34, 17);
        upDown->HandleNeeded();
        testing_support::pumpMessages();
    }
    COLORREF at(int x, int y) { return pixel(upDown, x, y); }
    POINT screen(int x, int y) { return on(upDown, x, y); }
};

TEST_F(UpDownTest, ButtonsShowTheirSectionsAndArrowFramesForHotAndPressed) {
    ASSERT_EQ(upDown->Width(), 17);
    ASSERT_EQ(upDown->Height(), 34);
    upDown->SetPosition(50);
    upDown->Repaint();
    EXPECT_EQ(at(1, 1), colorRef(testskin::kArrowTop));
    EXPECT_EQ(at(1, 30), colorRef(testskin::kArrowBottom));
    EXPECT_EQ(at(6, 6), colorRef(arrowPixel(TopArrow, 0, 0, 0)));
    input.moveTo(screen(8, 25));
    EXPECT_EQ(upDown->DrawingState(), dsNextUp);
    EXPECT_EQ(at(6, 23), colorRef(arrowPixel(BottomArrow, 1, 0, 0)));
    EXPECT_EQ(at(1, 30), colorRef(testskin::kArrowBottomHot));
    input.press(screen(8, 25));
    EXPECT_EQ(upDown->DrawingState(), dsNextDown);
    EXPECT_EQ(at(6, 23), colorRef(arrowPixel(BottomArrow, 2, 0, 0)));
    input.release(screen(8, 25));
    EXPECT_EQ(upDown->DrawingState(), dsNextUp);
    EXPECT_EQ(upDown->Position(), 49);
}

TEST_F(UpDownTest, ButtonAtItsLimitIsShownDisabledAndNeverHotOrPressed) {
    struct Case {
        bool horizontal;
        int position;
        bool showInaccessibility;
        POINT over;                // in the control
        TvDrawingState hot;        // the state hovering gives
        TvDrawingState pressed;    // the state pressing gives
        bool firstFaded, secondFaded;
    };
    const Case cases[] = {
        // Vertical at Max: the top button's limit.
        {false, 100, true, {8, 5}, dsDefault, dsDefault, true, false},
        {false, 100, true, {8, 25}, dsNextUp, dsNextDown, true, false},
        // Horizontal at Min: the left button's limit.
        {true, 0, true, {5, 8}, dsDefault, dsDefault, true, false},
        {true, 0, true, {25, 8}, dsNextUp, dsNextDown, true, false},
        // Without ShowInaccessibility the button at its limit is an ordinary one.
        {false, 100, false, {8, 5}, dsPrevUp, dsPrevUp, false, false},
    };
    for (const Case& c : cases) {
        upDown->Free();
        upDown = place<TvUpDown>(TRect{20, 20, 37, 54});
        if (c.horizontal) horizontal();
        upDown->SetShowInaccessibility(c.showInaccessibility);
        upDown->SetPosition(c.position);
        upDown->Repaint();
        const TColor first = c.horizontal ? testskin::kArrowLeft : testskin::kArrowTop;
        const TColor second = c.horizontal ? testskin::kArrowRight : testskin::kArrowBottom;
        const POINT firstCorner{1, 1}, secondCorner = c.horizontal ? POINT{30, 1} : POINT{1, 30};
        EXPECT_TRUE(nearColour(at(firstCorner.X, firstCorner.Y), c.firstFaded ? fadedTowardWhite(first) : colorRef(first)));
        EXPECT_TRUE(nearColour(at(secondCorner.X, secondCorner.Y), c.secondFaded ? fadedTowardWhite(second) : colorRef(second)));
        input.moveTo(screen(c.over.X, c.over.Y));
        EXPECT_EQ(upDown->DrawingState(), c.hot);
        input.press(screen(c.over.X, c.over.Y));
        EXPECT_EQ(upDown->DrawingState(), c.pressed);
        input.release(screen(c.over.X, c.over.Y));
        input.moveTo(POINT{300, 250});
    }
}

TEST_F(UpDownTest, ArrowsFromTheMasterBitmapAndArrowsWithoutFrames) {
    // As for the adapter: a 10 x 10 master frame at (3, 3) of each 17 x 17 button; an entry
    // without frames draws no arrow.
    upDown->SetPosition(50);
    skin->arrowsInMaster(3);
    upDown->Repaint();
    EXPECT_EQ(at(4, 4), colorRef(testskin::framePixel(0, 1, 1)));
    EXPECT_EQ(at(4, 21), colorRef(testskin::framePixel(0, 1, 1)));
    skin->arrowsInMaster(0);
    upDown->Repaint();
    EXPECT_EQ(at(4, 4), colorRef(testskin::kArrowTop));
    EXPECT_EQ(at(4, 21), colorRef(testskin::kArrowBottom));
}

TEST_F(UpDownTest, MasterArrowsWithANegativeMaskKindDrawNoArrow) {
    // The entry's frame height is its height divided by mask kind + 1 = 0: no height, no arrow;
    // both 17 x 17 buttons are their sections' colour all over.
    upDown->SetPosition(50);
    skin->arrowsInMaster(3);
    for (const char* name : {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"})
        skin->manager->SkinImages()[static_cast<std::size_t>(skin->manager->GetMaskIndex(name, "GLYPHMASK"))].MaskKind = -1;
    upDown->Repaint();
    int top = 0, bottom = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            top += at(x, y) == colorRef(testskin::kArrowTop);
            bottom += at(x, 17 + y) == colorRef(testskin::kArrowBottom);
        }
    EXPECT_EQ(top, 17 * 17);
    EXPECT_EQ(bottom, 17 * 17);
}

TEST_F(UpDownTest, DisabledControlFadesBothButtons) {
    upDown->SetPosition(50);
    upDown->SetEnabled(false);
    upDown->Repaint();
    EXPECT_TRUE(nearColour(at(1, 1), fadedTowardWhite(testskin::kArrowTop)));
    EXPECT_TRUE(nearColour(at(1, 30), fadedTowardWhite(testskin::kArrowBottom)));
}

TEST_F(UpDownTest, SkinWithoutTheHorizontalSectionsLeavesAHorizontalUpDownPlain) {
    skin->section("SCROLLBTNLEFT").SectionName = "NOTLEFT";
    skin->manager->InitConstantIndexes();
    horizontal();
    upDown->SetPosition(50);
    upDown->Repaint();
    EXPECT_NE(at(1, 1), colorRef(testskin::kArrowLeft));
    EXPECT_NE(at(30, 1), colorRef(testskin::kArrowRight));
}

}  // namespace
}  // namespace tabskin
