// The control adapter: which child controls of a skinned form are taken, the walks over a form's
// components and controls, the entries' hooking and the housekeeping of the entries.
#include "skin/forms/vnCtrlAdapter.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"

// Gives the foreign child controls of a skinned form their adapters. A walk over owned components
// and child controls puts each one to IsControlSupported, and AddNewItem turns a taken control
// into a listed entry, whose DoHook finds the kind by class name and calls that kind's factory
// row. A new entry that leaves hooking without an adapter is taken off its list and deleted. The
// lists own the entries and an entry owns its skin data and adapter, while frames, forms and
// labels are handled without an entry.
bool bFlag = false;
bool bRemoving = false;

namespace {

// The kind code of a control skinned through the control adapter.
constexpr int kAdaptedControlKind = 227;

bool libraryOwn(const TComponent* component) { return component->Tag() == kLibraryTag; }

// The control is asked by message, so whatever already skins it can answer; a nonzero answer keeps
// it from being adapted twice.
bool adapterAnswersSkinned(TWinControl* control) { return SendAMessage(control, SCMD_ISSKINNED) != 0; }

// The section a kind takes when the entry has none, before its adapter is made.
String defaultSectionOfKind(int kind) {
    switch (kind) {
    case tpScrollControl: return "PANEL_LOW";
    case tpScrollBar: return "CHECKBOX";
    default: return String();
    }
}

// Adapters freed by a removal pass leave the window procedures alone only at the end of the
// program, when the adapted controls may be gone. At any other time the controls live on (a dead
// control has unhooked its adapter on its way out), and a procedure left behind would call a
// freed adapter.
bool removalPassAtTheEnd() { return bRemoving && Application && Application->Terminated(); }

// The caller's pointer is cleared before the delete, so code reached from the destructor that
// looks at the same field or list slot finds nil and not a half-destroyed object.
template <class Entry>
void freeEntry(Entry*& entry) {
    Entry* gone = entry;
    entry = nullptr;
    delete gone;
}

}  // namespace

bool AdapterIsLive(const TvnMainWnd* adapter) { return adapter && !adapter->FDestroyed; }

int ThirdPartyKindOf(TvSkinManager* manager, const String& className) {
    if (!manager) return -1;
    // The lowest kind wins for a class named in several lists: a name found in lists 2 and 5 gives
    // 2.
    for (int kind = 0; kind < vnThirdPartyTypeCount; ++kind) {
        const TStringList* list = manager->ThirdLists[kind].get();
        if (!list) continue;
        for (int i = 0; i < list->Count(); ++i)
            if (list->Strings(i) == className) return kind;
    }
    return -1;
}

// ---- Entries ----

TvnAdapterItem::TvnAdapterItem() : FSkinData(new TvCommonData(this, true)) { FSkinData->CtrlKind = kAdaptedControlKind; }

TvnAdapterItem::~TvnAdapterItem() {
    // The adapter was built on this skin data, so the data must outlive it.
    freeEntry(FWndAdapter);
    freeEntry(FSkinData);
}

// Leaves FWndAdapter nil when the control is refused, no list names its class or its kind has no
// row; AddNewItem reads that nil as a failure and drops a new entry.
void TvnAdapterItem::DoHook(TWinControl* control) {
    if (!control || libraryOwn(control) || !control->HandleAllocated() || !control->Parent() || adapterAnswersSkinned(control))
        return;
    FControl = control;
    FSkinData->HostControl = control;
    FSkinData->HostObject = control;
    TvSkinManager* manager = FSkinData->GetSkinManager();
    if (!manager) return;
    const int kind = ThirdPartyKindOf(manager, control->ClassName());
    if (kind < 0) return;
    // The default must be in place before the factory runs, because the rows read the section from
    // the skin data while building the adapter. A section already chosen is kept: a scroll bar
    // becomes CHECKBOX only when it arrives with an empty one.
    if (const String section = defaultSectionOfKind(kind); !section.empty() && FSkinData->SkinSection.empty())
        FSkinData->SetSkinSection(section);
    if (TvnWndAdapterFactory factory = WndAdapterFactories[static_cast<std::size_t>(kind)])
        FWndAdapter = factory(*this, manager);
}

TvnGraphItem::TvnGraphItem() : FSkinData(new TvCommonData(this, true)) { FSkinData->CtrlKind = kAdaptedControlKind; }

TvnGraphItem::~TvnGraphItem() {
    freeEntry(FButtonHandler);
    freeEntry(FSkinData);
}

