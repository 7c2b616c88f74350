// The list view: items with texts (and subitem texts in columns), images and states, shown as
// large icons (LVS_ICON), small icons, a list in columns (LVS_LIST) or a report with a header
// (LVS_REPORT, "SysHeader32" child made when the report view is first shown; the list view hears
// its creation through WM_PARENTNOTIFY). Selection changes are offered to the parent
// (LVN_ITEMCHANGING may refuse) and told (LVN_ITEMCHANGED); a click on a column title gives
// LVN_COLUMNCLICK. Painting asks the parent through NM_CUSTOMDRAW per list, item and, when
// asked, subitem.
//
// Geometry: a row (report, list and small-icon views) is a text line or a small image, whichever
// is higher, plus 3 pixels; texts keep 2 pixels from their cell's sides and a small image 2
// pixels from the left. The icon view puts items in cells of 75 x 75 pixels, left to right; the
// list view in columns as wide as the widest item, top to bottom.

#include "platform/controls/ComCtlClasses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/ComCtlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

// drawText takes this off both sides of a text, and the width sums below add it back, so a change
// here must reach both.
constexpr int cellMargin = 2;
constexpr int iconSpacing = 75;

// One row of the list. The item's own text is column 0; the other columns read their texts from
// subitems.
struct ListItem {
    std::string text;
    // Holds the text of column n at index n - 1. It grows just as far as the highest subitem
    // written, so readers compare the column with size() and take a missing entry as empty.
    std::vector<std::string> subitems;
    // A negative index means no image: paint skips the drawing, though the room for the image
    // stays reserved.
    int image = -1;
    // LVIS_ bits. Insertion stores them directly; later changes go through changeState, so that
    // the parent can refuse them.
    UINT state = 0;
    LPARAM data = 0;
    int indent = 0;
    // Both coordinates negative means "not placed", and boundsOf then works out a grid cell from
    // the index. A set position is in content pixels, before scrolling.
    POINT position{-1, -1};  // in the icon views, set or arranged
};

// The state of one list view window, attached at WM_NCCREATE and released at WM_NCDESTROY. Columns
// are not stored here: the header control owns them, and the helpers below ask it whenever they
// need a width or a count.
struct ListView {
    std::vector<ListItem> items;
    // Null until the report view is shown or a column is inserted; the geometry helpers take null
    // as "no columns".
    HWND header = nullptr;
    // Plain handles that this code does not destroy. LVM_SETIMAGELIST hands the previous one back
    // to its caller.
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    // CLR_DEFAULT is kept as it is and turned into a system colour at each use, so a changed
    // system colour shows at the next paint.
    COLORREF background = CLR_DEFAULT;
    COLORREF textColor = CLR_DEFAULT;
    COLORREF textBackground = CLR_DEFAULT;
    DWORD extendedStyle = 0;
    // boundsOf subtracts this from content positions to get client coordinates; code that measures
    // the whole content adds it back.
    POINT scrolled{0, 0};  // pixels scrolled: report rows are whole rows
    // Follows WM_SETFOCUS and WM_KILLFOCUS. It decides between the highlight and the button
    // colours for the selection, and whether a focus rectangle is drawn.
    bool focused = false;
    int anchor = -1;
    std::vector<int> listColumnWidth{0};
};

using ListViewStates = NativeState<ListView>;

// The window style is the one place where the current view is kept, so a style change needs a
// relayout but no other bookkeeping.
DWORD viewOf(HWND hwnd) { return styleOf(hwnd) & LVS_TYPEMASK; }

// Replaces CLR_DEFAULT alone. CLR_NONE passes through unchanged, so callers that give it a meaning
// must test for it themselves.
COLORREF resolved(COLORREF color, int system) { return color == CLR_DEFAULT ? GetSysColor(system) : color; }

// A 13 pixel text line with 16 pixel images gives 16 + 3 = 19. The added pixels also keep the
// result above zero, which counts because the layout code divides by it.
int rowHeight(const ListView& list) {
    return std::max<int>(lineHeightOf(list.font), imageSizeOf(list.smallImages).cy) + 3;
}

// Gives the space the header takes above the first row, or 0 where no header shows. It measures
// the real window, so placeHeader must have run before rows are laid out.
int headerHeight(HWND hwnd, const ListView& list) {
    if (!list.header || (styleOf(hwnd) & LVS_NOCOLUMNHEADER) || viewOf(hwnd) != LVS_REPORT) return 0;
    RECT r;
    GetWindowRect(list.header, &r);
    return r.Height();
}

