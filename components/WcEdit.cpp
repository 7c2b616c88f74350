/*
 * Turns window messages into state changes of a multi-line edit. Dispatch is the hub: it usually
 * lets the base class handle a message first, then recolours, repaints the frame or reports the
 * caret and clipboard state through the events. Setters store a value and go through the same
 * UpdateColors and RepaintFrame. A flag held while UpdateColors sets the colour tells the memo's
 * own colour changes from outside ones, so the plain colour survives every state change. Frame
 * setters just invalidate; the drawing itself waits for WM_NCPAINT.
 */
#include "components/WcEdit.h"

#include <algorithm>

using namespace wc_edit;

namespace {

// Windows converts between its text formats on request, so Unicode text on the clipboard also
// answers to CF_TEXT.
bool clipboardHasText() { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }

} // namespace

TWcMemo::TWcMemo(TComponent* owner) : TMemo(owner) {
    StartWcCommonUnit();
    RegisterWcProperties();
    // With csSetCaption, setting the component's Name could also put that name into the memo as
    // its text.
    controlStyle_ -= csSetCaption;
}

TWcMemo::~TWcMemo() {
    if (frameController_) frameController_->RemoveControl(this);
}

// Clears the pointer as well, so the destructor does not unlink a second time.
void TWcMemo::BeforeDestruction() {
    if (frameController_) {
        frameController_->RemoveControl(this);
        frameController_ = nullptr;
    }
    TMemo::BeforeDestruction();
}

// Reports the starting state to the handlers, again whenever the window is recreated.
void TWcMemo::CreateWnd() {
    TMemo::CreateWnd();
    LineColChange();
    ClipboardChange();
}

// The base call must come first: it ends the csLoading state, during which UpdateColors does
// nothing.
void TWcMemo::Loaded() {
    TMemo::Loaded();
    UpdateColors();
    UpdateFrame(false, false);
}

bool TWcMemo::UseThemes() const { return framingPreference_ == fpXPThemes && ThemesEnabled(); }

// Picks one colour by priority: disabled first, then focused, then read-only, then plain. A
// focused read-only memo shows the focus colour unless readOnlyColorOnFocus_ is set.
void TWcMemo::UpdateColors() {
    if (ComponentState().Contains(csLoading)) return;
    // Raises updatingColor_ for the length of the call, even if SetColor throws. Without it the
    // CM_COLORCHANGED branch would take, say, the disabled colour for the new plain colour, and
    // enabling the memo would not bring the old one back.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(updatingColor_);
    if (!enabled_)
        SetColor(disabledColor_);
    else if (Focused())
        SetColor(ReadOnly() && readOnlyColorOnFocus_ ? readOnlyColor_ : focusColor_);
    else
        SetColor(ReadOnly() ? readOnlyColor_ : normalColor_);
}

void TWcMemo::UpdateFrame(bool viaMouse, bool mouseOver) {
    // Calls that do not come from the mouse leave the remembered hover state alone.
    if (viaMouse) mouseOver_ = mouseOver;
    if (frameHotTrack_) RepaintFrame();
    UpdateColors();
}

void TWcMemo::RepaintFrame() {
    if (HandleAllocated()) InvalidateWindowFrame(handle_, ClientRect());
}

// Draws over the edge through a device context of the whole window, since the client one does not
// reach there.
void TWcMemo::paintFrame() {
    if (!frameVisible_ || UseThemes() || !HandleAllocated()) return;
    HDC dc = GetWindowDC(handle_);
    struct Release {
        TWcMemo* memo;
        HDC dc;
        ~Release() {
            // The canvas lets go of the handle before the device context is released, so it never
            // holds a dead one.
            memo->frameCanvas_.SetHandle(nullptr);
            ReleaseDC(memo->handle_, dc);
        }
    } release{this, dc};
    frameCanvas_.SetHandle(dc);
    const bool hot = frameHotTrack_ && (Focused() || mouseOver_);
    DrawWindowFrame(&frameCanvas_, width_, height_, hot ? frameHotStyle_ : frameStyle_, color_,
                    hot ? frameHotColor_ : frameColor_, frameSides_, false);
}

// Stores the colour in any case but recolours only when it is the one in view; the next two
// setters work alike.
void TWcMemo::SetDisabledColor(TColor value) {
    disabledColor_ = value;
    if (!enabled_) UpdateColors();
}

void TWcMemo::SetFocusColor(TColor value) {
    focusColor_ = value;
    if (Focused()) UpdateColors();
}

void TWcMemo::SetReadOnlyColor(TColor value) {
    readOnlyColor_ = value;
    if (ReadOnly()) UpdateColors();
}

void TWcMemo::SetReadOnlyColorOnFocus(bool value) {
    if (value == readOnlyColorOnFocus_) return;
    readOnlyColorOnFocus_ = value;
    UpdateColors();
}

void TWcMemo::SetReadOnly(bool value) {
    if (value == ReadOnly()) return;
    TMemo::SetReadOnly(value);
    UpdateColors();
}

