// The form image of a skinned form and its copies to the window: the frame and background layer,
// the title band with the icon, caption text and buttons, the copy of the frame on a non-client
// paint, the client background copied from the same image, and the caption buttons redrawn one at
// a time as the mouse moves over them.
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
    if (Form->ControlState().Contains(csCreating) || (Flags & (0x80 | 0x200)) || skinData_->SectionIndex < 0) return;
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

// ---- Layout of the caption ----

void TvSkinProvider::UpdateIconsIndexes() {
    bigButtons_ = Form->BorderStyle() == bsSingle || Form->BorderStyle() == bsSizeable;
    TvSkinManager* m = manager();
    if (!m) return;
    const int global = m->GetSkinIndex("GLOBALINFO");
    if (!m->IsValidSkinIndex(global)) return;
    auto mask = [&](const char* name) { return m->GetMaskIndex(global, "GLOBALINFO", name); };
    BtnMin.HitTest = HTMINBUTTON;
    BtnMax.HitTest = HTMAXBUTTON;
    BtnClose.HitTest = HTCLOSE;
    if (bigButtons_) {
        BtnMin.MaskIndex = mask("BICONMIN");
        BtnMax.MaskIndex = mask("BICONMAX");
        const bool others = skinSysMenu_ && (skinSysMenu_->VisibleMax() || skinSysMenu_->VisibleMin());
        BtnClose.MaskIndex = others ? mask("BICONCLOSE") : mask("BICLOSEALONE");
        if (BtnClose.MaskIndex < 0) BtnClose.MaskIndex = mask("BICONCLOSE");
        BtnHelp.MaskIndex = mask("BICONHELP");
        BtnMin.BigImage = BtnMax.BigImage = BtnClose.BigImage = true;
    } else {
        BtnClose.MaskIndex = mask("SICONCLOSE");
        BtnMin.MaskIndex = mask("SICONMIN");
        BtnMax.MaskIndex = mask("SICONMAX");
        BtnHelp.MaskIndex = mask("SICONHELP");
        if (BtnHelp.MaskIndex < 0) BtnHelp.MaskIndex = mask("BICONHELP");
        BtnMin.BigImage = BtnMax.BigImage = BtnClose.BigImage = false;
    }
    BtnHelp.BigImage = false;
    const bool mdiParent = Form->FormStyle() == fsMDIForm && !InState(m, csDesigning);
    if (BtnClose.MaskIndex < 0) {
        BtnClose.MaskIndex = mask("BICONCLOSE");
        BtnMin.MaskIndex = mask("BICONMIN");
        BtnMax.MaskIndex = mask("BICONMAX");
        BtnHelp.MaskIndex = mask("BICONHELP");
        BtnMin.BigImage = BtnMax.BigImage = BtnClose.BigImage = BtnHelp.BigImage = true;
        if (mdiParent) {
            MDIBtnMin.MaskIndex = mask("BICONMIN");
            MDIBtnMax.MaskIndex = mask("BICONMAX");
            MDIBtnClose.MaskIndex = mask("BICONCLOSE");
            MDIBtnMin.BigImage = MDIBtnMax.BigImage = MDIBtnClose.BigImage = true;
        }
    } else if (mdiParent) {
        // The maximized child's buttons on the menu line take the small set, else the caption's.
        MDIBtnMin.MaskIndex = mask("SICONMIN");
        MDIBtnMax.MaskIndex = mask("SICONMAX");
        MDIBtnClose.MaskIndex = mask("SICONCLOSE");
        MDIBtnMin.BigImage = MDIBtnMax.BigImage = MDIBtnClose.BigImage = false;
        if (MDIBtnMin.MaskIndex < 0) {
            MDIBtnMin.MaskIndex = BtnMin.MaskIndex;
            MDIBtnMax.MaskIndex = BtnMax.MaskIndex;
            MDIBtnClose.MaskIndex = BtnClose.MaskIndex;
            MDIBtnMin.BigImage = MDIBtnMax.BigImage = MDIBtnClose.BigImage = true;
        }
    }
    titleButtonMask_ = mask("TITLEBUTTON");
    for (int i = 0; i < titleButtons_->Count(); ++i) {
        TvTitleButton* button = titleButtons_->Items(i);
        button->BtnData.MaskIndex = button->UseSkinData ? titleButtonMask_ : -1;
    }
}

