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
#include "skin/engine/vManagerOf.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vnFormsUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// The caption text: one centred line, no prefix, end ellipsis.
constexpr UINT kDialCaptionFlags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
// Glyph looks of DrawSkinGlyph: as it is, and dimmed.
constexpr int kNormalLook = 1, kDimmedLook = 2;

// "BICONNORM" of the global section, else of the dialog's own section.
int restoreImage(TvSkinManager* m, TvCommonData* data) {
    // The global section wins, and the dialog's own section is asked only when the global lookup
    // comes back negative. Both the full painting and the redraw of one button get their restore
    // glyph here, so the two cannot disagree on it.
    const int global = m->GetMaskIndex(m->GetSkinIndex("GLOBALINFO"), "GLOBALINFO", "BICONNORM");
    return global >= 0 ? global : m->GetMaskIndex(data->SectionIndex, data->SkinSection, "BICONNORM");
}

// Hides a glow shown for the button.
void hideGlow(TvCaptionButton& button) {
    // A handle of -1 means that no glow is shown. It is put back to -1 after hiding, so a second
    // call for the same button does nothing.
    if (button.GlowHandle != -1) HideGlow(button.GlowHandle);
    button.GlowHandle = -1;
}

}  // namespace

// ---- The image ----

void TvnDialogWnd::PaintAll() {
    // During a blended drag the cached image is the picture being moved, so it must not change.
    // The dirty flag is left as it is, and a call after the drag still rebuilds the image.
    if (FAnimFlags & kBlendOnMoving) return;
    TvSkinManager* m = managerOf(this);
    if (!m) return;
    refreshGeometry();
    TvnBorderForm* border = FExBorderWnd;
    const TRect sh = ShadowSize();
    int width = FWndSize.cx, height = FWndSize.cy;
    // With a 300 by 200 window, a border difference of 2, a title difference of 5 and shadow
    // margins of 10 on every side, the image becomes 300 + 4 + 20 = 324 wide and 200 + 2 + 5 + 20
    // = 227 high. An iconic dialog grows in height only.
    if (border) {
        // The border window's picture: the frame grown to the skin's widths, and the shadow.
        height += DiffBorder(border) + DiffTitle(border) + sh.Top + sh.Bottom;
        if (!iconic()) width += 2 * DiffBorder(border) + sh.Left + sh.Right;
    }
    if (!FSkinData->CacheBitmap) FSkinData->CacheBitmap = CreateBmp32(width, height);
    TBitmap* image = FSkinData->CacheBitmap;
    if (image->Width() != width || image->Height() != height) image->SetSize(width, height);
    const int captionBottom = SysBorderHeight(FHandle, border, false) + CaptionHeight(true) + sh.Top;
    TRect r{sh.Left, sh.Top, width - sh.Right, height - sh.Bottom};
    if (iconic()) r.Bottom = captionBottom - sh.Bottom + 1;
    // Everything below runs only for a stale image. The size and the rectangles above are worked
    // out on each call, but a clean image is not painted again.
    if (!FSkinData->BackgroundDirty) return;
    FRegionDirty = true;
    if (m->IsValidSkinIndex(FSkinData->SectionIndex)) {
        const int state = FFormActive ? 1 : 0;
        // In template mode the shadow template brings the whole frame with it. So only the
        // background is painted first, and the title layer has to wait until the template has been
        // drawn, or the template would cover the icon and the text.
        const bool templateMode = border && m->SkinData()->BorderMode == 1;
        if (border) {
            // The shadow margins start transparent.
            FillDC(dcOf(image), TRect{0, 0, width, height}, 0);
            FillAlphaRect(image, TRect{0, 0, width, height}, 0);
        }
        if (templateMode)
            PaintItemBG(FSkinData->SectionIndex, FSkinData->SkinSection, EmptyCI, state, r, TPoint{0, 0}, image, m);
        else
            PaintItem(FSkinData, EmptyCI, true, state, r, TPoint{0, 0}, image, false);
        // Outside template mode the title is drawn before the alpha of the frame is set to 255, so
        // that call also makes the title's pixels opaque.
        if (!templateMode) paintTitleLayer(image, r, captionBottom, false);
        if (border) {
            // The layers above were drawn through the DC, which leaves no alpha: the frame inside
            // the shadow is opaque.
            FillAlphaRect(image, r, 255);
            // This must follow the opaque fill: the shadow step makes the see-through corners of
            // the frame show the shadow again, and a later fill with 255 would undo that.
            paintShadow(image, captionBottom, templateMode);
            if (templateMode) paintTitleLayer(image, r, captionBottom, true);
        }
        // The caption's right end before the buttons: a single button's background comes back
        // from it.
        const int saveWidth = SysBorderWidth(FHandle, border, true) + TitleBtnsWidth() + sh.Right + 10;
        const int saveHeight = SysBorderHeight(FHandle, border, true) + CaptionHeight(true) + sh.Top;
        // The strip is measured from the right edge of the image, with 10 pixels to spare to the
        // left of the buttons. RepaintButton relies on this alignment to the right when it looks
        // up a button's background.
        FWorkBitmap->SetSize(std::max(saveWidth, 0), std::max(saveHeight, 0));
        BitBlt(dcOf(FWorkBitmap), 0, 0, saveWidth, saveHeight, dcOf(image), width - saveWidth, 0, SRCCOPY);
        // The buttons are drawn only after the strip has been saved. If they were drawn earlier,
        // the strip would hold their old look, and each single redraw would paint the new glyph
        // over the old one.
        if (CaptionHeight(true) != 0) PaintBorderIcons();
    }
    FSkinData->BackgroundDirty = false;
}

