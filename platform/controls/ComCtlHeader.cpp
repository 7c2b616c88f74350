// The header: a row of column titles above a list (the list view's report view makes one). Each
// item has a width, a text, a format (alignment, image, sort arrow, owner drawing) and a place in
// the display order (HDM_SETORDERARRAY). With HDS_BUTTONS a click on an item tells the parent
// (HDN_ITEMCLICK); dragging a divider resizes the item on its left (HDN_BEGINTRACK, HDN_TRACK,
// HDN_ENDTRACK, and HDN_ITEMCHANGING/HDN_ITEMCHANGED for the width).
//
// Geometry: items lie side by side in display order from x = 0, as high as the header; a
// divider answers from 3 pixels before an item's right edge to 3 pixels after it. The header
// (HDM_LAYOUT) is a text line plus 6 pixels high. Texts start 6 pixels in; an image or a sort
// arrow takes its width and 6 pixels.

#include "platform/controls/ComCtlClasses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/ComCtlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

// Keeps the titles of a header in one record per window: `items` by index, and `order`, which maps
// display positions to those indexes. The insert, delete and order messages keep `order` naming
// each item once, and itemRect derives positions from both by adding widths, so no coordinates are
// stored. A mouse press goes through hitTest and starts either a divider drag or a title press,
// which the later moves and the release carry on under capture. Changes to items invalidate the
// window, while a press repaints at once.
constexpr int headerTextMargin = 6;
// Measured to both sides of a right edge: an edge at x = 100 answers from 97 to 103, both
// included.
constexpr int dividerZone = 3;

// One title, addressed by its index in Header::items. Its display position is kept apart in
// Header::order, so moving a title changes no index.
struct HeaderItem {
    std::string text;
    int width = 0;
    int format = HDF_LEFT | HDF_STRING;
    // A negative number means no image; drawItem needs 0 or more, HDF_IMAGE and an image list
    // before it draws one.
    int image = -1;
    HBITMAP bitmap = nullptr;
    LPARAM data = 0;
};

// The state of one header window. In `pressed` and `tracking`, -1 stands for none, as 0 is a valid
// item. The image list and the font are borrowed handles that are not freed here.
struct Header {
    std::vector<HeaderItem> items;
    std::vector<int> order;  // display position -> item index
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
    int pressed = -1;
    // Follows the pointer during a press; HDN_ITEMCLICK is sent only if it is true at the release.
    bool pressedInside = false;
    int tracking = -1;  // the item whose divider is dragged
    // A drag computes each width from this start and not from the last move, so a width the parent
    // refused or altered does not shift the following ones.
    int trackStartX = 0;
    int trackStartWidth = 0;
    int hot = -1;
};

using HeaderStates = NativeState<Header>;

int headerHeight(const Header& header) { return lineHeightOf(header.font) + 6; }

// Adds widths in display order until it reaches the item. With widths 50, 80 and 30 and the order
// {2, 0, 1}, item 0 spans x = 30 to 80. An index that the order does not hold gives a default
// RECT.
RECT itemRect(HWND hwnd, const Header& header, int index) {
    RECT client;
    GetClientRect(hwnd, &client);
    int x = 0;
    for (int item : header.order) {
        const int width = header.items[static_cast<std::size_t>(item)].width;
        if (item == index) return Rect(x, 0, x + width, client.Bottom);
        x += width;
    }
    return RECT();
}

