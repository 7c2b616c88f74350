// The menu functions: making menus, adding, changing, reading and removing items, and the
// menus of windows (menu bar and system menu).

#include <algorithm>
#include <cstring>

#include "platform/win/Menu.h"
#include "platform/win/MenuModel.h"
#include "platform/win/WindowManager.h"

using namespace win;
using namespace win::menus;

namespace {

// An item from the flags of AppendMenu, InsertMenu and ModifyMenu.
MenuItem itemFromFlags(UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    MenuItem item;
    // The MF_ flags are split over two fields: kind and placement go to type, changeable marks to
    // state. Flags that steer the call, such as MF_POPUP and MF_BYPOSITION, end up in neither.
    // MF_CHECKED | MF_MENUBREAK, for instance, gives state MF_CHECKED and type MF_MENUBREAK.
    item.type = flags & (MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY | MF_OWNERDRAW | MF_SEPARATOR | MF_BITMAP);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
    if (flags & MF_POPUP) {
        item.subMenu = reinterpret_cast<HMENU>(idOrSubmenu);
        // The submenu's handle, cut to a UINT, doubles as the item's id, so findItem by command
        // can still find this item when the caller names it by that handle.
        item.id = static_cast<UINT>(idOrSubmenu);
    } else {
        item.id = static_cast<UINT>(idOrSubmenu);
    }
    // The text parameter changes meaning with the flags, tested in this order: the application's
    // own value for an owner-drawn item, a bitmap handle for MF_BITMAP, otherwise a string. A
    // separator's text is ignored.
    if (flags & MF_OWNERDRAW) item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (flags & MF_BITMAP) item.bitmap = static_cast<HBITMAP>(reinterpret_cast<HGDIOBJ>(const_cast<char*>(text)));
    else if (!(flags & MF_SEPARATOR) && text) item.text = text;
    return item;
}

// Where an item goes in: before the item named by position or command, or at the end. The menu
// that receives it may be a submenu of `menu` when it is named by command.
bool insertionPoint(HMENU menu, UINT position, UINT flags, MenuRecord** target, std::size_t* index) {
    MenuRecord* record = find(menu);
    if (!record) return false;
    // A position past the end is cut to the item count, which items.insert accepts as the end. In
    // a menu of 3 items both 3 and 0xFFFFFFFF give index 3.
    if (flags & MF_BYPOSITION) {
        *target = record;
        *index = position >= record->items.size() ? record->items.size() : position;
        return true;
    }
    // findItem fills in the holding menu and the position together, so the index counts within
    // that menu, which need not be the one passed in. When nothing is found it writes neither, and
    // the fallback sets both.
    int at = -1;
    if (!findItem(menu, position, flags, target, &at)) {
        // An unknown command appends, as a position past the end does.
        *target = record;
        *index = record->items.size();
        return true;
    }
    *index = static_cast<std::size_t>(at);
    return true;
}

// Changes the fields named in fMask and leaves the rest. InsertMenuItem runs it on a fresh item,
// so unnamed fields keep their defaults; SetMenuItemInfo runs it on the stored item, so they keep
// their present values.
void applyInfo(MenuItem& item, const MENUITEMINFO& info) {
    if (info.fMask & MIIM_FTYPE) item.type = info.fType;
    if (info.fMask & MIIM_TYPE) {
        item.type = info.fType;
        if (info.fType & MFT_BITMAP) {
            item.bitmap = static_cast<HBITMAP>(reinterpret_cast<HGDIOBJ>(info.dwTypeData));
        } else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
            // A std::string must not be built from a null pointer, so null stands for an empty
            // text.
            item.text = info.dwTypeData ? info.dwTypeData : "";
        }
    }
    // Comes after MIIM_TYPE, so when both bits are set the text is taken here even for a separator
    // or an owner-drawn item.
    if (info.fMask & MIIM_STRING) item.text = info.dwTypeData ? info.dwTypeData : "";
    if (info.fMask & MIIM_STATE) item.state = info.fState;
    if (info.fMask & MIIM_ID) item.id = info.wID;
    if (info.fMask & MIIM_SUBMENU) item.subMenu = info.hSubMenu;
    if (info.fMask & MIIM_CHECKMARKS) {
        item.checkedBitmap = info.hbmpChecked;
        item.uncheckedBitmap = info.hbmpUnchecked;
    }
    if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
    if (info.fMask & MIIM_BITMAP) item.bitmap = info.hbmpItem;
}

// Copies an item text as GetMenuString and GetMenuItemInfo do: `size` counts the terminator;
// without a buffer only the length is told.
int copyText(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return static_cast<int>(text.size());
    // One byte is held back for the terminator, and the result counts characters without it.
    // "Open" with size 3 copies "Op", adds the zero and returns 2.
    const int count = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
}

