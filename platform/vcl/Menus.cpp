#include "platform/vcl/Menus.h"

#include <algorithm>

namespace {

TPopupMenuTracker& tracker() {
    static TPopupMenuTracker current;
    return current;
}

} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

void TMenuItem::BeforeDestruction() {
    if (parent_) parent_->Remove(this);
    while (!items_.empty()) {
        TMenuItem* item = items_.back();
        items_.pop_back();
        item->parent_ = nullptr;
        item->Free();
    }
    TComponent::BeforeDestruction();
}

void TMenuItem::SetCaption(const String& value) {
    if (value == caption_) return;
    caption_ = value;
    MenuChanged();
}

void TMenuItem::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    MenuChanged();
}

void TMenuItem::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    MenuChanged();
}

// A radio item that is checked unchecks the other radio items of its group.
void TMenuItem::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    if (value && radioItem_ && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) sibling->checked_ = false;
    MenuChanged();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (item->parent_) throw EMenuError("Menu inserted twice");
    items_.insert(items_.begin() + std::clamp(index, 0, Count()), item);
    item->parent_ = this;
    MenuChanged();
}

void TMenuItem::Remove(TMenuItem* item) {
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end()) return;
    items_.erase(found);
    item->parent_ = nullptr;
    MenuChanged();
}

void TMenuItem::Delete(int index) {
    if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
    Remove(items_[static_cast<std::size_t>(index)]);
}

void TMenuItem::Clear() {
    while (!items_.empty()) items_.back()->Free();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

TMenuItem* TMenuItem::Find(const String& caption) const {
    for (TMenuItem* item : items_)
        if (SameText(item->caption_, caption)) return item;
    return nullptr;
}

void TMenuItem::Click() {
    if (enabled_ && OnClick) OnClick(this);
}

void TMenuItem::MenuChanged() {
    for (TMenuItem* item = this; item; item = item->parent_)
        if (item->OnMenuChanged) item->OnMenuChanged(this);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) {}

void TPopupMenu::BeforeDestruction() {
    FreeAndNil(items_);
    TComponent::BeforeDestruction();
}

void TPopupMenu::Popup(int x, int y) {
    if (OnPopup) OnPopup(this);
    TMenuItem* chosen = tracker() ? tracker()(this, x, y) : nullptr;
    if (chosen && chosen->Enabled() && chosen->Visible()) chosen->Click();
}

TPopupMenuTracker SetPopupMenuTracker(TPopupMenuTracker newTracker) {
    TPopupMenuTracker old = std::move(tracker());
    tracker() = std::move(newTracker);
    return old;
}
