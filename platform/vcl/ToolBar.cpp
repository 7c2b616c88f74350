// The class library's tool bar over the native "ToolbarWindow32", with its tool buttons.

#include <algorithm>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ComCtrlsSupport.h"
#include "platform/vcl/Menus.h"

// ---- TToolButton ------------------------------------------------------------------------------

namespace {

constexpr int separatorWidth = 8;

bool isSeparator(TToolButtonStyle style) { return style == tbsSeparator || style == tbsDivider; }

} // namespace

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
    setBoundsFields(0, 0, 23, 22);
    controlStyle_ = TControlStyle{csCaptureMouse, csSetCaption};
}

// Leaving the bar here keeps its list free of dead pointers. A bar that is destroyed first clears
// toolBar_ in its buttons, so this call is then skipped.
TToolButton::~TToolButton() {
    if (toolBar_) toolBar_->removeButton(this);
}

int TToolButton::Index() const {
    if (!toolBar_) return -1;
    const auto& buttons = toolBar_->buttons_;
    return static_cast<int>(std::find(buttons.begin(), buttons.end(), this) - buttons.begin());
}

void TToolButton::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    // The old bar drops the button while toolBar_ still names it. With a parent that is not a
    // TToolBar the field stays null, and the button then keeps its own bounds and repaints itself.
    if (toolBar_) toolBar_->removeButton(this);
    TGraphicControl::SetParent(parent);
    if (auto* bar = dynamic_cast<TToolBar*>(parent)) bar->insertButton(this);
}

void TToolButton::changed() {
    // The native buttons are copies of these fields, so on a bar any change of look or state goes
    // through a full rebuild.
    if (toolBar_) toolBar_->rebuild();
    else Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle value) {
    if (value == style_) return;
    const bool wasSeparator = isSeparator(style_);
    style_ = value;
    // The default width is given only on becoming a separator; a switch between separator and
    // divider keeps the width. It is set before changed() because rebuild passes the width on to
    // the window.
    if (isSeparator(value) && !wasSeparator) setBoundsFields(left_, top_, separatorWidth, height_);
    changed();
}

void TToolButton::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    changed();
}

void TToolButton::SetDown(bool value) {
    if (value == down_) return;
    down_ = value;
    // One button of a group is down at a time.
    if (value && grouped_ && toolBar_) {
        // The walk goes left and then right from this button and stops at the first neighbour that
        // is not a grouped check button. With a group at 2 to 4 and button 3 pressed, it releases
        // 2 and stops at 1, then releases 4 and stops at 5.
        const int index = Index();
        for (int step : {-1, 1})
            for (int i = index + step; i >= 0 && i < toolBar_->ButtonCount(); i += step) {
                TToolButton* other = toolBar_->Buttons(i);
                if (!other->grouped_ || other->style_ != tbsCheck) break;
                // The field is written directly: calling SetDown would rebuild the bar for every
                // released button, while one changed() at the end covers them all.
                other->down_ = false;
            }
    }
    changed();
}

void TToolButton::SetMarked(bool value) {
    if (value == marked_) return;
    marked_ = value;
    changed();
}

void TToolButton::SetIndeterminate(bool value) {
    if (value == indeterminate_) return;
    indeterminate_ = value;
    changed();
}

void TToolButton::SetGrouped(bool value) {
    if (value == grouped_) return;
    grouped_ = value;
    changed();
}

void TToolButton::SetWrap(bool value) {
    if (value == wrap_) return;
    wrap_ = value;
    changed();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
    if (value == dropdownMenu_) return;
    // The free notification moves with the reference, so that Notification can clear the field
    // when the menu is destroyed before the button.
    if (dropdownMenu_) dropdownMenu_->RemoveFreeNotification(this);
    dropdownMenu_ = value;
    if (dropdownMenu_) dropdownMenu_->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == dropdownMenu_) dropdownMenu_ = nullptr;
}

