// Showing, hiding and closing a skinned form: the show animation prepared while the form becomes
// visible (the form is kept silent and nearly transparent until the animation's overlay takes
// over), the hide animation started when the form's window is hidden (its last picture frozen
// before it goes), the picture frozen on a close; and the caption cover laid over the caption
// while the system draws its own caption beneath.
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// The form image is frozen for an animation; blend on moving runs.

}  // namespace

bool InAnimation(TvSkinProvider* provider) { return provider && provider->PaintingLocked; }

// ---- Helpers ----

void TvSkinProvider::childrenRedraw(bool on) {
    for (int i = 0; i < Form->ControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(Form->Controls(i)); child && child->Visible() && child->HandleAllocated())
            SendMessage(child->Handle(), WM_SETREDRAW, on ? 1 : 0, 0);
}

// The form image becomes the whole picture of the form, its controls included, as it is now.
void TvSkinProvider::freezeFormImage() {
    const TBitmap* image = skinData_->CacheBitmap;
    if (!image || image->Width() == 0 || image->Height() == 0) return;
    skinData_->CacheBitmap = GetFormImage(this, true);
}

// The border window shows the whole form image, without its hole, above the form.
void TvSkinProvider::showImageOnBorder() {
    TForm* border = exBorderWnd_ ? exBorderWnd_->BorderWindow : nullptr;
    if (!border || !border->HandleAllocated()) return;
    const HWND window = border->Handle();
    SetWindowRgn(window, exBorderWnd_->MakeRgn(0, 0), FALSE);
    SetFormBlendValue(window, skinData_->CacheBitmap, FormOpacity(Form));
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
}

void TvSkinProvider::dropHideCover() { HideCover.reset(); }

// The border window object stays; its window goes until it is needed again.
void TvSkinProvider::dropBorderWindow() {
    if (!exBorderWnd_ || !exBorderWnd_->BorderWindow) return;
    exBorderWnd_->InUpdate = true;
    exBorderWnd_->FreeWindow();
    exBorderWnd_->InUpdate = false;
}

// ---- Showing ----

void TvSkinProvider::showingChanged(TMessage& message) {
    TvSkinManager* m = manager();
    if (!drawNonClientArea_ || !DrawClientArea || !m) {
        callPrevious(message);
        const bool aero = AeroIsEnabled();
        if (!Form->HandleAllocated()) return;
        if (aero && Form->Showing()) SendMessage(Form->Handle(), WM_SETREDRAW, 1, 0);
        skinData_->PaintSuspended = false;
        if (aero) RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return;
    }
    if (!Form->Showing()) {
        // Without a hide animation the border window has nothing more to show.
        const TvnFormHide* hide = m->AnimEffects()->FormHide();
        if (!hide->Active || hide->Time / 12 == 0 || !AllowAnimation) InitExBorders(false);
        callPrevious(message);
        return;
    }
    if (Form->FormStyle() == fsMDIChild) {
        if (FCtrlAdapter) FCtrlAdapter->AddAllItems(Form);
        callPrevious(message);
        // A child shown maximized puts its buttons on the parent's menu line.
        if (Form->HandleAllocated() && IsZoomed(Form->Handle())) UpdateMainForm(true);
        return;
    }
    if (Form->FormStyle() == fsMDIForm) HookMDI(true);
    Flags &= ~kImageFrozen;
    if (exBorderWnd_) exBorderWnd_->InUpdate = false;
    if (dynamic_cast<TvnMinTimer*>(AnimTimer)) {
        TvnThreadedTimer* timer = AnimTimer;
        AnimTimer = nullptr;
        timer->Free();
    }
    if (vnPreviewNeeded && Form->HandleAllocated() && (!Application || !Application->MainForm() || Application->MainForm() == Form))
        RegisterPreviewWindow(Form->Handle());
    TryInitMenu();
    if (FCtrlAdapter) FCtrlAdapter->AddAllItems(Form);
    const HWND window = Form->Handle();
    const TvnFormShow* show = m->AnimEffects()->FormShow();
    ShowAnimating = AllowAnimation && (Form->FormStyle() == fsMDIChild || !Form->Parent()) && show->Active &&
                    window != vnPreviewHandle;
    bool made = false;
    int alpha = 255;
    if (ShowAnimating) {
        // Until the animation's overlay takes over, the form is shown silent and (nearly)
        // transparent: nothing of it is seen before its first frame.
        skinData_->SetUpdating(true);
        PaintingLocked = true;
        made = DoLayered(window, true);
        if (made) {
            UpdateRgn(false);
            regionBusy_ = false;
        } else {
            alpha = Form->AlphaBlendValue();
            Form->SetAlphaBlendValue(0);
        }
        childrenRedraw(false);
    } else {
        skinData_->SetUpdating(false);
    }
    if (!InState(Form, csLoading)) InitExBorders(extendedBorders());
    callPrevious(message);
    RefreshScrollAdapter();
    if (!skinData_->Skinned() && ShowAnimating) {
        // The skin went while the form was shown: it is shown plainly, and a later skin paints it.
        childrenRedraw(true);
        SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        if (!made) Form->SetAlphaBlendValue(static_cast<BYTE>(alpha));
        ShowAnimating = false;
        PaintingLocked = false;
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        regionBusy_ = false;
        return;
    }
    if (ShowAnimating) {
        childrenRedraw(true);
        if (made) DoLayered(window, false);
        ShowAnimating = false;
        AnimShowForm(this, show->Time, alpha, show->Mode);
        regionBusy_ = false;
    } else if (skinData_->Skinned()) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
}

