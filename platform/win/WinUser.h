/*
 * Gives a program what it needs to create windows, answer their messages, paint them and read
 * input. A class is registered with a window procedure, CreateWindowEx makes a window of it, and
 * messages reach that procedure either directly from SendMessage or through the thread's queue by
 * way of GetMessage and DispatchMessage. Many of the records travel as a pointer in a message's
 * lParam, so a message number, its record and its flags belong together. The inline bodies only
 * forward to another function or convert a value.
 */
#pragma once
// The window manager's public names: message numbers, styles, flags, records and functions, with
// the host system's own numbers so that code written against it reads the same here.
//
// Threads: a window belongs to the thread that created it. Functions that change a window are
// called on its thread; SendMessage, PostMessage, PostThreadMessage, IsWindow and the queries may
// be called from any thread (a send to another thread's window runs on that thread).

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using LPCSTR = const char*;
using LPSTR = char*;

// ---- Messages -------------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
// Arrives after WM_NCCREATE and before CreateWindowEx returns, so the creator does not yet hold
// the handle. Its lParam points to a CREATESTRUCT, and an answer of -1 abandons the creation.
constexpr UINT WM_CREATE = 0x0001;
// Reaches a parent before its children are destroyed, so child handles can still be used while
// handling it. WM_NCDESTROY comes later, after the children have gone.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
// Ends a message loop: GetMessage returns 0 when it takes this one. It belongs to the thread
// rather than to a window, so no window procedure sees it through DispatchMessage.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
// The lParam points to a WINDOWPOS that the receiver may edit to alter the move before it happens.
// WM_WINDOWPOSCHANGED carries the same record after the fact, and WM_SIZE and WM_MOVE come from
// DefWindowProc's handling of it, so a procedure that swallows it stops receiving those two.
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
// The first of the creation pair, with a CREATESTRUCT in lParam. The answer must be nonzero for
// creation to go on, which makes it a usual place to store the object pointer passed as
// lpCreateParams.
constexpr UINT WM_NCCREATE = 0x0081;
// The last message a window receives. Data attached to the window through GWLP_USERDATA or a
// property can be freed here, but not earlier, since messages still arrive after WM_DESTROY.
constexpr UINT WM_NCDESTROY = 0x0082;
// With a nonzero wParam, lParam points to NCCALCSIZE_PARAMS; with zero it points to a single RECT.
// In both cases the first rectangle comes in as the window's bounds and goes out as the client
// area.
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
// The non-client mouse numbers run parallel to the client ones, 0x0160 lower: 0x00A1 + 0x0160 =
// 0x0201, WM_LBUTTONDOWN, and so on up to 0x00A9 and 0x0209. For these messages wParam holds a
// hit-test code, not MK_ flags, and lParam holds screen coordinates.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
// Sent in place of WM_KEYDOWN when Alt is held, and for F10. A handler that swallows it instead of
// passing it to DefWindowProc loses the standard Alt+F4 and menu keys.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
// Lower end of the keyboard range for the filter arguments of GetMessage and PeekMessage. It
// equals WM_KEYDOWN, so the two cannot both be case labels in one switch.
constexpr UINT WM_KEYFIRST = 0x0100;
// Upper end of the keyboard range, inclusive. It lies past WM_SYSCHAR (0x0106), so a range filter
// also admits 0x0107 to 0x0109, which have no name here.
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_INITDIALOG = 0x0110;
// LOWORD(wParam) is the control or menu item id and HIWORD(wParam) the notification code. The
// lParam is the control's handle, or zero when a menu or accelerator sent the command.
constexpr UINT WM_COMMAND = 0x0111;
// The low four bits of wParam are used by the window system, so wParam must be masked with 0xFFF0
// before it is compared with an SC_ value: 0xF012 & 0xFFF0 gives 0xF010, SC_MOVE.
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_ENTERIDLE = 0x0121;
// The seven colour messages are consecutive, 0x0132 to 0x0138, so a range test can catch them
// together. The receiver gets a device context in wParam and the control in lParam, and answers
// with a brush for the background; it keeps ownership of that brush.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Lower end of the client mouse range, equal to WM_MOUSEMOVE. With WM_MOUSELAST, equal to
// WM_MOUSEWHEEL, it spans 0x0200 to 0x020A; the WM_NC mouse messages fall outside it and need a
// filter of their own.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// Unlike the button messages, lParam holds screen coordinates. The turn is in the high word of
// wParam and is signed, so it is read with GET_WHEEL_DELTA_WPARAM.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_NCMOUSEHOVER = 0x02A0;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_THEMECHANGED = 0x031A;
// Numbers from here to 0x7FFF are private to a window class, so the same number can mean different
// things to two classes and should go only to a window whose class is known.
constexpr UINT WM_USER = 0x0400;
// Numbers from here to 0xBFFF are for the application's own use and do not clash with the WM_USER
// messages of its controls. RegisterWindowMessage hands out numbers from 0xC000 up.
constexpr UINT WM_APP = 0x8000;

