// The adapter of a skinned MDI parent's client window.
#include "skin/adapters/vnMDIWnd.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Mdi.h"
#include "skin/controls/vSplitter.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vMDIForm.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnDials.h"
#include "skin/graphics/vGraphUtils.h"

namespace {
// The system's scroll-range refresh of an MDI client.
constexpr UINT kCalcScroll = 0x003F;
}  // namespace

// The base adapter is built with no skin data of its own passed in. The parent's form, skin data
// and provider are stored only after the base constructor has run, and vnWndProc tests
// FParentSkinData to tell whether they are there.
TvnMDIWnd::TvnMDIWnd(HWND client, TvSkinManager* manager, TvSkinProvider* provider)
    : TvnBaseWnd(client, nullptr, manager, "CHECKBOX", true) {
    // Until these are set, the client's messages take the base adapter's way.
    FParentForm = provider->Form;
    FParentSkinData = provider->SkinData();
    FParentProvider = provider;
}

// Drops the borrowed pointers without freeing what they point to. With FParentSkinData null,
// vnWndProc sends everything but the skin commands down the base path.
TvnMDIWnd::~TvnMDIWnd() {
    FParentSkinData = nullptr;
    FParentProvider = nullptr;
}

// Tests the pointer first, so it may be called without parent skin data. When it is false, erase,
// frame and print messages fall through to the base adapter.
bool TvnMDIWnd::paintingEnabled() const {
    return FParentSkinData && FParentSkinData->Skinned() && DrawSkinnedMDIWall && DrawSkinnedMDIScrolls;
}

bool TvnMDIWnd::maximizedChild() const {
    TCustomForm* child = FParentForm ? FParentForm->ActiveMDIChild() : nullptr;
    return child && child->WindowState() == wsMaximized;
}

// Moves the window rectangle to a zero origin, frame included: a window from 300 to 900 across
// gives 0 to 600.
TRect TvnMDIWnd::clientBounds() const {
    RECT r;
    GetWindowRect(FHandle, &r);
    return TRect{0, 0, r.Width(), r.Height()};
}

// Finds where the client lies inside the form image by subtracting the form's window corner from
// the client's: a form at x 100 and a client at x 108 give left 8.
TRect TvnMDIWnd::clientImageRect() const {
    RECT client, form;
    GetWindowRect(FHandle, &client);
    GetWindowRect(FParentForm->Handle(), &form);
    TRect r{client.Left - form.Left, client.Top - form.Top, client.Right - form.Left, client.Bottom - form.Top};
    if (TvnBorderForm* border = FParentProvider ? FParentProvider->BorderForm() : nullptr) {
        // The form image also holds the border window's frame and shadow.
        const TRect shadow = FParentProvider->ShadowSize();
        // Moves the rectangle past what the border window adds on the left and top. With left 8, a
        // shadow of 10 and a border difference of 2, left becomes 20; width and height stay the
        // same.
        r = r.Offset(shadow.Left + DiffBorder(border), shadow.Top + DiffTitle(border));
    }
    return r;
}

