// Forms, the application and the screen.

#include "platform/vcl/Forms.h"

#include <algorithm>

#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Resources.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Mdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "platform/win/ModalLoop.h"

// Null until the startup object below is constructed, so the form constructor and the control
// callbacks test these pointers before use.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The application and the screen exist from start-up on, as the class library's globals.
struct Startup {
    // Runs during static initialisation. The handler looks Application up when it is called and
    // does not capture the pointer, so it follows the global.
    Startup() {
        Application = new TApplication(nullptr);
        Screen = new TScreen(nullptr);
        ApplicationHandleException = [](TObject* sender) { Application->HandleException(sender); };
    }
} startup;

// What stands for a form's window in the display's window list and switcher: the form's own
// icon, else the program's.
HICON listedIcon(TIcon* own) {
    // A null or empty own icon falls through to the program's. When neither holds an image the
    // result is null: CreateWnd then sends no WM_SETICON, while SetIcon sends the null on.
    if (own && !own->Empty()) return own->Handle();
    TIcon* program = Application ? Application->Icon() : nullptr;
    return program && !program->Empty() ? program->Handle() : nullptr;
}

} // namespace

// ---- What controls ask of the application -----------------------------------------------------

namespace vcl_internal {

// Lets the application drop its mouse and hint pointers to the control before they dangle.
void controlDestroying(TControl* control) {
    if (Application) Application->controlGone(control);
}

// The window passed in is not needed: trackMouse works out the control from the cursor's position.
// The same holds for mouseLeftWindow.
void mouseMovedOver(TWinControl*) {
    if (Application) Application->trackMouse();
}

void mouseLeftWindow(TWinControl*) {
    if (Application) Application->trackMouse();
}

// Within a form, SetFocusedControl pairs each entry with the exit of the control left. Without a
// form there is no such record, so the control is told directly, here and in focusLost.
void focusChanged(TWinControl* control) {
    if (TCustomForm* form = GetParentForm(control)) form->SetFocusedControl(control);
    else control->Perform(CM_ENTER, 0, 0);
}

// Losing the focus tells nothing to a control on a form: its CM_EXIT comes later, when another
// control of the same form takes over.
void focusLost(TWinControl* control) {
    if (!GetParentForm(control)) control->Perform(CM_EXIT, 0, 0);
}

void controlRemoved(TWinControl* parent, TControl* control) {
    if (TCustomForm* form = GetParentForm(parent)) form->controlLeaving(control);
}

// True means that the form's key handler used the key up. The form is not asked to preview a key
// that goes to itself.
bool formPreviewsKey(TWinControl* control, TMessage& message) {
    TCustomForm* form = GetParentForm(control);
    if (!form || form == control || !form->KeyPreview()) return false;
    return form->previewKey(message);
}

// Popup menus are tried from the control outwards, the form's own included, and the form's main
// menu last, so the nearest menu that knows the shortcut wins.
bool menuShortCut(TWinControl* control, TMessage& message) {
    for (TControl* c = control; c; c = c->Parent())
        if (TPopupMenu* popup = c->PopupMenu(); popup && popup->IsShortCut(message)) return true;
    TCustomForm* form = GetParentForm(control);
    return form && form->Menu() && form->Menu()->IsShortCut(message);
}

bool isTopLevelControl(const TWinControl* control) { return dynamic_cast<const TCustomForm*>(control) != nullptr; }

// These are shared system cursors, which must not be destroyed. A value without a case here shows
// the arrow.
HCURSOR cursorHandle(TCursor cursor) {
    switch (cursor) {
    case crCross: return LoadCursor(nullptr, IDC_CROSS);
    case crHandPoint: return LoadCursor(nullptr, IDC_HAND);
    case crSizeWE: return LoadCursor(nullptr, IDC_SIZEWE);
    case crSizeNS: return LoadCursor(nullptr, IDC_SIZENS);
    default: return LoadCursor(nullptr, IDC_ARROW);
    }
}

} // namespace vcl_internal

TCustomForm* GetParentForm(TControl* control) {
    while (control && control->Parent()) control = control->Parent();
    // The topmost ancestor decides: a form placed inside another form gives the outer one, and a
    // control whose topmost parent is no form gives null, as does a null control.
    return dynamic_cast<TCustomForm*>(control);
}

// ---- TCustomForm ----------------------------------------------------------------------------

// ---- Scrolling controls ---------------------------------------------------------------------

void TControlScrollBar::SetMargin(int value) {
    if (value == margin_) return;
    margin_ = value;
    // Has no effect on the range while AutoScroll is off, since CalcAutoRange then returns at
    // once; ScrollInView uses the margin either way.
    control_->CalcAutoRange();
}

void TControlScrollBar::SetRange(int value) {
    // A range set by hand ends the automatic one, or the next CalcAutoRange would overwrite it.
    // The flag is cleared directly because SetAutoScroll(false) would also set both ranges to 0.
    control_->autoScroll_ = false;
    setRangeInternal(value);
}

void TControlScrollBar::setRangeInternal(int value) {
    value = std::max(0, value);
    if (value == range_) return;
    range_ = value;
    control_->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    control_->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int value) {
    // With a range of 500 and a page of 200 the last position is 300. A bar that is not needed has
    // its page equal to its range, which leaves 0 as the only position.
    const int limit = std::max(0, range_ - page_);
    value = std::clamp(value, 0, limit);
    if (value == position_) return;
    // Old minus new: going from 40 to 100 gives -60, which moves the children up or left. The new
    // position is stored before they move, so code that reads it during the scroll sees the new
    // value.
    const int delta = position_ - value;
    position_ = value;
    if (kind_ == sbHorizontal) control_->ScrollBy(delta, 0);
    else control_->ScrollBy(0, delta);
    if (control_->HandleAllocated() && shown_) SetScrollPos(control_->Handle(), kind_ == sbHorizontal ? SB_HORZ : SB_VERT, value, TRUE);
}

// Each code only proposes a position, which may lie outside the range; SetPosition clamps it. The
// line and page codes have the same values for both directions, so one switch serves both bars.
void TControlScrollBar::scrollMessage(TMessage& message) {
    const int code = LOWORD(message.WParam);
    int position = position_;
    switch (code) {
    case SB_LINEUP: position -= increment_; break;
    case SB_LINEDOWN: position += increment_; break;
    case SB_PAGEUP: position -= page_; break;
    case SB_PAGEDOWN: position += page_; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = range_; break;
    // Releasing the thumb moves the content in any case; dragging it scrolls along only while
    // tracking_ is set.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The thumb's place as the window's scroll bar keeps it (beyond 16 bits too).
        if (code == SB_THUMBTRACK && !tracking_) return;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(control_->Handle(), kind_ == sbHorizontal ? SB_HORZ : SB_VERT, &info);
        position = info.nTrackPos;
        break;
    }
    default: return;
    }
    SetPosition(position);
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner) : TWinControl(owner) {}

// The flag changes first, because CalcAutoRange returns early without it. Switching off clears
// both ranges, which hides the bars of an existing window and scrolls its content back to the
// start.
void TScrollingWinControl::SetAutoScroll(bool value) {
    if (value == autoScroll_) return;
    autoScroll_ = value;
    if (value) {
        CalcAutoRange();
    } else {
        horzScrollBar_.setRangeInternal(0);
        vertScrollBar_.setRangeInternal(0);
    }
}

void TScrollingWinControl::EnableAutoRange() {
    // Ends one DisableAutoRange. Only the call that brings the count back to 0 recalculates, and a
    // call with the count already at 0 does nothing.
    if (autoRangeCount_ > 0 && --autoRangeCount_ == 0) CalcAutoRange();
}

