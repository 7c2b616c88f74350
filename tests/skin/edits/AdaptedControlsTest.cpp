// Plain edits, memos and combo boxes on a skinned form: the control adapter gives them the edit
// and combo box adapters by their class names, and takes them back with the skin.

#include <gtest/gtest.h>

#include "skin/adapters/vnComboWnd.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "tests/skin/edits/EditSkin.h"

namespace editskin {
namespace {

class AdaptedControls : public testing_support::DesktopFixture {
protected:
    FormEditSkin skin;
    Owned<TForm> form{new TForm(nullptr)};
    TvSkinProvider* provider = nullptr;

    void TearDown() override {
        form.reset();
        DesktopFixture::TearDown();
    }
    template <class Control>
    Control* add(const TRect& bounds) {
        auto* control = new Control(form.get());
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        control->SetParent(form.get());
        return control;
    }
    static COLORREF pixel(TWinControl* control, int x, int y) {
        return testing_support::windowPixel(control->Handle(), POINT{x, y}) & 0x00FFFFFFu;
    }
};

TEST_F(AdaptedControls, EditMemoAndComboBoxTakeTheirAdaptersByClassNameAndGiveThemBackWithTheSkin) {
    skin.manager->ThirdLists[tpEdit]->SetText("TEdit\nTMemo");
    skin.manager->ThirdLists[tpComboBox]->SetText("TComboBox");
    form->SetBounds(100, 100, 300, 260);
    auto* edit = add<TEdit>(TRect{10, 10, 110, 31});
    auto* memo = add<TMemo>(TRect{10, 40, 130, 120});
    memo->SetScrollBars(ssVertical);
    String text = "first";
    for (int i = 0; i < 30; ++i) text += "\r\nline";
    memo->SetTextProperty(text);
    auto* combo = add<TComboBox>(TRect{10, 130, 160, 151});
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("one");
    provider = new TvSkinProvider(form.get());
    provider->SetShowAppIcon(false);
    form->Show();
    testing_support::pumpMessages();

    EXPECT_NE(dynamic_cast<TvnEditWnd*>(Ac_GetAdapterFromHwnd(edit->Handle())), nullptr);
    EXPECT_NE(dynamic_cast<TvnEditWnd*>(Ac_GetAdapterFromHwnd(memo->Handle())), nullptr);
    EXPECT_NE(dynamic_cast<TvnComboBoxWnd*>(Ac_GetAdapterFromHwnd(combo->Handle())), nullptr);
    // The edit's 2-pixel client edge comes from the EDIT section's border image, and the edit
    // takes the section's colour.
    EXPECT_EQ(pixel(edit, 0, 10), kEditRing);
    EXPECT_EQ(pixel(edit, 50, 10), kEditColor);
    // The memo's vertical bar is the skin's, inside its 2-pixel edge: x 101..117.
    EXPECT_EQ(pixel(memo, 0, 40), kEditRing);
    EXPECT_EQ(pixel(memo, 109, 10), testskin::kArrowTop);
    EXPECT_EQ(pixel(memo, 109, 70), testskin::kArrowBottom);
    // The combo box: a 3-pixel border from its section's cache and the skinned drop button,
    // SM_CXVSCROLL wide 2 pixels inside the right edge (x 131..147), its glyph in the middle.
    EXPECT_EQ(pixel(combo, 0, 5), kEditRing);
    EXPECT_EQ(pixel(combo, 139, (combo->Height() - kGlyphHeight) / 2 + 3), kGlyph[0]);

    skin.manager->SendRemoveSkin();
    testing_support::pumpMessages();
    for (TWinControl* control : std::initializer_list<TWinControl*>{edit, memo, combo}) {
        EXPECT_EQ(Ac_GetAdapterFromHwnd(control->Handle()), nullptr) << control->ClassName();
        control->Invalidate();
    }
    testing_support::pumpMessages();
    // Their own procedures paint them again.
    EXPECT_NE(pixel(edit, 0, 10), kEditRing);
    EXPECT_NE(pixel(memo, 109, 10), testskin::kArrowTop);
    EXPECT_NE(pixel(combo, 139, (combo->Height() - kGlyphHeight) / 2 + 3), kGlyph[0]);
    edit->SetTextProperty("plain");
    EXPECT_EQ(edit->Text(), "plain");
}

}  // namespace
}  // namespace editskin
