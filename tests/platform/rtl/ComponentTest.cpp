/*
 * Checks how components own, name, announce and free each other, then collections, lists and class
 * names. The component tests build small trees of a spy class whose instances write to one log per
 * test, and compare that log with an exact sequence, so the order of notices is part of what is
 * fixed here. Building a tree writes to the log as well, which is why it is cleared just before
 * the step under test. The spies hold the log by reference and write to it when destroyed, so it
 * must outlive them.
 */
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what it is told, and which of its instances were destroyed.
class Spy : public TComponent {
public:
    // The base constructor joins the owner before the name is set, so insertion notices go out
    // while the component is still unnamed.
    Spy(TComponent* owner, const String& name, std::vector<String>& log) : TComponent(owner), log_(log) {
        SetName(name);
    }
    // Runs before the base destructor, so the name can still be read.
    ~Spy() override { log_.push_back(Name() + " destroyed"); }
    void Loaded() override {
        TComponent::Loaded();
        log_.push_back(Name() + " loaded");
    }
    using TComponent::Notification;

protected:
    void Notification(TComponent* component, TOperation operation) override {
        // Notices about the component itself are kept out of the log but still passed on to the
        // base class.
        if (component != this)
            log_.push_back(Name() + (operation == opInsert ? " +" : " -") + component->Name());
        TComponent::Notification(component, operation);
    }

private:
    std::vector<String>& log_;
};

class Other : public TPersistent {};

} // namespace

TEST(TComponent, OwnerFreesItsComponentsLastInsertedFirst) {
    std::vector<String> log;
    auto* form = new Spy(nullptr, "Form", log);
    auto* a = new Spy(form, "A", log);
    new Spy(form, "B", log);
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->Components(0), a);
    EXPECT_EQ(a->Owner(), form);
    EXPECT_EQ(a->ComponentIndex(), 0);
    log.clear();
    form->Free();
    // B was inserted last and goes first; Form and the remaining sibling A both hear of it. When A
    // goes, only Form is left to be told. Form's own line comes last because its components are
    // freed before its destructor body runs.
    const std::vector<String> expected = {"Form -B", "A -B", "B destroyed", "Form -A", "A destroyed", "Form destroyed"};
    EXPECT_EQ(log, expected);
}

TEST(TComponent, FreedComponentLeavesItsOwnerAndNotifiesThoseWhoAsked) {
    std::vector<String> log;
    auto* form = new Spy(nullptr, "Form", log);
    auto* label = new Spy(form, "Label", log);
    auto* outsider = new Spy(nullptr, "Outsider", log);
    // The watcher is the object called and the watched one the argument: Outsider, which has no
    // owner, asks to hear when Label is freed.
    outsider->FreeNotification(label);
    EXPECT_TRUE(outsider->ComponentState().Contains(csFreeNotification));
    log.clear();
    // A plain delete enters the spy's destructor first, so "Label destroyed" comes before the
    // notices, which the base class sends afterwards. Free, used for Second below, sends them
    // first.
    delete label;
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->FindComponent("Label"), nullptr);
    const std::vector<String> expected = {"Label destroyed", "Outsider -Label", "Form -Label"};
    EXPECT_EQ(log, expected);

    // After RemoveFreeNotification nothing more is said.
    auto* second = new Spy(form, "Second", log);
    outsider->FreeNotification(second);
    outsider->RemoveFreeNotification(second);
    log.clear();
    second->Free();
    EXPECT_EQ(log, (std::vector<String>{"Form -Second", "Second destroyed"}));
    outsider->Free();
    form->Free();
}

TEST(TComponent, TheLinkGoesBothWaysSoAFreedWatcherIsForgotten) {
    std::vector<String> log;
    auto* subject = new Spy(nullptr, "Subject", log);
    auto* watcher = new Spy(nullptr, "Watcher", log);
    watcher->FreeNotification(subject);
    watcher->Free();
    // Subject never asked for anything, yet it is told that Watcher goes. That notice lets it drop
    // its side of the link.
    EXPECT_EQ(log, (std::vector<String>{"Subject -Watcher", "Watcher destroyed"}));
    log.clear();
    subject->Free();  // must not reach the freed watcher
    EXPECT_EQ(log, (std::vector<String>{"Subject destroyed"}));
}

TEST(TComponent, InsertionIsAnnouncedToTheOwnersComponents) {
    std::vector<String> log;
    auto* form = new Spy(nullptr, "Form", log);
    new Spy(form, "A", log);
    log.clear();
    new Spy(form, "B", log);  // named after insertion, so the notice carries no name
    EXPECT_EQ(log, (std::vector<String>{"Form +", "A +"}));
    form->Free();
}

TEST(TComponent, NamesAreIdentifiersUniqueWithinTheOwner) {
    std::vector<String> log;
    auto* form = new Spy(nullptr, "Form", log);
    auto* a = new Spy(form, "Button1", log);
    EXPECT_EQ(form->FindComponent("BUTTON1"), a);
    // Names are compared without regard to case, so this clashes with "Button1". The exception
    // leaves the constructor's body, so the base part is destroyed again but the spy's own
    // destructor does not run.
    EXPECT_THROW(new Spy(form, "button1", log), EComponentError);
    EXPECT_THROW(a->SetName("1abc"), EComponentError);
    try {
        a->SetName("has space");
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "'has space' is not a valid component name");
    }
    form->Free();
}

