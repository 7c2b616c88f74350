// The tab control: a row (or rows, TCS_MULTILINE) of tabs along one side of a display area. A
// click on a tab asks the parent (TCN_SELCHANGING, which may refuse) and then selects it
// (TCN_SELCHANGE). Tabs that do not fit in a single line scroll: an up-down child
// ("msctls_updown32", UDS_HORZ) at the line's end moves the first visible tab.
//
// Geometry (classic look), for tabs on top: the first tab starts 2 pixels in from the corner; a
// tab is its text (and image) plus the padding on either side (6 and 3 pixels unless set), all
// tabs of the line as high as the highest. The display area (TCM_ADJUSTRECT) is 4 pixels in from
// the control's sides and 4 pixels below the tabs' bottom. The selected tab is drawn 2 pixels
// larger on three sides, over its neighbours and the top of the display area's frame. Tabs at
// the bottom, left and right lie the same way along their side; the display area then keeps 2
// pixels above bottom tabs and 1 pixel beside side tabs.

#include "platform/controls/ComCtlClasses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/ComCtlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

constexpr int margin = 2;          // between the control's edge and the first tab or row
constexpr int scrollerArrow = 17;  // each arrow of the scroller

// The side of the control the tabs lie on. It is not stored but derived from the window style by
// sideOf each time, so a style change needs no bookkeeping here.
enum class Side { Top, Bottom, Left, Right };

// One tab. The caller's values come in through writeItem; rect and row are results of layout and
// are stale from any change until layout has run again.
struct TabItem {
    std::string text;
    // A negative index means the tab has no image, which tabLength and drawTabContent both test.
    int image = -1;
    LPARAM data = 0;
    DWORD state = 0;
    RECT rect;  // as TCM_GETITEMRECT answers it
    // The row's place counted from the outer edge: 0 is the farthest from the display area.
    int row = 0;
};

// The state of one tab control, tied to its window through TabStates. The indices selected and
// focused use -1 for none. The fields rows, tabThickness, firstVisible and scroller are brought up
// to date by layout, which has to follow every change that affects geometry.
struct Tab {
    std::vector<TabItem> items;
    int selected = -1;
    int focused = -1;
    // The image list and the font are borrowed handles: this code replaces them on request but
    // does not destroy them.
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
    // cx is put on both sides of the text and once more between image and text; cy is put above
    // and below.
    SIZE padding{6, 3};
    // A value of 0 leaves that dimension to be measured. The width counts only with
    // TCS_FIXEDWIDTH, the height in any style.
    SIZE fixedSize{0, 0};
    // Zero or less means there is no minimum.
    int minimumWidth = -1;
    int rows = 1;
    int tabThickness = 0;  // height of a row (width for side tabs)
    // Index of the first tab shown in a scrolled line; layout sets it back to 0 as soon as the
    // line fits.
    int firstVisible = 0;
    // Exists only while a single line of tabs is too long; null otherwise, and hitTest relies on
    // that.
    HWND scroller = nullptr;
    bool hasFocus = false;
};

using TabStates = NativeState<Tab>;

// TCS_RIGHT and TCS_BOTTOM are the same style bit, so TCS_VERTICAL has to be tested first to know
// which of the two is meant.
Side sideOf(DWORD style) {
    if (style & TCS_VERTICAL) return (style & TCS_RIGHT) ? Side::Right : Side::Left;
    return (style & TCS_BOTTOM) ? Side::Bottom : Side::Top;
}

bool alongX(Side side) { return side == Side::Top || side == Side::Bottom; }

// Length of a tab along its side, and the thickness of a row.
int tabLength(const Tab& tab, const TabItem& item, DWORD style) {
    // A fixed width overrides text, image and minimum width alike.
    if ((style & TCS_FIXEDWIDTH) && tab.fixedSize.cx > 0) return tab.fixedSize.cx;
    const SIZE text = textExtent(tab.font, item.text);
    const SIZE image = imageSizeOf(tab.images);
    int length = static_cast<int>(text.cx) + 2 * tab.padding.cx;
    // The image brings its own width and one more padding as the gap to the text. With padding 6,
    // a text of 40 and an image of 16 the tab is 40 + 12 + 16 + 6 = 74 long.
    if (item.image >= 0 && image.cx > 0) length += image.cx + tab.padding.cx;
    if (tab.minimumWidth > 0) length = std::max(length, tab.minimumWidth);
    return length;
}

// All rows share one thickness, so a sample text is measured instead of each tab's own. With a
// line of 13, images 16 high and padding 3 the result is 16 + 6 = 22.
int rowThickness(const Tab& tab) {
    if (tab.fixedSize.cy > 0) return tab.fixedSize.cy;
    const SIZE text = textExtent(tab.font, "Wg");
    const SIZE image = imageSizeOf(tab.images);
    return std::max<int>(text.cy, image.cy) + 2 * tab.padding.cy;
}

