/*
 * Draws a status bar into a cache bitmap and copies it to the window in one go. WMPaint refreshes
 * the geometry, has PrepareCache render the background and then the panels, and blits the result;
 * it runs on erase and print messages, while WM_PAINT merely provokes an erase. The number and
 * place of the parts come from the window through SB_ messages, but panel texts, alignment and
 * owner drawing come from the host status bar object. The border pass uses the same cache and
 * rebuilds it only when it is dirty.
 */
#include "skin/adapters/vnStatusBarWnd.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

TvnStatusBarWnd::TvnStatusBarWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                                 bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    if (section.empty()) FSkinData->SetSkinSection("STATUSBAR");
    // Null when the host control is absent or of another class. Frames and dividers are still
    // drawn then, but no text and no border strips.
    FHostStatusBar = dynamic_cast<TStatusBar*>(FSkinData->HostControl);
}

int TvnStatusBarWnd::PartsCount() { return static_cast<int>(SendMessage(FHandle, SB_GETPARTS, 0, 0)); }

void TvnStatusBarWnd::PartRect(int index, TRect& r) {
    SendMessage(FHandle, SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
}

bool TvnStatusBarWnd::SimplePanel() { return SendMessage(FHandle, SB_ISSIMPLE, 0, 0) == 1; }

// In simple mode the text is read from the window and the index plays no part. Otherwise the host
// object supplies it: SimpleText when it has no panels, else the panel at the index. An index out
// of range leaves the text empty.
void TvnStatusBarWnd::PartText(int index, String& text) {
    text.clear();
    if (PartsCount() == 0) return;
    if (SimplePanel()) {
        const auto length = static_cast<int>(SendMessage(FHandle, WM_GETTEXTLENGTH, 0, 0));
        if (length <= 0) return;
        // One more byte than the length for the terminating zero: a text of 5 characters needs a
        // buffer of 6.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        SendMessage(FHandle, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(buffer.data()));
        text = buffer.data();
        return;
    }
    if (!FHostStatusBar) return;
    TStatusPanels* panels = FHostStatusBar->Panels();
    if (panels->Count() == 0)
        text = FHostStatusBar->SimpleText();
    else if (index >= 0 && index < panels->Count())
        text = panels->Items(index)->Text();
}

void TvnStatusBarWnd::DoDrawText(const String& text, TRect r, UINT flags) {
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    if (FHostStatusBar) canvas->SetFont(FHostStatusBar->Font());
    // DT_VCENTER has an effect only together with DT_SINGLELINE, so the two are added as a pair.
    vnWriteTextEx(canvas, text, true, r, flags | DT_SINGLELINE | DT_VCENTER, FSkinData, false);
}

void TvnStatusBarWnd::DrawPanel(int index, const TRect& r) { InternalDrawPanel(index, String(), r.Inflate(-1, -1)); }

// Draws the frame or divider first and the contents over it. An index of -1 stands for simple
// mode: it matches no panel, so owner drawing and panel alignment are passed over.
void TvnStatusBarWnd::InternalDrawPanel(int index, const String&, const TRect& r) {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    TBitmap* cache = FSkinData->CacheBitmap;
    if (!manager || !cache) return;
    TRect t = r.Inflate(-1, -1);
    const bool simple = SimplePanel();
    const int width = FWindowSize.cx, height = FWindowSize.cy;
    if (manager->IsValidSkinIndex(FSkinData->SectionIndex)) {
        const int m = manager->GetMaskIndex(FSkinData->SectionIndex, FSkinData->SkinSection, "STATUSPANELMASK");
        // A frame image takes precedence over dividers. In simple mode it spans the whole bar,
        // since there are no separate parts to frame.
        if (manager->IsValidImgIndex(m)) {
            const TRect area = simple ? TRect{0, 0, width, height} : r;
            DrawSkinRect(cache, area, true, EmptyCI, manager->SkinImages()[static_cast<std::size_t>(m)], 0, true, manager);
        } else if (!simple && index != PartsCount() - 1) {
            const int s = manager->GetSkinIndex("DIVIDER");
            const int d = manager->IsValidSkinIndex(s) ? manager->GetMaskIndex(s, "DIVIDER", "BORDERSMASK") : -1;
            // The divider bitmap is 2 pixels shorter than the bar, so a bar of height 2 or less
            // would leave it without rows.
            if (manager->IsValidImgIndex(d) && height > 2) {
                const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(d)];
                const int w = std::max(md.LeftBorder + md.RightBorder, 2);
                std::unique_ptr<TBitmap> b(CreateBmp32(w, height - 2));
                // The strip at the part's right edge is taken out of the cache, the divider is
                // painted on it, and the strip goes back. With r.Right at 99 and w at 2 it covers
                // columns 97 and 98.
                BitBlt(b->Canvas()->Handle(), 0, 0, w, height - 2, cache->Canvas()->Handle(), r.Right - w, r.Top, SRCCOPY);
                PaintItem(s, "DIVIDER", MakeCacheInfo(cache, 0, 0), true, 0, TRect{0, 0, w, height - 2},
                          TPoint{r.Right - w, 1}, b.get(), manager);
                BitBlt(cache->Canvas()->Handle(), r.Right - w, 1, w, height - 2, b->Canvas()->Handle(), 0, 0, SRCCOPY);
            }
        }
    }
    if (FHostStatusBar && index >= 0 && index < FHostStatusBar->Panels()->Count()) {
        TStatusPanel* panel = FHostStatusBar->Panels()->Items(index);
        if (panel->Style() == psOwnerDraw && FHostStatusBar->OnDrawPanel) {
            TCanvas* canvas = FHostStatusBar->Canvas();
            canvas->Lock();
            // The handler draws on the host's canvas, which for now points at the cache, so its
            // output reaches the screen with everything else. The handle is taken away again
            // before unlocking, as the canvas must not hold on to the cache's DC.
            canvas->SetHandle(cache->Canvas()->Handle());
            FHostStatusBar->OnDrawPanel(FHostStatusBar, panel, r);
            canvas->SetHandle(nullptr);
            canvas->Unlock();
            return;
        }
    }
    // Together with the insets made before, a part of 0..100 by 2..22 reaches this point as 2..98
    // by 4..20 and ends as a text area of 4..94 by 4..19.
    t.Bottom -= 1;
    t.Left += 2;
    t.Right -= 4;
    if (!FHostStatusBar) return;
    String text;
    PartText(index, text);
    TCanvas* canvas = cache->Canvas();
    canvas->SetFont(FHostStatusBar->Font());
    text = CutText(canvas, text, t.Width());
    const bool inPanels = !simple && index >= 0 && index < FHostStatusBar->Panels()->Count();
    const UINT flags = GetStringFlags(FHostStatusBar, inPanels ? FHostStatusBar->Panels()->Items(index)->Alignment()
                                                               : taLeftJustify);
    DoDrawText(text, t, flags);
}

