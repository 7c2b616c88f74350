#pragma once
// Menu components: menu items in a tree (TMenuItem), the main menu a form shows in its menu bar
// (TMainMenu) and the popup menu shown at a point (TPopupMenu).
//
// Each item with sub-items owns a menu handle of the window system that holds its sub-items; the
// tree's root belongs to the menu component. A change of an item rebuilds its parent's handle,
// and a main menu's form redraws its menu bar. Items carry a command number, unique in the
// program, that WM_COMMAND names; a menu finds the item of a command, of a submenu handle or of
// a shortcut.
//
// Owner drawing: a menu whose OwnerDraw is set or that has Images, and an item with a Bitmap,
// make owner-drawn items. Their window (the form for a main menu, the popup list's window for a
// popup menu) is asked WM_MEASUREITEM and WM_DRAWITEM; the item then measures itself
// (OnMeasureItem may change the size) and draws itself: OnAdvancedDrawItem, else OnDrawItem,
// else its own classic drawing.
//
// Threads: the user-interface thread.

#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Menu.h"

QUAYMOR_EXCEPTION(EMenuError, Exception);

class TMenu;

// A key with its Shift, Ctrl and Alt state: the virtual key in the low byte.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCutOf(WORD key, bool shift, bool ctrl, bool alt);
// "Ctrl+O", "Alt+F4", "Shift+Del"...; empty for no shortcut.
String ShortCutToText(TShortCut shortCut);
// The shortcut a text names, scNone when it names none.
TShortCut TextToShortCut(const String& text);

// TOwnerDrawState (the ODS_ flags as a set): Graphics.h.

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };

using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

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
    void SetRadioItem(bool value);
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool value) { autoCheck_ = value; }
    bool Default() const { return default_; }
    void SetDefault(bool value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value) { groupIndex_ = value; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    TMenuBreak Break() const { return break_; }
    void SetBreak(TMenuBreak value);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut value);
    String Hint() const { return hint_; }
    void SetHint(const String& value) { hint_ = value; }
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    // The item's own picture, made on first use; an item with a picture is owner-drawn.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* value);
    bool HasBitmap() const { return bitmap_ && !bitmap_->Empty(); }
    // Images for the sub-items instead of the menu's.
    TCustomImageList* SubMenuImages() const { return subMenuImages_; }
    void SetSubMenuImages(TCustomImageList* value);
    // A caption of "-" makes a separator line.
    bool IsLine() const { return caption_ == "-"; }

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    TMenuItem* Parent() const { return parent_; }
    int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }
    void SetMenuIndex(int value);
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Find(const String& caption) const;
    // The menu this item's tree belongs to, or null.
    TMenu* GetParentMenu() const;

    // The command WM_COMMAND names this item by.
    WORD Command() const { return command_; }
    // The submenu handle that holds the sub-items (made on first use).
    HMENU Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }

    virtual void Click();
    virtual void InitiateAction() {}
    // The item changed: its parent's menu handle is made again when `rebuild` is set, and the
    // menu is told.
    virtual void MenuChanged(bool rebuild);

    TNotifyEvent OnClick;
    TMenuDrawItemEvent OnDrawItem;
    TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
    TMenuMeasureItemEvent OnMeasureItem;

    // Inside the class library: owner drawing on a canvas attached to the menu's DC.
    void MeasureItem(TCanvas* canvas, int& width, int& height);
    void AdvancedDrawItem(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel);
    // True when the item is drawn by its owner in the menu it shows in.
    bool IsOwnerDraw() const;
    // The image list this item's picture comes from (its parent's SubMenuImages, else the
    // menu's Images), or null.
    TCustomImageList* GetImageList() const;
    // Rebuilds the sub-items of the submenu handle when it exists.
    void RebuildHandle();
    void setRootMenu(TMenu* menu) { rootMenu_ = menu; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void appendTo(HMENU menu);
    void releaseHandle();
    void drawDefault(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel);
    void turnSiblingsOff();

    String caption_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool radioItem_ = false;
    bool autoCheck_ = false;
    bool default_ = false;
    int groupIndex_ = 0;
    int imageIndex_ = -1;
    TMenuBreak break_ = mbNone;
    TShortCut shortCut_ = scNone;
    String hint_;
    int helpContext_ = 0;
    TBitmap* bitmap_ = nullptr;
    TCustomImageList* subMenuImages_ = nullptr;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    WORD command_ = 0;
    HMENU handle_ = nullptr;
    TMenu* rootMenu_ = nullptr;  // set on a menu's root item
    bool rebuilding_ = false;
};

enum class TMenuAnimations { maLeftToRight, maRightToLeft, maTopToBottom, maBottomToTop, maNone };
using TMenuAnimation = TSet<TMenuAnimations>;
inline constexpr auto maLeftToRight = TMenuAnimations::maLeftToRight;
inline constexpr auto maRightToLeft = TMenuAnimations::maRightToLeft;
inline constexpr auto maTopToBottom = TMenuAnimations::maTopToBottom;
inline constexpr auto maBottomToTop = TMenuAnimations::maBottomToTop;
inline constexpr auto maNone = TMenuAnimations::maNone;

