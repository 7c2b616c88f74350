// The form skinner's control adapter: made when the form becomes skinned, told of new controls,
// and passed the removal of the skin before it is freed.
#include "platform/vcl/Forms.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "skin/forms/vnTitleBar.h"

void TvSkinProvider::AdapterCreate() {
    // An adapter that exists already keeps its entries.
    if (InState(this, csDesigning) || !skinData_->Skinned() || FCtrlAdapter) return;
    FCtrlAdapter = new TvnCtrlAdapter(this);
    FCtrlAdapter->AddAllItems(nullptr);
}

void TvSkinProvider::AdapterRemove() {
    if (InState(this, csDesigning)) return;
    TMessage removal = MakeMessage(SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(manager()), 0);
    SendToAdapter(removal);
    FreeAndNil(FCtrlAdapter);
}

void TvSkinProvider::SendToAdapter(const TMessage& message) {
    if (InState(this, csDesigning) || !FCtrlAdapter) return;
    TMessage copy = message;
    FCtrlAdapter->WndProc(copy);
}

void TvSkinProvider::refreshAdapter() {
    if (FCtrlAdapter) FCtrlAdapter->AddAllItems(nullptr);
    else AdapterCreate();
}

void TvSkinProvider::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (auto* m = dynamic_cast<TvSkinManager*>(component); m && skinData_) {
        // A manager put on the form serves a form without one of its own; the form's own manager
        // going away leaves it to the default one (no own manager).
        if (operation == opInsert && !skinData_->OwnManager) skinData_->SetSkinManager(m);
        else if (operation == opRemove && skinData_->OwnManager == m) skinData_->SetSkinManager(DefaultManager);
    }
    if (auto* bar = dynamic_cast<TvTitleBar*>(component)) {
        // Removing any title bar drops the link; a new one is taken when none is set.
        if (operation == opRemove) titleBar_ = nullptr;
        else if (!titleBar_) SetTitleBar(bar);
    }
    if (operation != opInsert || !FCtrlAdapter) return;
    if (auto* control = dynamic_cast<TWinControl*>(component); control && FCtrlAdapter->IsControlSupported(control))
        FCtrlAdapter->AddNewItem(control);
}