// ---- Window styles --------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
// Excludes WS_POPUP. A child is placed in its parent's client coordinates, and the menu argument
// of CreateWindowEx is then its numeric id rather than a menu.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. To test for a caption compare (style & WS_CAPTION) ==
// WS_CAPTION; a plain nonzero test also succeeds for a window that only has a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// The same bit as WS_MINIMIZEBOX. It marks the start of a group on a dialog's control and a
// minimize button on a captioned window, so its meaning depends on the kind of window.
constexpr DWORD WS_GROUP = 0x00020000;
// The same bit as WS_MAXIMIZEBOX, with the same split: a tab stop on a control, a maximize button
// on a captioned window.
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Works out to 0x00CF0000. Since WS_OVERLAPPED is zero it adds nothing and cannot be tested for
// with a mask; an overlapped window is one with neither WS_POPUP nor WS_CHILD.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Works out to 0x80880000. It holds only the WS_BORDER half of WS_CAPTION, so the system menu bit
// shows nothing until WS_CAPTION is added as well.
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Extended styles are a separate word from the WS_ styles and reuse the same bits: WS_EX_LAYERED
// and WS_SYSMENU are both 0x00080000. They go in the exStyle argument or through GWL_EXSTYLE,
// never mixed into the style word.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
// Reports the topmost state. To change it on an existing window, call SetWindowPos with
// HWND_TOPMOST or HWND_NOTOPMOST; writing the bit through GWL_EXSTYLE does not move the window in
// the stacking order.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
// WM_GETICON and WM_SETICON: which of the window's two icons.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
// Meant for WM_GETICON only: it asks for the small icon and lets the system supply one when the
// window has set none.
constexpr WPARAM ICON_SMALL2 = 2;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Without this class style a window gets a second WM_LBUTTONDOWN for a double click instead of
// WM_LBUTTONDBLCLK.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr UINT CS_DROPSHADOW = 0x00020000;

// ---- Window data ----------------------------------------------------------------------------
constexpr int GWLP_WNDPROC = -4;
// The named indices are negative because zero and up address the cbWndExtra bytes reserved by the
// class, so the two ranges cannot meet.
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
// The older GWL_ spellings share the GWLP_ numbers, so either works with GetWindowLong and
// GetWindowLongPtr.
constexpr int GWL_WNDPROC = GWLP_WNDPROC;
constexpr int GWL_HWNDPARENT = GWLP_HWNDPARENT;
constexpr int GWL_ID = GWLP_ID;
constexpr int GWL_USERDATA = GWLP_USERDATA;

// Class indices are for the GetClassLong family only. Numbers repeat between the families: -12 is
// GCLP_HCURSOR here but GWLP_ID for a window, so using the wrong function reads a different value
// without any error.
constexpr int GCL_STYLE = -26;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
// The owner, not the parent. The sibling commands 0 to 3 walk the stacking order from top to
// bottom, and GW_CHILD gives the topmost child.
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;

// ---- Positions and show commands ------------------------------------------------------------
constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch parts of the request off, so flags of 0 means that position, size and
// stacking order are applied and the window may be activated. A call that only resizes therefore
// needs SWP_NOMOVE | SWP_NOZORDER, or its zero x, y and insertAfter take effect.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Forces WM_NCCALCSIZE even when the size stays the same. It is needed after a frame style is
// changed through GWL_STYLE, since the cached frame is otherwise kept.
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
// Set by the window manager in the WINDOWPOS of WM_WINDOWPOSCHANGED.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
constexpr UINT SWP_STATECHANGED = 0x8000;

// Placeholders for the insertAfter argument rather than real windows. HWND_TOP is the null handle,
// so a null insertAfter means "to the top" and not "leave as is"; SWP_NOZORDER says the latter.
// They are inline const because a reinterpret_cast is not allowed in a constexpr initializer.
inline const HWND HWND_TOP = reinterpret_cast<HWND>(0);
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
// Given as the parent to CreateWindowEx, it makes a message-only window, which is not shown, not
// enumerated and not reached by broadcasts.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(-3);
// A target for sending and posting: the message goes to the top-level windows. It is not an
// insertAfter value like the constants above.
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
// The no-activate commands matter for popups and tool windows that must not take the focus: 4
// shows at the normal size, 7 minimized, and 8 at the current size and state.
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// WM_SHOWWINDOW lParam.
constexpr LPARAM SW_PARENTCLOSING = 1;
// These reasons reuse the numbers of the SW_ commands, so 2 is SW_OTHERZOOM in the message but
// SW_SHOWMINIMIZED in ShowWindow. An lParam of 0 means that the message came from a ShowWindow
// call.
constexpr LPARAM SW_OTHERZOOM = 2;
constexpr LPARAM SW_PARENTOPENING = 3;
constexpr LPARAM SW_OTHERUNZOOM = 4;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
// The lParam of WM_SIZE packs the new client width and height, and a minimized window reports 0 by
// 0. Layout code usually returns early on this value to avoid collapsing its children.
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SIZING wParam.
constexpr WPARAM WMSZ_LEFT = 1;
// The corners are sums of their edges: WMSZ_TOP 3 + WMSZ_LEFT 1 = 4, WMSZ_BOTTOM 6 + WMSZ_RIGHT 2
// = 8. They are not bits, so WMSZ_TOP & WMSZ_LEFT is nonzero and edges must be compared by value.
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// ---- Hit-test codes -------------------------------------------------------------------------
constexpr LRESULT HTERROR = -2;
// Passes the hit test on to a window below in the same thread. Being negative, it must be kept in
// a signed type; read as an unsigned 16-bit value it would turn into 65535.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
constexpr LRESULT HTSIZE = HTGROWBOX;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
// The eight sizing codes run in the order of the WMSZ_ edges, 9 higher: HTLEFT 10 - 9 = WMSZ_LEFT
// 1, HTBOTTOMRIGHT 17 - 9 = WMSZ_BOTTOMRIGHT 8. Keep both sequences in step, since code may
// convert by that difference.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTOBJECT = 19;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;

