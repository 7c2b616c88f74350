// The combo box adapters on a combo box of the class library.

#include <gtest/gtest.h>

#include "skin/adapters/vnComboWnd.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/support/InputInjector.h"

namespace editskin {
namespace {

class ComboAdapter : public EditFixture {
protected:
    TvnComboBoxWnd* adapter = nullptr;
    std::unique_ptr<TvCommonData> data;
    void TearDown() override {
        delete adapter;
        adapter = nullptr;
        EditFixture::TearDown();
    }
    TComboBox* adaptedCombo() {
        auto* combo = place<TComboBox>(TRect{10, 10, 160, 31});
        combo->SetStyle(csDropDownList);
        for (const char* item : {"one", "two"}) combo->Items()->Add(item);
        data = std::make_unique<TvCommonData>(combo);
        data->HostControl = combo;
        data->SetSkinSection("COMBOBOX");
        data->UpdateIndexes();
        adapter = new TvnComboBoxWnd(combo->Handle(), data.get(), skin.manager.get(), "COMBOBOX");
        combo->Invalidate();
        testing_support::pumpMessages();
        return combo;
    }
};

// The adapter's button is SM_CXVSCROLL = 17 wide, 2 pixels inside the right edge: x 131..147;
// the 8-pixel glyph at 131 + (17 - 8) / 2 = 135, so its middle is x 139.
TEST_F(ComboAdapter, BorderAndButtonOverTheComboBoxsOwnPainting) {
    TComboBox* combo = adaptedCombo();
    const int h = combo->Height();
    EXPECT_EQ(adapter->ButtonRect(), (TRect{131, 2, 148, h - 2}));
    EXPECT_EQ(adapter->ButtonHeight(), kGlyphHeight);
    const int glyphY = (h - kGlyphHeight) / 2 + 3;
    EXPECT_EQ(pixel(combo, 0, 5), kComboRing);
    EXPECT_EQ(pixel(combo, 2, 5), kComboRing);
    EXPECT_EQ(pixel(combo, 139, glyphY), kGlyph[0]);
    testing_support::InputInjector input;
    input.click(POINT{10 + 139, 10 + h / 2});
    ASSERT_NE(adapter->FDropListHandle, nullptr);
    EXPECT_NE(adapter->FListAdapter, nullptr);
    EXPECT_EQ(Ac_GetAdapterFromHwnd(adapter->FDropListHandle), adapter->FListAdapter);
    EXPECT_TRUE(IsWindowVisible(adapter->FDropListHandle));
    EXPECT_TRUE(bListDropped);
    EXPECT_EQ(pixel(combo, 139, glyphY), kGlyph[2]) << "pressed while the list is visible";
    input.key(VK_ESCAPE);
    EXPECT_FALSE(bListDropped);
    EXPECT_NE(pixel(combo, 139, glyphY), kGlyph[2]);
}

// Focused, the button shows its hot frame; with the focus gone, its normal one.
TEST_F(ComboAdapter, FocusMakesTheButtonHot) {
    TComboBox* combo = adaptedCombo();
    auto* other = place<TEdit>(TRect{10, 60, 110, 80});
    const int glyphY = (combo->Height() - kGlyphHeight) / 2 + 3;
    SetFocus(combo->Handle());
    testing_support::pumpMessages();
    ASSERT_EQ(GetFocus(), combo->Handle());
    EXPECT_EQ(pixel(combo, 139, glyphY), kGlyph[1]);
    SetFocus(other->Handle());
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(combo, 139, glyphY), kGlyph[0]);
}

TEST_F(ComboAdapter, ASkinWithoutAComboGlyphGivesAButtonSixteenHigh) {
    adaptedCombo();
    skin.manager->ConstData.ComboGlyph = -1;
    EXPECT_EQ(adapter->ButtonHeight(), 16);
}

// The printed picture of a drop-down list combo (150 wide) holding "one": the text rectangle
// runs from 3 to the button (x 131), or, reading right to left, from the button's right edge
// (2 + 17 = 19) to 147; from row 3 to the height less 3. The text stands one pixel in: the
// first character's box of the fixed test face (6 wide, 12 high, ascent 9) covers columns 1..4
// and rows 1..8 of its cell. Focused, the rectangle is filled with the highlight colour and the
// text is written in the highlight text colour.
TEST_F(ComboAdapter, PrintedTextOfAFocusedDropDownListIsHighlightedAndMovesWithTheReadingOrder) {
    TComboBox* combo = adaptedCombo();
    combo->SetItemIndex(0);
    const int h = combo->Height();
    // The picture's pixels in the layout of the test skin's colours.
    const std::uint32_t highlight = opaque(static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT))) & 0xFFFFFFu;
    const std::uint32_t highlightText = opaque(static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHTTEXT))) & 0xFFFFFFu;
    auto at = [](TBitmap& b, int x, int y) { return bmptest::rgb(bmptest::px(b, x, y)); };
    struct Case {
        bool rightToLeft;
        TRect button;
        int textLeft;
    } cases[] = {{false, TRect{131, 2, 148, h - 2}, 3}, {true, TRect{2, 2, 19, h - 2}, 19}};
    for (const Case& c : cases) {
        const LONG ex = GetWindowLongW(combo->Handle(), GWL_EXSTYLE);
        SetWindowLongW(combo->Handle(), GWL_EXSTYLE, c.rightToLeft ? ex | WS_EX_RTLREADING : ex & ~WS_EX_RTLREADING);
        EXPECT_EQ(adapter->ButtonRect(), c.button) << c.rightToLeft;
        // The first character's box: x textLeft + 1 + 1 .. + 4, y 3 + 1 + 1 .. + 8.
        const int charX = c.textLeft + 1 + 2, charY = 3 + 1 + 4;
        // A point of the text rectangle well right of the three characters (18 wide).
        const int emptyX = c.textLeft + 60;
        SetFocus(combo->Handle());
        testing_support::pumpMessages();
        ASSERT_EQ(GetFocus(), combo->Handle());
        auto focused = printed(combo);
        EXPECT_EQ(at(*focused, emptyX, 10), highlight) << c.rightToLeft;
        EXPECT_EQ(at(*focused, charX, charY), highlightText) << c.rightToLeft;
        // The text starts one pixel in: the column left of the box is still highlight.
        EXPECT_EQ(at(*focused, c.textLeft + 1, charY), highlight) << c.rightToLeft;
        SetFocus(form->Handle());
        testing_support::pumpMessages();
        auto unfocused = printed(combo);
        EXPECT_NE(at(*unfocused, emptyX, 10), highlight) << c.rightToLeft;
        EXPECT_NE(at(*unfocused, charX, charY), highlightText) << c.rightToLeft;
    }
}

