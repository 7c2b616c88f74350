// Cancel with the dialog hide animation on: the dialog's last look is kept for the animation (in
// a cover window, or in the border window), and a dialog that stays open after all shows itself
// again, not that picture.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vnBorderForm.h"
#include "tests/skin/dialogs/BorderedDialogSkin.h"
#include "tests/skin/dialogs/DialogFixture.h"

namespace {

using namespace dialogtest;
using namespace testskin;

class DialogCancelPicture : public DialogSkinning {
protected:
    HWND dialog = nullptr;

    void SetUp() override {
        DialogSkinning::SetUp();
        TvnFormHide* hide = manager()->AnimEffects()->DialogHide();
        hide->Active = true;
        hide->Time = 120;
    }
    void TearDown() override {
        TvnFormHide* hide = manager()->AnimEffects()->DialogHide();
        hide->Time = 0;
        if (vnHideTimer) vnHideTimer->Free();
        DialogSkinning::TearDown();
    }
    void make() {
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
        t.x = 200;
        t.y = 150;
        t.cx = 120;
        t.cy = 60;
        t.pixels = true;
        // Its procedure ignores the cancel command: the dialog stays.
        dialog = CreateDialogIndirect(nullptr, &t, nullptr, PlainDialogProcedure);
        testing_support::pumpMessages();
    }
};

TEST_F(DialogCancelPicture, ADialogThatStaysOpenDropsTheCoverMadeForItsHiding) {
    make();
    TvnDialogWnd* adapter = adapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    testing_support::pumpMessages();
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(adapter->FCoverForm, nullptr);
    // No window of the library's own lies over the dialog.
    RECT r;
    GetWindowRect(dialog, &r);
    EXPECT_EQ(WindowFromPoint(POINT{r.Left + 60, r.Top + 50}), dialog);
}

class DialogCancelPictureWithBorder : public DialogCancelPicture {
protected:
    DialogCancelPictureWithBorder() {
        skin.reset();
        skin = std::make_unique<BorderedDialogSkin>();
    }
};

TEST_F(DialogCancelPictureWithBorder, ABorderWindowFollowsADialogThatStaysOpenAgain) {
    make();
    TvnDialogWnd* adapter = adapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    TvnBorderForm* border = adapter->FExBorderWnd;
    ASSERT_NE(border, nullptr);
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(border->InUpdate);
    // It follows the dialog again: moved with it, keeping its place less (11, 10).
    SetWindowPos(dialog, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    testing_support::pumpMessages();
    RECT frame;
    GetWindowRect(border->BorderWindow->Handle(), &frame);
    EXPECT_EQ(frame.Left, 300 - kBorderDX);
    EXPECT_EQ(frame.Top, 250 - kBorderDY);
}

}  // namespace