// ---- System commands ------------------------------------------------------------------------
constexpr WPARAM SC_SIZE = 0xF000;
// The commands leave their low four bits clear, which gives room for a detail such as the edge to
// size: SC_SIZE + WMSZ_BOTTOMRIGHT is 0xF008.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_CONTEXTHELP = 0xF180;
// SC_MOVE + HTCAPTION, 0xF010 + 2: a move that starts as if the caption had been pressed. Sent
// with WM_SYSCOMMAND it drags the window with the mouse, and the mouse capture has to be released
// first.
constexpr WPARAM SC_DRAGMOVE = 0xF012;

// ---- Activation, mouse, keys ----------------------------------------------------------------
constexpr WPARAM WA_INACTIVE = 0;
// Compare with LOWORD(wParam) of WM_ACTIVATE, not the whole wParam, because the high word tells
// whether the window is minimized.
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

constexpr LRESULT MA_ACTIVATE = 1;
// The answers to WM_MOUSEACTIVATE settle two things: whether the window is activated, and whether
// the click is then thrown away. The two ANDEAT values discard it, so the control under the mouse
// never sees the press.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of a wheel. Finer wheels send smaller amounts, so a handler should add them up and act
// on multiples of 120 instead of dividing each message on its own, which would round small turns
// to 0.
constexpr int WHEEL_DELTA = 120;
// HIWORD gives an unsigned 16-bit number, and the cast to short restores the sign: for wParam
// 0xFF880000 the high word is 0xFF88, 65416, which becomes -120, one notch towards the user. The
// low word carries the MK_ flags and is dropped.
inline short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }

constexpr DWORD TME_HOVER = 0x00000001;
// Asks for one WM_MOUSELEAVE. The request is used up when that message is delivered, so a window
// must call TrackMouseEvent again the next time the mouse enters.
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
// Combined with TME_HOVER or TME_LEAVE, it withdraws that request instead of making it.
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Letters and digits have no names here because their key codes are the ASCII codes of 'A' to 'Z'
// and '0' to '9'. These are keys, not characters; typed text comes from WM_CHAR.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
// The Alt key. Pressing it alone arrives as WM_SYSKEYDOWN, not WM_KEYDOWN.
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
// The keypad digits follow on from here: digit n is VK_NUMPAD0 + n, so 9 is 0x69, just below
// VK_MULTIPLY. With Num Lock off those keys report VK_HOME, VK_LEFT and the like instead.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// Function keys are consecutive, so Fn is VK_F1 + n - 1: F10 is 0x70 + 9 = 0x79 and F24 is 0x70 +
// 23 = 0x87. The ones without a name here can be reached that way.
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F10 = 0x79;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
// The keys that type punctuation, named by their place on a US keyboard.
constexpr int VK_OEM_1 = 0xBA;       // ;:
constexpr int VK_OEM_PLUS = 0xBB;    // =+
constexpr int VK_OEM_COMMA = 0xBC;   // ,<
constexpr int VK_OEM_MINUS = 0xBD;   // -_
constexpr int VK_OEM_PERIOD = 0xBE;  // .>
constexpr int VK_OEM_2 = 0xBF;       // /?
constexpr int VK_OEM_3 = 0xC0;       // `~
constexpr int VK_OEM_4 = 0xDB;       // [{
constexpr int VK_OEM_5 = 0xDC;       // \|
constexpr int VK_OEM_6 = 0xDD;       // ]}
constexpr int VK_OEM_7 = 0xDE;       // '"
constexpr int VK_OEM_102 = 0xE2;     // the extra key of ISO keyboards, <> on many layouts
// A key that only carries a character, which has no key of its own.
constexpr int VK_PACKET = 0xE7;

