/*
 * Helpers that controls call from their window procedures to report to the parent and to paint.
 * Notifications are sent, not posted, so the parent has handled them when the call returns and may
 * have changed or destroyed the control meanwhile. Colours come from the parent first and from the
 * default window procedure otherwise. Text is measured on a temporary memory DC, with the default
 * GUI font standing in for a null one.
 */
#include "platform/controls/ControlSupport.h"

namespace controls {

void notifyParent(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    const auto id = static_cast<WORD>(GetDlgCtrlID(hwnd));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

// The header is filled even without a parent; the result is then 0. It may be the first member of
// a larger structure, which the parent reaches through the same pointer.
LRESULT notifyParent(HWND hwnd, NMHDR& header, UINT code) {
    header.hwndFrom = hwnd;
    header.idFrom = GetDlgCtrlID(hwnd);
    header.code = code;
    HWND parent = GetParent(hwnd);
    return parent ? SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

void notifyParentScroll(HWND hwnd, bool vertical, WORD code, int position) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    // The position travels in 16 bits: 70000 would arrive as 4464.
    SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
                reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH parentBrush(HWND hwnd, HDC dc, UINT message) {
    HWND parent = GetParent(hwnd);
    HBRUSH brush = nullptr;
    if (parent) brush = reinterpret_cast<HBRUSH>(SendMessage(parent, message, reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(hwnd)));
    if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProc(hwnd, message, reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(hwnd)));
    return brush;
}

HFONT fontOrDefault(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

namespace {

TEXTMETRIC metricsOf(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRIC metrics;
    {
        // The inner scope puts the old font back before the DC is deleted.
        FontScope scope(dc, fontOrDefault(font));
        GetTextMetrics(dc, &metrics);
    }
    DeleteDC(dc);
    return metrics;
}

} // namespace

int lineHeightOf(HFONT font) { return metricsOf(font).tmHeight; }
int averageWidthOf(HFONT font) { return metricsOf(font).tmAveCharWidth; }

PaintScope::PaintScope(HWND hwnd, WPARAM wParam) : hwnd_(hwnd), dc_(reinterpret_cast<HDC>(wParam)) {
    // A DC passed in belongs to the caller, so only one obtained here is ended by the destructor.
    if (!dc_) {
        dc_ = BeginPaint(hwnd, &paint_);
        began_ = true;
    }
}

PaintScope::~PaintScope() {
    if (began_) EndPaint(hwnd_, &paint_);
}

void drawControlText(HDC dc, const std::string& text, RECT rect, UINT format, bool enabled) {
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        DrawText(dc, text.c_str(), -1, &rect, format);
    } else {
        const COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
        // The highlight copy is drawn first so that the shadow-coloured text lies over it.
        RECT shifted = rect.Offset(1, 1);
        DrawText(dc, text.c_str(), -1, &shifted, format);
        SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
        DrawText(dc, text.c_str(), -1, &rect, format);
        SetTextColor(dc, oldColor);
    }
    SetBkMode(dc, oldMode);
}

void fillWithSysColor(HDC dc, const RECT& rect, int colorIndex) { FillRect(dc, &rect, GetSysColorBrush(colorIndex)); }

void repaintNow(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

} // namespace controls
