// Skin commands whose lParam points to a record (a section to take, a section index or a
// background to fill in) sent without one, as any window of the program may send them: every
// window of a skinned form, library control, adapted plain control and the form itself, ignores
// the missing record and goes on painting, without an error box.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/controls/vBitBtn.h"
#include "skin/controls/vButton.h"
#include "skin/controls/vCheckBox.h"
#include "skin/controls/vComboBox.h"
#include "skin/controls/vComboEdit.h"
#include "skin/controls/vEdit.h"
#include "skin/controls/vGauge.h"
#include "skin/controls/vGroupBox.h"
#include "skin/controls/vLabel.h"
#include "skin/controls/vMemo.h"
#include "skin/controls/vPageControl.h"
#include "skin/controls/vPanel.h"
#include "skin/controls/vRadioButton.h"
#include "skin/controls/vScrollBox.h"
#include "skin/controls/vSpeedButton.h"
#include "skin/controls/vSpinEdit.h"
#include "skin/controls/vSplitter.h"
#include "skin/controls/vStatusBar.h"
#include "skin/controls/vTabControl.h"
#include "skin/controls/vToolBar.h"
#include "skin/controls/vUpDown.h"
#include "tests/skin/dialogs/DialogsFixture.h"
#include "tests/skin/dialogs/FormSkin.h"

namespace {

using namespace dialogtest;

// The form skin with sections for the library's containers, so that they answer for their
// children as skinned containers do.
class ContainerSkin : public testskin::FormSkin {
public:
    ContainerSkin() {
        for (const char* name : {"PANEL", "GROUPBOX", "GROUPCAPTION"}) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 1;
            s.Color = s.Props[0].Color = 0x00405060;
            manager->SkinSections().push_back(s);
        }
        manager->InitConstantIndexes();
    }
};

class SkinCommandRecords : public ControlAdapting {
protected:
    std::unique_ptr<FrameSkin> makeSkin() override { return std::make_unique<ContainerSkin>(); }

    // A control of the library, whose skin data the test keeps.
    template <class Control>
    Control* own(int x, int y, int width, int height, TWinControl* parent = nullptr) {
        auto* control = add<Control>(x, y, width, height, parent);
        if constexpr (requires { control->SkinData(); }) skinned.push_back(control->SkinData());
        return control;
    }
    template <class Control>
    Control* graphic(int x, int y, int width, int height) {
        auto* control = own<Control>(x, y, width, height);
        graphics.push_back(control);
        return control;
    }

    std::vector<TvCommonData*> skinned;
    std::vector<TControl*> graphics;
};

