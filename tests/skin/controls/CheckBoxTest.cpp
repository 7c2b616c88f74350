// The skinned check box on the check skin: the glyph frames it shows for its states (from the
// skin or its own image list), the fade of a state change on the virtual clock, what it draws when
// the skin's glyph data is unusable, and the read-only box without skin.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "skin/controls/vCheckBox.h"
#include "skin/engine/vFade.h"
#include "tests/skin/controls/CheckControlsFixture.h"
#include "tests/support/InputInjector.h"

namespace checkskin {
namespace {

// The box at (10, 10), 40 x 20: its 12 x 12 glyph at Margin 2 from the left and (20 - 12) div 2
// = 4 from the top, so the glyph's centre is (8, 10) in the box and (18, 20) on the screen.
constexpr POINT kGlyphCentre{8, 10};
constexpr POINT kGlyphOnScreen{18, 20};
constexpr POINT kBackground{30, 2};

class CheckBoxTest : public CheckFixture {
protected:
    TvCheckBox* box = nullptr;
    int clicks = 0;
    testing_support::InputInjector input;

    void SetUp() override {
        CheckFixture::SetUp();
        box = place<TvCheckBox>(TRect{10, 10, 50, 30});
        box->OnClick = [this](TObject*) { ++clicks; };
    }
    COLORREF glyph() const { return pixel(box, kGlyphCentre.X, kGlyphCentre.Y); }
};

TEST_F(CheckBoxTest, GlyphCentreShowsFrameZeroOfTheUncheckedBox) {
    EXPECT_EQ(glyph(), 0x00903020u);  // BOXUNCHECKED frame 0: red 0x20, green 0x30, blue 0x90
    EXPECT_EQ(pixel(box, kBackground.X, kBackground.Y), kNormalColor);
}

TEST_F(CheckBoxTest, MouseEnteringFadesToTheHotFrame) {
    input.moveTo(kGlyphOnScreen);
    // Nothing is drawn before the first tick.
    EXPECT_EQ(glyph(), 0x00903020u);
    time.advance(10);
    // Step 1 of 5: a = 1 * 255 div 5 = 51, m = 255 - 51 = 204; per channel (old * 204 + new * 52)
    // div 256. Glyph red: (0x20 * 204 + 0x60 * 52) div 256 = (6528 + 4992) div 256 = 45 = 0x2D;
    // green 0x30 and blue 0x90 are the same in both frames.
    EXPECT_EQ(glyph(), 0x0090302Du);
    // Background, normal 0x224466 to hot 0x446688: red (0x66 * 204 + 0x88 * 52) div 256 = 27880
    // div 256 = 108 = 0x6C; green (0x44 * 204 + 0x66 * 52) div 256 = 19176 div 256 = 74 = 0x4A;
    // blue (0x22 * 204 + 0x44 * 52) div 256 = 10472 div 256 = 40 = 0x28.
    EXPECT_EQ(pixel(box, kBackground.X, kBackground.Y), 0x00284A6Cu);
    time.advance(40, 10);
    // Step 5: a = 255, the new picture alone: BOXUNCHECKED frame 1 (red 0x60).
    EXPECT_EQ(glyph(), 0x00903060u);
    EXPECT_EQ(pixel(box, kBackground.X, kBackground.Y), kHotColor);
    ASSERT_NE(box->FadeTimer(), nullptr);
    time.advance(10);
    EXPECT_EQ(box->FadeTimer(), nullptr) << "the sixth tick ends the fade";
}

TEST_F(CheckBoxTest, ClickShowsTheCheckedFrame) {
    input.moveTo(kGlyphOnScreen);
    time.advance(60, 10);
    input.click(kGlyphOnScreen);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 1);
    time.advance(30, 10);
    EXPECT_EQ(glyph(), 0x00906060u);  // BOXCHECKED frame 1 (hot): red 0x60, green 0x60
    // The click gave the box the focus: it keeps its active look when the mouse leaves.
    input.moveTo(POINT{200, 150});
    time.advance(60, 10);
    EXPECT_EQ(glyph(), 0x00906060u);
    EXPECT_EQ(box->FadeTimer(), nullptr);
}

TEST_F(CheckBoxTest, PressFadesInHalfTheSteps) {
    input.moveTo(kGlyphOnScreen);
    time.advance(60, 10);
    input.press(kGlyphOnScreen);
    ASSERT_NE(box->FadeTimer(), nullptr);
    EXPECT_EQ(box->FadeTimer()->StepCount, 2);  // 5 div 2
    time.advance(20, 10);
    EXPECT_EQ(glyph(), 0x009030A0u);  // BOXUNCHECKED frame 2 (pressed): red 0x20 + 2 x 0x40
    input.release(kGlyphOnScreen);
}

TEST_F(CheckBoxTest, ForbiddenFadingFreezesTheFade) {
    input.moveTo(kGlyphOnScreen);
    time.advance(10);
    FadingForbidden = true;
    time.advance(40, 10);
    const COLORREF frozen = glyph();
    FadingForbidden = false;
    EXPECT_EQ(frozen, 0x0090302Du) << "still the first step's blend";
    time.advance(60, 10);
    EXPECT_EQ(glyph(), 0x00903060u);
}

TEST_F(CheckBoxTest, SectionWithoutFadingRepaintsAtOnce) {
    skin.checkBoxSection().FadingEnabled = false;
    input.moveTo(kGlyphOnScreen);
    EXPECT_EQ(glyph(), 0x00903060u);
    EXPECT_EQ(box->FadeTimer(), nullptr);
}

TEST_F(CheckBoxTest, GlyphEntryWithoutFramesDrawsNoGlyph) {
    skin.image(BoxUnchecked).FrameCount = 0;
    box->Repaint();
    EXPECT_EQ(glyph(), kNormalColor);
}

TEST_F(CheckBoxTest, ImageListWithoutHeightDrawsNoGlyph) {
    auto* images = new TImageList(form.get());
    images->SetWidth(24);
    images->SetHeight(0);
    box->SetImages(images);
    box->Repaint();
    EXPECT_EQ(glyph(), kNormalColor);
}

// The box's own image list: a list three times as wide as high holds the normal, hot and pressed
// frames side by side (12 x 12 each, like the skin's glyph, so at the same place); a square list
// is drawn as it is in every state; without ImgUnchecked the list is not used at all. A strip's
// frame is copied opaque with weight 255 over the box's background (normal 0x224466, hot and
// pressed 0x446688): per channel (frame x 255 + background) shr 8, so 0xE0 over 0x66, 0x88 or
// 0x44 gives 223, and 0x20 over any of them 32.
TEST_F(CheckBoxTest, ImageListFramesFollowTheStateWhenThreeTimesAsWide) {
    constexpr COLORREF kFrames[3] = {RGB(0xE0, 0x20, 0x20), RGB(0x20, 0xE0, 0x20), RGB(0x20, 0x20, 0xE0)};
    auto list = [&](int frames) {
        auto* images = new TImageList(form.get());
        images->SetWidth(12 * frames);
        images->SetHeight(12);
        TBitmap picture;
        picture.SetSize(12 * frames, 12);
        for (int f = 0; f < frames; ++f) {
            picture.Canvas()->Brush()->SetColor(static_cast<TColor>(kFrames[f]));
            picture.Canvas()->FillRect(TRect{12 * f, 0, 12 * f + 12, 12});
        }
        images->Add(&picture, nullptr);
        return images;
    };
    struct Case {
        const char* what;
        int frames, imgUnchecked;
        COLORREF normal, hot, pressed;
    };
    const COLORREF skinFrame[3] = {0x00903020u, 0x00903060u, 0x009030A0u};  // BOXUNCHECKED 0 to 2
    const Case cases[] = {
        {"three frames", 3, 0, RGB(223, 32, 32), RGB(32, 223, 32), RGB(32, 32, 223)},
        {"one square image", 1, 0, kFrames[0], kFrames[0], kFrames[0]},
        {"no ImgUnchecked: the skin's glyph", 3, -1, skinFrame[0], skinFrame[1], skinFrame[2]},
    };
    const POINT away{200, 150};
    for (const Case& c : cases) {
        // A new box each time: a pressed box keeps the focus and with it the hot look.
        box->Free();
        box = place<TvCheckBox>(TRect{10, 10, 50, 30});
        box->SetImages(list(c.frames));
        box->SetImgUnchecked(c.imgUnchecked);
        box->Repaint();
        EXPECT_EQ(glyph(), c.normal) << c.what << ": normal";
        input.moveTo(kGlyphOnScreen);
        time.advance(60, 10);
        EXPECT_EQ(glyph(), c.hot) << c.what << ": hot";
        input.press(kGlyphOnScreen);
        time.advance(30, 10);
        EXPECT_EQ(glyph(), c.pressed) << c.what << ": pressed";
        // Released away from the box: no click, the box stays unchecked.
        input.moveTo(away);
        input.release(away);
        time.advance(60, 10);
        ASSERT_FALSE(box->Checked()) << c.what;
    }
}

TEST_F(CheckBoxTest, AutomaticDragKeepsTheClickAndDragsOnceTheMouseMoves) {
    // A box that drags itself: a press released where it was is still a click that toggles it,
    // skinned or not; a press moved past the drag threshold drags the box onto a panel that takes
    // it, and the release there toggles nothing.
    auto* target = new TPanel(form.get());
    target->SetBounds(100, 100, 80, 60);
    target->SetParent(form.get());
    int drops = 0;
    target->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState, bool& accept) { accept = source == box; };
    target->OnDragDrop = [&](TObject*, TObject*, int, int) { ++drops; };
    box->SetDragMode(dmAutomatic);
    for (bool skinned : {true, false}) {
        skin.manager->SkinData()->SkinActive = skinned;
        box->SetChecked(false);
        box->Invalidate();
        testing_support::pumpMessages();
        clicks = 0;
        input.click(kGlyphOnScreen);
        EXPECT_TRUE(box->Checked()) << skinned;
        EXPECT_EQ(clicks, 1) << skinned;
        EXPECT_FALSE(box->Dragging()) << skinned;

        input.press(kGlyphOnScreen);
        input.moveTo(POINT{kGlyphOnScreen.X + 10, kGlyphOnScreen.Y + 10});
        input.moveTo(POINT{140, 130});
        input.release(POINT{140, 130});
        EXPECT_EQ(drops, 1) << skinned;
        EXPECT_TRUE(box->Checked()) << skinned;
        EXPECT_EQ(clicks, 1) << skinned;
        EXPECT_FALSE(box->Dragging()) << skinned;
        EXPECT_FALSE(box->Pressed()) << skinned;
        EXPECT_EQ(TControl::CaptureControl(), nullptr) << skinned;
        drops = 0;
        input.moveTo(POINT{250, 150});
    }
}

