/*
 * Skins a class-library tool bar through its custom-draw events: the bar runs its own WM_PAINT and
 * calls back for the background and for the buttons. The background is copied from a cache, the
 * buttons are drawn straight onto the bar, and the border strips follow in a separate pass that
 * leaves out the client area. The window procedure handles skin commands, printing and
 * notifications first; after the inherited handling it tracks the hot and the dropped-down button
 * and repaints just the buttons concerned.
 */
#include "skin/adapters/vnToolBarVCLWnd.h"

#include "platform/controls/ComCtl.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/controls/vToolBar.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

TvnToolBarVCLWnd::TvnToolBarVCLWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                                   bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    // -1 means that no button is hot.
    FHotButtonIndex = -1;
    FHostToolBar = dynamic_cast<TToolBar*>(FSkinData->HostControl);
    if (!FHostToolBar) return;
    installHandlers();
    if (section.empty()) FSkinData->SetSkinSection("TOOLBAR");
}

// Runs at construction and again on SCMD_NEWSKIN, since SCMD_REMOVESKIN clears both events. The
// lambdas capture `this`, so they must not be called once the adapter is gone.
void TvnToolBarVCLWnd::installHandlers() {
    if (!FHostToolBar) return;
    FHostToolBar->OnAdvancedCustomDraw = [this](TToolBar* sender, const TRect& r, TCustomDrawStage stage,
                                                bool& defaultDraw) { OurAdvancedCustomDraw(sender, r, stage, defaultDraw); };
    FHostToolBar->OnAdvancedCustomDrawButton = [this](TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                                      TCustomDrawStage stage, TTBCustomDrawFlags& flags,
                                                      bool& defaultDraw) {
        OurAdvancedCustomDrawButton(sender, button, state, stage, flags, defaultDraw);
    };
}

bool TvnToolBarVCLWnd::skinned() const { return FSkinData && FSkinData->Skinned(true); }

TRect TvnToolBarVCLWnd::GetButtonRect(int index) { return ToolBarButtonRect(FHostToolBar, index); }

int TvnToolBarVCLWnd::IndexByMouse(TPoint p) { return ToolBarIndexByMouse(FHostToolBar, p); }

TRect TvnToolBarVCLWnd::DisplayRect() { return ACClientRect(FHandle); }

// Renders the background alone; buttons are not kept in this cache. The geometry is read again
// first because FWindowPos decides which piece of the parent's background belongs behind the bar.
void TvnToolBarVCLWnd::PrepareCache() {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    TCacheInfo ci;
    GetParentCache(FSkinData, ci);
    PaintItem(FSkinData, ci, false, 0, TRect{0, 0, cache->Width(), cache->Height()}, FWindowPos, cache, false);
    FSkinData->BackgroundDirty = false;
}

void TvnToolBarVCLWnd::OurAdvancedCustomDraw(TToolBar* sender, const TRect& r, TCustomDrawStage stage,
                                             bool& defaultDraw) {
    if (!skinned()) {
        defaultDraw = true;
        return;
    }
    FSkinData->PaintSuspended = FSkinData->GetUpdating();
    // The pre-paint stage does all the background work, so the later stages just turn the default
    // drawing off.
    if (stage != cdPrePaint) {
        defaultDraw = false;
        return;
    }
    if (FSkinData->PaintSuspended) return;
    InitCacheBmp(FSkinData);
    FSkinData->CacheBitmap->Canvas()->SetFont(sender->Font());
    // The cache is rebuilt only when dirty; repainting a button or an uncovered area can copy what
    // is there.
    if (FSkinData->BackgroundDirty) PrepareCache();
    const TRect c = DisplayRect();
    UpdateCorners(FSkinData, 0, scLeftTop | scLeftBottom | scRightTop | scRightBottom);
    CopyToolBarCache(sender, FSkinData->CacheBitmap, c, sender->Canvas()->Handle(), r);
    PaintControls(sender->Canvas()->Handle(), sender, true, TPoint{0, 0});
    SetParentUpdated(sender);
    // A client area smaller than the control means there is a border to draw. For a 200x30 bar
    // with a client area of 2,2,198,28, Left is above 0 and WM_NCPAINT is sent; with 0,0,200,30
    // none of the tests holds.
    if (c.Left > 0 || c.Top > 0 || c.Right < sender->Width() || c.Bottom < sender->Height())
        SendMessage(FHandle, WM_NCPAINT, 0, 0);
}

