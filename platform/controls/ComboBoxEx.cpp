// The "ComboBoxEx32" class: items with images and indents drawn into an owner-drawn "ComboBox"
// child. An item's indent is ten pixels a step; its image (the selected image when it is the
// selected item shown in the field) comes from the image list given with CBEM_SETIMAGELIST.

#include "platform/controls/ComboBoxEx.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/controls/ComboBox.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/NativeClasses.h"
#include "platform/win/ImageList.h"

namespace controls {

namespace {

// The child is created with this identifier, yet WM_COMMAND recognises it by window handle, and
// the parent sees the control's own identifier instead.
constexpr int comboId = 1001;
constexpr int indentStep = 10;

// One row as the control keeps it. A negative image or selected image means none, which is why
// both start at -1: zero is a real index into the image list.
struct ExItem {
    std::string text;
    int image = -1;
    int selectedImage = -1;
    int overlay = -1;
    int indent = 0;
    LPARAM data = 0;
};

// Per-window state. The font and image list are handles given by the caller; the control stores
// them and destroys neither.
struct ExState {
    HWND combo = nullptr;
    HIMAGELIST images = nullptr;
    DWORD extendedStyle = 0;
    // Runs parallel to the child's list: index i here is row i there. Every insertion, deletion or
    // reset has to reach both, or rows would be drawn with another item's data.
    std::vector<ExItem> items;
    HFONT font = nullptr;
    bool editChanged = false;
};

using ComboExStates = NativeState<ExState>;

// The signed index matters: a "no selection" of -1 stays negative and is refused, where an
// unsigned comparison would need its own test.
bool valid(const ExState& s, INT_PTR index) { return index >= 0 && index < static_cast<INT_PTR>(s.items.size()); }

// Copies just the fields named in the mask, so a new item keeps its defaults and an existing one
// its old values for the rest. A null text with CBEIF_TEXT empties the text.
void apply(ExItem& item, const COMBOBOXEXITEM& given) {
    if (given.mask & CBEIF_TEXT) item.text = given.pszText ? given.pszText : "";
    if (given.mask & CBEIF_IMAGE) item.image = given.iImage;
    if (given.mask & CBEIF_SELECTEDIMAGE) item.selectedImage = given.iSelectedImage;
    if (given.mask & CBEIF_OVERLAY) item.overlay = given.iOverlay;
    if (given.mask & CBEIF_INDENT) item.indent = given.iIndent;
    if (given.mask & CBEIF_LPARAM) item.data = given.lParam;
}

void copyOut(const ExItem& item, COMBOBOXEXITEM& out) {
    // The text goes into the caller's buffer, cut to leave room for the terminator: with
    // cchTextMax 4, "Hello" is copied as "Hel" and a zero. With no buffer or no room the text is
    // skipped and the other fields are still filled.
    if ((out.mask & CBEIF_TEXT) && out.pszText && out.cchTextMax > 0) {
        const std::size_t count = std::min<std::size_t>(item.text.size(), static_cast<std::size_t>(out.cchTextMax - 1));
        std::memcpy(out.pszText, item.text.data(), count);
        out.pszText[count] = '\0';
    }
    if (out.mask & CBEIF_IMAGE) out.iImage = item.image;
    if (out.mask & CBEIF_SELECTEDIMAGE) out.iSelectedImage = item.selectedImage;
    if (out.mask & CBEIF_OVERLAY) out.iOverlay = item.overlay;
    if (out.mask & CBEIF_INDENT) out.iIndent = item.indent;
    if (out.mask & CBEIF_LPARAM) out.lParam = item.data;
}

// Paints one row of the list or the closed field, from left to right: background, indent, image,
// then text. The DC is saved first and restored last because the parent's colour answer and the
// drawing both change it.
void drawItem(HWND hwnd, ExState& s, const DRAWITEMSTRUCT& draw) {
    HDC dc = draw.hDC;
    RECT r = draw.rcItem;
    const bool field = (draw.itemState & ODS_COMBOBOXEDIT) != 0;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const int saved = SaveDC(dc);
    HBRUSH background = parentBrush(hwnd, dc, WM_CTLCOLOREDIT);
    // Read after parentBrush, since answering the colour message is what sets the DC's text
    // colour.
    const COLORREF textColor = GetTextColor(dc);
    FillRect(dc, &r, background);
    // An empty field arrives with an itemID of all ones; the cast to int makes it -1, so the
    // background alone is painted.
    if (valid(s, static_cast<INT_PTR>(static_cast<int>(draw.itemID)))) {
        const ExItem& item = s.items[draw.itemID];
        // The style suppresses the indent in the field only; rows in the list keep it. An indent
        // of 2 moves the row 20 pixels right.
        if (!(field && (s.extendedStyle & CBES_EX_NOEDITIMAGEINDENT))) r.Left += item.indent * indentStep;
        int width = 0, height = 0;
        if (s.images && !(field && (s.extendedStyle & CBES_EX_NOEDITIMAGE))) {
            ImageList_GetIconSize(s.images, &width, &height);
            const int image = field && item.selectedImage >= 0 ? item.selectedImage : item.image;
            if (image >= 0) ImageList_Draw(s.images, image, dc, r.Left, r.Top + (r.Height() - height) / 2, ILD_TRANSPARENT);
            // The space is taken even when the item has no image, so that texts of equally
            // indented rows line up.
            r.Left += width + 4;
        }
        SIZE extent;
        FontScope font(dc, fontOrDefault(s.font));
        GetTextExtentPoint32(dc, item.text.c_str(), static_cast<int>(item.text.size()), &extent);
        // The highlight hugs the text instead of filling the row: text 50 pixels wide starting at
        // 20 gets a band from 20 to 74, unless the row's right edge comes first. The text itself
        // starts 2 pixels inside.
        RECT text = Rect(r.Left, r.Top, std::min<LONG>(r.Right, r.Left + extent.cx + 4), r.Bottom);
        if (selected) fillWithSysColor(dc, text, COLOR_HIGHLIGHT);
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
        SetBkMode(dc, TRANSPARENT);
        RECT inside = Rect(text.Left + 2, text.Top, text.Right, text.Bottom);
        DrawText(dc, item.text.c_str(), -1, &inside, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (draw.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
    }
    RestoreDC(dc, saved);
}

// Answers 0 while there is no child, as during the control's own creation.
LRESULT toCombo(const ExState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    return s.combo ? SendMessage(s.combo, message, wParam, lParam) : 0;
}

} // namespace

LRESULT ComboBoxExWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ExState* s = ComboExStates::get(hwnd);
    // Messages that come before WM_NCCREATE attaches the state, or after WM_NCDESTROY releases it,
    // get default handling.
    if (!s && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        ComboExStates::attach(hwnd);
        // The scroll bar styles are the inner combo box's: the control itself shows none.
        const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
        if (style & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The low two style bits choose the kind of combo box. Zero names none of them, so the
        // child then becomes a drop-down list.
        const DWORD kind = static_cast<DWORD>(create->style) & 3;
        s->combo = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | (kind ? kind : CBS_DROPDOWNLIST) | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                  0, 0, create->cx, create->cy, hwnd, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(comboId)),
                                  nullptr, nullptr);
        // Answering -1 to WM_CREATE makes the creation of the control itself fail.
        if (!s->combo) return -1;
        RECT combo;
        // The child's resulting height is read back and given to the control, so the two match
        // from the start.
        GetWindowRect(s->combo, &combo);
        SetWindowPos(hwnd, nullptr, 0, 0, create->cx, combo.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_NCDESTROY:
        ComboExStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE:
        if (s->combo) {
            RECT combo;
            GetWindowRect(s->combo, &combo);
            // Only the width follows the control; the child keeps its own height, which
            // WM_WINDOWPOSCHANGING imposes on the control in turn.
            SetWindowPos(s->combo, nullptr, 0, 0, LOWORD(lParam), combo.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_WINDOWPOSCHANGING: {
        // As high as the combo box inside, whatever height is asked.
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        if (position && !(position->flags & SWP_NOSIZE) && s->combo) {
            RECT combo;
            GetWindowRect(s->combo, &combo);
            position->cy = combo.Height();
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        return toCombo(*s, message, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS:
        if (s->combo) SetFocus(s->combo);
        return 0;
    case WM_ENABLE:
        if (s->combo) EnableWindow(s->combo, static_cast<BOOL>(wParam));
        return 0;
    // Reported as erased without painting, since the child covers the control's area.
    case WM_ERASEBKGND: return 1;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        int width = 0, height = 0;
        if (s->images) ImageList_GetIconSize(s->images, &width, &height);
        // A row fits the taller of text line and image: a 13-pixel line with 16-pixel images gives
        // 16.
        measure->itemHeight = static_cast<UINT>(std::max(lineHeightOf(s->font), height));
        return TRUE;
    }
    case WM_DRAWITEM:
        drawItem(hwnd, *s, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        // The inner combo box's notifications are the control's own.
        if (reinterpret_cast<HWND>(lParam) == s->combo) {
            // Set before the parent is told, so a parent that asks CBEM_HASEDITCHANGED while
            // handling the notification already gets TRUE.
            if (HIWORD(wParam) == CBN_EDITCHANGE) s->editChanged = true;
            notifyParent(hwnd, HIWORD(wParam));
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
        HWND parent = GetParent(hwnd);
        // The child's colour question is passed up unchanged, so the control's parent decides the
        // colours and sees the child's window in lParam.
        const LRESULT brush = parent ? SendMessage(parent, message, wParam, lParam) : 0;
        return brush ? brush : DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // With an edit field, the window text is that field's text. Without one, reading gives the
        // selected item's text from the records, or an empty text when nothing is selected.
        HWND edit = reinterpret_cast<HWND>(SendMessage(hwnd, CBEM_GETEDITCONTROL, 0, 0));
        if (edit) return SendMessage(edit, message, wParam, lParam);
        if (message == WM_SETTEXT) return DefWindowProc(hwnd, message, wParam, lParam);
        const LRESULT current = toCombo(*s, CB_GETCURSEL, 0, 0);
        const std::string text = valid(*s, current) ? s->items[static_cast<std::size_t>(current)].text : std::string();
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        if (!wParam || !lParam) return 0;
        const std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), text.data(), count);
        reinterpret_cast<char*>(lParam)[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        // A plain string is an item with text alone.
        COMBOBOXEXITEM plain;
        plain.mask = CBEIF_TEXT;
        // Going through int turns a 32-bit -1 in wParam into a negative index, which
        // CBEM_INSERTITEM takes as "append".
        plain.iItem = message == CB_ADDSTRING ? -1 : static_cast<INT_PTR>(static_cast<int>(wParam));
        plain.pszText = reinterpret_cast<LPSTR>(lParam);
        return SendMessage(hwnd, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&plain));
    }
    case CBEM_INSERTITEM: {
        const auto* given = reinterpret_cast<const COMBOBOXEXITEM*>(lParam);
        if (!given) return -1;
        INT_PTR index = given->iItem;
        // Any position outside the list means the end: with three items, both -1 and 5 insert at
        // 3.
        if (index < 0 || index > static_cast<INT_PTR>(s->items.size())) index = static_cast<INT_PTR>(s->items.size());
        ExItem item;
        apply(item, *given);
        // The record goes in before the child hears of the row, so a draw request caused by the
        // insertion finds its item.
        s->items.insert(s->items.begin() + index, item);
        // The inner combo box keeps the text too: its field shows the chosen item's.
        toCombo(*s, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.text.c_str()));
        return index;
    }
    case CBEM_SETITEM: {
        const auto* given = reinterpret_cast<const COMBOBOXEXITEM*>(lParam);
        if (!given || !valid(*s, given->iItem)) return FALSE;
        ExItem& item = s->items[static_cast<std::size_t>(given->iItem)];
        apply(item, *given);
        if (given->mask & CBEIF_TEXT) {
            // The child's text is replaced by deleting and reinserting the row. Deleting the
            // selected row loses the selection, so it is noted first and set again afterwards.
            // These messages go straight to the child and leave the records alone.
            const LRESULT selected = toCombo(*s, CB_GETCURSEL, 0, 0);
            toCombo(*s, CB_DELETESTRING, static_cast<WPARAM>(given->iItem), 0);
            toCombo(*s, CB_INSERTSTRING, static_cast<WPARAM>(given->iItem), reinterpret_cast<LPARAM>(item.text.c_str()));
            if (selected == given->iItem) toCombo(*s, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        }
        InvalidateRect(s->combo, nullptr, TRUE);
        return TRUE;
    }
    case CBEM_GETITEM: {
        auto* out = reinterpret_cast<COMBOBOXEXITEM*>(lParam);
        if (!out) return FALSE;
        INT_PTR index = out->iItem;
        // Index -1 asks for the selected item; if there is none, the child's answer is negative
        // too and the request fails.
        if (index == -1) index = toCombo(*s, CB_GETCURSEL, 0, 0);
        if (!valid(*s, index)) return FALSE;
        copyOut(s->items[static_cast<std::size_t>(index)], *out);
        return TRUE;
    }
    // Also serves CBEM_DELETEITEM, which has the same number. The record and the child's row go
    // together.
    case CB_DELETESTRING: {
        if (!valid(*s, static_cast<INT_PTR>(wParam))) return CB_ERR;
        s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wParam));
        return toCombo(*s, CB_DELETESTRING, wParam, 0);
    }
    case CB_RESETCONTENT:
        s->items.clear();
        return toCombo(*s, message, wParam, lParam);
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN: {
        if (!valid(*s, static_cast<INT_PTR>(wParam))) return CB_ERR;
        const std::string& text = s->items[wParam].text;
        // No buffer size is passed, so the caller's buffer must hold the text and its terminator;
        // CB_GETLBTEXTLEN gives the length without the terminator.
        if (message == CB_GETLBTEXT && lParam) std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case CB_GETITEMDATA:
        // Item data lives in the record; the child's own item data is not consulted.
        return valid(*s, static_cast<INT_PTR>(wParam)) ? s->items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid(*s, static_cast<INT_PTR>(wParam))) return CB_ERR;
        s->items[wParam].data = lParam;
        return TRUE;
    case CBEM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(s->combo, nullptr, TRUE);
        // The previous list is handed back to the caller, not destroyed.
        return reinterpret_cast<LRESULT>(old);
    }
    case CBEM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case CBEM_GETCOMBOCONTROL: return reinterpret_cast<LRESULT>(s->combo);
    case CBEM_GETEDITCONTROL: {
        COMBOBOXINFO info;
        // When the child reports itself as its item window there is no separate edit field, and
        // the answer is 0.
        if (!s->combo || !GetComboBoxInfo(s->combo, &info) || info.hwndItem == s->combo) return 0;
        return reinterpret_cast<LRESULT>(info.hwndItem);
    }
    case CBEM_SETEXTENDEDSTYLE: {
        const DWORD old = s->extendedStyle;
        // A zero mask replaces all the bits. Otherwise only masked bits change: style 3 with mask
        // 1 and value 0 becomes 2.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        s->extendedStyle = (s->extendedStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return old;
    }
    case CBEM_SETEXSTYLE: {
        const DWORD old = s->extendedStyle;
        s->extendedStyle = static_cast<DWORD>(lParam);
        return old;
    }
    case CBEM_GETEXTENDEDSTYLE: return s->extendedStyle;
    case CBEM_HASEDITCHANGED: {
        const bool changed = s->editChanged;
        // Asking clears the flag, so each answer covers the edits since the previous question.
        s->editChanged = false;
        return changed ? TRUE : FALSE;
    }
    default:
        // The combo box messages are the inner combo box's.
        if (message >= CB_GETEDITSEL && message <= CB_GETCOMBOBOXINFO) return toCombo(*s, message, wParam, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
