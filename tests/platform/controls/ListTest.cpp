// The "listbox" and "combobox" classes: items, selection by mouse and keys, scrolling, owner
// drawing, and the combo box's drop-down list as a window of its own.
//
// With the fixed test font (16 pixels high) a list item is 16 pixels high and a combo box's
// field 16 + 2 = 18, so a closed drop-down combo box is 18 + 2 * 3 = 24 pixels high.

#include <gtest/gtest.h>

#include "platform/controls/ComboBox.h"
#include "platform/controls/ListBox.h"
#include "platform/win/ModalLoop.h"
#include "tests/platform/controls/ControlsFixture.h"

using namespace testing_support;
using namespace controls;

namespace {

// Each test builds real list boxes and combo boxes on the parent window through make(), drives
// them with sent messages or simulated mouse and key input, and then checks three things: the
// control's own answers, the notification codes the log holds for it, and window rectangles or
// pixels on the screen. Coordinates given to the input helper are screen coordinates, so a control
// placed at y 20 has its first row from y 20 on. The log keeps growing during a test, so tests
// clear it just before the step whose notifications they compare.
class Lists : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "QuaymorTestFixed");
    }
    // WM_SETFONT does not hand the font over to a control, so the fixture still owns it. It is
    // deleted last, after the base class has finished with the test's windows.
    void TearDown() override {
        ControlsTest::TearDown();
        DeleteObject(font);
    }
    // Creates a control that is ready to be tested: font first, then the items, then a pump so
    // that pending paints are done before the caller looks at pixels or at recorded draw requests.
    // A second control in the same test needs an id of its own.
    HWND make(const char* className, DWORD style, RECT bounds, std::initializer_list<const char*> items, int id = 100) {
        HWND hwnd = child(className, "", style, bounds, id);
        // The font comes before the items because row heights follow from it: the rectangles
        // expected in the tests are multiples of its 16 pixels.
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // The two classes use different message numbers for adding a string. Comparing through
        // std::string compares the characters of the class name and not the pointers.
        const UINT add = std::string(className) == WC_COMBOBOX ? CB_ADDSTRING : LB_ADDSTRING;
        for (const char* item : items) SendMessage(hwnd, add, 0, reinterpret_cast<LPARAM>(item));
        pumpMessages();
        return hwnd;
    }
    // LB_GETTEXT is not told the size of the buffer, so test items must stay below 64 characters.
    // The buffer starts zeroed, so an index that yields no text gives an empty string.
    static std::string listText(HWND list, int index) {
        char buffer[64] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    // The returned handles are the way to the parts of a combo box: hwndList is its list, which
    // for the drop-down styles is not among its children, and hwndItem is the edit if it has one.
    static COMBOBOXINFO infoOf(HWND combo) {
        COMBOBOXINFO info;
        GetComboBoxInfo(combo, &info);
        return info;
    }
    HFONT font = nullptr;
};

TEST_F(Lists, SortedListBoxKeepsItsItemsInOrderAndFindsThem) {
    HWND list = make(WC_LISTBOX, LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS, Rect(20, 20, 120, 100), {"pear", "Apple", "fig"});
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(listText(list, 0), "Apple");
    EXPECT_EQ(listText(list, 1), "fig");
    EXPECT_EQ(listText(list, 2), "pear");
    // A start index of -1 searches from the first item. The search matches a prefix and ignores
    // case, so "PE" finds "pear" at 2.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("PE")), 2);
    // "fi" is only the beginning of "fig", which is not enough for the exact search.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("fi")), LB_ERR);
    // LB_INSERTSTRING puts the item where it is told, even in a sorted list: the order is now
    // Apple, kiwi, fig, pear.
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("kiwi")), 1);
    EXPECT_EQ(listText(list, 1), "kiwi");
    SendMessage(list, LB_SETITEMDATA, 1, 42);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 42);
    // The answer is the number of items left, 3 of 4. "kiwi" moves up from 1 to 0, and the next
    // check shows that its item data 42 moved with it.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 42);
    // Three items are left, so 9 is past the end and is refused.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
}

