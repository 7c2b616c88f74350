// The combo edit: its button and glyph, its popup and its keys.

#include <gtest/gtest.h>

#include "skin/controls/vComboEdit.h"
#include "skin/controls/vNumEdit.h"
#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vnAlphaImageList.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/support/InputInjector.h"

namespace editskin {
namespace {

// An image list of `count` pictures of width x height, every pixel of picture i the colour
// colours[i].
std::unique_ptr<TImageList> solidList(int width, int height, std::initializer_list<TColor> colours) {
    auto list = std::make_unique<TImageList>(nullptr);
    list->SetWidth(width);
    list->SetHeight(height);
    for (TColor colour : colours) {
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(width, height);
        picture.Canvas()->Brush()->SetColor(colour);
        picture.Canvas()->FillRect(TRect{0, 0, width, height});
        list->Add(&picture, nullptr);
    }
    return list;
}

class ComboEditFixture : public EditFixture {
protected:
    template <class T = TvComboEdit>
    T* placeEdit(const TRect& bounds = TRect{10, 10, 110, 31}) {
        return place<T>(bounds);
    }
    // A popup form of the given size, freed with the test's form.
    TForm* popup() {
        auto* form = new TForm(this->form.get());
        form->SetBorderStyle(bsNone);
        return form;
    }
    testing_support::InputInjector input;
};

// The built-in list holds five pictures of three 16 x 16 frames: 48 / 16 = 3 frames of 16.
TEST_F(ComboEditFixture, BuiltInGlyphsGiveThreeFramesOfSixteen) {
    ASSERT_NE(vnResImgList, nullptr);
    EXPECT_EQ(vnResImgList->Width(), 48);
    EXPECT_EQ(vnResImgList->Height(), 16);
    EXPECT_EQ(vnResImgList->Count(), 5);
    TvComboEdit* edit = placeEdit();
    EXPECT_EQ(edit->DefaultGlyphIndex(), 3);
    EXPECT_EQ(edit->GlyphMode()->ImageCount(), 3);
    EXPECT_EQ(edit->GlyphMode()->Width(), 16);
    EXPECT_EQ(edit->GlyphMode()->Height(), 16);
    EXPECT_EQ(edit->Button()->Width(), 18) << "the glyph's width plus 2";
}

// A list whose width divides by its height holds that many frames; otherwise one frame of its
// whole width. A list that does not hold the image index gives way to the built-in one.
TEST_F(ComboEditFixture, UserImagesGiveTheirFrames) {
    struct Case {
        int width, height, index;
        int frames, glyphWidth;
    };
    const Case cases[] = {{48, 16, 0, 3, 16}, {40, 16, 0, 1, 40}, {16, 16, 0, 1, 16}, {40, 16, 5, 3, 16}};
    TvComboEdit* edit = placeEdit();
    for (const Case& c : cases) {
        auto list = solidList(c.width, c.height, {static_cast<TColor>(0x00112233)});
        edit->GlyphMode()->SetImages(list.get());
        edit->GlyphMode()->SetImageIndex(c.index);
        EXPECT_EQ(edit->GlyphMode()->ImageCount(), c.frames) << c.width << "x" << c.height;
        EXPECT_EQ(edit->GlyphMode()->Width(), c.glyphWidth) << c.width << "x" << c.height;
        edit->Invalidate();
        testing_support::pumpMessages();
        EXPECT_EQ(edit->Button()->Width(), c.glyphWidth + 2);
        edit->GlyphMode()->SetImages(nullptr);
        edit->GlyphMode()->SetImageIndex(-1);
    }
}

// A list without height has no pictures: no frames to divide by, nothing to draw.
TEST_F(ComboEditFixture, ListWithoutHeightShowsNothing) {
    TvComboEdit* edit = placeEdit();
    vnResImgList->SetHeight(0);
    EXPECT_EQ(edit->GlyphMode()->ImageCount(), 1);
    EXPECT_EQ(edit->GlyphMode()->Width(), 0);
    edit->Invalidate();
    testing_support::pumpMessages();
    EXPECT_EQ(edit->Button()->Width(), 2);
    // Where the glyph stood (window x 80..97) and on the 2-pixel button itself (x 96, 97) the
    // edit's own colour shows: the list gives nothing to draw.
    for (const int x : {80, 89, 95, 96, 97}) EXPECT_EQ(pixel(edit, x, 10), kEditColor) << x;
    vnResImgList->SetHeight(16);
    vnResImgList->GenerateStdList();
    EXPECT_EQ(vnResImgList->Count(), 5);
}

// The button: 16 + 2 = 18 wide at the right of the 96 x 17 client area, x 78..95; its middle
// (87, 8) is on the window at (89, 10), inside the 16 x 16 glyph.
TEST_F(ComboEditFixture, ButtonShowsTheImageOfItsStateOverTheEditsBackground) {
    auto list = solidList(16, 16, {static_cast<TColor>(0x00205080), static_cast<TColor>(0x00802050)});
    TvComboEdit* edit = placeEdit();
    edit->GlyphMode()->SetImages(list.get());
    edit->GlyphMode()->SetImageIndex(0);
    edit->GlyphMode()->SetImageIndexHot(1);
    edit->GlyphMode()->SetImageIndexPressed(7);
    edit->Invalidate();
    testing_support::pumpMessages();
    EXPECT_EQ(edit->Button()->BoundsRect(), (TRect{78, 0, 96, 17}));
    EXPECT_EQ(pixel(edit, 89, 10), static_cast<COLORREF>(0x00205080));
    edit->GlyphMode()->SetImages(nullptr);
}

TEST_F(ComboEditFixture, ButtonAndClickKeyOpenAndCloseThePopup) {
    TvComboEdit* edit = placeEdit();
    TForm* form = popup();
    edit->SetPopupWindow(form);
    int clicks = 0;
    edit->OnButtonClick = [&](TObject*) { ++clicks; };
    edit->SetFocus();
    input.keyDown(VK_MENU);
    input.key(VK_DOWN);
    input.keyUp(VK_MENU);
    EXPECT_TRUE(edit->GetDroppedDown());
    EXPECT_EQ(clicks, 1);
    // The button closes it, and opens it again.
    edit->DoClick();
    EXPECT_FALSE(edit->GetDroppedDown());
    edit->DoClick();
    EXPECT_TRUE(edit->GetDroppedDown());
    edit->PopupWindowClose();
    // Read-only, neither opens anything.
    edit->SetFocus();
    edit->SetReadOnly(true);
    edit->DoClick();
    input.keyDown(VK_MENU);
    input.key(VK_DOWN);
    input.keyUp(VK_MENU);
    EXPECT_FALSE(edit->GetDroppedDown());
    EXPECT_EQ(clicks, 3);
}

// Placement on a desktop of height D, the form at (0, formTop): below the edit when the popup
// (197 x 166) fits, else above it; right edges aligned, unless that leaves the desktop on the left.
TEST_F(ComboEditFixture, PopupOpensBelowOrAboveAndStaysOnTheDesktop) {
    const int d = Screen->DesktopRect().Height();
    struct Case {
        int formTop;
        TRect bounds;
        TPopupWindowAlign align;
        TPoint at;  // on the screen
    };
    const Case cases[] = {
        // x = 10 + 100 - 197 = -87 is left of the desktop: x = 10; y = 10 + 21.
        {0, TRect{10, 10, 110, 31}, pwaRight, TPoint{10, 31}},
        // x = 250 + 40 - 197 = 93.
        {0, TRect{250, 10, 290, 31}, pwaRight, TPoint{93, 31}},
        // The edit at d - 30 ends at d - 9; d - 9 + 166 passes the desktop: above, at d - 30 - 166.
        {d - 200, TRect{250, 170, 290, 191}, pwaLeft, TPoint{250, d - 30 - 166}},
    };
    for (const Case& c : cases) {
        form->SetTop(c.formTop);
        TvComboEdit* edit = placeEdit(c.bounds);
        edit->SetPopupAlign(c.align);
        TForm* window = popup();
        edit->SetPopupWindow(window);
        edit->DoClick();
        RECT r;
        GetWindowRect(window->Handle(), &r);
        EXPECT_EQ(TPoint(r.Left, r.Top), c.at) << c.bounds.Left << "," << c.bounds.Top;
        EXPECT_EQ(r.Width(), 197);
        EXPECT_EQ(r.Height(), 166);
        edit->PopupWindowClose();
    }
}

TEST_F(ComboEditFixture, WithoutTheButtonTheTextReachesTheRightBorder) {
    TvComboEdit* edit = placeEdit();
    edit->SetShowButton(false);
    edit->SetEditRect();
    testing_support::pumpMessages();
    EXPECT_FALSE(edit->Button()->Visible());
    RECT r{};
    SendMessage(edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.Right, edit->ClientWidth());
    EXPECT_EQ(pixel(edit, 89, 10), kEditColor);
}

// Enter goes to the form as a dialog key (its default button) and is not typed.
TEST_F(ComboEditFixture, EnterPressesTheFormsDefaultButton) {
    TvComboEdit* edit = placeEdit();
    auto* button = place<TButton>(TRect{10, 60, 80, 85});
    button->SetDefault(true);
    int presses = 0;
    button->OnClick = [&](TObject*) { ++presses; };
    edit->SetFocus();
    input.type("ab");
    SendMessage(edit->Handle(), WM_CHAR, 13, 0);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(ComboEditFixture, WithoutDirectInputNothingIsTypedPastedOrCutButTheButtonWorks) {
    TvComboEdit* edit = placeEdit();
    edit->SetTextProperty("keep");
    edit->SetDirectInput(false);
    edit->SetPopupWindow(popup());
    edit->SetFocus();
    input.type("x");
    edit->SelectAll();
    SendMessage(edit->Handle(), WM_CUT, 0, 0);
    SendMessage(edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(edit->Text(), "keep");
    edit->DoClick();
    EXPECT_TRUE(edit->GetDroppedDown());
    edit->PopupWindowClose();
}

TEST_F(ComboEditFixture, CurrencyEditShowsNoButtonAndIgnoresTheClickKey) {
    auto* made = NewObject<TvCurrencyEdit>(form.get());
    EXPECT_EQ(made->Width(), 80);
    made->Free();
    auto* edit = placeEdit<TvCurrencyEdit>();
    edit->SetPopupWindow(popup());
    EXPECT_EQ(edit->GlyphMode()->Width(), 0);
    edit->SetFocus();
    input.keyDown(VK_MENU);
    input.key(VK_DOWN);
    input.keyUp(VK_MENU);
    EXPECT_FALSE(edit->GetDroppedDown());
}

}  // namespace
}  // namespace editskin
