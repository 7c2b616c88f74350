// Applying a loaded skin to every window and removing it again, repainting, and the hook on the
// application's main window.

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vnDials.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr UINT kAppActivation = 0xB000;    // the class library's application-activation message

void broadcast(WORD command, LPARAM lParam) {
    TMessage message = MakeMessage(SM_SKINCMD, SkinCommand(command), lParam, 0);
    AppBroadCastS(message);
}

}  // namespace

void TvSkinManager::SendNewSkin(bool allowAnimation) {
    if (InState(this, csLoading)) return;
    ClearGlows();
    if (!InState(this, csDesigning) && allowAnimation) LockForms(this);
    skinData_->SkinActive = false;
    RestrictDrawing = true;
    InitConstantIndexes();
    // Menu backgrounds and the border width are read from the new skin.
    skinableMenus_->SkinBorderWidth = -1;
    skinableMenus_->ClearCache();
    broadcast(SCMD_NEWSKIN, reinterpret_cast<LPARAM>(this));
    RestrictDrawing = false;
    skinData_->SkinActive = true;
    if (DefaultManager == this && !HookInstalled) InstallHook();
    if (InitDevEx) InitDevEx(true);
    if (RefreshDevEx) RefreshDevEx();
    if (allowAnimation) RepaintForms(false);
}

void TvSkinManager::SendRemoveSkin() {
    if (DefaultManager == this && InitDevEx) InitDevEx(false);
    SkinRemoving = true;
    ClearGlows();
    UnInstallHook();
    skinData_->SkinActive = false;
    broadcast(SCMD_REMOVESKIN, reinterpret_cast<LPARAM>(this));
    FreeBitmaps();
    FreeJpegs();
    skinSections_.clear();
    SkinRemoving = false;
}

void TvSkinManager::RepaintForms(bool allowAnimation) {
    // Running fades end first.
    broadcast(SCMD_STOPFADE, 0);
    if (InState(this, csLoading)) {
        broadcast(SCMD_REFRESH, reinterpret_cast<LPARAM>(this));
    } else {
        if (allowAnimation) LockForms(this);
        broadcast(SCMD_REFRESH, reinterpret_cast<LPARAM>(this));
        UnLockForms(this, true);
    }
    if (vnMagnForm && vnMagnForm->HandleAllocated())
        SendAMessage(vnMagnForm->Handle(), SCMD_REFRESH, reinterpret_cast<LPARAM>(this));
    // The skinned system dialogs that are open are redrawn whole.
    ForEachShownDialog([](HWND dialog) {
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    });
}

void TvSkinManager::UpdateSkin(bool allowAnimation) {
    if (Active()) SendNewSkin(allowAnimation);
}

void TvSkinManager::UpdateSkinSection(const String& sectionName) {
    GlobalSectionName = AnsiUpperCase(sectionName);
    broadcast(SCMD_SECTIONCHANGED, 0);
}

void TvSkinManager::SetActive(bool value) {
    if (value == Active()) return;
    SetActiveValue(value);
    if (value) {
        SetSkinName(skinName_);
        return;
    }
    if (!InState(this, csLoading)) SendRemoveSkin();
    InitConstantIndexes();
    UpdateCommonDlgs(this);
    if (OnDeactivate && !InState(this, csDesigning)) OnDeactivate(this);
}

// The hook that skins the windows nobody skinned (system dialogs, popup menus, forms without a
// provider) watches the thread that installs it.
void TvSkinManager::InstallHook() {
    if (InState(this, csDesigning) || DefaultManager != this || HookInstalled) return;
    if (!vnSupportedList) vnSupportedList = new TList;
    HookCallback = SetWindowsHookExW(WH_CBT, SkinHookCBT, nullptr, GetCurrentThreadId());
    HookInstalled = true;
}

void TvSkinManager::UnInstallHook() {
    if (InState(this, csDesigning) || DefaultManager != this || !HookInstalled) return;
    ClearMnuArray();
    if (HookCallback) UnhookWindowsHookEx(HookCallback);
    FreeSupportedList();
    HookInstalled = false;
    HookCallback = nullptr;
}