TEST_F(Lists, ClickAndArrowsSelectAndTellTheParent) {
    HWND list = make(WC_LISTBOX, LBS_NOTIFY | LBS_HASSTRINGS, Rect(20, 20, 120, 100), {"one", "two", "three"});
    // Item i covers y 16i .. 16i + 15 of the list: "two" at screen y 36 .. 51.
    input.click(Point(40, 40));
    // Screen y 40 is y 20 in the list, and 20 / 16 gives item 1.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), list);
    // The press takes the focus before it selects, so the parent hears of the focus first. The
    // whole vector is compared, so an extra notification would fail too.
    EXPECT_EQ(commandsFrom(list), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE}));
    input.key(VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    input.key(VK_HOME);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    log.clear();
    // The message is sent straight to the list, so its point is in client coordinates: y 36 / 16
    // is item 2. Home had left the selection on item 0, which is why a selection change is
    // reported before the double click.
    SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 36));
    EXPECT_EQ(commandsFrom(list), (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
    RECT item;
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    // Item rectangles are in client coordinates: item 2 starts at 2 * 16 = 32 and is as wide as
    // the list, 100 pixels.
    EXPECT_EQ(item, Rect(0, 32, 100, 48));
}

TEST_F(Lists, ExtendedSelectionWithControlAndShift) {
    HWND list = make(WC_LISTBOX, LBS_EXTENDEDSEL | LBS_HASSTRINGS, Rect(20, 20, 120, 100), {"a", "b", "c", "d"});
    // A plain click selects item 0 and makes it the anchor from which the Shift click extends.
    input.click(Point(40, 24));
    input.keyDown(VK_SHIFT);
    input.click(Point(40, 24 + 32));
    input.keyUp(VK_SHIFT);
    // The Shift click at y 56 is y 36 in the list, item 2, so the range is 0 to 2 and holds three
    // items.
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 3);
    input.keyDown(VK_CONTROL);
    // With Control held, a click toggles one item and keeps the others: item 1 is taken out of the
    // range, which leaves 0 and 2.
    input.click(Point(40, 24 + 16));
    input.keyUp(VK_CONTROL);
    int selected[4] = {};
    // The 4 is the room in the array; the answer is how many indices were written.
    EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
    EXPECT_EQ(selected[0], 0);
    EXPECT_EQ(selected[1], 2);
}

TEST_F(Lists, ScrollingMovesTheTopItemWithinTheLastPage) {
    // 48 pixels show three items.
    HWND list = make(WC_LISTBOX, LBS_HASSTRINGS | WS_VSCROLL, Rect(20, 20, 140, 68), {"0", "1", "2", "3", "4", "5", "6"});
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(list, SB_VERT, &info);
    // The bar's range is counted in items and not in pixels: seven items give a last position of
    // 6, and the 48 visible pixels give a page of 3.
    EXPECT_EQ(info.nMax, 6);
    EXPECT_EQ(info.nPage, 3u);
    SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
    // The last page starts at 7 - 3 = 4, so scrolling to the bottom stops there and leaves no
    // empty rows below item 6.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 4);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0) << "the selection is brought into view";
    SendMessage(list, LB_SETTOPINDEX, 2, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2);
    // Client y 20 is in the second visible row, and with top item 2 that is item 2 + 1 = 3. The
    // high word is 0 because the point lies inside the client area.
    EXPECT_EQ(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 20)), MAKELONG(3, 0));
}

TEST_F(Lists, OwnerDrawnVariableListAsksEachItemsHeight) {
    std::vector<UINT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    // The handler must be in place before the list is made, because a variable-height list asks
    // for each height while its items are added. It returns nullopt for the messages it does not
    // answer itself.
    parentClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            measured.push_back(item->itemID);
            // The heights differ so that a mix-up of items would show: 10, 15 and 20 pixels for
            // items 0, 1 and 2.
            item->itemHeight = 10 + 5 * item->itemID;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            // The structure is copied because the pointer in lParam is good only while the message
            // is being handled.
            drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return std::nullopt;
    });
    HWND list = make(WC_LISTBOX, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, Rect(20, 20, 120, 100), {"a", "b", "c"});
    // One question for each item, in the order of adding, and none repeated by the painting that
    // follows in make().
    EXPECT_EQ(measured, (std::vector<UINT>{0, 1, 2}));
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 2, 0), 20);
    RECT third;
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
    // With differing heights an item's top is the sum of those before it: 10 + 15 = 25.
    EXPECT_EQ(third.Top, 10 + 15);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().CtlType, ODT_LISTBOX);
    EXPECT_EQ(drawn.back().hwndItem, list);
    // The handler refers to this test's local vectors, so it is taken away before they go out of
    // scope.
    parentClass.setHandler(nullptr);
}