void TvnStatusBarWnd::PaintPanels() {
    if (SimplePanel()) {
        String text;
        PartText(0, text);
        // Leaves out the top row and the last column and row: a 200x22 bar gives 0,1,199,21.
        InternalDrawPanel(-1, text, TRect{0, 1, FWindowSize.cx - 1, FWindowSize.cy - 1});
        return;
    }
    const int count = PartsCount();
    for (int i = 0; i < count; ++i) {
        TRect r;
        PartRect(i, r);
        DrawPanel(i, r);
    }
}

void TvnStatusBarWnd::PrepareCache() {
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    // Without a host control the cache takes its size from the window's measured geometry.
    if (!FSkinData->HostControl) cache->SetSize(FWindowSize.cx, FWindowSize.cy);
    TCacheInfo ci;
    GetParentCache(FSkinData, ci);
    PaintItem(FSkinData, ci, false, 0, TRect{0, 0, cache->Width(), cache->Height()}, FWindowPos, cache, false);
    PaintPanels();
    // Cleared last, once background and panels are both in the cache, so that WMNCPaint can copy
    // from it without another rendering.
    FSkinData->BackgroundDirty = false;
}

void TvnStatusBarWnd::WMPaint(HDC given) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    HDC dc = given ? given : GetWindowDC(FHandle);
    // Runs whatever the dirty flag says, so changed panel texts show up at the next erase.
    PrepareCache();
    BitBlt(dc, 0, 0, FWindowSize.cx, FWindowSize.cy, FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    if (!given) ReleaseDC(FHandle, dc);
}

void TvnStatusBarWnd::WMNCPaint(HDC given) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    if (!FHostStatusBar) return;
    HDC dc = given ? given : GetWindowDC(FHandle);
    if (FSkinData->BackgroundDirty) PrepareCache();
    BitBltBorder(dc, 0, 0, FWindowSize.cx, FWindowSize.cy, FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0,
                 FHostStatusBar->BorderWidth());
    if (!given) ReleaseDC(FHandle, dc);
}

void TvnStatusBarWnd::vnWndProc(TMessage& message) {
    if (FSkinData && FSkinData->Skinned(true) && !FDestroyed) {
        switch (message.Msg) {
        case WM_PAINT: {
            // Asking for an erase makes BeginPaint send WM_ERASEBKGND, whose handler draws the
            // bar. Invalidating everything first widens the update region to the whole client
            // area, and EndPaint leaves it validated, so no further WM_PAINT follows from this.
            InvalidateRect(FHandle, nullptr, TRUE);
            PAINTSTRUCT paint;
            BeginPaint(FHandle, &paint);
            EndPaint(FHandle, &paint);
            return;
        }
        case WM_ERASEBKGND:
        case WM_PRINT:
            // Both messages carry their DC in WParam; with a null one WMPaint falls back to the
            // window DC.
            WMPaint(reinterpret_cast<HDC>(message.WParam));
            message.Result = 1;
            return;
        case WM_NCPAINT:
            if (!InAnimationProcess) WMNCPaint(nullptr);
            return;
        default: break;
        }
    }
    TvnMainWnd::vnWndProc(message);
    // Comes after the base procedure so that the bar has already laid out its parts for the new
    // size. The conditions are tested again because handling the message may have changed them.
    if (message.Msg == WM_SIZE && !FDestroyed && FSkinData && FSkinData->Skinned(true))
        RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}
