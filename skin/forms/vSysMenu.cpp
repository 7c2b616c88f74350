// The skinned system menu of a form and the provider's DropSysMenu.
#include "skin/forms/vSysMenu.h"

#include <memory>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Menu.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnDials.h"

namespace {

// Builds a form's system menu from the window's native one and decides which of its commands show
// and work. Generate reads the native menu into popup items, UpdateItems applies the Visible and
// Enabled rules to them, and a click travels back to the window as WM_SYSCOMMAND, so the window
// itself carries the command out. DropSysMenu shows either this popup or the native menu, greyed
// by the same rules. The dialog's menu at the end has a fixed set of items and takes its rules
// mostly from the dialog adapter in FDialog, which must be set before UpdateItems has an effect.
bool framed(const TCustomForm* form) { return form->BorderStyle() == bsSingle || form->BorderStyle() == bsSizeable; }
bool iconicForm(TCustomForm* form) { return form->HandleAllocated() && IsIconic(form->Handle()); }
bool mainForm(const TCustomForm* form) { return Application && Application->MainForm() == form; }

// The text of a command in the window's own menu, cut at its tab (at most 255 characters); empty
// when the menu has none.
String menuText(HMENU menu, UINT item, UINT flags, String* afterTab = nullptr) {
    char buffer[256] = {};
    if (!menu || GetMenuStringW(menu, item, buffer, 255, flags) <= 0) return String();
    String text(buffer);
    // "&Close\tAlt+F4" gives "&Close" as the result and "Alt+F4" in afterTab. Without a tab
    // afterTab is left as it was, so callers pass an empty string and test it for empty.
    const auto tab = text.find('\t');
    if (tab != String::npos) {
        if (afterTab) *afterTab = text.substr(tab + 1);
        text.resize(tab);
    }
    return text;
}

// A copy of an item and its sub-items, named after it with "Copy" appended.
TMenuItem* copyItem(TComponent* owner, TMenuItem* item) {
    // The copy and its sub-items belong to the given owner, not to the source item, so the
    // application's popup keeps its own items.
    auto* copy = new TMenuItem(owner);
    copy->SetCaption(item->Caption());
    copy->SetShortCut(item->ShortCut());
    copy->SetChecked(item->Checked());
    copy->SetEnabled(item->Enabled());
    copy->OnClick = item->OnClick;
    copy->SetHelpContext(item->HelpContext());
    copy->SetImageIndex(item->ImageIndex());
    // The suffix keeps the copy's name apart from the source's; an unnamed item stays unnamed
    // rather than being called just "Copy".
    if (!item->Name().empty()) copy->SetName(item->Name() + "Copy");
    for (int i = 0; i < item->Count(); ++i) copy->Add(copyItem(owner, item->Items(i)));
    return copy;
}

}  // namespace

TvSystemMenu::TvSystemMenu(TvSkinProvider* provider) : TvCustomSysMenu(nullptr), provider_(provider) {
    FormHost = provider->Form;
    // Several menus never share a name.
    SetName("vnSysMenu" + IntToStr(static_cast<int>(GetTickCount())));
    // FormHost must be set by now, because Generate asks form(). If the form has no handle yet the
    // menu stays empty, and a later UpdateItems generates it.
    Generate();
}

// FormHost takes precedence, so the menu can answer for another form; the provider's form is the
// fallback while FormHost is null.
TCustomForm* TvSystemMenu::form() const { return FormHost ? FormHost : provider_->Form; }

// The command is kept in the item's tag, from which ExtClick reads it back. Dividers and the
// sub-menu's head carry 0.
TMenuItem* TvSystemMenu::newItem(const String& name, const String& caption, WORD command, TNotifyEvent click) {
    auto* item = new TMenuItem(this);
    if (!name.empty()) item->SetName(name);
    item->SetCaption(caption);
    item->SetTag(command);
    item->OnClick = std::move(click);
    Items()->Add(item);
    return item;
}

