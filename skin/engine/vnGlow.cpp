/*
 * Draws a skin section's glow image into a 32-bit picture and shows it around a control as a
 * layered window. ShowGlow finds the image, stores a new effect in vnGlowList and returns its
 * position, which HideGlow later takes to free it. The list owns its effects through plain
 * pointers, so they have to be deleted through HideGlow or ClearGlows. Start-up and shut-down are
 * counted, and the last shut-down frees what is left.
 */
#include "skin/engine/vnGlow.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Screen.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

std::vector<TvnGlowEffect*> vnGlowList;
BLENDFUNCTION vnGlowBlend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
bool bGlowingDestroying = false;

namespace {

int vnGlowInitCount = 0;

}  // namespace

// ---- TvnGlowEffect ----

TvnGlowEffect::~TvnGlowEffect() {
    Picture.reset();
    if (!GlowWindow) return;
    // While the manager goes or the program ends the window goes at once; otherwise it is released,
    // since the glow may be freed from inside one of the window's own messages.
    if (InState(Manager, csDestroying) || (Application && Application->Terminated())) {
        FreeWindow();
    } else {
        // The replaced procedure captures this effect, and a released form can still get messages
        // after the effect is gone, so its own procedure must be back first.
        GlowWindow->WindowProc = SavedWndProc;
        GlowWindow->Release();
        GlowWindow = nullptr;
    }
}

void TvnGlowEffect::FreeWindow() {
    if (!GlowWindow) return;
    GlowWindow->WindowProc = SavedWndProc;
    bGlowingDestroying = true;
    GlowWindow->Free();
    bGlowingDestroying = false;
    GlowWindow = nullptr;
}

void TvnGlowEffect::CreateAlphaBmp(int width, int height) {
    Picture.reset(CreateBmp32(width, height));
    // Zero in all four bytes is a transparent pixel, so whatever the skin image leaves undrawn
    // shows nothing.
    for (int y = 0; y < height; ++y) FillLongword(Picture->ScanLine(y), width, 0);
    if (Manager && Manager->IsValidImgIndex(ImageIndex))
        DrawSkinRect(Picture.get(), TRect{0, 0, width, height}, true, EmptyCI,
                     Manager->SkinImages()[static_cast<std::size_t>(ImageIndex)], 0, false, Manager);
}

void TvnGlowEffect::WndProc(TMessage& message) {
    if (message.Msg == WM_NCHITTEST) {
        message.Result = HTTRANSPARENT;
        return;
    }
    SavedWndProc(message);
}

