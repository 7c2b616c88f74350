#pragma once
// The "SysLink" class: a line of text whose parts between <A> and </A> are links. A click on a
// link (or Enter while it has the focus) tells the parent with WM_NOTIFY, NM_CLICK or NM_RETURN,
// and an NMLINK that names the link's index, ID and HREF.
//
// Threads: the thread of the window.

#include "platform/win/WinCtrls.h"

namespace controls {

constexpr const char* WC_LINK = "SysLink";
LRESULT SysLinkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls

constexpr DWORD LWS_TRANSPARENT = 0x0001;
constexpr DWORD LWS_IGNORERETURN = 0x0002;

constexpr UINT LM_HITTEST = WM_USER + 0x300;
constexpr UINT LM_GETIDEALHEIGHT = WM_USER + 0x301;
constexpr UINT LM_SETITEM = WM_USER + 0x302;
constexpr UINT LM_GETITEM = WM_USER + 0x303;

constexpr UINT LIF_ITEMINDEX = 0x00000001;
constexpr UINT LIF_STATE = 0x00000002;
constexpr UINT LIF_ITEMID = 0x00000004;
constexpr UINT LIF_URL = 0x00000008;

constexpr UINT LIS_FOCUSED = 0x00000001;
constexpr UINT LIS_ENABLED = 0x00000002;
constexpr UINT LIS_VISITED = 0x00000004;

constexpr int MAX_LINKID_TEXT = 48;
constexpr int L_MAX_URL_LENGTH = 2048 + 32 + 4;

struct LITEM {
    UINT mask = 0;
    int iLink = 0;
    UINT state = 0;
    UINT stateMask = 0;
    char szID[MAX_LINKID_TEXT] = {};
    char szUrl[L_MAX_URL_LENGTH] = {};
};

struct LHITTESTINFO {
    POINT pt;
    LITEM item;
};

struct NMLINK {
    NMHDR hdr;
    LITEM item;
};
