// Moving and sizing a skinned form. The outline mode (ResizeMode rmBorder): while the mouse
// button is held the form stays where it is and an inverted outline on the desktop shows where it
// will go; the form is placed once, when the button is released. The system's own move and size
// loops do not run in this mode: the commands that start them only take the mouse capture here, so
// that the outline loop alone follows the mouse.
//
// Then the form's sizes and positions as the window procedure sees them change: the limits of its
// size, the snap to the work area's edges and the border window following the form.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"

// One outline loop per process.
bool bInProcess = false;
bool DoStartMove = false;

namespace {
bool bCapture = false;
bool bMode = false;  // true: moving; false: sizing
HWND deskwnd = nullptr;
int nleft = 0, ntop = 0, nright = 0, nbottom = 0;
int nX = 0, nY = 0;
int nDirection = 0;
int nMinWidth = 0, nMinHeight = 0;

bool borderCode(WPARAM code) { return code >= HTLEFT && code <= HTBOTTOMRIGHT; }
}  // namespace

// The desktop's DC is taken for each drawing: what is drawn on it shows when it is released, so
// the outline appears at once and the second drawing at the same place takes it away.
void TvSkinProvider::DrawFormBorder(int x, int y) {
    if (ResizeMode != rmBorder || !deskwnd) return;
    TRect r = bMode ? TRect{x, y, x + Form->Width(), y + Form->Height()} : TRect{nleft, ntop, nright, nbottom};
    if (TvSkinProvider* parent = MDISkinProvider; Form->FormStyle() == fsMDIChild && parent && parent != this) {
        // An MDI child's place lies in its parent's client area, below the parent's frame,
        // caption and menu line.
        TCustomForm* frame = parent->Form;
        const HWND window = frame->Handle();
        const int dx = SysBorderWidth(window, parent->BorderForm(), true) + frame->Left() + frame->BorderWidth() + 1;
        const int dy = 2 * SysBorderHeight(window, parent->BorderForm(), true) + frame->Top() + parent->CaptionHeight(true) +
                       (parent->MenuPresent() ? parent->GetLinesCount() * parent->MenuHeight() : 0) + frame->BorderWidth() - 2;
        r = r.Offset(dx, dy);
    }
    const POINT points[5] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}};
    const HDC formDC = GetWindowDC(deskwnd);
    const int saved = SaveDC(formDC);
    SetROP2(formDC, R2_NOT);
    Polyline(formDC, points, 5);
    RestoreDC(formDC, saved);
    ReleaseDC(deskwnd, formDC);
}

void TvSkinProvider::StartMove(int x, int y) {
    bInProcess = true;
    deskwnd = GetDesktopWindow();
    ntop = Form->Top();
    nleft = Form->Left();
    if (bMode) {
        nX = x;
        nY = y;
        DrawFormBorder(nleft, ntop);
    } else {
        nMinHeight = Form->Constraints()->MinHeight();
        nMinWidth = Form->Constraints()->MinWidth();
        nbottom = Form->Top() + Form->Height();
        nright = Form->Left() + Form->Width();
        DrawFormBorder(0, 0);
    }
}

void TvSkinProvider::StopMove(int, int) {
    ReleaseCapture();
    bInProcess = false;
    if (!deskwnd) return;
    if (bMode) DrawFormBorder(nleft, ntop);
    else DrawFormBorder(0, 0);
    deskwnd = nullptr;
    if (bMode) MoveWindow(Form->Handle(), nleft, ntop, Form->Width(), Form->Height(), TRUE);
    else if (!bCapture) MoveWindow(Form->Handle(), nleft, ntop, nright - nleft, nbottom - ntop, TRUE);
    bCapture = false;
}

// The messages of the outline loop; true when the message was consumed here.
bool TvSkinProvider::outlineLoop(TMessage& message) {
    if (ResizeMode != rmBorder || !Form->Enabled()) return false;
    const HWND window = Form->Handle();
    switch (message.Msg) {
    case WM_NCLBUTTONDOWN: {
        BOOL fullDrag = FALSE;
        SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0);
        const WPARAM code = message.WParam;
        if (!fullDrag || code == HTMENU || (code != HTCAPTION && !borderCode(code)) || IsZoomed(window)) return false;
        bMode = !borderCode(code);
        SendMessage(window, WM_SYSCOMMAND, bMode ? SC_MOVE : SC_SIZE, 0);
        StartMove(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        return true;
    }
    case WM_SYSCOMMAND: {
        const WPARAM command = message.WParam & 0xFFF0;
        if (bInProcess || (command != SC_MOVE && command != SC_SIZE)) return false;
        SetCapture(window);
        bCapture = true;
        bMode = command == SC_MOVE;
        if (!bMode) nDirection = 0;
        return true;
    }
    case WM_MOUSEMOVE: {
        callPrevious(message);
        POINT p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        ClientToScreen(window, &p);
        if (bMode) {
            bCapture = false;
            if (!bInProcess) return true;
            DrawFormBorder(nleft, ntop);
            nleft += p.X - nX;
            ntop += p.Y - nY;
            nX = p.X;
            nY = p.Y;
            DrawFormBorder(nleft, ntop);
            return true;
        }
        if (bCapture) {
            nX = p.X;
            nY = p.Y;
            bCapture = false;
        }
        if (!bInProcess) return true;
        DrawFormBorder(0, 0);
        // The outline keeps the form's minimum size (its constraints).
        nbottom = Form->Top() + Form->Height() + p.Y - nY;
        if (nbottom < ntop + nMinHeight) nbottom = Form->Top() + nMinHeight;
        nright = Form->Left() + Form->Width() + p.X - nX;
        if (nright < nleft + nMinWidth) nright = Form->Left() + nMinWidth;
        DrawFormBorder(0, 0);
        return true;
    }
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
        if (IsZoomed(window) || !bInProcess) return false;
        StopMove(0, 0);
        ReleaseCapture();
        CaptionBtnDown = false;
        return true;
    case WM_NCLBUTTONDBLCLK:
        if (!bInProcess) return false;
        StopMove(0, 0);
        ReleaseCapture();
        bInProcess = false;
        return false;
    default: return false;
    }
}

