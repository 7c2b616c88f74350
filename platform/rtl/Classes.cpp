// Persistent objects, components, lists and collections.

#include "platform/rtl/Classes.h"

#include <algorithm>

// ---- TPersistent

void TPersistent::Assign(TPersistent* source) {
    // A double dispatch: a descendant that doesn't recognise the source calls this base version,
    // which gives the source a chance to write itself into the target through AssignTo.
    if (source) source->AssignTo(this);
    else AssignError(nullptr);
}

// The error is raised on the target, so AssignError's own ClassName is the destination and the
// argument is the source.
void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
    const String sourceName = source ? source->ClassName() : String("nil");
    throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

String TPersistent::GetNamePath() { return ClassName(); }

// ---- TComponent

bool IsValidIdent(const String& ident) {
    if (ident.empty()) return false;
    // Tests ASCII ranges directly, so the result doesn't depend on the locale. "Edit_1" passes;
    // "1Edit" fails on its first character.
    const auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(ident[0])) return false;
    return std::all_of(ident.begin(), ident.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

TComponent::TComponent(TComponent* owner) {
    if (owner) {
        // The flags are copied before InsertComponent, so the owner's opInsert handlers already
        // see the new component as loading.
        if (owner->state_.Contains(csLoading)) {
            state_.Include(csLoading);
            state_.Include(csReading);
        }
        owner->InsertComponent(this);
    }
}

// After Free this call returns at once, because BeforeDestruction has already set released_. It
// does the work only for a plain delete.
TComponent::~TComponent() { releaseEverything(); }

void TComponent::BeforeDestruction() { releaseEverything(); }

void TComponent::releaseEverything() {
    if (released_) return;
    // Set before the work starts, so that a handler leading back here cannot run the release
    // twice.
    released_ = true;
    // The order matters: the whole tree is marked first, so handlers run by the later steps can
    // see csDestroying. Leaving the owner comes last.
    Destroying();
    removeFreeNotifications();
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
    if (state_.Contains(csDestroying)) return;
    state_.Include(csDestroying);
    for (TComponent* component : components_) component->Destroying();
}

void TComponent::removeFreeNotifications() {
    // Takes links off the end until none remain instead of iterating, since a handler may change
    // the list. Both sides of the link are cut before the other component is told.
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        std::erase(other->freeNotifies_, this);
        other->Notification(this, opRemove);
    }
}

void TComponent::DestroyComponents() {
    // Reads the list afresh each round, because freeing one component may remove others.
    // Components inserted as A, B, C are freed as C, B, A.
    while (!components_.empty()) {
        TComponent* component = components_.back();
        // Leave first so that the component does not come back to remove itself.
        RemoveComponent(component);
        component->Free();
    }
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    const auto& siblings = owner_->components_;
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

TComponent* TComponent::FindComponent(const String& name) const {
    // Unnamed components store an empty name, so without this test an empty search would return
    // the first of them.
    if (name.empty()) return nullptr;
    for (TComponent* component : components_)
        if (SameText(component->name_, name)) return component;
    return nullptr;
}

void TComponent::SetName(const String& name) {
    if (name == name_) return;
    // An empty name skips both checks, so several components of one owner may be unnamed.
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    if (owner_ && !name.empty()) {
        TComponent* other = owner_->FindComponent(name);
        // The search ignores case, so changing "edit1" to "Edit1" finds the component itself;
        // comparing with this lets that rename through.
        if (other && other != this) throw EComponentError("A component named " + name + " already exists");
    }
    name_ = name;
}

void TComponent::InsertComponent(TComponent* component) {
    // Leaving the former owner first keeps the component in one owner's list at a time, and that
    // owner's components hear opRemove.
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    // Sent while the component is still in the list with its owner set, so it receives the message
    // too and handlers can still look at its place.
    Notification(component, opRemove);
    std::erase(components_, component);
    // The test keeps the owner of a component that belongs elsewhere from being cleared.
    if (component->owner_ == this) component->owner_ = nullptr;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component) RemoveFreeNotification(component);
    // Pass on to the owned components; iterate over a copy as a handler may free a component.
    const std::vector<TComponent*> owned = components_;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        // A pointer in the copy may already be freed, so it is only compared with the current list
        // and is called only when still there.
        if (std::find(components_.begin(), components_.end(), *it) != components_.end())
            (*it)->Notification(component, operation);
    }
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // Components of the same owner hear of each other through the owner already.
    if (owner_ == nullptr || component->owner_ != owner_) {
        // Each side is searched before adding, so repeated requests leave one entry and one
        // message.
        if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
            freeNotifies_.push_back(component);
        if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
            component->freeNotifies_.end())
            component->freeNotifies_.push_back(this);
    }
    state_.Include(csFreeNotification);
}

