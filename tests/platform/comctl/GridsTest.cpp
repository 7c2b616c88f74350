// The class library's grids: cell geometry, the classic face, selecting with the mouse and the
// keyboard, scrolling, the string grid's texts and lines, and the published properties.
//
// Geometry by hand: columns 64 and rows 24 wide with a 1-pixel line after each, so cell (c, r)
// of the unscrolled grid starts at (65 c, 25 r). A 330 x 130 grid with a client edge has a
// 326 x 126 client area: the 5 x 5 default cells (325 x 125 with their lines) fit without
// scroll bars.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Grids.h"
#include "platform/vcl/TypInfo.h"
#include "tests/platform/comctl/VclFormFixture.h"

using namespace testing_support;

namespace {

class Grids : public VclFormTest {
protected:
    void SetUp() override {
        VclFormTest::SetUp();
        grid = new TStringGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 330, 130);
    }
    POINT at(int x, int y) const { return VclFormTest::at(grid, x, y); }
    COLORREF pixel(int x, int y) const { return screenPixel(at(x, y)); }

    TStringGrid* grid = nullptr;
};

TEST_F(Grids, CellsAndPointsByHand) {
    show();
    EXPECT_EQ(grid->ClientRect(), TRect(0, 0, 326, 126));
    EXPECT_FALSE(GetWindowLongPtr(grid->Handle(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) << "everything fits";
    EXPECT_EQ(grid->CellRect(0, 0), TRect(0, 0, 64, 24));
    EXPECT_EQ(grid->CellRect(2, 1), TRect(130, 25, 194, 49));
    // A point on a cell's line belongs to the cell; the last column's line is x 324.
    struct Case {
        int x, y, col, row;
    };
    const std::vector<Case> cases{{140, 30, 2, 1}, {194, 30, 2, 1}, {195, 30, 3, 1}, {10, 124, 0, 4}, {324, 10, 4, 0}, {325, 10, -1, -1}};
    for (const Case& c : cases) {
        int col = -2, row = -2;
        grid->MouseToCell(c.x, c.y, col, row);
        EXPECT_EQ(col, c.col) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    EXPECT_EQ(grid->VisibleColCount(), 4);
    EXPECT_EQ(grid->VisibleRowCount(), 4);
    grid->SetColWidths(1, 20);
    EXPECT_EQ(grid->CellRect(2, 1), TRect(86, 25, 150, 49)) << "after a column 20 wide";
}

TEST_F(Grids, ClassicFace) {
    grid->SetCells(2, 1, "ab");
    grid->SetCells(0, 1, "x");
    show();
    struct Probe {
        POINT at;
        COLORREF color;
        const char* what;
    };
    // Text 2 pixels into its cell: "ab" in cell (2, 1) from (132, 27), its first box 133 .. 138
    // by 28 .. 38.
    const std::vector<Probe> probes{
        {Point(30, 12), sys(COLOR_BTNFACE), "a fixed cell"},
        {Point(0, 0), sys(COLOR_3DHILIGHT), "its raised edge, top left"},
        {Point(63, 23), sys(COLOR_3DSHADOW), "its raised edge, bottom right"},
        {Point(64, 12), RGB(0, 0, 0), "the line after a fixed cell"},
        {Point(100, 24), RGB(0, 0, 0), "the line under the fixed row"},
        {Point(129, 40), RGB(192, 192, 192), "a line between cells"},
        {Point(100, 74), RGB(192, 192, 192), "a line between rows"},
        {Point(100, 40), sys(COLOR_WINDOW), "the current cell is plain"},
        {Point(133, 28), sys(COLOR_WINDOWTEXT), "a cell's text"},
        {Point(132, 28), sys(COLOR_WINDOW), "before it"},
        {Point(133, 27), sys(COLOR_WINDOW), "above it"},
        {Point(3, 28), sys(COLOR_WINDOWTEXT), "a fixed cell's text"},
    };
    for (const Probe& p : probes) EXPECT_EQ(pixel(p.at.X, p.at.Y), p.color) << p.what;
}

TEST_F(Grids, MouseAndKeysSelect) {
    std::vector<std::pair<int, int>> asked;
    bool allow = true;
    grid->OnSelectCell = [&](TObject*, int col, int row, bool& can) {
        asked.emplace_back(col, row);
        can = allow;
    };
    show();
    input.click(at(140, 60));  // cell (2, 2)
    pumpMessages();
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 2);
    input.keyDown(VK_SHIFT);
    input.click(at(210, 80));  // cell (3, 3)
    input.keyUp(VK_SHIFT);
    pumpMessages();
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 3}));
    // Selected cells other than the current one are on the highlight.
    EXPECT_EQ(pixel(150, 60), sys(COLOR_HIGHLIGHT)) << "cell (2, 2)";
    EXPECT_EQ(pixel(210, 60), sys(COLOR_HIGHLIGHT)) << "cell (3, 2)";
    EXPECT_EQ(pixel(215, 85), sys(COLOR_WINDOW)) << "the current cell (3, 3)";

    input.key(VK_LEFT);
    input.key(VK_UP);
    pumpMessages();
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 2, 2}));
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {2, 3}, {2, 2}}));

    allow = false;
    input.key(VK_DOWN);
    input.click(at(280, 110));
    pumpMessages();
    EXPECT_EQ(grid->Col(), 2) << "refused";
    EXPECT_EQ(grid->Row(), 2);

    // Fixed cells cannot be chosen; Home goes to the first scrolling column.
    allow = true;
    input.click(at(10, 110));
    pumpMessages();
    EXPECT_EQ(grid->Col(), 2);
    input.key(VK_HOME);
    pumpMessages();
    EXPECT_EQ(grid->Col(), 1);
}

