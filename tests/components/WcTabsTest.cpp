// The tab control: tab data, property links, layout rectangles on every side, several rows,
// scrolling with its arrows, selection by keyboard and mouse, and painted pixels of a tab.

#include "components/WcTabs.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/win/WinCtrls.h"
#include "tests/components/TabsForm.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"

using namespace testing_support;
using tabs_tests::TTabsForm;

namespace {

class WcTabsTest : public DesktopFixture {
protected:
    void TearDown() override {
        form->Free();
        DesktopFixture::TearDown();
    }
    void addTabs(std::initializer_list<const char*> captions) {
        for (const char* caption : captions) tabs->Tabs()->Add()->Caption = caption;
        tabs->RequestLayout();
        tabs->InvalidateTabs();
    }
    void layout() {
        tabs->RequestLayout();
        tabs->CalculateLayout();
    }
    void show() {
        form->Show();
        pumpMessages();
        tabs->Repaint();
        pumpMessages();
    }
    TColor at(int x, int y) {
        HDC dc = GetDC(tabs->Handle());
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(tabs->Handle(), dc);
        return static_cast<TColor>(c & 0xFFFFFF);
    }
    POINT screen(int x, int y) { return tabs->ClientToScreen(TPoint{x, y}); }
    TTabsForm* form = NewObject<TTabsForm>(Application);
    TWcTabControl* tabs = form->tabs;
};

TEST(WcTabDataTest, AssignCopiesWhatIsShownButNotThePlace) {
    TWcTabData source;
    source.Caption = "One";
    source.Color = clRed;
    source.DisabledIndex = 3;
    source.ImageIndex = 4;
    source.Enabled = false;
    source.Visible = false;
    source.Hint = "tip";
    source.RawRect = TRect{1, 2, 3, 4};
    source.Row = 2;
    TWcTabData copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.Caption, "One");
    EXPECT_EQ(copy.Color, clRed);
    EXPECT_EQ(copy.DisabledIndex, 3);
    EXPECT_EQ(copy.ImageIndex, 4);
    EXPECT_FALSE(copy.Enabled);
    EXPECT_FALSE(copy.Visible);
    EXPECT_EQ(copy.Hint, "tip");
    EXPECT_EQ(copy.RawRect, TRect{});
    EXPECT_EQ(copy.Row, 0);

    TWcTabDataList list, other;
    list.Add()->Caption = "a";
    other.Add()->Caption = "x";
    other.Add()->Caption = "y";
    list.Assign(&other);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1)->Caption, "y");
    EXPECT_NE(list.Items(1), other.Items(1));
}

TEST(WcTabRegionCacheTest, KeepsTheMostRecentRegionsUpToItsCapacity) {
    TWcTabRegionCache cache;
    cache.SetCapacity(2);
    const TRect a{0, 0, 10, 10}, b{10, 0, 20, 10}, c{20, 0, 30, 10};
    HRGN ra = CreateRectRgn(0, 0, 10, 10);
    HRGN rb = CreateRectRgn(10, 0, 20, 10);
    cache.Add(a, ra);
    cache.Add(b, rb);
    cache.Add(a, CreateRectRgn(0, 0, 1, 1));  // a known key moves to the front and keeps its region
    EXPECT_EQ(cache.Find(a), ra);
    cache.Add(c, CreateRectRgn(20, 0, 30, 10));  // b is now the oldest and goes
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Find(b), nullptr);
    EXPECT_EQ(cache.Find(a), ra);
    cache.SetCapacity(1);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Find(a), nullptr);
    EXPECT_NE(cache.Find(c), nullptr);
    try {
        cache.SetCapacity(0);
        FAIL();
    } catch (const EWcTabControlError& e) {
        EXPECT_EQ(e.Message(), "Capacity must be -1 (to cache all regions) or > 0");
    }
}

