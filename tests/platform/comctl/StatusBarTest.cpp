// The status bar: its place along its parent's bottom, its parts, their texts and borders, the
// simple mode, owner-drawn parts and the size grip.
//
// Geometry by hand with the fixed test font (16 pixels high): the bar is 16 + 7 = 23 high, so
// along the bottom of its 400 x 300 parent it covers y 277 .. 300. Parts start 2 pixels below
// the bar's top and 2 pixels after the previous part's right edge; with a grip (a square as high
// as the bar) the last part stops at 400 - 23 = 377.

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/comctl/ComCtlFixture.h"

using namespace testing_support;

namespace {

class StatusBar : public ComCtlTest {
protected:
    HWND statusBar(DWORD style, std::vector<int> rights = {100, 250, -1}) {
        HWND bar = child(STATUSCLASSNAME, "", style, Rect(0, 0, 10, 10));
        SendMessage(bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SendMessage(parent, WM_SIZE, 0, MAKELPARAM(400, 300));
        SendMessage(bar, WM_SIZE, 0, MAKELPARAM(400, 300));
        SendMessage(bar, SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
        pumpMessages();
        return bar;
    }
    static RECT partRect(HWND bar, int part) {
        RECT r;
        SendMessage(bar, SB_GETRECT, part, reinterpret_cast<LPARAM>(&r));
        return r;
    }
};

TEST_F(StatusBar, LiesAlongTheParentsBottomAndFollowsIt) {
    HWND bar = statusBar(0);
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r, Rect(0, 277, 400, 300));
    // The parent grows and forwards its WM_SIZE.
    SetWindowPos(parent, nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    SendMessage(bar, WM_SIZE, 0, MAKELPARAM(500, 350));
    GetWindowRect(bar, &r);
    EXPECT_EQ(r, Rect(0, 327, 500, 350));
}

TEST_F(StatusBar, PartsAndTheirRectangles) {
    struct Case {
        const char* name;
        DWORD style;
        std::vector<RECT> parts;
    };
    const std::vector<Case> cases{
        {"without a grip", 0, {Rect(0, 2, 100, 23), Rect(102, 2, 250, 23), Rect(252, 2, 400, 23)}},
        {"with a grip", SBARS_SIZEGRIP, {Rect(0, 2, 100, 23), Rect(102, 2, 250, 23), Rect(252, 2, 377, 23)}},
    };
    for (const Case& c : cases) {
        HWND bar = statusBar(c.style);
        for (std::size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(partRect(bar, static_cast<int>(i)), c.parts[i]) << c.name << ", part " << i;
        DestroyWindow(bar);
    }
    HWND bar = statusBar(0);
    int rights[4] = {};
    EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(rights)), 3);
    EXPECT_EQ(rights[1], 250);
    EXPECT_EQ(rights[2], -1);
    int borders[3] = {-1, -1, -1};
    SendMessage(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    EXPECT_EQ(borders[0], 0);
    EXPECT_EQ(borders[1], 2);
    EXPECT_EQ(borders[2], 2);

    // The simple mode shows one part across the bar and keeps the parts' texts apart.
    SendMessage(bar, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("part one"));
    SendMessage(bar, SB_SIMPLE, TRUE, 0);
    SendMessage(bar, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>("simple"));
    EXPECT_TRUE(SendMessage(bar, SB_ISSIMPLE, 0, 0));
    EXPECT_EQ(partRect(bar, 0), Rect(0, 2, 400, 23));
    SendMessage(bar, SB_SIMPLE, FALSE, 0);
    char text[32] = {};
    EXPECT_EQ(LOWORD(SendMessage(bar, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(text))), 8);
    EXPECT_STREQ(text, "part one");
}

TEST_F(StatusBar, TextsSplitAtTabsAndSunkenBorders) {
    HWND bar = statusBar(0);
    SendMessage(bar, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("L\tC\tR"));
    SendMessage(bar, SB_SETTEXT, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(""));
    SendMessage(bar, SB_SETTEXT, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>(""));
    pumpMessages();
    // Part 0 (0 .. 100 by 2 .. 23) has a one-pixel sunken border; its text runs in 2 .. 98 by
    // 3 .. 22: "L" at the left (x 2, box 3 .. 8), "C" centred (x 2 + (96 - 8) / 2 = 46, box
    // 47 .. 52), "R" at the right (x 90, box 91 .. 96); the 16-pixel line centred in the 19 rows
    // from 3 starts at row 3 + (19 - 16) / 2 = 4, so the boxes cover rows 5 .. 15.
    const std::vector<PixelProbe> probes{
        {Point(50, 2), sys(COLOR_3DSHADOW), "part's top"},
        {Point(0, 10), sys(COLOR_3DSHADOW), "part's left"},
        {Point(99, 10), sys(COLOR_3DHILIGHT), "part's right"},
        {Point(50, 22), sys(COLOR_3DHILIGHT), "part's bottom"},
        {Point(50, 1), sys(COLOR_BTNFACE), "above the part"},
        {Point(101, 10), sys(COLOR_BTNFACE), "between parts"},
        {Point(3, 5), sys(COLOR_BTNTEXT), "left text"},
        {Point(2, 5), sys(COLOR_BTNFACE), "before it"},
        {Point(47, 5), sys(COLOR_BTNTEXT), "centred text"},
        {Point(46, 5), sys(COLOR_BTNFACE), "before it"},
        {Point(96, 15), sys(COLOR_BTNTEXT), "right text"},
        {Point(97, 15), sys(COLOR_BTNFACE), "after it"},
        {Point(91, 4), sys(COLOR_BTNFACE), "above it"},
        {Point(150, 2), sys(COLOR_BTNFACE), "a part without borders"},
        {Point(300, 2), sys(COLOR_3DHILIGHT), "a raised part's top"},
        {Point(399, 10), sys(COLOR_3DSHADOW), "a raised part's right"},
    };
    expectPixels(bar, probes);
}

TEST_F(StatusBar, OwnerDrawnPartIsDrawnByTheParent) {
    HWND bar = statusBar(0);
    std::vector<std::pair<UINT, RECT>> drawn;
    ULONG_PTR data = 0;
    onDrawItem = [&](DRAWITEMSTRUCT& draw) {
        drawn.emplace_back(draw.itemID, draw.rcItem);
        data = draw.itemData;
    };
    SendMessage(bar, SB_SETTEXT, 1 | SBT_OWNERDRAW, 4242);
    pumpMessages();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, 1u);
    EXPECT_EQ(drawn[0].second, Rect(103, 3, 249, 22)) << "inside the part's border";
    EXPECT_EQ(data, 4242u);
    EXPECT_EQ(SendMessage(bar, SB_GETTEXT, 1, 0), 4242);
}

TEST_F(StatusBar, GripSizesTheParent) {
    HWND bar = statusBar(SBARS_SIZEGRIP);
    // The grip covers x 377 .. 400 of the bar, at y 277 .. 300 on the screen.
    EXPECT_EQ(SendMessage(bar, WM_NCHITTEST, 0, MAKELPARAM(390, 290)), HTBOTTOMRIGHT);
    EXPECT_EQ(SendMessage(bar, WM_NCHITTEST, 0, MAKELPARAM(370, 290)), HTCLIENT);
    std::vector<WPARAM> commands;
    onMessage = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_SYSCOMMAND) return std::nullopt;
        commands.push_back(wParam);
        return 0;
    };
    input.press(Point(390, 290));
    input.release(Point(390, 290));
    pumpMessages();
    EXPECT_EQ(commands, (std::vector<WPARAM>{SC_SIZE + WMSZ_BOTTOMRIGHT}));
    // Without the grip style there is none.
    HWND plain = statusBar(0);
    EXPECT_EQ(SendMessage(plain, WM_NCHITTEST, 0, MAKELPARAM(390, 290)), HTCLIENT);
}

} // namespace
