// Menu records: the handle table, finding items, the layout of popups and menu bars, and the
// classic painting of their items.

#include "platform/win/MenuModel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win/Metrics.h"
#include "platform/win/SysColors.h"
#include "platform/win/WindowManager.h"

namespace win::menus {

namespace {

// The classic popup item: a check-mark column on the left, the text, an optional shortcut
// column (the text after a tab) and a column for the submenu arrow on the right.
constexpr int checkLeft = 2;          // the check mark's cell starts here
// These widths are used by both the layout and the painting of popups, so a change here moves the
// measured room and the drawn parts together.
constexpr int textGap = 4;            // between the check mark's cell and the text
constexpr int shortcutGap = 12;       // between the text column and the shortcut column
constexpr int arrowColumn = 17;       // kept free on the right of every item for the arrow
constexpr int columnGap = 4;          // between the columns of a popup split by a break
constexpr int barItemPadding = 6;     // on either side of a menu-bar text

int checkSize() { return GetSystemMetrics(SM_CXMENUCHECK); }
// With a check mark of 13 pixels the text starts at 2 + 13 + 4 = 19.
int textLeft() { return checkLeft + checkSize() + textGap; }
int barLineHeight() { return GetSystemMetrics(SM_CYMENU) - 1; }

// Owns the menu records. A record stays at its address while others come and go, so a MenuRecord
// pointer holds until its own menu is destroyed. A MenuItem pointer is shorter-lived: inserting or
// erasing items in its menu can invalidate it.
struct Table {
    std::map<HMENU, std::unique_ptr<MenuRecord>> menus;
    // Goes up with each new menu and is not wound back when one is destroyed, so an old handle
    // finds nothing instead of naming a newer menu. Starting above zero keeps null out of the
    // table.
    std::uintptr_t next = 0x00800010;
};

Table& table() {
    // Built on first use, so menus can be made even while other static objects are still being
    // constructed.
    static Table instance;
    return instance;
}

// Without a tab, find gives npos and substr returns the whole text. "&Close\tAlt+F4" splits into
// "&Close" here and "Alt+F4" below.
std::string mainText(const std::string& text) { return text.substr(0, text.find('\t')); }
std::string shortcutText(const std::string& text) {
    const auto tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// A memory DC with the menu font selected, for measuring.
class MeasuringDC {
public:
    explicit MeasuringDC(bool bold) : dc_(CreateCompatibleDC(nullptr)), font_(createMenuFont(bold)) {
        old_ = SelectObject(dc_, font_);
    }
    ~MeasuringDC() {
        // The font must leave the DC before it is deleted, as GDI doesn't delete a font that is
        // still selected.
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    // A copy would delete the same font and DC a second time.
    MeasuringDC(const MeasuringDC&) = delete;
    MeasuringDC& operator=(const MeasuringDC&) = delete;

    SIZE extent(const std::string& text) const {
        // An empty text is 0 wide but keeps the height of a line.
        if (text.empty()) return SIZE{0, textHeight()};
        RECT r = Rect(0, 0, 0, 0);
        // DT_CALCRECT fills in the rectangle without drawing. Prefixes are processed as in
        // painting, so the & of a mnemonic adds no width.
        DrawText(dc_, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
        return SIZE{r.Width(), r.Height()};
    }
    int textHeight() const {
        TEXTMETRIC metrics;
        GetTextMetrics(dc_, &metrics);
        return metrics.tmHeight;
    }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

UINT ownerDrawState(const MenuRecord& menu, const MenuItem& item, bool selected) {
    UINT state = 0;
    if (selected) state |= ODS_SELECTED;
    if (item.state & MF_GRAYED) state |= ODS_GRAYED;
    if (item.state & MF_DISABLED) state |= ODS_DISABLED;
    if (item.checked()) state |= ODS_CHECKED;
    if (item.state & MFS_DEFAULT) state |= ODS_DEFAULT;
    // Tells the owner to leave out the mnemonic underline; for the items painted here
    // DT_HIDEPREFIX does the same.
    if (!menu.keyboardCues) state |= ODS_NOACCEL;
    return state;
}

// Hands the painting of one item to the owner window. The rectangle is a parameter because popup
// items are drawn where the layout put them, while bar items are first moved to the bar's origin.
void sendDrawItem(MenuRecord& menu, int index, HDC dc, HWND owner, const RECT& rect, UINT action, bool selected) {
    MenuItem& item = menu.items[static_cast<std::size_t>(index)];
    DRAWITEMSTRUCT draw;
    draw.CtlType = ODT_MENU;
    draw.CtlID = 0;
    // An item that opens a submenu is named by the submenu's handle.
    draw.itemID = item.subMenu ? static_cast<UINT>(reinterpret_cast<std::uintptr_t>(item.subMenu)) : item.id;
    draw.itemAction = action;
    draw.itemState = ownerDrawState(menu, item, selected);
    // For a menu this field carries the menu's handle instead of a window.
    draw.hwndItem = reinterpret_cast<HWND>(menu.handle);
    draw.hDC = dc;
    draw.rcItem = rect;
    draw.itemData = item.data;
    // Restoring the saved DC undoes whatever the owner selects or sets while drawing, and also
    // takes the menu font out again. That is why RestoreDC has to come before DeleteObject.
    const int saved = SaveDC(dc);
    HFONT font = createMenuFont((item.state & MFS_DEFAULT) != 0);
    SelectObject(dc, font);
    SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    RestoreDC(dc, saved);
    DeleteObject(font);
}

MEASUREITEMSTRUCT measureOwnerDrawn(const MenuItem& item, HWND owner, UINT defaultHeight) {
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ODT_MENU;
    measure.itemID = item.subMenu ? static_cast<UINT>(reinterpret_cast<std::uintptr_t>(item.subMenu)) : item.id;
    // Width 0 and the default height are what remain when there is no owner or it doesn't fill
    // them in.
    measure.itemWidth = 0;
    measure.itemHeight = defaultHeight;
    measure.itemData = item.data;
    // SendMessage returns after the owner has handled the message, so the local structure can be
    // passed by address and read straight afterwards.
    if (owner) SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    return measure;
}

// A symbol of the symbol font ('a' check, 'h' bullet, '4' arrow) in a square cell.
void drawSymbol(HDC dc, char symbol, const RECT& cell, COLORREF color) {
    LOGFONT lf;
    // A negative height asks for the character height instead of the line height, so the symbol
    // fills the cell.
    lf.lfHeight = -cell.Height();
    std::strcpy(lf.lfFaceName, "Marlett");
    lf.lfCharSet = SYMBOL_CHARSET;
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    RECT r = cell;
    const char text[2] = {symbol, 0};
    DrawText(dc, text, 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    SelectObject(dc, old);
    DeleteObject(font);
}

// Text of a disabled item: a light copy one pixel down and right, then the shadow colour.
void drawItemText(HDC dc, const std::string& text, RECT rect, UINT format, bool disabled, bool selected,
                  COLORREF normal) {
    // The background has to be transparent, or the second text would wipe out the light copy
    // beneath it.
    SetBkMode(dc, TRANSPARENT);
    if (disabled && !selected) {
        RECT light = rect.Offset(1, 1);
        SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
        DrawText(dc, text.c_str(), -1, &light, format);
        SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
    } else if (disabled) {
        // On the highlight colour the light copy is left out and the text is drawn once, in flat
        // grey.
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
        SetTextColor(dc, normal);
    }
    DrawText(dc, text.c_str(), -1, &rect, format);
}

// Pictures of the system (HBMMENU_ values) are menu-sized cells; a bitmap has its own size.
bool systemPicture(HBITMAP bitmap) { return reinterpret_cast<std::uintptr_t>(bitmap) <= 11; }

SIZE pictureSize(HBITMAP bitmap) {
    if (systemPicture(bitmap)) return SIZE{GetSystemMetrics(SM_CXMENUSIZE), GetSystemMetrics(SM_CYMENUSIZE)};
    BITMAP info;
    // A bitmap that can't be read takes no room and leads to no failure in the layout.
    if (!GetObject(bitmap, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

// Both the type and a bitmap are needed; a bitmap item without a handle is laid out and painted as
// text.
bool isPicture(const MenuItem& item) { return (item.type & MFT_BITMAP) && item.bitmap; }

// A picture item: the window's small icon, a caption button of a maximised child, or a bitmap.
void drawPicture(HDC dc, const MenuItem& item, const RECT& r) {
    const auto value = reinterpret_cast<std::uintptr_t>(item.bitmap);
    if (!systemPicture(item.bitmap)) {
        const SIZE size = pictureSize(item.bitmap);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, item.bitmap);
        // Centred in the rectangle and not scaled: a bitmap 16 wide in a room of 40 starts (40 -
        // 16) / 2 = 12 pixels from the left.
        BitBlt(dc, r.Left + (r.Width() - size.cx) / 2, r.Top + (r.Height() - size.cy) / 2, size.cx, size.cy, source, 0, 0, SRCCOPY);
        // The bitmap is taken out before the DC goes, since a bitmap can be selected into just one
        // DC at a time.
        SelectObject(source, old);
        DeleteDC(source);
        return;
    }
    if (value == 1) {
        // The item's application value holds the window whose icon is shown.
        const auto window = reinterpret_cast<HWND>(item.data);
        auto icon = reinterpret_cast<HICON>(SendMessage(window, WM_GETICON, 0, 0));
        // The small icon is asked for first, then the big one, which DrawIconEx shrinks to the
        // small size. A window that returns neither leaves the place blank.
        if (!icon) icon = reinterpret_cast<HICON>(SendMessage(window, WM_GETICON, 1, 0));
        const int size = GetSystemMetrics(SM_CXSMICON);
        if (icon) DrawIconEx(dc, r.Left + (r.Width() - size) / 2, r.Top + (r.Height() - size) / 2, icon, size, size, 0, nullptr, DI_NORMAL);
        return;
    }
    UINT button = DFCS_CAPTIONCLOSE;
    if (value == 2) button = DFCS_CAPTIONRESTORE;
    else if (value == 3 || value == 7) button = DFCS_CAPTIONMIN;
    // A second test on the same value, so 7 becomes a minimise button drawn inactive and 6 a close
    // button drawn inactive.
    if (value == 6 || value == 7) button |= DFCS_INACTIVE;
    RECT face = Rect(r.Left + 1, r.Top + 2, r.Right - 1, r.Bottom - 2);
    DrawFrameControl(dc, &face, DFC_CAPTION, button);
}

} // namespace

// Null for an unknown handle, and for the null handle too, as no menu is stored under it. The
// table keeps ownership; callers must not hold the pointer beyond destroy().
MenuRecord* find(HMENU handle) {
    auto& menus = table().menus;
    auto found = menus.find(handle);
    return found == menus.end() ? nullptr : found->second.get();
}

HMENU create(bool popup) {
    Table& t = table();
    auto record = std::make_unique<MenuRecord>();
    record->handle = reinterpret_cast<HMENU>(t.next);
    // Steps by 4, so the first handles are 0x00800010, 0x00800014 and 0x00800018.
    t.next += 4;
    record->popup = popup;
    const HMENU handle = record->handle;
    t.menus[handle] = std::move(record);
    return handle;
}

void destroy(HMENU handle) {
    auto& menus = table().menus;
    auto found = menus.find(handle);
    if (found == menus.end()) return;
    // The record leaves the table before anything else is torn down. If destroying the popup's
    // window or a submenu leads back to this handle, the lookup above finds nothing and stops,
    // even when menus contain each other. The local pointer keeps the items alive for the loop
    // below.
    std::unique_ptr<MenuRecord> record = std::move(found->second);
    menus.erase(found);
    if (record->window && IsWindow(record->window)) DestroyWindow(record->window);
    for (const MenuItem& item : record->items)
        if (item.subMenu) destroy(item.subMenu);
}

// Finds an item by position in this menu alone, or by command through its submenus as well. The
// level that finds the item sets holder and position, so they describe the menu that really
// contains it. When nothing matches, both are left untouched.
MenuItem* findItem(HMENU handle, UINT item, UINT flags, MenuRecord** holder, int* position) {
    MenuRecord* menu = find(handle);
    if (!menu) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size()) return nullptr;
        if (holder) *holder = menu;
        if (position) *position = static_cast<int>(item);
        return &menu->items[item];
    }
    // By command: this menu first, then inside each submenu.
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& candidate = menu->items[i];
        // The walk is depth first in item order, so a match inside the submenu of item 0 wins over
        // a plain item 1 with the same id. An item with a submenu is held back here and compared
        // after its contents.
        if (!candidate.subMenu && candidate.id == item) {
            if (holder) *holder = menu;
            if (position) *position = static_cast<int>(i);
            return &candidate;
        }
        if (candidate.subMenu) {
            if (MenuItem* inner = findItem(candidate.subMenu, item, flags, holder, position)) return inner;
            // Reached when the submenu has no match, so a command inside it goes before the id of
            // the item that opens it.
            if (candidate.id == item) {
                if (holder) *holder = menu;
                if (position) *position = static_cast<int>(i);
                return &candidate;
            }
        }
    }
    return nullptr;
}

// Makes a new font on each call, which the caller must delete after taking it out of its DC.
HFONT createMenuFont(bool bold) {
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONT lf = metrics.lfMenuFont;
    if (bold) lf.lfWeight = FW_BOLD;
    return CreateFontIndirect(&lf);
}

char mnemonicOf(const std::string& text) {
    // Stops one short of the end, as an & needs a character after it; a trailing & is no mnemonic.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // A doubled & is a literal one and is skipped as a pair. In "Save && &Exit" the first two
        // are passed over and the result is 'e'.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // The cast keeps characters above 127 from reaching tolower as negative values, for which
        // it is not defined.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Works in two passes: the first measures the items and gathers the widths of each column, the
// second places them. A column's width isn't known until its last item is measured, so no
// rectangle can be set earlier. Painting and hit testing use the rectangles stored here.
void layoutPopup(MenuRecord& menu, HWND owner) {
    struct Column {
        std::size_t first = 0;
        std::size_t end = 0;
        int ownerWidth = 0;   // widest owner-drawn item
        int mainWidth = 0;    // widest text before a tab
        int shortcutWidth = 0;
        int height = 0;
    };
    std::vector<Column> columns;
    std::vector<int> heights(menu.items.size(), 0);
    MeasuringDC normal(false);
    MeasuringDC bold(true);
    // A text item is at least the system's menu height, and grows when the font needs more with 4
    // pixels to spare.
    const int textItemHeight = std::max(GetSystemMetrics(SM_CYMENU), normal.textHeight() + 4);
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        MenuItem& item = menu.items[i];
        // A break closes the column before it and opens a new one. On the first item it has no
        // further effect, so no empty column arises. Each column covers the items from first up
        // to, but not including, end.
        if (columns.empty() || (item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) {
            if (!columns.empty()) columns.back().end = i;
            columns.push_back(Column{i, i, 0, 0, 0, 0});
        }
        Column& column = columns.back();
        int height = 0;
        if (item.ownerDraw()) {
            const MEASUREITEMSTRUCT measure = measureOwnerDrawn(item, owner, static_cast<UINT>(GetSystemMetrics(SM_CYMENU)));
            // The system adds the check mark's width, less one, to what the owner asks for.
            column.ownerWidth = std::max(column.ownerWidth, static_cast<int>(measure.itemWidth) + checkSize() - 1);
            height = static_cast<int>(measure.itemHeight);
        } else if (item.separator()) {
            height = GetSystemMetrics(SM_CYMENU) / 2;
        } else if (isPicture(item)) {
            const SIZE size = pictureSize(item.bitmap);
            // The picture stands where text would, so the check-mark column and the arrow column
            // are added to its width.
            column.ownerWidth = std::max(column.ownerWidth, textLeft() + static_cast<int>(size.cx) + arrowColumn);
            height = std::max<int>(size.cy, textItemHeight);
        } else {
            // Measured with the font it will be painted in; a default item is bold and usually
            // wider.
            const MeasuringDC& dc = (item.state & MFS_DEFAULT) ? bold : normal;
            column.mainWidth = std::max(column.mainWidth, static_cast<int>(dc.extent(mainText(item.text)).cx));
            const std::string shortcut = shortcutText(item.text);
            if (!shortcut.empty()) column.shortcutWidth = std::max(column.shortcutWidth, static_cast<int>(dc.extent(shortcut).cx));
            height = textItemHeight;
        }
        heights[i] = height;
        column.height += height;
    }
    // The last column has no break after it to close it.
    if (!columns.empty()) columns.back().end = menu.items.size();

    int x = 0;
    int totalHeight = 0;
    for (const Column& column : columns) {
        // With text starting at 19, a main text of 50 and a shortcut of 40, the width is 19 + 50 +
        // 12 + 40 + 17 = 138. Without shortcuts in the column it is 19 + 50 + 17 = 86.
        const int textWidth = textLeft() + column.mainWidth +
                              (column.shortcutWidth > 0 ? shortcutGap + column.shortcutWidth : 0) + arrowColumn;
        int width = column.ownerWidth;
        // The text width counts once the column has an item that is neither owner-drawn nor a
        // picture. A column of nothing but those is as wide as they ask for.
        for (std::size_t i = column.first; i < column.end; ++i)
            if (!menu.items[i].ownerDraw() && !isPicture(menu.items[i])) width = std::max(width, textWidth);
        int y = 0;
        for (std::size_t i = column.first; i < column.end; ++i) {
            MenuItem& item = menu.items[i];
            item.rect = Rect(x, y, x + width, y + heights[i]);
            // The same for the whole column, so shortcuts line up behind its widest main text: 19
            // + 50 + 12 = 81 in the example above.
            item.tabOffset = textLeft() + column.mainWidth + shortcutGap;
            y += heights[i];
        }
        totalHeight = std::max(totalHeight, column.height);
        x += width + columnGap;
    }
    // Takes off the gap added after the last column. A menu without items gets size 0 by 0.
    menu.size = SIZE{columns.empty() ? 0 : x - columnGap, totalHeight};
}

// Places the items from left to right, starting a new line when one doesn't fit or asks for a
// break, and returns the height. Rectangles count from the bar's own corner; paintBarItem adds the
// origin.
int layoutBar(MenuRecord& menu, HWND owner, int width) {
    const int line = barLineHeight();
    MeasuringDC normal(false);
    MeasuringDC bold(true);
    int x = 0;
    int y = 0;
    std::size_t lineStart = 0;
    auto justifyLine = [&](std::size_t end) {
        // An item marked to the right takes the rest of its line with it to the right edge.
        for (std::size_t i = lineStart; i < end; ++i) {
            if (!(menu.items[i].type & MFT_RIGHTJUSTIFY)) continue;
            // The line's last item is brought to the right edge and the others from i on move by
            // the same amount: in a bar 400 wide whose line ends at 250, by 150. An overfull line
            // gives a negative difference and isn't moved.
            const int shift = std::max(0, width - menu.items[end - 1].rect.Right);
            for (std::size_t j = i; j < end; ++j) menu.items[j].rect = menu.items[j].rect.Offset(shift, 0);
            break;
        }
    };
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        MenuItem& item = menu.items[i];
        int itemWidth = 0;
        if (item.ownerDraw()) {
            itemWidth = static_cast<int>(measureOwnerDrawn(item, owner, static_cast<UINT>(line)).itemWidth);
        } else if (isPicture(item)) {
            // A bitmap gets 4 pixels more than its width; drawPicture centres it, which leaves 2
            // on either side.
            itemWidth = pictureSize(item.bitmap).cx + (systemPicture(item.bitmap) ? 0 : 4);
        } else if (!item.separator()) {
            // A shortcut after a tab is neither measured nor painted in a bar. Separators get no
            // width at all, and paintBarItem skips their empty rectangles.
            const MeasuringDC& dc = (item.state & MFS_DEFAULT) ? bold : normal;
            itemWidth = dc.extent(mainText(item.text)).cx + 2 * barItemPadding;
        }
        const bool breakHere = (item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) != 0;
        // The first item of a line is never wrapped, so one wider than the bar keeps its line
        // instead of leaving an empty one above it.
        if (i != lineStart && (breakHere || x + itemWidth > width)) {
            // Must run before lineStart moves on, as the lambda reads lineStart by reference to
            // know where the finished line begins.
            justifyLine(i);
            lineStart = i;
            x = 0;
            y += line;
        }
        item.rect = Rect(x, y, x + itemWidth, y + line);
        x += itemWidth;
    }
    // The last line has no wrap after it, so it is justified here.
    justifyLine(menu.items.size());
    menu.barWidth = width;
    menu.barHeight = y + line + 1;  // the lines and the line under them
    return menu.barHeight;
}

int barHeight(HMENU handle, HWND owner, int width) {
    MenuRecord* menu = find(handle);
    if (!menu) return 0;
    // The items are measured again when the width differs from that of the last layout; otherwise
    // the stored height is returned at once and the owner gets no new measuring messages.
    if (menu->barWidth != width) layoutBar(*menu, owner, width);
    return menu->barHeight;
}

// Needs the rectangles and tab offset from layoutPopup. Background, check mark and arrow are drawn
// for pictures and texts alike; owner-drawn items and separators leave earlier.
void paintPopupItem(MenuRecord& menu, int index, HDC dc, UINT action) {
    // Lets callers pass -1, the value for no selection, without a test of their own.
    if (index < 0 || static_cast<std::size_t>(index) >= menu.items.size()) return;
    MenuItem& item = menu.items[static_cast<std::size_t>(index)];
    const bool selected = index == menu.selected;
    if (item.ownerDraw()) {
        // No background is filled here, so the whole rectangle is the owner's to paint, unlike in
        // a bar, where the fill comes first.
        sendDrawItem(menu, index, dc, menu.owner, item.rect, action, selected);
        return;
    }
    const RECT r = item.rect;
    if (item.separator()) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
        // A strip two pixels high around the middle: for an item 9 high it runs from 3 to 5 below
        // the top.
        RECT line = Rect(r.Left + 1, r.Top + r.Height() / 2 - 1, r.Right - 1, r.Top + r.Height() / 2 + 1);
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    const COLORREF textColor = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    const bool disabled = item.disabled();
    const int cell = checkSize();
    // Bounds takes a corner and a size, whereas Rect takes four edges.
    const RECT checkCell = Bounds(r.Left + checkLeft, r.Top + (r.Height() - cell) / 2, cell, cell);
    if (item.checked()) {
        drawSymbol(dc, (item.type & MFT_RADIOCHECK) ? 'h' : 'a', checkCell,
                   disabled ? GetSysColor(COLOR_GRAYTEXT) : textColor);
    }
    if (item.subMenu) {
        const RECT arrowCell = Bounds(r.Right - cell - 2, r.Top + (r.Height() - cell) / 2, cell, cell);
        drawSymbol(dc, '4', arrowCell, disabled ? GetSysColor(COLOR_GRAYTEXT) : textColor);
    }
    if (isPicture(item)) {
        drawPicture(dc, item, Rect(r.Left + textLeft(), r.Top, r.Right - arrowColumn, r.Bottom));
        return;
    }
    HFONT font = createMenuFont((item.state & MFS_DEFAULT) != 0);
    HGDIOBJ old = SelectObject(dc, font);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT | (menu.keyboardCues ? 0 : DT_HIDEPREFIX);
    RECT text = Rect(r.Left + textLeft(), r.Top, r.Right - arrowColumn, r.Bottom);
    drawItemText(dc, mainText(item.text), text, format, disabled, selected, textColor);
    const std::string shortcut = shortcutText(item.text);
    if (!shortcut.empty()) {
        // Starts at the common offset of the column and not after this item's own text, and stops
        // before the arrow column.
        RECT shortcutRect = Rect(r.Left + item.tabOffset, r.Top, r.Right - arrowColumn, r.Bottom);
        drawItemText(dc, shortcut, shortcutRect, format, disabled, selected, textColor);
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

void paintPopup(MenuRecord& menu, HDC dc) {
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        MenuItem& item = menu.items[i];
        // A bar break draws a line in the gap before its column.
        if (i > 0 && (item.type & MFT_MENUBARBREAK)) {
            RECT gap = Rect(item.rect.Left - columnGap, 0, item.rect.Left, menu.size.cy);
            // Two pixels wide and centred in the gap of 4: one stays free on either side. It runs
            // the full height of the popup, even beside a shorter column.
            RECT line = Rect(gap.Left + 1, gap.Top, gap.Left + 3, gap.Bottom);
            DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        }
        paintPopupItem(menu, static_cast<int>(i), dc, ODA_DRAWENTIRE);
    }
}

// Paints one bar item. The owner and the origin are handed in by the caller, since a bar lies in
// the window's frame and its rectangles don't know where.
void paintBarItem(MenuRecord& menu, int index, HDC dc, HWND owner, POINT origin, UINT action) {
    if (index < 0 || static_cast<std::size_t>(index) >= menu.items.size()) return;
    MenuItem& item = menu.items[static_cast<std::size_t>(index)];
    const bool selected = index == menu.selected;
    RECT r = item.rect.Offset(origin.X, origin.Y);
    if (r.IsEmpty()) return;
    // Also wipes out the edge of an earlier selection, so an item can be repainted alone when the
    // selection moves.
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    if (item.ownerDraw()) {
        sendDrawItem(menu, index, dc, owner, r, action, selected);
        return;
    }
    if (item.separator()) return;
    if (isPicture(item)) {
        drawPicture(dc, item, r);
        return;
    }
    RECT text = r;
    if (selected) {
        // Sunk while its popup is down, raised while the keyboard rests on it.
        RECT edge = r;
        DrawEdge(dc, &edge, menu.barOpen ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        // The text moves with the sunken edge, so the item looks pressed; r itself stays in place.
        if (menu.barOpen) text = text.Offset(1, 1);
    }
    HFONT font = createMenuFont((item.state & MFS_DEFAULT) != 0);
    HGDIOBJ old = SelectObject(dc, font);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER | (menu.keyboardCues ? 0 : DT_HIDEPREFIX);
    // Selected is passed as false because a bar item is marked by its edge and not by the
    // highlight colour, so a disabled one keeps its light copy.
    drawItemText(dc, mainText(item.text), text, format, item.disabled(), false, GetSysColor(COLOR_MENUTEXT));
    SelectObject(dc, old);
    DeleteObject(font);
}

void paintBar(MenuRecord& menu, HDC dc, HWND owner, POINT origin) {
    RECT bar = Bounds(origin.X, origin.Y, std::max(0, menu.barWidth), menu.barHeight);
    // The whole bar is filled first, as the items leave free the room to the right of each line
    // and the last pixel row.
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    for (std::size_t i = 0; i < menu.items.size(); ++i) paintBarItem(menu, static_cast<int>(i), dc, owner, origin, ODA_DRAWENTIRE);
}

// ---- The system menu ----

HMENU systemMenuOf(HWND hwnd, bool createIfMissing) {
    Window* window = windowOf(hwnd);
    if (!window) return nullptr;
    // The handle may be out of date if the menu was destroyed through DestroyMenu, which doesn't
    // touch the window. In that case it is dropped and a new menu can be built.
    if (window->systemMenu && find(window->systemMenu)) return window->systemMenu;
    window->systemMenu = nullptr;
    if (!createIfMissing) return nullptr;
    const HMENU menu = create(true);
    // The record was made a moment ago, so the lookup can't give null. It ties the menu to its
    // window.
    find(menu)->systemOf = hwnd;
    // One of the two boxes is enough to get all the items; updateSystemMenu greys the command
    // whose box is missing.
    const bool boxes = (window->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
    const bool sizeable = (window->style & WS_THICKFRAME) != 0;
    // Windows without minimise and maximise boxes (dialogs) have no restore, minimise and
    // maximise items, and a size item only when their frame can be dragged.
    if (boxes) AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
    if (boxes || sizeable) AppendMenu(menu, MF_STRING, SC_SIZE, "&Size");
    if (boxes) {
        AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
        AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    }
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    // FALSE means by command, so the position of Close, which varies with the items above it,
    // doesn't matter.
    SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
    window->systemMenu = menu;
    return menu;
}

void updateSystemMenu(HWND hwnd, HMENU menu) {
    Window* window = windowOf(hwnd);
    if (!window || !menu) return;
    const DWORD style = window->style;
    const bool minimized = (style & WS_MINIMIZE) != 0;
    const bool maximized = (style & WS_MAXIMIZE) != 0;
    // Commands left out when the menu was built, such as Restore in a dialog, are not found by
    // EnableMenuItem and nothing happens, so the calls below need no tests for them.
    auto enable = [&](UINT command, bool on) { EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    // A maximised window with both boxes gets Restore and Minimize enabled, and Move, Size and
    // Maximize greyed.
    enable(SC_RESTORE, minimized || maximized);
    enable(SC_MOVE, !maximized);
    enable(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
    enable(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
    enable(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
    enable(SC_CLOSE, !(window->windowClass->style & CS_NOCLOSE));
    // Restore is the default action of a minimised or maximised window, Close otherwise.
    SetMenuDefaultItem(menu, (minimized || maximized) ? SC_RESTORE : SC_CLOSE, FALSE);
}

// Destroys the menus that belong to a window: the bar, with its submenus, and the system menu. The
// bar comes as a parameter, so it is destroyed even when windowOf no longer knows the window.
void windowDestroyed(HWND hwnd, HMENU bar) {
    if (bar && find(bar)) destroy(bar);
    Window* window = windowOf(hwnd);
    if (window && window->systemMenu) {
        destroy(window->systemMenu);
        // Cleared so that the window doesn't keep the handle of a destroyed menu.
        window->systemMenu = nullptr;
    }
}

} // namespace win::menus