bool TToolButton::CheckMenuDropdown() {
    if (!dropdownMenu_ || !parent_) return false;
    // A tool button has no window of its own, so its position is in the parent's client
    // coordinates. At left 46, top 2 and height 22 the menu opens at the screen point of (46, 24).
    const TPoint below = parent_->ClientToScreen(TPoint(left_, top_ + height_));
    dropdownMenu_->SetPopupComponent(this);
    dropdownMenu_->Popup(below.X, below.Y);
    return true;
}

void TToolButton::SetVisible(bool value) {
    if (value == visible_) return;
    TGraphicControl::SetVisible(value);
    changed();
}

void TToolButton::SetEnabled(bool value) {
    if (value == enabled_) return;
    TGraphicControl::SetEnabled(value);
    changed();
}

// On a bar only a separator's width is the button's own; the bar decides the rest.
void TToolButton::SetBounds(int left, int top, int width, int height) {
    // placing_ is set by placeButtons and lets the bar's own layout through. Bounds from elsewhere
    // are ignored while on a bar, apart from a separator's new width, which leads to a rebuild.
    if (!toolBar_ || placing_) {
        TGraphicControl::SetBounds(left, top, width, height);
        return;
    }
    if (isSeparator(style_) && width != width_) {
        setBoundsFields(left_, top_, width, height_);
        changed();
    }
}

void TToolButton::TextChanged() {
    TGraphicControl::TextChanged();
    if (toolBar_ && toolBar_->ShowCaptions()) changed();
}

// A divider is an etched upright line in the middle of its place.
void TToolButton::Paint() {
    if (style_ != tbsDivider) return;
    // With a width of 8 the rectangle runs from 3 to 5, and BF_LEFT draws only its left side, two
    // pixels wide.
    RECT line = Rect(width_ / 2 - 1, 0, width_ / 2 + 1, height_);
    DrawEdge(Canvas()->Handle(), &line, EDGE_ETCHED, BF_LEFT);
}

// ---- TToolBar ---------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
    setBoundsFields(0, 0, 150, 29);
    align_ = alTop;
    // The window captures the mouse for its own buttons.
    controlStyle_ = TControlStyle{csAcceptsControls, csClickEvents, csDoubleClicks, csParentBackground};
    canvas_.SetControl(this);
    imageLink_.OnChange = [this](TObject*) {
        // All three image lists report to this one link, so any change sends them all again.
        pushImageLists();
        rebuild();
    };
}

TToolBar::~TToolBar() {
    canvas_.SetControl(nullptr);
    for (TCustomImageList* list : {images_, hotImages_, disabledImages_})
        if (list) list->UnRegisterChanges(&imageLink_);
    // Buttons may outlive the bar; with the pointer cleared their destructors do not call back
    // into it.
    for (TToolButton* button : buttons_) button->toolBar_ = nullptr;
}

void TToolBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, TOOLBARCLASSNAME);
    // The control places itself and draws its own edges.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | CCS_TOP | WS_CLIPCHILDREN;
    if (flat_) params.Style |= TBSTYLE_FLAT;
    if (list_) params.Style |= TBSTYLE_LIST;
    if (wrapable_) params.Style |= TBSTYLE_WRAPABLE;
}

