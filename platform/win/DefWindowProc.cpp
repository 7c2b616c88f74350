// The default window procedure: what a window does with a message its own procedure passes on.

#include <algorithm>
#include <cstring>

#include "platform/win/Backend.h"
#include "platform/win/MenuModel.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/SysColors.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WindowFamily.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// Gives the default answer to each message that reaches DefWindowProc, with the longer answers in
// helpers. Many answers only send a further message, so the window's own procedure can step in at
// each stage: a press on the frame becomes WM_SYSCOMMAND, which starts the move, the resize, the
// menu or WM_CLOSE, and a finished position change becomes WM_MOVE and WM_SIZE. A child window
// passes questions such as the cursor, the wheel and activation to its parent, so they climb the
// tree. Titles, icons, frame state and cue state are kept in the Window; the one state held here
// is altAlone, which follows the Alt key per thread.
POINT pointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// Opposite edges and corners share a double arrow. The grow box counts as the bottom right corner,
// as it does when pressed.
HCURSOR cursorForHit(LRESULT hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return LoadCursor(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursor(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTGROWBOX: return LoadCursor(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursor(nullptr, IDC_SIZENESW);
    default: return LoadCursor(nullptr, IDC_ARROW);
    }
}

bool canRedrawCaption(const Window* window) {
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole value is compared: a
    // window with a mere border would pass a plain bit test.
    return window->visible() && (window->style & WS_CAPTION) == WS_CAPTION;
}

// Standard frames are painted directly when the caption's state or text changes.
void repaintCaption(Window* window) {
    if (canRedrawCaption(window)) paintNonClientFrame(window, window->activeFrame);
}

LRESULT onWindowPosChanging(Window* window, WINDOWPOS* position) {
    // Windows with a sizing frame and plain overlapped windows are held to the limits; other
    // popups and children take the size they are given.
    const bool clamps = (window->style & WS_THICKFRAME) || !(window->style & (WS_POPUP | WS_CHILD));
    // With SWP_NOSIZE the cx and cy fields carry no meaning, and a minimised or maximised window
    // does not follow the tracking limits.
    if (!clamps || (position->flags & SWP_NOSIZE) || (window->style & (WS_MINIMIZE | WS_MAXIMIZE))) return 0;
    const MINMAXINFO limits = minMaxInfo(window);
    // With a least width of 120, a request for 50 becomes 120. std::clamp needs limits whose
    // minimum does not exceed their maximum.
    position->cx = std::clamp<int>(position->cx, limits.ptMinTrackSize.X, limits.ptMaxTrackSize.X);
    position->cy = std::clamp<int>(position->cy, limits.ptMinTrackSize.Y, limits.ptMaxTrackSize.Y);
    return 0;
}

LRESULT onWindowPosChanged(Window* window, const WINDOWPOS* position) {
    // The handle is copied first because the WM_MOVE handler may destroy the window; after that
    // only the handle can be asked about, not the pointer.
    const HWND hwnd = window->handle;
    if (!(position->flags & SWP_NOCLIENTMOVE)) {
        const POINT origin = window->clientRect.TopLeft();
        // Each coordinate travels as its low 16 bits: -5 is sent as 0xFFFB, and GET_X_LPARAM turns
        // it back into -5.
        callProcedure(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.X), static_cast<WORD>(origin.Y)));
    }
    if (!IsWindow(hwnd)) return 0;
    // A change of state sends WM_SIZE even when the client size stays the same, since the kind in
    // wParam is news in itself.
    if (!(position->flags & SWP_NOCLIENTSIZE) || (position->flags & SWP_STATECHANGED)) {
        WPARAM kind = SIZE_RESTORED;
        if (window->style & WS_MINIMIZE) kind = SIZE_MINIMIZED;
        else if (window->style & WS_MAXIMIZE) kind = SIZE_MAXIMIZED;
        callProcedure(window, WM_SIZE, kind,
                      MAKELPARAM(static_cast<WORD>(window->clientRect.Width()), static_cast<WORD>(window->clientRect.Height())));
    }
    return 0;
}

