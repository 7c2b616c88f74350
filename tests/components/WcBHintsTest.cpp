// Balloon hints: the application's hint window class, linking, and the balloon's geometry, region
// and mouse tracking.

#include "components/WcBHints.h"

#include <gtest/gtest.h>

#include "platform/vcl/StdCtrls.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"

using namespace testing_support;

namespace {

// Balloon hint tests drive a real hint window on the test desktop and compare its rectangle,
// region, pixels and tracking state with worked-out values. The form carries the hint component,
// whose settings reach a window created after it. Most tests hand the window a cursor position and
// a control through pointAt, then call ActivateHint and read the geometry; that order matters,
// because the balloon is placed from the hint info already stored. One further fixture leaves the
// window to the application and gets the balloon by moving the pointer.
class THintForm : public TForm {
public:
    explicit THintForm(TComponent* owner) : TForm(owner) {
        TFormLoadScope loading(this);
        SetBounds(300, 300, 400, 300);
        hints = new TWcBalloonHints(this);
        hints->SetCaptionWidth(200);
        // A threshold of 0 turns centring off, so the tail follows the cursor; with 80 the 75 x 21
        // button is small enough to be pointed at in its centre.
        hints->SetCenterThreshold(0);
        hints->SetCorner(hcUpperLeft);
        button = new TButton(this);
        button->SetParent(this);
        button->SetBounds(20, 20, 75, 21);
    }
    TWcBalloonHints* hints;
    TButton* button;
};

// The form is built by its member initialiser, before SetUp runs, so the hint component exists by
// the time the window is created and the window can link to it.
class WcBalloonHintsTest : public DesktopFixture {
protected:
    void SetUp() override {
        form->Show();
        pumpMessages();
        window = new TWcCustomHintWindow(Application);
    }
    // The null checks serve the test that frees the form itself. The window goes before the form,
    // and both go before the desktop they live on is torn down.
    void TearDown() override {
        if (window) window->Free();
        if (form) form->Free();
        DesktopFixture::TearDown();
    }
    // Stores the cursor and control that the next ActivateHint uses for placing the tail; calling
    // it afterwards would leave the balloon already shown where it was.
    void pointAt(TPoint cursor, TControl* control) {
        THintInfo info;
        info.HintControl = control;
        info.CursorPos = cursor;
        window->SetHintInfo(info);
    }
    THintForm* form = NewObject<THintForm>(Application);
    TWcCustomHintWindow* window = nullptr;
};

TEST_F(WcBalloonHintsTest, ComponentMakesTheBalloonTheApplicationsHintWindowAndGivesItBack) {
    ASSERT_TRUE(static_cast<bool>(Application->HintWindowClass));
    EXPECT_EQ(window->Linked(), form->hints);
    EXPECT_EQ(form->hints->HintWindow(), window);
    EXPECT_EQ(window->CaptionWidth(), 200);
    EXPECT_EQ(window->Corner(), hcUpperLeft);
    form->hints->SetFrameColor(cl3DDkShadow);
    EXPECT_EQ(window->FrameColor(), cl3DDkShadow) << "later settings pass on to the window";
    // The form dies before the window here, to show that the window drops its link. The pointer is
    // cleared so that TearDown does not free the form a second time.
    form->Free();
    form = nullptr;
    EXPECT_FALSE(static_cast<bool>(Application->HintWindowClass));
    EXPECT_EQ(window->Linked(), nullptr);
}

// The height adds up to 42: 14 from the rectangle passed in, 8 around the text and 20 for the
// tail. The 20-pixel-wide rectangle is widened to 55.
TEST_F(WcBalloonHintsTest, ShortHintIsFiftyFivePixelsWide) {
    pointAt(TPoint(600, 600), form->button);
    window->ActivateHint(TRect(500, 500, 520, 514), "Hi");
    EXPECT_EQ(window->BalloonRect().Width(), 55);
    EXPECT_EQ(window->BalloonRect().Height(), 14 + 8 + 20);
}

TEST_F(WcBalloonHintsTest, WithoutCentringTheTailPointsAtTheMouse) {
    pointAt(TPoint(600, 600), form->button);
    // The position of the passed rectangle plays no part for a balloon. With the cursor at 600,
    // 600, the right edge is 600 + 10, the left 610 - 55, the bottom 600 and the top 600 - 42.
    window->ActivateHint(TRect(0, 0, 20, 14), "Hi");
    EXPECT_EQ(window->CurrentCorner(), hcUpperLeft);
    // Above and to the left: the tail's apex lies 10 pixels in from the right, at the bottom.
    EXPECT_EQ(window->BalloonRect(), TRect(555, 558, 610, 600));
    EXPECT_TRUE(window->Tracking());
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
}

TEST_F(WcBalloonHintsTest, SmallControlsArePointedAtInTheirCentre) {
    window->SetCenterThreshold(80);
    pointAt(TPoint(600, 600), form->button);
    window->ActivateHint(TRect(0, 0, 20, 14), "Hi");
    // Half of 75 x 21 in whole pixels is 37, 10. The cursor at 600, 600 is ignored, and the tail's
    // apex again lies 10 pixels in from the right edge.
    const TPoint centre = form->button->ClientToScreen(TPoint(37, 10));
    EXPECT_EQ(window->BalloonRect().Right, centre.X + 10);
    EXPECT_EQ(window->BalloonRect().Bottom, centre.Y);
}

TEST_F(WcBalloonHintsTest, BalloonFlipsAtTheEdgesOfTheWorkArea) {
    // An upper balloon 42 high would start at 10 - 42 = -32, off the screen, so it opens downwards
    // with its top at the cursor.
    pointAt(TPoint(600, 10), form->button);
    window->ActivateHint(TRect(0, 0, 20, 14), "Hi");
    EXPECT_EQ(window->CurrentCorner(), hcLowerLeft);
    EXPECT_EQ(window->BalloonRect().Top, 10);

    // An upper-left balloon would span 30 - 55 = -25 to 30, so it flips to the right. It is an
    // upper one again because the earlier flip was not kept.
    pointAt(TPoint(20, 600), form->button);
    window->ActivateHint(TRect(0, 0, 20, 14), "Hi");
    EXPECT_EQ(window->CurrentCorner(), hcUpperRight);
    EXPECT_EQ(window->BalloonRect().Left, 21);
    EXPECT_EQ(window->Corner(), hcUpperLeft) << "the flip lasts for that balloon only";
}

// Without the balloon the rectangle itself decides the place and the cursor does not: 500, 500
// moves 12 left and 2 up, and the width of 60 grows by 4.
TEST_F(WcBalloonHintsTest, PlainRectangleSitsLeftOfAndAboveTheHostsRectangle) {
    window->SetShowBalloon(false);
    pointAt(TPoint(600, 600), form->button);
    window->ActivateHint(TRect(500, 500, 560, 514), "Hello");
    EXPECT_EQ(window->BalloonRect().TopLeft(), TPoint(488, 498));
    EXPECT_EQ(window->BalloonRect().Width(), 64);
}

TEST_F(WcBalloonHintsTest, RegionHasSteppedCornersAndTheTail) {
    pointAt(TPoint(600, 600), form->button);
    window->ActivateHint(TRect(0, 0, 60, 14), "Hello");
    HRGN region = window->BuildBalloonRegion();
    // Region coordinates start at the window's own corner. Taking the 20 rows of the tail off the
    // height leaves the body, which is on top for an upper balloon.
    const TRect box = TRect(0, 0, window->BalloonRect().Width(), window->BalloonRect().Height() - 20);
    EXPECT_FALSE(PtInRegion(region, box.Left, box.Top)) << "corner cut off";
    EXPECT_TRUE(PtInRegion(region, box.Left + 4, box.Top));
    EXPECT_TRUE(PtInRegion(region, box.Left, box.Top + 4));
    EXPECT_TRUE(PtInRegion(region, box.Right - 12, box.Bottom + 5)) << "inside the tail below the body";
    EXPECT_FALSE(PtInRegion(region, box.Left + 5, box.Bottom + 5));
    // The region handle belongs to the caller of BuildBalloonRegion, so the test deletes it.
    DeleteObject(region);
}

TEST_F(WcBalloonHintsTest, MouseTwoPixelsAwayKeepsTheBalloonThreeEndsIt) {
    pointAt(TPoint(600, 600), form->button);
    window->ActivateHint(TRect(0, 0, 20, 14), "Hi");
    auto moveTo = [&](int x, int y) {
        // WM_MOUSEMOVE carries client coordinates, so the screen point is converted against the
        // window's position at that moment.
        const TPoint local = window->ScreenToClient(TPoint(x, y));
        window->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(local.X, local.Y));
    };
    moveTo(598, 600);
    EXPECT_TRUE(window->Tracking());
    // The distance counts from the cursor position given at activation: 600 - 597 is 3, although
    // this step is just one pixel from the last.
    moveTo(597, 600);
    EXPECT_FALSE(window->Tracking());
}

