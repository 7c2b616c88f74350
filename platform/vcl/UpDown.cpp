// The class library's up-down control over the native "msctls_updown32".

#include <algorithm>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"

// Keeps the property values in fields and builds the native window from them: CreateParams turns
// some into styles, and CreateWnd sends range, step, position and partner once the handle exists.
// A setter therefore stores its value first, then messages a live window or has it recreated. In
// the other direction Dispatch receives the control's notifications, asks the changing handlers
// before a step and raises OnClick after the position has moved. A new control is one vertical
// scroll bar wide and two of its arrows high.
TCustomUpDown::TCustomUpDown(TComponent* owner) : TWinControl(owner) {
    setBoundsFields(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL) * 2);
    controlStyle_ = TControlStyle{csCaptureMouse, csDoubleClicks, csFixedWidth, csFixedHeight};
}

void TCustomUpDown::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, UPDOWN_CLASS);
    // With this style the native control itself writes the position into its partner's text.
    params.Style |= UDS_SETBUDDYINT;
    if (alignButton_ == udRight) params.Style |= UDS_ALIGNRIGHT;
    else params.Style |= UDS_ALIGNLEFT;
    if (orientation_ == udHorizontal) params.Style |= UDS_HORZ;
    if (arrowKeys_) params.Style |= UDS_ARROWKEYS;
    // Inverted test: the native control groups digits by default, and the style turns that off.
    if (!thousands_) params.Style |= UDS_NOTHOUSANDS;
    if (wrap_) params.Style |= UDS_WRAP;
}

void TCustomUpDown::CreateWnd() {
    TWinControl::CreateWnd();
    // The range goes before the position, because the native control confines a position to the
    // range it has at that moment.
    setRange();
    // A single entry starting at 0 seconds, so the step stays the same however long an arrow is
    // held.
    UDACCEL step{0, static_cast<UINT>(increment_)};
    SendMessage(handle_, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
    SendMessage(handle_, UDM_SETPOS32, 0, position_);
    if (associate_) SendMessage(handle_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(associate_->Handle()), 0);
}

// The native control's first arrow steps toward its upper end: Max.
void TCustomUpDown::setRange() {
    if (HandleAllocated()) SendMessage(handle_, UDM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void TCustomUpDown::SetAssociate(TWinControl* value) {
    if (value == associate_) return;
    if (associate_) associate_->RemoveFreeNotification(this);
    associate_ = value;
    // Asks to be told when the partner is destroyed; Notification then clears the pointer before
    // it can dangle.
    if (associate_) associate_->FreeNotification(this);
    if (!HandleAllocated()) return;
    if (associate_) {
        // The window steps into place beside its partner and writes the position there.
        RecreateWnd();
        HandleNeeded();
    } else {
        SendMessage(handle_, UDM_SETBUDDY, 0, 0);
    }
}

void TCustomUpDown::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == associate_) {
        associate_ = nullptr;
        if (HandleAllocated()) SendMessage(handle_, UDM_SETBUDDY, 0, 0);
    }
}

// These fields are read only in CreateParams, so a new value takes effect through a new window.
#define QUAYMOR_STYLE_SETTER(Name, field)                   \
    void TCustomUpDown::Set##Name(decltype(field) value) { \
        if (value == field) return;                         \
        field = value;                                      \
        RecreateWnd();                                      \
    }
QUAYMOR_STYLE_SETTER(AlignButton, alignButton_)
QUAYMOR_STYLE_SETTER(ArrowKeys, arrowKeys_)
QUAYMOR_STYLE_SETTER(Thousands, thousands_)
QUAYMOR_STYLE_SETTER(Wrap, wrap_)
#undef QUAYMOR_STYLE_SETTER

void TCustomUpDown::SetOrientation(TUDOrientation value) {
    if (value == orientation_) return;
    orientation_ = value;
    // Turned, the control's width and height change places.
    SetBounds(left_, top_, height_, width_);
    RecreateWnd();
}

void TCustomUpDown::SetIncrement(int value) {
    // Zero and negative steps are ignored, which also keeps the cast to UINT below from wrapping.
    if (value == increment_ || value <= 0) return;
    increment_ = value;
    if (!HandleAllocated()) return;
    UDACCEL step{0, static_cast<UINT>(value)};
    SendMessage(handle_, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
}

void TCustomUpDown::SetMin(int value) {
    if (value == min_) return;
    min_ = value;
    setRange();
    // std::clamp needs its lower bound first, yet Min may exceed Max. With Min 10 and Max 0 the
    // bounds become 0 and 10, and a position of 15 turns into 10.
    position_ = std::clamp(position_, std::min(min_, max_), std::max(min_, max_));
}

void TCustomUpDown::SetMax(int value) {
    if (value == max_) return;
    max_ = value;
    setRange();
    position_ = std::clamp(position_, std::min(min_, max_), std::max(min_, max_));
}

int TCustomUpDown::Position() {
    if (HandleAllocated()) {
        BOOL failed = FALSE;
        const int value = static_cast<int>(SendMessage(handle_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
        // When the control reports failure, the last known position stands.
        if (!failed) position_ = value;
    }
    return position_;
}

void TCustomUpDown::SetPosition(int value) {
    value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    position_ = value;
    if (HandleAllocated()) SendMessage(handle_, UDM_SETPOS32, 0, value);
}

bool TCustomUpDown::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

// OnChangingEx runs second and receives the answer of OnChanging, so it can overturn it. The new
// value is not confined to the range: position 5 with delta -1 passes 4 and updDown.
bool TCustomUpDown::DoCanChange(int newValue, int delta) {
    bool allow = CanChange();
    const TUpDownDirection direction = delta == 0 ? updNone : delta > 0 ? updUp : updDown;
    if (OnChangingEx) OnChangingEx(this, allow, newValue, direction);
    return allow;
}

void TCustomUpDown::Click(TUDBtnType button) {
    if (OnClick) OnClick(this, button);
}

void TCustomUpDown::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        if (header->code == UDN_DELTAPOS) {
            const auto* change = reinterpret_cast<const NMUPDOWN*>(message.LParam);
            // The notification's result is reversed: TRUE forbids the step.
            message.Result = DoCanChange(change->iPos + change->iDelta, change->iDelta) ? FALSE : TRUE;
            return;
        }
        TWinControl::Dispatch(message);
        return;
    }
    case CN_HSCROLL:
    case CN_VSCROLL:
        if (LOWORD(message.WParam) == SB_THUMBPOSITION) {
            const int previous = position_;
            // The message carries only 16 bits of position, so the full value is fetched.
            // Comparing it with the stored one gives the button and suppresses OnClick when
            // nothing moved.
            position_ = static_cast<int>(SendMessage(handle_, UDM_GETPOS32, 0, 0));
            if (position_ != previous) Click(position_ > previous ? btNext : btPrev);
        }
        message.Result = 0;
        return;
    default: TWinControl::Dispatch(message); return;
    }
}