// The item at a point, and whether the point is on a divider (the item whose right edge it is).
int hitTest(HWND hwnd, const Header& header, POINT p, UINT* flags) {
    RECT client;
    GetClientRect(hwnd, &client);
    *flags = 0;
    // Outside the client the flags can combine, for example HHT_ABOVE with HHT_TOLEFT, and no item
    // is reported.
    if (p.Y < 0) *flags |= HHT_ABOVE;
    if (p.Y >= client.Bottom) *flags |= HHT_BELOW;
    if (p.X < 0) *flags |= HHT_TOLEFT;
    if (p.X >= client.Right) *flags |= HHT_TORIGHT;
    if (*flags) return -1;
    // Dividers first, from the last one back: a zero-width item's divider is still found.
    for (auto it = header.order.rbegin(); it != header.order.rend(); ++it) {
        // When a collapsed item follows one that ends at x = 100, both right edges lie at 100. The
        // backward walk meets the collapsed one first, so a drag there opens it.
        const RECT r = itemRect(hwnd, header, *it);
        if (std::abs(p.X - r.Right) <= dividerZone) {
            *flags = header.items[static_cast<std::size_t>(*it)].width == 0 ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
            return *it;
        }
    }
    // Reached only by points away from every divider: 2 pixels into an item, the point still
    // belongs to the divider of the item on its left.
    for (int item : header.order) {
        if (itemRect(hwnd, header, item).Contains(p)) {
            *flags = HHT_ONHEADER;
            return item;
        }
    }
    *flags = HHT_NOWHERE;
    // The point is inside the client but right of the last item.
    return -1;
}

// Paints one title within `r`: the face and edge, the image at the left, then the text in what the
// image and the sort arrow leave free. An HDF_OWNERDRAW item is left wholly to the parent, which
// gets WM_DRAWITEM.
void drawItem(HWND hwnd, HDC dc, const Header& header, int index, const RECT& r) {
    const HeaderItem& item = header.items[static_cast<std::size_t>(index)];
    const bool pressed = header.pressed == index && header.pressedInside;
    RECT face = r;
    if (item.format & HDF_OWNERDRAW) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_HEADER;
        draw.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        draw.itemID = static_cast<UINT>(index);
        draw.itemState = pressed ? ODS_SELECTED : 0;
        draw.hwndItem = hwnd;
        draw.hDC = dc;
        draw.rcItem = r;
        draw.itemData = static_cast<ULONG_PTR>(item.data);
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &face, pressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
    const int offset = pressed ? 1 : 0;
    // An item from x = 0 to 100 has 6 to 94 for its content. A 16 pixel image then moves the left
    // side to 28, and an arrow moves the right side to 80. While pressed, everything shifts by one
    // pixel.
    RECT content = Rect(r.Left + headerTextMargin + offset, r.Top + offset, r.Right - headerTextMargin + offset, r.Bottom + offset);
    const SIZE image = imageSizeOf(header.images);
    if ((item.format & HDF_IMAGE) && header.images && item.image >= 0) {
        ImageList_Draw(header.images, item.image, dc, content.Left, content.Top + (content.Height() - image.cy) / 2, ILD_TRANSPARENT);
        content.Left += image.cx + headerTextMargin;
    }
    const int arrowSpace = (item.format & (HDF_SORTUP | HDF_SORTDOWN)) ? 8 + headerTextMargin : 0;
    content.Right -= arrowSpace;
    FontScope fontScope(dc, fontOrDefault(header.font));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const int justify = item.format & HDF_JUSTIFYMASK;
    const UINT align = justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
    drawControlText(dc, item.text, content, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX, IsWindowEnabled(hwnd) != FALSE);
    if (arrowSpace) {
        // The sort arrow: a small triangle, up for ascending, down for descending.
        const int x = content.Right + headerTextMargin + 4;
        const int y = content.Top + content.Height() / 2 - 2;
        HBRUSH brush = GetSysColorBrush(COLOR_BTNSHADOW);
        for (int row = 0; row < 4; ++row) {
            // The half width runs 0, 1, 2, 3 from the top for an upward arrow and 3, 2, 1, 0 for a
            // downward one. A row is 2 * half + 1 pixels wide, so the tip has 1 pixel and the base
            // 7.
            const int half = (item.format & HDF_SORTUP) ? row : 3 - row;
            RECT span = Rect(x - half, y + row, x + half + 1, y + row + 1);
            FillRect(dc, &span, brush);
        }
    }
}

