// The popup-menu window adapter: made by the dialog hook for each menu window while popups are
// skinned, translucent by the manager's menu settings, and freed with its fellows once the last
// menu window has closed, outside its own handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Screen.h"
#include "platform/win/Metrics.h"
#include "platform/win/Windows.h"
#include "skin/adapters/vnMnuWnd.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/forms/vnDials.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

namespace {

using testskin::FreeObject;

using menu_tests::MenuScript;
using testing_support::screenPixel;

constexpr int kLeft = 100, kTop = 100;

// The platform composes a window with a constant alpha a over what lies below it channel by
// channel: (source * a + below * (255 - a)) / 255, to the nearest integer.
COLORREF composed(COLORREF source, COLORREF below, unsigned alpha) {
    auto channel = [&](int shift) {
        const unsigned s = (source >> shift) & 0xFF, d = (below >> shift) & 0xFF;
        return ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

class MenuWindows : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        settings->menuFontFace = "QuaymorTestFixed";
        skin.manager->InstallHook();
        menu = new TPopupMenu(form.get());
        for (const char* caption : {"Open", "Exit"}) {
            auto* item = new TMenuItem(form.get());
            item->SetCaption(caption);
            menu->Items()->Add(item);
        }
        skin.manager->SkinableMenus()->HookPopupMenu(menu, true);
    }
    void TearDown() override {
        skin.manager->UnInstallHook();
        skin.manager->SkinableMenus()->ClearCache();
        form.reset();
        DesktopFixture::TearDown();
    }

    win::ScopedPlatformSettings settings;
    testskin::MenuSkin skin;
    std::unique_ptr<TForm, FreeObject> form{new TForm(nullptr)};
    TPopupMenu* menu = nullptr;
};

TEST_F(MenuWindows, AMenuWithAlpha200IsBlendedWithWhatLiesBelow) {
    skin.manager->MenuSupport()->AlphaBlend = 200;
    // The border ring's top edge, one pixel inside the window's see-through corner.
    const POINT ring{kLeft + 5, kTop + 1};
    const COLORREF below = screenPixel(ring);
    BYTE alpha = 0;
    DWORD flags = 0;
    COLORREF seen = 0;
    std::size_t adapters = 0;
    bool adapted = false;
    auto look = [&] {
        HWND popup = FindWindow("#32768", nullptr);
        adapters = MnuArray.size();
        adapted = popup && Ac_GetAdapterFromHwnd(popup) != nullptr;
        GetLayeredWindowAttributes(popup, nullptr, &alpha, &flags);
        seen = screenPixel(ring);
    };
    std::vector<std::function<void()>> steps{look};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);
    EXPECT_FALSE(script.overran());
    EXPECT_EQ(adapters, 1u);
    EXPECT_TRUE(adapted);
    EXPECT_EQ(alpha, 200);
    EXPECT_TRUE(flags & LWA_ALPHA);
    const COLORREF ringColour = RGB(0x20, 0x30, 0x40);  // kMenuRingPixel 0xFF203040
    EXPECT_EQ(seen, composed(ringColour, below, 200)) << std::hex << seen;
}

TEST_F(MenuWindows, AnOpaqueMenuIsNotLayered) {
    skin.manager->MenuSupport()->AlphaBlend = 255;
    LONG exStyle = -1;
    auto look = [&] { exStyle = GetWindowLongW(FindWindow("#32768", nullptr), GWL_EXSTYLE); };
    std::vector<std::function<void()>> steps{look};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);
    EXPECT_EQ(exStyle & WS_EX_LAYERED, 0);
}

TEST_F(MenuWindows, TheAdaptersOfClosedMenusAreFreedAtTheNextHookEventNotInTheirOwnHandler) {
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);
    testing_support::pumpMessages();
    // The menu window is gone; its adapter unhooked itself and waits.
    ASSERT_EQ(MnuArray.size(), 1u);
    EXPECT_TRUE(MnuArray[0]->FDestroyed);
    EXPECT_FALSE(vnCanHookMenu);
    // Any window made on the thread lets the hook free it.
    testing_support::MessageLog log;
    testing_support::SpyWindowClass spyClass{log, "QuaymorAfterMenu"};
    HWND other = spyClass.create(WS_POPUP, RECT{0, 0, 10, 10});
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(MnuArray.empty());
    DestroyWindow(other);
}

TEST_F(MenuWindows, WithoutSkinnedPopupsNoAdapterIsMade) {
    skin.manager->SetSkinnedPopups(false);
    std::size_t adapters = 99;
    auto look = [&] { adapters = MnuArray.size(); };
    std::vector<std::function<void()>> steps{look};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);
    EXPECT_EQ(adapters, 0u);
    skin.manager->SetSkinnedPopups(true);
}

