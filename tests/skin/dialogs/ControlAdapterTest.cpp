// The control adapter of a skinned form: which controls it takes by their class names and as
// what, what the provider's OnSkinItem may change, how labels are recoloured, and the upkeep of
// its entries (dead adapters, cleaning, removal with the skin and with the provider).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/controls/vLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/dialogs/DialogsFixture.h"

namespace {

using namespace dialogtest;

class TQuayGrid : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

TEST_F(ControlAdapting, ClassNamesMatchWholeAndCaseSensitive) {
    struct Case {
        const char* list;
        bool adapted;
    } cases[] = {
        {"TQuayEdit", true},
        {"TSomething\nTQuayEdit", true},  // a later line of the list
        {"tquayedit", false},
        {"TQUAYEDIT", false},
        {"TQuayEdi", false},
        {"TQuayEditor", false},
        {" ", false},  // the default blank entry names nothing
    };
    WndAdapterFactories[tpEdit] = probeRow<tpEdit>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        prepare();
        names(tpEdit, c.list);
        auto* edit = add<TQuayEdit>(10, 10);
        showSkinned();
        ASSERT_NE(adapter(), nullptr);
        EXPECT_EQ(ThirdPartyKindOf(manager(), edit->ClassName()), c.adapted ? tpEdit : -1);
        EXPECT_EQ(adapter()->Count(), c.adapted ? 1 : 0);
        EXPECT_EQ(probeOf(edit) != nullptr, c.adapted);
        form.reset();
    }
    EXPECT_EQ(TProbeWnd::Alive, 0);
}

TEST_F(ControlAdapting, TheFirstKindThatNamesTheClassMakesItsAdapter) {
    WndAdapterFactories[tpEdit] = probeRow<tpEdit>;
    WndAdapterFactories[tpGrid] = probeRow<tpGrid>;
    prepare();
    // TQuayEdit stands in the edit and grid lists, TQuayGrid only in the grid list.
    names(tpEdit, "TQuayEdit");
    names(tpGrid, "TQuayGrid\nTQuayEdit");
    auto* edit = add<TQuayEdit>(10, 10);
    auto* grid = add<TQuayGrid>(10, 40);
    showSkinned();
    ASSERT_NE(probeOf(edit), nullptr);
    ASSERT_NE(probeOf(grid), nullptr);
    EXPECT_EQ(probeOf(edit)->Kind, tpEdit);
    EXPECT_EQ(probeOf(grid)->Kind, tpGrid);
    EXPECT_EQ(ThirdPartyKindOf(manager(), "TQuayEdit"), tpEdit);
    EXPECT_EQ(ThirdPartyKindOf(manager(), "TQuayGrid"), tpGrid);
    EXPECT_EQ(ThirdPartyKindOf(manager(), "TQuayPanel"), -1);
}

TEST_F(ControlAdapting, KindsGiveTheirDefaultSectionBeforeTheAdapterIsMade) {
    // The scroll control and scroll bar kinds start from their own section when the entry has
    // none; the edit kind leaves the section empty.
    WndAdapterFactories[tpEdit] = probeRow<tpEdit>;
    WndAdapterFactories[tpScrollControl] = probeRow<tpScrollControl>;
    WndAdapterFactories[tpScrollBar] = probeRow<tpScrollBar>;
    prepare();
    names(tpEdit, "TQuayEdit");
    names(tpScrollControl, "TQuayGrid");
    names(tpScrollBar, "TPanel");
    auto* edit = add<TQuayEdit>(10, 10);
    auto* scroller = add<TQuayGrid>(10, 40);
    auto* bar = add<TPanel>(10, 70);
    showSkinned();
    auto sectionOf = [&](TWinControl* control) { return adapter()->GetItem(adapter()->IndexOf(control))->FSkinData->SkinSection; };
    EXPECT_EQ(sectionOf(edit), "");
    EXPECT_EQ(sectionOf(scroller), "PANEL_LOW");
    EXPECT_EQ(sectionOf(bar), "CHECKBOX");
    // The entry's skin data serves the control: kind 227, hosted by the control.
    TvCommonData* data = adapter()->GetItem(adapter()->IndexOf(edit))->FSkinData;
    EXPECT_EQ(data->CtrlKind, 227);
    EXPECT_EQ(data->HostControl, edit);
    EXPECT_EQ(data->HostObject, edit);
}