// Creates, moves or destroys the up-down child to match what layout found, and brings firstVisible
// into range. maxFirst is the highest index that may stand first in the line.
void placeScroller(HWND hwnd, Tab& tab, bool needed, int maxFirst) {
    const RECT client = clientOf(hwnd);
    if (!needed) {
        if (tab.scroller) {
            DestroyWindow(tab.scroller);
            // The handle must be cleared with the window: a later layout creates a new scroller
            // only when it is null.
            tab.scroller = nullptr;
        }
        tab.firstVisible = 0;
        return;
    }
    const Side side = sideOf(styleOf(hwnd));
    const int y = side == Side::Bottom ? client.Bottom - margin - tab.tabThickness : margin;
    // The scroller is no higher than its arrows are wide and is centred in the row. For a row of
    // 22 it is 17 high and starts (22 - 17) / 2 = 2 pixels below the row's top.
    const int height = std::min(tab.tabThickness, scrollerArrow);
    const RECT where = Bounds(client.Right - 2 * scrollerArrow, y + (tab.tabThickness - height) / 2, 2 * scrollerArrow, height);
    if (!tab.scroller) {
        // As a child of the tab control the up-down reports its moves to it with WM_HSCROLL, where
        // the window procedure picks them up.
        tab.scroller = CreateWindowEx(0, UPDOWN_CLASS, nullptr, WS_CHILD | WS_VISIBLE | UDS_HORZ, where.Left, where.Top,
                                      where.Width(), where.Height(), hwnd, reinterpret_cast<HMENU>(std::uintptr_t{1}),
                                      nullptr, nullptr);
    } else {
        SetWindowPos(tab.scroller, nullptr, where.Left, where.Top, where.Width(), where.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Tabs may have been deleted or the window widened since the last layout, so the old first tab
    // can lie beyond the new limit.
    tab.firstVisible = std::clamp(tab.firstVisible, 0, maxFirst);
    // The range goes in before the position, so that the position is set against the new limits.
    SendMessage(tab.scroller, UDM_SETRANGE32, 0, maxFirst);
    SendMessage(tab.scroller, UDM_SETPOS32, 0, tab.firstVisible);
}

// Computes every tab's rect and row from the style, the client size, the font and the items. The
// steps depend on each other: measure the tabs, break them into rows, move the selected row,
// stretch the rows, settle the scroller, then place the rectangles. It sends the parent nothing
// and does not repaint; callers invalidate the window themselves.
void layout(HWND hwnd, Tab& tab) {
    const DWORD style = styleOf(hwnd);
    const Side side = sideOf(style);
    const RECT client = clientOf(hwnd);
    tab.tabThickness = rowThickness(tab);
    // Room along the side with the margin taken off at both ends: a control 200 wide leaves 196
    // for its tabs.
    const int available = (alongX(side) ? client.Width() : client.Height()) - 2 * margin;
    std::vector<int> lengths;
    for (const TabItem& item : tab.items) lengths.push_back(tabLength(tab, item, style));

    // Rows: one line, or as many as the tabs need.
    std::vector<std::vector<int>> rows(1);
    int used = 0;
    for (std::size_t i = 0; i < tab.items.size(); ++i) {
        // With 196 available and three tabs of 80, two make 160 and the third would reach 240, so
        // it opens a second row. The test used > 0 keeps a tab longer than the whole line from
        // leaving an empty row before it.
        if ((style & TCS_MULTILINE) && used > 0 && used + lengths[i] > available) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(static_cast<int>(i));
        used += lengths[i];
    }
    // The selected tab's row lies next to the display area.
    if (rows.size() > 1 && tab.selected >= 0) {
        // Each tab is in exactly one row, so the search succeeds as long as selected is a valid
        // index; the result is used without a test for end().
        auto holding = std::find_if(rows.begin(), rows.end(), [&](const std::vector<int>& row) {
            return std::find(row.begin(), row.end(), tab.selected) != row.end();
        });
        // The row is copied first because erase destroys the element the iterator points to. With
        // the selected tab in the first of three rows the order 0, 1, 2 becomes 1, 2, 0.
        std::vector<int> chosen = *holding;
        rows.erase(holding);
        rows.push_back(chosen);
    }
    // Filled rows stretch to the full length unless they may stay ragged.
    if (rows.size() > 1 && !(style & TCS_RAGGEDRIGHT)) {
        for (auto& row : rows) {
            int total = 0;
            for (int i : row) total += lengths[static_cast<std::size_t>(i)];
            const int spare = available - total;
            // A row holding one overlong tab has no spare length and is left as it is, not shrunk.
            if (spare <= 0 || row.empty()) continue;
            // The spare pixels are shared out evenly and the remainder goes one pixel each to the
            // first tabs. With 38 to spare and three tabs the shares are 13, 13 and 12, so the row
            // ends exactly at the limit.
            for (std::size_t k = 0; k < row.size(); ++k)
                lengths[static_cast<std::size_t>(row[k])] +=
                    spare / static_cast<int>(row.size()) + (static_cast<int>(k) < spare % static_cast<int>(row.size()) ? 1 : 0);
        }
    }
    tab.rows = static_cast<int>(rows.size());

    // Scrolling of a single line that does not fit.
    int total = 0;
    for (int length : lengths) total += length;
    // Only a single line scrolls; with TCS_MULTILINE the tabs have been broken into rows instead.
    const bool scroll = !(style & TCS_MULTILINE) && total > available && !tab.items.empty();
    int maxFirst = 0;
    if (scroll) {
        int tail = 0;
        // Starting from the last tab, the loop walks back while the tail still fits beside the two
        // arrows. With five tabs of 60 and 196 available there is room for 162: tabs 4 and 3 take
        // 120, tab 2 would make 180, so maxFirst is 3. The starting value lets even an overlong
        // last tab be scrolled to.
        maxFirst = static_cast<int>(tab.items.size()) - 1;
        for (int i = static_cast<int>(tab.items.size()) - 1; i >= 0; --i) {
            tail += lengths[static_cast<std::size_t>(i)];
            if (tail > available - 2 * scrollerArrow) break;
            maxFirst = i;
        }
    }
    // This has to come before the offset is computed, since it may clamp firstVisible or reset it
    // to 0.
    placeScroller(hwnd, tab, scroll, maxFirst);
    int offset = 0;
    // Sums the lengths of the tabs scrolled off. With two tabs of 60 before the first visible one
    // the offset is 120: the first tab starts at 2 - 120 = -118 and the third at 2.
    for (int i = 0; i < tab.firstVisible && i < static_cast<int>(lengths.size()); ++i) offset += lengths[static_cast<std::size_t>(i)];

    const int thickness = tab.tabThickness;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Row 0 is the one farthest from the display area, the last (holding the selected tab)
        // the nearest.
        const int outer = static_cast<int>(r) * thickness;
        // Rows on the top and left count inward from 0, those on the bottom and right from the far
        // client edge. In a client area 100 high with bottom rows of 20, row 0 starts at 100 - 2 -
        // 20 = 78 and row 1 at 58.
        int across = margin + outer;
        if (side == Side::Bottom) across = client.Bottom - margin - outer - thickness;
        if (side == Side::Right) across = client.Right - margin - outer - thickness;
        int along = margin - offset;
        for (int i : rows[r]) {
            TabItem& item = tab.items[static_cast<std::size_t>(i)];
            const int length = lengths[static_cast<std::size_t>(i)];
            // Side tabs swap the axes: the length runs down the window and the thickness becomes
            // the rectangle's width.
            item.rect = alongX(side) ? Rect(along, across, along + length, across + thickness)
                                     : Rect(across, along, across + thickness, along + length);
            item.row = static_cast<int>(r);
            along += length;
        }
    }
}

// The display area for the whole client rectangle, and back.
RECT displayArea(HWND hwnd, const Tab& tab, RECT window) {
    // Moves each edge by an amount that depends on the style and the rows but not on the rectangle
    // itself, which is what lets windowArea invert it.
    const Side side = sideOf(styleOf(hwnd));
    // The strip the tabs take up, outer margin included: one row of 20 gives 22, so the display
    // area on top tabs begins at 26. Without tabs no strip is kept.
    const int band = tab.items.empty() ? 0 : tab.rows * tab.tabThickness + margin;
    switch (side) {
    case Side::Top: return Rect(window.Left + 4, window.Top + band + 4, window.Right - 4, window.Bottom - 4);
    case Side::Bottom: return Rect(window.Left + 4, window.Top + 4, window.Right - 4, window.Bottom - band - 2);
    case Side::Left: return Rect(window.Left + band + 1, window.Top + 4, window.Right - 4, window.Bottom - 4);
    case Side::Right: return Rect(window.Left + 4, window.Top + 4, window.Right - band - 1, window.Bottom - 4);
    }
    return window;
}

RECT windowArea(HWND hwnd, const Tab& tab, RECT display) {
    // Applied to an empty rectangle at the origin, displayArea answers the bare shift of each
    // edge, and subtracting it undoes the step. With a band of 22 on top the shifts are 4, 26, -4,
    // -4, so a display area of (4, 26, 196, 96) gives back (0, 0, 200, 100).
    const RECT zero = displayArea(hwnd, tab, Rect(0, 0, 0, 0));
    return Rect(display.Left - zero.Left, display.Top - zero.Top, display.Right - zero.Right, display.Bottom - zero.Bottom);
}

// The frame of the display area (the card the tabs stand on), in client coordinates.
RECT cardOf(HWND hwnd, const Tab& tab) {
    // Takes back the gap displayArea leaves on the tabs' side, so that the card's edge falls where
    // the nearest row ends; on the other three sides the card reaches the client edge.
    const RECT client = clientOf(hwnd);
    const RECT display = displayArea(hwnd, tab, client);
    switch (sideOf(styleOf(hwnd))) {
    case Side::Top: return Rect(client.Left, display.Top - 4, client.Right, client.Bottom);
    case Side::Bottom: return Rect(client.Left, client.Top, client.Right, display.Bottom + 2);
    case Side::Left: return Rect(display.Left - 1, client.Top, client.Right, client.Bottom);
    case Side::Right: return Rect(client.Left, client.Top, display.Right + 1, client.Bottom);
    }
    return client;
}

// Index of the tab at a client point, or -1. It tests the rectangles of the last layout, without
// the extra pixels the selected tab is painted with.
int hitTest(HWND hwnd, const Tab& tab, POINT p) {
    if (tab.scroller) {
        // The scroller covers tabs that run on beneath it, so a point on it counts as no tab.
        // GetWindowRect answers in screen coordinates, hence the conversion of the point.
        RECT scroller;
        GetWindowRect(tab.scroller, &scroller);
        POINT screen = p;
        ClientToScreen(hwnd, &screen);
        if (scroller.Contains(screen)) return -1;
    }
    for (std::size_t i = 0; i < tab.items.size(); ++i)
        if (tab.items[i].rect.Contains(p)) return static_cast<int>(i);
    return -1;
}

// ---- Painting ----

void line(HDC dc, int x1, int y1, int x2, int y2, int colorIndex) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colorIndex));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out its end point; the outline coordinates count on that, for example by
    // running down to r.Bottom, one past the last pixel.
    LineTo(dc, x2, y2);
    // The pen must be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A classic tab: highlight on the sides facing up and left, shadows on the others, two cut