// A graphic control has no window, so there is no handle or parent test here; AddNewItem has
// already tested the button's parent and asked whether it is skinned.
void TvnGraphItem::DoHook(TControl* control) {
    if (!control || libraryOwn(control)) return;
    FControl = control;
    FSkinData->HostControl = control;
    FSkinData->HostObject = control;
    if (SpeedButtonRow.Create) FButtonHandler = SpeedButtonRow.Create(*this, FSkinData->GetSkinManager());
}

namespace {

// A row without a Live function makes an existing handler count as live.
bool handlerIsLive(const TObject* handler) {
    return handler && (!SpeedButtonRow.Live || SpeedButtonRow.Live(handler));
}

}  // namespace

// ---- The adapter ----

TvnCtrlAdapter::TvnCtrlAdapter(TvSkinProvider* provider) : FOwnerProvider(provider) {
    // Set only while the seam is empty. The function reads nothing but globals, so one
    // installation serves the adapters of all forms and need not be undone when this one goes.
    if (!FormSkinnerSeams.RemovingAdapters) FormSkinnerSeams.RemovingAdapters = removalPassAtTheEnd;
}

TvnCtrlAdapter::~TvnCtrlAdapter() {
    CleanItems();
    RemoveAllItems();
}

// Nil when the provider or its skin data is missing; ThirdPartyKindOf then answers -1, so class
// names match nothing.
TvSkinManager* TvnCtrlAdapter::manager() const {
    return FOwnerProvider && FOwnerProvider->SkinData() ? FOwnerProvider->SkinData()->GetSkinManager() : nullptr;
}

// Without an event handler the answer is yes and the section stays as the caller set it. With one,
// both the answer and the section may be changed.
bool TvnCtrlAdapter::askProvider(TComponent* item, String& section) const {
    bool canBeAdded = true;
    if (FOwnerProvider && FOwnerProvider->OnSkinItem) FOwnerProvider->OnSkinItem(item, canBeAdded, section);
    return canBeAdded;
}

// A label gets no entry, so nothing is remembered here and removing the entries does not undo the
// change. Without csOpaque the label lets the skinned background show through; with no
// DefaultManager the font colour stays.
void TvnCtrlAdapter::recolourLabel(TControl* label) const {
    TControlStyle style = label->ControlStyle();
    style -= csOpaque;
    label->SetControlStyle(style);
    if (DefaultManager) label->Font()->SetColor(DefaultManager->GetGlobalFontColor());
}

bool TvnCtrlAdapter::IsControlSupported(TComponent* control) {
    if (!control || libraryOwn(control)) return false;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    // The handle is tested before the question is sent, so a control whose window does not exist
    // yet is refused unasked and can be taken by a later walk.
    if (windowed && (!windowed->HandleAllocated() || adapterAnswersSkinned(windowed))) return false;
    String section;
    if (dynamic_cast<TGraphicControl*>(control)) {
        if (dynamic_cast<TCustomLabel*>(control)) return askProvider(control, section);
        if (dynamic_cast<TSpeedButton*>(control) && ThirdPartyKindOf(manager(), control->ClassName()) >= 0)
            return askProvider(control, section);
        return false;
    }
    // Frames and forms are recognised by type, before the class-name lookup, so they need no list
    // entry. During a walk OnSkinItem is raised for them here and again in AddNewItem, so a
    // handler must bear being asked twice about the same control.
    if (dynamic_cast<TFrame*>(control)) return askProvider(control, section);
    if (dynamic_cast<TForm*>(control)) {
        section = "FORM";
        return askProvider(control, section);
    }
    // The event is not raised for these; AddNewItem raises it once the control is really being
    // added.
    return ThirdPartyKindOf(manager(), control->ClassName()) >= 0;
}

TvnAdapterItem* TvnCtrlAdapter::GetItem(int index) {
    return index >= 0 && index < Count() ? FAdaptedItems[static_cast<std::size_t>(index)] : nullptr;
}

TvCommonData* TvnCtrlAdapter::GetCommonData(int) { return nullptr; }

int TvnCtrlAdapter::IndexOf(TWinControl* control) const {
    for (int i = 0; i < Count(); ++i)
        if (const TvnAdapterItem* item = FAdaptedItems[static_cast<std::size_t>(i)]; item && item->FControl == control)
            return i;
    return -1;
}

