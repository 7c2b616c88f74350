// The up-down adapter: two skinned buttons whose states follow the cursor and the left button.

#include <algorithm>

#include "platform/controls/ComCtl.h"
#include "platform/win/Gdi.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// RDW_UPDATENOW makes the repaint run before RedrawWindow returns; the double-click case in
// vnWndProc relies on that.
constexpr UINT kRedrawNow = RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE;  // 0x501

// The halves of a W x H up-down; an odd size gives the middle row (column) to both.
TRect firstButton(bool vertical, int w, int h, int leftGap) {
    // With h = 21 this covers rows 0 to 10 and secondButton covers rows 10 to 20. PrepareCache
    // draws the second button later, so the shared row ends up with its pixels.
    return vertical ? TRect{leftGap, 0, w, h / 2 + h % 2} : TRect{0, 0, w / 2 + w % 2, h};
}

TRect secondButton(bool vertical, int w, int h, int leftGap) {
    return vertical ? TRect{leftGap, h / 2, w, h} : TRect{w / 2, 0, w, h};
}

void drawArrow(TBitmap* cache, int imageIndex, const TRect& button, int state) {
    // PrepareCache passes -1 when there is no DefaultManager, and a skin may lack the arrow; the
    // button then stays without a glyph.
    if (imageIndex < 0 || !DefaultManager || !DefaultManager->IsValidImgIndex(imageIndex)) return;
    const TvMaskData& md = DefaultManager->SkinImages()[static_cast<std::size_t>(imageIndex)];
    // The frame count and mask kind come from the skin.
    const int aw = SkinDiv(md.SrcRect.Width(), md.FrameCount);
    const int ah = SkinDiv(md.SrcRect.Height(), md.MaskKind + 1);
    // Centres one frame in the button: a frame 7 wide in a button 17 wide starts 5 pixels in.
    const TPoint at{button.Left + (button.Width() - aw) / 2, button.Top + (button.Height() - ah) / 2};
    DrawSkinGlyph(cache, at, state, 1, md, MakeCacheInfo(cache, 0, 0));
}

}  // namespace

TvnSpinWnd::TvnSpinWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                       bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    FLeftGap = 0;
    FPressed = false;
    FFirstBtnState = 0;
    FSecondBtnState = 0;
}

// The style is read on every call, so a change of orientation shows at the next paint.
bool TvnSpinWnd::IsVertical() { return (GetWindowLongW(FHandle, GWL_STYLE) & UDS_HORZ) == 0; }

void TvnSpinWnd::PrepareCache() {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    if (!manager) return;
    // A section the skin does not have is replaced by BUTTON, and the replacement stays in
    // FSkinData for later paints.
    if (manager->GetSkinIndex(FSkinData->SkinSection) < 0) FSkinData->SetSkinSection("BUTTON");
    TvnBGInfo info;
    info.DrawRequested = 0;
    GetBGInfo(&info, FParentHandle, false);
    const TCacheInfo ci = BGInfoToCI(&info);
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    if (cache->Width() != w || cache->Height() != h) cache->SetSize(w, h);
    const bool vertical = IsVertical();
    // The arrow indexes come from DefaultManager, while the section is looked up in the control's
    // own manager.
    const TvnSkinIndexCache* arrows = DefaultManager ? &DefaultManager->ConstData : nullptr;
    const struct {
        TRect rect;
        int state;
        int arrow;
    } buttons[2] = {
        {firstButton(vertical, w, h, FLeftGap), FFirstBtnState,
         arrows ? (vertical ? arrows->MaskArrowTop : arrows->MaskArrowLeft) : -1},
        {secondButton(vertical, w, h, FLeftGap), FSecondBtnState,
         arrows ? (vertical ? arrows->MaskArrowBottom : arrows->MaskArrowRight) : -1},
    };
    for (const auto& button : buttons) {
        // The rectangle is relative to the control, but the point is the button's place in the
        // parent, so that the parent's background lines up behind it.
        PaintItem(FSkinData, ci, true, button.state, button.rect,
                  TPoint{FWindowPos.X + button.rect.Left, FWindowPos.Y + button.rect.Top}, cache, false);
        drawArrow(cache, button.arrow, button.rect, button.state);
    }
}

