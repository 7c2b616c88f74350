/*
 * Builds an edit with two stacked buttons at its right edge and ties their clicks, focus and
 * painting to it. A press on a half arms a timer; each resulting click passes through the spin
 * button to the edit's virtual UpClick or DownClick, the same steps the arrow keys take. The
 * windowless halves get skin commands forwarded by the edit, and the spin button offers the edit's
 * cache as their background. The edit in turn paints the halves into that cache while it is
 * disabled or inactive. Derived edits supply the steps, since the base ones throw.
 */
#include "skin/controls/vSpinEdit.h"

#include <algorithm>
#include <cmath>

#include "platform/controls/MessageBox.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Forms.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr UINT kFirstRepeat = 400;  // ms from the press to the first repeat
constexpr UINT kRepeat = 100;       // ms between repeats
constexpr int kSpinWidth = 18;
// The halves are stacked and each spans the full width, so this is the least width of the whole
// spin button.
constexpr int kMinHalfWidth = 15;

void beep() { MessageBeep(0); }

// The frame around the edit's client area in its cache.
int clientFrame(TvBaseSpinEdit* edit) {
    // A border style other than bsSingle gives 0. With bsSingle and a Ctl3DIndex of 1 the result
    // is 2.
    return (Ctl3DIndex(edit) + 1) * (edit->BorderStyle() == bsSingle ? 1 : 0);
}

}  // namespace

// ---- The repeat button --------------------------------------------------------------------------

namespace vSpinEdit {

// ParentSpin stays null when the owner is not a TvSpinButton; DrawGlyph then does without the
// edit's colours.
TvTimerSpeedButton::TvTimerSpeedButton(TComponent* owner)
    : TvSpeedButton(owner), ParentSpin(dynamic_cast<TvSpinButton*>(owner)) {}

TvTimerSpeedButton::~TvTimerSpeedButton() = default;

void TvTimerSpeedButton::BeforeDestruction() {
    // The timer goes first, before the button's owned components are freed with it.
    if (TTimer* timer = RepeatTimer) {
        // The field is cleared before the timer is freed, so nothing that runs meanwhile finds a
        // pointer to a dying timer.
        RepeatTimer = nullptr;
        timer->Free();
    }
    TvSpeedButton::BeforeDestruction();
}

void TvTimerSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TvSpeedButton::MouseDown(button, shift, x, y);
    SetDown(true);
    // Without tbAllowTimer the button stays pressed but does not repeat.
    if (!TimeBtnState.Contains(tbAllowTimer)) return;
    if (!RepeatTimer) RepeatTimer = new TTimer(this);
    RepeatTimer->SetOnTimer([this](TObject* sender) { TimerExpired(sender); });
    // The interval is set back at each press because TimerExpired leaves it at kRepeat. A button
    // held for 650 ms repeats at about 400, 500 and 600 ms.
    RepeatTimer->SetInterval(kFirstRepeat);
    RepeatTimer->SetEnabled(true);
}

void TvTimerSpeedButton::TimerExpired(TObject*) {
    RepeatTimer->SetInterval(kRepeat);
    // While the mouse capture is elsewhere the ticks go on without clicking; the timer itself is
    // stopped in MouseUp.
    if (TControl::CaptureControl() != this) return;
    try {
        Click();
    } catch (...) {
        // Click runs the owner's handlers, which can throw. Stopping the timer first keeps the
        // same error from coming back every 100 ms while the button is held.
        RepeatTimer->SetEnabled(false);
        throw;
    }
}

void TvTimerSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    SetDown(false);
    TvSpeedButton::MouseUp(button, shift, x, y);
    // The timer is disabled rather than freed, so the next press reuses it. It is null when no
    // press has started one.
    if (RepeatTimer) RepeatTimer->SetEnabled(false);
}

void TvTimerSpeedButton::Paint() {
    if (InState(this, csDestroying) || InState(this, csLoading)) return;
    TvSpeedButton::Paint();
    if (!TimeBtnState.Contains(tbFocusRect)) return;
    // The focus rectangle lies 3 pixels inside the button and moves with the pressed look: an 18
    // by 10 button gives (3, 3, 15, 7), and (4, 4, 16, 8) while down.
    TRect r{3, 3, Width() - 3, Height() - 3};
    if (Down()) r = r.Offset(1, 1);
    Canvas()->DrawFocusRect(r);
}

