#include "platform/vcl/StdCtrls.h"

namespace {

// Draws a control's text in its font and colour; returns the rectangle the text needs when
// DT_CALCRECT is among the flags.
TRect drawControlText(HDC dc, TFont* font, const String& text, TRect rect, UINT flags, bool enabled) {
    HGDIOBJ oldFont = SelectObject(dc, font->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? ColorToRGB(font->Color()) : GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), -1, &rect, flags);
    SelectObject(dc, oldFont);
    return rect;
}

} // namespace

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

UINT TCustomLabel::textFlags() const {
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    UINT flags = alignments[alignment_] | DT_EXPANDTABS;
    if (wordWrap_) flags |= DT_WORDBREAK;
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    return flags;
}

void TCustomLabel::Paint() {
    const TRect client = ClientRect();
    HDC dc = Canvas()->Handle();
    if (!Transparent()) {
        HBRUSH brush = CreateSolidBrush(ColorToRGB(color_));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    TRect rect = client;
    if (layout_ != tlTop) {
        const TRect needed = drawControlText(dc, Font(), GetText(), client, textFlags() | DT_CALCRECT, enabled_);
        const int offset = layout_ == tlBottom ? client.Height() - needed.Height() : (client.Height() - needed.Height()) / 2;
        rect.Top += offset;
    }
    drawControlText(dc, Font(), GetText(), rect, textFlags(), enabled_);
}

// An auto-sized label takes the size of its text, keeping its left edge.
void TCustomLabel::AdjustBounds() {
    if (!autoSize_ || ComponentState().Contains(csLoading)) return;
    HDC dc = CreateCompatibleDC(nullptr);
    const String text = GetText().empty() ? String(" ") : GetText();
    TRect area = Rect(0, 0, wordWrap_ ? width_ : 0x7FFF, 0);
    const TRect needed = drawControlText(dc, Font(), text, area, textFlags() | DT_CALCRECT, true);
    DeleteDC(dc);
    int left = left_;
    if (alignment_ == taRightJustify) left = left_ + width_ - needed.Width();
    SetBounds(left, top_, needed.Width(), needed.Height());
}

void TCustomLabel::TextChanged() {
    TGraphicControl::TextChanged();
    AdjustBounds();
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TCustomLabel::Dispatch(TMessage& message) {
    TGraphicControl::Dispatch(message);
    if (message.Msg == CM_FONTCHANGED) AdjustBounds();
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
    case CM_DIALOGKEY:
        if (((message.WParam == static_cast<WPARAM>(VK_RETURN) && default_) ||
             (message.WParam == static_cast<WPARAM>(VK_ESCAPE) && cancel_)) &&
            CanFocus()) {
            Click();
            message.Result = 1;
        }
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
    TRect text = ClientRect();
    if (pressed_) text = text.Offset(1, 1);
    drawControlText(dc, Font(), GetText(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled_);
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
    TRect text = client;
    if (alignment_ == taRightJustify) text.Left = box.Right + 4;
    else text.Right = box.Left - 4;
    drawControlText(dc, Font(), GetText(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled_);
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
    HDC dc = Canvas()->Handle();
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const String caption = GetText();
    if (caption.empty()) return;
    const TRect needed = drawControlText(dc, Font(), caption, Rect(0, 0, 0x7FFF, 0), DT_SINGLELINE | DT_CALCRECT, true);
    const TRect label = Bounds(8, 0, needed.Width() + 2, needed.Height());
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &label, brush);
    DeleteObject(brush);
    drawControlText(dc, Font(), caption, label.Offset(1, 0), DT_SINGLELINE | DT_LEFT, enabled_);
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
    case WM_GETDLGCODE:
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (dynamic_cast<TCustomMemo*>(this) ? DLGC_WANTALLKEYS : 0);
        return;
    case WM_LBUTTONDOWN:
        // A click in an edit puts the caret there: the edit takes the focus.
        if (CanFocus() && !Focused()) SetFocus();
        TWinControl::Dispatch(message);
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
    String text = GetText();
    if (passwordChar_) text.assign(text.size(), passwordChar_);
    const bool multiLine = dynamic_cast<TCustomMemo*>(this) != nullptr;
    drawControlText(dc, Font(), text, client.Inflate(-1, -1),
                    multiLine ? (DT_LEFT | DT_NOPREFIX | DT_EDITCONTROL | DT_WORDBREAK) : (DT_LEFT | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER),
                    enabled_);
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

// ---- Radio buttons and drop-down lists ----------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    setBoundsFields(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    Invalidate();
    if (!value) return;
    if (TWinControl* parent = Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this)
                sibling->SetChecked(false);
    }
    Click();
}

void TRadioButton::Dispatch(TMessage& message) {
    if (message.Msg == WM_LBUTTONUP && enabled_) {
        DefaultHandler(message);
        SetChecked(true);
        return;
    }
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == BN_CLICKED) {
        SetChecked(true);
        return;
    }
    TButtonControl::Dispatch(message);
}

void TRadioButton::PaintWindow(HDC dc) {
    RECT client = ClientRect();
    HBRUSH background = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &client, background);
    DeleteObject(background);
    const int size = 13;
    RECT box = Bounds(0, (client.Height() - size) / 2, size, size);
    UINT state = DFCS_BUTTONRADIO;
    if (checked_) state |= DFCS_CHECKED;
    if (!enabled_) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
    TRect text = client;
    text.Left = box.Right + 4;
    drawControlText(dc, Font(), GetText(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled_);
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner), items_(new TStringList) {
    setBoundsFields(0, 0, 145, 21);
    tabStop_ = true;
}

TComboBox::~TComboBox() { delete items_; }

void TComboBox::SetItemIndex(int value) {
    if (value < -1 || value >= items_->Count()) value = -1;
    if (value == itemIndex_) return;
    itemIndex_ = value;
    Invalidate();
}

void TComboBox::PaintWindow(HDC dc) {
    RECT client = ClientRect();
    HBRUSH background = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &client, background);
    DeleteObject(background);
    RECT frame = client;
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    RECT button = Rect(client.Right - 2 - arrow, client.Top + 2, client.Right - 2, client.Bottom - 2);
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (enabled_ ? 0 : DFCS_INACTIVE));
    const TRect text = Rect(client.Left + 4, client.Top + 2, button.Left - 2, client.Bottom - 2);
    drawControlText(dc, Font(), GetText(), text, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER, enabled_);
}

String TComboBox::GetText() const {
    return itemIndex_ >= 0 && itemIndex_ < items_->Count() ? items_->Strings(itemIndex_) : String();
}
