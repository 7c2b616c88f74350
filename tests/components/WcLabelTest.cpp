// The label: layout with the fixed-metric test font, plain painting, angles, blinking and fly-by.

#include "components/WcLabel.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/DesktopFixture.h"

using namespace testing_support;

namespace {

class WcLabelTest : public DesktopFixture {
protected:
    WcLabelTest() {
        label->Font()->SetName("QuaymorTestFixed");
        label->Font()->SetHeight(-16);
        label->Font()->SetColor(clNavy);
    }
    void paint() {
        picture.SetPixelFormat(pf32bit);
        picture.SetSize(label->Width(), label->Height());
        label->Perform(WM_PAINT, reinterpret_cast<WPARAM>(picture.Canvas()->Handle()), 0);
    }
    TColor at(int x, int y) { return picture.Canvas()->Pixel(x, y); }
    std::unique_ptr<TWcLabel> label = std::make_unique<TWcLabel>(nullptr);
    TBitmap picture;
};

TEST_F(WcLabelTest, AutoSizeAddsBordersAndMarginToTheText) {
    label->SetCaption("Left");
    EXPECT_EQ(label->Width(), 32);
    EXPECT_EQ(label->Height(), 16);
    label->SetBorderOuter(fsLowered);
    label->SetTextMargin(3);
    EXPECT_EQ(label->Width(), 32 + 4 + 6);
    EXPECT_EQ(label->Height(), 16 + 4 + 6);
    label->SetBorderSides(TSides{sdLeft});
    EXPECT_EQ(label->Width(), 32 + 2 + 6);
    EXPECT_EQ(label->Height(), 16 + 6);
    label->SetTextStyle(tsShadow);
    EXPECT_EQ(label->Width(), 32 + 2 + 6 + 2);
    EXPECT_EQ(label->Height(), 16 + 6 + 2);
}

TEST_F(WcLabelTest, PlainLabelFillsItsBackgroundAndWritesInTheFontColour) {
    label->SetCaption("Ab");
    label->SetColor(clYellow);
    paint();
    // Each glyph of the test face is a box over columns 1..6 and rows 1..11 of its 8 x 16 cell.
    EXPECT_EQ(at(0, 0), clYellow);
    EXPECT_EQ(at(3, 5), clNavy);
    EXPECT_EQ(at(11, 5), clNavy);
    EXPECT_EQ(at(7, 5), clYellow);
    EXPECT_EQ(at(3, 14), clYellow);
}

TEST_F(WcLabelTest, BorderAndMarginMoveTheText) {
    label->SetCaption("A");
    label->SetColor(clWhite);
    label->SetBorderOuter(fsFlat);
    label->SetTextMargin(2);
    paint();
    EXPECT_EQ(at(0, 0), 0x9F9F9F) << "flat border in the adjusted flat colour";
    EXPECT_EQ(at(3, 3), clWhite);
    EXPECT_EQ(at(4, 4), clNavy) << "text starts at 1 + 2 + the glyph's own column 1";
}

TEST_F(WcLabelTest, AnglesAreStoredWithinAFullTurn) {
    label->SetAngle(-90);
    EXPECT_EQ(label->Angle(), 270);
    EXPECT_EQ(label->Rotation(), roFlat);
    label->SetAngle(450);
    EXPECT_EQ(label->Angle(), 90);
    label->SetRotation(roNone);
    EXPECT_EQ(label->Angle(), 0);
}

TEST_F(WcLabelTest, TurnedLabelGrowsToTheBoxOfTheTurnedText) {
    label->SetCaption("Left");
    label->SetAngle(90);
    EXPECT_EQ(label->Width(), 16);
    EXPECT_EQ(label->Height(), 32);
    label->SetColor(clWhite);
    paint();
    int inkedRows = 0;
    for (int y = 0; y < label->Height(); ++y) {
        bool inked = false;
        for (int x = 0; x < label->Width(); ++x) inked = inked || at(x, y) == clNavy;
        inkedRows += inked;
    }
    EXPECT_GT(inkedRows, 16) << "the text runs down the label";
}

TEST_F(WcLabelTest, RaisedTextDrawsItsShadowAndLightCopies) {
    label->SetCaption("A");
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 12, 18);
    label->SetColor(clWhite);
    label->SetTextStyle(tsRaised);
    label->SetShadowColor(clRed);
    label->SetHighlightColor(clBlue);
    paint();
    EXPECT_EQ(at(7, 10), clRed) << "the shadow copy, one pixel right and down";
    EXPECT_EQ(at(0, 2), clBlue) << "the light copy, one pixel left and up";
    EXPECT_EQ(at(3, 5), clNavy);
}

