// The extended border window: its window, its place behind the owner, its layered picture and
// region, and its answers to the mouse.
#include "skin/forms/vnBorderForm.h"

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Screen.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vnTitleBar.h"
#include "skin/forms/vnFormsUtils.h"
#include "skin/graphics/vAlphaGraph.h"

namespace {

// Keeps a layered window that follows a form or dialog and shows its skinned frame and shadow.
// UpdateExBordersPos paints the cached frame picture when it is out of date, places the window
// next to its owner and pushes the picture; MakeRgn cuts a hole through which the owner's client
// area shows. BorderProc receives the mouse, turns points into hit codes with Ex_WMNCHitTest, and
// sends most button messages on to the owner. One of SkinProvider and Dialog stands for the owner,
// and the forwarders choose between them. InUpdate blocks nested placing, while MouseRgnChanging
// and NeedRgnUpdate track a temporary hole under the mouse.
constexpr UINT kBehindOwner = 0x613;  // SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING

// Both ends belong to the range, so inRange(p, 8, 12) covers five pixels.
bool inRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

// The owner is either a skin provider or a dialog adapter; the cast that fails leaves its pointer
// null, and the forwarders rely on that. For a dialog SkinData is not set here.
TvnBorderForm::TvnBorderForm(TObject* owner)
    : ParentObject(owner), SkinProvider(dynamic_cast<TvSkinProvider*>(owner)), Dialog(dynamic_cast<TvnDialogWnd*>(owner)) {
    if (SkinProvider) SkinData = SkinProvider->SkinData();
    CreateNewForm();
}

TvnBorderForm::~TvnBorderForm() {
    // Animations end while the window still exists. The call goes through the owner, which
    // therefore has to be alive when this object is destroyed.
    KillAnimations();
    FreeWindow();
}

// Passes the window to the caller, who must free it. The old window procedure is put back because
// the installed one captures this object and would outlive it.
TForm* TvnBorderForm::ReleaseWindow() {
    TForm* window = BorderWindow;
    BorderWindow = nullptr;
    if (window) window->WindowProc = OldBorderProc;
    return window;
}

void TvnBorderForm::FreeWindow() {
    if (TForm* window = ReleaseWindow()) window->Free();
}

TvSkinManager* TvnBorderForm::manager() { return SkinData ? SkinData->GetSkinManager() : nullptr; }

TForm* TvnBorderForm::CreateNewForm() {
    // The form has no owner component, so FreeWindow or whoever took it from ReleaseWindow has to
    // free it.
    auto* window = new TForm(nullptr);
    window->SetTag(-98);
    window->SetVisible(false);
    window->SetBorderStyle(bsNone);
    // Asking for the handle creates the window, which the two style calls below need.
    const HWND handle = window->Handle();
    SetWindowLongW(handle, GWL_EXSTYLE, 0x08080080);
    // For a top-level window this sets the owning window, not a parent; the previous one is
    // returned and kept.
    OldOwnerWnd = reinterpret_cast<HWND>(SetWindowLongPtrW(handle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(OwnerHandle())));
    OldBorderProc = window->WindowProc;
    // Installed last, so the messages of the window's creation still go to the form's own
    // procedure.
    window->WindowProc = [this](TMessage& message) { BorderProc(message); };
    BorderWindow = window;
    return window;
}

// ---- Forwarders ----

HWND TvnBorderForm::OwnerHandle() {
    // HandleAllocated is asked first, because Handle() would create the form's window as a side
    // effect of a mere query.
    if (SkinProvider && SkinProvider->Form && SkinProvider->Form->HandleAllocated()) return SkinProvider->Form->Handle();
    if (Dialog) return Dialog->FHandle;
    return nullptr;
}
std::uint32_t TvnBorderForm::FormState() {
    // The dialog's animation flags use the same bits as the provider's, so callers test both with
    // the provider's constants.
    if (SkinProvider) return SkinProvider->Flags;
    return Dialog ? Dialog->FAnimFlags : 0;
}
void TvnBorderForm::KillAnimations() {
    if (SkinProvider) SkinProvider->KillAnimations();
    else if (Dialog) Dialog->KillAnimations();
}
void TvnBorderForm::SetHotHT(int code, bool) {
    if (SkinProvider) SkinProvider->SetHotHT(code, true);
    else if (Dialog) Dialog->SetHotHT(code, true);
}
int TvnBorderForm::CaptionHeight(bool checkSkin) {
    if (SkinProvider) return SkinProvider->CaptionHeight(checkSkin);
    return Dialog ? Dialog->CaptionHeight(checkSkin) : 0;
}
// A dialog has no skinned menu bar; with 0 the menu band in the hit test is empty.
int TvnBorderForm::MenuHeight() { return SkinProvider ? SkinProvider->MenuHeight() : 0; }
TRect TvnBorderForm::IconRect() {
    if (SkinProvider) return SkinProvider->IconRect;
    return Dialog ? Dialog->IconRect() : TRect{};
}
void TvnBorderForm::PaintAll() {
    if (SkinProvider) SkinProvider->PaintAll();
    else if (Dialog) Dialog->PaintAll();
}
// The button data is returned as a copy, so changing it does not change the owner's button.
TvCaptionButton TvnBorderForm::ButtonClose() {
    if (SkinProvider) return SkinProvider->BtnClose;
    return Dialog ? Dialog->FBtnClose : TvCaptionButton{};
}
TvCaptionButton TvnBorderForm::ButtonMax() {
    if (SkinProvider) return SkinProvider->BtnMax;
    return Dialog ? Dialog->FBtnMax : TvCaptionButton{};
}
TvCaptionButton TvnBorderForm::ButtonMin() {
    if (SkinProvider) return SkinProvider->BtnMin;
    return Dialog ? Dialog->FBtnMin : TvCaptionButton{};
}
TvCaptionButton TvnBorderForm::ButtonHelp() {
    if (SkinProvider) return SkinProvider->BtnHelp;
    return Dialog ? Dialog->FBtnHelp : TvCaptionButton{};
}

TRect TvnBorderForm::ShadowSize() {
    TvSkinManager* m = manager();
    return m ? m->FormShadowSize : TRect{};
}

// The distance from this window's left edge to the owner's. With a skin border of 8, a shadow of
// 10 and a system border of 4 it is 14, so an owner at 100 puts this window at 86.
int TvnBorderForm::OffsetX() { return SkinBorderWidth(this) + ShadowSize().Left - SysBorderWidth(OwnerHandle(), this, false); }

int TvnBorderForm::OffsetY() {
    const int c = CaptionHeight(false);
    // Without a caption the skin has no title either. With a shadow of 10, a title of 30, a system
    // border of 4 and a caption of 22 the offset is 10 + 30 - 4 - 22 = 14.
    const int t = c != 0 ? SkinTitleHeight(this) : 0;
    return ShadowSize().Top + t - SysBorderWidth(OwnerHandle(), this, false) - c;
}

int TvnBorderForm::WindowOffsetY(bool tallTitle) {
    return tallTitle ? ShadowSize().Top + DiffTitle(this) + 4 : OffsetY();
}

// ---- Following the owner ----

void TvnBorderForm::UpdateExBordersPos(bool redraw, int blend) {
    const HWND owner = OwnerHandle();
    // The SetWindowPos calls below can lead back here through the windows' messages; InUpdate ends
    // such a nested call at once. Every return after it is set must clear it.
    if ((Application && Application->Terminated()) || InUpdate || !owner) return;
    RECT r;
    if (!GetWindowRect(owner, &r) || (SkinData && SkinData->PrintTarget) || InAnimationProcess) return;
    // The window may have been freed while the owner was hidden, so it is made again on demand.
    if (!BorderWindow) CreateNewForm();
    HWND anchor = nullptr;
    bool anchorSet = false;
    TvSkinProvider* provider = SkinProvider;
    if (provider) {
        TCustomForm* form = provider->Form;
        // A form placed while the screen holds its alignment once is still being laid out.
        if ((SkinData->CacheState & csfInUpdate) || provider->Animating || SkinData->GetUpdating() || !provider->DrawNonClientArea() ||
            (Screen && Screen->AlignLevel() == 1))
            return;
        if (InState(provider, csDestroying) || InState(form, csDestroying)) {
            provider->InitExBorders(false);
            return;
        }
        // A hidden owner that is in no special state needs no border. The window is freed and the
        // picture marked dirty, so that the next showing paints it afresh.
        if (!IsWindowVisible(owner) && (provider->Flags == 0 || provider->Flags == TvSkinProvider::kInNCActivate)) {
            FreeWindow();
            SkinData->BackgroundDirty = true;
            return;
        }
        InUpdate = true;
        // A stay-on-top form leaves the anchor open; it is then chosen further down from the
        // owner's state.
        if (form->FormStyle() == fsStayOnTop) {
            if (GetActiveWindow() == owner) SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, kBehindOwner);
        } else if (GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) {
            SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, kBehindOwner);
            anchor = HWND_TOPMOST;
            anchorSet = true;
        } else {
            // SetWindowPos places a window right behind the one it is given, so the border lies
            // directly below its owner.
            anchor = owner;
            anchorSet = true;
        }
    } else {
        if (!IsWindowVisible(owner)) return;
        InUpdate = true;
        if ((GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
            if (GetActiveWindow() == owner) SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, kBehindOwner);
            anchor = HWND_TOPMOST;
            anchorSet = true;
        }
    }
    const std::uint32_t flags = FormState();
    if ((flags & TvSkinProvider::kBlendOnMoving) || (flags & TvSkinProvider::kMinimizing) || aSkinChanging) {
        if (SkinData->BackgroundDirty) PaintAll();
        // In these states the picture must include the client area, because the border window
        // shows the whole form; it is therefore pushed each time.
        redraw = true;
        TRect work;
        if (provider) vnWorkRect(provider->Form, work);
        // The whole form is drawn into a new picture when it is animating, when there is no
        // picture yet, or when the form reaches past the right or bottom of the work area.
        // Otherwise the copy from the window below is enough.
        if (provider && (provider->Animating || !SkinData->CacheBitmap || r.Right > work.Right || r.Bottom > work.Bottom)) {
            TBitmap* image = GetFormImage(provider, true);
            // The new picture is made before the old one is deleted, and SkinData then holds the
            // new one.
            delete SkinData->CacheBitmap;
            SkinData->CacheBitmap = image;
        } else if (SkinData->CacheBitmap) {
            // The client as it shows now goes into the frame picture in one copy.
            RECT client;
            GetClientRect(owner, &client);
            POINT origin{0, 0};
            ClientToScreen(owner, &origin);
            // The client's origin within the owner's window. An owner at 100 with its client at
            // 108 gives cx = 8, and with OffsetX() = 14 the client is copied to column 22 of the
            // picture.
            const int cx = origin.X - r.Left, cy = origin.Y - r.Top;
            const HDC dc = GetWindowDC(owner);
            const int saved = SaveDC(dc);
            BitBlt(SkinData->CacheBitmap->Canvas()->Handle(), OffsetX() + cx, OffsetY() + cy, client.Width(), client.Height(), dc,
                   cx, cy, SRCCOPY);
            RestoreDC(dc, saved);
            ReleaseDC(owner, dc);
            // BitBlt supplies no usable alpha, and the layered window blends by the alpha of each
            // pixel, so the copied client is made opaque here.
            FillAlphaRect(SkinData->CacheBitmap,
                          TRect{OffsetX() + cx, OffsetY() + cy, OffsetX() + cx + client.Width(), OffsetY() + cy + client.Height()},
                          255);
        }
    } else if (SkinData->BackgroundDirty) {
        PaintAll();
        redraw = true;
    }
    TBitmap* image = SkinData->CacheBitmap;
    // Painting may have left no picture, or the window may have gone meanwhile; the guard flag
    // must still be released.
    if (!image || !BorderWindow) {
        InUpdate = false;
        return;
    }
    const int dx = OffsetX();
    const int dy = WindowOffsetY(provider && provider->TallTitle);
    const int bw = image->Width(), bh = image->Height();
    // For a minimized or resizing owner the border goes behind the window above the owner, and so
    // just above the owner. If there is none, GetWindow returns null, which SetWindowPos takes as
    // HWND_TOP.
    if (!anchorSet) anchor = IsIconic(owner) || (flags & 0x1) ? GetWindow(owner, GW_HWNDPREV) : owner;
    const HWND window = BorderWindow->Handle();
    UINT swp = 0x610;
    if (flags & 0x1) swp |= SWP_NOZORDER;
    const TRect current = windowRect(window);
    // The picture is pushed again when it has changed or when its size differs from the window's;
    // a plain move needs neither.
    const bool push = redraw || current.Width() != bw || current.Height() != bh;
    if (!push) swp |= SWP_NOSIZE;
    if (!redraw) swp |= SWP_NOREDRAW;
    POINT p{r.Left - dx, r.Top - dy};
    // While mouseHole is changing the region the picture is not pushed, since that would set the
    // region again and close the hole.
    if (vnLayered() && push && !MouseRgnChanging) {
        int alpha = blend;
        // A form with its own alpha blending overrides the blend value that was passed in.
        if (provider && provider->Form->AlphaBlend()) alpha = provider->Form->AlphaBlendValue();
        if (current.Width() != bw || current.Height() != bh) BorderWindow->SetBounds(p.X, p.Y, bw, bh);
        if (provider && provider->Form->WindowState() == wsMaximized) BorderWindow->SetHeight(bh);
        blurBehind(window);
        // While the form is dragged blended MakeRgn returns null unless the owner is maximized,
        // and a null region lets the whole window show.
        if (flags & TvSkinProvider::kBlendOnMoving) SetWindowRgn(window, MakeRgn(0, 0), FALSE);
        const HDC screen = GetDC(nullptr);
        SIZE size{bw, bh};
        POINT source{0, 0};
        // The constant alpha multiplies the picture's own alpha, so 255 leaves it as drawn. Values
        // outside the byte are clamped: 300 becomes 255 and -5 becomes 0.
        BLENDFUNCTION blendFunction{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(alpha, 0, 255)), AC_SRC_ALPHA};
        UpdateLayeredWindow(window, screen, &p, &size, image->Canvas()->Handle(), &source, 0x1FFFFFFF, &blendFunction, ULW_ALPHA);
        ReleaseDC(nullptr, screen);
        // The region follows the new picture and size. A blended drag without minimizing is left
        // out, as it was dealt with before the push.
        if (!((flags & TvSkinProvider::kBlendOnMoving) && !(flags & TvSkinProvider::kMinimizing))) SetWindowRgn(window, MakeRgn(0, 0), FALSE);
        if (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) {
            SetWindowPos(window, anchor, 0, 0, 0, 0, swp | SWP_NOSIZE | SWP_NOMOVE);
        } else {
            const LONG ownerStyle = GetWindowLongW(owner, GWL_STYLE);
            // With a blend of 0 the owner's visible bit is off just while this window is being
            // shown; the saved style is put back right after.
            if (blend == 0) SetWindowLongW(owner, GWL_STYLE, ownerStyle & ~WS_VISIBLE);
            SetWindowPos(window, anchor, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
            if (blend == 0) SetWindowLongW(owner, GWL_STYLE, ownerStyle);
        }
    } else {
        // Without a picture to push the window is merely moved and reordered; the zero size is
        // ignored because of SWP_NOSIZE.
        SetWindowPos(window, anchor, p.X, p.Y, 0, 0, swp | SWP_NOSIZE);
    }
    InUpdate = false;
}

