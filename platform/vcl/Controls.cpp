// Controls, windowed controls, graphic controls and custom controls.

#include "platform/vcl/Controls.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/controls/NativeClasses.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Menus.h"
#include "platform/win/ObjectInstance.h"

// MainWndProc calls this from inside its catch block, so a handler can rethrow the current
// exception to find out what it is. While it is empty, exceptions leave the window procedure.
std::function<void(TObject* sender)> ApplicationHandleException;

namespace {

// The window property that leads from a window handle back to its control. It is set with the
// window's first message, read by FindControl and removed when the window goes.
constexpr const char* controlProperty = "QuaymorControl";

// Hands the control being created to initialWindowProcedure, because the first messages arrive
// before CreateWindowEx has returned a handle. It is per thread, so windows created on two threads
// at once cannot be mixed up.
thread_local TWinControl* creationControl = nullptr;
// The control that owns the mouse, which may be a graphic control without a window. The system's
// capture is then held by its parent's window, and TWinControl::WndProc passes the messages on.
TControl* captureControl = nullptr;

// The coordinates are read as signed 16-bit values, since a captured mouse can be left of or above
// the window: a low word of 0xFFFB is -5.
TPoint pointOf(LPARAM lParam) { return TPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }
// The reverse of pointOf: negative coordinates survive the trip through WORD, while values outside
// -32768 to 32767 wrap.
LPARAM packPoint(TPoint p) { return MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)); }

// The wheel is left out because its point is in screen coordinates, not in the window's, and
// because it has a way of its own through CM_MOUSEWHEEL.
bool isMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL; }

} // namespace

namespace vcl_internal {

namespace {

// Guards the map only. The tokens are atomic and shared, so a holder can test one without the lock
// and after the control has gone.
std::mutex aliveMutex;
std::map<const TControl*, std::shared_ptr<std::atomic<bool>>>& aliveTokens() {
    static std::map<const TControl*, std::shared_ptr<std::atomic<bool>>> tokens;
    return tokens;
}

} // namespace

void registerAlive(const TControl* control) {
    std::lock_guard lock(aliveMutex);
    // A control made at the address of a destroyed one gets a new token, so work queued for the
    // old one still finds its own token false.
    aliveTokens()[control] = std::make_shared<std::atomic<bool>>(true);
}

void unregisterAlive(const TControl* control) {
    std::lock_guard lock(aliveMutex);
    auto found = aliveTokens().find(control);
    if (found == aliveTokens().end()) return;
    // Holders keep their copy of the token, so it has to be set to false before the map forgets
    // it.
    found->second->store(false);
    aliveTokens().erase(found);
}

std::shared_ptr<std::atomic<bool>> aliveToken(const TControl* control) {
    std::lock_guard lock(aliveMutex);
    auto found = aliveTokens().find(control);
    // An unregistered control yields a token that is already false, so callers need only the one
    // test.
    return found == aliveTokens().end() ? std::make_shared<std::atomic<bool>>(false) : found->second;
}

} // namespace vcl_internal

TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState state;
    if (keys & MK_SHIFT) state += ssShift;
    if (keys & MK_CONTROL) state += ssCtrl;
    if (keys & MK_LBUTTON) state += ssLeft;
    if (keys & MK_RBUTTON) state += ssRight;
    if (keys & MK_MBUTTON) state += ssMiddle;
    // Mouse messages carry no bit for Alt, so its state comes from the keyboard.
    if (GetKeyState(VK_MENU) < 0) state += ssAlt;
    return state;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState state;
    if (GetKeyState(VK_SHIFT) < 0) state += ssShift;
    if (GetKeyState(VK_CONTROL) < 0) state += ssCtrl;
    // Bit 29 of a key message's lParam says whether Alt was down when the key was pressed.
    if (keyData & (LPARAM{1} << 29)) state += ssAlt;
    return state;
}

// ---- TControl -------------------------------------------------------------------------------

void TSizeConstraints::apply(int& width, int& height) const {
    // Zero means no limit. The minimum is applied last and wins over a smaller maximum: with a
    // maximum of 100 and a minimum of 150, a width of 200 becomes 100 and then 150.
    if (maxWidth_ > 0 && width > maxWidth_) width = maxWidth_;
    if (minWidth_ > 0 && width < minWidth_) width = minWidth_;
    if (maxHeight_ > 0 && height > maxHeight_) height = maxHeight_;
    if (minHeight_ > 0 && height < minHeight_) height = minHeight_;
}

void TControl::SetBiDiMode(TBiDiMode value) {
    if (value == biDiMode_) return;
    biDiMode_ = value;
    parentBiDiMode_ = false;
    Perform(CM_BIDIMODECHANGED, 0, 0);
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // Perform and the window's own procedure both call through WindowProc, so code that replaces
    // it sees messages before WndProc does.
    WindowProc = [this](TMessage& message) { WndProc(message); };
    // A change to the font makes it the control's own, so it stops following the parent.
    // CMParentFontChanged takes this handler off while it copies the parent's font.
    font_.OnChange = [this](TObject*) {
        parentFont_ = false;
        Perform(CM_FONTCHANGED, 0, 0);
    };
    vcl_internal::registerAlive(this);
}

namespace vcl_internal {
void dragControlGone(TControl* control);
}

TControl::~TControl() {
    delete actionLink_;
    // From here on, text changes queued by other threads find the token false and leave the object
    // alone. The steps below repeat those of BeforeDestruction for an object destroyed without it.
    vcl_internal::unregisterAlive(this);
    vcl_internal::dragControlGone(this);
    if (captureControl == this) captureControl = nullptr;
}

