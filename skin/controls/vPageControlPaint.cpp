// Painting of the skinned page control: the card and strip in the cache, the single tabs (skinned
// and classic), the layout of a tab's content, turned captions and the close buttons.

#include <algorithm>
#include <memory>

#include "platform/controls/ComCtl.h"
#include "platform/win/Gdi.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vPageControl.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

void excludeRect(HDC dc, const TRect& r) { ExcludeClipRect(dc, r.Left, r.Top, r.Right, r.Bottom); }

// The parent's pixels behind R go into the cache (or R takes the parent's plain colour).
void putParentBehind(TBitmap* cache, const TCacheInfo& ci, const TRect& r, TPoint controlPos) {
    // The source point is R moved by the control's position, because ci describes the parent's
    // bitmap while R is in the control's own coordinates: a control at X 10 with R.Left 2 and
    // SourceX 0 reads from column 12. The copied size is capped at the source bitmap's own width
    // and height. When ci is invalid or has no bitmap, the whole of R is filled with the plain
    // colour instead.
    if (ci.IsValid && ci.SourceBitmap) {
        const int w = std::min(r.Width(), ci.SourceBitmap->Width());
        const int h = std::min(r.Height(), ci.SourceBitmap->Height());
        BitBlt(cache->Canvas()->Handle(), r.Left, r.Top, w, h, ci.SourceBitmap->Canvas()->Handle(),
               ci.SourceX + controlPos.X + r.Left, ci.SourceY + controlPos.Y + r.Top, SRCCOPY);
    } else {
        FillDC(cache->Canvas()->Handle(), r, ci.PlainColor);
    }
}

// A one-pixel frame: `light` on the top and left, `dark` on the bottom and right.
void drawFrame(TCanvas* canvas, int w, int h, TColor light, TColor dark) {
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(light);
    canvas->MoveTo(0, h - 1);
    canvas->LineTo(0, 0);
    canvas->LineTo(w - 1, 0);
    // The dark strokes come second and start at the top right corner, so that corner and the
    // bottom left one both end up dark.
    canvas->Pen()->SetColor(dark);
    canvas->LineTo(w - 1, h - 1);
    // LineTo leaves out its end point, so the stroke aims at -1 in order to paint column 0 as
    // well.
    canvas->LineTo(-1, h - 1);
}

// Leaves the pen two pixels wide in the given colour, so code that draws on the same canvas
// afterwards has to set its own pen, as drawFrame does.
void drawCross(TCanvas* canvas, TColor color, int left, int top, int right, int bottom) {
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(2);
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(left, top);
    canvas->LineTo(right, bottom);
    canvas->MoveTo(left, bottom);
    canvas->LineTo(right, top);
}

}  // namespace

// ---- Free routines ----------------------------------------------------------------------------

std::unique_ptr<TFont> CreateRotatedFont(TCanvas* canvas, int angle, bool keepBold) {
    auto kept = std::make_unique<TFont>();
    TFont* font = canvas->Font();
    kept->Assign(font);
    LOGFONT lf;
    lf.lfHeight = font->Height();
    lf.lfWidth = 0;
    // GDI counts these angles in tenths of a degree, counter-clockwise, so the -2700 used for
    // vertical tabs is -270 degrees, the same as 90, and the text reads from bottom to top.
    lf.lfEscapement = lf.lfOrientation = angle;
    lf.lfWeight = keepBold && font->Style().Contains(fsBold) ? 700 : 400;
    lf.lfItalic = font->Style().Contains(fsItalic) ? 1 : 0;
    lf.lfUnderline = font->Style().Contains(fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = font->Style().Contains(fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = font->Charset();
    // MS Sans Serif is a bitmap font that GDI does not turn, so Arial, a scalable font, takes its
    // place.
    const String face = font->Name() == "MS Sans Serif" ? String("Arial") : font->Name();
    // The size limit cuts a long face name to fit the fixed array and keeps room for the closing
    // zero.
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face.c_str());
    font->SetHandle(CreateFontIndirect(&lf));
    return kept;
}

void DrawStdCloseBtn(HDC dc, const TRect& r, int state) {
    FillDC(dc, r, clWhite);
    static const TColor inside[] = {RGB(171, 88, 88), RGB(255, 0, 0), RGB(128, 0, 0)};
    // State 0 is normal, 1 hovered or pressed, 2 both at once. The clamp keeps other values inside
    // the table. The one-pixel inset leaves the white fill showing as a border.
    FillDC(dc, r.Inflate(-1, -1), inside[std::clamp(state, 0, 2)]);
    TCanvas canvas;
    canvas.SetHandle(dc);
    drawCross(&canvas, clWhite, r.Left + 3, r.Top + 3, r.Right - 4, r.Bottom - 4);
    // The canvas only borrowed the DC, so it is detached before the canvas is destroyed at the end
    // of the function.
    canvas.SetHandle(nullptr);
}

// ---- Close buttons ----------------------------------------------------------------------------

void TvPageControl::UpdateBtnData() {
    btnWidth_ = btnHeight_ = 15;
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (skinData_->Skinned() && manager) {
        if (!closeBtnSkin_.empty()) {
            btnSkinIndex_ = manager->GetSkinIndex(closeBtnSkin_);
        } else {
            const int global = manager->ConstData.GlobalInfo;
            btnSkinIndex_ = manager->GetMaskIndex(global, "GLOBALINFO", "SICONCLOSE");
            // The second glyph name is tried only if the skin lacks the first. If neither gives a
            // valid image, the size stays at 15 by 15.
            if (btnSkinIndex_ < 0) btnSkinIndex_ = manager->GetMaskIndex(global, "GLOBALINFO", "BICONCLOSE");
            if (manager->IsValidImgIndex(btnSkinIndex_)) {
                const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(btnSkinIndex_)];
                // The width has a floor of 8 pixels, the height has none. PaintButton allows for a
                // glyph that is narrower than this floor.
                btnWidth_ = std::max(WidthOfImage(md), 8);
                btnHeight_ = HeightOfImage(md);
            }
        }
    }
    // SetPadding sends a message to the control, and the flag stops a call that arrives during it
    // from setting the padding again. Such a nested call still refreshes the button index and size
    // above.
    if (PaddingUpdating) return;
    PaddingUpdating = true;
    SetPadding(showCloseBtns_);
    PaddingUpdating = false;
}