void paint(HWND hwnd, HDC dc, const Header& header) {
    RECT client;
    GetClientRect(hwnd, &client);
    int right = 0;
    for (int index : header.order) {
        const RECT r = itemRect(hwnd, header, index);
        right = std::max<int>(right, r.Right);
        // A collapsed item has nothing to draw; its right edge has already been counted above.
        if (r.Right <= r.Left) continue;
        const int saved = SaveDC(dc);
        // Keeps images, text and the parent's owner drawing within their own column. RestoreDC
        // lifts the clip again, without which the next item would be cut away.
        IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        drawItem(hwnd, dc, header, index, r);
        RestoreDC(dc, saved);
    }
    // What lies right of the last item is an empty item's face.
    if (right < client.Right) {
        RECT rest = Rect(right, 0, client.Right, client.Bottom);
        FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
}

// Passes on the parent's answer, which callers use as a veto: non-zero stops the step for
// HDN_BEGINTRACK, HDN_TRACK and HDN_ITEMCHANGING. The parent receives the caller's own HDITEM and
// can alter it, as setWidth expects.
LRESULT notifyItem(HWND hwnd, UINT code, int index, HDITEM* item, int button = 0) {
    NMHEADER header;
    header.iItem = index;
    header.iButton = button;
    header.pitem = item;
    return notifyParent(hwnd, header.hdr, code);
}

// The sender's mask selects the fields to fill; the others are left as they came.
void readItem(const Header& header, const HeaderItem& item, int index, HDITEM* out) {
    if (out->mask & HDI_WIDTH) out->cxy = item.width;
    if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
        // Cuts the text to the sender's buffer and keeps one byte for the terminator: with
        // cchTextMax 5, "Column" is returned as "Colu".
        const std::size_t count = std::min<std::size_t>(item.text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, item.text.data(), count);
        out->pszText[count] = '\0';
    }
    if (out->mask & HDI_FORMAT) out->fmt = item.format;
    if (out->mask & HDI_LPARAM) out->lParam = item.data;
    if (out->mask & HDI_IMAGE) out->iImage = item.image;
    if (out->mask & HDI_BITMAP) out->hbm = item.bitmap;
    if (out->mask & HDI_ORDER) {
        // The display position is not stored with the item, so it is searched for: in the order
        // {2, 0, 1}, item 0 reports 1.
        const auto at = std::find(header.order.begin(), header.order.end(), index);
        out->iOrder = static_cast<int>(at - header.order.begin());
    }
}

// Copies the fields named by the mask and keeps the rest. HDI_ORDER is left to the callers,
// because the order belongs to the header and not to the item. Unlike setWidth, this asks and
// tells the parent nothing.
void writeItem(HeaderItem& item, const HDITEM& in) {
    if (in.mask & HDI_WIDTH) item.width = std::max(0, in.cxy);
    if ((in.mask & HDI_TEXT) && in.pszText) item.text = in.pszText;
    if (in.mask & HDI_FORMAT) item.format = in.fmt;
    if (in.mask & HDI_LPARAM) item.data = in.lParam;
    if (in.mask & HDI_IMAGE) item.image = in.iImage;
    if (in.mask & HDI_BITMAP) item.bitmap = in.hbm;
}

// Changes a width during a drag. The parent is asked first and a non-zero answer keeps the old
// width; HDN_ITEMCHANGED follows only a change that was made.
void setWidth(HWND hwnd, Header& header, int index, int width) {
    HDITEM change;
    change.mask = HDI_WIDTH;
    change.cxy = std::max(0, width);
    if (notifyItem(hwnd, HDN_ITEMCHANGING, index, &change) != 0) return;
    // Taken from the record and not from the parameter, so a parent that altered cxy in
    // HDN_ITEMCHANGING can limit the width.
    header.items[static_cast<std::size_t>(index)].width = change.cxy;
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyItem(hwnd, HDN_ITEMCHANGED, index, &change);
}

} // namespace

