// Queries over controls: readiness, owners, text flags and the room children take.

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Metrics.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/engine/Probe.h"
#include "tests/support/DesktopFixture.h"

namespace {

// Checks the control queries against a small tree of real controls on a form made for each test.
// Controls made through child() are owned by that form, so a test keeps plain pointers and frees
// nothing. TearDown drops the form while the desktop fixture is still up.
class ControlUtilitiesTest : public testing_support::DesktopFixture {
protected:
    testskin::Owned<TForm> form{new TForm(nullptr)};
    void TearDown() override {
        form.reset();
        DesktopFixture::TearDown();
    }
    template <class C>
    C* child(TWinControl* parent, TRect bounds, TAlign align = alNone) {
        auto* c = new C(form.get());
        c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        c->SetParent(parent);
        // The alignment comes last, when the bounds and the parent are already in place.
        c->SetAlign(align);
        return c;
    }
};

TEST_F(ControlUtilitiesTest, AControlIsReadyWithAWindowAndAParent) {
    EXPECT_FALSE(ControlIsReady(nullptr));
    // With a null owner the form doesn't free this panel; it goes at the end of the test body,
    // before TearDown. SetParentWindow gives its window a parent without giving the control one.
    TPanel orphan(nullptr);
    orphan.SetParentWindow(form->Handle());
    orphan.HandleNeeded();
    EXPECT_FALSE(ControlIsReady(&orphan)) << "a window but no parent";
    auto* panel = child<TPanel>(form.get(), TRect(0, 0, 10, 10));
    EXPECT_FALSE(ControlIsReady(panel)) << "no window yet";
    panel->HandleNeeded();
    EXPECT_TRUE(ControlIsReady(panel));
    auto* label = child<TLabel>(form.get(), TRect(0, 0, 10, 10));
    EXPECT_TRUE(ControlIsReady(label)) << "a graphic control needs no window";
    label->BeginLoad();
    EXPECT_FALSE(ControlIsReady(label)) << "loading";
    label->EndLoad();
}

TEST_F(ControlUtilitiesTest, OwnersAreFoundUpTheOwnerChain) {
    auto* frame = new TFrame(form.get());
    // No parent is set, so only the owner links panel, frame, form can lead to the answers.
    auto* inFrame = new TPanel(frame);
    EXPECT_EQ(GetOwnerForm(inFrame), form.get());
    EXPECT_EQ(GetOwnerFrame(inFrame), frame);
    EXPECT_EQ(GetOwnerFrame(form.get()), nullptr);
    EXPECT_EQ(GetOwnerForm(form.get()), form.get()) << "starting with itself";
}

TEST_F(ControlUtilitiesTest, DisablingChildrenLeavesPanelsAlone) {
    auto* panel = child<TPanel>(form.get(), TRect(0, 0, 10, 10));
    auto* edit = child<TEdit>(form.get(), TRect(0, 0, 10, 10));
    SetControlsEnabled(form.get(), false);
    EXPECT_TRUE(panel->Enabled());
    EXPECT_FALSE(edit->Enabled());
}

TEST_F(ControlUtilitiesTest, RangesAndAlignedRoom) {
    EXPECT_EQ(GetCtrlRange(form.get(), 0), 0) << "no children";
    auto* box = child<TPanel>(form.get(), TRect(0, 0, 200, 200));
    child<TPanel>(box, TRect(10, 5, 30, 25));
    child<TPanel>(box, TRect(50, 40, 70, 90));
    // The gap between the children counts too: 70 - 10 = 60, not the summed widths 20 + 20.
    EXPECT_EQ(GetCtrlRange(box, 0), 60);  // lefts from 10, rights to 70
    EXPECT_EQ(GetCtrlRange(box, 1), 85);  // tops from 5, bottoms to 90
    EXPECT_EQ(GetCtrlRange(box, 2), 0);

    auto* aligned = child<TPanel>(form.get(), TRect(0, 0, 300, 300));
    // An alTop child keeps its height when aligned. The heights 10, 15, 7 and 4 differ, so a wrong
    // sum shows which child was miscounted: with the hidden one it would be 32 instead of 25.
    child<TPanel>(aligned, TRect(0, 0, 10, 10), alTop);
    child<TPanel>(aligned, TRect(0, 0, 10, 15), alTop);
    child<TPanel>(aligned, TRect(0, 0, 10, 7), alTop)->SetVisible(false);
    child<TGraphicControl>(aligned, TRect(0, 0, 10, 4), alTop);
    child<TPanel>(aligned, TRect(0, 0, 12, 10), alLeft);
    EXPECT_EQ(GetAlignShift(aligned, alTop), 25) << "10 + 15; hidden and graphic children left out";
    EXPECT_EQ(GetAlignShift(aligned, alTop, true), 29) << "with the graphic child";
    // For alLeft the width counts, 12, not the height of 10.
    EXPECT_EQ(GetAlignShift(aligned, alLeft), 12);
    EXPECT_EQ(GetAlignShift(aligned, alClient), 0);
}

TEST_F(ControlUtilitiesTest, TextFlagsFollowTheAlignment) {
    EXPECT_EQ(GetStringFlags(form.get(), taLeftJustify), DT_LEFT | DT_EXPANDTABS | DT_VCENTER);
    EXPECT_EQ(GetStringFlags(form.get(), taRightJustify), DT_RIGHT | DT_EXPANDTABS | DT_VCENTER);
    EXPECT_EQ(GetStringFlags(form.get(), taCenter), DT_CENTER | DT_EXPANDTABS | DT_VCENTER);
    form->SetBiDiMode(bdRightToLeft);
    // Right-to-left mode alone doesn't decide here; passing false in the next call takes the
    // locale out of the question, and then the mode does.
    EXPECT_TRUE(LeftToRight(form.get())) << "no Middle-East locale";
    EXPECT_FALSE(LeftToRight(form.get(), false));
}

TEST_F(ControlUtilitiesTest, ClientRectangleRelativeToTheWindow) {
    auto* panel = child<TPanel>(form.get(), TRect(0, 0, 40, 30));
    const HWND window = panel->Handle();
    SetWindowLongPtr(window, GWL_EXSTYLE, GetWindowLongPtr(window, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    // Windows keeps the old frame after a style change until SWP_FRAMECHANGED makes it
    // recalculate. The zeros are ignored because of the no-move and no-size flags.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    const int cx = GetSystemMetrics(SM_CXEDGE);
    const int cy = GetSystemMetrics(SM_CYEDGE);
    // Measured from the window's corner, so it starts at the edge width rather than 0: an edge of
    // 2 gives (2, 2, 38, 28).
    EXPECT_EQ(ACClientRect(window), TRect(cx, cy, 40 - cx, 30 - cy));
}

TEST_F(ControlUtilitiesTest, AnEmptyEditCountsAsWhollySelected) {
    auto* edit = child<TEdit>(form.get(), TRect(0, 0, 40, 20));
    // No text and no selection: both lengths are 0, which counts as everything selected.
    EXPECT_TRUE(AllEditSelected(edit));
}

}  // namespace