void TToolBar::CreateWnd() {
    TWinControl::CreateWnd();
    // With this style a drop-down button gets a separate arrow part.
    SendMessage(handle_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // Calls made before the window existed had no effect, so the image lists and the buttons are
    // sent now from the fields.
    pushImageLists();
    // The edges are in the non-client area.
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    rebuild();
}

void TToolBar::pushImageLists() {
    if (!HandleAllocated()) return;
    SendMessage(handle_, TB_SETIMAGELIST, 0, images_ ? reinterpret_cast<LPARAM>(images_->Handle()) : 0);
    SendMessage(handle_, TB_SETHOTIMAGELIST, 0, hotImages_ ? reinterpret_cast<LPARAM>(hotImages_->Handle()) : 0);
    SendMessage(handle_, TB_SETDISABLEDIMAGELIST, 0, disabledImages_ ? reinterpret_cast<LPARAM>(disabledImages_->Handle()) : 0);
}

void TToolBar::insertButton(TToolButton* button) {
    button->toolBar_ = this;
    // Numbers are handed out in rising order and not reused after a removal, so a command finds
    // its button wherever it stands in the list.
    button->command_ = nextCommand_++;
    buttons_.push_back(button);
    rebuild();
}

void TToolBar::removeButton(TToolButton* button) {
    button->toolBar_ = nullptr;
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
    // While the bar is being destroyed, filling its window again would be wasted work on a dying
    // control.
    if (!ComponentState().Contains(csDestroying)) rebuild();
}

TToolButton* TToolBar::buttonOfCommand(int command) const {
    for (TToolButton* button : buttons_)
        if (button->command_ == command) return button;
    return nullptr;
}

void TToolBar::rebuild() {
    // The flag keeps a change that arrives during the rebuild from starting another one inside it.
    if (!HandleAllocated() || rebuilding_) return;
    rebuilding_ = true;
    while (SendMessage(handle_, TB_BUTTONCOUNT, 0, 0) > 0) SendMessage(handle_, TB_DELETEBUTTON, 0, 0);
    SendMessage(handle_, TB_SETINDENT, static_cast<WPARAM>(indent_), 0);
    SendMessage(handle_, TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonWidth_, buttonHeight_));
    SendMessage(handle_, TB_SETMAXTEXTROWS, showCaptions_ ? 1 : 0, 0);
    std::vector<String> captions;
    captions.reserve(buttons_.size());
    // The captions are collected before any pointer into them is taken, since a growing vector
    // could move the strings. They must live until TB_ADDBUTTONS has returned.
    for (TToolButton* button : buttons_) captions.push_back(button->Caption());
    std::vector<TBBUTTON> natives;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        TToolButton* button = buttons_[i];
        TBBUTTON native;
        native.idCommand = button->command_;
        native.dwData = reinterpret_cast<DWORD_PTR>(button);
        // -1 means no text; it is replaced by a text pointer only if captions are shown and this
        // one is not empty.
        native.iString = -1;
        if (isSeparator(button->style_)) {
            native.fsStyle = BTNS_SEP;
            // For a separator the native control reads this field as the width in pixels, not as
            // an image index.
            native.iBitmap = button->Width();
        } else {
            native.iBitmap = button->imageIndex_;
            if (showCaptions_ && !captions[i].empty()) native.iString = reinterpret_cast<INT_PTR>(captions[i].c_str());
            switch (button->style_) {
            case tbsCheck: native.fsStyle = button->grouped_ ? BTNS_CHECKGROUP : BTNS_CHECK; break;
            case tbsDropDown: native.fsStyle = BTNS_DROPDOWN; break;
            case tbsTextButton: native.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT; break;
            default: break;
            }
        }
        if (button->Enabled()) native.fsState |= TBSTATE_ENABLED;
        if (button->down_) native.fsState |= TBSTATE_CHECKED;
        if (button->marked_) native.fsState |= TBSTATE_MARKED;
        if (button->indeterminate_) native.fsState |= TBSTATE_INDETERMINATE;
        // A hidden button is still added, which keeps native positions equal to positions in
        // buttons_; placeButtons relies on that.
        if (!button->Visible()) native.fsState |= TBSTATE_HIDDEN;
        if (button->wrap_) native.fsState |= TBSTATE_WRAP;
        natives.push_back(native);
    }
    if (!natives.empty()) SendMessage(handle_, TB_ADDBUTTONS, natives.size(), reinterpret_cast<LPARAM>(natives.data()));
    // The native buttons are complete at this point, so the guard ends before the layout is read
    // back.
    rebuilding_ = false;
    placeButtons();
    Invalidate();
}

// Each tool button takes its native button's rectangle.
void TToolBar::placeButtons() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        TToolButton* button = buttons_[i];
        RECT r = Rect(0, 0, 0, 0);
        // The window gives no rectangle for a hidden button, so such a button keeps its last
        // bounds.
        if (!SendMessage(handle_, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) continue;
        // Without this flag SetBounds would refuse the rectangle, and a separator could start
        // another rebuild.
        button->placing_ = true;
        button->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        button->placing_ = false;
    }
}