// The horizontal padding is applied on both sides of the tab's content, so half the button width
// per side makes room for a whole button. With a 15-pixel button, no images and tabPadding_ 0,
// each side gets 15 / 2 + 7 = 14 pixels, against 6 without buttons. Without a window handle
// nothing is sent.
void TvPageControl::SetPadding(bool withCloseButtons) {
    if (!HandleAllocated()) return;
    const int images = Images() ? 4 : 0;
    const int h = withCloseButtons ? btnWidth_ / 2 + (images ? 4 : 7) : (images ? 4 : 6);
    SendMessage(Handle(), TCM_SETPADDING, 0, MAKELPARAM(static_cast<WORD>(h + tabPadding_), 3));
}

void TvPageControl::PaintButton(HDC dc, const TRect& r, int state) {
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (btnSkinIndex_ < 0 || !manager) return;
    std::unique_ptr<TBitmap> b(CreateBmp32(btnWidth_, btnHeight_));
    HDC bdc = b->Canvas()->Handle();
    // The pixels already under the button are fetched first, since the skin is painted over them
    // in the buffer and the whole rectangle is then copied back.
    BitBlt(bdc, 0, 0, btnWidth_, btnHeight_, dc, r.Left, r.Top, SRCCOPY);
    if (!closeBtnSkin_.empty()) {
        PaintItem(btnSkinIndex_, closeBtnSkin_, MakeCacheInfo(b.get(), 0, 0), true, state,
                  TRect{0, 0, btnWidth_, btnHeight_}, TPoint{0, 0}, b.get(), manager);
        drawCross(b->Canvas(), RGB(255, 0, 0), 4, 4, btnWidth_ - 5, btnHeight_ - 5);
    } else if (manager->IsValidImgIndex(btnSkinIndex_)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(btnSkinIndex_)];
        // The offset differs from zero only when the width floor applies: a glyph 6 pixels wide in
        // an 8-pixel button starts at x = 2, so it sits against the right edge.
        DrawSkinGlyph(b.get(), TPoint{btnWidth_ - WidthOfImage(md), 0}, state, 1, md, MakeCacheInfo(b.get(), 0, 0));
    }
    BitBlt(dc, r.Left, r.Top, btnWidth_, btnHeight_, b->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// ---- The layout of a tab ----------------------------------------------------------------------

void TvPageControl::InitTabContentData(TCanvas* canvas, TvTabSheet* sheet, TvnTabData& d, bool special, int state,
                                       TRect r) {
    d = TvnTabData();
    const String caption = sheet->Caption();
    TRect text{0, 0, 0, 0};
    vnDrawText(canvas->Handle(), caption, text, DT_CALCRECT);
    d.TextWidth = text.Width();
    d.TextHeight = text.Height();
    const bool pressed = state == 2;
    const bool menu = special && sheet->TabType() == ttMenu;
    const bool closeButton = showCloseBtns_ && !special && sheet->UseCloseBtn();
    TCustomImageList* images = Images();
    const bool image = images && sheet->ImageIndex() >= 0 && sheet->ImageIndex() < images->Count();
    const bool focused = Focused() || skinData_->HasFocus;
    // With turned captions the text runs up the tab, so TextWidth is used along the height and
    // TextHeight across the width. The close button or arrow sits at the top, the image at the
    // bottom, and the caption takes what is left between them.
    if (verticalCaptions()) {
        if (pressed) r = r.Offset(special ? 1 : -1, special ? 1 : -1);
        d.CaptionRect = r;
        if (menu) {
            const int left = (d.CaptionRect.Width() - 9) / 2 + d.CaptionRect.Left;
            d.ArrowRect = TRect{left, r.Top + 8, left + 9, r.Top + 17};
            d.CaptionRect.Top = d.ArrowRect.Top + 11;
            d.ArrowDirection = 4;
            // The arrow is nudged only after the caption's top was taken from it, so the nudge
            // does not move the caption.
            if (pressed) d.ArrowRect = d.ArrowRect.Offset(0, -1);
        }
        if (closeButton) {
            const int left = (r.Width() - btnWidth_) / 2 + r.Left;
            d.CloseBtnRect = TRect{left, r.Top + 4, left + btnWidth_, r.Top + 4 + btnHeight_};
            d.CaptionRect.Top = d.CloseBtnRect.Bottom + 2;
            if (pressed) {
                // Moving r up shifts the image and caption placed from its bottom edge further
                // down in this branch, while the button itself moves by its own offset.
                r = r.Offset(0, -2);
                d.CloseBtnRect = d.CloseBtnRect.Offset(2, 2);
            }
        }
        if (image) {
            // Without a close button, image, gap and text are centred as one block. For a height
            // of 100, text of 40 and an image of 16, the block is 62, so the image ends at 100 -
            // 19 = 81 and starts at 65, and the caption ends at 59. With a close button the image
            // stays 3 pixels from the bottom.
            const int bottom = closeButton ? r.Bottom - 3
                                           : std::min(r.Bottom - (r.Height() - (d.TextWidth + images->Height() + 6)) / 2,
                                                      r.Bottom - 3);
            const int left = (r.Width() - images->Width()) / 2 + r.Left + 1;
            d.ImageRect = TRect{left, bottom - images->Height(), left + images->Width(), bottom};
            if (pressed && special) d.ImageRect = d.ImageRect.Offset(3, 0);
            d.CaptionRect.Bottom = d.ImageRect.Top - 6;
        } else {
            d.CaptionRect.Bottom = closeButton ? r.Bottom - 5 : r.Bottom - (r.Height() - d.TextWidth) / 2;
        }
        // The caption gets its full length plus 2 if there is room. Otherwise its top stops 3
        // pixels below the space taken above it, and drawTabContent shortens the text to the
        // resulting height.
        d.CaptionRect.Top = std::max(d.CaptionRect.Bottom - d.TextWidth - 2, d.CaptionRect.Top + 3);
        // Left has to be set before Right: it is centred using the old width, and Right is then
        // measured from the new Left.
        d.CaptionRect.Left = (d.CaptionRect.Width() - d.TextHeight) / 2 + d.CaptionRect.Left;
        d.CaptionRect.Right = d.CaptionRect.Left + d.TextHeight + 2;
        if (showFocus_ && Focused() && pressed && !caption.empty() && !special) {
            d.FocusArea = d.CaptionRect.Inflate(1, 3);
            d.FocusArea.Right += 2;
        }
        d.TextX = (d.CaptionRect.Width() - d.TextHeight) / 2 + d.CaptionRect.Left;
        // Text turned upwards starts at its lower end, so the drawing origin is the bottom of the
        // caption.
        d.TextY = d.CaptionRect.Bottom;
        return;
    }
    if (TabPosition() != tpTop)
        r.Top += 2;
    else
        r.Bottom -= 2;
    // Ordinary tabs are shifted so that the pressed one has its content higher. With tabs on top
    // and a bitmap 24 pixels high, the content area is 3 to 23 when not pressed and 0 to 20 when
    // pressed.
    if (!special) {
        if (Style() != tsTabs) {
            r = r.Offset(0, 1);
        } else if (TabPosition() != tpTop) {
            r = r.Offset(pressed ? -1 : 0, -2);
        } else {
            r.Top += 2;
            r = pressed ? r.Offset(-1, -2) : r.Offset(0, 1);
        }
    }
    d.CaptionRect = r;
    bool underCaption = false;
    if (menu) {
        d.ArrowDirection = 8;
        // The arrow goes below the caption only if more than its own 9 pixels remain after the
        // text and a margin of 6. With text 13 high, an area of 30 leaves 11 and qualifies, while
        // 28 leaves exactly 9 and puts the arrow at the right.
        underCaption = (TabPosition() == tpTop || TabPosition() == tpBottom) && r.Height() - d.TextHeight - 6 > 9;
        if (!underCaption) {
            const int top = (d.CaptionRect.Height() - 9) / 2 + d.CaptionRect.Top + 1;
            d.ArrowRect = TRect{d.CaptionRect.Right - 13, top, d.CaptionRect.Right - 4, top + 9};
            if (pressed) d.ArrowRect = d.ArrowRect.Offset(1, 1);
        }
    }
    if (closeButton) {
        const int top = (r.Height() - btnHeight_) / 2 + r.Top;
        d.CloseBtnRect = TRect{r.Right - btnWidth_ - 4, top, r.Right - 4, top + btnHeight_};
        d.CaptionRect.Right = d.CloseBtnRect.Left;
        if (pressed) {
            // CaptionRect was taken from r earlier, so this shift reaches only what is placed from
            // r below: the image, or the caption's left edge when there is no image.
            r = r.Offset(3, 0);
            d.CloseBtnRect = TabPosition() != tpTop ? d.CloseBtnRect.Offset(0, 2) : d.CloseBtnRect.Offset(1, 1);
        }
    }
    // This is read before the arrow under the caption gets its rectangle, so it is true only for
    // an arrow at the right, which changes how the caption is aligned.
    const bool sideArrow = !d.ArrowRect.IsEmpty();
    if (image) {
        // Without a close button, image, 6-pixel gap and text are centred together, but never
        // closer than 3 pixels to the left edge. In a width of 100 with text of 40 and an image of
        // 16, the image starts at (100 - 62) / 2 = 19 and the caption at 41.
        const int left = closeButton ? r.Left + 3
                                     : std::max((d.CaptionRect.Width() - (d.TextWidth + images->Width() + 6)) / 2 +
                                                    d.CaptionRect.Left,
                                                r.Left + 3);
        const int top = (r.Height() - images->Height()) / 2 + r.Top;
        d.ImageRect = TRect{left, top, left + images->Width(), top + images->Height()};
        d.CaptionRect.Left = d.ImageRect.Right + 6;
        if (pressed) d.ImageRect = d.ImageRect.Offset(1, Style() == tsTabs ? 1 : 0);
    } else if (closeButton || sideArrow || (showCloseBtns_ && sheet->TabType() == ttTab)) {
        d.CaptionRect.Left = r.Left + 4;
    } else {
        d.CaptionRect.Left = (r.Width() - d.TextWidth) / 2 + r.Left;
    }
    d.CaptionRect.Right = std::min(d.CaptionRect.Left + d.TextWidth + 2,
                                   !sideArrow && !closeButton ? d.CaptionRect.Right - 3 : d.CaptionRect.Right);
    // The top is centred from the rectangle's old height, so it must be computed before Bottom is
    // cut down to the text height.
    d.CaptionRect.Top = (d.CaptionRect.Height() - d.TextHeight) / 2 + d.CaptionRect.Top;
    d.CaptionRect.Bottom = d.CaptionRect.Top + d.TextHeight;
    if (underCaption) {
        d.CaptionRect = d.CaptionRect.Offset(0, -4);
        const int left = (d.CaptionRect.Width() - 9) / 2 + d.CaptionRect.Left;
        d.ArrowRect = TRect{left, d.CaptionRect.Bottom, left + 9, d.CaptionRect.Bottom + 9};
        if (pressed) d.ArrowRect = d.ArrowRect.Offset(1, 1);
    }
    // The focus rectangle is taken before the caption's pressed shift at the end, so that shift
    // does not move it.
    if (showFocus_ && focused && pressed && !caption.empty() && !special) {
        d.FocusArea = d.CaptionRect.Inflate(3, 0);
        d.FocusArea.Bottom += 3;
    }
    d.TextX = d.CaptionRect.Left;
    d.TextY = d.CaptionRect.Top;
    if (pressed) d.CaptionRect = d.CaptionRect.Offset(1, 1);
}

// ---- Tab content shared by the skinned and the classic tab --------------------------------------

void TvPageControl::drawTabContent(TvTabSheet* sheet, int pageIndex, bool special, int state, TBitmap* b,
                                   bool skinned) {
    TCanvas* canvas = b->Canvas();
    UINT flags = DT_SINGLELINE | DT_VCENTER;
    if (!skinned) flags |= DT_END_ELLIPSIS;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING | DT_NOCLIP;
    const bool enabled = sheet->Enabled() && Enabled();
    if (!skinned && !enabled) canvas->Font()->SetColor(clGrayText);
    TvnTabData d;
    InitTabContentData(canvas, sheet, d, special, state, TRect{0, 0, b->Width(), b->Height()});
    // A skinned tab draws its image as enabled even when the tab is disabled, because DrawSkinTab
    // fades the finished bitmap as a whole afterwards. A classic tab has no such step and passes
    // the real state.
    if (!d.ImageRect.IsEmpty()) Images()->Draw(canvas, d.ImageRect.Left, d.ImageRect.Top, sheet->ImageIndex(), skinned || enabled);
    if (d.ArrowRect.IsEmpty()) flags |= DT_END_ELLIPSIS;
    const String caption = sheet->Caption();
    if (verticalCaptions()) {
        std::unique_ptr<TFont> kept = CreateRotatedFont(canvas, -2700);
        canvas->Brush()->SetStyle(bsClear);
        // The turned text runs along the rectangle's height, so that height is the length
        // available to CutText.
        vnTextRect(canvas, d.CaptionRect, d.TextX, d.TextY, CutText(canvas, caption, d.CaptionRect.Height()));
        canvas->SetFont(kept.get());
    } else if (skinned) {
        WriteText32(b, caption, true, d.CaptionRect, flags, -1, true, skinData_->GetSkinManager());
    } else {
        TRect r = d.CaptionRect;
        canvas->Brush()->SetStyle(bsClear);
        vnDrawText(canvas->Handle(), caption, r, flags);
    }
    if (!d.FocusArea.IsEmpty()) {
        canvas->Pen()->SetColor(clWindowFrame);
        canvas->Brush()->SetColor(clBtnFace);
        canvas->Brush()->SetStyle(bsClear);
        RECT focus = d.FocusArea;
        DrawFocusRect(canvas->Handle(), &focus);
    }
    if (!d.CloseBtnRect.IsEmpty()) {
        // Hover and press each add one, so a button that is pressed while the mouse is elsewhere
        // shows state 1, and state 2 needs both.
        const int buttonState = (pageIndex == hoveredBtnIndex_ ? 1 : 0) + (pageIndex == pressedBtnIndex_ ? 1 : 0);
        if (skinned)
            PaintButton(canvas->Handle(), d.CloseBtnRect, buttonState);
        else
            DrawStdCloseBtn(canvas->Handle(), d.CloseBtnRect, buttonState);
    }
    if (!d.ArrowRect.IsEmpty()) DrawColorArrow(canvas, canvas->Font()->Color(), d.ArrowRect, d.ArrowDirection);
}

// ---- Skinned tabs -----------------------------------------------------------------------------

std::unique_ptr<TBitmap> TvPageControl::tabBitmap(TvTabSheet* sheet, const TRect& r) {
    std::unique_ptr<TBitmap> b(CreateBmp32(r.Width(), r.Height()));
    TCanvas* canvas = b->Canvas();
    canvas->SetFont(Font());
    // The bold style is set here, before any measuring, so that InitTabContentData lays out the
    // active tab with the wider text.
    if (activeIsBold_ && sheet == ActivePage()) {
        TFontStyles style = canvas->Font()->Style();
        style.Include(fsBold);
        canvas->Font()->SetStyle(style);
    }
    return b;
}

// Paints the tabs into the cache, over a strip background that the caller must have put there
// first. An active ttTab page is held back and drawn last, so that its separate, active rectangle
// lies over its neighbours. An active page of another type is drawn in the loop like the rest.
void TvPageControl::DrawSkinTabs() {
    if (InState(this, csDestroying)) return;
    TBitmap* cache = skinData_->CacheBitmap;
    if (!cache) return;
    cache->Canvas()->Lock();
    HDC dc = cache->Canvas()->Handle();
    TvTabSheet* active = ActivePage();
    const bool activeIsTab = active && active->TabType() == ttTab;
    for (int i = 0; i < PageCount(); ++i) {
        TvTabSheet* sheet = Pages(i);
        if (!sheet->TabVisible() || (activeIsTab && sheet == active)) continue;
        // An open drop-down outranks hovering, so a tab that is both gets state 2.
        DrawSkinTab(i, i == droppedTab_ ? 2 : i == curItem_ ? 1 : 0, dc);
    }
    if (Tabs()->Count() > 0 && activeIsTab) DrawSkinTab(active->PageIndex(), 2, dc);
    cache->Canvas()->Unlock();
}

// Picks the skin section for a tab, paints background and content into a bitmap, and copies that
// to dc. The DC may be the cache's, from DrawSkinTabs, or another target, from RepaintTab.
void TvPageControl::DrawSkinTab(int pageIndex, int state, HDC dc) {
    if (pageIndex < 0 || pageIndex >= PageCount()) return;
    TvTabSheet* sheet = Pages(pageIndex);
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (!sheet->TabVisible() || !manager) return;
    const bool special = IsSpecialTab(pageIndex);
    TRect r = SkinTabRect(sheet->TabIndex(), state == 2 && !special);
    // A hovered or active tab that begins left of the control is skipped, while a normal one is
    // still drawn. A TabTop of -1 stops the drawing of every tab, even one that names its own
    // section.
    if (!(state == 0 || r.Left >= 0) || manager->ConstData.TabTop == -1) return;
    String name;
    int x = -1;
    if (special) {
        name = sheet->TabSkin().empty() ? String("MENUBTN") : sheet->TabSkin();
        x = manager->GetSkinIndex(name);
        // If the first section is not in the skin, a common one is used instead, and name changes
        // with x because PaintItem receives both.
        if (x < 0) {
            name = sheet->TabType() == ttMenu ? "MENUITEM" : "SPEEDBUTTON";
            x = manager->GetSkinIndex(name);
        }
        const bool side = TabPosition() == tpLeft || TabPosition() == tpRight;
        r = side ? r.Inflate(-1, -3) : r.Inflate(-3, -1);
    } else if (!sheet->TabSkin().empty()) {
        name = sheet->TabSkin();
        x = manager->GetSkinIndex(name);
    } else if (Style() == tsButtons || Style() == tsFlatButtons) {
        name = Style() == tsButtons ? "BUTTON" : "TOOLBUTTON";
        x = manager->GetSkinIndex(name);
    } else {
        // Both arrays are indexed by TabPosition(), so their order must match that enumeration:
        // top, bottom, left, right.
        static const char* const names[] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
        const std::int16_t cached[] = {manager->ConstData.TabTop, manager->ConstData.TabBottom,
                                       manager->ConstData.TabLeft, manager->ConstData.TabRight};
        name = names[TabPosition()];
        x = cached[TabPosition()];
    }
    if (r.Width() <= 0 || r.Height() <= 0) return;
    std::unique_ptr<TBitmap> b = tabBitmap(sheet, r);
    TCanvas* canvas = b->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    int d = state;
    if (x != -1 && manager->IsValidSkinIndex(x)) {
        const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(x)];
        // A section may have fewer states than the tab: with a StateCount of 2, state 2 is painted
        // as state 1. The font colour still follows the original state, with one colour for 0 and
        // another for everything else.
        d = std::min(state, section.StateCount - 1);
        canvas->Font()->SetColor(state != 0 ? section.Props[1].FontColor : section.Props[0].FontColor);
    }
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    // The parent's cache uses the parent's coordinates, so the control's position is added. The
    // tab's own position goes to PaintItem separately as r.TopLeft().
    ci.SourceX += Left();
    ci.SourceY += Top();
    PaintItem(x, name, ci, true, d, TRect{0, 0, r.Width(), r.Height()}, r.TopLeft(), b.get(), manager);
    if (!OwnerDraw()) {
        drawTabContent(sheet, pageIndex, special, state, b.get(), true);
        if (!sheet->Enabled() || !Enabled()) {
            // A disabled tab is faded by mixing in the cache's pixels from the same place, so the
            // cache must already hold the strip's background by now.
            if (TBitmap* cache = skinData_->CacheBitmap)
                BlendTransRectangle(b.get(), 0, 0, cache, TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}, 0.4,
                                    0xFF00FF);
        }
        BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), canvas->Handle(), 0, 0, SRCCOPY);
    } else if (OnDrawTab) {
        // The painted background is copied out first, because the handler draws straight onto dc
        // in control coordinates. The control's canvas is lent that DC for the call and then gets
        // its former handle back, and SaveDC with RestoreDC undoes whatever the handler changed.
        BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), canvas->Handle(), 0, 0, SRCCOPY);
        TCanvas* own = Canvas();
        const HDC previous = own->HandleAllocated() ? own->Handle() : nullptr;
        const int saved = SaveDC(dc);
        own->SetHandle(dc);
        OnDrawTab(this, sheet->TabIndex(), r, state != 0);
        own->SetHandle(previous);
        RestoreDC(dc, saved);
    }
}