BOOL collect(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

TEST_F(SkinCommandRecords, CommandsWithoutTheirRecordAreIgnored) {
    prepare();
    form->SetBounds(40, 40, 640, 440);
    for (const auto& [kind, className] : {std::pair{tpEdit, "TEdit"}, {tpComboBox, "TComboBox"},
                                          {tpListView, "TListView"}, {tpTreeView, "TTreeView"},
                                          {tpPageControl, "TPageControl"}, {tpToolBar, "TToolBar"},
                                          {tpStatusBar, "TStatusBar"}, {tpScrollBar, "TScrollBar"},
                                          {tpUpDownBtn, "TUpDown"}, {tpSpeedButton, "TSpeedButton"}})
        names(kind, className);
    // Plain controls the form's adapter takes.
    vcl::takeShownMessages();
    add<TEdit>(10, 10, 80, 22);
    add<TComboBox>(100, 10, 80, 22);
    add<TListView>(190, 10, 80, 60);
    add<TTreeView>(280, 10, 80, 60);
    add<TScrollBar>(370, 10, 100, 17);
    add<TUpDown>(480, 10, 17, 30);
    auto* plainPages = add<TPageControl>(500, 10, 120, 80);
    (new TTabSheet(form.get()))->SetPageControl(plainPages);
    // The library's own controls.
    own<TvCheckBox>(10, 100, 80, 20);
    own<TvRadioButton>(100, 100, 80, 20);
    own<TvButton>(190, 100, 80, 25);
    own<TvBitBtn>(280, 100, 80, 25);
    own<TvEdit>(370, 100, 80, 22);
    own<TvMemo>(460, 100, 80, 50);
    own<TvComboBox>(10, 160, 100, 22);
    own<TvComboEdit>(120, 160, 100, 22);
    own<TvSpinEdit>(230, 160, 80, 22);
    own<TvUpDown>(320, 160, 17, 30);
    auto* panel = own<TvPanel>(350, 160, 120, 80);
    panel->SetBorderStyle(bsSingle);
    own<TvEdit>(10, 10, 60, 22, panel);
    auto* group = own<TvGroupBox>(480, 160, 120, 80);
    group->SetCaptionSkin("GROUPCAPTION");
    own<TvCheckBox>(10, 20, 60, 20, group);
    auto* box = own<TvScrollBox>(10, 250, 120, 80);
    own<TvEdit>(10, 10, 60, 22, box);
    auto* pages = own<TvPageControl>(140, 250, 150, 100);
    auto* sheet = new TvTabSheet(form.get());
    sheet->SetPageControl(pages);
    own<TvEdit>(10, 10, 60, 22, sheet);
    auto* tabs = own<TvTabControl>(300, 250, 120, 60);
    tabs->Tabs()->Add("One");
    auto* tools = own<TvToolBar>(430, 250, 150, 30);
    tools->SetAlign(alNone);
    tools->SetBounds(430, 250, 150, 30);
    own<TvStatusBar>(0, 0, 100, 20);
    // Graphic controls, reached by Perform.
    graphic<TvLabel>(10, 360, 60, 15);
    graphic<TvSpeedButton>(80, 360, 25, 25);
    graphic<TvGauge>(110, 360, 100, 20);
    graphic<TvSplitter>(220, 360, 5, 50);
    showSkinned();

    // Every control takes its kind's section, and the skin has one of each name, plain.
    for (TvCommonData* data : skinned) {
        if (data->SkinSection.empty()) data->Loaded();
        if (data->SkinSection.empty() || manager()->GetSkinIndex(data->SkinSection) >= 0) continue;
        TvGeneralData section;
        section.SectionName = data->SkinSection;
        section.StateCount = 2;
        section.Color = section.Props[0].Color = section.Props[1].Color = 0x00506070;
        manager()->SkinSections().push_back(section);
    }
    manager()->InitConstantIndexes();
    manager()->UpdateSkin(false);
    testing_support::pumpMessages();
    for (TvCommonData* data : skinned) EXPECT_TRUE(data->Skinned()) << data->SkinSection;
    ASSERT_LT(panel->ClientWidth(), panel->Width());

    std::vector<HWND> windows{form->Handle()};
    EnumChildWindows(form->Handle(), collect, reinterpret_cast<LPARAM>(&windows));
    ASSERT_GT(windows.size(), 30u);

    const WORD commands[] = {SCMD_SETSECTION, SCMD_GETSKININDEX, SCMD_GETBGINFO, SCMD_GETDISABLEDKIND,
                             SCMD_PAINTFRAME, SCMD_PRINTMODE,    SCMD_ADDTOADAPTER, SCMD_NEWSKIN,
                             SCMD_REMOVESKIN, SCMD_REFRESH,      SCMD_MOUSEENTER,   SCMD_MOUSELEAVE,
                             SCMD_STOPFADE,   SCMD_GETBGCOLOR};
    for (const WORD command : commands) {
        SCOPED_TRACE(command);
        for (const HWND window : windows)
            if (IsWindow(window)) SendMessage(window, SM_SKINCMD, SkinCommand(command), 0);
        for (TControl* control : graphics) control->Perform(SM_SKINCMD, SkinCommand(command), 0);
    }
    // The skin comes back and every window paints with it.
    manager()->UpdateSkin(false);
    testing_support::pumpMessages();
    form->Repaint();
    testing_support::pumpMessages();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    // No paint raised an error on the way (the skin has no section for the spin buttons).
    for (const String& text : vcl::takeShownMessages()) ADD_FAILURE() << text;
}

}  // namespace
