// The skinned page control on the tab skin: its tabs' frames for the normal, hot and active
// states, the close button, the animated page change, the tab kinds and the skinned scroller.
//
// Geometry (fixed font: 8 pixels a character, 16 high; the native tab control's padding is
// (6, 3) and its first tab starts 2 pixels in): a three-letter caption gives a tab 24 + 2 x 6 =
// 36 wide and 16 + 2 x 3 = 22 high, so the tabs lie at (2, 2, 38, 24), (38, 2, 74, 24) and
// (74, 2, 110, 24). The display area is 4 pixels in from the sides and 4 below the strip's
// 2 + 22 = 24 pixels: (4, 28, 296, 196) for a 300 x 200 control; the card (PageRect) starts 4
// above it, at y = 24.

#include <gtest/gtest.h>

#include <vector>

#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vPageControl.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/tabs/TabSkin.h"
#include "tests/support/ClockDriver.h"

namespace tabskin {
namespace {

class PageControlTest : public TabFixture {
protected:
    TvPageControl* pages = nullptr;
    std::vector<TvTabSheet*> sheets;

    void SetUp() override {
        TabFixture::SetUp();
        // Page changes without animation unless a test asks for it.
        skin->manager->AnimEffects()->PageChange()->Active = false;
        build();
    }
    virtual void build() {
        pages = place<TvPageControl>(TRect{10, 10, 310, 210});
        for (const char* caption : {"One", "Two", "Six"}) addSheet(caption);
        testing_support::pumpMessages();
    }
    void rebuild() {
        pages->Free();
        sheets.clear();
        build();
    }
    TvTabSheet* addSheet(const char* caption) {
        auto* sheet = NewObject<TvTabSheet>(pages);
        sheet->SetPageControl(pages);
        sheet->SetCaption(caption);
        sheets.push_back(sheet);
        return sheet;
    }
    COLORREF at(int x, int y) { return pixel(pages, x, y); }
};

TEST_F(PageControlTest, ActiveTabShowsItsThirdFrameEnlargedOverTheOthers) {
    // The active tab is drawn 2 pixels larger on every side: (0, 0, 40, 26); its pixel (1, 1)
    // is pixel (1, 1) of TABTOP's frame 2, its right border columns 37..39 frame columns 9..11.
    EXPECT_EQ(at(1, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
    EXPECT_EQ(at(38, 1), colorRef(tabPixel(TopSide, 2, 10, 1)));
    // The second tab (38, 2, 74, 24) in state 0: its right border columns 71..73.
    EXPECT_EQ(at(72, 3), colorRef(tabPixel(TopSide, 0, 10, 1)));
    // The third tab's top-left corner (74, 2): frame 0 pixel (1, 1) at (75, 3).
    EXPECT_EQ(at(75, 3), colorRef(tabPixel(TopSide, 0, 1, 1)));
    // The card between the strip and the page: x 0..3 left of the page, below y 24.
    EXPECT_EQ(at(1, 100), colorRef(kCardColor));
    // Behind the strip right of the last tab lies the form.
    EXPECT_EQ(at(200, 10), colorRef(kFormColor));
    // The page shows the card.
    EXPECT_EQ(pixel(sheets[0], 50, 50), colorRef(kCardColor));
}

TEST_F(PageControlTest, HoveredTabShowsItsSecondFrameUntilTheMouseLeaves) {
    std::vector<int> events;
    pages->OnTabMouseEnter = [&](TComponent*, int index) { events.push_back(index); };
    pages->OnTabMouseLeave = [&](TComponent*, int index) { events.push_back(-1 - index); };
    input.moveTo(on(pages, 50, 10));
    EXPECT_EQ(pages->CurItem(), 1);
    EXPECT_EQ(at(72, 3), colorRef(tabPixel(TopSide, 1, 10, 1)));
    input.moveTo(on(pages, 90, 10));
    EXPECT_EQ(at(72, 3), colorRef(tabPixel(TopSide, 0, 10, 1)));
    EXPECT_EQ(at(108, 3), colorRef(tabPixel(TopSide, 1, 10, 1)));
    input.moveTo(on(pages, 200, 100));
    EXPECT_EQ(at(108, 3), colorRef(tabPixel(TopSide, 0, 10, 1)));
    EXPECT_EQ(pages->CurItem(), -1);
    // Enter 1; leave 1, enter 2; leave 2 (leaves as -1 - index).
    EXPECT_EQ(events, (std::vector<int>{1, -2, 2, -3}));
}

TEST_F(PageControlTest, ClickOnATabChangesThePageBehindTheAnimation) {
    skin->manager->AnimEffects()->PageChange()->Active = true;
    // 36 ms in steps of 12 ms: three waits between the four blends.
    skin->manager->AnimEffects()->PageChange()->Time = 36;
    bool coveredWhileChanging = false;
    pages->OnChange = [&](TObject*) { coveredWhileChanging = ow != nullptr && AnimBmp != nullptr; };
    const rtl::Ticks before = time.now();
    {
        testing_support::ClockDriver driver(time.clock(), 12);
        input.click(on(pages, 50, 10));
    }
    testing_support::pumpMessages();
    EXPECT_TRUE(coveredWhileChanging) << "the old picture covers the control while the page changes";
    EXPECT_EQ(ow, nullptr) << "the animation ends with its window gone";
    EXPECT_GE(time.now() - before, 36);
    EXPECT_EQ(pages->ActivePage(), sheets[1]);
    // The second tab is now the enlarged one: (36, 0, 76, 26); the first back to frame 0.
    EXPECT_EQ(at(37, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
    EXPECT_EQ(at(3, 3), colorRef(tabPixel(TopSide, 0, 1, 1)));
    EXPECT_EQ(pixel(sheets[1], 50, 50), colorRef(kCardColor));
}

TEST_F(PageControlTest, VetoedPageChangeKeepsThePage) {
    int asked = 0;
    pages->OnPageChanging = [&](TObject*, TvTabSheet* page, bool& allow) {
        ++asked;
        EXPECT_EQ(page, sheets[2]);
        allow = false;
    };
    input.click(on(pages, 90, 10));
    EXPECT_EQ(asked, 2) << "asked at the press and at the release";
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

TEST_F(PageControlTest, ButtonTabFiresItsEventAndNeverBecomesActive) {
    int clicks = 0;
    sheets[1]->SetTabType(ttButton);
    sheets[1]->OnClickBtn = [&](TObject* sender) {
        ++clicks;
        EXPECT_EQ(sender, sheets[1]);
    };
    input.click(on(pages, 50, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
    EXPECT_EQ(sheets[1]->TabSkin(), "SPEEDBUTTON");
    // The tab index of the button tab is not taken either.
    pages->SetTabIndex(1);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

TEST_F(PageControlTest, SpecialPagesAreSkippedWhenActivated) {
    struct Case {
        TvnTabType kinds[3];
        int asked;
        int active;
    };
    // A special page hands the activation to the nearest normal page after it, else before it.
    const Case cases[] = {
        {{ttTab, ttMenu, ttTab}, 1, 2},
        {{ttTab, ttTab, ttButton}, 2, 1},
        {{ttButton, ttMenu, ttTab}, 0, 2},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) sheets[static_cast<std::size_t>(i)]->SetTabType(c.kinds[i]);
        pages->SetActivePage(sheets[static_cast<std::size_t>(c.asked)]);
        EXPECT_EQ(pages->ActivePage(), sheets[static_cast<std::size_t>(c.active)]) << "asked " << c.asked;
        for (TvTabSheet* sheet : sheets) sheet->SetTabType(ttTab);
    }
}

TEST_F(PageControlTest, MenuTypeOnTheActivePageMovesTheActivationAndTabTypeClearsTheSkin) {
    pages->SetActivePage(sheets[1]);
    sheets[1]->SetTabType(ttMenu);
    EXPECT_EQ(pages->ActivePage(), sheets[2]);
    EXPECT_EQ(sheets[1]->TabSkin(), "MENUBTN");
    sheets[1]->SetTabSkin("OWNSKIN");
    sheets[1]->SetTabType(ttTab);
    EXPECT_EQ(sheets[1]->TabSkin(), "");
}

class PageCloseButtonTest : public PageControlTest {
protected:
    void build() override {
        PageControlTest::build();
        sheets[0]->SetUseCloseBtn(false);
        sheets[2]->SetUseCloseBtn(false);
        pages->SetShowCloseBtns(true);
        testing_support::pumpMessages();
    }
};

// The close glyph is 10 x 9, so the tabs' padding becomes 10 div 2 + 7 = 12 and each tab is
// 24 + 2 x 12 = 48 wide: the second tab is (50, 2, 98, 24). Inside it (48 x 22) the content
// rectangle is (0, 3, 48, 21) (bottom - 2, top + 2, down 1), and the button sits 4 from its right
// edge, centred: left 48 - 10 - 4 = 34, top (18 - 9) div 2 + 3 = 7; in the control (84, 9).
constexpr int kCloseLeft = 84, kCloseTop = 9;

TEST_F(PageCloseButtonTest, CloseButtonShowsItsFramesForHoverAndPress) {
    EXPECT_EQ(pages->BtnWidth(), 10);
    EXPECT_EQ(pages->BtnHeight(), 9);
    EXPECT_EQ(at(kCloseLeft + 2, kCloseTop + 3), colorRef(closePixel(0, 2, 3)));
    input.moveTo(on(pages, kCloseLeft + 5, kCloseTop + 4));
    EXPECT_EQ(pages->HoveredBtnIndex(), 1);
    EXPECT_EQ(at(kCloseLeft + 2, kCloseTop + 3), colorRef(closePixel(1, 2, 3)));
    input.press(on(pages, kCloseLeft + 5, kCloseTop + 4));
    EXPECT_EQ(at(kCloseLeft + 2, kCloseTop + 3), colorRef(closePixel(2, 2, 3)));
    EXPECT_TRUE(CloseBtnPressed);
    input.moveTo(on(pages, 200, 100));
    EXPECT_FALSE(CloseBtnPressed);
    input.release(on(pages, 200, 100));
    EXPECT_EQ(pages->PageCount(), 3);
}

TEST_F(PageCloseButtonTest, ClickOnTheCloseButtonFreesHidesOrKeepsThePage) {
    struct Case {
        bool canClose;
        TvnCloseAction action;
        int pageCount;
        bool tabVisible;
    };
    const Case cases[] = {{true, vnaFree, 2, false}, {true, vnaHide, 3, false}, {false, vnaFree, 3, true}};
    for (const Case& c : cases) {
        rebuild();
        int askedFor = -1;
        pages->OnCloseBtnClick = [&](TComponent*, int index, bool& canClose, TvnCloseAction& action) {
            askedFor = index;
            canClose = c.canClose;
            action = c.action;
        };
        TvTabSheet* second = sheets[1];
        input.click(on(pages, kCloseLeft + 5, kCloseTop + 4));
        EXPECT_EQ(askedFor, 1);
        EXPECT_EQ(pages->PageCount(), c.pageCount);
        if (c.pageCount == 3) {
            EXPECT_EQ(second->TabVisible(), c.tabVisible);
        }
        EXPECT_EQ(pages->ActivePage(), sheets[0]) << "the active page stays";
    }
}

TEST_F(PageControlTest, TooManyTabsBringASkinnedScroller) {
    EXPECT_EQ(pages->SpinAdapter(), nullptr);
    for (const char* caption : {"Four", "Five", "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"}) addSheet(caption);
    testing_support::pumpMessages();
    ASSERT_NE(pages->SpinAdapter(), nullptr);
    HWND scroller = pages->SpinAdapter()->FHandle;
    // The native scroller is two 17-pixel arrows side by side, 17 high (the strip is 22): the
    // halves (0, 0, 17, 17) and (17, 0, 34, 17); each 5 x 5 arrow centred: (6, 6) and (23, 6).
    EXPECT_EQ(pixel(scroller, 6, 6), colorRef(arrowPixel(LeftArrow, 0, 0, 0)));
    EXPECT_EQ(pixel(scroller, 23, 6), colorRef(arrowPixel(RightArrow, 0, 0, 0)));
    EXPECT_EQ(pixel(scroller, 1, 1), colorRef(kSpinColor));
}

}  // namespace
}  // namespace tabskin
