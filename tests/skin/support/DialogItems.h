#pragma once
// Dialogs built from templates in pixels, for the tests of what skinned dialogs make of their
// child windows.

#include <vector>

#include "platform/win/WinCtrls.h"
#include "tests/support/MessagePump.h"

namespace testskin {

// A visible child item of `className` at `r` (pixels) with the given extra style.
inline DialogItemTemplate DialogItem(const char* className, DWORD style, TRect r, int id) {
    DialogItemTemplate item;
    item.className = className;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = static_cast<short>(r.Left);
    item.y = static_cast<short>(r.Top);
    item.cx = static_cast<short>(r.Width());
    item.cy = static_cast<short>(r.Height());
    item.id = id;
    return item;
}

// A dialog that answers nothing but WM_INITDIALOG.
inline INT_PTR PlainDialogProcedure(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A modeless "Dialog" at `bounds` (pixels) holding `items`, shown, its messages pumped.
inline HWND ShowDialog(const TRect& bounds, std::vector<DialogItemTemplate> items) {
    DialogTemplate t;
    t.x = static_cast<short>(bounds.Left);
    t.y = static_cast<short>(bounds.Top);
    t.cx = static_cast<short>(bounds.Width());
    t.cy = static_cast<short>(bounds.Height());
    t.title = "Dialog";
    t.pixels = true;
    t.items = std::move(items);
    HWND dialog = CreateDialogIndirect(nullptr, &t, nullptr, PlainDialogProcedure);
    ShowWindow(dialog, SW_SHOW);
    testing_support::pumpMessages();
    return dialog;
}

}  // namespace testskin