// ---- Hiding ----

// Before the window is hidden: its picture is frozen and laid over it, so that the hide
// animation starts from what was on the screen.
void TvSkinProvider::prepareHide(const WINDOWPOS* pos) {
    TvSkinManager* m = manager();
    if (!pos || !(pos->flags & SWP_HIDEWINDOW) || !m || !vnLayered() || !drawNonClientArea_ || HideAnimating ||
        !skinData_->CacheBitmap || !Form->HandleAllocated())
        return;
    const TvnFormHide* hide = m->AnimEffects()->FormHide();
    if (IsIconic(Form->Handle()) || m->ShowState == 2 || !AllowAnimation || !hide->Active || hide->Time == 0 ||
        (Flags & kImageFrozen) || Form->FormStyle() == fsMDIChild)
        return;
    Flags |= kImageFrozen;
    freezeFormImage();
    if (exBorderWnd_) {
        exBorderWnd_->InUpdate = true;
        showImageOnBorder();
    } else {
        HideCover.reset(MakeCoverForm(Form->Handle()));
    }
}

void TvSkinProvider::wmWindowPosChanged(TMessage& message) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    TvSkinManager* m = manager();
    if (!vnLayered() || !m) {
        callPrevious(message);
        return;
    }
    const HWND window = Form->Handle();
    if (drawNonClientArea_ && pos && (pos->flags & SWP_HIDEWINDOW) && !HideAnimating && skinData_->CacheBitmap &&
        !IsIconic(window)) {
        const bool mainForm = Application && Application->MainForm() == Form;
        if (m->ShowState != 2 || !mainForm) {
            const TvnFormHide* hide = m->AnimEffects()->FormHide();
            if (m->ShowState == 2) {
                // Minimized with the application: no frame stays behind.
                dropBorderWindow();
            } else if (AllowAnimation && hide->Active && !Form->Parent() && Form->FormStyle() != fsMDIChild) {
                const bool aero = AeroIsEnabled();
                if (aero) DoLayered(window, true);
                callPrevious(message);
                HideAnimating = true;
                AnimHideForm(this);
                // The animation shows the picture in a window of its own by now.
                dropHideCover();
                if (Application && Application->Terminated()) return;
                if (aero) DoLayered(window, false);
                HideAnimating = false;
                return;
            }
        } else if (m->AnimEffects()->Minimizing()->Active) {
            callPrevious(message);
            ShowAnimating = false;
            return;
        }
    }
    callPrevious(message);
    // A cover that no animation took over goes with the hidden form.
    dropHideCover();
    // The border window follows the form's place and z-order.
    if (PaintingLocked || !exBorderWnd_ || !pos || !Form->Visible() || IsIconic(window) || (pos->flags & SWP_NOREDRAW) ||
        (pos->flags & SWP_FRAMECHANGED) || (Flags & kBlendOnMoving))
        return;
    if ((pos->flags & SWP_NOSIZE) && (pos->flags & SWP_NOMOVE)) {
        if (exBorderWnd_->BorderWindow) {
            // Under composition the active main form's frame stays on top; any other frame lies
            // right behind its form.
            const bool onTop = AeroIsEnabled() && Application && Application->MainForm() == Form && GetActiveWindow() == window;
            SetWindowPos(exBorderWnd_->BorderWindow->Handle(), onTop ? HWND_TOPMOST : window, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER |
                             SWP_NOSENDCHANGING);
        }
    } else {
        exBorderWnd_->UpdateExBordersPos(false, 255);
    }
}

// The form's skin is gone (or the form is being destroyed) while its window is hidden: the
// picture it still has fades out all the same.
void TvSkinProvider::hideUnskinned(const WINDOWPOS* pos) {
    TvSkinManager* m = manager();
    if (!pos || !(pos->flags & SWP_HIDEWINDOW) || !vnLayered() || !m || !m->Active() || !AllowAnimation || HideAnimating ||
        !drawNonClientArea_ || !m->AnimEffects()->FormHide()->Active || !Form->HandleAllocated() || IsIconic(Form->Handle()))
        return;
    // Another form's hide still running keeps its window: this one gets a timer of its own (the
    // running one stays with the application). An idle timer is simply used again.
    if (vnHideTimer && vnHideTimer->HideWindow) vnHideTimer = nullptr;
    HideAnimating = true;
    AnimHideForm(this);
    dropHideCover();
    DoLayered(Form->Handle(), false);
    HideAnimating = false;
}

// ---- Closing ----