// ---- Painting -------------------------------------------------------------------------------
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
// The opposite of RDW_INVALIDATE; likewise the NO flags undo RDW_INTERNALPAINT, RDW_ERASE and
// RDW_FRAME. RDW_ERASE and RDW_FRAME have an effect only together with RDW_INVALIDATE.
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
// Paints before RedrawWindow returns, so the window procedure is entered again from inside the
// call. Without it the painting waits until the queue has nothing more urgent.
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Flags for the lParam of WM_PRINT, which draws a window into the device context given in wParam.
// With PRF_CHECKVISIBLE a hidden window draws nothing.
constexpr LPARAM PRF_CHECKVISIBLE = 0x0001;
constexpr LPARAM PRF_NONCLIENT = 0x0002;
constexpr LPARAM PRF_CLIENT = 0x0004;
constexpr LPARAM PRF_ERASEBKGND = 0x0008;
constexpr LPARAM PRF_CHILDREN = 0x0010;
constexpr LPARAM PRF_OWNED = 0x0020;

constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
// This flag and DCX_INTERSECTRGN decide how the clip region passed to GetDCEx is used: cut out of
// the visible area, or used to limit it.
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;

// ---- Peek, hooks, timers --------------------------------------------------------------------
constexpr UINT PM_NOREMOVE = 0x0000;
// Takes the message off the queue. With PM_NOREMOVE the same message is found again by the next
// peek, so a loop that only looks never advances.
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// A CBT hook is called before the event takes place, and a nonzero answer for these codes prevents
// it. A hook that only watches must therefore return what CallNextHookEx gives, and must pass on
// negative codes without acting on them.
constexpr int WH_CBT = 5;
constexpr int HCBT_MOVESIZE = 0;
constexpr int HCBT_MINMAX = 1;
constexpr int HCBT_ACTIVATE = 5;
constexpr int HCBT_CREATEWND = 3;
constexpr int HCBT_DESTROYWND = 4;
constexpr int HCBT_SETFOCUS = 9;

constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
// Gives up without waiting for the full timeout when the receiving thread appears to be hung.
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Bits that a control combines in its answer to WM_GETDLGCODE. Keys it does not claim are used by
// the dialog for moving between controls, so an editor that handles Tab itself needs DLGC_WANTTAB.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// ---- Records --------------------------------------------------------------------------------
struct MSG {
    // Null for a message posted to the thread rather than to a window. DispatchMessage has no
    // procedure to call for it, so the loop must handle such a message itself.
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    // The cursor position in screen coordinates when the message was posted. It has no initializer
    // here, so its starting value is whatever POINT gives itself.
    POINT pt;
};
using TMsg = MSG;
using LPMSG = MSG*;

struct WNDCLASS {
    UINT style = 0;
    // Called on the thread that created the window. It can be entered again while it is still
    // running, because a handler that sends a message or moves a window causes further messages.
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    // Extra bytes kept with each window of the class, reached through indices from 0 up. A value
    // may not run past the end: with 8 bytes reserved, a pointer of 8 bytes fits only at index 0.
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    // May also be a system colour number plus one cast to a handle; the one is added so that
    // colour 0 is not taken for null. With null, the window has to erase its own background.
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    // Either a string or an atom made with MAKEINTATOM, so it must not be read as text before that
    // has been ruled out.
    LPCSTR lpszClassName = nullptr;
};

struct WNDCLASSEX {
    // The caller's statement of which layout it uses, filled in by the initializer. Clearing the
    // record with memset afterwards would wipe it, and it would have to be set again.
    UINT cbSize = sizeof(WNDCLASSEX);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
    // Together with cbSize, the only member that WNDCLASS lacks.
    HICON hIconSm = nullptr;
};

// The arguments of CreateWindowEx in reverse order, except that the extended style stays last. So
// cy comes before cx and y before x, which matters to anyone filling it by position.
struct CREATESTRUCT {
    // The param argument of CreateWindowEx, unchanged: the way to hand an object to its window
    // procedure before the handle is known to the creator.
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    // Signed, unlike the DWORD argument it comes from: a WS_POPUP window shows a negative number
    // here. Test bits with a mask and do not compare by size.
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// Pointed to by lParam for HCBT_CREATEWND. The hook may change hwndInsertAfter and the position
// and size in lpcs, and creation continues with the new values.
struct CBT_CREATEWND {
    CREATESTRUCT* lpcs = nullptr;
    HWND hwndInsertAfter = nullptr;
};

// Pointed to by lParam for HCBT_ACTIVATE, while wParam holds the window about to be activated.
// hWndActive is the one active until now.
struct CBTACTIVATESTRUCT {
    BOOL fMouse = FALSE;
    HWND hWndActive = nullptr;
};

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    // Says which of the other members count: with SWP_NOSIZE set, cx and cy are to be ignored. A
    // WM_WINDOWPOSCHANGING handler that wants a new size must also clear that flag.
    UINT flags = 0;
};
using TWindowPos = WINDOWPOS;