// A change of a window's menu bar shows at its next frame calculation.
void repaintBarOf(MenuRecord* menu) {
    if (!menu) return;
    menu->changed();
}

} // namespace

HMENU CreateMenu() { return create(false); }

HMENU CreatePopupMenu() { return create(true); }

BOOL DestroyMenu(HMENU menu) {
    // destroy() passes over an unknown handle in silence, so this lookup is what yields FALSE.
    // Submenus are destroyed along with the menu, and their handles are dead afterwards too.
    if (!find(menu)) return FALSE;
    destroy(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return find(menu) ? TRUE : FALSE; }

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    MenuRecord* target = nullptr;
    std::size_t index = 0;
    // The flags serve twice: here they tell how position is meant, and in itemFromFlags they give
    // the new item's type and state. From here on target must be used rather than menu, as the
    // item may go into a submenu.
    if (!insertionPoint(menu, position, flags, &target, &index)) return FALSE;
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), itemFromFlags(flags, idOrSubmenu, text));
    repaintBarOf(target);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    MenuRecord* record = find(menu);
    if (!record) return FALSE;
    record->items.push_back(itemFromFlags(flags & ~MF_BYPOSITION, idOrSubmenu, text));
    repaintBarOf(record);
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    MenuRecord* holder = nullptr;
    MenuItem* item = findItem(menu, position, flags, &holder);
    if (!item) return FALSE;
    // The item is replaced whole, so a check mark or grey state that the flags don't repeat is
    // gone afterwards.
    MenuItem replacement = itemFromFlags(flags, idOrSubmenu, text);
    // The application's value outlives the change, except for an owner-drawn item, which has just
    // received a new one through the text parameter.
    replacement.data = (flags & MF_OWNERDRAW) ? replacement.data : item->data;
    *item = replacement;
    repaintBarOf(holder);
    return TRUE;
}

BOOL InsertMenuItem(HMENU menu, UINT position, BOOL byPosition, const MENUITEMINFO* info) {
    if (!info) return FALSE;
    MenuRecord* target = nullptr;
    std::size_t index = 0;
    if (!insertionPoint(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &target, &index)) return FALSE;
    MenuItem item;
    applyInfo(item, *info);
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), item);
    repaintBarOf(target);
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT position, BOOL byPosition, const MENUITEMINFO* info) {
    if (!info) return FALSE;
    MenuRecord* holder = nullptr;
    MenuItem* item = findItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &holder);
    if (!item) return FALSE;
    applyInfo(*item, *info);
    repaintBarOf(holder);
    return TRUE;
}

BOOL GetMenuItemInfo(HMENU menu, UINT position, BOOL byPosition, MENUITEMINFO* info) {
    if (!info) return FALSE;
    const MenuItem* item = findItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!item) return FALSE;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = item->type;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        // With MIIM_TYPE alone a separator or a bitmap item reports no text; MIIM_STRING asks for
        // the text whatever the type.
        const bool hasText = !(item->type & (MFT_SEPARATOR | MFT_BITMAP)) || (info->fMask & MIIM_STRING);
        if (hasText) {
            const int length = static_cast<int>(item->text.size());
            if (info->dwTypeData && info->cch > 0) info->cch = static_cast<UINT>(copyText(item->text, info->dwTypeData, static_cast<int>(info->cch) + 1));
            else info->cch = static_cast<UINT>(length);
        } else if (item->type & MFT_BITMAP) {
            // Under MIIM_TYPE the bitmap handle travels in dwTypeData, the same field from which
            // applyInfo reads it.
            info->dwTypeData = reinterpret_cast<LPSTR>(item->bitmap);
        }
    }
    if (info->fMask & MIIM_STATE) info->fState = item->state;
    if (info->fMask & MIIM_ID) info->wID = item->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = item->subMenu;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = item->checkedBitmap;
        info->hbmpUnchecked = item->uncheckedBitmap;
    }
    if (info->fMask & MIIM_DATA) info->dwItemData = item->data;
    if (info->fMask & MIIM_BITMAP) info->hbmpItem = item->bitmap;
    return TRUE;
}

namespace {

// Shared by DeleteMenu and RemoveMenu, which differ in what becomes of the submenu. By command the
// item may lie in a submenu, so the erasing is done in holder.
BOOL removeItem(HMENU menu, UINT position, UINT flags, bool destroySubmenu) {
    MenuRecord* holder = nullptr;
    int at = -1;
    MenuItem* item = findItem(menu, position, flags, &holder, &at);
    if (!item) return FALSE;
    // Copied before the erase, after which item no longer points at the removed entry.
    const HMENU subMenu = item->subMenu;
    holder->items.erase(holder->items.begin() + at);
    // Keeps the selection on the same item: with item 4 selected, removing item 2 makes it 3,
    // while removing item 4 itself leaves nothing selected (-1).
    if (holder->selected == at) holder->selected = -1;
    else if (holder->selected > at) --holder->selected;
    if (destroySubmenu && subMenu) DestroyMenu(subMenu);
    repaintBarOf(holder);
    return TRUE;
}

} // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return removeItem(menu, position, flags, true); }

