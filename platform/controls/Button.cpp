// The "button" class: push buttons, check boxes, radio buttons, group boxes and owner-drawn
// buttons in the classic look.
//
// A press does not push the button by itself: the button asks for its pushed state with
// BM_SETSTATE, which a subclass may swallow, and reports a click (BN_CLICKED) on release only when
// it was then in the pushed state. Check state changes only for the automatic types; the others
// leave it to whoever handles the click. State changes paint at once, into the window directly
// (not through WM_PAINT), so a subclass that paints the button itself turns redrawing off around
// them.

#include "platform/controls/Button.h"

#include "platform/controls/ControlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

// Runs a button window from one state record per window, which ButtonWindowProc attaches on
// WM_NCCREATE and releases on WM_NCDESTROY. Input handlers change the pushed and check states by
// sending BM_SETSTATE and BM_SETCHECK to the window itself, and those two handlers store the value
// and repaint through paintButtonNow. WM_PAINT and the immediate paints meet in paintButton, which
// picks the painter by kindOf. A sent message can run foreign code that destroys the window, so a
// press tests IsWindow and fetches the record again before it goes on.
struct ButtonState {
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE. BM_SETCHECK is the only writer and limits
    // its argument to these three.
    WPARAM check = BST_UNCHECKED;
    // Written only by BM_SETSTATE. The press handlers read it back instead of assuming that their
    // request was granted.
    bool pushed = false;
    bool focused = false;
    // A press with the mouse (capture held) or with the space bar is under way.
    bool mouseTracking = false;
    // Set by the first WM_KEYDOWN of the space bar; while it is set, the key downs of auto-repeat
    // go to DefWindowProc instead of pushing again.
    bool keyTracking = false;
    // Borrowed from the sender of WM_SETFONT and not deleted here; null is passed to fontOrDefault
    // when painting.
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

using ButtonStates = NativeState<ButtonState>;

// The BS_ types collapse into these kinds for painting, input and the dialog code. Where an
// automatic type differs from its manual twin, the code asks typeOf instead.
enum class Kind { Push, Check, Radio, Group, OwnerDraw };

// The type is a number in the low bits, not a set of flags, so it is compared for equality after
// masking. BS_CHECKBOX is 2 and BS_AUTOCHECKBOX is 3: a bit test for the first would match the
// second too.
DWORD typeOf(DWORD style) { return style & BS_TYPEMASK; }

Kind kindOf(DWORD style) {
    switch (typeOf(style)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return Kind::Check;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Kind::Radio;
    case BS_GROUPBOX: return Kind::Group;
    case BS_OWNERDRAW: return Kind::OwnerDraw;
    // Types without a case of their own, the default, split and command link buttons among them,
    // behave as push buttons.
    default: return Kind::Push;
    }
}

// Decides the outer ring in paintPushFace and the answer to WM_GETDLGCODE. A dialog moves the
// default from one button to another by sending BM_SETSTYLE with a different type.
bool isDefaultType(DWORD style) {
    const DWORD type = typeOf(style);
    return type == BS_DEFPUSHBUTTON || type == BS_DEFSPLITBUTTON || type == BS_DEFCOMMANDLINK;
}

bool isThreeState(DWORD style) { return typeOf(style) == BS_3STATE || typeOf(style) == BS_AUTO3STATE; }

std::string textOf(HWND hwnd) { return GetWindowTextString(hwnd); }

// The caption in `area` by the button's alignment styles; returns the rectangle the text takes.
RECT drawLabel(HDC dc, const std::string& text, RECT area, DWORD style, DWORD defaultHorizontal, bool enabled) {
    // An empty caption gives a rectangle of zero width, which paintCheck takes as a sign to draw
    // no focus rectangle.
    if (text.empty()) return Rect(area.Left, area.Top, area.Left, area.Top);
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask for the horizontal
    // choice. Zero means that neither was given, and the caller's default applies: centred on push
    // faces, left beside a check box.
    DWORD horizontal = style & BS_CENTER;
    if (!horizontal) horizontal = defaultHorizontal;
    // BS_VCENTER covers BS_TOP and BS_BOTTOM in the same way; with neither or both of them set,
    // the text stays centred.
    const DWORD vertical = style & BS_VCENTER;
    UINT format = horizontal == BS_LEFT ? DT_LEFT : horizontal == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    RECT needed = area;
    if (style & BS_MULTILINE) {
        format |= DT_WORDBREAK;
        // DT_CALCRECT draws nothing and rewrites `needed` to the measured size; the width it comes
        // in with is the limit at which words wrap.
        DrawText(dc, text.c_str(), -1, &needed, format | DT_CALCRECT);
    } else {
        format |= DT_SINGLELINE;
        DrawText(dc, text.c_str(), -1, &needed, format | DT_CALCRECT);
    }
    const int height = needed.Height();
    // An area from y = 2 that is 23 high, with text 13 high, gives 2 + 10 / 2 = 7. Text higher
    // than the area sticks out above and below it.
    int top = area.Top + (area.Height() - height) / 2;
    if (vertical == BS_TOP) top = area.Top;
    else if (vertical == BS_BOTTOM) top = area.Bottom - height;
    RECT textRect = Rect(area.Left, top, area.Right, top + height);
    drawControlText(dc, text, textRect, format, enabled);
    // Where the text landed, for the focus rectangle.
    int left = textRect.Left;
    const int width = needed.Width();
    // DrawText aligns within the full width of textRect, so the text's own left edge is worked out
    // again here. Text 40 wide centred in an area from 0 to 100 takes 30 to 70. DT_LEFT is zero
    // and is the case left over.
    if (format & DT_CENTER) left = textRect.Left + (textRect.Width() - width) / 2;
    else if (format & DT_RIGHT) left = textRect.Right - width;
    return Rect(left, top, left + width, top + height);
}

// Paints from the outside in: the parent's background, the ring of a default button, the frame,
// the label and the focus rectangle. checkedLook serves push-like check and radio buttons, which
// show their check by the look of the face because they have no box.
void paintPushFace(HWND hwnd, HDC dc, const ButtonState& state, DWORD style, bool checkedLook) {
    RECT client;
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd);
    FillRect(dc, &client, parentBrush(hwnd, dc, WM_CTLCOLORBTN));
    RECT face = client;
    const bool isDefault = isDefaultType(style);
    if (isDefault) {
        FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
        // The ring takes one pixel on each side, so the frame and label of a default button sit
        // one pixel further in than on a plain one.
        face = face.Inflate(-1, -1);
    }
    RECT content = face;
    if (state.pushed && isDefault) {
        // A pressed default button shows a flat shadow ring.
        FrameRect(dc, &face, GetSysColorBrush(COLOR_3DSHADOW));
        content = face.Inflate(-1, -1);
        fillWithSysColor(dc, content, COLOR_3DFACE);
    } else {
        UINT frame = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (state.pushed) frame |= DFCS_PUSHED;
        if (checkedLook) frame |= DFCS_CHECKED;
        DrawFrameControl(dc, &content, DFC_BUTTON, frame);
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT label = face.Inflate(-2, -2);
    // The label moves with the sunken face, while the focus rectangle below is placed from `face`
    // and stays where it is.
    if (state.pushed || checkedLook) label = label.Offset(1, 1);
    drawLabel(dc, textOf(hwnd), label, style, BS_CENTER, enabled);
    if (state.focused) {
        RECT focus = face.Inflate(-3, -3);
        DrawFocusRect(dc, &focus);
    }
}

// Places the box first and gives the label the remaining width, 4 pixels away. With a client 100
// wide and a box of 13, the box takes 0 to 13 and the label 17 to 100; with BS_LEFTTEXT the box
// takes 87 to 100 and the label 0 to 83.
void paintCheck(HWND hwnd, HDC dc, const ButtonState& state, DWORD style, Kind kind) {
    RECT client;
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd);
    FillRect(dc, &client, parentBrush(hwnd, dc, WM_CTLCOLORSTATIC));
    const int box = GetSystemMetrics(SM_CXMENUCHECK);
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    const DWORD vertical = style & BS_VCENTER;
    // The box obeys the same vertical styles as the label, which keeps the two level.
    int top = client.Top + (client.Height() - box) / 2;
    if (vertical == BS_TOP) top = client.Top;
    else if (vertical == BS_BOTTOM) top = client.Bottom - box;
    const int left = leftText ? client.Right - box : client.Left;
    RECT boxRect = Rect(left, top, left + box, top + box);
    UINT frame = kind == Kind::Radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (state.check == BST_CHECKED) frame |= DFCS_CHECKED;
    if (state.check == BST_INDETERMINATE) frame |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (state.pushed) frame |= DFCS_PUSHED;
    if (!enabled) frame |= DFCS_INACTIVE;
    DrawFrameControl(dc, &boxRect, DFC_BUTTON, frame);
    RECT label = leftText ? Rect(client.Left, client.Top, boxRect.Left - 4, client.Bottom)
                          : Rect(boxRect.Right + 4, client.Top, client.Right, client.Bottom);
    const RECT text = drawLabel(dc, textOf(hwnd), label, style, BS_LEFT, enabled);
    // The focus rectangle goes around the text, not the box, so a button without a caption shows
    // none. It is one pixel larger than the text and is cut to the client where the text reaches
    // the edge.
    if (state.focused && text.Width() > 0) {
        RECT focus = text.Inflate(1, 1).Intersected(client);
        DrawFocusRect(dc, &focus);
    }
}

