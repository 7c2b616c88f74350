// The tool bar: a row (or rows) of buttons with pictures from image lists and optional texts,
// separators, check buttons and drop-down buttons. A click on a button sends WM_COMMAND with the
// button's command to the parent; the arrow of a drop-down button sends TBN_DROPDOWN instead.
//
// Painting asks the parent through NM_CUSTOMDRAW: CDDS_PREPAINT for the whole bar; when the
// answer has CDRF_NOTIFYITEMDRAW, CDDS_ITEMPREPAINT for each button (CDRF_SKIPDEFAULT: the parent
// drew it; TBCDRF_ flags change the default drawing; CDRF_NOTIFYPOSTPAINT: CDDS_ITEMPOSTPAINT
// after it; separators are not asked about); when the first answer has CDRF_NOTIFYPOSTPAINT,
// CDDS_POSTPAINT at the end. CDRF_SKIPDEFAULT to the first question leaves the bar undrawn.
//
// Geometry (classic look): pictures are 16 x 15 and buttons 24 x 22 unless set; a button with
// text is the text's height taller (or, with TBSTYLE_LIST, wider by the text and 4 pixels); a
// separator is 8 pixels wide (its iBitmap when that is positive); a drop-down button with
// TBSTYLE_EX_DRAWDDARROWS, or one with BTNS_WHOLEDROPDOWN, is 15 pixels wider for its arrow. The
// buttons start 2 pixels from the top (0 with CCS_NODIVIDER) and at the indent from the left.

#include "platform/controls/ComCtlClasses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/ComCtlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

// Both the width layout adds for an arrow and the width arrowRect cuts off, so the two cannot
// drift apart.
constexpr int arrowWidth = 15;
constexpr int separatorWidth = 8;

// One button. data is the record as the program gave it, with fsState kept current; text is a
// resolved copy, and rect is written by layout and is empty for a hidden button.
struct Button {
    TBBUTTON data;
    std::string text;
    // Tells a button without text from one whose text is empty: TB_GETBUTTONTEXT answers -1 for
    // the first and 0 for the second.
    bool hasText = false;
    RECT rect;
};

// The state of one tool bar, tied to its window through ToolbarStates. hot and pressed are
// positions in buttons, with -1 for none, so inserting or deleting buttons changes what they refer
// to. The image lists and the font are borrowed and are not destroyed here.
struct Toolbar {
    std::vector<Button> buttons;
    // Texts added with TB_ADDSTRING; a button refers to one by its index in iString.
    std::vector<std::string> strings;
    SIZE bitmapSize{16, 15};
    // The size of a button before texts and arrows are added to it.
    SIZE buttonSize{24, 22};
    HIMAGELIST images = nullptr;
    HIMAGELIST hotImages = nullptr;
    HIMAGELIST disabledImages = nullptr;
    HFONT font = nullptr;
    // Receives the notifications and WM_COMMAND in place of the parent when set; null means the
    // parent.
    HWND notify = nullptr;
    DWORD extendedStyle = 0;
    int indent = 0;
    // Zero suppresses all texts, in measuring as well as in drawing.
    int maxTextRows = 1;
    int rows = 1;
    int hot = -1;
    int pressed = -1;       // the button held down with the mouse
    // Whether the mouse is still over the held button: the button shows pressed, and its release
    // counts as a click, only while this is true.
    bool pressedInside = false;
    // Set while a separate arrow has its menu open, so that the arrow shows pressed and the button
    // beside it does not.
    bool pressedOnArrow = false;
    SIZE padding{7, 6};
    UINT textFlags = 0;
};

using ToolbarStates = NativeState<Toolbar>;

HWND notifyWindow(HWND hwnd, const Toolbar& bar) { return bar.notify ? bar.notify : GetParent(hwnd); }