struct NCCALCSIZE_PARAMS {
    // On entry: the proposed window rectangle, the old window rectangle and the old client
    // rectangle. On return the first becomes the new client rectangle. For a child they are
    // relative to the parent's client area, otherwise to the screen.
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    // The smallest size the user can drag the window to. The system fills the record with defaults
    // before WM_GETMINMAXINFO, so a handler changes only the members it cares about.
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// Goes with both style messages; wParam is GWL_STYLE or GWL_EXSTYLE and tells which style word is
// meant. In WM_STYLECHANGING styleNew may still be edited, while in WM_STYLECHANGED it is for
// information only.
struct STYLESTRUCT {
    DWORD styleOld = 0;
    DWORD styleNew = 0;
};

// Filled by BeginPaint and handed back unchanged to EndPaint, which needs the same record to
// release the device context.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    // Nonzero when the background still has to be erased, which happens when WM_ERASEBKGND was
    // answered with zero.
    BOOL fErase = FALSE;
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

struct WINDOWPLACEMENT {
    // Plays the part that cbSize has in the other records and must likewise hold the size before
    // the call.
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    // The bounds the window returns to when restored, kept even while it is minimized or
    // maximized. For most top-level windows they are measured from the work area, not the screen,
    // so they should not be mixed with GetWindowRect.
    RECT rcNormalPosition;
};

struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    // Counts only with TME_HOVER. It starts at 0, not HOVER_DEFAULT, so a caller that wants the
    // system's hover time has to set it.
    DWORD dwHoverTime = 0;
};

// The common head of the WM_NOTIFY records. Larger records begin with it, so the receiver looks at
// hwndFrom and code first and only then casts lParam to the full type.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;

// Passed in the lParam of WM_DRAWITEM. The device context is lent for that message, and whatever
// is selected into it must be put back before returning.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    HDC hDC = nullptr;
    RECT rcItem;
    ULONG_PTR itemData = 0;
};

// Passed in the lParam of WM_MEASUREITEM. The receiver answers by writing itemWidth and
// itemHeight; the other members tell it which item is asked about.
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    ULONG_PTR itemData = 0;
};

// For WM_COPYDATA, sent and not posted. The receiver may read lpData only until it answers and
// must copy what it wants to keep; dwData is free for the two sides to agree on.
struct COPYDATASTRUCT {
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    void* lpData = nullptr;
};

// ---- Classes and windows --------------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS* windowClass);
ATOM RegisterClassEx(const WNDCLASSEX* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* windowClass);
// The size counts the terminating zero, and the result is the number of characters copied, 0 on
// failure. A longer name is cut, so a name that fills the buffer may be incomplete.
int GetClassName(HWND hwnd, LPSTR buffer, int size);
std::string GetClassNameString(HWND hwnd);
DWORD GetClassLong(HWND hwnd, int index);
// GCL_STYLE only; returns the previous value (0 for any other index).
DWORD SetClassLong(HWND hwnd, int index, LONG value);
// Pointer-sized, unlike GetClassLong, whose DWORD result cannot hold a 64-bit procedure address or
// handle. Use this one for GCLP_WNDPROC, GCLP_HBRBACKGROUND and GCLP_HCURSOR.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
// A class named by atom is passed as MAKEINTATOM(atom).
inline LPCSTR MAKEINTATOM(ATOM atom) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(atom)); }

// Returns null on failure. The window procedure runs several times before the call returns, so it
// cannot rely on a variable that receives the result.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// The same call with an extended style of 0; a window that needs a WS_EX_ flag from the start has
// to use CreateWindowEx.
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
// As an int this is the lowest value, -2147483648. Check for it before doing arithmetic, since
// subtracting from it overflows.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
BOOL DestroyWindow(HWND hwnd);
// The answer can be out of date as soon as it is given when another thread owns the window, and a
// handle value may later be used again for a new window.
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
// Looks at the ancestors too: a child with WS_VISIBLE inside a hidden parent counts as not
// visible. Read the style bit to learn the window's own setting.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
// The result is the earlier state, nonzero if the window was disabled before, and not a sign of
// success.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
HWND GetDesktopWindow();
// For a popup this gives the owner, not a parent. GetAncestor with GA_PARENT gives the true parent
// and leaves owners out.
HWND GetParent(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
// Like GA_ROOT but also follows owners, so a dialog leads to the main window that owns it.
constexpr UINT GA_ROOTOWNER = 3;
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT command);
HWND GetTopWindow(HWND hwnd);
HWND FindWindow(LPCSTR className, LPCSTR windowName);
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
// The callback returns nonzero to continue and zero to stop. The data argument is passed through
// untouched and usually carries a pointer to where the results go.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM data);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM data);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM data);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Returns the previous value, and 0 both for failure and for a previous value of 0. When replacing
// GWLP_WNDPROC, keep the result: the new procedure needs it for CallWindowProc.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
// Pointer-sized, unlike the host's 32-bit form: code written for 32 bits stores procedures and
// object pointers with these, which must not be cut short here.
inline LONG_PTR GetWindowLong(HWND hwnd, int index) { return GetWindowLongPtr(hwnd, index); }
// Also returns the previous value at full width, so a procedure address saved through this name
// survives intact.
inline LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtr(hwnd, index, value); }
// Use this to reach a procedure saved when subclassing rather than calling the pointer directly,
// because the saved value may be a handle that only this function understands.
LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
// Returns the stored handle so that the caller can free what it stands for. Properties should be
// removed before the window is gone.
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// The size includes the terminating zero and longer text is cut. In UTF-8 a letter outside ASCII
// takes more than one char, so a buffer sized by visible letters can be too small.
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
// The window's text as a string (sends WM_GETTEXTLENGTH and WM_GETTEXT).
std::string GetWindowTextString(HWND hwnd);
UINT_PTR GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);

