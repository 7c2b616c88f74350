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
