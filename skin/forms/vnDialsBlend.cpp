// The blend of a skinned dialog dragged by its caption: with a border window the dialog turns
// invisible and the border window, showing the whole dialog image, fades and is moved by the
// system; without one the dialog itself fades and moves. At the end the dialog is opaque again,
// where it was dropped.
#include <memory>

#include "platform/rtl/Clock.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Screen.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnFormAnimations.h"

namespace {

// SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING
constexpr UINT kRestackFlags = 0x60B;
// The same with SWP_NOACTIVATE.
constexpr UINT kRestackQuietly = 0x61B;
// SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING
constexpr UINT kMoveOnly = 0x60D;
constexpr UINT kRedrawWithChildren = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;

}  // namespace

void StartBlendOnMovingDlg(TvnDialogWnd* dialog) {
    if (!dialog || !dialog->FSkinData || (dialog->FAnimFlags & TvnDialogWnd::kBlendOnMoving)) return;
    TvSkinManager* m = dialog->FSkinData->GetSkinManager();
    const TvnBlendOnMoving* effect = m ? m->AnimEffects()->BlendOnMoving() : nullptr;
    if (!effect || !effect->Active) return;
    dialog->FAnimFlags |= TvnDialogWnd::kBlendOnMoving;
    if (TvnMoveTimer* old = dialog->FMoveTimer) {
        dialog->FMoveTimer = nullptr;
        old->Free();
    }
    auto* timer = new TvnMoveTimer(Application, true);
    dialog->FMoveTimer = timer;
    const HWND window = dialog->FHandle;
    timer->CurAlpha = 255;
    timer->ExBorder = dialog->FExBorderWnd;
    timer->FormWnd = window;
    timer->TargetAlpha = effect->BlendValue;
    // A dialog fades over 30 ticks whatever the effect's time.
    timer->AlphaDec = (255 - timer->TargetAlpha) / 30;
    timer->SetInterval(12);
    TvnBorderForm* border = dialog->FExBorderWnd;
    if (border) {
        border->UpdateExBordersPos(true, 255);
        border->InUpdate = true;
        if (border->BorderWindow) SetWindowPos(window, border->BorderWindow->Handle(), 0, 0, 0, 0, kRestackFlags);
        // Only the border window is seen while it moves.
        SetFormBlendValue(window, nullptr, 0);
        timer->SetEnabled(true);
        if (border->BorderWindow) border->BorderWindow->Perform(WM_SYSCOMMAND, SC_MOVE + HTCAPTION, 0);
    } else {
        {
            // The snapshot hides the dialog's change to a layered window.
            std::unique_ptr<TForm, TvFreeForm> cover(MakeCoverForm(window));
            SetLayered(window, true);
            SetLayeredWindowAttributes(window, 0x1FFFFFFF, 255, LWA_ALPHA);
            RedrawWindow(window, nullptr, nullptr, kRedrawWithChildren);
        }
        timer->SetEnabled(true);
        SendMessage(window, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, 0);
    }
    FinishBlendOnMovingDlg(dialog);
}

void FinishBlendOnMovingDlg(TvnDialogWnd* dialog) {
    if (!dialog) return;
    const HWND window = dialog->FHandle;
    TvnBorderForm* border = dialog->FExBorderWnd;
    if (border && border->BorderWindow) {
        const HWND borderWindow = border->BorderWindow->Handle();
        SetFormBlendValue(borderWindow, dialog->FSkinData->CacheBitmap, 255);
        // The dialog goes where its picture was dropped.
        const int dy = border->OffsetY();
        const int dx = SkinBorderWidth(border) + dialog->ShadowSize().Left - SysBorderWidth(window, border, false);
        RECT r;
        GetWindowRect(borderWindow, &r);
        SetWindowPos(window, nullptr, r.Left + dx, r.Top + dy, 0, 0, kMoveOnly);
        SetWindowPos(borderWindow, HWND_TOP, 0, 0, 0, 0, kRestackQuietly);
        dialog->FAnimFlags &= ~TvnDialogWnd::kBlendOnMoving;
        SetLayered(window, false);
        SetFocus(window);
        RedrawWindow(window, nullptr, nullptr, kRedrawWithChildren | RDW_FRAME);
        Sleep(40);
        SetWindowPos(borderWindow, window, 0, 0, 0, 0, kRestackQuietly);
    } else if (IsWindow(window)) {
        std::unique_ptr<TForm, TvFreeForm> cover(MakeCoverForm(window));
        SetLayered(window, false);
        UpdateWindow(window);
        if (dialog->FMoveTimer) dialog->FMoveTimer->SetEnabled(false);
        SetFocus(window);
        RedrawWindow(window, nullptr, nullptr, kRedrawWithChildren | RDW_FRAME);
        cover.reset();
        dialog->FAnimFlags &= ~TvnDialogWnd::kBlendOnMoving;
    } else {
        dialog->FAnimFlags &= ~TvnDialogWnd::kBlendOnMoving;
    }
    if (TvnMoveTimer* timer = dialog->FMoveTimer) {
        timer->CurAlpha = 255;
        dialog->FMoveTimer = nullptr;
        timer->Free();
    }
    if (border) {
        border->InUpdate = false;
        border->UpdateExBordersPos(true, 255);
    }
}