void TvnCtrlAdapter::AddAllItems(TWinControl* parent) {
    TvSkinManager* m = manager();
    // The flag is tested before anything is changed, so a refused call leaves a running walk
    // undisturbed.
    if (bFlag || !m || !m->SkinningRules().Contains(srThirdParty)) return;
    bFlag = true;
    if (!parent && FOwnerProvider) parent = FOwnerProvider->Form;
    if (!parent) {
        bFlag = false;
        return;
    }
    // Entries whose adapters have died go first, so that a control hooked anew below gets a new
    // entry instead of meeting its dead one.
    CleanItems();
    // A windowed control is walked in turn; each nested walk sets and clears the flag itself.
    auto walk = [this](TComponent* component) {
        if (auto* windowed = dynamic_cast<TWinControl*>(component); windowed && windowed->HandleAllocated() && windowed->Parent()) {
            // Lowered so that the nested call passes the guard at its own top.
            bFlag = false;
            AddAllItems(windowed);
        }
    };
    // Owned components may sit on another parent, which the second loop would miss. A listed speed
    // button is passed over here and added by the second loop. The count is read again on each
    // pass because adapting may change the list.
    for (int i = 0; i < parent->ComponentCount(); ++i) {
        TComponent* component = parent->Components(i);
        if (IsControlSupported(component)) {
            if (auto* windowed = dynamic_cast<TWinControl*>(component)) {
                AddNewItem(windowed, String());
            } else if (auto* label = dynamic_cast<TCustomLabel*>(component);
                       label && !dynamic_cast<TvCustomLabel*>(label) && label->Tag() != 98) {
                recolourLabel(label);
            }
        }
        // Done whether or not the component was taken: a panel of the library's own is refused,
        // yet it may hold foreign controls.
        walk(component);
    }
    // Reaches the controls that sit on this parent but have another owner, such as those created
    // at run time. One already adapted by the first loop answers that it is skinned and is
    // refused.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        if (IsControlSupported(control)) {
            if (auto* windowed = dynamic_cast<TWinControl*>(control)) AddNewItem(windowed, String());
            else if (auto* label = dynamic_cast<TLabel*>(control)) recolourLabel(label);
            else if (auto* button = dynamic_cast<TSpeedButton*>(control)) AddNewItem(button);
        }
        walk(control);
    }
    bFlag = false;
}

void TvnCtrlAdapter::AddNewItem(TWinControl* control) { AddNewItem(control, String()); }

void TvnCtrlAdapter::AddNewItem(TWinControl* control, const String& skinSection) {
    if (!control || libraryOwn(control) || !control->Parent() || adapterAnswersSkinned(control)) return;
    String section = skinSection;
    // A veto here covers frames and forms as well as listed controls, and the event may replace
    // the section the caller passed.
    if (!askProvider(control, section)) return;
    if (auto* frame = dynamic_cast<TFrame*>(control)) {
        // A frame is always drawn as a group box, whatever the event chose.
        if (FrameAdapterFactory)
            if (TvCommonData* data = FrameAdapterFactory(frame)) data->SetSkinSection("GROUPBOX");
        return;
    }
    if (auto* form = dynamic_cast<TForm*>(control)) {
        // The child form owns its provider, which is why neither CleanItems nor RemoveAllItems
        // deals with it. The section is set before PrepareForm, so the form is prepared with its
        // final one.
        auto* provider = NewObject<TvSkinProvider>(form);
        provider->SkinData()->SetSkinSection(section.empty() ? String("FORM") : section);
        provider->PrepareForm();
        InitDwm(form->Handle(), true);
        return;
    }
    int index = IndexOf(control);
    const bool fresh = index < 0;
    if (fresh) {
        auto* item = new TvnAdapterItem;
        item->FOwnerAdapter = this;
        item->FControl = control;
        // Listed before hooking, so that a nested call for the same control finds this entry
        // through IndexOf and does not add a second one.
        FAdaptedItems.push_back(item);
        index = Count() - 1;
    }
    TvnAdapterItem* item = FAdaptedItems[static_cast<std::size_t>(index)];
    // Set for a known entry too, so a repeated call can change the section. An empty section is
    // what lets DoHook apply the kind's default.
    item->FSkinData->SetSkinSection(section);
    if (!fresh) {
        // A dead adapter (its window was destroyed or recreated) is replaced; a live one stays.
        if (item->FWndAdapter && !AdapterIsLive(item->FWndAdapter)) {
            // DoHook overwrites the field, so the dead adapter has to be freed before it.
            freeEntry(item->FWndAdapter);
            if (control->Parent()) item->DoHook(control);
        }
        return;
    }
    if (control->Parent()) item->DoHook(control);
    if (!item->FWndAdapter) {
        // The item may have moved while hooking (a nested walk cleaned the list).
        if (const int at = IndexOf(control); at >= 0 && FAdaptedItems[static_cast<std::size_t>(at)] == item)
            FAdaptedItems.erase(FAdaptedItems.begin() + at);
        delete item;
    }
}

