/*
 * Keeps a tree of menu items in step with native Windows menus. Each item with sub-items owns a
 * native menu that Handle builds on demand, and a change to an item rebuilds its parent's native
 * menu, then reaches the owning TMenu through MenuChanged. Messages travel the other way:
 * HandleMenuMessage passes them to a TMenu, which finds the item by command number, menu handle or
 * shortcut. Popup menus receive theirs through the one window of PopupList. Command numbers come
 * from a pool shared by all items, and a main menu can show another's items merged into its bar.
 */
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/vcl/ComCtrlsSupport.h"
#include "platform/win/Mdi.h"
#include "platform/win/MenuModel.h"
#include "platform/win/Metrics.h"
#include "platform/win/SysColors.h"

namespace {

// ---- Commands ----

// Commands are unique in the program and stay below the system commands (0xF000).
class CommandPool {
public:
    // Searches upwards from the last number handed out and only then from 1, so a freed number
    // rests until the search wraps round: after taking 1, 2 and 3 and giving back 2, the next is
    // 4. Number 0 is never issued, which leaves 61439 before the exception.
    WORD take() {
        for (std::size_t i = next_; i < used_.size(); ++i) {
            if (!used_[i]) {
                used_[i] = true;
                next_ = i + 1;
                return static_cast<WORD>(i);
            }
        }
        for (std::size_t i = 1; i < next_; ++i) {
            if (!used_[i]) {
                used_[i] = true;
                next_ = i + 1;
                return static_cast<WORD>(i);
            }
        }
        throw EMenuError("Too many menu items");
    }
    void give(WORD command) {
        if (command < used_.size()) used_[command] = false;
    }

private:
    std::vector<bool> used_ = std::vector<bool>(0xF000, false);
    std::size_t next_ = 1;
};

// Built on first use, so items created during static initialization elsewhere find it ready.
CommandPool& commands() {
    static CommandPool pool;
    return pool;
}

// ---- Shortcut texts ----

struct KeyName {
    WORD key;
    const char* name;
};

constexpr KeyName keyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},       {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// Digit and letter keys have their ASCII codes as key codes. Function keys count from VK_F1, so
// VK_F1 + 4 gives "F5", up to F24. An empty result means the key has no name, and both shortcut
// conversions treat it as no shortcut.
String keyName(WORD key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return String(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + std::to_string(key - VK_F1 + 1);
    for (const KeyName& k : keyNames)
        if (k.key == key) return k.name;
    return String();
}

// ---- Menu fonts and canvases ----

void assignMenuFont(TFont* font, bool bold) {
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT handle = CreateFontIndirect(&metrics.lfMenuFont);
    font->SetHandle(handle);
    DeleteObject(handle);
    if (bold) font->SetStyle(font->Style() + fsBold);
}

// Gives the caption as it appears on screen: "&File" becomes "File" and "A && B" becomes "A & B".
// A single ampersand at the end is dropped.
String withoutPrefixes(const String& caption) {
    String text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') text += '&';
            ++i;
            if (i < caption.size() && caption[i] != '&') text += caption[i];
            continue;
        }
        text += caption[i];
    }
    return text;
}

// A symbol of the symbol font in a square cell ('a' check, 'h' bullet).
void drawSymbol(TCanvas* canvas, char symbol, const TRect& cell, TColor color) {
    HDC dc = canvas->Handle();
    LOGFONT lf;
    // A negative height asks for the size of the characters themselves, without the font's
    // internal leading, so the symbol fits the cell.
    lf.lfHeight = -cell.Height();
    std::strcpy(lf.lfFaceName, "Marlett");
    lf.lfCharSet = SYMBOL_CHARSET;
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, ColorToRGB(color));
    SetBkMode(dc, TRANSPARENT);
    RECT r = cell;
    const char text[2] = {symbol, 0};
    DrawText(dc, text, 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    // The previous font goes back first, because a font still selected into a device context must
    // not be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

constexpr int glyphMargin = 2;   // around an item's picture
constexpr int textGap = 6;       // between the picture column and the text
constexpr int shortcutGap = 15;  // between the caption and its shortcut

} // namespace

// ---- Shortcuts --------------------------------------------------------------------------------

TShortCut ShortCutOf(WORD key, bool shift, bool ctrl, bool alt) {
    // The key sits in the low byte and the modifier flags are added to it. IsShortCut builds the
    // same form from a key message, so the two can be compared directly.
    return static_cast<TShortCut>((key & 0xFF) | (shift ? scShift : 0) | (ctrl ? scCtrl : 0) | (alt ? scAlt : 0));
}

