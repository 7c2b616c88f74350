// The colour grid panel, the drag bar and the grip.

#include <gtest/gtest.h>

#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"
#include "skin/controls/vPanel.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/panels/PanelSkin.h"
#include "tests/support/InputInjector.h"

namespace paneltest {
namespace {

class ColorsPanel : public PanelFixture {};

TEST_F(ColorsPanel, LinesBecomeCellsAndMissingLinesAreWhite) {
    auto* panel = place<TvColorsPanel>(TRect{10, 10, 150, 70});
    TStringList lines;
    lines.Add("FF0000");
    lines.Add("00FF00 green");
    lines.Add("0000FF");
    panel->SetColors(&lines);
    ASSERT_EQ(panel->Cells().size(), 10u);
    // RRGGBB lines as TColor values (red in the lowest byte).
    const TColor expected[] = {0x0000FF, 0x00FF00, 0xFF0000, clWhite, clWhite,
                               clWhite,  clWhite,  clWhite,  clWhite, clWhite};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(panel->Cells()[static_cast<std::size_t>(i)].Color, static_cast<std::int32_t>(expected[i])) << i;
        EXPECT_EQ(panel->Cells()[static_cast<std::size_t>(i)].Index, i);
    }
    EXPECT_EQ(panel->Count(), 10);
    EXPECT_EQ(panel->Colors()->Strings(9), "FFFFFF");
    // Default geometry: cells of 21 with margins of 6.
    const TRect rects[] = {{6, 6, 27, 27}, {33, 6, 54, 27}, {114, 6, 135, 27}, {6, 33, 27, 54}, {114, 33, 135, 54}};
    const int indexes[] = {0, 1, 4, 5, 9};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(panel->Cells()[static_cast<std::size_t>(indexes[k])].Rect(), rects[k]) << indexes[k];
}

TEST_F(ColorsPanel, PointsSelectTheFirstCellWhoseGrownRectangleHoldsThem) {
    auto* panel = place<TvColorsPanel>(TRect{10, 10, 150, 70});
    struct Case {
        TPoint point;
        int index;
    };
    const Case cases[] = {
        {{30, 10}, 0},    // in cell 0 grown (0..33) and cell 1 grown (27..60): the lower index
        {{0, 0}, 0},      // the grown rectangle's top-left corner is inside
        {{33, 0}, 1},     // right edge of cell 0 grown is outside
        {{139, 59}, 9},   // cell 9 grown: (108, 27, 141, 60)
        {{141, 10}, -1},  // past cell 4 grown
        {{10, 60}, -1},   // below the second row grown
    };
    for (const Case& c : cases) EXPECT_EQ(panel->GetItemByCoord(c.point), c.index) << c.point.X << ", " << c.point.Y;
}

TEST_F(ColorsPanel, ClicksSelectOnceAndOnlyExistingCellsAreTaken) {
    auto* panel = place<TvColorsPanel>(TRect{10, 10, 150, 70});
    int changes = 0;
    panel->OnChange = [&](TObject*) { ++changes; };
    testing_support::InputInjector input;
    // Cell 1 is (33, 6, 54, 27) in the panel at (10, 10) on the form at (0, 0).
    input.click(POINT{10 + 40, 10 + 15});
    EXPECT_EQ(panel->ItemIndex(), 1);
    EXPECT_EQ(panel->OldItemIndex(), -1);
    input.click(POINT{10 + 40, 10 + 15});
    EXPECT_EQ(changes, 1) << "the same cell twice";
    EXPECT_TRUE(panel->Cells()[1].Selected);
    panel->SetItemIndex(10);
    panel->SetItemIndex(-2);
    EXPECT_EQ(panel->ItemIndex(), 1) << "no cell 10 or -2";
    panel->SetItemIndex(3);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(panel->OldItemIndex(), 1);
    EXPECT_FALSE(panel->Cells()[1].Selected);
    EXPECT_EQ(panel->ColorValue(), clWhite);
    panel->SetItemIndex(-1);
    EXPECT_EQ(panel->ColorValue(), clWhite);
}

// Cells filled with their colours and the selection ringed white, then black, with and without a
// skin (with one the grid lies over the section's colour).
TEST_F(ColorsPanel, CellsAndSelectionRingsArePainted) {
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned" : "standard");
        if (skinned) makeSkin();
        auto* panel = place<TvColorsPanel>(TRect{10, 10, 150, 70});
        if (skinned) panel->SkinData()->SetSkinSection("CHECKBOX");
        TStringList lines;
        lines.Add("FF0000");
        lines.Add("00FF00");
        panel->SetColors(&lines);
        panel->SetItemIndex(1);
        repaint(panel);
        EXPECT_EQ(pixel(panel, 15, 15), RGB(0xFF, 0, 0)) << "cell 0";
        EXPECT_EQ(pixel(panel, 40, 15), RGB(0, 0xFF, 0)) << "cell 1";
        EXPECT_EQ(pixel(panel, 80, 15), RGB(0xFF, 0xFF, 0xFF)) << "cell 3";
        // Cell 1 is (33, 6, 54, 27): rings at x = 32 and x = 31.
        EXPECT_EQ(pixel(panel, 32, 15), RGB(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(pixel(panel, 31, 15), RGB(0, 0, 0));
        EXPECT_EQ(pixel(panel, 54, 15), RGB(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(pixel(panel, 55, 15), RGB(0, 0, 0));
        if (skinned) {
            EXPECT_EQ(pixel(panel, 30, 3), colorRef(kCheckColor)) << "between the cells";
        }
        panel->Free();
        skin.reset();
    }
}

TEST_F(ColorsPanel, DragBarLoadedWithItsFormMovesItAndReportsTheClickAfterwards) {
    auto* bar = new TvDragBar(form.get());
    bar->BeginLoad();
    bar->SetParent(form.get());
    bar->EndLoad();
    testing_support::pumpMessages();
    ASSERT_EQ(bar->DraggedControl(), form.get());
    EXPECT_EQ(bar->BoundsRect(), (TRect{0, 0, 300, 20}));
    int clicks = 0, releases = 0, clicksDuringMove = -1;
    bar->OnClick = [&](TObject*) { ++clicks; };
    bar->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++releases; };
    int step = 0;
    win::ScopedModalIdleHandler script([&] {
        ++step;
        if (step == 1) {
            clicksDuringMove = clicks + releases;
            win::injectMouseMove(POINT{70, 30});
        } else if (step == 2) {
            win::injectMouseMove(POINT{80, 40});
        } else {
            win::injectMouseButton(win::MouseButton::Left, false, POINT{80, 40});
        }
        return true;
    });
    testing_support::InputInjector input;
    input.press(POINT{50, 10});
    RECT where{};
    GetWindowRect(form->Handle(), &where);
    EXPECT_EQ(where.Left, 30);
    EXPECT_EQ(where.Top, 30);
    EXPECT_EQ(clicksDuringMove, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(releases, 1);
}

TEST_F(ColorsPanel, DragBarShowsTheCaptionColoursOfTheApplicationsState) {
    makeSkin();
    auto* bar = place<TvDragBar>(TRect{0, 0, 300, 20});
    EXPECT_EQ(bar->SkinData()->SkinSection, "DRAGBAR");
    SendMessage(bar->Handle(), WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(bar->Color(), clInactiveCaption);
    EXPECT_EQ(bar->Font()->Color(), clInactiveCaptionText);
    SendMessage(bar->Handle(), WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(bar->Color(), clActiveCaption);
    EXPECT_EQ(bar->Font()->Color(), clCaptionText);
    bar->SetColor(clRed);
    bar->SetParentBackground(true);
    SendMessage(bar->Handle(), SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin->manager.get()));
    EXPECT_EQ(bar->Color(), clActiveCaption);
    EXPECT_FALSE(bar->ParentBackground());
}

// A grip linked to a control shows the bottom-right piece of that control's picture: here a
// cached panel of 200 x 100 whose row y is RGB(y, 0x40, 0x80). Unlinked it shows its own colour.
TEST_F(ColorsPanel, GripShowsTheCornerOfItsControlsBackground) {
    makeSkin();
    auto* source = place<TvPanel>(TRect{10, 10, 210, 110});
    stripe(source);
    repaint(source);
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        auto* grip = place<TvGrip>(TRect{250, 150, 270, 170});
        // A section the skin lacks: the grip paints itself.
        grip->SkinData()->SetSkinSection("NOSUCHSECTION");
        grip->SetColor(static_cast<TColor>(0x00345678));
        grip->UseControlBackground = linked;
        grip->BackgroundControl = source;
        repaint(grip);
        for (int y = 0; y < 20; y += 3)
            EXPECT_EQ(pixel(grip, 10, y), linked ? RGB(80 + y, 0x40, 0x80) : COLORREF{0x345678}) << y;
        grip->Free();
    }
}

}  // namespace
}  // namespace paneltest
