/*
 * Draws the glyph and caption of the skinned bitmap button and describes its glyph to the shared
 * glyph drawing. A render starts in the base class's PrepareCache, which calls DrawContent; there
 * CalcLayout fills glyphPos_ and textBounds_, which ImgRect and DrawCaption read, so the layout
 * has to come first. Unskinned, the owner-draw message leads through StdDrawItem to the same
 * layout and caption code on the system's device context.
 */
#include "skin/controls/vBitBtn.h"

#include "platform/vcl/ActnList.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {
constexpr int kBitBtnKind = 94;
}

TvBitBtn::TvBitBtn(TComponent* owner) : TvButtonControl<TBitBtn>(owner, kBitBtnKind), TvGlyphProperties(this) {
    imageChangeLink_->OnChange = [this](TObject*) {
        if (images_) skinData_->Invalidate();
    };
    // Seeded from the host, so that the first comparisons in Invalidate and BeforePaint do not
    // take the initial values for a change.
    lastSpacing_ = Spacing();
    lastLayout_ = Layout();
}

// The fade ends while this class's overrides still exist; in the base destructor virtual calls no
// longer reach them.
TvBitBtn::~TvBitBtn() { stopFading(); }

void TvBitBtn::Loaded() {
    TvButtonControl<TBitBtn>::Loaded();
    // A usable image list takes precedence over the glyph bitmap, so a glyph read from the form is
    // emptied.
    if (ImagesInUse()) Glyph()->Assign(nullptr);
}

void TvBitBtn::Notification(TComponent* component, TOperation operation) {
    TvButtonControl<TBitBtn>::Notification(component, operation);
    if (operation == opRemove) ImagesRemoved(component);
}

void TvBitBtn::Invalidate() {
    // Layout changes are found by comparison. Without the dirty flag the paint handler could copy
    // a picture with the old arrangement.
    if (Layout() != lastLayout_) {
        lastLayout_ = Layout();
        skinData_->BackgroundDirty = true;
    }
    TvButtonControl<TBitBtn>::Invalidate();
}

void TvBitBtn::SetButtonStyle(bool isDefault) {
    TBitBtn::SetButtonStyle(isDefault);
    isFocused_ = isDefault;
    skinData_->Invalidate();
}

void TvBitBtn::ActionChange(TObject* sender, bool checkDefaults) {
    TBitBtn::ActionChange(sender, checkDefaults);
    if (auto* action = dynamic_cast<TCustomAction*>(sender)) {
        // An action without an image list leaves the present list in place, but its image index is
        // taken over all the same.
        if (action->ActionList() && action->ActionList()->Images()) SetImages(action->ActionList()->Images());
        SetImageIndex(action->ImageIndex());
    }
    if (!InState(this, csDestroying) && !InState(this, csLoading)) skinData_->Invalidate();
}

void TvBitBtn::CNDrawItem(TMessage& message) {
    if (skinData_->Skinned()) {
        TBitBtn::CNDrawItem(message);
        return;
    }
    if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam)) StdDrawItem(*item);
}

// ---- Properties ----

void TvBitBtn::SetDown(bool value) {
    if (value == down_) return;
    down_ = value;
    // Has to be set before Repaint, because the paint handler may otherwise copy the cached
    // picture of the old state.
    skinData_->BackgroundDirty = true;
    Repaint();
}

// ---- Layout ----

bool TvBitBtn::ImagesInUse() const {
    // With five images the indexes 0 to 4 count; -1 or 5 makes the button fall back to its glyph
    // bitmap.
    const int count = GetImageCount(images_);
    return images_ && count > 0 && imageIndex_ >= 0 && imageIndex_ < count;
}

int TvBitBtn::GlyphWidth() const {
    if (ImagesInUse()) return SkinDiv(images_->Width(), NumGlyphs());
    TBitmap* glyph = const_cast<TvBitBtn*>(this)->Glyph();
    if (!glyph || glyph->Width() == 0) return 0;
    // The bitmap holds NumGlyphs pictures side by side: 64 pixels with four glyphs make a glyph 16
    // wide.
    return SkinDiv(glyph->Width(), NumGlyphs());
}

int TvBitBtn::GlyphHeight() const {
    if (ImagesInUse()) return images_->Height();
    TBitmap* glyph = const_cast<TvBitBtn*>(this)->Glyph();
    return glyph ? glyph->Height() : 0;
}

int TvBitBtn::maxTextWidth() const {
    if (!showCaption_ || Caption().empty()) return 0;
    int width = Width() - 2 * Margin();
    // A glyph beside the caption takes its width and the spacing from the text. Width 100, Margin
    // 4, glyph 16 and Spacing 4 leave 92 - 20 = 72; with the glyph above or below it stays 92.
    if ((Layout() == blGlyphLeft || Layout() == blGlyphRight) && GlyphWidth() != 0) width -= GlyphWidth() + Spacing();
    return width;
}

TSize TvBitBtn::TextRectSize() {
    if (!showCaption_ || Caption().empty()) return TSize{0, 0};
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    canvas->SetFont(Font());
    TRect r{0, 0, maxTextWidth(), 0};
    // DT_CALCRECT measures without drawing. With word wrap the width stays the limit and the
    // height grows with the lines.
    UINT flags = GetStringFlags(this, textAlignment_) | DT_CALCRECT | DT_EXPANDTABS;
    if (WordWrap()) flags |= DT_WORDBREAK;
    DrawText(canvas->Handle(), Caption().c_str(), -1, reinterpret_cast<RECT*>(&r), flags);
    return TSize{r.Width(), r.Height()};
}