// Takes the control out of everything that points to it while the object is still whole. Leaving
// the parent sends messages and calls virtual methods, which in the base destructor would no
// longer reach the derived classes.
void TControl::BeforeDestruction() {
    vcl_internal::dragControlGone(this);
    if (hostDockSite_) {
        auto& clients = hostDockSite_->dockClients_;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
        hostDockSite_ = nullptr;
    }
    if (captureControl == this) captureControl = nullptr;
    vcl_internal::controlDestroying(this);
    SetParent(nullptr);
    TComponent::BeforeDestruction();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    // The old parent lets go first: RemoveControl still needs parent_ and clears it, and
    // InsertControl then sets the new one.
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

// Stores the bounds and nothing more, with no painting, event or alignment. Callers use it when
// the window has already moved or when they do the rest themselves.
void TControl::setBoundsFields(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Limits come before the comparison, so a request that is cut back to the present size ends as
    // no change.
    constraints_.apply(width, height);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    const TRect old = BoundsRect();
    // The place the control leaves is the parent's again, background and all: an opaque control
    // that shrinks or moves must not leave what it painted there.
    if (parent_ && parent_->HandleAllocated() && visible_) InvalidateRect(parent_->Handle(), &old, TRUE);
    setBoundsFields(left, top, width, height);
    // Runs after the fields are set and therefore covers the new place, as the call above covers
    // the old one.
    Invalidate();
    BoundsChanged(old);
}

void TControl::BoundsChanged(const TRect& oldBounds) {
    // Bounds set by the parent's AlignControls also come through here and ask for another
    // alignment; the parent's aligning_ flag stops that from recursing.
    if (align_ != alNone || (parent_ && !anchors_.Contains(akLeft))) RequestAlign();
    // A move alone does not count as a resize.
    if (oldBounds.Width() != width_ || oldBounds.Height() != height_) Resize();
    if (parent_) parent_->ChildBoundsChanged(this);
}

TRect TControl::ClientRect() { return Rect(0, 0, width_, height_); }

// The difference between outer and client width is the frame, which is kept: with a width of 200,
// a client width of 196 and a value of 300, the width becomes 304.
void TControl::SetClientWidth(int value) { SetWidth(width_ - ClientWidth() + value); }
void TControl::SetClientHeight(int value) { SetHeight(height_ - ClientHeight() + value); }

// Adds up the positions on the way to the root. A windowed parent that has its window answers with
// the window's real origin, which ends the climb.
TPoint TControl::ClientOrigin() {
    if (!parent_) return TPoint(left_, top_);
    const TPoint origin = parent_->ClientOrigin();
    return TPoint(origin.X + left_, origin.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& point) {
    const TPoint origin = ClientOrigin();
    return TPoint(point.X + origin.X, point.Y + origin.Y);
}

TPoint TControl::ScreenToClient(const TPoint& point) {
    const TPoint origin = ClientOrigin();
    return TPoint(point.X - origin.X, point.Y - origin.Y);
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    const TAlign old = align_;
    align_ = align;
    // A change of alignment, even back to none, resets the anchors to left and top, so anchors
    // that are to stay must be set after it.
    anchors_ = TAnchors{akLeft, akTop};
    // Also needed when alignment is turned off, since the remaining siblings take over the edge
    // this control held.
    if (old != alNone || align != alNone) RequestAlign();
}

void TControl::RequestAlign() {
    if (parent_) parent_->Realign();
}

bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetVisible(bool value) {
    if (value == visible_) return;
    // Has to run before the flag changes, because Invalidate does nothing for an invisible control
    // and its picture would stay on the parent.
    if (!value) Invalidate();
    visible_ = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
    RequestAlign();
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    // A colour set here is the control's own. The flag is cleared before the message goes out, so
    // handlers already see it that way.
    parentColor_ = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool value) {
    if (value == parentColor_) return;
    parentColor_ = value;
    // Turning the flag on fetches the parent's colour at once; turning it off keeps the colour the
    // control has.
    if (parent_ && value) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_) return;
    parentFont_ = value;
    if (parent_ && value) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// A right click (or the menu key) shows the control's popup menu at the point, or in the
// control's middle when the message gives no point.
void TControl::WMContextMenu(TMessage& message) {
    if (!popupMenu_ || !popupMenu_->AutoPopup()) {
        DefaultHandler(message);
        return;
    }
    TPoint at(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    // The menu key sends -1 for both coordinates. The message's point and the one worked out here
    // are both in screen coordinates, as Popup gets them.
    if (at.X == -1 && at.Y == -1) at = ClientToScreen(TPoint(width_ / 2, height_ / 2));
    popupMenu_->SetPopupComponent(this);
    popupMenu_->Popup(at.X, at.Y);
    message.Result = 1;
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (menu == popupMenu_) return;
    if (popupMenu_) RemoveFreeNotification(popupMenu_);
    popupMenu_ = menu;
    // The notification lets the control forget a menu that is destroyed before it; see
    // Notification.
    if (menu) FreeNotification(menu);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // The comparison is by address alone, so a component already partly destroyed is not used.
    // Deleting the link returns Click to plain OnClick handling.
    if (operation == opRemove && actionLink_ && static_cast<TComponent*>(actionLink_->Action()) == component) {
        delete actionLink_;
        actionLink_ = nullptr;
    }
    if (operation == opRemove && popupMenu_ && static_cast<TComponent*>(popupMenu_) == component) popupMenu_ = nullptr;
}

void TControl::Loaded() {
    TComponent::Loaded();
    RequestAlign();
}

String TControl::GetText() const {
    // The copy is made under the lock, so another thread setting the text cannot change it
    // halfway.
    std::lock_guard lock(textMutex_);
    return text_;
}

// The caption may be set from any thread: the text changes at once, and what the change shows
// is done on the user-interface thread.
void TControl::SetText(const String& value) {
    {
        std::lock_guard lock(textMutex_);
        if (value == text_) return;
        text_ = value;
    }
    // The lock is already released here, because the handlers of CM_TEXTCHANGED may read the text
    // again.
    if (TThread::CurrentThreadIsMain()) {
        TextChanged();
        return;
    }
    // The token is fetched now, while the control exists. When the call runs on the main thread
    // the control may be gone, so the token is tested before the pointer is used.
    TThread::Queue(nullptr, [alive = vcl_internal::aliveToken(this), this] {
        if (alive->load()) TextChanged();
    });
}

void TControl::TextChanged() { Perform(CM_TEXTCHANGED, 0, 0); }

// A direct call that does not go through the message queue and needs no window. The answer is 0
// unless a handler sets Result.
LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
    TMessage m{message, wParam, lParam, 0};
    if (WindowProc) WindowProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& message) {
    // A drag in progress sees messages first and may consume them.
    if (dragMessage(message)) return;
    if (hostDockSite_ && (message.Msg == CM_TEXTCHANGED || message.Msg == CM_VISIBLECHANGED)) {
        Dispatch(message);
        // Asked again because a handler run by Dispatch may have undocked the control.
        if (hostDockSite_) hostDockSite_->DockClientChanged(this, message.Msg);
        return;
    }
    // The capture changes before the message is dispatched, so a Click handler run by the release
    // no longer finds the mouse captured by this control.
    if (isMouseMessage(message.Msg) && message.Msg != WM_MOUSEMOVE) {
        // A press captures the mouse for the control while the button is down.
        if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && controlStyle_.Contains(csCaptureMouse))
            SetCaptureControl(this);
        else if (message.Msg == WM_LBUTTONUP && captureControl == this)
            SetCaptureControl(nullptr);
    }
    Dispatch(message);
}

void TControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(message); return;
    case WM_LBUTTONUP: WMLButtonUp(message); return;
    case WM_RBUTTONDOWN: WMRButtonDown(message); return;
    case WM_RBUTTONUP: WMRButtonUp(message); return;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(message); return;
    case WM_MOUSEMOVE: WMMouseMove(message); return;
    case CM_MOUSEENTER: CMMouseEnter(message); return;
    case CM_MOUSELEAVE: CMMouseLeave(message); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(message); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(message); return;
    case CM_COLORCHANGED: CMColorChanged(message); return;
    case CM_FONTCHANGED: CMFontChanged(message); return;
    case CM_TEXTCHANGED: CMTextChanged(message); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(message); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(message); return;
    // By default the whole rectangle counts as hit. A control that answers 0 for a point lets
    // ControlAtPos look further beneath it.
    case CM_HITTEST: message.Result = HTCLIENT; return;
    case WM_CONTEXTMENU: WMContextMenu(message); return;
    case CM_MOUSEWHEEL:
        // The high word is the signed wheel distance; through the cast 0xFF88 becomes -120 instead
        // of 65416.
        message.Result = DoMouseWheel(KeysToShiftState(LOWORD(message.WParam)),
                                      static_cast<short>(HIWORD(message.WParam)), pointOf(message.LParam))
                             ? 1
                             : 0;
        return;
    default: DefaultHandler(message); return;
    }
}

// False means unhandled, after which the window gives the wheel message to its default procedure.
bool TControl::DoMouseWheel(TShiftState, int, TPoint) { return false; }

// A control without a window has no native procedure to fall back on; TWinControl supplies one.
void TControl::DefaultHandler(TMessage&) {}

void TControl::doMouseDown(TMessage& message, TMouseButton button, TShiftState extra) {
    // Remembers that the press began on this control. WMLButtonUp needs this flag to turn the
    // release into a click.
    if (controlStyle_.Contains(csClickEvents) && button == mbLeft) controlState_ += csClicked;
    if (button == mbLeft) controlState_ += csLButtonDown;
    const TPoint p = pointOf(message.LParam);
    MouseDown(button, KeysToShiftState(message.WParam) + extra, p.X, p.Y);
}

void TControl::doMouseUp(TMessage& message, TMouseButton button) {
    const TPoint p = pointOf(message.LParam);
    MouseUp(button, KeysToShiftState(message.WParam), p.X, p.Y);
}

void TControl::WMLButtonDown(TMessage& message) {
    // Default handling comes first in these mouse methods, so a native control has already updated
    // its own state when the event handlers run.
    DefaultHandler(message);
    doMouseDown(message, mbLeft, TShiftState());
}

void TControl::WMLButtonDblClk(TMessage& message) {
    DefaultHandler(message);
    if (controlStyle_.Contains(csDoubleClicks)) DblClick();
    // The second press of a double click also counts as a press, so its release can give another
    // Click. The handler can tell it apart by ssDouble.
    doMouseDown(message, mbLeft, TShiftState{ssDouble});
}

void TControl::WMLButtonUp(TMessage& message) {
    DefaultHandler(message);
    const bool clicked = controlState_.Contains(csClicked);
    // The flags are cleared before Click, so a handler that processes further messages does not
    // find the old press still pending.
    controlState_ -= csClicked;
    controlState_ -= csLButtonDown;
    // Releasing outside the client area cancels the click, but MouseUp still follows. A click is
    // reported before the release.
    if (clicked && ClientRect().Contains(pointOf(message.LParam))) Click();
    doMouseUp(message, mbLeft);
}

void TControl::WMRButtonDown(TMessage& message) {
    DefaultHandler(message);
    doMouseDown(message, mbRight, TShiftState());
}