// Returns the part of the window that shows: the frame without the owner's client area. Null means
// no region at all, so the whole window shows. The caller must pass the result to SetWindowRgn,
// which then owns it, or delete it. The new sizes are used while resizing; 0 means not known.
HRGN TvnBorderForm::MakeRgn(int newWidth, int newHeight) {
    if (!BorderWindow) return nullptr;
    const HWND owner = OwnerHandle();
    const HWND window = BorderWindow->Handle();
    const TRect wr = windowRect(window);
    const int w = wr.Width(), h = wr.Height();
    const TRect margins = ShadowSize();
    HRGN region = nullptr;
    if (owner && IsZoomed(owner)) {
        // Maximized: only the inner frame, no shadow.
        const int s = SysBorderWidth(owner, this, false), d = DiffBorder(this);
        region = CreateRectRgn(margins.Left + s + d, margins.Top + 4, w - s - d - margins.Right, h - s - d - margins.Bottom);
    }
    const std::uint32_t flags = FormState();
    // In these states the picture contains the client area as well, so no hole is cut. The result
    // is null, or the inner frame if the owner is maximized.
    if (flags & (TvSkinProvider::kBlendOnMoving | TvSkinProvider::kMinimizing | TvSkinProvider::kImageFrozen)) return region;
    if (!region) region = CreateRectRgn(0, 0, w, h);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (TvSkinProvider* provider = SkinProvider) {
        TCustomForm* form = provider->Form;
        x0 = provider->OffsetX();
        y0 = provider->OffsetY();
        const int cw = form->ClientWidth(), ch = form->ClientHeight();
        // Outside a resize, and while the form is being shown, the hole is simply the present
        // client area.
        if (!(flags & 0x1) || form->FormState().Contains(fsShowing)) {
            x1 = cw + x0;
            y1 = ch + y0;
            // The form's own skinned scroll bars lie outside its client area but show through.
            if (TvnScrollWnd* bars = provider->FScrollAdapter) {
                if (bars->FVertBar && bars->FVertBar->FVisible) x1 += GetScrollMetric(bars->FVertBar, 1, false);
                if (bars->FHorzBar && bars->FHorzBar->FVisible) y1 += GetScrollMetric(bars->FHorzBar, 1, false);
            }
        } else {
            // While the form is growing the hole keeps the last drawn client size, so that undrawn
            // client area is not exposed. With a previous width of 300, a present one of 400 and
            // x0 = 14 the hole ends at 314 and not at 414.
            const TRect prev = provider->PrevClientRect();
            if (prev.Right < cw) x1 = prev.Right + x0;
            else if (newWidth != 0 && form->Constraints()->MinWidth() < newWidth) x1 = cw + x0 + newWidth - form->Width();
            else x1 = cw + x0;
            if (prev.Bottom < ch) y1 = prev.Bottom + y0;
            else if (newHeight != 0 && form->Constraints()->MinHeight() < newHeight) y1 = ch + y0 + newHeight - form->Height();
            else y1 = ch + y0;
        }
        // The form's own menu bar shows through.
        if (provider->GetLinesCount() > 0 && !(flags & TvSkinProvider::kInNCActivate)) y0 -= provider->GetLinesCount() * provider->MenuHeight();
    } else if (Dialog) {
        const TRect hole = dialogHole(flags, newWidth, newHeight);
        x0 = hole.Left, y0 = hole.Top, x1 = hole.Right, y1 = hole.Bottom;
    }
    HRGN hole = CreateRectRgn(x0, y0, x1, y1);
    // XOR cuts the hole out where it overlaps the region, but would add any part lying outside, so
    // the hole has to stay within the region. An empty hole changes nothing.
    CombineRgn(region, region, hole, RGN_XOR);
    DeleteObject(hole);
    return region;
}

