// The progress bar: percent and parts, orientation, and its painting into a bitmap.

#include "components/WcPrgres.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts one progress bar through its setters and checks either the resulting properties or pixels
// read back from a bitmap. GoogleTest builds the fixture anew for each test, so a test starts from
// a new bar with its default settings. paint() renders the bar into the shared picture, which at()
// and countInRow() then read, so a changed property shows in the pixels only after another
// paint().
class WcProgressBarTest : public ::testing::Test {
protected:
    WcProgressBarTest() {
        bar->Font()->SetName("QuaymorTestFixed");
        // A negative height asks for the character height without internal leading, as in a
        // Windows LOGFONT.
        bar->Font()->SetHeight(-10);
    }
    // Paints the bar into a bitmap of its size, as its parent's painting would.
    void paint() {
        picture.SetPixelFormat(pf32bit);
        // Sized at each call, so a test that changed the bounds still gets a bitmap that matches
        // the bar.
        picture.SetSize(bar->Width(), bar->Height());
        // A VCL control that finds a DC in WPARAM draws there instead of calling BeginPaint.
        bar->Perform(WM_PAINT, reinterpret_cast<WPARAM>(picture.Canvas()->Handle()), 0);
    }
    TColor at(int x, int y) { return picture.Canvas()->Pixel(x, y); }
    int countInRow(int y, TColor colour) {
        int n = 0;
        // Only exact matches count; a pixel blended from two colours adds nothing.
        for (int x = 0; x < picture.Width(); ++x) n += at(x, y) == colour;
        return n;
    }
    // Created without an owner, so this pointer alone decides its lifetime and a test may destroy
    // it early with reset().
    std::unique_ptr<TWcProgressBar> bar = std::make_unique<TWcProgressBar>(nullptr);
    TBitmap picture;
    // clHighlight is a system colour index while pixels come back as RGB, so it is resolved before
    // any comparison.
    const TColor highlight = ColorToRGB(clHighlight);
};

TEST_F(WcProgressBarTest, DefaultsOfTheLevelMeter) {
    EXPECT_EQ(bar->Width(), 200);
    EXPECT_EQ(bar->Height(), 24);
    EXPECT_EQ(bar->Orientation(), orHorizontal);
    EXPECT_EQ(bar->BorderOuter(), fsLowered);
    EXPECT_TRUE(bar->ShowPercent());
    EXPECT_TRUE(bar->ControlStyle().Contains(csOpaque));
}

TEST_F(WcProgressBarTest, HalfFilledInsideTheLoweredBorder) {
    // Without the text, no glyph can cover the sampled pixels.
    bar->SetShowPercent(false);
    bar->SetPercent(50);
    paint();
    // Inside the 2-pixel bevel the bar is 196 wide: 98 pixels filled.
    EXPECT_EQ(at(0, 10), ColorToRGB(clBtnShadow));
    // The filled columns are 2 .. 99 and the empty ones 100 .. 197, so the samples sit at both
    // ends of each part.
    EXPECT_EQ(at(2, 10), highlight);
    EXPECT_EQ(at(99, 10), highlight);
    EXPECT_EQ(at(100, 10), clWhite);
    EXPECT_EQ(at(197, 10), clWhite);
    EXPECT_EQ(at(199, 10), ColorToRGB(clBtnHighlight));
}

TEST_F(WcProgressBarTest, TextIsInTheBarColourBesideTheBarAndInTheBackColourOverIt) {
    bar->SetBorderOuter(fsNone);
    bar->SetPercent(0);
    paint();
    const int middle = 12;
    EXPECT_GT(countInRow(middle, highlight), 0) << "0% written in the bar colour on the empty part";
    EXPECT_EQ(countInRow(2, highlight), 0) << "nothing filled at 0%";
    // Above 100 the fill stops at the full width: row 1 has 200 highlighted pixels.
    bar->SetPercent(150);
    paint();
    EXPECT_GT(countInRow(middle, clWhite), 0) << "150% written in the back colour over the full bar";
    EXPECT_EQ(countInRow(1, highlight), 200);
}

TEST_F(WcProgressBarTest, PercentFiresChangeOnlyWhenItChanges) {
    int changes = 0, last = -1;
    bar->OnChange = [&](TObject*, int percent) {
        ++changes;
        last = percent;
    };
    bar->SetPercent(30);
    // The same value again must not fire the event, so the counter stays at 1.
    bar->SetPercent(30);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(last, 30);
}

TEST_F(WcProgressBarTest, BarColourAlsoColoursTheFont) {
    bar->SetBarColor(clRed);
    EXPECT_EQ(bar->Font()->Color(), clRed);
}

TEST_F(WcProgressBarTest, NarrowHighBarIsVerticalAndGrowsFromTheBottom) {
    bar->SetBounds(0, 0, 20, 100);
    EXPECT_EQ(bar->Orientation(), orVertical);
    bar->SetBorderOuter(fsNone);
    bar->SetShowPercent(false);
    // 25% of 100 rows is 25, counted from the bottom: rows 75 .. 99 are filled and 74 is the first
    // empty one.
    bar->SetPercent(25);
    paint();
    EXPECT_EQ(at(10, 99), highlight);
    EXPECT_EQ(at(10, 75), highlight);
    EXPECT_EQ(at(10, 74), clWhite);
    EXPECT_EQ(at(10, 0), clWhite);
    bar->SetBounds(0, 0, 100, 20);
    EXPECT_EQ(bar->Orientation(), orHorizontal);
}