TEST_F(WcBalloonHintsTest, BalloonIsPaintedWithItsFrameAndColour) {
    window->SetFrameColor(clBlue);
    pointAt(TPoint(600, 600), form->button);
    // An empty text keeps letters away from the sampled pixels.
    window->ActivateHint(TRect(0, 0, 60, 14), "");
    TBitmap picture(window->Width(), window->Height());
    picture.SetPixelFormat(pf32bit);
    window->PaintTo(picture.Canvas()->Handle(), 0, 0);
    EXPECT_EQ(picture.Canvas()->Pixel(10, 0), clBlue) << "top edge of the body";
    EXPECT_EQ(picture.Canvas()->Pixel(10, 10), ColorToRGB(clInfoBk));
    EXPECT_EQ(picture.Canvas()->Pixel(1, 2), clBlue) << "rounding pixel";
}

TEST_F(WcBalloonHintsTest, SizeEventMayWidenTheBalloon) {
    // Width and height arrive by reference with the computed size, so the handler can replace one
    // and add to the other: 42 becomes 47. It is set on the component and takes effect through the
    // link.
    form->hints->SetOnSetHintWinSize([](TObject*, TCanvas*, int& width, int& height, const String&, TWcHintCorner) {
        width = 120;
        height += 5;
    });
    pointAt(TPoint(600, 600), form->button);
    window->ActivateHint(TRect(0, 0, 20, 14), "Hi");
    EXPECT_EQ(window->BalloonRect().Width(), 120);
    EXPECT_EQ(window->BalloonRect().Height(), 14 + 8 + 20 + 5);
}