// ---- Messages and queues --------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The return value only says whether an answer came in time; the answer itself goes to result. A
// zero return must be checked first, since result then holds nothing to rely on.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeout, DWORD_PTR* result);
BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns without waiting for the message to be handled. A pointer in wParam or lParam must
// therefore outlive the call, which rules out the address of a local variable.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Does not end anything at once: the thread's loop sees WM_QUIT after the messages already posted,
// and the exit code is its wParam.
void PostQuitMessage(int exitCode);
// Waits for a message and returns 0 for WM_QUIT but -1 on an error, for example a bad window
// handle. A loop that only tests for nonzero would go on with a message that was never filled in,
// so test for greater than 0.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Returns at once, zero when nothing matches. Unlike GetMessage it reports WM_QUIT as an ordinary
// message, so a loop built on it must look for that number itself.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WaitMessage();
// Posts the WM_CHAR messages that belong to a key press. It has to come before DispatchMessage in
// the loop; without it a window gets keys but no typed text.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL InSendMessage();
// Answers a message sent from another thread while its handler is still running, so the sender
// goes on. The value the handler returns later is then ignored.
BOOL ReplyMessage(LRESULT result);
// Screen coordinates packed into one DWORD. Unpack them with GET_X_LPARAM and GET_Y_LPARAM: with a
// second screen on the left, x = -10 is stored as 0xFFF6, and LOWORD alone would read it as 65526.
DWORD GetMessagePos();
LONG GetMessageTime();
// The same name gives the same number throughout the session, which lets separate programs agree
// on a message. The number is known only at run time, so compare it with if, not as a case label.
UINT RegisterWindowMessage(LPCSTR name);
DWORD GetQueueStatus(UINT flags);

// ---- Timers ---------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback);
// Does not take back a WM_TIMER already in the queue, so a handler may still be called once after
// this and must put up with it.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Hooks ----------------------------------------------------------------------------------
HHOOK SetWindowsHookEx(int kind, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Passes the event to the next hook. Skipping it cuts off hooks installed earlier.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- Geometry -------------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// The left and top come out as 0, so right and bottom are the client width and height. Use
// ClientToScreen or MapWindowPoints to place it on the screen.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// A null handle stands for the screen. A RECT can be converted as two points by passing a count of
// 2.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HDWP BeginDeferWindowPos(int count);
// May return a different handle from the one passed in, and null on failure. Carry on with the
// result, and after a null do not call EndDeferWindowPos.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP info);
// Returns whether the window was visible before, so a zero does not mean failure.
BOOL ShowWindow(HWND hwnd, int command);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
// Turns a wanted client rectangle into the window rectangle around it, so left and top usually
// become smaller, even negative. Scroll bars are not counted and must be added separately.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

// ---- Painting (device contexts come from the graphics device interface) ----------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN region);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// Ask before BeginPaint, which marks the area as painted and leaves nothing to report.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Marks the update area as done and limits drawing to it. It belongs only in a WM_PAINT handler
// and needs a matching EndPaint; a handler that calls neither this nor ValidateRect is sent
// WM_PAINT again and again.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL LockWindowUpdate(HWND hwnd);
HDC GetDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
HDC GetWindowDC(HWND hwnd);
// Pairs with GetDC, GetDCEx and GetWindowDC, on the same thread. A context from BeginPaint goes
// back through EndPaint instead.
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
// On success the system owns the region, so the caller must not use or delete it afterwards.
// Coordinates start at the window's corner, not the client area's.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN region);

// ---- Input ----------------------------------------------------------------------------------
HWND SetCapture(HWND hwnd);
// The window losing the capture gets WM_CAPTURECHANGED, also when another window takes it away.
// Ending a drag in that message covers both cases.
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// The top bit means the key is down, which makes the short negative; the low bit is the toggle of
// keys such as VK_CAPITAL. It follows the messages the thread has taken from its queue, while
// GetAsyncKeyState asks for the state now.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// Carries a number in a pointer parameter, so the result must not be read as a string. The id
// should be within 1 to 65535, because only small values are told apart from real addresses.
inline LPCSTR MAKEINTRESOURCE(int id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const LPCSTR IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline const LPCSTR IDC_NO = MAKEINTRESOURCE(32648);
inline const LPCSTR IDC_HAND = MAKEINTRESOURCE(32649);
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
UINT GetDoubleClickTime();

// ---- Metrics and parameters -----------------------------------------------------------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
// The axis in the name matters: CXVSCROLL is the width of a vertical bar, while SM_CYVSCROLL (20)
// is the height of its arrow.
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_CXMINIMIZED = 57;
constexpr int SM_CYMINIMIZED = 58;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
// The left edge of the area covering the monitors together. It is negative when a monitor stands
// to the left of the primary one, so 0 is not a lower limit for screen coordinates.
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_REMOTESESSION = 0x1000;
// Returns 0 for an unknown index, which cannot be told from a metric that really is 0.
int GetSystemMetrics(int index);

constexpr UINT SPI_SETWORKAREA = 0x002F;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_GETANIMATION = 0x0048;
constexpr UINT SPI_SETANIMATION = 0x0049;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_GETTOOLTIPANIMATION = 0x1016;
constexpr UINT SPI_GETTOOLTIPFADE = 0x1018;
constexpr UINT SPI_GETMENUANIMATION = 0x1002;
constexpr UINT SPI_GETCOMBOBOXANIMATION = 0x1004;
constexpr UINT SPI_GETFLATMENU = 0x1022;
constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
// What pvParam points to depends on the action: a RECT for the work area, an ANIMATIONINFO for the
// two animation actions, a BOOL for the on/off settings. A wrong type is not caught by the
// compiler, as the parameter is void*.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT winIni);

struct ANIMATIONINFO {
    UINT cbSize = sizeof(ANIMATIONINFO);
    int iMinAnimate = 0;
};

// Monitors.
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
// Says what to return when the point, rectangle or window is on no monitor. MONITOR_DEFAULTTONULL
// can give null, so its result needs a check; the other two name a monitor to fall back on.
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor;
    // The monitor's area without taskbars and docked bars, in the same screen coordinates as
    // rcMonitor. Popups and maximized windows are normally fitted to this one.
    RECT rcWork;
    DWORD dwFlags = 0;
};
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, RECT*, LPARAM);
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data);

