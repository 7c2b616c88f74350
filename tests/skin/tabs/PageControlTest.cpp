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

#include <algorithm>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Menu.h"
#include "platform/win/ModalLoop.h"

#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vPageControl.h"
#include "skin/controls/vPanel.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vConst.h"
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

TEST_F(PageControlTest, ControlFreedByATimerDueWhenTheMouseMovesOverATabIsLeftAlone) {
    // The move over a tab runs the queue; the timer that is due fires there and frees the
    // control, so the move must end without a hot tab or an enter event.
    std::vector<int> entered;
    pages->OnTabMouseEnter = [&](TComponent*, int index) { entered.push_back(index); };
    moveWhileATimerFrees(pages, on(pages, 50, 10));
    EXPECT_EQ(pages, nullptr);
    EXPECT_TRUE(entered.empty());
    // The form goes on working under the mouse.
    input.moveTo(POINT{200, 250});
    EXPECT_EQ(pixel(form.get(), 50, 15), colorRef(kFormColor));
}

TEST_F(PageControlTest, PageControlDecidesFromItsCardWhetherItKeepsACacheAndItsPagesTellTheirChildren) {
    // Recomputing its state (as its parent asks when its own changed), the control works it out
    // from the card's section: a plain colour needs no cache of its own (1), a partly transparent
    // card does (0). A fully transparent panel on the active page answers as the card does.
    struct Case {
        int transparency;
        LRESULT state;
    };
    for (const Case c : {Case{0, 1}, Case{30, 0}}) {
        skin->section("PAGECONTROL").Transparency = c.transparency;
        rebuild();
        auto* clear = NewObject<TvPanel>(form.get());
        clear->SkinData()->SetSkinSection("CLEAR");
        clear->SetBounds(10, 10, 40, 40);
        clear->SetParent(sheets[0]);
        testing_support::pumpMessages();
        SendAMessage(pages, SCMD_CACHESTATE, 1);
        EXPECT_EQ(SendAMessage(pages, SCMD_CACHESTATE) & 3, c.state) << c.transparency;
        EXPECT_EQ(SendAMessage(clear, SCMD_CACHESTATE) & 3, c.state) << c.transparency;
    }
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

TEST_F(PageControlTest, ButtonTabShowsPressedWhileHeldAndHotWhenReleased) {
    // The button tab takes the top tabs' section here. A special tab on top is shrunk by (3, 1):
    // (38, 2, 74, 24) becomes (41, 3, 71, 23), and its corner pixel (1, 1) shows at (42, 4).
    sheets[1]->SetTabType(ttButton);
    sheets[1]->SetTabSkin("TABTOP");
    testing_support::pumpMessages();
    input.moveTo(on(pages, 50, 10));
    input.press(on(pages, 50, 10));
    testing_support::pumpMessages();
    EXPECT_EQ(at(42, 4), colorRef(tabPixel(TopSide, 2, 1, 1)));
    input.release(on(pages, 50, 10));
    testing_support::pumpMessages();
    EXPECT_EQ(at(42, 4), colorRef(tabPixel(TopSide, 1, 1, 1)));
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

TEST_F(PageControlTest, OwnerDrawnTabsGetTheirSkinnedBackgroundAndTheHandlerDrawsTheRest) {
    // Each tab is handed to OnDrawTab over its skinned background, with no caption of its own:
    // the active first tab enlarged by 2, (0, 0, 40, 26), the others as they lie.
    struct Call {
        int tab;
        TRect r;
        bool active;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    pages->SetOwnerDraw(true);
    pages->OnDrawTab = [&](TCustomTabControl*, int tab, const TRect& r, bool active) {
        calls.push_back(Call{tab, r, active});
        if (tab == 2) {
            pages->Canvas()->Brush()->SetColor(static_cast<TColor>(0x00010203));
            pages->Canvas()->FillRect(TRect{r.Left + 10, r.Top + 8, r.Left + 20, r.Top + 14});
        }
    };
    pages->SkinData()->BackgroundDirty = true;
    pages->Invalidate();
    testing_support::pumpMessages();
    for (const Call& expected : {Call{1, TRect(38, 2, 74, 24), false}, Call{2, TRect(74, 2, 110, 24), false},
                                 Call{0, TRect(0, 0, 40, 26), true}})
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected.tab;
    EXPECT_EQ(at(1, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
    EXPECT_EQ(at(88, 14), 0x00010203u);
    // No caption: neither font colour anywhere in the strip.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 110; ++x) {
            ASSERT_NE(at(x, y), colorRef(kTabFontColor)) << x << ", " << y;
            ASSERT_NE(at(x, y), colorRef(kTabHotFontColor)) << x << ", " << y;
        }
}

TEST_F(PageControlTest, BoldActiveCaptionIsWiderThanTheNormalOne) {
    // In an outline face the bold caption of the active tab covers more columns than the
    // normal one (its hot font colour marks the caption's pixels).
    auto captionColumns = [&] {
        int first = 1000, last = -1;
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 40; ++x)
                if (at(x, y) == colorRef(kTabHotFontColor)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return last - first + 1;
    };
    pages->Font()->SetName("Verdana");
    sheets[0]->SetCaption("Tab");
    pages->SkinData()->BackgroundDirty = true;
    pages->Invalidate();
    testing_support::pumpMessages();
    const int normal = captionColumns();
    ASSERT_GT(normal, 0);
    pages->SetActiveIsBold(true);
    testing_support::pumpMessages();
    EXPECT_GT(captionColumns(), normal);
}

TEST_F(PageControlTest, CaptionThatDoesNotFitEndsInAnEllipsisUnlessTheTabHasAMenu) {
    // Tabs 36 wide, captions of 8 letters (64 pixels), the menu tab in the top tabs' section.
    // The normal second tab (38, 2, 74, 24), state 0: its rectangle (0, 3, 36, 21) after the top
    // adjustments; the caption centred from (36 - 64) div 2 = -14 to 36 - 3 = 33, 47 wide: with
    // the ellipsis two letters and "..." (40 pixels) end at 26, so the tab's columns 27..32
    // (window 65..70) stay free of text; cut, letters would reach 33.
    // The menu tab (74, 2, 110, 24) shrunk by (3, 1) to (77, 3, 107, 23): 30 x 20, caption from
    // 4 to 30 beside the arrow (17..26); cut without an ellipsis its fourth letter (28..36)
    // fills columns 28 and 29 (window 105, 106), which "..." (4..28) would leave free.
    pages->SetTabWidth(36);
    for (TvTabSheet* sheet : sheets) sheet->SetCaption("MMMMMMMM");
    sheets[2]->SetTabType(ttMenu);
    sheets[2]->SetTabSkin("TABTOP");
    pages->SkinData()->BackgroundDirty = true;
    pages->Invalidate();
    testing_support::pumpMessages();
    ASSERT_EQ(pages->TabRect(1), TRect(38, 2, 74, 24));
    auto text = [&](int left, int right) {
        int n = 0;
        for (int y = 3; y < 24; ++y)
            for (int x = left; x < right; ++x)
                if (at(x, y) == colorRef(kTabFontColor)) ++n;
        return n;
    };
    EXPECT_GT(text(38, 64), 0);
    EXPECT_EQ(text(65, 71), 0);
    EXPECT_GT(text(105, 107), 0);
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

TEST_F(PageCloseButtonTest, ClosingTheActiveLastPageWithoutAHandlerActivatesTheNewLastPage) {
    // Only the last page has a close button now, and it is active: its tab (98, 2, 146, 24) is
    // laid out pressed: bottom - 2, top + 2, moved by (-1, -2): (97, 2, 145, 20); the button 4
    // from the right, centred: left 145 - 10 - 4 = 131, top (18 - 9) div 2 + 2 = 6, moved by
    // (1, 1) when pressed: (132, 7) .. (142, 16).
    sheets[1]->SetUseCloseBtn(false);
    sheets[2]->SetUseCloseBtn(true);
    pages->SetActivePage(sheets[2]);
    testing_support::pumpMessages();
    int changes = 0;
    pages->OnChange = [&](TObject*) { ++changes; };
    input.click(on(pages, 136, 11));
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->ActivePage(), sheets[1]);
    EXPECT_EQ(changes, 1);
}

TEST_F(PageControlTest, DisabledPageIsSelectableOnlyWhenDisabledPagesAreAccessible) {
    // The second tab (38, 2, 74, 24) of a disabled page.
    for (bool accessible : {true, false}) {
        rebuild();
        pages->SetAccessibleDisabledPages(accessible);
        sheets[1]->SetEnabled(false);
        testing_support::pumpMessages();
        input.click(on(pages, 56, 13));
        EXPECT_EQ(pages->ActivePage(), accessible ? sheets[1] : sheets[0]) << accessible;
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
    // The scroller lies at the strip's right end, 2 x 17 wide, centred in the 22-pixel row:
    // (300 - 34, 2 + (22 - 17) div 2) = (266, 4). Its right arrow scrolls the tabs by one.
    const int firstLength = pages->TabRect(0).Width();
    const POINT right = on(pages, 266 + 17 + 8, 4 + 8);
    input.moveTo(right);
    input.press(right);
    EXPECT_EQ(pixel(scroller, 23, 6), colorRef(arrowPixel(RightArrow, 2, 0, 0)));
    input.release(right);
    EXPECT_EQ(pixel(scroller, 23, 6), colorRef(arrowPixel(RightArrow, 1, 0, 0)));
    EXPECT_EQ(pages->TabRect(1).Left, 2);
    EXPECT_EQ(pages->TabRect(0).Left, 2 - firstLength);
}

}  // namespace
}  // namespace tabskin

namespace tabskin {
namespace {

// ---- Layout of a tab's content --------------------------------------------------------------------

TEST_F(PageControlTest, MenuArrowSitsBesideALowCaptionAndUnderATallOne) {
    // The caption "Two" in the fixed font: 24 x 16. A menu tab on top, state 0:
    // 60 x 22: the rectangle loses 2 at the bottom (60 x 20); 20 - 16 - 6 = -2 is not above 9, so
    //   the arrow goes to the right edge: left 60 - 13 = 47, top (20 - 9) div 2 + 1 = 6.
    // 60 x 40: (60 x 38); 38 - 16 - 6 = 16 > 9: under the caption. The caption is centred:
    //   left (60 - 24) div 2 = 18, right min(18 + 24 + 2, 60 - 3) = 44, top (38 - 16) div 2 = 11,
    //   then 4 up: (18, 7, 44, 23); the arrow below it, centred: left (26 - 9) div 2 + 18 = 26.
    struct Case {
        TRect tab;
        TRect caption, arrow;
        int direction;
    };
    const Case cases[] = {
        {{0, 0, 60, 22}, {18, 2, 44, 18}, {47, 6, 56, 15}, 8},
        {{0, 0, 60, 40}, {18, 7, 44, 23}, {26, 23, 35, 32}, 8},
    };
    sheets[1]->SetTabType(ttMenu);
    TCanvas* canvas = pages->Canvas();
    canvas->SetFont(pages->Font());
    for (const Case& c : cases) {
        TvnTabData d;
        pages->InitTabContentData(canvas, sheets[1], d, true, 0, c.tab);
        EXPECT_EQ(d.TextWidth, 24);
        EXPECT_EQ(d.TextHeight, 16);
        EXPECT_EQ(d.ArrowRect, c.arrow) << c.tab.Height();
        EXPECT_EQ(d.ArrowDirection, c.direction);
        if (c.tab.Height() == 40) {
            EXPECT_EQ(d.CaptionRect, c.caption);
        }
        EXPECT_TRUE(d.CloseBtnRect.IsEmpty());
    }
}

TEST_F(PageControlTest, TabPaddingMakesRoomForTheCloseButtons) {
    // No images: without close buttons each side gets 6 + TabPadding; with them the close glyph's
    // width div 2 + 7 + TabPadding. A three-letter caption is 24 wide.
    struct Case {
        bool closeButtons;
        int tabPadding;
        int glyphWidth;
        int buttonWidth;
        int tabWidth;
    };
    const Case cases[] = {
        {false, 0, 10, 10, 24 + 2 * 6},
        {false, 3, 10, 10, 24 + 2 * 9},
        {true, 0, 10, 10, 24 + 2 * (5 + 7)},
        {true, 3, 10, 10, 24 + 2 * (5 + 7 + 3)},
        // A glyph 7 wide is laid out 8 wide: 8 div 2 + 7 = 11.
        {true, 0, 7, 8, 24 + 2 * 11},
    };
    const int close = skin->manager->GetMaskIndex("GLOBALINFO", "SICONCLOSE");
    for (const Case& c : cases) {
        skin->manager->SkinImages()[static_cast<std::size_t>(close)].SrcRect = TRect{0, 0, 3 * c.glyphWidth, 2 * kCloseHeight};
        pages->SetShowCloseBtns(!c.closeButtons);
        pages->SetShowCloseBtns(c.closeButtons);
        pages->SetTabPadding(c.tabPadding);
        pages->UpdateBtnData();
        testing_support::pumpMessages();
        EXPECT_EQ(pages->BtnWidth(), c.buttonWidth);
        EXPECT_EQ(pages->TabRect(1).Width(), c.tabWidth) << c.closeButtons << " " << c.tabPadding;
    }
}

TEST_F(PageControlTest, DisabledPageTabKeepsFortyPercentOfItself) {
    // The second tab's pixel (72, 3) is frame 0's (10, 1) = R 0x50, G 0x01, B 0x0A over the form's
    // white behind the strip: 0.4 x tab + 0.6 x 255 = R 32 + 153 = 185, G 0.4 + 153 = 153,
    // B 4 + 153 = 157.
    sheets[1]->SetEnabled(false);
    pages->SkinData()->Invalidate();
    pages->Repaint();
    testing_support::pumpMessages();
    EXPECT_EQ(at(72, 3), RGB(185, 153, 157));
}

TEST_F(PageControlTest, CaptionsOfLeftTabsReadUpward) {
    // Left tabs 22 thick and 32 + 12 = 44 long: the second at (2, 46, 24, 90). In the tab (22 x 44)
    // the caption's rectangle: bottom 44 - (44 - 32) div 2 = 38, top max(38 - 34, 3) = 4, left
    // (22 - 16) div 2 = 3, right 3 + 18 = 21; it is written upward from (4, 38): the first
    // character's cell is x 4..19, y 30..37 of the tab, x 6..21, y 76..83 of the control.
    pages->Free();
    sheets.clear();
    pages = place<TvPageControl>(TRect{10, 10, 310, 210});
    pages->SetTabPosition(tpLeft);
    addSheet("A   ");
    addSheet("A   ");
    testing_support::pumpMessages();
    ASSERT_EQ(pages->TabRect(1), TRect(2, 46, 24, 90));
    int count = 0, left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 46; y < 90; ++y)
        for (int x = 2; x < 24; ++x)
            if (at(x, y) == colorRef(kTabFontColor)) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    ASSERT_GT(count, 0);
    EXPECT_GE(left, 6);
    EXPECT_LE(right, 22);
    EXPECT_GE(top, 76);
    EXPECT_LE(bottom, 84);
}

TEST_F(PageControlTest, RotatedFontKeepsBoldOnlyWhenAskedAndReplacesTheOldFace) {
    struct Case {
        const char* face;
        bool bold, keepBold;
        const char* turnedFace;
        bool turnedBold;
    };
    const Case cases[] = {
        {"MS Sans Serif", false, true, "Arial", false},
        {"QuaymorTestFixed", true, true, "QuaymorTestFixed", true},
        {"QuaymorTestFixed", true, false, "QuaymorTestFixed", false},
    };
    for (const Case& c : cases) {
        TBitmap bitmap;
        TCanvas* canvas = bitmap.Canvas();
        canvas->Font()->SetName(c.face);
        TFontStyles style;
        if (c.bold) style.Include(fsBold);
        canvas->Font()->SetStyle(style);
        canvas->Font()->SetColor(clRed);
        std::unique_ptr<TFont> kept = CreateRotatedFont(canvas, -2700, c.keepBold);
        EXPECT_EQ(canvas->Font()->Name(), c.turnedFace);
        EXPECT_EQ(canvas->Font()->Style().Contains(fsBold), c.turnedBold);
        EXPECT_EQ(canvas->Font()->Orientation(), -2700);
        EXPECT_EQ(canvas->Font()->Color(), clRed);
        EXPECT_EQ(kept->Name(), c.face);
        EXPECT_EQ(kept->Orientation(), 0);
    }
}

TEST_F(PageControlTest, RotateCaptionsFixesTheTabSizes) {
    // Tabs on top 22 high: TabWidth takes their height, TabHeight max(22, 140).
    pages->SetRotateCaptions(true);
    EXPECT_EQ(pages->TabWidth(), 22);
    EXPECT_EQ(pages->TabHeight(), 140);
    pages->SetRotateCaptions(false);
    EXPECT_EQ(pages->TabWidth(), 0);
    EXPECT_EQ(pages->TabHeight(), 0);
}

TEST_F(PageControlTest, ShowUpDownOffDestroysTheScrollerAndOnBringsItBack) {
    for (const char* caption : {"Four", "Five", "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"}) addSheet(caption);
    testing_support::pumpMessages();
    ASSERT_NE(pages->SpinAdapter(), nullptr);
    pages->SetShowUpDown(false);
    EXPECT_EQ(pages->SpinAdapter(), nullptr);
    EXPECT_EQ(FindWindowEx(pages->Handle(), nullptr, UPDOWN_CLASS, nullptr), nullptr);
    pages->SetShowUpDown(true);
    testing_support::pumpMessages();
    EXPECT_NE(FindWindowEx(pages->Handle(), nullptr, UPDOWN_CLASS, nullptr), nullptr);
    EXPECT_NE(pages->SpinAdapter(), nullptr);
}

TEST_F(PageControlTest, HintOverATabIsItsPagesHintHalfACursorAway) {
    sheets[1]->SetHint("second page");
    THintInfo info;
    info.HintControl = pages;
    info.CursorPos = on(pages, 50, 10);
    info.HintStr = "the control's";
    EXPECT_EQ(pages->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, "second page");
    // The cursor is 32 x 32: half of it right and below.
    EXPECT_EQ(info.HintPos, TPoint(info.CursorPos.X + 16, info.CursorPos.Y + 16));
    info.CursorPos = on(pages, 200, 100);
    info.HintStr = "the control's";
    pages->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "the control's");
}

TEST_F(PageControlTest, DockedControlGetsASheetOfItsOwn) {
    pages->SetDockSite(true);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(320, 10, 50, 50);
    panel->ManualDock(pages);
    testing_support::pumpMessages();
    ASSERT_EQ(pages->PageCount(), 4);
    TvTabSheet* sheet = pages->Pages(3);
    EXPECT_EQ(panel->Parent(), sheet);
    EXPECT_EQ(panel->Align(), alClient);
    EXPECT_EQ(pages->ActivePage(), sheet);
}

// ---- Pages ----------------------------------------------------------------------------------------

TEST_F(PageControlTest, PageAnswersItsChildrensBackgroundRequestsFromTheCardsCache) {
    // The page lies at (4, 28): with a section of its own it answers with the page control's cache
    // at its offset (none when drawing is requested); without one it answers as the page control
    // (the plain card: its colour).
    struct Case {
        const char* section;
        bool draw;
        TvnBGType kind;
        int x, y;
    };
    const Case cases[] = {
        {"PROBE", false, btCache, 4, 28},
        {"PROBE", true, btCache, 0, 0},
        {"", false, btFill, 0, 0},
    };
    for (const Case& c : cases) {
        sheets[0]->SkinData()->SetSkinSection(c.section);
        TvnBGInfo info;
        info.DrawRequested = c.draw;
        info.TargetDC = nullptr;
        info.BgRect = TRect{0, 0, 0, 0};
        SendMessage(sheets[0]->Handle(), SM_SKINCMD, SkinCommand(SCMD_GETBGINFO), reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.BgKind, c.kind) << c.section << c.draw;
        EXPECT_EQ(info.SourceX, c.x);
        EXPECT_EQ(info.SourceY, c.y);
        if (c.kind == btCache) {
            EXPECT_EQ(info.BgBitmap, pages->SkinData()->CacheBitmap);
        } else {
            EXPECT_EQ(info.BgColor, kCardColor);
        }
        TvnSectionInfo section;
        SendMessage(sheets[0]->Handle(), SM_SKINCMD, SkinCommand(SCMD_GETSKININDEX), reinterpret_cast<LPARAM>(&section));
        EXPECT_EQ(section.SectionIndex, skin->manager->GetSkinIndex(*c.section ? c.section : "PAGECONTROL"));
    }
}

TEST_F(PageControlTest, PageWithASectionShowsItAndItsBorderComesFromTheCache) {
    sheets[0]->SkinData()->SetSkinSection("PROBE");
    sheets[0]->SetBorderWidth(3);
    pages->SkinData()->Invalidate();
    RedrawWindow(pages->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    testing_support::pumpMessages();
    // The page's section is painted in the cache over its bounds; the 3-pixel border and the
    // inside are both copied from there.
    EXPECT_EQ(pixel(sheets[0], 1, 1), colorRef(testskin::kProbeColor));
    EXPECT_EQ(pixel(sheets[0], 50, 50), colorRef(testskin::kProbeColor));
}

// A windowed child that records the skin commands it is sent.
class RecordingControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<WORD> commands;

protected:
    void WndProc(TMessage& message) override {
        if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) commands.push_back(HIWORD(message.WParam));
        TCustomControl::WndProc(message);
    }
};

TEST_F(PageControlTest, HiddenPageTellsItsWindowedChildrenToDropTheirCaches) {
    auto* child = new RecordingControl(form.get());
    child->SetParent(sheets[0]);
    child->SetBounds(10, 10, 50, 20);
    child->HandleNeeded();
    child->commands.clear();
    pages->SetActivePage(sheets[1]);
    testing_support::pumpMessages();
    EXPECT_NE(std::find(child->commands.begin(), child->commands.end(), SCMD_ENDPARENTUPDATE), child->commands.end());
}

// ---- Without a skin -------------------------------------------------------------------------------

TEST_F(PageCloseButtonTest, UnskinnedPageControlDrawsClassicTabsAndCloseButtons) {
    pages->SkinData()->SetSkinSection("NOSUCHSECTION");
    pages->UpdateBtnData();
    testing_support::pumpMessages();
    pages->Repaint();
    testing_support::pumpMessages();
    // Unskinned the close button is 15 x 15 and the padding 15 div 2 + 7 = 14: tabs 24 + 28 = 52
    // wide, the second at (54, 2, 106, 24). In it (52 x 22 -> 52 x 20 -> top 2 lower, 1 down:
    // (0, 3, 52, 21)) the button: left 52 - 15 - 4 = 33, top (18 - 15) div 2 + 3 = 4: (87, 6) in
    // the control. White frame, then RGB(171, 88, 88) inside in state 0.
    ASSERT_EQ(pages->TabRect(1), TRect(54, 2, 106, 24));
    EXPECT_EQ(at(87, 6), RGB(255, 255, 255));
    EXPECT_EQ(at(88, 7), RGB(171, 88, 88));
    // The card's raised edge: light outer line, white inner line (left side, below the tabs).
    EXPECT_EQ(at(0, 100), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(at(1, 100), GetSysColor(COLOR_BTNHIGHLIGHT));
}

}  // namespace
}  // namespace tabskin

namespace tabskin {
namespace {

TEST_F(PageControlTest, CornerImagesOfTheCardSitInThePageRectanglesCorners) {
    // Four 4 x 4 corner images per card section; corner k's pixel (x, y) = 0xFFB0kkyx (k << 8).
    // The card: (0, 24, 300, 200) with tabs on top; (0, 0, 300, 176) with tabs at the bottom
    // (the page 170 high from y 4, the card 2 below the client rectangle's bottom, 174).
    const char* keys[] = {"IMGTOPLEFT", "IMGTOPRIGHT", "IMGBTMLEFT", "IMGBTMRIGHT"};
    for (const char* section : {"PAGECONTROL", "PAGECONTROLBOTTOM"})
        for (int k = 0; k < 4; ++k) {
            auto picture = bmptest::solid(4, 8, 0xFF000000u);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    bmptest::px(*picture, x, y) = 0xFFB00000u | static_cast<std::uint32_t>(k) << 8 |
                                                  static_cast<std::uint32_t>(y) << 4 | static_cast<std::uint32_t>(x);
            TvMaskData md;
            md.ImageBitmap = picture.release();
            md.SectionName = section;
            md.KeyName = keys[k];
            md.SrcRect = TRect{0, 0, 4, 8};
            md.FrameCount = 1;
            md.MaskKind = 1;
            md.EntryType = itisaGlyph;
            md.OwnerManager = skin->manager.get();
            skin->manager->SkinImages().push_back(md);
        }
    skin->manager->InitConstantIndexes();
    auto corner = [](int k, int x, int y) {
        return colorRef(0xFFB00000u | static_cast<std::uint32_t>(k) << 8 | static_cast<std::uint32_t>(y) << 4 |
                        static_cast<std::uint32_t>(x));
    };
    struct Case {
        TTabPosition position;
        TRect card;
    };
    for (const Case& c : {Case{tpTop, TRect{0, 24, 300, 200}}, Case{tpBottom, TRect{0, 0, 300, 176}}}) {
        pages->SetTabPosition(c.position);
        pages->SkinData()->Invalidate();
        RedrawWindow(pages->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testing_support::pumpMessages();
        EXPECT_EQ(at(c.card.Left + 1, c.card.Top + 2), corner(0, 1, 2)) << c.position;
        EXPECT_EQ(at(c.card.Right - 4 + 3, c.card.Top + 1), corner(1, 3, 1)) << c.position;
        // (The active tab, 2 larger, covers the card's two rows next to it on the tabs' side.)
        EXPECT_EQ(at(c.card.Left + 2, c.card.Bottom - 4 + 1), corner(2, 2, 1)) << c.position;
        EXPECT_EQ(at(c.card.Right - 1, c.card.Bottom - 1), corner(3, 3, 3)) << c.position;
    }
}

}  // namespace
}  // namespace tabskin

namespace tabskin {
namespace {

TEST_F(PageControlTest, MenuTabDropsItsMenuUnderTheTabAndStaysPressedWhileItIsOpen) {
    auto* menu = new TPopupMenu(form.get());
    auto* item = new TMenuItem(menu);
    item->SetCaption("Item");
    menu->Items()->Add(item);
    sheets[1]->SetTabType(ttMenu);
    sheets[1]->SetTabMenu(menu);
    testing_support::pumpMessages();
    int droppedWhileOpen = -2;
    RECT menuRect{0, 0, 0, 0};
    win::ScopedModalIdleHandler idle([&] {
        droppedWhileOpen = pages->DroppedTab();
        if (HWND popup = FindWindow(MAKEINTATOM(0x8000), nullptr)) GetWindowRect(popup, &menuRect);
        EXPECT_EQ(TempControl, pages);
        EXPECT_EQ(menu->PopupComponent(), pages);
        EndMenu();
        return true;
    });
    input.click(on(pages, 50, 10));
    EXPECT_EQ(droppedWhileOpen, 1);
    // Captions run across: the menu drops at the tab's bottom-left, (38, 24) in the control,
    // (48, 34) on the screen.
    EXPECT_EQ(menuRect.Left, 48);
    EXPECT_EQ(menuRect.Top, 34);
    EXPECT_EQ(pages->DroppedTab(), -1);
    EXPECT_EQ(TempControl, nullptr);
    EXPECT_EQ(menu->PopupComponent(), nullptr);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

}  // namespace
}  // namespace tabskin

namespace tabskin {
namespace {

TEST_F(PageControlTest, TabButtonClosesOrHidesItsPageAndHidesItself) {
    struct Case {
        TvnCloseAction action;
        int pageCount;
    };
    for (const Case& c : {Case{vnaFree, 2}, Case{vnaHide, 3}}) {
        rebuild();
        pages->SetActivePage(sheets[1]);
        auto* button = NewObject<TvTabBtn>(form.get());
        button->SetParent(form.get());
        button->SetBounds(330, 10, 20, 20);
        EXPECT_EQ(button->Caption(), "X");
        EXPECT_TRUE(button->Font()->Style().Contains(fsBold));
        EXPECT_EQ(button->Font()->Color(), static_cast<TColor>(RGB(255, 0, 0)));
        EXPECT_TRUE(button->Flat());
        TvTabSheet* closing = sheets[2];
        button->TabSheet = closing;
        button->OnClick = [this](TObject* sender) { pages->CloseClick(sender); };
        int askedFor = -1;
        pages->OnCloseBtnClick = [&](TComponent*, int index, bool&, TvnCloseAction& action) {
            askedFor = index;
            action = c.action;
        };
        input.click(on(button, 10, 10));
        EXPECT_EQ(askedFor, 2);
        EXPECT_EQ(pages->PageCount(), c.pageCount);
        if (c.action == vnaHide) {
            EXPECT_FALSE(closing->TabVisible());
        } else {
            EXPECT_EQ(button->TabSheet, nullptr);
        }
        EXPECT_FALSE(button->Visible());
        EXPECT_EQ(pages->ActivePage(), sheets[1]);
        button->Free();
    }
}

}  // namespace
}  // namespace tabskin

namespace tabskin {
namespace {

TEST_F(PageControlTest, CtrlTabOnTheLastPageWrapsToTheFirstUnlessVetoed) {
    testing_support::InputInjector keys(false);
    auto press = [&](int key, bool down) {
        if (down)
            keys.keyDown(key);
        else
            keys.keyUp(key);
        Application->ProcessMessages();
    };
    auto ctrlTab = [&] {
        press(VK_CONTROL, true);
        press(VK_TAB, true);
        press(VK_TAB, false);
        press(VK_CONTROL, false);
    };
    for (bool veto : {true, false}) {
        pages->SetActivePage(sheets[2]);
        pages->SetFocus();
        int asked = 0;
        pages->OnPageChanging = [&](TObject*, TvTabSheet* page, bool& allow) {
            ++asked;
            EXPECT_EQ(page, sheets[0]);
            allow = !veto;
        };
        ctrlTab();
        EXPECT_GE(asked, 1);
        EXPECT_EQ(pages->ActivePage(), veto ? sheets[2] : sheets[0]) << "veto " << veto;
    }
}

}  // namespace
}  // namespace tabskin

namespace tabskin {
namespace {

TEST_F(PageControlTest, ArrowKeysAskBeforeTurningToTheNeighbouringPage) {
    testing_support::InputInjector keys(false);
    struct Case {
        int key;
        bool veto;
        int asked;   // the neighbour asked for
        int active;  // the page active afterwards
    };
    // From the second page: right asks for the third, left for the first.
    const Case cases[] = {{VK_RIGHT, true, 2, 1}, {VK_RIGHT, false, 2, 2}, {VK_LEFT, false, 0, 0}};
    for (const Case& c : cases) {
        pages->SetActivePage(sheets[1]);
        pages->SetFocus();
        TvTabSheet* askedFor = nullptr;
        pages->OnPageChanging = [&](TObject*, TvTabSheet* page, bool& allow) {
            askedFor = page;
            allow = !c.veto;
        };
        keys.keyDown(c.key);
        Application->ProcessMessages();
        keys.keyUp(c.key);
        Application->ProcessMessages();
        EXPECT_EQ(askedFor, sheets[static_cast<std::size_t>(c.asked)]);
        EXPECT_EQ(pages->ActivePage(), sheets[static_cast<std::size_t>(c.active)]) << c.key << " veto " << c.veto;
    }
}

}  // namespace
}  // namespace tabskin