void TvnGlowEffect::Show(const TRect& r, const TRect& visible, HWND ownerWnd) {
    if (GlowWindow) return;
    GlowWindow = new TForm(nullptr);
    GlowWindow->SetTag(-98);
    SavedWndProc = GlowWindow->WindowProc;
    GlowWindow->WindowProc = [this](TMessage& message) { WndProc(message); };
    TControlStyle style = GlowWindow->ControlStyle();
    style.Exclude(csCaptureMouse);
    GlowWindow->SetControlStyle(style);
    GlowWindow->SetBorderStyle(bsNone);
    GlowWindow->SetVisible(false);

    const int ml = Manager->MaskWidthLeft(ImageIndex);
    const int mt = Manager->MaskWidthTop(ImageIndex);
    const int mr = Manager->MaskWidthRight(ImageIndex);
    const int mb = Manager->MaskWidthBottom(ImageIndex);
    // A glow reaches no further out than its image's borders: a negative inset, which would
    // widen it without end, counts as none.
    const int inset = std::max(Inset, 0);
    // Each side grows by the image's border and shrinks by the inset. A control 100 wide with
    // borders of 10 and an inset of 2 gives 100 + 10 + 10 - 4 = 116.
    int w = r.Width() + ml + mr - 2 * inset;
    int h = r.Height() + mt + mb - 2 * inset;
    vnGlowBlend.SourceConstantAlpha = 255;
    if (w <= 0 || h <= 0) return;
    CreateAlphaBmp(w, h);

    // A partly hidden control gets the part of the glow around what shows.
    int cutLeft = 0;
    int cutTop = 0;
    if (visible.Width() != r.Width() || visible.Height() != r.Height()) {
        // A cut side loses its border along with the hidden part. If that control shows only 40 to
        // 100, the left cut is 10 + 40 - 2 = 48, which leaves 68 of the 116.
        cutLeft = visible.Left != 0 ? ml + visible.Left - inset : 0;
        cutTop = visible.Top != 0 ? mt + visible.Top - inset : 0;
        int cutRight = 0;
        // Without a left cut the picture still begins with the left border: showing 0 to 60 cuts
        // 100 + 10 - 60 - 2 = 48, leaving 8 of border and 60 of control.
        if (visible.Right != r.Width())
            cutRight = cutLeft != 0 ? w - cutLeft - visible.Width() : r.Width() + mr - visible.Width() - inset;
        int cutBottom = 0;
        if (visible.Bottom != r.Height())
            cutBottom = cutTop != 0 ? h - cutTop - visible.Height() : r.Height() + mb - visible.Height() - inset;
        w -= cutLeft + cutRight;
        h -= cutTop + cutBottom;
        // Nothing of the glow is left around what shows.
        if (w <= 0 || h <= 0) {
            Picture.reset();
            return;
        }
        if (cutLeft != 0 || cutTop != 0) {
            std::unique_ptr<TBitmap> part(CreateBmp32(w, h));
            BitBlt(part->Canvas()->Handle(), 0, 0, w, h, Picture->Canvas()->Handle(), cutLeft, cutTop, SRCCOPY);
            Picture = std::move(part);
        }
    }

    const HWND glow = GlowWindow->Handle();
    GlowWindow->SetBounds(GlowWindow->Left(), GlowWindow->Top(), w, h);
    if (GetWindowLongPtr(ownerWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        GlowWindow->SetFormStyle(fsStayOnTop);
        SetWindowPos(glow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        // Right above the owner: after the window in front of it, or at the top when nothing is
        // in front (placing it after the owner would hide it behind the owner).
        const HWND before = GetWindow(ownerWnd, GW_HWNDPREV);
        SetWindowPos(glow, before && before != glow ? before : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    // The corner moves with the cut. Uncut, the example starts 8 left of the control (2 - 10);
    // with a left cut of 48 it starts 40 to the right, where the visible part begins.
    const int x = r.Left + inset + cutLeft - ml;
    const int y = r.Top + inset + cutTop - mt;
    // WS_EX_LAYERED has to be set before UpdateLayeredWindow, which fails on a window without it.
    SetWindowLongPtr(glow, GWL_EXSTYLE, GetWindowLongPtr(glow, GWL_EXSTYLE) | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW |
                                            WS_EX_LAYERED | WS_EX_NOACTIVATE);
    SetWindowPos(glow, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    HDC screen = GetDC(nullptr);
    SIZE size{w, h};
    POINT source{0, 0};
    // The null position leaves the window where SetWindowPos put it. The system keeps its own copy
    // of the pixels, so Picture can be freed afterwards.
    UpdateLayeredWindow(glow, screen, nullptr, &size, Picture->Canvas()->Handle(), &source, 0, &vnGlowBlend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
    ShowWindow(glow, SW_SHOWNOACTIVATE);
    Picture.reset();
}

// ---- The glow list ----

int ShowGlow(const TRect& r, const TRect& visible, const String& section, const String& prop, int inset, int,
             HWND ownerWnd, TvSkinManager* manager) {
    if (!vnLayered()) return -1;
    auto effect = std::make_unique<TvnGlowEffect>();
    effect->Manager = manager ? manager : DefaultManager;
    if (!effect->Manager) return -1;
    effect->ImageIndex = effect->Manager->GetMaskIndex(effect->Manager->GetSkinIndex(section), section, prop + "0");
    if (effect->ImageIndex < 0) return -1;
    effect->Inset = inset;
    vnGlowList.push_back(effect.get());
    const int index = static_cast<int>(vnGlowList.size()) - 1;
    // The list already holds the pointer, so release() keeps the unique_ptr from deleting the
    // effect as well.
    effect.release()->Show(r, visible, ownerWnd);
    return index;
}

void HideGlow(std::int32_t& index) {
    if (index < 0 || index >= static_cast<int>(vnGlowList.size()) || !vnGlowList[static_cast<std::size_t>(index)]) return;
    TvnGlowEffect*& slot = vnGlowList[static_cast<std::size_t>(index)];
    // With the window freed here, the destructor finds none and skips its delayed Release.
    slot->FreeWindow();
    delete slot;
    slot = nullptr;
    index = -1;
}

void ClearGlows(bool restore) {
    for (TvnGlowEffect*& effect : vnGlowList) {
        if (!effect) continue;
        // Without restore, the effect's destructor chooses between freeing the window at once and
        // releasing it.
        if (restore) effect->FreeWindow();
        delete effect;
        effect = nullptr;
    }
    vnGlowList.clear();
}

void vnGlowInitialization() {
    if (vnGlowInitCount++ != 0) return;
    vnGlowList.clear();
    vnGlowBlend = BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
}

void vnGlowFinalization() {
    if (vnGlowInitCount == 0 || --vnGlowInitCount != 0) return;
    ClearGlows(false);
    vnGlowList.shrink_to_fit();
}
