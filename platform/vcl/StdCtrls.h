#pragma once
// The standard controls: labels and group boxes drawn by the class library, and buttons, check
// boxes, radio buttons, edits, memos, combo boxes, list boxes and scroll bars over the native
// window classes ("BUTTON", "EDIT", "COMBOBOX", "LISTBOX", "SCROLLBAR"). A native control's
// window is made as a subclass of its class: the control sees every message first and leaves the
// rest to the class (DefaultHandler), and the class's notifications come back to the control as
// CN_COMMAND, CN_DRAWITEM, CN_CTLCOLOR... reflected by the parent.
//
// Threads: the user-interface thread; Caption and Text may be set from any thread.

#include <atomic>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

// Where a label that does not fit cuts its text with "...".
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* owner);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value) {
        autoSize_ = value;
        AdjustBounds();
    }
    bool Transparent() const { return !controlStyle_.Contains(csOpaque); }
    void SetTransparent(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);
    // Takes effect on labels that are not auto-sized.
    TEllipsisPosition EllipsisPosition() const { return ellipsisPosition_; }
    void SetEllipsisPosition(TEllipsisPosition value);

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    // The text the label shows.
    virtual String GetLabelText() const { return GetText(); }
    // Draws the label's text into R on the canvas with the DrawText flags (with DT_CALCRECT: R
    // comes back as the rectangle the text needs).
    virtual void DoDrawText(TRect& rect, UINT flags);
    void Notification(TComponent* component, TOperation operation) override;
    void TextChanged() override;
    void Loaded() override;
    virtual void AdjustBounds();
    UINT textFlags() const;

private:
    bool autoSize_ = true;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
    TEllipsisPosition ellipsisPosition_ = epNone;
};

class TLabel : public TCustomLabel {
public:
    explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};

// ---- Buttons ------------------------------------------------------------------------------------

// What buttons, check boxes and radio buttons share: a click made by the program (setting
// Checked) can be kept from firing OnClick while ClicksDisabled.
class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(TComponent* owner);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    void WndProc(TMessage& message) override;

protected:
    virtual bool GetChecked() const { return false; }
    virtual void SetChecked(bool) {}
    bool ClicksDisabled() const { return clicksDisabled_; }
    void SetClicksDisabled(bool value) { clicksDisabled_ = value; }
    void Dispatch(TMessage& message) override;

private:
    bool clicksDisabled_ = false;
    bool wordWrap_ = false;
};

enum TButtonStyle { bsPushButton, bsCommandLink, bsSplitButton };
enum TImageAlignment { iaLeft, iaRight, iaTop, iaBottom, iaCenter };

class TCustomButton;

// The margins around a button's image.
class TImageMargins : public TPersistent {
public:
    int Left() const { return left_; }
    void SetLeft(int value) { set(left_, value); }
    int Top() const { return top_; }
    void SetTop(int value) { set(top_, value); }
    int Right() const { return right_; }
    void SetRight(int value) { set(right_, value); }
    int Bottom() const { return bottom_; }
    void SetBottom(int value) { set(bottom_, value); }
    TNotifyEvent OnChange;

private:
    void set(int& field, int value) {
        if (value == field) return;
        field = value;
        if (OnChange) OnChange(this);
    }
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
};

using TButtonDropDownEvent = TNotifyEvent;

// A push button ("BUTTON" with BS_PUSHBUTTON): Default makes Enter press it, Cancel makes
// Escape press it, ModalResult closes a modal form. The button that has the focus, or the
// default one when no button has it, shows the default look (SetButtonStyle).
class TCustomButton : public TButtonControl {
public:
    explicit TCustomButton(TComponent* owner);
    void BeforeDestruction() override;
    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    // Whether the button shows the default look now.
    bool Active() const { return active_; }

    TButtonStyle Style() const { return style_; }
    void SetStyle(TButtonStyle value);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int HotImageIndex() const { return hotImageIndex_; }
    void SetHotImageIndex(int value);
    int PressedImageIndex() const { return pressedImageIndex_; }
    void SetPressedImageIndex(int value);
    int SelectedImageIndex() const { return selectedImageIndex_; }
    void SetSelectedImageIndex(int value);
    int DisabledImageIndex() const { return disabledImageIndex_; }
    void SetDisabledImageIndex(int value);
    TImageAlignment ImageAlignment() const { return imageAlignment_; }
    void SetImageAlignment(TImageAlignment value);
    TImageMargins* ImageMargins() { return &imageMargins_; }
    TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
    void SetDropDownMenu(TPopupMenu* value);
    String CommandLinkHint() const { return commandLinkHint_; }
    void SetCommandLinkHint(const String& value);
    bool ElevationRequired() const { return elevationRequired_; }
    void SetElevationRequired(bool value) { elevationRequired_ = value; }
    TButtonDropDownEvent OnDropDownClick;