// The submenu stays in the handle table, so the caller can attach it elsewhere or has to destroy
// it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return removeItem(menu, position, flags, false); }

int GetMenuItemCount(HMENU menu) {
    const MenuRecord* record = find(menu);
    // An unknown menu gives -1, which tells it apart from an empty one with 0.
    return record ? static_cast<int>(record->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    const MenuRecord* record = find(menu);
    if (!record || position < 0 || static_cast<std::size_t>(position) >= record->items.size()) return static_cast<UINT>(-1);
    const MenuItem& item = record->items[static_cast<std::size_t>(position)];
    // An item that opens a submenu has no command to report, so it answers -1 like a bad position,
    // although an id is stored for it.
    return item.subMenu ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    const MenuRecord* record = find(menu);
    // Null stands both for a bad menu or position and for an item without a submenu.
    if (!record || position < 0 || static_cast<std::size_t>(position) >= record->items.size()) return nullptr;
    return record->items[static_cast<std::size_t>(position)].subMenu;
}

UINT GetMenuState(HMENU menu, UINT position, UINT flags) {
    const MenuItem* item = findItem(menu, position, flags);
    if (!item) return static_cast<UINT>(-1);
    UINT state = (item->state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT)) |
                 (item->type & (MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_SEPARATOR | MF_BITMAP | MF_RIGHTJUSTIFY));
    if (item->subMenu) {
        // A submenu item tells its submenu's item count in the high byte.
        const int count = std::max(0, GetMenuItemCount(item->subMenu));
        // The count takes the place of the flags above the low byte, which the mask drops so that
        // they can't mix with it. A greyed item whose submenu has 3 items gives 0x10 | 0x300 |
        // 0x01 = 0x311. A submenu handle that no longer exists counts as 0 items.
        state = MF_POPUP | (static_cast<UINT>(count) << 8) | (state & 0xFF);
    }
    return state;
}

int GetMenuString(HMENU menu, UINT position, LPSTR buffer, int size, UINT flags) {
    const MenuItem* item = findItem(menu, position, flags);
    if (!item) return 0;
    if (buffer && size > 0) buffer[0] = '\0';
    return copyText(item->text, buffer, size);
}

