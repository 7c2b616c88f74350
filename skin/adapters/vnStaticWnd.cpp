/*
 * Paints static windows through an off-screen cache bitmap: the window procedure picks out the
 * paint messages, the background is rendered into the cache, the virtual PaintText lays the
 * foreground over it, and the result is copied to a DC. InitCtrlData has to run first, because
 * both the cache size and the copy depend on FWindowSize. A move or a new text marks the
 * background dirty and forces an immediate redraw, which comes back through the same path. The
 * derived adapters change the foreground, the message that triggers painting, or how much of the
 * cache is copied.
 */
#include "skin/adapters/vnStaticWnd.h"

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Resources.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr UINT kRedrawErasedNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
constexpr UINT kTextFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP;

DWORD exStyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE)); }

// Every exact, case-sensitive occurrence of `tag` taken out of `text`.
String withoutTag(String text, const String& tag) {
    // The search resumes where the tag was cut out, so text joined across the cut is not examined
    // again from before it: "<<A>A>" becomes "<A>" and stays so. The tag must not be empty, as an
    // empty one would be found at the same place forever.
    for (std::size_t at = text.find(tag); at != String::npos; at = text.find(tag, at)) text.erase(at, tag.size());
    return text;
}

// A copy of the picture behind a bitmap handle that the window keeps owning.
std::unique_ptr<TBitmap> copyOfHandle(HBITMAP handle) {
    auto copy = std::make_unique<TBitmap>();
    // A null handle yields an empty bitmap instead of a null pointer, so callers can go straight
    // to Empty().
    if (!handle) return copy;
    TBitmap wrapped;
    wrapped.SetHandle(handle);
    copy->Assign(&wrapped);
    // Detached before `wrapped` is destroyed, because its destructor would otherwise delete a
    // bitmap that the window is still using.
    wrapped.ReleaseHandle();
    return copy;
}

}  // namespace

// ---- TvnStaticWnd -------------------------------------------------------------------------------

TvnStaticWnd::TvnStaticWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                           bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {}

HDC TvnStaticWnd::PaintDC(const TMessage& message) const {
    HDC given = reinterpret_cast<HDC>(message.WParam);
    return given ? given : GetWindowDC(FHandle);
}

// Looks at the same WParam as PaintDC, so the message must not change between the two calls. A DC
// that came with the message stays with its sender.
void TvnStaticWnd::ReleasePaintDC(const TMessage& message, HDC dc) const {
    if (!message.WParam) ReleaseDC(FHandle, dc);
}

// Needs a current FWindowSize. The dirty flag is set on each call, so the background is asked for
// afresh even when nothing has changed.
void TvnStaticWnd::RenderBackground() {
    FSkinData->BackgroundDirty = true;
    InitCacheBmp(FSkinData);
    FSkinData->CacheBitmap->SetSize(FWindowSize.cx, FWindowSize.cy);
    PrepareCache(FSkinData, FHandle, false);
}

