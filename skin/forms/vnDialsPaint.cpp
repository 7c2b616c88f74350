// The skinned dialog's image: frame and background, the title band with icon, caption text and
// buttons, its copies onto the window, one caption button redrawn alone, and the window region
// cut from the border image.
#include <algorithm>
#include <memory>

#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/Resources.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vnDials.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

TvSkinManager* managerOf(const TvnMainWnd* adapter) {
    return adapter->FSkinData ? adapter->FSkinData->GetSkinManager() : nullptr;
}

const TvMaskData* maskOf(TvSkinManager* manager, int index) {
    return manager && manager->IsValidImgIndex(index) ? &manager->SkinImages()[static_cast<std::size_t>(index)] : nullptr;
}

HDC dcOf(TBitmap* bitmap) { return bitmap->Canvas()->Handle(); }

// The caption text: one centred line, no prefix, end ellipsis.
constexpr UINT kCaptionFlags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
// Glyph looks of DrawSkinGlyph: as it is, and dimmed.
constexpr int kNormalLook = 1, kDimmedLook = 2;

// "BICONNORM" of the global section, else of the dialog's own section.
int restoreImage(TvSkinManager* m, TvCommonData* data) {
    const int global = m->GetMaskIndex(m->GetSkinIndex("GLOBALINFO"), "GLOBALINFO", "BICONNORM");
    return global >= 0 ? global : m->GetMaskIndex(data->SectionIndex, data->SkinSection, "BICONNORM");
}

}  // namespace

// ---- The image ----

void TvnDialogWnd::PaintAll() {
    if (FAnimFlags & 0x80) return;
    TvSkinManager* m = managerOf(this);
    if (!m) return;
    refreshGeometry();
    const int width = FWndSize.cx, height = FWndSize.cy;
    if (!FSkinData->CacheBitmap) FSkinData->CacheBitmap = CreateBmp32(width, height);
    TBitmap* image = FSkinData->CacheBitmap;
    if (image->Width() != width || image->Height() != height) image->SetSize(width, height);
    const int captionBottom = SysBorderHeight(FHandle, nullptr, false) + CaptionHeight(true);
    TRect r{0, 0, width, height};
    if (iconic()) r.Bottom = captionBottom + 1;
    if (!FSkinData->BackgroundDirty) return;
    FRegionDirty = true;
    if (m->IsValidSkinIndex(FSkinData->SectionIndex)) {
        const int state = FFormActive ? 1 : 0;
        PaintItem(FSkinData, EmptyCI, true, state, r, TPoint{0, 0}, image, false);
        if (CaptionHeight(true) != 0) {
            const TCacheInfo ci = MakeCacheInfo(image, OffsetX(), OffsetY());
            if (m->IsValidSkinIndex(FTitleSectionIdx))
                PaintItem(FTitleSectionIdx, FTitleSection, ci, true, state,
                          iconic() ? r : TRect{r.Left, r.Top, r.Right, captionBottom}, TPoint{0, 0}, image, m);
            drawAppIcon(image);
            paintCaptionText(image, captionBottom);
        }
        // The caption's right end before the buttons: a single button's background comes back
        // from it.
        const int saveWidth = SysBorderWidth(FHandle, nullptr, true) + TitleBtnsWidth() + 10;
        const int saveHeight = SysBorderHeight(FHandle, nullptr, true) + CaptionHeight(true);
        FWorkBitmap->SetSize(std::max(saveWidth, 0), std::max(saveHeight, 0));
        BitBlt(dcOf(FWorkBitmap), 0, 0, saveWidth, saveHeight, dcOf(image), width - saveWidth, 0, SRCCOPY);
        if (CaptionHeight(true) != 0) PaintBorderIcons();
    }
    FSkinData->BackgroundDirty = false;
}