TRect TvnBorderForm::dialogHole(std::uint32_t flags, int newWidth, int newHeight) {
    TvnDialogWnd* dialog = Dialog;
    RECT client;
    GetClientRect(dialog->FHandle, &client);
    const int cw = client.Width(), ch = client.Height();
    const TRect margins = ShadowSize();
    TRect hole{dialog->OffsetX(), dialog->OffsetY(), 0, 0};
    // Outside a resize the bottom comes from the picture's height: 400 with a border of 8 and a
    // lower shadow of 10 gives 382.
    if (!(flags & 0x1)) {
        hole.Left = margins.Left + SkinBorderWidth(this);
        hole.Right = cw + hole.Left;
        const TBitmap* image = SkinData ? SkinData->CacheBitmap : nullptr;
        hole.Bottom = (image ? image->Height() : 0) - SkinBorderWidth(this) - margins.Bottom;
        return hole;
    }
    // Resized together with this window: the hole keeps the last client size until the new one
    // is drawn.
    const TRect prev = dialog->FPrevClientRect;
    // If the dialog has not outgrown its last client, the hole changes by as much as the window
    // will: a client of 300, a left edge of 14, a new width of 420 and an old one of 400 give 334.
    if (prev.Right < cw) hole.Right = prev.Right + hole.Left;
    else if (newWidth != 0) hole.Right = cw + hole.Left + newWidth - dialog->FWndSize.cx;
    else hole.Right = cw + hole.Left;
    if (prev.Bottom < ch) hole.Bottom = prev.Bottom + hole.Top;
    else if (newHeight != 0) hole.Bottom = ch + hole.Top + newHeight - dialog->FWndSize.cy;
    else hole.Bottom = ch + hole.Top;
    return hole;
}

