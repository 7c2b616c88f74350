// The skinned single-line edit: its cache while unfocused, the native edit while focused.

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "skin/controls/vEdit.h"
#include "skin/controls/vLabel.h"
#include "skin/engine/vMessages.h"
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

namespace editskin {
namespace {

TEST_F(EditPaint, FocusLostRepaintsFromANewCacheInTheNormalState) {
    auto* edit = place<TvEdit>(TRect{10, 10, 110, 31});
    auto* other = place<TvEdit>(TRect{10, 50, 110, 71});
    edit->SetFocus();
    testing_support::pumpMessages();
    ASSERT_EQ(pixel(edit, 0, 10), kEditRingHot);
    other->SetFocus();
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(edit, 0, 10), kEditRing);
    EXPECT_EQ(pixel(edit, 50, 10), kEditColor);
    EXPECT_EQ(pixel(other, 0, 10), kEditRingHot);
}

// The text rectangle starts at (3, 3): the first box is at x 4..7, y 4..11; the n-th at
// x 4 + 6n .. 7 + 6n.
TEST_F(EditPaint, PasswordShowsOneMaskCharacterPerCharacter) {
    struct Case {
        char mask;
        const char* text;
        int characters;
    };
    const Case cases[] = {{'*', "abc", 3}, {'#', "ab", 2}, {'*', "\xC3\xA9t\xC3\xA9", 3}};
    int top = 10;
    for (const Case& c : cases) {
        auto* edit = place<TvEdit>(TRect{10, top, 110, top + 21});
        top += 30;
        edit->SetPasswordChar(c.mask);
        edit->SetTextProperty(c.text);
        testing_support::pumpMessages();
        for (int n = 0; n < c.characters; ++n) EXPECT_EQ(pixel(edit, 5 + kCell * n, 7), kEditFont) << c.text << " " << n;
        EXPECT_EQ(pixel(edit, 5 + kCell * c.characters, 7), kEditColor) << c.text;
    }
}

// The hint's colour: per channel round(0.65 x font + 0.35 x control colour) of kEditFont
// (red 0x20, green 0x10, blue 0x30) and kEditColor (red 0xE0, green 0xD0, blue 0xC0):
// red 20.8 + 78.4 = 99.2 -> 0x63, green 10.4 + 72.8 = 83.2 -> 0x53, blue 31.2 + 67.2 = 98.4 -> 0x62.
TEST_F(EditPaint, EmptyEditShowsItsHintInTheMixOfFontAndControlColours) {
    auto* hinted = place<TvEdit>(TRect{10, 10, 110, 31});
    hinted->SetTextHint("H");
    auto* bare = place<TvEdit>(TRect{10, 50, 110, 71});
    hinted->SkinData()->Invalidate();
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(hinted, 5, 7), static_cast<COLORREF>(0x00625363));
    EXPECT_EQ(pixel(bare, 5, 7), kEditColor);
    EXPECT_EQ(pixel(bare, 0, 10), kEditRing);
}

// Disabled and blended: halfway toward the white form, halves to even: red (0xE0 + 0xFF) / 2 =
// 239.5 -> 240, green (0xD0 + 0xFF) / 2 = 231.5 -> 232, blue (0xC0 + 0xFF) / 2 = 223.5 -> 224.
TEST_F(EditPaint, DisabledLookAndTheBoundLabelFollowTheDisabledKind) {
    struct Case {
        TvDisabledKind kind;
        COLORREF inside;
        bool labelEnabled;
    };
    const Case cases[] = {{dkBlended, 0x00E0E8F0, false}, {0, kEditColor, true}};
    int top = 30;
    for (const Case& c : cases) {
        auto* edit = place<TvEdit>(TRect{10, top, 110, top + 21});
        top += 60;
        edit->SetDisabledKind(c.kind);
        edit->BoundLabel()->SetLayout(sclTopLeft);
        edit->BoundLabel()->SetText("Name");
        edit->BoundLabel()->SetActive(true);
        testing_support::pumpMessages();
        TControl* label = edit->BoundLabel()->FActiveLabel();
        ASSERT_NE(label, nullptr);
        edit->SetEnabled(false);
        testing_support::pumpMessages();
        EXPECT_EQ(pixel(edit, 50, 10), c.inside) << int(c.kind);
        EXPECT_EQ(label->Enabled(), c.labelEnabled) << int(c.kind);
        // The label stays at the edit's left above it when the edit moves.
        edit->SetLeft(40);
        testing_support::pumpMessages();
        EXPECT_EQ(label->Left(), 40);
        edit->SetVisible(false);
        EXPECT_FALSE(label->Visible());
    }
}