String ShortCutToText(TShortCut shortCut) {
    const String name = keyName(static_cast<WORD>(shortCut & 0xFF));
    // A key without a name gives an empty text even when modifiers are set, not a bare "Ctrl+".
    if (name.empty()) return String();
    String text;
    if (shortCut & scShift) text += "Shift+";
    if (shortCut & scCtrl) text += "Ctrl+";
    if (shortCut & scAlt) text += "Alt+";
    return text + name;
}

// Takes modifiers in any order and ignores case, so "ctrl+shift+s" gives the S key with scCtrl and
// scShift.
TShortCut TextToShortCut(const String& text) {
    TShortCut shift = 0;
    String rest = text;
    auto takePrefix = [&](const char* prefix, TShortCut flag) {
        const std::size_t length = std::strlen(prefix);
        // The text must be longer than the prefix, so a bare "Ctrl+" is not consumed; it then
        // matches no key name and the result is scNone.
        if (rest.size() > length && SameText(rest.substr(0, length), prefix)) {
            rest = rest.substr(length);
            shift |= flag;
            return true;
        }
        return false;
    };
    while (takePrefix("Shift+", scShift) || takePrefix("Ctrl+", scCtrl) || takePrefix("Alt+", scAlt)) {
    }
    // Tries the key codes through keyName itself, so both directions know the same names. 8 is
    // VK_BACK, the lowest key that has a name.
    for (WORD key = 8; key < 255; ++key) {
        const String name = keyName(key);
        if (!name.empty() && SameText(name, rest)) return static_cast<TShortCut>(key | shift);
    }
    return scNone;
}

// ---- TMenuItem --------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(commands().take()) {}

// The item leaves its parent first, so the parent's native menu drops it while everything still
// exists. Its own native menu, bitmap and command number follow once the sub-items are gone.
void TMenuItem::BeforeDestruction() {
    if (parent_) parent_->Remove(this);
    while (!items_.empty()) {
        TMenuItem* item = items_.back();
        items_.pop_back();
        // Detached before Free, so the sub-item does not call Remove on this item while it is
        // being emptied.
        item->parent_ = nullptr;
        item->Free();
    }
    releaseHandle();
    delete bitmap_;
    bitmap_ = nullptr;
    // From here on the number may be issued to another item.
    commands().give(command_);
    TComponent::BeforeDestruction();
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == subMenuImages_) {
        subMenuImages_ = nullptr;
        MenuChanged(true);
    }
}

// The text is part of the entry in the parent's native menu, so the change asks for that menu to
// be rebuilt. The other property setters work the same way.
void TMenuItem::SetCaption(const String& value) {
    if (value == caption_) return;
    caption_ = value;
    MenuChanged(true);
}

void TMenuItem::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    MenuChanged(true);
}

void TMenuItem::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    MenuChanged(true);
}

// A radio item that is checked unchecks the other radio items of its group.
void TMenuItem::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    if (value && radioItem_) turnSiblingsOff();
    MenuChanged(true);
}

// Writes checked_ directly instead of calling SetChecked, so the siblings cause no rebuilds of
// their own. The caller's MenuChanged(true) then refreshes the whole parent menu at once.
void TMenuItem::turnSiblingsOff() {
    if (!parent_) return;
    for (TMenuItem* sibling : parent_->items_)
        if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) sibling->checked_ = false;
}

void TMenuItem::SetRadioItem(bool value) {
    if (value == radioItem_) return;
    radioItem_ = value;
    if (value && checked_) turnSiblingsOff();
    MenuChanged(true);
}

// A menu has at most one default item, so setting it here clears the flag on the siblings first.
void TMenuItem::SetDefault(bool value) {
    if (value == default_) return;
    if (value && parent_)
        for (TMenuItem* sibling : parent_->items_) sibling->default_ = false;
    default_ = value;
    MenuChanged(true);
}

void TMenuItem::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    MenuChanged(true);
}

void TMenuItem::SetBreak(TMenuBreak value) {
    if (value == break_) return;
    break_ = value;
    MenuChanged(true);
}

void TMenuItem::SetShortCut(TShortCut value) {
    if (value == shortCut_) return;
    shortCut_ = value;
    MenuChanged(true);
}

// Created on first request and owned by the item, which deletes it in BeforeDestruction.
TBitmap* TMenuItem::Bitmap() {
    if (!bitmap_) bitmap_ = new TBitmap();
    return bitmap_;
}

void TMenuItem::SetBitmap(TBitmap* value) {
    // The picture is copied into the item's own bitmap. Null only shrinks that bitmap to nothing,
    // so a pointer obtained from Bitmap() stays valid.
    if (value) Bitmap()->Assign(value);
    else if (bitmap_) bitmap_->SetSize(0, 0);
    MenuChanged(true);
}

void TMenuItem::SetSubMenuImages(TCustomImageList* value) {
    if (value == subMenuImages_) return;
    if (subMenuImages_) subMenuImages_->RemoveFreeNotification(this);
    subMenuImages_ = value;
    if (value) value->FreeNotification(this);
    MenuChanged(true);
}

