// The "combobox" class: a selection field (an "Edit" child for the simple and drop-down styles,
// drawn by the combo box itself for the drop-down-list style) over a "ComboLBox" list. A
// drop-down list is its own top-level popup, shown below the combo box (above it when the screen
// ends) without taking the activation, and holding the mouse capture while it is open so that a
// click anywhere else closes it.
//
// The height a drop-down combo box is made or sized with is not its height: it stays as high as
// its field and its 3-pixel frame; the list's height comes from the number of items, at most
// CB_SETMINVISIBLE of them (30 at first).

#include "platform/controls/ComboBox.h"

#include <algorithm>

#include "platform/controls/ComboInternals.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

// Child ids for the list of a simple combo box and for the edit. The popup list of the other
// styles is created without an id.
constexpr int listId = 1000;
constexpr int editId = 1001;

// One per combo box window, attached in WM_NCCREATE and released in WM_NCDESTROY. The selection is
// not kept here: the list holds it, and selection() asks for it each time.
struct ComboState {
    // Null in the drop-down-list style, where the combo box paints the field and takes the keys
    // itself.
    HWND edit = nullptr;
    HWND list = nullptr;
    // The procedure the edit had before editSubclass took its place; editSubclass hands on to it
    // what the combo box does not consume.
    WNDPROC editProcedure = nullptr;
    HFONT font = nullptr;
    // Height inside the frame, without the frame itself: 15 here makes a closed height of 15 + 2 *
    // 3 = 21.
    int fieldHeight = 15;
    bool dropped = false;
    // Draws the button pushed. Set by a click before the list drops; cleared by closeUp or
    // comboListTrackingEnded.
    bool buttonPressed = false;
    // True while the focus is in the combo box or in its edit. Both windows set and test it, so
    // that the parent hears of one gain and one loss for the pair.
    bool focused = false;
    // When set, a plain Down opens a closed list instead of moving the selection.
    bool extendedUI = false;
    // Works as an upper limit on the rows shown when the list drops, and also sets the step of
    // Page Up and Page Down.
    int minVisible = 30;
    // A least width for the dropped list; at 0 the list is as wide as the combo box.
    int droppedWidth = 0;
    // What a cancelled list goes back to; -1 stands for no selection.
    int selectionAtDrop = -1;
    bool changeAnnounced = false;  // the parent heard of a selection made in the dropped list
    std::string textAtDrop;        // the edit's text when the list dropped
};

using ComboStates = NativeState<ComboState>;

