#pragma once
// Menu components: menu items in a tree and the popup menu that shows them. How a popup is
// tracked on screen is the platform's menu loop; until it is there, Popup asks the tracker
// installed with SetPopupMenuTracker (tests choose an item with it) and runs the chosen item's
// OnClick.
//
// Threads: the user-interface thread.

#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"

QUAYMOR_EXCEPTION(EMenuError, Exception);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    void BeforeDestruction() override;

    String Caption() const { return caption_; }
    void SetCaption(const String& value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool value) { radioItem_ = value; }
    bool Default() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value) { groupIndex_ = value; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value) { imageIndex_ = value; }
    // A caption of "-" makes a separator line.
    bool IsLine() const { return caption_ == "-"; }

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    TMenuItem* Parent() const { return parent_; }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Find(const String& caption) const;

    virtual void Click();
    TNotifyEvent OnClick;
    // Called after any change to the item or the items below it.
    std::function<void(TMenuItem* item)> OnMenuChanged;

protected:
    void MenuChanged();

private:
    String caption_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool radioItem_ = false;
    bool default_ = false;
    int groupIndex_ = 0;
    int imageIndex_ = -1;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    void BeforeDestruction() override;
    TMenuItem* Items() const { return items_; }
    TPopupAlignment Alignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment value) { alignment_ = value; }
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool value) { autoPopup_ = value; }
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* component) { popupComponent_ = component; }
    // Shows the menu at a screen point; the chosen item's Click runs before it returns.
    virtual void Popup(int x, int y);
    TNotifyEvent OnPopup;

private:
    TMenuItem* items_;
    TPopupAlignment alignment_ = paLeft;
    bool autoPopup_ = true;
    TComponent* popupComponent_ = nullptr;
};

// Chooses the item a popup menu returns (null: the menu was dismissed).
using TPopupMenuTracker = std::function<TMenuItem*(TPopupMenu* menu, int x, int y)>;
TPopupMenuTracker SetPopupMenuTracker(TPopupMenuTracker tracker);
