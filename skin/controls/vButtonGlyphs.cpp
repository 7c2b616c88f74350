/*
 * Draws the pictures of skinned buttons and tool-bar buttons, and stores the settings those
 * pictures depend on. A button's paint enters through DrawBtnGlyph, which has the control fill a
 * TvBtnGlyphInfo, settles the target canvas and the grey colour, and then draws the host's own
 * bitmap or, when that is missing or empty, an image from the list. Tool bars enter through the
 * two CopyToolBtnGlyph overloads, which share the rules for state, position and hot images but
 * differ in how they pick and copy the image. A property setter that changes a value reports the
 * kind of change to the derived class, which decides about repainting.
 */
#include "skin/controls/vButtonGlyphs.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vnAlphaImageList.h"
#include "skin/graphics/vnPNG.h"

// Null before the first start-up call and after the last shut-down call, so readers must run
// between the two.
TStringList* ThirdPartySkipForms = nullptr;

namespace {

int vButtonGlyphsInitCount = 0;

// Red and blue are equal here, so the key reads the same in RGB and BGR byte order.
constexpr TColor kKeyColor = 0xFF00FF;

// The kind is a set of bit flags: blending and greying can both be on for one glyph, or neither.
bool hasKind(TvDisabledGlyphKind kind, TvDisabledGlyphKindItem item) { return (kind & item) != 0; }

// Reads each scan line as 32-bit words and tests the top byte, so the bitmap must already be
// pf32bit. A bitmap without pixels gives true, which is why the caller tests Empty first.
bool noAlphaAnywhere(TBitmap* bitmap) {
    for (int y = 0; y < bitmap->Height(); ++y) {
        const auto* line = static_cast<const std::uint32_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < bitmap->Width(); ++x)
            if ((line[x] >> 24) != 0) return false;
    }
    return true;
}

// A device-dependent glyph, a disabled one, or an alpha glyph that may have lost its alpha, is
// made device-independent; a 32-bit glyph without any alpha is then an opaque 24-bit one. The
// owning control is not told: this is a repair of its picture, not a change.
void normaliseGlyph(TBitmap* glyph) {
    // The handler is taken off before both format changes and put back last. A pfDevice glyph can
    // pass through both: first to pf32bit and then, if every top byte is zero, on to pf24bit.
    TNotifyEvent onChange = glyph->OnChange;
    glyph->OnChange = nullptr;
    if (glyph->PixelFormat() == pfDevice) glyph->SetPixelFormat(pf32bit);
    if (!glyph->Empty() && glyph->PixelFormat() == pf32bit && noAlphaAnywhere(glyph)) glyph->SetPixelFormat(pf24bit);
    glyph->OnChange = onChange;
}

