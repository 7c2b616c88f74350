// The form image of a skinned form and its copies to the window: the frame and background layer,
// the title band with the icon, caption text and buttons, the copy of the frame on a non-client
// paint, and the client background copied from the same image. The caption's layout and the
// buttons redrawn one at a time are in vSkinProviderCaptionButtons.cpp.
#include <algorithm>
#include <cmath>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/Resources.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnTitleBar.h"
#include "skin/forms/vnFormsUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vBorders.h"

namespace {

// The caption text: end ellipsis, no prefix, one centred line.
constexpr UINT kCaptionFlags = 0x8824;

}  // namespace

// The drawing state: the active look when the section has one.
int TvSkinProvider::state() const {
    const TvGeneralData* section = skinData_->SectionData();
    if (!section) return 0;
    return std::min(FormActive ? 1 : 0, std::max(section->StateCount - 1, 0));
}

TColor TvSkinProvider::FormColor() {
    if (!skinData_->Skinned() || skinData_->CustomColor) return ColorToRGB(Form->Color());
    const TvGeneralData* section = skinData_->SectionData();
    if (!section) return ColorToRGB(Form->Color());
    return FormActive && section->StateCount > 1 ? section->HotColor : section->Color;
}

// ---- The whole image ----

void TvSkinProvider::PaintAll() {
    // While the form is dragged with blend on moving, or its image waits for an animation, the
    // image is what is shown: the client copied into it by the border window must stay.
    if (Form->ControlState().Contains(csCreating) || (Flags & (kBlendOnMoving | kImageFrozen)) || skinData_->SectionIndex < 0) return;
    TvSkinManager* m = manager();
    if (!m) return;
    const HWND window = Form->Handle();
    const int width = CaptionWidth();
    int height = Form->Height();
    if (IsIconic(window) && Application && Application->MainForm() != Form)
        height = SysBorderHeight(window, BorderForm(), false) + CaptionHeight(true) + 2;
    const TRect shadow = ShadowSize();
    if (BorderForm())
        height += DiffBorder(BorderForm()) + DiffTitle(BorderForm()) + shadow.Top + shadow.Bottom + (MenuHeight() != 0 ? 1 : 0);
    if (Form->FormStyle() == fsMDIForm && menuLineDirty_) {
        // A maximized child on its way in brings its menu: the line is built when it is there.
        TCustomForm* child = Form->ActiveMDIChild();
        if (child && child->WindowState() == wsMaximized && child->FormState().Contains(TFormStateItem::fsShowing)) return;
    }
    // With a border window whose skin draws the whole frame from its template.
    const bool templateMode = BorderForm() && m->SkinData()->BorderMode == 1;
    if (!skinData_->CacheBitmap) {
        skinData_->CacheBitmap = CreateBmp32(width, height);
        UpdateSkinState(skinData_, false);
        if (!InState(Form, csLoading)) {
            TMessage message = MakeMessage(SM_SKINCMD, MAKEWPARAM(0, SCMD_CACHESTATE), 1, 0);
            SkinBroadCast(Form, message);
        }
    }
    if (skinData_->BackgroundDirty) {
        TBitmap* image = skinData_->CacheBitmap;
        CalcItems();
        regionChanged_ = true;
        image->SetSize(width, height);
        if (BorderForm()) {
            // The shadow margins start transparent.
            FillDC(dcOf(image), TRect{0, 0, width, height}, 0);
            FillAlphaRect(image, TRect{0, 0, width, height}, 0);
        }
        const TRect r{shadow.Left, shadow.Top, width - shadow.Right, height - shadow.Bottom};
        const int st = state();
        TCacheInfo ci = EmptyCI;
        if (Form->Parent() && Form->Parent()->HandleAllocated()) {
            TvnBGInfo info;
            GetBGInfo(&info, Form->Parent(), false);
            ci = BGInfoToCI(&info);
        }
        if (skinData_->CacheState & csfNoOwnCache) {
            // A plain section: only the frame is drawn here; the client is filled on erase.
            if (BorderForm()) {
                FillRect32(image, r, FormColor(), 255);
            } else {
                const int band = CaptionHeight(true) + BorderWidth(true) + GetLinesCount() * MenuHeight() + 1;
                FillDC(dcOf(image), TRect{0, 0, width, band}, FormColor());
            }
            if (skinData_->BorderImageIndex >= 0 && !templateMode) PaintBorderFast(dcOf(image), r, BorderWidth(true), skinData_, st);
        } else if (haveBorder() || (Form->Parent() && !templateMode)) {
            PaintItem(skinData_, ci, false, st, r, TPoint{Form->Left(), Form->Top()}, image, Form->Parent() != nullptr);
        } else {
            PaintItemBG(skinData_, ci, st, r, TPoint{Form->Left(), Form->Top()}, image);
        }
        if (IsGripVisible(this) && IsCached(skinData_)) paintGrip(dcOf(image));
        ci = MakeCacheInfo(image, OffsetX(), OffsetY());
        if (!templateMode) paintTitleBar(EmptyCI);
        if (MenuLineSkinned()) paintMenuLine();
        if (mdiSupport_) paintMDIArea();
        if (BorderForm()) {
            // The border window shows per-pixel alpha, and the layers above were drawn through
            // the DC, which leaves alpha 0: the frame inside the shadow is opaque.
            FillAlphaRect(image, r, 255);
            if (!templateMode) paintCaptionText();
            paintBorderTemplate(templateMode);
            if (templateMode) {
                paintTitleBar(EmptyCI);
                paintCaptionText();
            }
        } else {
            paintCaptionText();
        }
        if (CaptionHeight(true) != 0 && drawNonClientArea_) {
            SaveBGForBtns(true);
            paintTitleContent();
        }
        menuLineDirty_ = false;
        skinData_->BackgroundDirty = false;
        if (Form->OnPaint && IsCached(skinData_)) {
            // The form's own drawing lands in the image at the client origin.
            TCanvas* canvas = Form->Canvas();
            const HDC dc = dcOf(image);
            const int saved = SaveDC(dc);
            SetWindowOrgEx(dc, -OffsetX(), -OffsetY(), nullptr);
            canvas->SetHandle(dc);
            Form->OnPaint(Form);
            canvas->SetHandle(nullptr);
            RestoreDC(dc, saved);
        }
        paintedOnce_ = true;
    }
    skinData_->SetUpdating(false);
}