void TvnDialogWnd::drawAppIcon(TBitmap* image) {
    if (!FTitleIcon) return;
    const int size = GetSystemMetrics(SM_CXSMICON), height = GetSystemMetrics(SM_CYSMICON);
    TvSkinManager* m = managerOf(this);
    const int x = SysBorderWidth(FHandle, nullptr, true) + (m ? m->SkinData()->BILeft : 0);
    const int y = (SysBorderHeight(FHandle, nullptr, true) + CaptionHeight(true) - height) / 2;
    HICON copy = static_cast<HICON>(CopyImage(FTitleIcon, IMAGE_ICON, size, height, LR_COPYFROMRESOURCE));
    if (copy) {
        DrawIconEx(dcOf(image), x, y, copy, size, height, 0, nullptr, DI_NORMAL);
        DestroyIcon(copy);
    } else if (HICON fallback = LoadIcon(nullptr, IDI_APPLICATION)) {
        DrawIconEx(dcOf(image), x, y, fallback, size, height, 0, nullptr, DI_NORMAL);
    }
}

void TvnDialogWnd::paintCaptionText(TBitmap* image, int captionBottom) {
    TvSkinManager* m = managerOf(this);
    const TvSkinData& global = *m->SkinData();
    TRect t{SysBorderWidth(FHandle, nullptr, true) + (FTitleIcon ? IconRect().Width() : 0) + global.BILeft + 4, 2,
            image->Width() - TitleBtnsWidth() - 6, captionBottom};
    if (t.Width() <= 0 || t.Height() <= 0) return;
    TCanvas* canvas = image->Canvas();
    canvas->Font()->SetHandle(vnGetTitleFont());
    const String text = FWindowText;
    const int textHeight = vnTextExtent(canvas, text.empty() ? String("W") : text).cy;
    t.Top += (t.Height() - textHeight) / 2;
    t.Bottom = t.Top + textHeight;
    UINT flags = kCaptionFlags;
    if (GetWindowLongW(FHandle, GWL_EXSTYLE) & (WS_EX_RTLREADING | WS_EX_LAYOUTRTL)) flags |= DT_RIGHT | DT_RTLREADING;
    const bool active = FFormActive;
    if (m->IsValidSkinIndex(FCaptionSectionIdx)) {
        // The caption plate lies under the text, over a copy of the image.
        TRect plate = t;
        vnDrawText(canvas->Handle(), text, plate, flags | DT_CALCRECT);
        plate = TRect{plate.Left - 4, plate.Top - 2, plate.Right + 4, plate.Bottom + 2};
        std::unique_ptr<TBitmap> copy(CreateBmp32(image->Width(), image->Height()));
        BitBlt(dcOf(copy.get()), 0, 0, image->Width(), image->Height(), dcOf(image), 0, 0, SRCCOPY);
        PaintItem(FCaptionSectionIdx, "CAPTION", MakeCacheInfo(copy.get(), plate.Left, plate.Top), true, active ? 1 : 0,
                  plate, TPoint{0, 0}, image, m);
    }
    const int textSection = FCaptionSectionIdx >= 0 ? FCaptionSectionIdx : FTitleSectionIdx;
    if (m->IsValidSkinIndex(textSection)) {
        const TvGeneralData& section = m->SkinSections()[static_cast<std::size_t>(textSection)];
        const int glowSize = active ? section.HotGlowSize : section.GlowSize;
        if (!x64woAero && glowSize != 0) {
            TBitmap* glowCache = nullptr;
            vnDrawGlowForText(image, text, t, flags, 0, glowSize, active ? section.HotGlowColor : section.GlowColor,
                              glowCache);
            delete glowCache;
        }
        vnWriteTextEx(canvas, text, true, t, flags, textSection, active, m);
    }
    canvas->Font()->SetHandle(nullptr);
}

void TvnDialogWnd::paintButton(TBitmap* image, TvCaptionButton& button, int maskIndex, bool enabled) {
    TvSkinManager* m = managerOf(this);
    const TvMaskData* md = maskOf(m, maskIndex);
    if (!md) return;
    const int look = FFormActive && enabled ? kNormalLook : kDimmedLook;
    DrawSkinGlyph(image, TPoint{button.BtnRect.Left, button.BtnRect.Top}, std::max(button.BtnState, 0), look, *md,
                  MakeCacheInfo(image));
}