// Runs `draw` on a 32-bit copy of the canvas area of the control's size and copies it back.
template <class Draw>
void drawThroughCopy(TCanvas* canvas, int width, int height, Draw draw) {
    // The existing pixels are fetched first, so whatever lies around and under the glyph survives
    // the copy back. The copy starts at 0,0 like the control, so glyph rectangles in control
    // coordinates apply unchanged.
    std::unique_ptr<TBitmap> copy(CreateBmp32(width, height));
    BitBlt(copy->Canvas()->Handle(), 0, 0, width, height, canvas->Handle(), 0, 0, SRCCOPY);
    draw(copy.get());
    BitBlt(canvas->Handle(), 0, 0, width, height, copy->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// `cache` is set only when the target is the skin cache, which can be drawn into directly;
// otherwise the glyph goes through a temporary copy of the canvas. The pixel format then picks
// between DrawGlyphEx and the alpha path.
void drawHostGlyph(TControl* control, const TvBtnGlyphInfo& info, TCanvas* canvas, TBitmap* cache, TColor grey) {
    TBitmap* glyph = info.Glyph;
    const bool enabled = info.Enabled;
    const int state = info.State;
    const TRect& r = info.GlyphRect;
    // This has to come before the format test below, because it can turn a 32-bit glyph into a
    // 24-bit one and so change the branch taken.
    if (glyph->PixelFormat() == pfDevice || !enabled || (vn_CheckEmptyAlpha && glyph->PixelFormat() == pf32bit))
        normaliseGlyph(glyph);

    // A strip without frames has nothing to show.
    if (info.NumGlyphs < 1) return;
    if (glyph->PixelFormat() != pf32bit) {
        // A plain strip has pictures for states 0 to 2 only; a default button's state 3 shows the
        // hot one.
        const int glyphState = state > 2 ? 1 : state;
        if (cache) {
            DrawGlyphEx(glyph, cache, r, info.NumGlyphs, enabled, info.DisabledKind, glyphState, info.Blend, info.Down,
                        info.Reflected);
        } else {
            drawThroughCopy(canvas, control->Width(), control->Height(), [&](TBitmap* target) {
                DrawGlyphEx(glyph, target, r, info.NumGlyphs, enabled, info.DisabledKind, glyphState, info.Blend,
                            info.Down, info.Reflected);
            });
        }
        return;
    }

    // An alpha glyph: frame of the state, the last one for states beyond the strip.
    const int frame = std::max(0, std::min(state, info.NumGlyphs - 1));
    const int frameWidth = WidthOf(r);
    // Frames lie side by side, each as wide as the glyph rectangle. With a width of 16 and two
    // frames, state 3 is held to frame 1 and reads columns 16 to 32.
    const TRect source(frameWidth * frame, 0, frameWidth * (frame + 1), glyph->Height());
    if (cache) {
        CopyBmp32(r, source, cache, glyph, EmptyCI, false, grey, state == 0 ? info.Blend : 0, info.Reflected);
        return;
    }
    // The frame is cut into a picture of its own, so the fading and greying below never alter the
    // host's glyph.
    auto picture = std::make_unique<TPNGGraphic>();
    picture->SetPixelFormat(pf32bit);
    picture->SetSize(WidthOf(r), HeightOf(r));
    BitBlt(picture->Canvas()->Handle(), 0, 0, picture->Width(), glyph->Height(), glyph->Canvas()->Handle(),
           source.Left, 0, SRCCOPY);
    picture->Reflected = info.Reflected;
    int blend = info.Blend;
    // A disabled glyph with dgBlended is at least half transparent: a blend of 30 becomes 50, a
    // blend of 70 stays 70.
    if (!enabled && hasKind(info.DisabledKind, dgBlended)) blend = std::max(50, blend);
    if (state == 0 && blend != 0) {
        for (int y = 0; y < picture->Height(); ++y) {
            auto* line = static_cast<std::uint32_t*>(picture->ScanLine(y));
            for (int x = 0; x < picture->Width(); ++x) {
                // Only the alpha is scaled; the colour bits are kept. With a blend of 30, an alpha
                // of 200 becomes 200 * 70 / 100 = 140. A blend above 100 would wrap the unsigned
                // factor; SetBlend's clamp rules that out for its buttons.
                const std::uint32_t alpha = (line[x] >> 24) * static_cast<std::uint32_t>(100 - blend) / 100;
                line[x] = (line[x] & 0x00FFFFFFu) | (alpha << 24);
            }
        }
    }
    // There are two separate reasons for grey: disabled with dgGrayed, in whatever state, or the
    // button's own Grayed in state 0 only, so the colours return when the button is hot.
    if ((!enabled && hasKind(info.DisabledKind, dgGrayed)) || (state == 0 && info.Grayed)) GrayScale(picture.get());
    drawThroughCopy(canvas, control->Width(), control->Height(), [&](TBitmap* target) {
        picture->Draw(target->Canvas(), TRect(r.Left, r.Top, r.Left + picture->Width(), r.Top + picture->Height()));
    });
}

// An alpha list is drawn by its own helpers. For other lists the image is first painted over a
// known fill colour in a temporary bitmap, so that the copy can leave the background out.
void drawListImage(const TvBtnGlyphInfo& info, TCanvas* canvas, bool skinned, TColor grey) {
    TCustomImageList* list = info.Images;
    const bool enabled = info.Enabled;
    const int x = info.GlyphRect.Left, y = info.GlyphRect.Top;
    const bool blendDisabled = !enabled && hasKind(info.DisabledKind, dgBlended);
    const bool greyDisabled = !enabled && hasKind(info.DisabledKind, dgGrayed);

    if (dynamic_cast<TvAlphaImageList*>(list)) {
        // The stronger fade wins: in state 0 a disabled blended button uses 50 for a Blend of 20,
        // but 70 for a Blend of 70.
        const int blend = std::max(blendDisabled ? 50 : 0, info.State == 0 ? info.Blend : 0);
        // A button that is down moves one frame on, so state 1 with Down asks for frame 2.
        const int frame = (info.Down ? 1 : 0) + info.State;
        if (skinned) {
            // Always into the cache, whatever canvas was given.
            DrawAlphaImgList(list, info.SkinData->CacheBitmap, x, y, info.ImageIndex, blend, grey, frame,
                             info.NumGlyphs, info.Reflected);
        } else {
            DrawAlphaImgListDC(list, canvas->Handle(), x, y, info.ImageIndex, blend, grey, frame, info.NumGlyphs,
                               info.Reflected);
        }
        return;
    }

    std::unique_ptr<TBitmap> image(CreateBmp32(list->Width(), list->Height()));
    const TColor fill = list->BkColor() == clNone ? kKeyColor : list->BkColor();
    // The fill must precede GetBitmap, which draws the image over it; pixels the image does not
    // cover keep the fill colour.
    FillDC(image->Canvas()->Handle(), TRect(0, 0, image->Width(), image->Height()), fill);
    list->GetBitmap(info.ImageIndex, image.get());
    const TvColor topLeft = GetAPixel(image.get(), 0, 0);
    const TRect whole(0, 0, image->Width(), image->Height());
    TBitmap* target = info.SkinData ? info.SkinData->CacheBitmap : nullptr;
    if (skinned && target && !enabled) {
        if (greyDisabled) GrayScaleTrans(image.get(), topLeft);
        if (blendDisabled)
            BlendTransRectangle(target, x, y, image.get(), whole, 0.5, kKeyColor);
        else
            CopyTransBitmaps(target, image.get(), x, y, SwapColor(fill));
    } else if (skinned && target) {
        // An active button shows its image in full colour; Grayed and Blend count only while it is
        // inactive. Blend is a percentage, the helper takes a fraction: 30 becomes 0.3.
        const bool active = ControlIsActive(info.SkinData);
        if (!active && info.Grayed) GrayScaleTrans(image.get(), topLeft);
        if (active || info.Blend <= 0)
            CopyTransBitmaps(target, image.get(), x, y, SwapColor(fill));
        else
            BlendTransRectangle(target, x, y, image.get(), whole, info.Blend / 100.0, kKeyColor);
    } else if (!skinned) {
        image->SetTransparentColor(kKeyColor);
        image->SetTransparent(true);
        if (greyDisabled) GrayScaleTrans(image.get(), topLeft);
        canvas->Draw(x, y, image.get());
    }
}

// Drawing state of a tool button: 0 normal or disabled only, 2 pressed or checked, else 1.
int toolButtonState(TCustomDrawState state) {
    // Only a set holding cdsDisabled and nothing else counts as disabled here; disabled together
    // with checked still gives 2.
    if (state.Empty() || state == TCustomDrawState{cdsDisabled}) return 0;
    if (state.Contains(cdsSelected) || state.Contains(cdsChecked)) return 2;
    return 1;
}

// The rectangle is in button coordinates and takes its size from the bar's Images, even when the
// caller then draws from the hot or disabled list.
TRect toolImageRect(TToolBar* bar, TToolButton* button, int drawState, TCanvas* measureCanvas) {
    TCustomImageList* images = bar->Images();
    TRect r;
    if (bar->List()) {
        r.Left = 5;
        r.Top = (button->Height() - images->Height()) / 2;
    } else {
        // A 23-pixel button with a 16-pixel image gives 7 / 2 + 1 = 4. A drop-down button's image
        // sits 8 further left, so at 39 pixels wide it gives 11 + 1 - 8 = 4 as well.
        r.Left = (button->Width() - images->Width()) / 2 + 1 - (button->Style() == tbsDropDown ? 8 : 0);
        const int textHeight = bar->ShowCaptions() && measureCanvas ? measureCanvas->TextHeight("A") : 0;
        // With captions, image and text are centred as one block with 3 pixels added: height 38,
        // image 16 and text 13 give (38 - 16 - 16) / 2 = 3.
        r.Top = (button->Height() - images->Height() - (bar->ShowCaptions() ? textHeight + 3 : 0)) / 2;
    }
    r.Right = r.Left + images->Width();
    r.Bottom = r.Top + images->Height();
    if (drawState == 2) r = r.Offset(1, 1);
    return r;
}

// A hot list shorter than the normal one is allowed: index 5 needs at least 6 hot images,
// otherwise the caller keeps its other list.
bool hotListUsable(TToolBar* bar, TToolButton* button, int drawState) {
    return drawState != 0 && bar->HotImages() && bar->HotImages()->Count() > button->ImageIndex();
}

// A plain list's image copied by its fill colour, the bar's Images' background.
void copyListImage(TToolBar* bar, TCustomImageList* list, TToolButton* button, const TRect& r, TBitmap* bitmap) {
    std::unique_ptr<TBitmap> image(CreateBmp32(list->Width(), list->Height()));
    const TColor fill = bar->Images()->BkColor() == clNone ? kKeyColor : bar->Images()->BkColor();
    FillDC(image->Canvas()->Handle(), TRect(0, 0, image->Width(), image->Height()), fill);
    list->GetBitmap(button->ImageIndex(), image.get());
    CopyTransBitmaps(bitmap, image.get(), r.Left, r.Top, SwapColor(fill));
}

}  // namespace

// ---- TvGlyphProperties ----

TvGlyphProperties::TvGlyphProperties(TComponent* button) : imageChangeLink_(new TChangeLink), button_(button) {}

// The link is unregistered before it is deleted, so the list keeps no freed pointer. If the list
// went first, ImagesRemoved must have cleared images_.
TvGlyphProperties::~TvGlyphProperties() {
    if (images_) images_->UnRegisterChanges(imageChangeLink_);
    delete imageChangeLink_;
}

void TvGlyphProperties::SetAlignment(TAlignment value) { set(alignment_, value, Change::Look); }

// Clamping comes before the comparison, so giving 150 when the value is already 100 reports no
// change.
void TvGlyphProperties::SetBlend(int value) { set(blend_, std::clamp(value, 0, 100), Change::Picture); }

void TvGlyphProperties::SetDisabledGlyphKind(TvDisabledGlyphKind value) {
    set(disabledGlyphKind_, value, Change::Look);
}

void TvGlyphProperties::SetGrayed(bool value) { set(grayed_, value, Change::Picture); }

void TvGlyphProperties::SetImageIndex(int value) { set(imageIndex_, value, Change::Picture); }

// This setter bypasses `set` because the change link and the free notification must move from the
// old list to the new one. Null is accepted and just detaches.
void TvGlyphProperties::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    if (images_) {
        images_->UnRegisterChanges(imageChangeLink_);
        images_->RemoveFreeNotification(button_);
    }
    images_ = value;
    if (images_) {
        images_->RegisterChanges(imageChangeLink_);
        images_->FreeNotification(button_);
    }
    GlyphPropertyChanged(Change::Picture);
}