void TvBitBtn::CalcLayout() {
    CalcButtonLayout(ClientRect(), TPoint{GlyphWidth(), GlyphHeight()}, TextRectSize(), Layout(), alignment_, Margin(),
                     Spacing(), glyphPos_, textBounds_, DrawTextBiDiModeFlags(0));
}

TRect TvBitBtn::ImgRect() {
    TRect r{glyphPos_.X, glyphPos_.Y, glyphPos_.X + GlyphWidth(), glyphPos_.Y + GlyphHeight()};
    // The pressed glyph moves by the same pixel as the caption in DrawCaption, so the two stay
    // aligned.
    if (CurrentState() == 2) r = r.Offset(1, 1);
    // A reflected glyph is raised by a sixth of its width, 4 pixels for a 24-pixel glyph.
    if (reflected_) r = r.Offset(0, -(r.Width() / 6));
    return r;
}

int TvBitBtn::CurrentState() { return TvButtonControl<TBitBtn>::CurrentState(); }

void TvBitBtn::GetBtnGlyphInfo(TvBtnGlyphInfo& info) {
    info.SkinData = skinData_;
    info.Images = images_;
    info.Glyph = Glyph();
    info.ImageIndex = imageIndex_;
    info.GlyphRect = ImgRect();
    info.NumGlyphs = NumGlyphs();
    info.Enabled = Enabled();
    info.Blend = blend_;
    info.Down = down_;
    info.Grayed = grayed_;
    info.State = CurrentState();
    info.DisabledKind = disabledGlyphKind_;
    info.Reflected = reflected_;
}

// ---- Drawing ----

void TvBitBtn::DrawCaption(TCanvas* canvas) {
    const bool skinned = skinData_->Skinned();
    if (!canvas) canvas = skinData_->CacheBitmap->Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsClear);
    // A copy is shifted, so the pressed offset does not add up in the stored layout.
    TRect r = textBounds_;
    if (CurrentState() == 2) r = r.Offset(1, 1);
    UINT flags = GetStringFlags(this, textAlignment_) | DT_EXPANDTABS | DT_END_ELLIPSIS;
    if (WordWrap()) flags |= DT_WORDBREAK;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    if (skinned) {
        // The text call gets its own copy, which keeps the focus rectangle below tied to the
        // layout's bounds.
        TRect written = r;
        TCanvas* cache = skinData_->CacheBitmap->Canvas();
        vnWriteTextEx(cache, Caption(), true, written, DrawTextBiDiModeFlags(flags), skinData_, CurrentState() != 0);
        const TvGeneralData* section = skinData_->SectionData();
        if (Enabled() && Focused() && !Caption().empty() && section && section->ShowFocus && showFocus_ &&
            showCaption_)
            FocusRect(canvas,
                      TRect{r.Left - focusMargin_, r.Top - focusMargin_, r.Right + focusMargin_, r.Bottom + focusMargin_},
                      clBtnFace, clBlack);
        return;
    }
    HDC dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    RECT box = r;
    if (Enabled()) {
        SetTextColor(dc, ColorToRGB(Font()->Color()));
        DrawText(dc, Caption().c_str(), -1, &box, flags);
        return;
    }
    // Disabled text looks engraved: the light copy goes down first, one pixel right and down, and
    // the shadow-coloured text covers it. The reverse order would put the highlight on top.
    RECT raised = r.Offset(1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, Caption().c_str(), -1, &raised, flags);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawText(dc, Caption().c_str(), -1, &box, flags);
}

void TvBitBtn::DrawContent() {
    CalcLayout();
    if (showCaption_) DrawCaption(nullptr);
    DrawBtnGlyph(this, nullptr);
}

void TvBitBtn::AfterRender(TBitmap* cache) {
    // Called at the end of PrepareCache, after disabled greying, so what the handler draws stays
    // in the cache ungreyed until the next render.
    if (OnPaint) OnPaint(this, cache);
}

void TvBitBtn::BeforePaint() {
    if (!skinData_->BackgroundDirty && Spacing() != lastSpacing_) {
        skinData_->BackgroundDirty = true;
        lastSpacing_ = Spacing();
    }
    // In the designer a property change need not mark the picture stale: every paint renders it.
    if (InState(this, csDesigning)) skinData_->BackgroundDirty = true;
}

void TvBitBtn::StdDrawItem(const DRAWITEMSTRUCT& item) {
    CalcLayout();
    TRect r = ClientRect();
    drawClassicFrame(item.hDC, r, item.itemState & ODS_SELECTED, item.itemState & ODS_FOCUS,
                     item.itemState & ODS_DISABLED, 0);
    TCanvas canvas;
    canvas.SetHandle(item.hDC);
    canvas.SetFont(Font());
    if (showCaption_) DrawCaption(&canvas);
    DrawBtnGlyph(this, &canvas);
    // The device context belongs to the system, so the canvas lets go of it before it is
    // destroyed.
    canvas.SetHandle(nullptr);
}
