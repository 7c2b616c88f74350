// The skinned combo box: its cache (field, border and drop button), its list and its list adapter.

#include <gtest/gtest.h>

#include <functional>

#include "skin/adapters/vnComboWnd.h"
#include "skin/controls/vComboBox.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/support/InputInjector.h"

namespace editskin {
namespace {

using testing_support::windowPixel;

class ComboBoxFixture : public EditFixture {
protected:
    // A drop-down-list combo box 150 wide at (10, 10) with three items.
    TvComboBox* placeCombo(TComboBoxStyle style = csDropDownList) {
        auto* combo = place<TvComboBox>(TRect{10, 10, 160, 31});
        combo->SetStyle(style);
        for (const char* item : {"one", "two", "three"}) combo->Items()->Add(item);
        testing_support::pumpMessages();
        return combo;
    }
    // The drop button is SM_CXVSCROLL + 1 = 18 wide, 2 pixels inside the right edge: x 130..147.
    // The 8 x 6 glyph sits at x 130 + (18 - 8) / 2 = 135 and y (height - 6) / 2; its middle pixel
    // is (139, (height - 6) / 2 + 3).
    static COLORREF glyphPixel(TvComboBox* combo) { return pixel(combo, 139, (combo->Height() - 6) / 2 + 3); }
    static COLORREF listPixel(HWND list, int x, int y) { return windowPixel(list, POINT{x, y}) & 0x00FFFFFFu; }
};

TEST_F(ComboBoxFixture, ButtonRectangleFollowsStyleAndShowButton) {
    TvComboBox* combo = placeCombo();
    const int h = combo->Height();
    EXPECT_EQ(combo->ButtonRect(), (TRect{130, 2, 148, h - 2}));
    combo->SetShowButton(false);
    EXPECT_EQ(combo->ButtonRect(), (TRect{148, 2, 148, h - 2}));
    combo->SetShowButton(true);
    combo->SetStyle(csSimple);
    EXPECT_EQ(combo->ButtonRect().Width(), 0);
    // The glyph's frame height: mask kind 0, the whole 6 rows.
    EXPECT_EQ(combo->ButtonHeight(), kGlyphHeight);
}

// Items are 12 + 2 = 14 high (the test font's "A" plus 2); the list's client starts inside its
// 1-pixel skinned border, so item i is at y 1 + 14 i .. 14 + 14 i.
TEST_F(ComboBoxFixture, ButtonOpensTheListBelowWithTheSelectionOnTheHotItemAndTheChoiceShowsInTheCache) {
    TvComboBox* combo = placeCombo();
    const int h = combo->Height();
    EXPECT_EQ(glyphPixel(combo), kGlyph[0]);
    EXPECT_EQ(pixel(combo, 131, 4), kButtonColor);
    EXPECT_EQ(pixel(combo, 0, 5), kComboRing);
    testing_support::InputInjector input;
    input.click(POINT{10 + 139, 10 + h / 2});
    const HWND list = combo->ListHandle();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(IsWindowVisible(list));
    EXPECT_NE(combo->ListAdapter(), nullptr);
    EXPECT_TRUE(combo->DroppedFlag());
    EXPECT_EQ(glyphPixel(combo), kGlyph[2]);
    RECT listRect;
    GetWindowRect(list, &listRect);
    EXPECT_EQ(listRect.Left, 10);
    EXPECT_EQ(listRect.Top, 10 + h);
    EXPECT_EQ(listRect.Width(), 151) << "one pixel wider than the combo box made it";
    // The mouse over the second item makes it the hot, selected one.
    input.moveTo(POINT{listRect.Left + 60, listRect.Top + 1 + 14 + 7});
    EXPECT_EQ(listPixel(list, 60, 1 + 14 + 7), kSelectionHotColor);
    EXPECT_EQ(listPixel(list, 60, 1 + 7), testskin::kGlobalColor) << "other items: the active edit colour";
    input.click(POINT{listRect.Left + 60, listRect.Top + 1 + 14 + 7});
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_FALSE(combo->DroppedFlag());
    // Focused, the field shows the choice on the selection: its text rectangle starts at (3, 3)
    // and the text 2 pixels further in, so the first box is at x 6..9, y 4..11.
    EXPECT_EQ(pixel(combo, 40, 6), kSelectionHotColor);
    EXPECT_EQ(pixel(combo, 7, 7), kSelectionHotFont);
    EXPECT_EQ(glyphPixel(combo), kGlyph[1]);
    // Unfocused and without the mouse, the field takes the section's colours again.
    auto* other = place<TvComboBox>(TRect{10, 100, 160, 121});
    other->SetFocus();
    input.moveTo(POINT{250, 150});
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(combo, 40, 6), kComboColor);
    EXPECT_EQ(pixel(combo, 7, 7), kComboFont);
    EXPECT_EQ(glyphPixel(combo), kGlyph[0]);
}

TEST_F(ComboBoxFixture, EmptySelectionShowsAnEmptyField) {
    TvComboBox* combo = placeCombo();
    ASSERT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(pixel(combo, 7, 7), kComboColor);
    combo->SetItemIndex(2);
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(combo, 7, 7), kComboFont);
}