// `value` is the position wanted after the move. With A, B, C, moving A to 2 erases it, leaving B,
// C, and inserts it at 2 to give B, C, A.
void TMenuItem::SetMenuIndex(int value) {
    if (!parent_) return;
    TMenuItem* parent = parent_;
    const int current = MenuIndex();
    value = std::clamp(value, 0, parent->Count() - 1);
    if (value == current) return;
    parent->items_.erase(parent->items_.begin() + current);
    parent->items_.insert(parent->items_.begin() + value, this);
    parent->RebuildHandle();
    // The parent has just been rebuilt, so false avoids doing it again.
    MenuChanged(false);
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// A null item is ignored, and an item that already has a parent raises an exception before
// anything changes. Out-of-range positions are moved to the nearest end.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (item->parent_) throw EMenuError("Menu inserted twice");
    items_.insert(items_.begin() + std::clamp(index, 0, Count()), item);
    item->parent_ = this;
    RebuildHandle();
    // A first sub-item turns this item into a submenu: its parent shows it anew.
    if (items_.size() == 1 && parent_) parent_->RebuildHandle();
    if (TMenu* menu = GetParentMenu()) menu->MenuChanged(item, true);
}

// Detaches the item without freeing it; an item that is not here is ignored.
void TMenuItem::Remove(TMenuItem* item) {
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end()) return;
    items_.erase(found);
    item->parent_ = nullptr;
    RebuildHandle();
    // Losing the last sub-item turns this item back into a plain command, so its own entry in the
    // parent has to be rebuilt as well.
    if (items_.empty() && parent_) parent_->RebuildHandle();
    if (TMenu* menu = GetParentMenu()) menu->MenuChanged(this, true);
}

// In contrast to Clear, this only detaches the item; the object lives on.
void TMenuItem::Delete(int index) {
    if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
    Remove(items_[static_cast<std::size_t>(index)]);
}

// Ends because each Free reaches BeforeDestruction, where the item removes itself from items_.
void TMenuItem::Clear() {
    while (!items_.empty()) items_.back()->Free();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

// Looks at direct sub-items only, without regard to case or ampersands, so "file" finds "&File".
TMenuItem* TMenuItem::Find(const String& caption) const {
    const String wanted = withoutPrefixes(caption);
    for (TMenuItem* item : items_)
        if (SameText(withoutPrefixes(item->caption_), wanted)) return item;
    return nullptr;
}

// Only the root item of a TMenu has rootMenu_ set, so a tree that is not attached to a menu gives
// null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    while (item->parent_) item = item->parent_;
    return item->rootMenu_;
}

// The nearest ancestor with its own images wins, then the menu's list. The search starts at the
// parent because an item's subMenuImages_ are meant for its sub-items.
TCustomImageList* TMenuItem::GetImageList() const {
    for (const TMenuItem* item = parent_; item; item = item->parent_)
        if (item->subMenuImages_) return item->subMenuImages_;
    TMenu* menu = GetParentMenu();
    return menu ? menu->Images() : nullptr;
}

// An item with its own bitmap is owner-drawn even in a menu that otherwise is not.
bool TMenuItem::IsOwnerDraw() const {
    TMenu* menu = GetParentMenu();
    return (menu && menu->IsOwnerDraw()) || HasBitmap();
}

HMENU TMenuItem::Handle() {
    // IsMenu is asked because Windows destroys a menu together with the window it is attached to,
    // which leaves a stale handle here.
    if (handle_ && IsMenu(handle_)) return handle_;
    const bool bar = rootMenu_ && rootMenu_->isMainMenu();
    handle_ = bar ? CreateMenu() : CreatePopupMenu();
    // Builds the levels below too, since appendTo calls Handle for each shown item with sub-items.
    // The root goes through rootItems, so that a main menu can add merged items.
    for (TMenuItem* item : rootMenu_ ? rootMenu_->rootItems() : items_) item->appendTo(handle_);
    return handle_;
}

// Refills the native menu under the same handle, so a window or parent entry that refers to it
// stays correct. Without a handle there is nothing to do, as the first call of Handle builds from
// the current items. rebuilding_ stops nested calls.
void TMenuItem::RebuildHandle() {
    if (!handle_ || !IsMenu(handle_) || rebuilding_) return;
    rebuilding_ = true;
    // RemoveMenu leaves the sub-items' own submenus alone: they belong to those items.
    while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
    for (TMenuItem* item : rootMenu_ ? rootMenu_->rootItems() : items_) item->appendTo(handle_);
    rebuilding_ = false;
    // Called after the flag is cleared and the menu is complete again.
    if (rootMenu_) rootMenu_->rootRebuilt();
}