// The window changed buttons' states itself (a click on a check button): the buttons follow.
void TToolBar::readStates() {
    // All check buttons are read, because a click in a group also releases a neighbour. The fields
    // are written directly, since the window already shows these states and SetDown would rebuild
    // it.
    for (TToolButton* button : buttons_)
        if (button->style_ == tbsCheck) button->down_ = SendMessage(handle_, TB_ISBUTTONCHECKED, static_cast<WPARAM>(button->command_), 0) != 0;
}

// These values can be sent to an existing window, so a rebuild is enough. The style properties
// further down need RecreateWnd, as their bits are applied in CreateParams.
#define QUAYMOR_REBUILD_SETTER(Name, field)             \
    void TToolBar::Set##Name(decltype(field) value) { \
        if (value == field) return;                     \
        field = value;                                  \
        rebuild();                                      \
    }
QUAYMOR_REBUILD_SETTER(ButtonWidth, buttonWidth_)
QUAYMOR_REBUILD_SETTER(ButtonHeight, buttonHeight_)
QUAYMOR_REBUILD_SETTER(ShowCaptions, showCaptions_)
QUAYMOR_REBUILD_SETTER(Indent, indent_)
#undef QUAYMOR_REBUILD_SETTER

#define QUAYMOR_STYLE_SETTER(Name, field)               \
    void TToolBar::Set##Name(decltype(field) value) { \
        if (value == field) return;                     \
        field = value;                                  \
        RecreateWnd();                                  \
    }
QUAYMOR_STYLE_SETTER(Flat, flat_)
QUAYMOR_STYLE_SETTER(List, list_)
QUAYMOR_STYLE_SETTER(Wrapable, wrapable_)
#undef QUAYMOR_STYLE_SETTER

void TToolBar::setImageList(TCustomImageList*& slot, TCustomImageList* value) {
    // The slot is one of the three list fields, passed by reference so that switchImageList can
    // replace it. If that reports no change, the window is left alone.
    if (!vcl_internal::switchImageList(this, imageLink_, slot, value)) return;
    pushImageLists();
    rebuild();
}

void TToolBar::SetImages(TCustomImageList* value) { setImageList(images_, value); }
void TToolBar::SetHotImages(TCustomImageList* value) { setImageList(hotImages_, value); }
void TToolBar::SetDisabledImages(TCustomImageList* value) { setImageList(disabledImages_, value); }

void TToolBar::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != opRemove) return;
    // The same list may be in several slots, so the loop does not stop at the first match.
    for (TCustomImageList** slot : {&images_, &hotImages_, &disabledImages_})
        if (component == *slot) {
            *slot = nullptr;
            pushImageLists();
            rebuild();
        }
}

void TToolBar::SetEdgeBorders(TEdgeBorders value) {
    if (value == edgeBorders_) return;
    // SWP_FRAMECHANGED makes the window ask for its client area again through WM_NCCALCSIZE, where
    // the new edge widths are taken off. Position, size and order stay as they are.
    edgeBorders_ = value;
    if (HandleAllocated())
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TToolBar::SetEdgeInner(TEdgeStyle value) {
    if (value == edgeInner_) return;
    edgeInner_ = value;
    if (HandleAllocated())
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TToolBar::SetEdgeOuter(TEdgeStyle value) {
    if (value == edgeOuter_) return;
    edgeOuter_ = value;
    if (HandleAllocated())
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// One pixel for the inner and one for the outer edge on each side that has edges.
int TToolBar::edgeWidth(TEdgeBorder side) const {
    // With a raised inner and a lowered outer edge a listed side takes 2 pixels, with only one of
    // them 1; a side not in edgeBorders_ takes 0.
    if (!edgeBorders_.Contains(side)) return 0;
    return (edgeInner_ != esNone ? 1 : 0) + (edgeOuter_ != esNone ? 1 : 0);
}

bool TToolBar::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
    // The advanced event covers every stage, the plain one only cdPrePaint. Post-paint is
    // therefore requested from the window only if an advanced handler is set.
    if (target == dtControl) return OnAdvancedCustomDraw || (stage == cdPrePaint && OnCustomDraw);
    if (target == dtItem) return OnAdvancedCustomDrawButton || (stage == cdPrePaint && OnCustomDrawButton);
    return false;
}

bool TToolBar::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
    // Both handlers share defaultDraw, and the advanced one runs second, so it sees the plain
    // handler's choice and has the last word.
    if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
    return defaultDraw;
}

bool TToolBar::CustomDrawButton(TToolButton* button, TCustomDrawState state, TCustomDrawStage stage, TTBCustomDrawFlags& flags) {
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawButton) OnCustomDrawButton(this, button, state, defaultDraw);
    if (OnAdvancedCustomDrawButton) OnAdvancedCustomDrawButton(this, button, state, stage, flags, defaultDraw);
    return defaultDraw;
}

