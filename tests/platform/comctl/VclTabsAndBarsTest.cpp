// The class library's page controls, tab controls, status bars and up-down controls on their
// native windows.
//
// The form's font is the fixed test font, 16 pixels high, 8 wide per character. A 300 x 200 page
// control then has its display area at (4, 28) .. (296, 196) (tabs 22 high starting 2 down, the
// area 4 below them and 4 in from the other sides), tabs "One", "Second", "Three" at x 2 .. 38,
// 38 .. 98 and 98 .. 150.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/comctl/VclFormFixture.h"

using namespace testing_support;

namespace {

// Exercises the class library's page control, tab control, status bar and up-down control on the
// form, comparing the wrappers' state with what the native windows report. Tests set up a control,
// show it, then act by mouse, by keys or through properties. Handlers append to local vectors,
// which proves the order of events and that a refusal stops what would follow. A page index counts
// pages and a native tab index counts visible tabs, so the two part as soon as a page hides its
// tab. Expected rectangles rest on the fixed test font.
class VclTabsAndBars : public VclFormTest {
protected:
    // The form owns the page, while SetPageControl makes it one of the control's pages. New pages
    // go to the end, so the order of calls gives the page indices.
    TTabSheet* sheet(TPageControl* pages, const String& caption) {
        auto* page = new TTabSheet(form);
        page->SetCaption(caption);
        page->SetPageControl(pages);
        return page;
    }
    TPageControl* pageControl() {
        auto* pages = new TPageControl(form);
        pages->SetParent(form);
        pages->SetBounds(0, 0, 300, 200);
        for (const char* caption : {"One", "Second", "Three"}) sheet(pages, caption);
        return pages;
    }
    // Reads the text from the native control. The index is that of a tab, so with a page hidden it
    // is lower than the page index for the pages after it.
    static String tabText(TCustomTabControl* control, int index) {
        char text[32] = {};
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(control->Handle(), TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return text;
    }
};

TEST_F(VclTabsAndBars, PagesFillTheDisplayAreaAndFollowTheirTabs) {
    TPageControl* pages = pageControl();
    show();
    ASSERT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(0)) << "the first page until another is chosen";
    EXPECT_EQ(pages->DisplayRect(), TRect(4, 28, 296, 196));
    EXPECT_EQ(pages->Pages(0)->BoundsRect(), TRect(4, 28, 296, 196));
    EXPECT_TRUE(pages->Pages(0)->Visible());
    EXPECT_FALSE(pages->Pages(1)->Visible());
    // A tab is 12 pixels wider than its text: "One" is 24 + 12 and spans 2 .. 38, "Second" is 48 +
    // 12 and spans 38 .. 98.
    EXPECT_EQ(pages->TabRect(1), TRect(38, 2, 98, 24));

    std::vector<std::string> events;
    pages->OnChanging = [&](TObject*, bool& allow) { events.push_back("changing"); allow = true; };
    pages->OnChange = [&](TObject*) { events.push_back("change"); };
    input.click(at(pages, 60, 10));
    pumpMessages();
    EXPECT_EQ(pages->ActivePage(), pages->Pages(1));
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_TRUE(pages->Pages(1)->Visible());
    EXPECT_FALSE(pages->Pages(0)->Visible());
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));

    events.clear();
    // Replaces the first handler while OnChange stays attached, so the lone "refused" below also
    // proves that no change event followed.
    pages->OnChanging = [&](TObject*, bool& allow) { events.push_back("refused"); allow = false; };
    input.click(at(pages, 120, 10));
    pumpMessages();
    EXPECT_EQ(pages->ActivePage(), pages->Pages(1));
    EXPECT_EQ(events, (std::vector<std::string>{"refused"}));
}

// A page control that records when the host makes the selected tab's page the active one.
class RecordingPageControl : public TPageControl {
public:
    using TPageControl::TPageControl;
    // Belongs to the test. It must be set before a tab is chosen, because UpdateActivePage writes
    // through it.
    std::vector<std::string>* events = nullptr;

protected:
    void UpdateActivePage() override {
        // The base class goes first so that ActivePage() already names the new page when its
        // caption is recorded.
        TPageControl::UpdateActivePage();
        events->push_back("update to " + ActivePage()->Caption());
    }
};

