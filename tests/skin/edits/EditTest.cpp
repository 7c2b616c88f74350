// The skinned single-line edit: its cache while unfocused, the native edit while focused.

#include <gtest/gtest.h>

#include "skin/controls/vEdit.h"
#include "tests/skin/edits/EditSkin.h"

namespace editskin {
namespace {

class EditPaint : public EditFixture {};

// A bordered edit of 100 x 21 with Ctl3D: text inset 2 + 1, so the text rectangle starts at
// (3, 3) and the first character's box (columns 1..4 of its 6-pixel cell, rows 1..8 below the
// top: ascent 12 - 12 / 4 = 9) covers x 4..7, y 4..11.
TEST_F(EditPaint, UnfocusedEditShowsItsCacheInTheSectionColours) {
    auto* edit = place<TvEdit>(TRect{10, 10, 110, 31});
    edit->SetTextProperty("W");
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(edit, 0, 10), kEditRing);
    EXPECT_EQ(pixel(edit, 1, 10), kEditRing);
    EXPECT_EQ(pixel(edit, 99, 10), kEditRing);
    EXPECT_EQ(pixel(edit, 50, 20), kEditRing);
    EXPECT_EQ(pixel(edit, 50, 10), kEditColor);
    EXPECT_EQ(pixel(edit, 2, 10), kEditColor);
    EXPECT_EQ(pixel(edit, 5, 7), kEditFont);
    EXPECT_EQ(pixel(edit, 9, 7), kEditColor);
}

TEST_F(EditPaint, FocusedEditShowsTheNativeTextWithACaret) {
    auto* edit = place<TvEdit>(TRect{10, 10, 110, 31});
    edit->SetTextProperty("W");
    testing_support::pumpMessages();
    edit->SetFocus();
    testing_support::pumpMessages();
    // The border comes from the cache rendered in the hot state; the inside is the native
    // edit's, in the control's colour (the section's normal colour) rather than the hot one.
    EXPECT_EQ(pixel(edit, 0, 10), kEditRingHot);
    EXPECT_EQ(pixel(edit, 50, 10), kEditColor);
    POINT caret{-1, -1};
    ASSERT_TRUE(GetCaretPos(&caret));
    EXPECT_GE(caret.X, 1);
    // The caret is an inverted bar in the client area (2 pixels inside the window).
    const COLORREF inverted = ~static_cast<COLORREF>(kEditColor) & 0x00FFFFFFu;
    EXPECT_EQ(pixel(edit, caret.X + 2, caret.Y + 4), inverted);
}

}  // namespace
}  // namespace editskin