void TScrollingWinControl::CalcAutoRange() {
    // Skipped while disabled, while UpdateScrollBars is changing the bars, and when the range was
    // set by hand.
    if (autoRangeCount_ > 0 || updatingBars_ || !autoScroll_) return;
    // The extent of the children as if nothing were scrolled; controls aligned to the far edges
    // and the client follow the window, not the content.
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        if (!child->Visible()) continue;
        const TAlign align = child->Align();
        if (align == alNone || align == alLeft || align == alTop) {
            // Children hold their scrolled places, so the position is added back: a child at -30
            // with width 100 and a position of 30 ends at 100, as it would unscrolled.
            right = std::max(right, child->Left() + child->Width() + horzScrollBar_.position_);
            bottom = std::max(bottom, child->Top() + child->Height() + vertScrollBar_.position_);
        }
    }
    // Setting a range updates the bars, which can resize the window and realign its children, and
    // so lead back here. The raised count stops that until both ranges are set.
    DisableAutoRange();
    horzScrollBar_.setRangeInternal(right > 0 ? right + horzScrollBar_.margin_ : 0);
    vertScrollBar_.setRangeInternal(bottom > 0 ? bottom + vertScrollBar_.margin_ : 0);
    // Lowered by hand: EnableAutoRange would start another calculation, which would come to this
    // point again without end.
    --autoRangeCount_;
    // Needed even when both ranges stayed the same, since setRangeInternal then returns without
    // updating the bars.
    UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
    // Showing or hiding a bar changes the client area and sends WM_SIZE, whose handling calls this
    // method again; the flag ends that inner call.
    if (!HandleAllocated() || updatingBars_) return;
    updatingBars_ = true;
    // The room with no bar shown; each bar shown takes its width from the other direction.
    RECT client;
    GetClientRect(handle_, &client);
    int fullWidth = client.Width();
    int fullHeight = client.Height();
    // The client area already lacks the bars now shown, so their widths are added back to judge
    // the need for each bar from the full room.
    if (vertScrollBar_.shown_) fullWidth += GetSystemMetrics(SM_CXVSCROLL);
    if (horzScrollBar_.shown_) fullHeight += GetSystemMetrics(SM_CYHSCROLL);
    bool horizontal = false, vertical = false;
    // The second pass catches a bar that is needed only because of the other. With 17-pixel bars,
    // room of 200 by 100 and content of 190 by 150, the first pass finds only the vertical bar;
    // the second has a width of 183 left and finds the horizontal one too.
    for (int pass = 0; pass < 2; ++pass) {
        const int width = fullWidth - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        const int height = fullHeight - (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        horizontal = horzScrollBar_.visible_ && horzScrollBar_.range_ > width;
        vertical = vertScrollBar_.visible_ && vertScrollBar_.range_ > height;
    }
    const int width = fullWidth - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    const int height = fullHeight - (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    auto apply = [&](TControlScrollBar& bar, bool needed, int page, int which) {
        // For a bar that is not needed, a page equal to the range makes SetPosition's limit 0, so
        // the content returns to its start.
        bar.page_ = needed ? page : bar.range_;
        bar.shown_ = needed;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        // The maximum is inclusive. A range of 150 gives 149, and with a page of 83 Windows lets
        // the thumb go to 149 - 83 + 1 = 67, the same limit as in SetPosition.
        info.nMax = needed ? bar.range_ - 1 : 0;
        info.nPage = needed ? static_cast<UINT>(page) : 0;
        info.nPos = needed ? std::clamp(bar.position_, 0, std::max(0, bar.range_ - page)) : 0;
        SetScrollInfo(handle_, which, &info, TRUE);
        ShowScrollBar(handle_, which, needed ? TRUE : FALSE);
    };
    apply(horzScrollBar_, horizontal, width, SB_HORZ);
    apply(vertScrollBar_, vertical, height, SB_VERT);
    // Cleared before the positions are corrected, because CalcAutoRange does nothing while the
    // flag is set and moving children may call it.
    updatingBars_ = false;
    // A position beyond what the new page allows scrolls back.
    horzScrollBar_.SetPosition(horzScrollBar_.position_);
    vertScrollBar_.SetPosition(vertScrollBar_.position_);
}

void TScrollingWinControl::ScrollInView(TControl* control) {
    // Only direct children are handled, because the bounds used below are relative to the parent's
    // client area.
    if (!control || control->Parent() != this) return;
    const TRect bounds = control->BoundsRect();
    const TRect client = ClientRect();
    // A control cut off at the start scrolls back by the missing part and the margin: at -20, with
    // position 50 and margin 5, the new position is 25. One cut off at the end scrolls forward,
    // but by no more than its own start, so a control larger than the view shows its beginning:
    // from 10 to 400 in a view of 200 it moves by 10.
    auto bring = [](TControlScrollBar& bar, int low, int high, int size) {
        if (low < 0) bar.SetPosition(bar.Position() + low - bar.Margin());
        else if (high > size) bar.SetPosition(bar.Position() + std::min(low, high - size + bar.Margin()));
    };
    bring(horzScrollBar_, bounds.Left, bounds.Right, client.Width());
    bring(vertScrollBar_, bounds.Top, bounds.Bottom, client.Height());
}

// With a position of 30 and a range of 500 in a window 200 wide, the rectangle goes from -30 to
// 470, so aligned children scroll along with the others.
void TScrollingWinControl::AdjustClientRect(TRect& rect) {
    // Aligned children take their places in the whole scrolled content.
    rect = Bounds(-horzScrollBar_.position_, -vertScrollBar_.position_, std::max(horzScrollBar_.range_, rect.Width()),
                  std::max(vertScrollBar_.range_, rect.Height()));
    TWinControl::AdjustClientRect(rect);
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
    TWinControl::AlignControls(control, rect);
    // Comes after the alignment, since the range is taken from the places the children have just
    // been given.
    CalcAutoRange();
}

void TScrollingWinControl::ChildBoundsChanged(TControl*) { CalcAutoRange(); }

void TScrollingWinControl::CreateWnd() {
    TWinControl::CreateWnd();
    // A new window starts with no bar counted as shown. Flags left from the former window would
    // make UpdateScrollBars add widths that are not missing.
    horzScrollBar_.shown_ = vertScrollBar_.shown_ = false;
    CalcAutoRange();
    // CalcAutoRange returns early without AutoScroll, so this call gives the new window the bars
    // of a range set by hand.
    UpdateScrollBars();
}

void TScrollingWinControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The window's own bars send no window handle; a scroll bar control's go to it.
        if (message.LParam == 0) {
            (message.Msg == WM_HSCROLL ? horzScrollBar_ : vertScrollBar_).scrollMessage(message);
            message.Result = 0;
            return;
        }
        TWinControl::Dispatch(message);
        return;
    case WM_SIZE:
        TWinControl::Dispatch(message);
        // The page follows the client size, so the bars need an update although the content's
        // range may not have changed.
        UpdateScrollBars();
        return;
    default: TWinControl::Dispatch(message); return;
    }
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    controlStyle_ += csAcceptsControls;
    setBoundsFields(0, 0, 185, 41);
    tabStop_ = false;
}

void TScrollBox::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    // The border comes from CreateParams, which is read only when a window is made.
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    if (borderStyle_ != bsSingle) return;
    // A sunken edge with 3-D controls, a plain line without.
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
}

// A form starts hidden and in the fsCreating state, which lasts until AfterConstruction, and
// enters itself in the screen's list of forms.
TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
    visible_ = false;
    // Forms place their controls themselves: no scroll bars unless asked for.
    SetAutoScroll(false);
    controlStyle_ += csAcceptsControls;
    formState_ += fsCreating;
    setBoundsFields(0, 0, 320, 240);
    if (Screen) Screen->addForm(this);
}

TCustomForm::~TCustomForm() {
    if (Screen) Screen->removeForm(this);
}