void TControl::WMRButtonUp(TMessage& message) {
    DefaultHandler(message);
    doMouseUp(message, mbRight);
}

void TControl::WMMouseMove(TMessage& message) {
    DefaultHandler(message);
    const TPoint p = pointOf(message.LParam);
    MouseMove(KeysToShiftState(message.WParam), p.X, p.Y);
}

// The parent hears of the mouse entering one of its children (lParam is the child); the event
// fires for the control itself only.
void TControl::CMMouseEnter(TMessage& message) {
    // The child's address is passed up unchanged. For a button in a panel on a form, the button
    // gets 0, and panel and form both get the button.
    if (parent_) parent_->Perform(CM_MOUSEENTER, 0, message.LParam ? message.LParam : reinterpret_cast<LPARAM>(this));
    if (message.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& message) {
    if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, message.LParam ? message.LParam : reinterpret_cast<LPARAM>(this));
    if (message.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMTextChanged(TMessage&) { Invalidate(); }

void TControl::CMParentColorChanged(TMessage&) {
    if (parentColor_ && parent_) {
        // Written straight to the field, since SetColor would clear parentColor_ and cut the
        // control off from its parent.
        color_ = parent_->Color();
        Perform(CM_COLORCHANGED, 0, 0);
        // A handler of CM_COLORCHANGED may have set a colour and cleared the flag on the way, so
        // it is set again.
        parentColor_ = true;
    }
}

void TControl::CMParentFontChanged(TMessage&) {
    if (parentFont_ && parent_) {
        // The handler set in the constructor would clear parentFont_ on this copy. It is taken off
        // for the assignment, and the message it would have sent is sent by hand.
        const auto handler = font_.OnChange;
        font_.OnChange = nullptr;
        font_.Assign(parent_->Font());
        font_.OnChange = handler;
        Perform(CM_FONTCHANGED, 0, 0);
    }
}

void TControl::Click() {
    // A handler of the control's own wins; otherwise the action runs.
    if (actionLink_ && actionLink_->Action()) {
        if (OnClick) OnClick(this);
        else actionLink_->Execute(this);
        return;
    }
    if (OnClick) OnClick(this);
}

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TControl::SetAction(TBasicAction* action) {
    // Also covers clearing an action that was not there, since Action gives null without a link.
    if (action == Action()) return;
    if (!action) {
        delete actionLink_;
        actionLink_ = nullptr;
        return;
    }
    if (!actionLink_) actionLink_ = new TControlActionLink(this);
    actionLink_->SetAction(action);
    // When the action is destroyed first, Notification deletes the link to it.
    action->FreeNotification(this);
    // While the control is being loaded only properties still at their defaults follow the action,
    // so the loaded values win.
    ActionChange(action, ComponentState().Contains(csLoading));
}

// With checkDefaults set, a property is taken over only if it still looks untouched: empty text or
// hint, enabled, visible. A caption "Save" then stays, while an empty one becomes the action's.
// Senders that are no TCustomAction have none of these values and are ignored.
void TControl::ActionChange(TObject* sender, bool checkDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action) return;
    if (!checkDefaults || GetText().empty()) SetText(action->Caption());
    if (!checkDefaults || enabled_) SetEnabled(action->Enabled());
    if (!checkDefaults || hint_.empty()) SetHint(action->Hint());
    if (!checkDefaults || visible_) SetVisible(action->Visible());
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

void TControl::Invalidate() {
    if (!parent_ || !parent_->HandleAllocated() || !visible_) return;
    const TRect r = BoundsRect();
    // A graphic control is drawn on its parent's window, so that is what is invalidated. An opaque
    // control covers its whole area and skips the erasing, which avoids flicker.
    InvalidateRect(parent_->Handle(), &r, controlStyle_.Contains(csOpaque) ? FALSE : TRUE);
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::Update() {
    if (parent_) parent_->Update();
}

void TControl::BringToFront() {
    if (!parent_) return;
    // The parent's list is the stacking order with the front at the end: painting runs through it
    // forwards and ControlAtPos backwards. A control with a window must be moved among the native
    // windows as well, or the two orders part.
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    if (auto* win = dynamic_cast<TWinControl*>(this); win && win->HandleAllocated())
        SetWindowPos(win->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The front of the list is the bottom of the stack, the mirror image of BringToFront.
    list.insert(list.begin(), this);
    if (auto* win = dynamic_cast<TWinControl*>(this); win && win->HandleAllocated())
        SetWindowPos(win->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Invalidate();
}

TControl* TControl::CaptureControl() { return captureControl; }

void TControl::SetCaptureControl(TControl* control) {
    captureControl = control;
    if (!control) {
        ReleaseCapture();
        return;
    }
    // Handle creates the window if there is none yet. A graphic control borrows its parent's
    // window for the capture.
    if (auto* win = dynamic_cast<TWinControl*>(control)) SetCapture(win->Handle());
    else if (control->Parent()) SetCapture(control->Parent()->Handle());
}

// ---- TWinControl ----------------------------------------------------------------------------

LRESULT initialWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stands in as the procedure of the registered classes just long enough to tie a new window to
    // its control. A window made without a waiting control gets the default procedure.
    TWinControl* control = creationControl;
    if (!control) return DefWindowProc(hwnd, message, wParam, lParam);
    // Cleared before anything else runs, so a window created while this message is handled is not
    // bound to the same control.
    creationControl = nullptr;
    // The handle is stored already here, since the control handles the rest of the creation
    // messages before CreateWindowEx returns.
    control->handle_ = hwnd;
    SetProp(hwnd, controlProperty, control);
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control->objectInstance_));
    // The message that brought us here goes to the control too, so it misses nothing of its
    // window's life.
    return control->objectInstance_(hwnd, message, wParam, lParam);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
    // Gives each control a plain procedure address that knows its object, as the system can call
    // only a function pointer.
    objectInstance_ = win::MakeObjectInstance([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        TMessage m{message, wParam, lParam, 0};
        MainWndProc(m);
        return m.Result;
    });
}

TWinControl::~TWinControl() {
    // Destroyed without Free (a constructor of a derived class threw): the controls it holds go
    // now, while this part of it still stands, since each tells its parent as it leaves.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        RemoveControl(child);
        child->Free();
    }
    if (handle_ && IsWindow(handle_)) {
        // The default procedure takes over first, so the messages sent by DestroyWindow do not
        // enter an object whose derived parts are gone.
        SetWindowLongPtr(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProc));
        RemoveProp(handle_, controlProperty);
        DestroyWindow(handle_);
    }
    // Freed only after the window, which would otherwise still point to it.
    win::FreeObjectInstance(objectInstance_);
}

void TWinControl::BeforeDestruction() {
    // Marks the control as being destroyed before anything is taken apart, so Realign and
    // UpdateShowing do no more work for it while the children leave.
    Destroying();
    // Each docked control points back to this one, so the pointers are cleared before the list is.
    for (TControl* client : dockClients_) client->hostDockSite_ = nullptr;
    dockClients_.clear();
    if (handle_) DestroyHandle();
    // A windowed control frees the controls it holds.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        // The child is detached before it is freed, so its own SetParent(nullptr) finds no parent
        // and the list shrinks exactly once per turn.
        RemoveControl(child);
        child->Free();
    }
    TControl::BeforeDestruction();
}

// Asking for the handle creates the window, and those of the parents with it. Code that only wants
// to know whether there is one must test handle_ or HandleAllocated.
HWND TWinControl::Handle() {
    HandleNeeded();
    return handle_;
}

void TWinControl::HandleNeeded() {
    if (handle_) return;
    // The parent's window has to exist first, as it is passed to CreateWindowEx. Creating it may
    // already create this one, which CreateHandle checks for.
    if (parent_) parent_->HandleNeeded();
    CreateHandle();
}