// ---- Window scroll bars ---------------------------------------------------------------------
constexpr int SB_HORZ = 0;
// For a window's own standard bars. With SB_CTL the handle is instead that of a scroll-bar
// control, and SB_BOTH is meant for ShowScrollBar.
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr WORD SB_LINEUP = 0;
// The horizontal names repeat the vertical numbers, so one switch can serve WM_HSCROLL and
// WM_VSCROLL but cannot list both names of a pair as cases.
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
// Sent repeatedly while the thumb is dragged. The position in HIWORD(wParam) has only 16 bits, so
// a position of 70000 would arrive as 4464; read nTrackPos through GetScrollInfo for long ranges.
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// Works out to 0x0017. SIF_DISABLENOSCROLL is left out because it asks for a behaviour, greying
// the bar instead of hiding it, and names no member to read or write.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
// Scroll-bar controls answer these for SB_CTL.
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// Only the members named in fMask are read or written. The highest position that can be reached is
// nMax - nPage + 1 when a page is set: with nMin 0, nMax 99 and nPage 10 it is 90, not 99.
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// Returns the resulting position, which may differ from the one asked for because it is held
// within the range.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect);

constexpr DWORD AW_HOR_POSITIVE = 0x00000001;
constexpr DWORD AW_HOR_NEGATIVE = 0x00000002;
constexpr DWORD AW_VER_POSITIVE = 0x00000004;
constexpr DWORD AW_VER_NEGATIVE = 0x00000008;
constexpr DWORD AW_CENTER = 0x00000010;
// Picks hiding; without it the window is shown. The direction and effect flags describe only how
// the change would look.
constexpr DWORD AW_HIDE = 0x00010000;
constexpr DWORD AW_ACTIVATE = 0x00020000;
constexpr DWORD AW_SLIDE = 0x00040000;
constexpr DWORD AW_BLEND = 0x00080000;
// Shows or hides at once: there is no animation to watch in the window system's tests.
BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags);