// Generate calls this at three places, and the one whose position equals the sub-menu's adds it,
// so it appears once at most. Without a caption or a popup nothing is added, not even a divider.
void TvSystemMenu::addSubMenu(TvnMenuItemPos position) {
    TvnSysSubMenu* sub = provider_->SysSubMenu();
    if (!sub || sub->Position != position || sub->Caption.empty() || !sub->PopupMenu) return;
    // At the bottom the divider goes above the sub-menu, to part it from Close; at the other two
    // positions it goes below, to part it from what follows.
    if (position == ipBottom) newItem("vn_BtmDiv", "-", 0, nullptr);
    SubItem = newItem("vn_SubMenu", sub->Caption, 0, nullptr);
    for (int i = 0; i < sub->PopupMenu->Items()->Count(); ++i) SubItem->Add(copyItem(this, sub->PopupMenu->Items()->Items(i)));
    // The copied image indices refer to the popup's image list, so this menu has to use the same
    // list.
    SetImages(sub->PopupMenu->Images());
    if (position != ipBottom) newItem("vn_TopDiv", "-", 0, nullptr);
}

void TvSystemMenu::Generate() {
    Items()->Clear();
    // These pointers refer to the items just cleared, so they are reset before any early return. A
    // null ItemClose also tells UpdateItems that the menu has still to be generated.
    ItemRestore = ItemMove = ItemSize = ItemMinimize = ItemMaximize = ItemClose = SubItem = nullptr;
    extraCount_ = 0;
    TCustomForm* f = form();
    // FALSE asks for the window's own copy of the menu, with the application's changes in it; TRUE
    // would reset it to the default.
    const HMENU system = f && f->HandleAllocated() ? GetSystemMenu(f->Handle(), FALSE) : nullptr;
    if (!system) return;
    addSubMenu(ipTop);
    auto standard = [&](const char* name, WORD command, const String& fallback, void (TvSystemMenu::*click)(TObject*)) {
        // The native caption keeps the system's language and the application's wording. If the
        // command was removed there, the item is still made with the fallback text, and
        // UpdateItems decides whether it shows.
        String caption = menuText(system, command, MF_BYCOMMAND);
        if (caption.empty()) caption = fallback;
        return newItem(name, caption, command, [this, click](TObject* sender) { (this->*click)(sender); });
    };
    ItemRestore = standard("vnIR", SC_RESTORE, vns_RestoreStr, &TvSystemMenu::RestoreClick);
    ItemMove = standard("vnIM", SC_MOVE, vns_MoveStr, &TvSystemMenu::MoveClick);
    ItemSize = standard("vnIS", SC_SIZE, vns_SizeStr, &TvSystemMenu::SizeClick);
    ItemMinimize = standard("vnIN", SC_MINIMIZE, vns_MinimizeStr, &TvSystemMenu::MinClick);
    ItemMaximize = standard("vnIX", SC_MAXIMIZE, vns_MaximizeStr, &TvSystemMenu::MaxClick);
    newItem("", "-", 0, nullptr);
    // The application's own entries: commands below the system range, sub-menus left out.
    const int count = GetMenuItemCount(system);
    for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(system, i);
        // The system's commands start at 0xF000 (SC_SIZE). A sub-menu has the ID 0xFFFFFFFF and is
        // skipped by the same test; a separator passes it but is dropped below for its empty
        // caption.
        if (id >= 0xF000) continue;
        String shortcut;
        const String caption = menuText(system, static_cast<UINT>(i), MF_BYPOSITION, &shortcut);
        if (caption.empty()) continue;
        TMenuItem* item = newItem("", caption, static_cast<WORD>(id), [this](TObject* sender) { ExtClick(sender); });
        if (!shortcut.empty()) item->SetShortCut(TextToShortCut(shortcut));
        ++extraCount_;
    }
    // The extra entries get a divider of their own; without them the one above already stands
    // before Close, and a second would double it.
    if (extraCount_ > 0) newItem("", "-", 0, nullptr);
    addSubMenu(ipBeforeClose);
    String closeShortcut;
    String caption = menuText(system, SC_CLOSE, MF_BYCOMMAND, &closeShortcut);
    if (caption.empty()) caption = vns_CloseStr;
    ItemClose = newItem("vnIC", caption, SC_CLOSE, [this](TObject* sender) { CloseClick(sender); });
    if (!closeShortcut.empty()) ItemClose->SetShortCut(TextToShortCut(closeShortcut));
    addSubMenu(ipBottom);
}

