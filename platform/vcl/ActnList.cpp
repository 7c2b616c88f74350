/*
 * Runs commands and spreads their state to the controls linked to them. A click enters through a
 * link, which calls the action's Execute; a contained action offers the call to its list first and
 * runs its own handler only when the list did not handle it. Property changes go the other way,
 * from a setter through Change to each registered link and on to its control. Actions, links and
 * lists hold plain pointers to each other, so each of them unhooks itself from the others when it
 * is destroyed.
 */
#include "platform/vcl/ActnList.h"

#include <algorithm>

#include "platform/vcl/ImgList.h"

// ---- Basic actions and links ------------------------------------------------------------------

void TBasicAction::BeforeDestruction() {
    // Clients forget the action before it goes.
    const std::vector<TBasicActionLink*> clients = clients_;
    // The walk uses a copy because each SetAction(nullptr) comes back through UnRegisterChanges
    // and erases from clients_.
    for (TBasicActionLink* link : clients) link->SetAction(nullptr);
    TComponent::BeforeDestruction();
}

bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
    if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), link), clients_.end());
}

void TBasicAction::Change() {
    if (OnChange) OnChange(this);
    // A copy again, so that a link may register or unregister while it is being told.
    const std::vector<TBasicActionLink*> clients = clients_;
    for (TBasicActionLink* link : clients) link->Change();
}

TBasicActionLink::~TBasicActionLink() {
    // Without this the action would keep a pointer to a dead link and call it on its next change.
    if (action_) action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* action) {
    if (action == action_) return;
    // Leaves the old action before joining the new one, so that only the current action reports
    // its changes to this link.
    if (action_) action_->UnRegisterChanges(this);
    action_ = action;
    if (action_) action_->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* component) {
    if (!action_) return false;
    // The component is known to the action only while it runs, and it is cleared on the exception
    // path too. action_ is tested again afterwards because a handler may destroy the action, whose
    // BeforeDestruction sets this link's action to null.
    action_->SetActionComponent(component);
    bool handled = false;
    try {
        handled = action_->Execute();
    } catch (...) {
        if (action_) action_->SetActionComponent(nullptr);
        throw;
    }
    if (action_) action_->SetActionComponent(nullptr);
    return handled;
}

bool TBasicActionLink::Update() { return action_ && action_->Update(); }

// ---- Contained actions ------------------------------------------------------------------------

void TContainedAction::BeforeDestruction() {
    // Leaves the list first, then the base class cuts the links.
    SetActionList(nullptr);
    TBasicAction::BeforeDestruction();
}

void TContainedAction::SetActionList(TCustomActionList* list) {
    if (list == actionList_) return;
    // actionList_ is not written here: RemoveAction clears it and AddAction sets it, and each
    // fires the list's OnChange. A move between two lists therefore notifies both.
    if (actionList_) actionList_->RemoveAction(this);
    if (list) list->AddAction(this);
}

void TContainedAction::SetCategory(const String& value) {
    if (value == category_) return;
    category_ = value;
    Change();
}

int TContainedAction::Index() const {
    if (!actionList_) return -1;
    for (int i = 0; i < actionList_->ActionCount(); ++i)
        if (actionList_->Actions(i) == this) return i;
    return -1;
}

bool TContainedAction::Execute() {
    // True from the list ends the matter and the action's own OnExecute stays silent. A suspended
    // list also answers true, which is how suspension stops its actions.
    if (actionList_ && actionList_->ExecuteAction(this)) return true;
    return TBasicAction::Execute();
}

bool TContainedAction::Update() {
    if (actionList_ && actionList_->UpdateAction(this)) return true;
    return TBasicAction::Update();
}

// ---- Custom actions ---------------------------------------------------------------------------

#define QUAYMOR_ACTION_SETTER(Name, field, Type) \
    void TCustomAction::Set##Name(Type value) {   \
        if (value == field) return;               \
        field = value;                            \
        Change();                                 \
    }