TEST_F(Lists, DropDownListIsATopLevelComboListBelowTheComboBox) {
    // The 200 pixels of height in the bounds include room for the list; they do not make the
    // closed control taller.
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS, Rect(20, 20, 170, 220), {"Alpha", "Beta", "Gamma"});
    RECT window;
    GetWindowRect(combo, &window);
    EXPECT_EQ(window, Rect(20, 20, 170, 44)) << "a closed drop-down combo box is its field and frame high";
    const HWND list = infoOf(combo).hwndList;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetClassNameString(list), "ComboLBox");
    // The list is a child of the desktop, so the combo box's parent cannot clip it when it drops.
    EXPECT_EQ(GetAncestor(list, GA_PARENT), GetDesktopWindow());
    EXPECT_FALSE(IsWindowVisible(list));
    // Both spies write to the one log, so messages to the combo box and to its list can be
    // examined together further down.
    MessageSpy comboSpy(combo, log);
    MessageSpy listSpy(list, log);
    log.clear();
    // The button is the 17 pixels inside the right edge's 2.
    input.press(Point(160, 30));
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    RECT dropped;
    GetWindowRect(list, &dropped);
    // Three items of 16 pixels and a 1-pixel border above and below.
    EXPECT_EQ(dropped, Rect(20, 44, 170, 44 + 3 * 16 + 2));
    // While the list is open it holds the mouse capture, which is how it learns of clicks outside
    // its own window.
    EXPECT_EQ(GetCapture(), list);
    // The button at y 30 is above the list, which starts at y 44, so this release chooses nothing.
    input.release(Point(160, 30));
    EXPECT_TRUE(IsWindowVisible(list)) << "releasing the press elsewhere leaves the list open";
    // "Gamma": the third item, y 45 + 32 .. 45 + 47 on the screen.
    input.click(Point(60, 45 + 32 + 8));
    EXPECT_FALSE(IsWindowVisible(list));
    // The click at y 85 is 85 - 45 = 40 pixels below the list's border, and 40 / 16 gives item 2.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(GetWindowTextString(combo), "Gamma");
    EXPECT_EQ(GetCapture(), nullptr);
    const std::vector<WORD> codes = commandsFrom(combo);
    ASSERT_FALSE(codes.empty());
    // The first press gives the combo box the focus before the list drops. The checks after it
    // count codes and compare the order of two of them, so other notifications may come in
    // between.
    EXPECT_EQ(codes.front(), CBN_SETFOCUS);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_DROPDOWN), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_CLOSEUP), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_SELCHANGE), 1);
    EXPECT_LT(std::find(codes.begin(), codes.end(), CBN_DROPDOWN), std::find(codes.begin(), codes.end(), CBN_CLOSEUP));
    // The list tracked the first press and asked the combo box for its colours.
    EXPECT_TRUE(sameMessages(log.messagesAmong({LBM_STARTTRACK, LBM_ENDTRACK}, list), {LBM_STARTTRACK, LBM_ENDTRACK}));
    bool askedCombo = false;
    // The colour request goes to the combo box as the list's owner, with the list's handle in
    // lParam.
    for (const MessageRecord& r : log.records())
        if (r.hwnd == combo && r.message == WM_CTLCOLORLISTBOX && reinterpret_cast<HWND>(r.lParam) == list) askedCombo = true;
    EXPECT_TRUE(askedCombo);
}