TEST_F(ControlAdapting, AWindowedClassListedAsSpeedButtonIsSupportedButGetsNoEntry) {
    WndAdapterFactories[tpEdit] = probeRow<tpEdit>;
    prepare();
    names(tpSpeedButton, "TQuayEdit");
    auto* edit = add<TQuayEdit>(10, 10);
    showSkinned();
    EXPECT_TRUE(adapter()->IsControlSupported(edit));
    adapter()->AddNewItem(edit);
    EXPECT_EQ(adapter()->Count(), 0);
    EXPECT_EQ(adapter()->IndexOf(edit), -1);
}

TEST_F(ControlAdapting, ControlsOfTheLibraryOrSkinnedOrWithoutWindowAreLeftAlone) {
    WndAdapterFactories[tpEdit] = probeRow<tpEdit>;
    prepare();
    names(tpEdit, "TQuayEdit\nTProbeOf<TCustomControl>\nTProbeOf");
    auto* own = add<TQuayEdit>(10, 10);
    own->SetTag(-98);
    auto* skinned = new testskin::TProbeOf<TCustomControl>(form.get(), form.get(), TRect{10, 40, 70, 60}, "PANEL");
    auto* plain = add<TQuayEdit>(10, 70);
    showSkinned();
    ASSERT_EQ(SendAMessage(skinned, SCMD_ISSKINNED), 1);
    // A control without a window yet, owned by the form but placed nowhere.
    auto* windowless = new TQuayEdit(form.get());
    ASSERT_FALSE(windowless->HandleAllocated());
    for (TWinControl* control : std::initializer_list<TWinControl*>{own, skinned, windowless}) {
        EXPECT_FALSE(adapter()->IsControlSupported(control));
        adapter()->AddNewItem(control, "EDIT");
        EXPECT_EQ(adapter()->IndexOf(control), -1);
    }
    EXPECT_EQ(adapter()->Count(), 1);
    EXPECT_NE(probeOf(plain), nullptr);
    EXPECT_FALSE(adapter()->IsControlSupported(nullptr));
}

TEST_F(ControlAdapting, WithoutTheThirdPartyRuleTheWalkTakesNothingButSingleControlsAreAdded) {
    prepareEdits();
    manager()->SetFSkinningRules(TvnSkinningRules{srStdForms, srStdDialogs});
    auto* first = add<TQuayEdit>(10, 10);
    auto* second = add<TQuayEdit>(10, 40);
    showSkinned();
    ASSERT_NE(adapter(), nullptr);
    adapter()->AddAllItems(nullptr);
    EXPECT_EQ(adapter()->Count(), 0);
    adapter()->AddNewItem(second);
    EXPECT_EQ(adapter()->Count(), 1);
    EXPECT_NE(probeOf(second), nullptr);
    EXPECT_EQ(probeOf(first), nullptr);
}

TEST_F(ControlAdapting, OnSkinItemVetoesAndChoosesTheSection) {
    prepareEdits();
    auto* vetoed = add<TQuayEdit>(10, 10);
    auto* chosen = add<TQuayEdit>(10, 40);
    vetoed->SetName("Vetoed");
    std::vector<TComponent*> asked;
    provider = new TvSkinProvider(form.get());
    provider->OnSkinItem = [&](TComponent* item, bool& canBeAdded, String& section) {
        asked.push_back(item);
        EXPECT_TRUE(canBeAdded);
        if (item == vetoed) canBeAdded = false;
        if (item == chosen) section = "edit";
    };
    form->Show();
    testing_support::pumpMessages();
    EXPECT_EQ(probeOf(vetoed), nullptr);
    ASSERT_NE(probeOf(chosen), nullptr);
    // The section is kept upper-cased.
    EXPECT_EQ(adapter()->GetItem(adapter()->IndexOf(chosen))->FSkinData->SkinSection, "EDIT");
    EXPECT_NE(std::find(asked.begin(), asked.end(), vetoed), asked.end());
}

// A frame adapter of the test: a component owned by the frame with skin data of its own.
class TProbeFrameAdapter : public TComponent {
public:
    explicit TProbeFrameAdapter(TComponent* owner) : TComponent(owner), Data(this, true) {}
    TvCommonData Data;
};