// Each of these setters returns early on an equal value, so the links are told only of real
// changes.
QUAYMOR_ACTION_SETTER(Caption, caption_, const String&)
QUAYMOR_ACTION_SETTER(Enabled, enabled_, bool)
QUAYMOR_ACTION_SETTER(Visible, visible_, bool)
QUAYMOR_ACTION_SETTER(Hint, hint_, const String&)
QUAYMOR_ACTION_SETTER(ImageIndex, imageIndex_, int)
QUAYMOR_ACTION_SETTER(ShortCut, shortCut_, TShortCut)
QUAYMOR_ACTION_SETTER(HelpContext, helpContext_, int)

#undef QUAYMOR_ACTION_SETTER

// Checking one action of a group clears the others of the same list.
void TCustomAction::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    // Group 0 means no group. checked_ is already set here, and the nested SetChecked(false) calls
    // skip this block, so the recursion is one level deep. If A is checked and B of the same group
    // gets checked, A is cleared and tells its links before B tells its own.
    if (value && groupIndex_ > 0 && ActionList()) {
        for (int i = 0; i < ActionList()->ActionCount(); ++i) {
            auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
            if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
        }
    }
    Change();
}

void TCustomAction::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    Change();
}

TCustomImageList* TCustomAction::Images() const { return ActionList() ? ActionList()->Images() : nullptr; }

bool TCustomAction::Execute() {
    // Update comes first so that an OnUpdate handler can still enable or disable the action before
    // enabled_ is tested. An action found disabled neither toggles nor runs.
    Update();
    if (!enabled_) return false;
    if (autoCheck_) SetChecked(!checked_);
    return TContainedAction::Execute();
}

bool TCustomAction::Update() { return TContainedAction::Update(); }

// ---- Action lists -----------------------------------------------------------------------------

void TCustomActionList::BeforeDestruction() {
    // A copy, since SetActionList(nullptr) leads back to RemoveAction and shrinks actions_. The
    // actions are only detached here, not destroyed.
    const std::vector<TContainedAction*> actions = actions_;
    for (TContainedAction* action : actions) action->SetActionList(nullptr);
    TComponent::BeforeDestruction();
}

void TCustomActionList::AddAction(TContainedAction* action) {
    if (std::find(actions_.begin(), actions_.end(), action) != actions_.end()) return;
    actions_.push_back(action);
    action->actionList_ = this;
    // Asks to be told when the action is destroyed; Notification then drops it from the list.
    action->FreeNotification(this);
    if (OnChange) OnChange(this);
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
    actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
    if (action->actionList_ == this) action->actionList_ = nullptr;
    if (OnChange) OnChange(this);
}

void TCustomActionList::SetImages(TCustomImageList* images) {
    if (images == images_) return;
    if (images_) RemoveFreeNotification(images_);
    images_ = images;
    if (images_) FreeNotification(images_);
}

void TCustomActionList::SetState(TActionListState value) {
    if (value == state_) return;
    // Stored before the refresh below, because UpdateAction reads state_ and would answer for
    // every action without asking a handler if it were still suspended.
    state_ = value;
    // Back to normal, the actions refresh themselves.
    if (value == asNormal)
        for (TContainedAction* action : std::vector<TContainedAction*>(actions_)) action->Update();
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
    // Outside asNormal this returns true, so the request counts as handled though nothing ran. In
    // asNormal without a list handler it returns false, and the action falls back to its own.
    if (state_ != asNormal || !OnExecute) return state_ != asNormal;
    bool handled = false;
    OnExecute(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
    if (state_ != asNormal || !OnUpdate) return state_ != asNormal;
    bool handled = false;
    OnUpdate(action, handled);
    return handled;
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == images_) images_ = nullptr;
    auto* action = dynamic_cast<TContainedAction*>(component);
    // An action that has already left the list through its own BeforeDestruction is not found
    // here, so OnChange does not fire twice for it.
    if (action && std::find(actions_.begin(), actions_.end(), action) != actions_.end()) RemoveAction(action);
}

// ---- Control links ----------------------------------------------------------------------------

void TControlActionLink::Change() {
    if (control_ && Action()) control_->ActionChange(Action(), false);
}

bool TControlActionLink::Execute(TComponent* component) { return TBasicActionLink::Execute(component); }