void TvnCtrlAdapter::AddNewItem(TSpeedButton* button) {
    // A speed button has no window to send to, so the question goes straight to the control
    // through Perform.
    if (!button || libraryOwn(button) || !button->Parent() ||
        button->Perform(SM_SKINCMD, SkinCommand(SCMD_ISSKINNED), 0) == 1)
        return;
    String section = "SPEEDBUTTON";
    if (!askProvider(button, section)) return;
    TvnGraphItem* item = nullptr;
    for (TvnGraphItem* entry : FGraphicItems)
        if (entry && entry->FControl == button) {
            item = entry;
            break;
        }
    const bool fresh = !item;
    if (fresh) {
        item = new TvnGraphItem;
        item->FOwnerAdapter = this;
        item->FControl = button;
        FGraphicItems.push_back(item);
    }
    // The section follows the button's look; the event cannot change it.
    item->FSkinData->SetSkinSection(button->Flat() ? "SPEEDBUTTON_SMALL" : "SPEEDBUTTON");
    if (!fresh) {
        // A button met again with a live handler only has its section refreshed; a detached
        // handler is freed and a new one made on the same entry and skin data.
        if (item->FButtonHandler && !handlerIsLive(item->FButtonHandler)) {
            freeEntry(item->FButtonHandler);
            item->DoHook(button);
        }
        return;
    }
    if (button->Parent()) item->DoHook(button);
    // An entry without a handler would do nothing and the next CleanItems would count it as dead,
    // so it goes at once.
    if (!item->FButtonHandler) {
        std::erase(FGraphicItems, item);
        delete item;
    }
}

void TvnCtrlAdapter::RemoveItem(int index) {
    if (index < 0 || index >= Count()) return;
    // Order is not kept: removing index 1 from A, B, C, D leaves A, D, C. For the last index the
    // freed slot is already nil, is assigned to itself and then popped.
    freeEntry(FAdaptedItems[static_cast<std::size_t>(index)]);
    FAdaptedItems[static_cast<std::size_t>(index)] = FAdaptedItems.back();
    FAdaptedItems.pop_back();
}

void TvnCtrlAdapter::WndProc(TMessage& message) {
    // By index: a message may make an adapter change the list.
    for (std::size_t i = 0; i < FAdaptedItems.size(); ++i) {
        // Fetched afresh on each pass, since sending may reallocate the list. The parent is tested
        // before Handle is read because the VCL cannot create a window for a control that has no
        // parent.
        TvnAdapterItem* item = FAdaptedItems[i];
        if (item && AdapterIsLive(item->FWndAdapter) && item->FControl && item->FControl->Parent())
            SendMessage(item->FControl->Handle(), message.Msg, message.WParam, message.LParam);
    }
}

namespace {

// Frees and removes the entries that fail the test, keeping the order of the others; each entry
// is examined once.
template <class Entry, class LiveTest>
void dropDeadEntries(std::vector<Entry*>& entries, LiveTest live) {
    for (std::size_t i = 0; i < entries.size();) {
        if (entries[i] && live(*entries[i])) {
            ++i;
            continue;
        }
        // The index stays put after an erase: with live, dead, live, slot 1 is freed, the third
        // entry moves into it and is examined next.
        freeEntry(entries[i]);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace

void TvnCtrlAdapter::CleanItems() {
    dropDeadEntries(FAdaptedItems, [](const TvnAdapterItem& item) { return AdapterIsLive(item.FWndAdapter); });
    dropDeadEntries(FGraphicItems, [](const TvnGraphItem& item) { return handlerIsLive(item.FButtonHandler); });
}

void TvnCtrlAdapter::RemoveAllItems() {
    // Freeing an adapter can lead back here; the nested call must not free entries the outer loop
    // is working on.
    if (bRemoving) return;
    bRemoving = true;
    while (!FAdaptedItems.empty()) {
        freeEntry(FAdaptedItems.back());
        FAdaptedItems.pop_back();
    }
    const bool terminating = Application && Application->Terminated();
    while (!FGraphicItems.empty()) {
        TvnGraphItem*& item = FGraphicItems.back();
        // Both references to the button are cleared before the entry is freed, because the
        // handler's destructor runs inside freeEntry and would otherwise reach for the button.
        if (item && terminating) {
            // The button may be gone: its WindowProc is not put back.
            item->FControl = nullptr;
            if (item->FButtonHandler && SpeedButtonRow.ForgetControl) SpeedButtonRow.ForgetControl(item->FButtonHandler);
        }
        freeEntry(item);
        FGraphicItems.pop_back();
    }
    bRemoving = false;
}