void TvnToolBarVCLWnd::OurAdvancedCustomDrawButton(TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                                   TCustomDrawStage stage, TTBCustomDrawFlags& flags,
                                                   bool& defaultDraw) {
    if (!skinned()) {
        defaultDraw = true;
        return;
    }
    defaultDraw = false;
    if (stage != cdPrePaint || !button) return;
    // Flat bars get hot tracking from the system. For the others the state is added here from
    // FHotButtonIndex, which afterInherited maintains.
    if (!sender->Flat() && !InState(sender, csDesigning) && button->Index() == FHotButtonIndex) state += cdsHot;
    // Keeps the tool bar from adding its own edges and etched disabled look to the skinned button.
    flags += tbNoEdges;
    flags += tbNoEtchedEffect;
    TvToolButtonLook look;
    look.Bar = sender;
    look.SkinData = FSkinData;
    look.DisabledKind = dkBlended;
    // A plain tool bar's disabled buttons are veiled whatever images it has.
    look.DisabledImagesReplaceLook = false;
    look.CaptionEnabled = true;
    look.BorderOverFace = true;
    look.Dropped = FDropDownButton;
    look.Adapted = true;
    DrawSkinnedToolButton(look, button, state, stage, flags);
}

// Sends the button through the same handler as a regular paint, so both give the same look,
// without invalidating the rest of the bar.
void TvnToolBarVCLWnd::RepaintButton(int index) {
    if (!FHostToolBar) return;
    RepaintToolButton(FHostToolBar, index, [this](TToolButton* button, TCustomDrawState state, TTBCustomDrawFlags& flags) {
        bool defaultDraw = false;
        OurAdvancedCustomDrawButton(FHostToolBar, button, state, cdPrePaint, flags, defaultDraw);
    });
}

void TvnToolBarVCLWnd::WMNCPaint(HDC given) {
    if (!FHostToolBar || !FSkinData->CacheBitmap) return;
    const TRect c = DisplayRect();
    // No border: nothing outside the client area.
    if (c.Width() == FHostToolBar->Width() && c.Height() == FHostToolBar->Height()) return;
    HDC dc = given ? given : GetWindowDC(FHandle);
    // The clip region set below must not outlast this call: WM_PRINT goes on to paint the client
    // area into the same DC, and that area would still be excluded.
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, c.Left, c.Top, c.Right, c.Bottom);
    CopyToolBarBorderStrips(FHostToolBar, FSkinData->CacheBitmap, dc);
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(FHandle, dc);
}