void TvnBorderForm::blurBehind(HWND window) {
    TvSkinManager* m = manager();
    // Both the manager's effects and the skin itself must allow the blur; otherwise it is switched
    // off explicitly, in case an earlier skin had it on.
    if (!m || !m->Effects()->AllowAeroBluring || !m->SkinData()->AeroBlur) {
        EnableBlurBehind(window, false, nullptr);
        return;
    }
    HRGN region = MakeBlurRgn();
    EnableBlurBehind(window, true, region);
    // Unlike a region given to SetWindowRgn, this one remains ours and has to be deleted.
    if (region) DeleteObject(region);
}

HRGN TvnBorderForm::MakeBlurRgn() {
    TBitmap* image = SkinData ? SkinData->CacheBitmap : nullptr;
    TvSkinManager* m = manager();
    if (!image || !m) return nullptr;
    const TRect margins = ShadowSize();
    const int w = image->Width(), h = image->Height();
    // The frame without its shadow, one pixel larger on each side: a picture 400 wide with shadows
    // of 10 gives 9 to 391.
    const TRect q{margins.Left - 1, margins.Top - 1, w - margins.Right + 1, h - margins.Bottom + 1};
    HRGN region = CreateRectRgn(q.Left, q.Top, q.Right, q.Bottom);
    const int k = m->SkinData()->ContentCorner;
    // The frame's rounded corners: black pixels there are no part of the window.
    auto cutBlack = [&](int left, int top) {
        // Both ends are included, so a corner size of 8 scans 9 by 9 pixels, clamped to the
        // picture so that no row outside it is read.
        for (int y = std::max(top, 0); y <= std::min(top + k, h - 1); ++y) {
            const auto* row = static_cast<const std::uint32_t*>(image->ScanLine(y));
            for (int x = std::max(left, 0); x <= std::min(left + k, w - 1); ++x) {
                // Only the colour bits are compared; a black pixel is cut out whatever its alpha.
                if ((row[x] & 0x00FFFFFFu) != 0) continue;
                HRGN dot = CreateRectRgn(x, y, x + 1, y + 1);
                CombineRgn(region, region, dot, RGN_DIFF);
                DeleteObject(dot);
            }
        }
    };
    cutBlack(q.Left, q.Top);
    cutBlack(q.Right - k, q.Top);
    cutBlack(q.Left, q.Bottom - k);
    cutBlack(q.Right - k, q.Bottom - k);
    return region;
}

// Closes the hole that mouseHole opened. The flag is cleared before the region is set, so a nested
// call does nothing.
void TvnBorderForm::UpdateRgn() {
    if (!NeedRgnUpdate) return;
    NeedRgnUpdate = false;
    if (BorderWindow) SetWindowRgn(BorderWindow->Handle(), MakeRgn(0, 0), FALSE);
}

// ---- Input ----

namespace {
// The box between the owner's two shown skinned bars, in border-window coordinates: the owner
// window's top-left lies at the border window's offsets.
bool inScrollCorner(TvSkinProvider* provider, TPoint p) {
    TvnScrollWnd* bars = provider->FScrollAdapter;
    // The corner box exists only between two visible bars; with a single bar there is nothing to
    // grip.
    if (!bars || !bars->FHorzBar || !bars->FVertBar || !bars->FHorzBar->FVisible || !bars->FVertBar->FVisible) return false;
    const HWND owner = provider->Form->Handle();
    TRect h, v;
    AC_GetHScrollRect(bars, owner, h);
    AC_GetVScrollRect(bars, owner, v);
    const TRect ownerRect = windowRect(owner);
    TvnBorderForm* border = provider->BorderForm();
    const int dx = border ? border->OffsetX() : 0, dy = border ? border->OffsetY() : 0;
    // The box spans from the end of the horizontal bar to the right edge of the vertical one, and
    // is as high as the horizontal bar.
    const TRect box{h.Right - ownerRect.Left + dx, h.Top - ownerRect.Top + dy, v.Right - ownerRect.Left + dx,
                    h.Bottom - ownerRect.Top + dy};
    return box.Contains(p);
}
}  // namespace