    // OnClick (or the action), after setting the form's ModalResult when the button has one.
    void Click() override;
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Shows the default look or not (BM_SETSTYLE).
    virtual void SetButtonStyle(bool isDefault);
    // The image list or an image index changed.
    virtual void UpdateImageList();
    virtual void UpdateImages();
    virtual void CNMeasureItem(TMessage& message);
    virtual void CNDrawItem(TMessage& message);

private:
    void imagesChanged(TObject*);

    bool default_ = false;
    bool cancel_ = false;
    bool active_ = false;
    TModalResult modalResult_ = mrNone;
    TButtonStyle style_ = bsPushButton;
    TCustomImageList* images_ = nullptr;
    TChangeLink imageChangeLink_;
    int imageIndex_ = -1;
    int hotImageIndex_ = -1;
    int pressedImageIndex_ = -1;
    int selectedImageIndex_ = -1;
    int disabledImageIndex_ = -1;
    TImageAlignment imageAlignment_ = iaLeft;
    TImageMargins imageMargins_;
    TPopupMenu* dropDownMenu_ = nullptr;
    String commandLinkHint_;
    bool elevationRequired_ = false;
};

class TButton : public TCustomButton {
public:
    explicit TButton(TComponent* owner) : TCustomButton(owner) {}
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
using TLeftRight = TAlignment;

// A check box: a three-state native button (BS_3STATE) that does not change its own check; the
// control toggles State when the button reports a click.
class TCustomCheckBox : public TButtonControl {
public:
    explicit TCustomCheckBox(TComponent* owner);
    bool Checked() const { return state_ == cbChecked; }
    virtual void SetChecked(bool value) override { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    // A change of state runs Click, whoever made it (unless clicks are disabled).
    void SetState(TCheckBoxState value);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool value) { allowGrayed_ = value; }
    TLeftRight Alignment() const { return alignment_; }
    void SetAlignment(TLeftRight value);
    void Dispatch(TMessage& message) override;

protected:
    bool GetChecked() const override { return Checked(); }
    virtual void Toggle();
    // taRightJustify: box at the left, text at the right (mirrored for right-to-left).
    virtual TLeftRight GetControlsAlignment() const { return alignment_; }
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

private:
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
    TLeftRight alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
public:
    explicit TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}
};

// A radio button ("BUTTON" with BS_RADIOBUTTON): checking one clears the other radio buttons of
// the same parent; the checked one is the group's tab stop.
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const { return checked_; }
    // Checking fires OnClick and clears the siblings; clearing fires nothing.
    void SetChecked(bool value) override;
    TLeftRight Alignment() const { return alignment_; }
    void SetAlignment(TLeftRight value);
    void Dispatch(TMessage& message) override;

protected:
    bool GetChecked() const override { return checked_; }
    virtual TLeftRight GetControlsAlignment() const { return alignment_; }
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

private:
    bool checked_ = false;
    TLeftRight alignment_ = taRightJustify;
};

// ---- Group boxes --------------------------------------------------------------------------------

class TCustomGroupBox : public TCustomControl {
public:
    explicit TCustomGroupBox(TComponent* owner);

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
};

class TGroupBox : public TCustomGroupBox {
public:
    explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
};

// ---- Edits ----------------------------------------------------------------------------------------

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The bevels a windowed control may carry: the cut of each bevel, and the kind of bevel drawn.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };

// A single-line edit ("EDIT"). Text follows what is typed (EN_CHANGE), and OnChange fires once
// for each change, whoever made it. The text is read from the window when Text is next read
// after a change there, not at each change: a memo added to line by line is not copied whole
// for every line.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char value);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase value);
    // bsSingle: a sunken edge (a plain line without Ctl3D); bsNone: no frame.
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool NumbersOnly() const { return numbersOnly_; }
    void SetNumbersOnly(bool value);
    String TextHint() const { return textHint_; }
    void SetTextHint(const String& value);
    // The bevels (the class library's defaults: no bevel kind, a raised inner and a lowered outer
    // cut). They are kept for the controls that paint the edit's frame themselves; the window
    // itself draws only the frame of BorderStyle.
    TBevelKind BevelKind() const { return bevelKind_; }
    void SetBevelKind(TBevelKind value) { bevelKind_ = value; }
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut value) { bevelInner_ = value; }
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut value) { bevelOuter_ = value; }
    bool Modified();
    void SetModified(bool value);
    int SelStart();
    void SetSelStart(int value);
    int SelLength();
    void SetSelLength(int value);
    String SelText();
    void SetSelText(const String& value);
    bool CanUndo();
    void Undo();
    void ClearUndo();
    void Clear();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll();

    TNotifyEvent OnChange;
    void Dispatch(TMessage& message) override;

protected:
    virtual void Change();
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DoEnter() override;
    // The edit's text changed in its window (typing): Text follows, then OnChange.
    virtual void TextFromEdit();
    String GetText() const override;
    void SetText(const String& value) override;

private:
    // Text takes the window's text when the window's changed since Text last read it.
    void readWindowTextIfNewer() const;

    mutable std::atomic<bool> windowTextNewer_{false};
    int maxLength_ = 0;
    bool readOnly_ = false;
    char passwordChar_ = 0;
    bool autoSelect_ = true;
    bool hideSelection_ = true;
    TEditCharCase charCase_ = ecNormal;
    TFormBorderStyle borderStyle_ = bsSingle;
    TAlignment alignment_ = taLeftJustify;
    bool numbersOnly_ = false;
    String textHint_;
    TBevelKind bevelKind_ = bkNone;
    TBevelCut bevelInner_ = bvRaised;
    TBevelCut bevelOuter_ = bvLowered;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line edit ("EDIT" with ES_MULTILINE). Lines and Text follow each other.
class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(TComponent* owner);
    void BeforeDestruction() override;
    // The text line by line; changing it changes the memo's text.
    TStrings* Lines() const;
    void SetLines(TStrings* lines);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool value) { wantReturns_ = value; }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value) { wantTabs_ = value; }
    // The caret as column and line, both from 0.
    TPoint CaretPos();
    void SetCaretPos(const TPoint& value);
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void TextChanged() override;
    void TextFromEdit() override;

private:
    void linesFromText();

    TStringList* lines_;
    // The window's text changed since the lines were last made of it: they are made again when
    // next asked for.
    bool linesOutOfDate_ = false;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
    bool syncing_ = false;
};

class TMemo : public TCustomMemo {
public:
    explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
};

// ---- Combo boxes and list boxes ---------------------------------------------------------------------

// The owner-draw state of a DRAWITEMSTRUCT's item state bits.
TOwnerDrawState OwnerDrawStateOf(UINT itemState);

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// A combo box ("COMBOBOX"): Items and the selected ItemIndex (-1: none); Text is the edit's text
// (or the selected item's for drop-down lists). The edit and list windows of the native combo box
// are subclassed too (ComboWndProc), so the control sees their messages.
class TCustomComboBox : public TWinControl {
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;
    void BeforeDestruction() override;
    TStrings* Items() const { return items_; }
    void SetItems(TStrings* value) { items_->Assign(value); }
    int ItemIndex();
    void SetItemIndex(int value);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle value);
    int DropDownCount() const { return dropDownCount_; }
    virtual void SetDropDownCount(int value);
    bool DroppedDown();
    void SetDroppedDown(bool value);
    int ItemHeight();
    void SetItemHeight(int value);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase value);
    bool AutoComplete() const { return autoComplete_; }
    void SetAutoComplete(bool value) { autoComplete_ = value; }
    bool AutoCloseUp() const { return autoCloseUp_; }
    void SetAutoCloseUp(bool value) { autoCloseUp_ = value; }
    bool AutoDropDown() const { return autoDropDown_; }
    void SetAutoDropDown(bool value) { autoDropDown_ = value; }
    unsigned AutoCompleteDelay() const { return autoCompleteDelay_; }
    void SetAutoCompleteDelay(unsigned value) { autoCompleteDelay_ = value; }
    int SelStart();
    void SetSelStart(int value);
    int SelLength();
    void SetSelLength(int value);
    String SelText();
    // The native combo box's edit and list windows (the edit is null for drop-down lists).
    HWND EditHandle() const { return editHandle_; }
    HWND ListHandle() const { return listHandle_; }
    TCanvas* Canvas() { return &canvas_; }
    void Clear();
    // The index of the first item equal to `text`, -1 when none.
    int IndexOf(const String& text) const { return items_->IndexOf(text); }

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;

