// The "static" class: text, icons, pictures, rectangles, frames and etched lines, and owner-drawn
// statics. A static is transparent to the mouse unless it has SS_NOTIFY.

#include "platform/controls/Static.h"

#include "platform/controls/ControlSupport.h"
#include "platform/controls/NativeClasses.h"
#include "platform/win/Resources.h"

namespace controls {

namespace {

// Draws a static control according to the type bits in its window style and keeps the font and
// images it was given. Messages that change the font, text, image or enabled state update what is
// stored and invalidate the window; paintStatic later reads the style, text and StaticState
// afresh. Setting an image can also resize the control through fitToImage. The state is attached
// at WM_NCCREATE and released at WM_NCDESTROY, and messages outside that span go to the default
// procedure.
struct StaticState {
    HFONT font = nullptr;
    // The font, icon and bitmap stay the property of whoever set them; the control never deletes
    // them.
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
};

using StaticStates = NativeState<StaticState>;

// The types that paintStatic draws as text. A type that is neither listed here nor handled by its
// own case draws no content.
bool isTextType(DWORD type) {
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

// Gives 0 by 0 for a null icon or one that can't be read, which fitToImage takes as a reason to
// leave the control alone.
SIZE iconSize(HICON icon) {
    ICONINFO info;
    SIZE size{0, 0};
    if (!icon || !GetIconInfo(icon, &info)) return size;
    BITMAP bitmap;
    // The colour bitmap has the icon's true size. An icon without one keeps two masks stacked in a
    // single bitmap, so a mask of 32 by 64 means an icon of 32 by 32.
    if (info.hbmColor && GetObject(info.hbmColor, sizeof bitmap, &bitmap)) size = SIZE{bitmap.bmWidth, bitmap.bmHeight};
    else if (info.hbmMask && GetObject(info.hbmMask, sizeof bitmap, &bitmap)) size = SIZE{bitmap.bmWidth, bitmap.bmHeight / 2};
    // GetIconInfo makes new bitmaps for the caller. Without these deletes each call would leak
    // them, and this runs on every paint of an icon.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return size;
}

SIZE bitmapSize(HBITMAP bitmap) {
    BITMAP info;
    if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

// Icon and picture statics take the picture's size unless told to keep their own.
void fitToImage(HWND hwnd, SIZE size) {
    const DWORD style = styleOf(hwnd);
    // An empty size, as after the image is removed, leaves the control as large as it was.
    if ((style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) || size.cx <= 0) return;
    SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Translates the static's style into DrawText flags. Left, centred and right text wraps at words;
// SS_SIMPLE and SS_LEFTNOWORDWRAP don't.
UINT textFormat(DWORD style) {
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // DT_VCENTER works only on a single line, so word breaking has to go. SS_CENTER with
    // SS_CENTERIMAGE ends up as DT_CENTER, DT_SINGLELINE and DT_VCENTER, plus DT_EXPANDTABS.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
    default: break;
    }
    return format;
}

void paintStatic(HWND hwnd, HDC dc) {
    StaticState* state = StaticStates::get(hwnd);
    if (!state) return;
    const DWORD style = styleOf(hwnd);
    const DWORD type = style & SS_TYPEMASK;
    RECT client;
    GetClientRect(hwnd, &client);
    // The parent's colour handler and an owner-draw handler may change the DC, so its state is
    // saved here and put back at the end.
    const int saved = SaveDC(dc);
    switch (type) {
    case SS_BLACKRECT: fillWithSysColor(dc, client, COLOR_3DDKSHADOW); break;
    case SS_GRAYRECT: fillWithSysColor(dc, client, COLOR_3DSHADOW); break;
    case SS_WHITERECT: fillWithSysColor(dc, client, COLOR_3DHIGHLIGHT); break;
    case SS_BLACKFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DHIGHLIGHT)); break;
    case SS_ETCHEDHORZ:
        // A shadow line over a highlight line, the whole width.
        fillWithSysColor(dc, Rect(client.Left, client.Top, client.Right, client.Top + 1), COLOR_3DSHADOW);
        // The second line lies one pixel further down, so the pair takes two pixels at the top of
        // the control, however tall it is.
        fillWithSysColor(dc, Rect(client.Left, client.Top + 1, client.Right, client.Top + 2), COLOR_3DHIGHLIGHT);
        break;
    case SS_ETCHEDVERT:
        fillWithSysColor(dc, Rect(client.Left, client.Top, client.Left + 1, client.Bottom), COLOR_3DSHADOW);
        fillWithSysColor(dc, Rect(client.Left + 1, client.Top, client.Left + 2, client.Bottom), COLOR_3DHIGHLIGHT);
        break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT); break;
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_STATIC;
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        item.itemAction = ODA_DRAWENTIRE;
        // Disabled is the one state passed on to the owner; the action is always a full redraw.
        if (!IsWindowEnabled(hwnd)) item.itemState = ODS_DISABLED;
        item.hwndItem = hwnd;
        item.hDC = dc;
        item.rcItem = client;
        // The parent draws during this call. It has to be sent rather than posted, since the item
        // is a local variable and the DC is valid only while painting.
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        break;
    }
    case SS_ICON: {
        FillRect(dc, &client, parentBrush(hwnd, dc, WM_CTLCOLORSTATIC));
        if (state->icon) {
            const SIZE size = iconSize(state->icon);
            int x = 0, y = 0;
            if (style & SS_CENTERIMAGE) {
                // An icon of 32 by 32 in a client area of 100 by 60 goes to 34, 14. One larger
                // than the area gets a negative offset and is cropped on both sides.
                x = (client.Width() - size.cx) / 2;
                y = (client.Height() - size.cy) / 2;
            }
            DrawIconEx(dc, x, y, state->icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
        }
        break;
    }
    case SS_BITMAP: {
        FillRect(dc, &client, parentBrush(hwnd, dc, WM_CTLCOLORSTATIC));
        if (state->bitmap) {
            const SIZE size = bitmapSize(state->bitmap);
            int x = 0, y = 0;
            if (style & SS_CENTERIMAGE) {
                x = (client.Width() - size.cx) / 2;
                y = (client.Height() - size.cy) / 2;
            }
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ previous = SelectObject(source, state->bitmap);
            BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
            // The bitmap must be taken out of the memory DC before that DC goes. It still belongs
            // to the caller, and a bitmap can't be selected into two DCs at once.
            SelectObject(source, previous);
            DeleteDC(source);
        }
        break;
    }
    default: {
        if (!isTextType(type)) break;
        // Asked for before the text is drawn, because the parent can set the text colour in the DC
        // while it answers.
        HBRUSH brush = parentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &client, brush);
        FontScope font(dc, fontOrDefault(state->font));
        drawControlText(dc, GetWindowTextString(hwnd), client, textFormat(style), IsWindowEnabled(hwnd));
        break;
    }
    }
    // Drawn last, over the content of any type.
    if (style & SS_SUNKEN) DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    RestoreDC(dc, saved);
}

