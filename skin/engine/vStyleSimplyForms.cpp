// The registry of skinned forms and the broadcasts that reach every form of the application.

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnFormAnimations.h"

// The pointers are not owned. A form must leave through IntUnSkinForm before it is freed, because
// the broadcasts and the locking loops cast the entries dynamically, which reads the object.
std::vector<TComponent*> HookedComponents;

namespace {

bool destroyingOrLoading(const TComponent* component) {
    const TComponentState state = component->ComponentState();
    return state.Contains(csDestroying) || state.Contains(csLoading);
}

// Forms that take part in locking: visible top-level forms that are not minimised.
bool lockable(TForm* form) {
    // HandleAllocated is asked before Handle, which would otherwise create the missing window.
    return form && form->FormStyle() != fsMDIChild && !form->Parent() && form->WindowState() != wsMinimized &&
           form->HandleAllocated() && IsWindowVisible(form->Handle());
}

// The form's provider when it skins the form with `manager`.
TvSkinProvider* providerOf(TForm* form, TvSkinManager* manager) {
    // The provider answers the message with its own address; a window that does not know the
    // message gives 0. Callers make sure that the window exists. Comparing managers keeps one
    // manager's skin change away from the forms of another.
    auto* provider = reinterpret_cast<TvSkinProvider*>(SendAMessage(form->Handle(), SCMD_GETPROVIDER));
    if (!provider || !provider->SkinData() || provider->SkinData()->GetSkinManager() != manager) return nullptr;
    return provider;
}

bool applicationMinimized() { return Application && IsIconic(Application->Handle()); }

// CopyExForms sets this bit and UnLockForms clears it. The bit below marks the forms that
// LockForms really locked, so that UnLockForms touches no others.
constexpr std::uint32_t kPictureTaken = 0x1000;
constexpr std::uint32_t kLockedByLockForms = 0x10000;

// The form, its controls and, for an MDI main form, its client window.
void sendToForm(TForm* form, TMessage& message) {
    if (form->HandleAllocated()) SendMessage(form->Handle(), message.Msg, message.WParam, message.LParam);
    SkinBroadCast(form, message);
    if (form->FormStyle() == fsMDIForm && form->ClientHandle())
        SendMessage(form->ClientHandle(), message.Msg, message.WParam, message.LParam);
}

// The title height the forms were last maximized for.
int rememberedTitleHeight = 0;

// Only the default manager, and only with its skin-change animation active, writes the
// application-wide flag.
void setAnimating(TvSkinManager* manager, bool value) {
    if (manager == DefaultManager && manager->AnimEffects()->SkinChanging()->Active) InAnimationProcess = value;
}

}  // namespace

void IntSkinForm(TComponent* form) { HookedComponents.push_back(form); }

void IntUnSkinForm(TComponent* form) {
    for (std::size_t i = 0; i < HookedComponents.size(); ++i)
        if (HookedComponents[i] == form) {
            // The last entry fills the gap, so the order is not kept: removing A from A, B, C
            // leaves C, B. If the form is itself last, it is copied onto itself, cleared and
            // popped.
            HookedComponents[i] = HookedComponents.back();
            HookedComponents.back() = nullptr;
        }
    if (!HookedComponents.empty() && !HookedComponents.back()) HookedComponents.pop_back();
}

void AppBroadCastS(TMessage& message) {
    if (Application) {
        // Counting down keeps the next index valid when the component just visited is freed: of 5,
        // losing the one at index 4 leaves 4, and index 3 follows. The early return below also
        // skips the registered forms.
        for (int i = Application->ComponentCount() - 1; i >= 0; --i) {
            // A handler that freed components ends the whole broadcast.
            if (i >= Application->ComponentCount()) return;
            auto* form = dynamic_cast<TForm*>(Application->Components(i));
            if (!form || form->FormStyle() == fsMDIChild || destroyingOrLoading(form)) continue;
            // Skinned forms are reached through the registry.
            if (form->HandleAllocated() && SendAMessage(form->Handle(), SCMD_ISSKINNED) == 1) continue;
            sendToForm(form, message);
        }
    }
    // Forms that answered SCMD_ISSKINNED with 1 were passed over above, since they would otherwise
    // get the message twice.
    SendToHooked(message);
}