int TvnBorderForm::Ex_WMNCHitTest(TMessage& message) {
    TvSkinProvider* provider = SkinProvider;
    if (provider && provider->OnExtHitTest) {
        // The result is zeroed first, so that a value left in the message is not mistaken for the
        // handler's answer. A 0 afterwards means that the handler has none, and the ordinary test
        // goes on.
        message.Result = 0;
        provider->OnExtHitTest(message);
        if (message.Result != 0) return static_cast<int>(message.Result);
    }
    const HWND owner = OwnerHandle();
    // A disabled owner, such as one behind a modal dialog, reacts to no part of its frame.
    if (!owner || !IsWindowEnabled(owner) || !BorderWindow) return -1;
    const TRect wr = windowRect(BorderWindow->Handle());
    // The signed macros matter here: on a monitor left of or above the primary one screen
    // coordinates are negative.
    const TPoint p{GET_X_LPARAM(message.LParam) - wr.Left, GET_Y_LPARAM(message.LParam) - wr.Top};
    const int w = wr.Width(), h = wr.Height();
    const bool iconic = IsIconic(owner);
    const bool contextHelp = (GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
    TvCustomSysMenu* menu = provider ? static_cast<TvCustomSysMenu*>(provider->SkinSysMenu())
                                     : Dialog ? static_cast<TvCustomSysMenu*>(Dialog->FSysMenu) : nullptr;
    // The ordinal of the caption element under the point.
    int n = 0;
    if (Dialog) {
        // A dialog has a close button and perhaps a help button.
        if (Dialog->FBtnClose.BtnRect.Contains(p)) n = 1;
        else if (Dialog->VisibleHelp() && Dialog->FBtnHelp.BtnRect.Contains(p)) n = 2;
    } else if (provider && menu) {
        // The elements are numbered in a fixed order: close, maximize, minimize, help, the title
        // buttons, the title bar's items. The code further down turns the number back into an
        // element, so both parts must count alike.
        int ordinal = 0, fallback = 0;
        bool found = false;
        if (provider->SysMenuTaken) {
            ordinal = 1;
            // Close is only remembered here: another element found under the same point takes
            // precedence.
            if (provider->BtnClose.BtnRect.Contains(p)) fallback = 1;
            if (menu->VisibleMax()) {
                ++ordinal;
                if (provider->BtnMax.BtnRect.Contains(p)) n = ordinal, found = true;
            }
            if (!found && menu->VisibleMin()) {
                ++ordinal;
                if (provider->BtnMin.BtnRect.Contains(p)) n = ordinal, found = true;
            }
            if (!found && provider->Form->BorderIcons().Contains(biHelp)) {
                ++ordinal;
                if (provider->BtnHelp.BtnRect.Contains(p)) n = ordinal, found = true;
            }
        }
        for (int i = 0; !found && i < provider->TitleButtons()->Count(); ++i) {
            // Invisible buttons are counted too, so that the number still leads to the right index
            // in the list.
            ++ordinal;
            TvTitleButton* button = provider->TitleButtons()->Items(i);
            if (button->Visible() && button->BtnData.BtnRect.Contains(p)) n = ordinal, found = true;
        }
        // Then the title bar's items; a spacer or an information field is no button.
        for (int i = 0; !found && provider->TitleBar() && i < provider->TitleBar()->Items()->Count(); ++i) {
            ++ordinal;
            TvnTitleBarItem* item = provider->TitleBar()->Items()->Items(i);
            if (item->Visible() && item->ItemRect.Contains(p)) {
                n = item->Style() == bsSpacing || item->Style() == bsInfo ? 0 : ordinal;
                found = true;
            }
        }
        if (!found) n = fallback;
    }
    if (n > 0 && menu) {
        const bool systemButtons = !provider || provider->SysMenuTaken;
        // The number of system buttons. With close, maximize and minimize showing it is 3, so
        // number 4 is the first title button; with two of those, number 6 is the first item of the
        // title bar.
        const int c = systemButtons ? 1 + (menu->VisibleMax() ? 1 : 0) + (menu->VisibleMin() || iconic ? 1 : 0) +
                                          (contextHelp ? 1 : 0)
                                    : 0;
        int result = -1;
        if (n <= c) {
            switch (n) {
            case 1: result = provider && !menu->VisibleClose() ? 0 : HTCLOSE; break;
            case 2:
                // A disabled maximize button still answers as a button when the form can be
                // restored, because it then serves as the restore button; otherwise the point
                // counts as caption.
                if (menu->VisibleMax()) result = menu->EnabledMax() ? HTMAXBUTTON : (!menu->EnabledRestore() || iconic ? HTCAPTION : HTMAXBUTTON);
                else if (menu->VisibleMin() || iconic) result = menu->EnabledMin() ? HTMINBUTTON : HTCAPTION;
                else if (contextHelp) result = HTHELP;
                break;
            case 3:
                if (menu->VisibleMin() || iconic) result = iconic || menu->EnabledMin() ? HTMINBUTTON : HTCAPTION;
                else if (contextHelp) result = HTHELP;
                break;
            case 4:
                if (contextHelp && menu->VisibleMax()) result = HTHELP;
                break;
            default: break;
            }
        } else if (!provider) {
            // A dialog has nothing beyond its system buttons.
        } else if (n <= c + provider->TitleButtons()->Count()) {
            const int i = n - c - 1;
            // A disabled button leaves the result at -1, so the point goes on to the tests for
            // border and caption.
            if (provider->TitleButtons()->Items(i)->Enabled) result = HTUDBTN + i;
        } else if (TvTitleBar* bar = provider->TitleBar()) {
            const int i = n - c - provider->TitleButtons()->Count() - 1;
            if (i < bar->Items()->Count()) {
                TvnTitleBarItem* item = bar->Items()->Items(i);
                // The tab that is already down gives no code of its own, so its area behaves like
                // the frame around it.
                if (item->Enabled && !(item->Style() == bsTab && item->Down())) result = HTITEM + i;
            }
        }
        if (result != -1) return result;
    }
    const TRect m = ShadowSize();
    TvSkinManager* mgr = manager();
    const int e = mgr ? mgr->SkinData()->FormOffset : 0;
    if (!IsZoomed(owner) && HasThickFrame(owner)) {
        const int s = SysBorderWidth(owner, this, false);
        // FormOffset moves the sizing frame outward into the shadow by that many pixels on each
        // side.
        if (p.X >= m.Left - e && p.Y >= m.Top - e && p.X < w + e - m.Right && p.Y < h + e - m.Bottom) {
            int code = 0;
            // The top edge has a fixed depth: with a shadow of 10 and an offset of 2 it covers
            // rows 8 to 12. The other edges are as deep as the system border.
            if (inRange(p.Y, m.Top - e, m.Top - e + 4)) code = HTTOP;
            if (inRange(p.Y, h + e - s - m.Bottom, h + e - m.Bottom)) code = HTBOTTOM;
            // The sides are tested after top and bottom, so that they can join an edge already
            // found into a corner: HTTOP becomes HTTOPLEFT.
            if (inRange(p.X, m.Left - e, m.Left - e + s)) code = code == HTTOP ? HTTOPLEFT : code == HTBOTTOM ? HTBOTTOMLEFT : HTLEFT;
            if (inRange(p.X, w + e - s - m.Right, w + e - m.Right))
                code = code == HTTOP ? HTTOPRIGHT : code == HTBOTTOM ? HTBOTTOMRIGHT : HTRIGHT;
            if (code != 0) return code;
        }
    }
    const int captionBottom = SysBorderHeight(owner, this, true) + CaptionHeight(true) + m.Top;
    // The band takes in the strip above the title and does not look at X. The button-down handlers
    // sort out points over the shadow before they ask for a code.
    if (inRange(p.Y, 0, captionBottom)) return IconRect().Contains(p) ? HTSYSMENU : HTCAPTION;
    if (p.Y > captionBottom && p.Y <= captionBottom + MenuHeight()) return HTMENU;
    if (p.X < m.Left || p.Y < m.Top || p.X >= w - m.Right || p.Y >= h - m.Bottom) return -1;
    if (provider && mgr && (IsGripVisible(provider) || inScrollCorner(provider, p)) &&
        mgr->IsValidImgIndex(mgr->ConstData.GripRightBottom)) {
        const TPoint g = provider->RBGripPoint(mgr->ConstData.GripRightBottom);
        // The grip reaches from its picture's top-left point to the frame's corner and sizes the
        // form like the corner itself.
        if (p.X > g.X && p.Y > g.Y) return HTBOTTOMRIGHT;
    }
    return -1;
}

// Tells whether the point lies outside the visible frame, and if so clears the highlighted button.
// It also closes a hole left by an earlier mouse message, so callers run it before acting on the
// point.
bool TvnBorderForm::MouseAboveTheShadow(TMessage& message) {
    UpdateRgn();
    TvSkinManager* m = manager();
    if ((Application && InState(Application, csDestroying)) || !SkinData || !BorderWindow || !m || !m->Active()) return false;
    const HWND owner = OwnerHandle();
    TPoint p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    const TRect wr = windowRect(BorderWindow->Handle());
    // WM_MOUSEMOVE already carries client coordinates; the non-client messages carry screen
    // coordinates and are converted.
    if (message.Msg != WM_MOUSEMOVE) p = TPoint{p.X - wr.Left, p.Y - wr.Top};
    // A maximized owner shows no shadow.
    if (!owner || IsZoomed(owner)) return false;
    const TRect margins = ShadowSize();
    const int e = m->SkinData()->FormOffset;
    if (inRange(p.X, margins.Left - e, wr.Width() + e - margins.Right) && inRange(p.Y, margins.Top - e, wr.Height() + e - margins.Bottom))
        return false;
    SetHotHT(-1);
    return true;
}

bool TvnBorderForm::Ex_WMSetCursor(TMessage& message) {
    POINT cursor;
    GetCursorPos(&cursor);
    TMessage hit = MakeMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(cursor.X), static_cast<WORD>(cursor.Y)), 0);
    const int code = Ex_WMNCHitTest(hit);
    // The window answers WM_NCHITTEST with HTOBJECT over its frame, so the code that comes with
    // the cursor message is of no use; the real one is worked out at the cursor and put in its
    // place.
    message.LParam = MAKELPARAM(static_cast<WORD>(code), HIWORD(message.LParam));
    if (MouseAboveTheShadow(hit)) return false;
    LPCSTR cursorName = nullptr;
    switch (code) {
    case HTCAPTION:
    case HTMENU: cursorName = IDC_ARROW; break;
    case HTLEFT:
    case HTRIGHT: cursorName = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: cursorName = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: cursorName = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: cursorName = IDC_SIZENESW; break;
    // Buttons and points without a code keep the default cursor, which BorderProc gets from the
    // old procedure.
    default: return false;
    }
    SetCursor(LoadCursor(nullptr, cursorName));
    return true;
}

