// The class library's tool bar: its tool buttons placed on the native buttons, clicks, check
// buttons, drop-down menus, its edges and the drawing in stages through its events.
//
// Geometry by hand: the bar lies along its form's top, 29 high; its top edge (an outer lowered
// and an inner raised line) takes the two top rows of the window, so its client area starts at
// y 2. Buttons are 23 x 22 from the client's corner: "open" at x 0 .. 23, a separator 8 wide,
// the check button "bold" at 31 .. 54, the drop-down button "more" 15 wider for its arrow at
// 54 .. 92.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/win/ModalLoop.h"
#include "tests/platform/comctl/VclFormFixture.h"

using namespace testing_support;

namespace {

struct DrawnPart {
    std::string what;
    TCustomDrawStage stage;
    TCustomDrawState state;
};
bool operator==(const DrawnPart& a, const DrawnPart& b) { return a.what == b.what && a.stage == b.stage && a.state == b.state; }
std::ostream& operator<<(std::ostream& out, const DrawnPart& d) {
    return out << "{" << d.what << ", " << d.stage << ", " << d.state.Bits() << "}";
}

class VclToolBar : public VclFormTest {
protected:
    void SetUp() override {
        VclFormTest::SetUp();
        bar = new TToolBar(form);
        bar->SetParent(form);
        open = button("open", tbsButton);
        button("", tbsSeparator);
        bold = button("bold", tbsCheck);
        more = button("more", tbsDropDown);
        menu = new TPopupMenu(form);
        more->SetDropdownMenu(menu);
    }
    TToolButton* button(const String& caption, TToolButtonStyle style) {
        auto* result = new TToolButton(form);
        result->SetCaption(caption);
        result->SetStyle(style);
        result->SetParent(bar);
        result->OnClick = [this, caption](TObject*) { clicks.push_back(caption); };
        return result;
    }
    // A point of the bar's client area on the screen.
    POINT at(int x, int y) const { return VclFormTest::at(bar, x, y); }

    TToolBar* bar = nullptr;
    TToolButton* open = nullptr;
    TToolButton* bold = nullptr;
    TToolButton* more = nullptr;
    TPopupMenu* menu = nullptr;
    std::vector<String> clicks;
};

TEST_F(VclToolBar, ButtonsTakeTheirNativeButtonsPlaces) {
    show();
    EXPECT_EQ(bar->BoundsRect(), TRect(0, 0, 400, 29));
    EXPECT_EQ(bar->ClientRect(), TRect(0, 0, 400, 27)) << "two rows of top edge";
    ASSERT_EQ(bar->ButtonCount(), 4);
    EXPECT_EQ(open->BoundsRect(), TRect(0, 0, 23, 22));
    EXPECT_EQ(bar->Buttons(1)->BoundsRect(), TRect(23, 0, 31, 22));
    EXPECT_EQ(bold->BoundsRect(), TRect(31, 0, 54, 22));
    EXPECT_EQ(more->BoundsRect(), TRect(54, 0, 92, 22));
    EXPECT_EQ(bold->Index(), 2);

    // A hidden button gives its place up; a wider separator pushes the rest along.
    open->SetVisible(false);
    EXPECT_EQ(bold->BoundsRect(), TRect(8, 0, 31, 22));
    bar->Buttons(1)->SetWidth(20);
    EXPECT_EQ(bold->BoundsRect(), TRect(20, 0, 43, 22));
}

TEST_F(VclToolBar, EdgesLieOutsideTheClientArea) {
    show();
    // Outer lowered: shadow on the top row; inner raised: highlight on the next.
    EXPECT_EQ(screenPixel(Point(200, 0)), sys(COLOR_3DSHADOW));
    EXPECT_EQ(screenPixel(Point(200, 1)), sys(COLOR_3DHILIGHT));
    bar->SetEdgeBorders(TEdgeBorders{ebTop, ebBottom});
    pumpMessages();
    EXPECT_EQ(bar->ClientRect(), TRect(0, 0, 400, 25));
    // At the bottom the lowered outer line is the highlight (row 28), the raised inner one the
    // shadow (row 27).
    EXPECT_EQ(screenPixel(Point(200, 28)), sys(COLOR_3DHILIGHT));
    EXPECT_EQ(screenPixel(Point(200, 27)), sys(COLOR_3DSHADOW));
}

TEST_F(VclToolBar, ClicksCheckButtonsAndDropDownMenus) {
    show();
    input.click(at(11, 11));
    pumpMessages();
    EXPECT_EQ(clicks, (std::vector<String>{"open"}));
    input.click(at(42, 11));
    pumpMessages();
    EXPECT_TRUE(bold->Down());
    input.click(at(42, 11));
    pumpMessages();
    EXPECT_FALSE(bold->Down());
    EXPECT_EQ(clicks, (std::vector<String>{"open", "bold", "bold"}));

    // The arrow (77 .. 92) drops the menu down below the button, at its left edge.
    bool shown = false;
    menu->OnPopup = [&](TObject*) { shown = true; };
    win::ScopedModalIdleHandler close([] {
        EndMenu();
        return true;
    });
    input.click(at(85, 11));
    pumpMessages();
    EXPECT_TRUE(shown);
    EXPECT_EQ(menu->PopupPoint(), TPoint(54, 24)) << "the button's bottom-left corner, 2 below the form's top";
    EXPECT_EQ(menu->PopupComponent(), more);
    EXPECT_EQ(clicks.size(), 3u) << "the arrow does not click";

    // Down set in code shows on the native button.
    bold->SetDown(true);
    TBBUTTON native;
    ASSERT_TRUE(SendMessage(bar->Handle(), TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&native)));
    EXPECT_TRUE(native.fsState & TBSTATE_CHECKED);
    EXPECT_EQ(reinterpret_cast<TToolButton*>(native.dwData), bold) << "the native button knows its tool button";
}