// A list set wider than its field drops at that width, moved left where it would leave the
// screen's work area, and no further than the work area's left edge.
TEST_F(Lists, AWideDroppedListStaysOnTheScreen) {
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS, Rect(250, 20, 390, 220), {"Alpha", "Beta"});
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const HWND list = infoOf(combo).hwndList;
    // The widths are relative to the work area so that the cases hold for different screen sizes.
    // With a work area from x 0 to 800, the second list is 700 wide: at the field's x 250 it would
    // end at 950, so it moves left to 100. The third is 850 wide: it starts at 0 and runs 50
    // pixels past the right edge.
    struct Case {
        int droppedWidth;
        RECT expected;
    };
    for (const Case& c : {Case{300, Rect(250, 44, 550, 44 + 2 * 16 + 2)},
                          Case{work.Width() - 100, Rect(100, 44, work.Right, 44 + 2 * 16 + 2)},
                          Case{work.Width() + 50, Rect(work.Left, 44, work.Left + work.Width() + 50, 44 + 2 * 16 + 2)}}) {
        SCOPED_TRACE(c.droppedWidth);
        SendMessage(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(c.droppedWidth), 0);
        // The field ends at x 390, so its button covers x 371 to 387.
        input.click(Point(380, 30));
        ASSERT_TRUE(IsWindowVisible(list));
        RECT dropped;
        GetWindowRect(list, &dropped);
        EXPECT_EQ(dropped, c.expected);
        // Each pass must leave the list closed, or the next click would meet an open list instead
        // of dropping it at the new width.
        input.key(VK_ESCAPE);
        ASSERT_FALSE(IsWindowVisible(list));
    }
}

TEST_F(Lists, ScrollBarStylesGoToTheListNotToTheComboBox) {
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, Rect(20, 20, 170, 220),
                      {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"});
    // The style is given for the list, so the combo box must not keep it: a window with WS_VSCROLL
    // would lose client width to a bar.
    EXPECT_FALSE(GetWindowLongPtr(combo, GWL_STYLE) & WS_VSCROLL);
    RECT client;
    GetClientRect(combo, &client);
    EXPECT_EQ(client.Width(), 150) << "no room taken by a scroll bar of its own";
    // This sets the height of the drop to three rows, although the control's bounds have room for
    // all five items. Without it there would be nothing to scroll.
    SendMessage(combo, CB_SETMINVISIBLE, 3, 0);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    pumpMessages();
    EXPECT_TRUE(GetWindowLongPtr(infoOf(combo).hwndList, GWL_STYLE) & WS_VSCROLL)
        << "five items in a list of three rows scroll";
}

// A drop-down list whose items all fit shows no scroll bar: one item in a list one row high
// leaves no room for a bar's two arrows, which would be squashed into it.
TEST_F(Lists, DropDownWhoseItemsFitShowsNoScrollBar) {
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, Rect(20, 20, 170, 220), {"Alpha"});
    // The selected row is painted in the highlight colour, which the pixel check below relies on.
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    RECT field;
    GetWindowRect(combo, &field);
    // A person opens it with a click on its button.
    input.click(Point(field.Right - 5, field.Top + field.Height() / 2));
    const HWND list = infoOf(combo).hwndList;
    ASSERT_TRUE(IsWindowVisible(list));
    EXPECT_FALSE(GetWindowLongPtr(list, GWL_STYLE) & WS_VSCROLL);
    RECT shown;
    GetWindowRect(list, &shown);
    EXPECT_EQ(shown.Height(), 16 + 2) << "one row and the border";
    // The row's selection colour runs to the border on the right: no bar stands at its end.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // A strip one pixel high and 19 wide, ending just before the list's right border. It covers
    // the 17 pixels where a bar would stand.
    const std::vector<COLORREF> row = captureScreen(Rect(shown.Right - 20, shown.Top + 2, shown.Right - 1, shown.Top + 3));
    for (std::size_t x = 0; x < row.size(); ++x) EXPECT_EQ(row[x], highlight) << "column " << x << " from the bar's place";
    input.click(Point(field.Right - 5, field.Top + field.Height() / 2));
}

TEST_F(Lists, ClickOutsideADroppedListClosesItWithoutAChoice) {
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS, Rect(20, 20, 170, 220), {"Alpha", "Beta"});
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // The notifications of the opening are dropped here; only those of the outside click are
    // examined.
    log.clear();
    input.click(Point(300, 250));
    EXPECT_FALSE(IsWindowVisible(infoOf(combo).hwndList));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    const std::vector<WORD> codes = commandsFrom(combo);
    // The close is reported as a cancelled choice, and the selection stays at "Alpha" with no
    // change reported.
    EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELENDCANCEL), codes.end());
    EXPECT_EQ(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
}