void TvnSpinWnd::AC_WMPaint(TMessage& message) {
    // The size and screen position must be fresh here: the hover test below and PrepareCache both
    // work from them.
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    TPoint cursor;
    vnMousePos(cursor);
    const bool vertical = IsVertical();
    const int pressedState = FPressed ? 2 : 1;
    if (!FWindowRect.Contains(cursor)) {
        FFirstBtnState = FSecondBtnState = 0;
    } else {
        // Screen coordinates, like the cursor. Taking away half the size rounded down leaves the
        // middle row of an odd height to the first half: 21 rows give 21 - 10 = 11, as in
        // firstButton.
        TRect firstPart = FWindowRect;
        if (vertical)
            firstPart.Bottom -= FWindowSize.cy / 2;
        else
            firstPart.Right -= FWindowSize.cx / 2;
        const bool overFirst = firstPart.Contains(cursor);
        FFirstBtnState = overFirst ? pressedState : 0;
        FSecondBtnState = overFirst ? 0 : pressedState;
    }
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when painting is suspended, because they validate the
    // window; without them WM_PAINT would keep coming back.
    BeginPaint(FHandle, &ps);
    FSkinData->PaintSuspended = FSkinData->GetUpdating();
    if (!FSkinData->PaintSuspended) {
        HDC given = reinterpret_cast<HDC>(message.WParam);
        // A DC handed over in WParam belongs to the sender, so just the one fetched here is
        // released below.
        HDC dc = given ? given : GetDC(FHandle);
        FSkinData->BackgroundDirty = true;
        PrepareCache();
        if (TBitmap* cache = FSkinData->CacheBitmap) {
            HDC source = cache->Canvas()->Handle();
            // The strip of FLeftGap pixels at the left is left out of the copy and keeps what it
            // shows.
            if (vertical)
                BitBlt(dc, FLeftGap, 0, cache->Width() - FLeftGap, cache->Height(), source, FLeftGap, 0, SRCCOPY);
            else
                BitBlt(dc, 0, 0, cache->Width(), cache->Height(), source, 0, 0, SRCCOPY);
        }
        if (!given) ReleaseDC(FHandle, dc);
    }
    EndPaint(FHandle, &ps);
}

void TvnSpinWnd::vnWndProc(TMessage& message) {
    auto redraw = [this] { RedrawWindow(FHandle, nullptr, nullptr, kRedrawNow); };
    // SM_SKINCMD is 0 until it has a value, and without the first test WM_NULL, which is also 0,
    // would match.
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_MOUSELEAVE) {
        redraw();
        TvnMainWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_PAINT:
        AC_WMPaint(message);
        message.Result = 0;
        return;
    // Neither erasing nor frame painting reaches the control; the skinned picture is drawn in
    // WM_PAINT alone.
    case WM_ERASEBKGND:
    case WM_NCPAINT: message.Result = 0; return;
    case WM_LBUTTONDOWN:
        // The flag is set before the inherited handling, so a paint during it already shows the
        // pressed look; the redraw afterwards covers what that handling drew.
        FPressed = true;
        TvnMainWnd::vnWndProc(message);
        redraw();
        return;
    case WM_LBUTTONUP:
        FPressed = false;
        TvnMainWnd::vnWndProc(message);
        redraw();
        return;
    case WM_LBUTTONDBLCLK:
        // A double click shows the pressed look once.
        TvnMainWnd::vnWndProc(message);
        FPressed = true;
        redraw();
        FPressed = false;
        return;
    case WM_MOUSELEAVE:
        InvalidateRect(FHandle, nullptr, FALSE);
        TvnMainWnd::vnWndProc(message);
        return;
    case WM_MOUSEMOVE: {
        TvnMainWnd::vnWndProc(message);
        if (!DefaultManager || InState(DefaultManager, csDesigning) || !IsWindowEnabled(FHandle)) return;
        TPoint cursor;
        vnMousePos(cursor);
        RECT r;
        GetWindowRect(FHandle, &r);
        const bool active = DefaultManager->ActiveControl == FHandle;
        if (!r.Contains(cursor)) {
            if (active) DefaultManager->SetActiveControl(nullptr);
        } else if (!active) {
            // Becoming the active control is left to the manager. The plain redraw below is for a
            // cursor already inside, where it may have crossed from one half to the other.
            DefaultManager->SetActiveControl(FHandle);
        } else {
            redraw();
        }
        return;
    }
    default: TvnMainWnd::vnWndProc(message); return;
    }
}
