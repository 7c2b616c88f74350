// The skinned push and bitmap buttons on the button skin, beside a skinned check box and radio
// button on one form: the frames they show for their states, their fades on the virtual clock,
// the window region of a border image with cut corners, the quick click's pressed look, the
// removal of the skin and the unskinned pressed look, a fade cut short by disabling, the split
// button's menu part, the image alignment and hot image, and the bit button's glyph under or over
// the border, reflected, without caption, cleared by images on loading and rendered in the designer.

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "skin/controls/vBitBtn.h"
#include "skin/controls/vButton.h"
#include "skin/controls/vCheckBox.h"
#include "skin/controls/vRadioButton.h"
#include "skin/engine/vFade.h"
#include "skin/engine/vSkinManager.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/skin/buttons/ButtonSkin.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/InputInjector.h"

namespace buttonskin {
namespace {

// Check box at (10, 10), 40 x 20: its 12 x 12 glyph at Margin 2 from the left and (20 - 12) div 2
// = 4 from the top, centre (10 + 2 + 6, 10 + 4 + 6) = (18, 20). Radio button at (10, 40) alike:
// glyph centre (18, 50). Push button at (80, 10) and bitmap button at (80, 60), 60 x 30 each;
// (2, 3) inside a button lies in its border's top-left corner block (borders 4), outside the
// see-through pixels (x + y <= 1).
constexpr POINT kBoxGlyph{18, 20}, kRadioGlyph{18, 50};
constexpr TRect kButton{80, 10, 140, 40}, kBitButton{80, 60, 140, 90};
constexpr POINT kAwayFromControls{250, 180};

COLORREF frameOf(const TRect& bounds) { return at(bounds.Left + 2, bounds.Top + 3); }
POINT centreOf(const TRect& bounds) { return POINT{(bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2}; }

class ButtonTest : public ButtonFixture {
protected:
    testing_support::InputInjector input;
    TvCheckBox* box = nullptr;
    TvRadioButton* radio = nullptr;
    TvButton* button = nullptr;
    TvBitBtn* bitButton = nullptr;
    int clicks = 0;

    void SetUp() override {
        ButtonFixture::SetUp();
        box = place<TvCheckBox>(TRect{10, 10, 50, 30});
        box->SetAutoSize(false);
        box->SetBounds(10, 10, 40, 20);
        radio = place<TvRadioButton>(TRect{10, 40, 50, 60});
        radio->SetAutoSize(false);
        radio->SetBounds(10, 40, 40, 20);
        button = place<TvButton>(kButton);
        button->SetCaption("");
        button->OnClick = [this](TObject*) { ++clicks; };
        bitButton = place<TvBitBtn>(kBitButton);
        bitButton->SetCaption("");
        input.moveTo(kAwayFromControls);
        testing_support::pumpMessages();
        time.advance(20, 10);
    }
    void settle() { time.advance(80, 10); }
};

TEST_F(ButtonTest, FreshControlsShowTheirNormalFrames) {
    struct Sample {
        const char* what;
        COLORREF got, expected;
    };
    const Sample samples[] = {
        {"check box glyph: BOXUNCHECKED frame 0", at(kBoxGlyph.X, kBoxGlyph.Y), glyphColor(BoxUnchecked, 0)},
        {"radio glyph: RADIOUNCHECKED frame 0", at(kRadioGlyph.X, kRadioGlyph.Y), glyphColor(RadioUnchecked, 0)},
        {"button: border frame 0", frameOf(kButton), kFrameColor[0]},
        {"bit button: border frame 0", frameOf(kBitButton), kFrameColor[0]},
        // The cut corner is outside the window's region: the form shows through.
        {"button's top-left corner", at(kButton.Left, kButton.Top), kFormColor},
        {"button's bottom-right corner", at(kButton.Right - 1, kButton.Bottom - 1), kFormColor},
        {"beside the corner's cut", at(kButton.Left + 2, kButton.Top), kFrameColor[0]},
        {"bit button's top-left corner", at(kBitButton.Left, kBitButton.Top), kFormColor},
    };
    for (const Sample& s : samples) EXPECT_EQ(s.got, s.expected) << s.what;
}

TEST_F(ButtonTest, CheckBoxFadesToTheHotFrameAndAClickChecksIt) {
    input.moveTo(POINT{kBoxGlyph.X, kBoxGlyph.Y});
    time.advance(10);
    // Step 1 of 5: a = 51, m = 204; glyph red (0x20 x 204 + 0x60 x 52) div 256 = 11520 div 256 =
    // 45 = 0x2D; green 0x30 and blue 0x90 are the same in both frames.
    EXPECT_EQ(at(kBoxGlyph.X, kBoxGlyph.Y), 0x0090302Du);
    time.advance(40, 10);
    EXPECT_EQ(at(kBoxGlyph.X, kBoxGlyph.Y), glyphColor(BoxUnchecked, 1));
    input.click(POINT{kBoxGlyph.X, kBoxGlyph.Y});
    settle();
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(at(kBoxGlyph.X, kBoxGlyph.Y), glyphColor(BoxChecked, 1));
}

TEST_F(ButtonTest, ButtonFadesToTheHotFrameThenShowsThePressedOneAndClicks) {
    input.moveTo(centreOf(kButton));
    EXPECT_EQ(frameOf(kButton), kFrameColor[0]) << "nothing is drawn before the first tick";
    time.advance(10);
    // Step 1 of 5 from frame 0 (0x203040) to frame 1 (0x608090), m = 204: red (32 x 204 + 96 x
    // 52) div 256 = 45 = 0x2D, green (48 x 204 + 128 x 52) div 256 = 64 = 0x40, blue (64 x 204 +
    // 144 x 52) div 256 = 80 = 0x50.
    EXPECT_EQ(frameOf(kButton), 0x0050402Du);
    time.advance(40, 10);
    EXPECT_EQ(frameOf(kButton), kFrameColor[1]);
    time.advance(20, 10);
    EXPECT_EQ(button->FadeTimer(), nullptr);
    input.press(centreOf(kButton));
    ASSERT_NE(button->FadeTimer(), nullptr);
    EXPECT_EQ(button->FadeTimer()->StepCount, 2) << "a press fades in 5 div 2 steps";
    time.advance(30, 10);
    EXPECT_EQ(frameOf(kButton), kFrameColor[2]);
    input.release(centreOf(kButton));
    EXPECT_EQ(clicks, 1);
    settle();
    EXPECT_EQ(frameOf(kButton), kFrameColor[1]) << "hot again under the mouse";
    EXPECT_EQ(at(kButton.Left, kButton.Top), kFormColor) << "the region stays cut";
}

TEST_F(ButtonTest, DownAndDefaultButtonsShowTheirLooks) {
    struct Case {
        const char* what;
        std::function<void()> apply;
        COLORREF frame;
    };
    const std::vector<Case> cases{
        {"Down: pressed frame 2", [&] { button->SetDown(true); }, kFrameColor[2]},
        {"up again", [&] { button->SetDown(false); }, kFrameColor[0]},
        // State 3 in a section of 3 states is drawn with state 1. The form's focus change runs
        // with redrawing off; the look shows at the next paint.
        {"Default: the hot frame",
         [&] {
             button->SetDefault(true);
             button->Invalidate();
         },
         kFrameColor[1]},
    };
    for (const Case& c : cases) {
        c.apply();
        settle();
        EXPECT_EQ(frameOf(kButton), c.frame) << c.what;
    }
}

TEST_F(ButtonTest, QuickClickShowsThePressedLookForThirtyMilliseconds) {
    std::vector<std::uint32_t> rendered;
    bitButton->OnPaint = [&](TObject*, TBitmap* cache) { rendered.push_back(bmptest::px(*cache, 2, 3) & 0xFFFFFFu); };
    const POINT centre = centreOf(kBitButton);
    input.moveTo(centre);
    settle();
    int bitClicks = 0;
    bitButton->OnClick = [&](TObject*) { ++bitClicks; };
    input.press(centre);
    ASSERT_NE(bitButton->FadeTimer(), nullptr);
    rendered.clear();
    const rtl::Ticks before = time.now();
    {
        testing_support::ClockDriver driver(time.clock(), 10);
        input.release(centre);
    }
    EXPECT_GE(time.now() - before, 30u);
    EXPECT_EQ(bitClicks, 1);
    ASSERT_FALSE(rendered.empty());
    // The first render of the release is the pressed frame (0xA0C0E0), shown while the clock
    // runs its 30 ms.
    EXPECT_EQ(rendered.front(), kFramePixel[2] & 0xFFFFFFu);
}

TEST_F(ButtonTest, RemovingTheSkinGivesTheRegionBackAndPaintsTheClassicButton) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(button->Handle(), region), ERROR) << "a region while skinned";
    SendMessage(button->Handle(), SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN),
                reinterpret_cast<LPARAM>(skin.manager.get()));
    skin.manager->SkinData()->SkinActive = false;
    button->Repaint();
    testing_support::pumpMessages();
    EXPECT_EQ(GetWindowRgn(button->Handle(), region), ERROR) << "no region";
    DeleteObject(region);
    EXPECT_EQ(at(kButton.Left + 10, kButton.Top + 10), static_cast<COLORREF>(GetSysColor(COLOR_BTNFACE)));
}