void TvSystemMenu::UpdateItems(bool regenerate) {
    // A null ItemClose means that an earlier Generate found no window menu, so it is tried again
    // here.
    if (regenerate || !ItemClose) Generate();
    if (!form()) return;
    auto set = [](TMenuItem* item, bool visible, bool enabled) {
        // Items are null when the window has no system menu; the rules are still evaluated, but
        // there is nothing to set.
        if (!item) return;
        item->SetVisible(visible);
        item->SetEnabled(enabled);
    };
    set(ItemRestore, VisibleRestore(), EnabledRestore());
    set(ItemMove, true, EnabledMove());
    set(ItemSize, VisibleSize(), EnabledSize());
    set(ItemMinimize, VisibleMin(), EnabledMin());
    set(ItemMaximize, VisibleMax(), EnabledMax());
    set(ItemClose, VisibleClose(), true);
}

void TvSystemMenu::MakeSkinItems() {
    TvSkinManager* m = provider_->SkinData() ? provider_->SkinData()->GetSkinManager() : nullptr;
    if (!m) return;
    TStringList names;
    m->GetSkinNames(&names, stAllSkins);
    if (names.Count() == 0) return;
    auto* root = new TMenuItem(this);
    root->SetName("SkinSelectItem");
    root->SetCaption(vns_AvailSkins);
    // The list must sit at index 0 with its divider at 1: DropSysMenu finds the old list by its
    // name at index 0 and removes both before calling this again.
    Items()->Insert(0, root);
    auto* divider = new TMenuItem(this);
    divider->SetCaption("-");
    Items()->Insert(1, divider);
    for (int i = 0; i < names.Count(); ++i) {
        auto* item = new TMenuItem(this);
        item->SetCaption(names.Strings(i));
        item->SetName("SkinSelectItem" + IntToStr(i));
        item->SetRadioItem(true);
        item->SetChecked(names.Strings(i) == m->SkinName());
        // Twenty names to a column.
        if (i > 0 && i % 20 == 0) item->SetBreak(mbBreak);
        item->OnClick = [this](TObject* sender) { SkinSelect(sender); };
        root->Add(item);
    }
}

void TvSystemMenu::SkinSelect(TObject* sender) {
    TvSkinManager* m = provider_->SkinData() ? provider_->SkinData()->GetSkinManager() : nullptr;
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!m || !item) return;
    String name;
    // The menu may hold '&' accelerator marks in the caption, which are no part of the skin's
    // name.
    for (char c : item->Caption())
        if (c != '&') name += c;
    const auto internal = name.find(vns_InternalSkin);
    // Text after the internal-skin marker is cut off, while the marker itself stays in the name.
    if (internal != String::npos) name.resize(internal + vns_InternalSkin.size());
    m->SetSkinName(name);
}

// ---- What shows and what works ----

