#pragma once
// The dialog skin as the default manager with the dialog hook installed, on the headless desktop:
// standard dialogs made from here on are skinned by the hook.
//
// Numbers that follow from the system metrics: a dialog frame (WS_BORDER without WS_THICKFRAME)
// is SM_CXDLGFRAME = 3 wide, a caption SM_CYCAPTION = 19 high, a small icon 16 x 16.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/controls/MessageBox.h"
#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vnDials.h"
#include "tests/skin/dialogs/DialogSkin.h"
#include "tests/skin/support/DialogItems.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

namespace dialogtest {

constexpr int kDialogFrame = 3, kCaption = 19;

using testskin::rgbOf;

// A standard dialog: caption, system menu and a dialog frame.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// A modeless dialog of `style` with a client of 200 x 120 pixels at (50, 50) holding `items`,
// answering nothing but WM_INITDIALOG; its messages are pumped, so a shown one's first paints
// have walked its children.
inline HWND MakeDialog(DWORD style, std::vector<DialogItemTemplate> items = {}, HWND owner = nullptr) {
    DialogTemplate t;
    t.style = style;
    t.x = 50;
    t.y = 50;
    t.cx = 200;
    t.cy = 120;
    t.pixels = true;
    t.items = std::move(items);
    HWND dialog = CreateDialogIndirect(nullptr, &t, owner, testskin::PlainDialogProcedure);
    testing_support::pumpMessages();
    return dialog;
}

// Shows an OK message box titled "Title" saying `text`. At the first pause of its modal loop
// `whileShown` runs with the box's window, then Enter answers the box (a box not found there is
// left open). Returns what the box returned.
inline int ShowMessageBox(const char* text, const std::function<void(HWND box)>& whileShown) {
    int step = 0;
    win::ScopedModalIdleHandler idle([&] {
        if (step++ > 0) return false;
        const HWND box = FindWindow(MAKEINTATOM(0x8002), "Title");
        if (!box) return false;
        whileShown(box);
        win::injectKey(VK_RETURN, true);
        win::injectKey(VK_RETURN, false);
        return true;
    });
    MSGBOXPARAMS params;
    params.lpszText = text;
    params.lpszCaption = "Title";
    params.dwStyle = MB_OK;
    return MessageBoxIndirect(&params);
}

// The commands a dialog run by RecordingDialogProcedure received, oldest first; each test
// starts with none.
inline std::vector<int> recordedCommands;

inline INT_PTR RecordingDialogProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) recordedCommands.push_back(LOWORD(wParam));
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class DialogSkinning : public testing_support::DesktopFixture {
protected:
    std::unique_ptr<testskin::DialogSkin> skin = std::make_unique<testskin::DialogSkin>();

    void SetUp() override {
        InitCommonControls();
        manager()->InstallHook();
        recordedCommands.clear();
    }
    void TearDown() override {
        manager()->UnInstallHook();
        ClearMnuArray();
        skin.reset();
        DesktopFixture::TearDown();
    }
    TvSkinManager* manager() const { return skin->manager.get(); }
    // The provider the hook made for the dialog, nil when none.
    static TvnProvider* providerOf(HWND dialog) { return FindFormInList(dialog); }
    static TvnDialogWnd* adapterOf(HWND dialog) {
        TvnProvider* provider = FindFormInList(dialog);
        return provider ? provider->FDlgAdapter : nullptr;
    }
};

}  // namespace dialogtest
