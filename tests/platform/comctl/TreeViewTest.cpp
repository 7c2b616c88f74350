// The tree view: rows of the expanded items, expanding and selecting with the parent's say, the
// mouse and the keyboard, scrolling, colours, custom drawing and the face of lines, buttons and
// texts.
//
// Geometry by hand with the fixed test font (8 pixels a character, 16 high): rows are 16 + 2 =
// 18 high; with lines at the root an item's text area starts 19 pixels in per level, plus one
// step (so 19 for top-level items, 38 for their children) and is its text plus 2 on each side;
// the plus/minus button is a 9 x 9 box centred half a step (9) before the text area, on the row's
// middle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/platform/comctl/ComCtlFixture.h"

using namespace testing_support;

namespace {

struct TreeNotice {
    UINT code;
    UINT action;
};
bool operator==(const TreeNotice& a, const TreeNotice& b) { return a.code == b.code && a.action == b.action; }
std::ostream& operator<<(std::ostream& out, const TreeNotice& t) { return out << "{" << static_cast<int>(t.code) << ", " << t.action << "}"; }

class TreeView : public ComCtlTest {
protected:
    void SetUp() override {
        ComCtlTest::SetUp();
        onNotify = [this](NMHDR& header) -> std::optional<LRESULT> {
            if (header.code == TVN_SELCHANGING || header.code == TVN_SELCHANGED || header.code == TVN_ITEMEXPANDING ||
                header.code == TVN_ITEMEXPANDED) {
                told.push_back(TreeNotice{header.code, reinterpret_cast<NMTREEVIEW&>(header).action});
                if (header.code == refuseCode) return TRUE;
            }
            if (header.code == NM_CUSTOMDRAW) {
                auto& draw = reinterpret_cast<NMTVCUSTOMDRAW&>(header);
                stages.emplace_back(draw.nmcd.dwDrawStage, draw.iLevel);
                if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
                if (draw.nmcd.dwItemSpec == reinterpret_cast<DWORD_PTR>(kale)) draw.clrText = RGB(255, 0, 0);
                return CDRF_DODEFAULT;
            }
            return std::nullopt;
        };
    }
    HTREEITEM add(HWND hwnd, HTREEITEM parentItem, const char* text) {
        TVINSERTSTRUCT insertion;
        insertion.hParent = parentItem;
        insertion.hInsertAfter = TVI_LAST;
        insertion.item.mask = TVIF_TEXT;
        insertion.item.pszText = const_cast<char*>(text);
        return reinterpret_cast<HTREEITEM>(SendMessage(hwnd, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insertion)));
    }
    // "Fruit" with "Apple" and "Pear", then "Veg" with "Kale"; all collapsed.
    HWND tree(DWORD style = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT) {
        HWND hwnd = child(WC_TREEVIEW, "", style, Bounds(10, 10, 200, 200));
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        fruit = add(hwnd, TVI_ROOT, "Fruit");
        apple = add(hwnd, fruit, "Apple");
        pear = add(hwnd, fruit, "Pear");
        veg = add(hwnd, TVI_ROOT, "Veg");
        kale = add(hwnd, veg, "Kale");
        pumpMessages();
        told.clear();
        notes.clear();
        stages.clear();
        return hwnd;
    }
    static RECT textRect(HWND hwnd, HTREEITEM item) {
        // The message reads the item from the rectangle's first bytes.
        RECT r{};
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);
        if (!SendMessage(hwnd, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return RECT();
        return r;
    }
    static HTREEITEM next(HWND hwnd, WPARAM how, HTREEITEM from = nullptr) {
        return reinterpret_cast<HTREEITEM>(SendMessage(hwnd, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
    }
    HTREEITEM fruit = nullptr, apple = nullptr, pear = nullptr, veg = nullptr, kale = nullptr;
    std::vector<TreeNotice> told;
    UINT refuseCode = 0;
    std::vector<std::pair<DWORD, int>> stages;
};

TEST_F(TreeView, RowsOfExpandedItems) {
    HWND hwnd = tree();
    EXPECT_EQ(textRect(hwnd, fruit), Rect(19, 0, 63, 18));
    EXPECT_EQ(textRect(hwnd, veg), Rect(19, 18, 47, 36));
    EXPECT_EQ(textRect(hwnd, apple), RECT()) << "hidden in a collapsed item";
    SendMessage(hwnd, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(fruit));
    EXPECT_EQ(textRect(hwnd, apple), Rect(38, 18, 82, 36));
    EXPECT_EQ(textRect(hwnd, pear), Rect(38, 36, 74, 54));
    EXPECT_EQ(textRect(hwnd, veg), Rect(19, 54, 47, 72));
    EXPECT_EQ(SendMessage(hwnd, TVM_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(hwnd, TVM_GETITEMHEIGHT, 0, 0), 18);

    EXPECT_EQ(next(hwnd, TVGN_ROOT), fruit);
    EXPECT_EQ(next(hwnd, TVGN_CHILD, fruit), apple);
    EXPECT_EQ(next(hwnd, TVGN_NEXT, apple), pear);
    EXPECT_EQ(next(hwnd, TVGN_PARENT, pear), fruit);
    EXPECT_EQ(next(hwnd, TVGN_NEXTVISIBLE, pear), veg);
    EXPECT_EQ(next(hwnd, TVGN_NEXTVISIBLE, veg), nullptr);

    TVHITTESTINFO hit;
    hit.pt = Point(10, 9);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), fruit);
    EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON);
    hit.pt = Point(50, 40);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), pear);
    EXPECT_EQ(hit.flags, TVHT_ONITEMLABEL);
    hit.pt = Point(150, 40);
    SendMessage(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, TVHT_ONITEMRIGHT);
}