bool TvSystemMenu::VisibleClose() const {
    TCustomForm* f = form();
    if (!provider_->SysMenuTaken || !f->HandleAllocated()) return false;
    const HMENU menu = GetSystemMenu(f->Handle(), FALSE);
    // GetMenuState returns -1 for a command that is not in the menu, so deleting Close from the
    // native menu also hides the caption's close button.
    return menu && GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

bool TvSystemMenu::VisibleMax() const {
    TCustomForm* f = form();
    if (!provider_->SysMenuTaken) return false;
    // A minimized form shows this button whatever its border icons say, except a main form that
    // has its own taskbar button; that one falls through to the ordinary rule.
    if (iconicForm(f) && !(Application && Application->MainFormOnTaskBar() && mainForm(f))) return true;
    return f->FormStyle() == fsMDIChild || (framed(f) && f->BorderIcons().Contains(biMaximize));
}

bool TvSystemMenu::VisibleMin() const {
    TCustomForm* f = form();
    if (!provider_->SysMenuTaken) return false;
    return iconicForm(f) || f->FormStyle() == fsMDIChild || (framed(f) && f->BorderIcons().Contains(biMinimize));
}

bool TvSystemMenu::VisibleRestore() const {
    TCustomForm* f = form();
    return provider_->SysMenuTaken && (f->FormStyle() == fsMDIChild || framed(f));
}

bool TvSystemMenu::VisibleSize() const {
    TCustomForm* f = form();
    // Tool windows with a sizing border count here but not in framed(), so they can be sized
    // without getting minimize, maximize or restore from that test.
    return f->FormStyle() == fsMDIChild || framed(f) || f->BorderStyle() == bsSizeToolWin;
}

bool TvSystemMenu::EnabledMax() const {
    TCustomForm* f = form();
    // An MDI child shows the maximize button regardless of its icons, but the button works only
    // with biMaximize.
    return (f->FormStyle() == fsMDIChild || framed(f)) && f->BorderIcons().Contains(biMaximize);
}

bool TvSystemMenu::EnabledMin() const {
    TCustomForm* f = form();
    // A minimized form cannot be minimized again, with the main form as the exception.
    return f->BorderIcons().Contains(biMinimize) && !(iconicForm(f) && !mainForm(f));
}

bool TvSystemMenu::EnabledRestore() const {
    TCustomForm* f = form();
    const TWindowState state = f->WindowState();
    // A minimized form can be restored in any case, a maximized one only if it has biMaximize, and
    // a normal one not at all.
    return (f->BorderIcons().Contains(biMaximize) && state != wsNormal) || state == wsMinimized;
}

bool TvSystemMenu::EnabledMove() const { return form()->WindowState() != wsMaximized; }

bool TvSystemMenu::EnabledSize() const { return form()->BorderStyle() != bsSingle && !iconicForm(form()); }

// ---- The commands ----

void TvSystemMenu::sendCommand(WPARAM command) {
    TCustomForm* f = form();
    // SendMessage returns after the command is processed, so RestoreClick and MaxClick see the new
    // window state when they update the items.
    if (f && f->HandleAllocated()) SendMessage(f->Handle(), WM_SYSCOMMAND, command, 0);
}

void TvSystemMenu::CloseClick(TObject*) { sendCommand(SC_CLOSE); }
void TvSystemMenu::MoveClick(TObject*) { sendCommand(SC_MOVE); }
void TvSystemMenu::SizeClick(TObject*) { sendCommand(SC_SIZE); }

void TvSystemMenu::RestoreClick(TObject*) {
    sendCommand(SC_RESTORE);
    // The items are updated without being rebuilt, since a rebuild would clear the item whose
    // click is being handled.
    UpdateItems(false);
}

void TvSystemMenu::MaxClick(TObject*) {
    sendCommand(SC_MAXIMIZE);
    UpdateItems(false);
}

void TvSystemMenu::MinClick(TObject*) {
    // The flag covers just the minimize command, which has been processed when sendCommand
    // returns.
    provider_->HideAnimating = true;
    sendCommand(SC_MINIMIZE);
    provider_->HideAnimating = false;
    if (provider_->SkinSysMenu()) provider_->SkinSysMenu()->UpdateItems(false);
}

void TvSystemMenu::ExtClick(TObject* sender) {
    TCustomForm* f = form();
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // Posted rather than sent, so the application's handler runs after this click has returned.
    if (f && item && f->HandleAllocated()) PostMessage(f->Handle(), WM_SYSCOMMAND, static_cast<WPARAM>(item->Tag()), 0);
}

// ---- The provider's menu ----

void TvSkinProvider::DropSysMenu(int x, int y) {
    if (!skinSysMenu_) PrepareForm();
    if (!skinSysMenu_) return;
    TvSkinManager* m = manager();
    const HWND window = Form->Handle();
    if (m && m->SkinnedPopups()) {
        // While the application has entries of its own the menu is rebuilt before it drops, so
        // that their texts and number are current.
        skinSysMenu_->UpdateItems(skinSysMenu_->ExtraCount() > 0);
        TMenuItem* items = skinSysMenu_->Items();
        if (MakeSkinMenu && items->Count() > 0) {
            if (items->Items(0)->Name() == "SkinSelectItem") {
                TMenuItem* old = items->Items(0);
                // The children are removed and freed from the front until none is left, and only
                // then the item that held them.
                while (old->Count() > 0) {
                    TMenuItem* sub = old->Items(0);
                    old->Remove(sub);
                    sub->Free();
                }
                items->Remove(old);
                old->Free();
                // The divider that followed it is used again.
                if (items->Count() > 0 && items->Items(0)->Caption() == "-") {
                    // MakeSkinItems inserts a new divider together with the new list, so the old
                    // one goes too; otherwise the dividers would pile up with each drop.
                    TMenuItem* divider = items->Items(0);
                    items->Remove(divider);
                    divider->Free();
                }
            }
            skinSysMenu_->MakeSkinItems();
        }
        if (m->SkinableMenus()) m->SkinableMenus()->HookPopupMenu(skinSysMenu_.get(), true);
        skinSysMenu_->SetWindowHandle(window);
        skinSysMenu_->Popup(x, y);
        // A command chosen from the popup may have destroyed the window, so it is tested first.
        if (IsWindow(window)) skinSysMenu_->SetWindowHandle(nullptr);
        return;
    }
    const HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) return;
    // The items follow the skinner's rules; the caption is not redrawn while they change.
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    SetWindowLongW(window, GWL_STYLE, style & ~WS_VISIBLE);
    auto enable = [menu](UINT command, bool on) { EnableMenuItem(menu, command, on ? MF_ENABLED : MF_GRAYED | MF_DISABLED); };
    enable(SC_RESTORE, skinSysMenu_->VisibleRestore() && skinSysMenu_->EnabledRestore());
    // EnabledMove rules out a maximized form only, so the minimized state is tested here in
    // addition.
    enable(SC_MOVE, skinSysMenu_->EnabledMove() && !IsIconic(window));
    enable(SC_SIZE, skinSysMenu_->VisibleSize() && skinSysMenu_->EnabledSize() && Form->WindowState() == wsNormal);
    enable(SC_MINIMIZE, skinSysMenu_->VisibleMin() && skinSysMenu_->EnabledMin());
    enable(SC_MAXIMIZE, skinSysMenu_->VisibleMax() && skinSysMenu_->EnabledMax());
    enable(SC_CLOSE, skinSysMenu_->VisibleClose());
    // The style is read again and just the visible bit is put back, so other changes made
    // meanwhile survive and a window that was hidden stays hidden.
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | (style & WS_VISIBLE));
    // TPM_RETURNCMD makes the call return the chosen command instead of sending it; 0 means that
    // the menu was dismissed.
    const int command = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window, nullptr));
    if (command != 0 && IsWindow(window)) PostMessage(window, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
}

