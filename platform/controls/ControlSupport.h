#pragma once
// What the native controls share: notifying the parent, asking it for colours, the control's
// font, painting scopes and the classic text looks. Internal to platform/controls.
//
// Threads: the thread of the window concerned.

#include <string>

#include "platform/win/Windows.h"

namespace controls {

// WM_COMMAND with the control's identifier and `code` to its parent.
void notifyParent(HWND hwnd, WORD code);
// WM_NOTIFY to the parent; fills the header's window, identifier and code.
LRESULT notifyParent(HWND hwnd, NMHDR& header, UINT code);
// A scroll bar's or track bar's step to its parent: WM_VSCROLL (`vertical`) or WM_HSCROLL with
// `code` and `position`, from the control.
void notifyParentScroll(HWND hwnd, bool vertical, WORD code, int position);

// The brush to paint the control's background with, asked of the parent with `message`
// (WM_CTLCOLORBTN, WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT ...), which also sets the DC's colours. A
// parent that answers nothing gets the window system's default colours.
HBRUSH parentBrush(HWND hwnd, HDC dc, UINT message);

// The font a control draws with: the one given by WM_SETFONT, else the default GUI font.
HFONT fontOrDefault(HFONT font);
// Height of a text line and average character width of a font.
int lineHeightOf(HFONT font);
int averageWidthOf(HFONT font);

// Selects a font into a DC for the scope.
class FontScope {
public:
    FontScope(HDC dc, HFONT font) : dc_(dc), previous_(SelectObject(dc, font)) {}
    ~FontScope() { SelectObject(dc_, previous_); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The DC of WM_PAINT or WM_PRINTCLIENT: the one in wParam, else BeginPaint's.
class PaintScope {
public:
    PaintScope(HWND hwnd, WPARAM wParam);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
    bool began_ = false;
    PAINTSTRUCT paint_;
};

// Text of a control in its state: normal in the DC's text colour, disabled embossed (a
// highlight copy one pixel down and right under the shadow-coloured text).
void drawControlText(HDC dc, const std::string& text, RECT rect, UINT format, bool enabled);

// Fills a rectangle with a solid system colour.
void fillWithSysColor(HDC dc, const RECT& rect, int colorIndex);

// Repaints at once: invalidate without erasing and update.
void repaintNow(HWND hwnd);
// Repaints with the next paint, background erased.
inline void repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The window's style and whether it is enabled.
inline DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// The window's client area, from (0, 0).
inline RECT clientOf(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    return client;
}

// An arrow or a page area held down repeats its step on the control's timer `repeatTimer`: first
// after `firstRepeat` ms, then every `nextRepeat` ms.
constexpr UINT_PTR repeatTimer = 1;
constexpr UINT firstRepeat = 400;
constexpr UINT nextRepeat = 100;

} // namespace controls