// Draws the title band from back to front: the title section's background, then the icon, then the
// text. In template mode the background is left out, because the frame already drawn from the
// template serves as the band. A caption height of 0 draws nothing.
void TvnDialogWnd::paintTitleLayer(TBitmap* image, const TRect& frame, int captionBottom, bool templateMode) {
    if (CaptionHeight(true) == 0) return;
    TvSkinManager* m = managerOf(this);
    if (!templateMode && m->IsValidSkinIndex(FTitleSectionIdx)) {
        const TCacheInfo ci = MakeCacheInfo(image, OffsetX(), OffsetY());
        PaintItem(FTitleSectionIdx, FTitleSection, ci, true, FFormActive ? 1 : 0,
                  iconic() ? frame : TRect{frame.Left, frame.Top, frame.Right, captionBottom}, TPoint{0, 0}, image, m);
    }
    drawAppIcon(image);
    paintCaptionText(image, frame, captionBottom, templateMode);
}

// The border window's shadow (and in template mode its whole frame) from the manager's shadow
// template of the active or inactive look; outside template mode the frame's see-through corner
// pixels show the shadow under them.
void TvnDialogWnd::paintShadow(TBitmap* image, int captionBottom, bool templateMode) {
    TvSkinManager* m = managerOf(this);
    TBitmap* shadowTemplate = FFormActive ? m->ShadowTemplateActive() : m->ShadowTemplateInactive();
    // The border window gets the template even when it is null or empty. Only the drawing that
    // follows depends on a usable one.
    FExBorderWnd->ShadowTemplate = shadowTemplate;
    if (!shadowTemplate || shadowTemplate->Empty()) return;
    const TRect sh = ShadowSize();
    const TRect whole{0, 0, image->Width(), image->Height()};
    const TRect source{0, 0, shadowTemplate->Width(), shadowTemplate->Height()};
    const TvMaskData* ex = maskOf(m, m->ConstData.ExBorder);
    if (templateMode && ex) {
        // The template's own border widths are mapped onto the target's: the sides and the bottom
        // take the skin border plus the shadow margin, and the top reaches down to the end of the
        // caption. Bit 0 of the mask's draw flags becomes the stretch value, 0 or 1, of all four
        // sides.
        const int b = SkinBorderWidth(FExBorderWnd);
        const int stretch = ex->DrawFlags & 1;
        PaintControlByTemplate(image, shadowTemplate, whole, source,
                               TRect{ex->LeftBorder, ex->TopBorder, ex->RightBorder, ex->BottomBorder},
                               TRect{b + sh.Left, captionBottom, b + sh.Right, b + sh.Bottom},
                               TRect{stretch, stretch, stretch, stretch}, false, false);
        return;
    }
    // Without a mask the template is split around its middle. A width of 21 gives (21 - 1) / 2 =
    // 10 for each side, which leaves one pixel in the centre to be stretched. The width is used
    // for the top and bottom as well.
    const TRect borders = ex ? TRect{ex->LeftBorder, ex->TopBorder, ex->RightBorder, ex->BottomBorder}
                             : TRect{(shadowTemplate->Width() - 1) / 2, (shadowTemplate->Width() - 1) / 2,
                                     (shadowTemplate->Width() - 1) / 2, (shadowTemplate->Width() - 1) / 2};
    PaintControlByTemplate(image, shadowTemplate, whole, source, borders, sh, TRect{1, 1, 1, 1}, false, false);
    if (templateMode) return;
    const TvMaskData* frame = maskOf(m, FSkinData->BorderImageIndex);
    if (!frame) return;
    // A title section has corners of its own, so its mask is passed along with the frame's.
    // Without a valid title section -1 is passed in its place.
    const int titleMask =
        m->IsValidSkinIndex(FTitleSectionIdx) ? m->GetMaskIndex(FTitleSectionIdx, FTitleSection, "BORDERSMASK") : -1;
    FillShadowCorners(image, shadowTemplate, sh, titleMask, FSkinData->BorderImageIndex, m);
}

