#include "platform/vcl/StdCtrls.h"

// ---- Labels ---------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    controlStyle_ += csOpaque;
    controlStyle_ += csReplicatable;
    setBoundsFields(0, 0, 65, 17);
}

void TCustomLabel::SetTransparent(bool value) {
    if (value == Transparent()) return;
    if (value) controlStyle_ -= csOpaque;
    else controlStyle_ += csOpaque;
    Invalidate();
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* control) {
    if (focusControl_) RemoveFreeNotification(focusControl_);
    focusControl_ = control;
    if (control) FreeNotification(control);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::Paint() {
    if (!Transparent()) {
        Canvas()->Brush()->SetColor(color_);
        Canvas()->Brush()->SetStyle(bsSolid);
        Canvas()->FillRect(ClientRect());
    }
}

// ---- Buttons --------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    setBoundsFields(0, 0, 75, 25);
    tabStop_ = true;
}

void TButton::Click() {
    if (modalResult_ != mrNone) {
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    }
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_COMMAND:
        if (HIWORD(message.WParam) == BN_CLICKED) Click();
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        pressed_ = true;
        Invalidate();
        TButtonControl::Dispatch(message);
        return;
    case WM_LBUTTONUP:
        pressed_ = false;
        Invalidate();
        TButtonControl::Dispatch(message);
        return;
    default:
        TButtonControl::Dispatch(message);
        return;
    }
}

void TButton::KeyDown(WORD& key, TShiftState shift) {
    TButtonControl::KeyDown(key, shift);
    if (key == VK_SPACE || key == VK_RETURN) {
        key = 0;
        Click();
    }
}

void TButton::PaintWindow(HDC dc) {
    RECT face = ClientRect();
    UINT state = DFCS_BUTTONPUSH;
    if (pressed_) state |= DFCS_PUSHED;
    if (!enabled_) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &face, DFC_BUTTON, state);
}

// ---- Check boxes ----------------------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
    setBoundsFields(0, 0, 97, 17);
    tabStop_ = true;
}

void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (value == state_) return;
    state_ = value;
    Invalidate();
    Click();
}

void TCustomCheckBox::Toggle() {
    switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        pressed_ = true;
        DefaultHandler(message);
        return;
    case WM_LBUTTONUP: {
        const bool inside = ClientRect().Contains(TPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)));
        const bool wasPressed = pressed_;
        pressed_ = false;
        DefaultHandler(message);
        // The click is the change of state: Toggle runs Click through SetState.
        if (wasPressed && inside && enabled_) Toggle();
        return;
    }
    case CN_COMMAND:
        if (HIWORD(message.WParam) == BN_CLICKED) Toggle();
        return;
    case WM_KEYDOWN:
        if (message.WParam == VK_SPACE) {
            Toggle();
            return;
        }
        TButtonControl::Dispatch(message);
        return;
    default:
        TButtonControl::Dispatch(message);
        return;
    }
}

void TCustomCheckBox::PaintWindow(HDC dc) {
    RECT client = ClientRect();
    HBRUSH background = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &client, background);
    DeleteObject(background);
    const int size = 13;
    const int top = (client.Height() - size) / 2;
    RECT box = alignment_ == taRightJustify ? Bounds(0, top, size, size) : Bounds(client.Right - size, top, size, size);
    UINT state = DFCS_BUTTONCHECK;
    if (state_ != cbUnchecked) state |= DFCS_CHECKED;
    if (!enabled_ || state_ == cbGrayed) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
}

// ---- Group boxes ----------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    controlStyle_ += csAcceptsControls;
    setBoundsFields(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // Room for the caption line at the top and the frame around.
    rect = Rect(rect.Left + 2, rect.Top + 15, rect.Right - 2, rect.Bottom - 2);
}

void TCustomGroupBox::Paint() {
    TRect rect = ClientRect();
    Canvas()->Brush()->SetColor(color_);
    Canvas()->FillRect(rect);
    RECT frame = Rect(rect.Left, rect.Top + 6, rect.Right, rect.Bottom);
    DrawEdge(Canvas()->Handle(), &frame, EDGE_ETCHED, BF_RECT);
}

// ---- Edits and memos ------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    setBoundsFields(0, 0, 121, 21);
    tabStop_ = true;
    color_ = clWindow;
    controlStyle_ -= csSetCaption;
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_TEXTCHANGED:
        TWinControl::Dispatch(message);
        Change();
        return;
    case CN_COMMAND:
        if (HIWORD(message.WParam) == EN_CHANGE) Change();
        return;
    case WM_CHAR: {
        TWinControl::Dispatch(message);
        const char key = static_cast<char>(message.WParam);
        if (readOnly_ || key == 0) return;
        String text = GetText();
        if (key == '\b') {
            if (text.empty()) return;
            text.pop_back();
        } else if (static_cast<unsigned char>(key) >= ' ') {
            if (maxLength_ > 0 && static_cast<int>(text.size()) >= maxLength_) return;
            text.push_back(key);
        } else {
            return;
        }
        SetText(text);
        return;
    }
    default:
        TWinControl::Dispatch(message);
        return;
    }
}

void TCustomEdit::PaintWindow(HDC dc) {
    RECT client = ClientRect();
    HBRUSH background = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &client, background);
    DeleteObject(background);
}

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), lines_(new TStringList()) {
    setBoundsFields(0, 0, 185, 89);
    lines_->OnChange = [this](TObject*) {
        if (syncing_) return;
        syncing_ = true;
        // The memo's text has no line break after its last line.
        String text = lines_->Text();
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
        else if (!text.empty() && text.back() == '\n') text.pop_back();
        SetText(text);
        syncing_ = false;
    };
}

void TCustomMemo::BeforeDestruction() {
    lines_->OnChange = nullptr;
    FreeAndNil(lines_);
    TCustomEdit::BeforeDestruction();
}

void TCustomMemo::SetLines(TStrings* lines) {
    if (lines) lines_->Assign(lines);
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    RecreateWnd();
}

void TCustomMemo::CreateParams(TCreateParams& params) {
    TCustomEdit::CreateParams(params);
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Text set as a whole shows in Lines too.
void TCustomMemo::TextChanged() {
    if (!syncing_ && lines_) {
        syncing_ = true;
        lines_->SetText(GetText());
        syncing_ = false;
    }
    TCustomEdit::TextChanged();
}