// The entries are taken out first, because DestroyMenu also destroys any submenu still attached,
// and those belong to the sub-items.
void TMenuItem::releaseHandle() {
    if (handle_ && IsMenu(handle_)) {
        while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
        DestroyMenu(handle_);
    }
    handle_ = nullptr;
}

void TMenuItem::appendTo(HMENU menu) {
    // Hidden items get no native entry, so native positions can be lower than MenuIndex;
    // ProcessMenuChar counts accordingly.
    if (!visible_) return;
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA | MIIM_SUBMENU;
    UINT type = 0;
    if (IsLine()) type |= MFT_SEPARATOR;
    if (radioItem_) type |= MFT_RADIOCHECK;
    if (break_ == mbBreak) type |= MFT_MENUBREAK;
    else if (break_ == mbBarBreak) type |= MFT_MENUBARBREAK;
    const bool ownerDraw = IsOwnerDraw();
    if (ownerDraw) type |= MFT_OWNERDRAW;
    info.fType = type;
    info.fState = (enabled_ ? 0 : MFS_GRAYED) | (checked_ ? MFS_CHECKED : 0) | (default_ ? MFS_DEFAULT : 0);
    info.wID = command_;
    info.hSubMenu = items_.empty() ? nullptr : Handle();
    // The pointer comes back as itemData in the measuring and drawing messages, which is how
    // HandleMenuMessage finds the item.
    info.dwItemData = reinterpret_cast<ULONG_PTR>(this);
    // The text stays with owner-drawn items too, for their mnemonics.
    String text = caption_;
    // The tab puts the shortcut in the right-hand column of a system-drawn menu. Owner-drawn items
    // write it themselves in drawDefault.
    if (shortCut_ != scNone && !ownerDraw) text += "\t" + ShortCutToText(shortCut_);
    info.dwTypeData = text.data();
    // Inserting by position at the current count appends the entry.
    InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
}

void TMenuItem::MenuChanged(bool rebuild) {
    // The entry of this item lives in the parent's native menu, not in its own, so that is the one
    // rebuilt.
    if (rebuild && parent_) parent_->RebuildHandle();
    if (TMenu* menu = GetParentMenu()) menu->MenuChanged(this, rebuild);
}

void TMenuItem::Click() {
    if (!enabled_) return;
    // Toggled before the event, so an OnClick handler sees the new state.
    if (autoCheck_) SetChecked(!checked_);
    if (OnClick) OnClick(this);
}

void TMenuItem::MeasureItem(TCanvas* canvas, int& width, int& height) {
    // True for an entry of the menu bar itself, whose size is worked out differently from that of
    // a popup entry.
    const bool topLevel = parent_ && parent_->rootMenu_ && parent_->rootMenu_->isMainMenu();
    assignMenuFont(canvas->Font(), default_);
    TCustomImageList* images = GetImageList();
    const int glyphWidth = HasBitmap() ? bitmap_->Width() : (images ? images->Width() : 16);
    const int glyphHeight = HasBitmap() ? bitmap_->Height() : (images ? images->Height() : 16);
    if (IsLine()) {
        width = 0;
        height = 5;
    } else if (topLevel) {
        width = canvas->TextWidth(withoutPrefixes(caption_)) + 12;
        if ((images && imageIndex_ >= 0) || HasBitmap()) width += glyphWidth + 6;
        height = GetSystemMetrics(SM_CYMENU) - 1;
    } else {
        // With a 16-pixel picture and a 60-pixel caption this is 16 + 4 + 6 + 60 = 86; a 40-pixel
        // shortcut adds 15 + 40 for 141. drawDefault places the text by the same constants, so
        // both must change together.
        width = glyphWidth + 2 * glyphMargin + textGap + canvas->TextWidth(withoutPrefixes(caption_));
        if (shortCut_ != scNone) width += shortcutGap + canvas->TextWidth(ShortCutToText(shortCut_));
        height = std::max({canvas->TextHeight("W") + 4, glyphHeight + 2 * glyphMargin, GetSystemMetrics(SM_CYMENU)});
    }
    // Called last, so a handler receives the computed size and may adjust it.
    if (OnMeasureItem) OnMeasureItem(this, canvas, width, height);
}

// The first handler set wins, in this order, and replaces the default drawing entirely.
void TMenuItem::AdvancedDrawItem(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel) {
    if (OnAdvancedDrawItem) {
        OnAdvancedDrawItem(this, canvas, rect, state);
        return;
    }
    if (OnDrawItem) {
        OnDrawItem(this, canvas, rect, state.Contains(odSelected));
        return;
    }
    drawDefault(canvas, rect, state, topLevel);
}

