// The page control: tabs from pages, the active page shown and the others hidden, the change
// query and events, page order, loading, colours and Ctrl+Tab.

#include "components/WcTabs.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"

using namespace testing_support;

namespace {

// Builds a form whose page control has four pages with an edit on each, and lets the tests switch,
// hide, move, close, drag and dock those pages. Tests that depend on focus, mouse input or pixels
// call show() first, so that windows exist and are painted. expectShown() is the common check that
// a single page is visible and is the active one. Events are observed through handlers that record
// into locals of the test.
class TPagesForm : public TForm {
public:
    explicit TPagesForm(TComponent* owner) : TForm(owner) {
        // Lives until the constructor ends, so the pages and the active page are set while the
        // form counts as loading.
        TFormLoadScope loading(this);
        SetBounds(50, 50, 500, 300);
        pages = new TWcPageControl(this);
        pages->SetParent(this);
        pages->SetBounds(10, 10, 400, 200);
        pages->SetTabStyle(tsRoundCorners);
        pages->Font()->SetName("QuaymorTestFixed");
        pages->Font()->SetHeight(-16);
        for (const char* caption : {"One", "Two", "Three", "Four"}) {
            auto* sheet = new TWcTabSheet(this);
            // Pages join in creation order, so at the start an index into sheets is also the page
            // index and the tab index.
            sheet->SetPageControl(pages);
            sheet->SetCaption(caption);
            auto* edit = new TEdit(this);
            // The edit sits on the sheet, not on the form, which gives the page a control that can
            // take the focus.
            edit->SetParent(sheet);
            edit->SetBounds(5, 5, 80, 20);
            sheets.push_back(sheet);
            edits.push_back(edit);
        }
        pages->SetActivePage(sheets[0]);
    }
    TWcPageControl* pages;
    // Keeps creation order even when pages move: after sheets[3] goes to the front, Pages(0) is
    // sheets[3] and this vector is unchanged.
    std::vector<TWcTabSheet*> sheets;
    std::vector<TEdit*> edits;
};

class WcTabsPagesTest : public DesktopFixture {
protected:
    void TearDown() override {
        // The form goes before the base class tears down the desktop that its windows live on.
        form->Free();
        DesktopFixture::TearDown();
    }
    // The first pump handles what showing the form has queued; the repaint and second pump bring
    // the tabs up to date before a test aims at them or reads pixels.
    void show() {
        form->Show();
        pumpMessages();
        pages->Repaint();
        pumpMessages();
    }
    // Takes a page index, not a tab index; the two differ once a tab is hidden. A failure prints
    // the page it happened on.
    void expectShown(int index) {
        for (int i = 0; i < pages->PageCount(); ++i) EXPECT_EQ(pages->Pages(i)->Visible(), i == index) << i;
        EXPECT_EQ(pages->ActivePage(), pages->Pages(index));
    }
    // Must stay ahead of the two members below: members are initialised in declaration order, and
    // both of those read form.
    TPagesForm* form = NewObject<TPagesForm>(Application);
    TWcPageControl* pages = form->pages;
    std::vector<TWcTabSheet*>& sheets = form->sheets;
};

TEST_F(WcTabsPagesTest, LoadingShowsTheStreamedPageWithoutEvents) {
    EXPECT_EQ(pages->TabIndex(), 0);
    expectShown(0);
    EXPECT_EQ(pages->Tabs()->Count(), 4);
    EXPECT_EQ(pages->Tabs()->Items(2)->Caption, "Three");
}

TEST_F(WcTabsPagesTest, SelectingATabShowsItsPageAfterTheQuery) {
    show();
    std::vector<String> events;
    // The unnamed bool is left as it came, so the change goes ahead. Recording the page's
    // visibility shows at which moment the handler ran.
    pages->OnChanging = [&](TObject*, int index, bool&) {
        events.push_back("changing " + std::to_string(index) + " " + (sheets[2]->Visible() ? "shown" : "hidden"));
    };
    pages->OnChange = [&](TObject*) {
        events.push_back("change " + std::to_string(pages->TabIndex()) + " " +
                         (sheets[2]->Visible() ? "shown" : "hidden"));
    };
    pages->OnPageChange = [&](TObject*) { events.push_back("page"); };
    pages->SetTabIndex(2);
    expectShown(2);
    // The query comes while the new page is still hidden, OnChange once it is shown, and
    // OnPageChange last.
    EXPECT_EQ(events, (std::vector<String>{"changing 2 hidden", "change 2 shown", "page"}));
    EXPECT_EQ(sheets[2]->BoundsRect(), pages->GetDisplayRect());

    // SetActivePage asks the same query as SetTabIndex, and a refusal leaves both the tab and the
    // page as they were.
    pages->OnChanging = [](TObject*, int, bool& allow) { allow = false; };
    pages->SetActivePage(sheets[3]);
    EXPECT_EQ(pages->TabIndex(), 2);
    expectShown(2);
}

TEST_F(WcTabsPagesTest, HiddenTabsLeaveGapsInTheTabIndices) {
    // The page keeps its place but loses its tab: pages 0, 2 and 3 now have tabs 0, 1 and 2, and
    // page 1 reports -1.
    sheets[1]->SetTabVisible(false);
    EXPECT_EQ(pages->Tabs()->Count(), 3);
    EXPECT_EQ(sheets[2]->TabIndex(), 1);
    EXPECT_EQ(sheets[2]->PageIndex(), 2);
    EXPECT_EQ(sheets[1]->TabIndex(), -1);
    EXPECT_EQ(pages->PageForTab(1), sheets[2]);

    // Hiding the active page's tab clears the selection but keeps the page shown.
    sheets[0]->SetTabVisible(false);
    EXPECT_EQ(pages->TabIndex(), -1);
    expectShown(0);
}

TEST_F(WcTabsPagesTest, FocusGoesIntoAPageWhoseTabIsHidden) {
    show();
    sheets[0]->SetTabVisible(false);
    // No tab is selected any more, yet the page is still shown, so the focus passes on to its
    // edit.
    pages->SetFocus();
    EXPECT_TRUE(form->edits[0]->Focused());
}

TEST_F(WcTabsPagesTest, ActivePageIndexBeyondThePagesClearsTheSelectionOnly) {
    pages->SetActivePageIndex(1);
    expectShown(1);
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    // With four pages, 10 is out of range but does not throw, unlike SetPageIndex below.
    pages->SetActivePageIndex(10);
    EXPECT_EQ(pages->TabIndex(), -1);
    expectShown(1);
}

TEST_F(WcTabsPagesTest, PagesRefuseVisibleAndBadIndices) {
    try {
        sheets[1]->SetVisible(true);
        // Reached only when nothing was thrown; FAIL() then ends the test. The try block is used
        // because the message is checked too.
        FAIL();
    } catch (const EWcTabControlError& e) {
        EXPECT_EQ(e.Message(), "You cannot change the Visible property of a page");
    }
    try {
        // The four pages have indices 0 .. 3, so 4 is the first value refused.
        sheets[1]->SetPageIndex(4);
        FAIL();
    } catch (const EWcTabControlError& e) {
        EXPECT_EQ(e.Message(), "4 is an invalid PageIndex value. PageIndex must be between 0 and 3");
    }
    std::vector<std::pair<int, int>> moves;
    pages->OnTabOrderChange = [&](TObject*, int from, int to) { moves.emplace_back(from, to); };
    // The order becomes Four, One, Two, Three, which pushes the active page from index 0 to 1. The
    // move is reported once, as from 3 to 0.
    sheets[3]->SetPageIndex(0);
    EXPECT_EQ(pages->Pages(0), sheets[3]);
    EXPECT_EQ(pages->Tabs()->Items(0)->Caption, "Four");
    EXPECT_EQ(pages->TabIndex(), 1);  // the active page kept, now second
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 0}}));
}