// Cuts the link on both sides without telling either component. The argument is dereferenced, so
// it must not be null.
void TComponent::RemoveFreeNotification(TComponent* component) {
    std::erase(freeNotifies_, component);
    std::erase(component->freeNotifies_, this);
}

void TComponent::SetComponentStateItem(TComponentStateItem item, bool on) {
    if (on) state_.Include(item);
    else state_.Exclude(item);
}

void TComponent::BeginLoad() {
    state_.Include(csLoading);
    state_.Include(csReading);
}

void TComponent::EndLoad() {
    const std::vector<TComponent*> owned = components_;
    for (TComponent* component : owned) {
        if (component->state_.Contains(csLoading)) {
            // csReading goes before Loaded is called, so an override sees csLoading alone until it
            // reaches the base version.
            component->state_.Exclude(csReading);
            component->Loaded();
        }
    }
    state_.Exclude(csReading);
    // Comes after the owned components, so this component's Loaded can rely on theirs having run.
    Loaded();
}

// EndLoad doesn't clear csLoading itself, so an override must call this version or the component
// stays marked as loading.
void TComponent::Loaded() { state_.Exclude(csLoading); }

// ---- TList

void TList::check(int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

int TList::Add(void* item) {
    items_.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, void* item) {
    // Unlike check, this allows index == Count(), which appends.
    if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    items_.insert(items_.begin() + index, item);
}

void TList::Delete(int index) {
    check(index);
    items_.erase(items_.begin() + index);
}

int TList::Remove(void* item) {
    // Finds the first match only; later duplicates stay in the list.
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void* TList::Extract(void* item) {
    const int index = IndexOf(item);
    if (index < 0) return nullptr;
    Delete(index);
    return item;
}

int TList::IndexOf(void* item) const {
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Exchange(int index1, int index2) {
    check(index1);
    check(index2);
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    check(curIndex);
    check(newIndex);
    void* item = items_[static_cast<std::size_t>(curIndex)];
    items_.erase(items_.begin() + curIndex);
    // newIndex is the final position, counted after the removal. Moving 0 to 2 in A B C D gives B
    // C D, then B C A D.
    items_.insert(items_.begin() + newIndex, item);
}

void TList::Pack() { std::erase(items_, nullptr); }

void TList::Sort(const std::function<int(void*, void*)>& compare) {
    // The stable sort keeps items that compare as equal in their earlier order.
    std::stable_sort(items_.begin(), items_.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::SetCount(int count) {
    if (count < 0) throw EListError("List count out of bounds (" + IntToStr(count) + ")");
    // Growing adds null entries; shrinking drops entries from the end.
    items_.resize(static_cast<std::size_t>(count), nullptr);
}

void* TList::Get(int index) const {
    check(index);
    return items_[static_cast<std::size_t>(index)];
}

void TList::Put(int index, void* item) {
    check(index);
    items_[static_cast<std::size_t>(index)] = item;
}

// ---- TThreadList

void TThreadList::Add(void* item) {
    // The lock covers both the search and the insertion, so two threads cannot both add the same
    // item as new.
    std::lock_guard guard(lock_);
    if (Duplicates != dupAccept && list_.IndexOf(item) >= 0) {
        if (Duplicates == dupError) throw EListError("Duplicates not allowed");
        return;
    }
    list_.Add(item);
}

void TThreadList::Remove(void* item) {
    std::lock_guard guard(lock_);
    list_.Remove(item);
}

void TThreadList::Clear() {
    std::lock_guard guard(lock_);
    list_.Clear();
}

TList* TThreadList::LockList() {
    // The mutex is recursive, so the holder may still call Add, Remove or Clear. The same thread
    // must call UnlockList once for each LockList.
    lock_.lock();
    return &list_;
}

void TThreadList::UnlockList() { lock_.unlock(); }

// ---- TObjectList

TObjectList::~TObjectList() { Clear(); }

int TObjectList::Add(TObject* item) { return list_.Add(item); }
void TObjectList::Insert(int index, TObject* item) { list_.Insert(index, item); }

void TObjectList::Delete(int index) {
    TObject* item = Get(index);
    // The item leaves the list before it is freed, so code run by its destruction no longer finds
    // it there.
    list_.Delete(index);
    if (ownsObjects_ && item) item->Free();
}

int TObjectList::Remove(TObject* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

// Never frees the object, whatever ownsObjects_ says; the caller takes it over.
TObject* TObjectList::Extract(TObject* item) { return static_cast<TObject*>(list_.Extract(item)); }
int TObjectList::IndexOf(TObject* item) const { return list_.IndexOf(item); }

void TObjectList::Clear() {
    while (Count() > 0) Delete(Count() - 1);
}

// ---- Collections

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() {
    // The loops that delete items_.back() depend on this removal: it is what shortens the list.
    if (collection_) collection_->removeItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == collection_) return;
    if (collection_) collection_->removeItem(this);
    if (collection) collection->insertItem(this);
}

int TCollectionItem::Index() const {
    if (!collection_) return -1;
    const auto& items = collection_->items_;
    const auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    const int current = Index();
    if (current < 0 || index == current) return;
    auto& items = collection_->items_;
    // An index out of range is moved to the nearest end: with three items, 10 becomes 2 and -5
    // becomes 0.
    index = std::clamp(index, 0, static_cast<int>(items.size()) - 1);
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    Changed(true);
}

String TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::Changed(bool allItems) {
    if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() { return collection_; }

TCollection::TCollection(TItemFactory makeItem) : makeItem_(std::move(makeItem)) {}

TCollection::~TCollection() {
    updateCount_ = 1;  // no updates while dismantling
    while (!items_.empty()) delete items_.back();
}

// Sends no update itself. Add does so after the factory returns, so OnUpdate sees a fully
// constructed item.
void TCollection::insertItem(TCollectionItem* item) {
    items_.push_back(item);
    item->collection_ = this;
    // IDs are not reused within a collection, even after Clear: after 0, 1, 2, deleting 1 makes
    // the next ID 3. An item that changes collection gets a new one.
    item->id_ = nextId_++;
}

void TCollection::removeItem(TCollectionItem* item) {
    std::erase(items_, item);
    item->collection_ = nullptr;
    Changed();
}

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = makeItem_(this);
    // Covers a factory that doesn't attach the item to the collection it was given.
    if (item->collection_ != this) item->SetCollection(this);
    Changed();
    return item;
}

TCollectionItem* TCollection::Insert(int index) {
    // Add and SetIndex would each send an update; the scope merges them into one, sent by
    // EndUpdate.
    BeginUpdate();
    TCollectionItem* item;
    try {
        item = Add();
        item->SetIndex(index);
    } catch (...) {
        EndUpdate();
        throw;
    }
    // Outside the try block, so an exception from OnUpdate cannot lower the counter a second time.
    EndUpdate();
    return item;
}

void TCollection::Delete(int index) { delete Items(index); }

void TCollection::Clear() {
    if (items_.empty()) return;
    BeginUpdate();
    while (!items_.empty()) delete items_.back();
    EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : items_)
        if (item->id_ == id) return item;
    return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
    // Only the outermost call sends the update: 2 to 1 is silent, 1 to 0 calls Changed. An extra
    // EndUpdate at zero does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem* item) {
    if (OnUpdate) OnUpdate(item);
}

void TCollection::Assign(TPersistent* source) {
    // The cast gives null for a null source as well as for another type, so both go to the base
    // version.
    auto* other = dynamic_cast<TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    try {
        Clear();
        // Copies are made by this collection's own factory and get new IDs; the contents come from
        // each item's Assign.
        for (TCollectionItem* item : other->items_) Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