void TvnBorderForm::callOld(TMessage& message) {
    if (OldBorderProc) OldBorderProc(message);
}

// Takes the one pixel under the mouse out of the window's region, so that further mouse input
// there reaches the window beneath. UpdateRgn later puts the ordinary region back.
void TvnBorderForm::mouseHole(TMessage& message) {
    if (TvSkinManager* m = manager()) m->SetActiveGraphControl(nullptr);
    MouseRgnChanging = true;
    const HWND window = BorderWindow->Handle();
    HRGN region = MakeRgn(0, 0);
    // Null means that the whole window shows, but a pixel can be cut only from a real region, so a
    // full one is made.
    if (!region) {
        const TRect wr = windowRect(window);
        region = CreateRectRgn(0, 0, wr.Width(), wr.Height());
    }
    const int x = GET_X_LPARAM(message.LParam), y = GET_Y_LPARAM(message.LParam);
    HRGN dot = CreateRectRgn(x, y, x + 1, y + 1);
    CombineRgn(region, region, dot, RGN_XOR);
    DeleteObject(dot);
    // Over a modal form the region is dropped and the window keeps its own. In the other case
    // SetWindowRgn takes the region over, so it must not be deleted.
    if (SkinProvider && SkinProvider->Form->FormState().Contains(fsModal)) DeleteObject(region);
    else SetWindowRgn(window, region, FALSE);
    NeedRgnUpdate = true;
    MouseRgnChanging = false;
}

void TvnBorderForm::BorderProc(TMessage& message) {
    const HWND owner = OwnerHandle();
    switch (message.Msg) {
    case WM_ERASEBKGND:
    case WM_NCPAINT: message.Result = 1; return;  // the picture comes from UpdateLayeredWindow alone
    case WM_SHOWWINDOW: showWindowMessage(message); return;
    case WM_SETCURSOR:
        // A cursor set here is reported as handled, or the default procedure would replace it.
        if (!Ex_WMSetCursor(message)) callOld(message);
        else message.Result = 1;
        return;
    case WM_MOUSEACTIVATE:
        // The border itself does not take activation; the owner is brought to the front instead,
        // unless it is disabled. MA_NOACTIVATE still lets the click through to the handlers below.
        message.Result = MA_NOACTIVATE;
        if (owner && IsWindowEnabled(owner)) SetForegroundWindow(owner);
        return;
    case WM_WINDOWPOSCHANGING: windowPosChanging(message); return;
    case WM_WINDOWPOSCHANGED: windowPosChanged(message); return;
    case WM_NCHITTEST:
        // Over the shadow the old procedure's answer stands, while frame points are answered with
        // HTOBJECT below.
        if (MouseAboveTheShadow(message)) {
            callOld(message);
            return;
        }
        callOld(message);
        // Every frame point counts as non-client; the real code is worked out per message.
        message.Result = HTOBJECT;
        return;
    case WM_NCMOUSEMOVE: {
        if (TvSkinManager* m = manager()) m->SetActiveGraphControl(nullptr);
        const int code = Ex_WMNCHitTest(message);
        message.Result = code;
        // Buttons and title bar items light up; any other code, such as HTCAPTION, clears the
        // highlight with 0.
        if (code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE || code == HTHELP || (code >= 1000 && code <= 2100))
            SetHotHT(code);
        else
            SetHotHT(0);
        return;
    }
    case WM_NCLBUTTONDOWN: ncLButtonDown(message); return;
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
        if (MouseAboveTheShadow(message)) return;
        if (owner) SendMessage(owner, message.Msg, static_cast<WPARAM>(-1), message.LParam);
        return;
    case WM_NCRBUTTONDOWN:
        if (MouseAboveTheShadow(message)) return;
        // A right press carries the code worked out here, whereas the releases above are sent with
        // -1 in its place.
        if (owner) SendMessage(owner, message.Msg, static_cast<WPARAM>(Ex_WMNCHitTest(message)), message.LParam);
        return;
    case WM_NCLBUTTONDBLCLK: ncLButtonDblClk(message); return;
    default: break;
    }
    if (message.Msg >= WM_MOUSEMOVE && message.Msg <= WM_MBUTTONDBLCLK) {
        // Client mouse messages arrive over the shadow only: a hole lets the mouse through.
        mouseHole(message);
        return;
    }
    callOld(message);
}

