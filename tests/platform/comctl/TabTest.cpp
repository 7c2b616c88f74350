// The tab control: where its tabs and its display area lie, selection with the parent's veto,
// the scroller of a line of tabs too long for the control, several rows, owner-drawn tabs and
// the classic face.
//
// Geometry by hand with the fixed test font (8 pixels a character, 16 high): a row of tabs is
// 16 + 2 * 3 = 22 high and a tab is its text plus 6 on each side, so "One", "Second" and "Three"
// are 36, 60 and 52 long, starting 2 pixels in: x 2 .. 38, 38 .. 98, 98 .. 150, y 2 .. 24. The
// band of one row is 22 + 2 = 24; the display area lies 4 pixels in from the control's sides
// and 4 beyond the band (2 before bottom tabs, 1 beside side tabs).

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/comctl/ComCtlFixture.h"

using namespace testing_support;

namespace {

struct DrawnTab {
    UINT type, id, state;
    RECT rect;
};

class Tabs : public ComCtlTest {
protected:
    void SetUp() override {
        ComCtlTest::SetUp();
        onNotify = [this](NMHDR& header) -> std::optional<LRESULT> {
            if (header.code == TCN_SELCHANGING) return refuse ? TRUE : FALSE;
            return std::nullopt;
        };
        onDrawItem = [this](DRAWITEMSTRUCT& draw) { drawn.push_back(DrawnTab{draw.CtlType, draw.itemID, draw.itemState, draw.rcItem}); };
    }
    HWND tabs(DWORD style, int width = 300, int height = 200) {
        HWND hwnd = child(WC_TABCONTROL, "", style, Bounds(10, 10, width, height));
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        int index = 0;
        for (const char* text : {"One", "Second", "Three"}) {
            TCITEM item;
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(text);
            SendMessage(hwnd, TCM_INSERTITEM, index++, reinterpret_cast<LPARAM>(&item));
        }
        pumpMessages();
        notes.clear();
        return hwnd;
    }
    static RECT itemRect(HWND hwnd, int index) {
        RECT r;
        SendMessage(hwnd, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    bool refuse = false;
    std::vector<DrawnTab> drawn;
};

TEST_F(Tabs, TabsLieAlongTheTopAndTheFirstIsSelected) {
    HWND hwnd = tabs(0);
    EXPECT_EQ(itemRect(hwnd, 0), Rect(2, 2, 38, 24));
    EXPECT_EQ(itemRect(hwnd, 1), Rect(38, 2, 98, 24));
    EXPECT_EQ(itemRect(hwnd, 2), Rect(98, 2, 150, 24));
    EXPECT_EQ(SendMessage(hwnd, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(hwnd, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(hwnd, TCM_GETROWCOUNT, 0, 0), 1);
    TCHITTESTINFO hit;
    hit.pt = Point(100, 10);
    EXPECT_EQ(SendMessage(hwnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    hit.pt = Point(200, 10);
    EXPECT_EQ(SendMessage(hwnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
}

TEST_F(Tabs, DisplayAreaOnEachSide) {
    struct Case {
        const char* name;
        DWORD style;
        RECT display;
    };
    const std::vector<Case> cases{
        {"top", 0, Rect(4, 28, 296, 196)},
        {"bottom", TCS_BOTTOM, Rect(4, 4, 296, 174)},
        {"left", TCS_VERTICAL, Rect(25, 4, 296, 196)},
        {"right", TCS_VERTICAL | TCS_RIGHT, Rect(4, 4, 275, 196)},
    };
    for (const Case& c : cases) {
        HWND hwnd = tabs(c.style);
        RECT r = Rect(0, 0, 300, 200);
        SendMessage(hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r, c.display) << c.name;
        SendMessage(hwnd, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r, Rect(0, 0, 300, 200)) << c.name << ": and back";
        DestroyWindow(hwnd);
    }
    // Bottom tabs lie 2 pixels above the control's bottom; side tabs run down the side.
    HWND bottom = tabs(TCS_BOTTOM);
    EXPECT_EQ(itemRect(bottom, 1), Rect(38, 176, 98, 198));
    HWND left = tabs(TCS_VERTICAL);
    EXPECT_EQ(itemRect(left, 1), Rect(2, 38, 24, 98));
}

TEST_F(Tabs, ClickSelectsUnlessTheParentRefuses) {
    HWND hwnd = tabs(0);
    input.click(onScreen(hwnd, Point(60, 10)));
    pumpMessages();
    EXPECT_EQ(SendMessage(hwnd, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(codesFrom(hwnd), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));

    refuse = true;
    notes.clear();
    input.click(onScreen(hwnd, Point(120, 10)));
    pumpMessages();
    EXPECT_EQ(SendMessage(hwnd, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(codesFrom(hwnd), (std::vector<UINT>{TCN_SELCHANGING, NM_CLICK}));

    // Selecting by message tells nothing.
    notes.clear();
    EXPECT_EQ(SendMessage(hwnd, TCM_SETCURSEL, 2, 0), 1);
    EXPECT_TRUE(codesFrom(hwnd).empty());
    EXPECT_EQ(SendMessage(hwnd, TCM_GETCURSEL, 0, 0), 2);

    // Arrow keys move the selection, asking the parent.
    refuse = false;
    SetFocus(hwnd);
    input.key(VK_LEFT);
    pumpMessages();
    EXPECT_EQ(SendMessage(hwnd, TCM_GETCURSEL, 0, 0), 1);
}

TEST_F(Tabs, ALineTooLongScrollsWithItsUpDown) {
    // 120 wide: 116 for the tabs, which need 148. The scroller's two 17-pixel arrows sit at the
    // line's right end, centred on the row: x 86 .. 120, y 2 + (22 - 17) / 2 = 4 .. 21. The
    // last first tab is the one from which the rest fits in 116 - 34 = 82: "Three" (52).
    HWND hwnd = tabs(0, 120, 100);
    HWND scroller = FindWindowEx(hwnd, nullptr, UPDOWN_CLASS, nullptr);
    ASSERT_NE(scroller, nullptr);
    RECT r;
    GetWindowRect(scroller, &r);
    EXPECT_EQ(r, Rect(96, 14, 130, 31)) << "on the screen, the control at (10, 10)";
    int lower = -1, upper = -1;
    SendMessage(scroller, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);

    const POINT rightArrow = onScreen(scroller, Point(25, 8));
    input.click(rightArrow);
    pumpMessages();
    EXPECT_EQ(itemRect(hwnd, 1), Rect(2, 2, 62, 24)) << "the second tab first";
    input.click(rightArrow);
    input.click(rightArrow);
    pumpMessages();
    EXPECT_EQ(itemRect(hwnd, 2), Rect(2, 2, 54, 24)) << "no farther than the last";

    // Wide enough again, the scroller goes.
    SetWindowPos(hwnd, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(FindWindowEx(hwnd, nullptr, UPDOWN_CLASS, nullptr), nullptr);
    EXPECT_EQ(itemRect(hwnd, 0), Rect(2, 2, 38, 24));
}

TEST_F(Tabs, SeveralRowsKeepTheSelectedRowNextToTheDisplay) {
    // 116 pixels a row: "One" and "Second" (96) share one, "Three" takes the next. Rows are
    // stretched to 116: One and Second get 10 more each, Three 64 more. The row of the selected
    // tab lies nearest the display area.
    HWND hwnd = tabs(TCS_MULTILINE, 120, 100);
    EXPECT_EQ(SendMessage(hwnd, TCM_GETROWCOUNT, 0, 0), 2);
    EXPECT_EQ(itemRect(hwnd, 2), Rect(2, 2, 118, 24));
    EXPECT_EQ(itemRect(hwnd, 0), Rect(2, 24, 48, 46));
    EXPECT_EQ(itemRect(hwnd, 1), Rect(48, 24, 118, 46));
    RECT r = Rect(0, 0, 120, 100);
    SendMessage(hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, Rect(4, 50, 116, 96)) << "below a band of 2 * 22 + 2";

    input.click(onScreen(hwnd, Point(50, 10)));
    pumpMessages();
    EXPECT_EQ(SendMessage(hwnd, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(itemRect(hwnd, 0), Rect(2, 2, 48, 24));
    EXPECT_EQ(itemRect(hwnd, 2), Rect(2, 24, 118, 46));
}

TEST_F(Tabs, ClassicFace) {
    HWND hwnd = tabs(0);
    // The selected tab "One" is drawn over (0, 0) .. (40, 25): highlight on its left and top,
    // shadow (x 38) and dark shadow (x 39) on its right; it opens into the display area's frame,
    // whose top is one highlight line at y 24. Its text is raised a pixel: "One" (24 wide)
    // centred in 2 .. 38 starts at x 8, its 16-pixel line centred in rows 1 .. 23 starts at
    // row 4, and a character's box covers its columns 1 .. 6 and rows 1 .. 11.
    const std::vector<PixelProbe> probes{
        {Point(20, 0), sys(COLOR_3DHILIGHT), "selected tab's top"},
        {Point(0, 10), sys(COLOR_3DHILIGHT), "selected tab's left"},
        {Point(38, 10), sys(COLOR_3DSHADOW), "selected tab's right, inner"},
        {Point(39, 10), sys(COLOR_3DDKSHADOW), "selected tab's right, outer"},
        {Point(20, 24), sys(COLOR_BTNFACE), "the frame is open under the selected tab"},
        {Point(60, 24), sys(COLOR_3DHILIGHT), "the frame's top under another tab"},
        {Point(60, 2), sys(COLOR_3DHILIGHT), "an unselected tab's top, 2 lower"},
        {Point(60, 1), sys(COLOR_BTNFACE), "above an unselected tab"},
        {Point(96, 10), sys(COLOR_3DSHADOW), "unselected tab's right, inner"},
        {Point(97, 10), sys(COLOR_3DDKSHADOW), "unselected tab's right, outer"},
        {Point(98, 10), sys(COLOR_3DHILIGHT), "next tab's left"},
        {Point(0, 100), sys(COLOR_3DHILIGHT), "frame's left"},
        {Point(298, 100), sys(COLOR_3DSHADOW), "frame's right, inner"},
        {Point(299, 100), sys(COLOR_3DDKSHADOW), "frame's right, outer"},
        {Point(100, 198), sys(COLOR_3DSHADOW), "frame's bottom, inner"},
        {Point(100, 199), sys(COLOR_3DDKSHADOW), "frame's bottom, outer"},
        {Point(9, 5), sys(COLOR_BTNTEXT), "selected text's first character"},
        {Point(8, 5), sys(COLOR_BTNFACE), "before it"},
        {Point(15, 10), sys(COLOR_BTNFACE), "between characters"},
        {Point(9, 16), sys(COLOR_BTNFACE), "below the characters"},
        // "Second" (48 wide) in 38 .. 98 starts at 44, its line at row 2 + 3 = 5.
        {Point(45, 6), sys(COLOR_BTNTEXT), "unselected text"},
        {Point(45, 5), sys(COLOR_BTNFACE), "above it"},
        {Point(150, 100), sys(COLOR_BTNFACE), "the display area"},
    };
    expectPixels(hwnd, probes);
}

TEST_F(Tabs, OwnerDrawnTabsAreDrawnByTheParent) {
    HWND hwnd = tabs(TCS_OWNERDRAWFIXED);
    drawn.clear();
    repaint(hwnd);
    ASSERT_EQ(drawn.size(), 3u);
    // Unselected tabs first, the selected one last, raised a pixel.
    EXPECT_EQ(drawn[0].type, ODT_TAB);
    EXPECT_EQ(drawn[0].id, 1u);
    EXPECT_EQ(drawn[0].rect, Rect(38, 2, 98, 24));
    EXPECT_EQ(drawn[0].state, 0u);
    EXPECT_EQ(drawn[1].id, 2u);
    EXPECT_EQ(drawn[2].id, 0u);
    EXPECT_EQ(drawn[2].state, ODS_SELECTED);
    EXPECT_EQ(drawn[2].rect, Rect(2, 1, 38, 23));
    EXPECT_EQ(pixel(hwnd, Point(9, 5)), sys(COLOR_BTNFACE)) << "no text of its own";
}

} // namespace