void SendToHooked(TMessage& message) {
    // Handlers may register or remove forms meanwhile, so the size is read at every step and an
    // index is used, which stays usable when the vector reallocates.
    for (std::size_t i = 0; i < HookedComponents.size(); ++i) {
        auto* form = dynamic_cast<TForm*>(HookedComponents[i]);
        // Unlike in AppBroadCastS, a form that is still loading gets the message here.
        if (!form || form->ComponentState().Contains(csDestroying)) continue;
        sendToForm(form, message);
    }
    // System dialogs are known only by their window handle, so the message goes to that window
    // without a walk through controls.
    ForEachShownDialog([&](HWND dialog) { SendMessage(dialog, message.Msg, message.WParam, message.LParam); });
}

void ForEachShownDialog(const std::function<void(HWND)>& visit) {
    for (int i = 0; vnSupportedList && i < vnSupportedList->Count(); ++i) {
        auto* provider = static_cast<TvnProvider*>(vnSupportedList->Get(i));
        // Empty entries and providers without a dialog adapter are passed over.
        TvnDialogWnd* adapter = provider ? provider->FDlgAdapter : nullptr;
        if (adapter && IsWindowVisible(adapter->FHandle)) visit(adapter->FHandle);
    }
}

// The first of three steps: pictures are taken here while the old look is still on screen,
// LockForms puts them on the border windows and stops redrawing, and UnLockForms animates the
// change and drops them.
void CopyExForms(TvSkinManager* manager) {
    const TComponentState state = manager->ComponentState();
    if (applicationMinimized() || destroyingOrLoading(manager) || state.Contains(csReading) || state.Contains(csDesigning))
        return;
    setAnimating(manager, true);
    for (TComponent* component : HookedComponents) {
        auto* form = dynamic_cast<TForm*>(component);
        if (!lockable(form)) continue;
        TvSkinProvider* provider = providerOf(form, manager);
        if (!provider) continue;
        // A form inside a border window keeps its picture: the border window shows it while the
        // form is locked, and the change fades from it.
        if (TvnBorderForm* border = provider->BorderForm(); border && border->BorderWindow) {
            provider->Flags |= kPictureTaken;
            // KeptPicture takes ownership of the new bitmap and frees an earlier one.
            provider->KeptPicture.reset(GetFormImage(provider, false));
        }
        // Set for forms without a border window too. UnLockForms releases only forms that
        // LockForms marked, so LockForms has to follow.
        provider->PaintingLocked = true;
    }
}

void LockForms(TvSkinManager* manager) {
    if (applicationMinimized()) return;
    setAnimating(manager, true);
    for (TComponent* component : HookedComponents) {
        auto* form = dynamic_cast<TForm*>(component);
        if (!lockable(form)) continue;
        TvSkinProvider* provider = providerOf(form, manager);
        if (!provider) continue;
        provider->PaintingLocked = true;
        provider->Flags |= kLockedByLockForms;
        if (TvnBorderForm* border = provider->BorderForm(); border && border->BorderWindow) {
            const HWND window = border->BorderWindow->Handle();
            // There is no picture when CopyExForms took none for this form.
            if (provider->KeptPicture) SetFormBlendValue(window, provider->KeptPicture.get(), FormOpacity(form));
            // After a successful SetWindowRgn the system owns the region, so it must not be
            // deleted here.
            SetWindowRgn(window, border->MakeRgn(0, 0), FALSE);
        }
        SendMessage(form->Handle(), WM_SETREDRAW, 0, 0);
    }
}