void TWinControl::CreateHandle() {
    if (handle_) return;
    CreateWnd();
    // Windowed children keep their order in front of the windows created before.
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child); win && win->HandleAllocated())
            SetWindowPos(win->handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Describes the window from the control's fields; derived classes call this and then adjust the
// result. ClientRect and DefaultHandler also call it without creating a window, so an override
// must get by with no window being made.
void TWinControl::CreateParams(TCreateParams& params) {
    params.Caption = GetText();
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (controlStyle_.Contains(csAcceptsControls)) params.Style |= WS_CLIPCHILDREN;
    if (tabStop_) params.Style |= WS_TABSTOP;
    if (!enabled_) params.Style |= WS_DISABLED;
    params.X = left_;
    params.Y = top_;
    params.Width = width_;
    params.Height = height_;
    // Measuring the frame must not create the parent's window.
    params.WndParent = parent_ ? (measuringFrame_ ? parent_->handle_ : parent_->Handle()) : parentWindow_;
    params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // Left in place by plain controls and replaced by CreateSubClass. CreateWnd keeps the final
    // value as the procedure for unhandled messages.
    params.WindowClass.lpfnWndProc = DefWindowProc;
    params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The control's class name doubles as the window class name, so each control class registers a
    // window class of its own.
    params.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& params, const char* nativeClassName) {
    // The native classes have to be registered before they can be looked up here.
    controls::RegisterNativeClasses();
    WNDCLASS native;
    if (!GetClassInfo(nullptr, nativeClassName, &native)) throw EOSError(String("No window class ") + nativeClassName);
    // The class's own procedure, extra bytes and cursor; the control keeps its class name.
    params.WindowClass.lpfnWndProc = native.lpfnWndProc;
    params.WindowClass.cbWndExtra = native.cbWndExtra;
    params.WindowClass.hCursor = native.hCursor;
    params.WindowClass.hbrBackground = native.hbrBackground;
    // The copy takes the native drawing styles but neither the special device contexts nor the
    // global scope of the original class.
    params.WindowClass.style = native.style & ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS);
    // Tells CreateWnd and the font handling to send WM_SETFONT, and DefaultHandler that native
    // messages are worth creating a window for.
    nativeSubclass_ = true;
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // Refused here with the control's name in the message, rather than left to a bare failure of
    // CreateWindowEx.
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    // Saved before the class gets initialWindowProcedure; DefaultHandler sends here what the
    // control does not handle itself.
    defWndProc_ = params.WindowClass.lpfnWndProc;
    WNDCLASS registered;
    // Registration happens once per class name, so the class settings of the first control made
    // hold for all later ones of its class.
    if (!GetClassInfo(nullptr, params.WinClassName.c_str(), &registered)) {
        WNDCLASS windowClass = params.WindowClass;
        windowClass.lpfnWndProc = initialWindowProcedure;
        windowClass.lpszClassName = params.WinClassName.c_str();
        if (!RegisterClass(&windowClass)) throw EOSError("Could not register window class " + params.WinClassName);
    }
    controlState_ += csCreating;
    creationControl = this;
    try {
        CreateWindowHandle(params);
    } catch (...) {
        // If creation fails before the first message, the pointer would still be waiting, and the
        // next window on this thread would be taken for this control's.
        creationControl = nullptr;
        controlState_ -= csCreating;
        throw;
    }
    creationControl = nullptr;
    controlState_ -= csCreating;
    // handle_ is filled in by initialWindowProcedure, not from a return value; if it is still
    // null, no window was made.
    if (!handle_) throw EOSError("Error creating window for " + ClassName());
    RECT client;
    GetClientRect(handle_, &client);
    // The starting point for WMSize, which moves anchored children by the difference from this
    // size.
    lastClientSize_ = TSize(client.Width(), client.Height());
    // A native window draws in the control's font.
    if (nativeSubclass_) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    CreateWindowEx(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style, params.X, params.Y,
                   params.Width, params.Height, params.WndParent, nullptr, nullptr, params.Param);
}

void TWinControl::DestroyWnd() {
    if (!handle_) return;
    const HWND hwnd = handle_;
    DestroyWindow(hwnd);
    // WMNCDestroy clears the field as well. This covers a window whose last message did not reach
    // the control.
    handle_ = nullptr;
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    controlState_ += csDestroyingHandle;
    // Children go first and through their own DestroyWnd, so each can undo what it did to its
    // window. The system would destroy the child windows along with the parent's without calling
    // these methods.
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->DestroyHandle();
    DestroyWnd();
    showing_ = false;
    controlState_ -= csDestroyingHandle;
}

void TWinControl::RecreateWnd() {
    if (!handle_) return;
    // Saved because DestroyHandle clears showing_. A control that was not showing gets its new
    // window later, when it is shown or its handle is asked for.
    const bool wasShowing = showing_;
    DestroyHandle();
    if (wasShowing) UpdateShowing();
}

void TWinControl::SetParentWindow(HWND window) {
    if (window == parentWindow_) return;
    // The foreign window counts only while the control has no parent control. The old window goes
    // with its former parent, and UpdateShowing makes the new one.
    if (handle_ && !parent_) DestroyHandle();
    parentWindow_ = window;
    if (window && !parent_) UpdateShowing();
}

TWinControl* TWinControl::FindControl(HWND window) {
    if (!window) return nullptr;
    // Windows that belong to no control have no such property and give null.
    return static_cast<TWinControl*>(GetProp(window, controlProperty));
}

void TWinControl::InsertControl(TControl* control) {
    // Announced before the control is in the list, while CM_CONTROLCHANGE follows when everything
    // is in place. RemoveControl sends the two in the opposite order.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), TRUE);
    controls_.push_back(control);
    if (auto* win = dynamic_cast<TWinControl*>(control)) tabList_.push_back(win);
    control->parent_ = this;
    // These come after parent_ is set, because the handlers read the colour and the font from it.
    if (control->parentColor_) control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (control->parentFont_) control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        if (showing_) win->UpdateShowing();
    } else {
        control->Invalidate();
    }
    if (control->align_ != alNone) Realign();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), TRUE);
}

void TWinControl::RemoveControl(TControl* control) {
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), FALSE);
    vcl_internal::controlRemoved(this, control);
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        // The window is destroyed while parent_ is still set, and Invalidate in the other branch
        // needs parent_ as well to repaint the place.
        win->DestroyHandle();
    } else {
        control->Invalidate();
    }
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    std::erase(tabList_, control);
    control->parent_ = nullptr;
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), FALSE);
    // Done after the control has left the list, so the others share out its space. The control is
    // still used here, so callers free it only after this returns.
    if (control->align_ != alNone) Realign();
}

TControl* TWinControl::ControlAtPos(const TPoint& point, bool allowDisabled, bool allowWinControls) {
    // From the back of the list, where the frontmost control is, so the first match is the one the
    // user sees.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* child = *it;
        const bool windowed = dynamic_cast<TWinControl*>(child) != nullptr;
        if (windowed && !allowWinControls) continue;
        if (!child->Visible() || (!child->Enabled() && !allowDisabled)) continue;
        if (!child->BoundsRect().Contains(point)) continue;
        // A control may leave parts of itself to what lies beneath.
        const TPoint local(point.X - child->Left(), point.Y - child->Top());
        // The child judges the point in its own coordinates: for a child at 30, 40 the point 35,
        // 50 becomes 5, 10. Answering 0 sends the search on to the control beneath.
        if (child->Perform(CM_HITTEST, 0, packPoint(local)) != 0) return child;
    }
    return nullptr;
}