namespace {

LRESULT nativeFlags(TTBCustomDrawFlags flags) {
    LRESULT result = 0;
    if (flags.Contains(tbNoEdges)) result |= TBCDRF_NOEDGES;
    if (flags.Contains(tbHiliteHotTrack)) result |= TBCDRF_HILITEHOTTRACK;
    if (flags.Contains(tbNoOffset)) result |= TBCDRF_NOOFFSET;
    if (flags.Contains(tbNoMark)) result |= TBCDRF_NOMARK;
    if (flags.Contains(tbNoEtchedEffect)) result |= TBCDRF_NOETCHEDEFFECT;
    return result;
}

} // namespace

// NM_CUSTOMDRAW: the events run on Canvas, which draws into the window's painting DC meanwhile.
void TToolBar::customDrawNotify(TMessage& message) {
    auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(message.LParam);
    NMCUSTOMDRAW& stage = draw->nmcd;
    // CDRF_DODEFAULT is zero, so the cases below can add their flags to it.
    message.Result = CDRF_DODEFAULT;
    vcl_internal::CanvasOnDC scope(canvas_, stage.hdc, Font(), color_);
    switch (stage.dwDrawStage) {
    case CDDS_PREPAINT:
        // The reply at this stage decides what the window sends later: without CDRF_NOTIFYITEMDRAW
        // the item cases below would not be reached for the buttons.
        if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPostPaint)) message.Result |= CDRF_NOTIFYITEMDRAW;
        if (IsCustomDrawn(dtControl, cdPrePaint) && !CustomDraw(stage.rc, cdPrePaint)) message.Result |= CDRF_SKIPDEFAULT;
        if (IsCustomDrawn(dtControl, cdPostPaint)) message.Result |= CDRF_NOTIFYPOSTPAINT;
        break;
    case CDDS_POSTPAINT:
        if (IsCustomDrawn(dtControl, cdPostPaint)) CustomDraw(stage.rc, cdPostPaint);
        break;
    case CDDS_ITEMPREPAINT:
    case CDDS_ITEMPOSTPAINT: {
        // This is the pointer that rebuild stored in dwData, so no search by command is needed.
        auto* button = reinterpret_cast<TToolButton*>(stage.lItemlParam);
        if (!button) break;
        const TCustomDrawState state = TCustomDrawState::fromBits(stage.uItemState);
        const TCustomDrawStage when = stage.dwDrawStage == CDDS_ITEMPREPAINT ? cdPrePaint : cdPostPaint;
        TTBCustomDrawFlags flags;
        if (IsCustomDrawn(dtItem, when) && !CustomDrawButton(button, state, when, flags)) message.Result |= CDRF_SKIPDEFAULT;
        if (when == cdPrePaint) {
            // The drawing flags tell the window how to paint the button, so they are returned only
            // before it is painted.
            message.Result |= nativeFlags(flags);
            if (IsCustomDrawn(dtItem, cdPostPaint)) message.Result |= CDRF_NOTIFYPOSTPAINT;
        }
        break;
    }
    default: break;
    }
}