// ---- The dialog's menu ----

TvnSystemMenu::TvnSystemMenu(TComponent* owner) : TvCustomSysMenu(owner) {
    // Items are appended in the order of the calls below, which is the order the user sees.
    auto add = [this](const char* name, const String& caption, void (TvnSystemMenu::*click)(TObject*)) {
        auto* item = new TMenuItem(this);
        item->SetName(name);
        item->SetCaption(caption);
        if (click) item->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
        Items()->Add(item);
        return item;
    };
    ItemRestore = add("miRestore", vns_RestoreStr, &TvnSystemMenu::RestoreClick);
    ItemMove = add("miMove", vns_MoveStr, &TvnSystemMenu::MoveClick);
    ItemSize = add("miSize", vns_SizeStr, &TvnSystemMenu::SizeClick);
    ItemMinimize = add("miMinimize", vns_MinimizeStr, &TvnSystemMenu::MinClick);
    ItemMaximize = add("miMaximize", vns_MaximizeStr, &TvnSystemMenu::MaxClick);
    auto* divider = new TMenuItem(this);
    divider->SetCaption("-");
    Items()->Add(divider);
    ItemClose = add("miClose", vns_CloseStr, &TvnSystemMenu::CloseClick);
    // Alt+F4.
    ItemClose->SetShortCut(0x8073);
}