TEST_F(Grids, ScrollingKeepsTheFixedRows) {
    grid->SetRowCount(20);
    show();
    // 20 rows need a vertical bar; with it only 309 of the 325 pixels of columns fit, so a
    // horizontal bar too, leaving 109 rows of pixels: the fixed row, then 3 whole rows of 25.
    // The last top row shows rows up to 19 in the 84 pixels under the fixed row: 17.
    EXPECT_TRUE(GetWindowLongPtr(grid->Handle(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(GetWindowLongPtr(grid->Handle(), GWL_STYLE) & WS_HSCROLL);
    EXPECT_EQ(grid->ClientRect(), TRect(0, 0, 309, 109));
    EXPECT_EQ(grid->VisibleRowCount(), 3);
    SendMessage(grid->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(grid->TopRow(), 4);
    EXPECT_EQ(grid->CellRect(1, 4), TRect(65, 25, 129, 49)) << "right under the fixed row";
    EXPECT_EQ(grid->CellRect(1, 3), TRect(0, 0, 0, 0)) << "scrolled away";
    SendMessage(grid->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(grid->TopRow(), 17);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_POS;
    GetScrollInfo(grid->Handle(), SB_VERT, &info);
    EXPECT_EQ(info.nMax, 16);
    EXPECT_EQ(info.nPos, 16);
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(grid->TopRow(), 6);

    // Moving to a cell out of view brings it in.
    grid->SetFocus();
    input.keyDown(VK_CONTROL);
    input.key(VK_END);
    input.keyUp(VK_CONTROL);
    pumpMessages();
    EXPECT_EQ(grid->Row(), 19);
    EXPECT_EQ(grid->TopRow(), 17);
    EXPECT_EQ(grid->Col(), 4);
    EXPECT_EQ(grid->LeftCol(), 2) << "column 4 whole in 309 - 65 = 244 pixels: columns 2 .. 4";
}

TEST_F(Grids, StringGridLines) {
    grid->Rows(1)->Add("first");
    grid->Rows(1)->Add("second");
    EXPECT_EQ(grid->Cells(0, 1), "first");
    EXPECT_EQ(grid->Cells(1, 1), "second");
    grid->SetCells(2, 3, "x");
    EXPECT_EQ(grid->Cols(2)->Strings(3), "x");
    EXPECT_EQ(grid->Cols(2)->Count(), 5);
    grid->Cols(2)->SetStrings(0, "title");
    EXPECT_EQ(grid->Cells(2, 0), "title");
    grid->Rows(1)->Clear();
    EXPECT_EQ(grid->Cells(0, 1), "");
    EXPECT_EQ(grid->Cells(1, 1), "");
}

TEST_F(Grids, DrawCellAndPublishedProperties) {
    std::vector<std::pair<int, int>> drawn;
    grid->OnDrawCell = [&](TObject* sender, int col, int row, const TRect& rect, TGridDrawState state) {
        drawn.emplace_back(col, row);
        if (col == 1 && row == 1 && state.Contains(gdFocused)) {
            auto* g = static_cast<TStringGrid*>(sender);
            g->Canvas()->Brush()->SetColor(clRed);
            g->Canvas()->FillRect(rect);
        }
    };
    SetOrdProp(grid, "FixedColor", clYellow);
    EXPECT_EQ(GetOrdProp(grid, "FixedColor"), clYellow);
    EXPECT_EQ(GetEnumProp(grid, "ScrollBars"), "ssBoth");
    show();
    EXPECT_EQ(drawn.size(), 25u);
    EXPECT_EQ(pixel(100, 40), RGB(255, 0, 0)) << "the handler's cell";
    EXPECT_EQ(pixel(30, 12), RGB(255, 255, 0)) << "fixed cells in FixedColor";
    SetEnumProp(grid, "ScrollBars", "ssNone");
    grid->SetRowCount(20);
    pumpMessages();
    EXPECT_FALSE(GetWindowLongPtr(grid->Handle(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

} // namespace
