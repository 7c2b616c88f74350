// The skinned system menu: built from the window's own menu, its items shown and enabled by the
// form's border style and state, and shown as a skinned popup on a right click on the caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Menu.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vSysMenu.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/InputInjector.h"

namespace formtest {
namespace {

using menu_tests::MenuScript;
using testing_support::InputInjector;

class SystemMenu : public FormSkinning {
protected:
    void showForms() { showWith(std::make_unique<FormsSkin>()); }
    // The captions of the items shown, "-" for a divider.
    std::vector<std::string> shownItems() {
        std::vector<std::string> names;
        TMenuItem* items = provider->SkinSysMenu()->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (items->Items(i)->Visible()) names.push_back(items->Items(i)->IsLine() ? "-" : items->Items(i)->Name());
        return names;
    }
};

TEST_F(SystemMenu, ItemsFollowTheBorderStyle) {
    struct Case {
        TFormBorderStyle style;
        std::vector<std::string> shown;
        bool sizeEnabled;
    };
    // bsDialog: move and close only; bsSizeToolWin: move, size and close (the size item ignores
    // whether the provider took the system menu over); bsSizeable: all.
    const Case cases[] = {
        {bsDialog, {"vnIM", "-", "vnIC"}, true},
        {bsSizeToolWin, {"vnIM", "vnIS", "-", "vnIC"}, true},
        {bsSizeable, {"vnIR", "vnIM", "vnIS", "vnIN", "vnIX", "-", "vnIC"}, true},
    };
    showForms();
    for (const Case& c : cases) {
        form->SetBorderStyle(c.style);
        testing_support::pumpMessages();
        provider->SkinSysMenu()->UpdateItems(true);
        EXPECT_EQ(shownItems(), c.shown) << static_cast<int>(c.style);
        EXPECT_EQ(provider->SkinSysMenu()->ItemSize->Enabled(), c.sizeEnabled) << static_cast<int>(c.style);
        // Restore works only from another state than normal.
        EXPECT_FALSE(provider->SkinSysMenu()->ItemRestore->Enabled());
    }
}

TEST_F(SystemMenu, ApplicationEntriesStandBetweenMaximizeAndClose) {
    showForms();
    const HMENU own = GetSystemMenu(hwnd(), FALSE);
    AppendMenu(own, MF_STRING, 0x100, "Pin\tCtrl+P");
    provider->SkinSysMenu()->UpdateItems(true);
    EXPECT_EQ(provider->SkinSysMenu()->ExtraCount(), 1);
    TMenuItem* items = provider->SkinSysMenu()->Items();
    // restore, move, size, minimize, maximize, -, Pin, -, close
    ASSERT_EQ(items->Count(), 9);
    EXPECT_EQ(items->Items(6)->Caption(), "Pin");
    EXPECT_EQ(items->Items(6)->Tag(), 0x100);
    EXPECT_EQ(items->Items(6)->ShortCut(), TextToShortCut("Ctrl+P"));
    EXPECT_TRUE(items->Items(7)->IsLine());
    EXPECT_EQ(items->Items(8)->Name(), "vnIC");
}

TEST_F(SystemMenu, RightClickOnTheCaptionShowsTheSkinnedMenuAndRunsTheChosenCommand) {
    showForms();
    skin->manager->AnimEffects()->Minimizing()->Active = false;
    HWND popup = nullptr;
    int skinnedPixels = 0;
    RECT minimizeItem{};
    auto look = [&] {
        popup = FindWindow("#32768", nullptr);
        if (!popup) return;
        RECT r;
        GetWindowRect(popup, &r);
        // The items' background is the skin's menu-item colour.
        for (COLORREF c : testing_support::captureScreen(r))
            if (c == colorRef(testskin::kMenuItemColor)) ++skinnedPixels;
        GetMenuItemRect(nullptr, provider->SkinSysMenu()->Handle(), static_cast<UINT>(provider->SkinSysMenu()->ItemMinimize->MenuIndex()),
                        &minimizeItem);
    };
    std::vector<std::function<void()>> steps{look};
    steps.push_back([&] { win::injectMouseMove(POINT{(minimizeItem.Left + minimizeItem.Right) / 2, (minimizeItem.Top + minimizeItem.Bottom) / 2}); });
    steps.push_back([&] {
        win::injectMouseButton(win::MouseButton::Left, true,
                               POINT{(minimizeItem.Left + minimizeItem.Right) / 2, (minimizeItem.Top + minimizeItem.Bottom) / 2});
    });
    steps.push_back([&] {
        win::injectMouseButton(win::MouseButton::Left, false,
                               POINT{(minimizeItem.Left + minimizeItem.Right) / 2, (minimizeItem.Top + minimizeItem.Bottom) / 2});
    });
    MenuScript script(std::move(steps));
    InputInjector input;
    input.click(at(150, 11), win::MouseButton::Right);
    EXPECT_FALSE(script.overran());
    ASSERT_NE(popup, nullptr);
    EXPECT_GT(skinnedPixels, 0);
    EXPECT_GT(minimizeItem.Bottom, minimizeItem.Top);
    testing_support::pumpMessages();
    EXPECT_TRUE(IsIconic(hwnd()));
}

}  // namespace
}  // namespace formtest
