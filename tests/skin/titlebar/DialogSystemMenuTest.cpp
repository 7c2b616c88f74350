// The skinned system menu of a standard dialog: its fixed items follow the dialog's caption rules,
// and a right click on the caption drops it; a chosen item is a system command to the dialog.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/win/Menu.h"
#include "skin/forms/vSysMenu.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/skin/dialogs/DialogFixture.h"

namespace titlebartest {
namespace {

using menu_tests::MenuScript;

class DialogSystemMenu : public dialogtest::DialogSkinning {
protected:
    HWND dialog = nullptr;

    void TearDown() override {
        if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
        DialogSkinning::TearDown();
    }
    TvnSystemMenu* make(DWORD style) {
        DialogTemplate t;
        t.style = style;
        t.x = 100;
        t.y = 100;
        t.cx = 200;
        t.cy = 100;
        t.title = "Dialog";
        t.pixels = true;
        dialog = CreateDialogIndirect(nullptr, &t, nullptr, dialogtest::RecordingDialogProcedure);
        ShowWindow(dialog, SW_SHOW);
        testing_support::pumpMessages();
        TvnDialogWnd* adapter = adapterOf(dialog);
        return adapter ? adapter->FSysMenu : nullptr;
    }
};

struct Shown {
    bool visible, enabled;
    bool operator==(const Shown&) const = default;
};

TEST_F(DialogSystemMenu, ItsItemsFollowTheDialogsFrameAndButtons) {
    struct Case {
        const char* name;
        DWORD style;
        // restore, move, size, minimize, maximize, close
        std::vector<Shown> items;
    };
    const std::vector<Case> cases{
        // A modal frame: no restore item, no sizing; only move and close.
        {"modal frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
         {{false, false}, {true, true}, {false, true}, {false, false}, {false, false}, {true, true}}},
        // A sizeable dialog with both buttons, at rest: restore shown but off, size, minimize and
        // maximize on.
        {"sizeable", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         {{true, false}, {true, true}, {true, true}, {true, true}, {true, true}, {true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvnSystemMenu* menu = make(c.style);
        ASSERT_NE(menu, nullptr);
        const std::vector<TMenuItem*> items{menu->ItemRestore, menu->ItemMove,    menu->ItemSize,
                                            menu->ItemMinimize, menu->ItemMaximize, menu->ItemClose};
        const std::vector<const char*> names{"miRestore", "miMove", "miSize", "miMinimize", "miMaximize", "miClose"};
        std::vector<Shown> shown;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->Name(), names[i]);
            shown.push_back(Shown{items[i]->Visible(), items[i]->Enabled()});
        }
        EXPECT_EQ(shown, c.items);
        // Alt+F4 on the close item; the caption's queries show only the close button.
        EXPECT_EQ(menu->ItemClose->ShortCut(), 0x8073);
        EXPECT_TRUE(menu->VisibleClose());
        EXPECT_FALSE(menu->VisibleMax() || menu->VisibleMin() || menu->EnabledMax() || menu->EnabledMin() ||
                     menu->EnabledRestore());
        DestroyWindow(dialog);
        dialog = nullptr;
        testing_support::pumpMessages();
    }
}

TEST_F(DialogSystemMenu, ARightClickOnTheCaptionDropsItAndTheChosenItemIsACommand) {
    TvnSystemMenu* menu = make(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    ASSERT_NE(menu, nullptr);
    RECT window;
    GetWindowRect(dialog, &window);
    // The close item, found by its text where the popup shows it.
    RECT close{};
    auto findClose = [&] {
        const HMENU handle = menu->Handle();
        for (int i = 0; i < GetMenuItemCount(handle); ++i) {
            char text[64] = {};
            GetMenuString(handle, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            if (String(text).rfind("Close", 0) == 0) GetMenuItemRect(nullptr, handle, static_cast<UINT>(i), &close);
        }
    };
    auto centre = [&] { return POINT{(close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2}; };
    std::vector<std::function<void()>> steps{findClose};
    steps.push_back([&] { win::injectMouseMove(centre()); });
    steps.push_back([&] { win::injectMouseButton(win::MouseButton::Left, true, centre()); });
    steps.push_back([&] { win::injectMouseButton(win::MouseButton::Left, false, centre()); });
    MenuScript script(std::move(steps));
    SendMessage(dialog, WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(static_cast<WORD>(window.Left + 60), static_cast<WORD>(window.Top + 10)));
    testing_support::pumpMessages();
    EXPECT_FALSE(script.overran());
    EXPECT_GT(close.Right, close.Left);
    // The close command reaches the dialog as its cancel.
    EXPECT_EQ(dialogtest::recordedCommands, (std::vector<int>{IDCANCEL}));
}

}  // namespace
}  // namespace titlebartest
