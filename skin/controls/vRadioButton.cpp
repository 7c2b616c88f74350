/*
 * Turns button messages into checked-state changes and a skinned picture with optional fading.
 * Messages arrive in skinnedStage, which answers check, space-bar and mouse-release messages and
 * leaves the rest to the shared check-control base. A release checks the button only if pressed_
 * was set before and CanModify agrees, and it goes through SetChecked, where OnValueChanged fires.
 * Drawing runs through PaintHandler, which takes its glyphs from view and draws nothing while the
 * fade timer is enabled.
 */
#include "skin/controls/vRadioButton.h"

#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vFade.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"

namespace {
constexpr int kRadioButtonKind = 33;
}

TvRadioButton::TvRadioButton(TComponent* owner) : TvCheckControl<TRadioButton>(owner, kRadioButtonKind) {}

TvCheckView TvRadioButton::view() const {
    TvCheckView v = TvCheckControl<TRadioButton>::view();
    if (TvSkinManager* manager = skinData_->GetSkinManager()) {
        // Drawing and geometry share one glyph index, so the measured size matches the picture.
        // Without a skin manager the base view stays as it is.
        v.SkinGlyph = manager->GetMaskIndex(manager->ConstData.GlobalInfo, "GLOBALINFO",
                                            Checked() ? "RADIOCHECKED" : "RADIOUNCHECKED");
        v.GeometryGlyph = v.SkinGlyph;
    }
    return v;
}

void TvRadioButton::SetChecked(bool value) {
    // The state is compared around the standard setter, so checking an already checked button
    // fires no event.
    const bool before = Checked();
    TRadioButton::SetChecked(value);
    if (Checked() != before && OnValueChanged) OnValueChanged(this);
}

void TvRadioButton::Invalidate() {
    TRadioButton::Invalidate();
    if (autoSize_) SetWordWrap(false);
}

void TvRadioButton::SetGlyphChecked(TBitmap* value) {
    glyphChecked_->Assign(value);
    if (autoSize_) AdjustSize();
    // Only the glyph of the state now shown needs a repaint; the size may change for either one.
    if (Checked()) skinData_->Invalidate();
}

void TvRadioButton::SetGlyphUnChecked(TBitmap* value) {
    glyphUnChecked_->Assign(value);
    if (autoSize_) AdjustSize();
    if (!Checked()) skinData_->Invalidate();
}

void TvRadioButton::PaintHandler(TMessage& message) {
    HDC given = reinterpret_cast<HDC>(message.WParam);
    if (skinData_->GetUpdating()) {
        skinData_->PaintSuspended = true;
        return;
    }
    const bool fading = fadeTimer_ && fadeTimer_->Enabled();
    if (given) {
        const int saved = SaveDC(given);
        if (!fading) PaintCheckControl(view(), given);
        RestoreDC(given, saved);
        return;
    }
    PAINTSTRUCT ps;
    BeginPaint(Handle(), &ps);
    // BeginPaint has already validated the window, even if a fade suppresses the drawing. GetDC
    // gives a context that is not clipped to the update region, so the whole picture is drawn.
    HDC dc = GetDC(Handle());
    if (!fading) PaintCheckControl(view(), dc);
    ReleaseDC(Handle(), dc);
    EndPaint(Handle(), &ps);
}

void TvRadioButton::beforeRefresh() {
    // These style bits belong to the window class, so clearing them reaches other windows of that
    // class too.
    if (HandleAllocated())
        SetClassLong(Handle(), GCL_STYLE, static_cast<LONG>(GetClassLong(Handle(), GCL_STYLE) & ~(CS_HREDRAW | CS_VREDRAW)));
}

void TvRadioButton::repaintForParent() {
    TMessage paint{WM_PAINT, 0, 0, 0};
    PaintHandler(paint);
}

bool TvRadioButton::skinnedStage(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case BM_SETSTATE: return true;
    case BM_SETCHECK:
        TRadioButton::WndProc(message);
        skinData_->BackgroundDirty = true;
        // An unfinished fade is stopped before Repaint, because PaintHandler draws nothing while
        // the timer is enabled.
        if (fadeTimer_ && fadeTimer_->Enabled() && fadeTimer_->Step < fadeTimer_->StepCount) {
            fadeTimer_->SetEnabled(false);
            Repaint();
        }
        // Values other than 0 and 1, such as an indeterminate state of 2, end here without a
        // repaint or fade.
        if (message.WParam == 0)
            SetChecked(false);
        else if (message.WParam == 1)
            SetChecked(true);
        else
            return true;
        if (designing)
            skinData_->Invalidate();
        else
            DoChangePaint(fadeTimer_, skinData_, true, EventEnabled(aeMouseUp, AnimatEvents), fdUp);
        return true;
    case WM_KEYUP:
        if (!Enabled() || designing || message.WParam != VK_SPACE) return false;
        if (GetReadOnly()) return true;
        if (pressed_) {
            pressed_ = false;
            // As for the mouse release: the owner may refuse the change.
            if (CanModify()) SetChecked(true);
        }
        Repaint();
        if (OnKeyUp) {
            WORD key = static_cast<WORD>(message.WParam);
            OnKeyUp(this, key, KeyDataToShiftState(message.LParam));
        }
        return true;
    case WM_LBUTTONUP:
        if (designing || !Enabled()) return false;
        // A read-only button still repaints and reports the release; it only stays unchecked.
        if (!GetReadOnly() && CanModify() && pressed_) SetChecked(true);
        // Cleared after the test above, so a later release without a new press cannot check the
        // button.
        pressed_ = false;
        Repaint();
        if (OnMouseUp)
            OnMouseUp(this, mbLeft, KeysToShiftState(message.WParam), GET_X_LPARAM(message.LParam),
                      GET_Y_LPARAM(message.LParam));
        return true;
    default: return TvCheckControl<TRadioButton>::skinnedStage(message);
    }
}