TEST_F(ControlAdapting, FramesAreGroupBoxesAndFormsOnTheFormGetAProviderOfTheirOwn) {
    FrameAdapterFactory = [](TCustomFrame* frame) -> TvCommonData* { return &(new TProbeFrameAdapter(frame))->Data; };
    prepare();
    auto* frame = add<TFrame>(10, 10, 100, 60);
    auto* defaultForm = new TForm(form.get());
    defaultForm->SetBorderStyle(bsNone);
    defaultForm->SetBounds(120, 10, 80, 60);
    defaultForm->SetParent(form.get());
    defaultForm->SetVisible(true);
    auto* namedForm = new TForm(form.get());
    namedForm->SetBorderStyle(bsNone);
    namedForm->SetBounds(120, 80, 80, 60);
    namedForm->SetParent(form.get());
    namedForm->SetVisible(true);
    provider = new TvSkinProvider(form.get());
    std::vector<std::pair<TComponent*, String>> offered;
    provider->OnSkinItem = [&](TComponent* item, bool&, String& section) {
        offered.emplace_back(item, section);
        if (item == frame) section = "PANEL";
        if (item == namedForm) section = "dialog";
    };
    form->Show();
    testing_support::pumpMessages();

    TProbeFrameAdapter* frameAdapter = nullptr;
    for (int i = 0; i < frame->ComponentCount(); ++i)
        if (auto* a = dynamic_cast<TProbeFrameAdapter*>(frame->Components(i))) frameAdapter = a;
    ASSERT_NE(frameAdapter, nullptr);
    EXPECT_EQ(frameAdapter->Data.SkinSection, "GROUPBOX");
    auto providerOf = [](TForm* f) { return reinterpret_cast<TvSkinProvider*>(SendAMessage(f, SCMD_GETPROVIDER)); };
    ASSERT_NE(providerOf(defaultForm), nullptr);
    ASSERT_NE(providerOf(namedForm), nullptr);
    EXPECT_EQ(providerOf(defaultForm)->SkinData()->SkinSection, "FORM");
    EXPECT_EQ(providerOf(namedForm)->SkinData()->SkinSection, "DIALOG");
    // Whether a form is taken is asked with the section "FORM"; a frame with none.
    bool formAskedWithFORM = false, frameAskedEmpty = false;
    for (const auto& [item, section] : offered) {
        if (item == defaultForm && section == "FORM") formAskedWithFORM = true;
        if (item == frame && section.empty()) frameAskedEmpty = true;
    }
    EXPECT_TRUE(formAskedWithFORM);
    EXPECT_TRUE(frameAskedEmpty);
    // Frames and forms are not entries of the adapter.
    EXPECT_EQ(adapter()->Count(), 0);
}

// A speed-button handler of the test: it serves its button until told it is detached.
class TProbeHandler : public TObject {
public:
    explicit TProbeHandler(TvnGraphItem& item) : Button(item.FControl), Section(item.FSkinData->SkinSection) {}
    TControl* Button;
    String Section;
    bool Detached = false;
};

void installProbeHandlers() {
    SpeedButtonRow.Create = [](TvnGraphItem& item, TvSkinManager*) -> TObject* { return new TProbeHandler(item); };
    SpeedButtonRow.Live = [](const TObject* handler) { return !static_cast<const TProbeHandler*>(handler)->Detached; };
    SpeedButtonRow.ForgetControl = [](TObject* handler) { static_cast<TProbeHandler*>(handler)->Button = nullptr; };
}