TEST_F(VclTabsAndBars, SelectingATabUpdatesTheActivePageBeforeTheChangeEvent) {
    auto* pages = new RecordingPageControl(form);
    std::vector<std::string> events;
    pages->events = &events;
    pages->SetParent(form);
    pages->SetBounds(0, 0, 300, 200);
    for (const char* caption : {"One", "Second", "Three"}) sheet(pages, caption);
    pages->OnChange = [&](TObject*) { events.push_back("change"); };
    show();
    input.click(at(pages, 60, 10));
    pumpMessages();
    // The list starts with the click's entry: adding the pages and showing the form must not call
    // the hook.
    EXPECT_EQ(events, (std::vector<std::string>{"update to Second", "change"}));
}

TEST_F(VclTabsAndBars, CtrlTabTurnsThePagesWhileTheFocusIsInThePageControl) {
    TPageControl* pages = pageControl();
    auto* edit = new TEdit(form);
    // The edit on the first page brings the focus inside the page control; the other edit, at x
    // 310, is beside it on the form.
    edit->SetParent(pages->Pages(0));
    edit->SetBounds(10, 10, 100, 24);
    auto* outside = new TEdit(form);
    outside->SetParent(form);
    outside->SetBounds(310, 10, 80, 24);
    pages->Pages(1)->SetTabVisible(false);
    show();
    edit->SetFocus();
    pumpMessages();
    struct Step {
        bool shift;
        // The page index expected after the turn.
        int page;
    };
    // Keys go through the application's loop, where the focused control hears them first.
    InputInjector keys(false);
    auto press = [&](int key, bool down) {
        if (down) keys.keyDown(key);
        else keys.keyUp(key);
        // Messages are processed after each key movement, so a modifier has taken effect before
        // the next key arrives.
        Application->ProcessMessages();
    };
    // The modifiers go down before Tab and come up after it, so Tab is pressed and released while
    // they are held.
    auto ctrlTab = [&](bool shift) {
        press(VK_CONTROL, true);
        if (shift) press(VK_SHIFT, true);
        press(VK_TAB, true);
        press(VK_TAB, false);
        if (shift) press(VK_SHIFT, false);
        press(VK_CONTROL, false);
    };
    // The hidden second page is passed over; at the last page the turn wraps to the first.
    for (const Step& step : {Step{false, 2}, Step{false, 0}, Step{true, 2}}) {
        // The steps build on one another: 0 to 2, 2 round to 0, then backwards from 0 round to 2.
        // Turning away from the first page hides the edit that had the focus, so the later steps
        // also need the focus to have stayed within the page control.
        ctrlTab(step.shift);
        EXPECT_EQ(pages->ActivePageIndex(), step.page) << "shift " << step.shift;
    }
    // With the focus outside the page control Ctrl+Tab does not turn its pages.
    outside->SetFocus();
    ctrlTab(false);
    EXPECT_EQ(pages->ActivePageIndex(), 2);
}