TEST_F(WcProgressBarTest, PartsDrivePercentOnlyWithTotalParts) {
    // TotalParts is still 0 here and caps the completed parts, so 5 becomes 0.
    bar->SetPartsComplete(5);
    EXPECT_EQ(bar->PartsComplete(), 0u) << "cut to TotalParts 0";
    EXPECT_EQ(bar->Percent(), 0);
    bar->SetTotalParts(6);
    // 3 of 6 parts give 50%; the 10 set below is cut to 6 and gives 100%.
    bar->SetPartsComplete(3);
    EXPECT_EQ(bar->Percent(), 50);
    bar->SetPartsComplete(10);
    EXPECT_EQ(bar->PartsComplete(), 6u);
    EXPECT_EQ(bar->Percent(), 100);
    // A new total starts the count over, so completed parts have to be set after it.
    bar->SetTotalParts(8);
    EXPECT_EQ(bar->PartsComplete(), 0u);
    EXPECT_EQ(bar->Percent(), 0);
}

TEST_F(WcProgressBarTest, LedStyleShowsTenSegmentsOfSixPixelsOnSixty) {
    bar->SetBorderOuter(fsNone);
    // 62 pixels less the offset of 1 on each side leave 60, ten segments of six.
    bar->SetBounds(0, 0, 62, 24);
    bar->SetBarStyle(bsLED);
    EXPECT_FALSE(bar->ShowPercent());
    EXPECT_EQ(bar->InteriorOffset(), 1);
    // Half of ten segments is five. Segment 5 covers 25 .. 30 and segment 6 covers 31 .. 36, so 27
    // is lit and 33 is not.
    bar->SetPercent(50);
    paint();
    // Inside the 1-pixel interior offset the segments start at x = 1, six pixels each, outlined
    // in the back colour.
    EXPECT_EQ(at(0, 12), clWhite);
    EXPECT_EQ(at(1, 12), clWhite);
    EXPECT_EQ(at(3, 12), highlight);
    EXPECT_EQ(at(7, 12), clWhite) << "outline of segment 2";
    EXPECT_EQ(at(9, 12), highlight);
    EXPECT_EQ(at(27, 12), highlight) << "segment 5 is lit";
    EXPECT_EQ(at(33, 12), clWhite) << "segment 6 is not";
}

TEST_F(WcProgressBarTest, GradientBarFillsBothPartsWithTheirGradients) {
    bar->SetBorderOuter(fsNone);
    bar->SetBarStyle(bsGradient);
    EXPECT_TRUE(bar->ShowPercent()) << "the gradient style shows its percentage";
    // Set after the style, because choosing a style can itself change ShowPercent, as the LED
    // style does.
    bar->SetShowPercent(false);
    bar->SetGradientDirection(gdVerticalEnd);
    bar->SetBarColor(clBlack);
    bar->SetBarColorStop(clBlue);
    bar->SetBackColor(clWhite);
    bar->SetBackColorStop(clRed);
    bar->SetPercent(50);
    paint();
    EXPECT_EQ(at(0, 12), clBlack) << "the filled part starts at the bar colour";
    // A TColor keeps blue in bits 16 .. 23, green in 8 .. 15 and red in 0 .. 7. The last column is
    // tested against a limit, since it need not reach the stop colour exactly.
    EXPECT_GT((at(99, 12) >> 16) & 0xFF, 0xF0) << "and runs to the bar's stop colour";
    EXPECT_EQ(at(100, 12), clWhite) << "the rest starts at the back colour";
    EXPECT_EQ(at(199, 12) & 0xFF, 0xFF);
    EXPECT_LT((at(199, 12) >> 8) & 0xFF, 0x10) << "and runs to the back colour's stop";
}

TEST_F(WcProgressBarTest, InteriorOffsetLeavesAGapInTheBackColour) {
    bar->SetBorderOuter(fsNone);
    bar->SetShowPercent(false);
    // 3 pixels off each end of 200 leave columns 3 .. 196 for the full bar.
    bar->SetInteriorOffset(3);
    bar->SetPercent(100);
    paint();
    EXPECT_EQ(at(2, 12), clWhite);
    EXPECT_EQ(at(3, 12), highlight);
    EXPECT_EQ(at(196, 12), highlight);
    EXPECT_EQ(at(197, 12), clWhite);
}

TEST_F(WcProgressBarTest, ControllerWithoutVisibleFrameLeavesTheBarAlone) {
    // A local, so it would go before the fixture's bar; the reset below removes the bar while the
    // controller still exists.
    TWcFrameController controller(nullptr);
    controller.SetFrameStyle(fsFlatBold);
    bar->SetFrameController(&controller);
    EXPECT_EQ(bar->BorderOuter(), fsLowered);
    // The style was set while the frame was invisible; becoming visible passes it to the linked
    // bar at once.
    controller.SetFrameVisible(true);
    EXPECT_EQ(bar->BorderOuter(), fsFlatBold);
    EXPECT_EQ(bar->FlatColor(), clBtnShadow);
    EXPECT_EQ(bar->FlatColorAdjustment(), 0);
    EXPECT_EQ(bar->BackColor(), clWindow);
    bar.reset();
    EXPECT_FALSE(controller.HasList()) << "the last linked control took the list with it";
}

} // namespace