LRESULT onSysCommand(Window* window, WPARAM command, LPARAM lParamOfCommand) {
    const HWND hwnd = window->handle;
    // The low four bits carry a detail, an edge or a hit code, and are masked off to find the
    // command: 0xF008 is SC_SIZE (0xF000) with edge 8.
    const WPARAM kind = command & 0xFFF0;
    switch (kind) {
    case SC_MOVE:
    case SC_SIZE: {
        POINT start;
        GetCursorPos(&start);
        LRESULT hit = HTCAPTION;
        if (kind == SC_SIZE) {
            // Indexed by the WMSZ number, 1 for left to 8 for bottom right, so the order matters.
            // A 0, which names no edge, and numbers above 8 give HTNOWHERE.
            static const LRESULT edges[] = {HTNOWHERE, HTLEFT, HTRIGHT, HTTOP, HTTOPLEFT, HTTOPRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT};
            const WPARAM edge = command & 0x0F;
            hit = edge < 9 ? edges[edge] : HTNOWHERE;
        }
        runMoveSizeLoop(window, kind, hit, start);
        return 0;
    }
    case SC_MINIMIZE:
        // The window's family is tried first; the window is minimised by itself only when that
        // call declines. SC_RESTORE works the same way.
        if (!minimiseWithFamily(hwnd, lParamOfCommand)) ShowWindow(hwnd, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
        // What the greyed item of the system menu would do: nothing.
        if (canMaximize(window)) ShowWindow(hwnd, SW_MAXIMIZE);
        return 0;
    case SC_RESTORE:
        if (!restoreWithFamily(hwnd, lParamOfCommand)) ShowWindow(hwnd, SW_RESTORE);
        return 0;
    case SC_CLOSE:
        // WM_CLOSE is sent instead of destroying the window here, so its procedure can ask the
        // user or refuse.
        if (!(window->windowClass->style & CS_NOCLOSE)) SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case SC_MOUSEMENU: {
        const POINT point{GET_X_LPARAM(static_cast<LPARAM>(lParamOfCommand)), GET_Y_LPARAM(static_cast<LPARAM>(lParamOfCommand))};
        // The press handler added the hit code to the command: HTSYSMENU is 3 and HTMENU is 5, and
        // both fit in the low four bits.
        if ((command & 0x0F) == HTSYSMENU) {
            // The system menu drops below the caption's icon; a window without WS_SYSMENU has none.
            if (!(window->style & WS_SYSMENU)) return 0;
            const NonClientLayout layout = layoutOf(window);
            menus::trackSystemMenu(hwnd, POINT{layout.iconArea.Left, layout.caption.Bottom}, false);
        } else {
            menus::trackMenuBar(hwnd, point);
        }
        return 0;
    }
    case SC_KEYMENU:
        // The low byte is the character typed with Alt; F10 and Alt alone send 0, which names no
        // item.
        menus::trackMenuKey(hwnd, static_cast<char>(lParamOfCommand & 0xFF));
        return 0;
    default:
        return 0;
    }
}

// Alt pressed and released with no other key between opens the menu bar.
thread_local bool altAlone = false;

// The top-level window that owns the menu keys of a window.
HWND menuWindowOf(HWND hwnd) { return GetAncestor(hwnd, GA_ROOT); }

LRESULT onNonClientButtonDown(Window* window, WPARAM hit, LPARAM lParam) {
    const HWND hwnd = window->handle;
    switch (hit) {
    case HTCAPTION: {
        const HWND root = GetAncestor(hwnd, GA_ROOT);
        // Activation comes before the command, because SendMessage returns only once the command
        // has been handled.
        if (root != GetActiveWindow()) SetActiveWindow(root);
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
        return 0;
    }
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        // The hit codes and the WMSZ numbers run in the same order, so one offset converts them:
        // HTLEFT, 10, gives 1 and HTBOTTOMRIGHT, 17, gives 8.
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lParam);
        return 0;
    case HTGROWBOX:
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lParam);
        return 0;
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTHELP:
        // A greyed button takes no press.
        if (captionButtonEnabled(window, static_cast<LRESULT>(hit))) trackCaptionButton(window, static_cast<LRESULT>(hit));
        return 0;
    case HTMENU:
    case HTSYSMENU:
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + hit, lParam);
        return 0;
    case HTVSCROLL:
    case HTHSCROLL:
        trackScrollBar(window, hit == HTVSCROLL ? SB_VERT : SB_HORZ, pointOf(lParam));
        return 0;
    default:
        return 0;
    }
}

LRESULT onSetCursor(Window* window, WPARAM wParam, LPARAM lParam) {
    // The cast to short keeps negative hit codes: 0xFFFE must come out as HTERROR, -2, not as
    // 65534.
    const LRESULT hit = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    // A parent may choose the cursor for its children.
    if (window->isChild() && window->parent) {
        // A parent using this procedure asks its own parent in turn, so the outermost window
        // answers first and a TRUE stops the rest.
        if (SendMessage(window->parent->handle, WM_SETCURSOR, wParam, lParam)) return TRUE;
    }
    if (hit == HTCLIENT) {
        // A class without a cursor leaves the current one alone, for windows that set their own.
        if (window->windowClass->cursor) SetCursor(window->windowClass->cursor);
        return FALSE;
    }
    if (hit == HTERROR) return FALSE;
    SetCursor(cursorForHit(hit));
    return FALSE;
}

