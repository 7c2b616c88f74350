// The form skinner as a component and a few of its rules: the skin manager it takes from the form,
// the title buttons it copies, the designer's one provider per form, the region of a docked form,
// the frame sides a border window answers for, the close from the system icon, and the background
// it still paints for a child while its show animation is being prepared.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "tests/skin/forms/WatchedForm.h"

namespace formtest {
namespace {

class ProviderParts : public WatchedForm {};

// A form as the designer holds it.
class DesignedForm : public TForm {
public:
    using TForm::TForm;
    void design() { SetComponentStateItem(TComponentStateItem::csDesigning, true); }
};

TEST_F(ProviderParts, AManagerOnTheFormServesItsSkinUntilItGoes) {
    show();
    TvCommonData* data = provider->SkinData();
    ASSERT_EQ(data->OwnManager, nullptr);
    const int section = data->SectionIndex;
    ASSERT_GE(section, 0);
    // Put on the form once it is whole (a component still being built is not known by its kind).
    auto* own = new TvSkinManager(nullptr);
    form->InsertComponent(own);
    EXPECT_EQ(data->OwnManager, own);
    EXPECT_EQ(data->GetSkinManager(), own);
    own->Free();
    // The default manager serves the form again, with its section.
    EXPECT_EQ(data->OwnManager, nullptr);
    EXPECT_EQ(data->GetSkinManager(), skin->manager.get());
    EXPECT_EQ(data->SectionIndex, section);
}

TEST_F(ProviderParts, TitleButtonsAreCopiedIntoTheProvidersOwn) {
    show();
    TvTitleButtons source(provider);
    TvTitleButton* help = source.Add();
    help->Name = "Help";
    help->Hint = "Shows the help";
    help->Enabled = false;
    provider->SetTitleButtons(&source);
    ASSERT_EQ(provider->TitleButtons()->Count(), 1);
    TvTitleButton* copy = provider->TitleButtons()->Items(0);
    EXPECT_NE(copy, help);
    EXPECT_EQ(copy->Name, "Help");
    EXPECT_EQ(copy->Hint, "Shows the help");
    EXPECT_FALSE(copy->Enabled);
    // A control can be hooked once it has its window.
    auto* panel = new TPanel(form.get());
    EXPECT_FALSE(CtrlIsReadyForHook(panel));
    panel->SetParent(form.get());
    panel->HandleNeeded();
    EXPECT_TRUE(CtrlIsReadyForHook(panel));
}

TEST_F(ProviderParts, TheDesignerTakesOneProviderPerFormAndLeavesTheFormsProcedureAlone) {
    skin = std::make_unique<FormsSkin>();
    auto* designed = new DesignedForm(nullptr);
    designed->design();
    form.reset(designed);
    auto* first = new TvSkinProvider(designed);
    // In the designer the provider does not take the form's window procedure.
    EXPECT_EQ(designed->Perform(SM_SKINCMD, MAKEWPARAM(0, SCMD_GETPROVIDER), 0), 0);
    std::string text;
    try {
        new TvSkinProvider(designed);
    } catch (const EAbort& e) {
        text = e.Message();
    }
    EXPECT_EQ(text, "Only one instance of the TvSkinProvider component is allowed!");
    int providers = 0;
    for (int i = 0; i < designed->ComponentCount(); ++i)
        if (dynamic_cast<TvSkinProvider*>(designed->Components(i))) ++providers;
    EXPECT_EQ(providers, 1);
    EXPECT_EQ(first->Form, designed);
}

TEST_F(ProviderParts, ADockedFormHasNoRegionOfItsOwn) {
    show();
    auto* site = new TPanel(form.get());
    site->SetParent(form.get());
    site->SetBounds(0, 0, 280, 160);
    for (const TDragKind kind : {dkDrag, dkDock}) {
        auto* inner = new TForm(nullptr);
        inner->SetDragKind(kind);
        inner->SetParent(site);
        inner->SetBounds(10, 10, 200, 120);
        auto* innerProvider = new TvSkinProvider(inner);
        inner->Show();
        testing_support::pumpMessages();
        innerProvider->UpdateRgn(false);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        // A docked form: no region. Any other framed form: its frame's cut corners.
        EXPECT_EQ(GetWindowRgn(inner->Handle(), region) != ERROR, kind == dkDrag) << kind;
        DeleteObject(region);
        inner->Free();
    }
}

TEST_F(ProviderParts, ABorderWindowAnswersForTheFramesSides) {
    for (const bool extendedBorders : {false, true}) {
        build(extendedBorders);
        // The form's left edge at half height, on the screen.
        TMessage message = MakeMessage(WM_NCHITTEST, 0, MAKELPARAM(kLeft + 1, kTop + 100), 0);
        EXPECT_EQ(provider->HTProcess(message), extendedBorders ? HTCLIENT : HTLEFT) << extendedBorders;
        form.reset();
    }
}

TEST_F(ProviderParts, ADoubleClickOnTheIconClosesTheFormWithItsPaintingHeldForUnskinnedPopups) {
    for (const bool skinnedPopups : {true, false}) {
        build();
        skin->manager->SetSkinnedPopups(skinnedPopups);
        // Starts at the other answer: a close that never reaches OnClose fails.
        bool heldAtClose = skinnedPopups;
        form->OnClose = [&](TObject*, TCloseAction& action) {
            heldAtClose = provider->SkinData()->PaintSuspended;
            action = caHide;
        };
        SendMessage(hwnd(), WM_NCLBUTTONDBLCLK, HTSYSMENU, MAKELPARAM(kLeft + 10, kTop + 10));
        EXPECT_EQ(heldAtClose, !skinnedPopups) << skinnedPopups;
        EXPECT_FALSE(form->Visible()) << skinnedPopups;
        form->OnClose = nullptr;
        form.reset();
    }
}

TEST_F(ProviderParts, AFormPreparingItsShowStillPaintsTheBackgroundItsChildrenAskFor) {
    for (const bool preparingShow : {false, true}) {
        // The gradient keeps the form's picture in its image.
        showAgain(true);
        TvCommonData* data = provider->SkinData();
        data->BackgroundDirty = true;
        data->PaintSuspended = true;
        provider->PaintingLocked = preparingShow;
        TvnBGInfo info;
        SendMessage(hwnd(), SM_SKINCMD, MAKEWPARAM(0, SCMD_GETBGINFO), reinterpret_cast<LPARAM>(&info));
        // Suspended and not preparing a show, the image waits.
        EXPECT_EQ(data->BackgroundDirty, !preparingShow) << preparingShow;
        provider->PaintingLocked = false;
        data->PaintSuspended = false;
        form.reset();
    }
}

}  // namespace
}  // namespace formtest