void TMenuItem::drawDefault(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel) {
    const bool selected = state.Contains(odSelected);
    const bool disabled = !enabled_ || state.Contains(odGrayed) || state.Contains(odDisabled);
    assignMenuFont(canvas->Font(), default_);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(selected ? clHighlight : clMenu);
    canvas->FillRect(rect);
    HDC dc = canvas->Handle();
    if (IsLine()) {
        RECT line = Rect(rect.Left + 1, rect.Top + rect.Height() / 2 - 1, rect.Right - 1, rect.Top + rect.Height() / 2 + 1);
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    UINT hidePrefix = state.Contains(odNoAccel) ? DT_HIDEPREFIX : 0;
    const TColor textColor = selected ? clHighlightText : clMenuText;
    auto writeText = [&](const String& text, TRect r, UINT format) {
        SetBkMode(dc, TRANSPARENT);
        RECT box = r;
        // Disabled text is drawn twice, a light copy one pixel down and to the right and the
        // shadow colour over it, which looks engraved. On the highlight a single grey text is used
        // instead.
        if (disabled && !selected) {
            RECT light = r.Offset(1, 1);
            SetTextColor(dc, ColorToRGB(clBtnHighlight));
            DrawText(dc, text.c_str(), -1, &light, format);
            SetTextColor(dc, ColorToRGB(clBtnShadow));
        } else {
            SetTextColor(dc, ColorToRGB(disabled ? clGrayText : textColor));
        }
        DrawText(dc, text.c_str(), -1, &box, format);
    };
    TCustomImageList* images = GetImageList();
    if (topLevel) {
        writeText(caption_, rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | hidePrefix);
        return;
    }
    const int glyphWidth = HasBitmap() ? bitmap_->Width() : (images ? images->Width() : 16);
    const TRect glyphCell = Bounds(rect.Left + glyphMargin, rect.Top, glyphWidth, rect.Height());
    // One thing fills the picture column: the item's bitmap, else its image, else the check mark
    // or bullet. A checked item with a picture therefore shows no mark here.
    if (HasBitmap()) {
        canvas->Draw(glyphCell.Left, rect.Top + (rect.Height() - bitmap_->Height()) / 2, bitmap_);
    } else if (images && imageIndex_ >= 0 && imageIndex_ < images->Count()) {
        images->Draw(canvas, glyphCell.Left, rect.Top + (rect.Height() - images->Height()) / 2, imageIndex_, !disabled);
    } else if (checked_) {
        const int size = std::min(glyphCell.Width(), GetSystemMetrics(SM_CXMENUCHECK));
        const TRect cell = Bounds(glyphCell.Left + (glyphCell.Width() - size) / 2, rect.Top + (rect.Height() - size) / 2, size, size);
        drawSymbol(canvas, radioItem_ ? 'h' : 'a', cell, disabled ? clGrayText : textColor);
    }
    // With a 16-pixel picture and rect.Left at 0, the cell spans 2 to 18 and the text starts at 18
    // + 2 + 6 = 26, the offset MeasureItem allowed for.
    const TRect textRect = Rect(glyphCell.Right + glyphMargin + textGap, rect.Top, rect.Right - 4, rect.Bottom);
    writeText(caption_, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | hidePrefix);
    if (shortCut_ != scNone)
        writeText(ShortCutToText(shortCut_), Rect(textRect.Left, rect.Top, rect.Right - 10, rect.Bottom),
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- TMenu ------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {
    items_->setRootMenu(this);
    imageLink_.OnChange = [this](TObject*) { MenuChanged(nullptr, true); };
}

void TMenu::BeforeDestruction() {
    // The image list holds a pointer to imageLink_, a member of this menu, so it is taken back
    // before the menu goes.
    if (images_) images_->UnRegisterChanges(&imageLink_);
    TComponent::BeforeDestruction();
}

void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == images_) {
        images_ = nullptr;
        MenuChanged(nullptr, true);
    }
}

namespace {

// Each level has its own native menu, so all of them are visited. RebuildHandle does nothing for
// items whose menu has not been built.
void rebuildTree(TMenuItem* item) {
    item->RebuildHandle();
    for (int i = 0; i < item->Count(); ++i) rebuildTree(item->Items(i));
}

} // namespace

void TMenu::SetImages(TCustomImageList* value) {
    if (!vcl_internal::switchImageList(this, imageLink_, images_, value)) return;
    rebuildTree(items_);
    MenuChanged(nullptr, true);
}

void TMenu::SetOwnerDraw(bool value) {
    if (value == ownerDraw_) return;
    ownerDraw_ = value;
    // The owner-draw flag is stored in each native entry, hence the rebuild of the whole tree.
    rebuildTree(items_);
    MenuChanged(nullptr, true);
}

void TMenu::MenuChanged(TMenuItem*, bool) {
    if (OnChange) OnChange(this);
}

namespace {

// Searches depth first, a child before its own sub-items, and returns the first match. The
// starting item itself is not tested.
TMenuItem* findIn(TMenuItem* item, std::uintptr_t value, TFindItemKind kind) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        switch (kind) {
        case fkCommand:
            if (child->Command() == value) return child;
            break;
        case fkHandle:
            // HandleAllocated is tested first so that a search does not build native menus just to
            // compare them.
            if (child->HandleAllocated() && reinterpret_cast<std::uintptr_t>(child->Handle()) == value) return child;
            break;
        case fkShortCut:
            // Items without a shortcut are left out, so a search for scNone finds nothing.
            if (child->ShortCut() != scNone && child->ShortCut() == value) return child;
            break;
        }
        if (TMenuItem* found = findIn(child, value, kind)) return found;
    }
    return nullptr;
}

