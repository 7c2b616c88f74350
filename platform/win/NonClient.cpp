// The standard non-client model: the frame, caption, menu bar and scroll bars that surround the
// client area, how a point is named (hit codes), and the move and size loops.

#include <algorithm>
#include <cstring>

#include "platform/win/Gdi.h"
#include "platform/win/MenuModel.h"
#include "platform/win/Metrics.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/NonClient.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

bool hasThickFrame(DWORD style) { return (style & WS_THICKFRAME) != 0; }
// WS_CAPTION contains the WS_DLGFRAME bit, so a captioned window that cannot be sized gets the
// dialog frame here. WS_EX_DLGMODALFRAME answers true even beside WS_THICKFRAME; nonClientLayout
// therefore asks about the thick frame first.
bool hasDialogFrame(DWORD style, DWORD exStyle) {
    return (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME));
}
// Only what the two other frames leave over: WS_BORDER without WS_DLGFRAME, WS_THICKFRAME or the
// modal frame style.
bool hasThinFrame(DWORD style, DWORD exStyle) {
    return (style & WS_BORDER) && !hasThickFrame(style) && !hasDialogFrame(style, exStyle);
}

} // namespace

// Works from the outside in: each part is cut from `inner` and the remainder goes to the next, so
// the order of the blocks is the nesting on screen. Parts that the styles leave out keep their
// default rectangle, which hitTestLayout and captionTextArea rely on. The result is in the
// coordinates of `window`.
NonClientLayout nonClientLayout(DWORD style, DWORD exStyle, int menuBarHeight, const RECT& window) {
    NonClientLayout layout;
    layout.window = window;
    RECT inner = window;
    if (hasThickFrame(style)) {
        layout.frameX = GetSystemMetrics(SM_CXFRAME);
        layout.frameY = GetSystemMetrics(SM_CYFRAME);
        layout.sizeable = true;
    } else if (hasDialogFrame(style, exStyle)) {
        layout.frameX = GetSystemMetrics(SM_CXDLGFRAME);
        layout.frameY = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (hasThinFrame(style, exStyle)) {
        layout.frameX = GetSystemMetrics(SM_CXBORDER);
        layout.frameY = GetSystemMetrics(SM_CYBORDER);
    }
    inner = inner.Inflate(-layout.frameX, -layout.frameY);
    layout.inner = inner;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain non-zero
    // test would give every bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const int height = (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
        layout.caption = Rect(inner.Left, inner.Top, inner.Right, inner.Top + height);
        inner.Top += height;
        const int buttonWidth = (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CXSMSIZE) : GetSystemMetrics(SM_CXSIZE);
        // `right` is the edge at which the next button ends, so buttons are laid from right to
        // left. With the caption ending at 300 and buttons 18 wide, close takes 282 to 300,
        // maximize 264 to 282 and minimize 246 to 264.
        int right = layout.caption.Right;
        if (style & WS_SYSMENU) {
            layout.closeButton = Rect(right - buttonWidth, layout.caption.Top, right, layout.caption.Bottom);
            right -= buttonWidth;
            // A tool window has neither icon nor boxes, only the close button.
            if (!(exStyle & WS_EX_TOOLWINDOW)) {
                layout.iconArea = Rect(layout.caption.Left, layout.caption.Top, layout.caption.Left + GetSystemMetrics(SM_CXSIZE),
                                       layout.caption.Bottom);
                // Either box reserves room for both, and the help button gets a place only when
                // the style has neither.
                if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
                    layout.maxButton = Rect(right - buttonWidth, layout.caption.Top, right, layout.caption.Bottom);
                    right -= buttonWidth;
                    layout.minButton = Rect(right - buttonWidth, layout.caption.Top, right, layout.caption.Bottom);
                    right -= buttonWidth;
                } else if (exStyle & WS_EX_CONTEXTHELP) {
                    layout.helpButton = Rect(right - buttonWidth, layout.caption.Top, right, layout.caption.Bottom);
                    right -= buttonWidth;
                }
            }
        }
    }
    // A child never gets a menu bar. The bar is cut at the bottom of the frame's inside when the
    // window is too low for its full height.
    if (menuBarHeight > 0 && !(style & WS_CHILD)) {
        layout.menuBar = Rect(inner.Left, inner.Top, inner.Right, std::min<int>(inner.Top + menuBarHeight, inner.Bottom));
        inner.Top = layout.menuBar.Bottom;
    }
    if (exStyle & WS_EX_CLIENTEDGE) inner = inner.Inflate(-GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    else if (exStyle & WS_EX_STATICEDGE) inner = inner.Inflate(-GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    // Taken before the scroll bars are cut off, so that hitTestLayout can tell the edge's band
    // from the bars inside it.
    layout.edgeInner = inner;
    if (style & WS_VSCROLL) {
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        if (exStyle & WS_EX_LEFTSCROLLBAR) {
            layout.verticalScroll = Rect(inner.Left, inner.Top, inner.Left + width, inner.Bottom);
            inner.Left += width;
        } else {
            layout.verticalScroll = Rect(inner.Right - width, inner.Top, inner.Right, inner.Bottom);
            inner.Right -= width;
        }
    }
    // The vertical bar has already narrowed `inner`, so this bar stops beside it; the vertical one
    // is then shortened and the shared corner becomes the grow box. For an inside of 200 by 100
    // and bars of 17, the horizontal bar is 0,83 to 183,100, the vertical one 183,0 to 200,83 and
    // the box 183,83 to 200,100.
    if (style & WS_HSCROLL) {
        const int height = GetSystemMetrics(SM_CYHSCROLL);
        layout.horizontalScroll = Rect(inner.Left, inner.Bottom - height, inner.Right, inner.Bottom);
        inner.Bottom -= height;
        if (style & WS_VSCROLL) {
            layout.verticalScroll.Bottom -= height;
            layout.growBox = Rect(layout.verticalScroll.Left, inner.Bottom, layout.verticalScroll.Right, inner.Bottom + height);
        }
    }
    // In a window smaller than its decorations the subtractions cross over. Pulling the far edges
    // back gives an empty client area instead of a negative size: top 23 and bottom 16 become 23
    // and 23.
    inner.Right = std::max(inner.Right, inner.Left);
    inner.Bottom = std::max(inner.Bottom, inner.Top);
    layout.client = inner;
    return layout;
}

// Tests from the outside in, the frame before anything it encloses, and answers with the first
// part that holds the point.
LRESULT hitTestLayout(const NonClientLayout& layout, POINT point) {
    const RECT& w = layout.window;
    if (!w.Contains(point)) return HTNOWHERE;
    if (!layout.inner.Contains(point)) {
        if (!layout.sizeable) return HTBORDER;
        // A corner reaches along both frame sides by the size of a caption button, since the
        // frame's own thickness would be a tiny target. With a reach of 18 and the window at 0, a
        // point on the top frame at X 10 is HTTOPLEFT and at X 18 HTTOP.
        const int cornerX = GetSystemMetrics(SM_CXSIZE);
        const int cornerY = GetSystemMetrics(SM_CYSIZE);
        if (point.Y < layout.inner.Top) {
            if (point.X < w.Left + cornerX) return HTTOPLEFT;
            if (point.X >= w.Right - cornerX) return HTTOPRIGHT;
            return HTTOP;
        }
        if (point.Y >= layout.inner.Bottom) {
            if (point.X < w.Left + cornerX) return HTBOTTOMLEFT;
            if (point.X >= w.Right - cornerX) return HTBOTTOMRIGHT;
            return HTBOTTOM;
        }
        if (point.X < layout.inner.Left) {
            if (point.Y < w.Top + cornerY) return HTTOPLEFT;
            if (point.Y >= w.Bottom - cornerY) return HTBOTTOMLEFT;
            return HTLEFT;
        }
        // Top, bottom and left strips are ruled out by now, so the point is on the right one.
        if (point.Y < w.Top + cornerY) return HTTOPRIGHT;
        if (point.Y >= w.Bottom - cornerY) return HTBOTTOMRIGHT;
        return HTRIGHT;
    }
    if (layout.caption.Contains(point)) {
        // The icon is asked before the buttons, so it wins where a very narrow caption makes them
        // overlap.
        if (layout.iconArea.Contains(point)) return HTSYSMENU;
        if (layout.closeButton.Contains(point)) return HTCLOSE;
        if (layout.maxButton.Contains(point)) return HTMAXBUTTON;
        if (layout.minButton.Contains(point)) return HTMINBUTTON;
        if (layout.helpButton.Contains(point)) return HTHELP;
        return HTCAPTION;
    }
    if (layout.menuBar.Contains(point)) return HTMENU;
    if (layout.client.Contains(point)) return HTCLIENT;
    // The corner between the scroll bars sizes the window only if its frame does; otherwise it is
    // dead space.
    if (layout.growBox.Contains(point)) return layout.sizeable ? HTGROWBOX : HTNOWHERE;
    if (layout.verticalScroll.Contains(point)) return HTVSCROLL;
    if (layout.horizontalScroll.Contains(point)) return HTHSCROLL;
    if (!layout.edgeInner.Contains(point)) return HTBORDER;
    return HTNOWHERE;
}

// The frame's inside is fixed before the menu bar is laid out, so a height of 0 gives the right
// width. This breaks the circle in which the bar's height depends on its width.
int menuBarWidth(DWORD style, DWORD exStyle, const RECT& window) {
    return nonClientLayout(style, exStyle, 0, window).inner.Width();
}

// Measures against the rectangle passed in, which may be one the window does not have yet, because
// the items wrap according to its width.
int menuBarHeightOf(const Window* window, const RECT& windowRect) {
    if (!window->menu || window->isChild() || (window->style & WS_MINIMIZE)) return 0;
    return menus::barHeight(window->menu, window->handle, menuBarWidth(window->style, window->exStyle, windowRect));
}

// Everything here is in screen coordinates, so points tested against this layout must be too.
NonClientLayout layoutOf(const Window* window) {
    const RECT bounds = windowRectOnScreen(window);
    return nonClientLayout(window->style, window->exStyle, menuBarHeightOf(window, bounds), bounds);
}

// A minimised window has no client area: the answer is an empty rectangle at its top left corner.
RECT defaultClientFromWindow(const Window* window, const RECT& windowRect) {
    if (window->style & WS_MINIMIZE) return Rect(windowRect.Left, windowRect.Top, windowRect.Left, windowRect.Top);
    return nonClientLayout(window->style, window->exStyle, menuBarHeightOf(window, windowRect), windowRect).client;
}

LRESULT defaultHitTest(Window* window, POINT screenPoint) {
    const RECT bounds = windowRectOnScreen(window);
    if (!bounds.Contains(screenPoint)) return HTNOWHERE;
    // The window region is relative to the window's corner, hence the subtraction. Points cut away
    // by the region count as outside even though the rectangle holds them.
    if (!windowRegionContains(window, screenPoint - bounds.TopLeft())) return HTNOWHERE;
    const LRESULT hit = hitTestLayout(layoutOf(window), screenPoint);
    if (!(window->style & WS_MINIMIZE)) return hit;
    // A minimised bar is a caption that cannot be sized, with the buttons drawn on it.
    switch (hit) {
    case HTSYSMENU:
    case HTCLOSE:
    case HTMAXBUTTON:
    case HTMINBUTTON:
    case HTHELP: return hit;
    default: return HTCAPTION;
    }
}

// The move loop follows the mouse with the whole window; the size loop moves the edges that the
// hit code names. Each step asks WM_MOVING or WM_SIZING and goes through SetWindowPos, so
// WM_WINDOWPOSCHANGING may still change it. Timers and sent messages keep running.
void runMoveSizeLoop(Window* window, WPARAM command, LRESULT hitCode, POINT start) {
    // Handlers run by the loop may destroy the window, so its life is checked through the handle
    // before each further step.
    const HWND hwnd = window->handle;
    // The low four bits of a system command carry extra information: 0xF012 masked gives 0xF010,
    // which is SC_MOVE.
    const bool moving = (command & 0xFFF0) == SC_MOVE;
    if (moving && (window->style & WS_MAXIMIZE)) return;
    if (!moving && !(window->style & WS_THICKFRAME)) return;

    bool left = false, right = false, top = false, bottom = false;
    WPARAM sizingEdge = 0;
    if (!moving) {
        switch (hitCode) {
        case HTLEFT: left = true; sizingEdge = WMSZ_LEFT; break;
        case HTRIGHT: right = true; sizingEdge = WMSZ_RIGHT; break;
        case HTTOP: top = true; sizingEdge = WMSZ_TOP; break;
        case HTTOPLEFT: top = left = true; sizingEdge = WMSZ_TOPLEFT; break;
        case HTTOPRIGHT: top = right = true; sizingEdge = WMSZ_TOPRIGHT; break;
        case HTBOTTOM: bottom = true; sizingEdge = WMSZ_BOTTOM; break;
        case HTBOTTOMLEFT: bottom = left = true; sizingEdge = WMSZ_BOTTOMLEFT; break;
        case HTGROWBOX:
        case HTBOTTOMRIGHT: bottom = right = true; sizingEdge = WMSZ_BOTTOMRIGHT; break;
        // No edge to move. Leaving here, before the capture and WM_ENTERSIZEMOVE, means there is
        // nothing to undo.
        default: return;
        }
    }

    // Every step is computed from this rectangle and the whole distance from `start`, so limits
    // and changes made by handlers do not add up from step to step. Escape also returns to it.
    const RECT original = window->windowRect;
    const MINMAXINFO limits = moving ? MINMAXINFO() : minMaxInfo(window);
    // The capture brings in mouse input from outside the window, and losing it is the loop's
    // signal to stop.
    SetCapture(hwnd);
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);

    bool finished = false;
    POINT last = start;
    runModalLoop(
        [&](MSG& msg) {
            // Another window taking the capture, or the destruction of this one, ends the loop
            // with the placement reached so far.
            if (!IsWindow(hwnd) || GetCapture() != hwnd) {
                finished = true;
                return true;
            }
            switch (msg.message) {
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE: {
                const POINT point = msg.pt;
                // A mouse message without movement must not send WM_MOVING or WM_SIZING; `last`
                // begins at `start`, so a mere click changes nothing.
                if (point == last) return true;
                last = point;
                const int dx = point.X - start.X;
                const int dy = point.Y - start.Y;
                RECT r = original;
                if (moving) {
                    r = original.Offset(dx, dy);
                    SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
                } else {
                    // The opposite edge stands still, so the track sizes turn into bounds for the
                    // moving one. From 100 to 300 with widths of 120 to 500 allowed, Left may lie
                    // between -200 and 180; dragging it by 150 asks for 250 and gets 180, a width
                    // of 120. The clamp needs the minimum to be no larger than the maximum.
                    if (left) r.Left = std::clamp<int>(original.Left + dx, original.Right - limits.ptMaxTrackSize.X,
                                                       original.Right - limits.ptMinTrackSize.X);
                    if (right) r.Right = std::clamp<int>(original.Right + dx, original.Left + limits.ptMinTrackSize.X,
                                                         original.Left + limits.ptMaxTrackSize.X);
                    if (top) r.Top = std::clamp<int>(original.Top + dy, original.Bottom - limits.ptMaxTrackSize.Y,
                                                     original.Bottom - limits.ptMinTrackSize.Y);
                    if (bottom) r.Bottom = std::clamp<int>(original.Bottom + dy, original.Top + limits.ptMinTrackSize.Y,
                                                           original.Top + limits.ptMaxTrackSize.Y);
                    SendMessage(hwnd, WM_SIZING, sizingEdge, reinterpret_cast<LPARAM>(&r));
                }
                // The handler just called may have destroyed the window.
                if (!IsWindow(hwnd)) {
                    finished = true;
                    return true;
                }
                // While moving, SWP_NOSIZE ignores any size that a WM_MOVING handler wrote into
                // `r`; only its position counts.
                SetWindowPos(hwnd, nullptr, r.Left, r.Top, r.Width(), r.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
                return true;
            }
            // Releasing keeps the placement of the last mouse move; the release point itself is
            // not applied.
            case WM_LBUTTONUP:
            case WM_NCLBUTTONUP:
                finished = true;
                return true;
            case WM_KEYDOWN:
                if (msg.wParam == VK_ESCAPE) {
                    // Escape puts back position and size, while Enter accepts what has been
                    // reached. Other keys are swallowed.
                    SetWindowPos(hwnd, nullptr, original.Left, original.Top, original.Width(), original.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE);
                    finished = true;
                } else if (msg.wParam == VK_RETURN) {
                    finished = true;
                }
                return true;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
            case WM_KEYUP:
            case WM_CHAR:
                return true;  // input belongs to the loop
            default:
                return false;
            }
        },
        [&] { return finished; });

    // Released only while still held here, so a capture that another window has taken stays with
    // it.
    if (IsWindow(hwnd) && GetCapture() == hwnd) ReleaseCapture();
    // Sent however the loop ended, WM_QUIT included, to pair with WM_ENTERSIZEMOVE as long as the
    // window exists.
    if (IsWindow(hwnd)) SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

bool canMaximize(const Window* window) { return (window->style & WS_MAXIMIZEBOX) != 0; }

// A box that the style leaves out shows beside the other one, greyed; a minimised or maximised
// window can always be restored from it.
bool captionButtonEnabled(const Window* window, LRESULT hitCode) {
    switch (hitCode) {
    // Closing is barred by the window's class, not by its own style.
    case HTCLOSE: return !(window->windowClass->style & CS_NOCLOSE);
    case HTMAXBUTTON: return canMaximize(window) || (window->style & WS_MAXIMIZE);
    case HTMINBUTTON: return (window->style & (WS_MINIMIZEBOX | WS_MINIMIZE)) != 0;
    default: return true;
    }
}

// A caption button acts when the button is released over it.
void trackCaptionButton(Window* window, LRESULT hitCode) {
    const HWND hwnd = window->handle;
    SetCapture(hwnd);
    bool finished = false;
    // The press that led here was on the button, so a release without any mouse move counts.
    bool pressedInside = true;
    runModalLoop(
        [&](MSG& msg) {
            if (!IsWindow(hwnd) || GetCapture() != hwnd) {
                finished = true;
                // A lost capture cancels the press, so no command follows.
                pressedInside = false;
                return true;
            }
            if (msg.message == WM_MOUSEMOVE) {
                // Tested anew at each move: leaving the button disarms it and coming back arms it
                // again.
                pressedInside = defaultHitTest(window, msg.pt) == hitCode;
                return true;
            }
            if (msg.message == WM_LBUTTONUP) {
                pressedInside = defaultHitTest(window, msg.pt) == hitCode;
                finished = true;
                return true;
            }
            // The remaining mouse messages are swallowed; everything else is dispatched as usual.
            return msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
        },
        [&] { return finished; });
    // The capture goes back before the command is sent, because the command may run a loop of its
    // own or close the window. Releasing can itself run handlers, so the window is checked again.
    if (IsWindow(hwnd) && GetCapture() == hwnd) ReleaseCapture();
    if (!pressedInside || !IsWindow(hwnd)) return;
    // The screen position of the last message read, packed in the way WM_SYSCOMMAND expects its
    // lParam.
    const DWORD pos = GetMessagePos();
    switch (hitCode) {
    case HTCLOSE: SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, static_cast<LPARAM>(pos)); break;
    case HTMINBUTTON:
        // A minimised window's button is drawn as restore.
        SendMessage(hwnd, WM_SYSCOMMAND, (window->style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE, static_cast<LPARAM>(pos));
        break;
    case HTMAXBUTTON:
        SendMessage(hwnd, WM_SYSCOMMAND, (window->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, static_cast<LPARAM>(pos));
        break;
    case HTHELP: SendMessage(hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, static_cast<LPARAM>(pos)); break;
    default: break;
    }
}

HFONT createCaptionFont(bool toolWindow) {
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirect(toolWindow ? &metrics.lfSmCaptionFont : &metrics.lfCaptionFont);
}

// With a caption from 4 to 296, an icon ending at 22 and three buttons of 18, the leftmost button
// starts at 242 and the text runs from 23 to 240. In a very narrow caption the width can come out
// negative.
RECT captionTextArea(const NonClientLayout& layout) {
    RECT text = layout.caption;
    text.Bottom -= 1;  // the line between caption and the rest
    text.Left += 2;
    if (!layout.iconArea.IsEmpty()) text.Left = layout.iconArea.Right + 1;
    int right = layout.caption.Right;
    // Buttons that are absent must be skipped: their left edge of 0 would otherwise win the
    // minimum.
    for (const RECT* button : {&layout.closeButton, &layout.maxButton, &layout.minButton, &layout.helpButton})
        if (!button->IsEmpty()) right = std::min<int>(right, button->Left);
    text.Right = right - 2;
    return text;
}

// Only the width matters, so the window is laid out at the origin and without its menu bar, which
// lies below the caption. The answer is 0 for an invalid handle or a window without a caption.
int captionTextWidthOf(HWND window) {
    RECT bounds;
    if (!GetWindowRect(window, &bounds)) return 0;
    const NonClientLayout layout =
        nonClientLayout(static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)),
                        static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE)), 0,
                        Rect(0, 0, bounds.Width(), bounds.Height()));
    return layout.caption.IsEmpty() ? 0 : captionTextArea(layout).Width();
}

int captionFitClientWidth(DWORD style, DWORD exStyle, const char* text) {
    // Whatever of a window is not caption text keeps its width whatever the window's width.
    constexpr int probeWidth = 1000;
    // Laying out one wide window gives the two fixed shares. If 83 of 1000 lie beside the text and
    // 8 outside the client area, a text of 100 needs a client width of 83 + 100 - 8 = 175. The
    // probe must be wider than all decorations, or the clamping in nonClientLayout would spoil the
    // difference.
    const NonClientLayout layout = nonClientLayout(style, exStyle, 0, Rect(0, 0, probeWidth, 400));
    if (layout.caption.IsEmpty()) return 0;
    const int besideText = probeWidth - captionTextArea(layout).Width();
    const int beyondClient = probeWidth - layout.client.Width();
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = createCaptionFont((exStyle & WS_EX_TOOLWINDOW) != 0);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    // Without a text the extent stays 0 and the result covers just the icon, the buttons and the
    // margins.
    if (text) GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &extent);
    // A font must not be deleted while it is selected into a device context, so the previous one
    // goes back first.
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return besideText + extent.cx - beyondClient;
}

} // namespace win