void TvGlyphProperties::SetShowCaption(bool value) { set(showCaption_, value, Change::Look); }

void TvGlyphProperties::SetDrawOverBorder(bool value) { set(drawOverBorder_, value, Change::Look); }

void TvGlyphProperties::SetTextOffset(int value) { set(textOffset_, value, Change::Look); }

void TvGlyphProperties::SetTextAlignment(TAlignment value) { set(textAlignment_, value, Change::TextAlignment); }

int GetImageCount(TCustomImageList* list) { return list ? list->Count() : 0; }

void DrawBtnGlyph(TControl* control, TCanvas* canvas) {
    auto* button = dynamic_cast<TvGlyphButton*>(control);
    if (!button) return;
    TvBtnGlyphInfo info;
    button->GetBtnGlyphInfo(info);
    TvCommonData* data = info.SkinData;
    const bool skinned = data && data->Skinned(false);

    TColor grey = clNone;
    // Grey stays clNone unless one of the greying rules applies. The skin section's colour is
    // preferred; clBtnFace is a system colour index and needs ColorToRGB to become a real colour.
    if ((info.State == 0 && info.Grayed) || (!info.Enabled && hasKind(info.DisabledKind, dgGrayed))) {
        const TvGeneralData* section = skinned ? data->SectionData() : nullptr;
        grey = section ? section->Color : ColorToRGB(clBtnFace);
    }

    TBitmap* cacheBitmap = data ? data->CacheBitmap : nullptr;
    if (!canvas) {
        if (!cacheBitmap) return;
        canvas = cacheBitmap->Canvas();
    }
    // The canvases are compared by identity: the bitmap is handed on for direct drawing only if
    // the caller's canvas is the cache's own.
    TBitmap* cache = cacheBitmap && canvas == cacheBitmap->Canvas() ? cacheBitmap : nullptr;

    // A host bitmap with content wins over the image list, even when both are set.
    if (info.Glyph && !info.Glyph->Empty()) {
        drawHostGlyph(control, info, canvas, cache, grey);
        return;
    }
    if (!info.Images || info.ImageIndex < 0 || info.ImageIndex >= GetImageCount(info.Images)) return;
    drawListImage(info, canvas, skinned, grey);
}