TEST_F(VclTabsAndBars, PagesWithoutTabsAndRenamedPages) {
    TPageControl* pages = pageControl();
    show();
    pages->Pages(1)->SetTabVisible(false);
    EXPECT_EQ(SendMessage(pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
    // Tab 1 now belongs to page 2, because hiding a tab closes the gap in the native control. The
    // page keeps its page index, and the hidden page reports tab index -1.
    EXPECT_EQ(tabText(pages, 1), "Three");
    EXPECT_EQ(pages->Pages(2)->TabIndex(), 1);
    EXPECT_EQ(pages->Pages(1)->TabIndex(), -1);
    EXPECT_EQ(pages->Pages(2)->PageIndex(), 2);

    pages->Pages(2)->SetCaption("Last");
    EXPECT_EQ(tabText(pages, 1), "Last");
    // Moves the page and its tab together; the pages that were before it shift up by one.
    pages->Pages(2)->SetPageIndex(0);
    EXPECT_EQ(tabText(pages, 0), "Last");
    EXPECT_EQ(pages->Pages(0)->Caption(), "Last");

    // Walking the pages skips the one without a tab, and wraps round.
    // The pages are now "Last", "One", "Second" (without a tab).
    pages->SetActivePageIndex(1);
    // From "One" at index 1 the next page is "Second", which has no tab, so the walk goes on past
    // the end to index 0.
    pages->SelectNextPage(true);
    EXPECT_EQ(pages->ActivePage()->Caption(), "Last") << "past the page without a tab, round to the first";
    pages->SelectNextPage(true);
    EXPECT_EQ(pages->ActivePage()->Caption(), "One");

    // Freeing the active page shows the next one with a tab.
    pages->ActivePage()->Free();
    // "Last" and "Second" remain. "Second" has no tab and cannot take over, so the choice falls on
    // "Last".
    EXPECT_EQ(pages->PageCount(), 2);
    ASSERT_NE(pages->ActivePage(), nullptr);
    EXPECT_EQ(pages->ActivePage()->Caption(), "Last");
}

TEST_F(VclTabsAndBars, OwnerDrawnTabsAreDrawnByOnDrawTab) {
    TPageControl* pages = pageControl();
    pages->SetOwnerDraw(true);
    std::vector<std::pair<int, bool>> drawn;
    pages->OnDrawTab = [&](TCustomTabControl* control, int index, const TRect& rect, bool active) {
        drawn.emplace_back(index, active);
        control->Canvas()->Brush()->SetColor(active ? clRed : clLime);
        control->Canvas()->FillRect(rect);
    };
    show();
    // Guards back() below. The number of drawings is left open, and just the last one is checked.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), (std::pair<int, bool>{0, true})) << "the selected tab last";
    // Tab 1 (38 .. 98 by 2 .. 24) is filled by the handler, inside its outline.
    EXPECT_EQ(screenPixel(at(pages, 60, 12)), RGB(0, 255, 0));
    // x 20 is in tab 0 (2 .. 38), the active one, which the handler fills red.
    EXPECT_EQ(screenPixel(at(pages, 20, 12)), RGB(255, 0, 0));
}

TEST_F(VclTabsAndBars, TabControlAlignsItsChildrenInTheDisplayArea) {
    auto* tabs = new TTabControl(form);
    tabs->SetParent(form);
    tabs->SetBounds(0, 0, 300, 200);
    tabs->Tabs()->Add("One");
    tabs->Tabs()->Add("Second");
    auto* inside = new TPanel(form);
    inside->SetParent(tabs);
    inside->SetAlign(alClient);
    show();
    EXPECT_EQ(tabs->TabIndex(), 0);
    // alClient fills the display area and not the whole client area, so the child does not cover
    // the tabs.
    EXPECT_EQ(inside->BoundsRect(), TRect(4, 28, 296, 196));
    tabs->SetTabIndex(1);
    EXPECT_EQ(SendMessage(tabs->Handle(), TCM_GETCURSEL, 0, 0), 1);
    tabs->SetTabPosition(tpBottom);
    // With the tabs below, the area starts 4 from the top and ends above the tab row. The child
    // follows without being aligned again by the test.
    EXPECT_EQ(inside->BoundsRect(), TRect(4, 4, 296, 174));
    EXPECT_EQ(tabs->TabIndex(), 1) << "kept through the new window";
}

TEST_F(VclTabsAndBars, StatusBarPanels) {
    auto* bar = new TStatusBar(form);
    bar->SetParent(form);
    // Panels are given by width, but the native bar takes right edges: 100, then 100 + 150 = 250.
    // The last part runs to the end whatever its width of 50 says.
    for (int width : {100, 150, 50}) bar->Panels()->Add()->SetWidth(width);
    bar->Panels()->Items(0)->SetText("left");
    bar->Panels()->Items(1)->SetText("middle");
    bar->Panels()->Items(1)->SetAlignment(taCenter);
    bar->Panels()->Items(2)->SetStyle(psOwnerDraw);
    std::vector<std::pair<int, TRect>> drawn;
    bar->OnDrawPanel = [&](TCustomStatusBar*, TStatusPanel* panel, const TRect& rect) { drawn.emplace_back(panel->Index(), rect); };
    show();
    // No bounds were set: the bar places itself along the bottom, 300 - 19 = 281.
    EXPECT_EQ(bar->BoundsRect(), TRect(0, 281, 400, 300)) << "19 high along the bottom";
    int rights[4] = {};
    EXPECT_EQ(SendMessage(bar->Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(rights)), 3);
    EXPECT_EQ(std::vector<int>(rights, rights + 3), (std::vector<int>{100, 250, -1})) << "the last to the end";
    char text[32] = {};
    // SB_GETTEXT is given no buffer size, so the array must be large enough for the part's text,
    // with its leading tab and terminator.
    SendMessage(bar->Handle(), SB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "\tmiddle") << "centred after a tab";
    // The two text panels raise no drawing event, and showing the form draws the third once.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, 2);
    EXPECT_EQ(drawn[0].second, TRect(253, 3, 399, 18)) << "inside the border of the part 252 .. 400 by 2 .. 19";

    bar->SetSimpleText("simple");
    bar->SetSimplePanel(true);
    EXPECT_TRUE(SendMessage(bar->Handle(), SB_ISSIMPLE, 0, 0));
    // In simple mode the single text is read under the special id SB_SIMPLEID and not a panel's
    // index.
    SendMessage(bar->Handle(), SB_GETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "simple");
}

TEST_F(VclTabsAndBars, UpDownStepsItsPartner) {
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 80, 24);
    auto* upDown = new TUpDown(form);
    upDown->SetParent(form);
    upDown->SetMin(0);
    upDown->SetMax(20);
    upDown->SetIncrement(5);
    upDown->SetPosition(10);
    upDown->SetAssociate(edit);
    std::vector<TUDBtnType> clicks;
    upDown->OnClick = [&](TObject*, TUDBtnType button) { clicks.push_back(button); };
    std::vector<std::pair<int, TUpDownDirection>> asked;
    bool allow = true;
    upDown->OnChangingEx = [&](TObject*, bool& allowChange, int newValue, TUpDownDirection direction) {
        // newValue is the position the step would reach, 10 + 5 = 15 for the first click. It is
        // recorded before the answer is given.
        asked.emplace_back(newValue, direction);
        allowChange = allow;
    };
    show();
    EXPECT_EQ(edit->Text(), "10");
    // Right-aligned, the up-down takes the right end of the edit's old width.
    EXPECT_EQ(upDown->Left() + upDown->Width(), 90);
    // The pair shares the edit's old span of 10 .. 90: the edit gives up as much width as the
    // up-down takes.
    EXPECT_EQ(edit->Left() + edit->Width(), upDown->Left());

    // Worked out from the actual size after showing, since joining the edit sets the up-down's
    // place and height. 3 pixels from the top hits the up arrow, 3 from the bottom the down arrow.
    const int middleX = upDown->Width() / 2;
    input.click(at(upDown, middleX, 3));
    pumpMessages();
    EXPECT_EQ(upDown->Position(), 15);
    EXPECT_EQ(edit->Text(), "15");
    input.click(at(upDown, middleX, upDown->Height() - 3));
    pumpMessages();
    EXPECT_EQ(upDown->Position(), 10);
    EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btPrev}));
    EXPECT_EQ(asked, (std::vector<std::pair<int, TUpDownDirection>>{{15, updUp}, {10, updDown}}));

    allow = false;
    input.click(at(upDown, middleX, 3));
    pumpMessages();
    EXPECT_EQ(upDown->Position(), 10) << "refused";
    // A refused step raises no click event, so the count stays at the two earlier ones.
    EXPECT_EQ(clicks.size(), 2u);

    // The handler still refuses, yet the position goes to 20: setting it from code is limited by
    // the range and not by the handler's answer.
    upDown->SetPosition(99);
    EXPECT_EQ(upDown->Position(), 20) << "kept within Max";
    EXPECT_EQ(edit->Text(), "20");
}

} // namespace