// The close may hide or free the form: its picture with the controls is taken while they are
// still there, for the hide animation that follows.
void TvSkinProvider::wmClose(TMessage& message) {
    TvSkinManager* m = manager();
    const TvnFormHide* hide = m ? m->AnimEffects()->FormHide() : nullptr;
    if (!AllowAnimation || !hide || !hide->Active || hide->Time == 0 || !drawNonClientArea_ || (Flags & kImageFrozen)) {
        callPrevious(message);
        return;
    }
    callPrevious(message);
    if (InState(Form, csDestroying) || !Form->HandleAllocated()) return;
    Flags |= kImageFrozen;
    freezeFormImage();
    Flags &= ~kImageFrozen;
    skinData_->BackgroundDirty = false;
    showImageOnBorder();
}

// ---- The caption text ----

void TvSkinProvider::setText(TMessage& message) {
    FreeCaptionGlows();
    const HWND window = Form->Handle();
    TvSkinProvider* parent = MDISkinProvider;
    if (Form->FormStyle() == fsMDIChild && IsZoomed(window) && parent && parent != this && !InState(parent, csDestroying)) {
        // The parent's caption shows the maximized child's text.
        parent->SkinData()->BackgroundDirty = true;
        parent->ShowCaptionCover(false);
        callPrevious(message);
        parent->HideCaptionCover();
        // Uncovering repaints nothing on this platform: the parent's caption is drawn again here.
        UpdateSkinCaption(parent);
    } else if (AeroIsEnabled()) {
        if (!exBorderWnd_) SendMessage(window, WM_SETREDRAW, 0, 0);
        callPrevious(message);
        if (!exBorderWnd_) {
            SendMessage(window, WM_SETREDRAW, 1, 0);
            skinData_->BackgroundDirty = true;
            ProcessMessage(WM_NCPAINT, 0, 0);
            Form->Repaint();
        }
        UpdateSkinCaption(this);
    } else {
        skinData_->BackgroundDirty = true;
        ShowCaptionCover(false);
        callPrevious(message);
        HideCaptionCover();
        // The system drew its own caption under the cover; uncovering repaints nothing on this
        // platform, so the skinned caption goes back at once.
        UpdateSkinCaption(this);
        if (Form->AlphaBlend()) SendMessage(window, WM_NCPAINT, 0, 0);
    }
    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
}

// ---- The caption cover ----

void TvSkinProvider::ShowCaptionCover(bool wholeForm) {
    if (!drawNonClientArea_ || InAnimation(this) || redrawLocks_ > 0 || (Flags & kBlendOnMoving) || !Form->HandleAllocated())
        return;
    if (exBorderWnd_ && !Form->Menu()) return;
    const bool mdiChild = Form->FormStyle() == fsMDIChild;
    if (mdiChild && MDISkinProvider && MDISkinProvider->redrawLocks_ > 0) return;
    if (!captionCover_) {
        captionCover_ = new TForm(Application);
        captionCover_->SetTag(kLibraryTag);
        captionCover_->OnPaint = [this](TObject* sender) { CaptFormPaint(sender); };
        captionCoverProc_ = captionCover_->WindowProc;
        captionCover_->WindowProc = [this](TMessage& m) { NewCaptFormProc(m); };
        captionCover_->SetBorderStyle(bsNone);
    }
    captionCover_->SetVisible(false);
    const HWND window = Form->Handle();
    int x = Form->Left(), y = Form->Top(), width = Form->Width(), height = wholeForm ? Form->Height() : HeaderHeight();
    if (exBorderWnd_) {
        // The border window draws the caption itself: only the menu lines are covered.
        const int frame = SysBorderWidth(window, nullptr, false);
        height = GetLinesCount() * MenuHeight() + 1;
        y = Form->Top() + OffsetY() - height - ShadowSize().Top - DiffTitle(exBorderWnd_.get());
        x = Form->Left() + frame;
        width = Form->Width() - 2 * frame;
        ++height;
    }
    constexpr UINT flags = SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    const HWND cover = captionCover_->Handle();
    if (mdiChild && MDISkinProvider && MDISkinProvider->Form->HandleAllocated()) {
        TCustomForm* parent = MDISkinProvider->Form;
        POINT p{Form->Left() + GetAlignShift(parent, alLeft) + 2, Form->Top() + GetAlignShift(parent, alTop) + 2};
        ClientToScreen(parent->Handle(), &p);
        SetWindowPos(cover, nullptr, p.X, p.Y, Form->Width(), HeaderHeight(), flags);
    } else if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        SetWindowPos(cover, HWND_TOPMOST, x, y, width, height, flags);
    } else {
        SetWindowPos(cover, GetWindow(window, GW_HWNDPREV), x, y, width, height, flags);
    }
}

void TvSkinProvider::HideCaptionCover() {
    TForm* cover = captionCover_;
    if (!cover) return;
    captionCover_ = nullptr;
    cover->WindowProc = captionCoverProc_;
    cover->Free();
}

void TvSkinProvider::CaptFormPaint(TObject*) {}

void TvSkinProvider::NewCaptFormProc(TMessage& message) {
    if (message.Msg == WM_ERASEBKGND) return;
    if (captionCoverProc_) captionCoverProc_(message);
}
