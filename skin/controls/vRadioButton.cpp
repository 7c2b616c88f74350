#include "skin/controls/vRadioButton.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vFade.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"

namespace {
constexpr int kRadioButtonKind = 33;
}

TvRadioButton::TvRadioButton(TComponent* owner)
    : TRadioButton(owner),
      AnimatEvents{aeGlobalDef},
      skinData_(new TvCommonData(this, false)),
      glyphChecked_(new TBitmap),
      glyphUnChecked_(new TBitmap) {
    skinData_->CtrlKind = kRadioButtonKind;
    skinData_->HostControl = this;
}

TvRadioButton::~TvRadioButton() {
    stopFading();
    delete skinData_;
    delete glyphChecked_;
    delete glyphUnChecked_;
}

void TvRadioButton::BeforeDestruction() {
    stopFading();
    TRadioButton::BeforeDestruction();
}

void TvRadioButton::AfterConstruction() {
    TRadioButton::AfterConstruction();
    skinData_->Loaded();
}

void TvRadioButton::Loaded() {
    TRadioButton::Loaded();
    skinData_->Loaded();
    AdjustSize();
}

TvCheckView TvRadioButton::view() const {
    TvCheckView v;
    v.Control = const_cast<TvRadioButton*>(this);
    v.SkinData = skinData_;
    v.Margin = margin_;
    v.TextIndent = textIndent_;
    v.ShowFocus = showFocus_;
    v.WordWrap = WordWrap();
    v.VerticalAlign = verticalAlign_;
    v.DisabledKind = disabledKind_;
    v.ControlsAlignment = GetControlsAlignment();
    v.Alignment = Alignment();
    v.Checked = Checked();
    v.Pressed = pressed_;
    v.ReadOnly = GetReadOnly();
    v.GlyphChecked = glyphChecked_;
    v.GlyphUnChecked = glyphUnChecked_;
    if (TvSkinManager* manager = skinData_->GetSkinManager()) {
        v.SkinGlyph = manager->GetMaskIndex(manager->ConstData.GlobalInfo, "GLOBALINFO",
                                            Checked() ? "RADIOCHECKED" : "RADIOUNCHECKED");
        v.GeometryGlyph = v.SkinGlyph;
    }
    return v;
}

void TvRadioButton::SetChecked(bool value) {
    const bool before = Checked();
    TRadioButton::SetChecked(value);
    if (Checked() != before && OnValueChanged) OnValueChanged(this);
}

void TvRadioButton::Invalidate() {
    TRadioButton::Invalidate();
    if (autoSize_) SetWordWrap(false);
}

void TvRadioButton::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    if (value) AdjustSize();
}

void TvRadioButton::AdjustSize() {
    if (!autoSize_ || InState(this, csLoading) || InState(this, csDestroying)) return;
    int w = Width(), h = Height();
    if (CanAutoSize(w, h) && (w != Width() || h != Height())) SetBounds(Left(), Top(), w, h);
}

bool TvRadioButton::CanAutoSize(int& newWidth, int& newHeight) {
    return CheckCanAutoSize(view(), autoSize_, newWidth, newHeight);
}

void TvRadioButton::SetMargin(int value) {
    if (value == margin_) return;
    margin_ = value;
    if (autoSize_) AdjustSize();
    Invalidate();
}

void TvRadioButton::SetTextIndent(int value) {
    if (value == textIndent_) return;
    textIndent_ = value;
    if (autoSize_) AdjustSize();
    Invalidate();
}

void TvRadioButton::SetShowFocus(bool value) {
    if (value == showFocus_) return;
    showFocus_ = value;
    Invalidate();
}

void TvRadioButton::SetVerticalAlign(TvaAlign value) {
    if (value == verticalAlign_) return;
    verticalAlign_ = value;
    Repaint();
}

void TvRadioButton::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    skinData_->Invalidate();
}

void TvRadioButton::SetGlyphChecked(TBitmap* value) {
    glyphChecked_->Assign(value);
    if (autoSize_) AdjustSize();
    if (Checked()) skinData_->Invalidate();
}

void TvRadioButton::SetGlyphUnChecked(TBitmap* value) {
    glyphUnChecked_->Assign(value);
    if (autoSize_) AdjustSize();
    if (!Checked()) skinData_->Invalidate();
}

TLeftRight TvRadioButton::GetControlsAlignment() const {
    const TLeftRight alignment = Alignment();
    if (!UseRightToLeftAlignment()) return alignment;
    return alignment == taRightJustify ? taLeftJustify : taRightJustify;
}

void TvRadioButton::Notification(TComponent* component, TOperation operation) {
    TRadioButton::Notification(component, operation);
    if (operation == opRemove && component == fadeTimer_) fadeTimer_ = nullptr;
}

void TvRadioButton::stopFading() { StopFading(fadeTimer_, skinData_); }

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
    HDC dc = GetDC(Handle());
    if (!fading) PaintCheckControl(view(), dc);
    ReleaseDC(Handle(), dc);
    EndPaint(Handle(), &ps);
}

void TvRadioButton::takeFocusWithoutClick() {
    if (Focused() || !CanFocus()) return;
    SetClicksDisabled(true);
    SetFocus();
    SetClicksDisabled(false);
}