void TvnDialogWnd::PaintBorderIcons() {
    TvSkinManager* m = managerOf(this);
    TBitmap* image = FSkinData->CacheBitmap;
    if (!m || !image || !(FSavedStyle & WS_SYSMENU)) return;
    const TvSkinData& global = *m->SkinData();
    const int bigClose = m->GetMaskIndex(m->GetSkinIndex("GLOBALINFO"), "GLOBALINFO", "BICONCLOSE");
    const bool bigSpacing = FBorderStyle == vnbsSingle || FBorderStyle == vnbsSizeable ||
                            (FBtnClose.MaskIndex >= 0 && FBtnClose.MaskIndex == bigClose);
    int x = image->Width() - global.BIRight - SysBorderWidth(FHandle, nullptr, true);
    auto place = [&](TvCaptionButton& button, int maskIndex, bool enabled, bool help) {
        if (!maskOf(m, maskIndex)) return;
        const int width = SysButtonWidth(button), height = ButtonHeight(maskIndex);
        button.BtnRect.Right = x;
        button.BtnRect.Left = x - width;
        if (button.BigImage && global.BIVAlign == 1 && !help)
            button.BtnRect.Top = 0;
        else
            button.BtnRect.Top = (CaptionHeight(true) - height + SysBorderHeight(FHandle, nullptr, true)) / 2;
        button.BtnRect.Bottom = button.BtnRect.Top + height;
        paintButton(image, button, maskIndex, enabled);
        x = button.BtnRect.Left - (bigSpacing ? global.BISpace : 0);
    };
    place(FBtnClose, FBtnClose.MaskIndex, EnabledClose(), false);
    if (VisibleMax()) {
        if (zoomed()) place(FBtnMax, restoreImage(m, FSkinData), EnabledRestore(), false);
        else place(FBtnMax, FBtnMax.MaskIndex, EnabledMax(), false);
    }
    if (VisibleMin()) {
        if (iconic()) place(FBtnMin, restoreImage(m, FSkinData), EnabledRestore(), false);
        else place(FBtnMin, FBtnMin.MaskIndex, EnabledMin(), false);
    }
    if (VisibleHelp()) place(FBtnHelp, FBtnHelp.MaskIndex, true, true);
}

void TvnDialogWnd::RepaintButton(int code) {
    TvCaptionButton* button = buttonOf(code);
    TBitmap* image = FSkinData->CacheBitmap;
    TvSkinManager* m = managerOf(this);
    if (!button || !image || !m || button->BtnState == -1) return;
    if (button->BtnRect.Left <= SysBorderWidth(FHandle, nullptr, true) + GetSystemMetrics(SM_CXSMICON)) return;
    const int width = SysButtonWidth(*button), height = ButtonHeight(button->MaskIndex);
    BitBlt(dcOf(image), button->BtnRect.Left, button->BtnRect.Top, width, height, dcOf(FWorkBitmap),
           FWorkBitmap->Width() - (image->Width() - button->BtnRect.Left), button->BtnRect.Top, SRCCOPY);
    int maskIndex = button->MaskIndex;
    bool enabled = true;
    switch (code) {
    case HTCLOSE: enabled = EnabledClose(); break;
    case HTMAXBUTTON:
        if (zoomed()) {
            maskIndex = restoreImage(m, FSkinData);
            enabled = EnabledRestore();
        } else if (iconic()) {
            const int global = m->GetMaskIndex(m->GetSkinIndex("GLOBALINFO"), "GLOBALINFO", "BICONMAX");
            maskIndex = global >= 0 ? global : m->GetMaskIndex(FSkinData->SectionIndex, FSkinData->SkinSection, "BICONMAX");
            enabled = EnabledMax();
        } else {
            enabled = EnabledMax();
        }
        break;
    case HTMINBUTTON:
        if (iconic()) maskIndex = restoreImage(m, FSkinData);
        enabled = iconic() ? EnabledRestore() : EnabledMin();
        break;
    default: break;
    }
    if (const TvMaskData* md = maskOf(m, maskIndex)) {
        const bool dimmed = !enabled || (button->BtnState == 0 && !FFormActive);
        DrawSkinGlyph(image, TPoint{button->BtnRect.Left, button->BtnRect.Top}, button->BtnState,
                      dimmed ? kDimmedLook : kNormalLook, *md, MakeCacheInfo(image));
    }
    const HDC dc = GetWindowDC(FHandle);
    const int saved = SaveDC(dc);
    BitBlt(dc, button->BtnRect.Left, button->BtnRect.Top, button->BtnRect.Width(), button->BtnRect.Height(), dcOf(image),
           button->BtnRect.Left, button->BtnRect.Top, SRCCOPY);
    RestoreDC(dc, saved);
    ReleaseDC(FHandle, dc);
    if (button->GlowHandle != -1) HideGlow(button->GlowHandle);
}