// The low two bits hold a number, not flags: simple is 1, drop-down 2, drop-down list 3. They must
// be compared whole, since 3 contains the bits of both others.
DWORD kindOf(HWND hwnd) { return styleOf(hwnd) & 3; }
bool isSimple(HWND hwnd) { return kindOf(hwnd) == CBS_SIMPLE; }
bool isDropDownList(HWND hwnd) { return kindOf(hwnd) == CBS_DROPDOWNLIST; }
bool comboOwnerDrawn(HWND hwnd) { return (styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

constexpr int frame = 3;  // the 2-pixel sunken edge and 1 pixel inside it

int closedHeight(const ComboState& s) { return s.fieldHeight + 2 * frame; }

// In client coordinates, 2 pixels inside the edge at the right. With a client width of 120, a
// scroll bar width of 17 and a closed height of 21 it is left 101, top 2, right 118, bottom 19. A
// simple combo box has no button and gets an empty rectangle, which no click can hit.
RECT buttonRect(HWND hwnd, const ComboState& s) {
    if (isSimple(hwnd)) return Rect(0, 0, 0, 0);
    const RECT client = clientOf(hwnd);
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    return Rect(client.Right - 2 - width, 2, client.Right - 2, closedHeight(s) - 2);
}

// Ends one pixel short of the button: in the same 120-pixel example the field runs from 3 to 100
// across and from 3 to 18 down. A simple combo box uses the width up to its frame.
RECT fieldRect(HWND hwnd, const ComboState& s) {
    const RECT client = clientOf(hwnd);
    const int right = isSimple(hwnd) ? client.Right - frame : buttonRect(hwnd, s).Left - 1;
    return Rect(frame, frame, right, frame + s.fieldHeight);
}

// Gives 0, as selection() gives -1, when there is no list: before create has made it and after
// WM_DESTROY has cleared the handle.
int listCount(const ComboState& s) { return s.list ? static_cast<int>(SendMessage(s.list, LB_GETCOUNT, 0, 0)) : 0; }
int selection(const ComboState& s) { return s.list ? comboListSelection(s.list) : -1; }

// Asks the length first and then the text. No selection (-1), a missing list or an index the list
// refuses all give an empty string, so callers may pass selection() unchecked.
std::string itemText(const ComboState& s, int index) {
    if (index < 0 || !s.list) return {};
    const LRESULT length = SendMessage(s.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    // One character more than the text, because LB_GETTEXT also writes the terminating null; the
    // resize below cuts it off again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(s.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Lays the children out from fieldHeight and the client size, so it must run after either changes.
// A popup list is left alone here: dropDown gives it its place in screen coordinates.
void place(HWND hwnd, ComboState& s) {
    const RECT field = fieldRect(hwnd, s);
    if (s.edit) SetWindowPos(s.edit, nullptr, field.Left, field.Top, field.Width(), field.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (s.list && isSimple(hwnd)) {
        const RECT client = clientOf(hwnd);
        // The list gets what is left under the field, and no negative height when the combo box is
        // lower than its field.
        SetWindowPos(s.list, nullptr, 0, closedHeight(s), client.Width(), std::max(0, client.Height() - closedHeight(s)),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Sets fieldHeight only. Callers follow it with keepClosedHeight and place, which bring the window
// and its children into line with the new value.
void measureField(HWND hwnd, ComboState& s) {
    s.fieldHeight = lineHeightOf(s.font) + 2;
    if (!(styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) return;
    // Owner-drawn: the field's height is asked as item -1.
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ODT_COMBOBOX;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    measure.itemID = static_cast<UINT>(-1);
    // The height from the font goes in as the proposal, so a parent that does not answer leaves it
    // standing; an answer of 0 is ignored below.
    measure.itemHeight = static_cast<UINT>(s.fieldHeight);
    if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    if (measure.itemHeight > 0) s.fieldHeight = static_cast<int>(measure.itemHeight);
}

// A simple combo box keeps the height it was given, because its list lies inside the window. For
// the others the window is resized only when its height differs, which spares needless size
// messages.
void keepClosedHeight(HWND hwnd, ComboState& s) {
    if (isSimple(hwnd)) return;
    RECT window;
    GetWindowRect(hwnd, &window);
    if (window.Height() != closedHeight(s))
        SetWindowPos(hwnd, nullptr, 0, 0, window.Width(), closedHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The field shows the list's selection.
void showSelectionInField(HWND hwnd, ComboState& s, bool selectAll) {
    if (s.edit) {
        // With nothing selected the edit is emptied, since itemText gives an empty string for -1.
        SetWindowText(s.edit, itemText(s, selection(s)).c_str());
        if (selectAll) SendMessage(s.edit, EM_SETSEL, 0, -1);
    }
    // Needed for the drop-down-list style, whose field is painted from the list's selection.
    repaint(hwnd);
}

// The way for keys, the wheel and typed letters; messages such as CB_SETCURSEL set the list
// directly and notify nobody. The index may lie outside the list: with 5 items and item 4
// selected, Down asks for 5, is clamped to 4 and changes nothing. With no selection, Down asks for
// -1 + 1 = 0 and takes the first item.
void changeSelection(HWND hwnd, ComboState& s, int index, bool notify) {
    const int count = listCount(s);
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (index == selection(s)) return;
    SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    showSelectionInField(hwnd, s, s.focused);
    if (!notify) return;
    // Noted before the parent is told, because its handler may close the list at once, and a
    // cancelling closeUp needs to know that the change was announced.
    if (s.dropped) s.changeAnnounced = true;
    // The handler may destroy the combo box and with it the state, so the window is checked before
    // s is read again.
    notifyParent(hwnd, CBN_SELCHANGE);
    // A change from the keyboard while the list is closed is final at once.
    if (IsWindow(hwnd) && !s.dropped) notifyParent(hwnd, CBN_SELENDOK);
}

// Notes what a cancel must restore, works out size and place, then shows the list and gives it the
// mouse. Does nothing for a simple combo box or a list already open.
void dropDown(HWND hwnd, ComboState& s) {
    if (s.dropped || isSimple(hwnd) || !s.list) return;
    // Sent before anything is measured, so that a parent which fills the list in its handler gets
    // a list sized for the new items.
    notifyParent(hwnd, CBN_DROPDOWN);
    if (!IsWindow(hwnd)) return;
    s.selectionAtDrop = selection(s);
    s.changeAnnounced = false;
    if (s.edit) s.textAtDrop = GetWindowTextString(s.edit);
    RECT window;
    GetWindowRect(hwnd, &window);
    // An empty list still shows one row. With 50 items and a limit of 30 the count is 30.
    const int count = std::max(1, std::min(listCount(s), s.minVisible));
    const int itemHeight = static_cast<int>(SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0));
    // The 2 pixels are the list's border, one above and one below: 30 rows of 13 pixels make 392.
    const int height = count * itemHeight + 2;
    const int width = std::max(window.Width(), s.droppedWidth);
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int top = window.Bottom;
    // The list goes above only when it does not fit below and does fit above. With a work area
    // from 0 to 1040, a combo box from 900 to 921 and a height of 392, 921 + 392 = 1313 is too
    // low, so the top becomes 900 - 392 = 508. If neither side has room it stays below.
    if (top + height > work.Bottom && window.Top - height >= work.Top) top = window.Top - height;
    // A list wider than the field stays on the screen, moved left as far as it must.
    const int left = std::max<int>(work.Left, std::min<int>(window.Left, work.Right - width));
    // Set before the list is shown and takes the capture, since closeUp and comboListCaptureLost
    // do nothing while it is false.
    s.dropped = true;
    SetWindowPos(s.list, HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const int current = selection(s);
    // Scrolls so that the selected item is in view, as the last row when it lies far down: item 40
    // with 30 rows gives top item 11, showing 11 to 40. Item 12 gives a negative number, raised to
    // 0.
    if (current >= 0) SendMessage(s.list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, current - count + 1)), 0);
    SetCapture(s.list);
    repaint(hwnd);
}

// Every way of closing the list ends here. The parent hears CBN_CLOSEUP first, then CBN_SELCHANGE
// where the selection calls for it, and last CBN_SELENDOK or CBN_SELENDCANCEL. Each notification
// may destroy the window, so it is checked before the state is used again.
void closeUp(HWND hwnd, ComboState& s, bool accepted) {
    if (!s.dropped) return;
    // Cleared first, so that a call coming back in while the list is hidden or the capture
    // released finds it closed and returns.
    s.dropped = false;
    s.buttonPressed = false;
    SendMessage(s.list, LBM_ENDTRACK, 0, 0);
    ShowWindow(s.list, SW_HIDE);
    // Another window may have taken the capture already; it must not lose it here.
    if (GetCapture() == s.list) ReleaseCapture();
    repaint(hwnd);
    notifyParent(hwnd, CBN_CLOSEUP);
    if (!IsWindow(hwnd)) return;
    if (!accepted) {
        // The selection goes back to the one the list dropped with. A choice the keys made in
        // the list showed in the field and was told to the parent: the field shows its text
        // from before again, and the parent hears of the change back.
        if (selection(s) != s.selectionAtDrop) {
            // A selectionAtDrop of -1 clears the list's selection again.
            SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(s.selectionAtDrop), 0);
            // A highlight moved without changeSelection, as when text typed into the edit is
            // matched to an item, was not announced: the edit then keeps its text and the parent
            // gets no CBN_SELCHANGE.
            if (s.changeAnnounced) {
                if (s.edit) {
                    SetWindowText(s.edit, s.textAtDrop.c_str());
                    if (s.focused) SendMessage(s.edit, EM_SETSEL, 0, -1);
                }
                notifyParent(hwnd, CBN_SELCHANGE);
                if (!IsWindow(hwnd)) return;
            }
        }
        notifyParent(hwnd, CBN_SELENDCANCEL);
        return;
    }
    // An item chosen in the list has not reached the field yet, so it is shown before the parent
    // is told and can read the new text. If the list closes on the item it opened with, only
    // CBN_SELENDOK follows.
    if (selection(s) != s.selectionAtDrop) {
        showSelectionInField(hwnd, s, s.focused);
        notifyParent(hwnd, CBN_SELCHANGE);
        if (!IsWindow(hwnd)) return;
    }
    notifyParent(hwnd, CBN_SELENDOK);
}

// F4, Alt+Down and Alt+Up drop the list, or close it taking the item highlighted.
void toggleList(HWND hwnd, ComboState& s) {
    if (s.dropped) closeUp(hwnd, s, true);
    else dropDown(hwnd, s);
}

// A system key that is Alt+Down or Alt+Up: the key message tells that Alt was held with it.
bool isAltArrow(WPARAM key, LPARAM keyData) {
    // Bit 29 of the key data is the state of Alt when the message was made, so this does not
    // depend on the keyboard state at the time of handling.
    return (key == static_cast<WPARAM>(VK_DOWN) || key == static_cast<WPARAM>(VK_UP)) && (keyData & (LPARAM{1} << 29));
}

// Keys of the combo box, also those typed into its edit. True when the key was the combo box's.
bool comboKey(HWND hwnd, ComboState& s, WPARAM key) {
    // GetKeyState returns a negative number while the key is down.
    const bool alt = GetKeyState(VK_MENU) < 0;
    switch (static_cast<int>(key)) {
    case VK_F4:
        toggleList(hwnd, s);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (alt) {
            toggleList(hwnd, s);
            return true;
        }
        // Only a closed list opens this way; once it is open, Down moves the selection as usual.
        if (s.extendedUI && !s.dropped && key == static_cast<WPARAM>(VK_DOWN)) {
            dropDown(hwnd, s);
            return true;
        }
        changeSelection(hwnd, s, selection(s) + (key == static_cast<WPARAM>(VK_UP) ? -1 : 1), true);
        return true;
    case VK_PRIOR:
    case VK_NEXT: {
        // One row less than is shown, so that a page step keeps one row in common: 30 rows give
        // 29, 8 items give 7. At least 1, or a list of one item or none would give a step of 0 or
        // less.
        const int page = std::max(1, std::min(listCount(s), s.minVisible) - 1);
        changeSelection(hwnd, s, selection(s) + (key == static_cast<WPARAM>(VK_PRIOR) ? -page : page), true);
        return true;
    }
    case VK_HOME:
    case VK_END:
        // In an edit these keys move the caret, so they are left to it.
        if (s.edit) return false;
        // End in an empty list asks for -1, which does no harm: changeSelection returns when there
        // are no items.
        changeSelection(hwnd, s, key == static_cast<WPARAM>(VK_HOME) ? 0 : listCount(s) - 1, true);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        // With the list closed the keys are not consumed and go on to the edit or the default
        // handling.
        if (!s.dropped) return false;
        // Enter accepts the highlighted item, Escape cancels.
        closeUp(hwnd, s, key == static_cast<WPARAM>(VK_RETURN));
        return true;
    default: return false;
    }
}

LRESULT editSubclass(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the field of the drop-down-list style, the one style without an edit. The highlight shows
// only while the list is closed and the combo box is enabled and has the focus.
void paintField(HWND hwnd, HDC dc, ComboState& s) {
    const RECT field = fieldRect(hwnd, s);
    const bool enabled = IsWindowEnabled(hwnd);
    const int current = selection(s);
    const bool highlighted = s.focused && !s.dropped && enabled;
    if (comboOwnerDrawn(hwnd)) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_COMBOBOX;
        draw.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        // With no selection this is -1 as an unsigned number; the parent is still asked to draw,
        // and itemData is not fetched.
        draw.itemID = static_cast<UINT>(current);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = ODS_COMBOBOXEDIT | (highlighted ? (ODS_SELECTED | ODS_FOCUS) : 0) | (enabled ? 0 : ODS_DISABLED);
        draw.hwndItem = hwnd;
        draw.hDC = dc;
        draw.rcItem = field;
        if (current >= 0) draw.itemData = static_cast<ULONG_PTR>(SendMessage(s.list, LB_GETITEMDATA, static_cast<WPARAM>(current), 0));
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    HBRUSH brush = parentBrush(hwnd, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    // Read after parentBrush, because a parent sets the text colour in the device context while it
    // answers the colour message. A disabled field takes the system's grey instead.
    const COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    FillRect(dc, &field, brush);
    RECT text = field;
    if (highlighted) {
        RECT band = field;
        fillWithSysColor(dc, band, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, textColor);
    }
    text.Left += 1;
    SetBkMode(dc, TRANSPARENT);
    FontScope font(dc, fontOrDefault(s.font));
    // DT_NOPREFIX shows an ampersand in an item as it is, rather than as an underline.
    DrawText(dc, itemText(s, current).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (highlighted) DrawFocusRect(dc, &field);
}

// Covers the whole client area, since WM_ERASEBKGND erases nothing. The order counts: background,
// field, edge, button, and the item text last. The device context is saved because the colour
// messages and the drawing change its settings.
void paint(HWND hwnd, HDC dc, ComboState& s) {
    const int saved = SaveDC(dc);
    const RECT client = clientOf(hwnd);
    HBRUSH background = parentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, background);
    RECT edge = Rect(0, 0, client.Right, closedHeight(s));
    // The field's background inside the edge.
    RECT inner = edge.Inflate(-2, -2);
    FillRect(dc, &inner, parentBrush(hwnd, dc, IsWindowEnabled(hwnd) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC));
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (!isSimple(hwnd)) {
        RECT button = buttonRect(hwnd, s);
        DrawFrameControl(dc, &button, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (s.buttonPressed ? DFCS_PUSHED | DFCS_FLAT : 0) |
                             (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE));
    }
    // In the other styles the edit paints the text itself.
    if (isDropDownList(hwnd)) paintField(hwnd, dc, s);
    RestoreDC(dc, saved);
}

// Measures first, makes the list and the edit with no size, and lets place lay them out at the
// end, once the height is settled.
void create(HWND hwnd, ComboState& s) {
    const DWORD style = styleOf(hwnd);
    measureField(hwnd, s);
    DWORD listStyle = LBS_NOTIFY | LBS_COMBOBOX | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER;
    // From here the combo box's styles are translated one by one into their list box counterparts.
    if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
    if (style & CBS_SORT) listStyle |= LBS_SORT;
    if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
    if (isSimple(hwnd)) {
        // The combo box is passed as the creation parameter in both branches. The popup list needs
        // this, because its owner is the top-level window and not the combo box.
        s.list = CreateWindowEx(0, WC_COMBOLBOX, "", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, 0, 0, hwnd,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(listId)), nullptr, hwnd);
    } else {
        // The drop-down list is a top-level window of the combo box's own window.
        s.list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WC_COMBOLBOX, "", WS_POPUP | listStyle, 0, 0, 0, 0,
                                GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, hwnd);
    }
    if (!isDropDownList(hwnd)) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
        s.edit = CreateWindowEx(0, WC_EDIT, "", editStyle, 0, 0, 0, 0, hwnd,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(editId)), nullptr, nullptr);
        // From now on the edit's messages reach editSubclass first, which lets the combo box take
        // its keys before the edit does.
        s.editProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editSubclass)));
    }
    // place still has to be called after this: when the height is already right no WM_SIZE comes,
    // and the children would stay without size.
    keepClosedHeight(hwnd, s);
    place(hwnd, s);
}

// The combo box of an edit child, and its state.
ComboState* comboOfEdit(HWND edit, HWND* combo) {
    *combo = GetParent(edit);
    return *combo ? ComboStates::get(*combo) : nullptr;
}

// Runs for each message of the edit. Keys the combo box consumes end here; the others, and the
// focus changes, also reach the edit's own procedure.
LRESULT editSubclass(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND combo = nullptr;
    ComboState* s = comboOfEdit(edit, &combo);
    // The edit's own procedure is stored in the state, so without a state only the default
    // handling is left.
    if (!s) return DefWindowProc(edit, message, wParam, lParam);
    // Copied before anything is notified, because a handler of the parent may destroy the combo
    // box and the state with it.
    const WNDPROC original = s->editProcedure;
    switch (message) {
    case WM_KEYDOWN:
        if (comboKey(combo, *s, wParam)) return 0;
        break;
    case WM_SYSKEYDOWN:
        if (isAltArrow(wParam, lParam)) toggleList(combo, *s);
        break;
    case WM_CHAR:
        // Enter and Escape close a dropped list; they are not typed.
        if (s->dropped && (wParam == '\r' || wParam == 0x1B)) return 0;
        break;
    case WM_SETFOCUS:
        // When the focus came through the combo box's own WM_SETFOCUS the flag is already set, and
        // that handler sends CBN_SETFOCUS; this one then stays silent.
        if (!s->focused) {
            s->focused = true;
            notifyParent(combo, CBN_SETFOCUS);
        }
        break;
    case WM_KILLFOCUS: {
        const LRESULT result = CallWindowProc(original, edit, message, wParam, lParam);
        HWND to = reinterpret_cast<HWND>(wParam);
        // Focus going to the combo box or its list stays within the control and is not reported as
        // a loss.
        if (to != combo && to != s->list && s->focused) {
            // Cleared before closeUp, which would otherwise select all the text of an edit that
            // has lost the focus.
            s->focused = false;
            closeUp(combo, *s, false);
            if (IsWindow(combo)) notifyParent(combo, CBN_KILLFOCUS);
        }
        return result;
    }
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProc(original, edit, message, wParam, lParam);
        // A dialog passes the key message in lParam, which may also be null. While the list is
        // open, Enter and Escape are claimed, so that they close the list and do not press the
        // dialog's default or cancel button.
        if (const auto* msg = reinterpret_cast<const MSG*>(lParam); msg && s->dropped && msg->message == WM_KEYDOWN &&
                                                                    (msg->wParam == static_cast<WPARAM>(VK_RETURN) ||
                                                                     msg->wParam == static_cast<WPARAM>(VK_ESCAPE)))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    default: break;
    }
    return CallWindowProc(original, edit, message, wParam, lParam);
}

} // namespace

// This and the next two functions are the list's way back to its combo box. Each looks the state
// up again and does nothing for a window that has none.
void comboListFinished(HWND combo, bool accepted) {
    if (ComboState* s = ComboStates::get(combo)) closeUp(combo, *s, accepted);
}

// Losing the capture cancels the choice. When closeUp releases the capture itself, dropped is
// already false and nothing more happens.
void comboListCaptureLost(HWND combo) {
    ComboState* s = ComboStates::get(combo);
    if (s && s->dropped) closeUp(combo, *s, false);
}

// Lets the button come up again without closing the list.
void comboListTrackingEnded(HWND combo) {
    ComboState* s = ComboStates::get(combo);
    if (!s) return;
    s->buttonPressed = false;
    repaint(combo);
}

// The list is the store for items, item data and selection: most CB_ messages are passed to it as
// their LB_ counterparts, and the cases here add what the field, the edit or the parent needs.
LRESULT ComboBoxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboState* s = ComboStates::get(hwnd);
    // Windows sends some messages before WM_NCCREATE, when there is no state to work with.
    // WM_NCCREATE passes because it attaches the state; s is still null in that case.
    if (!s && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        ComboStates::attach(hwnd);
        // Scroll-bar styles are the list's: the combo box's own window shows none.
        SetWindowLongPtr(hwnd, GWL_STYLE, styleOf(hwnd) & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL));
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CREATE: create(hwnd, *s); return 0;
    case WM_DESTROY:
        // The drop-down list is not a child: it goes with its combo box.
        if (s->list && !isSimple(hwnd)) DestroyWindow(s->list);
        // Later calls to listCount, selection and itemText then see no list and give their empty
        // answers.
        s->list = nullptr;
        return 0;
    case WM_NCDESTROY:
        ComboStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_WINDOWPOSCHANGING: {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        // Whatever height is asked for, the closed height replaces it: a drop-down combo box sized
        // to 200 with a 15-pixel field becomes 21 high. Moves without a size are left alone.
        if (position && !(position->flags & SWP_NOSIZE) && !isSimple(hwnd)) position->cy = closedHeight(*s);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_SIZE: place(hwnd, *s); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, FALSE);
        if (s->list) SendMessage(s->list, WM_SETFONT, wParam, FALSE);
        // The order matters: the field is measured with the new font, the window takes its height
        // from the field, and the children are laid out in the window.
        measureField(hwnd, *s);
        keepClosedHeight(hwnd, *s);
        place(hwnd, *s);
        if (LOWORD(lParam)) repaint(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Claims the erasing as done; paint fills the background itself, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *s);
        return 0;
    }
    case WM_ENABLE:
        if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
        if (s->list) EnableWindow(s->list, static_cast<BOOL>(wParam));
        repaint(hwnd);
        return 0;
    case WM_SETFOCUS:
        // Set before the focus moves on to the edit, so that the edit's handler sees it and does
        // not announce the focus a second time.
        s->focused = true;
        if (s->edit) {
            SetFocus(s->edit);
            SendMessage(s->edit, EM_SETSEL, 0, -1);
        }
        repaint(hwnd);
        notifyParent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        // Focus moving to the combo box's own edit is not a loss.
        HWND to = reinterpret_cast<HWND>(wParam);
        if (to && (to == s->edit || to == s->list)) return 0;
        s->focused = false;
        // Leaving the control cancels an open list.
        closeUp(hwnd, *s, false);
        if (!IsWindow(hwnd)) return 0;
        repaint(hwnd);
        notifyParent(hwnd, CBN_KILLFOCUS);
        return 0;
    }
    case WM_GETDLGCODE: {
        // Keeps a dialog from using the arrow keys to move between controls.
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
        if (const auto* msg = reinterpret_cast<const MSG*>(lParam); msg && s->dropped && msg->message == WM_KEYDOWN &&
                                                                    (msg->wParam == static_cast<WPARAM>(VK_RETURN) ||
                                                                     msg->wParam == static_cast<WPARAM>(VK_ESCAPE)))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Taking the focus notifies the parent, which may destroy the combo box; hence the check
        // and the fresh look-up of the state below.
        if (!s->focused) SetFocus(s->edit ? s->edit : hwnd);
        if (!IsWindow(hwnd)) return 0;
        s = ComboStates::get(hwnd);
        if (isSimple(hwnd)) return 0;
        // A drop-down-list combo box drops from anywhere; a drop-down one from its button.
        if (!isDropDownList(hwnd) && !buttonRect(hwnd, *s).Contains(point)) return 0;
        // A click on an open combo box closes it without taking the highlighted item.
        if (s->dropped) {
            closeUp(hwnd, *s, false);
            return 0;
        }
        // Set before dropDown, whose repaint then shows the button pushed.
        s->buttonPressed = true;
        dropDown(hwnd, *s);
        // The list may not have opened, or the window may be gone after CBN_DROPDOWN; tracking
        // starts only when both held.
        if (IsWindow(hwnd) && s->dropped) SendMessage(s->list, LBM_STARTTRACK, 0, 0);
        return 0;
    }
    case WM_KEYDOWN:
        if (comboKey(hwnd, *s, wParam)) return 0;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Alt+Down and Alt+Up come as system keys, Alt being held; the default handling still sees
        // them, so that Alt let go afterwards opens no menu.
        if (isAltArrow(wParam, lParam)) toggleList(hwnd, *s);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR:
        if (isDropDownList(hwnd) && wParam >= ' ') {
            const std::string prefix(1, static_cast<char>(wParam));
            // The search begins after the selected item and wraps round, so typing the same letter
            // again steps through the items that start with it. With Apple, Avocado and Banana and
            // Apple selected, "a" finds Avocado and a second "a" finds Apple.
            const LRESULT found =
                SendMessage(s->list, LB_FINDSTRING, static_cast<WPARAM>(selection(*s)), reinterpret_cast<LPARAM>(prefix.c_str()));
            if (found != LB_ERR) changeSelection(hwnd, *s, static_cast<int>(found), true);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (!s->dropped && s->focused) {
            // Rolling away from the user gives a positive delta and moves up: 240 / 120 = 2 items.
            // The limits of the list are kept by changeSelection.
            changeSelection(hwnd, *s, selection(*s) - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA, true);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_COMMAND:
        // The edit's notifications become the combo box's.
        if (reinterpret_cast<HWND>(lParam) == s->edit) {
            switch (HIWORD(wParam)) {
            case EN_CHANGE:
                if (s->dropped) {
                    const std::string text = GetWindowTextString(s->edit);
                    const LRESULT found = SendMessage(s->list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
                    // Set directly in the list, so the text being typed is not replaced and no
                    // CBN_SELCHANGE goes out. Without a match the highlight stays where it was.
                    if (found != LB_ERR) SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
                }
                notifyParent(hwnd, CBN_EDITCHANGE);
                break;
            case EN_UPDATE: notifyParent(hwnd, CBN_EDITUPDATE); break;
            default: break;
            }
        }
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
        // The children's colours are the combo box's parent's choice.
        HWND parent = GetParent(hwnd);
        LRESULT brush = parent ? SendMessage(parent, message, wParam, lParam) : 0;
        // A parent that returns no brush has made no choice, so the default colours apply.
        return brush ? brush : DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_SETTEXT: {
        if (isDropDownList(hwnd)) {
            // This style has no text of its own: setting the text selects the item that matches it
            // as a whole, and fails with the selection unchanged when there is none. The parent is
            // not notified.
            const LRESULT found = SendMessage(s->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
            if (found == LB_ERR) return CB_ERR;
            SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            repaint(hwnd);
            return TRUE;
        }
        DefWindowProc(hwnd, message, wParam, lParam);
        return s->edit ? SendMessage(s->edit, WM_SETTEXT, wParam, lParam) : TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (s->edit) return SendMessage(s->edit, message, wParam, lParam);
        const std::string text = itemText(*s, selection(*s));
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        // A buffer of size 0 must be caught here, as wParam - 1 below would wrap round to a huge
        // number.
        if (wParam == 0 || !lParam) return 0;
        // The buffer size includes the terminating null: for "Green" and a size of 4, "Gre" is
        // copied and 3 is returned.
        const std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    // The list's owner-draw requests go on under the combo box's own id, the one the parent knows.
    // The parent's answer is returned, which the comparison of sorted items depends on.
    case WM_COMPAREITEM: return GetParent(hwnd) ? SendMessage(GetParent(hwnd), message, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), lParam) : 0;
    case CB_ADDSTRING: return SendMessage(s->list, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return SendMessage(s->list, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        const LRESULT result = SendMessage(s->list, LB_DELETESTRING, wParam, lParam);
        // The deleted item may be the one shown in the field.
        repaint(hwnd);
        return result;
    }
    case CB_RESETCONTENT:
        SendMessage(s->list, LB_RESETCONTENT, 0, 0);
        repaint(hwnd);
        return CB_OKAY;
    case CB_GETCOUNT: return SendMessage(s->list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return selection(*s);
    case CB_SETCURSEL: {
        // The cast through a pointer-sized integer brings back the sign of a -1 passed as WPARAM.
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        const LRESULT result = SendMessage(s->list, LB_SETCURSEL, wParam, 0);
        // An index the list refuses clears the selection too, so the field is emptied while CB_ERR
        // is returned.
        if (index < 0 || result == LB_ERR) SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        showSelectionInField(hwnd, *s, false);
        return result == LB_ERR ? CB_ERR : result;
    }
    case CB_GETLBTEXT: return SendMessage(s->list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(s->list, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return SendMessage(s->list, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return SendMessage(s->list, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return SendMessage(s->list, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessage(s->list, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        const LRESULT found = SendMessage(s->list, LB_FINDSTRING, wParam, lParam);
        // No match leaves both the selection and the field as they are.
        if (found != LB_ERR) {
            SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            showSelectionInField(hwnd, *s, false);
        }
        return found;
    }
    case CB_GETTOPINDEX: return SendMessage(s->list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return SendMessage(s->list, LB_SETTOPINDEX, wParam, 0) == LB_ERR ? CB_ERR : 0;
    case CB_GETITEMHEIGHT:
        // A negative index means the field, any other an item of the list.
        if (static_cast<int>(static_cast<std::intptr_t>(wParam)) < 0) return s->fieldHeight;
        return SendMessage(s->list, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETITEMHEIGHT:
        if (static_cast<int>(static_cast<std::intptr_t>(wParam)) < 0) {
            const int height = LOWORD(lParam);
            if (height <= 0) return CB_ERR;
            // Holds until the next WM_SETFONT, which measures the field anew.
            s->fieldHeight = height;
            keepClosedHeight(hwnd, *s);
            place(hwnd, *s);
            repaint(hwnd);
            return CB_OKAY;
        }
        return SendMessage(s->list, LB_SETITEMHEIGHT, wParam, lParam) == LB_ERR ? CB_ERR : CB_OKAY;
    case CB_SHOWDROPDOWN:
        if (wParam) dropDown(hwnd, *s);
        else closeUp(hwnd, *s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam) return CB_ERR;
        RECT window;
        GetWindowRect(hwnd, &window);
        RECT list = window;
        // With the list closed, the result is just the combo box's own rectangle.
        if (s->list && s->dropped) GetWindowRect(s->list, &list);
        *reinterpret_cast<RECT*>(lParam) = Rect(window.Left, window.Top, std::max(window.Right, list.Right), std::max(window.Bottom, list.Bottom));
        return TRUE;
    }
    // Only stored: a list already open keeps its width until it drops again.
    case CB_SETDROPPEDWIDTH: s->droppedWidth = static_cast<int>(wParam); return s->droppedWidth;
    case CB_GETDROPPEDWIDTH: {
        RECT window;
        GetWindowRect(hwnd, &window);
        // The stored width is a minimum: 80 on a combo box 120 wide reports 120.
        return std::max(window.Width(), s->droppedWidth);
    }
    case CB_SETEXTENDEDUI: s->extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s->extendedUI ? TRUE : FALSE;
    case CB_SETMINVISIBLE:
        // Refusing 0 and less keeps minVisible at 1 or more.
        if (static_cast<int>(wParam) <= 0) return FALSE;
        s->minVisible = static_cast<int>(wParam);
        return TRUE;
    case CB_GETMINVISIBLE: return s->minVisible;
    case CB_GETEDITSEL: return s->edit ? SendMessage(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (!s->edit) return CB_ERR;
        // Start and end come packed as two 16-bit halves; the casts to short keep their sign, so
        // that an end of -1 still means the end of the text.
        SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))), static_cast<short>(HIWORD(lParam)));
        return TRUE;
    case CB_LIMITTEXT: return s->edit ? SendMessage(s->edit, EM_LIMITTEXT, wParam, 0) : CB_ERR;
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        if (!info) return FALSE;
        info->rcItem = fieldRect(hwnd, *s);
        info->rcButton = buttonRect(hwnd, *s);
        info->stateButton = s->buttonPressed ? STATE_SYSTEM_PRESSED : 0;
        info->hwndCombo = hwnd;
        // Without an edit the combo box itself counts as the field's window.
        info->hwndItem = s->edit ? s->edit : hwnd;
        info->hwndList = s->list;
        return TRUE;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls

// The answer comes from the window procedure, which returns FALSE for a null info.
BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
    return SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
}