void TvSkinProvider::CalcItems() {
    TvSkinManager* m = manager();
    if (!m) return;
    const TvSkinData& global = *m->SkinData();
    const HWND window = Form->Handle();
    const bool maximized = IsZoomed(window);
    const int b = SysBorderWidth(window, BorderForm(), true);
    const TRect shadow = ShadowSize();
    int centre;
    int alignedTop;
    if (BorderForm()) {
        const int title = ActualTitleHeight();
        centre = shadow.Top + title / 2 + CaptionHeight(true) - title;
        captionBottom_ = CaptionHeight(true) + shadow.Top;
        if (maximized) {
            alignedTop = shadow.Top + 4;
            if (global.MaxHeight != 0 && global.MaxHeight != global.TitleHeight)
                alignedTop += std::max(0, global.TitleHeight - global.MaxHeight);
        } else {
            alignedTop = shadow.Top + global.BITop;
        }
        if (!maximized || global.TitleHeight == global.MaxHeight) centre += global.CenterOffset;
    } else {
        centre = CaptionHeight(true) / 2 + SysBorderWidth(window, nullptr, true) / 2;
        alignedTop = maximized ? 7 : 0;
        captionBottom_ = SysBorderHeight(window, nullptr, true) + CaptionHeight(true) + shadow.Top;
    }
    if (maximized) centre += 2;
    captionCenterY_ = centre;

    IconRect.Left = b + global.BILeft + shadow.Left;
    if (IconVisible()) {
        IconRect.Right = IconRect.Left + TitleIconWidth();
        IconRect.Top = centre - TitleIconHeight() / 2;
        IconRect.Bottom = IconRect.Top + TitleIconHeight();
    } else {
        IconRect.Right = IconRect.Left;
        IconRect.Top = IconRect.Bottom = 0;
    }

    int x = CaptionWidth() - global.BIRight - shadow.Right - b;
    const int rightLimit = x;
    const int height = ButtonHeight();
    auto place = [&](TvCaptionButton& button, int width) {
        button.BtnRect.Right = x;
        button.BtnRect.Left = x - width;
        button.BtnRect.Top = button.BigImage && global.BIVAlign == 1 ? alignedTop : centre - height / 2;
        button.BtnRect.Bottom = button.BtnRect.Top + height;
        x = button.BtnRect.Left - (bigButtons_ ? global.BISpace : 0);
    };
    auto hide = [](TvCaptionButton& button) { button.BtnRect.Right = button.BtnRect.Left; };
    if (skinSysMenu_ && SysMenuTaken) {
        place(BtnClose, SysButtonWidth(BtnClose));
        if (skinSysMenu_->VisibleMax()) {
            BtnMax.MaskIndex = maximized ? m->ConstData.MaskNormBtn : m->ConstData.MaskMaxBtn;
            place(BtnMax, SysButtonWidth(BtnMax));
        } else {
            hide(BtnMax);
        }
        if (skinSysMenu_->VisibleMin()) {
            const bool iconicChild = IsIconic(window) && Application && Application->MainForm() != Form;
            BtnMin.MaskIndex = iconicChild ? m->ConstData.MaskNormBtn : m->ConstData.MaskMinBtn;
            place(BtnMin, SysButtonWidth(BtnMin));
        } else {
            hide(BtnMin);
        }
        if (Form->BorderIcons().Contains(biHelp)) {
            x -= 6;
            BtnHelp.MaskIndex = m->ConstData.MaskHelpBtn;
            place(BtnHelp, SysButtonWidth(BtnHelp));
        } else {
            hide(BtnHelp);
        }
    } else {
        hide(BtnClose);
    }
    if (titleButtons_->Count() > 0) {
        x -= 6;
        for (int i = 0; i < titleButtons_->Count(); ++i) {
            TvTitleButton* button = titleButtons_->Items(i);
            if (!button->Visible()) continue;
            button->BtnData.MaskIndex =
                button->UseSkinData && m->IsValidImgIndex(titleButtonMask_) ? titleButtonMask_ : -1;
            place(button->BtnData, UserButtonWidth(button));
            button->BtnData.HitTest = HTUDBTN + i;
        }
    }
    if (titleBar_) {
        // The free caption between the icon and the buttons belongs to the title bar's items.
        titleBar_->RightLimit = rightLimit;
        titleBar_->CenterY = centre;
        titleBar_->ItemsArea = TRect{IconRect.Right + (IconRect.Width() > 0 ? 6 : 0), GetTopCoord(), x - 6, captionBottom_};
        titleBar_->CalcSizes();
    }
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

// ---- Caption buttons, one at a time ----

TvCaptionButton* TvSkinProvider::buttonOf(int code) {
    switch (code) {
    case HTMINBUTTON: return &BtnMin;
    case HTMAXBUTTON: return &BtnMax;
    case HTCLOSE: return &BtnClose;
    case HTHELP: return &BtnHelp;
    case HTMDICLOSE: return &MDIBtnClose;
    case HTMDIMAX: return &MDIBtnMax;
    case HTMDIMIN: return &MDIBtnMin;
    default: break;
    }
    if (code >= HTUDBTN && code - HTUDBTN < titleButtons_->Count()) return &titleButtons_->Items(code - HTUDBTN)->BtnData;
    return nullptr;
}

void TvSkinProvider::SetHotHT(int code, bool repaint) {
    if (!drawNonClientArea_) return;
    if (TMenuItem* item = HotItem) {
        // A hot menu-line item goes back to normal as the caption takes the mouse.
        HotItem = nullptr;
        RepaintMenuItem(item, HotItemRect, TOwnerDrawState{});
    }
    if (code != HotHitCode && HotHitCode > 0) {
        if (TvCaptionButton* old = buttonOf(HotHitCode)) {
            old->BtnState = 0;
            if (HotHitCode >= HTUDBTN) HideTitleBtnHint(titleButtons_->Items(HotHitCode - HTUDBTN));
            if (repaint) RepaintButton(HotHitCode);
        } else if (TvnTitleBarItem* item = itemOf(HotHitCode)) {
            if (item->OnMouseLeave) item->OnMouseLeave(item);
            item->SetState(0);
            HideHintWnd(item);
            if (repaint) RepaintButton(HotHitCode);
        }
    }
    HotHitCode = code;
    if (CaptionBtnDown || code < 1) return;
    if (TvCaptionButton* button = buttonOf(code)) {
        button->BtnState = 1;
        if (code >= HTUDBTN) ShowTitleBtnHint(titleButtons_->Items(code - HTUDBTN));
        if (repaint) RepaintButton(code);
    } else if (TvnTitleBarItem* item = itemOf(code)) {
        if (item->OnMouseEnter) item->OnMouseEnter(item);
        item->SetState(1);
        ShowHintWnd(item);
        if (repaint) RepaintButton(code);
    }
}

void TvSkinProvider::SetPressedHT(int code) {
    if (code != HotHitCode && HotHitCode != 0) {
        if (TvCaptionButton* old = buttonOf(HotHitCode)) {
            old->BtnState = 0;
            if (HotHitCode >= HTUDBTN) titleButtons_->Items(HotHitCode - HTUDBTN)->HintWnd.reset();
            RepaintButton(HotHitCode);
        } else if (TvnTitleBarItem* item = itemOf(HotHitCode)) {
            item->SetState(0);
            HideHintWnd(item);
            RepaintButton(HotHitCode);
        }
    }
    HotHitCode = code;
    if (code == HTMAXBUTTON && skinSysMenu_ &&
        !(skinSysMenu_->EnabledMax() || (IsZoomed(Form->Handle()) && skinSysMenu_->EnabledRestore()))) {
        HotHitCode = 0;
        return;
    }
    if (TvCaptionButton* button = buttonOf(code)) {
        if (code != HTMDIMAX || (skinSysMenu_ && skinSysMenu_->EnabledMax())) button->BtnState = 2;
        if (code >= HTUDBTN) titleButtons_->Items(code - HTUDBTN)->HintWnd.reset();
    } else if (TvnTitleBarItem* item = itemOf(code)) {
        item->SetState(2);
        HideHintWnd(item);
        if (item->Style() == bsTab) {
            // A tab shows its pressed look as soon as it is down; no fade and no press to track.
            item->FreeAnimation();
            HotHitCode = -1;
            return;
        }
    }
    CaptionBtnDown = true;
    RepaintButton(code);
}

void TvSkinProvider::RepaintButton(int code) {
    if (!skinData_->CacheBitmap || !Form->HandleAllocated()) return;
    if (TvnTitleBarItem* item = itemOf(code)) {
        // Items always fade, over the border window when there is one.
        if (!item->Visible()) return;
        const int state = item->GetState();
        StartItemAnimation(item, state, 10, state != 0, BorderForm() ? BorderForm()->BorderWindow : nullptr);
        return;
    }
    TvCaptionButton* button = buttonOf(code);
    if (!button) return;
    if (code >= HTUDBTN && !titleButtons_->Items(code - HTUDBTN)->Visible()) return;
    const bool mdiButton = code >= HTMDICLOSE && code <= HTMDIMIN;
    if (mdiButton && !MDIButtonsNeeded()) return;
    TvSkinManager* m = manager();
    const HWND window = Form->Handle();
    // Fades run where layered windows can show them, on top-level forms at rest; never for the
    // buttons of a maximized child.
    const bool animated = !mdiButton && m && (m->Effects()->GetAllowGlowing() || BorderForm()) && Flags == 0 &&
                          !Form->Parent() && Form->FormStyle() != fsMDIChild;
    if (animated) {
        if (button->BtnState != -1) {
            const int state = button->BtnState;
            StartSBAnimation(*button, state, state == 2 ? 1 : 10, state != 0, this);
        }
        return;
    }
    if (button->BtnState == -1) {
        if (button->GlowHandle >= 0) HideGlow(button->GlowHandle);
        button->GlowHandle = -1;
        return;
    }
    TBitmap* image = skinData_->CacheBitmap;
    const TRect r = button->BtnRect;
    if (r.Width() <= 0) return;
    if (r.Left > IconRect.Right && buttonsBG_ && !buttonsBG_->Empty()) {
        // The picture under the button comes back before the button is drawn in its new state.
        const int sx = buttonsBG_->Width() - (CaptionWidth() - r.Left);
        BitBlt(dcOf(image), r.Left, r.Top, SysButtonWidth(*button), ButtonHeight(), dcOf(buttonsBG_.get()), sx, r.Top,
               SRCCOPY);
    }
    int mask = button->MaskIndex;
    bool disabled = false;
    TvSystemMenu* childMenu = MaximizedChildProvider ? MaximizedChildProvider->SkinSysMenu() : nullptr;
    if (code == HTMDIMAX) {
        TCustomForm* child = MDISkinProvider ? MDISkinProvider->Form->ActiveMDIChild() : nullptr;
        if (child && child->WindowState() == wsMaximized) {
            mask = m->GetMaskIndex("GLOBALINFO", "SICONNORM");
            if (mask < 0) mask = m->ConstData.MaskNormBtn;
        }
        disabled = childMenu && !childMenu->EnabledRestore();
    }
    if (code == HTMDIMIN && childMenu && !childMenu->EnabledMin()) return;
    if (code == HTMAXBUTTON && IsZoomed(window)) mask = m->ConstData.MaskNormBtn;
    if (IsIconic(window)) {
        if (code == HTMINBUTTON) mask = m->ConstData.MaskNormBtn;
        if (code == HTMAXBUTTON) {
            mask = m->ConstData.MaskMaxBtn;
            disabled = skinSysMenu_ && !skinSysMenu_->EnabledMax();
        }
    }
    if (code == HTMAXBUTTON && skinSysMenu_ && !skinSysMenu_->EnabledMax() && !IsZoomed(window)) disabled = true;
    if (const TvMaskData* md = maskOf(m, mask)) {
        if (code < HTUDBTN) {
            const int look = (disabled || button->BtnState == 0) && (disabled || !FormActive) ? 2 : 1;
            DrawSkinGlyph(image, TPoint{r.Left, r.Top}, button->BtnState, look, *md, MakeCacheInfo(image));
        } else if (titleButtons_->Items(code - HTUDBTN)->UseSkinData) {
            const int look = button->BtnState == 0 && !FormActive ? 2 : 1;
            DrawSkinGlyph(image, TPoint{r.Left, r.Top}, button->BtnState, look, *md, MakeCacheInfo(image));
        }
    }
    if (code >= HTUDBTN) {
        TBitmap* glyph = titleButtons_->Items(code - HTUDBTN)->Glyph();
        if (!glyph->Empty()) {
            const int shift = button->BtnState == 2 ? 1 : 0;
            const int x = r.Left + (r.Width() - glyph->Width()) / 2 + shift;
            const int y = r.Top + (r.Height() - glyph->Height()) / 2 + shift;
            if (glyph->PixelFormat() == pf32bit)
                CopyByMask(TRect{x, y, x + glyph->Width(), y + glyph->Height()}, TRect{0, 0, glyph->Width(), glyph->Height()},
                           image, glyph, EmptyCI, true);
            else
                CopyTransBitmaps(image, glyph, x, y, static_cast<TvColor>(glyph->Canvas()->Pixel(0, glyph->Height() - 1)));
        }
    }
    const HDC dc = GetWindowDC(window);
    const int saved = SaveDC(dc);
    TPoint to{r.Left, r.Top};
    if (TvnBorderForm* border = BorderForm()) {
        // The window shows the image without the border window's margins; a maximized form's
        // caption lies where the border window puts it.
        to.X -= DiffBorder(border) + ShadowSize().Left;
        if (!IsZoomed(window)) to.Y -= DiffTitle(border) + ShadowSize().Top;
        else if (TallTitle) to.Y -= border->WindowOffsetY(true);
        else to.Y -= border->OffsetY();
    }
    BitBlt(dc, to.X, to.Y, r.Width(), r.Height(), dcOf(image), r.Left, r.Top, SRCCOPY);
    RestoreDC(dc, saved);
    ReleaseDC(window, dc);
    showButtonGlow(*button, code);
}

// A hot system button may glow beyond its rectangle; any other state hides the glow.
void TvSkinProvider::showButtonGlow(TvCaptionButton& button, int code) {
    TvSkinManager* m = manager();
    int size = 0, margin = 0;
    if (m && button.BtnState == 1) {
        const TvSkinData& global = *m->SkinData();
        if (code == HTMINBUTTON) size = global.BIMinGlow, margin = global.BIMinGlowMargin;
        if (code == HTMAXBUTTON) size = global.BIMaxGlow, margin = global.BIMaxGlowMargin;
        if (code == HTCLOSE) size = global.BICloseGlow, margin = global.BICloseGlowMargin;
    }
    const TvMaskData* md = maskOf(m, button.MaskIndex);
    if (size > 0 && md && m->Effects()->GetAllowGlowing() && !Form->Parent() && Form->FormStyle() != fsMDIChild) {
        RECT window;
        const HWND reference = BorderForm() && BorderForm()->BorderWindow ? BorderForm()->BorderWindow->Handle() : Form->Handle();
        GetWindowRect(reference, &window);
        const TRect r{window.Left + button.BtnRect.Left, window.Top + button.BtnRect.Top, window.Left + button.BtnRect.Right,
                      window.Top + button.BtnRect.Bottom};
        if (button.GlowHandle < 0)
            button.GlowHandle = ShowGlow(r, TRect{0, 0, r.Width(), r.Height()}, "GLOBALINFO", md->KeyName + "GLOW", margin,
                                         255, reference, m);
        return;
    }
    if (button.GlowHandle >= 0) HideGlow(button.GlowHandle);
    button.GlowHandle = -1;
}

void TvSkinProvider::ShowTitleBtnHint(TvTitleButton* button) {
    if (button->HintWnd || button->Hint.empty() || !Form->HandleAllocated()) return;
    TRect work;
    vnWorkRect(Form, work);
    button->HintWnd.reset(ShowCaptionHint(button->Hint, work));
}

THintWindow* ShowCaptionHint(const String& text, const TRect& work) {
    std::unique_ptr<THintWindow, TvFreeObject> hint(new THintWindow(nullptr));
    hint->SetVisible(false);
    hint->SetColor(clInfoBk);
    TRect r = hint->CalcHintRect(800, text, nullptr);
    POINT cursor;
    GetCursorPos(&cursor);
    // Below and right of the mouse, pulled back inside the work area.
    int x = cursor.X + 8, y = cursor.Y + 16;
    if (x + r.Width() > work.Right) x = work.Right - r.Width();
    if (y + r.Height() > work.Bottom) y = work.Bottom - r.Height();
    r = TRect{x, y, x + r.Width(), y + r.Height() + 4};
    hint->SetCaption(text);
    hint->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    const HWND window = hint->Handle();
    SetWindowPos(window, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE);
    BOOL animation = FALSE, fade = FALSE;
    SystemParametersInfo(SPI_GETTOOLTIPANIMATION, 0, &animation, 0);
    SystemParametersInfo(SPI_GETTOOLTIPFADE, 0, &fade, 0);
    if (text.size() < 100 && animation && fade) AnimateWindow(window, 200, AW_BLEND);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
    return hint.release();
}

void TvSkinProvider::HideTitleBtnHint(TvTitleButton* button) { button->HintWnd.reset(); }

void TvSkinProvider::SaveBGForBtns(bool full) {
    TBitmap* image = skinData_->CacheBitmap;
    if (!image) return;
    const HWND window = Form->Handle();
    if (!buttonsBG_) buttonsBG_ = std::make_unique<TBitmap>();
    buttonsBG_->SetPixelFormat(image->PixelFormat());
    // With a border window its frame and shadow lie right and above the buttons too.
    const TRect shadow = ShadowSize();
    const int width = SysBorderWidth(window, BorderForm(), true) + TitleBtnsWidth() + shadow.Right + 10;
    const int height = SysBorderHeight(window, BorderForm(), true) + CaptionHeight(true) +
                       SysBorderWidth(window, BorderForm(), false) + MenuHeight() + shadow.Top;
    buttonsBG_->SetSize(width, height);
    const int rows = full ? height : SysBorderHeight(window, BorderForm(), true) + CaptionHeight(true);
    // The caption's right end, up to the image's edge: a single button's repaint reads it back there.
    BitBlt(dcOf(buttonsBG_.get()), 0, 0, width, rows, dcOf(image), CaptionWidth() - width, 0, SRCCOPY);
}

void TvSkinProvider::RestoreBtnsBG() {
    TBitmap* image = skinData_->CacheBitmap;
    if (!image || !buttonsBG_ || buttonsBG_->Empty()) return;
    BitBlt(dcOf(image), CaptionWidth() - buttonsBG_->Width(), 0, buttonsBG_->Width(), buttonsBG_->Height(),
           dcOf(buttonsBG_.get()), 0, 0, SRCCOPY);
}