// Starts what a press on the frame means. A caption press may begin a blended drag run from here;
// a press on the icon goes to the owner as HTSYSMENU, and the rest goes to it with -1 as the code.
void TvnBorderForm::ncLButtonDown(TMessage& message) {
    if (MouseAboveTheShadow(message)) return;
    // A flag left set would stop UpdateExBordersPos from following the drag or resize that this
    // press may begin.
    InUpdate = false;
    message.WParam = static_cast<WPARAM>(-1);
    const int code = Ex_WMNCHitTest(message);
    const HWND owner = OwnerHandle();
    if (!owner) return;
    if (code == HTCAPTION && SkinProvider) {
        TvSkinManager* m = manager();
        TvnBlendOnMoving* blend = m ? m->AnimEffects()->BlendOnMoving() : nullptr;
        // With Aero on, the blended drag also needs a blend value other than 255 and the
        // provider's consent; with Aero off, the active setting is enough. A maximized or
        // minimized form is moved by the ordinary way.
        if (blend && blend->Active && !IsZoomed(owner) && !IsIconic(owner) &&
            (!AeroIsEnabled() || (blend->BlendValue != 255 && SkinProvider->AllowBlendOnMoving))) {
            // The drag that blends the form: it moves by its own loop.
            StartBlendOnMoving(SkinProvider);
            return;
        }
    }
    if (code == HTCAPTION && Dialog) {
        TvSkinManager* m = manager();
        const TvnBlendOnMoving* blend = m ? m->AnimEffects()->BlendOnMoving() : nullptr;
        if (blend && blend->Active) {
            StartBlendOnMovingDlg(Dialog);
            return;
        }
    }
    if (code == HTSYSMENU) {
        SendMessage(owner, message.Msg, HTSYSMENU, message.LParam);
        return;
    }
    SendMessage(owner, message.Msg, static_cast<WPARAM>(-1), message.LParam);
}

void TvnBorderForm::ncLButtonDblClk(TMessage& message) {
    TvSkinProvider* provider = SkinProvider;
    // The first press of the double click may have begun a border resize; it is ended at the
    // present point before the double click is carried out.
    if (provider && provider->ResizeMode == rmBorder && bInProcess) {
        POINT p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        ClientToScreen(provider->Form->Handle(), &p);
        provider->StopMove(p.X, p.Y);
        ReleaseCapture();
        bInProcess = false;
    }
    DoStartMove = false;
    const int code = Ex_WMNCHitTest(message);
    message.WParam = static_cast<WPARAM>(code);
    // For a dialog the double click does nothing more than reset the state above.
    if (!provider) return;
    TCustomForm* form = provider->Form;
    const HWND owner = form->Handle();
    TvSystemMenu* menu = provider->SkinSysMenu();
    TRect work;
    vnWorkRect(form, work);
    const int d = DiffBorder(this);
    switch (code) {
    case HTCAPTION:
        if ((provider->SysMenuTaken && menu && (menu->EnabledMax() || menu->EnabledRestore())) ||
            (!HaveBorder(provider) && IsIconic(owner))) {
            // A maximized or minimized form is restored, a normal one maximized. The command is
            // sent, so the menu's items are updated from the new state.
            SendMessage(owner, WM_SYSCOMMAND, IsZoomed(owner) || IsIconic(owner) ? SC_RESTORE : SC_MAXIMIZE, 0);
            if (menu) menu->UpdateItems(false);
        } else if (IsIconic(owner)) {
            SendMessage(owner, WM_SYSCOMMAND, SC_RESTORE, 0);
            if (menu) menu->UpdateItems(false);
        }
        message.WParam = 0;
        return;
    case HTSYSMENU: SendMessage(owner, WM_SYSCOMMAND, SC_CLOSE, 0); return;
    case HTLEFT:
    case HTRIGHT:
        if (form->BorderStyle() != bsSizeable) return;
        // The double click toggles. The first saves the left edge and the width and fills the work
        // area; the second puts them back but keeps the present top and height, so a vertical
        // stretch is not lost.
        if (provider->Flags & TvSkinProvider::kStretchedWidth) {
            form->SetBounds(provider->StretchUndo.Left, form->Top(), provider->StretchUndo.Width, form->Height());
            provider->Flags &= ~TvSkinProvider::kStretchedWidth;
        } else {
            provider->StretchUndo.Left = form->Left();
            provider->StretchUndo.Width = form->Width();
            // With a work area from 0 to 1920 and d = 4 the form gets the left edge 4 and the
            // width 1912, which leaves room for the skin's wider border.
            form->SetBounds(work.Left + d, form->Top(), work.Width() - 2 * d, form->Height());
            provider->Flags |= TvSkinProvider::kStretchedWidth;
        }
        return;
    case HTTOP:
    case HTBOTTOM: {
        if (form->BorderStyle() != bsSizeable) return;
        if (provider->Flags & TvSkinProvider::kStretchedHeight) {
            form->SetBounds(form->Left(), provider->StretchUndo.Top, form->Width(), provider->StretchUndo.Height);
            provider->Flags &= ~TvSkinProvider::kStretchedHeight;
        } else {
            const int t = DiffTitle(this);
            provider->StretchUndo.Top = form->Top();
            provider->StretchUndo.Height = form->Height();
            // The top leaves room for the skin's title and the bottom for its border: a work
            // height of 1040 with t = 6 and d = 4 gives the top 6 and the height 1030.
            form->SetBounds(form->Left(), work.Top + t, form->Width(), work.Height() - t - d);
            provider->Flags |= TvSkinProvider::kStretchedHeight;
        }
        return;
    }
    default: break;
    }
    if (code >= HTITEM && code <= HTITEMLAST && provider->TitleBar() && code - HTITEM < provider->TitleBar()->Items()->Count()) {
        // A double click on an item is one click more.
        TvnTitleBarItem* item = provider->TitleBar()->Items()->Items(code - HTITEM);
        // The item's running animation is ended before its hot and pressed states are set and the
        // click is carried out.
        item->FreeAnimation();
        provider->SetHotHT(code, true);
        provider->SetPressedHT(code);
        item->DoClick();
    }
}