void UnLockForms(TvSkinManager* manager, bool animate) {
    if (applicationMinimized()) return;
    // Cleared without asking whether the animation is active, so the flag also falls if that
    // setting was switched off after locking.
    if (manager == DefaultManager) InAnimationProcess = false;
    auto lockedProvider = [&](TComponent* component) -> TvSkinProvider* {
        auto* form = dynamic_cast<TForm*>(component);
        // The lockable test would not do here: default handling of WM_SETREDRAW with 0 takes away
        // WS_VISIBLE, so a locked form no longer counts as visible. The flag set by LockForms
        // decides instead.
        if (!form || form->FormStyle() == fsMDIChild || form->Parent() || !form->HandleAllocated()) return nullptr;
        TvSkinProvider* provider = providerOf(form, manager);
        return provider && (provider->Flags & kLockedByLockForms) ? provider : nullptr;
    };
    // Redrawing is switched on for all locked forms before the first one is animated; otherwise
    // the later ones would stay frozen during the earlier animations.
    for (TComponent* component : HookedComponents)
        if (lockedProvider(component)) SendMessage(static_cast<TForm*>(component)->Handle(), WM_SETREDRAW, 1, 0);
    for (TComponent* component : HookedComponents) {
        TvSkinProvider* provider = lockedProvider(component);
        if (!provider) continue;
        auto* form = static_cast<TForm*>(component);
        if (form->WindowState() == wsMinimized) continue;
        if (animate) {
            const TvnSkinChanging* changing = manager->AnimEffects()->SkinChanging();
            if (changing->Active) {
                if (provider->DrawNonClientArea())
                    AnimShowControl(form, changing->Time, FormOpacity(form), changing->Mode);
                else
                    AnimShowControl(form, 0, 255, atFading);
            }
            provider->Flags &= ~kPictureTaken;
            // Released only after the animation, because the change fades from this picture.
            provider->KeptPicture.reset();
            TvnBorderForm* border = provider->BorderForm();
            // A border form without a window counts as none, so the code below may use
            // BorderWindow after testing border alone.
            if (border && !border->BorderWindow) border = nullptr;
            // The remembered height starts at 0, so a maximized form with title height 30 passes
            // once. A later skin with 30 skips this step, while one with 36 passes again.
            if (border && form->WindowState() == wsMaximized && provider->ActualTitleHeight() != rememberedTitleHeight) {
                // The new skin's title height changes the maximized bounds: the form is maximized
                // again, unseen, and the active window stays active.
                rememberedTitleHeight = provider->ActualTitleHeight();
                const HWND window = form->Handle();
                const HWND active = GetActiveWindow();
                const LONG style = GetWindowLongW(window, GWL_STYLE);
                // Changing the style bit alone does not hide the window on screen, as ShowWindow
                // with SW_HIDE would.
                SetWindowLongW(window, GWL_STYLE, style & ~WS_VISIBLE);
                ShowWindow(window, SW_SHOWMAXIMIZED);
                SetWindowLongW(window, GWL_STYLE, style);
                // SW_SHOWMAXIMIZED activates the window, so the earlier active one is restored.
                // GetActiveWindow gives null when this thread has no active window, and then there
                // is nothing to restore.
                if (active) SetActiveWindow(active);
            }
            // The lock must be off before the redraw calls below, because RDW_UPDATENOW paints
            // before the call returns.
            provider->PaintingLocked = false;
            if (provider->DrawNonClientArea()) {
                // Before Windows Vista (version 6) the old window region is removed before the new
                // one is worked out.
                if (OSVerInfo.dwMajorVersion < 6) SetWindowRgn(form->Handle(), nullptr, FALSE);
                provider->FillArOR();
                provider->UpdateRgn(true);
                RedrawWindow(form->Handle(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
                if (border) {
                    SetWindowRgn(border->BorderWindow->Handle(), border->MakeRgn(0, 0), FALSE);
                    border->UpdateExBordersPos(true, FormOpacity(form));
                }
            } else {
                // The provider does not draw this frame, so RDW_FRAME is added to have the
                // non-client area repainted as well.
                RedrawWindow(form->Handle(), nullptr, nullptr,
                             RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
            }
        } else {
            provider->Flags &= ~kPictureTaken;
            SendMessage(form->Handle(), WM_SETREDRAW, 1, 0);
        }
        // Dropped last, because both passes find their forms by this bit; a further call then
        // skips the form.
        provider->Flags &= ~kLockedByLockForms;
    }
}
