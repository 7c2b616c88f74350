// The "listbox" class and "ComboLBox", the list of a combo box: items with texts and data,
// single, multiple and extended selection, owner-drawn items of fixed or varying height,
// scrolling, keyboard and mouse.
//
// A combo box's list tells its combo box rather than its parent: colours are asked of the combo
// box (WM_CTLCOLORLISTBOX), owner drawing goes to the combo box's parent as ODT_COMBOBOX items,
// and the end of a selection by mouse or key is reported to the combo box, which closes a
// dropped list.

#include "platform/controls/ListBox.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cctype>

#include "platform/controls/ComboInternals.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

// One entry of the list. Whether text or data carries its meaning depends on the window style: see
// hasStrings.
struct Item {
    std::string text;
    // In a list without strings this is the value passed to LB_ADDSTRING or LB_INSERTSTRING;
    // otherwise it stays 0 until LB_SETITEMDATA sets it.
    ULONG_PTR data = 0;
    // Read only in lists with multiple or extended selection; a single-selection list compares the
    // index with the caret instead.
    bool selected = false;
    // 0 means the item has no height of its own and takes the list's itemHeight.
    int height = 0;
};

// The state of one list window, reached through ListStates from WM_NCCREATE until WM_NCDESTROY.
// Caret, anchor and top are indices into items, so code that inserts or removes items must shift
// or clamp them as well.
struct ListState {
    std::vector<Item> items;
    int caret = -1;   // the focused item; the selection of a single-selection list
    int anchor = -1;  // the fixed end of an extended selection
    // The first item shown, counted in items and not in pixels. Scrolling keeps it between 0 and
    // the last index, or at 0 when the list is empty.
    int top = 0;
    // Replaced by measureFixed during WM_NCCREATE and again whenever the font is set.
    int itemHeight = 13;
    HFONT font = nullptr;
    bool focused = false;
    // A mouse press that began on the list is still held; cleared by the release or by the loss of
    // the capture.
    bool tracking = false;
    bool comboTracking = false;  // between LBM_STARTTRACK and LBM_ENDTRACK
    // Null for an ordinary list box. When set, it redirects owner drawing, colours, notifications
    // and the handling of the mouse.
    HWND combo = nullptr;
    int horizontalExtent = 0;
    bool barHiddenForFit = false;  // the list took its own WS_VSCROLL away while its items fit
    bool lendingMouse = false;     // a dropped list's scroll bar tracks a press
};

using ListStates = NativeState<ListState>;