// An item longer than any fixed buffer comes back whole.
TEST_F(ComboAdapter, ItemTextIsReadWithTheLengthTheWindowGives) {
    auto* combo = place<TComboBox>(TRect{10, 10, 160, 31});
    const String longItem = String(5000, 'x') + "end";
    combo->Items()->Add("short");
    combo->Items()->Add(longItem);
    EXPECT_EQ(ComboItemText(combo->Handle(), 0), "short");
    EXPECT_EQ(ComboItemText(combo->Handle(), 1), longItem);
    EXPECT_EQ(ComboItemText(combo->Handle(), 2), "");
    EXPECT_EQ(ComboItemText(combo->Handle(), -1), "");
}

TEST_F(ComboAdapter, ForeignComboShowsAButtonOnlyForStylesWithOne) {
    struct Case {
        TComboBoxStyle style;
        bool button;
    };
    const Case cases[] = {{csDropDown, true},        {csDropDownList, true},       {csSimple, false},
                          {csOwnerDrawFixed, false}, {csOwnerDrawVariable, false}};
    for (const Case& c : cases) {
        auto* combo = place<TComboBox>(TRect{10, 10, 160, 31});
        combo->SetStyle(c.style);
        EXPECT_EQ(GetShowButton(combo), c.button) << int(c.style);
        auto ww = std::make_unique<TvnWWComboBoxWnd>(combo, nullptr, skin.manager.get(), "EDIT");
        EXPECT_EQ(ww->ButtonRect().Width(), c.button ? GetSystemMetrics(SM_CXVSCROLL) : 0) << int(c.style);
        ww.reset();
        combo->Free();
    }
}

}  // namespace
}  // namespace editskin