TEST_F(CheckBoxTest, ReadOnlyUnskinnedBoxIgnoresClicks) {
    skin.manager->SkinData()->SkinActive = false;
    box->SetReadOnly(true);
    box->Invalidate();
    testing_support::pumpMessages();
    input.click(kGlyphOnScreen);
    input.click(kGlyphOnScreen);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 0);
    box->SetChecked(true);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 1) << "a change by the program still clicks";
    box->SetReadOnly(false);
    input.click(kGlyphOnScreen);
    EXPECT_FALSE(box->Checked());
}

// Unskinned and read-only, a check sent to the window while a key is down is swallowed (it would
// be the press's); once any key is up again the program's check is taken.
TEST_F(CheckBoxTest, ReadOnlyUnskinnedBoxTakesTheProgramsCheckOnceTheKeyIsUp) {
    skin.manager->SkinData()->SkinActive = false;
    box->SetReadOnly(true);
    const HWND window = box->Handle();
    struct Step {
        UINT keyMessage;
        LRESULT checkAfter;
    };
    for (const Step step : {Step{WM_KEYDOWN, BST_UNCHECKED}, Step{WM_KEYUP, BST_CHECKED}}) {
        SendMessage(window, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessage(window, step.keyMessage, 'A', 0);
        SendMessage(window, BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_EQ(SendMessage(window, BM_GETCHECK, 0, 0), step.checkAfter) << step.keyMessage;
    }
}

TEST_F(CheckBoxTest, PaintStateChoosesTheSkinGlyph) {
    PaintState = 2;
    box->Repaint();
    const COLORREF shown = glyph();
    PaintState = -1;
    EXPECT_EQ(shown, 0x0090F020u);  // BOXGRAYED frame 0: red 0x20, green 0x30 + 4 x 0x30 = 0xF0
    EXPECT_EQ(box->State(), cbUnchecked);
}

TEST_F(CheckBoxTest, SetCheckedWhileLoadingIsIgnored) {
    int changes = 0;
    box->OnValueChanged = [&](TObject*) { ++changes; };
    {
        TFormLoadScope loading(box);
        box->SetChecked(true);
    }
    EXPECT_FALSE(box->Checked());
    box->SetChecked(true);
    box->SetChecked(true);
    EXPECT_EQ(changes, 1);
}

TEST_F(CheckBoxTest, AutoSizeWithoutSkinFollowsTheCaption) {
    box->SkinData()->SetSkinSection("NOSECTION");
    box->SetAutoSize(true);
    box->SetCaption("Show Sound levels (calibration)");
    SIZE text{};
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, box->Font()->Handle());
    GetTextExtentPoint32(screen, "Show Sound levels (calibration)", 31, &text);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(box->Width(), text.cx + 20);
    EXPECT_EQ(box->Height(), std::max<int>(text.cy + 4, 20));
    box->SetCaption("");
    EXPECT_EQ(box->Width(), 20);
}

TEST_F(CheckBoxTest, AutoSizeWithSkinFollowsTheGlyph) {
    box->SetAutoSize(true);
    box->SetCaption("");
    // Glyph 12 + 2 x Margin 2 = 16 wide; max(12, 2 x 2) + 2 = 14 high.
    EXPECT_EQ(box->Width(), 16);
    EXPECT_EQ(box->Height(), 14);
}

}  // namespace
}  // namespace checkskin
