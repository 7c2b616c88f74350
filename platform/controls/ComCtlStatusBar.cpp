// The status bar: a strip along the bottom of its parent split into parts, each with a text (or
// drawn by the parent, SBT_OWNERDRAW), or one simple part across the whole bar (SB_SIMPLE). With
// SBARS_SIZEGRIP it ends in a size grip that sizes the parent (it answers HTBOTTOMRIGHT there).
//
// Geometry (classic look): borders of 0 pixels at the ends, 2 above the parts and 2 between
// them (SB_GETBORDERS); a part runs from 2 below the bar's top to its bottom, and from the
// previous part's right edge plus 2 to its own right edge (-1: to the end of the bar, short of
// the grip). The bar is a text line plus 7
// pixels high unless SB_SETMINHEIGHT asks for more; the grip is a square as high as the bar.
// A part's text starts 2 pixels in; a tab centres what follows it, a second tab puts it right.

#include "platform/controls/ComCtlClasses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/ComCtlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

constexpr int borderAcross = 0;
constexpr int borderAlong = 2;
constexpr int borderBetween = 2;

struct Part {
    int right = -1;
    std::string text;
    UINT type = 0;
    LPARAM ownerData = 0;
};

struct StatusBar {
    std::vector<Part> parts{Part()};
    Part simplePart;
    bool simple = false;
    HFONT font = nullptr;
    int minHeight = 0;
    COLORREF background = CLR_DEFAULT;
};

using StatusBarStates = NativeState<StatusBar>;

int barHeight(const StatusBar& bar) {
    return std::max(lineHeightOf(bar.font) + 7, bar.minHeight + 2 * borderAlong);
}

bool hasGrip(HWND hwnd) {
    if (!(styleOf(hwnd) & SBARS_SIZEGRIP)) return false;
    // A maximised parent has nothing to size.
    HWND parent = GetParent(hwnd);
    return !parent || !IsZoomed(parent);
}

RECT gripRect(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int size = client.Height();
    return Rect(client.Right - size, client.Top, client.Right, client.Bottom);
}

RECT partRect(HWND hwnd, const StatusBar& bar, int index) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int end = client.Right - (hasGrip(hwnd) ? gripRect(hwnd).Width() : 0);
    if (bar.simple) return Rect(client.Left + borderAcross, client.Top + borderAlong, end, client.Bottom);
    int left = client.Left + borderAcross;
    for (int i = 0; i < index; ++i) {
        const int right = bar.parts[static_cast<std::size_t>(i)].right;
        left = (right < 0 ? end : right) + borderBetween;
    }
    const int right = bar.parts[static_cast<std::size_t>(index)].right;
    return Rect(left, client.Top + borderAlong, right < 0 ? end : std::min(right, client.Right), client.Bottom);
}