void TWinControl::SetTabStop(bool value) {
    if (value == tabStop_) return;
    tabStop_ = value;
    // A window that exists has its style bit changed in place; otherwise CreateParams sets it
    // later.
    if (handle_) {
        const LONG_PTR style = GetWindowLongPtr(handle_, GWL_STYLE);
        SetWindowLongPtr(handle_, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
    }
}

int TWinControl::TabOrder() const {
    if (!parent_) return -1;
    const auto& list = parent_->tabList_;
    const auto at = std::find(list.begin(), list.end(), this);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// The tab order is its own list: moving a control in it leaves the stacking order alone. An order
// outside the list puts the control last.
void TWinControl::SetTabOrder(int value) {
    const int current = TabOrder();
    if (current < 0) return;
    auto& list = parent_->tabList_;
    const int last = static_cast<int>(list.size()) - 1;
    const int target = value < 0 || value > last ? last : value;
    if (target == current) return;
    // The target counts in the finished list, so nothing is adjusted after the removal: moving A
    // in A, B, C, D to 2 gives B, C, D and then B, C, A, D.
    list.erase(list.begin() + current);
    list.insert(list.begin() + target, this);
}

bool TWinControl::CanFocus() const {
    // One hidden or disabled ancestor is enough to rule out the focus, so the whole chain is
    // checked.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    ::SetFocus(Handle());
}

// True only for the control's own window; focus in a child window does not count.
bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
    for (TWinControl* win : tabList_) {
        // Each control comes before its own children, so tabbing enters a container before moving
        // on to the container's next sibling.
        list.push_back(win);
        win->GetTabOrderList(list);
    }
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return;
    if (!forward) std::reverse(list.begin(), list.end());
    auto at = std::find(list.begin(), list.end(), current);
    // A control that is not in the list counts as standing at the end, so the search begins at the
    // front: with three entries, start is 2 and the first candidate is (2 + 1) % 3 = 0.
    const std::size_t start = at == list.end() ? list.size() - 1 : static_cast<std::size_t>(at - list.begin());
    for (std::size_t step = 1; step <= list.size(); ++step) {
        TWinControl* candidate = list[(start + step) % list.size()];
        // Back at the start, so no other control can take the focus and it stays where it is.
        if (candidate == current) break;
        if ((!checkTabStop || candidate->TabStop()) && candidate->CanFocus()) {
            candidate->SetFocus();
            return;
        }
    }
}

void TWinControl::EnableAlign() {
    // Disabling nests by a count. Only the last enable aligns, and only if a request came in
    // meanwhile.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && controlState_.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() {
    if (alignDisabled_ > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) {
        // The request is remembered instead of lost: EnableAlign and Loaded carry it out later.
        controlState_ += csAlignmentNeeded;
        return;
    }
    controlState_ -= csAlignmentNeeded;
    TRect rect = ClientRect();
    AdjustClientRect(rect);
    AlignControls(nullptr, rect);
}

// Takes the border off each side before aligning: a width of 4 turns a client area of 100 by 60
// into 92 by 52 for the children.
void TWinControl::AdjustClientRect(TRect& rect) { rect = rect.Inflate(-borderWidth_, -borderWidth_); }

void TWinControl::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    const bool visible = handle_ && IsWindowVisible(handle_);
    // A shown window moves its pixels and child windows itself; the fields follow.
    if (visible) ScrollWindowEx(handle_, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
    // Works on a copy, since moving a child runs handlers that may change the list.
    for (TControl* child : std::vector<TControl*>(controls_)) {
        auto* win = dynamic_cast<TWinControl*>(child);
        if (!win || !win->handle_) {
            // Children without a window were not moved by the scrolling, or there is nothing to
            // move yet, so only their fields change.
            child->setBoundsFields(child->left_ + dx, child->top_ + dy, child->width_, child->height_);
        } else if (!visible) {
            // The window is moved directly; its field values follow through the message it gets
            // for the move.
            SetWindowPos(win->handle_, nullptr, child->left_ + dx, child->top_ + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (!visible) Invalidate();
    Realign();
}

// Aligned children take their edge of what is left, in the order top, bottom, left, right, client;
// among several on one edge the one nearer that edge comes first.
void TWinControl::AlignControls(TControl* control, TRect& rect) {
    // SetBounds on a child asks for alignment again through BoundsChanged. Without this guard that
    // would recurse while the remaining space is half shared out.
    if (aligning_) return;
    aligning_ = true;
    controlState_ += csAligning;
    for (TAlign which : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* child : controls_)
            if (child->Align() == which && child->Visible()) list.push_back(child);
        // Sorted by where the controls now stand, so several on one edge keep their order from one
        // alignment to the next and can be reordered by moving them.
        std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
            switch (which) {
            case alTop: return a->Top() < b->Top() || (a == control && a->Top() == b->Top());
            case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft: return a->Left() < b->Left() || (a == control && a->Left() == b->Left());
            case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
            default: return false;
            }
        });
        for (TControl* child : list) {
            switch (which) {
            case alTop:
                child->SetBounds(rect.Left, rect.Top, rect.Width(), child->Height());
                // Reads the height back after SetBounds, since the child's constraints may have
                // changed it. In an area of 200 by 100, a top control 20 high and a left one 50
                // wide leave 150 by 80 at 50, 20 for the client control.
                rect.Top += child->Height();
                break;
            case alBottom:
                child->SetBounds(rect.Left, rect.Bottom - child->Height(), rect.Width(), child->Height());
                rect.Bottom -= child->Height();
                break;
            case alLeft:
                child->SetBounds(rect.Left, rect.Top, child->Width(), rect.Height());
                rect.Left += child->Width();
                break;
            case alRight:
                child->SetBounds(rect.Right - child->Width(), rect.Top, child->Width(), rect.Height());
                rect.Right -= child->Width();
                break;
            case alClient:
                // The rectangle is not reduced, so several client controls get the same place.
                // Edge controls may have used up more than there was, hence the floor of zero.
                child->SetBounds(rect.Left, rect.Top, std::max(0, rect.Width()), std::max(0, rect.Height()));
                break;
            default:
                break;
            }
        }
    }
    controlState_ -= csAligning;
    aligning_ = false;
}

TRect TWinControl::ClientRect() {
    if (handle_) {
        RECT client;
        GetClientRect(handle_, &client);
        return client;
    }
    // Without a window the frame comes from the styles the window would have.
    TCreateParams params;
    // Keeps CreateParams from creating the parent's window. It must be reset on failure too, or a
    // later real creation would take the parent's handle without making it.
    measuringFrame_ = true;
    try {
        CreateParams(params);
    } catch (...) {
        measuringFrame_ = false;
        throw;
    }
    measuringFrame_ = false;
    RECT frame = Rect(0, 0, 0, 0);
    // Starting from an empty rectangle, the result is the frame alone: with 2 pixels on each side
    // it is 4 wide, and a control 100 wide has a client width of 96.
    AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    return Rect(0, 0, std::max(0, width_ - frame.Width()), std::max(0, height_ - frame.Height()));
}

TPoint TWinControl::ClientOrigin() {
    // Without a window the position is worked out from the fields of the parents.
    if (!handle_) return TControl::ClientOrigin();
    POINT origin{0, 0};
    ::ClientToScreen(handle_, &origin);
    return origin;
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
    const int saved = SaveDC(dc);
    // Offsets and clipping add up on the way down, so each control draws from 0, 0; RestoreDC
    // takes its share back before the next sibling.
    OffsetViewportOrgEx(dc, x, y, nullptr);
    IntersectClipRect(dc, 0, 0, width_, height_);
    if (handle_) {
        // The device context in wParam makes the handlers draw on it instead of on the window.
        // Painting this way also covers the graphic children, which leaves the windowed ones to
        // the loop below.
        TMessage erase{WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, 0};
        WindowProc(erase);
        TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
        WindowProc(paint);
    }
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child); win && win->Visible()) win->PaintTo(dc, win->Left(), win->Top());
    RestoreDC(dc, saved);
}

void TWinControl::Broadcast(TMessage& message) {
    for (TControl* child : std::vector<TControl*>(controls_)) {
        child->WindowProc(message);
        // The first child with a nonzero answer ends the round. Windowed children broadcast
        // CM_DIALOGKEY and CM_FOCUSCHANGED further, so these reach the whole tree.
        if (message.Result != 0) return;
    }
}

void TWinControl::SetParentBackground(bool value) {
    if (value) controlStyle_ += csParentBackground;
    else controlStyle_ -= csParentBackground;
    Invalidate();
}