TEST_F(WcTabsPagesTest, PagesFollowTheControlColourUntilTheyHaveTheirOwn) {
    pages->SetColor(clAqua);
    for (TWcTabSheet* sheet : sheets) EXPECT_EQ(sheet->Color(), clAqua);
    EXPECT_FALSE(pages->UseColoredTabs());
    // A colour equal to the control's does not count as the page's own, so coloured tabs stay off.
    sheets[2]->SetColor(clAqua);  // the same colour changes nothing
    EXPECT_FALSE(pages->UseColoredTabs());
}

TEST_F(WcTabsPagesTest, APageOfItsOwnColourColoursTheTabsAndTheCard) {
    sheets[0]->SetColor(clYellow);
    EXPECT_TRUE(pages->UseColoredTabs());
    show();
    HDC dc = GetDC(pages->Handle());
    // (200, 150) lies below the tabs and clear of the edit, which takes only 80 by 20 pixels in
    // the page's corner.
    const COLORREF card = GetPixel(dc, 200, 150);
    ReleaseDC(pages->Handle(), dc);
    // The sheet covers the card and paints itself in its colour, as the card under it.
    EXPECT_EQ(static_cast<TColor>(card & 0xFFFFFF), clYellow);
}

TEST_F(WcTabsPagesTest, CtrlTabCyclesThePages) {
    show();
    // The key presses go to the focused control, so the focus has to be inside the page control
    // first.
    form->edits[0]->SetFocus();
    // Keys go through the application's loop, where the focused control hears them first.
    InputInjector input(false);
    // The member pointer lets one helper serve keyDown, key and keyUp. Messages are processed
    // after each action, so a key is handled before the state of Ctrl or Shift changes again.
    auto press = [&](void (InputInjector::*action)(int), int key) {
        (input.*action)(key);
        Application->ProcessMessages();
    };
    // Ctrl stays down through all the page changes below, until its keyUp.
    press(&InputInjector::keyDown, VK_CONTROL);
    press(&InputInjector::key, VK_TAB);
    expectShown(1);
    EXPECT_TRUE(form->edits[1]->Focused());
    // Three more steps go from page 1 to 2, 3 and round to 0.
    press(&InputInjector::key, VK_TAB);
    press(&InputInjector::key, VK_TAB);
    press(&InputInjector::key, VK_TAB);
    expectShown(0);
    // Shift reverses the direction, so page 0 wraps back to page 3.
    press(&InputInjector::keyDown, VK_SHIFT);
    press(&InputInjector::key, VK_TAB);
    press(&InputInjector::keyUp, VK_SHIFT);
    press(&InputInjector::keyUp, VK_CONTROL);
    expectShown(3);
    // Without Ctrl, Tab only moves the focus.
    press(&InputInjector::key, VK_TAB);
    expectShown(3);
}