// ---- Classic tabs -----------------------------------------------------------------------------

void TvPageControl::DrawStdTabs(HDC dc) {
    TvTabSheet* active = ActivePage();
    for (int i = 0; i < PageCount(); ++i) {
        TvTabSheet* sheet = Pages(i);
        if (!sheet->TabVisible() || sheet == active) continue;
        DrawStdTab(i, i == droppedTab_ ? 2 : i == curItem_ ? 1 : 0, dc);
    }
    // The active tab comes last because DrawStdTab enlarges it in the tsTabs style, and it would
    // otherwise be partly covered by its neighbours.
    if (Tabs()->Count() > 0 && active && active->TabType() == ttTab) DrawStdTab(active->PageIndex(), 2, dc);
}

void TvPageControl::DrawStdTab(int pageIndex, int state, HDC dc) {
    if (pageIndex < 0 || pageIndex >= PageCount()) return;
    TvTabSheet* sheet = Pages(pageIndex);
    TRect r = TabRect(sheet->TabIndex());
    if (state != 0 && r.Left < 0) return;
    const bool special = IsSpecialTab(pageIndex);
    if (special) {
        const bool side = TabPosition() == tpLeft || TabPosition() == tpRight;
        r = side ? r.Inflate(-1, -3) : r.Inflate(-3, -1);
    } else if (Style() == tsTabs && state == 2) {
        // The active tab grows by 2 pixels on each side. RepaintTab excludes a rectangle enlarged
        // by the same amount, so the two values belong together.
        r = r.Inflate(2, 2);
    }
    if (!sheet->TabVisible() || r.Width() <= 0 || r.Height() <= 0) return;
    std::unique_ptr<TBitmap> b = tabBitmap(sheet, r);
    TCanvas* canvas = b->Canvas();
    const int w = r.Width(), h = r.Height();
    HDC bdc = canvas->Handle();
    FillDC(bdc, TRect{0, 0, w, h}, ColorToRGB(Color()));
    RECT all{0, 0, w, h};
    if (special && sheet->TabType() == ttMenu) {
        if (state != 0) {
            FillDC(bdc, TRect{1, 1, w - 1, h - 1}, ColorToRGB(clMenuHighlight));
            canvas->Font()->SetColor(clHighlightText);
        }
    } else if (special) {
        if (state == 1) drawFrame(canvas, w, h, clWhite, clBtnShadow);
        if (state == 2) drawFrame(canvas, w, h, clBtnShadow, clWhite);
    } else if (Style() == tsTabs) {
        // Each entry leaves out the edge that faces the page: the bottom for tabs on top, the top
        // for tabs below, and so on in the order of TabPosition(). The active tab therefore looks
        // joined to the card.
        static const UINT sides[] = {BF_LEFT | BF_TOP | BF_RIGHT, BF_LEFT | BF_BOTTOM | BF_RIGHT,
                                     BF_LEFT | BF_TOP | BF_BOTTOM, BF_TOP | BF_RIGHT | BF_BOTTOM};
        DrawEdge(bdc, &all, EDGE_RAISED, sides[TabPosition()]);
    } else if (Style() == tsButtons) {
        DrawEdge(bdc, &all, state == 2 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    } else {
        // The separator lies 6 pixels left of the tab, outside the tab's bitmap, so it goes
        // directly to dc. A tab that starts at 6 or less has no room for it and gets none.
        if (r.Left > 6) {
            RECT separator{r.Left - 6, r.Top, r.Left, r.Bottom};
            DrawEdge(dc, &separator, EDGE_ETCHED, BF_LEFT);
        }
        if (state == 1) drawFrame(canvas, w, h, clWhite, clBtnShadow);
        if (state == 2) {
            FillDC(bdc, TRect{0, 0, w, h}, ColorToRGB(cl3DLight));
            DrawEdge(bdc, &all, EDGE_SUNKEN, BF_RECT);
        }
    }
    canvas->Brush()->SetStyle(bsClear);
    if (OwnerDraw() && OnDrawTab) {
        TCanvas* own = Canvas();
        const HDC previous = own->HandleAllocated() ? own->Handle() : nullptr;
        const int saved = SaveDC(bdc);
        own->SetHandle(bdc);
        own->Lock();
        // The handler receives r in control coordinates but draws into the tab's bitmap, so the
        // origin is moved to match: with r.Left at 50, drawing at x = 50 lands in column 0.
        // RestoreDC below must undo this before the bitmap is copied out from 0, 0.
        SetViewportOrgEx(bdc, -r.Left, -r.Top, nullptr);
        OnDrawTab(this, sheet->TabIndex(), r, state != 0);
        own->Unlock();
        own->SetHandle(previous);
        RestoreDC(bdc, saved);
    } else if (!OwnerDraw()) {
        drawTabContent(sheet, pageIndex, special, state, b.get(), false);
    }
    BitBlt(dc, r.Left, r.Top, w, h, bdc, 0, 0, SRCCOPY);
}

// ---- Whole control ----------------------------------------------------------------------------

void TvPageControl::RepaintTab(int pageIndex, int state, HDC dc) {
    if (pageIndex < 0 || pageIndex >= PageCount() || !HandleAllocated()) return;
    HDC target = dc ? dc : GetDC(Handle());
    const int saved = SaveDC(target);
    const TRect r = TabRect(Pages(pageIndex)->TabIndex());
    TvTabSheet* active = ActivePage();
    const bool skinned = skinData_->Skinned();
    if (active && active->TabType() == ttTab && active->PageIndex() != pageIndex) {
        IntersectClipRect(target, r.Left, r.Top, r.Right, r.Bottom);
        // The active tab overlaps its neighbours, so its enlarged rectangle is cut out of the
        // clip. Otherwise repainting a neighbour would draw over its edges.
        excludeRect(target, skinned ? SkinTabRect(active->TabIndex(), true) : TabRect(active->TabIndex()).Inflate(2, 2));
    }
    if (pageIndex == droppedTab_) state = 2;
    if (skinned)
        DrawSkinTab(pageIndex, state, target);
    else
        DrawStdTab(pageIndex, state, target);
    RestoreDC(target, saved);
    if (!dc) ReleaseDC(Handle(), target);
}

void TvPageControl::RepaintTabs(HDC dc, int) {
    TvSkinManager* manager = skinData_->GetSkinManager();
    // At run time nothing is drawn while the skin's page-change effect is marked active; in the
    // designer that setting is ignored.
    if (!InState(this, csDesigning) && manager && manager->AnimEffects()->PageChange()->Active) return;
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    const TRect r = TabsRect();
    // The strip's background is renewed before the tabs are drawn, since the cache still holds the
    // previous tabs and their old states.
    putParentBehind(cache, ci, r, TPoint{Left(), Top()});
    if (Tabs()->Count() > 0) DrawSkinTabs();
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height() + 2, cache->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
}

// Paints the skinned control: when needed, the card, the page's own section and the tabs are
// rebuilt in the cache, which is then copied to the DC, followed by the child controls. While
// updating is suspended all of this is skipped, yet the message is still answered with 1.
void TvPageControl::AcPaint(TMessage& message) {
    if ((Parent() && InState(Parent(), csDestroying)) || InState(this, csLoading) || !HandleAllocated()) return;
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (!skinData_->PaintSuspended && Parent()) skinData_->PaintSuspended = GetBoolMsg(Parent(), SCMD_ISWAITING);
    if (!skinData_->PaintSuspended) {
        HDC given = reinterpret_cast<HDC>(message.WParam);
        // The DC from the message is used only when printing to exactly that target. In other
        // cases the window's own DC is fetched, and it has to be released at the end.
        const bool printing = (skinData_->CacheState & csfPrintMode) && given && given == skinData_->PrintTarget;
        HDC dc = printing ? given : GetDC(Handle());
        // PartlyVisible still holds the result of the previous paint here and is renewed just
        // below. A control that was partly covered last time is thus rebuilt once more when it is
        // fully visible again.
        const bool rebuild = skinData_->BackgroundDirty || skinData_->PartlyVisible ||
                             (Parent() && GetBoolMsg(Parent(), SCMD_ISPARTLYVISIBLE));
        RECT clip;
        GetClipBox(dc, &clip);
        skinData_->PartlyVisible = clip.Width() != Width() || clip.Height() != Height();
        TvSkinManager* manager = skinData_->GetSkinManager();
        if (rebuild && manager) {
            // Only the standard section has variants for the other tab positions. With tabs on
            // top, or with a section chosen by the user of the control, the name is kept as it is.
            if (TabPosition() == tpTop || skinData_->SkinSection != "PAGECONTROL") {
                cardSection_ = skinData_->SkinSection;
            } else {
                static const char* const cards[] = {"PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT",
                                                    "PAGECONTROLRIGHT"};
                cardSection_ = cards[TabPosition()];
                skinData_->SectionIndex = manager->GetSkinIndex(cardSection_);
                skinData_->BorderImageIndex = manager->GetMaskIndex(skinData_->SectionIndex, cardSection_, "BORDERSMASK");
            }
            InitCacheBmp(skinData_);
            TBitmap* cache = skinData_->CacheBitmap;
            TCacheInfo ci;
            GetParentCache(skinData_, ci);
            TRect r = PageRect();
            PaintItemBG(skinData_, ci, 0, r, TPoint{Left() + r.Left, Top() + r.Top}, cache);
            if (manager->IsValidSkinIndex(skinData_->SectionIndex))
                DrawCornerImages(cache, r, manager->SkinSections()[static_cast<std::size_t>(skinData_->SectionIndex)], 0,
                                 manager);
            if (manager->IsValidImgIndex(skinData_->BorderImageIndex)) {
                // DrawSkinRect gets no separate position, so the offset goes into a copy of ci.
                // The original must stay unshifted, because putParentBehind adds the control's
                // position itself.
                TCacheInfo shifted = ci;
                shifted.SourceX += Left();
                shifted.SourceY += Top();
                DrawSkinRect(cache, r, true, shifted,
                             manager->SkinImages()[static_cast<std::size_t>(skinData_->BorderImageIndex)], 0, true);
            }
            TvTabSheet* active = ActivePage();
            if (active && !InState(active, csDestroying) && !active->SkinData()->SkinSection().empty()) {
                const int s = manager->GetSkinIndex(active->SkinData()->SkinSection());
                if (manager->IsValidSkinIndex(s))
                    PaintItem(s, active->SkinData()->SkinSection(), MakeCacheInfo(cache, 0, 0), true, 0,
                              active->BoundsRect(), TPoint{0, 0}, cache, manager);
            }
            r = TabsRect();
            putParentBehind(cache, ci, r, TPoint{Left(), Top()});
            const int saved = SaveDC(dc);
            excludeRect(dc, PageRect());
            if (Tabs()->Count() > 0) DrawSkinTabs();
            RestoreDC(dc, saved);
            // From here on, later paints can just copy the cache until it is marked dirty again or
            // the control is partly visible.
            skinData_->BackgroundDirty = false;
        }
        const TRect whole{0, 0, Width(), Height()};
        if (droppedTab_ < 0) {
            CopyWinControlCache(this, skinData_, whole, whole, dc, false);
        } else {
            const int saved = SaveDC(dc);
            // The tab with the open drop-down is kept out of the copy, so what is on the screen
            // there stays untouched.
            excludeRect(dc, TabRect(Pages(droppedTab_)->TabIndex()));
            CopyWinControlCache(this, skinData_, whole, whole, dc, false);
            RestoreDC(dc, saved);
        }
        ::PaintControls(dc, this, true, TPoint{0, 0});
        if (TvTabSheet* active = ActivePage(); active && Tabs()->Count() > 0) {
            if (InState(this, csDesigning)) {
                if (active->HandleAllocated())
                    RedrawWindow(active->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                SetParentUpdated(active);
            } else if (active->BorderWidth() > 0) {
                // The page's border belongs to its non-client area, so it needs a message of its
                // own.
                active->Perform(WM_NCPAINT, 0, 0);
            }
        }
        if (!printing) ReleaseDC(Handle(), dc);
    }
    lastVisibleTabs_ = VisibleTabsCount();
    message.Result = 1;
}

// The classic counterpart of AcPaint, without a cache: everything is drawn straight onto the
// message's DC, or onto the window's DC if none was given. Only a DC obtained here is released.
void TvPageControl::StdPaint(TMessage& message) {
    if ((Parent() && InState(Parent(), csDestroying)) || InState(this, csLoading) || !HandleAllocated()) return;
    HDC given = reinterpret_cast<HDC>(message.WParam);
    HDC dc = given ? given : GetDC(Handle());
    const int saved = SaveDC(dc);
    TCanvas* canvas = Canvas();
    const HDC previous = canvas->HandleAllocated() ? canvas->Handle() : nullptr;
    canvas->SetHandle(dc);
    canvas->Lock();
    if (Style() == tsTabs) {
        FillDC(dc, ClientRect(), ColorToRGB(Color()));
        RECT page = PageRect();
        // The page frame has to be drawn before the tabs, so that the enlarged active tab can
        // cover the part of the frame it touches. The button styles have no page frame.
        DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
    } else {
        FillDC(dc, TRect{0, 0, Width(), Height()}, ColorToRGB(Color()));
    }
    DrawStdTabs(dc);
    canvas->Unlock();
    canvas->SetHandle(previous);
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(Handle(), dc);
    // The count of visible tabs is stored at the end of both paint methods, as it stood at the
    // latest paint.
    lastVisibleTabs_ = VisibleTabsCount();
    message.Result = 1;
}