// Unskinned, a pressed button is still drawn by the button itself: focused by the press, a
// 1-pixel window-frame line around it, inside it the pressed rectangle (button-shadow line, face).
TEST_F(ButtonTest, UnskinnedPressedButtonShowsTheShadowedRectangle) {
    SendMessage(button->Handle(), SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN),
                reinterpret_cast<LPARAM>(skin.manager.get()));
    skin.manager->SkinData()->SkinActive = false;
    button->Repaint();
    testing_support::pumpMessages();
    input.press(centreOf(kButton));
    testing_support::pumpMessages();
    struct Sample {
        const char* what;
        int x, y;
        int sysColor;
    };
    const Sample samples[] = {
        {"focus frame", 0, 15, COLOR_WINDOWFRAME},
        {"pressed rectangle's line", 1, 15, COLOR_BTNSHADOW},
        {"face", 10, 10, COLOR_BTNFACE},
    };
    ASSERT_NE(GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_BTNSHADOW));
    ASSERT_NE(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
    for (const Sample& s : samples)
        EXPECT_EQ(at(kButton.Left + s.x, kButton.Top + s.y), static_cast<COLORREF>(GetSysColor(s.sysColor))) << s.what;
    testing_support::ClockDriver driver(time.clock(), 10);
    input.release(centreOf(kButton));
}