// ---- Sizes and positions ----

// A form made smaller without activation (a size set by the program): the border window covers
// it, its hole already at the new size, until the form has painted at that size.
void TvSkinProvider::shrinkUnderBorder(const WINDOWPOS& pos) {
    TvSkinManager* m = manager();
    TForm* border = exBorderWnd_ ? exBorderWnd_->BorderWindow : nullptr;
    if (!m || !vnLayered() || !drawNonClientArea_ || HideAnimating || !border) return;
    if (pos.cx == 0 || pos.cy == 0 || !(pos.flags & SWP_NOACTIVATE) || (pos.flags & (SWP_NOMOVE | SWP_NOSIZE))) return;
    if (pos.cx >= prevClientRect_.Right && pos.cy >= prevClientRect_.Bottom) return;
    if (skinnedBarShown() || !border->HandleAllocated()) return;
    Flags |= 0x1;
    SetWindowRgn(border->Handle(), exBorderWnd_->MakeRgn(pos.cx, pos.cy), FALSE);
    SetWindowPos(Form->Handle(), border->Handle(), 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    Flags &= ~0x1u;
}

void TvSkinProvider::getMinMaxInfo(TMessage& message) {
    if (drawNonClientArea_ && Form->BorderStyle() != bsNone && Form->FormStyle() != fsMDIChild && !Form->Parent()) {
        auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
        TRect r;
        vnWorkRect(Form, r);
        const int b = SysBorderWidth(Form->Handle(), nullptr, false);
        // With a border window a skin title taller than the system caption keeps its extra
        // height inside the work area.
        int e = 0;
        if (exBorderWnd_ && (GetWindowLongW(Form->Handle(), GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
            updateTallTitle();
            e = ExtraTitleHeight();
        }
        // The frame lies just outside the work area: the skinned form fills it exactly.
        info->ptMaxPosition = POINT{-b, e - b};
        info->ptMaxSize = POINT{r.Width() + 2 * b, r.Height() + 2 * b - e};
        message.Result = 0;
    }
    callPrevious(message);
}

namespace {
void snapToEdge(int& pos, int edge, int buffer, int offset) {
    if (std::abs(pos + offset - edge) < buffer) pos = edge - offset;
}
}  // namespace

void TvSkinProvider::windowPosChanging(TMessage& message) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(message.LParam);
    if (!regionBusy_ && !InState(Form, csLoading) && pos && !IsZoomed(Form->Handle()) && !(pos->flags & SWP_NOMOVE) &&
        (pos->x != 0 || pos->y != 0)) {
        // A form back from maximized gets the border window it went without.
        if (vn_NoExtBordersIfMax && !IsIconic(Form->Handle()) &&
            !(exBorderWnd_ && exBorderWnd_->BorderWindow && IsWindowVisible(exBorderWnd_->BorderWindow->Handle())) &&
            ExtBordersNeeded())
            InitExBorders(true);
        if (ScreenSnap && Form->Showing()) {
            TRect r;
            vnWorkRect(Form, r);
            // With a border window the visible frame reaches beyond the form by its extra border
            // and the skin's shadow inset: that edge snaps.
            int l = 0, t = 0;
            if (exBorderWnd_) {
                const int inset = manager() ? manager()->SkinData()->FormOffset : 0;
                l = DiffBorder(exBorderWnd_.get()) + inset;
                t = DiffTitle(exBorderWnd_.get()) + inset;
            }
            snapToEdge(pos->x, r.Right, SnapBuffer, Form->Width() + l);
            snapToEdge(pos->y, r.Bottom, SnapBuffer, Form->Height() + l);
            snapToEdge(pos->x, r.Left, SnapBuffer, -l);
            snapToEdge(pos->y, r.Top, SnapBuffer, -t);
        }
        if (Flags & (kStretchedHeight | kStretchedWidth)) {
            // The first change after a stretch by the border window undoes its vertical part: a
            // change that keeps the top goes back to the saved top and keeps the bottom edge; any
            // other takes the saved height back.
            if (Flags & kStretchedHeight) {
                if (pos->y == Form->Top()) {
                    pos->cy -= StretchUndo.Top - Form->Top();
                    pos->y = StretchUndo.Top;
                } else {
                    pos->cy = StretchUndo.Height;
                }
                // A move that asked for no new size still takes the height back.
                pos->flags &= ~static_cast<UINT>(SWP_NOSIZE);
            }
            Flags &= ~(kStretchedHeight | kStretchedWidth);
            message.Result = 0;
            return;
        }
    }
    if (!regionBusy_ && !InState(Form, csLoading) && pos) {
        if ((pos->flags & SWP_HIDEWINDOW) && skinData_->CacheBitmap) prepareHide(pos);
        else shrinkUnderBorder(*pos);
    }
    callPrevious(message);
}