// A press on a dropped list's own scroll bar is the bar's: the list scrolls and stays open with
// the mouse, and a click elsewhere still closes it.
TEST_F(Lists, ADroppedListsScrollBarScrollsItWithoutClosingIt) {
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, Rect(20, 20, 170, 220),
                      {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"});
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    SendMessage(combo, CB_SETMINVISIBLE, 3, 0);
    input.click(Point(160, 30));
    const HWND list = infoOf(combo).hwndList;
    ASSERT_TRUE(IsWindowVisible(list));
    RECT shown;
    GetWindowRect(list, &shown);
    ASSERT_EQ(shown, Rect(20, 44, 170, 44 + 3 * 16 + 2));
    ASSERT_TRUE(GetWindowLongPtr(list, GWL_STYLE) & WS_VSCROLL);
    log.clear();
    // The bar's lower arrow: the 17 x 17 square inside the list's 1-pixel border, bottom right.
    const POINT arrow = Point(170 - 1 - 8, 94 - 1 - 8);
    {
        // The bar tracks the press in a loop until the button comes up; the release goes to
        // that loop, not to a pump of the test's own.
        win::ScopedModalIdleHandler release([&] {
            win::injectMouseButton(win::MouseButton::Left, false, arrow);
            return true;
        });
        input.press(arrow);
    }
    EXPECT_TRUE(IsWindowVisible(list));
    // The bar takes the capture for its own tracking. The list must take it back afterwards, or it
    // would miss the outside click further down that closes it.
    EXPECT_EQ(GetCapture(), list) << "the list holds the mouse again";
    // One press on the arrow scrolls by one item, from top item 0 to 1, and leaves the combo box's
    // selection alone.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    const std::vector<WORD> codes = commandsFrom(combo);
    EXPECT_EQ(std::find(codes.begin(), codes.end(), CBN_CLOSEUP), codes.end());
    input.click(Point(300, 250));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(Lists, KeysChangeTheSelectionAndOpenAndCloseTheList) {
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS, Rect(20, 20, 170, 220), {"Alpha", "Beta", "Gamma"});
    SetFocus(combo);
    // Drops the focus notification, so that the exact comparison below holds only what the two
    // arrow keys caused.
    log.clear();
    input.key(VK_DOWN);
    // Nothing is selected at first, so the first Down goes from -1 to item 0.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    input.key(VK_DOWN);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    // With the list closed, each arrow key counts as a finished choice: a selection change
    // followed by its confirmation, twice here.
    EXPECT_EQ(commandsFrom(combo), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELENDOK, CBN_SELCHANGE, CBN_SELENDOK}));
    // A typed letter selects the item that begins with it, whatever its case: "g" finds "Gamma".
    input.type("g");
    EXPECT_EQ(GetWindowTextString(combo), "Gamma");
    input.key(VK_F4);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    input.key(VK_ESCAPE);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    // Opening and closing the list does not move the focus away from the combo box.
    EXPECT_EQ(GetFocus(), combo);
}

TEST_F(Lists, DropDownComboBoxEditsItsTextInAnEditChild) {
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWN | CBS_AUTOHSCROLL, Rect(20, 20, 170, 220), {"Alpha", "Beta"});
    const COMBOBOXINFO info = infoOf(combo);
    // This style has a real edit window for its field, so the handle differs from the combo box's
    // own.
    ASSERT_NE(info.hwndItem, combo);
    EXPECT_EQ(GetClassNameString(info.hwndItem), "Edit");
    EXPECT_EQ(GetParent(info.hwndItem), combo);
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(GetWindowTextString(info.hwndItem), "Beta");
    EXPECT_EQ(GetWindowTextString(combo), "Beta");
    SetFocus(combo);
    EXPECT_EQ(GetFocus(), info.hwndItem) << "the focus goes on to the edit";
    log.clear();
    input.type("x");
    // The text is "x" and not "Betax", because the edit's whole text is selected when the focus
    // arrives and typing replaces it.
    EXPECT_EQ(GetWindowTextString(combo), "x");
    const std::vector<WORD> codes = commandsFrom(combo);
    // The edit's own notifications reach the parent translated into the combo box's codes, the
    // update before the change.
    EXPECT_EQ(codes, (std::vector<WORD>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
    input.key(VK_UP);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0) << "arrows in the edit choose from the list";
    EXPECT_EQ(GetWindowTextString(combo), "Alpha");
}

