// The window class "#32768": the window a popup menu is shown in while the menu loop runs. Its
// frame is the classic raised dialog frame, 3 pixels wide, so that the items' client area
// starts 3 pixels inside the window; it never takes the activation.

#include "platform/win/MenuModel.h"
#include "platform/win/SysColors.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

HMENU shownMenu(HWND hwnd) { return reinterpret_cast<HMENU>(GetWindowLongPtr(hwnd, 0)); }

} // namespace

LRESULT popupMenuProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case MN_GETHMENU: return reinterpret_cast<LRESULT>(shownMenu(hwnd));
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_MENU));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        if (menus::MenuRecord* menu = menus::find(shownMenu(hwnd))) menus::paintPopup(*menu, dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (menus::MenuRecord* menu = menus::find(shownMenu(hwnd))) menus::paintPopup(*menu, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_NCDESTROY:
        if (menus::MenuRecord* menu = menus::find(shownMenu(hwnd)); menu && menu->window == hwnd) menu->window = nullptr;
        return DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace win