void TvSkinManager::drawPopupBorder(const TMessage& message) {
    HWND window = nullptr;
    TMenuItem* item = nullptr;
    if (message.Msg == 0xBCB3) {
        item = reinterpret_cast<TMenuItem*>(message.LParam);
        TMenuItem* parent = item ? item->Parent() : nullptr;
        if (!parent) return;
        RECT r;
        if (!GetMenuItemRect(nullptr, parent->Handle(), 0, &r) &&
            !GetMenuItemRect(PopupList().Window(), parent->Handle(), 0, &r))
            return;
        window = WindowFromPoint(POINT{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    } else {
        window = reinterpret_cast<HWND>(message.LParam);
    }
    if (!window || GetClassNameString(window) != "#32768") return;
    RECT bounds;
    GetWindowRect(window, &bounds);
    TvnMenuInfo info;
    skinableMenus_->GetMenuInfo(item, bounds.Width(), info, window, bounds.Height());
    skinableMenus_->DrawWndBorder(window, info.Bmp);
}

namespace {

// The main form of a terminating program is hidden with the form-hide animation. The animation
// runs to its end inside AnimHideForm (a terminating program's hide steps run in a loop there),
// so nothing waits for InAnimationProcess afterwards: no loop can hang on a flag that nobody
// would clear.
void hideMainFormAnimated(TvSkinManager* manager, const TMessage& message) {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    if (!position || !(position->flags & SWP_HIDEWINDOW) || !vnLayered() || !Application) return;
    const TvnFormHide* hide = manager->AnimEffects()->FormHide();
    if (!hide->Active || hide->Time == 0 || IsIconic(Application->Handle()) || !Application->Terminated()) return;
    TCustomForm* mainForm = Application->MainForm();
    if (!mainForm || !mainForm->HandleAllocated() || !IsWindowVisible(mainForm->Handle())) return;
    auto* provider = reinterpret_cast<TvSkinProvider*>(SendAMessage(mainForm->Handle(), SCMD_GETPROVIDER));
    if (!provider || !provider->DrawNonClientArea() || !provider->AllowAnimation || provider->Animating) return;
    provider->Animating = true;
    provider->Flags |= TvSkinProvider::kImageFrozen;
    // The border window keeps the frozen picture's shape; the form itself goes see-through while
    // the hide window takes its place.
    if (TvnBorderForm* border = provider->BorderForm(); border && border->BorderWindow)
        SetWindowRgn(border->BorderWindow->Handle(), border->MakeRgn(0, 0), FALSE);
    DoLayered(mainForm->Handle(), true);
    UpdateWindow(mainForm->Handle());
    if (vnHideTimer) vnHideTimer->Free();
    AnimHideForm(provider);
}

}  // namespace

namespace {

// The main form's skinner, or nil.
TvSkinProvider* mainProvider() {
    TCustomForm* form = Application ? Application->MainForm() : nullptr;
    if (!form || !form->HandleAllocated()) return nullptr;
    return reinterpret_cast<TvSkinProvider*>(SendMessage(form->Handle(), SM_SKINCMD, MAKEWPARAM(0, SCMD_GETPROVIDER), 0));
}

// The application minimizes or restores with the system's own window animation off: the main
// form's flight replaces it.
template <class Action>
void withoutSystemAnimation(Action action) {
    const bool systemAnimation = vnGetAnimation();
    vnSetAnimation(false);
    action();
    vnSetAnimation(systemAnimation);
}

bool minimizeMainForm(TvSkinManager* manager, TMessage&) {
    TCustomForm* form = Application ? Application->MainForm() : nullptr;
    TvSkinProvider* provider = mainProvider();
    if (!form || !provider || IsIconic(Application->Handle()) || !form->Visible()) return false;
    if (manager->AnimEffects()->Minimizing()->Active) {
        if (!provider->DrawNonClientArea()) return false;
        provider->Animating = true;
        StartMinimizing(provider);
        provider->Animating = false;
        if (AeroIsEnabled()) return false;
        withoutSystemAnimation([] { Application->Minimize(); });
        return true;
    }
    if (TvnBorderForm* border = provider->BorderForm(); border && border->BorderWindow) {
        border->InUpdate = true;
        border->FreeWindow();
        border->InUpdate = false;
    }
    return false;
}

bool restoreMainForm(TvSkinManager*, TMessage&) {
    TCustomForm* form = Application ? Application->MainForm() : nullptr;
    TvSkinProvider* provider = mainProvider();
    if (!form || !provider) return false;
    TvSkinManager* own = provider->SkinData() ? provider->SkinData()->GetSkinManager() : nullptr;
    const HWND window = form->Handle();
    if (provider->Flags & TvSkinProvider::kImageFrozen) {
        provider->Flags &= ~TvSkinProvider::kImageFrozen;
        if (own && own->GetExtendedBorders() && provider->AllowExtBorders() && !provider->BorderForm()) {
            delete provider->SkinData()->CacheBitmap;
            provider->SkinData()->CacheBitmap = nullptr;
        }
        if (provider->BorderForm()) provider->BorderForm()->InUpdate = false;
        withoutSystemAnimation([] { Application->Restore(); });
        if (AeroIsEnabled()) {
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) {
                provider->SkinData()->BackgroundDirty = true;
                SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) & ~WS_EX_LAYERED);
            }
        }
        return false;
    }
    if (own && own->AnimEffects()->Minimizing()->Active && form->Visible()) {
        if (!provider->DrawNonClientArea()) return false;
        StartRestoring(provider);
        if (AeroIsEnabled()) return false;
        withoutSystemAnimation([] { Application->Restore(); });
        return true;
    }
    if (AeroIsEnabled() && !Application->MainFormOnTaskBar()) {
        withoutSystemAnimation([] { Application->Restore(); });
        InvalidateRect(window, nullptr, TRUE);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return true;
    }
    return false;
}

}  // namespace