// A borderless edit has no text inset: its first box is at x 1..4, y 1..8. The border it copies
// from the cache on WM_NCPAINT is one pixel per bevel that is not bvNone. While focused, the
// cache is in the hot state (kEditHotColor) and the native edit paints kEditColor.
TEST_F(EditPaint, BorderlessEditCopiesOneBorderPixelPerBevel) {
    struct Case {
        TBevelCut inner, outer;
        int width;
    };
    const Case cases[] = {{bvRaised, bvLowered, 2}, {bvNone, bvLowered, 1}, {bvNone, bvNone, 0}};
    int top = 10;
    for (const Case& c : cases) {
        auto* edit = place<TvEdit>(TRect{10, top, 110, top + 21});
        top += 30;
        edit->SetBorderStyle(bsNone);
        edit->SetBevelInner(c.inner);
        edit->SetBevelOuter(c.outer);
        edit->SetTextProperty("W");
        testing_support::pumpMessages();
        EXPECT_EQ(edit->BorderFrameWidth(), c.width);
        EXPECT_EQ(pixel(edit, 2, 4), kEditFont) << c.width;
        edit->SetFocus();
        testing_support::pumpMessages();
        edit->PaintBorder();
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(pixel(edit, x, 15), kEditHotColor) << c.width << " " << x;
        EXPECT_EQ(pixel(edit, c.width, 15), kEditColor) << c.width;
    }
}

// A control only partly inside its parent renders its cache on every paint; a whole one shows
// the cache it has until something marks it dirty.
TEST_F(EditPaint, PartlyVisibleEditRendersItsCacheOnEveryPaint) {
    auto* whole = place<TvEdit>(TRect{10, 10, 110, 31});
    auto* partly = place<TvEdit>(TRect{250, 10, 350, 31});
    testing_support::pumpMessages();
    ASSERT_EQ(pixel(partly, 10, 10), kEditColor);
    TvGeneralData& section = skin.section("EDIT");
    section.Color = section.Props[0].Color = static_cast<TColor>(0x00102030);
    for (TvEdit* edit : {whole, partly}) {
        InvalidateRect(edit->Handle(), nullptr, FALSE);
        UpdateWindow(edit->Handle());
    }
    EXPECT_EQ(pixel(whole, 10, 10), kEditColor);
    EXPECT_EQ(pixel(partly, 10, 10), static_cast<COLORREF>(0x00102030));
}

TEST_F(EditPaint, PrintingGivesTheFrameFromTheCacheAndTheNativeClientArea) {
    auto* edit = place<TvEdit>(TRect{10, 10, 110, 31});
    auto picture = printed(edit);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 0, 10)), opaque(kEditRing) & 0xFFFFFFu);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 1, 10)), opaque(kEditRing) & 0xFFFFFFu);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 50, 10)), opaque(kEditColor) & 0xFFFFFFu);
}

class PlainEdit : public PlainFixture {};

TEST_F(PlainEdit, WithoutASkinTheEditIsTheStandardOneAndAnswersThreeCommands) {
    auto* edit = place<TvEdit>(TRect{10, 10, 110, 31});
    EXPECT_FALSE(edit->SkinData()->Skinned());
    EXPECT_EQ(SendMessage(edit->Handle(), SM_SKINCMD, SkinCommand(SCMD_ISSKINNED), 0), 1);
    EXPECT_EQ(SendMessage(edit->Handle(), SM_SKINCMD, SkinCommand(SCMD_GETBGCOLOR), 0),
              static_cast<LRESULT>(ColorToRGB(clWindow)));
    EXPECT_EQ(SendMessage(edit->Handle(), SM_SKINCMD, SkinCommand(SCMD_GETAPPLICATION), 0),
              reinterpret_cast<LRESULT>(Application));
    EXPECT_EQ(SendMessage(edit->Handle(), SM_SKINCMD, SkinCommand(SCMD_ISWAITING), 0), 0);
    EXPECT_EQ(pixel(edit, 50, 10), ColorToRGB(clWindow));
    edit->BoundLabel()->SetText("Name");
    edit->BoundLabel()->SetActive(true);
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->BoundLabel()->FActiveLabel()->Enabled());
}

}  // namespace
}  // namespace editskin