void drawPart(HWND hwnd, HDC dc, const StatusBar& bar, const Part& part, int index, RECT r) {
    if (part.type & SBT_POPOUT) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    else if (!(part.type & SBT_NOBORDERS)) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    const RECT inside = r.Inflate(-1, -1);
    if (part.type & SBT_OWNERDRAW) {
        DRAWITEMSTRUCT draw;
        draw.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        draw.itemID = static_cast<UINT>(index);
        draw.hwndItem = hwnd;
        draw.hDC = dc;
        draw.rcItem = inside;
        draw.itemData = static_cast<ULONG_PTR>(part.ownerData);
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    // Tabs split the text into a left, a centred and a right-aligned piece.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t tab = part.text.find('\t'); pieces.size() < 2 && tab != std::string::npos; tab = part.text.find('\t', start)) {
        pieces.push_back(part.text.substr(start, tab - start));
        start = tab + 1;
    }
    pieces.push_back(part.text.substr(start));
    FontScope fontScope(dc, fontOrDefault(bar.font));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const RECT text = Rect(inside.Left + 1, inside.Top, inside.Right - 1, inside.Bottom);
    static const UINT alignments[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    for (std::size_t i = 0; i < pieces.size(); ++i)
        drawControlText(dc, pieces[i], text, alignments[i] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, true);
}

void paint(HWND hwnd, HDC dc, const StatusBar& bar) {
    RECT client;
    GetClientRect(hwnd, &client);
    if (bar.background == CLR_DEFAULT) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    } else {
        HBRUSH brush = CreateSolidBrush(bar.background);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    if (bar.simple) {
        drawPart(hwnd, dc, bar, bar.simplePart, static_cast<int>(SB_SIMPLEID), partRect(hwnd, bar, 0));
    } else {
        for (std::size_t i = 0; i < bar.parts.size(); ++i) drawPart(hwnd, dc, bar, bar.parts[i], static_cast<int>(i), partRect(hwnd, bar, static_cast<int>(i)));
    }
    if (hasGrip(hwnd)) {
        RECT grip = gripRect(hwnd);
        DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}

// Unless told otherwise the bar keeps itself across the bottom of its parent.
void placeInParent(HWND hwnd, const StatusBar& bar) {
    const DWORD style = styleOf(hwnd);
    if (style & CCS_NORESIZE) return;
    HWND parent = GetParent(hwnd);
    RECT area;
    if (!parent || !GetClientRect(parent, &area)) return;
    const int height = barHeight(bar);
    if (style & CCS_NOPARENTALIGN) {
        RECT own;
        GetWindowRect(hwnd, &own);
        SetWindowPos(hwnd, nullptr, 0, 0, area.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const bool top = (style & CCS_BOTTOM) == CCS_TOP;
    SetWindowPos(hwnd, nullptr, 0, top ? 0 : area.Bottom - height, area.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Part* partFor(StatusBar& bar, WPARAM which) {
    const WPARAM index = which & 0xFF;
    if (index == SB_SIMPLEID) return &bar.simplePart;
    return index < bar.parts.size() ? &bar.parts[index] : nullptr;
}

} // namespace

LRESULT StatusBarWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    StatusBar* bar = StatusBarStates::get(hwnd);
    if (message == WM_NCCREATE) bar = StatusBarStates::attach(hwnd);
    if (!bar) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: placeInParent(hwnd, *bar); return 0;
    case WM_NCDESTROY: StatusBarStates::release(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE: {
        // The parent forwards its own WM_SIZE so that the bar follows it; the bar's own WM_SIZE
        // carries the bar's size.
        RECT own;
        GetClientRect(hwnd, &own);
        if (lParam != MAKELPARAM(static_cast<WORD>(own.Width()), static_cast<WORD>(own.Height()))) placeInParent(hwnd, *bar);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_SETFONT:
        bar->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(bar->font);
    case SB_SETPARTS: {
        const auto* rights = reinterpret_cast<const int*>(lParam);
        if (wParam == 0 || wParam > 256 || !rights) return FALSE;
        std::vector<Part> parts(wParam);
        for (std::size_t i = 0; i < wParam; ++i) {
            if (i < bar->parts.size()) parts[i] = bar->parts[i];
            parts[i].right = rights[i];
        }
        bar->parts = std::move(parts);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        auto* rights = reinterpret_cast<int*>(lParam);
        for (std::size_t i = 0; rights && i < std::min<std::size_t>(wParam, bar->parts.size()); ++i) rights[i] = bar->parts[i].right;
        return static_cast<LRESULT>(bar->parts.size());
    }
    case SB_GETBORDERS: {
        auto* borders = reinterpret_cast<int*>(lParam);
        if (!borders) return FALSE;
        borders[0] = borderAcross;
        borders[1] = borderAlong;
        borders[2] = borderBetween;
        return TRUE;
    }
    case SB_SETMINHEIGHT:
        bar->minHeight = static_cast<int>(wParam);
        return 0;
    case SB_SIMPLE:
        bar->simple = wParam != 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case SB_ISSIMPLE: return bar->simple ? TRUE : FALSE;
    case SB_GETRECT: {
        if (!lParam) return FALSE;
        if (bar->simple) {
            *reinterpret_cast<RECT*>(lParam) = partRect(hwnd, *bar, 0);
            return TRUE;
        }
        if (wParam >= bar->parts.size()) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = partRect(hwnd, *bar, static_cast<int>(wParam));
        return TRUE;
    }
    case SB_SETTEXTA:
    case SB_SETTEXTW: {
        Part* part = partFor(*bar, wParam);
        if (!part) return FALSE;
        part->type = static_cast<UINT>(wParam & 0xFF00);
        if (part->type & SBT_OWNERDRAW) {
            part->ownerData = lParam;
            part->text.clear();
        } else {
            part->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTW: {
        Part* part = partFor(*bar, wParam);
        if (!part) return 0;
        if (part->type & SBT_OWNERDRAW) return static_cast<LRESULT>(part->ownerData);
        if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), part->text.c_str(), part->text.size() + 1);
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(part->text.size()), static_cast<WORD>(part->type)));
    }
    case SB_GETTEXTLENGTHA:
    case SB_GETTEXTLENGTHW: {
        Part* part = partFor(*bar, wParam);
        if (!part) return 0;
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(part->text.size()), static_cast<WORD>(part->type)));
    }
    case SB_SETBKCOLOR: {
        const COLORREF old = bar->background;
        bar->background = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case WM_SETTEXT:
        bar->parts.front().text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        InvalidateRect(hwnd, nullptr, TRUE);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCHITTEST: {
        // The grip sizes the parent.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        if (hasGrip(hwnd) && gripRect(hwnd).Contains(p)) return HTBOTTOMRIGHT;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTBOTTOMRIGHT) {
            if (HWND parent = GetAncestor(hwnd, GA_ROOT)) SendMessage(parent, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lParam);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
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
