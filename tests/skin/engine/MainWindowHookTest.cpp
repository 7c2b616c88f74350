// The default manager's hooks: the hook on the application's main window (theme changes, the
// application's activation, minimize and restore, the taskbar's menu, thumbnail and preview) and
// the dialog hook that a new skin installs and its removal takes away. A second manager hooks
// nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"
#include "platform/win/SystemLibraries.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnDials.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/MessageSpy.h"

namespace formtest {
namespace {

using menu_tests::MenuScript;
using testing_support::MessageLog;
using testing_support::MessageSpy;

constexpr UINT kThemeChanged = 0x031A, kTaskbarMenu = 0x0313, kThumbnail = 0x0323, kLivePreview = 0x0326,
               kAppActivation = 0xB000;

// The desktop window manager's calls that the taskbar pictures make, recorded while a test wants
// them. They join the platform's composition library for good (a library binds its calls once);
// outside the test that records they answer as if they were missing.
struct DwmCalls {
    struct Attribute {
        DWORD attribute;
        std::int32_t value;
        DWORD size;
        bool operator==(const Attribute&) const = default;
    };
    static inline bool recording = false;
    static inline HRESULT attributeResult = S_OK;
    static inline std::vector<Attribute> attributes;
    static inline int invalidations = 0, thumbnails = 0, previews = 0;