void TvnDialogWnd::drawAppIcon(TBitmap* image) {
    if (!FTitleIcon) return;
    const int size = GetSystemMetrics(SM_CXSMICON), height = GetSystemMetrics(SM_CYSMICON);
    TvSkinManager* m = managerOf(this);
    const TRect sh = ShadowSize();
    const int x = SysBorderWidth(FHandle, FExBorderWnd, true) + (m ? m->SkinData()->BILeft : 0) + sh.Left;
    // Centres the icon over border and caption together. With a border of 8, a caption of 23 and
    // an icon of 16 the result is (8 + 23 - 16) / 2 = 7, to which the top shadow margin is added.
    const int y = (SysBorderHeight(FHandle, FExBorderWnd, true) + CaptionHeight(true) - height) / 2 + sh.Top;
    // The copy has the small icon size and belongs to this method, so it is destroyed after
    // drawing. The fallback is a shared system icon and must not be destroyed. The title icon
    // itself is not owned by the dialog and is left alone.
    HICON copy = static_cast<HICON>(CopyImage(FTitleIcon, IMAGE_ICON, size, height, LR_COPYFROMRESOURCE));
    if (copy) {
        DrawIconEx(dcOf(image), x, y, copy, size, height, 0, nullptr, DI_NORMAL);
        DestroyIcon(copy);
    } else if (HICON fallback = LoadIcon(nullptr, IDI_APPLICATION)) {
        DrawIconEx(dcOf(image), x, y, fallback, size, height, 0, nullptr, DI_NORMAL);
    }
}

