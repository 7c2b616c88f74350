// Plain page controls, tab controls and up-downs on a skinned form: the form's control adapter
// gives each the adapter of its kind by its class name, they paint from the skin, and switching
// the skin off gives each its own window procedure back.

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "tests/skin/tabs/TabSkin.h"

namespace tabskin {
namespace {

class TabAdapting : public TabFixture {
protected:
    TPageControl* pages = nullptr;
    TTabControl* tabs = nullptr;
    TUpDown* upDown = nullptr;

    void SetUp() override {
        TvGeneralData form;
        form.SectionName = "FORM";
        form.StateCount = 1;
        form.Color = form.Props[0].Color = kFormColor;
        skin->manager->SkinSections().push_back(form);
        skin->manager->InitConstantIndexes();
        skin->manager->ThirdLists[tpPageControl]->SetText("TPageControl");
        skin->manager->ThirdLists[tpTabControl]->SetText("TTabControl");
        skin->manager->ThirdLists[tpUpDownBtn]->SetText("TUpDown");
        TabFixture::SetUp();
        pages = new TPageControl(this->form.get());
        pages->SetBounds(10, 10, 200, 120);
        pages->SetParent(this->form.get());
        for (const char* caption : {"One", "Two"}) {
            auto* sheet = new TTabSheet(this->form.get());
            sheet->SetCaption(caption);
            sheet->SetPageControl(pages);
        }
        tabs = new TTabControl(this->form.get());
        tabs->SetBounds(10, 140, 200, 120);
        tabs->SetParent(this->form.get());
        for (const char* caption : {"One", "Two"}) tabs->Tabs()->Add(caption);
        tabs->SetTabIndex(0);
        upDown = new TUpDown(this->form.get());
        upDown->SetBounds(250, 10, 17, 34);
        upDown->SetParent(this->form.get());
        auto* provider = new TvSkinProvider(this->form.get());
        provider->SetShowAppIcon(false);
        SendMessage(this->form->Handle(), SM_SKINCMD, SkinCommand(SCMD_NEWSKIN), reinterpret_cast<LPARAM>(skin->manager.get()));
        testing_support::pumpMessages();
        RedrawWindow(this->form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testing_support::pumpMessages();
    }
    std::vector<TWinControl*> controls() const { return {pages, tabs, upDown}; }
    TvnCtrlAdapter* adapter() const {
        auto* provider = reinterpret_cast<TvSkinProvider*>(form->Perform(SM_SKINCMD, SkinCommand(SCMD_GETPROVIDER), 0));
        return provider ? provider->FCtrlAdapter : nullptr;
    }
    TvnMainWnd* windowAdapter(TWinControl* control) const {
        const int index = adapter()->IndexOf(control);
        return index < 0 ? nullptr : adapter()->GetItem(index)->FWndAdapter;
    }
};

TEST_F(TabAdapting, EachControlTakesTheAdapterOfItsKindAndPaintsFromTheSkin) {
    ASSERT_NE(adapter(), nullptr);
    auto* pageAdapter = dynamic_cast<TvnPageControlWnd*>(windowAdapter(pages));
    ASSERT_NE(pageAdapter, nullptr);
    EXPECT_NE(dynamic_cast<TvnTabControlWnd*>(windowAdapter(tabs)), nullptr);
    EXPECT_EQ(dynamic_cast<TvnPageControlWnd*>(windowAdapter(tabs)), nullptr);
    EXPECT_NE(dynamic_cast<TvnSpinWnd*>(windowAdapter(upDown)), nullptr);
    // The pages of the page control took page adapters.
    EXPECT_EQ(SendAMessage(pages->Pages(0)->Handle(), SCMD_ISSKINNED), 1);
    // Selected first tabs, 2 larger: frame 2 at their pixel (1, 1). The up-down's buttons are
    // BUTTON's plain border entry (the adapter got no section of its own): frame 0, pixel (1, 1).
    EXPECT_EQ(pixel(pages, 1, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
    EXPECT_EQ(pixel(tabs, 1, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
    EXPECT_EQ(pixel(upDown, 1, 1), colorRef(testskin::framePixel(0, 1, 1)));
    EXPECT_EQ(pixel(pages->Pages(0), 50, 50), colorRef(kCardColor));
}

TEST_F(TabAdapting, SwitchingTheSkinOffGivesEachControlItsOwnPainting) {
    skin->manager->SetActive(false);
    testing_support::pumpMessages();
    EXPECT_EQ(adapter(), nullptr);
    for (TWinControl* control : controls()) {
        EXPECT_EQ(Ac_GetAdapterFromHwnd(control->Handle()), nullptr) << control->ClassName();
        control->Invalidate();
    }
    testing_support::pumpMessages();
    EXPECT_NE(pixel(pages, 1, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
    EXPECT_NE(pixel(tabs, 1, 1), colorRef(tabPixel(TopSide, 2, 1, 1)));
}

}  // namespace
}  // namespace tabskin
