// The list view: the report view with its header child (made when the report view is first
// shown, which the list view hears through WM_PARENTNOTIFY), rows and cells, selection with the
// parent's say, column clicks, scrolling, the list and icon views, colours, custom drawing in
// stages and the face.
//
// Geometry by hand with the fixed test font (8 pixels a character, 16 high): the header is
// 16 + 6 = 22 high and a row 16 + 3 = 19, so in a 300 x 200 list view item i spans rows
// 22 + 19 i .. 41 + 19 i. Columns "Name" (100) and "Size" (80) make items 180 wide; texts keep
// 2 pixels from their cell's left.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/platform/comctl/ComCtlFixture.h"

using namespace testing_support;

namespace {

struct ItemDrawStage {
    DWORD stage;
    DWORD_PTR item;
    int subitem;
};
bool operator==(const ItemDrawStage& a, const ItemDrawStage& b) { return a.stage == b.stage && a.item == b.item && a.subitem == b.subitem; }
std::ostream& operator<<(std::ostream& out, const ItemDrawStage& s) {
    return out << "{0x" << std::hex << s.stage << std::dec << ", " << s.item << ", " << s.subitem << "}";
}

class ListView : public ComCtlTest {
protected:
    void SetUp() override {
        ComCtlTest::SetUp();
        onNotify = [this](NMHDR& header) -> std::optional<LRESULT> {
            if (header.code == LVN_ITEMCHANGING) {
                const auto& change = reinterpret_cast<NMLISTVIEW&>(header);
                return change.iItem == refuseItem ? TRUE : FALSE;
            }
            if (header.code == LVN_COLUMNCLICK) clickedColumns.push_back(reinterpret_cast<NMLISTVIEW&>(header).iSubItem);
            if (header.code == NM_CUSTOMDRAW) {
                auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
                stages.push_back(ItemDrawStage{draw.nmcd.dwDrawStage, draw.nmcd.dwItemSpec, draw.iSubItem});
                if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return wholeAnswer;
                if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return draw.nmcd.dwItemSpec == 1 ? itemAnswer : CDRF_DODEFAULT;
                if (draw.nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && draw.iSubItem == 1) draw.clrText = RGB(255, 0, 0);
                return CDRF_DODEFAULT;
            }
            return std::nullopt;
        };
    }
    HWND listView(DWORD style, std::vector<std::pair<const char*, const char*>> items = {{"alpha", "1"}, {"beta", "22"}, {"gamma", ""}}) {
        HWND hwnd = child(WC_LISTVIEW, "", style, Bounds(10, 10, 300, 200));
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        int column = 0;
        for (const auto& [text, width] : std::vector<std::pair<const char*, int>>{{"Name", 100}, {"Size", 80}}) {
            LVCOLUMN c;
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            c.pszText = const_cast<char*>(text);
            c.cx = width;
            SendMessage(hwnd, LVM_INSERTCOLUMN, column++, reinterpret_cast<LPARAM>(&c));
        }
        int index = 0;
        for (const auto& [text, size] : items) add(hwnd, index++, text, size);
        pumpMessages();
        notes.clear();
        stages.clear();
        return hwnd;
    }
    static void add(HWND hwnd, int index, const std::string& text, const std::string& size = "") {
        LVITEM item;
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<char*>(text.c_str());
        SendMessage(hwnd, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<char*>(size.c_str());
        SendMessage(hwnd, LVM_SETITEMTEXT, index, reinterpret_cast<LPARAM>(&item));
    }
    static RECT itemRect(HWND hwnd, int index, int part) {
        RECT r;
        r.Left = part;
        SendMessage(hwnd, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // What the parent was told by `from`, custom drawing left out.
    std::vector<UINT> toldBy(HWND from) const {
        std::vector<UINT> codes = codesFrom(from);
        codes.erase(std::remove(codes.begin(), codes.end(), NM_CUSTOMDRAW), codes.end());
        return codes;
    }
    static int selectedIndex(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }

    int refuseItem = -2;
    std::vector<int> clickedColumns;
    LRESULT wholeAnswer = CDRF_DODEFAULT;
    LRESULT itemAnswer = CDRF_DODEFAULT;
    std::vector<ItemDrawStage> stages;
};

TEST_F(ListView, ReportViewMakesItsHeaderAndHearsOfIt) {
    HWND hwnd = listView(LVS_LIST);
    MessageSpy spy(hwnd, log);
    SendMessage(hwnd, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
    HWND header = reinterpret_cast<HWND>(SendMessage(hwnd, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(GetClassNameString(header), WC_HEADER);
    EXPECT_TRUE(IsWindowVisible(header));
    RECT r;
    GetWindowRect(header, &r);
    EXPECT_EQ(r, Bounds(10, 10, 300, 22)) << "across the top";
    EXPECT_EQ(SendMessage(hwnd, LVM_GETCOLUMNWIDTH, 1, 0), 80);
    EXPECT_EQ(SendMessage(hwnd, LVM_GETVIEW, 0, 0), static_cast<LRESULT>(LV_VIEW_DETAILS));
    // The header existed already (columns were added in the list view), so its creation was told
    // before; a new list view made in the report view tells it at once.
    HWND fresh = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_LIST, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
    MessageSpy freshSpy(fresh, log);
    log.clear();
    SendMessage(fresh, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
    HWND freshHeader = reinterpret_cast<HWND>(SendMessage(fresh, LVM_GETHEADER, 0, 0));
    bool told = false;
    for (const MessageRecord& record : log.records())
        if (record.hwnd == fresh && record.message == WM_PARENTNOTIFY && LOWORD(record.wParam) == WM_CREATE &&
            reinterpret_cast<HWND>(record.lParam) == freshHeader)
            told = true;
    EXPECT_TRUE(told);
}

TEST_F(ListView, RowsAndCellsOfTheReportView) {
    HWND hwnd = listView(LVS_REPORT);
    EXPECT_EQ(itemRect(hwnd, 0, LVIR_BOUNDS), Rect(0, 22, 180, 41));
    EXPECT_EQ(itemRect(hwnd, 2, LVIR_BOUNDS), Rect(0, 60, 180, 79));
    EXPECT_EQ(itemRect(hwnd, 1, LVIR_LABEL), Rect(0, 41, 100, 60));
    RECT sub;
    sub.Top = 1;
    sub.Left = LVIR_BOUNDS;
    SendMessage(hwnd, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub));
    EXPECT_EQ(sub, Rect(100, 41, 180, 60));
    LVHITTESTINFO hit;
    hit.pt = Point(50, 50);
    EXPECT_EQ(SendMessage(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    hit.pt = Point(50, 100);
    EXPECT_EQ(SendMessage(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(SendMessage(hwnd, LVM_GETCOUNTPERPAGE, 0, 0), 9) << "(200 - 22) / 19";
    char text[16] = {};
    LVITEM item;
    item.iSubItem = 1;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    EXPECT_EQ(SendMessage(hwnd, LVM_GETITEMTEXT, 1, reinterpret_cast<LPARAM>(&item)), 2);
    EXPECT_STREQ(text, "22");
}

TEST_F(ListView, ClicksSelectAskingTheParent) {
    HWND hwnd = listView(LVS_REPORT | LVS_SINGLESEL);
    input.click(onScreen(hwnd, Point(50, 50)));
    pumpMessages();
    EXPECT_EQ(selectedIndex(hwnd), 1);
    EXPECT_EQ(toldBy(hwnd), (std::vector<UINT>{NM_SETFOCUS, LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
    EXPECT_EQ(SendMessage(hwnd, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), static_cast<LRESULT>(LVIS_SELECTED | LVIS_FOCUSED));

    // The parent refuses item 2: item 1 lets go, item 2 is not taken.
    refuseItem = 2;
    notes.clear();
    input.click(onScreen(hwnd, Point(50, 70)));
    pumpMessages();
    EXPECT_EQ(toldBy(hwnd), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, NM_CLICK}));
    EXPECT_EQ(selectedIndex(hwnd), -1);
    EXPECT_EQ(SendMessage(hwnd, LVM_GETSELECTEDCOUNT, 0, 0), 0);

    // Keys move the selection.
    refuseItem = -2;
    input.key(VK_HOME);
    input.key(VK_DOWN);
    pumpMessages();
    EXPECT_EQ(selectedIndex(hwnd), 1);
}

TEST_F(ListView, ColumnTitleClicksAreTold) {
    HWND hwnd = listView(LVS_REPORT);
    input.click(onScreen(hwnd, Point(140, 10)));
    input.click(onScreen(hwnd, Point(20, 10)));
    pumpMessages();
    EXPECT_EQ(clickedColumns, (std::vector<int>{1, 0}));
    HWND quiet = listView(LVS_REPORT | LVS_NOSORTHEADER);
    clickedColumns.clear();
    DestroyWindow(hwnd);
    input.click(onScreen(quiet, Point(140, 10)));
    pumpMessages();
    EXPECT_TRUE(clickedColumns.empty()) << "titles without buttons";
}

TEST_F(ListView, ScrollingMovesWholeRows) {
    HWND hwnd = listView(LVS_REPORT, {});
    for (int i = 0; i < 20; ++i) add(hwnd, i, "item " + std::to_string(i));
    // 20 rows need 22 + 380 = 402 pixels of the 200: a vertical scroll bar.
    EXPECT_TRUE(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_HSCROLL);
    SendMessage(hwnd, LVM_SCROLL, 0, 19);
    EXPECT_EQ(SendMessage(hwnd, LVM_GETTOPINDEX, 0, 0), 1);
    SendMessage(hwnd, LVM_SCROLL, 0, 10);
    EXPECT_EQ(SendMessage(hwnd, LVM_GETTOPINDEX, 0, 0), 2) << "part of a row scrolls a whole row";
    EXPECT_EQ(itemRect(hwnd, 2, LVIR_BOUNDS), Rect(0, 22, 180, 41));
    SCROLLINFO info;
    info.fMask = SIF_POS;
    GetScrollInfo(hwnd, SB_VERT, &info);
    EXPECT_EQ(info.nPos, 38);
    SendMessage(hwnd, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessage(hwnd, LVM_GETTOPINDEX, 0, 0), 1);
    // The last row ends at 402 - 19 k for k whole rows scrolled; the least k that brings it
    // within 200 is 11: 402 - 209 = 193.
    SendMessage(hwnd, LVM_ENSUREVISIBLE, 19, FALSE);
    EXPECT_EQ(itemRect(hwnd, 19, LVIR_BOUNDS).Bottom, 193);
    EXPECT_EQ(SendMessage(hwnd, LVM_GETTOPINDEX, 0, 0), 11);
}

TEST_F(ListView, ListAndIconViews) {
    HWND hwnd = listView(LVS_LIST, {});
    for (int i = 0; i < 12; ++i) add(hwnd, i, i == 3 ? "gamma" : "ab");
    // Columns as wide as the widest text with 2 + 2 margins and 2 more: 40 + 6 = 46; 200 / 19 =
    // 10 rows a column.
    EXPECT_EQ(SendMessage(hwnd, LVM_GETCOLUMNWIDTH, 0, 0), 46);
    EXPECT_EQ(itemRect(hwnd, 3, LVIR_BOUNDS), Rect(0, 57, 46, 76));
    EXPECT_EQ(itemRect(hwnd, 11, LVIR_BOUNDS), Rect(46, 19, 92, 38));

    // Icons in 75-pixel cells: 12 of them need more than 200 pixels down, so a vertical scroll
    // bar (17 wide) leaves 283 across: 3 cells a row, item 5 in row 1, column 2.
    SendMessage(hwnd, LVM_SETVIEW, LV_VIEW_ICON, 0);
    EXPECT_TRUE(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VSCROLL);
    POINT at;
    SendMessage(hwnd, LVM_GETITEMPOSITION, 5, reinterpret_cast<LPARAM>(&at));
    EXPECT_EQ(at, Point(150, 75));
    SendMessage(hwnd, LVM_SETITEMPOSITION, 5, MAKELPARAM(200, 10));
    SendMessage(hwnd, LVM_GETITEMPOSITION, 5, reinterpret_cast<LPARAM>(&at));
    EXPECT_EQ(at, Point(200, 10));
    SendMessage(hwnd, LVM_ARRANGE, LVA_DEFAULT, 0);
    SendMessage(hwnd, LVM_GETITEMPOSITION, 5, reinterpret_cast<LPARAM>(&at));
    EXPECT_EQ(at, Point(150, 75));
}

TEST_F(ListView, ColoursAndTheSelectedRowsFace) {
    HWND hwnd = listView(LVS_REPORT | LVS_SHOWSELALWAYS);
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 128, 0);
    // "alpha" from x 2 (boxes 3 .. 8, ...) in row 22 .. 41: its 16-pixel line centred at
    // 22 + 1, boxes in rows 24 .. 34. "1" in the second column from 102 (box 103 .. 108).
    EXPECT_EQ(pixel(hwnd, Point(3, 24)), sys(COLOR_WINDOWTEXT));
    EXPECT_EQ(pixel(hwnd, Point(2, 24)), sys(COLOR_WINDOW));
    EXPECT_EQ(pixel(hwnd, Point(103, 34)), sys(COLOR_WINDOWTEXT));
    EXPECT_EQ(pixel(hwnd, Point(103, 35)), sys(COLOR_WINDOW));
    EXPECT_EQ(pixel(hwnd, Point(250, 150)), sys(COLOR_WINDOW));

    SendMessage(hwnd, LVM_SETBKCOLOR, 0, red);
    SendMessage(hwnd, LVM_SETTEXTCOLOR, 0, green);
    pumpMessages();
    EXPECT_EQ(SendMessage(hwnd, LVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(red));
    EXPECT_EQ(SendMessage(hwnd, LVM_GETTEXTCOLOR, 0, 0), static_cast<LRESULT>(green));
    EXPECT_EQ(pixel(hwnd, Point(250, 150)), red);
    EXPECT_EQ(pixel(hwnd, Point(3, 24)), green);

    // Selected with the focus elsewhere (shown always): the label on the button face; with the
    // focus, on the highlight in the highlight's text colour.
    LVITEM state;
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessage(hwnd, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    pumpMessages();
    EXPECT_EQ(pixel(hwnd, Point(2, 24)), sys(COLOR_BTNFACE));
    EXPECT_EQ(pixel(hwnd, Point(3, 24)), sys(COLOR_BTNTEXT));
    SetFocus(hwnd);
    pumpMessages();
    EXPECT_EQ(pixel(hwnd, Point(50, 30)), sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(pixel(hwnd, Point(3, 24)), sys(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(pixel(hwnd, Point(140, 30)), red) << "the other column is not highlighted";
}

TEST_F(ListView, CustomDrawAsksPerItemAndSubitem) {
    HWND hwnd = listView(LVS_REPORT);
    using Seq = std::vector<ItemDrawStage>;
    constexpr DWORD sub = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
    wholeAnswer = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    itemAnswer = CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    repaint(hwnd);
    EXPECT_EQ(stages, (Seq{{CDDS_PREPAINT, 0, 0},
                           {CDDS_ITEMPREPAINT, 0, 0},
                           {CDDS_ITEMPREPAINT, 1, 0},
                           {sub, 1, 0},
                           {sub, 1, 1},
                           {CDDS_ITEMPOSTPAINT, 1, 0},
                           {CDDS_ITEMPREPAINT, 2, 0},
                           {CDDS_POSTPAINT, 0, 0}}));
    // The parent coloured item 1's second column: "22" from x 102 in row 41 .. 60.
    EXPECT_EQ(pixel(hwnd, Point(103, 43)), RGB(255, 0, 0));
    EXPECT_EQ(pixel(hwnd, Point(3, 43)), sys(COLOR_WINDOWTEXT));

    wholeAnswer = CDRF_DODEFAULT;
    stages.clear();
    repaint(hwnd);
    EXPECT_EQ(stages, (Seq{{CDDS_PREPAINT, 0, 0}}));
}

} // namespace
