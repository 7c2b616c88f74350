#pragma once
// The dialog skin as the default manager with the dialog hook installed, on the headless desktop:
// standard dialogs made from here on are skinned by the hook.
//
// Numbers that follow from the system metrics: a dialog frame (WS_BORDER without WS_THICKFRAME)
// is SM_CXDLGFRAME = 3 wide, a caption SM_CYCAPTION = 19 high, a small icon 16 x 16.

#include <gtest/gtest.h>

#include <memory>

#include "platform/controls/ComCtl.h"
#include "platform/controls/MessageBox.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vnDials.h"
#include "tests/skin/dialogs/DialogSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

namespace dialogtest {

constexpr int kDialogFrame = 3, kCaption = 19;

using testskin::rgbOf;

class DialogSkinning : public testing_support::DesktopFixture {
protected:
    std::unique_ptr<testskin::DialogSkin> skin = std::make_unique<testskin::DialogSkin>();

    void SetUp() override {
        InitCommonControls();
        manager()->InstallHook();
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