TEST_F(Lists, SimpleComboBoxShowsItsListAsAChild) {
    HWND combo = make(WC_COMBOBOX, CBS_SIMPLE, Rect(20, 20, 170, 120), {"Alpha", "Beta"});
    const HWND list = infoOf(combo).hwndList;
    EXPECT_EQ(GetParent(list), combo);
    EXPECT_TRUE(IsWindowVisible(list));
    RECT bounds;
    GetWindowRect(list, &bounds);
    // The field takes the first 24 pixels, 20 to 44, and the list gets the rest of the given
    // height. Here the bounds are the control's real size, unlike those of a drop-down one.
    EXPECT_EQ(bounds, Rect(20, 44, 170, 120));
}

TEST_F(Lists, OwnerDrawnComboBoxDrawsItsFieldAsTheEditItem) {
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<UINT> measured;
    parentClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) {
            // Only the item id is noted. The height in the structure is left as it arrived.
            measured.push_back(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemID);
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return std::nullopt;
    });
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, Rect(20, 20, 170, 220), {"A"});
    // The id is unsigned, so -1 has to be cast before it can be compared.
    EXPECT_NE(std::find(measured.begin(), measured.end(), static_cast<UINT>(-1)), measured.end()) << "the field is item -1";
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    pumpMessages();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().CtlType, ODT_COMBOBOX);
    EXPECT_EQ(drawn.back().hwndItem, combo);
    // When the field is drawn, the id is that of the selected item, and the state flag is what
    // tells the field from a row of the list.
    EXPECT_EQ(drawn.back().itemID, 0u);
    EXPECT_EQ(drawn.back().itemState & ODS_COMBOBOXEDIT, ODS_COMBOBOXEDIT);
    // The items of the dropped list are drawn as the combo box's too.
    drawn.clear();
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    pumpMessages();
    // The field may be redrawn as well when the list drops, so the search takes the first request
    // without the edit flag, which is a row of the list.
    const auto item = std::find_if(drawn.begin(), drawn.end(),
                                   [](const DRAWITEMSTRUCT& d) { return (d.itemState & ODS_COMBOBOXEDIT) == 0; });
    ASSERT_NE(item, drawn.end());
    EXPECT_EQ(item->CtlType, ODT_COMBOBOX);
    EXPECT_EQ(item->hwndItem, combo);
    EXPECT_EQ(item->itemID, 0u);
    // The list is closed while the handler can still answer its messages; only then is the handler
    // removed, as it refers to local vectors.
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    parentClass.setHandler(nullptr);
}

TEST_F(Lists, ClassicFacesOfTheListAndTheComboButton) {
    HWND list = make(WC_LISTBOX, LBS_HASSTRINGS, Rect(20, 20, 120, 100), {"one", "two"});
    // Item 1 is selected so that both kinds of row can be compared: y 40 falls in the selected one
    // and y 24 in the unselected one.
    SendMessage(list, LB_SETCURSEL, 1, 0);
    pumpMessages();
    // The selected item's band is the highlight colour behind its text (which starts 2 pixels in).
    EXPECT_EQ(screenPixel(Point(21, 40)), RGB(10, 36, 106));
    EXPECT_EQ(screenPixel(Point(21, 24)), RGB(255, 255, 255));
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS, Rect(20, 120, 170, 300), {"A"}, 101);
    (void)combo;
    // The sunken edge: shadow at the top-left, then the button's raised face: its outer ring's
    // top line (highlight) starts at x = 170 - 2 - 17 = 151, y = 122.
    EXPECT_EQ(screenPixel(Point(20, 120)), RGB(128, 128, 128));
    EXPECT_EQ(screenPixel(Point(151, 122)), RGB(255, 255, 255));
    // The combo box spans x 20 to 170 and y 120 to 144. Inside its 2-pixel edge the button's last
    // pixel is (167, 141), the dark bottom-right corner of the raised face.
    EXPECT_EQ(screenPixel(Point(167, 141)), RGB(64, 64, 64));
}

} // namespace