void TWinControl::SetCtl3D(bool value) {
    if (value == ctl3D_) return;
    ctl3D_ = value;
    Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::SetBorderWidth(int value) {
    if (value == borderWidth_) return;
    borderWidth_ = value;
    Realign();
    Invalidate();
}

// With a window the fields are not written here but take the place the window really got, which
// may differ from the request. Without one they are set at once.
void TWinControl::SetBounds(int left, int top, int width, int height) {
    constraints_.apply(width, height);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    if (handle_) {
        // The window reports its new place through WM_WINDOWPOSCHANGED (UpdateBounds).
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const TRect old = BoundsRect();
    setBoundsFields(left, top, width, height);
    BoundsChanged(old);
}

void TWinControl::BoundsChanged(const TRect& oldBounds) {
    TControl::BoundsChanged(oldBounds);
    // Without a window no WM_SIZE arrives, so anchored and aligned children are adjusted here;
    // with one, WMSize does that.
    if (!handle_ && (oldBounds.Width() != width_ || oldBounds.Height() != height_)) {
        anchorChildren(width_ - oldBounds.Width(), height_ - oldBounds.Height());
        Realign();
    }
}

// Applies the parent's growth to its unaligned children. When the parent grows by 30, a child at
// 10 and 50 wide becomes 80 wide if anchored left and right, and moves to 40 if anchored only
// right.
void TWinControl::anchorChildren(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    for (TControl* child : controls_) {
        if (child->Align() != alNone) continue;
        const TAnchors anchors = child->Anchors();
        int l = child->Left(), t = child->Top(), w = child->Width(), h = child->Height();
        if (anchors.Contains(akRight)) {
            if (anchors.Contains(akLeft)) w += dx;
            else l += dx;
        }
        if (anchors.Contains(akBottom)) {
            if (anchors.Contains(akTop)) h += dy;
            else t += dy;
        }
        child->SetBounds(l, t, w, h);
    }
}

void TWinControl::UpdateBounds() {
    if (!handle_) return;
    RECT r;
    GetWindowRect(handle_, &r);
    if (GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD) {
        // The window rectangle is in screen coordinates, while a child's fields are relative to
        // the parent's client area.
        POINT corners[2] = {r.TopLeft(), r.BottomRight()};
        MapWindowPoints(nullptr, GetParent(handle_), corners, 2);
        r = TRect(corners[0], corners[1]);
    }
    // A minimised window reports a place of no use, so the fields keep the former bounds.
    if (IsIconic(handle_)) return;
    if (r == BoundsRect()) return;
    const TRect old = BoundsRect();
    setBoundsFields(r.Left, r.Top, r.Width(), r.Height());
    // Calls the base version, because the children of a control with a window are adjusted in
    // WMSize.
    TControl::BoundsChanged(old);
}

// Sent as a message so that a replaced WindowProc or a derived class can see it.
void TWinControl::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

// The parents hear of it (wParam 1) without being painted again themselves.
void TWinControl::CMInvalidate(TMessage& message) {
    if (!handle_) return;
    if (parent_) parent_->Perform(CM_INVALIDATE, 1, 0);
    if (message.WParam == 0) InvalidateRect(handle_, nullptr, controlStyle_.Contains(csOpaque) ? FALSE : TRUE);
}

void TWinControl::Update() {
    if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::UpdateShowing() {
    // A control being loaded or destroyed counts as not showing, whatever its Visible says; Loaded
    // calls again when loading is done.
    const bool show = visible_ && !ComponentState().Contains(csDestroying) && !ComponentState().Contains(csLoading);
    if (show) {
        // The order is own window, then children, then the message that shows it, so the children
        // are ready when their parent appears.
        if (!handle_) CreateHandle();
        for (TControl* child : std::vector<TControl*>(controls_))
            if (auto* win = dynamic_cast<TWinControl*>(child)) win->UpdateShowing();
    }
    if (handle_ && showing_ != show) {
        showing_ = show;
        Perform(CM_SHOWINGCHANGED, 0, 0);
    }
    if (!show)
        for (TControl* child : std::vector<TControl*>(controls_))
            if (auto* win = dynamic_cast<TWinControl*>(child); win && win->showing_) win->UpdateShowing();
}

void TWinControl::ShowingChanged() {
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Realign only takes a note while the control is loading, and the note is dealt with here.
    if (controlState_.Contains(csAlignmentNeeded)) Realign();
    if (parent_ ? parent_->Showing() : (parentWindow_ != nullptr)) UpdateShowing();
}

// The window takes the new text through its message procedure, as WM_SETTEXT, so that
// subclasses see it.
void TWinControl::TextChanged() {
    if (handle_ && !settingText_) {
        // The window shows the stored text, whatever a control makes its Text of it.
        const String text = TControl::GetText();
        // Tells WMSetText that the text comes from the control itself, so it is not taken in and
        // announced a second time. The flag is reset on failure too, or later changes would no
        // longer reach the window.
        settingText_ = true;
        try {
            Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        } catch (...) {
            settingText_ = false;
            throw;
        }
        settingText_ = false;
    }
    TControl::TextChanged();
}

void TWinControl::TextFromWindow() {
    if (!handle_) return;
    // Read before the lock is taken, since asking the window for its text can run handlers that
    // read the control's text. No change message is sent from here.
    const String now = GetWindowTextString(handle_);
    {
        std::lock_guard lock(textMutex_);
        if (now == text_) return;
        text_ = now;
    }
}

// Text given to the window from outside the control's own setter becomes the control's text.
void TWinControl::WMSetText(TMessage& message) {
    DefaultHandler(message);
    // settingText_ is set when the control's own setter sent the text, which is already stored and
    // will be announced by TextChanged.
    if (settingText_ || !handle_) return;
    const String given = message.LParam ? reinterpret_cast<const char*>(message.LParam) : "";
    {
        std::lock_guard lock(textMutex_);
        if (given == text_) return;
        text_ = given;
    }
    // Sent outside the lock, because handlers may read the text.
    Perform(CM_TEXTCHANGED, 0, 0);
}

// The colours of the control's native window: its font colour on its own colour.
void TWinControl::CNCtlColor(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // The brush belongs to the control, so the handle returned below stays valid after this
    // message while the native window paints with it.
    brush_.SetColor(color_);
    SetTextColor(dc, ColorToRGB(font_.Color()));
    SetBkColor(dc, ColorToRGB(color_));
    message.Result = reinterpret_cast<LRESULT>(brush_.Handle());
}

// A window can be made only if the topmost control has one, has a foreign parent window or is a
// top-level control. DefaultHandler asks this first, since CreateWnd throws for a child without a
// parent window.
bool TWinControl::canMakeHandle() const {
    const TWinControl* top = this;
    while (top->parent_) top = top->parent_;
    return top->handle_ || top->parentWindow_ || vcl_internal::isTopLevelControl(top);
}

void TWinControl::MainWndProc(TMessage& message) {
    try {
        WindowProc(message);
    } catch (...) {
        // Without an application handler the exception travels on; with one it ends here, before
        // it can unwind through the system's own code.
        if (!ApplicationHandleException) throw;
        ApplicationHandleException(this);
    }
}

void TWinControl::WndProc(TMessage& message) {
    if (dragMessage(message)) return;
    if (isMouseMessage(message.Msg)) {
        // Mouse messages over a graphic child, or while one holds the capture, are its own.
        TControl* target = nullptr;
        // A graphic child with the capture gets the mouse even outside its bounds. While any other
        // control has it, no child is looked up, so the message stays with this window.
        if (captureControl && captureControl->Parent() == this && !dynamic_cast<TWinControl*>(captureControl))
            target = captureControl;
        else if (!captureControl)
            target = ControlAtPos(pointOf(message.LParam), false);
        if (target) {
            const TPoint p = pointOf(message.LParam);
            // Converted to the child's coordinates, which may be negative: with the child at 30,
            // 40, a captured mouse at 20, 10 arrives as -10, -30.
            TMessage forwarded{message.Msg, message.WParam, packPoint(TPoint(p.X - target->Left(), p.Y - target->Top())), 0};
            target->WindowProc(forwarded);
            message.Result = forwarded.Result;
            // The mouse moved over this window all the same: the control under it is tracked.
            if (message.Msg == WM_MOUSEMOVE) vcl_internal::mouseMovedOver(this);
            return;
        }
    }
    TControl::WndProc(message);
}

void TWinControl::Dispatch(TMessage& message) {
    // Handles what only a windowed control has and leaves the rest to TControl::Dispatch, whose
    // methods end in this class's DefaultHandler.
    switch (message.Msg) {
    case WM_PAINT: WMPaint(message); return;
    case WM_ERASEBKGND: WMEraseBkgnd(message); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(message); return;
    case WM_SIZE: WMSize(message); return;
    case WM_SETFOCUS: WMSetFocus(message); return;
    case WM_KILLFOCUS: WMKillFocus(message); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(message); return;
    case WM_KEYUP:
    case WM_SYSKEYUP: WMKeyUp(message); return;
    case WM_CHAR: WMChar(message); return;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: WMCommandFamily(message); return;
    case WM_SETCURSOR: WMSetCursor(message); return;
    case WM_MOUSEMOVE:
        vcl_internal::mouseMovedOver(this);
        TControl::Dispatch(message);
        return;
    case WM_MOUSELEAVE:
        vcl_internal::mouseLeftWindow(this);
        DefaultHandler(message);
        return;
    case WM_NCDESTROY: WMNCDestroy(message); return;
    case WM_SETTEXT: WMSetText(message); return;
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: CNCtlColor(message); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(message); return;
    case CM_ENABLEDCHANGED: CMEnabledChangedWin(message); return;
    case CM_VISIBLECHANGED: CMVisibleChangedWin(message); return;
    case CM_RECREATEWND: CMRecreateWnd(message); return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(message); return;
    case CM_DIALOGKEY: Broadcast(message); return;
    case CM_FOCUSCHANGED: Broadcast(message); return;
    case CM_INVALIDATE: CMInvalidate(message); return;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    case WM_PRINTCLIENT: PaintHandler(message); return;
    case WM_MOUSEWHEEL:
        // The control gets the wheel first as CM_MOUSEWHEEL; unanswered, the window passes it on.
        if (Perform(CM_MOUSEWHEEL, message.WParam, message.LParam) == 0) DefaultHandler(message);
        else message.Result = 1;
        return;
    case CM_COLORCHANGED:
        // Children that follow their parent take the new colour and send CM_COLORCHANGED to their
        // own children, so it spreads down the tree. The copy protects the loop from handlers that
        // change the list.
        for (TControl* child : std::vector<TControl*>(controls_)) child->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        TControl::Dispatch(message);
        return;
    case CM_FONTCHANGED:
        // A native window draws its own text and has to be told the font; other controls use
        // theirs when they paint.
        if (handle_ && nativeSubclass_) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
        for (TControl* child : std::vector<TControl*>(controls_)) child->Perform(CM_PARENTFONTCHANGED, 0, 0);
        TControl::Dispatch(message);
        return;
    default: TControl::Dispatch(message); return;
    }
}

namespace {

// Messages of the native classes (buttons, edits, lists, combo boxes, statics, scroll bars and the
// common controls' WM_USER range) that need the window to answer.
bool isNativeControlMessage(UINT message) {
    return (message >= 0x00B0 && message < 0x0100) || (message >= 0x0140 && message < 0x01B0) ||
           (message >= WM_USER && message < WM_APP) || (message >= WM_CUT && message <= WM_UNDO);
}

} // namespace

// The end of the line for unhandled messages: the procedure saved by CreateWnd answers them.
// Without a window nothing happens and Result stays as it is.
void TWinControl::DefaultHandler(TMessage& message) {
    // A native control's own messages make its window when it can have one, as reading a property
    // of the control would.
    if (!handle_ && isNativeControlMessage(message.Msg) && canMakeHandle()) {
        if (!nativeSubclass_) {
            // Whether the control is a native one shows in its creation parameters.
            TCreateParams params;
            // The trial run is made for its side effect: CreateSubClass sets nativeSubclass_. The
            // flag keeps it from creating the parent's window on the way.
            measuringFrame_ = true;
            try {
                CreateParams(params);
            } catch (...) {
                measuringFrame_ = false;
                throw;
            }
            measuringFrame_ = false;
        }
        if (nativeSubclass_) HandleNeeded();
    }
    if (handle_) message.Result = CallWindowProc(defWndProc_ ? defWndProc_ : DefWindowProc, handle_, message.Msg,
                                                 message.WParam, message.LParam);
}

void TWinControl::PaintWindow(HDC dc) {
    // A native control draws itself when its procedure gets WM_PAINT with a device context.
    // TCustomControl replaces this with Paint.
    TMessage message{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(message);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
    auto start = controls_.begin();
    if (first) start = std::find(controls_.begin(), controls_.end(), first);
    for (auto it = start; it != controls_.end(); ++it) {
        TControl* child = *it;
        // Children with windows paint themselves; only the graphic ones share this window. List
        // order puts the later ones on top.
        if (dynamic_cast<TWinControl*>(child) || !child->Visible()) continue;
        const TRect bounds = child->BoundsRect();
        if (!RectVisible(dc, &bounds)) continue;
        // Saved and restored for each child, so that the offset and clipping of one do not carry
        // over to the next.
        const int saved = SaveDC(dc);
        OffsetViewportOrgEx(dc, child->Left(), child->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, child->Width(), child->Height());
        child->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        RestoreDC(dc, saved);
    }
}

void TWinControl::PaintHandler(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    PAINTSTRUCT paint;
    // A context passed in belongs to the caller, as in PaintTo. Only without one does BeginPaint
    // supply it, and then EndPaint has to follow.
    if (!dc) dc = BeginPaint(handle_, &paint);
    PaintWindow(dc);
    // After the window's own drawing, so the graphic children lie on top of it.
    PaintControls(dc, nullptr);
    if (!message.WParam) EndPaint(handle_, &paint);
}

void TWinControl::WMPaint(TMessage& message) { PaintHandler(message); }

void TWinControl::WMEraseBkgnd(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (!dc || !handle_) return;
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color_));
    RECT client;
    GetClientRect(handle_, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    // Reports the background as erased, so the system does not do it again.
    message.Result = 1;
}

void TWinControl::WMWindowPosChanged(TMessage& message) {
    // The fields first: WM_MOVE and WM_SIZE, sent by the default handling, find the new place.
    UpdateBounds();
    DefaultHandler(message);
}

void TWinControl::WMSize(TMessage& message) {
    DefaultHandler(message);
    if (!handle_) return;
    RECT client;
    GetClientRect(handle_, &client);
    const TSize now(client.Width(), client.Height());
    // Anchored children move by the change since the last known size: from 200 to 230 wide is a dx
    // of 30. The new size is stored after that, so the same change is not applied twice.
    if (lastClientSize_ != now) {
        anchorChildren(now.cx - lastClientSize_.cx, now.cy - lastClientSize_.cy);
        lastClientSize_ = now;
    }
    // Aligned children come last and share the new client area.
    Realign();
}

void TWinControl::WMSetFocus(TMessage& message) {
    DefaultHandler(message);
    vcl_internal::focusChanged(this);
}

void TWinControl::WMKillFocus(TMessage& message) {
    DefaultHandler(message);
    vcl_internal::focusLost(this);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::WMKeyDown(TMessage& message) {
    // The form may take the key before the focused control sees it.
    if (vcl_internal::formPreviewsKey(this, message)) return;
    WORD key = static_cast<WORD>(message.WParam);
    KeyDown(key, KeyDataToShiftState(message.LParam));
    // A handler swallows the key by setting it to 0; then neither the native window nor anyone
    // after it gets the key. Any other new value replaces the original.
    if (key == 0) return;
    message.WParam = key;
    DefaultHandler(message);
}

void TWinControl::WMKeyUp(TMessage& message) {
    WORD key = static_cast<WORD>(message.WParam);
    KeyUp(key, KeyDataToShiftState(message.LParam));
    if (key == 0) return;
    message.WParam = key;
    DefaultHandler(message);
}

void TWinControl::WMChar(TMessage& message) {
    // KeyPress sees a character as one byte: Latin-1 ones as themselves, the others as "?". The
    // character goes on whole unless a handler changed it.
    const char typed = message.WParam <= 0xFF ? static_cast<char>(message.WParam) : '?';
    char key = typed;
    KeyPress(key);
    if (key == 0) return;
    // Only a changed key is written back: 0x20AC is shown to the handler as "?", and if it stays
    // "?", the full character goes on. The unsigned step keeps 0xE9 from turning into a huge value
    // by sign extension.
    if (key != typed) message.WParam = static_cast<WPARAM>(static_cast<unsigned char>(key));
    DefaultHandler(message);
}

// Notifications from child windows go back to the control that sent them, as CN_ messages.
void TWinControl::WMCommandFamily(TMessage& message) {
    HWND child = nullptr;
    // Each message names its sender in a different place. WM_MEASUREITEM carries only an
    // identifier, so the window is looked up by it; the default branch finds the handle in lParam.
    switch (message.Msg) {
    case WM_NOTIFY:
        if (message.LParam) child = reinterpret_cast<const NMHDR*>(message.LParam)->hwndFrom;
        break;
    case WM_DRAWITEM:
        if (message.LParam) child = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam)->hwndItem;
        break;
    case WM_MEASUREITEM:
        if (message.LParam && handle_)
            child = GetDlgItem(handle_, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(message.LParam)->CtlID));
        break;
    default:
        child = reinterpret_cast<HWND>(message.LParam);
        break;
    }
    TWinControl* control = FindControl(child);
    // Commands from menus and the window's own scroll bars have no sending window, so they end in
    // the default handling.
    if (control && control != this) {
        message.Result = control->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::WMSetCursor(TMessage& message) {
    if (reinterpret_cast<HWND>(message.WParam) == handle_ && LOWORD(static_cast<std::uintptr_t>(message.LParam)) == HTCLIENT) {
        TPoint p;
        GetCursorPos(&p);
        // A graphic child has no window to receive this message, so its cursor is looked up here.
        TControl* control = ControlAtPos(ScreenToClient(p), false);
        const TCursor cursor = control ? control->Cursor() : cursor_;
        // crDefault leaves the choice to the native procedure, also when it comes from a child:
        // the window's own cursor_ is not used in that case.
        if (cursor != crDefault) {
            ::SetCursor(vcl_internal::cursorHandle(cursor));
            message.Result = 1;
            return;
        }
    }
    DefaultHandler(message);
}

void TWinControl::WMNCDestroy(TMessage& message) {
    // The default handling still needs the handle, so the fields are cleared after it. This is a
    // window's last message, and clearing them here also covers a window destroyed from outside.
    DefaultHandler(message);
    if (handle_) RemoveProp(handle_, controlProperty);
    handle_ = nullptr;
    showing_ = false;
}

void TWinControl::CMShowingChanged(TMessage&) { ShowingChanged(); }

void TWinControl::CMEnabledChangedWin(TMessage& message) {
    // The native window has to be disabled too, since the system sends input by its own state.
    if (handle_) EnableWindow(handle_, enabled_ ? TRUE : FALSE);
    TControl::CMEnabledChanged(message);
}

void TWinControl::CMVisibleChangedWin(TMessage&) {
    // Under a hidden parent nothing needs doing now: the parent's UpdateShowing reaches this
    // control when it is shown.
    if (parent_ ? parent_->Showing() : (parentWindow_ != nullptr || vcl_internal::isTopLevelControl(this))) UpdateShowing();
}

void TWinControl::CMRecreateWnd(TMessage&) { RecreateWnd(); }

// Return and Escape belong to the form's default and cancel buttons unless the focused control
// wants every key.
void TWinControl::CNKeyDown(TMessage& message) {
    // A result of 1 means the key is used up; 0 lets it go its normal way. Menu shortcuts come
    // before Tab, Return and Escape.
    message.Result = 0;
    if (vcl_internal::menuShortCut(this, message)) {
        message.Result = 1;
        return;
    }
    const WPARAM key = message.WParam;
    // A control that asks for Tab, such as a memo that inserts it, keeps the key.
    if (key == static_cast<WPARAM>(VK_TAB) && !(Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB)) {
        TControl* top = this;
        while (top->Parent()) top = top->Parent();
        // Ctrl+Tab is offered to the form's controls first (page controls turn pages with it).
        if (GetKeyState(VK_CONTROL) < 0 && top->Perform(CM_DIALOGKEY, key, message.LParam) != 0) {
            message.Result = 1;
            return;
        }
        if (auto* container = dynamic_cast<TWinControl*>(top)) {
            // Shift reverses the direction. The search covers the whole tree under the topmost
            // control and stops only at tab stops.
            container->SelectNext(this, GetKeyState(VK_SHIFT) >= 0, true);
            message.Result = 1;
        }
        return;
    }
    if (key != static_cast<WPARAM>(VK_RETURN) && key != static_cast<WPARAM>(VK_ESCAPE)) return;
    if (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS) return;
    // The topmost control passes the key to its children by broadcast. A control without a parent
    // is its own root, which the second branch below handles.
    TControl* root = this;
    while (root->Parent()) root = root->Parent();
    auto* form = dynamic_cast<TWinControl*>(root);
    if (form && form != this && form->Perform(CM_DIALOGKEY, key, message.LParam) != 0) message.Result = 1;
    else if (form == this && Perform(CM_DIALOGKEY, key, message.LParam) != 0) message.Result = 1;
}

// ---- TGraphicControl and TCustomControl ------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

void TGraphicControl::Dispatch(TMessage& message) {
    // PaintControls sends this with the parent's device context, already moved to this control's
    // place and clipped to it.
    if (message.Msg == WM_PAINT) {
        WMPaint(message);
        return;
    }
    TControl::Dispatch(message);
}

void TGraphicControl::WMPaint(TMessage& message) {
    // Without a context there is nothing to draw on, as the control has no window of its own.
    if (!message.WParam) return;
    canvas_.Lock();
    canvas_.SetHandle(reinterpret_cast<HDC>(message.WParam));
    try {
        Paint();
    } catch (...) {
        // The context is valid only for this painting, so the canvas lets go of it even when Paint
        // fails.
        canvas_.SetHandle(nullptr);
        canvas_.Unlock();
        throw;
    }
    canvas_.SetHandle(nullptr);
    canvas_.Unlock();
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

// Replaces the native drawing with Paint on the canvas. The canvas is locked and released as in
// TGraphicControl::WMPaint.
void TCustomControl::PaintWindow(HDC dc) {
    canvas_.Lock();
    canvas_.SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        canvas_.SetHandle(nullptr);
        canvas_.Unlock();
        throw;
    }
    canvas_.SetHandle(nullptr);
    canvas_.Unlock();
}

// ---- Helpers --------------------------------------------------------------------------------

TControl* FindDragTarget(const TPoint& position, bool allowDisabled) {
    // The window under the point may be a native part inside a control, such as the edit of a
    // combo box, so the search climbs until a window with a control is found.
    HWND window = WindowFromPoint(position);
    TWinControl* control = nullptr;
    while (window && !(control = TWinControl::FindControl(window))) window = GetParent(window);
    if (!control) return nullptr;
    // A graphic child has no window to be found by, so the control is asked for one at this point.
    TControl* graphic = control->ControlAtPos(control->ScreenToClient(position), allowDisabled);
    return graphic ? graphic : control;
}

namespace {

// Keeps each utility window's procedure, which DeallocateHWnd needs in order to free it.
struct UtilityWindows {
    std::map<HWND, WNDPROC> procedures;
};

UtilityWindows& utilityWindows() {
    static UtilityWindows windows;
    return windows;
}

} // namespace

HWND AllocateHWnd(TWndMethod method) {
    static const char* className = "TPUtilWindow";
    WNDCLASS registered;
    if (!GetClassInfo(nullptr, className, &registered)) {
        WNDCLASS windowClass;
        // The shared class uses the default procedure, and each window gets its own below. The
        // messages sent during creation therefore do not reach the method.
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = className;
        RegisterClass(&windowClass);
    }
    HWND hwnd = CreateWindowEx(WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The method is the whole window procedure: a message it leaves alone answers 0, and no
    // default handling follows.
    WNDPROC procedure = win::MakeObjectInstance([method](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        TMessage m{message, wParam, lParam, 0};
        method(m);
        return m.Result;
    });
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    utilityWindows().procedures[hwnd] = procedure;
    return hwnd;
}

void DeallocateHWnd(HWND window) {
    auto found = utilityWindows().procedures.find(window);
    // Handles that were not made by AllocateHWnd, or were already given back, are ignored.
    if (found == utilityWindows().procedures.end()) return;
    const WNDPROC procedure = found->second;
    utilityWindows().procedures.erase(found);
    if (IsWindow(window)) {
        // The method is disconnected before the window is destroyed, so it gets no last messages,
        // and the procedure is freed only when no window uses it.
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProc));
        DestroyWindow(window);
    }
    win::FreeObjectInstance(procedure);
}

// ---- Control canvases -----------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* control) {
    if (control == control_) return;
    // The context belongs to the old control's window and place, so it is released before the
    // canvas changes over.
    FreeHandle();
    control_ = control;
}

void TControlCanvas::CreateHandle() {
    // An existing context is kept. A graphic control without a parent has no window to draw on and
    // leaves the canvas without a handle.
    if (!control_ || dc_) return;
    if (auto* windowed = dynamic_cast<TWinControl*>(control_)) {
        window_ = windowed->Handle();
        dc_ = GetDCEx(window_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    } else {
        TWinControl* parent = control_->Parent();
        if (!parent) return;
        window_ = parent->Handle();
        dc_ = GetDCEx(window_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
        // A graphic control draws in its own place of the parent's window.
        SetViewportOrgEx(dc_, control_->Left(), control_->Top(), nullptr);
        // Keeps the drawing inside the control's own rectangle, as the context covers the parent's
        // whole client area.
        IntersectClipRect(dc_, 0, 0, control_->Width(), control_->Height());
    }
    SetHandle(dc_);
}

void TControlCanvas::FreeHandle() {
    if (!dc_) return;
    // The canvas gives up the context before it is released. window_ is cleared only at the end,
    // because ReleaseDC needs the window the context came from.
    SetHandle(nullptr);
    ReleaseDC(window_, dc_);
    dc_ = nullptr;
    window_ = nullptr;
}
