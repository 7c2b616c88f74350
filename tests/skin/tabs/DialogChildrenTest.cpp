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

// Returning TRUE for WM_INITDIALOG lets the system set the initial focus; FALSE for any other
// message leaves it to the default dialog handling.
INT_PTR dialogProcedure(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

class DialogChildren : public TabFixture {
protected:
    HWND dialog = nullptr;

    // The base fixture goes first because the hook is installed through its skin's manager. The
    // hook has to be in place before a test creates its dialog.
    void SetUp() override {
        TabFixture::SetUp();
        InitCommonControls();
        skin->manager->InstallHook();
    }
    // Undoes SetUp in reverse: the window goes while the hook is still installed, and the base
    // fixture comes last because the manager is still needed here. The dialog is null if a test
    // ended before creating it.
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        skin->manager->UnInstallHook();
        ClearMnuArray();
        TabFixture::TearDown();
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
};

// Turns a rectangle of edges into position and size: {220, 10, 237, 44} becomes x 220, y 10, cx
// 17, cy 34.
DialogItemTemplate itemOf(const char* className, DWORD style, TRect r, int id) {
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

TEST_F(DialogChildren, EachChildTakesTheAdapterOfItsClass) {
    DialogTemplate t;
    t.x = 50;
    t.y = 50;
    t.cx = 300;
    t.cy = 200;
    t.title = "Dialog";
    t.pixels = true;
    // Items 1 and 2, like 4 and 5, share a window class and differ in style, so the class name
    // alone can't decide the outcome.
    t.items = {itemOf(WC_TABCONTROL, 0, TRect{10, 10, 210, 130}, 1),
               itemOf(WC_TABCONTROL, TCS_OWNERDRAWFIXED, TRect{10, 140, 210, 180}, 2),
               itemOf(UPDOWN_CLASS, 0, TRect{220, 10, 237, 44}, 3),
               itemOf("scrollbar", SBS_SIZEGRIP, TRect{280, 180, 296, 196}, 4),
               itemOf("scrollbar", 0, TRect{280, 150, 296, 166}, 5)};
    dialog = CreateDialogIndirect(nullptr, &t, nullptr, dialogProcedure);
    ShowWindow(dialog, SW_SHOW);
    testing_support::pumpMessages();
    // Stops here on failure, since in an unskinned dialog the null checks for items 2 and 5 would
    // prove nothing.
    ASSERT_NE(FindFormInList(dialog), nullptr) << "the hook skinned the dialog";
    // The cast yields null for a missing adapter as well as for one of another type, so either
    // fails.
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