void TvRadioButton::WndProc(TMessage& message) {
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (!ownManager) break;
            stopFading();
            CommonWndProc(message, skinData_);
            return;
        case SCMD_REMOVESKIN:
            if (!ownManager) break;
            stopFading();
            CommonWndProc(message, skinData_);
            if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, Checked() ? 1 : 0, 0);
            if (!InState(this, csDesigning) && uxthemeLib && Ac_SetWindowTheme && HandleAllocated())
                Ac_SetWindowTheme(Handle(), nullptr, nullptr);
            Repaint();
            return;
        case SCMD_REFRESH:
            if (!ownManager) break;
            // The skinned picture is drawn whole; resizing need not redraw the window.
            if (HandleAllocated())
                SetClassLong(Handle(), GCL_STYLE,
                             static_cast<LONG>(GetClassLong(Handle(), GCL_STYLE) & ~(CS_HREDRAW | CS_VREDRAW)));
            stopFading();
            CommonWndProc(message, skinData_);
            AdjustSize();
            Repaint();
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_STOPFADE: stopFading(); return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        case SCMD_PREPARECACHE: PrepareCheckCache(view()); break;
        default: break;
        }
    }
    if (CheckHotAndFocusStage(*this, TvCheckControlState{skinData_, fadeTimer_, pressed_, AnimatEvents}, message,
                              [this](TMessage& m) { TRadioButton::WndProc(m); }))
        return;
    if (!ControlIsReady(this)) {
        TRadioButton::WndProc(message);
        return;
    }
    CommonWndProc(message, skinData_);
    if (skinData_->Skinned(true)) {
        if (skinnedStage(message)) return;
    } else if (unskinnedStage(message)) {
        return;
    }
    TRadioButton::WndProc(message);
}

bool TvRadioButton::skinnedStage(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case WM_ENABLE:
    case WM_NCPAINT:
    case BM_SETSTATE: return true;
    case WM_PAINT:
        PaintHandler(message);
        return !designing;
    case WM_ERASEBKGND: message.Result = 1; return true;
    case WM_PRINT:
        skinData_->SetUpdating(false);
        PaintHandler(message);
        return false;
    case BM_SETCHECK:
        TRadioButton::WndProc(message);
        skinData_->BackgroundDirty = true;
        if (fadeTimer_ && fadeTimer_->Enabled() && fadeTimer_->Step < fadeTimer_->StepCount) {
            fadeTimer_->SetEnabled(false);
            Repaint();
        }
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
    case WM_KEYDOWN:
        if (!Enabled() || designing || message.WParam != VK_SPACE) return false;
        if (GetReadOnly()) return true;
        pressed_ = true;
        takeFocusWithoutClick();
        Repaint();
        if (OnKeyDown) {
            WORD key = static_cast<WORD>(message.WParam);
            OnKeyDown(this, key, KeyDataToShiftState(message.LParam));
        }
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
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (designing || !Enabled()) return false;
        if (GetReadOnly()) return true;
        pressed_ = true;
        DoChangePaint(fadeTimer_, skinData_, true, EventEnabled(aeMouseDown, AnimatEvents), fdUp);
        takeFocusWithoutClick();
        if (message.Msg == WM_LBUTTONDBLCLK) {
            if (OnDblClick) OnDblClick(this);
        } else if (OnMouseDown) {
            OnMouseDown(this, mbLeft, KeysToShiftState(message.WParam), GET_X_LPARAM(message.LParam),
                        GET_Y_LPARAM(message.LParam));
        }
        return true;
    case WM_LBUTTONUP:
        if (designing || !Enabled()) return false;
        // A read-only button still repaints and reports the release; it only stays unchecked.
        if (!GetReadOnly() && CanModify() && pressed_) SetChecked(true);
        pressed_ = false;
        Repaint();
        if (OnMouseUp)
            OnMouseUp(this, mbLeft, KeysToShiftState(message.WParam), GET_X_LPARAM(message.LParam),
                      GET_Y_LPARAM(message.LParam));
        return true;
    case WM_UPDATEUISTATE:
        if (skinData_->Skinned() && uxthemeLib && Ac_SetWindowTheme && !designing)
            Ac_SetWindowTheme(Handle(), L" ", L" ");
        return true;
    case CM_ENABLEDCHANGED:
        TRadioButton::WndProc(message);
        Repaint();
        return true;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        if (autoSize_) AdjustSize();
        Repaint();
        return true;
    default:
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_PARENTUPDATED &&
            (skinData_->GetUpdating() || skinData_->PartlyVisible)) {
            skinData_->SetUpdating(false);
            TMessage paint{WM_PAINT, 0, 0, 0};
            PaintHandler(paint);
        }
        return false;
    }
}

bool TvRadioButton::unskinnedStage(TMessage& message) {
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN: pressed_ = true; break;
    case WM_LBUTTONUP:
    case WM_KEYUP: pressed_ = false; break;
    case BM_SETCHECK:
    case BM_SETSTATE:
        return pressed_ && !ControlState().Contains(TControlStateItem::csCreating) && GetReadOnly();
    case WM_LBUTTONDBLCLK: return GetReadOnly();
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        if (autoSize_) AdjustSize();
        break;
    default: break;
    }
    return false;
}