TEST_F(WcTabsPagesTest, ClickingATabTurnsThePage) {
    show();
    InputInjector input;
    const TRect third = pages->GetTabRect(2);
    // GetTabRect gives client coordinates and the injector wants screen ones; the middle of the
    // tab keeps clear of its edges.
    input.click(pages->ClientToScreen(TPoint{(third.Left + third.Right) / 2, (third.Top + third.Bottom) / 2}));
    expectShown(2);
}

TEST_F(WcTabsPagesTest, ClosingNeedsAnAllowingHandler) {
    pages->SetTabIndex(2);
    // Without an OnClose handler nothing allows the close, so all four pages stay.
    pages->RequestCloseActiveTab();
    EXPECT_EQ(pages->PageCount(), 4);
    pages->OnClose = [](TObject*, bool& allow) { allow = true; };
    pages->RequestCloseActiveTab();
    ASSERT_EQ(pages->PageCount(), 3);
    // Closing page 2 activates the page before it.
    EXPECT_EQ(pages->TabIndex(), 1);
    expectShown(1);
}

TEST_F(WcTabsPagesTest, PagesTellWhenTheyAreShownAndHidden) {
    show();
    std::vector<String> events;
    sheets[0]->OnHide = [&](TObject*) { events.push_back("hide One"); };
    sheets[1]->OnShow = [&](TObject*) { events.push_back("show Two"); };
    pages->SetTabIndex(1);
    // The new page hears OnShow before the old one hears OnHide, so these handlers must not count
    // on the reverse order.
    EXPECT_EQ(events, (std::vector<String>{"show Two", "hide One"}));
}

TEST_F(WcTabsPagesTest, SavingResourcesDropsTheWindowsOfHiddenPages) {
    show();
    pages->SetTabIndex(1);
    // Forces a window for a page that was never shown, so there is one to drop when the option is
    // switched on.
    sheets[2]->HandleNeeded();
    pages->SetSaveResources(true);
    EXPECT_FALSE(sheets[2]->HandleAllocated());
    EXPECT_TRUE(sheets[1]->HandleAllocated());
    // The page being left loses its window at once, before any message is pumped.
    pages->SetTabIndex(2);
    EXPECT_FALSE(sheets[1]->HandleAllocated());
    pumpMessages();
    EXPECT_TRUE(sheets[2]->Visible());
    EXPECT_TRUE(sheets[2]->HandleAllocated());
}

TEST_F(WcTabsPagesTest, ShowingAllAndHidingAllTabs) {
    pages->SetTabIndex(1);
    for (TWcTabSheet* sheet : sheets) sheet->SetTabVisible(false);
    EXPECT_EQ(pages->Tabs()->Count(), 0);
    EXPECT_EQ(pages->TabIndex(), -1);
    // The active page was kept while it had no tab, so the selection comes back without another
    // SetTabIndex.
    for (TWcTabSheet* sheet : sheets) sheet->SetTabVisible(true);
    EXPECT_EQ(pages->Tabs()->Count(), 4);
    EXPECT_EQ(pages->TabIndex(), 1);  // the active page's tab again
}