int columnCount(const ListView& list) {
    return list.header ? static_cast<int>(SendMessage(list.header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// The rectangle is in the header's own coordinates, which do not move with horizontal scrolling;
// callers subtract scrolled.X. Without a header, or when the header refuses the index, it is
// empty.
RECT columnRect(const ListView& list, int column) {
    RECT r;
    if (!list.header || !SendMessage(list.header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
        return RECT();
    return r;
}

// Takes the furthest right edge and not that of the last index, so the result holds in whatever
// order the columns stand on the screen.
int totalColumnWidth(const ListView& list) {
    int right = 0;
    for (int i = 0; i < columnCount(list); ++i) right = std::max<int>(right, columnRect(list, i).Right);
    return right;
}

int textWidth(const ListView& list, const std::string& text) { return textExtent(list.font, text).cx; }

// The list view's columns: all the same width, the widest item's.
int listColumnWidth(const ListView& list) {
    int widest = 0;
    // Measured afresh on each call, so a changed text, font or image list needs no cached width to
    // be reset.
    for (const ListItem& item : list.items) widest = std::max(widest, textWidth(list, item.text));
    const SIZE image = imageSizeOf(list.smallImages);
    // A widest text of 40 with 16 pixel images gives 40 + 4 + 18 + 2 = 64; without images it is
    // 46.
    return widest + 2 * cellMargin + (image.cx > 0 ? image.cx + cellMargin : 0) + cellMargin;
}

// The whole area of an item (LVIR_BOUNDS), in client coordinates.
RECT boundsOf(HWND hwnd, const ListView& list, int index) {
    // The other geometry helpers, hit testing and painting derive from this result. It is in
    // client coordinates, with scrolling already taken off, and index must be valid because the
    // icon views read the item.
    const RECT client = clientOf(hwnd);
    const int row = rowHeight(list);
    switch (viewOf(hwnd)) {
    case LVS_REPORT: {
        // With a 20 pixel header, 19 pixel rows and 38 pixels scrolled, item 3 starts at 20 + 57 -
        // 38 = 39. The width is that of the columns together, not of the window.
        const int top = headerHeight(hwnd, list) + index * row - list.scrolled.Y;
        return Rect(-list.scrolled.X, top, totalColumnWidth(list) - list.scrolled.X, top + row);
    }
    case LVS_LIST: {
        // At least one item per column keeps the division and remainder below valid in a window
        // lower than a row. A height of 100 with 19 pixel rows holds 5, so item 7 stands in column
        // 1 at row 2.
        const int perColumn = std::max(1, (client.Height()) / row);
        const int width = listColumnWidth(list);
        const int x = (index / perColumn) * width - list.scrolled.X;
        const int y = (index % perColumn) * row;
        return Rect(x, y, x + width, y + row);
    }
    // Large and small icons share this branch. They differ in cell size, and both honour a
    // position set by the program.
    default: {
        const ListItem& item = list.items[static_cast<std::size_t>(index)];
        const bool small = viewOf(hwnd) == LVS_SMALLICON;
        const int cellWidth = small ? listColumnWidth(list) : iconSpacing;
        const int cellHeight = small ? row : iconSpacing;
        POINT at = item.position;
        // Both coordinates must be negative for automatic placing; an item moved partly over one
        // edge keeps its own position.
        if (at.X < 0 && at.Y < 0) {
            const int perRow = std::max(1, client.Width() / cellWidth);
            // A client width of 300 takes four 75 pixel cells, so item 5 lands at column 1, row 1,
            // which is (75, 75).
            at = POINT{(index % perRow) * cellWidth, (index / perRow) * cellHeight};
        }
        // Set and computed positions are both content positions, so the scroll offset is taken off
        // after the two cases have met.
        at = at - list.scrolled;
        return Bounds(at.X, at.Y, cellWidth, cellHeight);
    }
    }
}

// The size comes from the image list and not from the item's image index, so items without an
// image keep their labels in line with the others.
RECT iconOf(HWND hwnd, const ListView& list, int index) {
    const RECT bounds = boundsOf(hwnd, list, index);
    if (viewOf(hwnd) == LVS_ICON) {
        const SIZE image = imageSizeOf(list.normalImages);
        // A 32 pixel image in a 75 pixel cell starts (75 - 32) / 2 = 21 pixels from the cell's
        // left side.
        return Bounds(bounds.Left + (bounds.Width() - image.cx) / 2, bounds.Top + cellMargin, image.cx, image.cy);
    }
    const SIZE image = imageSizeOf(list.smallImages);
    // The image is centred in the row's height: 16 pixels in a row of 19 leave 1 pixel above and 2
    // below.
    return Bounds(bounds.Left + cellMargin, bounds.Top + (bounds.Height() - image.cy) / 2, image.cx, image.cy);
}

// The label is what the image leaves of the bounds: below it in the icon view, to its right in the
// others. Hit testing, the selection's fill and the focus rectangle are built on it.
RECT labelOf(HWND hwnd, const ListView& list, int index) {
    const RECT bounds = boundsOf(hwnd, list, index);
    const RECT icon = iconOf(hwnd, list, index);
    if (viewOf(hwnd) == LVS_ICON)
        return Rect(bounds.Left, icon.Bottom + cellMargin, bounds.Right, bounds.Bottom);
    // With no image width there is no gap to keep, so the label starts at the row's left edge.
    const int left = icon.Width() > 0 ? icon.Right + cellMargin : bounds.Left;
    int right = bounds.Right;
    // In a report the label ends with column 0, since the bounds run on across the other columns.
    // The header's coordinates are unscrolled, hence the subtraction.
    if (viewOf(hwnd) == LVS_REPORT && columnCount(list) > 0) right = columnRect(list, 0).Right - list.scrolled.X;
    return Rect(left, bounds.Top, right, bounds.Bottom);
}

// Combines the header's left and right with the row's top and bottom. For column 0 this is the
// whole cell, image included, whereas labelOf starts after the image.
RECT subitemOf(HWND hwnd, const ListView& list, int index, int column) {
    const RECT bounds = boundsOf(hwnd, list, index);
    const RECT header = columnRect(list, column);
    return Rect(header.Left - list.scrolled.X, bounds.Top, header.Right - list.scrolled.X, bounds.Bottom);
}

int itemAt(HWND hwnd, const ListView& list, POINT p, UINT* flags) {
    *flags = LVHT_NOWHERE;
    // Tries the items from index 0 upwards and stops at the first hit, so where placed items
    // overlap the lowest index wins. The image is tested before the label.
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const int index = static_cast<int>(i);
        if (iconOf(hwnd, list, index).Contains(p)) {
            *flags = LVHT_ONITEMICON;
            return index;
        }
        // With LVS_EX_FULLROWSELECT a point anywhere in a report row counts as the label;
        // otherwise the row answers to its image and its column 0 label.
        if (labelOf(hwnd, list, index).Contains(p) || (viewOf(hwnd) == LVS_REPORT && boundsOf(hwnd, list, index).Contains(p) &&
                                                       (list.extendedStyle & LVS_EX_FULLROWSELECT))) {
            *flags = LVHT_ONITEMLABEL;
            return index;
        }
    }
    // flags still says LVHT_NOWHERE here, set before the loop.
    return -1;
}

// Decides from the extent of the content which bars are needed, then gives those their range, page
// and position. scrolled must already be within its limits, as it is copied to the bars unchanged.
void updateScrollBars(HWND hwnd, ListView& list) {
    if (styleOf(hwnd) & LVS_NOSCROLL) return;
    const RECT client = clientOf(hwnd);
    RECT all;
    // boundsOf has subtracted the scroll offset; adding it back gives an extent that stays the
    // same while scrolling. In a report the bottom includes the header: 20 + 10 rows of 19 gives
    // 210.
    for (std::size_t i = 0; i < list.items.size(); ++i) all = all.United(boundsOf(hwnd, list, static_cast<int>(i)).Offset(list.scrolled.X, list.scrolled.Y));
    // Columns can be wider than the window while the list has no items, and they must still be
    // reachable.
    if (viewOf(hwnd) == LVS_REPORT) all.Right = std::max<int>(all.Right, totalColumnWidth(list));
    const bool horizontal = all.Right > client.Right;
    // The LVS_LIST view starts a new column when the height is used up, so it grows sideways and
    // gets no vertical bar.
    const bool vertical = viewOf(hwnd) != LVS_LIST && all.Bottom > client.Bottom;
    ShowScrollBar(hwnd, SB_HORZ, horizontal ? TRUE : FALSE);
    ShowScrollBar(hwnd, SB_VERT, vertical ? TRUE : FALSE);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // nMax is inclusive, hence the - 1. An extent of 210 gives 209, and with a page of 100 the
    // bar's last position is 209 - 100 + 1 = 110, the same limit scrollBy computes before its
    // extra row.
    info.nMax = std::max<int>(0, all.Right - 1);
    info.nPage = static_cast<UINT>(client.Width());
    info.nPos = list.scrolled.X;
    if (horizontal) SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
    info.nMax = std::max<int>(0, all.Bottom - 1);
    info.nPage = static_cast<UINT>(client.Height());
    info.nPos = list.scrolled.Y;
    if (vertical) SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

// Moves, sizes and shows or hides the header to suit the view and the horizontal scroll position.
// It does nothing until a header exists.
void placeHeader(HWND hwnd, ListView& list) {
    if (!list.header) return;
    const RECT client = clientOf(hwnd);
    // In other views the header is hidden and not destroyed, so the columns and their widths are
    // there again when the report returns.
    const bool shown = viewOf(hwnd) == LVS_REPORT && !(styleOf(hwnd) & LVS_NOCOLUMNHEADER);
    // Starting the area left of the client by the scrolled amount makes the titles move together
    // with the rows.
    RECT area = Rect(-list.scrolled.X, 0, client.Right, client.Bottom);
    WINDOWPOS place;
    HDLAYOUT layout{&area, &place};
    // HDM_LAYOUT merely computes the place, taking the header's height off area; the window itself
    // is moved by the call that follows.
    SendMessage(list.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    // The header must be at least as wide as its columns, or those beyond the client's right edge
    // would be cut off when scrolled into view.
    SetWindowPos(list.header, nullptr, place.x, place.y, std::max(place.cx, totalColumnWidth(list)), place.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Creates the header once; later calls return at once. LVS_NOSORTHEADER is read here, at creation.
// Being a child of the list view, the header sends its notifications to the WM_NOTIFY case below.
void makeHeader(HWND hwnd, ListView& list) {
    if (list.header) return;
    const DWORD buttons = (styleOf(hwnd) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS;
    // Created with no size and not visible; placeHeader gives it both its place and its
    // visibility.
    list.header = CreateWindowEx(0, WC_HEADER, nullptr, WS_CHILD | HDS_HORZ | buttons, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
    // A font set before the header existed has to be passed on now; later ones are forwarded by
    // WM_SETFONT.
    if (list.font) SendMessage(list.header, WM_SETFONT, reinterpret_cast<WPARAM>(list.font), 0);
}

// The report view's header is made when the report view is first shown (or a column added).
void ensureHeader(HWND hwnd, ListView& list) {
    // A header made earlier for an inserted column is still placed in the other views, which there
    // means hidden.
    if (viewOf(hwnd) == LVS_REPORT) makeHeader(hwnd, list);
    placeHeader(hwnd, list);
}

// To be called after a change of items, columns, font, images, view or size. The order matters:
// rows start below the header and take their width from it, and the scroll bars are worked out
// from the rows.
void relayout(HWND hwnd, ListView& list) {
    ensureHeader(hwnd, list);
    updateScrollBars(hwnd, list);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// ---- Items and states ----

bool changeState(HWND hwnd, ListView& list, int index, UINT state, UINT mask) {
    ListItem& item = list.items[static_cast<std::size_t>(index)];
    // Bits outside mask are kept. With state 3 (focused and selected), mask 2 and new state 0,
    // next is 1: still focused, no longer selected.
    const UINT next = (item.state & ~mask) | (state & mask);
    // No change counts as success and sends nothing, so callers may set a state again without
    // disturbing the parent.
    if (next == item.state) return true;
    NMLISTVIEW change;
    change.iItem = index;
    change.uNewState = next;
    change.uOldState = item.state;
    change.uChanged = LVIF_STATE;
    change.lParam = item.data;
    // The parent is asked before anything is stored; a nonzero answer leaves the item as it was,
    // and the caller gets false.
    if (notifyParent(hwnd, change.hdr, LVN_ITEMCHANGING) != 0) return false;
    // Indexed again instead of using the reference from above, because a parent that inserts items
    // while answering can make the vector move its storage.
    list.items[static_cast<std::size_t>(index)].state = next;
    InvalidateRect(hwnd, nullptr, FALSE);
    // Sent after the new state is stored, so a parent that queries the list from its handler sees
    // the change.
    notifyParent(hwnd, change.hdr, LVN_ITEMCHANGED);
    return true;
}

// Clears the other items first and then selects the given one, so the parent hears of deselections
// before the selection. An index of -1 just clears. An item whose change the parent refuses keeps
// its state.
void selectOnly(HWND hwnd, ListView& list, int index) {
    for (std::size_t i = 0; i < list.items.size(); ++i)
        if (static_cast<int>(i) != index) changeState(hwnd, list, static_cast<int>(i), 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (index >= 0) changeState(hwnd, list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.anchor = index;
}

// Serves LVM_GETITEM and LVM_GETITEMTEXT: copies the fields named in mask to the caller's
// structure. It is false for a null structure or an index out of range, and then nothing is
// written.
bool readItem(const ListView& list, LVITEM* out) {
    if (!out || out->iItem < 0 || static_cast<std::size_t>(out->iItem) >= list.items.size()) return false;
    const ListItem& item = list.items[static_cast<std::size_t>(out->iItem)];
    // Without a usable buffer the text is passed over, yet the other fields are filled and the
    // call succeeds.
    if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        // The last alternative is a temporary, so the whole nested choice of subitems yields one;
        // binding it to a const reference keeps it alive for the copy below. A subitem that was
        // not stored reads as empty.
        const std::string& text = out->iSubItem == 0 ? item.text
                                  : static_cast<std::size_t>(out->iSubItem) <= item.subitems.size() ? item.subitems[static_cast<std::size_t>(out->iSubItem - 1)]
                                                                                                    : std::string();
        // One place is kept for the terminator: a buffer of 5 receives "Repo" from "Report".
        const std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, text.data(), count);
        out->pszText[count] = '\0';
    }
    if (out->mask & LVIF_IMAGE) out->iImage = item.image;
    if (out->mask & LVIF_PARAM) out->lParam = item.data;
    // The caller sees just the bits it named in stateMask; a mask of 0 gives 0.
    if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
    if (out->mask & LVIF_INDENT) out->iIndent = item.indent;
    return true;
}

// Stores a text without repainting, which is left to the caller. A null text is stored as an empty
// one.
void writeText(ListItem& item, int subitem, const char* text) {
    const std::string value = text ? text : "";
    if (subitem == 0) {
        item.text = value;
        return;
    }
    // Writing subitem 3 of an item without subitems makes three entries, the first two empty.
    // Entries that exist already are kept.
    if (item.subitems.size() < static_cast<std::size_t>(subitem)) item.subitems.resize(static_cast<std::size_t>(subitem));
    item.subitems[static_cast<std::size_t>(subitem - 1)] = value;
}

// ---- Painting ----

void drawText(HDC dc, const std::string& text, RECT r, UINT align, COLORREF color) {
    // The transparent mode leaves the fill beneath visible, so a caller paints the selection or
    // text background first. DT_NOPREFIX shows an ampersand as it is instead of underlining the
    // next letter.
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    RECT inside = Rect(r.Left + cellMargin, r.Top, r.Right - cellMargin, r.Bottom);
    DrawText(dc, text.c_str(), -1, &inside, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Paints in three steps: the background, then the items that can be seen, then the parent's final
// word. The parent's answer at each stage decides which notifications and which default drawing
// follow.
void paint(HWND hwnd, HDC dc, ListView& list) {
    const RECT client = clientOf(hwnd);
    const COLORREF background = resolved(list.background, COLOR_WINDOW);
    // With CLR_NONE nothing is filled, and what is already on the surface shows through.
    if (list.background != CLR_NONE) {
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    NMLVCUSTOMDRAW draw;
    // The parent may change these colours. They pass on by copy, from the list to the item to the
    // subitem, so a change made for one item does not leak into the next.
    draw.clrText = resolved(list.textColor, COLOR_WINDOWTEXT);
    draw.clrTextBk = list.textBackground == CLR_DEFAULT ? background : list.textBackground;
    const LRESULT whole = customDraw(hwnd, draw, CDDS_PREPAINT, dc, client, 0, 0, 0);
    // The background is already filled here, but a parent that skips the default gets no item or
    // post-paint notifications.
    if (whole & CDRF_SKIPDEFAULT) return;
    FontScope fontScope(dc, fontOrDefault(list.font));
    const bool report = viewOf(hwnd) == LVS_REPORT;
    const int top = headerHeight(hwnd, list);
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const int index = static_cast<int>(i);
        const RECT bounds = boundsOf(hwnd, list, index);
        // Rows wholly under the header or outside the client area are passed over before the
        // parent is asked, so it gets no notifications for them.
        if (bounds.Bottom <= top || bounds.Top >= client.Bottom || bounds.Right <= 0 || bounds.Left >= client.Right) continue;
        const ListItem& item = list.items[i];
        UINT state = 0;
        if (item.state & LVIS_SELECTED) state |= CDIS_SELECTED;
        // An item can hold the focused bit while the control has no keyboard focus; no focus
        // rectangle is drawn then.
        if ((item.state & LVIS_FOCUSED) && list.focused) state |= CDIS_FOCUS;
        NMLVCUSTOMDRAW itemDraw = draw;
        LRESULT flags = CDRF_DODEFAULT;
        if (whole & CDRF_NOTIFYITEMDRAW)
            flags = customDraw(hwnd, itemDraw, CDDS_ITEMPREPAINT, dc, bounds, static_cast<DWORD_PTR>(index), state, item.data);
        if (!(flags & CDRF_SKIPDEFAULT)) {
            // When the control loses the focus the selection disappears, unless LVS_SHOWSELALWAYS
            // is set; then it stays in the button colours chosen below.
            const bool selected = (item.state & LVIS_SELECTED) && (list.focused || (styleOf(hwnd) & LVS_SHOWSELALWAYS));
            const COLORREF selectedBack = GetSysColor(list.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
            const COLORREF selectedText = GetSysColor(list.focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
            const RECT icon = iconOf(hwnd, list, index);
            HIMAGELIST images = viewOf(hwnd) == LVS_ICON ? list.normalImages : list.smallImages;
            if (images && item.image >= 0) ImageList_Draw(images, item.image, dc, icon.Left, icon.Top, selected ? ILD_BLEND50 : ILD_NORMAL);
            RECT label = labelOf(hwnd, list, index);
            // Narrows the label to the text, so that the fill and the focus rectangle do not span
            // the whole cell in the list and small-icon views: a 40 pixel text gives at most 44.
            if (viewOf(hwnd) != LVS_ICON) label.Right = std::min<int>(label.Right, label.Left + textWidth(list, item.text) + 2 * cellMargin);
            // A report uses the full width of column 0 after all, so the narrowing is undone.
            if (report) label.Right = labelOf(hwnd, list, index).Right;
            if (selected) {
                HBRUSH brush = CreateSolidBrush(selectedBack);
                FillRect(dc, &label, brush);
                DeleteObject(brush);
            } else if (itemDraw.clrTextBk != background && itemDraw.clrTextBk != CLR_NONE) {
                // Needed just when the parent or LVM_SETTEXTBKCOLOR gave a colour other than the
                // list's own background, which has been filled already.
                HBRUSH brush = CreateSolidBrush(itemDraw.clrTextBk);
                FillRect(dc, &label, brush);
                DeleteObject(brush);
            }
            // In the report view a parent that asked for subitems is asked about each column,
            // the item's own text (subitem 0) included.
            const bool subitems = report && (flags & CDRF_NOTIFYSUBITEMDRAW) && columnCount(list) > 0;
            NMLVCUSTOMDRAW first = itemDraw;
            first.iSubItem = 0;
            const LRESULT firstFlags =
                subitems ? customDraw(hwnd, first, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, subitemOf(hwnd, list, index, 0),
                                      static_cast<DWORD_PTR>(index), state, item.data)
                         : CDRF_DODEFAULT;
            // Skipping here leaves out the text alone; the image and the fill behind the label are
            // drawn by now.
            if (!(firstFlags & CDRF_SKIPDEFAULT))
                drawText(dc, item.text, label, viewOf(hwnd) == LVS_ICON ? DT_CENTER : DT_LEFT, selected ? selectedText : first.clrText);
            if (report) {
                for (int column = 1; column < columnCount(list); ++column) {
                    NMLVCUSTOMDRAW sub = itemDraw;
                    sub.iSubItem = column;
                    const RECT cell = subitemOf(hwnd, list, index, column);
                    if (subitems &&
                        (customDraw(hwnd, sub, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, cell, static_cast<DWORD_PTR>(index), state,
                                    item.data) &
                         CDRF_SKIPDEFAULT))
                        continue;
                    // A row may have fewer texts than there are columns; the missing ones are
                    // drawn as empty.
                    const std::string& text = static_cast<std::size_t>(column) <= item.subitems.size() ? item.subitems[static_cast<std::size_t>(column - 1)]
                                                                                                          : std::string();
                    // The alignment belongs to the column, so it is read from the header and not
                    // from the item.
                    HDITEM format;
                    format.mask = HDI_FORMAT;
                    SendMessage(list.header, HDM_GETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&format));
                    const int justify = format.fmt & HDF_JUSTIFYMASK;
                    // Uses the subitem's own colour in a selected row too, because the selection's
                    // fill covers the label of column 0 and not this cell.
                    drawText(dc, text, cell, justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT, sub.clrText);
                }
            }
            if ((state & CDIS_FOCUS)) DrawFocusRect(dc, &label);
        }
        // Depends on its own flag, so a parent that skipped the default drawing can still ask for
        // this call.
        if (flags & CDRF_NOTIFYPOSTPAINT)
            customDraw(hwnd, itemDraw, CDDS_ITEMPOSTPAINT, dc, bounds, static_cast<DWORD_PTR>(index), state, item.data);
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) customDraw(hwnd, draw, CDDS_POSTPAINT, dc, client, 0, 0, 0);
}

// Moves the view by a distance in pixels, holds it within the content and lays everything out
// again, which also carries the header and the scroll bars along.
void scrollBy(HWND hwnd, ListView& list, int dx, int dy) {
    const int row = rowHeight(list);
    // Report steps are rounded away from zero to whole rows, so the smallest request still moves.
    // With rows of 19, a dy of 20 becomes 38 and a dy of -1 becomes -19.
    if (viewOf(hwnd) == LVS_REPORT && dy != 0) dy = (dy > 0 ? (dy + row - 1) / row : -((-dy + row - 1) / row)) * row;
    RECT all;
    for (std::size_t i = 0; i < list.items.size(); ++i) all = all.United(boundsOf(hwnd, list, static_cast<int>(i)).Offset(list.scrolled.X, list.scrolled.Y));
    if (viewOf(hwnd) == LVS_REPORT) all.Right = std::max<int>(all.Right, totalColumnWidth(list));
    const RECT client = clientOf(hwnd);
    // Content narrower or lower than the window gives 0, which brings the view back to the start.
    const int maxX = std::max<int>(0, all.Right - client.Width());
    const int maxY = std::max<int>(0, all.Bottom - client.Height());
    list.scrolled.X = std::clamp<int>(list.scrolled.X + dx, 0, maxX);
    // A rounded step may have to pass maxY. With an extent of 210, a height of 100 and rows of 19,
    // maxY is 110, but showing the last row takes six rows, or 114; without the extra row the step
    // would be cut short.
    list.scrolled.Y = std::clamp<int>(list.scrolled.Y + dy, 0, maxY + (viewOf(hwnd) == LVS_REPORT ? row : 0));
    relayout(hwnd, list);
}

} // namespace

LRESULT ListViewWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListView* list = ListViewStates::get(hwnd);
    // The state is attached with the first message that needs it. The message then reaches the
    // default case, whose DefWindowProc lets the creation go on.
    if (message == WM_NCCREATE) list = ListViewStates::attach(hwnd);
    // Windows sends some messages before WM_NCCREATE and may send others after the release, when
    // there is no state to work on.
    if (!list) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: relayout(hwnd, *list); return 0;
    // list must not be used after the release, which is why this case returns straight away.
    case WM_NCDESTROY: ListViewStates::release(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE:
    case WM_STYLECHANGED: relayout(hwnd, *list); return 0;
    case WM_SETFONT:
        list->font = reinterpret_cast<HFONT>(wParam);
        if (list->header) SendMessage(list->header, WM_SETFONT, wParam, lParam);
        relayout(hwnd, *list);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(list->font);
    case LVM_GETVIEW: return static_cast<LRESULT>(viewOf(hwnd));
    case LVM_SETVIEW:
        // The four accepted LV_VIEW_ values are equal to the LVS_ view bits (icon 0, report 1,
        // small icon 2, list 3), so the next line can put them into the style directly. The tile
        // view is above the limit and refused.
        if (wParam > LV_VIEW_LIST) return -1;
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>((styleOf(hwnd) & ~LVS_TYPEMASK) | static_cast<DWORD>(wParam)));
        relayout(hwnd, *list);
        return 1;
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(list->header);
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(resolved(list->background, COLOR_WINDOW));
    case LVM_SETBKCOLOR: list->background = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(resolved(list->textColor, COLOR_WINDOWTEXT));
    case LVM_SETTEXTCOLOR: list->textColor = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    // An unset text background follows the list's background, as it does in paint.
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(list->textBackground == CLR_DEFAULT ? resolved(list->background, COLOR_WINDOW) : list->textBackground);
    case LVM_SETTEXTBKCOLOR: list->textBackground = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL ? list->normalImages : wParam == LVSIL_SMALL ? list->smallImages : list->stateImages);
    case LVM_SETIMAGELIST: {
        // A reference, so that the assignment below changes the list's own field. Values other
        // than LVSIL_NORMAL and LVSIL_SMALL select the state images.
        HIMAGELIST& slot = wParam == LVSIL_NORMAL ? list->normalImages : wParam == LVSIL_SMALL ? list->smallImages : list->stateImages;
        const HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        relayout(hwnd, *list);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(list->items.size());
    case LVM_INSERTITEMA:
    case LVM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const LVITEM*>(lParam);
        // Insertion makes whole items; texts for the other columns are set afterwards through
        // LVM_SETITEM or LVM_SETITEMTEXT.
        if (!in || in->iSubItem != 0) return -1;
        ListItem item;
        if (in->mask & LVIF_TEXT) item.text = in->pszText ? in->pszText : "";
        if (in->mask & LVIF_IMAGE) item.image = in->iImage;
        if (in->mask & LVIF_PARAM) item.data = in->lParam;
        // A state given at insertion is stored without asking the parent through LVN_ITEMCHANGING.
        if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
        if (in->mask & LVIF_INDENT) item.indent = in->iIndent;
        // The wished index is held within the list: -5 becomes 0, and 1000 in a list of three
        // becomes 3, which appends.
        std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, in->iItem)), list->items.size());
        const DWORD style = styleOf(hwnd);
        // A sorted list ignores the wished index and inserts before the first item that sorts
        // strictly after the new one, so equal texts stay in the order they came. Adding "b" to
        // "a", "c" gives index 1. The comparison is by bytes, so upper case sorts before lower
        // case.
        if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            const bool ascending = (style & LVS_SORTASCENDING) != 0;
            at = static_cast<std::size_t>(std::find_if(list->items.begin(), list->items.end(), [&](const ListItem& other) {
                                              return ascending ? item.text < other.text : item.text > other.text;
                                          }) -
                                          list->items.begin());
        }
        list->items.insert(list->items.begin() + static_cast<std::ptrdiff_t>(at), item);
        NMLISTVIEW inserted;
        inserted.iItem = static_cast<int>(at);
        // Sent when the item is already in place, so the parent can query it by this index.
        notifyParent(hwnd, inserted.hdr, LVN_INSERTITEM);
        relayout(hwnd, *list);
        return static_cast<LRESULT>(at);
    }
    case LVM_DELETEITEM: {
        if (wParam >= list->items.size()) return FALSE;
        NMLISTVIEW deleted;
        deleted.iItem = static_cast<int>(wParam);
        deleted.lParam = list->items[wParam].data;
        // Sent before the removal, so the parent can still read the item and free what its lParam
        // refers to.
        notifyParent(hwnd, deleted.hdr, LVN_DELETEITEM);
        // The parent's handler may itself have removed items, so the index is tested once more
        // before the erase.
        if (wParam >= list->items.size()) return FALSE;
        list->items.erase(list->items.begin() + static_cast<std::ptrdiff_t>(wParam));
        relayout(hwnd, *list);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        NMLISTVIEW all;
        all.iItem = -1;
        // A parent that answers TRUE does not want each item's LVN_DELETEITEM.
        const bool quiet = notifyParent(hwnd, all.hdr, LVN_DELETEALLITEMS) != 0;
        // The size is read again on each round, so a handler that removes items cannot push the
        // index past the end.
        for (std::size_t i = 0; !quiet && i < list->items.size(); ++i) {
            NMLISTVIEW deleted;
            deleted.iItem = static_cast<int>(i);
            deleted.lParam = list->items[i].data;
            notifyParent(hwnd, deleted.hdr, LVN_DELETEITEM);
        }
        list->items.clear();
        // The old offset would point past the end of an empty list.
        list->scrolled = POINT{0, 0};
        relayout(hwnd, *list);
        return TRUE;
    }
    case LVM_GETITEMA:
    case LVM_GETITEMW: return readItem(*list, reinterpret_cast<LVITEM*>(lParam)) ? TRUE : FALSE;
    case LVM_SETITEMA:
    case LVM_SETITEMW: {
        const auto* in = reinterpret_cast<const LVITEM*>(lParam);
        if (!in || in->iItem < 0 || static_cast<std::size_t>(in->iItem) >= list->items.size()) return FALSE;
        ListItem& item = list->items[static_cast<std::size_t>(in->iItem)];
        if (in->mask & LVIF_TEXT) writeText(item, in->iSubItem, in->pszText);
        // Image, data, indent and state belong to the whole item, so for a subitem just the text
        // is taken.
        if (in->iSubItem == 0) {
            if (in->mask & LVIF_IMAGE) item.image = in->iImage;
            if (in->mask & LVIF_PARAM) item.data = in->lParam;
            if (in->mask & LVIF_INDENT) item.indent = in->iIndent;
            // Comes last because changeState calls the parent, whose handler may change the vector
            // and so invalidate item. A refusal does not alter the TRUE returned below.
            if (in->mask & LVIF_STATE) changeState(hwnd, *list, in->iItem, in->state, in->stateMask);
        }
        relayout(hwnd, *list);
        return TRUE;
    }
    case LVM_GETITEMTEXTA:
    case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEM*>(lParam);
        if (!out) return 0;
        out->iItem = static_cast<int>(wParam);
        // Replaces the caller's mask so that nothing but text is copied; the caller supplies
        // iSubItem, the buffer and its size.
        out->mask = LVIF_TEXT;
        if (!readItem(*list, out)) return 0;
        // Counts what was copied, so a text cut to fit the buffer gives the shortened length.
        return out->pszText ? static_cast<LRESULT>(std::strlen(out->pszText)) : 0;
    }
    case LVM_SETITEMTEXTA:
    case LVM_SETITEMTEXTW: {
        const auto* in = reinterpret_cast<const LVITEM*>(lParam);
        if (!in || wParam >= list->items.size()) return FALSE;
        writeText(list->items[wParam], in->iSubItem, in->pszText);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEM*>(lParam);
        if (!in) return FALSE;
        // An index of -1 applies the change to the whole list. The answer is then TRUE even if the
        // parent refused some of the items.
        if (static_cast<int>(wParam) == -1) {
            for (std::size_t i = 0; i < list->items.size(); ++i) changeState(hwnd, *list, static_cast<int>(i), in->state, in->stateMask);
            return TRUE;
        }
        if (wParam >= list->items.size()) return FALSE;
        // FALSE here can also mean that the parent refused the change.
        return changeState(hwnd, *list, static_cast<int>(wParam), in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
        return wParam < list->items.size() ? static_cast<LRESULT>(list->items[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(list->items.begin(), list->items.end(), [](const ListItem& item) { return (item.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM: {
        const UINT flags = static_cast<UINT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        // The search starts after the given item, so -1 begins at item 0, and passing each result
        // back in walks through the matches. When both flags are given an item must have both
        // states.
        for (std::size_t i = static_cast<std::size_t>(static_cast<int>(wParam) + 1); i < list->items.size(); ++i) {
            const UINT state = list->items[i].state;
            if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
            if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
            return static_cast<LRESULT>(i);
        }
        return -1;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || wParam >= list->items.size()) return FALSE;
        const int index = static_cast<int>(wParam);
        // The caller puts the wanted part, an LVIR_ code, in Left before the call, and the same
        // rectangle is then overwritten with the result. Codes not named here give the whole
        // bounds.
        switch (rect->Left) {
        case LVIR_ICON: *rect = iconOf(hwnd, *list, index); break;
        case LVIR_LABEL: *rect = labelOf(hwnd, *list, index); break;
        default: *rect = boundsOf(hwnd, *list, index); break;
        }
        return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        // On entry Top holds the column wanted, where 0 stands for the whole row.
        if (!rect || wParam >= list->items.size()) return FALSE;
        *rect = rect->Top == 0 ? boundsOf(hwnd, *list, static_cast<int>(wParam)) : subitemOf(hwnd, *list, static_cast<int>(wParam), rect->Top);
        return TRUE;
    }
    case LVM_SETITEMPOSITION: {
        if (wParam >= list->items.size()) return FALSE;
        // The halves are read as signed so that negative coordinates survive. A pair that is
        // negative in both hands the item back to automatic placing.
        list->items[wParam].position = POINT{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                                             static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
        relayout(hwnd, *list);
        return TRUE;
    }
    case LVM_GETITEMPOSITION: {
        auto* point = reinterpret_cast<POINT*>(lParam);
        if (!point || wParam >= list->items.size()) return FALSE;
        *point = boundsOf(hwnd, *list, static_cast<int>(wParam)).TopLeft();
        return TRUE;
    }
    case LVM_ARRANGE:
        // Forgetting the set positions is enough: boundsOf then puts the items in the grid by
        // index.
        for (ListItem& item : list->items) item.position = POINT{-1, -1};
        relayout(hwnd, *list);
        return TRUE;
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        info->iItem = itemAt(hwnd, *list, info->pt, &info->flags);
        info->iSubItem = 0;
        return info->iItem;
    }
    case LVM_SCROLL: scrollBy(hwnd, *list, static_cast<int>(wParam), static_cast<int>(lParam)); return TRUE;
    case LVM_ENSUREVISIBLE: {
        if (wParam >= list->items.size()) return FALSE;
        const RECT bounds = boundsOf(hwnd, *list, static_cast<int>(wParam));
        const RECT client = clientOf(hwnd);
        const int top = headerHeight(hwnd, *list);
        // Scrolls by the missing part and not at all if the item is in view. A row at -18 under a
        // 20 pixel header asks for -38. The top is tested first, so it wins when the item is
        // higher than the window.
        if (bounds.Top < top) scrollBy(hwnd, *list, 0, bounds.Top - top);
        else if (bounds.Bottom > client.Bottom) scrollBy(hwnd, *list, 0, bounds.Bottom - client.Bottom);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return viewOf(hwnd) == LVS_REPORT ? list->scrolled.Y / rowHeight(*list) : 0;
    case LVM_GETCOUNTPERPAGE: {
        const RECT client = clientOf(hwnd);
        // Counts whole rows: a height of 200 less a 20 pixel header holds 180 / 19 = 9 rows of 19.
        // A window lower than its header gives 0 and not a negative count.
        return std::max(0, (client.Height() - headerHeight(hwnd, *list)) / rowHeight(*list));
    }
    case LVM_GETORIGIN: {
        auto* point = reinterpret_cast<POINT*>(lParam);
        if (!point) return FALSE;
        *point = list->scrolled;
        return TRUE;
    }
    case LVM_GETVIEWRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return FALSE;
        RECT all;
        for (std::size_t i = 0; i < list->items.size(); ++i) all = all.United(boundsOf(hwnd, *list, static_cast<int>(i)));
        *rect = all;
        return TRUE;
    }
    case LVM_INSERTCOLUMNA:
    case LVM_INSERTCOLUMNW: {
        const auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
        if (!in) return -1;
        // Columns may be added in whatever view is current; outside the report the relayout below
        // keeps the new header hidden.
        makeHeader(hwnd, *list);
        HDITEM item;
        item.mask = HDI_FORMAT;
        item.fmt = HDF_STRING | ((in->mask & LVCF_FMT) ? (in->fmt & HDF_JUSTIFYMASK) : HDF_LEFT);
        if (in->mask & LVCF_WIDTH) {
            item.mask |= HDI_WIDTH;
            item.cxy = in->cx;
        }
        // A null text leaves HDI_TEXT out, so the header is not asked to read it.
        if ((in->mask & LVCF_TEXT) && in->pszText) {
            item.mask |= HDI_TEXT;
            item.pszText = in->pszText;
        }
        if (in->mask & LVCF_IMAGE) {
            item.mask |= HDI_IMAGE;
            item.iImage = in->iImage;
            item.fmt |= HDF_IMAGE;
        }
        const LRESULT at = SendMessage(list->header, HDM_INSERTITEM, wParam, reinterpret_cast<LPARAM>(&item));
        relayout(hwnd, *list);
        return at;
    }
    case LVM_DELETECOLUMN:
        // The header goes first: if it has no such column, the items' texts stay as they are.
        if (!list->header || !SendMessage(list->header, HDM_DELETEITEM, wParam, 0)) return FALSE;
        // Later texts must move one place left to stay under their titles: deleting column 2
        // erases subitems[1], and the text of column 3 becomes that of column 2.
        for (ListItem& item : list->items)
            if (wParam > 0 && wParam <= item.subitems.size()) item.subitems.erase(item.subitems.begin() + static_cast<std::ptrdiff_t>(wParam - 1));
        relayout(hwnd, *list);
        return TRUE;
    case LVM_GETCOLUMNA:
    case LVM_GETCOLUMNW: {
        auto* out = reinterpret_cast<LVCOLUMN*>(lParam);
        if (!out || !list->header) return FALSE;
        HDITEM item;
        item.mask = HDI_WIDTH | HDI_FORMAT | HDI_TEXT | HDI_IMAGE | HDI_ORDER;
        item.pszText = out->pszText;
        item.cchTextMax = out->cchTextMax;
        if (!SendMessage(list->header, HDM_GETITEM, wParam, reinterpret_cast<LPARAM>(&item))) return FALSE;
        if (out->mask & LVCF_WIDTH) out->cx = item.cxy;
        if (out->mask & LVCF_FMT) out->fmt = item.fmt & HDF_JUSTIFYMASK;
        if (out->mask & LVCF_IMAGE) out->iImage = item.iImage;
        if (out->mask & LVCF_ORDER) out->iOrder = item.iOrder;
        if (out->mask & LVCF_SUBITEM) out->iSubItem = static_cast<int>(wParam);
        return TRUE;
    }
    case LVM_SETCOLUMNA:
    case LVM_SETCOLUMNW: {
        const auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
        if (!in || !list->header) return FALSE;
        HDITEM item;
        // Fields the caller did not name stay out of the header's mask, so the column keeps its
        // present values for them.
        if (in->mask & LVCF_WIDTH) {
            item.mask |= HDI_WIDTH;
            item.cxy = in->cx;
        }
        if (in->mask & LVCF_FMT) {
            item.mask |= HDI_FORMAT;
            item.fmt = HDF_STRING | (in->fmt & HDF_JUSTIFYMASK);
        }
        if ((in->mask & LVCF_TEXT) && in->pszText) {
            item.mask |= HDI_TEXT;
            item.pszText = in->pszText;
        }
        const LRESULT done = SendMessage(list->header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&item));
        relayout(hwnd, *list);
        return done;
    }
    case LVM_GETCOLUMNWIDTH: {
        // The columns of this view share one computed width, so the index in wParam makes no
        // difference.
        if (viewOf(hwnd) == LVS_LIST) return listColumnWidth(*list);
        if (!list->header) return 0;
        HDITEM item;
        item.mask = HDI_WIDTH;
        return SendMessage(list->header, HDM_GETITEM, wParam, reinterpret_cast<LPARAM>(&item)) ? item.cxy : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        if (!list->header) return FALSE;
        // Read as signed, since LVSCW_AUTOSIZE is -1 and would otherwise come out as 65535.
        int width = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        if (width == LVSCW_AUTOSIZE) {
            // The widest text of the column, with the cell's margins (and the image in column 0).
            width = 0;
            for (const ListItem& item : list->items) {
                const std::string& text = wParam == 0 ? item.text : (wParam <= item.subitems.size() ? item.subitems[wParam - 1] : std::string());
                width = std::max(width, textWidth(*list, text));
            }
            // Adds the two margins that drawText takes off again: a widest text of 40 in a column
            // other than the first gives 44.
            width += 2 * cellMargin;
            if (wParam == 0 && list->smallImages) width += imageSizeOf(list->smallImages).cx + cellMargin;
        }
        HDITEM item;
        item.mask = HDI_WIDTH;
        item.cxy = std::max(0, width);
        SendMessage(list->header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&item));
        relayout(hwnd, *list);
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = list->extendedStyle;
        // A mask of 0 means that the whole style is replaced. Otherwise bits outside the mask are
        // kept: old 0x21, mask 0x20 and new value 0 leave 0x01.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        list->extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(list->extendedStyle);
    case LVM_REDRAWITEMS: InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHEADER*>(lParam);
        // Notifications from other child windows are not the list view's concern and are answered
        // with 0.
        if (!header || header->hdr.hwndFrom != list->header) return 0;
        if (header->hdr.code == HDN_ITEMCLICK) {
            NMLISTVIEW click;
            // A title click concerns no item; the column goes in iSubItem.
            click.iItem = -1;
            click.iSubItem = header->iItem;
            notifyParent(hwnd, click.hdr, LVN_COLUMNCLICK);
        } else if (header->hdr.code == HDN_ITEMCHANGED) {
            // A changed column width changes the total width and shifts the cells to its right, so
            // both the scroll bars and the picture have to follow.
            updateScrollBars(hwnd, *list);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The focus is taken before the selection changes, so the selection is painted in the
        // focused colours.
        SetFocus(hwnd);
        UINT flags = 0;
        const int index = itemAt(hwnd, *list, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        // Ctrl toggles single items, but not under LVS_SINGLESEL, where it would allow a second
        // selected item.
        const bool control = (wParam & MK_CONTROL) && !(styleOf(hwnd) & LVS_SINGLESEL);
        if (control && index >= 0) {
            const UINT state = list->items[static_cast<std::size_t>(index)].state;
            // The mask names the selected bit alone, so the focused bit stays where it was.
            changeState(hwnd, *list, index, (state & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        } else {
            // A click that hits no item arrives here with -1, also with Ctrl held, and clears the
            // selection.
            selectOnly(hwnd, *list, index);
        }
        NMHDR header;
        // Sent after the selection has been settled, so a parent that reads the selected item gets
        // the one just clicked.
        notifyParent(hwnd, header, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN: {
        int focused = -1;
        for (std::size_t i = 0; i < list->items.size(); ++i)
            if (list->items[i].state & LVIS_FOCUSED) focused = static_cast<int>(i);
        int next = focused;
        // With three items and none focused, -1 + 1 gives item 0; from item 2 the limit gives 2
        // again, and nothing further happens.
        if (wParam == static_cast<WPARAM>(VK_DOWN) || wParam == static_cast<WPARAM>(VK_RIGHT)) next = std::min<int>(focused + 1, static_cast<int>(list->items.size()) - 1);
        else if (wParam == static_cast<WPARAM>(VK_UP) || wParam == static_cast<WPARAM>(VK_LEFT)) next = std::max(focused - 1, 0);
        else if (wParam == static_cast<WPARAM>(VK_HOME)) next = list->items.empty() ? -1 : 0;
        else if (wParam == static_cast<WPARAM>(VK_END)) next = static_cast<int>(list->items.size()) - 1;
        if (next != focused && next >= 0) {
            selectOnly(hwnd, *list, next);
            // The selection moves first and the view follows, so an item outside the window is
            // scrolled in.
            SendMessage(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(next), FALSE);
        }
        return 0;
    }
    // Without this a dialog would use the arrow keys to move between its controls, and WM_KEYDOWN
    // would not see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        list->focused = message == WM_SETFOCUS;
        // The selection's colours and the focus rectangle depend on the focus, so they have to be
        // drawn again.
        InvalidateRect(hwnd, nullptr, FALSE);
        NMHDR header;
        notifyParent(hwnd, header, list->focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        const bool vertical = message == WM_VSCROLL;
        const int line = vertical ? rowHeight(*list) : 8;
        const RECT client = clientOf(hwnd);
        // The header covers part of the client height, so a vertical page is reduced by it.
        const int page = vertical ? client.Height() - headerHeight(hwnd, *list) : client.Width();
        int delta = 0;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: delta = -line; break;
        case SB_LINEDOWN: delta = line; break;
        case SB_PAGEUP: delta = -page; break;
        case SB_PAGEDOWN: delta = page; break;
        case SB_THUMBPOSITION:
        // The thumb gives an absolute position, which is turned into a distance for scrollBy. At
        // 38 a thumb at 60 gives 22, and in a report with rows of 19 that is rounded to 38.
        case SB_THUMBTRACK: delta = static_cast<short>(HIWORD(wParam)) - (vertical ? list->scrolled.Y : list->scrolled.X); break;
        default: return 0;
        }
        scrollBy(hwnd, *list, vertical ? 0 : delta, vertical ? delta : 0);
        return 0;
    }
    // Tells Windows that the erasing is done; paint fills the background itself, which avoids the
    // flicker of filling twice.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        // WM_PRINTCLIENT brings the device context to draw on in wParam, so both messages can
        // share one painting path.
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *list);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