// Sends a WM_NOTIFY and waits for the answer, 0 when there is no target. header is normally the
// first member of a larger record, which the receiver reaches through the same address.
LRESULT notify(HWND hwnd, const Toolbar& bar, NMHDR& header, UINT code) {
    header.hwndFrom = hwnd;
    header.idFrom = GetDlgCtrlID(hwnd);
    header.code = code;
    const HWND target = notifyWindow(hwnd, bar);
    return target ? SendMessage(target, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

bool isSeparator(const Button& button) { return (button.data.fsStyle & BTNS_SEP) != 0; }
bool isHidden(const Button& button) { return (button.data.fsState & TBSTATE_HIDDEN) != 0; }
// Whether an arrow is drawn and 15 pixels are reserved for it. A BTNS_DROPDOWN button needs the
// extended style for that, a BTNS_WHOLEDROPDOWN button has its arrow in any case.
bool hasArrow(const Toolbar& bar, const Button& button) {
    return ((button.data.fsStyle & BTNS_DROPDOWN) && (bar.extendedStyle & TBSTYLE_EX_DRAWDDARROWS)) ||
           (button.data.fsStyle & BTNS_WHOLEDROPDOWN);
}
// The part of a drop-down button that opens its menu apart from the button itself.
bool separateArrow(const Toolbar& bar, const Button& button) {
    return (button.data.fsStyle & BTNS_DROPDOWN) && (bar.extendedStyle & TBSTYLE_EX_DRAWDDARROWS) &&
           !(button.data.fsStyle & BTNS_WHOLEDROPDOWN);
}

// A button's text: a string of the bar's list, or its own text.
void setText(Toolbar& bar, Button& button) {
    // iString is either an index or a pointer. An index into the string list is tried first,
    // values from 0x10000 up are taken as pointers, and all others, negative ones included, mean
    // no text. With three strings, 2 names the last one and 5 gives no text. The text is copied,
    // so the caller's string may go away afterwards.
    const LONG_PTR value = button.data.iString;
    button.hasText = false;
    button.text.clear();
    if (value >= 0 && value < static_cast<LONG_PTR>(bar.strings.size())) {
        button.text = bar.strings[static_cast<std::size_t>(value)];
        button.hasText = true;
    } else if (value >= 0x10000) {
        button.text = reinterpret_cast<const char*>(value);
        button.hasText = true;
    }
}

bool anyText(const Toolbar& bar) {
    if (bar.maxTextRows == 0) return false;
    return std::any_of(bar.buttons.begin(), bar.buttons.end(), [](const Button& b) { return b.hasText && !b.text.empty(); });
}

// One height serves every button, so a single text makes the whole bar taller. With buttons of 22
// and a line of 13 that is 35, or with TBSTYLE_LIST, where text stands beside the picture, max(22,
// 19) = 22.
int buttonHeight(const Toolbar& bar, DWORD style) {
    if (!anyText(bar)) return bar.buttonSize.cy;
    const int text = textExtent(bar.font, "Wg").cy;
    if (style & TBSTYLE_LIST) return std::max(bar.buttonSize.cy, text + 6);
    return bar.buttonSize.cy + text;
}

// Normal buttons share commonWidth, which layout takes from the widest text; TBSTYLE_LIST and
// BTNS_AUTOSIZE buttons go by their own text. For a text of 40 and a button size of 24 a list
// button is 24 + 40 + 4 = 68 wide, an autosized one max(24, 46) = 46, each 15 more with an arrow.
int buttonWidth(const Toolbar& bar, const Button& button, DWORD style, int commonWidth) {
    if (isSeparator(button)) return button.data.iBitmap > 0 ? button.data.iBitmap : separatorWidth;
    int width = commonWidth;
    if ((style & TBSTYLE_LIST) || (button.data.fsStyle & BTNS_AUTOSIZE)) {
        const bool text = button.hasText && !button.text.empty() && bar.maxTextRows > 0;
        width = bar.buttonSize.cx + (text ? static_cast<int>(textExtent(bar.font, button.text).cx) + 4 : 0);
        if (!(style & TBSTYLE_LIST)) width = std::max<int>(bar.buttonSize.cx, text ? textExtent(bar.font, button.text).cx + 6 : 0);
    }
    return width + (hasArrow(bar, button) ? arrowWidth : 0);
}

// Places the buttons from left to right and counts the rows. It writes rect and rows but neither
// resizes the window, which is left to autoSize, nor repaints it.
void layout(HWND hwnd, Toolbar& bar) {
    const DWORD style = styleOf(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    int commonWidth = bar.buttonSize.cx;
    // The widest text sets the width of all normal buttons: texts of 20 and 50 pixels give max(24,
    // 56) = 56.
    if (anyText(bar) && !(style & TBSTYLE_LIST))
        for (const Button& button : bar.buttons)
            if (button.hasText) commonWidth = std::max<int>(commonWidth, textExtent(bar.font, button.text).cx + 6);
    const int height = buttonHeight(bar, style);
    const int top = (style & CCS_NODIVIDER) ? 0 : 2;
    int x = bar.indent;
    int y = top;
    bar.rows = 1;
    bool rowStarted = false;
    for (Button& button : bar.buttons) {
        // A hidden button takes no room but keeps its place in the list, so the indices of the
        // others do not move.
        if (isHidden(button)) {
            button.rect = RECT();
            continue;
        }
        const int width = buttonWidth(bar, button, style, commonWidth);
        // Wraps before a button that would cross the right edge: at width 24 and a client area of
        // 100 the fifth button would end at 120 and starts a new row. rowStarted keeps a button
        // wider than the window from leaving an empty row, and a separator stays at the end of its
        // row.
        if ((style & TBSTYLE_WRAPABLE) && rowStarted && x + width > client.Right && !isSeparator(button)) {
            x = bar.indent;
            y += height;
            ++bar.rows;
        }
        button.rect = Rect(x, y, x + width, y + height);
        x += width;
        rowStarted = true;
        // TBSTATE_WRAP ends the row after this button. Clearing rowStarted stops the next button
        // from breaking the row a second time.
        if (button.data.fsState & TBSTATE_WRAP) {
            x = bar.indent;
            y += height;
            ++bar.rows;
            rowStarted = false;
        }
    }
}

// Position of the first button with this command, or -1. Where commands are duplicated, later
// buttons cannot be reached by command.
int indexOfCommand(const Toolbar& bar, int command) {
    for (std::size_t i = 0; i < bar.buttons.size(); ++i)
        if (bar.buttons[i].data.idCommand == command) return static_cast<int>(i);
    return -1;
}

// Visible button at a client point, or -1. Separators are found too, so callers that want real
// buttons have to filter them out.
int buttonAt(const Toolbar& bar, POINT p) {
    for (std::size_t i = 0; i < bar.buttons.size(); ++i)
        if (!isHidden(bar.buttons[i]) && bar.buttons[i].rect.Contains(p)) return static_cast<int>(i);
    return -1;
}

RECT arrowRect(const Button& button) { return Rect(button.rect.Right - arrowWidth, button.rect.Top, button.rect.Right, button.rect.Bottom); }

// Translates the button's TBSTATE_ flags and the mouse state into the CDIS_ flags, used alike by
// drawButton and by the custom-draw records, so the parent is told the same state that is drawn.
UINT itemState(const Toolbar& bar, std::size_t index) {
    const Button& button = bar.buttons[index];
    UINT state = 0;
    // A button held by the mouse looks pressed only while the mouse is over it, and not when the
    // press is on its separate arrow.
    const bool held = bar.pressed == static_cast<int>(index) && bar.pressedInside && !bar.pressedOnArrow;
    if ((button.data.fsState & TBSTATE_PRESSED) || held) state |= CDIS_SELECTED;
    if (button.data.fsState & TBSTATE_CHECKED) state |= CDIS_CHECKED;
    if (!(button.data.fsState & TBSTATE_ENABLED)) state |= CDIS_DISABLED;
    if (button.data.fsState & TBSTATE_INDETERMINATE) state |= CDIS_INDETERMINATE;
    if (button.data.fsState & TBSTATE_MARKED) state |= CDIS_MARKED;
    if (bar.hot == static_cast<int>(index)) state |= CDIS_HOT;
    return state;
}

// The default drawing of one button: face, edges, picture, text, arrow. flags is the parent's
// answer to CDDS_ITEMPREPAINT, or CDRF_DODEFAULT when it was not asked; its TBCDRF_ bits switch
// off single parts.
void drawButton(HWND hwnd, HDC dc, Toolbar& bar, std::size_t index, LRESULT flags) {
    const Button& button = bar.buttons[index];
    const DWORD style = styleOf(hwnd);
    const bool flat = (style & TBSTYLE_FLAT) != 0;
    if (isSeparator(button)) {
        if (flat) {
            // Flat bars show a separator as an etched line in its middle: 8 pixels from 50 on give
            // a line at 53 and 54. On other bars it is just a gap.
            const int middle = button.rect.Left + button.rect.Width() / 2;
            RECT etch = Rect(middle - 1, button.rect.Top, middle + 1, button.rect.Bottom);
            DrawEdge(dc, &etch, EDGE_ETCHED, BF_LEFT);
        }
        return;
    }
    const UINT state = itemState(bar, index);
    // A checked button is drawn sunken just like a pressed one.
    const bool down = (state & (CDIS_SELECTED | CDIS_CHECKED)) != 0;
    const bool enabled = !(state & CDIS_DISABLED);
    RECT face = button.rect;
    const bool split = separateArrow(bar, button);
    // The face leaves out a separate arrow, which gets an edge of its own below.
    if (split) face.Right -= arrowWidth;
    // A raised (not flat) button has a face of its own; a flat one, or one drawn without edges,
    // shows the bar behind it.
    if ((state & CDIS_CHECKED) && !(state & CDIS_SELECTED) && !(flags & TBCDRF_NOBACKGROUND))
        FillRect(dc, &face, GetSysColorBrush(COLOR_3DHILIGHT));
    else if (!flat && !(flags & TBCDRF_NOEDGES))
        FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    if (!(flags & TBCDRF_NOEDGES)) {
        RECT edge = face;
        if (flat) {
            if (down) DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
            else if (state & CDIS_HOT) DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
        } else {
            DrawEdge(dc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
        if (split) {
            RECT arrowEdge = arrowRect(button);
            const bool arrowDown = bar.pressed == static_cast<int>(index) && bar.pressedOnArrow;
            // On a flat bar the arrow has an edge only while it is pressed or its button is hot,
            // like the button itself.
            if (!flat || arrowDown || (state & CDIS_HOT))
                DrawEdge(dc, &arrowEdge, arrowDown ? (flat ? BDR_SUNKENOUTER : EDGE_SUNKEN) : (flat ? BDR_RAISEDINNER : EDGE_RAISED),
                         BF_RECT);
        }
    }
    // Picture and text move 1 pixel right and down with a sunken button unless the parent declines
    // it.
    const int offset = down && !(flags & TBCDRF_NOOFFSET) ? 1 : 0;
    // A whole-drop-down button keeps its arrow inside the face, so the picture and the text are
    // centred in what remains to its left.
    const int pictureArea = face.Width() - ((button.data.fsStyle & BTNS_WHOLEDROPDOWN) ? arrowWidth : 0);
    const bool list = (style & TBSTYLE_LIST) != 0;
    const SIZE picture = bar.images ? imageSizeOf(bar.images) : bar.bitmapSize;
    // Beside a text the picture stands 4 pixels in and is centred vertically, otherwise it is
    // centred across and stands 3 pixels down. A picture of 16 in a face of 24 starts 4 pixels in.
    const int imageX = list ? face.Left + 4 : face.Left + (pictureArea - picture.cx) / 2;
    const int imageY = list ? face.Top + (face.Height() - picture.cy) / 2 : face.Top + 3;
    // A negative iBitmap means the button has no picture; the room for it stays reserved all the
    // same.
    if (bar.images && button.data.iBitmap >= 0) {
        HIMAGELIST source = bar.images;
        // The disabled state goes before the hot one, and the normal list stands in for either
        // when the special list is missing.
        if (!enabled && bar.disabledImages) source = bar.disabledImages;
        else if ((state & CDIS_HOT) && bar.hotImages) source = bar.hotImages;
        // A disabled button without a list of its own is drawn from the normal one, blended with
        // the face colour so that it looks faded. TBCDRF_NOETCHEDEFFECT keeps it at full strength.
        if (enabled || bar.disabledImages || (flags & TBCDRF_NOETCHEDEFFECT))
            ImageList_Draw(source, button.data.iBitmap, dc, imageX + offset, imageY + offset, ILD_NORMAL);
        else
            ImageList_DrawEx(source, button.data.iBitmap, dc, imageX + offset, imageY + offset, 0, 0, CLR_NONE,
                             GetSysColor(COLOR_BTNFACE), ILD_BLEND50);
    }
    if (button.hasText && !button.text.empty() && bar.maxTextRows > 0) {
        FontScope fontScope(dc, fontOrDefault(bar.font));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        // The text goes to the right of the picture or below it. With the face at 0 and a picture
        // 15 high the lower text area starts at 3 + 15 + 1 = 19.
        RECT text = list ? Rect(imageX + picture.cx + 2, face.Top, face.Right - 2, face.Bottom)
                         : Rect(face.Left + 1, imageY + picture.cy + 1, face.Left + pictureArea - 1, face.Bottom - 1);
        text = text.Offset(offset, offset);
        // The flags from TB_SETDRAWTEXTFLAGS are only added, so they cannot take away one of these
        // defaults.
        const UINT format = (list ? DT_LEFT : DT_CENTER) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS |
                            ((button.data.fsStyle & BTNS_NOPREFIX) ? DT_NOPREFIX : 0) | bar.textFlags;
        drawControlText(dc, button.text, text, format, enabled || (flags & TBCDRF_NOETCHEDEFFECT));
    }
    if (hasArrow(bar, button)) {
        const RECT arrow = arrowRect(button);
        // An arrow inside the face moves with it when pressed; a separate one stays where it is.
        const int arrowOffset = split ? 0 : offset;
        // The triangle is three rows high, so it starts one row above the middle: in a height of
        // 22 it covers rows 10 to 12.
        drawDownTriangle(dc, arrow.Left + arrow.Width() / 2 + arrowOffset, arrow.Top + arrow.Height() / 2 - 1 + arrowOffset,
                         GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
}

void paint(HWND hwnd, HDC dc, Toolbar& bar) {
    RECT client;
    GetClientRect(hwnd, &client);
    // This record also serves as the pattern for the item records: what the parent changes in it
    // during CDDS_PREPAINT is carried into each button's copy.
    NMTBCUSTOMDRAW draw;
    draw.clrText = GetSysColor(COLOR_BTNTEXT);
    draw.clrBtnFace = GetSysColor(COLOR_BTNFACE);
    draw.clrBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const LRESULT whole = customDraw(hwnd, draw, CDDS_PREPAINT, dc, client, 0, 0, 0);
    if (whole & CDRF_SKIPDEFAULT) return;
    if (!(styleOf(hwnd) & CCS_NODIVIDER)) {
        // The divider lies in the 2 pixels that layout leaves above the buttons under the same
        // style test.
        RECT divider = Rect(client.Left, 0, client.Right, 2);
        DrawEdge(dc, &divider, EDGE_ETCHED, BF_TOP);
    }
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
        const Button& button = bar.buttons[i];
        if (isHidden(button) || button.rect.IsEmpty()) continue;
        // CDRF_DODEFAULT is 0, so a separator or an unasked button passes the tests below as drawn
        // by the bar, with no notice after it.
        LRESULT flags = CDRF_DODEFAULT;
        // Separators are the bar's own lines, not items the parent is asked about.
        if ((whole & CDRF_NOTIFYITEMDRAW) && !isSeparator(button)) {
            // A fresh copy for each button keeps the parent's changes for one from reaching the
            // next.
            NMTBCUSTOMDRAW item = draw;
            item.rcText = button.rect;
            flags = customDraw(hwnd, item, CDDS_ITEMPREPAINT, dc, button.rect, static_cast<DWORD_PTR>(button.data.idCommand),
                               itemState(bar, i), static_cast<LPARAM>(button.data.dwData));
        }
        if (!(flags & CDRF_SKIPDEFAULT)) {
            // Whatever drawButton selects or sets is undone, so the parent gets the DC back for
            // CDDS_ITEMPOSTPAINT as it was before the drawing.
            const int saved = SaveDC(dc);
            drawButton(hwnd, dc, bar, i, flags);
            RestoreDC(dc, saved);
        }
        if (flags & CDRF_NOTIFYPOSTPAINT) {
            NMTBCUSTOMDRAW item = draw;
            customDraw(hwnd, item, CDDS_ITEMPOSTPAINT, dc, button.rect, static_cast<DWORD_PTR>(button.data.idCommand),
                       itemState(bar, i), static_cast<LPARAM>(button.data.dwData));
        }
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) customDraw(hwnd, draw, CDDS_POSTPAINT, dc, client, 0, 0, 0);
}

// Adds one button and lays the bar out again. The record is copied and its text resolved now, so
// strings added to the bar later do not change a button already there. A position past the end
// appends.
void insertButton(HWND hwnd, Toolbar& bar, std::size_t at, const TBBUTTON& data) {
    Button button;
    button.data = data;
    setText(bar, button);
    at = std::min(at, bar.buttons.size());
    bar.buttons.insert(bar.buttons.begin() + static_cast<std::ptrdiff_t>(at), button);
    layout(hwnd, bar);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// index must be valid on entry; TB_DELETEBUTTON checks it.
void deleteButton(HWND hwnd, Toolbar& bar, std::size_t index) {
    NMTOOLBAR deleting;
    deleting.iItem = bar.buttons[index].data.idCommand;
    deleting.tbButton = bar.buttons[index].data;
    // The parent is told while the button is still in the bar, so it can look it up and free what
    // belongs to it.
    notify(hwnd, bar, deleting.hdr, TBN_DELETINGBUTTON);
    // The handler may itself have removed buttons, so the index is tested again before the erase.
    if (index >= bar.buttons.size()) return;
    bar.buttons.erase(bar.buttons.begin() + static_cast<std::ptrdiff_t>(index));
    if (bar.hot >= static_cast<int>(bar.buttons.size())) bar.hot = -1;
    // The held position could now belong to another button, so the press is dropped and the coming
    // release does nothing.
    bar.pressed = -1;
    layout(hwnd, bar);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Setting a flag of a button's state by command; the old state's flag is answered.
LRESULT changeState(HWND hwnd, Toolbar& bar, WPARAM command, BYTE flag, bool on) {
    // Answers FALSE when no button has the command and TRUE otherwise, whatever the old state was.
    const int index = indexOfCommand(bar, static_cast<int>(command));
    if (index < 0) return FALSE;
    Button& button = bar.buttons[static_cast<std::size_t>(index)];
    const BYTE old = button.data.fsState;
    button.data.fsState = static_cast<BYTE>(on ? (old | flag) : (old & ~flag));
    // Checking a group button clears its neighbours on both sides up to the nearest separator or
    // button without BTNS_GROUP. With A, B, C, separator, D, checking B clears A and C and leaves
    // D alone.
    if (flag == TBSTATE_CHECKED && on && (button.data.fsStyle & BTNS_GROUP)) {
        // One button of a check group is down at a time.
        for (std::size_t i = static_cast<std::size_t>(index) + 1;
             i < bar.buttons.size() && (bar.buttons[i].data.fsStyle & BTNS_GROUP) && !isSeparator(bar.buttons[i]); ++i)
            bar.buttons[i].data.fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
        for (int i = index - 1; i >= 0 && (bar.buttons[static_cast<std::size_t>(i)].data.fsStyle & BTNS_GROUP) &&
                                !isSeparator(bar.buttons[static_cast<std::size_t>(i)]);
             --i)
            bar.buttons[static_cast<std::size_t>(i)].data.fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
    }
    // Only hiding and wrapping move buttons; for the other flags a repaint is enough.
    if (flag == TBSTATE_HIDDEN || flag == TBSTATE_WRAP) layout(hwnd, bar);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// Carries out a finished click: first the check state changes, then the command goes out, so a
// parent asking TB_ISBUTTONCHECKED in its handler sees the new state. Disabled buttons do nothing.
void click(HWND hwnd, Toolbar& bar, std::size_t index) {
    Button& button = bar.buttons[index];
    if (!(button.data.fsState & TBSTATE_ENABLED)) return;
    if (button.data.fsStyle & BTNS_CHECK) {
        const bool checked = (button.data.fsState & TBSTATE_CHECKED) != 0;
        // A button of a check group stays down when clicked again.
        if (!(checked && (button.data.fsStyle & BTNS_GROUP)))
            changeState(hwnd, bar, static_cast<WPARAM>(button.data.idCommand), TBSTATE_CHECKED, !checked);
    }
    // The command shares wParam with the notification code, so only its low 16 bits arrive.
    if (HWND target = notifyWindow(hwnd, bar))
        SendMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(bar.buttons[index].data.idCommand), BN_CLICKED),
                    reinterpret_cast<LPARAM>(hwnd));
}

// Opens a button's menu by asking the parent, and keeps the button pressed until the parent
// returns.
void dropDown(HWND hwnd, Toolbar& bar, std::size_t index) {
    NMTOOLBAR drop;
    drop.iItem = bar.buttons[index].data.idCommand;
    drop.tbButton = bar.buttons[index].data;
    drop.rcButton = bar.buttons[index].rect;
    // The arrow (or the whole button) shows pressed while the parent shows its menu.
    bar.pressed = static_cast<int>(index);
    bar.pressedOnArrow = separateArrow(bar, bar.buttons[index]);
    bar.pressedInside = true;
    // The pressed look has to be on the screen before the notification, because the parent may
    // show its menu and return only when that is closed.
    repaintNow(hwnd);
    notify(hwnd, bar, drop.hdr, TBN_DROPDOWN);
    // The parent's handler may have destroyed the bar and with it the state behind the reference,
    // so the window is asked whether it still has this state before anything is written.
    if (ToolbarStates::get(hwnd) != &bar) return;
    bar.pressed = -1;
    bar.pressedOnArrow = false;
    repaintNow(hwnd);
}

// Fits the window to its buttons: as high as the rows need and, unless a style forbids it, as wide
// as the parent and at its top or bottom edge.
void autoSize(HWND hwnd, Toolbar& bar) {
    layout(hwnd, bar);
    const DWORD style = styleOf(hwnd);
    // With CCS_NORESIZE the owner keeps control of the size, and just the buttons are placed.
    if (style & CCS_NORESIZE) return;
    HWND parent = GetParent(hwnd);
    RECT area;
    if (!parent || !GetClientRect(parent, &area)) return;
    int bottom = 0;
    for (const Button& button : bar.buttons)
        if (!isHidden(button)) bottom = std::max<int>(bottom, button.rect.Bottom);
    // The lowest button edge counts, but at least one row is kept for a bar that is empty or has
    // all buttons hidden. With buttons of 22 and the divider both give 24, and 2 more pixels below
    // make 26.
    const int height = std::max(bottom, buttonHeight(bar, style) + ((style & CCS_NODIVIDER) ? 0 : 2)) + 2;
    if (style & CCS_NOPARENTALIGN) {
        RECT own;
        GetClientRect(hwnd, &own);
        // Keeps position and width; just the height follows the buttons.
        SetWindowPos(hwnd, nullptr, 0, 0, own.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // CCS_BOTTOM is made of several bits, some shared with other alignment styles, so all of them
    // have to match.
    const bool bottomAligned = (style & CCS_BOTTOM) == CCS_BOTTOM;
    // If this changes the size, WM_SIZE follows and lays the buttons out for the new width.
    SetWindowPos(hwnd, nullptr, 0, bottomAligned ? area.Bottom - height : 0, area.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Copies the fields named in dwMask. index is either negative, for a button not found, or valid;
// it is not checked against the number of buttons here.
BOOL readInfo(const Toolbar& bar, int index, TBBUTTONINFO* info) {
    if (!info || index < 0) return FALSE;
    const Button& button = bar.buttons[static_cast<std::size_t>(index)];
    if (info->dwMask & TBIF_COMMAND) info->idCommand = button.data.idCommand;
    if (info->dwMask & TBIF_IMAGE) info->iImage = button.data.iBitmap;
    if (info->dwMask & TBIF_STATE) info->fsState = button.data.fsState;
    if (info->dwMask & TBIF_STYLE) info->fsStyle = button.data.fsStyle;
    if (info->dwMask & TBIF_LPARAM) info->lParam = button.data.dwData;
    // The width is taken from the last layout, so it is 0 for a hidden button.
    if (info->dwMask & TBIF_SIZE) info->cx = static_cast<WORD>(button.rect.Width());
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
        // The text is cut to leave room for the terminator: cchText 4 turns "Print" into "Pri".
        const std::size_t count = std::min<std::size_t>(button.text.size(), static_cast<std::size_t>(info->cchText - 1));
        std::memcpy(info->pszText, button.text.data(), count);
        info->pszText[count] = '\0';
    }
    return TRUE;
}

// Sets the fields named in dwMask, under the same rule for index as readInfo. A text is copied
// into the button directly, without going through the string list.
BOOL writeInfo(HWND hwnd, Toolbar& bar, int index, const TBBUTTONINFO* info) {
    if (!info || index < 0) return FALSE;
    Button& button = bar.buttons[static_cast<std::size_t>(index)];
    if (info->dwMask & TBIF_COMMAND) button.data.idCommand = info->idCommand;
    if (info->dwMask & TBIF_IMAGE) button.data.iBitmap = info->iImage;
    if (info->dwMask & TBIF_STATE) button.data.fsState = info->fsState;
    if (info->dwMask & TBIF_STYLE) button.data.fsStyle = info->fsStyle;
    if (info->dwMask & TBIF_LPARAM) button.data.dwData = info->lParam;
    if ((info->dwMask & TBIF_TEXT) && info->pszText) {
        button.text = info->pszText;
        button.hasText = true;
    }
    // Text, style, state and a separator's iBitmap can each change widths, so the whole bar is
    // laid out without asking which field it was.
    layout(hwnd, bar);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

} // namespace

// The window procedure of the tool bar. The state lives from WM_NCCREATE to WM_NCDESTROY, and
// messages outside that span go to the default procedure.
LRESULT ToolbarWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Toolbar* bar = ToolbarStates::get(hwnd);
    if (message == WM_NCCREATE) bar = ToolbarStates::attach(hwnd);
    if (!bar) return DefWindowProc(hwnd, message, wParam, lParam);
    // Places the buttons within the present window; the size of the window itself changes in
    // autoSize alone, at creation and on TB_AUTOSIZE.
    auto relayout = [&] {
        layout(hwnd, *bar);
        InvalidateRect(hwnd, nullptr, TRUE);
    };
    switch (message) {
    case WM_CREATE: autoSize(hwnd, *bar); return 0;
    // After release the state is gone, so bar must not be used again.
    case WM_NCDESTROY: ToolbarStates::release(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    // Just a new layout: autoSize would set the window's size from within its own WM_SIZE.
    case WM_SIZE:
    case WM_STYLECHANGED: relayout(); return 0;
    case WM_SETFONT:
        bar->font = reinterpret_cast<HFONT>(wParam);
        relayout();
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(bar->font);
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_SETBITMAPSIZE:
        bar->bitmapSize = SIZE{LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))};
        // Buttons grow to keep 8 and 7 pixels around the picture but do not shrink: 16 x 15 fits
        // the default 24 x 22, while 24 x 24 raises it to 32 x 31.
        bar->buttonSize.cx = std::max<int>(bar->buttonSize.cx, bar->bitmapSize.cx + 8);
        bar->buttonSize.cy = std::max<int>(bar->buttonSize.cy, bar->bitmapSize.cy + 7);
        relayout();
        return TRUE;
    case TB_SETBUTTONSIZE:
        // Taken as given, so this can also make the buttons smaller than before.
        bar->buttonSize = SIZE{LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))};
        relayout();
        return TRUE;
    case TB_GETBUTTONSIZE: {
        // The width is that of the first button as laid out, texts and arrow included; the lower
        // limit of 1 applies when that button is hidden and its rectangle empty.
        const int width = bar->buttons.empty() ? bar->buttonSize.cx : std::max(1, bar->buttons.front().rect.Width());
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(buttonHeight(*bar, styleOf(hwnd)))));
    }
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
        // The three messages differ only in the list they replace, so a reference to the right
        // member serves them all.
        HIMAGELIST& slot = message == TB_SETIMAGELIST ? bar->images : message == TB_SETHOTIMAGELIST ? bar->hotImages : bar->disabledImages;
        const HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        // The normal list alone decides the picture size. Taking it away with a null handle leaves
        // the sizes as they were.
        if (message == TB_SETIMAGELIST && slot) {
            bar->bitmapSize = imageSizeOf(slot);
            bar->buttonSize.cx = std::max<int>(bar->buttonSize.cx, bar->bitmapSize.cx + 8);
            bar->buttonSize.cy = std::max<int>(bar->buttonSize.cy, bar->bitmapSize.cy + 7);
        }
        relayout();
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(bar->images);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(bar->hotImages);
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(bar->disabledImages);
    case TB_ADDBUTTONSA:
    case TB_ADDBUTTONSW: {
        const auto* buttons = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!buttons) return FALSE;
        // Each button goes in at the current end, so the caller's order is kept.
        for (WPARAM i = 0; i < wParam; ++i) insertButton(hwnd, *bar, bar->buttons.size(), buttons[i]);
        return TRUE;
    }
    case TB_INSERTBUTTONA:
    case TB_INSERTBUTTONW:
        if (!lParam) return FALSE;
        // A negative index appends, and one past the end is limited by insertButton.
        insertButton(hwnd, *bar, static_cast<int>(wParam) < 0 ? bar->buttons.size() : wParam, *reinterpret_cast<const TBBUTTON*>(lParam));
        return TRUE;
    case TB_DELETEBUTTON:
        if (wParam >= bar->buttons.size()) return FALSE;
        deleteButton(hwnd, *bar, wParam);
        return TRUE;
    case TB_GETBUTTON:
        if (wParam >= bar->buttons.size() || !lParam) return FALSE;
        *reinterpret_cast<TBBUTTON*>(lParam) = bar->buttons[wParam].data;
        return TRUE;
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(bar->buttons.size());
    case TB_COMMANDTOINDEX: return indexOfCommand(*bar, static_cast<int>(wParam));
    case TB_GETITEMRECT: {
        if (wParam >= bar->buttons.size() || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = bar->buttons[wParam].rect;
        // The rectangle is written for a hidden button too, but it is empty and the answer is
        // FALSE.
        return isHidden(bar->buttons[wParam]) ? FALSE : TRUE;
    }
    case TB_GETRECT: {
        // Here wParam is a command, while TB_GETITEMRECT takes a position.
        const int index = indexOfCommand(*bar, static_cast<int>(wParam));
        if (index < 0 || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = bar->buttons[static_cast<std::size_t>(index)].rect;
        return TRUE;
    }
    case TB_GETBUTTONTEXTA:
    case TB_GETBUTTONTEXTW: {
        const int index = indexOfCommand(*bar, static_cast<int>(wParam));
        if (index < 0 || !bar->buttons[static_cast<std::size_t>(index)].hasText) return -1;
        const std::string& text = bar->buttons[static_cast<std::size_t>(index)].text;
        // Without a buffer only the length is told: the caller makes room for it first.
        if (lParam) {
            // The whole text and its terminator are copied without a limit, so the buffer must
            // hold the length told by the first call plus one.
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        }
        return static_cast<LRESULT>(text.size());
    }
    case WM_USER + 28:  // TB_ADDSTRINGA
    case WM_USER + 77: {  // TB_ADDSTRINGW
        const char* strings = reinterpret_cast<const char*>(lParam);
        // A nonzero wParam would name a module to load the strings from; only strings in memory
        // are taken.
        if (!strings || wParam) return -1;
        const auto first = static_cast<LRESULT>(bar->strings.size());
        // The strings follow one another, each with its terminator, and an empty one ends the
        // list. With two strings already in the bar, "Open" and "Save" get the indices 2 and 3 and
        // the answer is 2.
        for (const char* s = strings; *s; s += std::strlen(s) + 1) bar->strings.emplace_back(s);
        return first;
    }
    case TB_ENABLEBUTTON: return changeState(hwnd, *bar, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON: return changeState(hwnd, *bar, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON: return changeState(hwnd, *bar, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: return changeState(hwnd, *bar, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_INDETERMINATE: return changeState(hwnd, *bar, wParam, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_MARKBUTTON: return changeState(hwnd, *bar, wParam, TBSTATE_MARKED, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
        const int index = indexOfCommand(*bar, static_cast<int>(wParam));
        if (index < 0) return 0;
        const BYTE flag = message == TB_ISBUTTONENABLED ? TBSTATE_ENABLED
                          : message == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                          : message == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                                          : TBSTATE_HIDDEN;
        return (bar->buttons[static_cast<std::size_t>(index)].data.fsState & flag) ? TRUE : FALSE;
    }
    case TB_GETSTATE: {
        const int index = indexOfCommand(*bar, static_cast<int>(wParam));
        return index < 0 ? -1 : bar->buttons[static_cast<std::size_t>(index)].data.fsState;
    }
    case TB_SETSTATE: {
        const int index = indexOfCommand(*bar, static_cast<int>(wParam));
        if (index < 0) return FALSE;
        // Replaces all flags at once and goes past changeState, so checking a group button this
        // way does not clear its neighbours.
        bar->buttons[static_cast<std::size_t>(index)].data.fsState = static_cast<BYTE>(LOWORD(lParam));
        relayout();
        return TRUE;
    }
    case TB_GETBUTTONINFOA:
    case TB_GETBUTTONINFOW: {
        auto* info = reinterpret_cast<TBBUTTONINFO*>(lParam);
        // wParam is a position with TBIF_BYINDEX and a command otherwise. A position out of range
        // becomes -1, which readInfo refuses, as it does a null record.
        const int index = info && (info->dwMask & TBIF_BYINDEX) ? (wParam < bar->buttons.size() ? static_cast<int>(wParam) : -1)
                                                                 : indexOfCommand(*bar, static_cast<int>(wParam));
        return readInfo(*bar, index, info) ? index : -1;
    }
    case TB_SETBUTTONINFOA:
    case TB_SETBUTTONINFOW: {
        const auto* info = reinterpret_cast<const TBBUTTONINFO*>(lParam);
        const int index = info && (info->dwMask & TBIF_BYINDEX) ? (wParam < bar->buttons.size() ? static_cast<int>(wParam) : -1)
                                                                 : indexOfCommand(*bar, static_cast<int>(wParam));
        return writeInfo(hwnd, *bar, index, info);
    }
    case TB_AUTOSIZE: autoSize(hwnd, *bar); return 0;
    case TB_GETROWS: return bar->rows;
    case TB_SETPARENT: {
        // Answers the target used so far, which is the parent when none had been set; a null
        // wParam makes it the parent again.
        const HWND old = notifyWindow(hwnd, *bar);
        bar->notify = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETINDENT:
        bar->indent = static_cast<int>(wParam);
        relayout();
        return TRUE;
    case TB_SETMAXTEXTROWS:
        bar->maxTextRows = static_cast<int>(wParam);
        relayout();
        return TRUE;
    case TB_GETTEXTROWS: return bar->maxTextRows;
    case TB_SETEXTENDEDSTYLE: {
        const DWORD old = bar->extendedStyle;
        bar->extendedStyle = static_cast<DWORD>(lParam);
        relayout();
        return static_cast<LRESULT>(old);
    }
    case TB_GETEXTENDEDSTYLE: return static_cast<LRESULT>(bar->extendedStyle);
    // The bar is laid out again by the WM_STYLECHANGED that the new style brings about.
    case TB_SETSTYLE: SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(lParam)); return 0;
    case TB_GETSTYLE: return static_cast<LRESULT>(styleOf(hwnd));
    case TB_SETDRAWTEXTFLAGS: {
        const UINT old = bar->textFlags;
        // wParam is the mask of flags to change and lParam their new values; flags outside the
        // mask are kept.
        bar->textFlags = (bar->textFlags & ~static_cast<UINT>(wParam)) | (static_cast<UINT>(lParam) & static_cast<UINT>(wParam));
        return old;
    }
    case TB_GETHOTITEM: return bar->hot;
    case TB_SETHOTITEM: {
        const int old = bar->hot;
        // Both sides are compared as signed numbers, so -1 passes and clears the hot button; a
        // position past the end clears it as well.
        bar->hot = static_cast<int>(wParam) < static_cast<int>(bar->buttons.size()) ? static_cast<int>(wParam) : -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case TB_HITTEST: {
        const auto* point = reinterpret_cast<const POINT*>(lParam);
        if (!point) return -1;
        const int index = buttonAt(*bar, *point);
        // A button answers its index. A separator answers a negative number made from its
        // position, -4 for position 3, and a point on nothing answers -1.
        return index >= 0 && !isSeparator(bar->buttons[static_cast<std::size_t>(index)]) ? index : -1 - std::max(0, index);
    }
    case TB_GETMAXSIZE: {
        auto* size = reinterpret_cast<SIZE*>(lParam);
        if (!size) return FALSE;
        RECT all;
        // The answer is the right and bottom edge of the joined rectangles, not their width and
        // height, so the indent and the space for the divider are included.
        for (const Button& button : bar->buttons) all = all.United(button.rect);
        *size = SIZE{all.Right, all.Bottom};
        return TRUE;
    }
    case TB_SETPADDING: {
        const LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(bar->padding.cx), static_cast<WORD>(bar->padding.cy)));
        bar->padding = SIZE{LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))};
        return old;
    }
    case TB_GETPADDING:
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(bar->padding.cx), static_cast<WORD>(bar->padding.cy)));
    case WM_MOUSEMOVE: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int index = buttonAt(*bar, p);
        // While a button is held only its own pressed look follows the mouse; the hot button does
        // not change until the release.
        if (bar->pressed >= 0) {
            const bool inside = index == bar->pressed;
            // Repaints only when the mouse crosses the button's edge, not at every move.
            if (inside != bar->pressedInside) {
                bar->pressedInside = inside;
                repaintNow(hwnd);
            }
            return 0;
        }
        // Flat bars light up the button under the mouse until it leaves.
        const int hot = index >= 0 && !isSeparator(bar->buttons[static_cast<std::size_t>(index)]) &&
                                (bar->buttons[static_cast<std::size_t>(index)].data.fsState & TBSTATE_ENABLED)
                            ? index
                            : -1;
        if (hot != bar->hot) {
            bar->hot = hot;
            // A request for WM_MOUSELEAVE is good for one message only, so it is made again
            // whenever the hot button changes.
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = hwnd;
            TrackMouseEvent(&track);
            repaintNow(hwnd);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        if (bar->hot >= 0) {
            bar->hot = -1;
            repaintNow(hwnd);
        }
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; handled like a press, it makes
    // fast clicking count every time.
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int index = buttonAt(*bar, p);
        if (index < 0) return 0;
        const Button& button = bar->buttons[static_cast<std::size_t>(index)];
        if (isSeparator(button) || !(button.data.fsState & TBSTATE_ENABLED)) return 0;
        const bool onArrow = separateArrow(*bar, button) && arrowRect(button).Contains(p);
        // Menus open on the press, not on the release, and without capturing the mouse. The parent
        // may have destroyed the bar by the time dropDown returns, so nothing is touched after it.
        if (onArrow || (button.data.fsStyle & BTNS_WHOLEDROPDOWN)) {
            dropDown(hwnd, *bar, static_cast<std::size_t>(index));
            return 0;
        }
        bar->pressed = index;
        bar->pressedInside = true;
        bar->pressedOnArrow = false;
        // With the capture the release reaches the bar even when the mouse has left it, so the
        // press is sure to be ended.
        SetCapture(hwnd);
        repaintNow(hwnd);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (bar->pressed < 0) return 0;
        // Position and inside flag are saved first: pressed has to be -1 before ReleaseCapture,
        // which sends WM_CAPTURECHANGED at once and would otherwise look like a lost press.
        const auto index = static_cast<std::size_t>(bar->pressed);
        const bool inside = bar->pressedInside;
        bar->pressed = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
        repaintNow(hwnd);
        // The repaint can run the parent's custom-draw code, so the position is checked again. The
        // click comes last because the command may destroy the bar.
        if (inside && index < bar->buttons.size()) click(hwnd, *bar, index);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse while a button was held; the press ends without a command.
        if (bar->pressed >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
            bar->pressed = -1;
            repaintNow(hwnd);
        }
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *bar);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
