// Tab controls, up-downs and size grips inside a standard dialog that the dialog hook skins: the
// run-time provider's class table gives each the adapter of its class.

#include <gtest/gtest.h>

#include "platform/controls/ComCtl.h"
#include "platform/win/WinCtrls.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/forms/vnDials.h"
#include "tests/skin/tabs/TabSkin.h"

namespace tabskin {
namespace {

INT_PTR dialogProcedure(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

class DialogChildren : public TabFixture {
protected:
    HWND dialog = nullptr;

    void SetUp() override {
        TabFixture::SetUp();
        InitCommonControls();
        skin->manager->InstallHook();
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        skin->manager->UnInstallHook();
        ClearMnuArray();
        TabFixture::TearDown();
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
};

TEST_F(DialogChildren, EachChildTakesTheAdapterOfItsClass) {
    DialogTemplate t;
    t.x = 50;
    t.y = 50;
    t.cx = 300;
    t.cy = 200;
    t.title = "Dialog";
    t.pixels = true;
    DialogItemTemplate tabs;
    tabs.className = WC_TABCONTROL;
    tabs.x = 10;
    tabs.y = 10;
    tabs.cx = 200;
    tabs.cy = 120;
    tabs.id = 1;
    DialogItemTemplate ownerDrawnTabs = tabs;
    ownerDrawnTabs.style |= TCS_OWNERDRAWFIXED;
    ownerDrawnTabs.y = 140;
    ownerDrawnTabs.cy = 40;
    ownerDrawnTabs.id = 2;
    DialogItemTemplate spin;
    spin.className = UPDOWN_CLASS;
    spin.x = 220;
    spin.y = 10;
    spin.cx = 17;
    spin.cy = 34;
    spin.id = 3;
    DialogItemTemplate grip;
    grip.className = "scrollbar";
    grip.style |= SBS_SIZEGRIP;
    grip.x = 280;
    grip.y = 180;
    grip.cx = 16;
    grip.cy = 16;
    grip.id = 4;
    DialogItemTemplate bar = grip;
    bar.style = WS_CHILD | WS_VISIBLE;
    bar.y = 150;
    bar.id = 5;
    t.items = {tabs, ownerDrawnTabs, spin, grip, bar};
    dialog = CreateDialogIndirect(nullptr, &t, nullptr, dialogProcedure);
    ShowWindow(dialog, SW_SHOW);
    testing_support::pumpMessages();
    ASSERT_NE(FindFormInList(dialog), nullptr) << "the hook skinned the dialog";
    EXPECT_NE(dynamic_cast<TvnTabControlWnd*>(Ac_GetAdapterFromHwnd(item(1))), nullptr);
    auto* spinAdapter = dynamic_cast<TvnSpinWnd*>(Ac_GetAdapterFromHwnd(item(3)));
    ASSERT_NE(spinAdapter, nullptr);
    EXPECT_EQ(spinAdapter->FLeftGap, 2);
    EXPECT_NE(dynamic_cast<TvnSizerWnd*>(Ac_GetAdapterFromHwnd(item(4))), nullptr);
    // An owner-drawn tab control and a scroll bar that is no size grip keep their system look.
    EXPECT_EQ(Ac_GetAdapterFromHwnd(item(2)), nullptr);
    EXPECT_EQ(Ac_GetAdapterFromHwnd(item(5)), nullptr);
}

}  // namespace
}  // namespace tabskin
