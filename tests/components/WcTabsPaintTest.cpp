// The tab control's painted pixels: tab fills, hot looks and text colours by state, a caption of two
// lines with an accelerator, the highlight and hot bars, the card frame's recipes with the gap and
// the shadow, the cards of back rows, and three rows with rotation and aligned tabs.
//
// The test font draws every character as a solid box: 8 pixels of advance with ink in columns 1..6
// and rows 1..11 below the top of the line (ascent 12); an underline fills row 13.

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

// Colours of the headless desktop and the ones the tests give.
constexpr TColor face = static_cast<TColor>(0xC8D0D4);      // clBtnFace 212, 208, 200
constexpr TColor grey = static_cast<TColor>(0x808080);      // clBtnShadow: outlines and frames
constexpr TColor white = static_cast<TColor>(0xFFFFFF);
constexpr TColor selectedText = static_cast<TColor>(0x0000FF);
constexpr TColor unselectedText = static_cast<TColor>(0x800000);
constexpr TColor disabledText = static_cast<TColor>(0x008000);
constexpr TColor hotTrack = static_cast<TColor>(0x149BF0);  // HotTrackColor 240, 155, 20

// The tab control in the colours the tests give, on a white form.
void colourTabs(TTabsForm& form) {
    form.SetColor(clWhite);
    form.tabs->SetColor(clBtnFace);
    form.tabs->TextColors()->SetSelected(selectedText);
    form.tabs->TextColors()->SetUnselected(unselectedText);
    form.tabs->TextColors()->SetDisabled(disabledText);
}

class WcTabsPaintTest : public DesktopFixture {
protected:
    void TearDown() override {
        if (form) form->Free();
        DesktopFixture::TearDown();
    }
    void make(std::initializer_list<const char*> captions) {
        if (form) form->Free();
        form = NewObject<TTabsForm>(Application, colourTabs);
        tabs = form->tabs;
        for (const char* caption : captions) tabs->Tabs()->Add()->Caption = caption;
        tabs->RequestLayout();
    }
    void show() {
        form->Show();
        pumpMessages();
        tabs->InvalidateTabs();
        tabs->Repaint();
        pumpMessages();
    }
    TColor at(int x, int y) {
        HDC dc = GetDC(tabs->Handle());
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(tabs->Handle(), dc);
        return static_cast<TColor>(c & 0xFFFFFF);
    }
    void hover(int x, int y) {
        input.moveTo(tabs->ClientToScreen(TPoint{-5, 150}));
        input.moveTo(tabs->ClientToScreen(TPoint{x, y}));
        tabs->Repaint();
        pumpMessages();
    }
    InputInjector input;
    TTabsForm* form = nullptr;
    TWcTabControl* tabs = nullptr;
};