#define WC_MEMO_FRAME_SETTER(Name, field, Type) \
    void TWcMemo::Set##Name(Type value) {      \
        if (value == field) return;            \
        field = value;                         \
        RepaintFrame();                        \
    }

WC_MEMO_FRAME_SETTER(FrameColor, frameColor_, TColor)
WC_MEMO_FRAME_SETTER(FrameHotColor, frameHotColor_, TColor)
WC_MEMO_FRAME_SETTER(FrameHotStyle, frameHotStyle_, TFrameStyle)
WC_MEMO_FRAME_SETTER(FrameSides, frameSides_, TSides)
WC_MEMO_FRAME_SETTER(FrameStyle, frameStyle_, TFrameStyle)

#undef WC_MEMO_FRAME_SETTER

void TWcMemo::SetFrameHotTrack(bool value) {
    if (value == frameHotTrack_) return;
    frameHotTrack_ = value;
    // Hot tracking needs a frame to show, so it makes one visible. While loading, the sides are
    // left alone so that a stored FrameSides is not overwritten.
    if (value) {
        SetFrameVisible(true);
        if (!ComponentState().Contains(csLoading)) SetFrameSides(AllSides);
    }
    RepaintFrame();
    Invalidate();
}

void TWcMemo::SetFrameVisible(bool value) {
    if (value == frameVisible_) return;
    frameVisible_ = value;
    // The custom frame is painted over the 3-D edge, so that edge must exist. Hiding the frame
    // leaves Ctl3D on.
    if (value) SetCtl3D(true);
    if (HandleAllocated()) RecreateWnd();
}

void TWcMemo::SetFramingPreference(TFramingPreference value) {
    if (value == framingPreference_) return;
    framingPreference_ = value;
    if (value == fpCustomFraming) RepaintFrame();
}

void TWcMemo::SetFrameController(TWcFrameController* value) {
    RelinkFrameController(this, frameController_, value);
}

void TWcMemo::Notification(TComponent* component, TOperation operation) {
    TMemo::Notification(component, operation);
    // The controller is going away, so its pointer must not outlive it.
    if (operation == opRemove && component == frameController_) frameController_ = nullptr;
}

void TWcMemo::ReadFrameFlat(bool value) {
    SetFrameHotTrack(value);
    if (value) {
        SetFrameStyle(fsStatus);
        SetFrameHotStyle(fsLowered);
    }
}

void TWcMemo::ReadFrameFocusStyle(const String& identifier) {
    const std::vector<String>& names = FrameStyleNames();
    // The index in the name list doubles as the enum value: a match at 4 gives fsLowered. The
    // search ends at fsFlatBold, and an unknown name changes nothing.
    for (std::size_t i = 0; i <= static_cast<std::size_t>(fsFlatBold); ++i)
        if (SameText(names[i], identifier)) SetFrameHotStyle(static_cast<TFrameStyle>(i));
}

// ---- Lines and columns -----------------------------------------------------------------------

POINT TWcMemo::caretPoint() {
    POINT point{0, 0};
    if (HandleAllocated() && GetFocus() == handle_ && GetCaretPos(&point)) return point;
    DWORD start = 0, end = 0;
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const LRESULT at = Perform(EM_POSFROMCHAR, end, 0);
    // The casts to short keep the sign: a caret scrolled out above or to the left has negative
    // coordinates.
    if (at != -1) point = POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    return point;
}

int TWcMemo::GetLine() {
    // With a selection the caret may stand at either end, while SelStart gives just the first, so
    // the line is looked up from the caret's position.
    if (SelLength() != 0) {
        const POINT caret = caretPoint();
        const LRESULT at = Perform(EM_CHARFROMPOS, 0, MAKELPARAM(static_cast<WORD>(caret.X), static_cast<WORD>(caret.Y)));
        return at < 0 ? 1 : HIWORD(at) + 1;
    }
    return static_cast<int>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(SelStart()), 0)) + 1;
}

int TWcMemo::GetColumn() {
    const POINT caret = caretPoint();
    const LRESULT at = Perform(EM_CHARFROMPOS, 0, MAKELPARAM(static_cast<WORD>(caret.X), static_cast<WORD>(caret.Y)));
    if (at < 0) return 1;
    const int index = LOWORD(at);
    const int line = static_cast<int>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(index), 0));
    // A caret at index 22 in a line that starts at index 20 is in column 3.
    return index - static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(line), 0)) + 1;
}

void TWcMemo::SetColumn(int value) {
    const int start = static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(-1), 0));
    // A line of five characters accepts columns up to 6, the place after its last character; a
    // larger value is ignored.
    if (Perform(EM_LINELENGTH, static_cast<WPARAM>(start), 0) + 1 < value) return;
    Perform(EM_SETSEL, static_cast<WPARAM>(start + value - 1), start + value - 1);
    LineColChange();
}

