// The popup-menu window adapter: frame and background from the skin, translucency, and the
// upkeep of the list of menu adapters when a menu window closes.
#include "skin/adapters/vnMnuWnd.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Screen.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnDials.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// The items' client area starts this far inside the menu window.
constexpr int kMenuFrame = 3;

// Set while the adapter makes a window about to be shown transparent.
bool showingGuard = false;

}  // namespace

// A menu window keeps its visual style.
TvnMnuWnd::TvnMnuWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, bool repaint)
    : TvnScrollWnd(handle, skinData, manager, section, HookWay::Scrolls, ThemeRule::Own) {
    InitializeACScrolls(this, handle, repaint);
    keepHostStyle();
}

TvnMnuWnd::~TvnMnuWnd() { FBorderDrawn = 0; }

void TvnMnuWnd::PrepareCache() {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    if (!FSkinData->BackgroundDirty) return;
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    cache->SetSize(FWindowSize.cx, FWindowSize.cy);
    PaintItem(FSkinData, EmptyCI, true, 0, TRect{0, 0, FWindowSize.cx, FWindowSize.cy},
              TPoint{FWindowRect.Left - FParentRect.Left, FWindowRect.Top - FParentRect.Top}, cache, false);
    UpdateCornerPixels(FSkinData, 0, this);
    FSkinData->BackgroundDirty = false;
}

void TvnMnuWnd::vnWndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: wmDestroy(message); return;
    case WM_TIMER:
        // The menu's own timers only: the scroll-bar engine has no bars here.
        passOn(message);
        return;
    default: break;
    }
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        switch (HIWORD(message.WParam)) {
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_MENUBORDER:
            if (IsWindowVisible(FHandle)) FBorderDrawn = 1;
            return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        case SCMD_SETSUSPENDED:
            // The skinner asks before it shapes and borders the window itself: an intact border
            // needs no second drawing.
            message.Result = FBorderDrawn;
            return;
        default: message.Result = 0; return;
        }
    }
    if (!vnCanHookMenu) {
        TvnScrollWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_ERASEBKGND: {
        PrepareCache();
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        const bool own = !dc;
        if (own) dc = GetDC(FHandle);
        TBitmap* cache = FSkinData->CacheBitmap;
        BitBlt(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), kMenuFrame, kMenuFrame, SRCCOPY);
        if (own) ReleaseDC(FHandle, dc);
        FBorderDrawn = 0;
        return;
    }
    case WM_WINDOWPOSCHANGING: {
        TvnScrollWnd::vnWndProc(message);
        const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
        if (showingGuard || !position) return;
        if ((position->flags & SWP_SHOWWINDOW) && !(position->flags & SWP_NOREDRAW) && !IsWindowVisible(FHandle)) {
            showingGuard = true;
            SetLayered(FHandle, true);
            SetLayeredWindowAttributes(FHandle, 0x1FFFFFFF, 0, LWA_ALPHA);
            showingGuard = false;
        }
        return;
    }
    case WM_NCPAINT: wmNCPaint(message); return;
    default: TvnScrollWnd::vnWndProc(message); return;
    }
}

void TvnMnuWnd::wmNCPaint(TMessage& message) {
    if (!IsNT) {
        TvnScrollWnd::vnWndProc(message);
        FFramePainted = true;
        return;
    }
    TvnMenuInfo info;
    TvSkinManager* manager = FSkinData->GetSkinManager();
    if (manager) manager->SkinableMenus()->GetMenuInfo(nullptr, 0, info, FHandle, 0);
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    const HDC dc = GetWindowDC(FHandle);
    if (info.Bmp && info.Bmp->Width() + 2 * kMenuFrame == FWindowSize.cx && info.Bmp->Height() == FWindowSize.cy) {
        BitBltBorder(dc, 0, 0, info.Bmp->Width(), info.Bmp->Height(), info.Bmp->Canvas()->Handle(), 0, 0, kMenuFrame);
    } else {
        PrepareCache();
        TBitmap* cache = FSkinData->CacheBitmap;
        BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, kMenuFrame);
    }
    ReleaseDC(FHandle, dc);
    if (AeroIsEnabled() && !FFramePainted) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const int alpha = manager ? manager->MenuSupport()->AlphaBlend : 255;
    if (alpha < 255) {
        SetLayered(FHandle, true);
        SetLayeredWindowAttributes(FHandle, 0x1FFFFFFF, static_cast<BYTE>(alpha), LWA_ALPHA);
    } else {
        SetLayered(FHandle, false);
    }
    FFramePainted = true;
    message.Result = 0;
}

void TvnMnuWnd::wmDestroy(TMessage& message) {
    if (!HasPrevProc()) {
        // Sending the message to the window again would come back here without end.
        message.Result = DefWindowProc(FHandle, message.Msg, message.WParam, message.LParam);
        return;
    }
    passOn(message);
    TvnMainWnd* self = this;
    UninitializeACWnd(FHandle, false, false, self);
    FDestroyed = true;
    FBorderDrawn = 0;
    if (TvSkinManager* manager = FSkinData ? FSkinData->GetSkinManager() : nullptr) manager->SkinableMenus()->ClearCache();
    bool anyLive = false;
    for (TvnMnuWnd* other : MnuArray)
        if (other && !other->FDestroyed) {
            anyLive = true;
            RedrawWindow(other->FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
        }
    // The adapters are freed later, outside this handler: this one is still running. A menu
    // still open stays skinned: its frame is painted again after a sub-menu closes.
    if (!anyLive) {
        MenuAdaptersAllDead();
        vnCanHookMenu = false;
    }
}