void TvnBorderForm::showWindowMessage(TMessage& message) {
    TvSkinProvider* provider = SkinProvider;
    const bool mainForm = provider && Application && Application->MainForm() == provider->Form;
    if (vnLayered() && provider && !InAnimationProcess && Application && Application->MainFormOnTaskBar() &&
        provider->DrawNonClientArea() && mainForm) {
        const bool hiding = message.WParam == 0 && (message.LParam == 0 || message.LParam == SW_PARENTCLOSING);
        // While the form is being minimized the border must stay in view, so the hiding is
        // swallowed here.
        if (hiding && (provider->Flags & TvSkinProvider::kMinimizing)) {
            message.Result = 0;
            return;
        }
        if (hiding && !(provider->Flags & TvSkinProvider::kImageFrozen)) {
            TvSkinManager* m = manager();
            TvnFormHide* hide = m ? m->AnimEffects()->FormHide() : nullptr;
            if (provider->AllowAnimation && hide && hide->Active && hide->Time != 0 && m->ShowState != 2) {
                // The flag makes MakeRgn cut no hole, so the border shows the whole form while it
                // fades, and it keeps a second hide message from starting over.
                provider->Flags |= TvSkinProvider::kImageFrozen;
                TBitmap* image = GetFormImage(provider, true);
                delete SkinData->CacheBitmap;
                SkinData->CacheBitmap = image;
                // Left set on return, so that UpdateExBordersPos does not move or repaint the
                // frozen picture.
                InUpdate = true;
                SetFormBlendValue(BorderWindow->Handle(), image,
                                  provider->Form->AlphaBlend() ? provider->Form->AlphaBlendValue() : 255);
                SetWindowRgn(BorderWindow->Handle(), MakeRgn(0, 0), FALSE);
                SetWindowPos(BorderWindow->Handle(), HWND_TOP, 0, 0, 0, 0, 0x65B);
                return;
            }
        }
        if (hiding) return;
        callOld(message);
        return;
    }
    // For other forms and for dialogs the message ends here, and the old procedure does not see
    // it.
    if (mainForm) callOld(message);
}

void TvnBorderForm::windowPosChanging(TMessage& message) {
    TvSkinProvider* provider = SkinProvider;
    auto* pos = reinterpret_cast<WINDOWPOS*>(message.LParam);
    // Snapping applies to the blended drag of a form that is not maximized; a position of 0, 0 is
    // left alone.
    if (provider && pos && (provider->Flags & TvSkinProvider::kBlendOnMoving) && provider->ScreenSnap && !IsZoomed(OwnerHandle()) && (pos->x != 0 || pos->y != 0)) {
        TRect work;
        vnWorkRect(provider->Form, work);
        const TRect wr = windowRect(BorderWindow->Handle());
        const TRect m = ShadowSize();
        TvSkinManager* mgr = manager();
        const int e = mgr ? mgr->SkinData()->FormOffset : 0;
        const int b = provider->SnapBuffer;
        // The visible frame's edges (shadow excluded) snap to the work area; later rules win.
        const int w = wr.Width(), h = wr.Height();
        // With a work area ending at 1920, a window 820 wide, a right shadow of 10, no offset and
        // a buffer of 10, x = 1105 puts the visible edge at 1915. That is 5 away, so x becomes
        // 1110 and the edge lies at 1920.
        if (std::abs(pos->x + w + e - m.Right - work.Right) < b) pos->x = work.Right - w - e + m.Right;
        if (std::abs(pos->y + h + e - m.Bottom - work.Bottom) < b) pos->y = work.Bottom - h - e + m.Bottom;
        if (std::abs(pos->x + m.Left - e - work.Left) < b) pos->x = work.Left - m.Left + e;
        if (std::abs(pos->y + m.Top - e - work.Top) < b) pos->y = work.Top - m.Top + e;
        callOld(message);
        // The position is read back after the old procedure has run and remembered as the last
        // one.
        const TRect now = windowRect(BorderWindow->Handle());
        LastLeft = now.Left;
        LastTop = now.Top;
        return;
    }
    callOld(message);
}

void TvnBorderForm::windowPosChanged(TMessage& message) {
    KillAnimations();
    callOld(message);
    TvSkinProvider* provider = SkinProvider;
    // BorderWindow is tested here and not at the start, since ending the animations and the old
    // procedure may have released it.
    if (!provider || InState(provider, csDestroying) || InState(provider->Form, csDestroying) || !BorderWindow) return;
    if (provider->Form->FormStyle() != fsStayOnTop) return;
    const HWND owner = OwnerHandle();
    const bool top = AeroIsEnabled() && Application && Application->MainForm() == provider->Form && GetActiveWindow() == owner;
    // A stay-on-top form needs its border put back in order after each change. For the active main
    // form under Aero it joins the topmost windows; otherwise it goes right behind the owner.
    SetWindowPos(BorderWindow->Handle(), top ? HWND_TOPMOST : owner, 0, 0, 0, 0, 0x65B);
}

// Fills the four corners of a frame picture from the shadow template, each as large as the skin
// mask's borders there. The right and bottom corners are measured from the far edges of both
// pictures, so the two may differ in size.
void FillShadowCorners(TBitmap* image, TBitmap* shadowTemplate, const TRect& shadow, int topMask, int frameMask,
                       TvSkinManager* manager) {
    if (!manager || !image || !shadowTemplate) return;
    const int width = image->Width(), height = image->Height();
    const int tw = shadowTemplate->Width(), th = shadowTemplate->Height();
    auto corner = [&](const TRect& r, int fromX, int fromY, int imageIndex, int code) {
        // A mask without a border on one side gives an empty corner, which is skipped.
        if (r.Width() <= 0 || r.Height() <= 0) return;
        // A template smaller than the corner would give a negative source point; it is clamped to
        // 0.
        FillTransPixels32(image, shadowTemplate, r, TPoint{std::max(fromX, 0), std::max(fromY, 0)}, imageIndex, manager, code);
    };
    const int top = manager->IsValidImgIndex(topMask) ? topMask : frameMask;
    if (manager->IsValidImgIndex(top)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(top)];
        int l = md.LeftBorder, t = md.TopBorder;
        // When the frame's mask stands in for a missing title mask, its left corner is limited to
        // 8 by 8 pixels.
        if (top != topMask) {
            l = std::min(l, 8);
            t = std::min(t, 8);
        }
        corner(TRect{shadow.Left, shadow.Top, shadow.Left + l, shadow.Top + t}, shadow.Left, shadow.Top, top, 13);
        const int r = md.RightBorder, tr = md.TopBorder;
        // With a picture 800 wide, a template 100 wide, a right shadow of 10 and a border of 6 the
        // corner covers columns 784 to 790 and is read from column 84.
        corner(TRect{width - shadow.Right - r, shadow.Top, width - shadow.Right, shadow.Top + tr}, tw - shadow.Right - r,
               shadow.Top, top, 14);
    }
    if (manager->IsValidImgIndex(frameMask)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(frameMask)];
        const int l = md.LeftBorder, r = md.RightBorder, b = md.BottomBorder;
        corner(TRect{shadow.Left, height - shadow.Bottom - b, shadow.Left + l, height - shadow.Bottom}, shadow.Left,
               th - shadow.Bottom - b, frameMask, 16);
        corner(TRect{width - shadow.Right - r, height - shadow.Bottom - b, width - shadow.Right, height - shadow.Bottom},
               tw - shadow.Right - r, th - shadow.Bottom - b, frameMask, 17);
    }
}
