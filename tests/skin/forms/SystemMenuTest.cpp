// The skinned system menu: built from the window's own menu, its items shown and enabled by the
// form's border style and state, and shown as a skinned popup on a right click on the caption.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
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

// Fixture for the menu tests. showForms puts the skin and the form up, and a test that then
// changes the form, the window menu or the sub-menu settings calls UpdateItems(true) before it
// reads the items, because they show the state at the last update.
class SystemMenu : public FormSkinning {
protected:
    void showForms() { showWith(std::make_unique<FormsSkin>()); }
    // The captions of the items shown, "-" for a divider.
    std::vector<std::string> shownItems() {
        std::vector<std::string> names;
        TMenuItem* items = provider->SkinSysMenu()->Items();
        // Items that are not visible are skipped, so the result does not tell a hidden item from
        // an absent one. Indexes into this list can therefore differ from indexes into Items().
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
    // One form goes through all three styles in turn, so each case also shows that nothing is left
    // over from the style before it.
    showForms();
    for (const Case& c : cases) {
        form->SetBorderStyle(c.style);
        // Messages that the style change leaves in the queue are handled before the menu is
        // brought up to date and read.
        testing_support::pumpMessages();
        provider->SkinSysMenu()->UpdateItems(true);
        EXPECT_EQ(shownItems(), c.shown) << static_cast<int>(c.style);
        // Enabled is checked apart from visible: for bsDialog the size item is missing from the
        // shown list and still has to be enabled.
        EXPECT_EQ(provider->SkinSysMenu()->ItemSize->Enabled(), c.sizeEnabled) << static_cast<int>(c.style);
        // Restore works only from another state than normal.
        EXPECT_FALSE(provider->SkinSysMenu()->ItemRestore->Enabled());
    }
}

TEST_F(SystemMenu, ApplicationEntriesStandBetweenMaximizeAndClose) {
    showForms();
    // FALSE asks for the window's own copy of the menu, which may be changed. TRUE would put the
    // default menu back instead.
    const HMENU own = GetSystemMenu(hwnd(), FALSE);
    // AppendMenu places the entry after Close in the window's menu, while the skinned menu has to
    // show it before Close. The tab parts the caption from the shortcut, and the checks below
    // expect the two as separate properties.
    AppendMenu(own, MF_STRING, 0x100, "Pin\tCtrl+P");
    provider->SkinSysMenu()->UpdateItems(true);
    // The count covers the entry but not the divider that comes with it: the seven standard items
    // grow to nine, yet ExtraCount is 1.
    EXPECT_EQ(provider->SkinSysMenu()->ExtraCount(), 1);
    TMenuItem* items = provider->SkinSysMenu()->Items();
    // restore, move, size, minimize, maximize, -, Pin, -, close
    ASSERT_EQ(items->Count(), 9);
    EXPECT_EQ(items->Items(6)->Caption(), "Pin");
    // The tag carries the entry's command identifier from the window's menu.
    EXPECT_EQ(items->Items(6)->Tag(), 0x100);
    EXPECT_EQ(items->Items(6)->ShortCut(), TextToShortCut("Ctrl+P"));
    EXPECT_TRUE(items->Items(7)->IsLine());
    EXPECT_EQ(items->Items(8)->Name(), "vnIC");
}

TEST_F(SystemMenu, RightClickOnTheCaptionShowsTheSkinnedMenuAndRunsTheChosenCommand) {
    showForms();
    // With the minimizing animation off, a single pump at the end has to be enough to find the
    // form iconic.
    skin->manager->AnimEffects()->Minimizing()->Active = false;
    // These locals are filled by the first step while the menu is up, then read by the later steps
    // and by the checks after the click.
    HWND popup = nullptr;
    int skinnedPixels = 0;
    RECT minimizeItem{};
    auto look = [&] {
        // "#32768" is the system's window class for menus. If no such window is found, the step
        // leaves everything at its start value and the assertion on popup reports it.
        popup = FindWindow("#32768", nullptr);
        if (!popup) return;
        RECT r;
        GetWindowRect(popup, &r);
        // The items' background is the skin's menu-item colour.
        for (COLORREF c : testing_support::captureScreen(r))
            if (c == colorRef(testskin::kMenuItemColor)) ++skinnedPixels;
        // With a null window the system finds the popup's window itself and gives the rectangle in
        // screen coordinates, which the injected mouse input uses. The item is named by its
        // position, hence MenuIndex and not a command.
        GetMenuItemRect(nullptr, provider->SkinSysMenu()->Handle(), static_cast<UINT>(provider->SkinSysMenu()->ItemMinimize->MenuIndex()),
                        &minimizeItem);
    };
    // The look step must come first, since it finds the rectangle the mouse steps aim at. Those
    // steps capture it by reference and work out the middle when they run, not when they are
    // added.
    std::vector<std::function<void()>> steps{look};
    steps.push_back([&] { win::injectMouseMove(POINT{(minimizeItem.Left + minimizeItem.Right) / 2, (minimizeItem.Top + minimizeItem.Bottom) / 2}); });
    steps.push_back([&] {
        win::injectMouseButton(win::MouseButton::Left, true,
                               POINT{(minimizeItem.Left + minimizeItem.Right) / 2, (minimizeItem.Top + minimizeItem.Bottom) / 2});
    });
    // The release is what chooses the item, so it comes last, at the same point as the press.
    steps.push_back([&] {
        win::injectMouseButton(win::MouseButton::Left, false,
                               POINT{(minimizeItem.Left + minimizeItem.Right) / 2, (minimizeItem.Top + minimizeItem.Bottom) / 2});
    });
    // The script must exist before the right click, because its steps work on the menu which that
    // click opens.
    MenuScript script(std::move(steps));
    InputInjector input;
    input.click(at(150, 11), win::MouseButton::Right);
    EXPECT_FALSE(script.overran());
    ASSERT_NE(popup, nullptr);
    EXPECT_GT(skinnedPixels, 0);
    // An empty rectangle would mean the item was never found, and the mouse steps would have gone
    // to (0, 0).
    EXPECT_GT(minimizeItem.Bottom, minimizeItem.Top);
    testing_support::pumpMessages();
    EXPECT_TRUE(IsIconic(hwnd()));
}

TEST_F(SystemMenu, TheApplicationsSubMenuStandsWhereItsPositionSays) {
    struct Case {
        const char* what;
        TvnMenuItemPos position;
        String caption;
        bool withPopup;
        std::vector<std::string> shown;
    };
    // This list also serves as a marker: a case whose expected items equal it is one where no
    // sub-menu item may be made.
    const std::vector<std::string> standard{"vnIR", "vnIM", "vnIS", "vnIN", "vnIX", "-", "vnIC"};
    const Case cases[] = {
        {"top", ipTop, "Tools", true, {"vn_SubMenu", "-", "vnIR", "vnIM", "vnIS", "vnIN", "vnIX", "-", "vnIC"}},
        {"before close", ipBeforeClose, "Tools", true, {"vnIR", "vnIM", "vnIS", "vnIN", "vnIX", "-", "vn_SubMenu", "-", "vnIC"}},
        {"bottom", ipBottom, "Tools", true, {"vnIR", "vnIM", "vnIS", "vnIN", "vnIX", "-", "vnIC", "-", "vn_SubMenu"}},
        // Without a caption or without items nothing is added, not even a divider.
        {"no caption", ipTop, "", true, standard},
        {"no popup", ipBottom, "Tools", false, standard},
    };
    showForms();
    // The form owns the popup and the popup owns its items, so the test deletes none of them.
    auto* popup = new TPopupMenu(form.get());
    int clicks = 0;
    auto* pin = new TMenuItem(popup);
    pin->SetName("miPin");
    pin->SetCaption("Pin");
    // Checked here and disabled on the deeper item are not the defaults, so finding them on the
    // copies proves that the state was carried over.
    pin->SetChecked(true);
    pin->OnClick = [&clicks](TObject*) { ++clicks; };
    popup->Items()->Add(pin);
    auto* more = new TMenuItem(popup);
    more->SetName("miMore");
    more->SetCaption("More");
    auto* deeper = new TMenuItem(popup);
    deeper->SetName("miDeeper");
    deeper->SetCaption("Deeper");
    deeper->SetEnabled(false);
    more->Add(deeper);
    popup->Items()->Add(more);

    TvnSysSubMenu* sub = provider->SysSubMenu();
    ASSERT_NE(sub, nullptr);
    // Read before the loop, which overwrites the position in its first case.
    EXPECT_EQ(sub->Position, ipBeforeClose) << "the declared default";
    for (const Case& c : cases) {
        sub->Position = c.position;
        sub->Caption = c.caption;
        sub->PopupMenu = c.withPopup ? popup : nullptr;
        provider->SkinSysMenu()->UpdateItems(true);
        EXPECT_EQ(shownItems(), c.shown) << c.what;
        // Fetched again after each update, since an update can take the item away: the last two
        // cases expect null after three that had one.
        TMenuItem* copy = provider->SkinSysMenu()->SubItem;
        if (c.shown == standard) {
            EXPECT_EQ(copy, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(copy, nullptr) << c.what;
        EXPECT_EQ(copy->Caption(), "Tools");
        // Copies of the popup's items, named after them, sub-items included, state and handler kept.
        ASSERT_EQ(copy->Count(), 2) << c.what;
        EXPECT_EQ(copy->Items(0)->Name(), "miPinCopy");
        EXPECT_TRUE(copy->Items(0)->Checked());
        EXPECT_EQ(copy->Items(1)->Name(), "miMoreCopy");
        ASSERT_EQ(copy->Items(1)->Count(), 1);
        EXPECT_EQ(copy->Items(1)->Items(0)->Name(), "miDeeperCopy");
        EXPECT_FALSE(copy->Items(1)->Items(0)->Enabled());
        // The counter runs on through the cases, so each click is compared with the count just
        // before it. The handler sits on the original item, and clicking the copy has to reach it.
        const int before = clicks;
        copy->Items(0)->Click();
        EXPECT_EQ(clicks, before + 1) << c.what;
    }
    // Drops the reference to the popup before the form that owns it is destroyed.
    sub->PopupMenu = nullptr;
}

TEST_F(SystemMenu, AnIconicFormThatIsNotTheMainFormCannotMinimizeAgain) {
    showForms();
    skin->manager->AnimEffects()->Minimizing()->Active = false;
    // Application outlives this test's form, so its main form is saved here and put back at the
    // end. The one assertion that can leave the test early stands before the first change, and the
    // loop uses only EXPECT checks, so the last line is reached after a failed check too.
    TCustomForm* previousMain = Application->MainForm();
    struct Case {
        const char* what;
        bool main;
        bool minimizeEnabled;
    } cases[] = {{"another form", false, false}, {"the main form", true, true}};
    ShowWindow(hwnd(), SW_MINIMIZE);
    testing_support::pumpMessages();
    ASSERT_TRUE(IsIconic(hwnd()));
    for (const Case& c : cases) {
        Application->SetMainForm(c.main ? form.get() : previousMain);
        provider->SkinSysMenu()->UpdateItems(true);
        // The item stays visible in both cases; only its enabled state depends on which form is
        // the main one.
        EXPECT_TRUE(provider->SkinSysMenu()->ItemMinimize->Visible()) << c.what;
        EXPECT_EQ(provider->SkinSysMenu()->ItemMinimize->Enabled(), c.minimizeEnabled) << c.what;
        // An iconic form can always be restored and never sized.
        EXPECT_TRUE(provider->SkinSysMenu()->ItemRestore->Enabled()) << c.what;
        EXPECT_FALSE(provider->SkinSysMenu()->ItemSize->Enabled()) << c.what;
    }
    Application->SetMainForm(previousMain);
}

TEST_F(SystemMenu, WithoutSkinnedPopupsTheWindowsOwnMenuIsShownWithTheSkinnersRules) {
    showForms();
    skin->manager->SetSkinnedPopups(false);
    skin->manager->AnimEffects()->Minimizing()->Active = false;
    // The maximize icon is left out while the border stays sizeable, which separates the two
    // rules: maximize has to be disabled and size has to stay enabled.
    form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    testing_support::pumpMessages();
    // Fetched after the border icons have changed and the messages are pumped, since a window
    // created anew would have another menu handle.
    const HMENU own = GetSystemMenu(hwnd(), FALSE);
    ASSERT_NE(own, nullptr);
    struct Expect {
        UINT command;
        bool enabled;
    };
    // A normal sizeable form without a maximize icon: no restore, no maximize, the rest works.
    const Expect expected[] = {{SC_RESTORE, false}, {SC_MOVE, true},     {SC_SIZE, true},
                               {SC_MINIMIZE, true}, {SC_MAXIMIZE, false}, {SC_CLOSE, true}};
    std::vector<UINT> states;
    bool visibleWhileShown = false;
    RECT minimizeItem{};
    POINT middle{};
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        // States are collected in the order of the expected table, so that index i means the same
        // command in both. They are read while the menu is up and compared after it has closed.
        for (const Expect& e : expected) states.push_back(GetMenuState(own, e.command, MF_BYCOMMAND));
        visibleWhileShown = (GetWindowLongW(hwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
        // GetMenuItemRect takes a position, so the minimize command is first looked up among the
        // identifiers.
        for (int i = 0; i < GetMenuItemCount(own); ++i)
            if (GetMenuItemID(own, i) == SC_MINIMIZE) GetMenuItemRect(nullptr, own, static_cast<UINT>(i), &minimizeItem);
        middle = POINT{(minimizeItem.Left + minimizeItem.Right) / 2, (minimizeItem.Top + minimizeItem.Bottom) / 2};
    });
    steps.push_back([&] { win::injectMouseMove(middle); });
    steps.push_back([&] { win::injectMouseButton(win::MouseButton::Left, true, middle); });
    steps.push_back([&] { win::injectMouseButton(win::MouseButton::Left, false, middle); });
    MenuScript script(std::move(steps));
    // Opens the menu directly, without a click on the caption. The steps have to run before this
    // call returns, as their results are checked right after it.
    provider->DropSysMenu(kLeft + 20, kTop + 20);
    EXPECT_FALSE(script.overran());
    // Without this check, a first step that never ran would leave the list empty and the loop
    // below would pass without comparing anything.
    ASSERT_EQ(states.size(), std::size(expected));
    // Either flag, grayed or disabled, counts as not enabled.
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ((states[i] & (MF_GRAYED | MF_DISABLED)) == 0, expected[i].enabled) << std::hex << expected[i].command;
    EXPECT_TRUE(visibleWhileShown) << "the style is whole again while the menu shows";
    EXPECT_GT(minimizeItem.Bottom, minimizeItem.Top);
    // The chosen command reaches the form as a posted system command.
    EXPECT_FALSE(IsIconic(hwnd()));
    testing_support::pumpMessages();
    EXPECT_TRUE(IsIconic(hwnd()));
}

}  // namespace
}  // namespace formtest