BOOL EnableMenuItem(HMENU menu, UINT position, UINT enable) {
    // Just the MF_BYPOSITION bit is passed on, as the other bits of the argument are the new
    // state. Without it the search is by command and reaches into submenus.
    MenuItem* item = findItem(menu, position, enable & MF_BYPOSITION);
    if (!item) return -1;
    const UINT previous = item->state & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared before the new ones go in, so MF_ENABLED, which is zero, takes off
    // grey and disabled at once. The return value holds the bits as they were before.
    item->state = (item->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT position, UINT check) {
    MenuItem* item = findItem(menu, position, check & MF_BYPOSITION);
    // -1 marks a missing item, since 0 already means that the item was unchecked.
    if (!item) return static_cast<DWORD>(-1);
    const DWORD previous = item->state & MF_CHECKED;
    item->state = (item->state & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    MenuRecord* holder = nullptr;
    int firstAt = -1;
    int lastAt = -1;
    if (!findItem(menu, first, flags, &holder, &firstAt)) return FALSE;
    MenuRecord* lastHolder = nullptr;
    // First, last and checked item must share one menu, because the loop walks positions of
    // holder. A search by command could otherwise yield positions from different submenus. Nothing
    // has been changed when this fails.
    if (!findItem(menu, last, flags, &lastHolder, &lastAt) || lastHolder != holder) return FALSE;
    int checkAt = -1;
    MenuRecord* checkHolder = nullptr;
    if (!findItem(menu, check, flags, &checkHolder, &checkAt) || checkHolder != holder) return FALSE;
    // The ends may come in either order. If the checked item lies outside the range, the loop
    // unchecks the whole range and checks nothing.
    for (int i = std::min(firstAt, lastAt); i <= std::max(firstAt, lastAt); ++i) {
        MenuItem& item = holder->items[static_cast<std::size_t>(i)];
        if (i == checkAt) {
            // The radio type stays on items that are unchecked later; painting looks at it just
            // for checked items, to pick the bullet instead of the check mark.
            item.type |= MFT_RADIOCHECK;
            item.state |= MF_CHECKED;
        } else {
            item.state &= ~MF_CHECKED;
        }
    }
    return TRUE;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT position, UINT hilite) {
    MenuItem* item = findItem(menu, position, hilite & MF_BYPOSITION);
    if (!item) return FALSE;
    item->state = (item->state & ~MF_HILITE) | (hilite & MF_HILITE);
    // The bar is redrawn when menu is the window's own bar; for another menu just the state
    // changes.
    if (GetMenu(hwnd) == menu) DrawMenuBar(hwnd);
    return TRUE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT position, UINT byPosition) {
    MenuRecord* record = find(menu);
    if (!record) return FALSE;
    // The old default is cleared before the new one is looked up, so at most one item of this menu
    // carries the mark. It also means that a failed lookup leaves the menu without a default, and
    // that -1 has nothing more to do.
    for (MenuItem& item : record->items) item.state &= ~MFS_DEFAULT;
    if (position == static_cast<UINT>(-1)) return TRUE;
    MenuRecord* holder = nullptr;
    MenuItem* item = findItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &holder);
    // A search by command can end in a submenu, but the default belongs to the menu passed in, so
    // such a find is refused.
    if (!item || holder != record) return FALSE;
    item->state |= MFS_DEFAULT;
    record->changed();
    return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
    const MenuRecord* record = find(menu);
    if (!record) return static_cast<UINT>(-1);
    for (std::size_t i = 0; i < record->items.size(); ++i)
        if (record->items[i].state & MFS_DEFAULT) return byPosition ? static_cast<UINT>(i) : record->items[i].id;
    return static_cast<UINT>(-1);
}

HMENU GetMenu(HWND hwnd) {
    Window* window = windowOf(hwnd);
    // A child window has no menu bar, so it answers null here, and SetMenu and DrawMenuBar turn it
    // away too.
    return window && !window->isChild() ? window->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* window = windowOf(hwnd);
    if (!window || window->isChild()) return FALSE;
    // Null is allowed and takes the bar away; any other handle must be in the table. The previous
    // menu is not destroyed, so it remains the caller's to destroy.
    if (menu && !find(menu)) return FALSE;
    window->menu = menu;
    if (MenuRecord* record = find(menu)) record->changed();
    // Position, size, order and activation stay as they are; SWP_FRAMECHANGED makes the window
    // work out its frame again, which gives the bar its room.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    Window* window = windowOf(hwnd);
    if (!window || window->isChild() || !window->menu) return FALSE;
    if (MenuRecord* record = find(window->menu)) record->changed();
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    // Reverting throws the changed menu away and returns null. The next call without revert finds
    // no system menu and has systemMenuOf build the standard one.
    if (revert) {
        Window* window = windowOf(hwnd);
        if (window && window->systemMenu) {
            DestroyMenu(window->systemMenu);
            window->systemMenu = nullptr;
        }
        return nullptr;
    }
    return systemMenuOf(hwnd, true);
}

namespace {

// Where the items of a menu lie on the screen: the window's menu bar or the popup showing it.
bool itemOrigin(HWND hwnd, MenuRecord& menu, POINT* origin) {
    // A popup on screen has its own window, and its item rectangles count from that window's
    // client corner. IsWindow guards against a handle left from a closed popup.
    if (menu.window && IsWindow(menu.window)) {
        *origin = clientOriginOnScreen(windowOf(menu.window));
        return true;
    }
    Window* window = windowOf(hwnd);
    // Without a popup window the menu must be the bar of hwnd itself; otherwise its items have no
    // place on the screen.
    if (!window || window->menu != menu.handle || window->isChild()) return false;
    const NonClientLayout layout = layoutOf(window);
    if (layout.menuBar.IsEmpty()) return false;
    *origin = layout.menuBar.TopLeft();
    return true;
}

} // namespace

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* rect) {
    MenuRecord* record = find(menu);
    // The position counts in this menu alone; submenus are not searched.
    if (!record || !rect || position >= record->items.size()) return FALSE;
    POINT origin;
    if (!itemOrigin(hwnd, *record, &origin)) return FALSE;
    *rect = record->items[position].rect.Offset(origin.X, origin.Y);
    return TRUE;
}

int MenuItemFromPoint(HWND hwnd, HMENU menu, POINT screenPoint) {
    MenuRecord* record = find(menu);
    POINT origin;
    if (!record || !itemOrigin(hwnd, *record, &origin)) return -1;
    // The point is moved into the menu's own coordinates once, rather than each rectangle to the
    // screen. A point in the gap between two popup columns hits no item and gives -1.
    const POINT local = screenPoint - origin;
    for (std::size_t i = 0; i < record->items.size(); ++i)
        if (record->items[i].rect.Contains(local)) return static_cast<int>(i);
    return -1;
}
