// The header: item rectangles in display order, hit testing of items and dividers, its height,
// resizing by dragging a divider (with the parent's say), clicks, and its face.
//
// Items "Name", "Size" and "Type" of widths 100, 80 and 60 lie at x 0 .. 100, 100 .. 180 and
// 180 .. 240; a divider answers within 3 pixels of an item's right edge. With the fixed test font
// (16 high) the header is 16 + 6 = 22 high.

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/comctl/ComCtlFixture.h"

using namespace testing_support;

namespace {

// These tests build a header control under the fixture's parent, drive it with messages and
// synthetic mouse input, and compare its answers, notifications and pixels with values worked out
// by hand. The parent's notification hook writes the item and tracking notices into a shared list,
// and can answer one chosen code with a refusal. Input and painting take effect while messages are
// pumped, so each test pumps before it looks at the list or at what was drawn. Building a header
// empties the list, which leaves only what the test itself caused.
struct HeaderNotice {
    UINT code;
    int item;
    int width;  // -1 when the notification carries none
};

bool operator==(const HeaderNotice& a, const HeaderNotice& b) { return a.code == b.code && a.item == b.item && a.width == b.width; }
// Lets a failed comparison print readable notices. Header notification codes are negative numbers
// held in a UINT, so the cast prints them as such instead of as huge positive values.
std::ostream& operator<<(std::ostream& out, const HeaderNotice& t) { return out << "{" << static_cast<int>(t.code) << ", " << t.item << ", " << t.width << "}"; }

class Header : public ComCtlTest {
protected:
    void SetUp() override {
        ComCtlTest::SetUp();
        onNotify = [this](NMHDR& header) -> std::optional<LRESULT> {
            // NMHEADER begins with an NMHDR, so the cast works for header notices only; the extra
            // fields are not read until the code has been checked.
            auto& h = reinterpret_cast<NMHEADER&>(header);
            if (header.code == HDN_ITEMCHANGING || header.code == HDN_ITEMCHANGED || header.code == HDN_BEGINTRACK ||
                header.code == HDN_TRACK || header.code == HDN_ENDTRACK || header.code == HDN_ITEMCLICK) {
                // pitem may be null, and cxy means something only when the mask has HDI_WIDTH.
                const int width = h.pitem && (h.pitem->mask & HDI_WIDTH) ? h.pitem->cxy : -1;
                told.push_back(HeaderNotice{header.code, h.iItem, width});
                // The notice is recorded before it is refused, so a refused HDN_BEGINTRACK still
                // appears in the list.
                if (header.code == refuseCode) return TRUE;
            }
            return std::nullopt;
        };
    }
    HWND header(DWORD style, const std::vector<std::pair<const char*, int>>& items = {{"Name", 100}, {"Size", 80}, {"Type", 60}}) {
        HWND hwnd = child(WC_HEADER, "", style, Rect(10, 10, 310, 32));
        // The font decides the header's height, so it is set before anything is measured.
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        int index = 0;
        for (const auto& [text, width] : items) {
            HDITEM item;
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
            item.pszText = const_cast<char*>(text);
            item.cxy = width;
            item.fmt = HDF_LEFT | HDF_STRING;
            // The running index appends each item, so at first index and display position agree.
            SendMessage(hwnd, HDM_INSERTITEM, index++, reinterpret_cast<LPARAM>(&item));
        }
        pumpMessages();
        told.clear();
        return hwnd;
    }
    static RECT itemRect(HWND hwnd, int index) {
        RECT r;
        SendMessage(hwnd, HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Returns the item and the flags together so that one comparison checks both. The default y of
    // 10 lies inside the 22-pixel height.
    static std::pair<int, UINT> hit(HWND hwnd, int x, int y = 10) {
        HDHITTESTINFO info;
        info.pt = Point(x, y);
        const int item = static_cast<int>(SendMessage(hwnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        return {item, info.flags};
    }
    std::vector<HeaderNotice> told;
    // Zero matches none of the recorded codes, so nothing is refused until a test sets this.
    UINT refuseCode = 0;
};

using Hits = std::pair<int, UINT>;

TEST_F(Header, ItemsLieInDisplayOrder) {
    HWND hwnd = header(HDS_DRAGDROP);
    EXPECT_EQ(itemRect(hwnd, 0), Rect(0, 0, 100, 22));
    EXPECT_EQ(itemRect(hwnd, 1), Rect(100, 0, 180, 22));
    EXPECT_EQ(itemRect(hwnd, 2), Rect(180, 0, 240, 22));
    // Position p shows item order[p]: item 2 (60 wide) comes first, then item 0 from 60 to 160,
    // then item 1 from 160 to 240. Rectangles are still asked for by item index.
    int order[3] = {2, 0, 1};
    EXPECT_TRUE(SendMessage(hwnd, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(itemRect(hwnd, 2), Rect(0, 0, 60, 22));
    EXPECT_EQ(itemRect(hwnd, 0), Rect(60, 0, 160, 22));
    EXPECT_EQ(itemRect(hwnd, 1), Rect(160, 0, 240, 22));
    EXPECT_EQ(SendMessage(hwnd, HDM_ORDERTOINDEX, 0, 0), 2);
    EXPECT_EQ(SendMessage(hwnd, HDM_ORDERTOINDEX, 2, 0), 1);
    int back[3] = {};
    EXPECT_TRUE(SendMessage(hwnd, HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(back)));
    EXPECT_EQ(std::vector<int>(back, back + 3), (std::vector<int>{2, 0, 1}));
    // Item 0 appears twice and item 2 is missing.
    int wrong[3] = {0, 0, 1};
    EXPECT_FALSE(SendMessage(hwnd, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(wrong))) << "not a permutation";
    HDITEM item;
    item.mask = HDI_ORDER;
    SendMessage(hwnd, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&item));
    // Item 1 is still last, so the rejected array left the earlier order in place.
    EXPECT_EQ(item.iOrder, 2);
}

TEST_F(Header, HitTestFindsItemsAndDividers) {
    HWND hwnd = header(0);
    struct Case {
        int x;
        Hits expected;
    };
    // Around the edge at 100, x 97 and 103 are the outermost divider hits, and both belong to item
    // 0, left of the edge; 96 and 104 fall on the items. 250 is past the last divider's reach of
    // 243.
    const std::vector<Case> cases{
        {50, {0, HHT_ONHEADER}},   {96, {0, HHT_ONHEADER}},  {97, {0, HHT_ONDIVIDER}}, {100, {0, HHT_ONDIVIDER}},
        {103, {0, HHT_ONDIVIDER}}, {104, {1, HHT_ONHEADER}}, {240, {2, HHT_ONDIVIDER}}, {250, {-1, HHT_NOWHERE}},
    };
    for (const Case& c : cases) EXPECT_EQ(hit(hwnd, c.x), c.expected) << "x " << c.x;
    EXPECT_EQ(hit(hwnd, 50, 30), (Hits{-1, HHT_BELOW}));
    // A zero-width item's divider is found as an open divider.
    HDITEM item;
    item.mask = HDI_WIDTH;
    item.cxy = 0;
    SendMessage(hwnd, HDM_SETITEM, 1, reinterpret_cast<LPARAM>(&item));
    // With width 0, item 1 ends at 100 just as item 0 does. The hit goes to the hidden item, so
    // that a drag there can open it again.
    EXPECT_EQ(hit(hwnd, 100), (Hits{1, HHT_ONDIVOPEN}));
}

TEST_F(Header, LayoutTakesTheTextHeight) {
    HWND hwnd = header(0);
    RECT area = Rect(0, 0, 300, 200);
    WINDOWPOS pos;
    HDLAYOUT layout;
    layout.prc = &area;
    layout.pwpos = &pos;
    // The message only computes: it fills in the position the header should take and moves the top
    // of the caller's rectangle below it.
    EXPECT_TRUE(SendMessage(hwnd, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_EQ(pos.cy, 22);
    EXPECT_EQ(pos.cx, 300);
    EXPECT_EQ(area, Rect(0, 22, 300, 200));
}

TEST_F(Header, DraggingADividerResizesTheItem) {
    HWND hwnd = header(0);
    // The press is exactly on item 0's right edge, so moving 30 pixels turns width 100 into 130.
    input.press(onScreen(hwnd, Point(100, 10)));
    input.moveTo(onScreen(hwnd, Point(130, 10)));
    input.release(onScreen(hwnd, Point(130, 10)));
    pumpMessages();
    EXPECT_EQ(told, (std::vector<HeaderNotice>{{HDN_BEGINTRACK, 0, 100},
                                       {HDN_TRACK, 0, 130},
                                       {HDN_ITEMCHANGING, 0, 130},
                                       {HDN_ITEMCHANGED, 0, 130},
                                       {HDN_ENDTRACK, 0, 130}}));
    // Item 1 keeps its width of 80 and shifts right by 30.
    EXPECT_EQ(itemRect(hwnd, 1), Rect(130, 0, 210, 22));

    // Refused at the start, nothing changes.
    refuseCode = HDN_BEGINTRACK;
    told.clear();
    // The divider is now at 130, where the first drag left it.
    input.press(onScreen(hwnd, Point(130, 10)));
    input.moveTo(onScreen(hwnd, Point(150, 10)));
    input.release(onScreen(hwnd, Point(150, 10)));
    pumpMessages();
    // After the refusal neither the move nor the release tells the parent anything.
    EXPECT_EQ(told, (std::vector<HeaderNotice>{{HDN_BEGINTRACK, 0, 130}}));
    EXPECT_EQ(itemRect(hwnd, 0), Rect(0, 0, 130, 22));
}

TEST_F(Header, ButtonsTellClicks) {
    HWND hwnd = header(HDS_BUTTONS);
    // x 140 is in the middle of item 1, far from both dividers, so this is a click and not a drag.
    input.click(onScreen(hwnd, Point(140, 10)));
    pumpMessages();
    EXPECT_EQ(told, (std::vector<HeaderNotice>{{HDN_ITEMCLICK, 1, -1}}));
    // The next header takes the same place, so the first must be gone for the click to reach the
    // new one.
    DestroyWindow(hwnd);
    HWND plain = header(0);
    input.click(onScreen(plain, Point(140, 10)));
    pumpMessages();
    EXPECT_TRUE(told.empty());
}

TEST_F(Header, ClassicFaceWithSortArrow) {
    HWND hwnd = header(0);
    HDITEM item;
    item.mask = HDI_FORMAT;
    // The format is replaced as a whole, so the alignment and string flags are given again beside
    // the arrow; the mask leaves text and width alone.
    item.fmt = HDF_LEFT | HDF_STRING | HDF_SORTUP;
    SendMessage(hwnd, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    pumpMessages();
    // "Name" starts 6 pixels in, its line in rows 3 .. 18 (boxes 7 .. 12 by 4 .. 14). The sort
    // arrow takes 8 + 6 pixels off the text's room (6 .. 94 becomes 6 .. 80) and points up from
    // x 80 + 6 + 4 = 90, row 22 / 2 - 2 = 9, one pixel wider on each side per row to row 12.
    const std::vector<PixelProbe> probes{
        {Point(0, 0), sys(COLOR_3DLIGHT), "outer ring, top left"},
        {Point(1, 1), sys(COLOR_3DHILIGHT), "inner ring, top left"},
        {Point(98, 20), sys(COLOR_3DSHADOW), "inner ring, bottom right"},
        {Point(99, 21), sys(COLOR_3DDKSHADOW), "outer ring, bottom right"},
        {Point(7, 4), sys(COLOR_BTNTEXT), "text"},
        {Point(6, 4), sys(COLOR_BTNFACE), "before the text"},
        {Point(90, 9), sys(COLOR_3DSHADOW), "arrow's point"},
        {Point(89, 9), sys(COLOR_BTNFACE), "beside the point"},
        {Point(87, 12), sys(COLOR_3DSHADOW), "arrow's base, left"},
        {Point(93, 12), sys(COLOR_3DSHADOW), "arrow's base, right"},
        {Point(94, 12), sys(COLOR_BTNFACE), "beyond the base"},
        {Point(270, 10), sys(COLOR_BTNFACE), "the empty rest"},
        {Point(240, 0), sys(COLOR_3DLIGHT), "the rest is raised too"},
        {Point(241, 1), sys(COLOR_3DHILIGHT), "its inner ring"},
    };
    // Item 0 fills 0 .. 100 by 0 .. 22, so its last column is 99 and its last row 21. The header
    // is 300 wide, which leaves 240 .. 300 without an item.
    expectPixels(hwnd, probes);
}

TEST_F(Header, OwnerDrawnItemsAreDrawnByTheParent) {
    HWND hwnd = header(0);
    std::vector<std::tuple<UINT, UINT, RECT>> drawn;
    // Set before the item becomes owner-drawn, so the paint that follows is caught. It captures a
    // local by reference and must not be called after the test returns.
    onDrawItem = [&](DRAWITEMSTRUCT& draw) { drawn.emplace_back(draw.CtlType, draw.itemID, draw.rcItem); };
    HDITEM item;
    item.mask = HDI_FORMAT;
    item.fmt = HDF_OWNERDRAW;
    SendMessage(hwnd, HDM_SETITEM, 1, reinterpret_cast<LPARAM>(&item));
    pumpMessages();
    // An assertion that ends the test, since the lines below read the first entry.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(std::get<0>(drawn[0]), ODT_HEADER);
    EXPECT_EQ(std::get<1>(drawn[0]), 1u);
    EXPECT_EQ(std::get<2>(drawn[0]), Rect(100, 0, 180, 22));
}

} // namespace