TEST_F(WcTabsPagesTest, TheSelectedTabCarriesACloseButton) {
    pages->SetShowCloseButtonOnActiveTab(true);
    pages->SetTabIndex(1);
    show();
    TWcActiveTabCloseButton* button = pages->ActiveTabCloseButton();
    // ASSERT, because the pointer is used right below.
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->Visible());
    // Inside the selected tab, at its far end: 15 x 13 for a 16-pixel caption.
    const TRect tab = pages->GetTabRect(1);
    EXPECT_EQ(button->Width(), 15);
    EXPECT_EQ(button->Height(), 13);
    // Round corners: the contents end 4 pixels inside the tab (focus cues are hidden).
    EXPECT_EQ(button->Left() + button->Width(), tab.Right - 4);
    EXPECT_GE(button->Top(), tab.Top);
    EXPECT_LE(button->Top() + button->Height(), tab.Bottom);

    InputInjector input;
    pages->OnClose = [](TObject*, bool& allow) { allow = true; };
    // Adding 7 and 6 hits the middle of the 15 by 13 button. Its position is relative to the page
    // control, which therefore does the conversion.
    input.click(pages->ClientToScreen(TPoint{button->Left() + 7, button->Top() + 6}));
    ASSERT_EQ(pages->PageCount(), 3);
    // Page 1 was closed, so the page before it takes over.
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

} // namespace

namespace {

// Tabs of 32, 32, 48 and 40 pixels from x 2, two apart: "One" 2..34, "Two" 36..68, "Three"
// 70..118, "Four" 120..160, rows 3..25.
TEST_F(WcTabsPagesTest, DraggingTheActiveTabOntoAnotherMovesItsPageThere) {
    pages->SetAllowTabDragging(true);
    std::vector<std::pair<int, int>> moves;
    pages->OnTabOrderChange = [&](TObject*, int from, int to) { moves.emplace_back(from, to); };
    show();
    InputInjector input;
    auto at = [&](int x, int y) { return pages->ClientToScreen(TPoint{x, y}); };
    input.moveTo(at(15, 15));
    input.press(at(15, 15));
    input.moveTo(at(20, 15));  // the drag is asked for; it starts 5 pixels further
    EXPECT_TRUE(pages->Dragging());
    input.moveTo(at(90, 15));
    // The move to 90 passes the threshold and this one hovers over "Three" with the drag running.
    input.moveTo(at(92, 15));
    // Beyond the last tab the bar is empty: no drop there, and the scrolling timer runs.
    input.moveTo(at(300, 15));
    // The timer is checked for null before its state is read.
    ASSERT_NE(pages->DragTimer(), nullptr);
    EXPECT_TRUE(pages->DragTimer()->Enabled());
    EXPECT_EQ(pages->DragTimer()->Interval(), 400u);
    // Back over "Three" before the button goes up, because a release over the empty bar would drop
    // nothing.
    input.moveTo(at(92, 15));
    input.release(at(92, 15));
    EXPECT_FALSE(pages->Dragging());
    EXPECT_FALSE(pages->DragTimer()->Enabled());
    ASSERT_EQ(moves.size(), 1u);
    // One move is reported for the whole drag, however many tabs it crossed: the order is now Two,
    // Three, One, Four.
    EXPECT_EQ(moves[0], std::make_pair(0, 2));
    EXPECT_EQ(pages->Pages(2), sheets[0]);
    EXPECT_EQ(pages->Tabs()->Items(2)->Caption, "One");
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
    EXPECT_EQ(pages->TabIndex(), 2);
}

TEST_F(WcTabsPagesTest, ADropOnTheSelectedTabOrARefusedDragMovesNothing) {
    pages->SetAllowTabDragging(true);
    int moves = 0;
    pages->OnTabOrderChange = [&](TObject*, int, int) { ++moves; };
    show();
    InputInjector input;
    auto at = [&](int x, int y) { return pages->ClientToScreen(TPoint{x, y}); };
    input.moveTo(at(15, 15));
    input.press(at(15, 15));
    input.moveTo(at(20, 15));
    input.moveTo(at(50, 15));
    // After crossing "Two" the pointer returns to "One", the tab being dragged, so the release
    // changes no order.
    input.moveTo(at(12, 15));
    input.release(at(12, 15));
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(pages->Pages(0), sheets[0]);

    pages->OnTabDragging = [](TObject*, int, bool& allow) { allow = false; };
    input.press(at(15, 15));
    input.moveTo(at(20, 15));
    EXPECT_FALSE(pages->Dragging());
    // 50 lies on "Two", where an allowed drag would have moved the page; the counter still at 0
    // shows that the refusal held.
    input.moveTo(at(50, 15));
    input.release(at(50, 15));
    EXPECT_EQ(moves, 0);
}

} // namespace