    static HRESULT setWindowAttribute(HWND, DWORD attribute, const void* data, DWORD size) {
        if (!recording) return E_NOTIMPL;
        attributes.push_back({attribute, *static_cast<const std::int32_t*>(data), size});
        return attributeResult;
    }
    static HRESULT invalidateIconicBitmaps(HWND) {
        if (recording) ++invalidations;
        return recording ? S_OK : E_NOTIMPL;
    }
    static HRESULT setIconicThumbnail(HWND, HBITMAP, DWORD) {
        if (!recording) return E_NOTIMPL;
        ++thumbnails;
        return S_OK;
    }
    static HRESULT setIconicLivePreviewBitmap(HWND, HBITMAP, const POINT*, DWORD) {
        if (!recording) return E_NOTIMPL;
        ++previews;
        return S_OK;
    }
    // Call with composition switched on, so that the composition library is there to join.
    static void install() {
        static bool installed = false;
        if (installed) return;
        installed = true;
        win::addSystemExports("dwmapi", {{"DwmSetWindowAttribute", reinterpret_cast<void*>(&setWindowAttribute)},
                                         {"DwmInvalidateIconicBitmaps", reinterpret_cast<void*>(&invalidateIconicBitmaps)},
                                         {"DwmSetIconicThumbnail", reinterpret_cast<void*>(&setIconicThumbnail)},
                                         {"DwmSetIconicLivePreviewBitmap", reinterpret_cast<void*>(&setIconicLivePreviewBitmap)}});
    }
    static void clear() {
        attributes.clear();
        invalidations = thumbnails = previews = 0;
    }
};

class MainWindowHook : public FormSkinning {
protected:
    void showMain(bool extendedBorders = false) {
        showWith(std::make_unique<FormsSkin>(extendedBorders));
        previousMain_ = Application->MainForm();
        Application->SetMainForm(form.get());
    }
    void TearDown() override {
        Application->SetMainForm(previousMain_);
        Application->SetMainFormOnTaskBar(true);
        vn_ChangeThumbPreviews = false;
        DwmCalls::recording = false;
        FormSkinning::TearDown();
    }
    TvSkinManager* manager() const { return skin->manager.get(); }
    bool hook(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        last = MakeMessage(message, wParam, lParam, 0);
        last.Result = 12345;
        return manager()->MainWindowHook(last);
    }
    TMessage last{};
    win::ScopedPlatformSettings settings;

private:
    TCustomForm* previousMain_ = nullptr;
};

TEST_F(MainWindowHook, ThemeChangesNeverReachTheApplication) {
    showMain();
    EXPECT_TRUE(hook(kThemeChanged));
    manager()->SkinData()->SkinActive = false;
    EXPECT_TRUE(hook(kThemeChanged));
}

// The application's activation repaints every form once: a second manager hooks nothing, so it
// adds no repaint, and freeing it leaves the default manager's hook in place.
TEST_F(MainWindowHook, ActivationRepaintsEveryFormOnceAndASecondManagerNeverHooks) {
    showMain();
    Owned<TForm> other{new TForm(nullptr)};
    other->SetBounds(500, 300, 80, 60);
    other->Show();
    testing_support::pumpMessages();
    auto repaints = [&] {
        MessageLog log;
        MessageSpy mainSpy(hwnd(), log), otherSpy(other->Handle(), log);
        SendMessage(Application->Handle(), kAppActivation, 0, 0);
        std::vector<int> counts;
        for (HWND window : {hwnd(), other->Handle()}) {
            int count = 0;
            for (const testing_support::MessageRecord& r : log.records())
                if (r.hwnd == window && r.message == SM_SKINCMD && HIWORD(r.wParam) == SCMD_REPAINT) ++count;
            counts.push_back(count);
        }
        return counts;
    };
    ASSERT_EQ(DefaultManager, manager());
    EXPECT_EQ(repaints(), (std::vector<int>{1, 1}));
    {
        TvSkinManager second(nullptr);
        EXPECT_FALSE(second.GetIsDefault());
        EXPECT_EQ(repaints(), (std::vector<int>{1, 1}));
        second.SendNewSkin(false);
        EXPECT_FALSE(second.HookInstalled) << "no dialog hook either";
    }
    EXPECT_EQ(repaints(), (std::vector<int>{1, 1}));
}

TEST_F(MainWindowHook, ANewSkinInstallsTheDialogHookAndItsRemovalTakesItAway) {
    showMain();
    ASSERT_FALSE(manager()->HookInstalled);
    ASSERT_EQ(HookCallback, nullptr);
    manager()->SendNewSkin(false);
    EXPECT_TRUE(manager()->HookInstalled);
    EXPECT_NE(HookCallback, nullptr);
    manager()->SendRemoveSkin();
    EXPECT_FALSE(manager()->HookInstalled);
    EXPECT_EQ(HookCallback, nullptr);
}

TEST_F(MainWindowHook, SystemCommandsRecordTheShowState) {
    showMain(true);
    manager()->AnimEffects()->Minimizing()->Active = false;
    ASSERT_NE(provider->BorderForm(), nullptr);
    ASSERT_NE(provider->BorderForm()->BorderWindow, nullptr);
    // Minimizing without its animation frees the border window's form; the system minimizes.
    EXPECT_FALSE(hook(WM_SYSCOMMAND, SC_MINIMIZE));
    EXPECT_EQ(manager()->ShowState, 2);
    EXPECT_EQ(provider->BorderForm()->BorderWindow, nullptr);
    EXPECT_FALSE(hook(WM_SYSCOMMAND, SC_MOVE));
    EXPECT_EQ(manager()->ShowState, 0);
    // Without an active skin nothing is recorded.
    manager()->SkinData()->SkinActive = false;
    EXPECT_FALSE(hook(WM_SYSCOMMAND, SC_MINIMIZE));
    EXPECT_EQ(manager()->ShowState, 0);
}

// (a) A form whose image was frozen for a hide comes back: the freeze ends, a form that should
// have a border window but has none drops its image, and under composition it stops being layered.
TEST_F(MainWindowHook, RestoreOfAFrozenFormDropsItsImageAndLayering) {
    showMain();
    settings->compositionEnabled = true;
    manager()->SetExtendedBordersValue(true);
    ASSERT_EQ(provider->BorderForm(), nullptr);
    provider->Flags |= 0x200u;
    SetWindowLongW(hwnd(), GWL_EXSTYLE, GetWindowLongW(hwnd(), GWL_EXSTYLE) | WS_EX_LAYERED);
    provider->SkinData()->BackgroundDirty = false;
    EXPECT_FALSE(hook(WM_SYSCOMMAND, SC_RESTORE));
    EXPECT_EQ(manager()->ShowState, 1);
    EXPECT_EQ(provider->Flags & 0x200u, 0u);
    EXPECT_EQ(provider->SkinData()->CacheBitmap, nullptr);
    EXPECT_EQ(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_TRUE(provider->SkinData()->BackgroundDirty);
    EXPECT_TRUE(win::platformSettings().animations) << "the system's animation is switched back on";
}

// (b) With the minimizing animation, the restore flies back from the taskbar and the hook
// restores the application itself; a form without a skinned frame is left to the system.
TEST_F(MainWindowHook, RestoreWithTheMinimizingAnimationIsTheHooks) {
    showMain();
    ASSERT_TRUE(manager()->AnimEffects()->Minimizing()->Active);
    EXPECT_TRUE(hook(WM_SYSCOMMAND, SC_RESTORE));
    EXPECT_EQ(manager()->ShowState, 1);
    provider->SetDrawNonClientArea(false);
    EXPECT_FALSE(hook(WM_SYSCOMMAND, SC_RESTORE));
}

// (c) Without it, under composition, a main form that is not on the taskbar is restored by the
// hook; one on the taskbar is left to the system.
TEST_F(MainWindowHook, RestoreUnderCompositionOfAMainFormOffTheTaskbar) {
    showMain();
    manager()->AnimEffects()->Minimizing()->Active = false;
    settings->compositionEnabled = true;
    Application->SetMainFormOnTaskBar(true);
    EXPECT_FALSE(hook(WM_SYSCOMMAND, SC_RESTORE));
    Application->SetMainFormOnTaskBar(false);
    EXPECT_TRUE(hook(WM_SYSCOMMAND, SC_RESTORE));
    settings->compositionEnabled = false;
    EXPECT_FALSE(hook(WM_SYSCOMMAND, SC_RESTORE));
}

TEST_F(MainWindowHook, TheTaskbarMenuIsTheSkinnedSystemMenuAtTheCursor) {
    showMain();
    const POINT cursor{300, 400};
    win::injectMouseMove(cursor);
    RECT menuRect{};
    std::vector<std::function<void()>> steps{[&] {
        HWND popup = WindowFromPoint(POINT{cursor.X + 5, cursor.Y + 5});
        if (GetClassNameString(popup) == "#32768") GetWindowRect(popup, &menuRect);
    }};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    EXPECT_TRUE(hook(kTaskbarMenu));
    EXPECT_FALSE(script.overran());
    EXPECT_EQ(menuRect.Left, cursor.X);
    EXPECT_EQ(menuRect.Top, cursor.Y);
    // A main form that is not on the taskbar has no such menu.
    Application->SetMainFormOnTaskBar(false);
    EXPECT_FALSE(hook(kTaskbarMenu));
}

// The taskbar's pictures: the preview switch, the thumbnail and the live preview go to the
// desktop window manager only with the library's option.
TEST_F(MainWindowHook, TaskbarPicturesGoToTheDesktopManagerOnlyWithTheOption) {
    showMain();
    settings->compositionEnabled = true;
    DwmCalls::install();
    DwmCalls::clear();
    DwmCalls::recording = true;
    using Attributes = std::vector<DwmCalls::Attribute>;

    vn_ChangeThumbPreviews = false;
    UpdatePreview(hwnd(), true);
    EXPECT_EQ(DwmCalls::attributes, Attributes{});
    EXPECT_EQ(DwmCalls::invalidations, 0);
    EXPECT_FALSE(hook(kThumbnail, 0, MAKELPARAM(100, 200)));
    EXPECT_FALSE(hook(kLivePreview));
    EXPECT_EQ(DwmCalls::thumbnails + DwmCalls::previews, 0);

    vn_ChangeThumbPreviews = true;
    // Attribute 10 (has iconic bitmap), taken: then 7 (force iconic representation); the value
    // as 4 bytes. Refused: 10 alone. The pictures are asked for again in both cases.
    DwmCalls::attributeResult = S_OK;
    UpdatePreview(hwnd(), true);
    EXPECT_EQ(DwmCalls::attributes, (Attributes{{10, 1, 4}, {7, 1, 4}}));
    EXPECT_EQ(DwmCalls::invalidations, 1);
    DwmCalls::clear();
    DwmCalls::attributeResult = static_cast<HRESULT>(0x80004005u);
    UpdatePreview(hwnd(), false);
    EXPECT_EQ(DwmCalls::attributes, (Attributes{{10, 0, 4}}));
    EXPECT_EQ(DwmCalls::invalidations, 1);
    DwmCalls::attributeResult = S_OK;

    // The thumbnail needs both halves of the size; the hook answers the message with 0. The
    // picture goes over twice: the frame from the cache, then the whole form with its controls.
    EXPECT_TRUE(hook(kThumbnail, 0, MAKELPARAM(100, 200)));
    EXPECT_EQ(last.Result, 0);
    EXPECT_EQ(DwmCalls::thumbnails, 2);
    EXPECT_FALSE(hook(kThumbnail, 0, MAKELPARAM(0, 200)));
    EXPECT_FALSE(hook(kThumbnail, 0, MAKELPARAM(100, 0)));
    EXPECT_EQ(DwmCalls::thumbnails, 2);
    EXPECT_TRUE(hook(kLivePreview));
    EXPECT_EQ(last.Result, 0);
    EXPECT_EQ(DwmCalls::previews, 1);
}

}  // namespace
}  // namespace formtest
