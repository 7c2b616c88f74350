// Return and Escape on a dropped-down list of the class library's combo boxes, on a form with a
// default and a cancel button. The keys go through the application's loop, which offers them to
// the focused control as CN_KEYDOWN before the form's buttons may take them as dialog keys. On a
// dropped list they close the list only: Return takes the highlighted item, Escape goes back to
// the item the list dropped with; no button is pressed and no key-press handler sees their
// characters. With the list closed they are the buttons' again.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/vcl/ComboBoxEx.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"

using namespace testing_support;

namespace {

struct ComboKind {
    const char* name;
    std::function<TCustomComboBox*(TForm*)> make;
    // Where a press drops the list, from the combo box's right edge.
    int pressFromRight;
    friend void PrintTo(const ComboKind& kind, std::ostream* out) { *out << kind.name; }
};

class DroppedListKeys : public DesktopFixture, public ::testing::WithParamInterface<ComboKind> {
protected:
    void SetUp() override {
        form = NewObject<TForm>(Application);
        form->SetBounds(100, 100, 300, 200);
        form->SetKeyPreview(true);
        form->OnKeyPress = [this](TObject*, char& key) { formCharacters += key; };
        ok = placeButton(10, mrOk);
        ok->SetDefault(true);
        ok->OnClick = [this](TObject*) { ++okClicks; };
        cancel = placeButton(100, mrCancel);
        cancel->SetCancel(true);
        cancel->OnClick = [this](TObject*) { ++cancelClicks; };
        combo = GetParam().make(form);
        combo->SetParent(form);
        combo->SetBounds(10, 10, 150, 21);
        combo->OnKeyPress = [this](TObject*, char& key) { comboCharacters += key; };
        for (const char* rate : {"4800", "9600", "19200", "38400"}) combo->Items()->Add(rate);
        form->Show();
        combo->SetItemIndex(1);
        Application->ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        DesktopFixture::TearDown();
    }
    TButton* placeButton(int left, TModalResult result) {
        auto* button = NewObject<TButton>(form);
        button->SetParent(form);
        button->SetBounds(left, 120, 75, 25);
        button->SetModalResult(result);
        return button;
    }
    // Each event is handled by the application's loop before the next comes.
    void handled(const std::function<void()>& event) {
        event();
        Application->ProcessMessages();
    }
    void drop() {
        const TPoint at = combo->ClientToScreen(TPoint(combo->Width() - GetParam().pressFromRight, combo->Height() / 2));
        handled([&] { input.press(at); });
        handled([&] { input.release(at); });
        ASSERT_TRUE(combo->DroppedDown());
    }
    void key(int virtualKey) {
        handled([&] { input.keyDown(virtualKey); });
        handled([&] { input.keyUp(virtualKey); });
    }

    InputInjector input{false};
    TForm* form = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
    TCustomComboBox* combo = nullptr;
    int okClicks = 0, cancelClicks = 0;
    std::string formCharacters, comboCharacters;
};

TEST_P(DroppedListKeys, CloseTheListOnlyAndAreTheButtonsAgainOnceItIsClosed) {
    ASSERT_EQ(combo->ItemIndex(), 1);
    drop();
    key(VK_DOWN);
    key(VK_ESCAPE);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 1) << "Escape takes nothing";
    EXPECT_EQ(combo->Text(), "9600");

    drop();
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 2) << "Return takes the highlighted item";
    EXPECT_EQ(combo->Text(), "19200");

    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(cancelClicks, 0);
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(formCharacters, "");
    EXPECT_EQ(comboCharacters, "");

    key(VK_RETURN);
    EXPECT_EQ(okClicks, 1);
    key(VK_ESCAPE);
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_EQ(form->ModalResult(), mrCancel);
}

INSTANTIATE_TEST_SUITE_P(
    ComboBoxes, DroppedListKeys,
    ::testing::Values(
        ComboKind{"DropDownList",
                  [](TForm* owner) {
                      auto* combo = NewObject<TComboBox>(owner);
                      combo->SetStyle(csDropDownList);
                      return static_cast<TCustomComboBox*>(combo);
                  },
                  75},
        // A drop-down combo box drops from its button; the keys reach it through its edit.
        ComboKind{"DropDown", [](TForm* owner) { return static_cast<TCustomComboBox*>(NewObject<TComboBox>(owner)); }, 6},
        ComboKind{"Extended",
                  [](TForm* owner) {
                      auto* combo = NewObject<TComboBoxEx>(owner);
                      combo->SetStyle(csExDropDownList);
                      return static_cast<TCustomComboBox*>(combo);
                  },
                  75}),
    [](const ::testing::TestParamInfo<ComboKind>& info) { return std::string(info.param.name); });

} // namespace