// ---- Copies to the window ----

void TvnDialogWnd::PaintCaption(HDC dc) {
    const int a = SysBorderHeight(FHandle, nullptr, true) + CaptionHeight(true) + (iconic() ? 1 : 0);
    if (FSkinData->BackgroundDirty) {
        PaintAll();
        FSkinData->SetUpdating(false);
    }
    TBitmap* image = FSkinData->CacheBitmap;
    if (!image) return;
    const HDC source = dcOf(image);
    const int w = FWndSize.cx, h = FWndSize.cy;
    const int bw = SysBorderWidth(FHandle, nullptr, true), bh = SysBorderHeight(FHandle, nullptr, true);
    BitBlt(dc, 0, 0, w, HeaderHeight(), source, 0, 0, SRCCOPY);
    BitBlt(dc, 0, a, bw, h, source, 0, a, SRCCOPY);
    BitBlt(dc, bw, h - bh, w - bw, bh, source, bw, h - bw, SRCCOPY);
    BitBlt(dc, w - bw, a, bw, h, source, image->Width() - bw, a, SRCCOPY);
}

void TvnDialogWnd::PaintForm(HDC dc) {
    if (FSkinData->BackgroundDirty) PaintAll();
    if (TBitmap* image = FSkinData->CacheBitmap)
        BitBlt(dc, 0, 0, FWndSize.cx, FWndSize.cy, dcOf(image), SysBorderWidth(FHandle, nullptr, true), HeaderHeight(),
               SRCCOPY);
    SetParentUpdated(FHandle);
}

// ---- The window region ----

void TvnDialogWnd::FillArOR() {
    FRegionCuts.clear();
    TvSkinManager* m = managerOf(this);
    if (!m) return;
    if (const TvMaskData* border = maskOf(m, FSkinData->BorderImageIndex)) {
        AddRgn(FRegionCuts, FWndSize.cx, *border, 0, false);
        AddRgn(FRegionCuts, FWndSize.cx, *border, FWndSize.cy - border->BottomBorder, true);
    }
    if (m->IsValidSkinIndex(FTitleSectionIdx))
        if (const TvMaskData* title = maskOf(m, m->GetMaskIndex(FTitleSectionIdx, FTitleSection, "BORDERSMASK")))
            AddRgn(FRegionCuts, FWndSize.cx, *title, 0, false);
}

void TvnDialogWnd::UpdateRgn(bool redraw) {
    if (FBorderStyle == vnbsNone && !iconic()) return;
    // A window that keeps its own region answers the region query with its code.
    if (SendMessage(FHandle, 0xBC4D, 0x41A2, 0) == 0x41A2) return;
    DlgRgnUpdating = true;
    SetWindowRgn(FHandle, GetRgnFromArOR(0, 0), redraw ? TRUE : FALSE);
}

HRGN TvnDialogWnd::GetRgnFromArOR(int x, int y) {
    HRGN region = CreateRectRgn(x, y, x + FWndSize.cx, y + FWndSize.cy);
    for (const TRect& cut : FRegionCuts) {
        HRGN hole = CreateRectRgn(x + cut.Left, y + cut.Top, x + cut.Right, y + cut.Bottom);
        CombineRgn(region, region, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    return region;
}