TEST_F(TreeView, ButtonsExpandAndLabelsSelectAskingTheParent) {
    HWND hwnd = tree();
    input.click(onScreen(hwnd, Point(10, 9)));
    pumpMessages();
    EXPECT_EQ(told, (std::vector<TreeNotice>{{TVN_ITEMEXPANDING, TVE_EXPAND}, {TVN_ITEMEXPANDED, TVE_EXPAND}}));
    EXPECT_EQ(textRect(hwnd, veg).Top, 54);

    told.clear();
    input.click(onScreen(hwnd, Point(50, 40)));
    pumpMessages();
    EXPECT_EQ(told, (std::vector<TreeNotice>{{TVN_SELCHANGING, TVC_BYMOUSE}, {TVN_SELCHANGED, TVC_BYMOUSE}}));
    EXPECT_EQ(next(hwnd, TVGN_CARET), pear);

    // Refused, neither happens.
    refuseCode = TVN_SELCHANGING;
    told.clear();
    input.click(onScreen(hwnd, Point(40, 60)));
    pumpMessages();
    EXPECT_EQ(next(hwnd, TVGN_CARET), pear);
    refuseCode = TVN_ITEMEXPANDING;
    input.click(onScreen(hwnd, Point(10, 9)));
    pumpMessages();
    EXPECT_EQ(textRect(hwnd, veg).Top, 54) << "still expanded";
}

