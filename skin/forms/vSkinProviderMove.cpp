// The outline mode of moving and sizing (ResizeMode rmBorder): while the mouse button is held the
// form stays where it is and an inverted outline on the desktop shows where it will go; the form
// is placed once, when the button is released.
//
// The system's own move and size loops do not run in this mode: the commands that start them
// only take the mouse capture here, so that the outline loop alone follows the mouse.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vSkinMenus.h"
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