namespace {

TEST_F(WcTabsPagesTest, DockedControlsBecomePagesAndFloatAgainOnADoubleClick) {
    pages->SetDockSite(true);
    show();
    auto* panel = new TPanel(form);
    panel->SetCaption("Log");
    panel->ManualDock(pages);
    // ASSERT, since Pages(4) is read next.
    ASSERT_EQ(pages->PageCount(), 5);
    TWcTabSheet* page = pages->Pages(4);
    EXPECT_EQ(panel->HostDockSite(), pages);
    EXPECT_EQ(panel->Parent(), page);
    // Docking makes the panel fill its page; floating it at the end sets the alignment back to
    // alNone.
    EXPECT_EQ(panel->Align(), alClient);
    EXPECT_EQ(pages->ActivePage(), page);
    EXPECT_EQ(page->Caption(), "");  // only a form lends its caption when it docks
    // The page follows the control's caption (its first line) and visibility.
    panel->SetCaption("Log\r\nof sentences");
    EXPECT_EQ(page->Caption(), "Log");
    panel->SetVisible(false);
    EXPECT_FALSE(page->TabVisible());
    panel->SetVisible(true);
    EXPECT_TRUE(page->TabVisible());
    // Docked once, it does not dock again.
    panel->ManualDock(pages);
    EXPECT_EQ(pages->PageCount(), 5);

    // A form lends its caption.
    auto* tool = NewObject<TForm>(form);
    tool->SetCaption("Tools");
    tool->ManualDock(pages);
    ASSERT_EQ(pages->PageCount(), 6);
    EXPECT_EQ(pages->Pages(5)->Caption(), "Tools");
    // Docking to nullptr undocks the form, and the page made for it disappears.
    tool->ManualDock(nullptr);
    EXPECT_EQ(pages->PageCount(), 5);
    EXPECT_EQ(tool->Parent(), nullptr);
    tool->Free();

    // "Log" (26 + 6 wide) follows "Four" at 162 .. 194: a double click there floats the panel,
    // and its page goes.
    pages->SetActivePage(page);
    pages->Repaint();
    pumpMessages();
    // Sent straight to the control, so the point is in client coordinates: 178 is the middle of
    // 162 .. 194.
    pages->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(178, 15));
    EXPECT_EQ(panel->Parent(), nullptr);
    EXPECT_EQ(panel->HostDockSite(), nullptr);
    EXPECT_EQ(pages->PageCount(), 4);
    EXPECT_EQ(panel->Align(), alNone);
    panel->Free();
}

} // namespace

namespace {

TEST_F(WcTabsPagesTest, DraggingTheTabOfADockedControlAwayFloatsIt) {
    pages->SetDockSite(true);
    show();
    auto* panel = new TPanel(form);
    // Makes a drag of the panel a docking drag instead of plain drag and drop.
    panel->SetDragKind(dkDock);
    panel->ManualDock(pages);
    ASSERT_EQ(pages->PageCount(), 5);
    pages->Repaint();
    pumpMessages();
    // Its tab follows "Four" at 162 .. 194; the drag ends over the form, below the page control.
    InputInjector input;
    const POINT tab = pages->ClientToScreen(TPoint{178, 15});
    input.moveTo(tab);
    input.press(tab);
    // The press alone starts the drag, and it is the panel that reports it, not the page control.
    EXPECT_TRUE(panel->Dragging());
    // The page control spans 10 .. 410 by 10 .. 210 on the form, so (450, 250) is outside it. The
    // form is not made a dock site here, so the panel ends up floating.
    const POINT away = form->ClientToScreen(TPoint{450, 250});
    input.moveTo(away);
    input.release(away);
    EXPECT_FALSE(panel->Dragging());
    EXPECT_EQ(panel->HostDockSite(), nullptr);
    EXPECT_EQ(panel->Parent(), nullptr);
    EXPECT_EQ(pages->PageCount(), 4);
    panel->Free();
}

} // namespace