// corners on the far side; the side toward the display area stays open.
void drawTabOutline(HDC dc, const RECT& r, Side side) {
    switch (side) {
    case Side::Top:
        // The left edge starts 2 pixels down and a short diagonal joins it to the top edge, which
        // makes the cut corner. The edge toward the display area, r.Bottom here, gets no line.
        line(dc, r.Left, r.Bottom, r.Left, r.Top + 2, COLOR_3DHILIGHT);
        line(dc, r.Left, r.Top + 2, r.Left + 2, r.Top, COLOR_3DHILIGHT);
        line(dc, r.Left + 2, r.Top, r.Right - 2, r.Top, COLOR_3DHILIGHT);
        line(dc, r.Right - 2, r.Top + 1, r.Right - 2, r.Bottom, COLOR_3DSHADOW);
        line(dc, r.Right - 2, r.Top + 1, r.Right - 1, r.Top + 2, COLOR_3DDKSHADOW);
        line(dc, r.Right - 1, r.Top + 2, r.Right - 1, r.Bottom, COLOR_3DDKSHADOW);
        break;
    case Side::Bottom:
        line(dc, r.Left, r.Top, r.Left, r.Bottom - 2, COLOR_3DHILIGHT);
        line(dc, r.Left + 1, r.Bottom - 2, r.Left + 2, r.Bottom - 1, COLOR_3DDKSHADOW);
        line(dc, r.Left + 2, r.Bottom - 1, r.Right - 2, r.Bottom - 1, COLOR_3DDKSHADOW);
        line(dc, r.Left + 2, r.Bottom - 2, r.Right - 2, r.Bottom - 2, COLOR_3DSHADOW);
        line(dc, r.Right - 2, r.Bottom - 2, r.Right - 1, r.Bottom - 3, COLOR_3DDKSHADOW);
        // Drawn upward, so the excluded end point is r.Top - 1 and the line still covers r.Top.
        line(dc, r.Right - 1, r.Bottom - 3, r.Right - 1, r.Top - 1, COLOR_3DDKSHADOW);
        break;
    case Side::Left:
        line(dc, r.Right, r.Top, r.Left + 2, r.Top, COLOR_3DHILIGHT);
        line(dc, r.Left + 2, r.Top, r.Left, r.Top + 2, COLOR_3DHILIGHT);
        line(dc, r.Left, r.Top + 2, r.Left, r.Bottom - 2, COLOR_3DHILIGHT);
        line(dc, r.Left + 1, r.Bottom - 2, r.Right, r.Bottom - 2, COLOR_3DSHADOW);
        line(dc, r.Left + 2, r.Bottom - 1, r.Right, r.Bottom - 1, COLOR_3DDKSHADOW);
        break;
    case Side::Right:
        // The lines toward the display area begin one pixel outside the rectangle, to meet the
        // card's frame.
        line(dc, r.Left - 1, r.Top, r.Right - 2, r.Top, COLOR_3DHILIGHT);
        line(dc, r.Right - 2, r.Top, r.Right - 1, r.Top + 1, COLOR_3DDKSHADOW);
        line(dc, r.Right - 1, r.Top + 2, r.Right - 1, r.Bottom - 2, COLOR_3DDKSHADOW);
        line(dc, r.Right - 2, r.Top + 1, r.Right - 2, r.Bottom - 1, COLOR_3DSHADOW);
        line(dc, r.Left - 1, r.Bottom - 1, r.Right - 2, r.Bottom - 1, COLOR_3DDKSHADOW);
        break;
    }
}