void CopyToolBtnGlyph(TToolBar* bar, TvCommonData* barSkinData, TToolButton* button, TCustomDrawState state,
                      TCustomDrawStage, TTBCustomDrawFlags&, TBitmap* bitmap) {
    const int drawState = toolButtonState(state);
    TCanvas* measure = barSkinData && barSkinData->CacheBitmap ? barSkinData->CacheBitmap->Canvas() : bitmap->Canvas();
    const TRect r = toolImageRect(bar, button, drawState, measure);
    TCustomImageList* list = bar->Images();
    // The disabled list goes first. A disabled button without one falls through to the hot test,
    // which state 0 fails, and so keeps the normal image.
    if (!button->Enabled() && bar->DisabledImages())
        list = bar->DisabledImages();
    else if (hotListUsable(bar, button, drawState))
        list = bar->HotImages();
    const bool skinned = barSkinData && barSkinData->Skinned(false);
    if (dynamic_cast<TvAlphaImageList*>(list) || !skinned)
        list->Draw(bitmap->Canvas(), r.Left, r.Top, button->ImageIndex(), true);
    else
        copyListImage(bar, list, button, r, bitmap);
}

// Without skin data, text is measured on the target bitmap itself. The bar's disabled list is not
// consulted, and a plain list is copied by fill colour in every case.
void CopyToolBtnGlyph(TToolBar* bar, TToolButton* button, TCustomDrawState state, TCustomDrawStage,
                      TTBCustomDrawFlags&, TBitmap* bitmap) {
    const int drawState = toolButtonState(state);
    const TRect r = toolImageRect(bar, button, drawState, bitmap->Canvas());
    TCustomImageList* list = hotListUsable(bar, button, drawState) ? bar->HotImages() : bar->Images();
    if (dynamic_cast<TvAlphaImageList*>(list))
        DrawAlphaImgList(list, bitmap, r.Left, r.Top, button->ImageIndex(), 0, clNone, 0, 1, false);
    else
        copyListImage(bar, list, button, r, bitmap);
}

void vButtonGlyphsInitialization() {
    // Calls are counted: nested start-ups share one list, and only the shut-down that brings the
    // count back to zero frees it.
    if (vButtonGlyphsInitCount++ != 0) return;
    ThirdPartySkipForms = new TStringList();
    ThirdPartySkipForms->SetSorted(true);
    ThirdPartySkipForms->Add("TApplication");
    ThirdPartySkipForms->Add("TfcPopup");
}

void vButtonGlyphsFinalization() {
    // A shut-down without a start-up is ignored and does not drive the counter below zero.
    if (vButtonGlyphsInitCount == 0 || --vButtonGlyphsInitCount != 0) return;
    delete ThirdPartySkipForms;
    ThirdPartySkipForms = nullptr;
}