TEST_F(ComboBoxFixture, ReadOnlyComboTakesTheFocusButNoKeysOrMousePresses) {
    TvComboBox* combo = placeCombo();
    combo->SetReadOnly(true);
    int doubleClicks = 0;
    combo->OnDblClick = [&](TObject*) { ++doubleClicks; };
    testing_support::InputInjector input;
    input.click(POINT{10 + 139, 10 + combo->Height() / 2});
    EXPECT_TRUE(combo->Focused());
    EXPECT_FALSE(combo->DroppedDown());
    for (int key : {int(VK_DOWN), int(VK_F4), int('T'), int(VK_SPACE), int(VK_END)}) input.key(key);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_FALSE(combo->DroppedDown());
    SendMessage(combo->Handle(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 5));
    EXPECT_EQ(doubleClicks, 1);
    combo->SetReadOnly(false);
    input.key(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 0);
}

// Without a SELECTION section the selected item is on the highlight colour with a focus
// rectangle, its text in the highlight text colour.
TEST_F(ComboBoxFixture, WithoutASelectionSectionTheHighlightColourIsUsed) {
    skin.section("SELECTION").SectionName = "NOTSELECTION";
    TvComboBox* combo = placeCombo();
    combo->SetItemIndex(0);
    combo->SetFocus();
    testing_support::pumpMessages();
    // The focus rectangle lies on the edge of the text rectangle (x 3..128); inside it, the
    // highlight.
    EXPECT_EQ(pixel(combo, 40, 8), ColorToRGB(clHighlight));
    EXPECT_EQ(pixel(combo, 7, 7), ColorToRGB(clHighlightText));
}

TEST_F(ComboBoxFixture, RemovingTheSkinGivesWindowColoursAndTheListItsThinBorder) {
    TvComboBox* combo = placeCombo();
    testing_support::InputInjector input;
    input.click(POINT{10 + 139, 10 + combo->Height() / 2});
    const HWND list = combo->ListHandle();
    ASSERT_NE(list, nullptr);
    input.key(VK_ESCAPE);
    SendMessage(combo->Handle(), SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin.manager.get()));
    EXPECT_EQ(combo->ListHandle(), nullptr);
    EXPECT_EQ(combo->ListAdapter(), nullptr);
    EXPECT_EQ(combo->Color(), clWindow);
    EXPECT_EQ(combo->Font()->Color(), clWindowText);
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_BORDER);
    EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_THICKFRAME);
}

// Return and Escape on the skinned combo box's dropped list close the list only: the form's
// default and cancel buttons hear them once the list is closed. The keys go through the
// application's loop, which offers them to the form's buttons.
TEST_F(ComboBoxFixture, ReturnAndEscapeOnTheDroppedListPressNoButton) {
    TvComboBox* combo = placeCombo();
    combo->SetItemIndex(0);
    auto* ok = place<TButton>(TRect{10, 150, 85, 175});
    ok->SetDefault(true);
    auto* cancel = place<TButton>(TRect{100, 150, 175, 175});
    cancel->SetCancel(true);
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&](TObject*) { ++okClicks; };
    cancel->OnClick = [&](TObject*) { ++cancelClicks; };
    testing_support::InputInjector input(false);
    auto handled = [](const std::function<void()>& event) {
        event();
        Application->ProcessMessages();
    };
    auto key = [&](int virtualKey) {
        handled([&] { input.keyDown(virtualKey); });
        handled([&] { input.keyUp(virtualKey); });
    };
    const POINT button{10 + 139, 10 + combo->Height() / 2};
    for (int closing : {VK_ESCAPE, VK_RETURN}) {
        handled([&] { input.press(button); });
        handled([&] { input.release(button); });
        ASSERT_TRUE(combo->DroppedDown());
        key(VK_DOWN);
        key(closing);
        EXPECT_FALSE(combo->DroppedDown());
    }
    EXPECT_EQ(combo->ItemIndex(), 1) << "Escape went back to one, Return took two";
    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(cancelClicks, 0);
    key(VK_RETURN);
    key(VK_ESCAPE);
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(cancelClicks, 1);
}

}  // namespace
}  // namespace editskin