TEST_F(VclToolBar, TheBarHearsWhenADropDownMenuHasClosed) {
    show();
    std::vector<UINT> heard;
    TWndMethod previous = bar->WindowProc;
    bar->WindowProc = [&](TMessage& message) {
        if (message.Msg == CN_DROPDOWNCLOSED) heard.push_back(message.Msg);
        previous(message);
    };
    bool open = false;
    menu->OnPopup = [&](TObject*) { open = true; };
    win::ScopedModalIdleHandler close([&] {
        // Not before the menu has closed.
        EXPECT_TRUE(heard.empty());
        EndMenu();
        return true;
    });
    input.click(at(85, 11));
    pumpMessages();
    bar->WindowProc = previous;
    EXPECT_TRUE(open);
    EXPECT_EQ(heard.size(), 1u);
    // Clicking the button itself opens no menu and tells nothing.
    heard.clear();
    input.click(at(11, 11));
    pumpMessages();
    EXPECT_TRUE(heard.empty());
}

TEST_F(VclToolBar, AdvancedCustomDrawStages) {
    std::vector<DrawnPart> drawn;
    bar->OnAdvancedCustomDraw = [&](TToolBar*, const TRect&, TCustomDrawStage stage, bool& defaultDraw) {
        drawn.push_back(DrawnPart{"bar", stage, TCustomDrawState()});
        defaultDraw = true;
    };
    bar->OnAdvancedCustomDrawButton = [&](TToolBar*, TToolButton* b, TCustomDrawState state, TCustomDrawStage stage,
                                          TTBCustomDrawFlags&, bool&) { drawn.push_back(DrawnPart{b->Caption(), stage, state}); };
    bold->SetDown(true);
    more->SetEnabled(false);
    show();
    drawn.clear();
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const TCustomDrawState none;
    EXPECT_EQ(drawn, (std::vector<DrawnPart>{{"bar", cdPrePaint, none},
                                         {"open", cdPrePaint, none},
                                         {"open", cdPostPaint, none},
                                         {"bold", cdPrePaint, TCustomDrawState{cdsChecked}},
                                         {"bold", cdPostPaint, TCustomDrawState{cdsChecked}},
                                         {"more", cdPrePaint, TCustomDrawState{cdsDisabled}},
                                         {"more", cdPostPaint, TCustomDrawState{cdsDisabled}},
                                         {"bar", cdPostPaint, none}}));
}

TEST_F(VclToolBar, CustomDrawnBarAndButtons) {
    // The bar's background painted red before the buttons; "open" left to the handler, "bold"
    // drawn without its edges.
    bar->OnAdvancedCustomDraw = [](TToolBar* sender, const TRect& rect, TCustomDrawStage stage, bool&) {
        if (stage != cdPrePaint) return;
        sender->Canvas()->Brush()->SetColor(clRed);
        sender->Canvas()->FillRect(rect);
    };
    bar->OnAdvancedCustomDrawButton = [this](TToolBar*, TToolButton* b, TCustomDrawState, TCustomDrawStage stage,
                                             TTBCustomDrawFlags& flags, bool& defaultDraw) {
        if (stage != cdPrePaint) return;
        if (b == open) defaultDraw = false;
        if (b == bold) flags += tbNoEdges;
    };
    show();
    const COLORREF red = RGB(255, 0, 0);
    EXPECT_EQ(screenPixel(at(200, 10)), red) << "the bar's background";
    EXPECT_EQ(screenPixel(at(1, 1)), red) << "open was not drawn";
    EXPECT_EQ(screenPixel(at(32, 1)), red) << "bold has no edges";
    EXPECT_EQ(screenPixel(at(55, 1)), sys(COLOR_3DHILIGHT)) << "more is drawn as usual: its inner ring";
    EXPECT_EQ(screenPixel(at(60, 10)), sys(COLOR_BTNFACE)) << "on its own face";
}

TEST_F(VclToolBar, CaptionsMakeTallerButtons) {
    bar->SetShowCaptions(true);
    show();
    // The widest caption is 4 characters of 8: buttons 32 + 6 = 38 wide, 22 + 16 = 38 high.
    EXPECT_EQ(open->BoundsRect(), TRect(0, 0, 38, 38));
    EXPECT_EQ(bold->BoundsRect(), TRect(46, 0, 84, 38));
}

} // namespace