void TvnDialogWnd::paintCaptionText(TBitmap* image, const TRect& frame, int captionBottom, bool templateMode) {
    TvSkinManager* m = managerOf(this);
    const TvSkinData& global = *m->SkinData();
    const TRect sh = ShadowSize();
    // The text runs from the right side of the icon, when there is one, to the left side of the
    // caption buttons. On a narrow dialog this can leave no room, and the method then returns
    // before it touches the canvas font.
    TRect t{SysBorderWidth(FHandle, FExBorderWnd, true) + (FTitleIcon ? IconRect().Width() : 0) + global.BILeft + sh.Left + 4,
            sh.Top + 2, frame.Right - TitleBtnsWidth() - sh.Right - 6, captionBottom};
    if (templateMode) {
        t.Top += global.CenterOffset;
        t.Bottom += global.CenterOffset;
    }
    if (t.Width() <= 0 || t.Height() <= 0) return;
    TCanvas* canvas = image->Canvas();
    canvas->Font()->SetHandle(vnGetTitleFont());
    const String text = FWindowText;
    // An empty caption is measured as "W", so that the line still has a normal height.
    const int textHeight = vnTextExtent(canvas, text.empty() ? String("W") : text).cy;
    // Shrinks the rectangle to one centred line. With a top of 2, a bottom of 30 and a text height
    // of 16 the top moves by (28 - 16) / 2 = 6 to 8, and the bottom becomes 24.
    t.Top += (t.Height() - textHeight) / 2;
    t.Bottom = t.Top + textHeight;
    UINT flags = kDialCaptionFlags;
    if (GetWindowLongW(FHandle, GWL_EXSTYLE) & (WS_EX_RTLREADING | WS_EX_LAYOUTRTL)) flags |= DT_RIGHT | DT_RTLREADING;
    const bool active = FFormActive;
    if (m->IsValidSkinIndex(FCaptionSectionIdx)) {
        // The caption plate lies under the text, over a copy of the image.
        TRect plate = t;
        // DT_CALCRECT draws nothing here; it reduces the plate to the measured text. The plate is
        // then widened by 4 pixels at each side and by 2 above and below, so 40, 8, 120, 24
        // becomes 36, 6, 124, 26.
        vnDrawText(canvas->Handle(), text, plate, flags | DT_CALCRECT);
        plate = TRect{plate.Left - 4, plate.Top - 2, plate.Right + 4, plate.Bottom + 2};
        std::unique_ptr<TBitmap> copy(CreateBmp32(image->Width(), image->Height()));
        BitBlt(dcOf(copy.get()), 0, 0, image->Width(), image->Height(), dcOf(image), 0, 0, SRCCOPY);
        PaintItem(FCaptionSectionIdx, "CAPTION", MakeCacheInfo(copy.get(), plate.Left, plate.Top), true, active ? 1 : 0,
                  plate, TPoint{0, 0}, image, m);
    }
    // The caption plate's section sets the look of the text if there is one, otherwise the title
    // section does. When neither is valid, no text is drawn at all.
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
        // The border window shows per-pixel alpha: its text keeps the alpha it writes.
        if (FExBorderWnd) WriteText32(image, text, true, t, flags, textSection, active, m);
        else vnWriteTextEx(canvas, text, true, t, flags, textSection, active, m);
    }
    // The canvas lets go of the title font here. The returns above come before the font is
    // selected, so a return added after that point has to do this too.
    canvas->Font()->SetHandle(nullptr);
}

void TvnDialogWnd::paintButton(TBitmap* image, TvCaptionButton& button, int maskIndex, bool enabled) {
    TvSkinManager* m = managerOf(this);
    const TvMaskData* md = maskOf(m, maskIndex);
    if (!md) return;
    // The bright look needs both an active dialog and an enabled button. A state of -1 has no
    // picture of its own and is drawn as state 0.
    const int look = FFormActive && enabled ? kNormalLook : kDimmedLook;
    DrawSkinGlyph(image, TPoint{button.BtnRect.Left, button.BtnRect.Top}, std::max(button.BtnState, 0), look, *md,
                  MakeCacheInfo(image));
}