void TCustomForm::AfterConstruction() {
    TScrollingWinControl::AfterConstruction();
    // Lifted before OnCreate fires, so the handler sees a form that no longer counts as being
    // created.
    formState_ -= fsCreating;
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    // The form leaves the screen's list before OnDestroy runs, so a handler that goes through the
    // forms does not meet it. The destructor repeats the call, which then finds nothing to erase.
    if (Screen) Screen->removeForm(this);
    DoDestroy();
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
    TScrollingWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

// The canvas borrows the given device context for this one painting and is locked meanwhile. The
// handle is detached before the unlock, so the next user of the canvas does not find a stale one.
void TCustomForm::PaintWindow(HDC dc) {
    canvas_.Lock();
    canvas_.SetHandle(dc);
    Paint();
    canvas_.SetHandle(nullptr);
    canvas_.Unlock();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
    if (value == borderIcons_) return;
    borderIcons_ = value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
    if (value == formStyle_) return;
    formStyle_ = value;
    // An existing window changes its place in the stacking order without being made again, moved
    // or activated. For a window not made yet, CreateParams sets the topmost style.
    if (HandleAllocated())
        SetWindowPos(Handle(), value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The window itself is asked first, as the user may have minimised or maximised it. Without a
// window, or with a hidden one that is neither, the answer is the stored state, which the next
// showing applies.
TWindowState TCustomForm::WindowState() const {
    if (handle_) {
        if (IsIconic(handle_)) return wsMinimized;
        if (IsZoomed(handle_)) return wsMaximized;
        if (showing_) return wsNormal;
    }
    return windowState_;
}

void TCustomForm::SetWindowState(TWindowState value) {
    if (value == WindowState()) return;
    windowState_ = value;
    if (handle_ && showing_) {
        // Indexed by the state itself, so the order must stay that of TWindowState: normal,
        // minimised, maximised.
        static const int commands[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
        ShowWindow(handle_, commands[value]);
    }
}

namespace {

// Also true when both are the same control; a null control is held by nothing.
bool holds(const TControl* outer, const TControl* control) {
    for (; control; control = control->Parent())
        if (control == outer) return true;
    return false;
}

} // namespace

// The focus coming back to the control that has it within the form (the program active again, a
// dialog or a box closed) is no entry: the control stays as it was left, its caret and selection
// included. Only a move from one control of the form to another tells the one left (CM_EXIT) and
// the one entered (CM_ENTER).
void TCustomForm::SetFocusedControl(TWinControl* control) {
    // The focus on the form's own window counts as no control being entered.
    TWinControl* const entering = control == this ? nullptr : control;
    TWinControl* const leaving = focusedControl_;
    // Numbers the calls so that an outer one notices a nested one. Say call 5 moves the focus from
    // A to B, and A's exit handler puts it back on A: that is call 6, which does its own telling,
    // and call 5 then finds 6 in the counter and stops.
    const unsigned move = ++focusMoves_;
    if (entering != leaving) {
        // Forgotten before the exit is told: a nested move then does not send CM_EXIT a second
        // time, and coming back to the same control counts as an entry.
        focusedControl_ = nullptr;
        if (leaving) leaving->Perform(CM_EXIT, 0, 0);
        // The control left sent the focus on (back to itself, say): that move has told its own.
        if (move != focusMoves_) return;
    }
    // The active control and CM_FOCUSCHANGED follow each arrival of the focus, also when it
    // returns to the same control; only the enter and exit messages are kept for real moves.
    if (entering) SetActiveControl(entering);
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    // The two steps above can run handlers that move the focus again, so the counter is compared
    // once more before the entry is recorded and told.
    if (entering == leaving || move != focusMoves_) return;
    focusedControl_ = entering;
    if (entering) entering->Perform(CM_ENTER, 0, 0);
}

// A control leaving the form takes the form's hold on it, and on what it holds, with it: nothing
// is told, the control is on its way out.
void TCustomForm::controlLeaving(TControl* control) {
    if (holds(control, focusedControl_)) focusedControl_ = nullptr;
    if (holds(control, activeControl_)) activeControl_ = nullptr;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == activeControl_) return;
    // Null is allowed and leaves the form without an active control; a control of another form is
    // refused before anything changes.
    if (control && GetParentForm(control) != this) throw EInvalidOperation("Invalid control for the active control");
    activeControl_ = control;
    // The focus moves at once only while the form is active. Otherwise the control is just
    // remembered, and setActive gives it the focus when the form's turn comes.
    if (control && active_ && control->CanFocus() && !control->Focused()) control->SetFocus();
}

void TCustomForm::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    // A form is a top-level window, so the child styles that the base class may have set are taken
    // out before the border style adds its own.
    params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
    params.WndParent = nullptr;
    // Leaves the place of an MDI child to Windows, which staggers new windows.
    if (formStyle_ == fsMDIChild && (position_ == poDefault || position_ == poDefaultPosOnly)) {
        params.X = CW_USEDEFAULT;
        params.Y = CW_USEDEFAULT;
    }
    // Other forms are owned by the main form's window, so Windows keeps them above it and hides
    // them when it is minimised. A form whose window is made before the main form has one gets no
    // owner.
    if (Application && Application->MainForm() && Application->MainForm() != this && Application->MainForm()->HandleAllocated())
        params.WndParent = Application->MainForm()->Handle();
    const bool helpOnly = borderIcons_.Contains(biHelp);
    switch (borderStyle_) {
    case bsNone: params.Style |= WS_POPUP; break;
    case bsSingle: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (borderStyle_ != bsNone && borderIcons_.Contains(biSystemMenu)) params.Style |= WS_SYSMENU;
    // Only these two borders get minimise and maximise boxes; dialogs and tool windows go without,
    // whatever BorderIcons holds.
    if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
        if (borderIcons_.Contains(biMinimize)) params.Style |= WS_MINIMIZEBOX;
        if (borderIcons_.Contains(biMaximize)) params.Style |= WS_MAXIMIZEBOX;
    }
    // Windows does not show the help button next to a minimise or maximise box, so this test must
    // come after the boxes have been set.
    if (helpOnly && !(params.Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) params.ExStyle |= WS_EX_CONTEXTHELP;
    if (formStyle_ == fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
    params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomForm::CreateWnd() {
    TScrollingWinControl::CreateWnd();
    // Transparency belongs to the window and not to the form object, so each new window has to be
    // given it again.
    applyLayering();
    if (HICON icon = listedIcon(icon_.get())) SendMessage(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    // An MDI child has no menu bar of its own: its menu is merged into the frame's while the child
    // is active.
    if (menu_ && formStyle_ != fsMDIChild) {
        menu_->SetWindowHandle(handle_);
        ::SetMenu(handle_, menu_->Handle());
    }
    if (formStyle_ == fsMDIForm) {
        CLIENTCREATESTRUCT create;
        create.hWindowMenu = windowMenu_ ? windowMenu_->Handle() : nullptr;
        // Windows numbers the child windows upwards from here, and the numbers must not meet the
        // command numbers of the frame's menu items.
        create.idFirstChild = 0xFF00;
        RECT client;
        GetClientRect(handle_, &client);
        clientHandle_ = CreateWindowEx(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
                                       WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                           WS_HSCROLL | WS_VSCROLL | MDIS_ALLCHILDSTYLES,
                                       0, 0, client.Width(), client.Height(), handle_, nullptr, nullptr, &create);
        // The client was made over the whole frame; the alignment now shrinks it to the room that
        // the aligned controls leave.
        Realign();
    }
}

void TCustomForm::DestroyWnd() {
    // The menu bar's handle belongs to the main menu: the window must not take it along.
    if (handle_ && GetMenu(handle_)) ::SetMenu(handle_, nullptr);
    if (menu_) menu_->SetWindowHandle(nullptr);
    // The client window goes down with the frame, and the MDI methods test this handle before they
    // send anything.
    clientHandle_ = nullptr;
    if (formStyle_ == fsMDIChild && handle_) {
        // Done while the window still exists and menu_ is still set, so that the frame's menu bar
        // does not keep items of a closed child.
        mergeMenu(false);
        // The MDI client destroys its children, so that it forgets them.
        const HWND client = GetParent(handle_);
        const HWND hwnd = handle_;
        if (client) SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
        // Covers a window that the client did not destroy. The base method is not run on this
        // path, so the handle is cleared here.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        handle_ = nullptr;
        return;
    }
    TScrollingWinControl::DestroyWnd();
}

namespace {

// The MDI client of the application's main form, which must be an fsMDIForm.
HWND mainClient() {
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || main->FormStyle() != fsMDIForm) return nullptr;
    // Makes the frame's window if there is none yet, and with it, in CreateWnd, the client asked
    // for below.
    main->HandleNeeded();
    return main->ClientHandle();
}

} // namespace

void TCustomForm::CreateWindowHandle(const TCreateParams& params) {
    if (formStyle_ != fsMDIChild) {
        TScrollingWinControl::CreateWindowHandle(params);
        return;
    }
    // A child form needs the frame and its client first, so creating one without an fsMDIForm as
    // main form fails here.
    const HWND client = mainClient();
    if (!client) throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    MDICREATESTRUCT create;
    create.szClass = params.WinClassName.c_str();
    create.szTitle = params.Caption.c_str();
    create.x = params.X;
    create.y = params.Y;
    create.cx = params.Width;
    create.cy = params.Height;
    create.style = params.Style;
    create.lParam = reinterpret_cast<LPARAM>(params.Param);
    // SendMessage returns only after the window has been created, so the structure and the strings
    // it points to, which belong to params and this call, live long enough.
    SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create));
}

void TCustomForm::DefaultHandler(TMessage& message) {
    // WM_SIZE is left out because the frame's default handling would stretch the client over the
    // whole frame, aligned controls included.
    if (handle_ && formStyle_ == fsMDIForm && message.Msg != WM_SIZE) {
        // The frame's own default handling; the client's place comes from the alignment.
        message.Result = DefFrameProc(handle_, clientHandle_, message.Msg, message.WParam, message.LParam);
        return;
    }
    // Windows requires this procedure for MDI children: it handles their activation, maximising
    // and system menu together with the client.
    if (handle_ && formStyle_ == fsMDIChild) {
        message.Result = DefMDIChildProc(handle_, message.Msg, message.WParam, message.LParam);
        return;
    }
    TScrollingWinControl::DefaultHandler(message);
}

void TCustomForm::AlignControls(TControl* control, TRect& rect) {
    TScrollingWinControl::AlignControls(control, rect);
    // The MDI client takes what the aligned controls leave.
    if (clientHandle_ && IsWindow(clientHandle_))
        SetWindowPos(clientHandle_, nullptr, rect.Left, rect.Top, std::max(0, rect.Width()), std::max(0, rect.Height()),
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::mergeMenu(bool on) {
    // Only a child with a menu, under another form that is an MDI frame with a menu of its own,
    // has anything to merge; the other cases do nothing.
    TCustomForm* frame = Application ? Application->MainForm() : nullptr;
    if (!menu_ || !frame || frame == this || frame->FormStyle() != fsMDIForm || !frame->Menu()) return;
    if (on) frame->Menu()->Merge(menu_);
    else frame->Menu()->Unmerge(menu_);
}

bool TCustomForm::isActiveMDIChild() const {
    // The parent of an MDI child's window is the client, which knows the active child.
    const HWND client = handle_ ? GetParent(handle_) : nullptr;
    return client && reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) == handle_;
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
    if (!clientHandle_) return nullptr;
    const auto child = reinterpret_cast<HWND>(SendMessage(clientHandle_, WM_MDIGETACTIVE, 0, 0));
    return dynamic_cast<TCustomForm*>(TWinControl::FindControl(child));
}

int TCustomForm::MDIChildCount() const {
    int count = 0;
    // Children of the client that belong to no form are not counted, just as MDIChildren skips
    // them.
    for (HWND child = clientHandle_ ? GetWindow(clientHandle_, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
        if (dynamic_cast<TCustomForm*>(TWinControl::FindControl(child))) ++count;
    return count;
}

// The order is the stacking order, topmost first, so a form's index changes as children are
// activated. An index out of range, negative ones included, gives null.
TCustomForm* TCustomForm::MDIChildren(int index) const {
    for (HWND child = clientHandle_ ? GetWindow(clientHandle_, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(child));
        if (form && index-- == 0) return form;
    }
    return nullptr;
}

void TCustomForm::SetWindowMenu(TMenuItem* value) {
    if (value == windowMenu_) return;
    windowMenu_ = value;
    // The zero in place of a frame menu leaves the menu bar as it is; only the menu that lists the
    // open children changes.
    if (clientHandle_) SendMessage(clientHandle_, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(value ? value->Handle() : nullptr));
}

void TCustomForm::Cascade() {
    if (clientHandle_) SendMessage(clientHandle_, WM_MDICASCADE, 0, 0);
}

void TCustomForm::Tile() {
    if (clientHandle_) SendMessage(clientHandle_, WM_MDITILE, tileMode_ == tbHorizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
}

void TCustomForm::ArrangeIcons() {
    if (clientHandle_) SendMessage(clientHandle_, WM_MDIICONARRANGE, 0, 0);
}

void TCustomForm::Next() {
    // A null window means counting from the active child. The last argument gives the direction: 0
    // for the next one, 1 for the one before in Previous.
    if (clientHandle_) SendMessage(clientHandle_, WM_MDINEXT, 0, 0);
}

void TCustomForm::Previous() {
    if (clientHandle_) SendMessage(clientHandle_, WM_MDINEXT, 0, 1);
}

void TCustomForm::SetMenu(TMainMenu* value) {
    if (value == menu_) return;
    // Settled before menu_ changes: the old menu has to come out of the frame's bar while the form
    // still points to it, and the new one goes in afterwards.
    const bool merged = formStyle_ == fsMDIChild && HandleAllocated() && isActiveMDIChild();
    if (merged) mergeMenu(false);
    if (menu_) {
        menu_->RemoveFreeNotification(this);
        menu_->SetWindowHandle(nullptr);
    }
    menu_ = value;
    if (menu_) menu_->FreeNotification(this);
    if (merged) mergeMenu(true);
    if (!HandleAllocated() || formStyle_ == fsMDIChild) return;
    if (menu_) menu_->SetWindowHandle(handle_);
    ::SetMenu(handle_, menu_ ? menu_->Handle() : nullptr);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TScrollingWinControl::Notification(component, operation);
    // The menu is being destroyed, so the form drops its pointer and takes the bar off the window,
    // which must not go on showing a menu that is gone.
    if (operation == opRemove && menu_ && component == static_cast<TComponent*>(menu_)) {
        menu_ = nullptr;
        if (HandleAllocated()) ::SetMenu(handle_, nullptr);
    }
}

// The layered style has to be on the window before its attributes can be set. It is removed once
// neither effect is wanted, and the flags below choose which of the two stored values count.
void TCustomForm::applyLayering() {
    if (!HandleAllocated()) return;
    const LONG_PTR exStyle = GetWindowLongPtr(handle_, GWL_EXSTYLE);
    if (!alphaBlend_ && !transparentColor_) {
        if (exStyle & WS_EX_LAYERED) SetWindowLongPtr(handle_, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        return;
    }
    if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtr(handle_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    SetLayeredWindowAttributes(handle_, ColorToRGB(transparentColorValue_), alphaBlendValue_,
                               (alphaBlend_ ? LWA_ALPHA : 0) | (transparentColor_ ? LWA_COLORKEY : 0));
}

void TCustomForm::SetAlphaBlend(bool value) {
    if (value == alphaBlend_) return;
    alphaBlend_ = value;
    applyLayering();
}

void TCustomForm::SetAlphaBlendValue(BYTE value) {
    if (value == alphaBlendValue_) return;
    alphaBlendValue_ = value;
    applyLayering();
}

void TCustomForm::SetTransparentColor(bool value) {
    if (value == transparentColor_) return;
    transparentColor_ = value;
    applyLayering();
}

void TCustomForm::SetTransparentColorValue(TColor value) {
    if (value == transparentColorValue_) return;
    transparentColorValue_ = value;
    applyLayering();
}

void TCustomForm::applyPosition() {
    // Places the form only for its first showing, so that a later one leaves it where the user
    // moved it.
    if (positioned_) return;
    positioned_ = true;
    TRect area;
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: area = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); break;
    case poMainFormCenter:
    case poOwnerFormCenter:
        // Both positions centre on the main form. The main form itself, or a program without one,
        // uses the screen.
        if (Application && Application->MainForm() && Application->MainForm() != this)
            area = Application->MainForm()->BoundsRect();
        else
            area = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        break;
    default: return;
    }
    // A form of 320 by 240 on a screen of 1920 by 1080 goes to 800, 420. One larger than the area
    // starts outside it by half the difference.
    SetBounds(area.Left + (area.Width() - width_) / 2, area.Top + (area.Height() - height_) / 2, width_, height_);
}

// Showing a form tells it first (OnShow), then shows the window in its state, which activates it
// unless the state is minimised.
void TCustomForm::ShowingChanged() {
    if (showing_) {
        applyPosition();
        formState_ += fsShowing;
        // If OnShow throws, the state is put right and the exception goes on, without the window
        // having been shown.
        try {
            DoShow();
        } catch (...) {
            formState_ -= fsShowing;
            throw;
        }
        formState_ -= fsShowing;
        int command = SW_SHOWNORMAL;
        if (windowState_ == wsMaximized) command = SW_SHOWMAXIMIZED;
        else if (windowState_ == wsMinimized) command = SW_SHOWMINNOACTIVE;
        ShowWindow(handle_, command);
    } else {
        formState_ += fsShowing;
        DoHide();
        formState_ -= fsShowing;
        // The program hides with its main form: a menu left open would show what no longer holds.
        if (Application && Application->MainForm() == this) EndMenu();
        ShowWindow(handle_, SW_HIDE);
        // The next showing enters its focused control afresh.
        focusedControl_ = nullptr;
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    // Also raises and activates a form that was visible before, for which setting Visible changes
    // nothing.
    if (HandleAllocated()) SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // A modal form only records the result. The loop in ShowModal then asks CloseQuery, and
    // ShowModal fires OnClose, so neither happens here.
    if (formState_.Contains(fsModal)) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    // An MDI child cannot hide inside its frame: it is minimised, when it may be.
    TCloseAction action = caHide;
    // This is only the proposal: OnClose receives the action by reference and may replace it, and
    // caNone keeps the form open.
    if (formStyle_ == fsMDIChild) action = borderIcons_.Contains(biMinimize) ? caMinimize : caNone;
    DoClose(action);
    if (action == caNone) return;
    // Closing the main form ends the program whichever action was chosen, as long as it is not
    // caNone.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

// The message is posted, so the form is freed when the loop comes to it, after the handlers now
// running on the form have returned.
void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

namespace {

// The window a modal form raised now belongs to: the top-level window that was active, unless
// that is the form itself or a window of its own (no window may own its owner). Null when the
// program had no active window.
HWND modalOwnerFor(HWND form, HWND active) {
    if (!active || !IsWindowVisible(active)) return nullptr;
    const HWND root = GetAncestor(active, GA_ROOT);
    // GA_ROOT climbs through parents only, so the chain of owners is followed separately. If the
    // form stands anywhere in it, making that window its owner would close a circle.
    for (HWND owner = root; owner; owner = GetWindow(owner, GW_OWNER))
        if (owner == form) return nullptr;
    return root;
}

} // namespace

TModalResult TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || formState_.Contains(fsModal) || formStyle_ == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    // A mouse drag or other capture in progress is cancelled first, since the capturing window
    // would otherwise keep receiving the mouse while the form is modal.
    if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    if (Application) Application->ModalStarted();
    formState_ += fsModal;
    // Read before the form gets its window and is shown, because showing it changes the active
    // window.
    const HWND previousActive = GetActiveWindow();
    // Every other window of the application waits while the form is modal.
    HandleNeeded();
    // The form belongs to the window it was raised from, which the display's window manager keeps
    // it above (a box raised by a dialog stays over the dialog), while it is modal.
    const HWND raisedFrom =
        Application && Application->MainForm() == this ? nullptr : modalOwnerFor(handle_, previousActive);
    // Kept so that the form, once closed, belongs again to the window it was created under.
    const LONG_PTR createdOwner = GetWindowLongPtr(handle_, GWLP_HWNDPARENT);
    if (raisedFrom) SetWindowLongPtr(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(raisedFrom));
    auto giveOwnerBack = [&] {
        if (raisedFrom && HandleAllocated()) SetWindowLongPtr(handle_, GWLP_HWNDPARENT, createdOwner);
    };
    // Comes after HandleNeeded, so that the form's own window is known and left out.
    const TTaskWindowList disabled = DisableTaskWindows(handle_);
    // Cleared before showing and not after, so a result that an OnShow handler sets still ends the
    // loop.
    modalResult_ = mrNone;
    try {
        Show();
        // The second function decides when the loop ends. A result counts only if CloseQuery
        // agrees; a refusal puts mrNone back and the form stays up. A terminated application turns
        // into mrCancel, so that CloseQuery is asked in that case too.
        win::runModalLoop(
            [](MSG& msg) { return Application ? Application->preprocess(msg) : false; },
            [this] {
                if (Application && Application->Terminated()) modalResult_ = mrCancel;
                if (modalResult_ != mrNone && !CloseQuery()) modalResult_ = mrNone;
                return modalResult_ != mrNone;
            });
        // Gives the caller a definite answer should the loop return without a result.
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        TCloseAction action = caHide;
        DoClose(action);
        // The windows that waited are enabled before the form goes, so that its activation passes
        // straight to one of them: the program stays the active one.
        EnableTaskWindows(disabled);
        Hide();
    } catch (...) {
        // The same undoing as on the normal way out. Leaving out a step would keep the other
        // windows disabled or the application's modal count too high.
        giveOwnerBack();
        EnableTaskWindows(disabled);
        formState_ -= fsModal;
        leaveActiveForms();
        if (Application) Application->ModalFinished();
        throw;
    }
    giveOwnerBack();
    // The window that was active before may have been destroyed while the form was open, hence the
    // test.
    if (previousActive && IsWindow(previousActive)) SetActiveWindow(previousActive);
    formState_ -= fsModal;
    leaveActiveForms();
    if (Application) Application->ModalFinished();
    return modalResult_;
}

TTaskWindowList DisableTaskWindows(HWND activeWindow) {
    TTaskWindowList disabled;
    std::pair<HWND, TTaskWindowList*> search(activeWindow, &disabled);
    // The windows are only collected here and disabled after the enumeration, since EnableWindow
    // sends messages whose handlers could create or destroy windows.
    EnumThreadWindows(GetCurrentThreadId(), [](HWND hwnd, LPARAM data) {
        auto* list = reinterpret_cast<std::pair<HWND, TTaskWindowList*>*>(data);
        // Windows that are disabled already are not listed, which makes nesting work. If a dialog
        // has disabled the main form and raises a second one, the second lists the dialog only,
        // and its closing leaves the main form disabled until the dialog closes too.
        if (hwnd != list->first && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) list->second->push_back(hwnd);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    for (HWND hwnd : disabled) EnableWindow(hwnd, FALSE);
    return disabled;
}

void EnableTaskWindows(const TTaskWindowList& list) {
    // A listed window may have been destroyed while the modal form was open.
    for (HWND hwnd : list)
        if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
}

HWND GetActiveFormHandle() {
    if (Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated()) return Screen->ActiveForm()->Handle();
    // Covers an active window that is no form, such as a message box; null when the thread has no
    // active window.
    return GetActiveWindow();
}

bool TCustomForm::previewKey(TMessage& message) {
    // KeyDown receives the key by reference. The value goes back into the message, so the control
    // sees a changed key, and 0 reports the key as used up.
    WORD key = static_cast<WORD>(message.WParam);
    KeyDown(key, KeyDataToShiftState(message.LParam));
    message.WParam = key;
    return key == 0;
}

// OnActivate and OnDeactivate follow the application's active form: they fire when another form
// of the application becomes active (a dialog opening or closing), the old form's first. The
// application coming back from another program, or the form coming back from a message box or a
// menu, which are no forms, fires neither: the application's own events tell those.
void TCustomForm::setActive(bool active) {
    // Recorded before the early returns, because the WM_ENABLE case in Dispatch relies on it to
    // make up for an activation that came while the form was disabled.
    active_ = active;
    if (!active) return;
    // A form disabled under a modal window is not where the operator works, and none of its
    // controls can take the focus: its activation (given by the display's window manager, or by
    // code) belongs to the modal window, and fires nothing here.
    if (handle_ && !IsWindowEnabled(handle_)) return;
    formState_ += fsActivated;
    // The control gets the focus on each activation, also when the form was the active one already
    // and no event follows.
    if (activeControl_ && activeControl_->CanFocus()) activeControl_->SetFocus();
    TCustomForm* previous = Screen ? Screen->ActiveCustomForm() : nullptr;
    if (Screen) {
        if (previous == this) return;
        // Changed before the two messages go out, so handlers of both OnDeactivate and OnActivate
        // find the new form as the active one.
        Screen->setActiveCustomForm(this);
    }
    if (previous) previous->Perform(CM_DEACTIVATE, 0, 0);
    Perform(CM_ACTIVATE, 0, 0);
}

// A modal form that has closed is no longer the application's active form, also when no other
// form took the activation from it (a dialog shown on its own): each showing is activated afresh.
void TCustomForm::leaveActiveForms() {
    if (!Screen || Screen->ActiveCustomForm() != this) return;
    // Cleared first, so that the next activation of any form does not send this one a second
    // CM_DEACTIVATE.
    Screen->setActiveCustomForm(nullptr);
    Perform(CM_DEACTIVATE, 0, 0);
}

void TCustomForm::WMActivate(TMessage& message) {
    const bool activating = LOWORD(message.WParam) != WA_INACTIVE;
    // The default handling gives the focus to the form's own window. With an active control it is
    // skipped, and setActive puts the focus on that control.
    if (!activating || !activeControl_) DefaultHandler(message);
    setActive(activating);
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMSysCommand(TMessage& message) {
    // Windows uses the low four bits of the command for itself: 0xF012 becomes 0xF010, which is
    // SC_MOVE.
    const WPARAM command = message.WParam & 0xFFF0;
    // The main form's minimising and restoring go through the application, which keeps its own
    // state and fires its events. It changes the window with ShowWindow, which sends no
    // WM_SYSCOMMAND, so this does not loop.
    if (Application && Application->MainForm() == this && Application->MainFormOnTaskBar()) {
        if (command == SC_MINIMIZE) {
            Application->Minimize();
            return;
        }
        if (command == SC_RESTORE && IsIconic(handle_)) {
            Application->Restore();
            return;
        }
    }
    DefaultHandler(message);
}

void TCustomForm::WMSizeForm(TMessage& message) {
    // Follows what the user does to the window, so that a form hidden while maximised comes back
    // maximised. Other kinds of size message leave the state alone.
    if (message.WParam == SIZE_MINIMIZED) windowState_ = wsMinimized;
    else if (message.WParam == SIZE_MAXIMIZED) windowState_ = wsMaximized;
    else if (message.WParam == SIZE_RESTORED) windowState_ = wsNormal;
    TScrollingWinControl::Dispatch(message);
}

void TCustomForm::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_ACTIVATE: WMActivate(message); return;
    case WM_ENABLE:
        TScrollingWinControl::Dispatch(message);
        // Activated while it waited for a modal window: the activation counts once the form is
        // where the operator works again.
        if (message.WParam && active_ && handle_ && GetActiveWindow() == handle_ && Screen &&
            Screen->ActiveCustomForm() != this)
            setActive(true);
        return;
    case WM_CLOSE: WMClose(message); return;
    case WM_SYSCOMMAND: WMSysCommand(message); return;
    case WM_SIZE: WMSizeForm(message); return;
    case WM_GETMINMAXINFO: {
        DefaultHandler(message);
        // The constraints limit the size the user can drag the form to.
        auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
        // Written after the default handling has filled the structure in; a constraint of 0 means
        // no limit and keeps the default.
        if (constraints_.MinWidth() > 0) info->ptMinTrackSize.X = constraints_.MinWidth();
        if (constraints_.MinHeight() > 0) info->ptMinTrackSize.Y = constraints_.MinHeight();
        if (constraints_.MaxWidth() > 0) info->ptMaxTrackSize.X = constraints_.MaxWidth();
        if (constraints_.MaxHeight() > 0) info->ptMaxTrackSize.Y = constraints_.MaxHeight();
        return;
    }
    case WM_ACTIVATEAPP:
        DefaultHandler(message);
        // Every top-level window of the program gets this message; appActivated ignores the
        // repeats, so the application's event fires once for each change.
        if (Application) Application->appActivated(message.WParam != 0);
        return;
    case CM_ACTIVATE: Activate(); return;
    case CM_DEACTIVATE: Deactivate(); return;
    // Destroys this object, so nothing may touch the form after the call.
    case CM_RELEASE: Free(); return;
    // Sent both to the child losing the activation and to the one gaining it. LParam holds the
    // window being activated, so the first takes its menu out and the second puts its own in.
    case WM_MDIACTIVATE:
        // The active child's menu shows in the frame's menu bar.
        if (formStyle_ == fsMDIChild) mergeMenu(reinterpret_cast<HWND>(message.LParam) == handle_);
        TScrollingWinControl::Dispatch(message);
        return;
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_MENUCHAR:
        // The form's main menu first, then popup menus shown for the form.
        if (menu_ && TPopupList::HandleMenuMessage(menu_, message)) return;
        // Popup menus have no window of their own for these messages, so each is asked in turn
        // until one recognises the message as its own.
        for (int i = 0; i < PopupList().Count(); ++i)
            if (TPopupList::HandleMenuMessage(PopupList().Items(i), message)) return;
        TScrollingWinControl::Dispatch(message);
        return;
    default: TScrollingWinControl::Dispatch(message); return;
    }
}

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {
    SetAutoScroll(false);
    controlStyle_ += csAcceptsControls;
    setBoundsFields(0, 0, 320, 240);
}

// ---- TApplication ---------------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

// A thread handing work to the user-interface thread wakes its message loop; the loop serves
// the hand-off after every message.
// The wake-up goes to the application window, so that any loop that dispatches messages (a
// modal form, a window being dragged) serves the hand-off too.
void TApplication::ensureWakeHook() {
    // The window must exist before the hook is installed: the hook runs on other threads, which
    // can only post to it. The hook reads the handle at each call, so it also finds a window made
    // again later.
    Handle();
    if (wakeHookInstalled_) return;
    wakeHookInstalled_ = true;
    SetWakeMainThread([this] { PostMessage(handle_.load(), WM_NULL, 0, 0); });
}

void TApplication::BeforeDestruction() {
    // The hook goes first, so that no thread posts to a window that is being destroyed.
    SetWakeMainThread(nullptr);
    stopHintTimer();
    if (hintTimerWindow_) DeallocateHWnd(hintTimerWindow_);
    if (handle_.load()) DeallocateHWnd(handle_);
    handle_ = nullptr;
    TComponent::BeforeDestruction();
}

void TApplication::Initialize() {
    ensureWakeHook();
    Handle();
    terminated_ = false;
}

// The hidden window is made again should something have destroyed it.
HWND TApplication::Handle() {
    if (!handle_.load() || !IsWindow(handle_.load())) {
        handle_ = AllocateHWnd([this](TMessage& message) { windowProcedure(message); });
        // The title is kept in the object as well, so a window made again gets it back.
        SetWindowText(handle_, title_.c_str());
    }
    return handle_;
}

void TApplication::SetTitle(const String& value) {
    title_ = value;
    if (handle_.load()) SetWindowText(handle_, value.c_str());
}

TIcon* TCustomForm::Icon() {
    // Made on first use and still empty, which listedIcon treats like no icon at all.
    if (!icon_) icon_ = std::make_unique<TIcon>();
    return icon_.get();
}

void TCustomForm::SetIcon(TIcon* value) {
    Icon()->Assign(value);
    if (handle_) SendMessage(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(listedIcon(icon_.get())));
}

TIcon* TApplication::Icon() {
    if (!icon_) {
        icon_ = std::make_unique<TIcon>();
        if (HICON icon = LoadIcon(HInstance, "MAINICON")) icon_->SetHandle(icon);
    }
    return icon_.get();
}

void TApplication::SetIcon(TIcon* value) { Icon()->Assign(value); }

void TApplication::SetMainForm(TCustomForm* form) {
    // The notification is moved from the old form to the new one, so that Notification clears the
    // pointer when the current main form is destroyed.
    if (mainForm_) RemoveFreeNotification(mainForm_);
    mainForm_ = form;
    if (form) FreeNotification(form);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
    if (operation == opRemove && component == hintWindow_) {
        hintWindow_ = nullptr;
        hintShowing_ = false;
    }
}

void TApplication::windowProcedure(TMessage& message) {
    // The hook added last is asked first, and one that returns true keeps the message from the
    // older hooks and from the handling below.
    for (auto it = hooks_.rbegin(); it != hooks_.rend(); ++it)
        if ((*it)(message)) return;
    switch (message.Msg) {
    case WM_NULL: CheckSynchronize(); return;
    case WM_ACTIVATEAPP: appActivated(message.WParam != 0); return;
    default: message.Result = DefWindowProc(handle_.load(), message.Msg, message.WParam, message.LParam); return;
    }
}

void TApplication::HookMainWindow(TWindowHook hook) { hooks_.push_back(std::move(hook)); }

void TApplication::UnhookMainWindow() {
    // Takes away the hook added last, whoever added it, so hooks must be removed in the reverse
    // order of their adding.
    if (!hooks_.empty()) hooks_.pop_back();
}

void TApplication::Run() {
    ensureWakeHook();
    Handle();
    terminated_ = false;
    if (mainForm_ && showMainForm_) mainForm_->Show();
    while (!terminated_) HandleMessage();
}

// Only posts WM_QUIT. terminated_ becomes true when processMessage takes that message out, so
// messages already waiting are handled first.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::isKeyMessage(MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    // The control whose window got the key hears it first, as a CN_ message.
    HWND window = msg.hwnd;
    // The key may have gone to a window inside a control, such as the edit field of a combo box,
    // so the search climbs to the nearest window that belongs to a control.
    TWinControl* control = nullptr;
    while (window && !(control = TWinControl::FindControl(window))) window = GetParent(window);
    if (!control) return false;
    // A nonzero answer means that the control used the key, and the message is then neither
    // translated nor dispatched.
    return control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::preprocess(MSG& msg) {
    CheckSynchronize();
    if (isKeyMessage(msg)) return true;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
        // Dispatched here so that trackMouse runs after the move has been handled; returning true
        // keeps the caller from dispatching it a second time.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        trackMouse();
        return true;
    }
    return false;
}

bool TApplication::processMessage(MSG& msg) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        // Counts as a message handled, so HandleMessage does not go idle and wait after the quit
        // message.
        return true;
    }
    if (!preprocess(msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}

void TApplication::ProcessMessages() {
    ensureWakeHook();
    MSG msg;
    while (processMessage(msg)) {
    }
    // Serves work handed over by threads also when no message was waiting and preprocess never
    // ran.
    CheckSynchronize();
}

void TApplication::idle(const MSG&) {
    trackMouse();
    bool done = true;
    if (OnIdle) OnIdle(this, done);
    // Work done for a thread may have changed something that OnIdle looks at, so the loop goes
    // round once more before it sleeps. OnIdle can ask for the same by clearing done.
    if (CheckSynchronize()) done = false;
    if (done && !terminated_) WaitMessage();
}

void TApplication::HandleMessage() {
    ensureWakeHook();
    MSG msg;
    if (!processMessage(msg)) idle(msg);
}

void TApplication::HandleException(TObject*) {
    try {
        // Throws the current exception again to find its type, so this method may only be called
        // from within a catch block; without a current exception the program would end. What is
        // not a std::exception passes through to the caller.
        throw;
    } catch (const EAbort&) {
        // A silent exception: nothing to show.
    } catch (const std::exception& error) {
        if (OnException) OnException(this, error);
        else ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error) { ShowMessage(error.what()); }

// With the main form on the taskbar, minimising the application minimises the main form.
// OnMinimize and OnRestore fire only on a change.
void TApplication::Minimize() {
    if (minimized_) return;
    // Set before the window changes, so a handler that calls Minimize again returns at once.
    minimized_ = true;
    // A menu open when the program minimises closes with it, as with its main form hiding.
    EndMenu();
    if (mainForm_ && mainForm_->HandleAllocated()) ShowWindow(mainForm_->Handle(), SW_MINIMIZE);
    if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
    if (!minimized_) return;
    minimized_ = false;
    if (mainForm_ && mainForm_->HandleAllocated()) ShowWindow(mainForm_->Handle(), SW_RESTORE);
    if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
    if (mainForm_ && mainForm_->HandleAllocated()) SetForegroundWindow(mainForm_->Handle());
}

void TApplication::appActivated(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active) {
        if (OnActivate) OnActivate(this);
    } else if (OnDeactivate) {
        OnDeactivate(this);
    }
}

bool TApplication::HelpContext(int context) {
    bool callHelp = true;
    if (OnHelp) return OnHelp(HELP_CONTEXT, context, callHelp);
    // No help system to call.
    return false;
}

void TApplication::ModalStarted() {
    // With a second modal form over the first the level goes 1, 2, 1, 0: OnModalBegin fires at the
    // first step and OnModalEnd at the last.
    if (++modalLevel_ == 1 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
    if (modalLevel_ > 0 && --modalLevel_ == 0 && OnModalEnd) OnModalEnd(this);
}

// The control under the mouse hears CM_MOUSEENTER, the one it left CM_MOUSELEAVE.
void TApplication::trackMouse() {
    TPoint position;
    GetCursorPos(&position);
    TControl* now = FindDragTarget(position, true);
    if (now == mouseControl_) return;
    TControl* old = mouseControl_;
    // Stored before any message goes out, so a nested call made by a handler sees the new control
    // and does not tell the same change twice.
    mouseControl_ = now;
    hintMouseMoved(now);
    if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
    // The leave handler may have moved on to another control or destroyed this one; controlGone
    // clears mouseControl_ in that case, and the comparison then fails.
    if (now && now == mouseControl_) {
        now->Perform(CM_MOUSEENTER, 0, 0);
        if (auto* win = dynamic_cast<TWinControl*>(now); win && win->HandleAllocated()) {
            // Once the mouse is outside the window no move messages arrive, so Windows is asked
            // for a leave message. The request holds for one leaving only and is made again at
            // each entry.
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = win->Handle();
            TrackMouseEvent(&track);
        } else if (now->Parent() && now->Parent()->HandleAllocated()) {
            // A control without a window of its own is followed through its parent's window.
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = now->Parent()->Handle();
            TrackMouseEvent(&track);
        }
    }
}

void TApplication::controlGone(TControl* control) {
    // Both pointers are cleared while the control is being destroyed, so later mouse moves and
    // timer ticks do not reach it. A hint waiting or showing for it is cancelled.
    if (mouseControl_ == control) mouseControl_ = nullptr;
    if (hintControl_ == control) {
        hintControl_ = nullptr;
        CancelHint();
    }
}

// ---- Hints ----------------------------------------------------------------------------------

namespace {

constexpr UINT_PTR hintTimerId = 1;

bool showsHint(TControl* control) {
    for (TControl* c = control; c; c = c->Parent()) {
        // Climbs while a control takes the setting from its parent; the first that has its own, or
        // the topmost one, decides. A button following its panel thus shows hints only if the
        // panel does.
        if (!c->ParentShowHint() || !c->Parent()) return c->ShowHint();
    }
    return false;
}

} // namespace

void TApplication::SetShowHint(bool value) {
    if (value == showHint_) return;
    showHint_ = value;
    if (!value) CancelHint();
}

void TApplication::startHintTimer(int milliseconds, bool hiding) {
    if (!hintTimerWindow_)
        hintTimerWindow_ = AllocateHWnd([this](TMessage& message) {
            if (message.Msg == WM_TIMER) hintTimerElapsed();
            else message.Result = DefWindowProc(hintTimerWindow_, message.Msg, message.WParam, message.LParam);
        });
    // One timer serves both the wait before a hint and the time it stays up, and this flag tells
    // the two apart. Starting it again replaces the running one, as the number is the same.
    hintTimerHides_ = hiding;
    hintTimerRunning_ = true;
    SetTimer(hintTimerWindow_, hintTimerId, static_cast<UINT>(std::max(1, milliseconds)), nullptr);
}

void TApplication::stopHintTimer() {
    if (hintTimerRunning_ && hintTimerWindow_) KillTimer(hintTimerWindow_, hintTimerId);
    hintTimerRunning_ = false;
}

void TApplication::CancelHint() {
    stopHintTimer();
    // Only the window goes; the hint object stays and makes a new window for the next hint.
    if (hintShowing_ && hintWindow_) hintWindow_->ReleaseHandle();
    hintShowing_ = false;
}

void TApplication::hintMouseMoved(TControl* control) {
    if (control == hintControl_) return;
    // Read before CancelHint clears it. Moving straight from a control whose hint was up to
    // another one uses the short pause.
    const bool wasShowing = hintShowing_;
    CancelHint();
    // Remembered even when the control shows no hint, so that further moves over it return at the
    // first test.
    hintControl_ = control;
    if (!showHint_ || !control || !showsHint(control) || control->Hint().empty()) return;
    startHintTimer(wasShowing ? hintShortPause_ : hintPause_, false);
}

void TApplication::hintTimerElapsed() {
    // A Windows timer goes on ticking until it is stopped, and one tick is enough here.
    stopHintTimer();
    if (hintTimerHides_) {
        CancelHint();
        return;
    }
    TControl* control = hintControl_;
    // Asked again because the control may have gone, or its setting may have changed, during the
    // pause.
    if (!control || !showsHint(control)) return;
    THintInfo info;
    info.HintControl = control;
    GetCursorPos(&info.CursorPos);
    // Below the cursor, so that the pointer does not cover the text: a cursor at 100, 200 puts the
    // hint at 100, 220.
    info.HintPos = TPoint(info.CursorPos.X, info.CursorPos.Y + 20);
    info.HintMaxWidth = Screen ? Screen->Width() : 1024;
    info.HintColor = hintColor_;
    info.CursorRect = control->ClientRect();
    info.HideTimeout = hintHidePause_;
    info.HintStr = control->Hint();
    // The control has the first say: it may change the details through the pointer or refuse with
    // a nonzero answer. OnShowHint then gets what the control left and may change or refuse it
    // too.
    if (control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0) return;
    bool canShow = true;
    if (OnShowHint) OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty()) return;
    if (!hintWindow_) {
        hintWindow_ = HintWindowClass ? HintWindowClass(this) : new THintWindow(this);
        FreeNotification(hintWindow_);
    }
    hintWindow_->SetColor(info.HintColor);
    TRect rect = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    // The size was measured from 0, 0, so moving the rectangle by the hint's position puts it in
    // its place on the screen.
    rect = rect.Offset(info.HintPos.X, info.HintPos.Y);
    hintWindow_->ActivateHint(rect, info.HintStr);
    hintShowing_ = true;
    // The timer now runs again, this time to hide. A timeout of 0 or less leaves the hint up until
    // the mouse moves to another control or the hint is cancelled.
    if (info.HideTimeout > 0) startHintTimer(info.HideTimeout, true);
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    visible_ = false;
    color_ = clInfoBk;
    font_.SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Assigned and not added, so no child style of the base class remains. The tool window style
    // keeps the hint off the taskbar.
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    params.WndParent = nullptr;
    params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int maxWidth, const String& hint, void*) {
    // A memory device context is enough, since DT_CALCRECT only measures: it shrinks the rectangle
    // to the wrapped text. Text of 100 by 16 gives a hint of 106 by 18.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    RECT rect = Rect(0, 0, maxWidth, 0);
    DrawText(dc, hint.c_str(), -1, &rect, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Room for the border and a margin around the text.
    return Rect(0, 0, rect.Right + 6, rect.Bottom + 2);
}

void THintWindow::ActivateHint(const TRect& rect, const String& hint) {
    SetCaption(hint);
    TRect place = rect;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The right and bottom edges are corrected before the left and top ones, so a hint larger than
    // the screen keeps its beginning visible. On a screen 1920 wide, 1900 to 2000 becomes 1820 to
    // 1920.
    if (place.Right > screenWidth) place = place.Offset(screenWidth - place.Right, 0);
    if (place.Bottom > screenHeight) place = place.Offset(0, screenHeight - place.Bottom);
    if (place.Left < 0) place = place.Offset(-place.Left, 0);
    if (place.Top < 0) place = place.Offset(0, -place.Top);
    HandleNeeded();
    SetBounds(place.Left, place.Top, place.Width(), place.Height());
    // Raises and shows the window without activating it, so the focus stays with the control the
    // user is working in.
    SetWindowPos(Handle(), HWND_TOPMOST, place.Left, place.Top, place.Width(), place.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void THintWindow::Paint() {
    TRect rect = ClientRect();
    HDC dc = Canvas()->Handle();
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    rect = Rect(rect.Left + 2, rect.Top, rect.Right, rect.Bottom);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    const String text = GetText();
    // Wrapping and prefix flags must match those in CalcHintRect, or the lines would break
    // differently from what was measured.
    DrawText(dc, text.c_str(), -1, &rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
}

// ---- TScreen --------------------------------------------------------------------------------

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

void TScreen::removeForm(TCustomForm* form) {
    // A form that is no longer listed is simply not found, so a second call does no harm.
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (activeCustomForm_ == form) activeCustomForm_ = nullptr;
}

TCustomForm* TScreen::ActiveForm() const {
    // Asks Windows for the window that is active now, so the result is null while a message box or
    // another program has the activation. ActiveCustomForm, by contrast, keeps the last form
    // through that.
    const HWND active = GetActiveWindow();
    for (TCustomForm* form : forms_)
        if (form->HandleAllocated() && const_cast<TCustomForm*>(form)->Handle() == active) return form;
    return nullptr;
}

TWinControl* TScreen::ActiveControl() const {
    TCustomForm* form = ActiveForm();
    return form ? form->ActiveControl() : nullptr;
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
    RECT area;
    // The primary screen without the taskbar and other docked bars.
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

TRect TScreen::DesktopRect() const {
    // Covers all monitors together; its left and top are negative when a monitor lies to the left
    // of or above the primary one.
    return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

int TScreen::MonitorCount() const { return GetSystemMetrics(SM_CMONITORS); }

TFont* TScreen::MenuFont() {
    NONCLIENTMETRICS metrics;
    // Read on each call, so a changed system setting shows up. The object returned stays the same,
    // and a caller that keeps the pointer sees its font change.
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // The font takes the handle over and deletes it when the next one comes.
    menuFont_.SetHandle(CreateFontIndirect(&metrics.lfMenuFont));
    return &menuFont_;
}

void TScreen::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    ::SetCursor(vcl_internal::cursorHandle(cursor));
}