TEST_F(ControlAdapting, SpeedButtonsTakeTheirSectionFromTheirLook) {
    installProbeHandlers();
    prepare();
    names(tpSpeedButton, "TSpeedButton");
    struct Case {
        bool flat;
        bool allowed;
        const char* section;  // of the handler; empty: no entry
    } cases[] = {{false, true, "SPEEDBUTTON"}, {true, true, "SPEEDBUTTON_SMALL"}, {false, false, ""}};
    std::vector<TSpeedButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* button = new TSpeedButton(form.get());
        button->SetBounds(10 + 30 * i, 10, 25, 25);
        button->SetFlat(cases[i].flat);
        button->SetParent(form.get());
        buttons.push_back(button);
    }
    provider = new TvSkinProvider(form.get());
    provider->OnSkinItem = [&](TComponent* item, bool& canBeAdded, String& section) {
        if (item == buttons[2]) canBeAdded = false;
        // The event's section is not taken for a speed button.
        section = "BUTTON";
    };
    form->Show();
    testing_support::pumpMessages();
    ASSERT_EQ(adapter()->FGraphicItems.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TvnGraphItem* entry = nullptr;
        for (TvnGraphItem* item : adapter()->FGraphicItems)
            if (item->FControl == buttons[i]) entry = item;
        if (!*cases[i].section) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->FSkinData->SkinSection, cases[i].section);
        EXPECT_EQ(static_cast<TProbeHandler*>(entry->FButtonHandler)->Section, cases[i].section);
    }
    // A detached handler is replaced at the next walk; a live one stays.
    auto* first = static_cast<TProbeHandler*>(adapter()->FGraphicItems[0]->FButtonHandler);
    auto* second = static_cast<TProbeHandler*>(adapter()->FGraphicItems[1]->FButtonHandler);
    second->Detached = true;
    adapter()->AddNewItem(static_cast<TSpeedButton*>(adapter()->FGraphicItems[1]->FControl));
    EXPECT_EQ(adapter()->FGraphicItems[0]->FButtonHandler, first);
    // The new handler may take the freed one's address: it is told by its own state.
    EXPECT_FALSE(static_cast<TProbeHandler*>(adapter()->FGraphicItems[1]->FButtonHandler)->Detached);
}

TEST_F(ControlAdapting, AnUnlistedSpeedButtonIsNotSupported) {
    installProbeHandlers();
    prepare();
    auto* button = new TSpeedButton(form.get());
    button->SetParent(form.get());
    showSkinned();
    EXPECT_FALSE(adapter()->IsControlSupported(button));
    EXPECT_TRUE(adapter()->FGraphicItems.empty());
}

// A label class that is not a TLabel.
class TQuayLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
};

TEST_F(ControlAdapting, LabelsTakeTheSkinsFontColour) {
    const TColor global = kGlobalFontColor;
    const TColor own = 0x00123456;
    prepare();
    struct Case {
        const char* what;
        TCustomLabel* label;
        bool recoloured;
    };
    auto make = [&](TCustomLabel* label, std::intptr_t tag, TWinControl* parent) {
        label->SetTag(tag);
        label->Font()->SetColor(own);
        label->SetTransparent(false);
        label->SetParent(parent);
        return label;
    };
    // The panel is not taken by the adapter, but it is walked; labels on it are not children of
    // the form, so only the pass over the form's components reaches them.
    auto* panel = add<TPanel>(150, 10, 100, 100);
    auto* skinnedLabel = new TvLabel(form.get());
    skinnedLabel->UseSkinColor = false;
    Case cases[] = {
        {"TLabel child, tag 98", make(new TLabel(form.get()), 98, form.get()), true},
        {"TLabel child, tag 0", make(new TLabel(form.get()), 0, form.get()), true},
        {"other label child, tag 0", make(new TQuayLabel(form.get()), 0, form.get()), true},
        {"other label child, tag 98", make(new TQuayLabel(form.get()), 98, form.get()), false},
        // A skinned label that keeps its own colour: the adapter leaves it alone.
        {"skinned label child", make(skinnedLabel, 0, form.get()), false},
        // On the panel the control pass meets the TLabel again.
        {"TLabel on a panel, tag 98", make(new TLabel(form.get()), 98, panel), true},
        {"other label on a panel, tag 0", make(new TQuayLabel(form.get()), 0, panel), true},
    };
    showSkinned();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A skinned label takes the skin's text colour itself when it paints; the adapter only
        // leaves it opaque.
        if (!dynamic_cast<TvCustomLabel*>(c.label)) {
            EXPECT_EQ(c.label->Font()->Color(), c.recoloured ? global : own);
        }
        EXPECT_EQ(c.label->Transparent(), c.recoloured);
    }
}