TEST_F(WcBalloonHintsTest, PictureOfTheOtherSideIsMirroredSoItsTailPointsTheRightWay) {
    // An upper-right picture: its left half red, its right half blue.
    TBitmap upperRight(4, 2);
    upperRight.SetPixelFormat(pf32bit);
    upperRight.Canvas()->Brush()->SetColor(clRed);
    upperRight.Canvas()->FillRect(TRect(0, 0, 2, 2));
    upperRight.Canvas()->Brush()->SetColor(clBlue);
    upperRight.Canvas()->FillRect(TRect(2, 0, 4, 2));
    form->hints->Bitmaps()->SetPicture(hcUpperRight, &upperRight);
    pointAt(TPoint(600, 600), form->button);
    window->ActivateHint(TRect(0, 0, 60, 14), ""); // upper left: the picture is turned left-right
    TBitmap picture(window->Width(), window->Height());
    picture.SetPixelFormat(pf32bit);
    window->PaintTo(picture.Canvas()->Handle(), 0, 0);
    // Both samples lie two pixels in from their side. Drawn unmirrored, the picture would give red
    // on the left and blue on the right.
    EXPECT_EQ(picture.Canvas()->Pixel(2, 10), clBlue);
    EXPECT_EQ(picture.Canvas()->Pixel(window->Width() - 3, 10), clRed);
}

} // namespace

namespace {

// No window is created here, since the application makes its own. The hint is cancelled before the
// form is freed, while the button it belongs to still exists.
class WcBalloonHintsShown : public DesktopFixture {
protected:
    void TearDown() override {
        Application->CancelHint();
        form->Free();
        DesktopFixture::TearDown();
    }
    THintForm* form = NewObject<THintForm>(Application);
};

TEST_F(WcBalloonHintsShown, HoveringAControlShowsItsHintAsABalloonPointingAtTheMouse) {
    form->button->SetHint("Start the reception");
    form->button->SetShowHint(true);
    form->hints->SetHintPause(250);
    form->Show();
    pumpMessages();
    const TPoint cursor = form->button->ClientToScreen(TPoint(30, 10));
    InputInjector input;
    input.moveTo(cursor);
    // Advancing by 300 passes the pause of 250, so the hint is due without any real waiting.
    time.advance(300, 10);
    // The application hands out its hint window by a general type; the cast proves that the
    // balloon class was used, and the assertion guards the lines that dereference it.
    auto* balloon = dynamic_cast<TWcCustomHintWindow*>(Application->HintWindow());
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(IsWindowVisible(balloon->Handle()));
    EXPECT_EQ(balloon->Caption(), "Start the reception");
    EXPECT_EQ(balloon->CurrentCorner(), hcUpperLeft);
    EXPECT_EQ(balloon->BalloonRect().Right, cursor.X + 10) << "the tail's apex is at the mouse";
    EXPECT_EQ(balloon->BalloonRect().Bottom, cursor.Y);
}

} // namespace
