// The skinned tab control and the tab-control adapter on the tab skin: tab rectangles, frames,
// the card over the tabs, hot tracking and turned captions.
//
// Geometry (fixed font 8 x 16, native padding (6, 3)): on top, three-letter tabs lie at
// (2, 2, 38, 24), (38, 2, 74, 24), (74, 2, 110, 24); the card starts at y 24. Against the
// native rectangle a skinned tab changes by (Left, Top, Right, Bottom):
//   top    selected (-2, -2, +2, +2), not (0, 0, -1, +4)
//   bottom selected (-2, -3, +2, +1), not (0, -2, -1, 0)
//   left   selected (-1, -2, +3, +1), not (0, -1, +3, 0)
//   right  selected (-3, -2, +1, +2), not (-2, -1, -1, 0)

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ExtCtrls.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vTabControl.h"
#include "skin/engine/vSkinManager.h"
#include "tests/skin/tabs/TabSkin.h"
#include "tests/support/MessageSpy.h"

namespace tabskin {
namespace {

class TabControlTest : public TabFixture {
protected:
    TvTabControl* tabs = nullptr;

    void SetUp() override {
        TabFixture::SetUp();
        tabs = make(tpTop, {"One", "Two", "Six"});
    }
    TvTabControl* make(TTabPosition position, std::initializer_list<const char*> captions) {
        auto* control = place<TvTabControl>(TRect{10, 10, 310, 210});
        control->SetTabPosition(position);
        for (const char* caption : captions) control->Tabs()->Add(caption);
        control->SetTabIndex(0);
        testing_support::pumpMessages();
        return control;
    }
    COLORREF at(int x, int y) { return pixel(tabs, x, y); }
};

TEST_F(TabControlTest, SkinnedTabRectanglesFollowTheirSide) {
    struct Case {
        TTabPosition position;
        TRect selected, other;  // changes of the first and the second tab
    };
    const Case cases[] = {
        {tpTop, {-2, -2, 2, 2}, {0, 0, -1, 4}},
        {tpBottom, {-2, -3, 2, 1}, {0, -2, -1, 0}},
        {tpLeft, {-1, -2, 3, 1}, {0, -1, 3, 0}},
        {tpRight, {-3, -2, 1, 2}, {-2, -1, -1, 0}},
    };
    for (const Case& c : cases) {
        tabs->SetTabPosition(c.position);
        testing_support::pumpMessages();
        const TRect first = tabs->TabRect(0), second = tabs->TabRect(1);
        auto moved = [](const TRect& r, const TRect& d) {
            return TRect{r.Left + d.Left, r.Top + d.Top, r.Right + d.Right, r.Bottom + d.Bottom};
        };
        EXPECT_EQ(tabs->SkinTabRect(0, true), moved(first, c.selected)) << "side " << c.position;
        EXPECT_EQ(tabs->SkinTabRect(1, false), moved(second, c.other)) << "side " << c.position;
    }
    // The button styles keep the rectangles the window reports.
    for (TTabStyle style : {tsButtons, tsFlatButtons}) {
        tabs->SetStyle(style);
        testing_support::pumpMessages();
        EXPECT_EQ(tabs->SkinTabRect(0, true), tabs->TabRect(0));
        EXPECT_EQ(tabs->SkinTabRect(1, false), tabs->TabRect(1));
    }
}

TEST_F(TabControlTest, SelectedTabIsDrawnLastAndTheCardCoversTheOthers) {
    // Selected (0, 0, 40, 26): frame 2; its pixel (1, 1) and, 2 pixels into the card, (1, 25)
    // which is its row 25 of 26 (frame row 12 - 26 + 25 = 11).
    EXPECT_EQ(at(1, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
    EXPECT_EQ(at(1, 25), colorRef(tabPixel(TopSide, 2, 1, 11)));
    // The second tab (38, 2, 73, 28): 35 wide, its right border columns 70..72.
    EXPECT_EQ(at(71, 3), colorRef(tabPixel(TopSide, 0, 10, 1)));
    // Its rows 24..27 lie under the card, painted after the tabs.
    EXPECT_EQ(at(50, 26), colorRef(kCardColor));
    EXPECT_EQ(at(200, 10), colorRef(kFormColor));
}

TEST_F(TabControlTest, HotTrackingShowsTheSecondFrameOnlyWhenOn) {
    struct Case {
        bool hotTrack;
        std::uint32_t whileOver;
    };
    const Case cases[] = {{false, tabPixel(TopSide, 0, 10, 1)}, {true, tabPixel(TopSide, 1, 10, 1)}};
    for (const Case& c : cases) {
        tabs->SetHotTrack(c.hotTrack);
        tabs->HandleNeeded();
        testing_support::pumpMessages();
        input.moveTo(on(tabs, 50, 10));
        EXPECT_EQ(at(71, 3), colorRef(c.whileOver)) << "hot tracking " << c.hotTrack;
        EXPECT_EQ(tabs->HotTab(), c.hotTrack ? 1 : -1);
        input.moveTo(on(tabs, 50, 100));
        EXPECT_EQ(at(71, 3), colorRef(tabPixel(TopSide, 0, 10, 1)));
        EXPECT_EQ(tabs->HotTab(), -1);
        // Over the selected tab no tab is hot.
        input.moveTo(on(tabs, 20, 10));
        EXPECT_EQ(tabs->HotTab(), -1);
        input.moveTo(on(tabs, 50, 100));
    }
}

TEST_F(TabControlTest, ControlFreedByATimerDueWhenTheMouseMovesOverTheTabsIsLeftAlone) {
    // The move over the strip runs the queue; the timer that is due fires there and frees the
    // control, which the rest of the move must not touch.
    tabs->SetHotTrack(true);
    testing_support::pumpMessages();
    moveWhileATimerFrees(tabs, on(tabs, 50, 10));
    EXPECT_EQ(tabs, nullptr);
    input.moveTo(POINT{200, 250});
    EXPECT_EQ(pixel(form.get(), 50, 15), colorRef(kFormColor));
}

TEST_F(TabControlTest, ButtonTabsFollowTheMouseButLookHotOnlyWithHotTracking) {
    // Button tabs are drawn from the "BUTTON" section's border image of the master bitmap (frame
    // f pixel (x, y) = framePixel(f, x, y)) over the rectangles the window reports.
    struct Case {
        bool hotTrack;
        int frameWhileOver;
    };
    const Case cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        tabs->SetStyle(tsButtons);
        tabs->SetHotTrack(c.hotTrack);
        testing_support::pumpMessages();
        const TRect second = tabs->TabRect(1);
        const POINT corner{second.Left + 1, second.Top + 1};
        input.moveTo(on(tabs, second.Left + second.Width() / 2, second.Top + second.Height() / 2));
        EXPECT_EQ(tabs->HotTab(), 1) << c.hotTrack;
        EXPECT_EQ(at(corner.X, corner.Y), colorRef(testskin::framePixel(c.frameWhileOver, 1, 1))) << c.hotTrack;
        input.moveTo(on(tabs, 150, 150));
        EXPECT_EQ(tabs->HotTab(), -1) << c.hotTrack;
        EXPECT_EQ(at(corner.X, corner.Y), colorRef(testskin::framePixel(0, 1, 1))) << c.hotTrack;
    }
}

// The ink of the caption's only visible character: a caption "A" and three blanks is 4 x 8 = 32
// long and 16 high.
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};

Ink inkIn(HWND window, const TRect& area, COLORREF color) {
    Ink ink;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if ((testing_support::windowPixel(window, POINT{x, y}) & 0xFFFFFF) == color) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x + 1);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y + 1);
                ++ink.count;
            }
    return ink;
}