// The border window's shadow (and in template mode its whole frame) from the manager's shadow
// template of the active or inactive look, drawn over the image's edges; the transparent corner
// pixels of the form's own frame then show the shadow that lies under them.
void TvSkinProvider::paintBorderTemplate(bool templateMode) {
    TvSkinManager* m = manager();
    TBitmap* image = skinData_->CacheBitmap;
    if (!m || !image || !BorderForm()) return;
    TBitmap* shadowTemplate = FormActive ? m->ShadowTemplateActive() : m->ShadowTemplateInactive();
    BorderForm()->ShadowTemplate = shadowTemplate;
    if (!shadowTemplate || shadowTemplate->Empty()) return;
    const int width = image->Width(), height = image->Height();
    const TRect shadow = ShadowSize();
    const TRect whole{0, 0, width, height};
    const TRect source{0, 0, shadowTemplate->Width(), shadowTemplate->Height()};
    const TvMaskData* ex = maskOf(m, m->ConstData.ExBorder);
    if (templateMode && ex) {
        const int caption = CaptionHeight(true);
        const TRect borders{ex->LeftBorder, std::min<int>(ex->TopBorder, (height - caption) / 2 + caption), ex->RightBorder,
                            std::min<int>(ex->BottomBorder, (height - caption) / 2)};
        const int b = BorderWidth(true);
        const TRect margins{b + shadow.Left, shadow.Top + caption, b + shadow.Right, b + shadow.Bottom};
        const int stretch = ex->DrawFlags & 1;
        PaintControlByTemplate(image, shadowTemplate, whole, source, borders, margins, TRect{stretch, stretch, stretch, stretch},
                               false, false);
        if (m->SkinData()->SkinVersion < 7.51 && x64woAero) {
            // Old skins on such systems: half-transparent pixels lose some colour and gain alpha.
            for (int y = 0; y < height; ++y) {
                auto* row = static_cast<std::uint32_t*>(image->ScanLine(y));
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t p = row[x];
                    const int a = static_cast<int>(p >> 24);
                    if (a == 255) continue;
                    int c[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
                    const int d = std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
                    if (d == 0 || 255 / d < 1) continue;
                    for (int& channel : c) channel -= channel / 16;
                    const int alpha = std::min(255, static_cast<int>(std::nearbyint(a + (510 - 2 * a) / std::sqrt(255.0 / d))));
                    row[x] = static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(c[0]) << 16 |
                             static_cast<std::uint32_t>(c[1]) << 8 | static_cast<std::uint32_t>(c[2]);
                }
            }
        }
        return;
    }
    if (!ex) {
        const int half = (shadowTemplate->Width() - 1) / 2;
        PaintControlByTemplate(image, shadowTemplate, whole, source, TRect{half, half, half, half}, shadow, TRect{1, 1, 1, 1}, false,
                               false);
    } else {
        const int mode = ex->DrawFlags;
        PaintControlByTemplate(image, shadowTemplate, whole, source,
                               TRect{ex->LeftBorder, ex->TopBorder, ex->RightBorder, ex->BottomBorder}, shadow,
                               TRect{mode, mode, mode, mode}, mode != 0, false);
    }
    if (templateMode) return;
    // The corners show the shadow through their transparent pixels.
    const int title = TitleSkinIndex();
    const int titleMask = m->IsValidSkinIndex(title) ? m->GetMaskIndex(title, TitleSkinSection(), "BORDERSMASK") : -1;
    FillShadowCorners(image, shadowTemplate, shadow, titleMask, skinData_->BorderImageIndex, m);
}

// The size grip: one frame of the grip image over what lies at its place, prepared in a bitmap
// of its own and copied to the DC at the grip's place in the form image.
void TvSkinProvider::paintGrip(HDC dc) {
    TvSkinManager* m = manager();
    const TvMaskData* md = maskOf(m, m ? m->ConstData.GripRightBottom : -1);
    TBitmap* image = skinData_->CacheBitmap;
    if (!md || !image) return;
    const TPoint corner = RBGripPoint(m->ConstData.GripRightBottom);
    const int w = WidthOfImage(*md), h = HeightOfImage(*md);
    if (w <= 0 || h <= 0) return;
    std::unique_ptr<TBitmap> grip(CreateBmp32(w, h));
    const HDC gripDC = dcOf(grip.get());
    if (IsCached(skinData_)) {
        BitBlt(gripDC, 0, 0, w, h, dcOf(image), corner.X, corner.Y, SRCCOPY);
    } else {
        FillDC(gripDC, TRect{0, 0, w, h}, FormColor());
        // The inner parts of a skin border wider than the system frame lie under the grip too.
        if (const TvMaskData* border = maskOf(m, skinData_->BorderImageIndex)) {
            const int sw = SysBorderWidth(Form->Handle(), nullptr, true);
            const int r = border->RightBorder, b = border->BottomBorder;
            if (r > sw)
                BitBlt(gripDC, w - (r - sw), 0, r - sw, h, dcOf(image), image->Width() - r, image->Height() - sw - h, SRCCOPY);
            if (b > sw)
                BitBlt(gripDC, 0, h - (b - sw), w, b - sw, dcOf(image), image->Width() - sw - w, image->Height() - b, SRCCOPY);
        }
    }
    DrawSkinGlyph(grip.get(), TPoint{0, 0}, 0, 1, *md, MakeCacheInfo(grip.get()));
    BitBlt(dc, corner.X, corner.Y, w, h, gripDC, 0, 0, SRCCOPY);
}