// Two tabs "Ab" and "Cde" on a top bar; tab 1 lies at 34, 3, 66, 25 (22 rows) with its caption
// at 38, 6, so (40, 10) is ink of its "C" and (50, 20) is its background below the glyphs.
TEST_F(WcTabsPaintTest, TabFillsHotLooksAndTextColoursByState) {
    struct Case {
        const char* name;
        std::function<void(TWcTabControl*)> setUp;
        bool hovered;
        TColor fill;
        TColor text;
    };
    // Gradients from light at the outer edge to dark at the card; row 17 of 22 at y 20 gives
    // c0 + trunc((c1 - c0) * 256 * 17 / 22) / 256 on each channel:
    //   clWindow to clBtnFace: 255 + (-43 * 256 * 17 / 22) / 256 -> 221, 218, 212.
    //   hot with the tab's colour: dark is clBtnFace (HSL 27, 29, 194) darkened by 30, HSL 27, 29,
    //   164, which is 184, 178, 164; row 17 -> 200, 195, 184.
    const Case cases[] = {
        {"unselected", [](TWcTabControl*) {}, false, static_cast<TColor>(0xD4DADD), unselectedText},
        {"hot tab", [](TWcTabControl*) {}, true, static_cast<TColor>(0xB8C3C8), selectedText},
        {"hot text", [](TWcTabControl* t) { t->SetHotTrackStyle(htsText); }, true, static_cast<TColor>(0xD4DADD),
         hotTrack},
        {"disabled", [](TWcTabControl* t) { t->Tabs()->Items(1)->Enabled = false; }, false,
         static_cast<TColor>(0xD4DADD), disabledText},
        {"flat", [](TWcTabControl* t) { t->SetUseGradients(false); }, false, white, unselectedText},
        {"not hot without hot tracking", [](TWcTabControl* t) { t->SetHotTrack(false); }, true,
         static_cast<TColor>(0xD4DADD), unselectedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({"Ab", "Cde"});
        tabs->SetTabIndex(0);
        c.setUp(tabs);
        show();
        if (c.hovered) hover(50, 20);
        EXPECT_EQ(at(50, 20), c.fill);
        EXPECT_EQ(at(40, 10), c.text);
    }
    // The selected tab (34 + 2 pixels wider on each side, 2 taller) is filled with the control's
    // colour, its caption 4 pixels in and centred: 38, 5, so (40, 10) is ink.
    make({"Ab", "Cde"});
    tabs->SetTabIndex(1);
    show();
    EXPECT_EQ(tabs->GetTabRect(1), (TRect{32, 1, 68, 25}));
    EXPECT_EQ(at(50, 20), face);
    EXPECT_EQ(at(40, 10), selectedText);
}

TEST_F(WcTabsPaintTest, ACaptionOfTwoLinesStacksItsLinesAndUnderlinesTheAccelerator) {
    make({"Ab\r\nC&d", "E"});
    tabs->SetTabIndex(1);
    tabs->TextColors()->SetUnselected(clBlack);
    show();
    SendMessage(tabs->Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
    tabs->RequestLayout();
    show();
    // Content 2 + 16 raised to "AAA" (24) by 32; the tab 30 by 38 at 2, 3; contents 6, 5, 28, 39;
    // the block of 32 rows centred in 34: 6 .. 38. Each line is 16 wide: x 6 + (22 - 16) div 2 = 9.
    EXPECT_EQ(tabs->FixedDimension(), 38);
    EXPECT_EQ(tabs->GetTabRect(0), (TRect{2, 3, 32, 41}));
    EXPECT_EQ(at(12, 10), clBlack);   // "A" of the first line, top 6
    EXPECT_EQ(at(12, 28), clBlack);   // "C" of the second line, top 22
    EXPECT_EQ(at(20, 28), clBlack);   // "d", drawn right after "C" without the "&"
    EXPECT_EQ(at(20, 35), clBlack);   // the accelerator's underline, row 22 + 13
    // Not under "C"; there the tab's gradient shows: 38 rows from clWindow to clBtnFace, row 32:
    // 255 - 11008 * 32 / 38 / 256 -> 218, 255 - 12032 * 32 / 38 / 256 -> 215, 14080 -> 208.
    EXPECT_EQ(at(12, 35), static_cast<TColor>(0xD0D7DA));
    // Between the lines, row 17 of 38: 235, 233, 230.
    EXPECT_EQ(at(12, 20), static_cast<TColor>(0xE6E9EB));
}

TEST_F(WcTabsPaintTest, HighlightBarOnTheSelectedTabAndHotBarOnTheHotOne) {
    make({"Ab", "Cde"});
    tabs->SetTabIndex(0);
    tabs->SetHotTrackStyle(htsTabBar);
    show();
    // Selected tab 0, 1, 34, 25 grown by 1 and cut to 6 rows at the top: -1, 0, 35, 6, filled
    // without a pen (so rows 0 .. 4) and clipped to the tab: clHighlight 10, 36, 106.
    EXPECT_EQ(at(17, 1), grey);  // the outline stays on top
    EXPECT_EQ(at(17, 2), static_cast<TColor>(0x6A240A));
    EXPECT_EQ(at(17, 4), static_cast<TColor>(0x6A240A));
    EXPECT_EQ(at(17, 5), face);
    // The hot tab's bar: its colour clBtnFace darkened by 40 (HSL 27, 29, 154: 175, 168, 153) over
    // 33, 2, 67, 8, so rows 2 .. 6.
    hover(50, 20);
    EXPECT_EQ(at(50, 5), static_cast<TColor>(0x99A8AF));
    EXPECT_EQ(at(40, 10), selectedText);  // the hot tab's text takes the selected colour
}

TEST_F(WcTabsPaintTest, CardFrameLeavesTheGapUnderTheSelectedTabAndShadesItsCorners) {
    make({"Ab", "Cde"});
    tabs->SetTabIndex(0);
    show();
    // Card 0, 25, 299, 99. The gap runs from A (1, 25) to Z (34, 25); Z itself is set.
    EXPECT_EQ(at(0, 25), grey);
    EXPECT_EQ(at(1, 25), face);
    EXPECT_EQ(at(33, 25), face);
    EXPECT_EQ(at(34, 25), grey);
    EXPECT_EQ(at(296, 25), grey);
    // The frame stands 2 in: column 297 and row 97. Outside it the form's white is darkened with
    // weight 30 (255 * 225 / 255 = 225) next to the frame and 15 (240) at the edge; the corner
    // pixels (298, 25) and (0, 98) belong to the outer line.
    EXPECT_EQ(at(297, 60), grey);
    EXPECT_EQ(at(150, 97), grey);
    EXPECT_EQ(at(298, 26), static_cast<TColor>(0xE1E1E1));
    EXPECT_EQ(at(298, 25), static_cast<TColor>(0xF0F0F0));
    EXPECT_EQ(at(299, 25), static_cast<TColor>(0xF0F0F0));
    EXPECT_EQ(at(1, 98), static_cast<TColor>(0xE1E1E1));
    EXPECT_EQ(at(0, 98), static_cast<TColor>(0xF0F0F0));
    EXPECT_EQ(at(0, 99), static_cast<TColor>(0xF0F0F0));
    EXPECT_EQ(at(299, 99), static_cast<TColor>(0xF0F0F0));
    // The command list of the card is left behind: it starts with the card's element.
    ASSERT_GE(tabs->FrameCommands().size(), 3u);
    EXPECT_EQ(tabs->FrameCommands()[0], 2);
    EXPECT_EQ(tabs->FrameCommands()[1], 1);
    EXPECT_EQ(tabs->FrameCommands()[2], 0);
}

TEST_F(WcTabsPaintTest, LeftBarWithoutTheFullFrame) {
    make({"Ab", "Cde"});
    tabs->SetTabOrientation(toLeft);
    tabs->SetShowFullFrame(false);
    tabs->SetTabIndex(0);
    show();
    EXPECT_FALSE(tabs->ShowShadow());
    // Card 35, 0, 299, 99; the selected tab's local L 0, R 26, B 35 give A (35, 98), Z (35, 73).
    // Recipe: move (34, 99), line (34, 98), move (34, 73), line (34, 0): the frame is column 34
    // from row 73 up to row 1, and (34, 99); rows 74 .. 98 join the tab.
    EXPECT_EQ(tabs->GetTabRect(0), (TRect{1, 73, 35, 99}));
    EXPECT_EQ(at(34, 40), grey);
    EXPECT_EQ(at(34, 73), grey);
    EXPECT_EQ(at(34, 1), grey);
    EXPECT_EQ(at(34, 0), white);  // the bar's background (the parent's colour)
    EXPECT_EQ(at(34, 85), face);  // the selected tab, open towards the card
    EXPECT_EQ(at(35, 0), face);   // no top, right or bottom line
    EXPECT_EQ(at(299, 50), face);
    EXPECT_EQ(at(150, 99), face);
}

// Six tabs of 30, 40, 56, 30, 40 and 30 pixels ("Ab", "Abcd", "Abcdef": 2 + text raised to 24,
// plus 6) on a bar 117 long (120 - 3 for the shadow), rows 5 apart: 30 + 40 fit 117, 56 does not;
// with two rows (107 + 5) "Abcd" no longer fits the second row; three rows (avail 107) hold
// 30 + 40, 56 + 30 and 40 + 30. Each tab takes len + 2 (overlap -1). FD 22, bar 3 + 22 + 2 x 17 = 59:
// row tops 37, 20, 3. The row's indent (5 per row) and the scroll offset of -2 move them right.
class WcTabsRowsTest : public WcTabsPaintTest {
protected:
    void makeRows() {
        make({"Ab", "Abcd", "Abcdef", "Ab", "Abcd", "Ab"});
        tabs->SetBounds(10, 10, 120, 100);
        tabs->SetMultiLine(true);
        tabs->SetTabIndex(-1);
        tabs->RequestLayout();
        tabs->CalculateLayout();
    }
    std::vector<TRect> rects() {
        std::vector<TRect> out;
        for (int i = 0; i < tabs->Tabs()->Count(); ++i) out.push_back(tabs->GetTabRect(i));
        return out;
    }
};

TEST_F(WcTabsRowsTest, ThreeRowsAndTheSelectedRowMovesNextToTheCard) {
    makeRows();
    EXPECT_EQ(tabs->RowCount(), 3);
    EXPECT_EQ(tabs->FixedDimension(), 22);
    EXPECT_EQ(rects(), (std::vector<TRect>{{2, 37, 32, 59},
                                           {34, 37, 74, 59},
                                           {7, 20, 63, 42},
                                           {65, 20, 95, 42},
                                           {12, 3, 52, 25},
                                           {54, 3, 84, 25}}));
    // Selecting tab 2 (row 1) rotates: row r becomes (r + 2) mod 3 and takes that row's place;
    // the tab grows by 2 at both ends and at the top.
    tabs->SetTabIndex(2);
    EXPECT_EQ(rects(), (std::vector<TRect>{{12, 3, 42, 25},
                                           {44, 3, 84, 25},
                                           {0, 35, 60, 59},
                                           {60, 37, 90, 59},
                                           {7, 20, 47, 42},
                                           {49, 20, 79, 42}}));
}

TEST_F(WcTabsRowsTest, AlignedRowsFillTheBar) {
    makeRows();
    tabs->SetAlignTabs(true);
    tabs->CalculateLayout();
    // Free room per row: 107 - (extent + 4): row 0 107 - 76 = 31 (16 and 15), row 1 107 - 92 = 15
    // (8 and 7), row 2 31 (16 and 15); every row then ends at 103.
    EXPECT_EQ(rects(), (std::vector<TRect>{{2, 37, 48, 59},
                                           {50, 37, 105, 59},
                                           {7, 20, 71, 42},
                                           {73, 20, 110, 42},
                                           {12, 3, 68, 25},
                                           {70, 3, 115, 25}}));
}

TEST_F(WcTabsRowsTest, BackRowsShowCardsInTheControlsColour) {
    makeRows();
    tabs->SetColor(static_cast<TColor>(0xFAE6E6));
    show();
    // Row 2's card is 10, 25, 119, 65: it shows right of row 1's last tab (which ends at 95);
    // row 1's card begins at 42 and row 0's at 59.
    EXPECT_EQ(at(100, 30), static_cast<TColor>(0xFAE6E6));
    EXPECT_EQ(at(100, 25), grey);
    EXPECT_EQ(at(100, 50), static_cast<TColor>(0xFAE6E6));
    EXPECT_EQ(at(100, 42), grey);
}

// Tab hints: over a tab its hint, over the empty part of the bar none, over the card the
// control's own hint (taken when loading ended).
TEST_F(WcTabsPaintTest, TabHintsFollowTheMouse) {
    auto* hinted = NewObject<TTabsForm>(Application, [](TTabsForm& form) {
        form.tabs->SetHint("card");
        form.tabs->SetTabHints(true);
    });
    TWcTabControl* t = hinted->tabs;
    t->Tabs()->Add()->Caption = "Ab";
    t->Tabs()->Add()->Caption = "Cde";
    t->Tabs()->Items(1)->Hint = "second";
    t->RequestLayout();
    hinted->Show();
    pumpMessages();
    input.moveTo(t->ClientToScreen(TPoint{50, 60}));
    input.moveTo(t->ClientToScreen(TPoint{50, 15}));
    EXPECT_EQ(t->Hint(), "second");
    input.moveTo(t->ClientToScreen(TPoint{200, 15}));  // the bar beyond the tabs
    EXPECT_EQ(t->Hint(), "");
    input.moveTo(t->ClientToScreen(TPoint{200, 60}));  // the card
    EXPECT_EQ(t->Hint(), "card");
    hinted->Free();
}

} // namespace
