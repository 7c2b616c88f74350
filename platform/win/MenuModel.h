#pragma once
// The window manager's own menu records: the items of each menu handle, how a popup menu and a
// menu bar lay their items out, and how items are painted (classic look, or by the owner for
// owner-drawn items). Internal to platform/win: callers use Menu.h.
//
// Threads: the user-interface thread.

#include <string>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/Menu.h"

namespace win::menus {

struct MenuItem {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    HMENU subMenu = nullptr;
    HBITMAP checkedBitmap = nullptr;
    HBITMAP uncheckedBitmap = nullptr;
    HBITMAP bitmap = nullptr;
    ULONG_PTR data = 0;
    std::string text;
    // Where the last layout put the item: a popup's client coordinates, or the menu bar's own
    // coordinates (its top-left corner is 0, 0).
    RECT rect;
    // A popup's shortcut column (text after a tab) starts here, relative to the item's left.
    int tabOffset = 0;

    bool separator() const { return (type & MFT_SEPARATOR) != 0; }
    bool ownerDraw() const { return (type & MFT_OWNERDRAW) != 0; }
    bool disabled() const { return (state & MFS_GRAYED) != 0; }
    bool checked() const { return (state & MFS_CHECKED) != 0; }
    // Items that the selection may rest on.
    bool selectable() const { return !separator() || ownerDraw(); }
};

struct MenuRecord {
    HMENU handle = nullptr;
    bool popup = false;
    std::vector<MenuItem> items;
    // The window whose system menu this is: its commands go out as WM_SYSCOMMAND.
    HWND systemOf = nullptr;
    // The "#32768" window showing the menu, while it is shown.
    HWND window = nullptr;
    // The window told about the menu's items while it is shown (WM_MEASUREITEM, WM_DRAWITEM).
    HWND owner = nullptr;
    // The selected item while the menu loop runs, -1 when none.
    int selected = -1;
    // Menu bar state while the loop runs: the selected item's popup is dropped.
    bool barOpen = false;
    // Underline the mnemonics: the menu was opened with the keyboard.
    bool keyboardCues = false;
    // The popup's client size from its last layout.
    SIZE size;
    // The menu bar's layout is kept for the width it was made for until the menu changes.
    int barWidth = -1;
    int barHeight = 0;

    void changed() { barWidth = -1; }
};

MenuRecord* find(HMENU handle);
HMENU create(bool popup);
void destroy(HMENU handle);

// The item named by command (searched in submenus too) or by position; the menu that holds it
// is returned through `holder`.
MenuItem* findItem(HMENU menu, UINT item, UINT flags, MenuRecord** holder = nullptr, int* position = nullptr);

// The font of menu texts (bold for default items); the caller deletes it.
HFONT createMenuFont(bool bold);

// Popups: sends WM_MEASUREITEM for owner-drawn items and places every item in columns.
void layoutPopup(MenuRecord& menu, HWND owner);
// Menu bars: places the items in lines across `width` pixels; returns the bar's height.
int layoutBar(MenuRecord& menu, HWND owner, int width);
// The height the menu bar of `menu` takes in a window whose bar is `width` pixels wide.
int barHeight(HMENU menu, HWND owner, int width);

// Painting of a popup's client area, of one popup item, and of a whole menu bar whose top-left
// corner is at `origin` in the coordinates of `dc`.
void paintPopup(MenuRecord& menu, HDC dc);
void paintPopupItem(MenuRecord& menu, int index, HDC dc, UINT action);
void paintBar(MenuRecord& menu, HDC dc, HWND owner, POINT origin);
void paintBarItem(MenuRecord& menu, int index, HDC dc, HWND owner, POINT origin, UINT action);

// The mnemonic of an item text (the character after a single "&"), lower case, or 0.
char mnemonicOf(const std::string& text);

// The system menu of a window, and the states of its items brought up to date with the window.
HMENU systemMenuOf(HWND hwnd, bool create);
void updateSystemMenu(HWND hwnd, HMENU menu);
// Menus that die with their window: its menu bar and its system menu.
void windowDestroyed(HWND hwnd, HMENU bar);

// The menu loops DefWindowProc starts: the system menu at a screen point, the menu bar opened
// on the item under a screen point, and the menu keys (0 for Alt or F10 alone, ' ' for the
// system menu, a mnemonic for the bar item it names).
void trackSystemMenu(HWND hwnd, POINT at, bool keyboard);
void trackMenuBar(HWND hwnd, POINT screen);
void trackMenuKey(HWND hwnd, char key);
bool menuLoopRunning();

} // namespace win::menus