// ---- The title band ----

void TvSkinProvider::paintTitleBar(const TCacheInfo& ci) {
    if (CaptionHeight(true) == 0 || !drawNonClientArea_) return;
    TvSkinManager* m = manager();
    TBitmap* image = skinData_->CacheBitmap;
    const int title = TitleSkinIndex();
    if (m->IsValidSkinIndex(title)) {
        const TvGeneralData& section = m->SkinSections()[static_cast<std::size_t>(title)];
        const int titleState = std::min(FormActive ? 1 : 0, std::max(section.StateCount - 1, 0));
        const TRect shadow = ShadowSize();
        // An iconic child shows nothing but its title band.
        const bool iconicChild = Form->FormStyle() == fsMDIChild && IsIconic(Form->Handle()) && Application &&
                                 Application->MainForm() != Form;
        const int bottom = iconicChild ? image->Height() - shadow.Bottom : captionBottom_;
        PaintItem(title, TitleSkinSection(), ci, true, titleState, TRect{shadow.Left, shadow.Top, image->Width() - shadow.Right, bottom},
                  TPoint{0, 0}, image, m);
    }
    drawAppIcon();
    if (SysButtonsCount() > 0) {
        const int bar = m->GetMaskIndex(skinData_->SectionIndex, skinData_->SkinSection, "TITLEBAR");
        if (const TvMaskData* md = maskOf(m, bar))
            DrawSkinRect(image, TRect{CaptionWidth() - BarWidth(bar), 0, image->Width(),
                                      CaptionHeight(true) + SysBorderHeight(Form->Handle(), nullptr, false)},
                         true, EmptyCI, *md, state(), false, m);
    }
}

void TvSkinProvider::drawAppIcon() {
    if (!IconVisible() || IconRect.Width() <= 0) return;
    TBitmap* image = skinData_->CacheBitmap;
    if (TBitmap* glyph = titleIcon_->Glyph(); !glyph->Empty()) {
        if (glyph->PixelFormat() != pf32bit) {
            // Once made 32-bit, the glyph's fuchsia is its transparent part, the rest opaque.
            glyph->SetPixelFormat(pf32bit);
            for (int y = 0; y < glyph->Height(); ++y) {
                auto* row = static_cast<std::uint32_t*>(glyph->ScanLine(y));
                for (int x = 0; x < glyph->Width(); ++x)
                    row[x] = (row[x] & 0xFFFFFFu) == 0xFF00FFu ? 0x00FF00FFu : (row[x] | 0xFF000000u);
            }
        }
        glyph->SetTransparentColor(0xFF00FF);
        glyph->SetTransparent(true);
        CopyByMask(TRect{IconRect.Left, IconRect.Top, IconRect.Left + glyph->Width(), IconRect.Top + glyph->Height()},
                   TRect{0, 0, glyph->Width(), glyph->Height()}, image, glyph, EmptyCI, true);
        return;
    }
    // The form's own icon, else the application's small one, else the library's picture of the
    // program, else the system's.
    HICON icon = nullptr;
    int w = IconRect.Width(), h = IconRect.Height();
    if (!Form->Icon()->Empty()) {
        icon = Form->Icon()->Handle();
    } else if (Application && !Application->Icon()->Empty()) {
        icon = reinterpret_cast<HICON>(SendMessage(Application->Handle(), WM_GETICON, ICON_SMALL2, 0));
        if (!icon) icon = Application->Icon()->Handle();
    } else {
        w = titleIcon_->Width != 0 ? titleIcon_->Width : CaptionHeight(true) - IconRect.Top;
        h = titleIcon_->Height != 0 ? titleIcon_->Height : CaptionHeight(true) - IconRect.Top;
        if (h > 16 && AppIconLarge && !AppIconLarge->Empty()) icon = AppIconLarge->Handle();
        else if (AppIcon && !AppIcon->Empty()) icon = AppIcon->Handle();
        if (!icon) {
            icon = LoadIcon(nullptr, IDI_APPLICATION);
            w = IconRect.Width();
            h = IconRect.Height();
        }
    }
    if (!icon) return;
    // The icon is drawn with GDI (alpha 0); the pixels it changed become opaque, the others keep
    // their value with its alpha.
    std::vector<std::uint32_t> saved;
    for (int y = IconRect.Top; y < IconRect.Bottom; ++y)
        for (int x = IconRect.Left; x < IconRect.Right; ++x) saved.push_back(GetAPixel(image, x, y));
    DrawIconEx(dcOf(image), IconRect.Left, IconRect.Top, icon, w, h, 0, nullptr, DI_NORMAL);
    std::size_t i = 0;
    for (int y = IconRect.Top; y < IconRect.Bottom; ++y) {
        auto* row = static_cast<std::uint32_t*>(image->ScanLine(y));
        for (int x = IconRect.Left; x < IconRect.Right; ++x, ++i) {
            if ((row[x] & 0xFFFFFF) == (saved[i] & 0xFFFFFF)) row[x] = saved[i];
            else row[x] |= 0xFF000000u;
        }
    }
}

