// Small adapters for children of skinned dialogs: size grips, transparent containers and tab
// windows that paint only their strips.

#include <algorithm>
#include <memory>

#include "platform/controls/ComCtl.h"
#include "platform/win/Gdi.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

// ---- TvnSizerWnd ------------------------------------------------------------------------------

void TvnSizerWnd::AC_WMPaint() {
    // Fetches the parent handle, size and position again on each paint, because the background
    // request and the grip's placement below depend on them.
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    PAINTSTRUCT ps;
    BeginPaint(FHandle, &ps);
    HDC dc = GetDC(FHandle);
    std::unique_ptr<TBitmap> picture(CreateBmp32(w, h));
    // Without a manager the index stays -1 and nothing is drawn, yet BeginPaint and EndPaint still
    // run, so the window is validated and WM_PAINT does not keep coming back.
    const int grip = FSkinManager ? FSkinManager->ConstData.GripRightBottom : -1;
    if (FSkinManager && FSkinManager->IsValidImgIndex(grip)) {
        // The parent is asked to draw its background straight into the off-screen picture, offset
        // by this window's position so that the grip continues the parent's image. SendMessage
        // returns only after the reply, so the request can live on the stack.
        TvnBGInfo info;
        info.BgRect = TRect{0, 0, w, h};
        info.SourceX = FWindowPos.X;
        info.SourceY = FWindowPos.Y;
        info.DrawRequested = 1;
        info.TargetDC = picture->Canvas()->Handle();
        SendMessage(FParentHandle, SM_SKINCMD, SkinCommand(SCMD_GETBGINFO), reinterpret_cast<LPARAM>(&info));
        const TvMaskData& md = FSkinManager->SkinImages()[static_cast<std::size_t>(grip)];
        // The frame count and mask kind come from the skin.
        const int gripWidth = SkinDiv(md.SrcRect.Width(), md.FrameCount);
        const int gripHeight = SkinDiv(md.SrcRect.Height(), md.MaskKind + 1);
        // The grip sits against the bottom-right corner: a 16 x 16 frame in a 20 x 20 window
        // starts at (4, 4). In a window smaller than the frame the offset stops at 0 instead of
        // going negative.
        DrawSkinGlyph(picture.get(), TPoint{std::max(w - gripWidth, 0), std::max(h - gripHeight, 0)}, 0, 1, md,
                      MakeCacheInfo(picture.get(), 0, 0));
        BitBlt(dc, 0, 0, w, h, picture->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    picture.reset();
    ReleaseDC(FHandle, dc);
    EndPaint(FHandle, &ps);
}

void TvnSizerWnd::vnWndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_PAINT: AC_WMPaint(); return;
    case WM_ERASEBKGND:
    case WM_NCPAINT: return;
    default: break;
    }
    TvnMainWnd::vnWndProc(message);
    // The previous handling runs first and its answer is then replaced, whatever it was.
    if (message.Msg == WM_NCHITTEST) {
        if (IsWindowEnabled(FHandle) && DefaultManager) DefaultManager->SetActiveControl(nullptr);
        message.Result = HTBOTTOMRIGHT;
    }
}

// ---- TvnTransPanelWnd -------------------------------------------------------------------------

void TvnTransPanelWnd::AC_WMPaint(TMessage& message) {
    GetWindowRect(FHandle, &FWindowRect);
    FWindowSize = TSize{FWindowRect.Width(), FWindowRect.Height()};
    PAINTSTRUCT ps;
    BeginPaint(FHandle, &ps);
    // WM_ERASEBKGND carries its DC in wParam. That one belongs to the sender and is not released
    // here; only a DC fetched by this method is.
    HDC given = reinterpret_cast<HDC>(message.WParam);
    HDC dc = given ? given : GetWindowDC(FHandle);
    // Must be set before the command below, which this window's own procedure handles
    // synchronously, so that the cache is up to date when it is copied.
    FSkinData->BackgroundDirty = true;
    SendMessage(FHandle, SM_SKINCMD, SkinCommand(SCMD_PREPARECACHE), 0);
    CopyHwndCache(FHandle, FSkinData, TRect{0, 0, 0, 0}, TRect{0, 0, FWindowSize.cx, FWindowSize.cy}, dc, false, 0, 0);
    if (!given) ReleaseDC(FHandle, dc);
    EndPaint(FHandle, &ps);
}

void TvnTransPanelWnd::vnWndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND:
        AC_WMPaint(message);
        // Nonzero tells Windows the background is already erased.
        message.Result = 1;
        return;
    case WM_NCPAINT: message.Result = 0; return;
    default: TvnMainWnd::vnWndProc(message); return;
    }
}

// ---- TvnTabWnd --------------------------------------------------------------------------------

void TvnTabWnd::DisplayRect(TRect& r) {
    RECT client;
    GetClientRect(FHandle, &client);
    // With wParam 0 the message turns the rectangle in place into the display area below the tabs.
    // The two rows added next deepen the top strip: a top of 24 becomes 26.
    SendMessage(FHandle, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&client));
    client.Top += 2;
    r = client;
}

void TvnTabWnd::PrepareCache() {
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    // Relies on FWindowSize, which the non-client path refreshes just before; an unchanged size
    // keeps the bitmap.
    if (cache->Width() != FWindowSize.cx || cache->Height() != FWindowSize.cy)
        cache->SetSize(FWindowSize.cx, FWindowSize.cy);
}

void TvnTabWnd::AC_WMPaint() {
    PAINTSTRUCT ps;
    BeginPaint(FHandle, &ps);
    if (IsWindowVisible(FHandle)) {
        HDC dc = GetDC(FHandle);
        PrepareCache();
        ReleaseDC(FHandle, dc);
    }
    EndPaint(FHandle, &ps);
}

void TvnTabWnd::AC_WMNCPaint() {
    FSkinData->PaintSuspended = FSkinData->GetUpdating();
    // Leaves before a DC is taken while the skin data is updating; the flag records that this
    // paint was skipped.
    if (FSkinData->PaintSuspended) return;
    HDC dc = GetWindowDC(FHandle);
    PrepareCache();
    TRect d;
    DisplayRect(d);
    HDC cache = FSkinData->CacheBitmap->Canvas()->Handle();
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    // For a 200 x 100 window whose display area starts at (4, 26), this copies 200 x 26 pixels and
    // the next call 4 x 74 from row 26 down, so the two strips never overlap.
    BitBlt(dc, 0, 0, w, d.Top, cache, 0, 0, SRCCOPY);
    BitBlt(dc, 0, d.Top, d.Left, h - d.Top, cache, 0, d.Top, SRCCOPY);
    ReleaseDC(FHandle, dc);
}

void TvnTabWnd::vnWndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_PAINT:
    case WM_PRINT:
        AC_WMPaint();
        message.Result = 0;
        return;
    case WM_ERASEBKGND: return;
    case WM_NCPAINT:
        // Outside dialog mode the frame is left to the inherited handling.
        if (!FDialogMode) break;
        InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
        AC_WMNCPaint();
        return;
    default: break;
    }
    TvnMainWnd::vnWndProc(message);
}