TEST_F(TreeView, KeysWalkTheTree) {
    HWND hwnd = tree();
    SetFocus(hwnd);
    SendMessage(hwnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(fruit));
    told.clear();
    struct Step {
        int key;
        HTREEITEM* expected;
        bool fruitOpen;
    };
    const std::vector<Step> steps{
        {VK_RIGHT, &fruit, true},  // opens
        {VK_RIGHT, &apple, true},  // goes to the first child
        {VK_DOWN, &pear, true},
        {VK_DOWN, &veg, true},
        {VK_UP, &pear, true},
        {VK_LEFT, &fruit, true},   // to the parent
        {VK_LEFT, &fruit, false},  // closes
    };
    for (const Step& step : steps) {
        input.key(step.key);
        pumpMessages();
        EXPECT_EQ(next(hwnd, TVGN_CARET), *step.expected) << "key " << step.key;
        TVITEM item;
        item.mask = TVIF_STATE;
        item.hItem = fruit;
        item.stateMask = TVIS_EXPANDED;
        SendMessage(hwnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ((item.state & TVIS_EXPANDED) != 0, step.fruitOpen) << "key " << step.key;
    }
    EXPECT_EQ(told.front(), (TreeNotice{TVN_ITEMEXPANDING, TVE_EXPAND}));
    EXPECT_EQ(told[2], (TreeNotice{TVN_SELCHANGING, TVC_BYKEYBOARD}));
}

TEST_F(TreeView, ScrollsToShowAnItem) {
    HWND hwnd = child(WC_TREEVIEW, "", 0, Bounds(10, 10, 200, 200));
    SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 20; ++i) items.push_back(add(hwnd, TVI_ROOT, ("item " + std::to_string(i)).c_str()));
    // 200 / 18 = 11 whole rows a page: the last of 20 shows when row 9 is the first.
    EXPECT_EQ(SendMessage(hwnd, TVM_GETVISIBLECOUNT, 0, 0), 11);
    EXPECT_TRUE(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VSCROLL);
    SendMessage(hwnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[19]));
    EXPECT_EQ(next(hwnd, TVGN_FIRSTVISIBLE), items[9]);
    EXPECT_EQ(textRect(hwnd, items[19]).Top, 180);
    SendMessage(hwnd, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(next(hwnd, TVGN_FIRSTVISIBLE), items[8]);
    SendMessage(hwnd, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(next(hwnd, TVGN_FIRSTVISIBLE), items[0]);
}

TEST_F(TreeView, ClassicFaceOfLinesButtonsAndTexts) {
    HWND hwnd = tree();
    SendMessage(hwnd, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(fruit));
    pumpMessages();
    const COLORREF window = sys(COLOR_WINDOW), text = sys(COLOR_WINDOWTEXT), lines = sys(COLOR_GRAYTEXT);
    // Fruit's button: the box 6 .. 14 by 5 .. 13 framed in grey, a minus (open) across row 9
    // from 8 to 12 and no upright stroke. Lines are dotted where x + y is even: Fruit's stub runs
    // right from the box along row 9 (17 grey, 16 not); Apple's upright at x 38 - 9 = 29 (row 19
    // grey, row 20 not). "Fruit" starts at 19 + 2 = 21 (box 22 .. 27), its line from row 1, boxes
    // in rows 2 .. 12.
    const std::vector<PixelProbe> probes{
        {Point(6, 5), lines, "button's frame, top left"},
        {Point(14, 13), lines, "button's frame, bottom right"},
        {Point(8, 9), text, "minus, left end"},
        {Point(12, 9), text, "minus, right end"},
        {Point(10, 7), window, "no upright stroke when open"},
        {Point(7, 6), window, "inside the box"},
        {Point(17, 9), lines, "stub"},
        {Point(16, 9), window, "stub's gap"},
        {Point(29, 19), lines, "child's upright line"},
        {Point(29, 20), window, "its gap"},
        {Point(22, 2), text, "text"},
        {Point(21, 2), window, "before the text"},
        {Point(22, 13), window, "below the text"},
        // Veg (row 54 .. 72) is closed: its button shows the plus's upright stroke at x 10,
        // rows 61 .. 65 (centre 63).
        {Point(10, 61), text, "plus, upright stroke"},
    };
    expectPixels(hwnd, probes);

    // The selected item with the focus: its text area on the highlight.
    SetFocus(hwnd);
    SendMessage(hwnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(apple));
    pumpMessages();
    EXPECT_EQ(pixel(hwnd, Point(63, 27)), sys(COLOR_HIGHLIGHT)) << "between the third and fourth characters";
    EXPECT_EQ(pixel(hwnd, Point(41, 20)), sys(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(pixel(hwnd, Point(90, 27)), window) << "only the text area";
}

TEST_F(TreeView, ColoursAndCustomDraw) {
    HWND hwnd = tree(TVS_LINESATROOT);
    EXPECT_EQ(SendMessage(hwnd, TVM_GETBKCOLOR, 0, 0), -1) << "the system's colour";
    EXPECT_EQ(SendMessage(hwnd, TVM_SETBKCOLOR, 0, RGB(0, 0, 128)), -1);
    EXPECT_EQ(SendMessage(hwnd, TVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(RGB(0, 0, 128)));
    SendMessage(hwnd, TVM_SETTEXTCOLOR, 0, RGB(255, 255, 0));
    SendMessage(hwnd, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(veg));
    stages.clear();
    pumpMessages();
    EXPECT_EQ(pixel(hwnd, Point(150, 150)), RGB(0, 0, 128));
    EXPECT_EQ(pixel(hwnd, Point(22, 2)), RGB(255, 255, 0));
    // Rows: Fruit, Veg, Kale (level 1, row 36 .. 54, text from 38 + 2 = 40), which the parent
    // paints red.
    EXPECT_EQ(stages, (std::vector<std::pair<DWORD, int>>{{CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 0}, {CDDS_ITEMPREPAINT, 0}, {CDDS_ITEMPREPAINT, 1}}));
    EXPECT_EQ(pixel(hwnd, Point(41, 38)), RGB(255, 0, 0));
    SendMessage(hwnd, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(-1));
    EXPECT_EQ(SendMessage(hwnd, TVM_GETBKCOLOR, 0, 0), -1) << "back to the system's";
}

} // namespace
