/*
 * Wraps the native label-like, button, edit, combo box, list box and scroll bar controls in
 * classes that keep their state in fields and mirror it into a window when there is one.
 * CreateParams turns the fields into window styles, CreateWnd sends what styles cannot carry, and
 * setters either send a message or call RecreateWnd when a style has to change. Notifications come
 * back to Dispatch as CN_ messages, which update the fields first and then call the event methods.
 * Labels and group boxes have no native counterpart here and paint themselves. Where a string list
 * and a window or text mirror each other, the flags syncing_ and pushing_ stop a change from
 * running in circles.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cctype>

#include "platform/vcl/ControlsInternal.h"
#include "platform/win/ObjectInstance.h"

namespace {

// Draws a control's text in its font and colour; returns the rectangle the text needs when
// DT_CALCRECT is among the flags.
TRect drawControlText(HDC dc, TFont* font, const String& text, TRect rect, UINT flags, bool enabled) {
    // The previous font is selected back before returning, because the DC belongs to the caller
    // and must not keep holding this control's font.
    HGDIOBJ oldFont = SelectObject(dc, font->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? ColorToRGB(font->Color()) : GetSysColor(COLOR_GRAYTEXT));
    // With DT_CALCRECT nothing is drawn and DrawText changes the rectangle instead. As rect is a
    // copy, the result reaches the caller through the return value alone.
    DrawText(dc, text.c_str(), -1, &rect, flags);
    SelectObject(dc, oldFont);
    return rect;
}

} // namespace

// ---- Labels ---------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    // Having csOpaque in the style is what makes a label non-transparent, so a new label fills its
    // background until SetTransparent(true) removes it.
    controlStyle_ += csOpaque;
    controlStyle_ += csReplicatable;
    setBoundsFields(0, 0, 65, 17);
}

// Transparency has no field written here: it is the absence of csOpaque, so the style set must be
// changed and not replaced wholesale.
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

// The old control's notification is dropped before the new one is requested. The request is what
// lets Notification clear the pointer when the control is destroyed, so assigning focusControl_
// without it would leave a dangling pointer.
void TCustomLabel::SetFocusControl(TWinControl* control) {
    if (focusControl_) RemoveFreeNotification(focusControl_);
    focusControl_ = control;
    if (control) FreeNotification(control);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

// The table is indexed by TAlignment and follows its order, left, right, centre. A centred label
// with wrapping gets DT_CENTER, DT_EXPANDTABS and DT_WORDBREAK; DT_NOPREFIX is added when an
// ampersand is to be shown as it is.
UINT TCustomLabel::textFlags() const {
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    UINT flags = alignments[alignment_] | DT_EXPANDTABS;
    if (wordWrap_) flags |= DT_WORDBREAK;
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    return flags;
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition value) {
    if (value == ellipsisPosition_) return;
    ellipsisPosition_ = value;
    Invalidate();
}

// Serves both passes: with DT_CALCRECT it measures and hands the needed size back in rect, without
// it the text is drawn. Paint and AdjustBounds therefore measure with the same flags that drawing
// uses.
void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
    String text = GetLabelText();
    // While measuring, an empty text, or a lone ampersand that would count as a mere prefix, gets
    // a space, so the result still has the height of one line and an auto-sized label does not
    // collapse.
    if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += ' ';
    if (text.empty()) return;
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    flags = DrawTextBiDiModeFlags(flags);
    // An auto-sized label is as large as its text and has nothing to shorten, so ellipses apply to
    // a fixed size only. The table is indexed by TEllipsisPosition, whose first value, epNone, is
    // already excluded.
    if (ellipsisPosition_ != epNone && !autoSize_) {
        static const UINT ellipses[] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS};
        flags |= ellipses[ellipsisPosition_];
    }
    rect = drawControlText(Canvas()->Handle(), Font(), text, rect, flags, enabled_);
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
    // DrawText places only single lines vertically, so the text is measured first and the
    // rectangle moved down. In a label 100 high with text 20 high, tlBottom gives an offset of 80
    // and the centred layout 40.
    if (layout_ != tlTop) {
        TRect needed = client;
        DoDrawText(needed, textFlags() | DT_CALCRECT);
        const int offset = layout_ == tlBottom ? client.Height() - needed.Height() : (client.Height() - needed.Height()) / 2;
        rect.Top += offset;
    }
    DoDrawText(rect, textFlags());
}

// An auto-sized label takes the size of its text, keeping its left edge.
void TCustomLabel::AdjustBounds() {
    // While the form is being loaded the properties arrive one by one, so sizing is put off;
    // Loaded then does it once with the final values.
    if (!autoSize_ || ComponentState().Contains(csLoading)) return;
    // Measuring uses a memory DC, as the label may not have a DC to paint on yet. The canvas gets
    // its earlier handle back before the memory DC is deleted, so that it is not left with a dead
    // one.
    HDC dc = CreateCompatibleDC(nullptr);
    const HDC previous = Canvas()->HandleAllocated() ? Canvas()->Handle() : nullptr;
    Canvas()->SetHandle(dc);
    // A wrapping label keeps its width and grows downwards. Otherwise the limit is 32767, wide
    // enough that in practice only the text's own line breaks start a new line.
    TRect needed = Rect(0, 0, wordWrap_ ? width_ : 0x7FFF, 0);
    DoDrawText(needed, textFlags() | DT_CALCRECT);
    Canvas()->SetHandle(previous);
    DeleteDC(dc);
    int left = left_;
    // A right-aligned label keeps its right edge instead: at left 100 and width 60, a text needing
    // 40 moves left to 120, and the edge stays at 160.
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
    // The base class goes first, so the label measures after the font change has been handled
    // there.
    TGraphicControl::Dispatch(message);
    if (message.Msg == CM_FONTCHANGED) AdjustBounds();
}

// ---- Button controls --------------------------------------------------------------------------

namespace {

// No Shift, Ctrl or Alt with the key.
bool noShift(LPARAM keyData) { return KeyDataToShiftState(keyData).Empty(); }

} // namespace

namespace vcl_internal {

// Finds the first single ampersand and compares the character after it with the key, ignoring
// case. In "Save && E&xit" the doubled one is passed over and X is the accelerator. The search
// ends at that first mark whether it matches or not. An empty caption, or an ampersand at the very
// end, gives false.
bool isAccelerator(WPARAM key, const String& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Steps over the second ampersand as well; otherwise it would be read as a mark for
            // the character after it.
            ++i;
            continue;
        }
        return std::toupper(static_cast<unsigned char>(caption[i + 1])) == std::toupper(static_cast<int>(key & 0xFF));
    }
    return false;
}

} // namespace vcl_internal

using vcl_internal::isAccelerator;

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
    // The native button captures the mouse and reports the click itself.
    controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
}

void TButtonControl::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    // Wrapping is the style BS_MULTILINE, which the derived classes set in CreateParams, so a new
    // window is needed.
    RecreateWnd();
}

// A press on a button that has not the focus first takes the focus without counting as a click.
void TButtonControl::WndProc(TMessage& message) {
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && handle_ && !Focused()) {
        // The flag covers just the change of focus: the classes below check ClicksDisabled, so a
        // notification sent while the focus moves does not turn into a click.
        clicksDisabled_ = true;
        ::SetFocus(handle_);
        clicksDisabled_ = false;
        // If the focus did not arrive, for example because another control took it back, the press
        // is dropped and the native button does not see it.
        if (!Focused()) return;
    }
    TWinControl::WndProc(message);
}

void TButtonControl::Dispatch(TMessage& message) { TWinControl::Dispatch(message); }

// ---- Push buttons -----------------------------------------------------------------------------

TCustomButton::TCustomButton(TComponent* owner) : TButtonControl(owner) {
    setBoundsFields(0, 0, 75, 25);
    tabStop_ = true;
    // Changes inside the image list and changes of the margins are both routed to the update
    // methods, which repaint the button.
    imageChangeLink_.OnChange = [this](TObject* sender) { imagesChanged(sender); };
    imageMargins_.OnChange = [this](TObject*) { UpdateImages(); };
}

// The image list may outlive the button, so the link is taken out while it still exists; the list
// would otherwise keep a pointer into a destroyed object.
void TCustomButton::BeforeDestruction() {
    if (images_) images_->UnRegisterChanges(&imageChangeLink_);
    images_ = nullptr;
    TButtonControl::BeforeDestruction();
}

void TCustomButton::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    CreateSubClass(params, "BUTTON");
    static const DWORD styles[] = {BS_PUSHBUTTON, BS_COMMANDLINK, BS_SPLITBUTTON};
    // The table is indexed by TButtonStyle. Adding 1 turns BS_PUSHBUTTON, which is 0, into
    // BS_DEFPUSHBUTTON, which is 1, and works for the other two types in the same way.
    DWORD type = styles[style_];
    if (default_) type += 1;  // each style's default form follows it
    params.Style |= type;
    if (WordWrap()) params.Style |= BS_MULTILINE;
}

void TCustomButton::CreateWnd() {
    TButtonControl::CreateWnd();
    // A new window starts with the look given by default_; later focus changes move active_ away
    // from it and back.
    active_ = default_;
}

// Before there is a window the two fields are enough, as CreateParams and CreateWnd read default_.
// Afterwards the form is sent a focus message naming its present active control, so that the
// choice is made as if the focus had just moved there.
void TCustomButton::SetDefault(bool value) {
    if (value == default_) return;
    default_ = value;
    active_ = value;
    if (!HandleAllocated()) return;
    // The form decides again which button shows the default look.
    if (TCustomForm* form = GetParentForm(this)) form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TCustomButton::SetButtonStyle(bool isDefault) {
    if (!HandleAllocated()) return;
    const DWORD wanted = isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // The button type in the style is compared first, so a button that already has the wanted type
    // is not redrawn on each move of the focus.
    if ((static_cast<DWORD>(GetWindowLongPtr(handle_, GWL_STYLE)) & BS_TYPEMASK) != wanted)
        SendMessage(handle_, BM_SETSTYLE, wanted, 1);
}

void TCustomButton::SetStyle(TButtonStyle value) {
    if (value == style_) return;
    style_ = value;
    RecreateWnd();
}

// Two ties are kept in step with the pointer: the change link, which repaints the button, and the
// free notification, which lets Notification clear images_. Both are undone for the old list
// before the new one is stored.
void TCustomButton::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    if (images_) {
        images_->UnRegisterChanges(&imageChangeLink_);
        RemoveFreeNotification(images_);
    }
    images_ = value;
    if (images_) {
        images_->RegisterChanges(&imageChangeLink_);
        FreeNotification(images_);
    }
    UpdateImageList();
}

// Stamps out one setter for each image index. They differ in name and field alone: an unchanged
// index returns, another one is stored and repaints the button through UpdateImages.
#define QUAYMOR_BUTTON_IMAGE_SETTER(Name, field)   \
    void TCustomButton::Set##Name(int value) {     \
        if (value == field) return;                \
        field = value;                             \
        UpdateImages();                            \
    }

QUAYMOR_BUTTON_IMAGE_SETTER(ImageIndex, imageIndex_)
QUAYMOR_BUTTON_IMAGE_SETTER(HotImageIndex, hotImageIndex_)
QUAYMOR_BUTTON_IMAGE_SETTER(PressedImageIndex, pressedImageIndex_)
QUAYMOR_BUTTON_IMAGE_SETTER(SelectedImageIndex, selectedImageIndex_)
QUAYMOR_BUTTON_IMAGE_SETTER(DisabledImageIndex, disabledImageIndex_)

#undef QUAYMOR_BUTTON_IMAGE_SETTER

void TCustomButton::SetImageAlignment(TImageAlignment value) {
    if (value == imageAlignment_) return;
    imageAlignment_ = value;
    UpdateImages();
}

// Holds a reference and not ownership: the free notification requested here is what makes
// Notification reset the pointer when the menu is destroyed.
void TCustomButton::SetDropDownMenu(TPopupMenu* value) {
    if (value == dropDownMenu_) return;
    if (dropDownMenu_) RemoveFreeNotification(reinterpret_cast<TComponent*>(dropDownMenu_));
    dropDownMenu_ = value;
    if (value) FreeNotification(reinterpret_cast<TComponent*>(value));
}

void TCustomButton::SetCommandLinkHint(const String& value) {
    if (value == commandLinkHint_) return;
    commandLinkHint_ = value;
    Invalidate();
}

void TCustomButton::imagesChanged(TObject*) { UpdateImageList(); }
void TCustomButton::UpdateImageList() { Invalidate(); }
void TCustomButton::UpdateImages() { Invalidate(); }
// Measuring and drawing are left to the native button by default; Dispatch routes both messages
// through these methods.
void TCustomButton::CNMeasureItem(TMessage& message) { DefaultHandler(message); }
void TCustomButton::CNDrawItem(TMessage& message) { DefaultHandler(message); }

void TCustomButton::Notification(TComponent* component, TOperation operation) {
    TButtonControl::Notification(component, operation);
    if (operation != opRemove) return;
    // No unregistering is needed at this point, since the list holding the link is itself being
    // destroyed; forgetting the pointer is enough.
    if (component == images_) images_ = nullptr;
    if (component == reinterpret_cast<TComponent*>(dropDownMenu_)) dropDownMenu_ = nullptr;
}

void TCustomButton::Click() {
    // The form's result is set before the inherited Click calls the handler, so the handler can
    // still change it, for instance to keep a dialog open. Without a parent form the value is
    // simply not used.
    if (modalResult_ != mrNone) {
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    }
    TButtonControl::Click();
}

void TCustomButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_COMMAND:
        // The parent sends the native click notification back to the button. Clicks caused by the
        // focus change in TButtonControl::WndProc are filtered out here.
        if (HIWORD(message.WParam) == BN_CLICKED && !ClicksDisabled()) Click();
        return;
    case CM_FOCUSCHANGED: {
        // The focused button shows the default look; with no button focused, the default one.
        auto* sender = reinterpret_cast<TWinControl*>(message.LParam);
        // Suppose OK is the default button. When the focus moves to another button, active_
        // becomes false for OK and true for that one, so Return presses it. When the focus goes on
        // to an edit, OK becomes active again because its default_ is set.
        active_ = dynamic_cast<TCustomButton*>(sender) ? sender == this : default_;
        SetButtonStyle(active_);
        return;
    }
    case CM_DIALOGKEY:
        // Return belongs to the active button, which need not be the default one, while Escape
        // goes by cancel_. A held Shift, Ctrl or Alt, or a button that cannot take the focus,
        // leaves the key unhandled with the result unchanged.
        if (((message.WParam == static_cast<WPARAM>(VK_RETURN) && active_) ||
             (message.WParam == static_cast<WPARAM>(VK_ESCAPE) && cancel_)) &&
            noShift(message.LParam) && CanFocus()) {
            Click();
            message.Result = 1;
        }
        return;
    case CM_DIALOGCHAR:
        if (isAccelerator(message.WParam, GetText()) && CanFocus()) {
            Click();
            message.Result = 1;
        }
        return;
    case CN_MEASUREITEM: CNMeasureItem(message); return;
    case CN_DRAWITEM: CNDrawItem(message); return;
    default: TButtonControl::Dispatch(message); return;
    }
}

// ---- Check boxes ----------------------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
    setBoundsFields(0, 0, 97, 17);
    tabStop_ = true;
}

void TCustomCheckBox::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    CreateSubClass(params, "BUTTON");
    // BS_3STATE is used even if grayed is not allowed to the user, since SetState can still be
    // given cbGrayed by code. It is not an automatic style, so the window shows just what
    // BM_SETCHECK tells it.
    params.Style |= BS_3STATE;
    if (GetControlsAlignment() == taLeftJustify) params.Style |= BS_LEFTTEXT;
    if (WordWrap()) params.Style |= BS_MULTILINE;
}

void TCustomCheckBox::CreateWnd() {
    TButtonControl::CreateWnd();
    // The window starts unchecked, so the state is sent after each creation; the enumeration's
    // values equal the native check states.
    SendMessage(handle_, BM_SETCHECK, static_cast<WPARAM>(state_), 0);
}

// A state set by code also counts as a click and reaches the click handler. The field and the
// window are updated first, so a handler sees the new state. While clicks are disabled the state
// is still stored, but neither Changed nor Click runs.
void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (value == state_) return;
    state_ = value;
    if (HandleAllocated()) SendMessage(handle_, BM_SETCHECK, static_cast<WPARAM>(state_), 0);
    // A check box's click first tells the control it changed (CM_CHANGED), as the class
    // library's check box does.
    if (ClicksDisabled()) return;
    Changed();
    Click();
}

void TCustomCheckBox::SetAlignment(TLeftRight value) {
    if (value == alignment_) return;
    alignment_ = value;
    RecreateWnd();
}

// With grayed allowed the order is unchecked, grayed, checked and back to unchecked; without it
// the box alternates between unchecked and checked. A grayed box goes to checked in both cases.
void TCustomCheckBox::Toggle() {
    switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_COMMAND:
        // The native box does not check itself: its click toggles the state here.
        if (HIWORD(message.WParam) == BN_CLICKED) Toggle();
        return;
    case CM_DIALOGCHAR:
        if (isAccelerator(message.WParam, GetText()) && CanFocus()) {
            SetFocus();
            // The focus may be refused, for instance by a control that will not be left, and then
            // the state stays as it was. The key counts as handled all the same.
            if (Focused()) Toggle();
            message.Result = 1;
        }
        return;
    default: TButtonControl::Dispatch(message); return;
    }
}

// ---- Radio buttons --------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { setBoundsFields(0, 0, 113, 17); }

void TRadioButton::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    CreateSubClass(params, "BUTTON");
    // Not the automatic style: unchecking the others of the group is done by SetChecked, not by
    // Windows.
    params.Style |= BS_RADIOBUTTON;
    if (GetControlsAlignment() == taLeftJustify) params.Style |= BS_LEFTTEXT;
    if (WordWrap()) params.Style |= BS_MULTILINE;
}

void TRadioButton::CreateWnd() {
    TButtonControl::CreateWnd();
    SendMessage(handle_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetAlignment(TLeftRight value) {
    if (value == alignment_) return;
    alignment_ = value;
    RecreateWnd();
}

// Checking a button unchecks the radio buttons that share its direct parent, which is what makes a
// group. The calls on the siblings pass false and return before the loop, so they neither recurse
// further nor raise clicks. Changed and Click come last, when one button of the group is left
// checked.
void TRadioButton::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    // The checked button of a group is its tab stop.
    SetTabStop(value);
    if (HandleAllocated()) SendMessage(handle_, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!value) return;
    if (TWinControl* parent = Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this)
                sibling->SetChecked(false);
    }
    Changed();
    if (!ClicksDisabled()) Click();
}

void TRadioButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_COMMAND:
        switch (HIWORD(message.WParam)) {
        // A click on a button that is already checked ends at the comparison in SetChecked, so no
        // second click event follows.
        case BN_CLICKED: SetChecked(true); break;
        case BN_DOUBLECLICKED: DblClick(); break;
        default: break;
        }
        return;
    case CM_DIALOGCHAR:
        if (isAccelerator(message.WParam, GetText()) && CanFocus()) {
            // The accelerator just moves the focus; this branch does not check the button itself.
            SetFocus();
            message.Result = 1;
        }
        return;
    default: TButtonControl::Dispatch(message); return;
    }
}

// ---- Group boxes ----------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    controlStyle_ += csAcceptsControls;
    setBoundsFields(0, 0, 185, 105);
}

// Limits where aligned child controls are placed. Starting from the full area of a new box, 185 by
// 105, the result runs from 2 to 183 across and from 15 to 103 down.
void TCustomGroupBox::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // Room for the caption line at the top and the frame around.
    rect = Rect(rect.Left + 2, rect.Top + 15, rect.Right - 2, rect.Bottom - 2);
}

void TCustomGroupBox::Paint() {
    TRect rect = ClientRect();
    Canvas()->Brush()->SetColor(color_);
    Canvas()->FillRect(rect);
    // The frame starts 6 pixels down so that its top line runs behind the caption instead of above
    // it.
    RECT frame = Rect(rect.Left, rect.Top + 6, rect.Right, rect.Bottom);
    HDC dc = Canvas()->Handle();
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const String caption = GetText();
    if (caption.empty()) return;
    const TRect needed = drawControlText(dc, Font(), caption, Rect(0, 0, 0x7FFF, 0), DT_SINGLELINE | DT_CALCRECT, true);
    // A strip in the background colour interrupts the frame behind the caption. For a text 40 wide
    // it reaches from 8 to 50, and the text starts at 9, one pixel in on each side. This must come
    // after DrawEdge, or the line would cross the text.
    const TRect label = Bounds(8, 0, needed.Width() + 2, needed.Height());
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &label, brush);
    DeleteObject(brush);
    drawControlText(dc, Font(), caption, label.Offset(1, 0), DT_SINGLELINE | DT_LEFT, enabled_);
}

// ---- Edits ----------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    setBoundsFields(0, 0, 121, 21);
    tabStop_ = true;
    color_ = clWindow;
    controlStyle_ = TControlStyle{csClickEvents, csDoubleClicks, csFixedHeight};
}

void TCustomEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "EDIT");
    static const DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    static const DWORD cases[] = {0, ES_UPPERCASE, ES_LOWERCASE};
    // Both tables are indexed by their enumerations, so the order of the entries matters.
    // Horizontal scrolling is on for edits in general; a wrapping memo takes it out again in its
    // own CreateParams.
    params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | alignments[alignment_] | cases[charCase_];
    if (readOnly_) params.Style |= ES_READONLY;
    if (!hideSelection_) params.Style |= ES_NOHIDESEL;
    if (numbersOnly_) params.Style |= ES_NUMBER;
    if (passwordChar_) params.Style |= ES_PASSWORD;
    if (borderStyle_ == bsSingle) {
        // A single border is drawn sunken as an extended style or flat as a plain one, depending
        // on ctl3D_; the two are not combined.
        if (ctl3D_) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
}

void TCustomEdit::CreateWnd() {
    TWinControl::CreateWnd();
    // These settings live in the window and are lost with it, so they are sent again after each
    // creation. A limit of 0 means the native control's own maximum.
    SendMessage(handle_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    // The cast through unsigned char keeps a character above 127 from being sign-extended into a
    // huge value.
    if (passwordChar_) SendMessage(handle_, EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<unsigned char>(passwordChar_)), 0);
    if (!textHint_.empty()) SendMessage(handle_, EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(textHint_.c_str()));
}

void TCustomEdit::SetMaxLength(int value) {
    if (value == maxLength_) return;
    maxLength_ = value;
    if (HandleAllocated()) SendMessage(handle_, EM_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

void TCustomEdit::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    if (HandleAllocated()) SendMessage(handle_, EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetPasswordChar(char value) {
    if (value == passwordChar_) return;
    passwordChar_ = value;
    if (HandleAllocated()) {
        SendMessage(handle_, EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<unsigned char>(value)), 0);
        // The native edit does not repaint by itself when the password character changes, so the
        // old characters would stay visible.
        Invalidate();
    }
}

// Stamps out setters for properties that are creation styles of the native edit: the value is
// stored and the window is recreated, so that CreateParams reads it.
#define QUAYMOR_EDIT_RECREATING_SETTER(Name, field, Type) \
    void TCustomEdit::Set##Name(Type value) {            \
        if (value == field) return;                      \
        field = value;                                   \
        RecreateWnd();                                   \
    }

QUAYMOR_EDIT_RECREATING_SETTER(HideSelection, hideSelection_, bool)
QUAYMOR_EDIT_RECREATING_SETTER(CharCase, charCase_, TEditCharCase)
QUAYMOR_EDIT_RECREATING_SETTER(BorderStyle, borderStyle_, TFormBorderStyle)
QUAYMOR_EDIT_RECREATING_SETTER(Alignment, alignment_, TAlignment)
QUAYMOR_EDIT_RECREATING_SETTER(NumbersOnly, numbersOnly_, bool)

#undef QUAYMOR_EDIT_RECREATING_SETTER

void TCustomEdit::SetTextHint(const String& value) {
    if (value == textHint_) return;
    textHint_ = value;
    if (HandleAllocated()) SendMessage(handle_, EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(textHint_.c_str()));
}

bool TCustomEdit::Modified() { return Perform(EM_GETMODIFY, 0, 0) != 0; }
void TCustomEdit::SetModified(bool value) { Perform(EM_SETMODIFY, value ? TRUE : FALSE, 0); }

int TCustomEdit::SelStart() {
    DWORD start = 0, end = 0;
    // The two ends are fetched through pointers because the packed return value has room for 16
    // bits each, which a long text exceeds.
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

// Start and end are the same, so this places the caret and drops a selection that was there.
void TCustomEdit::SetSelStart(int value) { Perform(EM_SETSEL, static_cast<WPARAM>(value), value); }

int TCustomEdit::SelLength() {
    DWORD start = 0, end = 0;
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

// Keeps the start and moves the end: with the start at 4 and a value of 3, the selection runs from
// 4 to 7.
void TCustomEdit::SetSelLength(int value) {
    const int start = SelStart();
    Perform(EM_SETSEL, static_cast<WPARAM>(start), start + value);
}

// The text is UTF-8 but the selection counts characters, so it is cut as UTF-32, where a character
// of several bytes takes one place. If the selection does not fit the text, the result is empty,
// as substr could otherwise throw.
String TCustomEdit::SelText() {
    const std::u32string text = Utf8ToUtf32(Text());
    const int start = SelStart();
    const int length = SelLength();
    if (start < 0 || start + length > static_cast<int>(text.size())) return String();
    return Utf32ToUtf8(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

// TRUE makes the replacement undoable. With nothing selected, the value is inserted at the caret.
void TCustomEdit::SetSelText(const String& value) { Perform(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(value.c_str())); }
bool TCustomEdit::CanUndo() { return Perform(EM_CANUNDO, 0, 0) != 0; }
void TCustomEdit::Undo() { Perform(WM_UNDO, 0, 0); }
void TCustomEdit::ClearUndo() { Perform(EM_EMPTYUNDOBUFFER, 0, 0); }
void TCustomEdit::Clear() { SetText(String()); }
void TCustomEdit::ClearSelection() { Perform(WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { Perform(WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { Perform(WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE, 0, 0); }
void TCustomEdit::SelectAll() { Perform(EM_SETSEL, 0, -1); }

// The control first tells itself that it changed (CM_CHANGED), then its user.
void TCustomEdit::Change() {
    Changed();
    if (OnChange) OnChange(this);
}

// Marks the stored text as stale without fetching it, so a keystroke costs no copy of the whole
// text. Change follows, and a handler that asks for the text gets the new one through GetText.
void TCustomEdit::TextFromEdit() {
    windowTextNewer_.store(true);
    Change();
}

void TCustomEdit::readWindowTextIfNewer() const {
    // Read through the window, which answers on its own thread.
    if (windowTextNewer_.exchange(false)) const_cast<TCustomEdit*>(this)->TextFromWindow();
}

String TCustomEdit::GetText() const {
    readWindowTextIfNewer();
    return TWinControl::GetText();
}

// A text set is compared with the window's text as it is now.
void TCustomEdit::SetText(const String& value) {
    // Otherwise, if the stored text is "a" and the user has typed "ab", setting "a" would look
    // like no change and leave "ab" in the window.
    readWindowTextIfNewer();
    TWinControl::SetText(value);
}

// Entering by keyboard selects the whole text of a single-line edit.
void TCustomEdit::DoEnter() {
    // Entry by mouse is left out because the press is about to place the caret. Multi-line edits
    // are left out too, where selecting the whole text would put it at risk with the next key.
    if (autoSelect_ && !controlState_.Contains(csLButtonDown) && HandleAllocated() &&
        !(GetWindowLongPtr(handle_, GWL_STYLE) & ES_MULTILINE))
        SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_COMMAND:
        // While the window is being created its initial text may raise the same notification, and
        // that is not an edit by the user.
        if (HIWORD(message.WParam) == EN_CHANGE && !controlState_.Contains(csCreating)) TextFromEdit();
        return;
    case CM_TEXTCHANGED:
        // The base class handles the new text before Change tells the user of the control about
        // it.
        TWinControl::Dispatch(message);
        // A single-line window tells of its new text itself (EN_CHANGE); a multi-line one does not.
        if (!HandleAllocated() || (GetWindowLongPtr(handle_, GWL_STYLE) & ES_MULTILINE)) Change();
        return;
    default: TWinControl::Dispatch(message); return;
    }
}

// ---- Memos ------------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), lines_(new TStringList()) {
    setBoundsFields(0, 0, 185, 89);
    controlStyle_ -= csFixedHeight;
    // Carries a change of the list into the text. syncing_ is set during this because SetText
    // leads to TextChanged, which would rebuild the list from the text while the list is still
    // reporting its own change.
    lines_->OnChange = [this](TObject*) {
        if (syncing_) return;
        syncing_ = true;
        // The memo's text has no line break after its last line.
        String text = lines_->Text();
        // A list of "a" and "b" gives "a", break, "b", break; the last break is cut off, since the
        // memo would show it as an extra empty line. A single line feed at the end is covered as
        // well.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
        else if (!text.empty() && text.back() == '\n') text.pop_back();
        try {
            SetText(text);
        } catch (...) {
            // If the flag stayed set after an exception, later changes of the list would be
            // ignored and Lines would not be refreshed again.
            syncing_ = false;
            throw;
        }
        syncing_ = false;
    };
}

void TCustomMemo::BeforeDestruction() {
    // The handler is removed first, so that freeing the list cannot write to a memo that is being
    // destroyed. FreeAndNil also leaves lines_ null, which linesFromText checks.
    lines_->OnChange = nullptr;
    FreeAndNil(lines_);
    TCustomEdit::BeforeDestruction();
}

// Copies the strings; the caller keeps its list, and the memo's own list and handler stay in
// place. The copying raises OnChange, which brings the text up to date.
void TCustomMemo::SetLines(TStrings* lines) {
    if (lines) lines_->Assign(lines);
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    RecreateWnd();
}

void TCustomMemo::CreateParams(TCreateParams& params) {
    TCustomEdit::CreateParams(params);
    // Added after TCustomEdit has set its styles, because the next step removes one of them.
    // DoEnter and Dispatch of the edit later recognise a memo by this style.
    params.Style |= ES_MULTILINE;
    // A wrapping memo has no horizontal scrolling.
    if (wordWrap_) params.Style &= ~ES_AUTOHSCROLL;
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
}

// The opposite direction to the list's OnChange. syncing_ keeps that handler from writing the same
// text back, and the stale mark is cleared as the list is about to be filled.
void TCustomMemo::linesFromText() {
    if (syncing_ || !lines_) return;
    linesOutOfDate_ = false;
    syncing_ = true;
    lines_->SetText(GetText());
    syncing_ = false;
}

// Text set as a whole shows in Lines too.
void TCustomMemo::TextChanged() {
    // The list is refreshed before the inherited method runs, so code called from there finds
    // Lines and Text in agreement.
    linesFromText();
    TCustomEdit::TextChanged();
}

void TCustomMemo::TextFromEdit() {
    // The mark must be set before the inherited call, because that runs the change handlers, and
    // one of them may read Lines at once.
    linesOutOfDate_ = true;
    TCustomEdit::TextFromEdit();
}

TStrings* TCustomMemo::Lines() const {
    // Typing just marks the list as stale, and the splitting into lines happens here on the first
    // request. During a synchronisation the list is returned as it stands, to avoid entering it a
    // second time.
    if (linesOutOfDate_ && !syncing_) const_cast<TCustomMemo*>(this)->linesFromText();
    return lines_;
}

// Takes the end of the selection as the caret. If that is character 12 and its line, number 1,
// begins at 10, the result is X 2 and Y 1, both counted from 0.
TPoint TCustomMemo::CaretPos() {
    DWORD start = 0, end = 0;
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int line = static_cast<int>(Perform(EM_LINEFROMCHAR, end, 0));
    const int lineStart = static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    return TPoint(static_cast<int>(end) - lineStart, line);
}

void TCustomMemo::SetCaretPos(const TPoint& value) {
    const int index = static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(value.Y), 0)) + value.X;
    Perform(EM_SETSEL, static_cast<WPARAM>(index), index);
}

void TCustomMemo::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        // The native edit answers first, and its answer is then adjusted: the Tab bit follows
        // wantTabs_, and without wantReturns_ the claim to all keys is withdrawn, so that Return
        // can go to the form.
        TCustomEdit::Dispatch(message);
        if (wantTabs_) message.Result |= DLGC_WANTTAB;
        else message.Result &= ~DLGC_WANTTAB;
        if (!wantReturns_) message.Result &= ~DLGC_WANTALLKEYS;
        return;
    }
    TCustomEdit::Dispatch(message);
}

// ---- Owner drawing ----------------------------------------------------------------------------

TOwnerDrawState OwnerDrawStateOf(UINT itemState) {
    // The states are separate bits and can occur together: an itemState of 0x11 contains
    // ODS_SELECTED and ODS_FOCUS and gives a set of odSelected and odFocused.
    TOwnerDrawState state;
    if (itemState & ODS_SELECTED) state += odSelected;
    if (itemState & ODS_GRAYED) state += odGrayed;
    if (itemState & ODS_DISABLED) state += odDisabled;
    if (itemState & ODS_CHECKED) state += odChecked;
    if (itemState & ODS_FOCUS) state += odFocused;
    if (itemState & ODS_DEFAULT) state += odDefault;
    if (itemState & ODS_HOTLIGHT) state += odHotLight;
    if (itemState & ODS_INACTIVE) state += odInactive;
    if (itemState & ODS_NOACCEL) state += odNoAccel;
    if (itemState & ODS_NOFOCUSRECT) state += odNoFocusRect;
    if (itemState & ODS_COMBOBOXEDIT) state += odComboBoxEdit;
    return state;
}

namespace {

// The standard look of an owner-drawn item: highlighted when selected, its text 2 pixels in.
void drawStandardItem(TCanvas* canvas, const TRect& rect, const String& text, TOwnerDrawState state) {
    // The order matters: filling erases the old item, the text goes on top, and the focus
    // rectangle comes last because it is drawn by inverting and needs finished pixels beneath it.
    canvas->FillRect(rect);
    if (!text.empty()) canvas->TextOut(rect.Left + 2, rect.Top, text);
    if (state.Contains(odFocused) && !state.Contains(odNoFocusRect)) canvas->DrawFocusRect(rect);
}

void prepareItemCanvas(TCanvas* canvas, TFont* font, TColor color, TOwnerDrawState state) {
    // Font and brush are set anew for each item, so colours that a handler changed while drawing
    // one item do not carry over to the next.
    canvas->Font()->Assign(font);
    if (state.Contains(odSelected)) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->Font()->SetColor(clHighlightText);
    } else {
        canvas->Brush()->SetColor(color);
    }
}

// CN_MEASUREITEM of a list or combo box: the fixed height, or the item's own for variable heights.
template <typename Measure>
void measureOwnerDrawnItem(TMessage& message, int itemHeight, bool variable, Measure&& measureItem) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
    // The fixed height is also the starting value for variable heights, so it stands if the
    // measuring method leaves height alone.
    int height = itemHeight;
    if (variable) measureItem(static_cast<int>(measure->itemID), height);
    measure->itemHeight = static_cast<UINT>(height);
    message.Result = TRUE;
}

// CN_DRAWITEM of a list or combo box: the control's canvas borrows the item's DC for the event.
template <typename Draw>
void drawOwnerDrawnItem(TMessage& message, TControlCanvas& canvas, TFont* font, TColor color, Draw&& drawItem) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    const TOwnerDrawState state = OwnerDrawStateOf(draw->itemState);
    // The DC is valid for this message only. The canvas is locked while it borrows the DC and
    // gives it up before unlocking; the item's font and colours are prepared after the handle is
    // set and before drawItem runs. An itemID of all one bits arrives as index -1, meaning no
    // item.
    canvas.Lock();
    canvas.SetHandle(draw->hDC);
    prepareItemCanvas(&canvas, font, color, state);
    drawItem(static_cast<int>(draw->itemID), draw->rcItem, state);
    canvas.SetHandle(nullptr);
    canvas.Unlock();
    message.Result = TRUE;
}

} // namespace

// ---- Combo boxes ------------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner), items_(new TStringList) {
    setBoundsFields(0, 0, 145, 21);
    tabStop_ = true;
    color_ = clWindow;
    controlStyle_ = TControlStyle{csDoubleClicks, csFixedHeight};
    canvas_.SetControl(this);
    // Keeps the window's list equal to items_. An index that now lies past the end becomes -1
    // before the items are sent, because PushItems selects by it. The pushing_ test stops a change
    // reported during a push from starting another.
    items_->OnChange = [this](TObject*) {
        if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
        if (HandleAllocated() && !pushing_) PushItems();
    };
    // Makes a window procedure out of a method, so the native edit can be routed to this object.
    // editProcedure_ is read at the time of a call, so it may be filled in later by
    // subclassChildren; the list gets the same treatment.
    editInstance_ = win::MakeObjectInstance([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        TMessage m{message, wParam, lParam, 0};
        ComboWndProc(m, hwnd, editProcedure_);
        return m.Result;
    });
    listInstance_ = win::MakeObjectInstance([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        TMessage m{message, wParam, lParam, 0};
        ComboWndProc(m, hwnd, listProcedure_);
        return m.Result;
    });
}

// The two procedures are freed here, at the very end, since the child windows may call them until
// DestroyWnd has put the native ones back.
TCustomComboBox::~TCustomComboBox() {
    delete items_;
    win::FreeObjectInstance(editInstance_);
    win::FreeObjectInstance(listInstance_);
}

void TCustomComboBox::BeforeDestruction() {
    // From here on a change in the list must no longer reach the window that is about to go.
    items_->OnChange = nullptr;
    canvas_.SetControl(nullptr);
    TWinControl::BeforeDestruction();
}

void TCustomComboBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "COMBOBOX");
    static const DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                   CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
    static const DWORD cases[] = {0, CBS_UPPERCASE, CBS_LOWERCASE};
    // The style table is indexed by TComboBoxStyle; its last three entries are list-only, two of
    // them owner-drawn. CBS_HASSTRINGS keeps the texts in the native control for those too.
    // Sorting is not among the styles, because items_ determines the order.
    params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | styles[style_] | cases[charCase_];
}

void TCustomComboBox::CreateWnd() {
    TWinControl::CreateWnd();
    COMBOBOXINFO info;
    if (GetComboBoxInfo(InnerComboHandle(), &info)) {
        // A drop-down list has no edit, and Windows then reports the combo box itself as the item
        // window. editHandle_ stays null in that case, and later steps use this as the test for an
        // edit.
        editHandle_ = info.hwndItem != InnerComboHandle() ? info.hwndItem : nullptr;
        listHandle_ = info.hwndList;
    }
    subclassChildren();
    SendMessage(handle_, CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_), 0);
    if (editHandle_) SendMessage(handle_, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    // The children are subclassed and the limits set before the items go in; the push also
    // restores the selection from itemIndex_.
    PushItems();
    // Filling the list has emptied the edit. With an item selected its text is shown again, but a
    // typed text that matches no item has to be put back from the stored one.
    if (editHandle_ && itemIndex_ < 0) {
        const String text = TWinControl::GetText();
        SendMessage(editHandle_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void TCustomComboBox::DestroyWnd() {
    // The selection lives in the window, so it is saved before the window goes; after a
    // RecreateWnd, PushItems selects it again.
    if (HandleAllocated()) itemIndex_ = static_cast<int>(SendMessage(handle_, CB_GETCURSEL, 0, 0));
    // Must come before the handles are cleared, since it needs them to restore the native
    // procedures.
    unsubclassChildren();
    editHandle_ = listHandle_ = nullptr;
    TWinControl::DestroyWnd();
}

// SetWindowLongPtr returns the procedure it replaces. That one is kept, both for ComboWndProc to
// pass messages on and for unsubclassChildren to restore.
void TCustomComboBox::subclassChildren() {
    if (editHandle_)
        editProcedure_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(editHandle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editInstance_)));
    if (listHandle_)
        listProcedure_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(listHandle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listInstance_)));
}

// A child may already be gone or may not have been subclassed, so both are checked first. Clearing
// the saved procedures makes a second call harmless.
void TCustomComboBox::unsubclassChildren() {
    if (editHandle_ && IsWindow(editHandle_) && editProcedure_)
        SetWindowLongPtr(editHandle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProcedure_));
    if (listHandle_ && IsWindow(listHandle_) && listProcedure_)
        SetWindowLongPtr(listHandle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProcedure_));
    editProcedure_ = listProcedure_ = nullptr;
}

// Replaces the whole native list, so it needs a window; the callers see to that. As the native
// list does not sort, position i there is index i in items_, and the selection can be set by
// number.
void TCustomComboBox::PushItems() {
    pushing_ = true;
    SendMessage(handle_, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items_->Count(); ++i)
        SendMessage(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items_->Strings(i).c_str()));
    if (itemIndex_ >= 0) SendMessage(handle_, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
    pushing_ = false;
}

int TCustomComboBox::ItemIndex() {
    // The user may have chosen another item since, so the window's answer replaces the field;
    // without a window the field is what counts.
    if (HandleAllocated()) itemIndex_ = static_cast<int>(SendMessage(handle_, CB_GETCURSEL, 0, 0));
    return itemIndex_;
}

void TCustomComboBox::SetItemIndex(int value) {
    // A value out of range means no selection, and the native control takes -1 in the same sense.
    if (value < -1 || value >= items_->Count()) value = -1;
    itemIndex_ = value;
    if (HandleAllocated()) {
        SendMessage(handle_, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
        // Selecting by message raises no notification, so the stored text has to be fetched here
        // and not in Dispatch.
        TextFromWindow();
        Invalidate();
        return;
    }
    // Without a window the text follows the chosen item, as the window's would: no item clears it.
    SetText(value >= 0 ? items_->Strings(value) : String());
}

String TCustomComboBox::GetText() const {
    // Without a window a list-only box shows the chosen item's text. The comparison with
    // csDropDownList covers the two owner-drawn styles as well, as they come after it in the style
    // order.
    if (style_ >= csDropDownList && itemIndex_ >= 0 && itemIndex_ < items_->Count() && !handle_) return items_->Strings(itemIndex_);
    return TWinControl::GetText();
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int value) {
    dropDownCount_ = value;
    if (HandleAllocated()) SendMessage(handle_, CB_SETMINVISIBLE, static_cast<WPARAM>(value), 0);
}

bool TCustomComboBox::DroppedDown() { return HandleAllocated() && SendMessage(handle_, CB_GETDROPPEDSTATE, 0, 0) != 0; }

void TCustomComboBox::SetDroppedDown(bool value) { Perform(CB_SHOWDROPDOWN, value ? TRUE : FALSE, 0); }

int TCustomComboBox::ItemHeight() { return GetItemHt(); }

void TCustomComboBox::SetItemHeight(int value) {
    if (value <= 0) return;
    itemHeight_ = value;
    if (HandleAllocated() && style_ == csOwnerDrawFixed) {
        // Index 0 sets the height of the list's items, and -1 that of the selection field. Values
        // of 0 or less are ignored before this point.
        SendMessage(handle_, CB_SETITEMHEIGHT, 0, value);
        SendMessage(handle_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), value);
        RecreateWnd();
    }
}

int TCustomComboBox::GetItemHt() {
    // Owner-drawn boxes use the height set on the control; for the other styles the native box
    // determines it by its font and is asked.
    if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) return itemHeight_;
    return static_cast<int>(Perform(CB_GETITEMHEIGHT, 0, 0));
}

void TCustomComboBox::SetMaxLength(int value) {
    maxLength_ = value;
    if (HandleAllocated()) SendMessage(handle_, CB_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

void TCustomComboBox::SetSorted(bool value) {
    if (value == sorted_) return;
    sorted_ = value;
    items_->SetSorted(value);
}

void TCustomComboBox::SetCharCase(TEditCharCase value) {
    if (value == charCase_) return;
    charCase_ = value;
    RecreateWnd();
}

int TCustomComboBox::SelStart() {
    DWORD start = 0, end = 0;
    Perform(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

// The message takes start and end as two 16-bit halves of one value, so positions are limited to
// 65535.
void TCustomComboBox::SetSelStart(int value) { Perform(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(value), static_cast<WORD>(value))); }

int TCustomComboBox::SelLength() {
    DWORD start = 0, end = 0;
    Perform(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomComboBox::SetSelLength(int value) {
    const int start = SelStart();
    Perform(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(start + value)));
}

// Works like the edit's SelText: the ends count characters, so the text is cut as UTF-32, and a
// selection that does not fit gives an empty string.
String TCustomComboBox::SelText() {
    const std::u32string text = Utf8ToUtf32(Text());
    const int start = SelStart(), length = SelLength();
    if (start < 0 || start + length > static_cast<int>(text.size())) return String();
    return Utf32ToUtf8(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

void TCustomComboBox::Clear() {
    items_->Clear();
    // The text is cleared separately, since a typed text does not come from the items and would
    // otherwise remain.
    SetText(String());
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

// A choice from the list raises one event: OnSelect if it is assigned, otherwise OnChange.
// Dispatch calls this after Click.
void TCustomComboBox::Select() {
    if (OnSelect) OnSelect(this);
    else Change();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    // Windows may ask for index -1, the selection field with nothing chosen; the background and
    // focus are then drawn with an empty text.
    drawStandardItem(&canvas_, rect, index >= 0 && index < items_->Count() ? items_->Strings(index) : String(), state);
}

void TCustomComboBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem) OnMeasureItem(this, index, height);
}

// Receives the messages of the subclassed edit and list. A key typed in the edit goes to Dispatch
// as a CN_ message first; a result other than 0 means it was used up there, and the native edit
// does not get it. Other messages go straight to the saved native procedure.
void TCustomComboBox::ComboWndProc(TMessage& message, HWND window, WNDPROC procedure) {
    // Keys typed in the edit reach the form's key handling (Tab, Enter, Escape) first.
    if ((message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN) && window == editHandle_ &&
        Perform(CN_BASE + message.Msg, message.WParam, message.LParam) != 0)
        return;
    message.Result = CallWindowProc(procedure, window, message.Msg, message.WParam, message.LParam);
}

// Colour requests of the native combo box's own children (its edit and list) come to its
// window: they get the control's colours.
void TCustomComboBox::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
        HWND child = reinterpret_cast<HWND>(message.LParam);
        if (child && (child == editHandle_ || child == listHandle_)) {
            // CNCtlColor is given the message in its CN_ form. The number is set back afterwards,
            // so the caller finds the message as it was sent.
            message.Msg = CN_BASE + message.Msg;
            CNCtlColor(message);
            message.Msg -= CN_BASE;
            return;
        }
        break;
    }
    default: break;
    }
    TWinControl::WndProc(message);
}

void TCustomComboBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_KEYDOWN: {
        // Return and Escape on a dropped-down list are the list's: they close it (Return taking
        // the highlighted item), so they press neither the form's default nor its cancel button,
        // and their characters reach no key-press handler.
        const WPARAM key = message.WParam;
        // The character that belongs to the key follows as a message of its own, so it is
        // remembered in closingCharacter_. The result of 0 lets ComboWndProc hand the key to the
        // native box, which closes the list. For other keys the memory is cleared.
        const bool closesList = (key == static_cast<WPARAM>(VK_RETURN) || key == static_cast<WPARAM>(VK_ESCAPE)) && DroppedDown();
        closingCharacter_ = closesList ? (key == static_cast<WPARAM>(VK_RETURN) ? '\r' : 0x1B) : 0;
        if (closesList) message.Result = 0;
        else TWinControl::Dispatch(message);
        return;
    }
    case CN_CHAR: {
        const bool eaten = closingCharacter_ != 0 && message.WParam == closingCharacter_;
        // Cleared on the first character whether it matched or not, so a later Return is not
        // swallowed by mistake.
        closingCharacter_ = 0;
        if (eaten) message.Result = 1;
        else TWinControl::Dispatch(message);
        return;
    }
    case CN_COMMAND:
        switch (HIWORD(message.WParam)) {
        case CBN_SELCHANGE:
            // Index and stored text are brought up to date before Click and Select, so that the
            // handlers read the new choice.
            itemIndex_ = static_cast<int>(SendMessage(handle_, CB_GETCURSEL, 0, 0));
            TextFromWindow();
            Click();
            Select();
            break;
        case CBN_EDITCHANGE:
            // Fetches the typed text before the handler runs; Click and Select stay out, since
            // nothing was chosen from the list.
            TextFromWindow();
            Change();
            break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
        default: break;
        }
        return;
    case CN_MEASUREITEM:
        measureOwnerDrawnItem(message, itemHeight_, style_ == csOwnerDrawVariable,
                              [this](int index, int& height) { MeasureItem(index, height); });
        return;
    case CN_DRAWITEM:
        drawOwnerDrawnItem(message, canvas_, Font(), color_, [this](int index, const TRect& rect, TOwnerDrawState state) {
            DrawItem(index, rect, state);
        });
        return;
    default: TWinControl::Dispatch(message); return;
    }
}

// ---- List boxes -------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner), items_(new TStringList) {
    setBoundsFields(0, 0, 121, 97);
    tabStop_ = true;
    color_ = clWindow;
    controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
    canvas_.SetControl(this);
    items_->OnChange = [this](TObject*) {
        // An index past the new end is dropped before pushItems uses it to select.
        if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
        if (HandleAllocated() && !pushing_) pushItems();
    };
}

TCustomListBox::~TCustomListBox() {
    canvas_.SetControl(nullptr);
    // The handler must be gone before the list is deleted, or a change reported while it empties
    // would reach a half-destroyed control.
    items_->OnChange = nullptr;
    delete items_;
}

void TCustomListBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "LISTBOX");
    // LBS_NOTIFY is needed for the selection and double-click notifications that Dispatch turns
    // into events, and LBS_HASSTRINGS keeps the texts available in owner-drawn lists.
    params.Style |= WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
    // extendedSelect_ has an effect only together with multiSelect_: it chooses between selecting
    // with Shift and Ctrl and toggling by plain clicks.
    if (multiSelect_) params.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (style_ == lbOwnerDrawFixed || style_ == lbVirtualOwnerDraw) params.Style |= LBS_OWNERDRAWFIXED;
    if (style_ == lbOwnerDrawVariable) params.Style |= LBS_OWNERDRAWVARIABLE;
    if (!integralHeight_) params.Style |= LBS_NOINTEGRALHEIGHT;
    if (borderStyle_ == bsSingle) {
        if (ctl3D_) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
}

void TCustomListBox::CreateWnd() {
    TWinControl::CreateWnd();
    // The height goes in before the items; with the variable style Windows asks for each item's
    // height through CN_MEASUREITEM instead.
    if (style_ == lbOwnerDrawFixed) SendMessage(handle_, LB_SETITEMHEIGHT, 0, itemHeight_);
    pushItems();
}

void TCustomListBox::pushItems() {
    pushing_ = true;
    SendMessage(handle_, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items_->Count(); ++i)
        SendMessage(handle_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items_->Strings(i).c_str()));
    // LB_SETCURSEL is for single selection, so a multi-select list gets its items back without a
    // selection.
    if (itemIndex_ >= 0 && !multiSelect_) SendMessage(handle_, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
    pushing_ = false;
}

int TCustomListBox::ItemIndex() {
    if (HandleAllocated()) {
        // A multi-select list has no single current item, so the one with the focus rectangle is
        // reported, which need not be selected.
        itemIndex_ = static_cast<int>(SendMessage(handle_, multiSelect_ ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
    }
    return itemIndex_;
}

void TCustomListBox::SetItemIndex(int value) {
    // Out-of-range values become -1. In a multi-select list this moves the caret and leaves the
    // selection as it is; in neither case is Click called.
    if (value < -1 || value >= items_->Count()) value = -1;
    itemIndex_ = value;
    if (!HandleAllocated()) return;
    if (multiSelect_) SendMessage(handle_, LB_SETCARETINDEX, static_cast<WPARAM>(value), 0);
    else SendMessage(handle_, LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (value == multiSelect_) return;
    multiSelect_ = value;
    RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool value) {
    if (value == extendedSelect_) return;
    extendedSelect_ = value;
    RecreateWnd();
}

// Comparing with greater than 0 also turns the native error value, -1 for an index that does not
// exist, into false.
bool TCustomListBox::Selected(int index) { return Perform(LB_GETSEL, static_cast<WPARAM>(index), 0) > 0; }

// In a single-selection list selecting an item replaces the choice, and deselecting clears it just
// when that very item is the chosen one; deselecting another item changes nothing.
void TCustomListBox::SetSelected(int index, bool value) {
    if (multiSelect_) Perform(LB_SETSEL, value ? TRUE : FALSE, index);
    else if (value) SetItemIndex(index);
    else if (ItemIndex() == index) SetItemIndex(-1);
}

int TCustomListBox::SelCount() {
    // -1 tells that counting does not apply to single selection, as opposed to 0 for nothing
    // selected.
    if (!multiSelect_) return -1;
    return static_cast<int>(Perform(LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SetSorted(bool value) {
    if (value == sorted_) return;
    sorted_ = value;
    items_->SetSorted(value);
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    RecreateWnd();
}

int TCustomListBox::ItemHeight() {
    // A standard list takes its height from the font, so the window is asked; otherwise the field
    // answers.
    if (HandleAllocated() && style_ == lbStandard) return static_cast<int>(SendMessage(handle_, LB_GETITEMHEIGHT, 0, 0));
    return itemHeight_;
}

void TCustomListBox::SetItemHeight(int value) {
    if (value <= 0 || value == itemHeight_) return;
    itemHeight_ = value;
    if (HandleAllocated() && style_ == lbOwnerDrawFixed) SendMessage(handle_, LB_SETITEMHEIGHT, 0, value);
}

int TCustomListBox::TopIndex() { return static_cast<int>(Perform(LB_GETTOPINDEX, 0, 0)); }
void TCustomListBox::SetTopIndex(int value) { Perform(LB_SETTOPINDEX, static_cast<WPARAM>(value), 0); }

void TCustomListBox::SetIntegralHeight(bool value) {
    if (value == integralHeight_) return;
    integralHeight_ = value;
    RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    RecreateWnd();
}

void TCustomListBox::Clear() { items_->Clear(); }

int TCustomListBox::ItemAtPos(const TPoint& point, bool existing) {
    const LRESULT answer = Perform(LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(point.X), static_cast<WORD>(point.Y)));
    // The native list returns the nearest item in the low word and sets the high word when the
    // point lies outside. In that case the caller gets -1 if it wants an existing item, or the
    // item count, which suits inserting at the end.
    if (HIWORD(answer) != 0) return existing ? -1 : items_->Count();
    return LOWORD(answer);
}

TRect TCustomListBox::ItemRect(int index) {
    RECT r = Rect(0, 0, 0, 0);
    Perform(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

void TCustomListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    // An index outside the list is drawn as an empty item, so background and focus still appear.
    drawStandardItem(&canvas_, rect, index >= 0 && index < items_->Count() ? items_->Strings(index) : String(), state);
}

void TCustomListBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomListBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_COMMAND:
        switch (HIWORD(message.WParam)) {
        // Click stands for a change of the selection made by the user, by mouse or keyboard;
        // SetItemIndex does not come this way.
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
        default: break;
        }
        return;
    case CN_MEASUREITEM:
        measureOwnerDrawnItem(message, itemHeight_, style_ == lbOwnerDrawVariable,
                              [this](int index, int& height) { MeasureItem(index, height); });
        return;
    case CN_DRAWITEM:
        drawOwnerDrawnItem(message, canvas_, Font(), color_, [this](int index, const TRect& rect, TOwnerDrawState state) {
            DrawItem(index, rect, state);
        });
        return;
    default: TWinControl::Dispatch(message); return;
    }
}

// ---- Scroll bars ------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
    setBoundsFields(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
    tabStop_ = true;
    controlStyle_ = TControlStyle{csFramed, csDoubleClicks};
}

void TScrollBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "SCROLLBAR");
    params.Style |= kind_ == sbVertical ? SBS_VERT : SBS_HORZ;
}

void TScrollBar::CreateWnd() {
    TWinControl::CreateWnd();
    // The range and position set so far exist in the fields alone and are sent as soon as the
    // window is there.
    updateWindow();
}

// Sends range, page and position in one message, so the bar does not pass through a state in which
// they do not fit together. Without a window nothing happens.
void TScrollBar::updateWindow() {
    if (!HandleAllocated()) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = min_;
    info.nMax = max_;
    info.nPage = static_cast<UINT>(pageSize_);
    info.nPos = position_;
    SendMessage(handle_, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

void TScrollBar::SetKind(TScrollBarKind value) {
    if (value == kind_) return;
    kind_ = value;
    // The bar turns: width and height change places.
    SetBounds(left_, top_, height_, width_);
    RecreateWnd();
}

void TScrollBar::SetPageSize(int value) {
    if (value == pageSize_) return;
    // A negative size is stored as 0, which the position limits treat like a page of 1.
    pageSize_ = std::max(0, value);
    updateWindow();
}

void TScrollBar::SetParams(int position, int minimum, int maximum) {
    // Thrown before a field is touched, so the bar keeps its earlier settings.
    if (maximum < minimum) throw EInvalidOperation("Scroll bar property out of range");
    // The page takes up the end of the range: with 0 to 100 and a page of 10 the highest position
    // is 100 - 9 = 91, and with a page of 0 or 1 it is 100. The inner maximum keeps the upper
    // limit from falling below the lower one when the page exceeds the range.
    position = std::clamp(position, minimum, std::max(minimum, maximum - std::max(pageSize_ - 1, 0)));
    const bool changed = position != position_;
    min_ = minimum;
    max_ = maximum;
    position_ = position;
    updateWindow();
    // Called last, so that a handler reads the new values, and just when the position moved; a new
    // range that leaves the position alone raises no change.
    if (changed) Change();
}

void TScrollBar::Change() {
    if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode code, int& position) {
    if (OnScroll) OnScroll(this, code, position);
}

// Works on a local copy of the position: the scroll code moves it, the limits are applied, and
// OnScroll may alter it through the reference before SetPosition makes it final. Codes without a
// case of their own leave the position alone and are reported as scEndScroll.
void TScrollBar::doScroll(TMessage& message) {
    int position = position_;
    TScrollCode code = scEndScroll;
    switch (LOWORD(message.WParam)) {
    case SB_LINEUP: code = scLineUp; position -= smallChange_; break;
    case SB_LINEDOWN: code = scLineDown; position += smallChange_; break;
    case SB_PAGEUP: code = scPageUp; position -= largeChange_; break;
    case SB_PAGEDOWN: code = scPageDown; position += largeChange_; break;
    // The thumb position travels in the high word of the message and so has 16 bits.
    case SB_THUMBPOSITION: code = scPosition; position = HIWORD(message.WParam); break;
    case SB_THUMBTRACK: code = scTrack; position = HIWORD(message.WParam); break;
    case SB_TOP: code = scTop; position = min_; break;
    case SB_BOTTOM: code = scBottom; position = max_; break;
    default: break;
    }
    // Also corrects the jump to the end: with 0 to 100 and a page of 10, SB_BOTTOM asks for 100
    // and gets 91, the same limit SetParams uses.
    position = std::clamp(position, min_, std::max(min_, max_ - std::max(pageSize_ - 1, 0)));
    Scroll(code, position);
    SetPosition(position);
}

void TScrollBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL: doScroll(message); return;
    default: TWinControl::Dispatch(message); return;
    }
}