// Draws the etched frame first, then clears a gap in its top edge and writes the caption there.
// The order matters: the edge would otherwise run through the text. The area inside the frame is
// not filled here.
void paintGroup(HWND hwnd, HDC dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = parentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    // The top edge runs through the middle of the caption line: with tmHeight 16 the caption takes
    // y = 0 to 16 and the edge starts at 8.
    RECT frame = Rect(client.Left, client.Top + metrics.tmHeight / 2, client.Right, client.Bottom);
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::string text = textOf(hwnd);
    if (text.empty()) return;
    RECT needed = Rect(0, 0, 0, 0);
    DrawText(dc, text.c_str(), -1, &needed, DT_SINGLELINE | DT_CALCRECT);
    constexpr int textLeft = 8;
    // The gap reaches 2 pixels past the text on both sides: a caption 50 wide, starting at x = 8,
    // clears 6 to 60.
    RECT behind = Rect(textLeft - 2, client.Top, textLeft + needed.Width() + 2, client.Top + metrics.tmHeight);
    FillRect(dc, &behind, brush);
    drawControlText(dc, text, Rect(textLeft, client.Top, client.Right, client.Top + metrics.tmHeight),
                    DT_SINGLELINE | DT_LEFT | DT_TOP, IsWindowEnabled(hwnd));
}