// The mouse over a tool button belongs to the window: its native button presses and clicks.
void TToolBar::WndProc(TMessage& message) {
    // The wheel is left out because its message carries screen coordinates, while ControlAtPos
    // needs client ones. While a control holds the capture, messages take the usual way.
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && message.Msg != WM_MOUSEWHEEL && !CaptureControl()) {
        const TPoint p(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        if (dynamic_cast<TToolButton*>(ControlAtPos(p, false))) {
            // TWinControl::WndProc would pass the message on to the child control under the mouse.
            // Skipping that level keeps it with the bar's own window.
            TControl::WndProc(message);
            return;
        }
    }
    TWinControl::WndProc(message);
}

void TToolBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_COMMAND: {
        TToolButton* button = buttonOfCommand(LOWORD(message.WParam));
        // The states are read before Click, so that the click handler finds the button's new down_
        // value.
        readStates();
        message.Result = 0;
        // Click comes last, as its handler may change the bar; nothing here touches the button or
        // the bar afterwards.
        if (button) button->Click();
        return;
    }
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        switch (header->code) {
        case NM_CUSTOMDRAW: customDrawNotify(message); return;
        case TBN_DROPDOWN: {
            const auto* drop = reinterpret_cast<const NMTOOLBAR*>(message.LParam);
            // Once the button's menu has closed the bar tells itself, so that a look that
            // followed the open menu can end.
            if (TToolButton* button = buttonOfCommand(drop->iItem); button && button->CheckMenuDropdown())
                PostMessage(handle_, CN_DROPDOWNCLOSED, 0, 0);
            message.Result = TBDDRET_DEFAULT;
            return;
        }
        default: break;
        }
        TWinControl::Dispatch(message);
        return;
    }
    case WM_NCCALCSIZE: {
        // The default handling computes the client area first, and the edges are then taken off
        // it. The cast fits both forms of the message, because the larger structure begins with
        // the same rectangle. With two edges at top and bottom, a height of 29 leaves 25.
        DefaultHandler(message);
        auto* rect = reinterpret_cast<RECT*>(message.LParam);
        rect->Left += edgeWidth(ebLeft);
        rect->Top += edgeWidth(ebTop);
        rect->Right -= edgeWidth(ebRight);
        rect->Bottom -= edgeWidth(ebBottom);
        // A window narrower than its edges would give a negative width, so the area shrinks to
        // nothing instead.
        if (rect->Right < rect->Left) rect->Right = rect->Left;
        if (rect->Bottom < rect->Top) rect->Bottom = rect->Top;
        return;
    }
    case WM_NCPAINT: {
        DefaultHandler(message);
        // The edges lie outside the client area, so a DC for the whole window is needed.
        HDC dc = GetWindowDC(handle_);
        RECT r;
        GetWindowRect(handle_, &r);
        // GetWindowRect gives screen coordinates, but this DC starts at the window's corner: (100,
        // 50) to (250, 79) becomes (0, 0) to (150, 29).
        r = Rect(0, 0, r.Right - r.Left, r.Bottom - r.Top);
        UINT sides = 0;
        if (edgeBorders_.Contains(ebLeft)) sides |= BF_LEFT;
        if (edgeBorders_.Contains(ebTop)) sides |= BF_TOP;
        if (edgeBorders_.Contains(ebRight)) sides |= BF_RIGHT;
        if (edgeBorders_.Contains(ebBottom)) sides |= BF_BOTTOM;
        UINT edge = 0;
        if (edgeOuter_ == esRaised) edge |= BDR_RAISEDOUTER;
        if (edgeOuter_ == esLowered) edge |= BDR_SUNKENOUTER;
        if (edgeInner_ == esRaised) edge |= BDR_RAISEDINNER;
        if (edgeInner_ == esLowered) edge |= BDR_SUNKENINNER;
        if (sides && edge) DrawEdge(dc, &r, edge, sides);
        ReleaseDC(handle_, dc);
        message.Result = 0;
        return;
    }
    case WM_SIZE:
        TWinControl::Dispatch(message);
        // On a wrapable bar a new width can move buttons to another row, so their rectangles are
        // read again. The base class has handled the size by then.
        if (HandleAllocated() && wrapable_) placeButtons();
        return;
    default: TWinControl::Dispatch(message); return;
    }
}
