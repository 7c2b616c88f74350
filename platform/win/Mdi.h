#pragma once
// Multiple-document windows: a frame window holds a client window of the system class
// "MDIClient", which holds the documents' child windows. The client creates, activates, arranges,
// maximises and restores its children on request (the WM_MDI messages) and keeps the frame's
// window menu listing them. While a child is maximised its caption's buttons move into the
// frame's menu bar: its system menu as the bar's first item, minimise, restore and close as its
// last items, and the frame's caption reads "Frame - [Child]".
//
// A frame passes what it does not handle to DefFrameProc, a child to DefMDIChildProc.
//
// Threads: the user-interface thread, as the windows.

#include "platform/win/Menu.h"
#include "platform/win/WinUser.h"

constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr UINT WM_MDISETMENU = 0x0230;
// Lists the children in the window menu again and puts a maximised child's items back into a
// frame bar that was filled anew.
constexpr UINT WM_MDIREFRESHMENU = 0x0234;
// The client works out its scroll bars again (it posts this to itself after a child moved).
constexpr UINT WM_MDICALCSCROLL = 0x003F;

constexpr DWORD MDIS_ALLCHILDSTYLES = 0x0001;
constexpr WPARAM MDITILE_VERTICAL = 0x0000;
constexpr WPARAM MDITILE_HORIZONTAL = 0x0001;
constexpr WPARAM MDITILE_SKIPDISABLED = 0x0002;
constexpr WPARAM MDITILE_ZORDER = 0x0004;

// The pictures of the menu-bar items a maximised child leaves in its frame's menu bar; the
// system-menu item's data is the child window, whose small icon it shows.
inline const HBITMAP HBMMENU_SYSTEM = reinterpret_cast<HBITMAP>(std::uintptr_t{1});
inline const HBITMAP HBMMENU_MBAR_RESTORE = reinterpret_cast<HBITMAP>(std::uintptr_t{2});
inline const HBITMAP HBMMENU_MBAR_MINIMIZE = reinterpret_cast<HBITMAP>(std::uintptr_t{3});
inline const HBITMAP HBMMENU_MBAR_CLOSE = reinterpret_cast<HBITMAP>(std::uintptr_t{5});
inline const HBITMAP HBMMENU_MBAR_CLOSE_D = reinterpret_cast<HBITMAP>(std::uintptr_t{6});
inline const HBITMAP HBMMENU_MBAR_MINIMIZE_D = reinterpret_cast<HBITMAP>(std::uintptr_t{7});

// The creation record of an "MDIClient" window (lpCreateParams of CreateWindowEx).
struct CLIENTCREATESTRUCT {
    // The frame's menu that lists the children (may be null).
    HMENU hWindowMenu = nullptr;
    // The first child's identifier; the children count up from it.
    UINT idFirstChild = 0;
};

// What WM_MDICREATE makes; the child's CREATESTRUCT points to it as lpCreateParams.
struct MDICREATESTRUCT {
    LPCSTR szClass = nullptr;
    LPCSTR szTitle = nullptr;
    HINSTANCE hOwner = nullptr;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int cx = CW_USEDEFAULT;
    int cy = CW_USEDEFAULT;
    DWORD style = 0;
    LPARAM lParam = 0;
};

LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
HWND CreateMDIWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND client,
                     HINSTANCE instance, LPARAM lParam);
// Ctrl+F4 closes and Ctrl+F6 activates the next child; true when the key was one of these.
BOOL TranslateMDISysAccel(HWND client, MSG* msg);

inline LRESULT DefFrameProcW(HWND f, HWND c, UINT m, WPARAM w, LPARAM l) { return DefFrameProc(f, c, m, w, l); }
inline LRESULT DefMDIChildProcW(HWND h, UINT m, WPARAM w, LPARAM l) { return DefMDIChildProc(h, m, w, l); }