void TvSkinProvider::paintCaptionText() {
    if (CaptionHeight(true) == 0 || !drawNonClientArea_) return;
    TvSkinManager* m = manager();
    TBitmap* image = skinData_->CacheBitmap;
    const HWND window = Form->Handle();
    TRect t;
    const TRect shadow = ShadowSize();
    if (titleBar_) {
        // The text keeps clear of the title bar's left and right items.
        t.Left = titleBar_->ItemsArea.Left + titleBar_->WidthLeft + 8;
        t.Right = titleBar_->ItemsArea.Right - titleBar_->WidthRight - 8;
    } else {
        t.Left = SysBorderWidth(window, BorderForm(), true) + (IconVisible() ? IconRect.Width() : 0) + m->SkinData()->BILeft +
                 shadow.Left + (captionSectionIndex_ >= 0 ? 2 : 0) + 4;
        t.Right = image->Width() - TitleBtnsWidth() - shadow.Right - 12;
    }
    t.Bottom = captionBottom_;
    t.Top = IsZoomed(window) ? (BorderForm() ? shadow.Top + 1 : 3) : shadow.Top + 2;
    const bool showMain = titleBar_ ? titleBar_->ShowCaption() : addedTitle_->ShowMainCaption();
    if (t.Width() <= 0 || t.Height() <= 0) return;

    TCanvas* canvas = image->Canvas();
    NONCLIENTMETRICS metrics;
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    HFONT titleFont = CreateFontIndirect(&metrics.lfCaptionFont);
    canvas->Font()->SetHandle(titleFont);
    const String caption = Form->Caption();
    TSize mainSize{0, 0}, addedSize{0, 0};
    if (showMain) mainSize = vnTextExtent(canvas, caption);
    if (!addedTitle_->Text().empty()) {
        TCanvas measure;
        measure.SetHandle(GetDC(nullptr));
        measure.Font()->Assign(addedTitle_->Font());
        addedSize = vnTextExtent(&measure, addedTitle_->Text());
        ReleaseDC(nullptr, measure.Handle());
        measure.SetHandle(nullptr);
    }
    // Without the main caption the added title takes its place in the alignment.
    const int addedWidth = addedSize.cx;
    if (!showMain) {
        mainSize = addedSize;
        addedSize = TSize{0, 0};
    }
    t.Top = (titleBar_ ? titleBar_->CenterY : captionCenterY_) - mainSize.cy / 2;
    t.Bottom = t.Top + mainSize.cy;
    TAlignment alignment = captionAlignment_;
    if (Form->UseRightToLeftAlignment()) {
        if (alignment == taLeftJustify) alignment = taRightJustify;
        else if (alignment == taRightJustify) alignment = taLeftJustify;
    }
    const int total = mainSize.cx + addedSize.cx + 4;
    if (alignment == taRightJustify && total < t.Width()) {
        t.Left = t.Right - total;
    } else if (alignment == taCenter) {
        const int left = std::max(t.Left, t.Left + (t.Width() - mainSize.cx - addedSize.cx - 4) / 2);
        t.Right = std::min(left + mainSize.cx, t.Right);
        t.Left = left;
    }
    const int textSection = captionSectionIndex_ >= 0 ? captionSectionIndex_ : TitleSkinIndex();
    UINT flags = kCaptionFlags;
    if (Form->UseRightToLeftReading()) flags |= DT_RTLREADING;
    if (showMain) {
        TRect measured = t;
        vnDrawText(canvas->Handle(), caption, measured, flags | DT_CALCRECT);
        if (m->IsValidSkinIndex(captionSectionIndex_)) {
            // The caption plate lies under the text, over a copy of the caption band.
            measured.Left -= 4;
            measured.Right += 4;
            measured.Top -= 2;
            measured.Bottom += 2;
            std::unique_ptr<TBitmap> band(CreateBmp32(image->Width(), std::max(captionBottom_, measured.Bottom)));
            BitBlt(dcOf(band.get()), 0, 0, band->Width(), band->Height(), dcOf(image), 0, 0, SRCCOPY);
            const TvGeneralData& plate = m->SkinSections()[static_cast<std::size_t>(captionSectionIndex_)];
            const int plateState = std::min(FormActive ? 1 : 0, std::max(plate.StateCount - 1, 0));
            PaintItem(captionSectionIndex_, "CAPTION", MakeCacheInfo(band.get(), measured.Left, measured.Top), true,
                      plateState, measured, TPoint{0, 0}, image, m);
        }
        if (m->IsValidSkinIndex(textSection) && !(m->SkinData()->SkinVersion <= 7.5 && x64woAero)) {
            // The text's glow, kept per look until the text or the skin changes.
            const TvGeneralData& section = m->SkinSections()[static_cast<std::size_t>(textSection)];
            const int glowSize = FormActive ? section.HotGlowSize : section.GlowSize;
            if (glowSize != 0) {
                TBitmap*& cache = FormActive ? captionGlowActive_ : captionGlowInactive_;
                vnDrawGlowForText(image, caption, t, flags, 15, glowSize, FormActive ? section.HotGlowColor : section.GlowColor,
                                  cache);
            }
        }
        // The border window shows per-pixel alpha: its text must be written with alpha.
        if (BorderForm()) WriteText32(image, caption, Form->Enabled(), t, flags, textSection, FormActive, m);
        else vnWriteTextEx(canvas, caption, Form->Enabled(), t, flags, textSection, FormActive, m);
        t.Left = measured.Right;
    }
    if (!addedTitle_->Text().empty()) {
        t.Left += 4;
        t.Right = t.Left + addedWidth + 4;
        if (addedWidth > 4) {
            canvas->Font()->Assign(addedTitle_->Font());
            TColor colour = addedTitle_->Font()->Color();
            const TvGeneralData* titleSection =
                m->IsValidSkinIndex(TitleSkinIndex()) ? &m->SkinSections()[static_cast<std::size_t>(TitleSkinIndex())] : nullptr;
            const TColor sectionColour = titleSection ? titleSection->Props[FormActive ? 1 : 0].FontColor : clWindowText;
            if (colour == clNone || colour == clWindowText) colour = sectionColour;
            else if (!FormActive) colour = MixColors(colour, sectionColour, 0.5);
            canvas->Font()->SetColor(colour);
            canvas->Brush()->SetStyle(bsClear);
            // The border window shows per-pixel alpha: the text is written with alpha there.
            if (BorderForm()) WriteText32(image, addedTitle_->Text(), true, t, flags, -1, false, m);
            else vnDrawText(canvas->Handle(), addedTitle_->Text(), t, flags);
        }
    }
    canvas->Font()->SetHandle(nullptr);
}