bool TvSkinManager::MainWindowHook(TMessage& message) {
    switch (message.Msg) {
    case WM_THEMECHANGED:
        return true;
    case WM_WINDOWPOSCHANGED:
        hideMainFormAnimated(this, message);
        return false;
    case kAppActivation:
        if (Screen)
            for (int i = Screen->FormCount() - 1; i >= 0; --i)
                if (Screen->Forms(i)->HandleAllocated()) SendAMessage(Screen->Forms(i)->Handle(), SCMD_REPAINT);
        return false;
    case 0xBCB3:  // a pop-up item was drawn without its window: find it and draw its border
    case 0xBCB4:  // the same for a pop-up window
        if (!skinnedPopups_) return false;
        drawPopupBorder(message);
        message.Result = 1;
        return true;
    case WM_SYSCOMMAND:
        if (skinData_->SkinActive) {
            switch (message.WParam & 0xFFF0) {
            case SC_MINIMIZE: ShowState = 2; return minimizeMainForm(this, message);
            case SC_RESTORE: ShowState = 1; return restoreMainForm(this, message);
            default: ShowState = 0; break;
            }
        }
        return false;
    case 0x0313:  // the taskbar button's menu: the skinned system menu at the cursor
        if (Application && Application->MainFormOnTaskBar() && Application->MainForm()) {
            if (TvSkinProvider* provider = mainProvider()) {
                POINT cursor;
                GetCursorPos(&cursor);
                provider->DropSysMenu(cursor.X, cursor.Y);
                message.Result = 0;
                return true;
            }
        }
        return false;
    case 0x0323:  // the taskbar's thumbnail of the application
        if (vn_ChangeThumbPreviews && Application && Application->MainForm() && HIWORD(message.LParam) != 0 &&
            LOWORD(message.LParam) != 0) {
            message.Result = 0;
            return SetThumbIcon(Application->Handle(), mainProvider(), HIWORD(message.LParam), LOWORD(message.LParam));
        }
        return false;
    case 0x0326:  // the taskbar's live preview of the application
        if (vn_ChangeThumbPreviews && Application && Application->MainForm()) {
            message.Result = 0;
            return SetPreviewBmp(Application->Handle(), mainProvider());
        }
        return false;
    default:
        return false;
    }
}

// ---- Default manager, common dialogs, previews

void UpdateCommonDlgs(TvSkinManager* manager) {
    if (!manager || manager != DefaultManager) return;
    UseLatestCommonDialogs = !(manager->SkinningRules().Contains(srStdDialogs) && manager->Active());
}

// The taskbar shows the form's own pictures (or stops doing so): the window says it has them,
// and when the manager took that, it is told to use them; then it asks for them again.
void UpdatePreview(HWND window, bool value) {
    if (!vn_ChangeThumbPreviews) return;
    constexpr DWORD kHasIconicBitmap = 10, kForceIconicRepresentation = 7;
    const std::int32_t flag = value ? 1 : 0;
    if (DwmSetWindowAttribute(window, kHasIconicBitmap, &flag, sizeof flag) == S_OK)
        DwmSetWindowAttribute(window, kForceIconicRepresentation, &flag, sizeof flag);
    DwmInvalidateIconicBitmaps(window);
}