void TvnSystemMenu::UpdateItems() {
    if (!FDialog) return;
    // The items ask the adapter and not this class's own overrides: those answer false for all but
    // Close, because they serve the caption's buttons.
    ItemRestore->SetVisible(FDialog->VisibleRestore());
    ItemMove->SetVisible(true);
    ItemSize->SetVisible(VisibleSize());
    ItemMinimize->SetVisible(FDialog->VisibleMin());
    ItemMaximize->SetVisible(FDialog->VisibleMax());
    ItemClose->SetVisible(FDialog->VisibleClose());
    ItemRestore->SetEnabled(FDialog->EnabledRestore());
    ItemMove->SetEnabled(EnabledMove());
    ItemSize->SetEnabled(EnabledSize());
    ItemMinimize->SetEnabled(FDialog->EnabledMin());
    ItemMaximize->SetEnabled(FDialog->EnabledMax());
    ItemClose->SetEnabled(true);
}

// The test uses the style saved by the adapter, not the window's present one.
bool TvnSystemMenu::VisibleClose() const { return FDialog && (FDialog->FSavedStyle & WS_SYSMENU); }

bool TvnSystemMenu::EnabledMove() const { return FDialog && !IsZoomed(FDialog->FHandle); }

bool TvnSystemMenu::EnabledSize() const {
    return FDialog && FDialog->FBorderStyle != vnbsSingle && !IsIconic(FDialog->FHandle);
}

bool TvnSystemMenu::VisibleSize() const {
    // The three border styles named here have no sizing border. vnbsSingle still shows the item,
    // but EnabledSize greys it.
    return FDialog && FDialog->FBorderStyle != vnbsDialog && FDialog->FBorderStyle != vnbsNone &&
           FDialog->FBorderStyle != vnbsToolWindow;
}

void TvnSystemMenu::command(WPARAM value) {
    // The handle is checked because the dialog's window can be gone while the menu still exists.
    if (FDialog && IsWindow(FDialog->FHandle)) SendMessage(FDialog->FHandle, WM_SYSCOMMAND, value, 0);
}

void TvnSystemMenu::CloseClick(TObject*) { command(SC_CLOSE); }
void TvnSystemMenu::MoveClick(TObject*) { command(SC_MOVE); }
void TvnSystemMenu::SizeClick(TObject*) { command(SC_SIZE); }
void TvnSystemMenu::MinClick(TObject*) { command(SC_MINIMIZE); }

void TvnSystemMenu::RestoreClick(TObject*) {
    command(SC_RESTORE);
    // The dialog's state has changed by now, since the command was sent and not posted.
    UpdateItems();
}

void TvnSystemMenu::MaxClick(TObject*) {
    command(SC_MAXIMIZE);
    UpdateItems();
}