void TvTimerSpeedButton::PaintTo(HDC dc, TPoint p) {
    // A skin without the buttons' section leaves them their own look: rendering a cache would
    // draw it on a canvas that has no device outside a paint.
    if (!SkinData()->Skinned()) {
        PaintPlainAt(dc, p);
        return;
    }
    // The cache is rendered at each call, whatever its dirty flag says, and nothing is copied if
    // there is no bitmap afterwards.
    PrepareCache();
    if (TBitmap* cache = SkinData()->CacheBitmap)
        BitBlt(dc, p.X, p.Y, Width(), Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Draws the arrow for a half without a glyph; a real glyph is left to the base. The colour follows
// the state: unskinned, or with a custom font on the edit, it is the button's font colour or grey;
// in a state other than 0 it comes from the button's own section; at rest it comes from the edit's
// section, so that the arrow matches the edit's text.
void TvTimerSpeedButton::DrawGlyph() {
    if (!Glyph()->Empty()) {
        TvSpeedButton::DrawGlyph();
        return;
    }
    TvCommonData* data = SkinData();
    TvSkinManager* manager = data->GetSkinManager();
    TvBaseSpinEdit* edit = ParentSpin ? ParentSpin->OwnerEdit() : nullptr;
    const bool skinned = data->SectionIndex >= 0 && manager;
    TColor colour;
    if (!skinned || (edit && edit->SkinData()->CustomFont)) {
        colour = Enabled() ? Font()->Color() : clGrayText;
    } else if (CurrentState() != 0) {
        const TvGeneralData* section = data->SectionData();
        // Props[1] exists only from two states up, so a section with a single state lends its
        // normal colour.
        colour = section ? section->Props[section->StateCount < 2 ? 0 : 1].FontColor : Font()->Color();
    } else {
        const TvGeneralData* section = edit ? edit->SkinData()->SectionData() : nullptr;
        colour = section ? section->Props[0].FontColor : Font()->Color();
    }
    // The colour may still be a system colour such as clGrayText; it is resolved to plain RGB
    // before use.
    colour = ColorToRGB(colour);
    // In a skinned render the arrow belongs in the cache, which is copied out later; otherwise it
    // goes straight to the button's own canvas.
    TCanvas* canvas = skinned && data->CacheBitmap ? data->CacheBitmap->Canvas() : Canvas();
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(colour);
    if (Glyph()->Width() > 0 && Glyph()->Height() > 0) {
        canvas->Brush()->SetColor(static_cast<TColor>(0xFF00FF));
        canvas->FillRect(TRect{0, 0, Glyph()->Width(), Glyph()->Height()});
    }
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(colour);
    // Centres a 9 by 5 box holding the arrow. For an 18 by 10 button x0 is 4 and y0 is 2, so the
    // up arrow has its base from (5, 6) to (11, 6) and its tip at (8, 3).
    const int x0 = (Width() - 9) / 2, y0 = (Height() - 5) / 2;
    if (IsUpButton)
        canvas->Polygon({TPoint{x0 + 1, y0 + 4}, TPoint{x0 + 7, y0 + 4}, TPoint{x0 + 4, y0 + 1}});
    else
        canvas->Polygon({TPoint{x0 + 1, y0 + 1}, TPoint{x0 + 7, y0 + 1}, TPoint{x0 + 4, y0 + 4}});
}

}  // namespace vSpinEdit

// This unit's repeat button, not the speed-button unit's class of the same name.
using RepeatButton = vSpinEdit::TvTimerSpeedButton;

// ---- The spin button ----------------------------------------------------------------------------

TvSpinButton::TvSpinButton(TComponent* owner) : TWinControl(owner), ownerEdit_(dynamic_cast<TvBaseSpinEdit*>(owner)) {
    TControlStyle style = ControlStyle();
    style -= csAcceptsControls;
    style -= csSetCaption;
    SetControlStyle(style);
    upButton_ = createButton(true);
    downButton_ = createButton(false);
    ResetGlyphs();
    // Both halves must exist by now: setting the width can reach adjustSize, which tests only
    // upButton_ before it places the two.
    SetWidth(kSpinWidth);
    // From here on focusedButton_ is set, which setFocusBtn relies on when it clears the old
    // half's mark.
    focusedButton_ = upButton_;
}

RepeatButton* TvSpinButton::createButton(bool up) {
    // The spin button is the owner, so it frees the halves, and the half's constructor finds its
    // ParentSpin through it.
    auto* button = NewObject<RepeatButton>(this);
    button->IsUpButton = up;
    button->SkinData()->SetSkinSection("SPEEDBUTTON_SMALL");
    button->SetParent(this);
    button->OnClick = [this](TObject* sender) { btnClick(sender); };
    button->SetNumGlyphs(1);
    button->OnMouseDown = [this](TObject* sender, TMouseButton b, TShiftState s, int x, int y) {
        btnMouseDown(sender, b, s, x, y);
    };
    button->SetVisible(true);
    button->SetEnabled(true);
    button->SetFlat(false);
    button->SetTransparent(true);
    // The repeat is on and the focus rectangle off; WM_SETFOCUS and setFocusBtn add that mark
    // later.
    button->TimeBtnState = TTimeBtnState{tbAllowTimer};
    return button;
}

// An empty glyph makes DrawGlyph draw the arrow. This runs on loading, on skin commands and on a
// change of the enabled state, so a glyph set through SetUpGlyph or SetDownGlyph lasts until the
// next of these.
void TvSpinButton::ResetGlyphs() {
    if (upButton_) upButton_->SetGlyph(nullptr);
    if (downButton_) downButton_->SetGlyph(nullptr);
}

TBitmap* TvSpinButton::UpGlyph() const { return upButton_->Glyph(); }
void TvSpinButton::SetUpGlyph(TBitmap* value) { upButton_->SetGlyph(value); }
TBitmap* TvSpinButton::DownGlyph() const { return downButton_->Glyph(); }
void TvSpinButton::SetDownGlyph(TBitmap* value) { downButton_->SetGlyph(value); }

// The free notification lets Notification clear the pointer when the control is destroyed first,
// so btnMouseDown does not focus a freed control. The old control's notification is withdrawn
// before the pointer changes.
void TvSpinButton::SetFocusControl(TWinControl* value) {
    if (value == focusControl_) return;
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = value;
    if (focusControl_) focusControl_->FreeNotification(this);
}

void TvSpinButton::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

// Raises the width to the minimum and lays out the halves; the height is not changed. The lower
// half takes the rest of an odd height: 21 gives 10 and 11. It does nothing while loading or at
// height 0, so Loaded has to call it again.
void TvSpinButton::adjustSize(int& width, int& height) {
    if (!upButton_ || InState(this, csLoading) || height == 0) return;
    width = std::max(width, kMinHalfWidth);
    upButton_->SetBounds(0, 0, width, height / 2);
    // Read back rather than computed, so the lower half starts where the upper one really ends.
    const int h = upButton_->Height();
    downButton_->SetBounds(0, h, width, height - h);
}

void TvSpinButton::SetBounds(int left, int top, int width, int height) {
    adjustSize(width, height);
    TWinControl::SetBounds(left, top, width, height);
}

void TvSpinButton::Loaded() {
    TWinControl::Loaded();
    int w = Width(), h = Height();
    adjustSize(w, h);
    // The base version is called directly because the halves are already laid out for this size.
    if (w != Width() || h != Height()) TWinControl::SetBounds(Left(), Top(), w, h);
    if (ownerEdit_) {
        upButton_->SkinData()->SetSkinManager(ownerEdit_->SkinData()->OwnManager);
        downButton_->SkinData()->SetSkinManager(ownerEdit_->SkinData()->OwnManager);
    }
}

void TvSpinButton::PaintTo(HDC dc, TPoint p) {
    upButton_->PaintTo(dc, p);
    downButton_->PaintTo(dc, TPoint{p.X, p.Y + upButton_->Height()});
}

// Clicks by mouse and by timer both arrive here. The handlers get the spin button as sender, not
// the half.
void TvSpinButton::btnClick(TObject* sender) {
    if (sender == upButton_) {
        if (OnUpClick) OnUpClick(this);
    } else if (sender == downButton_) {
        if (OnDownClick) OnDownClick(this);
    }
}

void TvSpinButton::btnMouseDown(TObject* sender, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    // The half is chosen before the focus moves, so that WM_SETFOCUS marks the right one.
    setFocusBtn(dynamic_cast<RepeatButton*>(sender));
    // If the focus control already has the focus, the second branch is tried, and the spin button
    // takes the focus when it is a tab stop itself.
    if (focusControl_ && focusControl_->TabStop() && focusControl_->CanFocus() && !focusControl_->Focused())
        focusControl_->SetFocus();
    else if (TabStop() && !Focused() && CanFocus())
        SetFocus();
}

// Moves the keyboard mark to another half, provided the spin button can take the focus by Tab. The
// old half loses tbFocusRect before the new one may get it; without the focus only the choice is
// remembered, and WM_SETFOCUS adds the mark later.
void TvSpinButton::setFocusBtn(RepeatButton* button) {
    if (!button || !TabStop() || !CanFocus() || button == focusedButton_) return;
    focusedButton_->TimeBtnState -= tbFocusRect;
    focusedButton_ = button;
    if (Focused()) {
        button->TimeBtnState += tbFocusRect;
        Invalidate();
    }
}

// Describes the edit's cache as the background behind the spin button. The cache includes the
// edit's frame while Left and Top count from the client area, so the frame is added: with a border
// and an index of 1, a spin button at (78, 0) reads from (80, 2). Without a border each bevel
// present adds 1.
void TvSpinButton::answerBackground(TMessage& message) {
    auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
    if (!info || !ownerEdit_) return;
    int f;
    if (ownerEdit_->BorderStyle() != bsNone)
        f = Ctl3DIndex(ownerEdit_) + 1;
    else
        f = (ownerEdit_->BevelInner() != bvNone ? 1 : 0) + (ownerEdit_->BevelOuter() != bvNone ? 1 : 0);
    info->BgKind = btCache;
    // The edit answers SCMD_GETBGCOLOR in its own WndProc, which needs a window; before there is
    // one its plain colour stands in.
    info->BgColor = ownerEdit_->HandleAllocated()
                        ? static_cast<TColor>(SendAMessage(ownerEdit_->Handle(), SCMD_GETBGCOLOR, 0))
                        : ownerEdit_->Color();
    info->BgBitmap = ownerEdit_->SkinData()->CacheBitmap;
    info->SourceX = Left() + f;
    info->SourceY = Top() + f;
}

void TvSpinButton::WndProc(TMessage& message) {
    TvCommonData* editData = ownerEdit_ ? ownerEdit_->SkinData() : nullptr;
    // SM_SKINCMD is tested against 0 because message 0 is WM_NULL, which would otherwise be taken
    // for a skin command.
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        switch (HIWORD(message.WParam)) {
        // Dropped here, since the edit answers this command by repainting the spin button itself.
        case SCMD_PARENTUPDATED: return;
        // Reports the edit's own suspension: while its painting waits, the cache the halves use as
        // background may be out of date.
        case SCMD_ISWAITING: message.Result = editData && editData->PaintSuspended ? 1 : 0; return;
        case SCMD_GETBGINFO: answerBackground(message); return;
        default: break;
        }
    }
    const bool editDisabled = ownerEdit_ && !ownerEdit_->Enabled();
    switch (message.Msg) {
    case WM_PAINT:
        if (editDisabled && editData && editData->Skinned()) {
            // The edit's cache shows the buttons.
            PAINTSTRUCT ps;
            // An empty paint still validates the window; without it Windows would go on sending
            // WM_PAINT.
            BeginPaint(Handle(), &ps);
            EndPaint(Handle(), &ps);
            return;
        }
        break;
    case WM_ERASEBKGND:
        if (editDisabled) return;
        break;
    case WM_SIZE: {
        TWinControl::WndProc(message);
        int w = Width(), h = Height();
        adjustSize(w, h);
        // Runs when the width was raised to the minimum. It brings a second WM_SIZE, in which the
        // bounds already agree, so the nesting ends there.
        if (w != Width() || h != Height()) TWinControl::SetBounds(Left(), Top(), w, h);
        message.Result = 0;
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (focusedButton_) {
            if (message.Msg == WM_SETFOCUS)
                focusedButton_->TimeBtnState += tbFocusRect;
            else
                focusedButton_->TimeBtnState -= tbFocusRect;
            focusedButton_->Invalidate();
        }
        break;
    // Keeps the arrow keys from moving the focus in a dialog.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
    default: break;
    }
    TWinControl::WndProc(message);
    if (message.Msg == CM_ENABLEDCHANGED) ResetGlyphs();
}

// ---- The base spin edit -------------------------------------------------------------------------

TvBaseSpinEdit::TvBaseSpinEdit(TComponent* owner) : TvEdit(owner) {
    TControlStyle style = ControlStyle();
    style -= csSetCaption;
    // csAcceptsControls is on just while the spin button is inserted as a child and is taken away
    // again below.
    style += csAcceptsControls;
    SetControlStyle(style);
    // Inside this constructor the object already counts as a TvBaseSpinEdit, so the cast in the
    // spin button's constructor succeeds and ownerEdit_ is set.
    spinButton_ = new TvSpinButton(this);
    spinButton_->SetVisible(false);
    spinButton_->SetParent(this);
    // A press on a half then puts the focus into the edit.
    spinButton_->SetFocusControl(this);
    // The calls are virtual, so the steps of the derived edit run.
    spinButton_->OnUpClick = [this](TObject* sender) { UpClick(sender); };
    spinButton_->OnDownClick = [this](TObject* sender) { DownClick(sender); };
    spinButton_->ResetGlyphs();
    spinButton_->SetVisible(true);
    style -= csAcceptsControls;
    SetControlStyle(style);
    SetAlignment(taLeftJustify);
    editorEnabled_ = showSpinButtons_ = allowNegative_ = true;
}

TvBaseSpinEdit::~TvBaseSpinEdit() {
    // The spin button goes as an owned component.
    spinButton_ = nullptr;
}

void TvBaseSpinEdit::Loaded() {
    TvEdit::Loaded();
    spinButton_->SetVisible(showSpinButtons_);
    spinButton_->ResetGlyphs();
    SetEditRect();
}

void TvBaseSpinEdit::SetShowSpinButtons(bool value) {
    if (value == showSpinButtons_) return;
    showSpinButtons_ = value;
    spinButton_->SetVisible(value);
    Refresh();
}

void TvBaseSpinEdit::CreateParams(TCreateParams& params) {
    TvEdit::CreateParams(params);
    static const DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    // ES_MULTILINE is needed because EM_SETRECTNP works only on multiline edits, and
    // WS_CLIPCHILDREN keeps the edit from painting over the spin button. The table follows the
    // order of TAlignment: left, right, centre.
    params.Style |= ES_MULTILINE | WS_CLIPCHILDREN | alignments[Alignment()];
}

void TvBaseSpinEdit::CreateWnd() {
    TvEdit::CreateWnd();
    // The formatting rectangle belongs to the native window, so each newly created one needs it
    // set again.
    SetEditRect();
}

void TvBaseSpinEdit::SetEditRect() {
    if (!HandleAllocated() || !spinButton_) return;
    // Hidden buttons leave their room to the text: at a width of 100 with 18-pixel buttons the
    // right limit is 79, and 97 without them.
    const int buttons = spinButton_->Visible() ? spinButton_->Width() : 0;
    RECT r = TRect{0, 0, Width() - buttons - 3, ClientHeight() + 1};
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

// Derived edits must override both steps. The buttons and the arrow keys call them, and an
// exception raised during the repeat stops the timer.
void TvBaseSpinEdit::UpClick(TObject*) { throw EAbstractError("Abstract Error"); }

void TvBaseSpinEdit::DownClick(TObject*) { throw EAbstractError("Abstract Error"); }

bool TvBaseSpinEdit::IsValidChar(char& key) {
    // Taken as unsigned so that characters from 128 up do not turn negative and pass the test for
    // control characters.
    const unsigned char c = static_cast<unsigned char>(key);
    bool valid = (c >= '0' && c <= '9') || c == '+' || (c == '-' && allowNegative_) ||
                 c == static_cast<unsigned char>(FormatSettings.DecimalSeparator) || (c < 32 && c != 13);
    // With the editor off, printable characters and backspace are refused while other control
    // characters still pass. Ctrl+V is one of them, but WndProc drops the WM_PASTE it leads to.
    if (!editorEnabled_ && valid && (c >= 32 || c == 8)) valid = false;
    return valid;
}

void TvBaseSpinEdit::KeyDown(WORD& key, TShiftState shift) {
    TvEdit::KeyDown(key, shift);
    switch (key) {
    case VK_UP: UpClick(this); break;
    case VK_DOWN: DownClick(this); break;
    case VK_TAB:
    case VK_RETURN: {
        TWinControl* target = shift.Contains(ssShift) ? prevTabControl_ : nextTabControl_;
        if (target) {
            // The key is cleared before the focus moves, so it is not handled further after the
            // jump.
            key = 0;
            target->SetFocus();
            return;
        }
        if (key == VK_TAB) {
            // Without a target of its own Tab asks the form for the next control, or with Shift (a
            // wParam of 1) the previous one. Enter without a target just goes on.
            if (TCustomForm* form = GetParentForm(this); form && form->HandleAllocated())
                SendMessage(form->Handle(), WM_NEXTDLGCTL, shift.Contains(ssShift) ? 1 : 0, 0);
            return;
        }
        break;
    }
    default: break;
    }
    if (key != 0) SetEditRect();
}

void TvBaseSpinEdit::KeyPress(char& key) {
    // IsValidChar may clear the character it is given, so it gets a copy; an accepted key reaches
    // the base unchanged.
    char reduced = key;
    const bool valid = IsValidChar(reduced);
    if (valid && reduced != 0) {
        TvEdit::KeyPress(key);
        return;
    }
    if (reduced == 0)
        key = 0;
    else if (!valid)
        beep();
}

// Builds the edit's picture from back to front: frame or background, custom colour, text, buttons,
// disabled look. The order matters, because answerBackground offers this same cache as the
// background of the halves, so it must be filled before they are painted into it.
void TvBaseSpinEdit::PrepareCache() {
    TvCommonData* data = SkinData();
    InitCacheBmp(data);
    TBitmap* cache = data->CacheBitmap;
    TCacheInfo ci;
    GetParentCache(data, ci);
    const TRect whole{0, 0, Width(), Height()};
    const bool active = ControlIsActive(data);
    if (BorderStyle() == bsSingle)
        PaintItem(data, ci, true, active ? 1 : 0, whole, TPoint{Left(), Top()}, cache, true);
    else
        PaintItemBG(data, ci, active ? 1 : 0, whole, TPoint{Left(), Top()}, cache);
    const int f = clientFrame(this);
    // A custom colour covers the skin's background inside the frame and leaves the frame's f
    // pixels visible.
    if (data->CustomColor) FillDC(cache->Canvas()->Handle(), TRect{f, f, Width() - f, Height() - f}, Color());
    PaintText();
    // While the edit is enabled and active the buttons paint themselves.
    if ((!Enabled() || !active) && showSpinButtons_) {
        cache->Canvas()->Lock();
        // The spin button's place counts from the client area and the cache from the outer edge,
        // hence the added f.
        spinButton_->PaintTo(cache->Canvas()->Handle(), TPoint{spinButton_->Left() + f, spinButton_->Top() + f});
        cache->Canvas()->Unlock();
    }
    // Applied after everything else, so text and buttons take on the disabled look together.
    if (!Enabled()) BmpDisabledKind(cache, DisabledKind(), Parent(), ci, TPoint{Left(), Top()});
    data->BackgroundDirty = false;
}

void TvBaseSpinEdit::PaintText() {
    TCanvas* canvas = SkinData()->CacheBitmap->Canvas();
    canvas->Font()->Assign(Font());
    int i = 0;
    if (BorderStyle() == bsSingle) {
        i = Ctl3DIndex(this) + 1;
        if (BevelKind() != bkNone) i += (BevelOuter() != bvNone ? 1 : 0) + (BevelInner() != bvNone ? 1 : 0);
    }
    // The buttons' width counts even while they are hidden.
    TRect r{i + 1, i + 1, Width() - i - spinButton_->Width(), Height() - i};
    const String text = PasswordChar() != 0 ? PasswordText(Text(), String(1, PasswordChar())) : Text();
    // Vertical centring is removed because the native edit is multiline and starts its text at the
    // top. DT_NOPREFIX shows an ampersand as it is.
    const UINT flags =
        (GetStringFlags(this, Alignment()) & ~static_cast<UINT>(DT_VCENTER)) | DT_NOPREFIX | DT_SINGLELINE;
    vnWriteTextEx(canvas, text, true, r, flags, SkinData(), ControlIsActive(SkinData()));
}

void TvBaseSpinEdit::ExcludeChildControls(HDC dc) {
    if (ControlCount() == 0) return;
    const int d = BorderStyle() == bsSingle ? (Ctl3DIndex(this) + 2) - 1 : -1;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        // The spin button's area is not clipped out, so what the edit paints through this DC
        // reaches it too.
        if (dynamic_cast<TvSpinButton*>(child)) continue;
        const TRect b = child->BoundsRect();
        ExcludeClipRect(dc, b.Left + d, b.Top + d, b.Right + d, b.Bottom + d);
    }
}

void TvBaseSpinEdit::WndProc(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        TvEdit::WndProc(message);
        // A multiline edit claims all keys; without this flag Tab and Enter stay available for
        // dialog navigation.
        message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
        return;
    }
    if ((message.Msg == WM_PASTE || message.Msg == WM_CUT) && !editingAllowed()) return;
    TvEdit::WndProc(message);
    TvCommonData* data = SkinData();
    // spinButton_ is null until the constructor has made it and again after the destructor has
    // cleared it.
    if (!data || !spinButton_) return;
    const bool skinned = data->Skinned();
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        const WORD command = HIWORD(message.WParam);
        // The message carries the manager it comes from, so skin changes of another manager do not
        // touch the halves.
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(data->GetSkinManager());
        switch (command) {
        case SCMD_NEWSKIN:
        case SCMD_REMOVESKIN:
        case SCMD_REFRESH:
            if (!ownManager) break;
            for (RepeatButton* button : {spinButton_->UpButton(), spinButton_->DownButton()}) {
                // The halves have no window of their own, so the edit passes the command on. A new
                // skin also enables them, because a skinned edit shows its disabled state through
                // its cache and not through disabled halves.
                button->Perform(message.Msg, message.WParam, message.LParam);
                if (command == SCMD_NEWSKIN)
                    button->SetEnabled(true);
                else
                    button->Invalidate();
            }
            spinButton_->ResetGlyphs();
            SetEditRect();
            break;
        case SCMD_PARENTUPDATED: spinButton_->Repaint(); break;
        case SCMD_GETBGCOLOR: message.Result = static_cast<LRESULT>(GetBGColor(data, 0)); break;
        case SCMD_GETBGINFO: InitBGInfo(data, reinterpret_cast<TvnBGInfo*>(message.LParam), 0); break;
        default: break;
        }
        return;
    }
    switch (message.Msg) {
    case WM_SIZE:
        if (Height() >= GetMinHeight())
            spinButton_->SetBounds(Width() - spinButton_->Width() - 4, 0, spinButton_->Width(), Height() - 4);
        SetEditRect();
        break;
    case CM_FONTCHANGED: SetEditRect(); break;
    case WM_SETFOCUS:
        if (AutoSelect()) SelectAll();
        break;
    case WM_PAINT:
        if (!skinned) break;
        data->PaintSuspended = data->GetUpdating();
        if (!data->PaintSuspended && Enabled())
            for (RepeatButton* button : {spinButton_->UpButton(), spinButton_->DownButton()}) {
                // The halves draw on the edit's picture, so after the edit has painted, a running
                // fade or an old cache of theirs could show a stale background.
                button->Perform(SM_SKINCMD, SkinCommand(SCMD_STOPFADE), 0);
                button->SkinData()->BackgroundDirty = true;
            }
        break;
    case CM_ENABLEDCHANGED:
        spinButton_->SetEnabled(Enabled());
        if (skinned) {
            // Disabled, the edit's cache shows the buttons.
            spinButton_->SetVisible(Enabled() && showSpinButtons_);
        } else {
            // Without a skin the halves stay visible and show the state themselves, with a grey
            // arrow from DrawGlyph.
            spinButton_->UpButton()->SetEnabled(Enabled());
            spinButton_->DownButton()->SetEnabled(Enabled());
        }
        break;
    case CM_COLORCHANGED:
        // The custom colour is part of the cache, so the cache is rebuilt before the window is
        // redrawn.
        if (data->CustomColor) PrepareCache();
        if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        for (RepeatButton* button : {spinButton_->UpButton(), spinButton_->DownButton()}) {
            // Entering or leaving the edit can change the background of the halves. Each drops its
            // hot state and any fade, and the dirty flag must be set before GraphRepaint, which
            // renders only when needed.
            button->SkinData()->MouseInside = false;
            button->SkinData()->BackgroundDirty = true;
            button->Perform(SM_SKINCMD, SkinCommand(SCMD_STOPFADE), 0);
            button->GraphRepaint();
        }
        break;
    default: break;
    }
}