// ---- Wide and narrow names ------------------------------------------------------------------
// Strings are UTF-8 throughout, so the host's "W" and "A" entry points are the same functions.
inline LRESULT SendMessageW(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessage(h, m, w, l); }
// The wide names take the same char-based strings, so code passing an L"..." literal to them does
// not compile and has to use a plain one.
inline LRESULT SendMessageA(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessage(h, m, w, l); }
inline BOOL PostMessageW(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessage(h, m, w, l); }
inline BOOL PostMessageA(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessage(h, m, w, l); }
inline LRESULT DefWindowProcW(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }
inline LRESULT DefWindowProcA(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }
inline LRESULT CallWindowProcW(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProc(p, h, m, w, l); }
inline LRESULT CallWindowProcA(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProc(p, h, m, w, l); }
// Goes straight to the pointer-sized function, which is also what GetWindowLong does, so both
// spellings give the same full-width value.
inline LONG_PTR GetWindowLongW(HWND h, int i) { return GetWindowLongPtr(h, i); }
inline LONG_PTR GetWindowLongA(HWND h, int i) { return GetWindowLongPtr(h, i); }
inline LONG_PTR SetWindowLongW(HWND h, int i, LONG_PTR v) { return SetWindowLongPtr(h, i, v); }
inline LONG_PTR SetWindowLongA(HWND h, int i, LONG_PTR v) { return SetWindowLongPtr(h, i, v); }
inline LONG_PTR GetWindowLongPtrW(HWND h, int i) { return GetWindowLongPtr(h, i); }
inline LONG_PTR SetWindowLongPtrW(HWND h, int i, LONG_PTR v) { return SetWindowLongPtr(h, i, v); }
inline BOOL SetPropW(HWND h, LPCSTR n, HANDLE d) { return SetProp(h, n, d); }
inline BOOL SetPropA(HWND h, LPCSTR n, HANDLE d) { return SetProp(h, n, d); }
inline HANDLE GetPropW(HWND h, LPCSTR n) { return GetProp(h, n); }
inline HANDLE GetPropA(HWND h, LPCSTR n) { return GetProp(h, n); }
inline HANDLE RemovePropW(HWND h, LPCSTR n) { return RemoveProp(h, n); }
inline HANDLE RemovePropA(HWND h, LPCSTR n) { return RemoveProp(h, n); }
inline HHOOK SetWindowsHookExW(int k, HOOKPROC p, HINSTANCE m, DWORD t) { return SetWindowsHookEx(k, p, m, t); }
inline HHOOK SetWindowsHookExA(int k, HOOKPROC p, HINSTANCE m, DWORD t) { return SetWindowsHookEx(k, p, m, t); }
inline UINT RegisterWindowMessageW(LPCSTR n) { return RegisterWindowMessage(n); }
inline UINT RegisterWindowMessageA(LPCSTR n) { return RegisterWindowMessage(n); }
inline HWND FindWindowW(LPCSTR c, LPCSTR n) { return FindWindow(c, n); }
inline HWND FindWindowA(LPCSTR c, LPCSTR n) { return FindWindow(c, n); }
inline HWND FindWindowExW(HWND p, HWND a, LPCSTR c, LPCSTR n) { return FindWindowEx(p, a, c, n); }
inline BOOL PeekMessageW(MSG* m, HWND h, UINT a, UINT b, UINT f) { return PeekMessage(m, h, a, b, f); }
inline BOOL GetMessageW(MSG* m, HWND h, UINT a, UINT b) { return GetMessage(m, h, a, b); }
inline LRESULT DispatchMessageW(const MSG* m) { return DispatchMessage(m); }
inline ATOM RegisterClassW(const WNDCLASS* c) { return RegisterClass(c); }
inline ATOM RegisterClassExW(const WNDCLASSEX* c) { return RegisterClassEx(c); }
inline BOOL GetClassInfoW(HINSTANCE i, LPCSTR n, WNDCLASS* c) { return GetClassInfo(i, n, c); }
inline int GetClassNameW(HWND h, LPSTR b, int s) { return GetClassName(h, b, s); }
inline int GetClassNameA(HWND h, LPSTR b, int s) { return GetClassName(h, b, s); }
inline HWND CreateWindowExW(DWORD e, LPCSTR c, LPCSTR n, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                            HINSTANCE i, void* a) {
    return CreateWindowEx(e, c, n, s, x, y, w, h, p, m, i, a);
}
inline int GetWindowTextW(HWND h, LPSTR b, int s) { return GetWindowText(h, b, s); }
inline int GetWindowTextA(HWND h, LPSTR b, int s) { return GetWindowText(h, b, s); }
inline int GetWindowTextLengthW(HWND h) { return GetWindowTextLength(h); }
inline BOOL SetWindowTextW(HWND h, LPCSTR t) { return SetWindowText(h, t); }
inline BOOL SetWindowTextA(HWND h, LPCSTR t) { return SetWindowText(h, t); }
inline BOOL SystemParametersInfoW(UINT a, UINT u, void* p, UINT w) { return SystemParametersInfo(a, u, p, w); }
inline BOOL SystemParametersInfoA(UINT a, UINT u, void* p, UINT w) { return SystemParametersInfo(a, u, p, w); }
inline HCURSOR LoadCursorW(HINSTANCE i, LPCSTR n) { return LoadCursor(i, n); }
inline BOOL GetMonitorInfoW(HMONITOR m, MONITORINFO* i) { return GetMonitorInfo(m, i); }

// Operating system version as the platform answers it.
struct OSVERSIONINFO {
    // Must hold the record's size before GetVersionEx is called; the initializer sees to it unless
    // the record is cleared afterwards.
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
// The value to compare with dwPlatformId, which tells the system family and should be checked
// along with the version numbers.
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
BOOL GetVersionEx(OSVERSIONINFO* info);
inline BOOL GetVersionExW(OSVERSIONINFO* info) { return GetVersionEx(info); }
inline BOOL GetVersionExA(OSVERSIONINFO* info) { return GetVersionEx(info); }
