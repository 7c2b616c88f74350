// The label: layout with the fixed-metric test font, plain painting, angles, blinking and fly-by.

#include "components/WcLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;

namespace {

// Checks a label's size, colours and state by exact numbers, which works because the test font
// draws a glyph as a solid box in an 8 x 16 cell. The first fixture has a label without a parent:
// paint() draws it into a bitmap and at() reads that bitmap, so settings come first, then paint(),
// then at(). The second fixture puts a label on a shown form and compares the captured screen with
// computed boxes or a reference bitmap. Blinking is driven both by direct messages and by the
// fixture's clock.
class WcLabelTest : public DesktopFixture {
protected:
    // The negative height asks for a 16 pixel character height. Navy differs from the backgrounds
    // the tests choose, so a navy pixel can be counted as ink.
    WcLabelTest() {
        label->Font()->SetName("QuaymorTestFixed");
        label->Font()->SetHeight(-16);
        label->Font()->SetColor(clNavy);
    }
    // The bitmap takes the label's size at the moment of the call, so bounds and caption must be
    // set before. Passing a device context in WPARAM makes the control draw into it, which needs
    // no window.
    void paint() {
        picture.SetPixelFormat(pf32bit);
        picture.SetSize(label->Width(), label->Height());
        label->Perform(WM_PAINT, reinterpret_cast<WPARAM>(picture.Canvas()->Handle()), 0);
    }
    TColor at(int x, int y) { return picture.Canvas()->Pixel(x, y); }
    // Created without an owner, so a test may destroy it early with reset() and look at what
    // remains.
    std::unique_ptr<TWcLabel> label = std::make_unique<TWcLabel>(nullptr);
    TBitmap picture;
};

TEST_F(WcLabelTest, AutoSizeAddsBordersAndMarginToTheText) {
    label->SetCaption("Left");
    EXPECT_EQ(label->Width(), 32);
    EXPECT_EQ(label->Height(), 16);
    label->SetBorderOuter(fsLowered);
    label->SetTextMargin(3);
    // The caption is 4 x 8 = 32 wide. The lowered border takes 2 pixels per side and the margin 3
    // per side: 32 + 4 + 6 = 42. With the left side alone the border adds 2 to the width and
    // nothing to the height, while the margin still counts on both.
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
    // Column 11 is column 3 of the second cell, which starts at 8. Column 7 is the gap between the
    // two boxes and row 14 lies below them.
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
    // Setting an angle has moved the rotation to roFlat. In the other direction, choosing roNone
    // below clears the stored angle.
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
    // Four letters with 6 inked columns each give 24 inked rows once turned. Unturned text could
    // ink 11 rows at most, so a count above 16 proves the turn.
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
    // The main box covers columns 1..6, the shadow copy 2..7 and the light copy 0..5, so columns 7
    // and 0 belong to one copy alone. At (3, 5) the three overlap, and navy there shows that the
    // main text lies on top.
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
    // An angle set on a curved label keeps roCurve, unlike on an unrotated one, where it selects
    // roFlat.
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
    // clGrayText is a system colour index, so it is resolved to RGB before it can match a pixel.
    EXPECT_EQ(at(3, 5), ColorToRGB(clGrayText));
}

TEST_F(WcLabelTest, BlinkMessagesSwitchTheTextColour) {
    EXPECT_EQ(label->Perform(CM_WCQUERYBLINKING, 0, 0), 0);
    // WPARAM 1 stands for the blink phase. The message has an effect after SetBlinking(true),
    // although the label receives it either way.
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
    // An on interval different from the 500 steps tells the two phases apart: red appears at 1000
    // and ends at 1300.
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
    // Neither label has blinking switched on, so the list counts existing labels and not blinking
    // ones.
    EXPECT_EQ(BlinkingControls()->Count(), 2);
    second.reset();
    EXPECT_EQ(BlinkingControls()->Count(), 1);
    label.reset();
    EXPECT_EQ(BlinkingControls(), nullptr);
}

TEST_F(WcLabelTest, CondensedCaptionEndsWithAnEllipsis) {
    label->SetCaption("Abcdefghij");
    // Condensing turns automatic sizing off; otherwise the label would grow to the full 10 x 8 =
    // 80 pixels and nothing would need shortening.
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
    // The fly-by colour is put into the label's own font, so leaving has to bring back the colour
    // it had before.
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
    // The label goes first, while the controller is still alive, to show that a destroyed label
    // removes itself from the controller's list.
    label.reset();
    EXPECT_FALSE(controller.HasList());
}


// A label on a shown form, read back from the composed screen. The test face's glyphs are solid
// boxes over columns 1..6 and rows 1..11 of their 8 x 16 cell (rows -11..-1 from the baseline).
class WcLabelOnScreen : public DesktopFixture {
protected:
    void SetUp() override {
        form = NewObject<TForm>(Application);
        form->SetBounds(50, 50, 320, 320);
        label = NewObject<TWcLabel>(form);
        label->SetParent(form);
        label->SetAutoSize(false);
        label->Font()->SetName("QuaymorTestFixed");
        label->Font()->SetHeight(-16);
        label->Font()->SetColor(clNavy);
        label->SetColor(clWhite);
        label->SetShadowColor(clRed);
    }
    void TearDown() override {
        // The form owns the label and frees it too. This happens before the base class takes down
        // the desktop the window lives on.
        form->Free();
        DesktopFixture::TearDown();
    }
    // The label's pixels on the screen, row by row.
    std::vector<COLORREF> shown() {
        form->Show();
        label->Invalidate();
        // Showing and invalidating merely request a paint; the pump lets it happen before the
        // screen is read.
        pumpMessages();
        const TPoint origin = label->ClientToScreen(TPoint(0, 0));
        return captureScreen(RECT{origin.X, origin.Y, origin.X + label->Width(), origin.Y + label->Height()});
    }
    TForm* form = nullptr;
    TWcLabel* label = nullptr;
};

struct Box {
    int left, top, right, bottom;  // inclusive
    // With right less than left nothing is contained, so Box{-1, -1, -2, -2} serves as "no
    // shadow".
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Positions where the screen differs from text in `main` over its shadow in `shadow` on white.
std::vector<TPoint> differences(const std::vector<COLORREF>& pixels, int width, Box main, Box shadow) {
    std::vector<TPoint> wrong;
    for (int i = 0; i < static_cast<int>(pixels.size()); ++i) {
        const int x = i % width, y = i / width;
        // The main text is tested first because it covers its shadow where the two boxes overlap.
        const COLORREF expected = main.contains(x, y) ? clNavy : shadow.contains(x, y) ? clRed : clWhite;
        if (pixels[i] != expected) wrong.push_back(TPoint(x, y));
    }
    return wrong;
}

TEST_F(WcLabelOnScreen, FlatTextAtAngleZeroStandsAtMidHeightWithHalfItsShadowDepth) {
    // 40 x 30, caption "A" (advance 8), text height 16. Shadow depth 4 gives g = 2; the text's top
    // is 30 / 2 - (16 + g) / 2 = 6 (7 without a shadow), the shadow copy g further right and down.
    struct Case {
        TAlignment alignment;
        TTextStyle style;
        int penX, penY;  // top left of the main text's cell
        bool shadow;
    } cases[] = {
        {taLeftJustify, tsNormal, 0, 7, false},
        {taLeftJustify, tsShadow, 2, 6, true},     // R.Left + g
        {taCenter, tsShadow, 16, 6, true},         // centred on 40 / 2
        {taRightJustify, tsShadow, 28, 6, true},   // R.Right - w - 2g = 40 - 8 - 4
        {taRightJustify, tsNormal, 32, 7, false},  // 40 - 8
    };
    label->SetBounds(10, 10, 40, 30);
    label->SetCaption("A");
    label->SetShadowDepth(4);
    label->SetRotation(roFlat);
    ASSERT_EQ(label->Angle(), 0);
    for (const Case& c : cases) {
        label->SetAlignment(c.alignment);
        label->SetTextStyle(c.style);
        // From the cell to the glyph's box: the centred case has its pen at (16, 6), so the text
        // covers columns 17..22 and rows 7..17, and its shadow, 2 further on, columns 19..24 and
        // rows 9..19.
        const Box main{c.penX + 1, c.penY + 1, c.penX + 6, c.penY + 11};
        const Box shadow = c.shadow ? Box{main.left + 2, main.top + 2, main.right + 2, main.bottom + 2} : Box{-1, -1, -2, -2};
        const std::vector<TPoint> wrong = differences(shown(), 40, main, shadow);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(wrong.empty()) << "alignment " << c.alignment << " style " << c.style << ": " << wrong.size()
                                   << " pixels differ, first at " << wrong.front().X << "," << wrong.front().Y;
    }
}

TEST_F(WcLabelOnScreen, TurnedShadowLiesHalfItsDepthFromTheText) {
    // Angle 90, 30 x 40, left aligned, "A" (w = 8), t = 16, q = 4, depth 6 gives g = 3. The pen:
    // x = 30 / 2 - Round(cos 180deg * 4) = 19, y = R.Bottom - g = 37, on the baseline. The turned
    // glyph covers columns -11..-1 and rows -7..-2 from its pen.
    label->SetBounds(10, 10, 30, 40);
    label->SetCaption("A");
    label->SetTextStyle(tsShadow);
    label->SetShadowDepth(6);
    label->SetAngle(90);
    ASSERT_EQ(label->Rotation(), roFlat);
    // Turned by 90 degrees, glyph column c lands on row -(c + 1) from the pen, so columns 1..6
    // become rows -7..-2. The text box is (8, 30) to (18, 35), the shadow (11, 33) to (21, 38).
    const Box main{19 - 11, 37 - 7, 19 - 1, 37 - 2};
    const Box shadow{main.left + 3, main.top + 3, main.right + 3, main.bottom + 3};
    const std::vector<TPoint> wrong = differences(shown(), 30, main, shadow);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels differ, first at " << wrong.front().X << ","
                               << wrong.front().Y;
}

TEST_F(WcLabelOnScreen, CurvedTextTurnsEachCharacterByTenthsOfADegree) {
    // 260 x 260 around the centre (130, 130): rx = ry = 130, th = 80 (height of "Yy"), "w" 40 wide.
    // The blank first character stands at 40 degrees; the second at
    // theta = 40 pi / 180 - 42 / 130 = 0.375055 rad = 21.489 degrees: escapement 215 tenths,
    // at x = 130 - Round(50 sin theta) = 130 - 18 = 112, y = 130 - Round(50 cos theta) = 130 - 47 = 83.
    label->SetBounds(10, 10, 260, 260);
    label->Font()->SetHeight(-80);
    // The blank takes the first place on the arc but leaves no ink, so a single TextOut is enough
    // for the reference.
    label->SetCaption(" X");
    label->SetRotation(roCurve);
    label->SetAngle(40);
    TBitmap expected;
    expected.SetPixelFormat(pf32bit);
    expected.SetSize(260, 260);
    TCanvas* canvas = expected.Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, 260, 260));
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetName("QuaymorTestFixed");
    canvas->Font()->SetHeight(-80);
    canvas->Font()->SetOrientation(215);
    canvas->Font()->SetColor(clNavy);
    // The point given to TextOut below is then the middle of the letter's baseline, the same point
    // the arc arithmetic yields.
    SetTextAlign(canvas->Handle(), TA_CENTER | TA_BASELINE);
    canvas->TextOut(112, 83, "X");
    const std::vector<COLORREF> pixels = shown();
    int inked = 0, wrong = 0;
    for (int i = 0; i < static_cast<int>(pixels.size()); ++i) {
        const COLORREF want = canvas->Pixel(i % 260, i / 260);
        // Ink is counted in the reference picture. Without it, two blank pictures would also agree
        // in every pixel and pass.
        inked += want == clNavy;
        wrong += pixels[i] != want;
    }
    EXPECT_GT(inked, 1000) << "the letter is drawn";
    EXPECT_EQ(wrong, 0);
}

} // namespace