TEST_F(TabControlTest, CaptionsOfSideTabsReadUpwardOnTheLeftAndDownwardOnTheRight) {
    // Left: the tabs (2, 2, 24, 46) and (2, 46, 24, 90), 32 + 2 x 6 = 44 long and 22 thick; the
    // second skinned (2, 45, 27, 90). Its caption starts at ((25 - 16) div 2 + 2, 90 - (45 - 32)
    // div 2) = (6, 84) and runs upward in a 16-wide column: the first character's cell is x 6..21,
    // y 76..83.
    // Right: the tabs lie at x 276..298; the second skinned (274, 45, 297, 90), moved by (-2, -1)
    // to (272, 44, 295, 89); the caption starts at ((23 - 16) div 2 + 272 + 16, 44 + (45 - 32)
    // div 2) = (291, 50) and runs downward with its cell to the left: x 275..290, y 50..57.
    struct Case {
        TTabPosition position;
        TRect tab, firstCell;
    };
    const Case cases[] = {
        {tpLeft, {2, 45, 27, 90}, {6, 76, 22, 84}},
        {tpRight, {272, 44, 295, 89}, {275, 50, 291, 58}},
    };
    for (const Case& c : cases) {
        tabs->Free();
        tabs = make(c.position, {"A   ", "A   "});
        const Ink ink = inkIn(tabs->Handle(), c.tab, colorRef(kTabFontColor));
        ASSERT_GT(ink.count, 0) << "side " << c.position;
        EXPECT_GE(ink.left, c.firstCell.Left);
        EXPECT_LE(ink.right, c.firstCell.Right);
        EXPECT_GE(ink.top, c.firstCell.Top);
        EXPECT_LE(ink.bottom, c.firstCell.Bottom);
        // Turned: the glyph box, 6 long along the text and 12 across it, leaves ink wider than tall.
        EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top);
    }
}