// A command link's layout: the room inside its margins, and its hint word-wrapped beside the
// image. With the fixed test face of height 16 each character is 8 wide and a line 16 high.
TEST_F(ButtonTest, CommandLinkHintIsMeasuredInsideTheMarginsBesideTheImage) {
    button->SetBounds(20, 100, 200, 60);
    button->SetStyle(bsCommandLink);
    button->Font()->SetName("QuaymorTestFixed");
    button->Font()->SetHeight(-16);
    // 200 - 2 x 6 = 188; with a content margin of 10: 200 - 20 = 180.
    EXPECT_EQ(button->ContentWidth(), 188);
    EXPECT_EQ(button->HintSize(), (TSize{0, 0})) << "no hint";
    // The hint's room: 188 less the image box of 32 without an image list: 156.
    struct Case {
        const char* hint;
        TSize size;
    };
    const Case cases[] = {
        // 14 characters: 112 x 16.
        {"Opens the file", TSize{112, 16}},
        // "aaaa bbbb cccc dddd" is 19 x 8 = 152, with " eeee" 192 > 156: two lines, the wider 152.
        {"aaaa bbbb cccc dddd eeee ffff", TSize{152, 32}},
    };
    for (const Case& c : cases) {
        button->SetCommandLinkHint(c.hint);
        EXPECT_EQ(button->HintSize(), c.size) << c.hint;
    }
    button->SetContentMargin(10);
    EXPECT_EQ(button->ContentWidth(), 180);
    // 180 - 32 = 148: "aaaa bbbb cccc dddd" (152) no longer fits: "aaaa bbbb cccc" (14 x 8 = 112)
    // and "dddd eeee ffff" (112): 112 x 32.
    EXPECT_EQ(button->HintSize(), (TSize{112, 32}));
}