// Leaves the drawing to the parent. SendMessage returns only after the parent has handled
// WM_DRAWITEM, so the record can live on the stack. `action` tells the parent whether the whole
// button, its pushed state or its focus is to be drawn.
void paintOwnerDrawn(HWND hwnd, HDC dc, const ButtonState& state, UINT action) {
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    item.itemAction = action;
    if (state.pushed) item.itemState |= ODS_SELECTED;
    if (state.focused) item.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) item.itemState |= ODS_DISABLED;
    item.hwndItem = hwnd;
    item.hDC = dc;
    GetClientRect(hwnd, &item.rcItem);
    if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void paintButton(HWND hwnd, HDC dc, UINT ownerDrawAction = ODA_DRAWENTIRE) {
    ButtonState* state = ButtonStates::get(hwnd);
    if (!state) return;
    const DWORD style = styleOf(hwnd);
    FontScope font(dc, fontOrDefault(state->font));
    // Saved after the font is selected: RestoreDC undoes what the painters or the parent changed
    // in the DC and leaves the font to FontScope, which ends later.
    const int savedDc = SaveDC(dc);
    switch (kindOf(style)) {
    case Kind::Push: paintPushFace(hwnd, dc, *state, style, false); break;
    case Kind::Check:
    case Kind::Radio:
        // A push-like button has no third look, so BST_INDETERMINATE is shown like BST_CHECKED.
        if (style & BS_PUSHLIKE) paintPushFace(hwnd, dc, *state, style, state->check != BST_UNCHECKED);
        else paintCheck(hwnd, dc, *state, style, kindOf(style));
        break;
    case Kind::Group: paintGroup(hwnd, dc); break;
    case Kind::OwnerDraw: paintOwnerDrawn(hwnd, dc, *state, ownerDrawAction); break;
    }
    RestoreDC(dc, savedDc);
}