void TvnToolBarVCLWnd::vnWndProc(TMessage& message) {
    // While SM_SKINCMD is 0 this branch is skipped, so WM_NULL, which is also 0, is not mistaken
    // for a skin command.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && FSkinData) {
        // Remove and refresh commands carry the manager in LParam, and one meant for another
        // manager must leave this bar's events alone. For SCMD_GETBGINFO the same parameter is a
        // pointer to the record to fill.
        const bool own = message.LParam == reinterpret_cast<LPARAM>(FSkinManager);
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN: installHandlers(); break;
        case SCMD_REMOVESKIN:
            if (own && FHostToolBar) {
                FHostToolBar->OnAdvancedCustomDraw = nullptr;
                FHostToolBar->OnAdvancedCustomDrawButton = nullptr;
                FDropDownButton = nullptr;
            }
            break;
        case SCMD_REFRESH:
            if (own) FDropDownButton = nullptr;
            break;
        case SCMD_GETBGINFO: {
            InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
            auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
            InitBGInfo(FSkinData, info, 0, FHandle);
            if (info) {
                const TRect d = DisplayRect();
                // Moves the source from the window's corner to that of the client area: with a
                // border of 2, a SourceX of 10 becomes 12.
                info->SourceX += d.Left;
                info->SourceY += d.Top;
            }
            return;
        }
        default: break;
        }
    } else if (skinned() && FHostToolBar) {
        switch (message.Msg) {
        // Nothing is erased here, because the pre-paint stage of the custom drawing covers the
        // client area with the background.
        case WM_ERASEBKGND: return;
        case WM_NCPAINT:
            if (!InAnimationProcess) WMNCPaint(nullptr);
            return;
        case WM_PRINT: {
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            if (!dc) return;
            const TRect c = ACClientRect(FHandle);
            // WMNCPaint copies from the cache without checking whether it is up to date, so a
            // dirty one is rebuilt before the call.
            if (FSkinData->BackgroundDirty) PrepareCache();
            WMNCPaint(dc);
            const int saved = SaveDC(dc);
            // Client painting starts at 0,0, so the origin is moved inside the border before the
            // clip is set in those shifted coordinates. A client area of 2,2,198,28 gives an
            // origin of 2,2 and a clip of 196x26.
            OffsetViewportOrgEx(dc, c.Left, c.Top, nullptr);
            IntersectClipRect(dc, 0, 0, c.Width(), c.Height());
            SendMessage(FHandle, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
            RestoreDC(dc, saved);
            return;
        }
        case CN_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
            if (!header) break;
            if (header->code == TBN_DELETINGBUTTON) {
                // An index at or past the count names no button: with 5 buttons left, a hot index
                // of 5 goes back to -1.
                if (FHostToolBar->ButtonCount() <= FHotButtonIndex) FHotButtonIndex = -1;
            } else if (header->code == TBN_DROPDOWN) {
                auto* drop = const_cast<NMTOOLBAR*>(reinterpret_cast<const NMTOOLBAR*>(message.LParam));
                // The notification names the button by command id, while TB_GETBUTTON wants a
                // position. An unknown id gives -1 and the drop-down is not recorded.
                const LRESULT index = SendMessage(FHandle, TB_COMMANDTOINDEX, static_cast<WPARAM>(drop->iItem), 0);
                if (index >= 0 &&
                    SendMessage(FHandle, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&drop->tbButton))) {
                    FDropDownButton = reinterpret_cast<TToolButton*>(drop->tbButton.dwData);
                    // Repainted at once, now that FDropDownButton makes the handler pass it on as
                    // dropped.
                    if (FDropDownButton) RepaintButton(FDropDownButton->Index());
                }
            }
            break;
        }
        default: break;
        }
    }
    // The common path.
    if (FSkinData && CommonWndProc(message, FSkinData)) return;
    TvnMainWnd::vnWndProc(message);
    // Checked after the inherited handling, because the message may have been the one that
    // destroyed the window or ended the skinning.
    if (!FDestroyed && skinned() && FHostToolBar) afterInherited(message);
}

void TvnToolBarVCLWnd::afterInherited(TMessage& message) {
    const bool designing = InState(FHostToolBar, csDesigning);
    // The range check lets callers pass -1 or an index whose button has since been removed. A
    // button that is down is left as it is.
    auto repaintUnlessDown = [this](int index) {
        if (index >= 0 && index < FHostToolBar->ButtonCount() && !FHostToolBar->Buttons(index)->Down()) RepaintButton(index);
    };
    switch (message.Msg) {
    case WM_SIZE: RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE); break;
    case WM_MOUSEMOVE: {
        if (FHostToolBar->Flat() || designing) break;
        const int i = IndexByMouse(TPoint{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
        // Moving within one button causes no repaint, and a disabled button does not take over:
        // the previous one stays hot.
        if (i == FHotButtonIndex || (i >= 0 && !FHostToolBar->Buttons(i)->Enabled())) break;
        const int old = FHotButtonIndex;
        // Set before the repaints, which read it: going from button 2 to 3, button 2 is drawn
        // without the hot state and button 3 with it.
        FHotButtonIndex = i;
        repaintUnlessDown(old);
        repaintUnlessDown(i);
        break;
    }
    case CM_MOUSELEAVE: {
        if (FHostToolBar->Flat() || designing || !MouseLeftToolBar(FHostToolBar)) break;
        const int old = FHotButtonIndex;
        FHotButtonIndex = -1;
        repaintUnlessDown(old);
        break;
    }
    default:
        if (message.Msg == CN_DROPDOWNCLOSED && FDropDownButton) {
            // Kept in a local because the field has to be null before the repaint; otherwise the
            // button would be drawn as still dropped.
            TToolButton* button = FDropDownButton;
            FHotButtonIndex = -1;
            FDropDownButton = nullptr;
            RepaintButton(button->Index());
        }
        break;
    }
}
