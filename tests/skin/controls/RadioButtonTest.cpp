// The skinned radio button on the check skin: its glyphs, checking by a click (which clears the
// sibling), the read-only release, and word wrapping under AutoSize.

#include <gtest/gtest.h>

#include "skin/controls/vRadioButton.h"
#include "tests/skin/controls/CheckControlsFixture.h"
#include "tests/support/InputInjector.h"

namespace checkskin {
namespace {

// As the check box: glyph centre (8, 10) in a 40 x 20 button.
class RadioButtonTest : public CheckFixture {
protected:
    TvRadioButton* first = nullptr;
    TvRadioButton* second = nullptr;
    testing_support::InputInjector input;

    void SetUp() override {
        CheckFixture::SetUp();
        first = place<TvRadioButton>(TRect{10, 40, 50, 60});
        second = place<TvRadioButton>(TRect{10, 70, 50, 90});
    }
    static COLORREF glyph(TvRadioButton* button) { return pixel(button, 8, 10); }
};

TEST_F(RadioButtonTest, ClickChecksAndClearsTheSibling) {
    EXPECT_EQ(glyph(first), 0x00909020u);  // RADIOUNCHECKED frame 0: red 0x20, green 0x90
    int changes = 0;
    first->OnValueChanged = [&](TObject*) { ++changes; };
    input.click(POINT{18, 50});
    time.advance(60, 10);
    EXPECT_TRUE(first->Checked());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(glyph(first), 0x0090C060u);  // RADIOCHECKED frame 1 (hot): red 0x60, green 0xC0
    input.click(POINT{18, 80});
    time.advance(60, 10);
    EXPECT_TRUE(second->Checked());
    EXPECT_FALSE(first->Checked());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(glyph(first), 0x00909020u);
}

TEST_F(RadioButtonTest, ReadOnlyReleaseReportsButDoesNotCheck) {
    first->SetReadOnly(true);
    int releases = 0;
    first->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++releases; };
    input.click(POINT{18, 50});
    time.advance(60, 10);
    EXPECT_FALSE(first->Checked());
    EXPECT_EQ(releases, 1);
}

TEST_F(RadioButtonTest, ReadOnlyUnskinnedButtonIgnoresClicks) {
    skin.manager->SkinData()->SkinActive = false;
    second->SetChecked(true);
    first->SetReadOnly(true);
    input.click(POINT{18, 50});
    input.click(POINT{18, 50});
    EXPECT_FALSE(first->Checked());
    EXPECT_TRUE(second->Checked());
}

TEST_F(RadioButtonTest, SetCheckedWhileLoadingWorks) {
    int changes = 0;
    first->OnValueChanged = [&](TObject*) { ++changes; };
    {
        TFormLoadScope loading(first);
        first->SetChecked(true);
    }
    EXPECT_TRUE(first->Checked());
    EXPECT_EQ(changes, 1);
}

TEST_F(RadioButtonTest, SetCheckWithOtherValueLeavesTheButton) {
    SendMessage(first->Handle(), BM_SETCHECK, 2, 0);
    EXPECT_FALSE(first->Checked());
}

// An auto-sized button keeps to one line: word wrapping set on it is undone at the next
// invalidation; without AutoSize it stays.
TEST_F(RadioButtonTest, AutoSizeUndoesWordWrapAtTheNextInvalidation) {
    struct Case {
        bool autoSize, wrapsAfter;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        first->SetAutoSize(c.autoSize);
        first->SetWordWrap(true);
        first->Invalidate();
        EXPECT_EQ(first->WordWrap(), c.wrapsAfter) << "AutoSize " << c.autoSize;
    }
}

}  // namespace
}  // namespace checkskin
