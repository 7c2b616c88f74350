// Panels and the status bar: bounds, client rectangles, painting, child enabling, the size grip,
// pane scaling and the progress bar's hit test inside a status bar.

#include "components/WcPanel.h"

#include <gtest/gtest.h>

#include "components/WcPrgres.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/DesktopFixture.h"

using namespace testing_support;

namespace {

// A plain window-less control to dock.
class TWcLabelFree : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
};

// A form with a panel, a status bar and a progress bar inside that bar. The form owns the three
// controls, so the plain pointers stay valid until the form is freed.
class TPanelForm : public TForm {
public:
    explicit TPanelForm(TComponent* owner) : TForm(owner) {
        // The scope object lasts until the constructor returns, so the controls are created and
        // placed within it.
        TFormLoadScope loading(this);
        SetBounds(100, 100, 400, 300);
        panel = new TWcPanel(this);
        panel->SetParent(this);
        panel->SetBounds(10, 10, 200, 100);
        status = new TWcStatusBar(this);
        status->SetParent(this);
        meter = new TWcProgressBar(this);
        // The parent is the status bar, not the form: the bounds below are relative to the bar,
        // and the simple status and hit tests rely on this nesting.
        meter->SetParent(status);
        meter->SetBounds(100, 2, 120, 15);
    }
    TWcPanel* panel;
    TWcStatusBar* status;
    TWcProgressBar* meter;
};

class WcPanelTest : public DesktopFixture {
protected:
    void TearDown() override {
        form->Free();
        DesktopFixture::TearDown();
    }
    // Shows the form and paints the control into its window, whose pixels the window DC reads.
    void paint(TWinControl* control) {
        form->Show();
        pumpMessages();
        // Showing has been processed by now, so this paint is the last one before the pixels are
        // read. The control is then remembered for at().
        control->Repaint();
        pumpMessages();
        painted = control;
    }
    // Needs an earlier paint(), which sets the control to read from; until then the pointer is
    // null. The mask keeps the three colour bytes for the comparison with a TColor.
    TColor at(int x, int y) {
        HDC dc = GetDC(painted->Handle());
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(painted->Handle(), dc);
        return static_cast<TColor>(c & 0xFFFFFF);
    }
    TWinControl* painted = nullptr;
    // Must stay declared before panel and status, whose initialisers read from the form in
    // declaration order.
    TPanelForm* form = NewObject<TPanelForm>(Application);
    TWcPanel* panel = form->panel;
    TWcStatusBar* status = form->status;
};

TEST_F(WcPanelTest, BottomAlignedPanelKeepsItsBottomEdge) {
    auto* bottom = new TWcPanel(form);
    bottom->SetAlign(alBottom);
    bottom->SetParent(form);
    bottom->SetHeight(30);
    const int edge = bottom->Top() + bottom->Height();
    // The old top is passed with a height 10 larger. The panel moves its top up by 10 instead of
    // letting the bottom edge drop.
    bottom->SetBounds(bottom->Left(), bottom->Top(), bottom->Width(), 40);
    EXPECT_EQ(bottom->Top() + bottom->Height(), edge);
    EXPECT_EQ(bottom->Height(), 40);
}

TEST_F(WcPanelTest, ClientRectangleLiesInsideTheChosenBorders) {
    panel->SetBorderOuter(fsFlat);
    panel->SetBorderSides(TSides{sdLeft, sdTop});
    // A flat border is 1 pixel wide, and the right and bottom sides are not chosen, so those edges
    // stay at 200 and 100. Below, with both borders on four sides, the inset is 1 + 2 = 3.
    EXPECT_EQ(panel->ClientRect(), TRect(1, 1, 200, 100));
    panel->SetBorderSides(AllSides);
    panel->SetBorderInner(fsLowered);
    EXPECT_EQ(panel->ClientRect(), TRect(3, 3, 197, 97));
}