// ---- The tab-control adapter on a plain tab control -----------------------------------------------

class TabAdapterTest : public TabFixture {
protected:
    TTabControl* plain = nullptr;
    std::unique_ptr<TvCommonData> data;
    std::unique_ptr<TvnTabControlWnd> adapter;

    void SetUp() override {
        TabFixture::SetUp();
        plain = place<TTabControl>(TRect{10, 10, 310, 210});
        for (const char* caption : {"One", "Two", "Six"}) plain->Tabs()->Add(caption);
        plain->SetTabIndex(0);
        adapt("");
    }
    void TearDown() override {
        adapter.reset();
        data.reset();
        TabFixture::TearDown();
    }
    void adapt(const char* section) {
        adapter.reset();
        data = std::make_unique<TvCommonData>(plain, true);
        adapter = std::make_unique<TvnTabControlWnd>(plain->Handle(), data.get(), skin->manager.get(), section, true);
        repaint();
    }
    void repaint() {
        RedrawWindow(plain->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        testing_support::pumpMessages();
    }
    COLORREF at(int x, int y) { return pixel(plain, x, y); }
};

TEST_F(TabAdapterTest, PlainTabControlShowsTheSkinnedTabsAndCard) {
    EXPECT_EQ(data->SkinSection, "PAGECONTROL");
    EXPECT_EQ(at(1, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
    EXPECT_EQ(at(71, 3), colorRef(tabPixel(TopSide, 0, 10, 1)));
    EXPECT_EQ(at(50, 26), colorRef(kCardColor));
    // The form is not skinned: a window that does not answer gives the skin's global colour.
    EXPECT_EQ(at(200, 10), colorRef(testskin::kGlobalColor));
}

TEST_F(TabAdapterTest, BodySectionFollowsTheTabSideUnlessTheSkinDataNamesAnother) {
    struct Case {
        const char* section;
        TTabPosition position;
        POINT inCard;
        TColor body;
    };
    const Case cases[] = {
        {"", tpTop, {150, 100}, kCardColor},
        {"", tpBottom, {150, 100}, kCardBottomColor},
        {"", tpLeft, {150, 100}, kCardLeftColor},
        {"", tpRight, {150, 100}, kCardRightColor},
        {"PROBE", tpTop, {150, 100}, testskin::kProbeColor},
        {"PROBE", tpBottom, {150, 100}, testskin::kProbeColor},
    };
    for (const Case& c : cases) {
        plain->SetTabPosition(c.position);
        adapt(c.section);
        EXPECT_EQ(at(c.inCard.X, c.inCard.Y), colorRef(c.body)) << c.section << " side " << c.position;
    }
}

TEST_F(TabAdapterTest, TabControlWithoutTabsPaintsItsBodyAsACheckBox) {
    plain->Tabs()->Clear();
    repaint();
    EXPECT_EQ(at(1, 1), colorRef(kCheckBoxColor));
    EXPECT_EQ(at(150, 100), colorRef(kCheckBoxColor));
}

TEST_F(TabAdapterTest, OverflowingTabsGetASpinAdapterOnTheNextResize) {
    EXPECT_EQ(adapter->FUpDownAdapter, nullptr);
    for (const char* caption : {"Four", "Five", "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"})
        plain->Tabs()->Add(caption);
    plain->SetBounds(10, 10, 300, 199);
    testing_support::pumpMessages();
    ASSERT_NE(adapter->FUpDownAdapter, nullptr);
    EXPECT_EQ(adapter->FUpDownAdapter->FSkinData->SkinSection, "UPDOWNBTN");
    plain->Tabs()->Clear();
    plain->SetBounds(10, 10, 300, 200);
    testing_support::pumpMessages();
    EXPECT_EQ(adapter->FUpDownAdapter, nullptr);
}

}  // namespace
}  // namespace tabskin

namespace tabskin {
namespace {

TEST_F(TabControlTest, InnerRowsAreDrawnOverOuterOnes) {
    // Five tabs "Tab one" (7 x 8 + 2 x 6 = 68) in 296 pixels: four in one row, the fifth in
    // another; filled rows stretch, so the fifth is 296 long and the four 68 + 24 div 4 = 74.
    // The selected first tab's row lies next to the card: the fifth tab is outer (2, 2, 298, 24),
    // the others inner at y 24..46, the third (150, 24, 224, 46). Skinned and unselected, the
    // outer tab reaches down to 28 and the inner ones start at 24: where they meet, the inner
    // row, drawn later, shows: (151, 25) is the third tab's frame pixel (1, 1).
    tabs->Free();
    tabs = place<TvTabControl>(TRect{10, 10, 310, 210});
    tabs->SetMultiLine(true);
    for (int i = 0; i < 5; ++i) tabs->Tabs()->Add("Tab one");
    tabs->SetTabIndex(0);
    tabs->HandleNeeded();
    testing_support::pumpMessages();
    tabs->Repaint();
    ASSERT_EQ(tabs->RowCount(), 2);
    ASSERT_EQ(tabs->TabRect(4), TRect(2, 2, 298, 24));
    ASSERT_EQ(tabs->TabRect(2), TRect(150, 24, 224, 46));
    EXPECT_EQ(tabs->TabRow(4), 1);
    EXPECT_EQ(tabs->TabRow(2), 2);
    EXPECT_EQ(at(151, 25), colorRef(tabPixel(TopSide, 0, 1, 1)));
}

TEST_F(TabControlTest, TabTextIsShownCutToItsFirst4095Characters) {
    // In a font 8 high every letter is 4 wide. The first tab holds n letters; the second,
    // selected one lies beyond the 300 pixels of the control. The caption is centred in the tab
    // (2, 2, 2 + 4n + 12, ..), which is as long as the whole text: 36 letters fill it from x 8.
    // Of 5000 letters only the first 4095 (16380 pixels) are written, centred in a tab 20012
    // long from x 2 + 1816, beyond what the control shows; the whole text would start at 8.
    struct Case {
        int letters;
        bool captionVisible;
    };
    const Case cases[] = {{36, true}, {5000, false}};
    for (const Case& c : cases) {
        tabs->Free();
        tabs = make(tpTop, {"One", "Two"});
        tabs->Font()->SetHeight(-8);
        tabs->Tabs()->SetStrings(0, String(static_cast<std::size_t>(c.letters), 'W'));
        tabs->SetTabIndex(1);
        testing_support::pumpMessages();
        tabs->Repaint();
        const TRect first = tabs->TabRect(0);
        ASSERT_EQ(first.Left, 2);
        ASSERT_EQ(first.Right, 2 + 4 * c.letters + 12) << c.letters;
        int written = 0;
        for (int y = first.Top; y < first.Bottom; ++y)
            for (int x = 2; x < 300; ++x)
                if (at(x, y) == colorRef(kTabFontColor)) ++written;
        EXPECT_EQ(written > 0, c.captionVisible) << c.letters;
    }
}

TEST_F(TabControlTest, PaintMessageLeavesTheDrawingToTheEraseMessage) {
    // A mark put on the window survives a paint message whose erase never reaches the control,
    // and is painted over with the card when it does.
    constexpr COLORREF mark = 0x00010203;
    for (bool eraseReachesTheControl : {false, true}) {
        testing_support::pumpMessages();
        HDC dc = GetDC(tabs->Handle());
        HBRUSH brush = CreateSolidBrush(mark);
        const RECT spot{150, 100, 160, 110};
        FillRect(dc, &spot, brush);
        DeleteObject(brush);
        ReleaseDC(tabs->Handle(), dc);
        ASSERT_EQ(at(155, 105), mark);
        testing_support::MessageLog log;
        testing_support::MessageSpy spy(tabs->Handle(), log,
                                        [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                                            if (message == WM_ERASEBKGND && !eraseReachesTheControl) return 1;
                                            return std::nullopt;
                                        });
        SendMessage(tabs->Handle(), WM_PAINT, 0, 0);
        EXPECT_EQ(log.count(WM_ERASEBKGND, tabs->Handle()), 1) << eraseReachesTheControl;
        EXPECT_EQ(at(155, 105), eraseReachesTheControl ? colorRef(kCardColor) : mark) << eraseReachesTheControl;
    }
}

}  // namespace
}  // namespace tabskin