void TvnDialogWnd::PaintBorderIcons() {
    TvSkinManager* m = managerOf(this);
    TBitmap* image = FSkinData->CacheBitmap;
    // The saved style is tested because InitParams takes WS_SYSMENU off the window itself. Testing
    // the live style would lose the buttons.
    if (!m || !image || !(FSavedStyle & WS_SYSMENU)) return;
    const TvSkinData& global = *m->SkinData();
    const int bigClose = m->GetMaskIndex(m->GetSkinIndex("GLOBALINFO"), "GLOBALINFO", "BICONCLOSE");
    const bool bigSpacing = FBorderStyle == vnbsSingle || FBorderStyle == vnbsSizeable ||
                            (FBtnClose.MaskIndex >= 0 && FBtnClose.MaskIndex == bigClose);
    TvnBorderForm* border = FExBorderWnd;
    const TRect sh = ShadowSize();
    const bool zoomedInBorder = border && zoomed();
    // Buttons are placed from right to left, with x as the right edge of the next one. With an
    // image width of 400, BIRight 4, a shadow of 10 and a border of 8, x starts at 378. A close
    // button 30 wide takes 348 to 378, and with a spacing of 2 the next one ends at 346.
    int x = image->Width() - global.BIRight - sh.Right - SysBorderWidth(FHandle, border, true);
    auto place = [&](TvCaptionButton& button, int maskIndex, bool enabled, bool help) {
        // A button without a mask takes no space: x stays where it is, so the next button moves
        // into its place, and its rectangle is not updated.
        if (!maskOf(m, maskIndex)) return;
        const int width = SysButtonWidth(button), height = ButtonHeight(maskIndex);
        button.BtnRect.Right = x;
        button.BtnRect.Left = x - width;
        if (button.BigImage && global.BIVAlign == 1 && !help) {
            button.BtnRect.Top = sh.Top + (border ? global.BITop : 0) + (zoomedInBorder ? 3 : 0);
        } else {
            button.BtnRect.Top = (CaptionHeight(true) - height + SysBorderHeight(FHandle, border, true)) / 2 + sh.Top;
            if (zoomedInBorder) button.BtnRect.Top += SysBorderWidth(FHandle, border, false) / 2;
            if (border && global.BorderMode == 1) button.BtnRect.Top += global.CenterOffset;
        }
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

// Redraws one button after its state has changed, without rebuilding the image. With glowing
// allowed the change is left to an animation and the cached image stays untouched. Otherwise the
// saved background is put back, the glyph drawn over it and the result shown. It uses the
// rectangle set by PaintBorderIcons, so that must have run before.
void TvnDialogWnd::RepaintButton(int code) {
    TvCaptionButton* button = buttonOf(code);
    TBitmap* image = FSkinData->CacheBitmap;
    TvSkinManager* m = managerOf(this);
    if (!button || !m) return;
    if (m->Effects()->GetAllowGlowing()) {
        // The new look fades in (or the old one out) in a window of its own over the button.
        const int state = button->BtnState;
        if (state != -1)
            StartSBAnimation(*button, state, state == 2 ? 1 : 10, state != 0, Application, FExBorderWnd, FHandle, FSkinData);
        return;
    }
    if (button->BtnState == -1) {
        hideGlow(*button);
        return;
    }
    // A button that has run into the icon's area, as on a very narrow dialog, is not redrawn. With
    // a border of 8 and an icon 16 wide, this holds for a left edge of 24 or less.
    if (!image || button->BtnRect.Left <= SysBorderWidth(FHandle, FExBorderWnd, true) + GetSystemMetrics(SM_CXSMICON)) return;
    const int width = SysButtonWidth(*button), height = ButtonHeight(button->MaskIndex);
    // The strip lines up with the right end of the image. With an image 400 wide, a strip 100 wide
    // and a button at 350, the background is read from 100 - (400 - 350) = 50. The vertical
    // position is the same in both.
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
        // In an inactive dialog only the resting state 0 is dimmed. An enabled button in another
        // state gets the normal look, so it still answers the mouse.
        const bool dimmed = !enabled || (button->BtnState == 0 && !FFormActive);
        DrawSkinGlyph(image, TPoint{button->BtnRect.Left, button->BtnRect.Top}, button->BtnState,
                      dimmed ? kDimmedLook : kNormalLook, *md, MakeCacheInfo(image));
    }
    showButton(*button, code);
}

void TvnDialogWnd::showButton(TvCaptionButton& button, int code) {
    TBitmap* image = FSkinData->CacheBitmap;
    if (FExBorderWnd) {
        // The border window shows the frame: its picture is pushed again.
        if (FExBorderWnd->BorderWindow) SetFormBlendValue(FExBorderWnd->BorderWindow->Handle(), image, 255);
        return;
    }
    // The window DC starts at the window's top left corner, frame included. Without a border
    // window there are no shadow margins, so image and window coordinates are the same and the
    // button's rectangle serves for both.
    const HDC dc = GetWindowDC(FHandle);
    const int saved = SaveDC(dc);
    BitBlt(dc, button.BtnRect.Left, button.BtnRect.Top, button.BtnRect.Width(), button.BtnRect.Height(), dcOf(image),
           button.BtnRect.Left, button.BtnRect.Top, SRCCOPY);
    RestoreDC(dc, saved);
    ReleaseDC(FHandle, dc);
    const bool glowingButton = code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE;
    // The glow survives only for state 1 of the minimise, maximise and close buttons. Other
    // states, and the help button in every state, drop it.
    if (!(button.BtnState == 1 && glowingButton)) hideGlow(button);
}

// ---- Copies to the window ----

void TvnDialogWnd::PaintCaption(HDC dc) {
    // The border window shows the frame.
    if (FExBorderWnd) return;
    const int a = SysBorderHeight(FHandle, nullptr, true) + CaptionHeight(true) + (iconic() ? 1 : 0);
    // The frame may be asked for before the image is up to date, so a stale one is rebuilt first;
    // the copies below would otherwise show the old look.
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

// Copies the client part of the image. The client's origin lies inside the frame: with a border of
// 8, a header of 31 and shadow margins of 10, client point 0, 0 is read from 18, 41. The size
// given is that of the whole window, and the DC clips what goes beyond the client.
void TvnDialogWnd::PaintForm(HDC dc) {
    if (FSkinData->BackgroundDirty) PaintAll();
    const TRect sh = ShadowSize();
    if (TBitmap* image = FSkinData->CacheBitmap)
        BitBlt(dc, 0, 0, FWndSize.cx, FWndSize.cy, dcOf(image), SysBorderWidth(FHandle, FExBorderWnd, true) + sh.Left,
               sh.Top + HeaderHeight(), SRCCOPY);
    SetParentUpdated(FHandle);
}

// ---- The window region ----

void TvnDialogWnd::FillArOR() {
    // The cuts depend on the window's width and height, so the list is built anew each time. The
    // lower corners start at the height less the mask's bottom border: 200 - 8 = 192. A title
    // section adds cuts of its own at the top.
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
    // A borderless dialog keeps its region unless it is iconic, when it has a skinned caption to
    // be shaped.
    if (FBorderStyle == vnbsNone && !iconic()) return;
    // A window that keeps its own region answers the region query with its code.
    if (SendMessage(FHandle, 0xBC4D, 0x41A2, 0) == 0x41A2) return;
    // Set before SetWindowRgn, because that call can cause the non-client paint which ends the
    // update.
    DlgRgnUpdating = true;
    HRGN region = nullptr;
    if (FExBorderWnd) {
        // Only the client stays: the border window shows the frame.
        const int bs = SysBorderWidth(FHandle, FExBorderWnd, false), top = SysBorderHeight(FHandle, FExBorderWnd, false);
        region = CreateRectRgn(bs, top + CaptionHeight(false) + bs, FWndSize.cx - bs, FWndSize.cy - bs);
    } else {
        region = GetRgnFromArOR(0, 0);
    }
    // After a successful call the system owns the region, so it must be neither deleted nor used
    // again here.
    SetWindowRgn(FHandle, region, redraw ? TRUE : FALSE);
}

// Starts from the full window rectangle, moved by x and y, and takes away one rectangle per cut.
// Cuts that overlap do no harm, and an empty list gives the plain rectangle. The cuts are used as
// FillArOR left them, so it has to run first after a change of size. The caller owns the returned
// region; the holes are deleted here.
HRGN TvnDialogWnd::GetRgnFromArOR(int x, int y) {
    HRGN region = CreateRectRgn(x, y, x + FWndSize.cx, y + FWndSize.cy);
    for (const TRect& cut : FRegionCuts) {
        HRGN hole = CreateRectRgn(x + cut.Left, y + cut.Top, x + cut.Right, y + cut.Bottom);
        CombineRgn(region, region, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    return region;
}