void TvSkinProvider::paintSysButton(const TvCaptionButton& button, bool enabled) {
    const TvMaskData* md = maskOf(manager(), button.MaskIndex);
    if (!md) return;
    TBitmap* image = skinData_->CacheBitmap;
    // A resting button of an inactive form, or a disabled one, is drawn half-transparent.
    // A fading button keeps its resting look here: the fade window shows the other states.
    const bool fading = button.FadeTimer != nullptr;
    const int look = (button.BtnState == 0 || fading) && (!FormActive || !enabled) ? 2 : 1;
    DrawSkinGlyph(image, TPoint{button.BtnRect.Left, button.BtnRect.Top}, fading ? 0 : std::max(button.BtnState, 0), look,
                  *md, MakeCacheInfo(image));
}

void TvSkinProvider::paintTitleContent() {
    if (!haveBorder()) return;
    RestoreBtnsBG();
    if (skinSysMenu_ && SysMenuTaken) {
        paintSysButton(BtnClose, skinSysMenu_->VisibleClose());
        if (skinSysMenu_->VisibleMax()) paintSysButton(BtnMax, skinSysMenu_->EnabledMax());
        if (skinSysMenu_->VisibleMin()) paintSysButton(BtnMin, skinSysMenu_->EnabledMin());
        if (Form->BorderIcons().Contains(biHelp)) paintSysButton(BtnHelp, true);
    }
    TBitmap* image = skinData_->CacheBitmap;
    for (int i = 0; i < titleButtons_->Count(); ++i) {
        TvTitleButton* button = titleButtons_->Items(i);
        if (!button->Visible()) continue;
        paintSysButton(button->BtnData, button->Enabled);
        button->BtnData.HitTest = HTUDBTN + i;
        TBitmap* glyph = button->Glyph();
        if (glyph->Empty()) continue;
        const int x = button->BtnData.BtnRect.Left + (UserButtonWidth(button) - glyph->Width()) / 2;
        const int y = button->BtnData.BtnRect.Top + (ButtonHeight() - glyph->Height()) / 2;
        if (glyph->PixelFormat() == pf32bit)
            CopyByMask(TRect{x, y, x + glyph->Width(), y + glyph->Height()}, TRect{0, 0, glyph->Width(), glyph->Height()},
                       image, glyph, EmptyCI, true);
        else
            CopyTransBitmaps(image, glyph, x, y, static_cast<TvColor>(glyph->Canvas()->Pixel(0, glyph->Height() - 1)));
    }
    paintTitleItems();
    if (MDIButtonsNeeded()) paintMDIButtons();
}

// ---- Copies to the window ----