// Fills the client's background from the form image, or with the plain form colour when there is
// neither a cached image nor an MDIAREA section. Dereferences FParentSkinData unchecked, so
// callers must test paintingEnabled first.
void TvnMDIWnd::paintArea(HDC dc, bool noOffset) {
    if (!FParentProvider || FParentProvider->ShowAnimating) return;
    const TRect r = clientImageRect(), b = clientBounds();
    TvSkinManager* m = FParentSkinData->GetSkinManager();
    if (!IsCached(FParentSkinData) && (!m || m->GetSkinIndex("MDIAREA") < 0)) {
        FillDC(dc, b, FParentProvider->FormColor());
        return;
    }
    // A missing or outdated image is rendered before copying. This is why other handlers only need
    // to set BackgroundDirty to get a fresh background.
    if (!FParentSkinData->CacheBitmap || FParentSkinData->BackgroundDirty) FParentProvider->PaintAll();
    TBitmap* image = FParentSkinData->CacheBitmap;
    if (!image) return;
    // A client DC starts inside the two-pixel client edge, so the source moves by 2 to stay
    // aligned with the image. With noOffset the DC is taken to start at the window's corner and
    // nothing is shifted.
    const int offset = noOffset ? 0 : (GetWindowLongW(FHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE ? 2 : 0);
    BitBlt(dc, b.Left, b.Top, r.Width(), r.Height(), image->Canvas()->Handle(), r.Left + offset, r.Top + offset, SRCCOPY);
}

// Draws only the outer edge, in window coordinates, so the DC must cover the whole window. Without
// a form image nothing is drawn, not even the plain colour.
void TvnMDIWnd::paintFrame(HDC dc) {
    TBitmap* image = FParentSkinData->CacheBitmap;
    if (!image) return;
    const TRect r = clientImageRect();
    TvSkinManager* m = FParentSkinData->GetSkinManager();
    if (IsCached(FParentSkinData) || (m && m->GetSkinIndex("MDIAREA") >= 0)) {
        BitBltBorder(dc, 0, 0, r.Width(), r.Height(), image->Canvas()->Handle(), r.Left, r.Top, 2);
        return;
    }
    // Without a client edge the thickness is 0 on all four sides.
    const int t = GetWindowLongW(FHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE ? 2 : 0;
    FillDCBorder(dc, TRect{0, 0, r.Width(), r.Height()}, t, t, t, t, FParentProvider->FormColor());
}

void TvnMDIWnd::UpdateGraphControls() {
    if (!FParentForm || FParentForm->MDIChildCount() == 0 || !maximizedChild()) return;
    for (int i = 0; i < FParentForm->ControlCount(); ++i) {
        auto* splitter = dynamic_cast<TvSplitter*>(FParentForm->Controls(i));
        if (!splitter) continue;
        TvnBGInfo info;
        info.BgKind = btUnknown;
        info.DrawRequested = true;
        info.BgRect = splitter->BoundsRect();
        info.TargetDC = FParentForm->Canvas()->Handle();
        // SendMessage returns only after the form has handled the request, so the local info stays
        // valid throughout.
        SendMessage(FParentForm->Handle(), SM_SKINCMD, MAKEWPARAM(0, SCMD_GETBGINFO), reinterpret_cast<LPARAM>(&info));
    }
}

// The base adapter's way, then what the client's own scroll and menu news ask for.
void TvnMDIWnd::base(TMessage& message) {
    const UINT msg = message.Msg;
    TvnBaseWnd::vnWndProc(message);
    // The base handling may have ended the adapter's life on the window, so the scroll bars are
    // not touched after that.
    if (FDestroyed) return;
    if (msg == kCalcScroll || msg == WM_PARENTNOTIFY) {
        // The style is read after the base handling, so the skinned bars follow the scroll bits
        // the system has just set or cleared.
        const LONG style = GetWindowLongW(FHandle, GWL_STYLE);
        if (FVertBar) FVertBar->FVisible = (style & WS_VSCROLL) != 0;
        if (FHorzBar) FHorzBar->FVisible = (style & WS_HSCROLL) != 0;
        UpdateScrolls(this, true);
    } else if (msg == WM_MDIREFRESHMENU && FParentProvider) {
        UpdateSkinCaption(FParentProvider);
    }
}

void TvnMDIWnd::vnWndProc(TMessage& message) {
    // The zero test keeps WM_NULL, whose number is 0, from being taken for a skin command while
    // the identifier is 0.
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        switch (HIWORD(message.WParam)) {
        case SCMD_CTRLCHANGED:
            if (FParentForm && FParentForm->HandleAllocated()) SendAMessage(FParentForm->Handle(), SCMD_CTRLCHANGED, 0);
            return;
        case SCMD_BEFORESCROLL: {
            // A thumb's move is answered by this adapter: the engine leaves the scroll information alone.
            const WORD code = LOWORD(static_cast<std::uintptr_t>(message.LParam));
            // Only the two thumb codes give 1; line and page scrolling give 0.
            message.Result = code == SB_THUMBPOSITION || code == SB_THUMBTRACK ? 1 : 0;
            return;
        }
        case SCMD_AFTERSCROLL: UpdateScrolls(this, true); return;
        default: base(message); return;
        }
    }
    if (!FParentSkinData) {
        base(message);
        return;
    }
    switch (message.Msg) {
    case WM_PAINT:
        if (InAnimationProcess) return;
        break;
    case WM_ERASEBKGND:
        if (paintingEnabled() && message.WParam) {
            if (InAnimationProcess) return;
            // A maximized child hides the wall, so only the splitters are refreshed, yet the
            // message still reports the background as erased.
            if (maximizedChild()) {
                UpdateGraphControls();
            } else {
                const HDC dc = reinterpret_cast<HDC>(message.WParam);
                const int saved = SaveDC(dc);
                paintArea(dc, false);
                RestoreDC(dc, saved);
            }
            message.Result = 1;
            return;
        }
        break;
    case WM_WINDOWPOSCHANGING:
        if (MDISkinProvider) MDISkinProvider->SkinData()->BackgroundDirty = true;
        break;
    case WM_WINDOWPOSCHANGED:
        if (FParentProvider && FParentForm->HandleAllocated())
            RedrawWindow(FParentForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        break;
    case WM_STYLECHANGED: passOn(message); return;
    case WM_NCPAINT:
        if (paintingEnabled()) {
            // With a maximized child or during an animation no frame is drawn, but the message
            // still counts as handled, which keeps the system's own frame from appearing.
            if (!maximizedChild() && !InAnimationProcess) {
                const HWND client = FParentForm->ClientHandle();
                const HDC dc = GetWindowDC(client);
                paintFrame(dc);
                Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
                ReleaseDC(client, dc);
            }
            message.Result = 1;
            return;
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const WORD code = LOWORD(message.WParam);
        // Dropped before any other handler sees it, so the children stay put during the drag.
        if (code == SB_THUMBTRACK) return;
        if (code == SB_THUMBPOSITION) {
            // The children move once, when the thumb is released: eight pixels a position step.
            const int bar = message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_ALL;
            // A bar the client does not have gives no position to scroll from.
            if (!GetScrollInfo(FHandle, bar, &info)) return;
            // With nMin 0, nPos 12 and nLastSBPos 11, the distance is (12 - 0 - 10) * 8 = 16
            // pixels.
            const int d = (info.nPos - info.nMin - (nLastSBPos - 1)) * 8;
            if (bar == SB_HORZ) ScrollWindow(FHandle, d, 0, nullptr, nullptr);
            else ScrollWindow(FHandle, 0, d, nullptr, nullptr);
            return;
        }
        break;
    }
    case WM_MDICREATE:
        passOn(message);
        // The result is the new child's window handle, known only once the message has been passed
        // on; 0 means creation failed and there is nothing to add.
        if (message.Result) AddSupportedForm(reinterpret_cast<HWND>(message.Result));
        return;
    case WM_MDITILE:
    case WM_MDICASCADE:
        // The children are arranged first, so the menu and repaint work below sees their final
        // state.
        passOn(message);
        if (FParentProvider) {
            FParentProvider->SkinData()->BackgroundDirty = true;
            FParentProvider->ResetMenuLineCount();
            if (FParentForm->FormStyle() == fsMDIForm)
                if (TCustomForm* child = FParentForm->ActiveMDIChild(); child && child->HandleAllocated())
                    SetWindowLongW(child->Handle(), GWL_STYLE, GetWindowLongW(child->Handle(), GWL_STYLE) & ~WS_SYSMENU);
            if (TvMDIForm* support = FParentProvider->MDISupport()) support->UpdateMDIIconItem();
            InvalidateRect(FHandle, nullptr, TRUE);
            RedrawWindow(FParentForm->ClientHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
            if (TvSystemMenu* menu = FParentProvider->SkinSysMenu()) menu->UpdateItems(false);
        }
        return;
    case WM_MDISETMENU:
        passOn(message);
        if (MDISkinProvider) {
            MDISkinProvider->SkinData()->BackgroundDirty = true;
            MDISkinProvider->SetMenuLineDirty(true);
            MDISkinProvider->ResetMenuLineCount();
        }
        return;
    case WM_PRINT:
        if (paintingEnabled() && message.WParam) {
            message.Result = 0;
            // Returns with result 0 and paints nothing when a border window exists or a maximized
            // child covers the client.
            if ((FParentProvider && FParentProvider->BorderForm()) || maximizedChild()) return;
            const HDC dc = reinterpret_cast<HDC>(message.WParam);
            // The DC belongs to the sender, so its state is saved and put back around the drawing.
            const int saved = SaveDC(dc);
            paintArea(dc, true);
            Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
            RestoreDC(dc, saved);
            return;
        }
        break;
    default: break;
    }
    // Reached by every message whose case ends in break, including erase, frame and print messages
    // while skinned painting is off.
    base(message);
}