TEST_F(ButtonTest, BitButtonBlendIsKeptWithinAPercentage) {
    struct Case {
        int set, stored;
    };
    for (const Case c : {Case{150, 100}, Case{-5, 0}, Case{40, 40}}) {
        bitButton->SetBlend(c.set);
        EXPECT_EQ(bitButton->Blend(), c.stored) << c.set;
    }
}

// A fade that the control's disabling cuts short: no further frame, and the disabled look.
TEST_F(ButtonTest, DisablingTheButtonDuringAFadeStopsItAndShowsTheDisabledLook) {
    input.moveTo(centreOf(kButton));
    time.advance(10);
    ASSERT_EQ(frameOf(kButton), 0x0050402Du) << "step 1 of the hot fade";
    button->SetEnabled(false);
    time.advance(60, 10);
    EXPECT_FALSE(button->FadeTimer() && button->FadeTimer()->Enabled()) << "the fade is over";
    // The disabled picture: the normal frame (0x20, 0x30, 0x40) blended half-way toward the
    // plain form's colour (255, 255, 255), which gives no background picture:
    // (32 + 255) / 2 = 143.5 -> 144, (48 + 255) / 2 -> 152, (64 + 255) / 2 -> 160.
    EXPECT_EQ(frameOf(kButton), RGB(144, 152, 160));
}

// A split button: a press in its right 16 pixels (x >= 60 - 16 = 44) with a drop-down menu opens
// the menu at the button's bottom-left corner (80, 40) and is neither a mouse-down nor a click;
// a press elsewhere is a push button's.
TEST_F(ButtonTest, SplitButtonsArrowPartOpensTheMenuBelowItAndIsNoPress) {
    auto* menu = new TPopupMenu(form.get());
    auto* item = new TMenuItem(form.get());
    item->SetCaption("Run");
    menu->Items()->Add(item);
    button->SetStyle(bsSplitButton);
    button->SetDropDownMenu(menu);
    int mouseDowns = 0;
    button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++mouseDowns; };
    struct Case {
        int x;
        bool opens;
    };
    for (const Case c : {Case{44, true}, Case{58, true}, Case{43, false}, Case{10, false}}) {
        clicks = mouseDowns = 0;
        bool opened = false, shownWhileOpen = false;
        std::vector<std::function<void()>> steps{[&] {
                                                     opened = true;
                                                     shownWhileOpen = button->DropDownShown();
                                                 },
                                                 [] { EndMenu(); }};
        menu_tests::MenuScript script(std::move(steps));
        {
            // A quick click waits 30 ms on the clock for its pressed look.
            testing_support::ClockDriver driver(time.clock(), 10);
            input.click(POINT{kButton.Left + c.x, kButton.Top + 15});
        }
        settle();
        EXPECT_EQ(opened, c.opens) << c.x;
        EXPECT_EQ(mouseDowns, c.opens ? 0 : 1) << c.x;
        EXPECT_EQ(clicks, c.opens ? 0 : 1) << c.x;
        if (c.opens) {
            EXPECT_TRUE(shownWhileOpen) << c.x;
            EXPECT_EQ(menu->PopupPoint(), (TPoint{80, 40})) << c.x;
        }
        EXPECT_FALSE(button->DropDownShown());
    }
}