bool listOwnerDrawn(HWND hwnd) { return (styleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list without LBS_HASSTRINGS keeps only the caller's values, so adding, searching
// and reading text must all ask this first and treat lParam as a number when it is false.
bool hasStrings(HWND hwnd) { return !listOwnerDrawn(hwnd) || (styleOf(hwnd) & LBS_HASSTRINGS); }
bool multiSelect(HWND hwnd) { return (styleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int count(const ListState& s) { return static_cast<int>(s.items.size()); }
bool valid(const ListState& s, int index) { return index >= 0 && index < count(s); }

// Where owner drawing and notifications go: a combo box's parent for its list.
HWND ownerOf(HWND hwnd, const ListState& s) { return s.combo ? GetParent(s.combo) : GetParent(hwnd); }
// Owner-draw messages carry the identity of the combo box for its list, so its parent sees the
// control it knows and not the inner list window.
HWND itemWindowOf(HWND hwnd, const ListState& s) { return s.combo ? s.combo : hwnd; }
UINT controlIdOf(HWND hwnd, const ListState& s) { return static_cast<UINT>(GetDlgCtrlID(itemWindowOf(hwnd, s))); }

void notify(HWND hwnd, const ListState& s, WORD code) {
    if (s.combo) return;  // a combo box reports for its list
    if (styleOf(hwnd) & LBS_NOTIFY) notifyParent(hwnd, code);
}

// An index outside the list gives the shared height instead of failing, which lets itemRect answer
// for index 0 of an empty list.
int itemHeightOf(const ListState& s, int index) {
    if (valid(s, index) && s.items[static_cast<std::size_t>(index)].height > 0) return s.items[static_cast<std::size_t>(index)].height;
    return s.itemHeight;
}

// Counts the items that fit completely, starting at the current top. A client area 40 high with
// items of 13 gives 3, as 39 fits and 52 does not. The result is at least 1, so paging and the
// scroll bar have a usable page even when the first item is taller than the window. Near the end
// of the list it counts only the items that are left.
int visibleCount(HWND hwnd, const ListState& s) {
    const int height = clientOf(hwnd).Height();
    int used = 0, n = 0;
    for (int i = s.top; i < count(s); ++i) {
        used += itemHeightOf(s, i);
        if (used > height) break;
        ++n;
    }
    return std::max(1, n);
}

// Adds up heights from the top item, because they may differ from item to item. Items above the
// top get negative coordinates: with top 3 and heights of 13, item 1 spans -26 to -13. The caller
// must pass an index within the list, or 0 when it is empty.
RECT itemRect(HWND hwnd, const ListState& s, int index) {
    const RECT client = clientOf(hwnd);
    int y = 0;
    if (index >= s.top) {
        for (int i = s.top; i < index; ++i) y += itemHeightOf(s, i);
    } else {
        for (int i = index; i < s.top; ++i) y -= itemHeightOf(s, i);
    }
    return Rect(client.Left, y, client.Right, y + itemHeightOf(s, index));
}

// Only the vertical position counts, and each item owns its upper edge but not its lower one: with
// top 4 and heights of 13, y = 12 is item 4 and y = 13 is item 5. Points above the client area or
// below the last item give -1. A point below the client area can still hit an item that is
// scrolled out, so callers that care test the client rectangle too.
int itemAt(HWND hwnd, const ListState& s, POINT point) {
    int y = 0;
    for (int i = s.top; i < count(s); ++i) {
        const int h = itemHeightOf(s, i);
        if (point.Y >= y && point.Y < y + h) return i;
        y += h;
    }
    (void)hwnd;
    return -1;
}

// Must run after whatever changes the number of items, their heights, the top or the client size,
// since the range, page and position all derive from these.
void updateScrollBar(HWND hwnd, ListState& s) {
    const bool keptDisabled = (styleOf(hwnd) & LBS_DISABLENOSCROLL) != 0;
    if (!keptDisabled) {
        // A list whose items all fit shows no bar, unless it asked to keep a disabled one; the bar
        // comes back when they overflow. A bar someone else took away stays away.
        const bool fits = count(s) <= visibleCount(hwnd, s);
        if (fits && (styleOf(hwnd) & WS_VSCROLL)) {
            // The flag is set before the bar goes, because hiding it can change the client size
            // and bring WM_SIZE back into this function. It is also what later allows the bar to
            // return.
            s.barHiddenForFit = true;
            ShowScrollBar(hwnd, SB_VERT, FALSE);
        } else if (!fits && s.barHiddenForFit) {
            s.barHiddenForFit = false;
            ShowScrollBar(hwnd, SB_VERT, TRUE);
        }
    }
    // A list created without a bar has nothing to update. One that hid its own bar carries on.
    if (!(styleOf(hwnd) & WS_VSCROLL) && !s.barHiddenForFit) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (keptDisabled ? SIF_DISABLENOSCROLL : 0);
    info.nMin = 0;
    // The range is in items. With 20 items and 5 visible the range is 0 to 19 with a page of 5, so
    // the thumb stops at 15, where the last page begins.
    info.nMax = std::max(0, count(s) - 1);
    info.nPage = static_cast<UINT>(visibleCount(hwnd, s));
    info.nPos = s.top;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The limit is the last item and not the last page, so callers that want the final page filled
// must limit the value first, as WM_VSCROLL does. An unchanged top returns early without a
// repaint.
void setTop(HWND hwnd, ListState& s, int top) {
    top = std::clamp(top, 0, std::max(0, count(s) - 1));
    if (top == s.top) return;
    s.top = top;
    updateScrollBar(hwnd, s);
    redraw(hwnd);
}

// Scrolls no further than needed: an item above the top becomes the top, and an item below moves
// up one step at a time, since differing heights rule out computing the new top directly. The test
// s.top < index ends the loop for an item taller than the window. An index of -1 is ignored.
void showItem(HWND hwnd, ListState& s, int index) {
    if (!valid(s, index)) return;
    if (index < s.top) {
        setTop(hwnd, s, index);
        return;
    }
    while (index >= s.top + visibleCount(hwnd, s) && s.top < index) setTop(hwnd, s, s.top + 1);
}

// Asks the owner for the height of one item, offering the shared height as the default. It runs
// after the item is in the list, because the request carries its index and data.
void measure(HWND hwnd, ListState& s, int index) {
    if (!(styleOf(hwnd) & LBS_OWNERDRAWVARIABLE) || !valid(s, index)) return;
    MEASUREITEMSTRUCT measureItem;
    measureItem.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
    measureItem.CtlID = controlIdOf(hwnd, s);
    measureItem.itemID = static_cast<UINT>(index);
    measureItem.itemHeight = static_cast<UINT>(s.itemHeight);
    measureItem.itemData = s.items[static_cast<std::size_t>(index)].data;
    if (HWND owner = ownerOf(hwnd, s)) SendMessage(owner, WM_MEASUREITEM, measureItem.CtlID, reinterpret_cast<LPARAM>(&measureItem));
    s.items[static_cast<std::size_t>(index)].height = static_cast<int>(measureItem.itemHeight);
}

// Sets the shared height from the font and, for LBS_OWNERDRAWFIXED, lets the owner replace it. An
// answer of 0 keeps the font's line height. Because it starts from the font each time, it also
// discards a shared height set earlier through LB_SETITEMHEIGHT.
void measureFixed(HWND hwnd, ListState& s) {
    s.itemHeight = lineHeightOf(s.font);
    if (!(styleOf(hwnd) & LBS_OWNERDRAWFIXED)) return;
    MEASUREITEMSTRUCT measureItem;
    measureItem.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
    measureItem.CtlID = controlIdOf(hwnd, s);
    measureItem.itemHeight = static_cast<UINT>(s.itemHeight);
    if (HWND owner = ownerOf(hwnd, s)) SendMessage(owner, WM_MEASUREITEM, measureItem.CtlID, reinterpret_cast<LPARAM>(&measureItem));
    if (measureItem.itemHeight > 0) s.itemHeight = static_cast<int>(measureItem.itemHeight);
}

HBRUSH listBrush(HWND hwnd, const ListState& s, HDC dc) {
    if (!s.combo) return parentBrush(hwnd, dc, WM_CTLCOLORLISTBOX);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessage(s.combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    // A combo box that supplies no brush gets the default one, so painting has a background either
    // way.
    return brush ? brush : reinterpret_cast<HBRUSH>(DefWindowProc(hwnd, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                                  reinterpret_cast<LPARAM>(hwnd)));
}

// Draws one item, or hands it whole to the owner, who then also draws the selection and the focus.
// The index must be valid, as the item is read unchecked.
void drawItem(HWND hwnd, ListState& s, HDC dc, int index, HBRUSH background, COLORREF textColor) {
    const RECT r = itemRect(hwnd, s, index);
    const Item& item = s.items[static_cast<std::size_t>(index)];
    // Single-selection lists do not maintain the item flags, so the caret decides for them.
    const bool selected = multiSelect(hwnd) ? item.selected : index == s.caret;
    const bool focusedItem = s.focused && index == s.caret;
    if (listOwnerDrawn(hwnd)) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
        draw.CtlID = controlIdOf(hwnd, s);
        draw.itemID = static_cast<UINT>(index);
        draw.itemAction = ODA_DRAWENTIRE;
        if (selected) draw.itemState |= ODS_SELECTED;
        if (focusedItem) draw.itemState |= ODS_FOCUS;
        if (!IsWindowEnabled(hwnd)) draw.itemState |= ODS_DISABLED;
        // A combo box's list items are the combo box's, as its field is.
        draw.hwndItem = itemWindowOf(hwnd, s);
        draw.hDC = dc;
        draw.rcItem = r;
        draw.itemData = item.data;
        if (HWND owner = ownerOf(hwnd, s)) SendMessage(owner, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    if (selected) {
        fillWithSysColor(dc, r, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        FillRect(dc, &r, background);
        SetTextColor(dc, IsWindowEnabled(hwnd) ? textColor : GetSysColor(COLOR_GRAYTEXT));
    }
    // The two pixels of indent apply to the text only; the highlight and the focus rectangle cover
    // the full width.
    RECT text = Rect(r.Left + 2, r.Top, r.Right, r.Bottom);
    DrawText(dc, item.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
    if (focusedItem) DrawFocusRect(dc, &r);
}

void paint(HWND hwnd, HDC dc, ListState& s) {
    const int saved = SaveDC(dc);
    const RECT client = clientOf(hwnd);
    // The window that answers the colour request may set the text colour on the device context. So
    // the request comes first and the colour is read right after it, before drawItem overwrites it
    // for selected or disabled items.
    HBRUSH background = listBrush(hwnd, s, dc);
    const COLORREF textColor = GetTextColor(dc);
    FillRect(dc, &client, background);
    FontScope font(dc, fontOrDefault(s.font));
    SetBkMode(dc, TRANSPARENT);
    for (int i = s.top; i < count(s); ++i) {
        const RECT r = itemRect(hwnd, s, i);
        // Items are laid out downwards, so the first one that starts below the client area ends
        // the work; a partly visible last item is still drawn.
        if (r.Top >= client.Bottom) break;
        drawItem(hwnd, s, dc, i, background, textColor);
    }
    // An empty list with the focus still shows where the focus is.
    if (s.focused && count(s) == 0 && !s.combo) {
        RECT focus = Rect(client.Left, client.Top, client.Right, client.Top + s.itemHeight);
        DrawFocusRect(dc, &focus);
    }
    RestoreDC(dc, saved);
}

// The common end of LB_ADDSTRING and LB_INSERTSTRING; returns the index the item received. A
// negative index, or one beyond the end, appends. The item is copied into the list, so the
// caller's text need not outlive the call.
int insertAt(HWND hwnd, ListState& s, int index, LPARAM lParam) {
    Item item;
    if (hasStrings(hwnd)) item.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    else item.data = static_cast<ULONG_PTR>(lParam);
    if (index < 0 || index > count(s)) index = count(s);
    s.items.insert(s.items.begin() + index, item);
    // Keeps caret and anchor on the items they were on: inserting at 2 moves a caret of 2 to 3 and
    // leaves a caret of 1 alone. The value -1 is never shifted, because index is at least 0 here.
    if (s.caret >= index) ++s.caret;
    if (s.anchor >= index) ++s.anchor;
    measure(hwnd, s, index);
    updateScrollBar(hwnd, s);
    redraw(hwnd);
    return index;
}

// Returns the position behind all entries that compare less or equal without regard to case, so
// equal texts stay in the order they were added: "pear" added to "Apple", "Pear", "Plum" goes to
// 2. The scan stops at the first greater text and so relies on the list already being in order.
int sortedPosition(const ListState& s, const std::string& text) {
    auto lower = [](std::string value) {
        // The character is taken as unsigned because std::tolower is undefined for negative values
        // other than EOF, which bytes above 127 would be where char is signed.
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return value;
    };
    const std::string key = lower(text);
    int at = 0;
    while (at < count(s) && lower(s.items[static_cast<std::size_t>(at)].text) <= key) ++at;
    return at;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix, bool exact) {
    return exact ? SameText(text, prefix) : StartsText(prefix, text);
}

// Searches behind `after`, wraps at the end and tries the start item last: with 5 items and a
// start of 3 the order is 4, 0, 1, 2, 3. A start of -1 searches from item 0. Without strings,
// lParam is compared with the item data and `exact` makes no difference.
LRESULT find(const ListState& s, WPARAM after, LPARAM lParam, bool exact, bool strings) {
    if (count(s) == 0) return LB_ERR;
    const int start = static_cast<int>(static_cast<std::intptr_t>(after));
    for (int step = 1; step <= count(s); ++step) {
        const int i = ((start < 0 ? -1 : start) + step) % count(s);
        const Item& item = s.items[static_cast<std::size_t>(i)];
        if (strings ? startsWithNoCase(item.text, lParam ? reinterpret_cast<const char*>(lParam) : "", exact)
                    : item.data == static_cast<ULONG_PTR>(lParam))
            return i;
    }
    return LB_ERR;
}

// Moves the one selection, which is the caret; an invalid index clears it. Choosing the current
// item again does nothing, so LBN_SELCHANGE reports real changes only. Callers pass notifyChange
// as false for changes made by the program and for a combo box's list.
void selectSingle(HWND hwnd, ListState& s, int index, bool notifyChange) {
    if (index == s.caret) return;
    s.caret = valid(s, index) ? index : -1;
    s.anchor = s.caret;
    showItem(hwnd, s, s.caret);
    redraw(hwnd);
    if (notifyChange) notify(hwnd, s, LBN_SELCHANGE);
}

// Takes the ends in either order and cuts them to the list, so 7 to 3 marks 3 to 7 and an end
// beyond the last item is harmless. It does not repaint; the callers do that once afterwards.
void selectRange(ListState& s, int from, int to, bool select) {
    if (from > to) std::swap(from, to);
    for (int i = std::max(0, from); i <= to && i < count(s); ++i) s.items[static_cast<std::size_t>(i)].selected = select;
}

// A click or key at `index`, with the modifier keys deciding for extended selection.
void choose(HWND hwnd, ListState& s, int index, bool toggle, bool extend) {
    if (!valid(s, index) || (styleOf(hwnd) & LBS_NOSEL)) return;
    if (!multiSelect(hwnd)) {
        selectSingle(hwnd, s, index, true);
        return;
    }
    if (styleOf(hwnd) & LBS_MULTIPLESEL) {
        // Without toggle, as when a character is typed, a multiple-selection list moves just the
        // caret and leaves the marks alone.
        if (toggle) s.items[static_cast<std::size_t>(index)].selected = !s.items[static_cast<std::size_t>(index)].selected;
    } else if (extend && valid(s, s.anchor)) {
        for (Item& item : s.items) item.selected = false;
        selectRange(s, s.anchor, index, true);
    } else if (toggle) {
        s.items[static_cast<std::size_t>(index)].selected = !s.items[static_cast<std::size_t>(index)].selected;
        s.anchor = index;
    } else {
        for (Item& item : s.items) item.selected = false;
        s.items[static_cast<std::size_t>(index)].selected = true;
        s.anchor = index;
    }
    s.caret = index;
    showItem(hwnd, s, index);
    redraw(hwnd);
    notify(hwnd, s, LBN_SELCHANGE);
}

// Returns true when the key is used up; false sends it on to DefWindowProc. Movement keys only
// compute a target, which is clamped to the list afterwards, so Down with no caret (-1) lands on
// item 0.
bool keyDown(HWND hwnd, ListState& s, WPARAM key) {
    int target = s.caret;
    const int page = visibleCount(hwnd, s);
    switch (static_cast<int>(key)) {
    case VK_UP: target = s.caret - 1; break;
    case VK_DOWN: target = s.caret + 1; break;
    // Paging keeps one item in common with the page before: with 10 visible items and the caret at
    // 12, Page Up goes to 3 and Page Down to 21.
    case VK_PRIOR: target = s.caret - page + 1; break;
    case VK_NEXT: target = s.caret + page - 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count(s) - 1; break;
    case VK_SPACE:
        if (styleOf(hwnd) & LBS_MULTIPLESEL) choose(hwnd, s, s.caret, true, false);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        // For a combo box's list, Return accepts the selection and Escape gives it up. An ordinary
        // list leaves both keys to default handling.
        if (s.combo) comboListFinished(s.combo, key == static_cast<WPARAM>(VK_RETURN));
        return s.combo != nullptr;
    default: return false;
    }
    if (count(s) == 0) return true;
    target = std::clamp(target, 0, count(s) - 1);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // In a multiple-selection list the arrows move the caret without marking anything; the space
    // bar does the marking.
    if (styleOf(hwnd) & LBS_MULTIPLESEL) {
        s.caret = target;
        showItem(hwnd, s, target);
        redraw(hwnd);
    } else {
        choose(hwnd, s, target, false, shift && (styleOf(hwnd) & LBS_EXTENDEDSEL));
    }
    return true;
}

// Each character is a search of its own for items starting with it. The search begins behind the
// caret, so typing the same letter again steps through the matches and wraps round. Control
// characters are ignored.
void typed(HWND hwnd, ListState& s, WPARAM character) {
    if (character < ' ' || !hasStrings(hwnd)) return;
    const std::string prefix(1, static_cast<char>(character));
    const LRESULT found = find(s, static_cast<WPARAM>(s.caret), reinterpret_cast<LPARAM>(prefix.c_str()), false, true);
    if (found != LB_ERR) choose(hwnd, s, static_cast<int>(found), false, false);
}

// A press of a dropped list (which holds the mouse) at `point`, outside its client area: when it
// is on the list's own scroll bar, it goes to the non-client handling as the bar's press, while
// the list lends the mouse to whatever tracks it there; true when it was the bar's.
bool pressOnOwnScrollBar(HWND hwnd, UINT message, POINT point) {
    POINT screen = point;
    // WM_NCHITTEST and the non-client button messages take screen coordinates, while the press
    // arrived in client coordinates.
    ClientToScreen(hwnd, &screen);
    const LPARAM where = MAKELPARAM(static_cast<WORD>(screen.X), static_cast<WORD>(screen.Y));
    const LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, where);
    if (hit != HTVSCROLL && hit != HTHSCROLL) return false;
    if (ListState* s = ListStates::get(hwnd)) s->lendingMouse = true;
    SendMessage(hwnd, message == WM_LBUTTONDBLCLK ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), where);
    // The press may be tracked until the button is released, and handlers running meanwhile can
    // destroy the window, so the state is looked up again. A result of true may therefore mean
    // that the list is gone, and the caller must return without touching its state.
    ListState* s = IsWindow(hwnd) ? ListStates::get(hwnd) : nullptr;
    if (!s) return true;
    s->lendingMouse = false;
    // The bar's tracking took the capture. A list that is still open needs it back to notice
    // presses outside itself; one closed in the meantime must not take it.
    if (IsWindowVisible(hwnd) && GetCapture() != hwnd) SetCapture(hwnd);
    return true;
}

} // namespace

// The list's selection as its combo box reads it.
int comboListSelection(HWND list) {
    // Gives -1 both when nothing is selected and when the window has no list state.
    ListState* s = ListStates::get(list);
    return s ? s->caret : -1;
}

LRESULT ListBoxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListState* s = ListStates::get(hwnd);
    // Messages can arrive before WM_NCCREATE and after WM_NCDESTROY, when no state exists. Past
    // this line s is valid for every message but WM_NCCREATE, which creates it.
    if (!s && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        s = ListStates::attach(hwnd);
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // A combo box makes its list with itself as the creation parameter.
        if (create && create->lpCreateParams && GetClassNameString(hwnd) == WC_COMBOLBOX)
            s->combo = static_cast<HWND>(create->lpCreateParams);
        // Runs after the combo box is recorded, because that decides who is asked for the height
        // and under which control id.
        measureFixed(hwnd, *s);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_CREATE: updateScrollBar(hwnd, *s); return 0;
    case WM_NCDESTROY:
        ListStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        measureFixed(hwnd, *s);
        updateScrollBar(hwnd, *s);
        if (LOWORD(lParam)) redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE: updateScrollBar(hwnd, *s); return 0;
    // The erase step is reported as done since paint fills the whole client area itself; erasing
    // here as well would cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *s);
        return 0;
    }
    case WM_ENABLE: redraw(hwnd); return 0;
    case WM_SETFOCUS:
        s->focused = true;
        redraw(hwnd);
        notify(hwnd, *s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        redraw(hwnd);
        notify(hwnd, *s, LBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        // A dropped list never takes the activation from the window of its combo box.
        if (s->combo) return MA_NOACTIVATE;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (s->combo) {
            // A dropped list holds the mouse capture, so presses anywhere on the screen arrive
            // here and have to be sorted by position.
            if (!clientOf(hwnd).Contains(point)) {
                // On the list's own scroll bar the press is the bar's: the non-client handling
                // tracks it, and the list then holds the mouse again. Anywhere else outside a
                // dropped list: the list closes without a choice.
                if (pressOnOwnScrollBar(hwnd, message, point)) return 0;
                comboListFinished(s->combo, false);
                return 0;
            }
            s->tracking = true;
            if (GetCapture() != hwnd) SetCapture(hwnd);
            // The press only moves the highlight; the choice is made when the button is released
            // over an item.
            selectSingle(hwnd, *s, itemAt(hwnd, *s, point), false);
            return 0;
        }
        SetFocus(hwnd);
        // Taking the focus runs focus handlers in other windows, which may destroy this one, so
        // the window is checked and the state fetched anew before use.
        if (!IsWindow(hwnd)) return 0;
        s = ListStates::get(hwnd);
        const int index = itemAt(hwnd, *s, point);
        const bool control = (wParam & MK_CONTROL) != 0, shift = (wParam & MK_SHIFT) != 0;
        choose(hwnd, *s, index, control || (styleOf(hwnd) & LBS_MULTIPLESEL), shift);
        // The LBN_SELCHANGE handler of the parent may have destroyed the list as well.
        if (!IsWindow(hwnd)) return 0;
        // The double click is reported after the selection change of the same press, so the parent
        // finds the item already selected. One on blank space is not reported.
        if (message == WM_LBUTTONDBLCLK && valid(*s, index)) notify(hwnd, *s, LBN_DBLCLK);
        s->tracking = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A dropped list follows the mouse, held or not.
        if (s->combo && (s->tracking || s->comboTracking || GetCapture() == hwnd)) {
            if (clientOf(hwnd).Contains(point)) selectSingle(hwnd, *s, itemAt(hwnd, *s, point), false);
            return 0;
        }
        // Dragging moves the selection in single-selection lists only; the other kinds keep what
        // the press set.
        if (s->tracking && GetCapture() == hwnd && !multiSelect(hwnd)) {
            const int index = itemAt(hwnd, *s, point);
            // Over blank space the last item reached stays selected.
            if (valid(*s, index)) selectSingle(hwnd, *s, index, true);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (s->combo) {
            // A release counts only if a press on the list or on its combo box led to it; the flag
            // is saved because the next line clears it.
            const bool wasTracking = s->tracking || s->comboTracking;
            s->tracking = false;
            // A release over an item chooses it; elsewhere the press that dropped the list ends
            // and the list stays open.
            if (wasTracking && clientOf(hwnd).Contains(point) && valid(*s, itemAt(hwnd, *s, point))) {
                comboListFinished(s->combo, true);
            } else if (s->comboTracking) {
                s->comboTracking = false;
                comboListTrackingEnded(s->combo);
            }
            return 0;
        }
        if (s->tracking) {
            // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED back to this
            // procedure.
            s->tracking = false;
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        s->tracking = false;
        // lParam is the window that gains the capture. Taking it again oneself is no loss, nor is
        // lending it to the scroll bar; otherwise the combo box is told.
        if (s->combo && reinterpret_cast<HWND>(lParam) != hwnd && !s->lendingMouse) comboListCaptureLost(s->combo);
        return 0;
    case WM_KEYDOWN:
        if (styleOf(hwnd) & LBS_WANTKEYBOARDINPUT) {
            // The parent may answer -2 when it has dealt with the key, an index of 0 or more to
            // have that item chosen, or -1 to leave the key to the list.
            const LRESULT answer = SendMessage(GetParent(hwnd), WM_VKEYTOITEM, MAKEWPARAM(LOWORD(wParam), static_cast<WORD>(s->caret)),
                                               reinterpret_cast<LPARAM>(hwnd));
            if (answer == -2) return 0;
            if (answer >= 0) {
                choose(hwnd, *s, static_cast<int>(answer), false, false);
                return 0;
            }
        }
        if (keyDown(hwnd, *s, wParam)) return 0;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR: typed(hwnd, *s, wParam); return 0;
    // One notch forward (a delta of 120) moves the top up by 3 items, one notch back moves it down
    // by 3; setTop limits the result.
    case WM_MOUSEWHEEL: setTop(hwnd, *s, s->top - 3 * (GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA)); return 0;
    case WM_VSCROLL: {
        int top = s->top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= visibleCount(hwnd, *s); break;
        case SB_PAGEDOWN: top += visibleCount(hwnd, *s); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = count(*s) - visibleCount(hwnd, *s); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wParam); break;
        default: break;
        }
        // The last page ends at the last item.
        setTop(hwnd, *s, std::min(top, std::max(0, count(*s) - visibleCount(hwnd, *s))));
        return 0;
    }
    case LBM_STARTTRACK:
        s->comboTracking = true;
        return 0;
    case LBM_ENDTRACK:
        s->comboTracking = false;
        return 0;
    case LB_ADDSTRING: {
        const bool sorted = (styleOf(hwnd) & LBS_SORT) && hasStrings(hwnd);
        // A sorted list picks the place itself; otherwise -1 tells insertAt to append. Sorting
        // needs texts, so a list of bare values appends even with LBS_SORT.
        return insertAt(hwnd, *s, sorted ? sortedPosition(*s, lParam ? reinterpret_cast<const char*>(lParam) : "") : -1, lParam);
    }
    case LB_INSERTSTRING: {
        // An index of -1 appends. The position is taken as given even in a list with LBS_SORT.
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        if (index > count(*s)) return LB_ERR;
        return insertAt(hwnd, *s, index, lParam);
    }
    case LB_DELETESTRING: {
        const int index = static_cast<int>(wParam);
        if (!valid(*s, index)) return LB_ERR;
        s->items.erase(s->items.begin() + index);
        // Deleting the caret's item leaves no caret, and so no selection in a single-selection
        // list; deleting an earlier one shifts it, so caret 5 becomes 4 when item 2 goes.
        if (s->caret == index) s->caret = -1;
        else if (s->caret > index) --s->caret;
        if (s->anchor >= index) s->anchor = std::max(-1, s->anchor - 1);
        // The top must stay a valid index when the tail of the list shrinks. setTop is not used
        // because the repaint is needed even if the top stays the same.
        s->top = std::clamp(s->top, 0, std::max(0, count(*s) - 1));
        updateScrollBar(hwnd, *s);
        redraw(hwnd);
        return count(*s);
    }
    case LB_RESETCONTENT:
        s->items.clear();
        s->caret = s->anchor = -1;
        s->top = 0;
        updateScrollBar(hwnd, *s);
        redraw(hwnd);
        return 0;
    case LB_GETCOUNT: return count(*s);
    case LB_SETCURSEL: {
        if (multiSelect(hwnd)) return LB_ERR;
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // An index outside the list, -1 included, clears the selection, and the answer is then
        // LB_ERR. No notification is sent, as the program made the change itself.
        selectSingle(hwnd, *s, valid(*s, index) ? index : -1, false);
        return valid(*s, index) ? index : LB_ERR;
    }
    case LB_GETCURSEL:
        if (multiSelect(hwnd)) return s->caret;
        return s->caret;
    case LB_GETTEXT: {
        const int index = static_cast<int>(wParam);
        if (!valid(*s, index) || !lParam) return LB_ERR;
        const Item& item = s->items[static_cast<std::size_t>(index)];
        if (!hasStrings(hwnd)) {
            *reinterpret_cast<ULONG_PTR*>(lParam) = item.data;
            return sizeof(ULONG_PTR);
        }
        // Copies the terminating zero too, so the caller's buffer must hold the length from
        // LB_GETTEXTLEN plus one. The returned length leaves the zero out.
        std::copy(item.text.c_str(), item.text.c_str() + item.text.size() + 1, reinterpret_cast<char*>(lParam));
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETTEXTLEN: {
        const int index = static_cast<int>(wParam);
        if (!valid(*s, index)) return LB_ERR;
        return hasStrings(hwnd) ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].text.size())
                                : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_GETITEMDATA: {
        const int index = static_cast<int>(wParam);
        return valid(*s, index) ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
        const int index = static_cast<int>(wParam);
        if (!valid(*s, index)) return LB_ERR;
        s->items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    }
    case LB_FINDSTRING: return find(*s, wParam, lParam, false, hasStrings(hwnd));
    case LB_FINDSTRINGEXACT: return find(*s, wParam, lParam, true, hasStrings(hwnd));
    case LB_SELECTSTRING: {
        const LRESULT found = find(*s, wParam, lParam, false, hasStrings(hwnd));
        // With multiple selection the match is only reported and nothing is selected.
        if (found != LB_ERR && !multiSelect(hwnd)) selectSingle(hwnd, *s, static_cast<int>(found), false);
        return found;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX: {
        const int index = static_cast<int>(wParam);
        // Index 0 is accepted for an empty list, where it is the only possible top.
        if (!valid(*s, index) && !(index == 0 && count(*s) == 0)) return LB_ERR;
        setTop(hwnd, *s, index);
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT: return itemHeightOf(*s, static_cast<int>(wParam));
    case LB_SETITEMHEIGHT: {
        const int height = LOWORD(lParam);
        if (height <= 0 || height > 255) return LB_ERR;
        // Only a list with variable heights stores a height per item; otherwise the shared height
        // changes, which applies to items without one of their own.
        if ((styleOf(hwnd) & LBS_OWNERDRAWVARIABLE) && valid(*s, static_cast<int>(wParam)))
            s->items[static_cast<std::size_t>(wParam)].height = height;
        else
            s->itemHeight = height;
        updateScrollBar(hwnd, *s);
        redraw(hwnd);
        return LB_OKAY;
    }
    case LB_GETITEMRECT: {
        const int index = static_cast<int>(wParam);
        if (!lParam || (!valid(*s, index) && !(index == 0 && count(*s) == 0))) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = itemRect(hwnd, *s, index);
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int index = itemAt(hwnd, *s, point);
        const bool outside = !clientOf(hwnd).Contains(point) || index < 0;
        // A point on no item is answered with the last item, or 0 for an empty list, and the high
        // word set to 1 tells the caller that the point was outside.
        const int nearest = index >= 0 ? index : std::max(0, count(*s) - 1);
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(nearest), outside ? 1 : 0));
    }
    case LB_SETSEL: {
        if (!multiSelect(hwnd)) return LB_ERR;
        const int index = static_cast<int>(static_cast<std::intptr_t>(lParam));
        // -1 addresses all items and leaves the caret alone; a single index also moves the caret
        // there.
        if (index == -1) {
            for (Item& item : s->items) item.selected = wParam != 0;
        } else if (valid(*s, index)) {
            s->items[static_cast<std::size_t>(index)].selected = wParam != 0;
            s->caret = index;
        } else {
            return LB_ERR;
        }
        redraw(hwnd);
        return LB_OKAY;
    }
    case LB_GETSEL: {
        const int index = static_cast<int>(wParam);
        if (!valid(*s, index)) return LB_ERR;
        return multiSelect(hwnd) ? (s->items[static_cast<std::size_t>(index)].selected ? 1 : 0) : (index == s->caret ? 1 : 0);
    }
    case LB_GETSELCOUNT: {
        if (!multiSelect(hwnd)) return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& item) { return item.selected; });
    }
    case LB_GETSELITEMS: {
        if (!multiSelect(hwnd) || !lParam) return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // wParam is the capacity of the caller's array in entries, so the copy stops when it is
        // full. Indices come out in ascending order, and the answer is the number written.
        for (int i = 0; i < count(*s) && n < static_cast<int>(wParam); ++i)
            if (s->items[static_cast<std::size_t>(i)].selected) out[n++] = i;
        return n;
    }
    case LB_SELITEMRANGE:
        if (!multiSelect(hwnd)) return LB_ERR;
        // Both ends are packed into one lParam, 16 bits each, so this message reaches no index
        // above 65535; LB_SELITEMRANGEEX takes full integers.
        selectRange(*s, LOWORD(lParam), HIWORD(lParam), wParam != 0);
        redraw(hwnd);
        return LB_OKAY;
    case LB_SELITEMRANGEEX: {
        if (!multiSelect(hwnd)) return LB_ERR;
        const int first = static_cast<int>(wParam), last = static_cast<int>(lParam);
        // The order of the ends says what to do: 2 and 5 select items 2 to 5, while 5 and 2
        // deselect the same items.
        selectRange(*s, first, last, first <= last);
        redraw(hwnd);
        return LB_OKAY;
    }
    case LB_SETCARETINDEX:
        if (!valid(*s, static_cast<int>(wParam))) return LB_ERR;
        // In a single-selection list the caret is the selection, so this message changes it too,
        // without a notification.
        s->caret = static_cast<int>(wParam);
        showItem(hwnd, *s, s->caret);
        redraw(hwnd);
        return LB_OKAY;
    case LB_GETCARETINDEX: return s->caret;
    // Stored unchecked; choose tests the anchor before extending from it.
    case LB_SETANCHORINDEX: s->anchor = static_cast<int>(wParam); return LB_OKAY;
    case LB_GETANCHORINDEX: return s->anchor;
    case LB_SETHORIZONTALEXTENT: s->horizontalExtent = static_cast<int>(wParam); return 0;
    case LB_GETHORIZONTALEXTENT: return s->horizontalExtent;
    case LB_INITSTORAGE:
        // wParam is the number of items about to be added, on top of those present; reserving once
        // spares repeated reallocation. The answer is the number of items there is now room for.
        s->items.reserve(s->items.size() + wParam);
        return static_cast<LRESULT>(s->items.capacity());
    case LB_SETCOLUMNWIDTH:
    case LB_SETTABSTOPS: return TRUE;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