// The selected tab is drawn 2 pixels larger on its three free sides and reaches over the
// display area's frame where it meets it (one highlight line on the top and left, two shadow
// lines on the right and bottom).
RECT selectedRect(const RECT& r, Side side) {
    // The 2 pixels gained outward are just what the margin leaves free at the control's edge: a
    // top tab at (2, 2, 52, 22) is painted as (0, 0, 54, 23), where the extra bottom pixel covers
    // the card's highlight line.
    switch (side) {
    case Side::Top: return Rect(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 1);
    case Side::Bottom: return Rect(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2);
    case Side::Left: return Rect(r.Left - 2, r.Top - 2, r.Right + 1, r.Bottom + 2);
    case Side::Right: return Rect(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2);
    }
    return r;
}

// An owner-drawn tab (TCS_OWNERDRAWFIXED): the parent draws its face with WM_DRAWITEM.
void drawOwnerTab(HWND hwnd, HDC dc, const Tab& tab, const TabItem& item, const RECT& r) {
    DRAWITEMSTRUCT draw;
    draw.CtlType = ODT_TAB;
    draw.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    // The index comes from the item's address, so item must be a reference into tab.items and not
    // a copy.
    draw.itemID = static_cast<UINT>(&item - tab.items.data());
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = static_cast<int>(draw.itemID) == tab.selected ? ODS_SELECTED : 0;
    if (tab.hasFocus && static_cast<int>(draw.itemID) == tab.selected) draw.itemState |= ODS_FOCUS;
    draw.hwndItem = hwnd;
    draw.hDC = dc;
    draw.rcItem = r;
    draw.itemData = static_cast<ULONG_PTR>(item.data);
    // The parent may select fonts and colours into the DC; restoring it keeps them from leaking
    // into the tabs drawn next.
    const int saved = SaveDC(dc);
    if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    RestoreDC(dc, saved);
}