LRESULT HeaderWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Header* header = HeaderStates::get(hwnd);
    // The record is attached before the switch, and WM_NCCREATE then reaches DefWindowProc through
    // the default case.
    if (message == WM_NCCREATE) header = HeaderStates::attach(hwnd);
    if (!header) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY: HeaderStates::release(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETFONT:
        header->font = reinterpret_cast<HFONT>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(header->font);
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(header->items.size());
    case HDM_INSERTITEMA:
    case HDM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const HDITEM*>(lParam);
        if (!in) return -1;
        HeaderItem item;
        writeItem(item, *in);
        // An index past the end appends. wParam is unsigned, so -1 appends as well.
        const int at = static_cast<int>(std::min<std::size_t>(wParam, header->items.size()));
        header->items.insert(header->items.begin() + at, item);
        // The items from the insertion point on have moved up by one, and their entries must
        // follow. This has to come before the new index is inserted, or that one would be raised
        // too.
        for (int& index : header->order)
            if (index >= at) ++index;
        // Without HDI_ORDER the new item goes before the first entry with a higher index, or to
        // the end. Inserting at 1 into {0, 1, 2} first gives {0, 2, 3} and then {0, 1, 2, 3}.
        const int orderAt = (in->mask & HDI_ORDER) ? std::clamp(in->iOrder, 0, static_cast<int>(header->order.size()))
                                                   : static_cast<int>(std::find_if(header->order.begin(), header->order.end(),
                                                                                   [&](int i) { return i > at; }) -
                                                                      header->order.begin());
        header->order.insert(header->order.begin() + orderAt, at);
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case HDM_DELETEITEM: {
        if (wParam >= header->items.size()) return FALSE;
        const int index = static_cast<int>(wParam);
        header->items.erase(header->items.begin() + index);
        // The deleted index leaves the order and the higher ones drop by one: deleting item 1 from
        // {2, 0, 1} gives {2, 0} and then {1, 0}.
        header->order.erase(std::remove(header->order.begin(), header->order.end(), index), header->order.end());
        for (int& i : header->order)
            if (i > index) --i;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEMA:
    case HDM_GETITEMW: {
        auto* out = reinterpret_cast<HDITEM*>(lParam);
        if (!out || wParam >= header->items.size()) return FALSE;
        readItem(*header, header->items[wParam], static_cast<int>(wParam), out);
        return TRUE;
    }
    case HDM_SETITEMA:
    case HDM_SETITEMW: {
        const auto* in = reinterpret_cast<const HDITEM*>(lParam);
        if (!in || wParam >= header->items.size()) return FALSE;
        writeItem(header->items[wParam], *in);
        if (in->mask & HDI_ORDER) {
            const int index = static_cast<int>(wParam);
            // The item is taken out first, so iOrder means its position in the finished order:
            // moving item 0 to position 2 in {0, 1, 2} gives {1, 2, 0}.
            header->order.erase(std::remove(header->order.begin(), header->order.end(), index), header->order.end());
            header->order.insert(header->order.begin() + std::clamp(in->iOrder, 0, static_cast<int>(header->order.size())), index);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_LAYOUT: {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos) return FALSE;
        // A header with HDS_HIDDEN takes no height, so the sender's rectangle stays whole.
        const int height = (styleOf(hwnd) & HDS_HIDDEN) ? 0 : headerHeight(*header);
        *layout->pwpos = WINDOWPOS{hwnd, nullptr, layout->prc->Left, layout->prc->Top, layout->prc->Width(), height, 0};
        // Moved only after the header's own place has been read from the rectangle. What is left
        // belongs to the list: a top of 0 with a header 20 high becomes 20.
        layout->prc->Top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info) return -1;
        info->iItem = hitTest(hwnd, *header, info->pt, &info->flags);
        return info->iItem;
    }
    case HDM_GETITEMRECT:
        if (wParam >= header->items.size() || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = itemRect(hwnd, *header, static_cast<int>(wParam));
        return TRUE;
    case HDM_SETIMAGELIST: {
        const HIMAGELIST old = header->images;
        header->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(header->images);
    case HDM_ORDERTOINDEX:
        // A position past the end comes back unchanged.
        return wParam < header->order.size() ? header->order[wParam] : static_cast<LRESULT>(wParam);
    case HDM_GETORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        // wParam is the number of entries the buffer can take; one that is too small gets nothing
        // rather than a part.
        if (!out || wParam < header->order.size()) return FALSE;
        std::copy(header->order.begin(), header->order.end(), out);
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        const auto* in = reinterpret_cast<const int*>(lParam);
        if (!in || wParam != header->items.size()) return FALSE;
        // The order must name every item once.
        std::vector<char> named(wParam, 0);
        for (WPARAM i = 0; i < wParam; ++i) {
            const int index = in[i];
            // As many entries as items, all in range and none repeated, make a complete order.
            // itemRect and drawing index `items` with these entries without a further test, so a
            // bad list is refused before anything is changed.
            if (index < 0 || static_cast<WPARAM>(index) >= wParam || named[static_cast<std::size_t>(index)]) return FALSE;
            named[static_cast<std::size_t>(index)] = 1;
        }
        header->order.assign(in, in + wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        const int index = hitTest(hwnd, *header, p, &flags);
        if (index < 0) return 0;
        if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
            HDITEM item;
            item.mask = HDI_WIDTH;
            item.cxy = header->items[static_cast<std::size_t>(index)].width;
            // On a refusal neither `tracking` nor the capture has been set, so the following moves
            // do nothing.
            if (notifyItem(hwnd, HDN_BEGINTRACK, index, &item) != 0) return 0;
            header->tracking = index;
            header->trackStartX = p.X;
            // Read after the notification, so a width that the parent set while handling it
            // becomes the base of the drag.
            header->trackStartWidth = header->items[static_cast<std::size_t>(index)].width;
            SetCapture(hwnd);
            return 0;
        }
        if (styleOf(hwnd) & HDS_BUTTONS) {
            header->pressed = index;
            header->pressedInside = true;
            SetCapture(hwnd);
            repaintNow(hwnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (header->tracking >= 0) {
            HDITEM item;
            item.mask = HDI_WIDTH;
            // An item 80 wide, grabbed at x = 120 and dragged to 90, becomes 80 + 90 - 120 = 50.
            // Dragging further left stops at 0.
            item.cxy = std::max(0, header->trackStartWidth + p.X - header->trackStartX);
            // The parent has two chances to refuse: HDN_TRACK skips this move, and
            // HDN_ITEMCHANGING in setWidth can still keep the old width.
            if (notifyItem(hwnd, HDN_TRACK, header->tracking, &item) == 0) setWidth(hwnd, *header, header->tracking, item.cxy);
            return 0;
        }
        if (header->pressed >= 0) {
            const bool inside = itemRect(hwnd, *header, header->pressed).Contains(p);
            // Repaints only when the pointer crosses the title's border, not on every move.
            if (inside != header->pressedInside) {
                header->pressedInside = inside;
                repaintNow(hwnd);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (GetCapture() == hwnd) ReleaseCapture();
        if (header->tracking >= 0) {
            const int index = header->tracking;
            // Cleared before the parent is told, so mouse moves handled during the notification no
            // longer resize the item.
            header->tracking = -1;
            HDITEM item;
            item.mask = HDI_WIDTH;
            // Reports the width actually reached, which differs from the pointer's position if the
            // parent refused or altered a step.
            item.cxy = header->items[static_cast<std::size_t>(index)].width;
            notifyItem(hwnd, HDN_ENDTRACK, index, &item);
            return 0;
        }
        if (header->pressed >= 0) {
            const int index = header->pressed;
            const bool inside = header->pressedInside;
            // The title is raised and repainted before HDN_ITEMCLICK, so it does not stay sunken
            // while the parent handles the click.
            header->pressed = -1;
            repaintNow(hwnd);
            if (inside) notifyItem(hwnd, HDN_ITEMCLICK, index, nullptr, 0);
        }
        return 0;
    }
    case WM_SETCURSOR: {
        // WM_SETCURSOR carries no position, so the pointer is asked for and converted to the
        // client coordinates hitTest works in.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        UINT flags = 0;
        hitTest(hwnd, *header, p, &flags);
        if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // No erase is needed, as painting covers the items and the strip to their right; a separate
    // one would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *header);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