// Swaps in the new image and returns the old handle, so the caller can free it. The kind is stored
// whatever the style says, but paintStatic draws only the one that matches the style. Other kinds
// change nothing and return null.
HANDLE setImage(HWND hwnd, StaticState& state, UINT type, HANDLE image) {
    if (type == IMAGE_ICON) {
        HICON old = state.icon;
        state.icon = static_cast<HICON>(image);
        fitToImage(hwnd, iconSize(state.icon));
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    if (type == IMAGE_BITMAP) {
        HBITMAP old = state.bitmap;
        state.bitmap = static_cast<HBITMAP>(static_cast<HGDIOBJ>(image));
        fitToImage(hwnd, bitmapSize(state.bitmap));
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<HGDIOBJ>(old);
    }
    return nullptr;
}

} // namespace

LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    StaticState* state = StaticStates::get(hwnd);
    if (!state && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        StaticStates::attach(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        StaticStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
        // HTTRANSPARENT passes the mouse on to the window underneath, so a label doesn't block
        // what it covers.
        if (!(styleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
        // The default procedure stores the new text first; the repaint then reads it back from the
        // window.
        const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paintStatic(hwnd, scope.dc());
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Tested again here because a button message can also be sent to the window directly,
        // without a hit test.
        if (styleOf(hwnd) & SS_NOTIFY) notifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (styleOf(hwnd) & SS_NOTIFY) notifyParent(hwnd, STN_DBLCLK);
        return 0;
    // STM_SETICON carries the handle in wParam, while STM_SETIMAGE has the kind there and the
    // handle in lParam.
    case STM_SETICON: return reinterpret_cast<LRESULT>(setImage(hwnd, *state, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON: return reinterpret_cast<LRESULT>(state->icon);
    case STM_SETIMAGE:
        return reinterpret_cast<LRESULT>(setImage(hwnd, *state, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE:
        if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(state->icon);
        if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(static_cast<HGDIOBJ>(state->bitmap));
        return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