TEST(TComponent, ComponentsCreatedWhileLoadingAreLoadedBeforeTheirOwner) {
    std::vector<String> log;
    auto* form = new Spy(nullptr, "Form", log);
    form->BeginLoad();
    // Created between BeginLoad and EndLoad of its owner, so it takes on the loading state without
    // a call of its own.
    auto* a = new Spy(form, "A", log);
    EXPECT_TRUE(a->ComponentState().Contains(csLoading));
    EXPECT_TRUE(a->ComponentState().Contains(csReading));
    EXPECT_FALSE(a->ComponentState().Contains(csDesigning));
    new Spy(form, "B", log);
    log.clear();
    // Tells the components in the order they were created and the form last, so the form's Loaded
    // can count on its components being done.
    form->EndLoad();
    EXPECT_EQ(log, (std::vector<String>{"A loaded", "B loaded", "Form loaded"}));
    EXPECT_FALSE(a->ComponentState().Contains(csLoading));
    form->Free();
}

TEST(TComponent, DestroyingStateReachesOwnedComponents) {
    struct Watch : TComponent {
        using TComponent::TComponent;
        // Must be set before the owner is freed, since BeforeDestruction writes through it without
        // a check. It points to a local of the test because the child no longer exists when the
        // result is read.
        bool* ownerWasDestroying = nullptr;
        void BeforeDestruction() override {
            *ownerWasDestroying = Owner() == nullptr;  // the owner let go first
            TComponent::BeforeDestruction();
        }
    };
    bool released = false;
    auto* owner = new TComponent(nullptr);
    auto* child = new Watch(owner);
    child->ownerWasDestroying = &released;
    owner->Free();
    EXPECT_TRUE(released);
}

TEST(TPersistent, AssignWithoutSupportRaisesTheHostsText) {
    std::vector<String> log;
    Other other;
    TStringList list;
    try {
        list.Assign(&other);
        FAIL();
    } catch (const EConvertError& e) {
        // The source is named first and the target second, each by its class name without a
        // namespace.
        EXPECT_EQ(e.Message(), "Cannot assign a Other to a TStringList");
    }
}

TEST(TCollection, ItemsJoinLeaveAndKeepTheirIds) {
    struct Item : TCollectionItem {
        using TCollectionItem::TCollectionItem;
        int value = 0;
        void Assign(TPersistent* source) override {
            // Copies the value from another Item; any other source, null included, is left to the
            // base class.
            if (auto* item = dynamic_cast<Item*>(source)) value = item->value;
            else TCollectionItem::Assign(source);
        }
    };
    TCollection collection(TCollection::ItemClass<Item>());
    int updates = 0;
    collection.OnUpdate = [&](TCollectionItem*) { ++updates; };
    auto* first = static_cast<Item*>(collection.Add());
    auto* second = static_cast<Item*>(collection.Add());
    second->value = 2;
    EXPECT_EQ(collection.Count(), 2);
    EXPECT_EQ(second->Index(), 1);
    // Ids are given out from 0 in the order of Add. The second item keeps id 1 when it moves to
    // index 0 and when the first is deleted.
    EXPECT_EQ(second->ID(), 1);
    second->SetIndex(0);
    EXPECT_EQ(collection.Items(0), second);
    // Deleting an item takes it out of its collection; no separate removal is needed.
    delete first;
    EXPECT_EQ(collection.Count(), 1);
    // Found by id, not by place: the item with id 1 now sits at index 0.
    EXPECT_EQ(collection.FindItemID(1), second);
    EXPECT_GT(updates, 0);

    TCollection copy(TCollection::ItemClass<Item>());
    copy.Assign(&collection);
    ASSERT_EQ(copy.Count(), 1);
    // The copy makes an item of its own, and the value 2 reaches it through Item's Assign.
    EXPECT_EQ(static_cast<Item*>(copy.Items(0))->value, 2);
    EXPECT_THROW(collection.Items(5), EListError);
}

TEST(TList, IndexErrorsCarryTheIndex) {
    TList list;
    int a = 1, b = 2;
    list.Add(&a);
    list.Add(&b);
    list.Exchange(0, 1);
    EXPECT_EQ(list[0], &b);
    // Remove returns the index at which the pointer was found. After the exchange the order is b,
    // a, so that is 1, and one entry remains.
    EXPECT_EQ(list.Remove(&a), 1);
    try {
        list.Delete(3);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
}

TEST(TThreadList, IgnoresDuplicatesByDefaultAndLocksForTheCaller) {
    TThreadList shared;
    int a = 1;
    shared.Add(&a);
    shared.Add(&a);
    // The list comes back with the lock held, so each LockList needs its UnlockList before other
    // threads can use it.
    TList* list = shared.LockList();
    EXPECT_EQ(list->Count(), 1);
    shared.UnlockList();
    shared.Duplicates = dupError;
    // With dupError the same pointer raises, where it was silently ignored above.
    EXPECT_THROW(shared.Add(&a), EListError);
    shared.Remove(&a);
    EXPECT_EQ(shared.LockList()->Count(), 0);
    shared.UnlockList();
}

TEST(TObject, ClassNameIsTheUnqualifiedName) {
    TStringList list;
    EXPECT_EQ(list.ClassName(), "TStringList");
    EXPECT_TRUE(list.InheritsFrom<TStrings>());
}