TEST_F(WcTabsTest, LinkedPropertiesFollowEachOther) {
    EXPECT_TRUE(tabs->ShowShadow());
    tabs->SetShowFullFrame(false);
    EXPECT_FALSE(tabs->ShowShadow());
    tabs->SetShowShadow(true);
    EXPECT_TRUE(tabs->ShowFullFrame());

    layout();
    tabs->SetCutCornerSize(9);  // not the cut-corner style: stored without a new layout
    EXPECT_EQ(tabs->CutCornerSize(), 9);
    EXPECT_FALSE(tabs->LayoutDirty());
    tabs->SetCutCornerSize(-2);
    EXPECT_EQ(tabs->CutCornerSize(), 9);
    tabs->SetTabStyle(tsCutCorner);
    layout();
    tabs->SetCutCornerSize(7);
    EXPECT_TRUE(tabs->LayoutDirty());
    tabs->SetTabHeight(-1);
    EXPECT_EQ(tabs->TabHeight(), 0);

    form->SetColor(clYellow);
    tabs->SetParentBackgroundColor(false);
    tabs->SetParentBackgroundColor(true);
    EXPECT_EQ(tabs->BackgroundColor(), clYellow);
    tabs->SetBackgroundColor(clRed);
    EXPECT_FALSE(tabs->ParentBackgroundColor());

    TWcTabColors colors(nullptr);
    colors.SetHighlightBar(clRed);
    colors.SetShadow(clGreen);
    colors.SetUnselected(clBlue);
    tabs->SetTabColors(&colors);
    EXPECT_EQ(tabs->TabColors()->HighlightBar(), clRed);
    EXPECT_EQ(tabs->TabColors()->Shadow(), clGreen);
    EXPECT_EQ(tabs->TabColors()->Unselected(), clBlue);

    EXPECT_THROW(tabs->SetRegionCacheCapacity(0), EWcTabControlError);
    EXPECT_THROW(tabs->SetRegionCacheCapacity(-2), EWcTabControlError);
    tabs->SetRegionCacheCapacity(-1);
    EXPECT_EQ(tabs->RegionCacheCapacity(), -1);
}

TEST_F(WcTabsTest, StreamedTabIndexGivesWayToTheFirstTabWhenLoadingEnds) {
    auto* loaded = new TWcTabControl(nullptr);
    loaded->BeginLoad();
    loaded->Tabs()->Add()->Caption = "a";
    loaded->Tabs()->Add()->Caption = "b";
    loaded->Tabs()->Add()->Caption = "c";
    loaded->SetTabIndex(2);
    EXPECT_EQ(loaded->TabIndex(), 2);
    loaded->EndLoad();
    EXPECT_EQ(loaded->TabIndex(), 0);
    delete loaded;
}

TEST_F(WcTabsTest, AControlWithoutTabsHasOnlyTheCard) {
    layout();
    EXPECT_EQ(tabs->FixedDimension(), 0);
    EXPECT_EQ(tabs->GetTabBarThickness(), 3);
    EXPECT_EQ(tabs->GetCardRect(0), (TRect{0, 0, 299, 99}));
    tabs->SetTabHeight(30);
    layout();
    EXPECT_EQ(tabs->FixedDimension(), 30);
}