enum TFindItemKind { fkCommand, fkHandle, fkShortCut };

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    void BeforeDestruction() override;

    TMenuItem* Items() const { return items_; }
    HMENU Handle() { return items_->Handle(); }
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool value);
    // Items are owner-drawn: OwnerDraw, or an image list.
    bool IsOwnerDraw() const { return ownerDraw_ || images_ != nullptr; }
    TBiDiMode BiDiMode() const { return biDiMode_; }
    void SetBiDiMode(TBiDiMode value) { biDiMode_ = value; }
    // The window the menu belongs to (the form of a main menu), or null.
    HWND WindowHandle() const { return windowHandle_; }
    virtual void SetWindowHandle(HWND value) { windowHandle_ = value; }

    TMenuItem* FindItem(std::uintptr_t value, TFindItemKind kind);
    // Runs the Click of the item with the command; false when no item has it.
    bool DispatchCommand(WORD command);
    // A submenu is about to open: the item that owns it runs its Click; false when none does.
    bool DispatchPopup(HMENU submenu);
    // Runs the Click of the item whose shortcut the key message (WM_KEYDOWN, WM_SYSKEYDOWN) makes.
    bool IsShortCut(const TMessage& message);
    // The answer to WM_MENUCHAR: the item of `submenu` whose caption has the mnemonic.
    LRESULT ProcessMenuChar(char character, HMENU submenu);
    // True when the item belongs to this menu's tree (or to a menu merged into its bar).
    bool Contains(const TMenuItem* item) const;
    void AdjustBiDiBehavior() {}

    // The tree changed (an item with `source` changed; `rebuild` when handles were made again).
    virtual void MenuChanged(TMenuItem* source, bool rebuild);
    TNotifyEvent OnChange;
    // A main menu's root holds menu-bar items.
    virtual bool isMainMenu() const { return false; }
    // The items the root's menu handle shows: its own, or those of a merge.
    virtual std::vector<TMenuItem*> rootItems() const;
    // The root's menu handle was filled again.
    virtual void rootRebuilt() {}

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // A menu whose items show in this menu's bar too (and are found through it).
    virtual TMenu* mergedMenu() const { return nullptr; }

private:
    friend class TMenuItem;
    TMenuItem* items_;
    TCustomImageList* images_ = nullptr;
    bool ownerDraw_ = false;
    TBiDiMode biDiMode_ = bdLeftToRight;
    HWND windowHandle_ = nullptr;
    TChangeLink imageLink_;
};

// The menu of a form's menu bar (TForm.Menu).
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* owner);
    bool AutoMerge() const { return autoMerge_; }
    void SetAutoMerge(bool value) { autoMerge_ = value; }
    void MenuChanged(TMenuItem* source, bool rebuild) override;
    bool isMainMenu() const override { return true; }
    // Multiple documents: the active child form's main menu shows in this menu's bar. Its
    // top-level items take the place of this menu's items of the same GroupIndex; the others fall
    // in between by GroupIndex. Merge(nullptr) and Unmerge of the merged menu end it.
    void Merge(TMainMenu* menu);
    void Unmerge(TMainMenu* menu);
    TMainMenu* Merged() const { return merged_; }
    std::vector<TMenuItem*> rootItems() const override;
    void rootRebuilt() override;

protected:
    TMenu* mergedMenu() const override { return merged_; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool autoMerge_ = false;
    TMainMenu* merged_ = nullptr;
    // The menu whose bar shows this one's items.
    TMainMenu* mergedInto_ = nullptr;
};

enum TPopupAlignment { paLeft, paRight, paCenter };
enum TTrackButton { tbRightButton, tbLeftButton };

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    void BeforeDestruction() override;
    TPopupAlignment Alignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment value) { alignment_ = value; }
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool value) { autoPopup_ = value; }
    TTrackButton TrackButton() const { return trackButton_; }
    void SetTrackButton(TTrackButton value) { trackButton_ = value; }
    TMenuAnimation MenuAnimation() const { return menuAnimation_; }
    void SetMenuAnimation(TMenuAnimation value) { menuAnimation_ = value; }
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* component) { popupComponent_ = component; }
    TPoint PopupPoint() const { return popupPoint_; }
    // Shows the menu at a screen point and runs the menu loop; the chosen item's Click runs
    // before it returns.
    virtual void Popup(int x, int y);
    TNotifyEvent OnPopup;

protected:
    virtual void DoPopup(TObject* sender);

private:
    TPopupAlignment alignment_ = paLeft;
    bool autoPopup_ = true;
    TTrackButton trackButton_ = tbRightButton;
    TMenuAnimation menuAnimation_;
    TComponent* popupComponent_ = nullptr;
    TPoint popupPoint_;
};

// The popup menus of the program and the hidden window their commands, owner drawing and
// submenu openings go to.
class TPopupList {
public:
    HWND Window();
    void Add(TPopupMenu* menu);
    void Remove(TPopupMenu* menu);
    int Count() const { return static_cast<int>(menus_.size()); }
    TPopupMenu* Items(int index) const { return menus_.at(static_cast<std::size_t>(index)); }
    // The popup menu whose tree holds the item, or null.
    TPopupMenu* MenuOf(const TMenuItem* item) const;
    // Handles the menu messages of a window for a menu (the popup list's own window, a form for
    // its main menu): WM_COMMAND, WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM, WM_MENUCHAR.
    // True when the message was one of these for the menu.
    static bool HandleMenuMessage(TMenu* menu, TMessage& message);

private:
    void windowProcedure(TMessage& message);
    HWND window_ = nullptr;
    std::vector<TPopupMenu*> menus_;
};

TPopupList& PopupList();