// Draws what is inside a tab's outline; paint has already drawn the outline or button edge. With
// TCS_OWNERDRAWFIXED the parent draws it all, and neither text, image nor focus frame is added
// here.
void drawTabContent(HWND hwnd, HDC dc, const Tab& tab, const TabItem& item, RECT r, Side side, bool focusFrame) {
    if (styleOf(hwnd) & TCS_OWNERDRAWFIXED) {
        drawOwnerTab(hwnd, dc, tab, item, r);
        return;
    }
    const SIZE image = imageSizeOf(tab.images);
    const bool hasImage = item.image >= 0 && tab.images && image.cx > 0;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    FontScope fontScope(dc, fontOrDefault(tab.font));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // A highlighted tab shows on the highlight colour inside its outline.
    if (item.state & TCIS_HIGHLIGHTED) {
        // The inset of 2 pixels keeps the fill off the outline already painted.
        RECT inside = r.Inflate(-2, -2);
        FillRect(dc, &inside, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    if (alongX(side)) {
        const SIZE text = textExtent(tab.font, item.text);
        // Image, gap and text are centred as one block. In a tab 74 wide with an image of 16,
        // padding 6 and a text of 40 the block is 62 wide and starts 6 pixels in, which is the
        // padding again.
        const int contentWidth = static_cast<int>(text.cx) + (hasImage ? image.cx + tab.padding.cx : 0);
        int x = r.Left + (r.Width() - contentWidth) / 2;
        if (hasImage) {
            ImageList_Draw(tab.images, item.image, dc, x, r.Top + (r.Height() - image.cy) / 2, ILD_TRANSPARENT);
            x += image.cx + tab.padding.cx;
        }
        RECT textRect = Rect(x, r.Top, x + text.cx, r.Bottom);
        drawControlText(dc, item.text, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled);
        if (focusFrame) {
            // The text rectangle is as wide as the text but as high as the tab, so the frame grows
            // sideways and shrinks vertically.
            RECT focus = textRect.Inflate(2, -2);
            DrawFocusRect(dc, &focus);
        }
        return;
    }
    // Side tabs: the text turned a quarter, reading upward on the left and downward on the right.
    LOGFONT lf;
    GetObject(fontOrDefault(tab.font), sizeof lf, &lf);
    // The angles are in tenths of a degree, counted counterclockwise: 900 reads upward, 2700
    // downward.
    lf.lfEscapement = lf.lfOrientation = side == Side::Left ? 900 : 2700;
    HFONT turned = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, turned);
    // Measured with the font unturned: cx is then the extent along the tab and cy the extent
    // across it.
    const SIZE text = textExtent(tab.font, item.text);
    SetBkMode(dc, TRANSPARENT);
    // The point given to TextOut is the start of the turned text: near the bottom for upward text,
    // near the top and on the right for downward text. With a tab 74 high and a text of 40, upward
    // text starts 17 pixels above the bottom.
    if (side == Side::Left)
        TextOut(dc, r.Left + (r.Width() - text.cy) / 2, r.Bottom - (r.Height() - text.cx) / 2, item.text.c_str(),
                static_cast<int>(item.text.size()));
    else
        TextOut(dc, r.Right - (r.Width() - text.cy) / 2, r.Top + (r.Height() - text.cx) / 2, item.text.c_str(),
                static_cast<int>(item.text.size()));
    // The turned font has to leave the DC before DeleteObject, which does not free a font still
    // selected.
    SelectObject(dc, old);
    DeleteObject(turned);
}

// Paints from the rectangles of the last layout, from back to front: background, card, the other
// tabs, then the selected tab over its neighbours.
void paint(HWND hwnd, HDC dc, Tab& tab) {
    const DWORD style = styleOf(hwnd);
    const Side side = sideOf(style);
    const RECT client = clientOf(hwnd);
    // The whole client area is filled because WM_ERASEBKGND leaves the background to this
    // function.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const bool buttons = (style & TCS_BUTTONS) != 0;
    if (!buttons) {
        // The card: one highlight line on the top and left, shadow and dark shadow on the
        // right and bottom.
        RECT card = cardOf(hwnd, tab);
        DrawEdge(dc, &card, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
        DrawEdge(dc, &card, EDGE_RAISED, BF_RIGHT | BF_BOTTOM);
    }
    // Rows from the far one to the near one; the selected tab last.
    for (int row = 0; row < tab.rows; ++row) {
        for (std::size_t i = 0; i < tab.items.size(); ++i) {
            const TabItem& item = tab.items[i];
            if (item.row != row || static_cast<int>(i) == tab.selected) continue;
            RECT r = item.rect;
            if (buttons) {
                if (!(style & TCS_FLATBUTTONS)) DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
            } else {
                drawTabOutline(dc, r, side);
            }
            drawTabContent(hwnd, dc, tab, item, r, side, false);
        }
    }
    if (tab.selected >= 0 && static_cast<std::size_t>(tab.selected) < tab.items.size()) {
        const TabItem& item = tab.items[static_cast<std::size_t>(tab.selected)];
        const bool focusFrame = tab.hasFocus && !(style & TCS_FOCUSNEVER);
        if (buttons) {
            RECT r = item.rect;
            DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
            // The content of the pressed-in button moves 1 pixel right and down with its sunken
            // edge.
            drawTabContent(hwnd, dc, tab, item, item.rect.Offset(1, 1), side, focusFrame);
        } else {
            RECT r = selectedRect(item.rect, side);
            // The enlarged rectangle is cleared first, which wipes out the neighbours' edges and
            // the card's line beneath it, and the outline is drawn on the clean face.
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            drawTabOutline(dc, r, side);
            // A selected top tab grows upward, so its content rises by 1 pixel.
            drawTabContent(hwnd, dc, tab, item, item.rect.Offset(0, side == Side::Top ? -1 : 0), side, focusFrame);
        }
    }
}

// ---- Selection ----

void select(HWND hwnd, Tab& tab, int index) {
    // Changes the selection on behalf of the user, with the parent's consent. An index out of
    // range or already selected is ignored without a notification, so callers may pass the -1 of
    // hitTest or step past either end.
    if (index < 0 || static_cast<std::size_t>(index) >= tab.items.size() || index == tab.selected) return;
    NMHDR header;
    if (notifyParent(hwnd, header, TCN_SELCHANGING) != 0) return;
    tab.selected = index;
    tab.focused = index;
    // With several rows the newly selected tab's row has to move next to the display area, so the
    // rectangles change too.
    layout(hwnd, tab);
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sent once the new state is in place, so that a parent asking TCM_GETCURSEL in its handler
    // gets the new tab.
    notifyParent(hwnd, header, TCN_SELCHANGE);
}

// Fills the fields the caller's mask names and leaves the others alone; false only for a null
// record.
bool readItem(const TabItem& item, TCITEM* out) {
    if (!out) return false;
    if (out->mask & TCIF_TEXT) {
        if (out->pszText && out->cchTextMax > 0) {
            // Room is kept for the terminator: with cchTextMax 5 the text "General" arrives as
            // "Gene".
            const std::size_t count = std::min<std::size_t>(item.text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
            std::memcpy(out->pszText, item.text.data(), count);
            out->pszText[count] = '\0';
        }
    }
    if (out->mask & TCIF_IMAGE) out->iImage = item.image;
    if (out->mask & TCIF_PARAM) out->lParam = item.data;
    if (out->mask & TCIF_STATE) out->dwState = item.state & out->dwStateMask;
    return true;
}

// Takes over the fields named in the mask. The rest keep their values, which for a newly inserted
// tab are the defaults of TabItem.
void writeItem(TabItem& item, const TCITEM& in) {
    if ((in.mask & TCIF_TEXT) && in.pszText) item.text = in.pszText;
    if (in.mask & TCIF_IMAGE) item.image = in.iImage;
    if (in.mask & TCIF_PARAM) item.data = in.lParam;
    // Bits outside dwStateMask survive: state 3 with mask 2 and new state 0 becomes 1.
    if (in.mask & TCIF_STATE) item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

} // namespace

// The window procedure of the tab control. The state is attached at WM_NCCREATE and released at
// WM_NCDESTROY; messages outside that span go to the default procedure.
LRESULT TabControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Tab* tab = TabStates::get(hwnd);
    if (message == WM_NCCREATE) tab = TabStates::attach(hwnd);
    if (!tab) return DefWindowProc(hwnd, message, wParam, lParam);
    // Every change that can affect geometry ends here, so that rectangles and picture stay in
    // step.
    auto changed = [&] {
        layout(hwnd, *tab);
        InvalidateRect(hwnd, nullptr, TRUE);
    };
    switch (message) {
    case WM_CREATE: layout(hwnd, *tab); return 0;
    // The state is gone after release, so nothing may use tab from here on.
    case WM_NCDESTROY: TabStates::release(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE: changed(); return 0;
    case WM_STYLECHANGED: changed(); return 0;
    case WM_SETFONT:
        tab->font = reinterpret_cast<HFONT>(wParam);
        changed();
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(tab->font);
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(tab->images);
    case TCM_SETIMAGELIST: {
        const HIMAGELIST old = tab->images;
        tab->images = reinterpret_cast<HIMAGELIST>(lParam);
        changed();
        // The former list goes back to the caller, who can then dispose of it.
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(tab->items.size());
    case TCM_GETITEMA:
    case TCM_GETITEMW:
        // wParam is unsigned, so an index of -1 becomes a huge number and is refused by the same
        // test.
        if (wParam >= tab->items.size()) return FALSE;
        return readItem(tab->items[wParam], reinterpret_cast<TCITEM*>(lParam)) ? TRUE : FALSE;
    case TCM_SETITEMA:
    case TCM_SETITEMW:
        if (wParam >= tab->items.size() || !lParam) return FALSE;
        writeItem(tab->items[wParam], *reinterpret_cast<const TCITEM*>(lParam));
        changed();
        return TRUE;
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW: {
        if (!lParam) return -1;
        TabItem item;
        writeItem(item, *reinterpret_cast<const TCITEM*>(lParam));
        // An index past the end appends the tab.
        const std::size_t at = std::min<std::size_t>(wParam, tab->items.size());
        tab->items.insert(tab->items.begin() + static_cast<std::ptrdiff_t>(at), item);
        // A tab inserted at or before the selected one pushes it along: with tab 2 selected,
        // inserting at 1 makes it 3, and the same tab stays selected.
        if (tab->selected >= static_cast<int>(at)) ++tab->selected;
        // The first tab becomes the selected one.
        if (tab->selected < 0) tab->selected = 0;
        changed();
        return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM: {
        if (wParam >= tab->items.size()) return FALSE;
        tab->items.erase(tab->items.begin() + static_cast<std::ptrdiff_t>(wParam));
        const int index = static_cast<int>(wParam);
        // Deleting the selected tab leaves none selected and tells the parent nothing; a selected
        // tab further along moves down by one.
        if (tab->selected == index) tab->selected = -1;
        else if (tab->selected > index) --tab->selected;
        if (tab->focused >= static_cast<int>(tab->items.size())) tab->focused = -1;
        changed();
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        tab->items.clear();
        tab->selected = tab->focused = -1;
        changed();
        return TRUE;
    case TCM_GETITEMRECT:
        if (wParam >= tab->items.size() || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = tab->items[wParam].rect;
        return TRUE;
    case TCM_GETCURSEL: return tab->selected;
    case TCM_SETCURSEL: {
        const int old = tab->selected;
        const int index = static_cast<int>(wParam);
        if (index >= static_cast<int>(tab->items.size())) return -1;
        // The program's own selection goes past select: it sends no TCN_ notifications. An index
        // of -1 clears the selection.
        tab->selected = index;
        changed();
        return old;
    }
    case TCM_GETCURFOCUS: return tab->focused >= 0 ? tab->focused : tab->selected;
    // Unlike TCM_SETCURSEL this takes the path of a click, so the parent is asked and may refuse.
    case TCM_SETCURFOCUS: select(hwnd, *tab, static_cast<int>(wParam)); return 0;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        const int index = hitTest(hwnd, *tab, info->pt);
        info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
        return index;
    }
    case TCM_ADJUSTRECT: {
        // A nonzero wParam turns a display area into the window rectangle around it, zero does the
        // reverse.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return 0;
        *rect = wParam ? windowArea(hwnd, *tab, *rect) : displayArea(hwnd, *tab, *rect);
        return 0;
    }
    case TCM_SETITEMSIZE: {
        const LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(tab->fixedSize.cx), static_cast<WORD>(tab->fixedSize.cy)));
        // The halves are read as signed 16-bit values; 0 or less in either one returns that
        // dimension to its measured size.
        tab->fixedSize = SIZE{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                              static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
        changed();
        return old;
    }
    case TCM_SETPADDING:
        tab->padding = SIZE{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                            static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
        changed();
        return 0;
    case TCM_HIGHLIGHTITEM:
        if (wParam >= tab->items.size()) return FALSE;
        if (LOWORD(static_cast<std::uintptr_t>(lParam))) tab->items[wParam].state |= TCIS_HIGHLIGHTED;
        else tab->items[wParam].state &= ~TCIS_HIGHLIGHTED;
        // The highlight does not change a tab's size, so a repaint without a new layout is enough.
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case TCM_GETROWCOUNT: return tab->rows;
    case TCM_SETMINTABWIDTH: {
        const int old = tab->minimumWidth;
        tab->minimumWidth = static_cast<int>(lParam);
        changed();
        return old;
    }
    case WM_HSCROLL:
        // The scroller moved the first visible tab.
        if (reinterpret_cast<HWND>(lParam) == tab->scroller && LOWORD(wParam) == SB_THUMBPOSITION) {
            // The position arrives as a signed 16-bit value; the layout that follows clamps it and
            // writes it back to the scroller.
            tab->firstVisible = static_cast<short>(HIWORD(wParam));
            changed();
        }
        return 0;
    case WM_LBUTTONDOWN: {
        const int index = hitTest(hwnd, *tab, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        const DWORD style = styleOf(hwnd);
        // Tabs take the focus on a click, while button-style tabs do so only with
        // TCS_FOCUSONBUTTONDOWN. The focus comes before select, so it has moved by the time the
        // parent is asked.
        if (index >= 0 && !(style & TCS_FOCUSNEVER) && (!(style & TCS_BUTTONS) || (style & TCS_FOCUSONBUTTONDOWN)))
            SetFocus(hwnd);
        select(hwnd, *tab, index);
        NMHDR header;
        notifyParent(hwnd, header, NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN: {
        // The arrow keys follow the direction of the tabs. There is no wrap at the ends, because
        // select ignores the index outside; with no tab selected the forward key goes from -1 to
        // tab 0.
        const Side side = sideOf(styleOf(hwnd));
        const int back = alongX(side) ? VK_LEFT : VK_UP;
        const int forward = alongX(side) ? VK_RIGHT : VK_DOWN;
        if (static_cast<int>(wParam) == back) select(hwnd, *tab, tab->selected - 1);
        else if (static_cast<int>(wParam) == forward) select(hwnd, *tab, tab->selected + 1);
        return 0;
    }
    // Without this answer a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        tab->hasFocus = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    // Claims the background as erased, since paint fills it; erasing it here as well would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *tab);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