// The image and caption of a push button 60 x 50 with an image list of 10 x 10, no image margins,
// content margin 6 and the caption "Go" in the fixed test face (8 x 16 a character: 16 x 16).
TEST_F(ButtonTest, ImageAlignmentPlacesImageAndCaption) {
    button->SetBounds(kButton.Left, kButton.Top, 60, 50);
    button->Font()->SetName("QuaymorTestFixed");
    button->Font()->SetHeight(-16);
    button->SetCaption("Go");
    const COLORREF colours[] = {RGB(0xE0, 0x20, 0x20), RGB(0x20, 0xE0, 0x20)};
    button->SetImages(solidImages(form.get(), 10, {colours[0], colours[1]}));
    button->SetImageIndex(0);
    struct Case {
        TImageAlignment alignment;
        TRect glyph, caption;
    };
    const Case cases[] = {
        // Left: image at 0 + 6, (50 - 10) div 2 = 20; caption from 6 + 10 to 60 - 6, from
        // (50 - 16) div 2 = 17 to 50 - 17.
        {iaLeft, TRect{6, 20, 16, 30}, TRect{16, 17, 54, 33}},
        // Top: image at (60 - 10) div 2 = 25, 0 + 6; below it from 0 + 2 x 6 + 10 = 22 to 50 - 6 =
        // 44 the caption is centred: 22 + (44 - 22 - 16) div 2 = 25 to 41, from 6 to 54.
        {iaTop, TRect{25, 6, 35, 16}, TRect{6, 25, 54, 41}},
    };
    for (const Case& c : cases) {
        button->SetImageAlignment(c.alignment);
        EXPECT_EQ(button->GlyphRect(), c.glyph) << c.alignment;
        EXPECT_EQ(button->CaptionRect(), c.caption) << c.alignment;
    }
    // The image is drawn in its place (iaTop: centre (30, 11)); hot, an index beyond the list's
    // count falls back to ImageIndex, one within it is shown.
    const POINT imageCentre{kButton.Left + 30, kButton.Top + 11};
    struct Look {
        int hotIndex;
        COLORREF shown;
    };
    settle();
    input.moveTo(POINT{kButton.Left + 30, kButton.Top + 25});
    for (const Look l : {Look{5, colours[0]}, Look{1, colours[1]}}) {
        button->SetHotImageIndex(l.hotIndex);
        button->Invalidate();
        settle();
        EXPECT_EQ(button->CurrentState(), 1);
        EXPECT_EQ(at(imageCentre.X, imageCentre.Y), l.shown) << "HotImageIndex " << l.hotIndex;
    }
}

// The bit button's own glyph: a 12 x 12 square of one colour with its key colour at the
// bottom-left, at Margin 0 with the glyph left, the block aligned left and no caption: left 0,
// top (30 - 12 + 1) div 2 = 9.
class BitButtonGlyphTest : public ButtonTest {
protected:
    static constexpr COLORREF kGlyphColor = 0x00305070;
    TBitmap glyph;

    void SetUp() override {
        ButtonTest::SetUp();
        glyph.SetPixelFormat(pf24bit);
        glyph.SetSize(12, 12);
        glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(kGlyphColor));
        glyph.Canvas()->FillRect(TRect{0, 0, 12, 12});
        glyph.Canvas()->SetPixel(0, 11, clFuchsia);
        bitButton->SetGlyph(&glyph);
        bitButton->SetMargin(0);
        bitButton->SetLayout(blGlyphLeft);
        bitButton->SetAlignment(taLeftJustify);
    }
    COLORREF inside(int x, int y) { return at(kBitButton.Left + x, kBitButton.Top + y); }
    void repaint() {
        bitButton->SkinData()->BackgroundDirty = true;
        bitButton->Repaint();
        testing_support::pumpMessages();
    }
};

TEST_F(BitButtonGlyphTest, TheBorderCoversTheGlyphOnlyWithoutDrawOverBorderAndReflectedRaisesIt) {
    struct Sample {
        int x, y;
        COLORREF expected;
    };
    struct Case {
        const char* what;
        bool overBorder, reflected;
        std::vector<Sample> samples;
    };
    const COLORREF face = static_cast<COLORREF>(testskin::kNormalColor);
    const std::vector<Case> cases{
        // (2, 15) lies in the left border (4 wide) and in the glyph; (6, 15) in the glyph only;
        // (6, 8) just above the glyph.
        {"drawn over the border", true, false, {{2, 15, kGlyphColor}, {6, 15, kGlyphColor}, {6, 8, face}}},
        {"under the border", false, false, {{2, 15, kFrameColor[0]}, {6, 15, kGlyphColor}, {6, 8, face}}},
        // Raised by 12 div 6 = 2: its top row is 7.
        {"reflected", true, true, {{6, 7, kGlyphColor}, {6, 8, kGlyphColor}, {6, 6, face}}},
    };
    for (const Case& c : cases) {
        bitButton->SetDrawOverBorder(c.overBorder);
        bitButton->SetReflected(c.reflected);
        repaint();
        for (const Sample& s : c.samples)
            EXPECT_EQ(inside(s.x, s.y), s.expected) << c.what << " at (" << s.x << ", " << s.y << ")";
    }
}