// The system's colours for a control that its parent leaves alone: window colours for edits and
// lists, the face colour for the others.
LRESULT defaultControlColors(UINT message, HDC dc) {
    const bool windowColors = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const int background = message == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR : windowColors ? COLOR_WINDOW : COLOR_3DFACE;
    if (dc) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(background));
    }
    // The brush belongs to the system, so the receiver must not delete it. With a null dc the
    // brush is still returned and only the colours are skipped.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

} // namespace

} // namespace win

using namespace win;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = windowOf(hwnd);
    // Past this test each case may use the window; a handle that names none gets 0 for any
    // message.
    if (!window) return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (create && create->lpszName && reinterpret_cast<std::uintptr_t>(create->lpszName) >= 0x10000)
            window->text = create->lpszName;
        // TRUE lets the creation go on; 0 would stop it.
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        RECT* rect = reinterpret_cast<RECT*>(lParam);  // rgrc[0] of NCCALCSIZE_PARAMS is the first field
        // The rectangle arrives as the window's and leaves as the client area's, in the same
        // place.
        if (rect) *rect = defaultClientFromWindow(window, *rect);
        return 0;
    }
    case WM_NCHITTEST: return defaultHitTest(window, pointOf(lParam));
    case WM_NCPAINT:
        if (window->visible()) paintNonClientFrame(window, window->activeFrame);
        return 0;
    case WM_NCACTIVATE:
        // Stored even when no caption can be drawn now, because a later WM_NCPAINT paints the
        // frame from it.
        window->activeFrame = wParam != 0;
        repaintCaption(window);
        return TRUE;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        window->text = text ? text : "";
        repaintCaption(window);
        backend().windowListingChanged(window);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        char* buffer = reinterpret_cast<char*>(lParam);
        // The count in wParam includes the terminating zero: with room for 4, "Hello" gives "Hel"
        // and the answer 3. The test for 0 above keeps the subtraction from wrapping.
        const std::size_t length = std::min<std::size_t>(window->text.size(), wParam - 1);
        std::memcpy(buffer, window->text.data(), length);
        buffer[length] = '\0';
        return static_cast<LRESULT>(length);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_SETICON: {
        HICON& slot = wParam ? window->bigIcon : window->smallIcon;
        // The previous icon goes back to the sender; nothing here destroys it.
        const HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        repaintCaption(window);
        backend().windowListingChanged(window);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_CHANGEUISTATE: {
        WORD action = LOWORD(wParam);
        const WORD flags = HIWORD(wParam);
        if (action < UIS_SET || action > UIS_INITIALIZE || (flags & ~(UISF_HIDEFOCUS | UISF_HIDEACCEL | UISF_ACTIVE)))
            return 0;
        // A child asks its parent; the top-level window decides and tells its whole tree.
        if (window->isChild() && window->parent) return SendMessage(window->parent->handle, message, wParam, lParam);
        // Initialising follows the last input, which on this desktop is taken to be the mouse: cues hidden.
        if (action == UIS_INITIALIZE) action = UIS_SET;
        // Setting a flag hides its cue and clearing shows it: from state 1, setting 2 gives 3, and
        // then clearing 1 gives 2.
        const UINT wanted = action == UIS_SET ? (window->uiState | flags) : (window->uiState & ~UINT(flags));
        // Only a real change is sent down the tree; a repeated request ends here.
        if (wanted != window->uiState) SendMessage(hwnd, WM_UPDATEUISTATE, MAKEWPARAM(action, flags), 0);
        return 0;
    }
    case WM_UPDATEUISTATE: {
        const WORD action = LOWORD(wParam);
        const WORD flags = HIWORD(wParam);
        if (action == UIS_SET || action == UIS_INITIALIZE) window->uiState |= flags;
        else if (action == UIS_CLEAR) window->uiState &= ~UINT(flags);
        else return 0;
        // The list is copied because a child's procedure may add or remove children while the loop
        // runs.
        const std::vector<Window*> children = window->children;
        for (Window* child : children)
            if (IsWindow(child->handle)) SendMessage(child->handle, WM_UPDATEUISTATE, wParam, lParam);
        return 0;
    }
    case WM_QUERYUISTATE: return static_cast<LRESULT>(window->uiState);
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam ? window->bigIcon : window->smallIcon);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_WINDOWPOSCHANGING: return onWindowPosChanging(window, reinterpret_cast<WINDOWPOS*>(lParam));
    case WM_WINDOWPOSCHANGED: return onWindowPosChanged(window, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_ERASEBKGND: return eraseWithClassBackground(window, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The pair draws nothing of its own, but BeginPaint marks the area as painted; without it
        // WM_PAINT would keep coming.
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_PRINT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
        if (lParam & PRF_NONCLIENT) paintNonClientFrame(window, window->activeFrame);
        // The background comes before the client content, which it would otherwise cover.
        if (lParam & PRF_ERASEBKGND) SendMessage(hwnd, WM_ERASEBKGND, wParam, 0);
        if (lParam & PRF_CLIENT) SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), lParam);
        return 0;
    }
    case WM_SETREDRAW:
        // Only the style changes: no painting, no erasing, no hiding.
        if (wParam) {
            window->style |= WS_VISIBLE;
            window->paintingResumed();
        } else {
            window->style &= ~WS_VISIBLE;
        }
        return 0;
    case WM_SETCURSOR: return onSetCursor(window, wParam, lParam);
    case WM_MOUSEACTIVATE:
        if (window->isChild() && window->parent) {
            const LRESULT answer = SendMessage(window->parent->handle, WM_MOUSEACTIVATE, wParam, lParam);
            // Zero means that the parent has no opinion; any other answer decides for the child.
            if (answer) return answer;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // A window being deactivated or still minimised does not take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !(window->style & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_MOUSEWHEEL:
        // The wheel climbs until some ancestor's procedure handles it; a top-level window drops
        // it.
        if (window->isChild() && window->parent) return SendMessage(window->parent->handle, message, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN: return onNonClientButtonDown(window, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
        // A minimised window comes back whether or not it could be maximised.
        if (wParam == HTCAPTION && (window->style & WS_MINIMIZE))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
        else if (wParam == HTCAPTION && canMaximize(window))
            SendMessage(hwnd, WM_SYSCOMMAND, (window->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (wParam == HTSYSMENU)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    case WM_NCRBUTTONUP:
        // Non-client mouse messages already carry screen coordinates, so lParam goes on unchanged;
        // WM_RBUTTONUP below has client ones and converts them.
        if (wParam == HTCAPTION || wParam == HTSYSMENU) SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_RBUTTONUP: {
        POINT point = pointOf(lParam);
        ClientToScreen(hwnd, &point);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                    MAKELPARAM(static_cast<WORD>(point.X), static_cast<WORD>(point.Y)));
        return 0;
    }
    case WM_CONTEXTMENU:
        // wParam is passed up as it came, so the ancestor that shows a menu still learns which
        // window was clicked.
        if (window->isChild() && window->parent) SendMessage(window->parent->handle, message, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND: return onSysCommand(window, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Bit 30 is set when the key was already down. A first press of Alt sets the mark, its
        // repeats leave the mark as it was, and any other key clears it.
        altAlone = wParam == static_cast<WPARAM>(VK_MENU) && !(lParam & (LPARAM{1} << 30)) ? true
                   : wParam == static_cast<WPARAM>(VK_MENU)                           ? altAlone
                                                                                      : false;
        // Bit 29 is set while Alt is held. The command is posted, so the window closes after this
        // key message is finished, not inside it.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (LPARAM{1} << 29))) {
            const HWND root = GetAncestor(hwnd, GA_ROOT);
            PostMessage(root, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wParam == static_cast<WPARAM>(VK_F10)) {
            SendMessage(menuWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_KEYDOWN:
        altAlone = false;
        return 0;
    case WM_SYSKEYUP:
        if (wParam == static_cast<WPARAM>(VK_MENU) && altAlone) {
            // Cleared before the menu opens, since sending the command may run further messages
            // that read the mark.
            altAlone = false;
            SendMessage(menuWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Alt with a character: the system menu for a space, the menu bar's item for a letter.
        altAlone = false;
        // Alt with Escape or Enter chooses nothing in the menu bar.
        if (wParam == static_cast<WPARAM>(VK_ESCAPE) || wParam == static_cast<WPARAM>('\r')) return 0;
        SendMessage(menuWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_CANCELMODE:
        // Only the window holding the capture gives it up, so cancelling one window does not end a
        // drag in another.
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_SHOWWINDOW:
        // Owned popups follow their owner when it is minimised or restored.
        if (lParam == SW_PARENTCLOSING && window->visible()) ShowWindow(hwnd, SW_HIDE);
        else if (lParam == SW_PARENTOPENING && !window->visible()) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return defaultControlColors(message, reinterpret_cast<HDC>(wParam));
    // Zero claims no keys, so a dialog keeps Tab and the arrows for moving between its controls.
    case WM_GETDLGCODE: return 0;
    // The limits stay as the sender filled them in.
    case WM_GETMINMAXINFO: return 0;
    default: return 0;
    }
}