TEST_F(ControlAdapting, ALiveAdapterKeepsItsEntryADeadOneIsReplacedByTheNextAdd) {
    prepareEdits();
    // Without the rule no walk runs: the entry is made and renewed by AddNewItem alone.
    manager()->SetFSkinningRules(TvnSkinningRules{srStdForms, srStdDialogs});
    auto* edit = add<TQuayEdit>(10, 10);
    showSkinned();
    adapter()->AddNewItem(edit, "edit");
    TProbeWnd* first = probeOf(edit);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(adapter()->GetItem(0)->FSkinData->SkinSection, "EDIT");
    // A control with a live adapter answers that it is skinned: a second add changes nothing.
    adapter()->AddNewItem(edit, "panel");
    EXPECT_EQ(probeOf(edit), first);
    EXPECT_EQ(adapter()->GetItem(0)->FSkinData->SkinSection, "EDIT");
    EXPECT_EQ(adapter()->Count(), 1);
    // The window goes and comes back: the adapter unhooked itself and is dead, its entry stays.
    edit->RecreateWnd();
    edit->HandleNeeded();
    ASSERT_EQ(probeOf(edit), first);
    EXPECT_TRUE(first->FDestroyed);
    EXPECT_EQ(TProbeWnd::Alive, 1);
    // The next add takes the new section, frees the dead adapter and hooks the new window.
    adapter()->AddNewItem(edit, "panel");
    EXPECT_EQ(adapter()->Count(), 1);
    EXPECT_EQ(TProbeWnd::Alive, 1);
    EXPECT_EQ(adapter()->GetItem(0)->FSkinData->SkinSection, "PANEL");
    TProbeWnd* second = probeOf(edit);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->FDestroyed);
    EXPECT_EQ(second->FHandle, edit->Handle());
    EXPECT_EQ(Ac_GetAdapterFromHwnd(edit->Handle()), second);
}

TEST_F(ControlAdapting, ARecreatedWindowIsTakenAgainByTheNextWalk) {
    prepareEdits();
    auto* edit = add<TQuayEdit>(10, 10);
    showSkinned();
    ASSERT_NE(probeOf(edit), nullptr);
    // The new window's creation is told to the form, whose walk drops the dead entry and hooks
    // the new window.
    edit->RecreateWnd();
    edit->HandleNeeded();
    testing_support::pumpMessages();
    EXPECT_EQ(adapter()->Count(), 1);
    EXPECT_EQ(TProbeWnd::Alive, 1);
    ASSERT_NE(probeOf(edit), nullptr);
    EXPECT_EQ(probeOf(edit)->FHandle, edit->Handle());
    EXPECT_FALSE(probeOf(edit)->FDestroyed);
}

TEST_F(ControlAdapting, CleaningKeepsOnlyLiveEntriesInTheirOrder) {
    prepareEdits();
    manager()->SetFSkinningRules(TvnSkinningRules{srStdForms, srStdDialogs});
    TQuayEdit* edits[4];
    for (int i = 0; i < 4; ++i) edits[i] = add<TQuayEdit>(10, 10 + 25 * i);
    showSkinned();
    for (TQuayEdit* edit : edits) adapter()->AddNewItem(edit);
    ASSERT_EQ(adapter()->Count(), 4);
    // Dead, dead, live, live: the live ones stay in their order.
    for (int i = 0; i < 2; ++i) edits[i]->DestroyHandle();
    adapter()->CleanItems();
    ASSERT_EQ(adapter()->Count(), 2);
    EXPECT_EQ(adapter()->GetItem(0)->FControl, edits[2]);
    EXPECT_EQ(adapter()->GetItem(1)->FControl, edits[3]);
    EXPECT_EQ(TProbeWnd::Alive, 2);
    EXPECT_EQ(adapter()->GetItem(-1), nullptr);
    EXPECT_EQ(adapter()->GetItem(2), nullptr);
    EXPECT_EQ(adapter()->GetCommonData(0), nullptr);
    // Removing: an index out of range changes nothing; removing the first moves the last into
    // its place.
    adapter()->RemoveItem(2);
    adapter()->RemoveItem(-1);
    EXPECT_EQ(adapter()->Count(), 2);
    edits[0]->HandleNeeded();
    adapter()->AddNewItem(edits[0]);
    ASSERT_EQ(adapter()->Count(), 3);
    adapter()->RemoveItem(0);
    ASSERT_EQ(adapter()->Count(), 2);
    EXPECT_EQ(adapter()->GetItem(0)->FControl, edits[0]);
    EXPECT_EQ(adapter()->GetItem(1)->FControl, edits[3]);
    EXPECT_EQ(adapter()->IndexOf(edits[2]), -1);
    EXPECT_EQ(TProbeWnd::Alive, 2);
}