protected:
    String GetText() const override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    // Draws one item (the field when State has odComboBoxEdit) on Canvas.
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);
    virtual int GetItemHt();
    // Messages of the native combo box's edit and list windows; `window` is the one concerned.
    virtual void ComboWndProc(TMessage& message, HWND window, WNDPROC procedure);
    // Gives the window the items (and the selection).
    virtual void PushItems();
    // The native combo box whose edit and list are subclassed: the window itself here.
    virtual HWND InnerComboHandle() { return handle_; }
    bool Pushing() const { return pushing_; }
    void SetPushing(bool value) { pushing_ = value; }

private:
    void subclassChildren();
    void unsubclassChildren();

    TStringList* items_;
    int itemIndex_ = -1;
    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
    int itemHeight_ = 16;
    int maxLength_ = 0;
    bool sorted_ = false;
    TEditCharCase charCase_ = ecNormal;
    bool autoComplete_ = true;
    bool autoCloseUp_ = false;
    bool autoDropDown_ = false;
    unsigned autoCompleteDelay_ = 500;
    bool pushing_ = false;
    WPARAM closingCharacter_ = 0;  // the character of the key that just closed the dropped list
    HWND editHandle_ = nullptr;
    HWND listHandle_ = nullptr;
    WNDPROC editProcedure_ = nullptr;
    WNDPROC listProcedure_ = nullptr;
    WNDPROC editInstance_ = nullptr;
    WNDPROC listInstance_ = nullptr;
    TControlCanvas canvas_;
};

class TComboBox : public TCustomComboBox {
public:
    explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };

// A list box ("LISTBOX"): Items, the selected ItemIndex, multiple or extended selection.
class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;
    TStrings* Items() const { return items_; }
    void SetItems(TStrings* value) { items_->Assign(value); }
    int ItemIndex();
    void SetItemIndex(int value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool ExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(bool value);
    bool Selected(int index);
    void SetSelected(int index, bool value);
    int SelCount();
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle value);
    int ItemHeight();
    void SetItemHeight(int value);
    int TopIndex();
    void SetTopIndex(int value);
    bool IntegralHeight() const { return integralHeight_; }
    void SetIntegralHeight(bool value);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TCanvas* Canvas() { return &canvas_; }
    int Count() const { return items_->Count(); }
    void Clear();
    // The item at a client point, -1 outside the items.
    int ItemAtPos(const TPoint& point, bool existing);
    TRect ItemRect(int index);

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);

private:
    void pushItems();

    TStringList* items_;
    int itemIndex_ = -1;
    bool multiSelect_ = false;
    bool extendedSelect_ = true;
    bool sorted_ = false;
    TListBoxStyle style_ = lbStandard;
    int itemHeight_ = 16;
    bool integralHeight_ = false;
    TFormBorderStyle borderStyle_ = bsSingle;
    bool pushing_ = false;
    TControlCanvas canvas_;
};

class TListBox : public TCustomListBox {
public:
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};

// ---- Scroll bars ----------------------------------------------------------------------------------

enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// A scroll bar control ("SCROLLBAR"): it moves itself as the user scrolls, by SmallChange for the
// arrows and LargeChange for the pages; OnScroll may change where it goes.
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* owner);
    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind value);
    int Min() const { return min_; }
    void SetMin(int value) { SetParams(position_, value, max_); }
    int Max() const { return max_; }
    void SetMax(int value) { SetParams(position_, min_, value); }
    int Position() const { return position_; }
    void SetPosition(int value) { SetParams(value, min_, max_); }
    int PageSize() const { return pageSize_; }
    void SetPageSize(int value);
    int SmallChange() const { return smallChange_; }
    void SetSmallChange(int value) { smallChange_ = value; }
    int LargeChange() const { return largeChange_; }
    void SetLargeChange(int value) { largeChange_ = value; }
    void SetParams(int position, int minimum, int maximum);
    TNotifyEvent OnChange;
    TScrollEvent OnScroll;
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    virtual void Change();
    virtual void Scroll(TScrollCode code, int& position);

private:
    void updateWindow();
    void doScroll(TMessage& message);

    TScrollBarKind kind_ = sbHorizontal;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int pageSize_ = 0;
    int smallChange_ = 1;
    int largeChange_ = 1;
};