// Painted at once into the window, as the state changes.
void paintButtonNow(HWND hwnd, UINT ownerDrawAction = ODA_DRAWENTIRE) {
    // A hidden button changes its state without painting; WM_PAINT draws the current state once it
    // is shown.
    if (!IsWindowVisible(hwnd)) return;
    // Drawing through GetDC does not validate anything, so a WM_PAINT that is already pending
    // still arrives.
    HDC dc = GetDC(hwnd);
    paintButton(hwnd, dc, ownerDrawAction);
    ReleaseDC(hwnd, dc);
}

// The other radio buttons of the group (up to the next WS_GROUP sibling) are cleared.
void clearRadioSiblings(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    // The group starts at the nearest sibling at or before this one that has WS_GROUP.
    HWND start = hwnd;
    // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A; the loop
    // below then visits A and B, skips C and stops at D. If no earlier sibling has WS_GROUP, the
    // group starts at the first one.
    while (!(styleOf(start) & WS_GROUP)) {
        HWND previous = GetWindow(start, GW_HWNDPREV);
        if (!previous) break;
        start = previous;
    }
    for (HWND sibling = start; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        // The start usually has WS_GROUP itself and must be exempt, or the walk would end before
        // its first button.
        if (sibling != start && (styleOf(sibling) & WS_GROUP)) break;
        if (sibling == hwnd) continue;
        // Only automatic radio buttons are cleared. Sending BM_SETCHECK lets each sibling update
        // its own check, tab stop and picture, and lets a subclass see the change.
        if (typeOf(styleOf(sibling)) == BS_AUTORADIOBUTTON && SendMessage(sibling, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
            SendMessage(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What the automatic types do to their check when clicked.
void autoCheck(HWND hwnd, const ButtonState& state, DWORD style) {
    switch (typeOf(style)) {
    case BS_AUTOCHECKBOX:
        SendMessage(hwnd, BM_SETCHECK, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // The cycle is unchecked (0), checked (1), indeterminate (2) and back to unchecked, as (2
        // + 1) % 3 is 0.
        SendMessage(hwnd, BM_SETCHECK, (state.check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        // BM_SETCHECK changes this button alone. The siblings are cleared only on this click path,
        // so a program that sends BM_SETCHECK itself must clear them itself.
        SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        clearRadioSiblings(hwnd);
        break;
    default: break;
    }
}

// Ends a press: the pushed state is asked back, and a press that had pushed the button clicks.
void finishPress(HWND hwnd, bool inside) {
    ButtonState* state = ButtonStates::get(hwnd);
    if (!state) return;
    // Read before BM_SETSTATE clears it; afterwards nothing would tell whether the press had
    // pushed the button.
    const bool wasPushed = state->pushed;
    SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
    if (!IsWindow(hwnd)) return;
    if (GetCapture() == hwnd) ReleaseCapture();
    state = ButtonStates::get(hwnd);
    if (!state || !wasPushed || !inside) return;
    // The check changes before BN_CLICKED goes out, so a parent that asks BM_GETCHECK in its
    // handler gets the new value.
    autoCheck(hwnd, *state, styleOf(hwnd));
    if (IsWindow(hwnd)) notifyParent(hwnd, BN_CLICKED);
}

// Tells the dialog manager how to treat the button: the two push button codes let it move the
// default, the radio code lets it select with the arrow keys, and DLGC_STATIC marks a group box as
// taking no input.
LRESULT dialogCode(DWORD style) {
    switch (kindOf(style)) {
    case Kind::Radio: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case Kind::Group: return DLGC_STATIC;
    case Kind::Push: return DLGC_BUTTON | (isDefaultType(style) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    default: return DLGC_BUTTON;
    }
}

// The GET_ macros read the halves of lParam as signed numbers. During capture the pointer may be
// left of or above the client, where coordinates are negative and must not count as inside.
bool inClient(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    return client.Contains(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

} // namespace

LRESULT ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState* state = ButtonStates::get(hwnd);
    // Before WM_NCCREATE and after WM_NCDESTROY there is no record, and messages get default
    // handling. The other cases can therefore use `state` freely until they send a message.
    if (!state && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    // A snapshot for this message: if a handler called from here changes the style, finishPress
    // sees the change because it reads the style anew.
    const DWORD style = styleOf(hwnd);
    const Kind kind = kindOf(style);
    switch (message) {
    case WM_NCCREATE:
        ButtonStates::attach(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        ButtonStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
        // Group boxes let the controls they frame have the mouse.
        if (kind == Kind::Group) return HTTRANSPARENT;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return dialogCode(style);
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        if (kind == Kind::Group) InvalidateRect(hwnd, nullptr, TRUE);
        else paintButtonNow(hwnd);
        return result;
    }
    case WM_ENABLE:
        paintButtonNow(hwnd);
        return 0;
    // The push, check and radio painters fill the whole client themselves, so erasing first would
    // only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        // WM_PRINTCLIENT passes the DC to draw into as wParam, which is why PaintScope is given
        // it.
        PaintScope scope(hwnd, wParam);
        paintButton(hwnd, scope.dc());
        return 0;
    }
    case WM_SETFOCUS:
        state->focused = true;
        paintButtonNow(hwnd, ODA_FOCUS);
        if (style & BS_NOTIFY) notifyParent(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        // A key press holds no capture, so losing the focus is what ends it: the button comes up
        // without a click, and the later WM_KEYUP finds nothing to finish.
        if (state->keyTracking) {
            state->keyTracking = false;
            SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
        }
        if (IsWindow(hwnd)) paintButtonNow(hwnd, ODA_FOCUS);
        if (IsWindow(hwnd) && (style & BS_NOTIFY)) notifyParent(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDBLCLK:
        // These buttons report the second press of a double click and start no new press. The
        // others treat it as an ordinary press, so rapid clicking toggles a check box every time.
        if (kind == Kind::Radio || kind == Kind::OwnerDraw || (style & BS_NOTIFY)) {
            notifyParent(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (kind == Kind::Group) return 0;
        // Moving the focus runs handlers in this window and in the one that loses it, and these
        // may destroy the button; hence the two tests before the press begins.
        SetFocus(hwnd);
        if (!IsWindow(hwnd)) return 0;
        // Capture keeps WM_MOUSEMOVE and WM_LBUTTONUP coming after the pointer has left the
        // button.
        SetCapture(hwnd);
        state = ButtonStates::get(hwnd);
        if (!state) return 0;
        state->mouseTracking = true;
        SendMessage(hwnd, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (state->mouseTracking && GetCapture() == hwnd) {
            const bool inside = inClient(hwnd, lParam);
            // During a press the button follows the pointer: it comes up when the pointer leaves
            // and goes down when it returns. Moves that change nothing send nothing.
            if (inside != state->pushed) SendMessage(hwnd, BM_SETSTATE, inside ? TRUE : FALSE, 0);
        }
        return 0;
    case WM_LBUTTONUP:
        // A release without a tracked press, such as the one after a reported double click, does
        // nothing.
        if (!state->mouseTracking) return 0;
        // Cleared before finishPress, whose ReleaseCapture raises WM_CAPTURECHANGED; with the flag
        // still set, that handler would take a normal release for an interrupted press.
        state->mouseTracking = false;
        finishPress(hwnd, inClient(hwnd, lParam));
        return 0;
    case WM_CAPTURECHANGED:
        // The capture went elsewhere in the middle of a press: the press is over, without a click.
        if (state->mouseTracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            state->mouseTracking = false;
            if (state->pushed) SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_SPACE) && kind != Kind::Group && !state->keyTracking) {
            state->keyTracking = true;
            SendMessage(hwnd, BM_SETSTATE, TRUE, 0);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_KEYUP:
        if (wParam == static_cast<WPARAM>(VK_SPACE) && state->keyTracking) {
            state->keyTracking = false;
            // The pointer's place is irrelevant to the space bar, so the press counts as inside;
            // finishPress still requires the pushed state.
            finishPress(hwnd, true);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR:
        // Check boxes take + and = as "check", - as "clear".
        if (kind == Kind::Check && typeOf(style) == BS_AUTOCHECKBOX && (wParam == '+' || wParam == '=' || wParam == '-')) {
            const WPARAM wanted = wParam == '-' ? BST_UNCHECKED : BST_CHECKED;
            // A key that asks for the present value is swallowed without BN_CLICKED, unlike a
            // mouse click, which toggles.
            if (state->check != wanted) {
                SendMessage(hwnd, BM_SETCHECK, wanted, 0);
                notifyParent(hwnd, BN_CLICKED);
            }
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case BM_GETCHECK: return (kind == Kind::Check || kind == Kind::Radio) ? static_cast<LRESULT>(state->check) : 0;
    case BM_SETCHECK: {
        if (kind != Kind::Check && kind != Kind::Radio) return 0;
        // Only the two low bits count, so 5 is taken as 1. A 2 sent to a type without a third
        // state becomes BST_CHECKED.
        WPARAM check = wParam & 3;
        if (check == BST_INDETERMINATE && !isThreeState(style)) check = BST_CHECKED;
        if (check > BST_INDETERMINATE) check = BST_INDETERMINATE;
        if (kind == Kind::Radio) {
            // The checked radio button of a group is its tab stop.
            const DWORD withTab = check == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
            if (withTab != style) SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(withTab));
        }
        // SetWindowLongPtr sends style messages that a subclass may act on, so the record is
        // fetched again. The comparison comes after the tab stop step, which thus takes effect
        // even when the check stays the same.
        state = ButtonStates::get(hwnd);
        if (!state || state->check == check) return 0;
        state->check = check;
        paintButtonNow(hwnd);
        return 0;
    }
    case BM_GETSTATE: {
        // The check fills the low two bits and the flags lie above them: checked, pushed and
        // focused gives 1 | 4 | 8 = 13.
        WPARAM result = state->check;
        if (state->pushed) result |= BST_PUSHED;
        if (state->focused) result |= BST_FOCUS;
        return static_cast<LRESULT>(result);
    }
    case BM_SETSTATE: {
        const bool pushed = wParam != 0;
        // Asking for the present state paints nothing, so finishPress can send FALSE without
        // testing first.
        if (pushed == state->pushed) return 0;
        state->pushed = pushed;
        paintButtonNow(hwnd, ODA_SELECT);
        return 0;
    }
    case BM_SETSTYLE: {
        // The button's own styles occupy the low 16 bits. The window styles above them are kept,
        // whatever wParam holds there.
        const DWORD newStyle = (style & ~static_cast<DWORD>(0xFFFF)) | (static_cast<DWORD>(wParam) & 0xFFFF);
        if (newStyle != style) SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(newStyle));
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        // A press and a release at the button's corner, as the mouse would make them.
        if (!IsWindowEnabled(hwnd)) return 0;
        // An lParam of 0 is the client point (0, 0), which lies inside a button of non-zero size,
        // so the release counts as a click. The focus moves here as with a real press.
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        if (IsWindow(hwnd)) SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(state->image);
    case BM_SETIMAGE: {
        // The former handle goes back to the sender, since the button does not free it.
        HANDLE old = state->image;
        state->image = reinterpret_cast<HANDLE>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