// `item` is only compared, not dereferenced, so a pointer taken from a message can be tested here
// before it is used.
bool treeContains(const TMenuItem* root, const TMenuItem* item) {
    if (root == item) return true;
    for (int i = 0; i < root->Count(); ++i)
        if (treeContains(root->Items(i), item)) return true;
    return false;
}

} // namespace

TMenuItem* TMenu::FindItem(std::uintptr_t value, TFindItemKind kind) {
    // The root item stands for the menu as a whole, so only its handle is matched, not its command
    // or shortcut.
    if (kind == fkHandle && items_->HandleAllocated() && reinterpret_cast<std::uintptr_t>(items_->Handle()) == value)
        return items_;
    if (TMenuItem* item = findIn(items_, value, kind)) return item;
    // A merged menu's items show in this menu's bar: their commands come here.
    TMenu* merged = mergedMenu();
    return merged ? findIn(merged->Items(), value, kind) : nullptr;
}

std::vector<TMenuItem*> TMenu::rootItems() const {
    std::vector<TMenuItem*> items;
    for (int i = 0; i < items_->Count(); ++i) items.push_back(items_->Items(i));
    return items;
}

bool TMenu::Contains(const TMenuItem* item) const {
    if (!item) return false;
    const TMenu* merged = mergedMenu();
    return treeContains(items_, item) || (merged && treeContains(merged->Items(), item));
}

// False means the command is not in this menu, and the caller may try another. A disabled item
// still counts as found, though its Click does nothing.
bool TMenu::DispatchCommand(WORD command) {
    TMenuItem* item = FindItem(command, fkCommand);
    if (!item) return false;
    item->Click();
    return true;
}

bool TMenu::DispatchPopup(HMENU submenu) {
    TMenuItem* item = FindItem(reinterpret_cast<std::uintptr_t>(submenu), fkHandle);
    if (!item) return false;
    // The item whose submenu opens hears it first, and may fill the submenu.
    if (item != items_) item->Click();
    // Runs after the click, and Count is read anew on each pass, so items added by the handler are
    // included.
    for (int i = 0; i < item->Count(); ++i) item->Items(i)->InitiateAction();
    return true;
}

bool TMenu::IsShortCut(const TMessage& message) {
    TShortCut shortCut = static_cast<TShortCut>(message.WParam & 0xFF);
    // GetKeyState is negative while the key is down.
    if (GetKeyState(VK_SHIFT) < 0) shortCut |= scShift;
    if (GetKeyState(VK_CONTROL) < 0) shortCut |= scCtrl;
    // Bit 29 of a key message's lParam is set while Alt is held.
    if (message.LParam & (LPARAM{1} << 29)) shortCut |= scAlt;
    TMenuItem* item = FindItem(shortCut, fkShortCut);
    if (!item || !item->Enabled()) return false;
    // A disabled ancestor blocks the shortcut as well, since its submenu could not be opened by
    // hand. False leaves the key to its normal use.
    for (TMenuItem* parent = item->Parent(); parent; parent = parent->Parent())
        if (!parent->Enabled()) return false;
    item->Click();
    return true;
}

// Answers with MNC_EXECUTE in the high word and the native position in the low word, or 0 for no
// match. With a hidden item, "&Open" and "&Save", the letter s gives position 1, because appendTo
// leaves hidden items out. Disabled items are counted but not chosen.
LRESULT TMenu::ProcessMenuChar(char character, HMENU submenu) {
    TMenuItem* parent = FindItem(reinterpret_cast<std::uintptr_t>(submenu), fkHandle);
    if (!parent) return 0;
    const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    int position = 0;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible()) continue;
        if (item->Enabled() && win::menus::mnemonicOf(item->Caption()) == wanted)
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(position), static_cast<WORD>(MNC_EXECUTE)));
        ++position;
    }
    return 0;
}

// ---- TMainMenu ---------------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

