// The skinned masked edit: its cache shows the text as the mask shows it.

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "skin/controls/vMaskEdit.h"
#include "tests/skin/edits/EditSkin.h"

namespace editskin {
namespace {

class MaskEditPaint : public EditFixture {};

// BorderWidth is Ctl3D + 2 = 3, so the text starts at (3, 3): the n-th box covers x 4 + 6n ..
// 7 + 6n, y 4..11. "99/99;1;_" shows "__/__" while empty: five boxes; no mask and no text:
// nothing (a masked edit has no hint).
TEST_F(MaskEditPaint, CacheShowsTheMaskedTextWithItsLiteralsAndBlanks) {
    struct Case {
        const char* mask;
        int boxes;
    };
    const Case cases[] = {{"99/99;1;_", 5}, {"", 0}};
    int top = 10;
    for (const Case& c : cases) {
        auto* edit = place<TvMaskEdit>(TRect{10, top, 110, top + 21});
        top += 30;
        edit->SetEditMask(c.mask);
        edit->SetTextHint("H");
        edit->SkinData()->Invalidate();
        testing_support::pumpMessages();
        for (int n = 0; n < c.boxes; ++n) EXPECT_EQ(pixel(edit, 5 + kCell * n, 7), kEditFont) << c.mask << " " << n;
        EXPECT_EQ(pixel(edit, 5 + kCell * c.boxes, 7), kEditColor) << c.mask;
        EXPECT_EQ(pixel(edit, 0, 10), kEditRing);
    }
}

TEST_F(MaskEditPaint, FocusedEditPaintsNativelyUnderItsTwoPixelBorderFromTheCache) {
    auto* edit = place<TvMaskEdit>(TRect{10, 10, 110, 31});
    edit->SetFocus();
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(edit, 0, 10), kEditRingHot);
    EXPECT_EQ(pixel(edit, 1, 10), kEditRingHot);
    EXPECT_EQ(pixel(edit, 50, 10), kEditColor);
}

// Printed while focused, the inside is the cache's hot colour: the native edit (which paints
// the control's colour, kEditColor) adds nothing.
TEST_F(MaskEditPaint, PrintingDrawsTheWholeImageFromTheCache) {
    auto* edit = place<TvMaskEdit>(TRect{10, 10, 110, 31});
    edit->SetEditMask("99/99;1;_");
    edit->SetFocus();
    testing_support::pumpMessages();
    auto picture = printed(edit);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 0, 10)), opaque(kEditRingHot) & 0xFFFFFFu);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 50, 10)), opaque(kEditHotColor) & 0xFFFFFFu);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 5, 7)), opaque(kEditHotFont) & 0xFFFFFFu);
}

class PlainMaskEdit : public PlainFixture {};

// Unskinned, a graphic child is painted into the same picture as the text: the cache (the
// control's colour and its text) less a 2-pixel frame, at (2, 2) of the window.
TEST_F(PlainMaskEdit, GraphicChildPaintsOverTheTextPicture) {
    auto* edit = place<TvMaskEdit>(TRect{10, 10, 110, 31});
    edit->SetTextProperty("ab");
    auto* shape = new TShape(edit);
    shape->Brush()->SetColor(static_cast<TColor>(0x000000C0));
    shape->Pen()->SetColor(static_cast<TColor>(0x000000C0));
    shape->SetBounds(70, 1, 10, 10);
    shape->SetParent(edit);
    edit->Invalidate();
    testing_support::pumpMessages();
    // The shape at (70, 1) of the client is at (72, 3) of the window; its inside (73..80, 4..11).
    EXPECT_EQ(pixel(edit, 76, 8), static_cast<COLORREF>(0x000000C0));
    EXPECT_EQ(pixel(edit, 5, 7), ColorToRGB(clWindowText));
    EXPECT_EQ(pixel(edit, 30, 15), ColorToRGB(clWindow));
}

}  // namespace
}  // namespace editskin
