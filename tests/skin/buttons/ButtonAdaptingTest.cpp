// Plain class-library buttons on a skinned form: the form's control adapter gives each the
// adapter of its kind by its class name, they paint from their sections, and switching the skin
// off gives each its own painting back.

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnButtonWnd.h"
#include "skin/adapters/vnCheckBoxWnd.h"
#include "skin/adapters/vnSpeedButtonHandler.h"
#include "skin/engine/vMessages.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/buttons/ButtonSkin.h"

namespace buttonskin {
namespace {

// SetUp fills the class-name lists, builds the controls, adds the provider and shows the form, in
// that order. The tests then reach the adapters through the provider, and compare pixels from the
// windows or, for the speed button, from a bitmap.
class ButtonAdapting : public testing_support::DesktopFixture {
protected:
    ButtonSections<testskin::FrameSkin> skin;
    Owned<TForm> form{new TForm(nullptr)};
    // The four controls are owned by the form, so these pointers are dead once form is reset.
    TButton* button = nullptr;
    TCheckBox* box = nullptr;
    TGroupBox* group = nullptr;
    TSpeedButton* speed = nullptr;

    template <class Control>
    Control* add(int x, int y, int width, int height) {
        auto* control = new Control(form.get());
        control->SetBounds(x, y, width, height);
        control->SetParent(form.get());
        control->SetCaption("");
        return control;
    }
    void SetUp() override {
        // SetText replaces the whole list, which leaves one class name for each kind. The lists
        // are filled before the provider exists, since the adapter of a control is picked by them.
        skin.manager->ThirdLists[tpButton]->SetText("TButton");
        skin.manager->ThirdLists[tpCheckBox]->SetText("TCheckBox");
        skin.manager->ThirdLists[tpGroupBox]->SetText("TGroupBox");
        skin.manager->ThirdLists[tpSpeedButton]->SetText("TSpeedButton");
        form->SetBounds(100, 100, 300, 200);
        button = add<TButton>(10, 10, 60, 30);
        box = add<TCheckBox>(10, 50, 60, 30);
        group = add<TGroupBox>(100, 10, 80, 60);
        speed = add<TSpeedButton>(100, 90, 60, 30);
        // Owned by the form like the controls, hence no delete.
        auto* provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        // The form goes while the skin is still alive, and takes the controls and the provider
        // with it.
        form.reset();
        testing_support::DesktopFixture::TearDown();
    }
    // The form answers the command with its provider's address as the message result; a result of
    // 0 gives null here.
    TvnCtrlAdapter* adapter() const {
        auto* provider = reinterpret_cast<TvSkinProvider*>(form->Perform(SM_SKINCMD, SkinCommand(SCMD_GETPROVIDER), 0));
        return provider ? provider->FCtrlAdapter : nullptr;
    }
    // Null means that the control has no entry or no window adapter. adapter() is used unchecked,
    // so it must not be null when this is called.
    TvnMainWnd* windowAdapter(TWinControl* control) const {
        const int index = adapter()->IndexOf(control);
        return index < 0 ? nullptr : adapter()->GetItem(index)->FWndAdapter;
    }
    // The mask drops the top byte, leaving the 24 colour bits to compare.
    static COLORREF pixel(TWinControl* control, int x, int y) {
        return testing_support::windowPixel(control->Handle(), POINT{x, y}) & 0xFFFFFFu;
    }
    // The speed button painted as its parent paints it: WM_PAINT with a DC through its WindowProc.
    COLORREF paintedSpeedPixel(int x, int y) const {
        // A new bitmap for each call, so the sampled pixel cannot be left over from an earlier
        // paint.
        std::unique_ptr<TBitmap> picture(CreateBmp32(speed->Width(), speed->Height()));
        speed->Perform(WM_PAINT, reinterpret_cast<WPARAM>(picture->Canvas()->Handle()), 0);
        return colorOf(bmptest::px(*picture, x, y));
    }
};

TEST_F(ButtonAdapting, EachButtonTakesTheAdapterOfItsKindAndPaintsFromItsSection) {
    ASSERT_NE(adapter(), nullptr);
    // dynamic_cast of a null pointer gives null, so a missing adapter fails here just as one of
    // the wrong kind does.
    EXPECT_NE(dynamic_cast<TvnBtnWnd*>(windowAdapter(button)), nullptr);
    EXPECT_NE(dynamic_cast<TvnCheckBoxWnd*>(windowAdapter(box)), nullptr);
    EXPECT_NE(dynamic_cast<TvnGroupBoxWnd*>(windowAdapter(group)), nullptr);
    // The speed button is the one control without a window on this form. The size is asserted
    // because element 0 is read next.
    ASSERT_EQ(adapter()->FGraphicItems.size(), 1u);
    EXPECT_NE(dynamic_cast<TvnSpeedButtonHandler*>(adapter()->FGraphicItems[0]->FButtonHandler), nullptr);
    struct Sample {
        const char* what;
        COLORREF got, expected;
    };
    // (2, 3) lies in a border's top-left corner block; the check glyph of 12 x 12 sits at the
    // left, (30 - 12) div 2 = 9 from the top, so its centre is (6, 15).
    const Sample samples[] = {
        {"button", pixel(button, 2, 3), kFrameColor[0]},
        {"check box glyph", pixel(box, 6, 15), glyphColor(BoxUnchecked, 0)},
        {"group box frame", pixel(group, 2, 3), kFrameColor[0]},
        {"speed button as its parent paints it", paintedSpeedPixel(2, 3), kFrameColor[0]},
    };
    for (const Sample& s : samples) EXPECT_EQ(s.got, s.expected) << s.what;
}

TEST_F(ButtonAdapting, SwitchingTheSkinOffGivesEachButtonItsOwnPainting) {
    skin.manager->SetActive(false);
    testing_support::pumpMessages();
    // The speed button is left out because it has no window handle to look up; its pixel below
    // covers it.
    for (TWinControl* control : std::initializer_list<TWinControl*>{button, box, group}) {
        EXPECT_EQ(Ac_GetAdapterFromHwnd(control->Handle()), nullptr) << control->ClassName();
        control->Invalidate();
    }
    speed->Invalidate();
    testing_support::pumpMessages();
    EXPECT_NE(pixel(button, 2, 3), kFrameColor[0]);
    // The paint goes through WindowProc again, so a handler still hooked there would bring back
    // the frame colour.
    EXPECT_NE(paintedSpeedPixel(2, 3), kFrameColor[0]);
}

}  // namespace
}  // namespace buttonskin