void TvSkinProvider::acWMNCPaint() {
    // A child created while another is maximized paints once it has settled.
    if (MDIChildMaxAtCreate || !drawNonClientArea_) return;
    if (ResizeMode == rmBorder && AeroIsEnabled()) ResizeMode = rmStandard;
    if (behindMaximizedChild()) return;
    TryInitMenu();
    const HWND window = Form->Handle();
    if (!regionBusy_ && regionChanged_) {
        if (haveBorder() || HasThickFrame(window) || IsIconic(window)) {
            if (IsIconic(window) && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW)) return;
            if (!BorderForm()) FillArOR();
            regionChanged_ = false;
            // Before the first paint the region goes in silently; the paint below shows it.
            if (!paintedOnce_ && Form->Position() != poDefault && !IsZoomed(window)) {
                UpdateRgn(false);
            } else {
                UpdateRgn(!InAnimationProcess);
                if (!skinData_->BackgroundDirty) return;
            }
        } else {
            SetWindowRgn(window, nullptr, TRUE);
        }
    }
    skinData_->SetUpdating(false);
    if (skinData_->CacheBitmap && skinData_->CacheBitmap->Width() == 0) skinData_->BackgroundDirty = true;
    if (skinData_->BackgroundDirty) PaintAll();
    // The system may repaint the frame of a resized window before the form hears of its new
    // size: the region follows the new size before the frame is copied, silently, as the copy
    // below draws the whole frame.
    if (!regionBusy_ && (haveBorder() || HasThickFrame(window)) &&
        (regionSize_.X != Form->Width() || regionSize_.Y != Form->Height() || regionZoomed_ != (IsZoomed(window) != 0))) {
        FillArOR();
        UpdateRgn(false);
    }
    if (BorderForm()) {
        // The frame is the border window's; the form's own window shows only its menu line and
        // the inner border of its BorderWidth.
        TBitmap* image = skinData_->CacheBitmap;
        if (!image) return;
        const HDC dc = GetWindowDC(window);
        const int saved = SaveDC(dc);
        const TRect shadow = ShadowSize();
        const int frame = SysBorderWidth(window, BorderForm(), false);
        const int lines = GetLinesCount();
        const int inner = Form->BorderWidth();
        // The band below the caption: the menu lines with the line under them, and the top of
        // the form's own border.
        const int line = HasMenuLine() ? 1 : 0;
        const int h = lines * MenuHeight() + line + inner;
        if (h > 0)
            BitBlt(dc, frame, CaptionHeight(false) + frame - (TallTitle ? 4 : 0), image->Width() - shadow.Left - shadow.Right, h,
                   dcOf(image), SysBorderWidth(window, BorderForm(), true) + shadow.Left,
                   OffsetY() - lines * MenuHeight() - inner - line, SRCCOPY);
        if (inner != 0) {
            RECT cr;
            GetClientRect(window, &cr);
            POINT origin{0, 0};
            ClientToScreen(window, &origin);
            RECT wr;
            GetWindowRect(window, &wr);
            const int cx = origin.X - wr.Left, cy = origin.Y - wr.Top;
            const int ox = OffsetX(), oy = OffsetY();
            BitBlt(dc, cx - inner, cy, inner, cr.Height() + inner, dcOf(image), ox - inner, oy, SRCCOPY);
            BitBlt(dc, cx - inner, cy + cr.Height(), cr.Width() + 2 * inner, inner, dcOf(image), ox - inner, oy + cr.Height(), SRCCOPY);
            BitBlt(dc, cx + cr.Width(), cy, inner, cr.Height() + inner, dcOf(image), ox + cr.Width(), oy, SRCCOPY);
        }
        RestoreDC(dc, saved);
        ReleaseDC(window, dc);
        regionBusy_ = false;
        return;
    }
    // A menu line the skinned menus do not draw is left to the system.
    const bool systemMenuBar = HasMenuLine() && !IsIconic(window) && !MenuLineSkinned();
    if (systemMenuBar) {
        // The menu line is drawn by the system: its frame paint goes first, and the skinned
        // frame leaves the menu bar's band alone.
        TMessage paint = MakeMessage(WM_NCPAINT, 1, 0, 0);
        callPrevious(paint);
    }
    const HDC dc = GetWindowDC(window);
    const int saved = SaveDC(dc);
    if (systemMenuBar) {
        const int b = SysBorderWidth(window, nullptr, false);
        ExcludeClipRect(dc, b, captionBottom_, Form->Width() - b, OffsetY());
    }
    if (haveBorder() || !HasThickFrame(window) || IsIconic(window)) {
        PaintCaption(dc);
    } else if (TBitmap* image = skinData_->CacheBitmap) {
        const int b = BorderWidth(true) + 3;
        const HDC source = dcOf(image);
        const int w = Form->Width(), h = Form->Height();
        BitBlt(dc, 0, 0, w, b, source, 0, 0, SRCCOPY);
        BitBlt(dc, 0, b, b, image->Height(), source, 0, b, SRCCOPY);
        BitBlt(dc, b, h - b, w - b, b, source, b, h - b, SRCCOPY);
        BitBlt(dc, image->Width() - b, b, b, image->Height(), source, image->Width() - b, b, SRCCOPY);
    }
    RestoreDC(dc, saved);
    ReleaseDC(window, dc);
    regionBusy_ = false;
}