void TvnStaticWnd::AC_WMPaint(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    HDC dc = PaintDC(message);
    const int saved = SaveDC(dc);
    RenderBackground();
    // A false result leaves the DC untouched: an icon static without an icon, for example, copies
    // nothing, not even the background.
    if (PaintText())
        BitBlt(dc, 0, 0, FWindowSize.cx, FWindowSize.cy, FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
    ReleasePaintDC(message, dc);
}

bool TvnStaticWnd::PaintText() {
    // With no text the bare background is still worth copying, hence true.
    if (FWindowText.empty()) return true;
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    AssignSystemFont(canvas, 5);
    // The static's own alignment styles are not consulted; only a right-aligned window is.
    UINT flags = kTextFlags;
    if (WindowStyleOf(FHandle) & SS_NOPREFIX) flags |= DT_NOPREFIX;
    if (exStyleOf(FHandle) & WS_EX_RIGHT) flags |= DT_RIGHT;
    if (Application && Application->BiDiMode() == bdRightToLeft) flags |= DT_RTLREADING;
    TRect r{0, 0, FWindowSize.cx, FWindowSize.cy};
    vnWriteTextEx(canvas, FWindowText, true, r, flags, FSkinData, false);
    return true;
}

// Cases that `break` end in the base procedure, which is how a hidden window gets ordinary
// handling; cases that `return` have replaced it.
void TvnStaticWnd::vnWndProc(TMessage& message) {
    auto base = [&] { TvnMainWnd::vnWndProc(message); };
    // Statics that take the focus or carry an edge keep their own painting.
    if ((WindowStyleOf(FHandle) & WS_TABSTOP) || (exStyleOf(FHandle) & WS_EX_STATICEDGE)) {
        base();
        return;
    }
    const bool visible = IsWindowVisible(FHandle);
    switch (message.Msg) {
    case WM_MOVE:
    case WM_ENABLE:
        if (!visible) break;
        // The label shows the background that lies under it, so a new position needs a new
        // rendering, not just a copy of the old cache.
        FSkinData->BackgroundDirty = true;
        passOn(message);
        RedrawWindow(FHandle, nullptr, nullptr, kRedrawErasedNow);
        return;
    case WM_SETTEXT:
        if (!visible) break;
        // System statics draw a new text at once, outside WM_PAINT; with redraw off that unskinned
        // text does not flash up. Redraw must be on again before RedrawWindow, which would
        // otherwise have no effect.
        SendMessage(FHandle, WM_SETREDRAW, 0, 0);
        base();  // the window's own procedure, then the text read again
        FSkinData->BackgroundDirty = true;
        SendMessage(FHandle, WM_SETREDRAW, 1, 0);
        RedrawWindow(FHandle, nullptr, nullptr, kRedrawErasedNow);
        return;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair validates the update region, without which WM_PAINT would keep coming. The
        // drawing itself goes to the DC from PaintDC, not to ps.hdc, so it is not limited to the
        // invalid part.
        BeginPaint(FHandle, &ps);
        if (visible) AC_WMPaint(message);
        EndPaint(FHandle, &ps);
        message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        if (!visible) break;
        // Reports the background as erased; WM_PAINT covers the whole window from the cache, and a
        // separate erase would flicker.
        message.Result = 1;
        return;
    case WM_NCPAINT: return;
    case WM_PRINT: AC_WMPaint(message); return;
    default: break;
    }
    base();
}

// ---- TvnEdgeWnd ---------------------------------------------------------------------------------

void TvnEdgeWnd::AC_WMPaint(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    HDC dc = PaintDC(message);
    const int saved = SaveDC(dc);
    RenderBackground();
    // The text lands in the cache, but just its outermost 2 pixels are copied, so the result is
    // not needed to decide on the copy.
    TvnStaticWnd::PaintText();
    // Only the edge comes from the skin; the inside keeps the window's own picture.
    BitBltBorder(dc, 0, 0, FWindowSize.cx, FWindowSize.cy, FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0, 2);
    RestoreDC(dc, saved);
    ReleasePaintDC(message, dc);
}

void TvnEdgeWnd::vnWndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_PAINT:
        // The window paints first and the edge goes on top; in the reverse order its own painting
        // could cover the skinned edge.
        passOn(message);
        AC_WMPaint(message);
        return;
    case WM_ERASEBKGND:
    case WM_NCPAINT: return;
    default: TvnStaticWnd::vnWndProc(message); return;
    }
}

// ---- TvnLinkWnd ---------------------------------------------------------------------------------

bool TvnLinkWnd::PaintText() {
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    AssignSystemFont(canvas, 5);
    canvas->Font()->SetStyle(canvas->Font()->Style() + fsUnderline);
    // The tags are stripped from a copy made for drawing, so FWindowText keeps them: "See
    // <A>help</A>" is drawn as "See help".
    const String text = withoutTag(withoutTag(FWindowText, "<A>"), "</A>");
    // Text is laid out 4 pixels wider than the window, so a line that barely overflows is not
    // wrapped: a window 100 wide wraps at 104, though the copy to the screen still ends at 100.
    TRect r{0, 0, FWindowSize.cx + 4, FWindowSize.cy};
    vnWriteTextEx(canvas, text, true, r, kTextFlags, FSkinData, false);
    return true;
}

