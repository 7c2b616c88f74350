#pragma once
// The "ComboBoxEx32" class: a combo box whose items carry an image, a selected image, an overlay
// and an indent. It holds an owner-drawn "ComboBox" child (CBEM_GETCOMBOCONTROL) whose items it
// draws; the child's notifications reach the parent as the ComboBoxEx's own.
//
// Threads: the thread of the window.

#include "platform/win/WinCtrls.h"

namespace controls {

constexpr const char* WC_COMBOBOXEX = "ComboBoxEx32";
LRESULT ComboBoxExWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls

constexpr UINT CBEM_INSERTITEM = WM_USER + 11;
constexpr UINT CBEM_SETIMAGELIST = WM_USER + 2;
constexpr UINT CBEM_GETIMAGELIST = WM_USER + 3;
constexpr UINT CBEM_DELETEITEM = CB_DELETESTRING;
constexpr UINT CBEM_GETCOMBOCONTROL = WM_USER + 6;
constexpr UINT CBEM_GETEDITCONTROL = WM_USER + 7;
constexpr UINT CBEM_SETEXSTYLE = WM_USER + 8;
constexpr UINT CBEM_GETEXSTYLE = WM_USER + 9;
constexpr UINT CBEM_GETEXTENDEDSTYLE = WM_USER + 9;
constexpr UINT CBEM_HASEDITCHANGED = WM_USER + 10;
constexpr UINT CBEM_SETITEM = WM_USER + 12;
constexpr UINT CBEM_GETITEM = WM_USER + 13;
constexpr UINT CBEM_SETEXTENDEDSTYLE = WM_USER + 14;

constexpr UINT CBEIF_TEXT = 0x00000001;
constexpr UINT CBEIF_IMAGE = 0x00000002;
constexpr UINT CBEIF_SELECTEDIMAGE = 0x00000004;
constexpr UINT CBEIF_OVERLAY = 0x00000008;
constexpr UINT CBEIF_INDENT = 0x00000010;
constexpr UINT CBEIF_LPARAM = 0x00000020;

constexpr DWORD CBES_EX_NOEDITIMAGE = 0x00000001;
constexpr DWORD CBES_EX_NOEDITIMAGEINDENT = 0x00000002;
constexpr DWORD CBES_EX_PATHWORDBREAKPROC = 0x00000004;
constexpr DWORD CBES_EX_NOSIZELIMIT = 0x00000008;
constexpr DWORD CBES_EX_CASESENSITIVE = 0x00000010;

constexpr UINT CBEN_FIRST = 0U - 800U;
constexpr UINT CBEN_INSERTITEM = CBEN_FIRST - 1;
constexpr UINT CBEN_DELETEITEM = CBEN_FIRST - 2;

struct COMBOBOXEXITEM {
    UINT mask = 0;
    INT_PTR iItem = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int iOverlay = 0;
    int iIndent = 0;
    LPARAM lParam = 0;
};
using COMBOBOXEXITEMW = COMBOBOXEXITEM;

struct NMCOMBOBOXEX {
    NMHDR hdr;
    COMBOBOXEXITEM ceItem;
};