void TvSkinProvider::PaintCaption(HDC dc) {
    const HWND window = Form->Handle();
    if (skinData_->BackgroundDirty || !IsCached(skinData_)) {
        TBitmap* image = skinData_->CacheBitmap;
        if (menuLineDirty_ || !image || IsBorderUnchanged(skinData_->BorderImageIndex, manager()) ||
            image->Width() != CaptionWidth() || image->Height() != Form->Height() || !haveBorder())
            repaintControls_ = !paintedOnce_;
        skinData_->BackgroundDirty = true;
        PaintAll();
        skinData_->BackgroundDirty = false;
        skinData_->PaintSuspended = false;
    }
    TBitmap* image = skinData_->CacheBitmap;
    if (!image) return;
    const HDC source = dcOf(image);
    const bool captioned = (GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    const int y = captioned ? HeaderHeight() : BorderHeight(true);
    const int a = (IsIconic(window) ? 1 : 0) + SysBorderHeight(window, nullptr, true) + CaptionHeight(true) +
                  (MenuPresent() ? GetLinesCount() * MenuHeight() + 1 : 0) + Form->BorderWidth();
    const int bw = BorderWidth(true), bh = BorderHeight(true);
    const int w = CaptionWidth(), h = Form->Height();
    BitBlt(dc, 0, 0, w, y, source, 0, 0, SRCCOPY);
    BitBlt(dc, 0, y, bw, image->Height() - y, source, 0, a, SRCCOPY);
    BitBlt(dc, bw, h - bh, w - bw, bh, source, SysBorderWidth(window, nullptr, true) + Form->BorderWidth(), h - bh,
           SRCCOPY);
    BitBlt(dc, image->Width() - bw, y, bw, image->Height() - bh, source, image->Width() - bw, a, SRCCOPY);
}

void UpdateSkinCaption(TvSkinProvider* provider) {
    TCustomForm* form = provider->Form;
    if (!form || InAnimation(provider) || !form->HandleAllocated() || !form->Visible() || !provider->DrawNonClientArea() ||
        form->ControlState().Contains(csDestroyingHandle) || !provider->SkinData()->Skinned())
        return;
    // A maximized child's caption is its parent's: the parent's caption is drawn again.
    if (TvSkinProvider* parent = MDISkinProvider; form->FormStyle() == fsMDIChild && IsZoomed(form->Handle()) && parent &&
                                                  parent != provider && parent->Form->HandleAllocated()) {
        parent->SkinData()->BackgroundDirty = true;
        if (TvnBorderForm* border = parent->BorderForm()) {
            // The parent's caption is in its border window.
            parent->FreeCaptionGlows();
            border->UpdateExBordersPos(true, 255);
            return;
        }
        const HDC dc = GetWindowDC(parent->Form->Handle());
        parent->PaintCaption(dc);
        ReleaseDC(parent->Form->Handle(), dc);
        return;
    }
    provider->SkinData()->BackgroundDirty = true;
    if (TvnBorderForm* border = provider->BorderForm()) {
        provider->FreeCaptionGlows();
        border->UpdateExBordersPos(true, 255);
        return;
    }
    // The first picture of the form decides whether it has a border window.
    if (!provider->SkinData()->CacheBitmap && provider->SkinData()->GetSkinManager())
        provider->InitExBorders(provider->SkinData()->GetSkinManager()->GetExtendedBorders());
    const HDC dc = GetWindowDC(form->Handle());
    provider->PaintCaption(dc);
    ReleaseDC(form->Handle(), dc);
}

// ---- The client background ----

void TvSkinProvider::PaintForm(HDC dc, bool full) {
    const int cw = Form->ClientWidth(), ch = Form->ClientHeight();
    if (!(skinData_->CacheState & csfNoOwnCache)) {
        const bool dirty = skinData_->BackgroundDirty;
        if (!skinData_->PaintUrgently && dirty) PaintAll();
        if (Form->FormStyle() != fsMDIForm && skinData_->CacheBitmap) {
            // The client shows the image from the client origin on: the frame's texture goes on.
            CopyWinControlCache(Form, skinData_, TRect{OffsetX(), OffsetY(), OffsetX() + cw, OffsetY() + ch},
                                TRect{0, 0, cw, ch}, dc, false);
            // The graphic children have no window of their own: they go onto the copied image.
            PaintControls(dc, Form, repaintControls_ || dirty, TPoint{0, 0});
        }
        if (full) SetParentUpdated(Form);
    } else if (Form->FormStyle() != fsMDIForm) {
        const TvMaskData* border = maskOf(manager(), skinData_->BorderImageIndex);
        const int d = Form->BorderStyle() == bsSingle && border ? GetSystemMetrics(SM_CXDLGFRAME) - border->LeftBorder : 0;
        FillDC(dc, TRect{0, 0, cw, ch}, FormColor());
        if (drawNonClientArea_ && border && d > 0 && skinData_->CacheBitmap) {
            // The inner parts of a skin border wider than the system frame lie in the client.
            const HDC source = dcOf(skinData_->CacheBitmap);
            const int ox = OffsetX(), oy = OffsetY();
            BitBlt(dc, 0, 0, cw, border->TopBorder - d, source, ox, oy, SRCCOPY);
            BitBlt(dc, 0, 0, border->LeftBorder - d, ch, source, ox, oy, SRCCOPY);
            const int rw = border->RightBorder - d, bh = border->BottomBorder - d;
            BitBlt(dc, cw - rw, 0, rw, ch, source, ox + cw - rw, oy, SRCCOPY);
            BitBlt(dc, 0, ch - bh, cw, bh, source, ox, oy + ch - bh, SRCCOPY);
        }
    }
    repaintControls_ = false;
}

void TvSkinProvider::eraseBackground(HDC given) {
    HDC dc = given;
    if (aeroAtStart_ && dc) {
        TRect box;
        if (GetClipBox(dc, &box) == NULLREGION || box.Width() <= 0 || box.Height() <= 0) dc = nullptr;
    }
    bool own = false;
    if (!dc || (skinData_->PrintTarget && skinData_->PrintTarget != dc)) {
        dc = GetDC(Form->Handle());
        own = true;
    }
    skinData_->PaintSuspended = false;
    if (!ShowAnimating && !InState(Form, csDestroying) && (MDIChildMaxAtCreate || !behindMaximizedChild())) {
        const int saved = SaveDC(dc);
        ExcludeControls(dc, Form, 0, 0, 0);
        PaintForm(dc, true);
        if (IsGripVisible(this)) {
            // Form-image coordinates land in the client area.
            POINT origin;
            GetWindowOrgEx(dc, &origin);
            SetWindowOrgEx(dc, origin.X + OffsetX(), origin.Y + OffsetY(), nullptr);
            paintGrip(dc);
        }
        RestoreDC(dc, saved);
        PaintControls(dc, Form, true, TPoint{0, 0});
    }
    if (own) ReleaseDC(Form->Handle(), dc);
}

// A child inside its parent's client keeps only its caption band in its image: its client is
// painted from the section directly.
void TvSkinProvider::cutChildImage() {
    TBitmap* image = skinData_->CacheBitmap;
    TvSkinProvider* parent = MDISkinProvider;
    if (Form->FormStyle() != fsMDIChild || !image || !parent || parent == this || !parent->Form->HandleAllocated()) return;
    RECT client;
    GetClientRect(parent->Form->Handle(), &client);
    const TRect bounds = Form->BoundsRect();
    if (bounds.Left < client.Left || bounds.Top < client.Top || bounds.Right > client.Right || bounds.Bottom > client.Bottom)
        return;
    const int band = SysBorderHeight(Form->Handle(), BorderForm(), true) + CaptionHeight(true) + GetLinesCount() * MenuHeight() + 1;
    if (image->Height() > band) image->SetSize(image->Width(), band);
    skinData_->BackgroundDirty = true;
}

void TvSkinProvider::wmEraseBkgnd(TMessage& message) {
    if (!Form->Showing() || !DrawClientArea) {
        callPrevious(message);
        return;
    }
    if ((skinData_->CacheState & csfInUpdate) || skinData_->PaintSuspended) return;
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (!Form->ControlState().Contains(TControlStateItem::csPaintCopy) && message.WParam != static_cast<WPARAM>(message.LParam)) {
        TCustomForm* maximizedChild = Form->FormStyle() == fsMDIForm ? Form->ActiveMDIChild() : nullptr;
        if (maximizedChild && maximizedChild->WindowState() != wsMaximized) maximizedChild = nullptr;
        if (IsCached(skinData_) && !maximizedChild) {
            if (skinData_->CacheBitmap && !skinData_->BackgroundDirty) {
                const int cw = Form->ClientWidth(), ch = Form->ClientHeight();
                CopyWinControlCache(Form, skinData_, TRect{OffsetX(), OffsetY(), OffsetX() + cw, OffsetY() + ch},
                                    TRect{0, 0, cw, ch}, dc, false);
            }
            SetParentUpdated(Form);
        } else {
            cutChildImage();
            eraseBackground(dc);
            if (MDIChildMaxAtCreate) {
                MDIChildMaxAtCreate = false;
                if (Form->FormStyle() == fsMDIChild) MaximizedChildProvider = this;
            }
        }
    } else if (dc && !skinData_->BackgroundDirty) {
        if (IsCached(skinData_) && skinData_->CacheBitmap)
            BitBlt(dc, 0, 0, Form->Width(), Form->Height(), dcOf(skinData_->CacheBitmap), OffsetX(), OffsetY(), SRCCOPY);
        else
            FillDC(dc, TRect{0, 0, Form->Width(), Form->Height()}, GetBGColor(skinData_, 0));
    }
    message.Result = 1;
}

void TvSkinProvider::wmPaint(TMessage& message) {
    if (!DrawClientArea) {
        callPrevious(message);
        return;
    }
    if (Form->ControlState().Contains(TControlStateItem::csPaintCopy)) return;
    const HWND window = Form->Handle();
    // A border window that lost its window (or was hidden) comes back with the form's paint.
    if (TvnBorderForm* border = BorderForm(); border && !InAnimation(this) &&
                                              (!border->BorderWindow || !IsWindowVisible(border->BorderWindow->Handle())))
        border->UpdateExBordersPos(false, 255);
    if (IsCached(skinData_) && Form->Showing()) {
        ourPaintHandler(message);
        MDIChildMaxAtCreate = false;
        if (Form->FormStyle() == fsMDIForm) {
            // The MDI client covers the client area: the parent's graphic children are drawn here.
            const HDC dc = message.WParam ? reinterpret_cast<HDC>(message.WParam) : GetDC(window);
            PaintControls(dc, Form, true, TPoint{0, 0});
            if (!message.WParam) ReleaseDC(window, dc);
        }
        message.Result = 0;
    } else if (Form->Showing()) {
        if (skinData_->BackgroundDirty && !InState(this, csDestroying)) InvalidateRect(window, nullptr, TRUE);
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        message.Result = 0;
    } else {
        callPrevious(message);
    }
    // The system's menu bar of a form that leaves its frame to the system is drawn with the frame.
    if (!drawNonClientArea_ && Form->Menu()) SendMessage(window, WM_NCPAINT, 0, 0);
}

// The form's paint when it paints nothing itself: the client from the form image.
void TvSkinProvider::ourPaintHandler(TMessage& message) {
    const HWND window = Form->Handle();
    const HDC given = reinterpret_cast<HDC>(message.WParam);
    PAINTSTRUCT paint{};
    if (ShowAnimating || (InAnimationProcess && !given) || InState(Form, csDestroying) ||
        Form->ControlState().Contains(csDestroyingHandle)) {
        // Nothing is drawn: the update region is only validated.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return;
    }
    // While an animation captures the form, the window's update region is left to it.
    const bool ownPaint = !InAnimationProcess;
    if (ownPaint) BeginPaint(window, &paint);
    const HDC dc = given ? given : paint.hdc;
    skinData_->PaintSuspended = Form->Parent() ? skinData_->GetUpdating() : false;
    // A child under a maximized sibling is not seen.
    if (dc && !behindMaximizedChild()) PaintForm(dc, true);
    if (ownPaint) EndPaint(window, &paint);
}