TEST_F(WcLabelTest, CurvedTextFollowsAnArcAroundTheCentre) {
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 120, 120);
    label->SetColor(clWhite);
    label->SetCaption("Arc");
    label->SetRotation(roCurve);
    label->SetAngle(30);
    EXPECT_EQ(label->Rotation(), roCurve);
    paint();
    int upperHalf = 0, lowerHalf = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if (at(x, y) == clNavy) (y < 60 ? upperHalf : lowerHalf)++;
    EXPECT_GT(upperHalf, 0) << "letters stand on the arc above the centre";
    EXPECT_EQ(lowerHalf, 0);
}

TEST_F(WcLabelTest, DisabledLabelWritesInGreyOnly) {
    label->SetCaption("A");
    label->SetColor(clWhite);
    label->SetTextStyle(tsRaised);
    label->SetEnabled(false);
    paint();
    EXPECT_EQ(at(3, 5), ColorToRGB(clGrayText));
}

TEST_F(WcLabelTest, BlinkMessagesSwitchTheTextColour) {
    EXPECT_EQ(label->Perform(CM_WCQUERYBLINKING, 0, 0), 0);
    label->Perform(CM_WCBLINK, 1, 0);
    EXPECT_EQ(label->TextColor(), clNavy) << "a label that does not blink is left alone";
    label->SetBlinking(true);
    label->SetBlinkColor(clRed);
    EXPECT_EQ(label->Perform(CM_WCQUERYBLINKING, 0, 0), 1);
    label->Perform(CM_WCBLINK, 1, 0);
    EXPECT_EQ(label->TextColor(), clRed);
    label->SetBlinking(false);
    EXPECT_EQ(label->TextColor(), clNavy) << "switched off in the blink phase shows the normal colour";
}

TEST_F(WcLabelTest, SharedTimerAlternatesThePhases) {
    label->SetBlinking(true);
    label->SetBlinkColor(clRed);
    label->SetBlinkIntervalOn(300);
    ASSERT_NE(BlinkingControls(), nullptr);
    time.advance(500, 10);
    EXPECT_EQ(label->TextColor(), clNavy) << "first tick: state 1 becomes 0";
    time.advance(500, 10);
    EXPECT_EQ(label->TextColor(), clRed);
    time.advance(300, 10);
    EXPECT_EQ(label->TextColor(), clNavy) << "the blink phase lasts the on interval";
}

TEST_F(WcLabelTest, BlinkingListLivesWhileALabelExists) {
    auto second = std::make_unique<TWcLabel>(nullptr);
    EXPECT_EQ(BlinkingControls()->Count(), 2);
    second.reset();
    EXPECT_EQ(BlinkingControls()->Count(), 1);
    label.reset();
    EXPECT_EQ(BlinkingControls(), nullptr);
}

TEST_F(WcLabelTest, CondensedCaptionEndsWithAnEllipsis) {
    label->SetCaption("Abcdefghij");
    label->SetCondenseCaption(ccAtEnd);
    EXPECT_FALSE(label->AutoSize());
    label->SetBounds(0, 0, 40, 16);
    label->SetColor(clWhite);
    paint();
    int inked = 0;
    for (int x = 0; x < 40; ++x) inked += at(x, 5) == clNavy;
    EXPECT_GT(inked, 0);
    EXPECT_EQ(inked, 5 * 6) << "two letters and the three dots of the ellipsis fill the 40 pixels";
}

TEST_F(WcLabelTest, FlyByColourWhileTheMouseIsOver) {
    label->SetFlyByEnabled(true);
    label->SetFlyByColor(clRed);
    label->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(label->Font()->Color(), clRed);
    label->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(label->Font()->Color(), clNavy);
}

TEST_F(WcLabelTest, ControllerSettingsWithVisibleFrame) {
    TWcFrameController controller(nullptr);
    controller.SetFrameVisible(true);
    controller.SetFrameStyle(fsFlatBold);
    controller.SetColor(clYellow);
    label->SetFrameController(&controller);
    EXPECT_EQ(label->BorderOuter(), fsFlatBold);
    EXPECT_EQ(label->Color(), clYellow);
    EXPECT_EQ(label->BorderHighlight(), LighterColor(clYellow, 100));
    EXPECT_EQ(label->BorderShadow(), DarkerColor(clYellow, 50));
    label.reset();
    EXPECT_FALSE(controller.HasList());
}

} // namespace