void TWcMemo::SetLine(int value) {
    const int index = static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(value - 1), 0));
    Perform(EM_SETSEL, static_cast<WPARAM>(index), index);
    // A line that does not exist fails this test, so nothing is scrolled or reported.
    if (GetLine() == value) {
        const int first = static_cast<int>(Perform(EM_GETFIRSTVISIBLELINE, 0, 0));
        Perform(EM_LINESCROLL, 0, value - first - 1);
        LineColChange();
    }
}

void TWcMemo::LineColChange() {
    if (OnLineColChange) OnLineColChange(this, GetLine(), GetColumn());
    ClipboardChange();
}

void TWcMemo::ClipboardChange() {
    if (OnClipboardChange) OnClipboardChange(this, SelLength() != 0, clipboardHasText());
}

bool TWcMemo::mouseWheel(TMessage& message) {
    const int delta = GET_WHEEL_DELTA_WPARAM(message.WParam);
    // A handler replaces the built-in scrolling altogether, whatever it answers; its answer
    // becomes the message result.
    if (OnMouseWheel) {
        bool handled = false;
        const TPoint at(static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam)));
        OnMouseWheel(this, KeysToShiftState(LOWORD(message.WParam)), delta, at, handled);
        return handled;
    }
    int notches = delta / WHEEL_DELTA;
    // Stays in force if the system setting cannot be read.
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    WORD command;
    int count;
    // Must be tested before the multiplication below, where this value would turn into -1 and
    // reverse the direction.
    if (lines == WHEEL_PAGESCROLL) {
        command = notches > 0 ? SB_PAGEUP : SB_PAGEDOWN;
        count = std::abs(notches);
    } else {
        // A delta of -240 is -2 notches; at three lines each that makes -6, so six steps down.
        notches *= static_cast<int>(lines);
        command = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
        count = std::abs(notches);
    }
    // Stops early once the edit reports that it could not scroll further.
    for (int i = 0; i < count; ++i)
        if (HIWORD(Perform(EM_SCROLL, command, 0)) == 0) break;
    return true;
}

void TWcMemo::Change() {
    TMemo::Change();
    LineColChange();
}

void TWcMemo::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_SETFOCUS:
        UpdateFrame(false, false);
        TMemo::Dispatch(message);
        UpdateColors();
        return;
    case WM_KILLFOCUS:
        TMemo::Dispatch(message);
        UpdateFrame(false, false);
        return;
    case CM_MOUSEENTER:
        // In the designer the base class still gets the message, but the frame does not turn hot.
        if (ComponentState().Contains(csDesigning)) break;
        TMemo::Dispatch(message);
        UpdateFrame(true, true);
        return;
    case CM_MOUSELEAVE:
        TMemo::Dispatch(message);
        UpdateFrame(true, false);
        return;
    case CM_ENABLEDCHANGED:
        TMemo::Dispatch(message);
        UpdateColors();
        return;
    case WM_SIZE:
        TMemo::Dispatch(message);
        if (frameVisible_ && !UseThemes()) RepaintFrame();
        return;
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
        TMemo::Dispatch(message);
        // A parent's colour matters only while the memo takes its colour from it.
        if (message.Msg == CM_PARENTCOLORCHANGED && !ParentColor()) return;
        if (!updatingColor_) {
            // Compared before normalColor_ changes: a focus colour equal to the old plain colour
            // follows the new one, while a distinct focus colour stays.
            if (focusColor_ == normalColor_) focusColor_ = color_;
            normalColor_ = color_;
        }
        if (frameVisible_ && !UseThemes()) RepaintFrame();
        return;
    case WM_NCPAINT:
        // The native edge is painted first, so the custom frame ends up on top.
        TMemo::Dispatch(message);
        if (frameVisible_ && !UseThemes()) {
            paintFrame();
            message.Result = 0;
        }
        return;
    case WM_CHAR:
        if (tabOnEnter_ && message.WParam == '\r') {
            // Returning without the base call keeps the line break out of the text; the posted Tab
            // key press passes through the message loop like a typed one.
            PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
            return;
        }
        TMemo::Dispatch(message);
        return;
    // Clicks and keys can move the caret without changing the text, so Change alone would miss
    // them; the base call comes first so that the new position is reported.
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_KEYUP:
        TMemo::Dispatch(message);
        LineColChange();
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        TMemo::Dispatch(message);
        ClipboardChange();
        return;
    case WM_MOUSEWHEEL:
        message.Result = mouseWheel(message) ? 1 : 0;
        return;
    default: break;
    }
    TMemo::Dispatch(message);
}

// Window resources of earlier versions hold these; they are read and never written.
void TWcMemo::DefineProperties(TFiler* filer) {
    TMemo::DefineProperties(filer);
    filer->DefineProperty("FrameFlat", [this](TReader* reader) { ReadFrameFlat(reader->ReadBoolean()); }, nullptr, false);
    filer->DefineProperty("FrameFocusStyle", [this](TReader* reader) { ReadFrameFocusStyle(reader->ReadIdent()); },
                          nullptr, false);
    // The value is read and dropped, so that loading can go on with the next property.
    filer->DefineProperty("FrameFlatStyle", TWcOldPropReader::ReadIdent, nullptr, false);
}