// Round tabs of "Ab" and "Cde" in 8 x 16 cells: content at least "AAA" (24 x 16), plus the
// image margin 2, plus 6 each way; the row is 22 high behind a 3-pixel extra.
TEST_F(WcTabsTest, TabRectanglesOnEverySide) {
    addTabs({"Ab", "Cde"});
    struct Case {
        TWcTabOrientation side;
        int fixed;
        TRect first, second, card;
    };
    const Case cases[] = {
        {toTop, 22, {2, 3, 32, 25}, {34, 3, 66, 25}, {0, 25, 299, 99}},
        {toBottom, 22, {2, 74, 32, 96}, {34, 74, 66, 96}, {0, 0, 299, 74}},
        {toLeft, 32, {3, 75, 35, 97}, {3, 51, 35, 73}, {35, 0, 299, 99}},
        {toRight, 32, {264, 2, 296, 24}, {264, 26, 296, 48}, {0, 0, 264, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        tabs->SetTabOrientation(c.side);
        layout();
        EXPECT_EQ(tabs->FixedDimension(), c.fixed);
        EXPECT_EQ(tabs->GetTabRect(0), c.first);
        EXPECT_EQ(tabs->GetTabRect(1), c.second);
        EXPECT_EQ(tabs->GetCardRect(0), c.card);
    }
    tabs->SetTabOrientation(toTop);
    layout();
    EXPECT_EQ(tabs->GetDisplayRect(), (TRect{1, 26, 297, 97}));
    EXPECT_EQ(tabs->GetTabBarRect(), (TRect{0, 0, 297, 25}));
    tabs->SetShowShadow(false);
    EXPECT_EQ(tabs->GetTabBarRect(), (TRect{0, 0, 299, 25}));
}

TEST_F(WcTabsTest, OutlinesFollowTheStyle) {
    addTabs({"Ab"});
    layout();
    // Cut corner: the tab is w + 2C + 8 wide and h + 7 high, its far top corner cut by C.
    tabs->SetTabStyle(tsCutCorner);
    layout();
    const TRect raw = tabs->GetRawTabRect(0);
    EXPECT_EQ(raw.Width(), 2 + 16 + 12 + 8);  // image margin and caption, two corners, 8
    EXPECT_EQ(tabs->FixedDimension(), 16 + 7);
    const std::vector<TPoint> cut = tabs->TabOutline(0);
    ASSERT_EQ(cut.size(), 5u);
    EXPECT_EQ(cut[2].X + 6, cut[3].X);
    EXPECT_EQ(cut[2].Y + 6, cut[3].Y);
    // Single slant: the far side slants over the tab's height, and a softened one adds a point.
    tabs->SetTabStyle(tsSingleSlant);
    layout();
    std::vector<TPoint> slant = tabs->TabOutline(0);
    ASSERT_EQ(slant.size(), 5u);
    EXPECT_EQ(slant[4].X - slant[3].X, tabs->FixedDimension());
    tabs->SetSoftCorners(true);
    layout();
    EXPECT_EQ(tabs->TabOutline(0).size(), 6u);
    // Turned to a right bar, the outline runs down the bar's outer edge.
    tabs->SetTabOrientation(toRight);
    tabs->SetSoftCorners(false);
    layout();
    slant = tabs->TabOutline(0);
    const TRect bar = tabs->GetTabBarRect();
    EXPECT_EQ(slant[0].X, bar.Right - tabs->GetRawTabRect(0).Bottom);
    EXPECT_EQ(slant[1].X, bar.Right - (tabs->GetRawTabRect(0).Top + 2));
}

TEST_F(WcTabsTest, SelectedRoundTabStandsOut) {
    addTabs({"Ab", "Cde"});
    layout();
    tabs->SetTabIndex(0);
    EXPECT_EQ(tabs->GetTabRect(0), (TRect{0, 1, 34, 25}));
    EXPECT_EQ(tabs->GetTabRect(1), (TRect{34, 3, 66, 25}));
}

TEST_F(WcTabsTest, ReverseSequenceRunsFromTheRightEnd) {
    addTabs({"Ab", "Cde"});
    tabs->SetTabSequence(tsReverse);
    layout();
    const TRect first = tabs->GetTabRect(0);
    const TRect second = tabs->GetTabRect(1);
    EXPECT_GT(first.Left, second.Left);
    EXPECT_EQ(first.Width(), 30);
    EXPECT_EQ(second.Width(), 32);
    EXPECT_EQ(first.Left - second.Right, 2);
}

TEST_F(WcTabsTest, TabsWrapIntoRowsAndTheSelectedRowMovesNextToTheCard) {
    tabs->SetMultiLine(true);
    tabs->SetWidth(120);
    addTabs({"Ab", "Cd", "Ef", "Gh", "Ij"});  // 30 wide each, 32 apart
    layout();
    ASSERT_EQ(tabs->RowCount(), 2);
    EXPECT_EQ(tabs->FixedDimension(), 22);
    // Two rows: 3 + 22 + (22 - 5).
    EXPECT_EQ(tabs->GetTabBarThickness(), 42);
    EXPECT_EQ(tabs->Tabs()->Items(0)->Row, 0);
    EXPECT_EQ(tabs->Tabs()->Items(3)->Row, 1);
    EXPECT_EQ(tabs->Tabs()->Items(0)->RawRect, (TRect{0, 20, 30, 42}));
    EXPECT_EQ(tabs->Tabs()->Items(3)->RawRect, (TRect{0, 3, 30, 25}));
    // The outer row is indented by RowIndent.
    EXPECT_EQ(tabs->GetRawTabRect(3), (TRect{5, 3, 35, 25}));
    EXPECT_EQ(tabs->GetCardRect(0), (TRect{0, 42, 114, 99}));
    EXPECT_EQ(tabs->GetCardRect(1), (TRect{5, 25, 119, 82}));

    tabs->SetTabIndex(4);
    EXPECT_EQ(tabs->Tabs()->Items(4)->Row, 0);
    EXPECT_EQ(tabs->Tabs()->Items(0)->Row, 1);
    EXPECT_EQ(tabs->Tabs()->Items(4)->RawRect.Top, 20);
    EXPECT_EQ(tabs->Tabs()->Items(0)->RawRect.Top, 3);
}

TEST_F(WcTabsTest, ALongTabIsCutToTheBar) {
    tabs->SetWidth(120);
    addTabs({"A very long caption indeed"});
    layout();
    // Bar 117, arrows 2 x 20 + 2, minus 4 for the round style.
    EXPECT_EQ(tabs->Tabs()->Items(0)->RawRect.Width(), 117 - 42 - 4);
}

TEST_F(WcTabsTest, OverflowingTabsScrollWithTheArrows) {
    tabs->SetWidth(160);
    addTabs({"Ab", "Cd", "Ef", "Gh", "Ij", "Kl"});
    show();
    ASSERT_TRUE(tabs->ScrollNeeded());
    ASSERT_NE(tabs->Scroller(), nullptr);
    // Room: 157 - 40 = 117; tabs 30 wide every 32 pixels, so three fit.
    EXPECT_TRUE(tabs->IsTabShown(2));
    EXPECT_FALSE(tabs->IsTabShown(3));
    // At the bar's end: 157 - 1 - 39 across, 16 + 4 high, 2 above the bar's bottom.
    EXPECT_EQ(tabs->Scroller()->BoundsRect(), (TRect{117, 3, 156, 23}));

    InputInjector input;
    const TPoint right = tabs->Scroller()->ClientToScreen(TPoint{30, 10});
    input.click(right);
    EXPECT_EQ(tabs->FirstTab(), 1);
    EXPECT_TRUE(tabs->IsTabShown(3));
    EXPECT_FALSE(tabs->IsTabShown(0));
    const TPoint left = tabs->Scroller()->ClientToScreen(TPoint{5, 10});
    input.click(left);
    EXPECT_EQ(tabs->FirstTab(), 0);

    // Selecting a tab out of view scrolls it in.
    tabs->SetTabIndex(5);
    EXPECT_TRUE(tabs->IsTabShown(5));
    EXPECT_EQ(tabs->FirstTab(), 3);
    tabs->SetWidth(400);
    show();
    EXPECT_FALSE(tabs->ScrollNeeded());
    EXPECT_LT(tabs->Scroller()->Left(), 0);
}

TEST_F(WcTabsTest, HeldArrowRepeatsAndReleaseScrollsOnceMore) {
    tabs->SetWidth(160);
    addTabs({"Ab", "Cd", "Ef", "Gh", "Ij", "Kl", "Mn", "Op"});
    show();
    ASSERT_NE(tabs->Scroller(), nullptr);
    InputInjector input;
    const TPoint right = tabs->Scroller()->ClientToScreen(TPoint{30, 10});
    input.press(right);
    EXPECT_EQ(tabs->FirstTab(), 0);
    time.advance(399, 10);
    EXPECT_EQ(tabs->FirstTab(), 0);
    time.advance(1);
    EXPECT_EQ(tabs->FirstTab(), 1);
    time.advance(100, 10);
    EXPECT_EQ(tabs->FirstTab(), 2);
    input.release(right);
    EXPECT_EQ(tabs->FirstTab(), 3);
    time.advance(500, 10);
    EXPECT_EQ(tabs->FirstTab(), 3);

    // Pressing, leaving the half and releasing outside does nothing.
    input.press(right);
    input.moveTo(tabs->ClientToScreen(TPoint{20, 60}));
    input.release(tabs->ClientToScreen(TPoint{20, 60}));
    EXPECT_EQ(tabs->FirstTab(), 3);
}

TEST_F(WcTabsTest, CloseButtonSitsAtTheBarEndBeforeTheArrows) {
    tabs->SetWidth(160);
    addTabs({"Ab", "Cd", "Ef", "Gh", "Ij", "Kl"});
    tabs->SetShowCloseButton(true);
    show();
    ASSERT_NE(tabs->CloseButton(), nullptr);
    EXPECT_TRUE(tabs->CloseButton()->Visible());
    EXPECT_EQ(tabs->CloseButton()->BoundsRect(), (TRect{136, 3, 156, 23}));
    // The arrows move inward by the button's length and 2.
    EXPECT_EQ(tabs->Scroller()->BoundsRect(), (TRect{95, 3, 134, 23}));
    // The room left for tabs shrinks with it: only two fit now.
    EXPECT_TRUE(tabs->IsTabShown(1));
    EXPECT_FALSE(tabs->IsTabShown(2));

    int asked = 0;
    tabs->OnClose = [&](TObject*, bool&) { ++asked; };
    tabs->SetTabIndex(1);
    InputInjector input;
    input.click(tabs->CloseButton()->ClientToScreen(TPoint{10, 10}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tabs->Tabs()->Count(), 6);  // the plain tab control closes nothing itself

    tabs->SetShowCloseButton(false);
    show();
    EXPECT_FALSE(tabs->CloseButton()->Visible());
}

TEST_F(WcTabsTest, MenuButtonListsTheVisibleTabsSorted) {
    addTabs({"Delta", "alpha", "Charlie", "Bravo"});
    tabs->Tabs()->Items(2)->Visible = false;
    tabs->Tabs()->Items(3)->Enabled = false;
    tabs->SetShowShadow(false);
    tabs->SetShowCloseButton(true);
    tabs->SetShowMenuButton(true);
    tabs->SetTabIndex(0);
    show();
    // The close button ends at the right edge, the menu button 2 pixels before it, both 2
    // pixels above the bar's card-side edge.
    EXPECT_EQ(tabs->CloseButton()->BoundsRect(), (TRect{280, 3, 300, 23}));
    EXPECT_EQ(tabs->MenuButton()->BoundsRect(), (TRect{258, 3, 278, 23}));

    TWcTabMenuButton* button = tabs->MenuButton();
    button->BuildTabMenu();
    TMenuItem* items = button->Menu()->Items();
    ASSERT_EQ(items->Count(), 3);  // alphabetically, whatever the case
    EXPECT_EQ(items->Items(0)->Caption(), "alpha");
    EXPECT_EQ(items->Items(1)->Caption(), "Bravo");
    EXPECT_FALSE(items->Items(1)->Enabled());
    EXPECT_EQ(items->Items(2)->Caption(), "Delta");
    EXPECT_TRUE(items->Items(2)->Checked());
    items->Items(0)->Click();
    EXPECT_EQ(tabs->TabIndex(), 1);

    tabs->SetSortTabMenu(false);
    button->BuildTabMenu();
    EXPECT_EQ(button->Menu()->Items()->Items(0)->Caption(), "Delta");
}

TEST_F(WcTabsTest, TabIndexOutsideTheTabsClearsTheSelectionWithoutEvents) {
    addTabs({"a", "b", "c"});
    int changing = 0, changes = 0;
    tabs->OnChanging = [&](TObject*, int, bool&) { ++changing; };
    tabs->OnChange = [&](TObject*) { ++changes; };
    tabs->SetTabIndex(1);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changes, 1);
    tabs->SetTabIndex(3);
    EXPECT_EQ(tabs->TabIndex(), -1);
    tabs->SetTabIndex(-5);
    EXPECT_EQ(tabs->TabIndex(), -1);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(WcTabsTest, RefusedChangeKeepsTheSelection) {
    addTabs({"a", "b", "c"});
    tabs->SetTabIndex(0);
    tabs->OnChanging = [](TObject*, int, bool& allow) { allow = false; };
    int changes = 0;
    tabs->OnChange = [&](TObject*) { ++changes; };
    tabs->SetTabIndex(2);
    EXPECT_EQ(tabs->TabIndex(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(WcTabsTest, SelectionMovesOffATabThatBecomesUnselectable) {
    addTabs({"a", "b", "c"});
    tabs->SetTabIndex(1);
    tabs->Tabs()->Items(1)->Visible = false;
    layout();
    EXPECT_EQ(tabs->TabIndex(), 2);
    tabs->Tabs()->Items(2)->Enabled = false;
    layout();
    EXPECT_EQ(tabs->TabIndex(), 0);
}

TEST_F(WcTabsTest, KeysWalkTheSelectableTabs) {
    addTabs({"a", "b", "c", "d", "e"});
    tabs->Tabs()->Items(4)->Enabled = false;
    show();
    tabs->SetFocus();
    int clicks = 0;
    tabs->OnTabClick = [&](TObject*) { ++clicks; };
    InputInjector input;
    input.key(VK_END);
    EXPECT_EQ(tabs->TabIndex(), 3);
    input.key(VK_RIGHT);
    EXPECT_EQ(tabs->TabIndex(), 0);
    input.key(VK_LEFT);
    EXPECT_EQ(tabs->TabIndex(), 3);
    input.key(VK_HOME);
    EXPECT_EQ(tabs->TabIndex(), 0);
    EXPECT_EQ(clicks, 4);

    // On a left bar the sequence runs upwards: Up is the next tab, End starts from the first.
    tabs->SetTabOrientation(toLeft);
    tabs->SetTabIndex(1);
    input.key(VK_UP);
    EXPECT_EQ(tabs->TabIndex(), 2);
    input.key(VK_END);
    EXPECT_EQ(tabs->TabIndex(), 0);
}

TEST_F(WcTabsTest, AcceleratorSelectsItsTab) {
    addTabs({"&First", "Fi&x && more", "&Third"});
    tabs->Tabs()->Items(2)->Enabled = false;
    show();
    EXPECT_EQ(tabs->Perform(CM_DIALOGCHAR, 'X', 0), 1);
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_TRUE(tabs->Focused());
    EXPECT_EQ(tabs->Perform(CM_DIALOGCHAR, 't', 0), 0);  // disabled
    EXPECT_EQ(tabs->Perform(CM_DIALOGCHAR, 'm', 0), 0);  // "&&" marks nothing
    EXPECT_EQ(tabs->TabIndex(), 1);
    // The prefix takes no room: "&First" measures as "First".
    tabs->SelectTabFont(false);
    EXPECT_EQ(tabs->MeasureText("&First", true).cx, 40);
    // Cues hidden (the state the control starts in): every single "&" goes and "&&" becomes "&",
    // then each line loses its first "&" once more: "a&&b" measures as "ab".
    EXPECT_EQ(tabs->MeasureText("a&&b", true).cx, 16);
    tabs->RestoreTabFont();
    SendMessage(tabs->Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
    tabs->SelectTabFont(false);
    EXPECT_EQ(tabs->MeasureText("a&&b", true).cx, 24);  // cues shown: as "a&b"
    EXPECT_EQ(tabs->MeasureText("ab\r\nabcd", true), (TSize{32, 32}));
    EXPECT_EQ(tabs->MeasureText("ab\r\nabcd", false), (TSize{32, 32}));
    tabs->RestoreTabFont();
}

TEST_F(WcTabsTest, ClicksSelectEnabledTabs) {
    addTabs({"Ab", "Cde", "Fg"});
    tabs->Tabs()->Items(2)->Enabled = false;
    show();
    int clicks = 0;
    tabs->OnTabClick = [&](TObject*) { ++clicks; };
    InputInjector input;
    input.click(screen(50, 12));
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(clicks, 1);
    input.click(screen(80, 12));  // the disabled tab
    EXPECT_EQ(tabs->TabIndex(), 1);
    input.click(screen(150, 60));  // the card
    EXPECT_EQ(tabs->TabIndex(), 1);
    input.click(screen(50, 12));  // the selected tab again: focus and another click event
    EXPECT_TRUE(tabs->Focused());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(tabs->TabAtPoint(1, 12), -1);  // left of the first round tab's rectangle
    EXPECT_EQ(tabs->TabAtPoint(10, 12), 0);
}

TEST_F(WcTabsTest, PaintShowsTabsCardFrameAndShadow) {
    addTabs({"Ab", "Cde"});
    tabs->SetTabIndex(0);
    form->SetColor(clWhite);
    tabs->SetColor(clBtnFace);
    show();
    const TColor frame = clBtnShadow;
    const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace));
    const TColor outline = static_cast<TColor>(ColorToRGB(frame));
    // Selected tab: outline on its outer edge at y 1, filled with the card colour below.
    EXPECT_EQ(at(10, 1), outline);
    EXPECT_EQ(at(20, 20), face);  // below the caption's glyphs
    // Its base joins the card: no frame line under it.
    EXPECT_EQ(at(10, 25), face);
    // The other tab: outline at y 3 and inside a gradient from clWindow at the outer edge to
    // TabColors.Shadow (clBtnFace 212, 208, 200) at the card, over the rectangle 34, 3, 66, 25 (22
    // rows). Row k: byte(c0 * 256 + trunc((c1 - c0) * 256 * k / 22)).
    EXPECT_EQ(at(50, 3), outline);
    EXPECT_EQ(at(50, 4), static_cast<TColor>(0xFCFCFD));   // k 1: 253, 252, 252
    EXPECT_EQ(at(50, 20), static_cast<TColor>(0xD4DADD));  // k 17: 221, 218, 212
    // The caption in the button text colour.
    EXPECT_EQ(at(42, 10), static_cast<TColor>(ColorToRGB(clBtnText)));
    // Card frame under the unselected tab and down the left side.
    EXPECT_EQ(at(50, 25), outline);
    EXPECT_EQ(at(0, 60), outline);
    // The right frame lies 2 pixels inside, with the shadow lines outside it.
    EXPECT_EQ(at(297, 60), outline);
    EXPECT_EQ(at(299, 60), BlendColors(clBlack, clWhite, 15));
    EXPECT_EQ(at(298, 60), BlendColors(clBlack, clWhite, 30));
    // Beside the tabs the background takes the parent's colour.
    EXPECT_EQ(at(200, 10), clWhite);
}

TEST_F(WcTabsTest, DragIndicatorMarksTheSideTowardsTheSelectedTab) {
    addTabs({"Ab", "Cde", "Fg"});
    tabs->SetTabIndex(1);
    layout();
    const TRect first = tabs->GetTabRect(0);
    const TRect last = tabs->GetTabRect(2);
    // Before the selected tab the mark sits on the tab's near end, after it on the far end.
    EXPECT_EQ(tabs->DragIndicatorRect(0), (TRect{first.Left - 8, first.Top - 2, first.Left + 7, first.Top + 6}));
    EXPECT_EQ(tabs->DragIndicatorRect(2), (TRect{last.Right - 6, last.Top - 2, last.Right + 9, last.Top + 6}));

    form->SetColor(clWhite);
    show();
    HDC dc = GetDC(form->Handle());
    const TRect mark = tabs->DragIndicatorRect(2);
    // Between the two black triangles, where the inverting copy shows.
    const int x = tabs->Left() + mark.Left + 8;
    const int y = tabs->Top() + mark.Top + 2;
    const COLORREF before = GetPixel(dc, x, y);
    tabs->DrawDragIndicator(mark);
    const COLORREF drawn = GetPixel(dc, x, y);
    tabs->DrawDragIndicator(mark);
    const COLORREF after = GetPixel(dc, x, y);
    ReleaseDC(form->Handle(), dc);
    EXPECT_NE(drawn & 0xFFFFFF, before & 0xFFFFFF);
    EXPECT_EQ(after & 0xFFFFFF, before & 0xFFFFFF);
}

TEST_F(WcTabsTest, HotTrackingFollowsTheMouseAndEndsWithinATick) {
    addTabs({"Ab", "Cde"});
    tabs->Tabs()->Items(1)->Hint = "second";
    tabs->SetTabHints(true);
    tabs->SetHotTrackColorSource(htcsHotTrackColorProp);
    show();
    InputInjector input;
    input.moveTo(screen(50, 20));
    EXPECT_EQ(tabs->HotTab(), 1);
    EXPECT_EQ(tabs->Hint(), "second");
    tabs->Repaint();
    pumpMessages();
    // The hot tab runs from HotTrackColor lightened by 60 to HotTrackColor (240, 155, 20): its HSL
    // is 25, 211, 122, lightened 25, 211, 182, which is 248, 207, 139. Row 17 of 22 (y 20):
    // 248 - 1582.5 / 256 -> 241, 207 - 10286.5 / 256 -> 166, 139 - 23540.4 / 256 -> 47.
    EXPECT_EQ(at(50, 20), static_cast<TColor>(0x2FA6F1));
    // Leaving the control sends it no mouse move; the 60 ms timer notices.
    input.moveTo(screen(-5, 150));
    EXPECT_EQ(tabs->HotTab(), 1);
    time.advance(60, 10);
    EXPECT_EQ(tabs->HotTab(), -1);
}

} // namespace