void TvnLinkWnd::vnWndProc(TMessage& message) {
    if (exStyleOf(FHandle) & WS_EX_STATICEDGE) {
        TvnStaticWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_MOVE:
        FSkinData->BackgroundDirty = true;
        passOn(message);
        RedrawWindow(FHandle, nullptr, nullptr, kRedrawErasedNow);
        return;
    case WM_SETTEXT:
        TvnMainWnd::vnWndProc(message);  // the window's own procedure, then the text read again
        FSkinData->BackgroundDirty = true;
        RedrawWindow(FHandle, nullptr, nullptr, kRedrawErasedNow);
        return;
    case WM_PAINT: {
        // The link is painted with the background it erases.
        PAINTSTRUCT ps;
        // BeginPaint sends WM_ERASEBKGND when the update region is marked for erasing, and the
        // link is drawn there. Redraws of a link therefore need RDW_ERASE, or nothing would be
        // painted.
        BeginPaint(FHandle, &ps);
        EndPaint(FHandle, &ps);
        message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        if (!IsWindowVisible(FHandle)) break;
        // WM_ERASEBKGND carries its DC in WParam, just where PaintDC looks for it.
        AC_WMPaint(message);
        message.Result = 1;
        return;
    case WM_NCPAINT: return;
    default: break;
    }
    TvnStaticWnd::vnWndProc(message);
}

// ---- TvnIconWnd ---------------------------------------------------------------------------------

TvnIconWnd::TvnIconWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                       bool /*repaint*/)
    : TvnStaticWnd(handle, skinData, manager, section, HookWay::Plain),
      FIsBitmap((WindowStyleOf(handle) & SS_ICON) != SS_ICON) {
    // Hooking from this constructor body means that virtual calls made meanwhile reach this class,
    // with FIsBitmap already set. SS_ICON is 3 and SS_BITMAP is 14: 14 & 3 gives 2, so a bitmap
    // static counts as a bitmap, while an icon static gives 3 and does not.
    InitializeACWnd(this, handle);
    keepHostStyle();
}

bool TvnIconWnd::paintIcon() {
    HICON icon = reinterpret_cast<HICON>(SendMessage(FHandle, STM_GETICON, 0, 0));
    if (!icon) return false;
    // Zero width and height without DI_DEFAULTSIZE make DrawIconEx keep the icon's actual size.
    // The handle still belongs to the static and is not destroyed here.
    DrawIconEx(FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return true;
}

bool TvnIconWnd::paintBitmap() {
    // The copy is non-null even when the window has no picture, so the window is asked once and
    // later paints reuse the answer.
    if (!FBitmap)
        FBitmap = copyOfHandle(reinterpret_cast<HBITMAP>(SendMessage(FHandle, STM_GETIMAGE, IMAGE_BITMAP, 0)));
    if (FBitmap->Empty()) return false;
    TBitmap* cache = FSkinData->CacheBitmap;
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    const int bw = FBitmap->Width(), bh = FBitmap->Height();
    if (FBitmap->PixelFormat() == pf32bit) {
        // The picture covers the whole window, mixed in by its alpha.
        TBitmap* source = FBitmap.get();
        std::unique_ptr<TBitmap> stretched;
        if (bw != w || bh != h) {
            stretched.reset(CreateBmp32(w, h));
            HDC target = stretched->Canvas()->Handle();
            // This mode takes over whole pixels instead of averaging them, so each colour keeps
            // the alpha stored with it.
            SetStretchBltMode(target, COLORONCOLOR);
            StretchBlt(target, 0, 0, w, h, FBitmap->Canvas()->Handle(), 0, 0, bw, bh, SRCCOPY);
            source = stretched.get();
        }
        CopyBmp32(TRect{0, 0, w, h}, TRect{0, 0, w, h}, cache, source, MakeCacheInfo(cache, 0, 0), true, clNone, 1,
                  true);
        return true;
    }
    // A 48x48 picture in a 32x32 window shows its top left 32x32; a 16x16 one leaves the skinned
    // background visible around it.
    BitBlt(cache->Canvas()->Handle(), 0, 0, std::min(w, bw), std::min(h, bh), FBitmap->Canvas()->Handle(), 0, 0,
           SRCCOPY);
    return true;
}

bool TvnIconWnd::PaintText() { return FIsBitmap ? paintBitmap() : paintIcon(); }