TEST_F(WcPanelTest, RaisedPanelPaintsItsBevelAndFill) {
    panel->SetColor(clYellow);
    paint(panel);
    // Row 50 is half way down, clear of the corners where the bevel's sides meet.
    EXPECT_EQ(at(0, 50), ColorToRGB(cl3DLight));
    EXPECT_EQ(at(199, 50), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(at(1, 50), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(at(100, 50), clYellow);
}

TEST_F(WcPanelTest, GridDotsAtTheSpacing) {
    // Without a border the grid starts at the panel's own origin. The dots are 8 apart, with the
    // first at 7 and not at 0.
    panel->SetBorderOuter(fsNone);
    panel->SetColor(clWhite);
    panel->SetShowGrid(true);
    panel->SetGridColor(clRed);
    paint(panel);
    EXPECT_EQ(at(7, 7), clRed);
    EXPECT_EQ(at(15, 7), clRed);
    EXPECT_EQ(at(8, 7), clWhite);
    EXPECT_EQ(at(0, 0), clWhite);
}

TEST_F(WcPanelTest, ReEnablingKeepsAChildThatWasDisabledBefore) {
    auto* first = new TButton(form);
    first->SetParent(panel);
    auto* second = new TButton(form);
    second->SetParent(panel);
    // Disabled before the panel is, so the panel has to remember this state and not simply enable
    // its children again.
    second->SetEnabled(false);
    panel->SetEnabled(false);
    EXPECT_FALSE(first->Enabled());
    panel->SetEnabled(true);
    EXPECT_TRUE(first->Enabled());
    EXPECT_FALSE(second->Enabled());
}

TEST_F(WcPanelTest, StatusBarStyleAndAutoStyle) {
    EXPECT_EQ(status->Align(), alBottom);
    EXPECT_EQ(status->Height(), 19);
    EXPECT_EQ(status->BorderOuter(), fsNone);
    EXPECT_TRUE(status->AutoStyle());
    status->SetBorderOuter(fsLowered);
    // Choosing a border by hand ends the automatic style.
    EXPECT_FALSE(status->AutoStyle());
}

TEST_F(WcPanelTest, GripIsUsableOnlyOnASizeableFormThatIsNotMaximised) {
    form->Show();
    pumpMessages();
    status->Repaint();
    pumpMessages();
    EXPECT_TRUE(status->GripUsable());
    form->SetWindowState(wsMaximized);
    pumpMessages();
    status->Repaint();
    pumpMessages();
    EXPECT_FALSE(status->GripUsable());
}

TEST_F(WcPanelTest, SizeGripIsSixSquaresInHighlightAndShadow) {
    paint(status);
    // The client rectangle reaches one pixel past each side edge: its right edge is width + 1.
    const int right = status->Width() + 1, bottom = status->ClientRect().Bottom - 1;
    EXPECT_EQ(at(right - 4, bottom - 3), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(at(right - 6, bottom - 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(at(right - 12, bottom - 3), ColorToRGB(clBtnHighlight)) << "the left-most square";
    EXPECT_EQ(at(right - 9, bottom - 12), ColorToRGB(clBtnFace)) << "no square above the diagonal";
}

TEST_F(WcPanelTest, SimpleStatusHidesThePanesAndShowsItsCaption) {
    status->SetSimpleCaption("Receiving");
    status->SetSimpleStatus(true);
    EXPECT_FALSE(form->meter->Visible());
    EXPECT_EQ(status->ClientRect().Top, 2);
    status->SetSimpleStatus(false);
    EXPECT_TRUE(form->meter->Visible());
}

TEST_F(WcPanelTest, PanesScaleWithTheStatusBarButNotBelowFiftyPixels) {
    form->Show();
    pumpMessages();
    status->SetAlign(alNone);
    status->SetAutoScalePanes(true);
    // The width is set before the pane exists, so the pane's 100 pixels are measured against a bar
    // of 200.
    status->SetWidth(200);
    auto* pane = new TWcPanel(form);
    pane->SetParent(status);
    pane->SetBounds(0, 0, 100, 19);
    status->SetWidth(400);
    EXPECT_EQ(pane->Width(), 200) << "half of the bar before, half of it after";
    // In proportion the pane would shrink to 200 * 40 / 400 = 20 pixels. It keeps its 200 instead
    // and is not cut to fifty either.
    status->SetWidth(40);
    EXPECT_EQ(pane->Width(), 200);
}

TEST_F(WcPanelTest, ProgressBarLeavesItsRightmostPixelsToTheStatusBarsHitTest) {
    TWndMethod previous = status->WindowProc;
    // The status bar is made to answer hit tests with a value the progress bar would not give by
    // itself, so that value coming back proves the question was passed on.
    status->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_NCHITTEST)
            message.Result = HTBOTTOMRIGHT;
        else
            previous(message);
    };
    TWcProgressBar* meter = form->meter;
    EXPECT_EQ(meter->Perform(CM_HITTEST, 0, MAKELPARAM(50, 5)), HTCLIENT);
    EXPECT_EQ(meter->Perform(CM_HITTEST, 0, MAKELPARAM(meter->Width() - 12, 5)), HTBOTTOMRIGHT);
    // Put back before the test ends, because the lambda refers to the local variable previous and
    // the form outlives this function.
    status->WindowProc = previous;
}

TEST_F(WcPanelTest, ControllerSettingsReachThePanel) {
    TWcFrameController controller(nullptr);
    controller.SetFrameVisible(true);
    controller.SetFrameStyle(fsFlat);
    controller.SetFrameSides(TSides{sdTop});
    panel->SetFrameController(&controller);
    EXPECT_EQ(panel->BorderOuter(), fsFlat);
    EXPECT_EQ(panel->BorderSides(), TSides{sdTop});
    EXPECT_EQ(panel->Color(), clWindow);
    // The controller is a local object and the panel lives until TearDown, so they are separated
    // first.
    panel->SetFrameController(nullptr);
}

TEST_F(WcPanelTest, DockSiteWithADockManagerGetsGrabbers) {
    panel->SetDockSite(true);
    // Being a dock site is not enough; the manager appears once UseDockManager is set as well.
    EXPECT_EQ(panel->DockManager(), nullptr);
    panel->SetUseDockManager(true);
    ASSERT_NE(panel->DockManager(), nullptr);
    EXPECT_TRUE(panel->DoubleBuffered());
    TRect rect(0, 0, 100, 50);
    panel->DockManager()->AdjustDockRect(nullptr, rect);
    EXPECT_EQ(rect, TRect(0, 14, 100, 50)) << "the grabber takes the top";
    panel->SetAlign(alTop);
    // The call changes the rectangle in place, so it starts again from the full size.
    rect = TRect(0, 0, 100, 50);
    panel->DockManager()->AdjustDockRect(nullptr, rect);
    EXPECT_EQ(rect, TRect(14, 0, 100, 50)) << "on a top-aligned panel it takes the left edge";
    panel->SetAlign(alNone);

    TBitmap picture(100, 50);
    picture.SetPixelFormat(pf32bit);
    auto* docked = new TWcLabelFree(form);
    docked->SetCaption("Log");
    panel->DockManager()->PaintDockFrame(picture.Canvas(), docked, TRect(0, 0, 100, 50));
    EXPECT_EQ(picture.Canvas()->Pixel(50, 1), ColorToRGB(clActiveCaption)) << "a window-less control counts as active";
    // Row 20 lies below the 14 pixel grabber, where the bitmap keeps its white.
    EXPECT_EQ(picture.Canvas()->Pixel(50, 20), clWhite);
    int glyph = 0;
    // The search covers the right end of the grabber, away from the caption at the left.
    for (int y = 1; y < 12; ++y)
        for (int x = 85; x < 98; ++x) glyph += picture.Canvas()->Pixel(x, y) == ColorToRGB(clCaptionText);
    EXPECT_GT(glyph, 0) << "the close glyph";

    int commands = 0;
    panel->SetDockSite(false);
    EXPECT_EQ(panel->DockManager(), nullptr);
    EXPECT_FALSE(panel->DoubleBuffered());
    // Taken after the manager has gone, so it is the panel's own procedure that gets wrapped. The
    // local lambda is removed again at the end of the test.
    TWndMethod inner = panel->WindowProc;
    panel->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_COMMAND) ++commands;
        inner(message);
    };
    panel->Perform(WM_COMMAND, 0, 0);
    EXPECT_EQ(commands, 1) << "the manager gave the panel's procedure back";
    panel->WindowProc = inner;
}

TEST_F(WcPanelTest, OldUseGradientsPropertyChoosesTheGradientLook) {
    // The reader is called directly here, without stored values; false selects vsWinXP.
    panel->ReadUseGradients(false);
    EXPECT_EQ(panel->VisualStyle(), vsWinXP);
    panel->ReadUseGradients(true);
    EXPECT_EQ(panel->VisualStyle(), vsGradient);
}

} // namespace