void TMainMenu::MenuChanged(TMenuItem* source, bool rebuild) {
    // The form shows the changed menu bar.
    if (WindowHandle() && IsWindow(WindowHandle()) && GetMenu(WindowHandle()) == Handle()) DrawMenuBar(WindowHandle());
    TMenu::MenuChanged(source, rebuild);
    // The bar that shows this menu's items as well follows.
    if (rebuild && mergedInto_) {
        // The other bar's native menu has entries for this menu's items, so it is refilled too.
        // Passing false to its MenuChanged keeps the change from travelling further.
        mergedInto_->Items()->RebuildHandle();
        mergedInto_->MenuChanged(nullptr, false);
    }
}

void TMainMenu::Merge(TMainMenu* menu) {
    // Merging a menu with itself counts as unmerging.
    if (menu == this) menu = nullptr;
    if (menu == merged_) return;
    if (merged_) {
        merged_->mergedInto_ = nullptr;
        merged_->RemoveFreeNotification(this);
    }
    merged_ = menu;
    if (merged_) {
        // A menu can be merged into one bar at a time, so it is first taken out of the bar that
        // shows it now.
        if (merged_->mergedInto_ && merged_->mergedInto_ != this) merged_->mergedInto_->Merge(nullptr);
        merged_->mergedInto_ = this;
        merged_->FreeNotification(this);
    }
    // rootItems now answers with the new combination, and the rebuild puts it into the bar.
    Items()->RebuildHandle();
    MenuChanged(nullptr, false);
}

void TMainMenu::Unmerge(TMainMenu* menu) {
    // Ignored unless `menu` is the one merged at the moment.
    if (menu && menu == merged_) Merge(nullptr);
}

std::vector<TMenuItem*> TMainMenu::rootItems() const {
    std::vector<TMenuItem*> own = TMenu::rootItems();
    if (!merged_) return own;
    // The base version is named explicitly, so only the merged menu's own items come in, not those
    // of a menu merged into it in turn.
    const std::vector<TMenuItem*> other = merged_->TMenu::rootItems();
    // By GroupIndex: a group the merged menu has comes from it alone.
    std::vector<TMenuItem*> shown;
    std::size_t i = 0, j = 0;
    // With own groups File 0, Edit 1, Help 9 and merged groups Edit 1, View 2, the bar shows File,
    // the merged Edit, View, Help. Equal groups go to the merged menu and the own items of that
    // group are skipped. Both lists need to be in ascending GroupIndex order for this to work.
    while (i < own.size() || j < other.size()) {
        if (j < other.size() && (i == own.size() || other[j]->GroupIndex() <= own[i]->GroupIndex())) {
            const int group = other[j]->GroupIndex();
            while (j < other.size() && other[j]->GroupIndex() == group) shown.push_back(other[j++]);
            while (i < own.size() && own[i]->GroupIndex() == group) ++i;
        } else {
            shown.push_back(own[i++]);
        }
    }
    return shown;
}

void TMainMenu::rootRebuilt() {
    // A multiple-document frame's client puts a maximized child's items back into the bar.
    const HWND frame = WindowHandle();
    if (!frame || !IsWindow(frame)) return;
    if (const HWND client = FindWindowEx(frame, nullptr, "MDIClient", nullptr))
        SendMessage(client, WM_MDIREFRESHMENU, 0, 0);
}

void TMainMenu::Notification(TComponent* component, TOperation operation) {
    TMenu::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == merged_) {
        merged_ = nullptr;
        // While this menu is itself being destroyed only the pointer is cleared; rebuilding would
        // be wasted on a menu about to go.
        if (!ComponentState().Contains(csDestroying)) {
            Items()->RebuildHandle();
            MenuChanged(nullptr, false);
        }
    }
    if (component == mergedInto_) mergedInto_ = nullptr;
}

// ---- TPopupMenu --------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) { PopupList().Add(this); }

// Leaves the popup list first, so the list's window no longer offers messages to this menu.
void TPopupMenu::BeforeDestruction() {
    PopupList().Remove(this);
    TMenu::BeforeDestruction();
}

void TPopupMenu::DoPopup(TObject* sender) {
    if (OnPopup) OnPopup(sender);
}