TEST_F(BitButtonGlyphTest, WithoutShowCaptionNeitherCaptionNorFocusFrameIsDrawn) {
    bitButton->SetGlyph(nullptr);
    bitButton->SetCaption("WWWW");
    bitButton->SetShowFocus(true);
    bitButton->SetFocus();
    testing_support::pumpMessages();
    ASSERT_TRUE(bitButton->Focused());
    // Pixels inside the border (4 wide) that are not the face.
    auto marks = [&] {
        const RECT inner{kBitButton.Left + kFrameBorder, kBitButton.Top + kFrameBorder, kBitButton.Right - kFrameBorder,
                         kBitButton.Bottom - kFrameBorder};
        const std::vector<COLORREF> pixels = testing_support::captureScreen(inner);
        const COLORREF face = inside(kFrameBorder, kFrameBorder);
        int count = 0;
        for (COLORREF p : pixels) count += (p & 0xFFFFFFu) != face;
        return count;
    };
    repaint();
    EXPECT_GT(marks(), 0) << "the caption shows";
    bitButton->SetShowCaption(false);
    repaint();
    EXPECT_EQ(marks(), 0);
}

// Images in use leave no host glyph once loaded; without an image the glyph is kept and drawn.
TEST_F(BitButtonGlyphTest, ImagesInUseClearTheGlyphOnLoading) {
    TImageList* images = solidImages(form.get(), 12, {RGB(0x20, 0xE0, 0x20)});
    struct Case {
        int imageIndex;
        bool glyphKept;
    };
    for (const Case c : {Case{-1, true}, Case{0, false}}) {
        bitButton->SetGlyph(&glyph);
        {
            TFormLoadScope loading(bitButton);
            bitButton->SetImages(images);
            bitButton->SetImageIndex(c.imageIndex);
        }
        EXPECT_EQ(bitButton->Glyph()->Width() != 0, c.glyphKept) << "ImageIndex " << c.imageIndex;
        if (c.glyphKept) {
            repaint();
            EXPECT_EQ(inside(6, 15), kGlyphColor) << "the host glyph is drawn";
        }
    }
}

// In the designer every paint renders the picture, without its being marked stale.
class DesignedBitBtn : public TvBitBtn {
public:
    using TvBitBtn::TvBitBtn;
    void design() { SetComponentStateItem(TComponentStateItem::csDesigning, true); }
};

TEST_F(ButtonTest, ADesignedBitButtonRendersAtEveryPaint) {
    // Cut corners render at every paint anyway; a border without them shows the difference.
    skin.manager->SkinImages()[static_cast<std::size_t>(skin.manager->GetMaskIndex("BUTTON", "BORDERSMASK"))]
        .CornerKind = 0;
    struct Case {
        bool designed;
        int renders;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        auto* designed = place<DesignedBitBtn>(TRect{160, 60, 220, 90});
        if (c.designed) designed->design();
        testing_support::pumpMessages();
        InvalidateRect(designed->Handle(), nullptr, FALSE);
        testing_support::pumpMessages();
        int renders = 0;
        designed->OnPaint = [&](TObject*, TBitmap*) { ++renders; };
        InvalidateRect(designed->Handle(), nullptr, FALSE);
        testing_support::pumpMessages();
        EXPECT_EQ(renders, c.renders) << (c.designed ? "designed" : "running");
        designed->Free();
    }
}

}  // namespace
}  // namespace buttonskin