TEST_F(ControlAdapting, MessagesReachOnlyLiveAdaptedControls) {
    prepareEdits();
    auto* live = add<TQuayEdit>(10, 10);
    auto* dead = add<TQuayEdit>(10, 40);
    showSkinned();
    TProbeWnd* liveProbe = probeOf(live);
    TProbeWnd* deadProbe = probeOf(dead);
    ASSERT_TRUE(liveProbe && deadProbe);
    dead->DestroyHandle();
    liveProbe->Commands.clear();
    deadProbe->Commands.clear();
    TMessage message = MakeMessage(SM_SKINCMD, SkinCommand(SCMD_BGCHANGED), 0, 77);
    adapter()->WndProc(message);
    EXPECT_EQ(liveProbe->Commands, std::vector<WORD>{SCMD_BGCHANGED});
    EXPECT_TRUE(deadProbe->Commands.empty());
    // The replies are not collected.
    EXPECT_EQ(message.Result, 77);
}

TEST_F(ControlAdapting, ControlsMadeLaterAreTakenWhenTheirWindowsAppear) {
    prepareEdits();
    showSkinned();
    ASSERT_NE(adapter(), nullptr);
    EXPECT_EQ(adapter()->Count(), 0);
    // Placed on the skinned form: its window's creation is told to the form.
    auto* late = add<TQuayEdit>(10, 10);
    late->HandleNeeded();
    testing_support::pumpMessages();
    EXPECT_NE(probeOf(late), nullptr);
    // A control on a panel, taken by asking its form (lParam: the panel).
    auto* panel = add<TPanel>(100, 10, 100, 100);
    panel->HandleNeeded();
    auto* inner = add<TQuayEdit>(5, 5, 40, 20, panel);
    inner->HandleNeeded();
    adapter()->RemoveItem(adapter()->IndexOf(inner));
    ASSERT_EQ(probeOf(inner), nullptr);
    SendAMessage(form.get(), SCMD_ADDTOADAPTER, reinterpret_cast<LPARAM>(panel));
    EXPECT_NE(probeOf(inner), nullptr);
}

TEST_F(ControlAdapting, RemovingTheSkinPassesItToTheAdaptedControlsAndGivesTheirProceduresBack) {
    prepareEdits();
    auto* edit = add<TQuayEdit>(10, 10);
    showSkinned();
    ASSERT_NE(probeOf(edit), nullptr);
    std::vector<WORD> journal;
    TProbeWnd::Journal = &journal;
    manager()->SendRemoveSkin();
    TProbeWnd::Journal = nullptr;
    // The form passes the removal to its skinned children, then its control adapter passes it
    // to the adapted controls before it frees them.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), SCMD_REMOVESKIN), 2);
    EXPECT_EQ(provider->FCtrlAdapter, nullptr);
    EXPECT_EQ(TProbeWnd::Alive, 0);
    EXPECT_EQ(Ac_GetAdapterFromHwnd(edit->Handle()), nullptr);
    // The control works on its own procedure.
    edit->SetCaption("plain");
    EXPECT_EQ(edit->Caption(), "plain");
}

TEST_F(ControlAdapting, FreeingTheProviderAloneUnhooksTheLiveControls) {
    prepareEdits();
    auto* edit = add<TQuayEdit>(10, 10);
    showSkinned();
    ASSERT_NE(probeOf(edit), nullptr);
    provider->Free();
    provider = nullptr;
    EXPECT_EQ(TProbeWnd::Alive, 0);
    EXPECT_EQ(Ac_GetAdapterFromHwnd(edit->Handle()), nullptr);
    // Messages to the control no longer pass through a freed adapter.
    edit->SetCaption("still here");
    edit->Invalidate();
    testing_support::pumpMessages();
    EXPECT_EQ(edit->Caption(), "still here");
}

}  // namespace