TEST_F(MenuWindows, AWindowWithoutPreviousProcedureIsDestroyedByTheDefaultProcedure) {
    testing_support::MessageLog log;
    testing_support::SpyWindowClass spyClass{log, "QuaymorMenuLike"};
    HWND window = spyClass.create(WS_POPUP | WS_VISIBLE, RECT{10, 10, 60, 60});
    auto* adapter = new TvnMnuWnd(window, nullptr, skin.manager.get(), "MAINMENU", false);
    // The window's own procedure is out of reach: the destruction must not come back to the
    // adapter without end.
    adapter->FPrevWin32Proc = nullptr;
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    delete adapter;
}

TEST_F(MenuWindows, ClosingASubMenuRepaintsTheOtherMenusFrameAndFreesNothing) {
    auto* more = new TMenuItem(form.get());
    more->SetCaption("More");
    auto* deeper = new TMenuItem(form.get());
    deeper->SetCaption("Deeper");
    more->Add(deeper);
    menu->Items()->Insert(0, more);
    // The border ring's top edge of the first menu (its sub-menu opens to its right).
    const POINT ring{kLeft + 5, kTop + 1};
    const COLORREF ringColour = RGB(0x20, 0x30, 0x40);  // kMenuRingPixel 0xFF203040
    HWND first = nullptr;
    std::size_t openAdapters = 0, adaptersAfterClose = 0;
    COLORREF scribbled = 0, afterClose = 0;
    bool firstAlive = false, hookingAfterClose = false;
    std::vector<std::function<void()>> steps;
    steps.push_back([&] { first = FindWindow("#32768", nullptr); });
    MenuScript::key(steps, VK_DOWN);
    MenuScript::key(steps, VK_RIGHT);
    steps.push_back([&] {
        openAdapters = MnuArray.size();
        // Spoil the first menu's frame where the sub-menu does not cover it.
        HDC dc = GetWindowDC(first);
        SetPixel(dc, ring.X - kLeft, ring.Y - kTop, RGB(255, 0, 255));
        ReleaseDC(first, dc);
        scribbled = screenPixel(ring);
    });
    MenuScript::key(steps, VK_LEFT);
    steps.push_back([&] {
        adaptersAfterClose = MnuArray.size();
        hookingAfterClose = vnCanHookMenu;
        TvnMnuWnd* adapter = nullptr;
        for (TvnMnuWnd* a : MnuArray)
            if (a && a->FHandle == first) adapter = a;
        firstAlive = adapter && !adapter->FDestroyed;
        afterClose = screenPixel(ring);
    });
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);
    EXPECT_FALSE(script.overran());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(openAdapters, 2u);
    EXPECT_EQ(scribbled, RGB(255, 0, 255));
    // The sub-menu's adapter waits with the other; the first menu is skinned still, its frame redrawn.
    EXPECT_EQ(adaptersAfterClose, 2u);
    EXPECT_TRUE(firstAlive);
    EXPECT_TRUE(hookingAfterClose) << "the open menu is still drawn by the skin";
    EXPECT_EQ(afterClose, ringColour) << std::hex << afterClose;
    // The last menu closed: nothing is hooked any more.
    testing_support::pumpMessages();
    EXPECT_FALSE(vnCanHookMenu);
}

TEST_F(MenuWindows, TheSkinnersPictureFramesTheMenuOnlyWhenItFitsTheWindow) {
    // A 60 x 40 menu-like window: the skinner's picture fits when it is 6 narrower (the frame's
    // 3 pixels at each side) and as high; otherwise the adapter's own MAINMENU picture is drawn.
    testing_support::MessageLog log;
    testing_support::SpyWindowClass spyClass{log, "QuaymorMenuFrame"};
    const HWND window = spyClass.create(WS_POPUP | WS_VISIBLE, RECT{10, 10, 70, 50});
    auto* adapter = new TvnMnuWnd(window, nullptr, skin.manager.get(), "MAINMENU", false);
    vnCanHookMenu = true;
    const COLORREF pictureColour = RGB(0x10, 0xA0, 0x10);
    struct Case {
        int width, height;
        bool fromPicture;
    } cases[] = {{54, 40, true}, {60, 40, false}, {54, 39, false}};
    const POINT leftStrip{10 + 1, 10 + 20};
    for (const Case& c : cases) {
        skin.manager->SkinableMenus()->ClearCache();
        auto* picture = new TBitmap;
        picture->SetSize(c.width, c.height);
        picture->Canvas()->Brush()->SetColor(static_cast<TColor>(pictureColour));
        picture->Canvas()->FillRect(TRect{0, 0, c.width, c.height});
        TvnMenuInfo info;
        info.Bmp = picture;
        info.Wnd = window;
        MenuInfoArray.push_back(info);
        SendMessage(window, WM_NCPAINT, 1, 0);
        EXPECT_EQ(screenPixel(leftStrip) == pictureColour, c.fromPicture) << c.width << " x " << c.height;
    }
    // The timer of the window goes to its own procedure, once.
    SendMessage(window, WM_TIMER, 7, 0);
    EXPECT_EQ(log.count(WM_TIMER, window), 1);
    vnCanHookMenu = false;
    EXPECT_TRUE(DestroyWindow(window));
    delete adapter;
    ClearMnuArray();
}

}  // namespace