void TPopupMenu::Popup(int x, int y) {
    popupPoint_ = TPoint(x, y);
    // Runs before the native menu is requested, so an OnPopup handler can still add, hide or
    // change items.
    DoPopup(this);
    UINT flags = TPM_LEFTALIGN;
    if (alignment_ == paRight) flags = TPM_RIGHTALIGN;
    else if (alignment_ == paCenter) flags = TPM_CENTERALIGN;
    if (trackButton_ == tbRightButton) flags |= TPM_RIGHTBUTTON;
    if (menuAnimation_.Contains(maNone)) flags |= TPM_NOANIMATION;
    // This window receives the menu's messages while it is open, and its procedure passes them to
    // the popup menus.
    const HWND window = PopupList().Window();
    TrackPopupMenu(Items()->Handle(), flags, x, y, 0, window, nullptr);
    // The chosen command was posted to the popup list's window: it runs before Popup returns.
    MSG msg;
    while (PeekMessage(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessage(&msg);
}

// ---- TPopupList --------------------------------------------------------------------------------

TPopupList& PopupList() {
    static TPopupList list;
    return list;
}

HWND TPopupList::Window() {
    // A window destroyed behind the list's back (every window of the thread closed) is made again.
    if (window_ && !IsWindow(window_)) {
        DeallocateHWnd(window_);
        window_ = nullptr;
    }
    if (!window_) window_ = AllocateHWnd([this](TMessage& message) { windowProcedure(message); });
    return window_;
}

void TPopupList::Add(TPopupMenu* menu) { menus_.push_back(menu); }

void TPopupList::Remove(TPopupMenu* menu) { menus_.erase(std::remove(menus_.begin(), menus_.end(), menu), menus_.end()); }

TPopupMenu* TPopupList::MenuOf(const TMenuItem* item) const {
    for (TPopupMenu* menu : menus_)
        if (menu->Contains(item)) return menu;
    return nullptr;
}

void TPopupList::windowProcedure(TMessage& message) {
    // Loops over a copy, because a handler may create or destroy popup menus and so change menus_
    // in mid-loop. The first menu that accepts the message ends the search.
    for (TPopupMenu* menu : std::vector<TPopupMenu*>(menus_))
        if (HandleMenuMessage(menu, message)) return;
    message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

// Returns true when the message was for this menu and message.Result is set; false lets the caller
// try another menu or the default procedure.
bool TPopupList::HandleMenuMessage(TMenu* menu, TMessage& message) {
    switch (message.Msg) {
    case WM_COMMAND:
        // A non-zero lParam means the command came from a control. The high word is 0 for a menu
        // and 1 for an accelerator; anything else is a notification code.
        if (message.LParam != 0 || HIWORD(message.WParam) > 1) return false;
        if (!menu->DispatchCommand(LOWORD(message.WParam))) return false;
        message.Result = 0;
        return true;
    case WM_INITMENUPOPUP:
        if (!menu->DispatchPopup(reinterpret_cast<HMENU>(message.WParam))) return false;
        message.Result = 0;
        return true;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
        if (!measure || measure->CtlType != ODT_MENU) return false;
        auto* item = reinterpret_cast<TMenuItem*>(measure->itemData);
        // Checked before the item is used, since itemData may belong to another menu.
        if (!menu->Contains(item)) return false;
        // WM_MEASUREITEM brings no device context, so a memory one is made for measuring text. The
        // canvas lets go of it before it is deleted.
        HDC dc = CreateCompatibleDC(nullptr);
        TCanvas canvas;
        canvas.SetHandle(dc);
        int width = static_cast<int>(measure->itemWidth);
        int height = static_cast<int>(measure->itemHeight);
        item->MeasureItem(&canvas, width, height);
        canvas.SetHandle(nullptr);
        DeleteDC(dc);
        // A handler may leave a negative size, which would become huge when converted to unsigned.
        measure->itemWidth = static_cast<UINT>(std::max(0, width));
        measure->itemHeight = static_cast<UINT>(std::max(0, height));
        message.Result = TRUE;
        return true;
    }
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        if (!draw || draw->CtlType != ODT_MENU) return false;
        auto* item = reinterpret_cast<TMenuItem*>(draw->itemData);
        if (!menu->Contains(item)) return false;
        TCanvas canvas;
        // Drawing changes the font, colours and background mode of a device context that belongs
        // to the system; RestoreDC puts them back for the next entry.
        const int saved = SaveDC(draw->hDC);
        canvas.SetHandle(draw->hDC);
        // A bar item, the menu's own or a merged menu's.
        const bool topLevel = menu->isMainMenu() && item->Parent() && !item->Parent()->Parent();
        item->AdvancedDrawItem(&canvas, draw->rcItem, TOwnerDrawState::fromBits(draw->itemState), topLevel);
        canvas.SetHandle(nullptr);
        RestoreDC(draw->hDC, saved);
        message.Result = TRUE;
        return true;
    }
    case WM_MENUCHAR: {
        const LRESULT answer = menu->ProcessMenuChar(static_cast<char>(LOWORD(message.WParam)), reinterpret_cast<HMENU>(message.LParam));
        // Zero means no mnemonic matched here, so the key stays open for another menu or the
        // default handling.
        if (!answer) return false;
        message.Result = answer;
        return true;
    }
    default:
        return false;
    }
}
