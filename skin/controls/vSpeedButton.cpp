/*
 * Draws and drives a windowless speed button whose picture is composed in the cache bitmap of
 * skinData_ and copied from there to the screen. Changes set BackgroundDirty, and Paint or
 * GraphRepaint then rebuilds the cache through PrepareCache before copying it. Mouse messages pass
 * through WndProc to GraphChangePaint, which either fades from the old cache picture to the new
 * one or repaints at once; while a fade runs, its frame is shown instead of the cache. Without an
 * active skin, StdPaint draws system frames directly, using the same CaptionRect and layout rules.
 */
#include "skin/controls/vSpeedButton.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/controls/vButton.h"
#include "skin/engine/vFade.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

// Held while dropDown has a menu open. It is one flag for the whole program, so no second button
// can open its menu in the meantime.
bool DropDownLock = false;

namespace {

constexpr int kSpeedButtonKind = 92;
// Width of the arrow strip at the right edge of a tbsDropDown button. Layout, painting, hit
// testing in MouseDown and the width change in SetButtonStyle all rely on this one value.
constexpr int kArrowPart = 16;
constexpr int kDropDownArrow = 8;

// bsExclusive counts as pressed too, so a group button that stays down looks the same as one held
// by the mouse.
bool pushedState(TButtonState state) { return state == bsDown || state == bsExclusive; }

// A pressed face that stays down: highlight and face dots alternating.
void ditherFace(HDC dc, const TRect& r) {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // The start column makes x + y even for each dot drawn, whatever r.Left is. With Left 2, row 2
    // starts at x = 2 and row 3 at x = 3, which gives a checkerboard.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left + ((y + r.Left) & 1); x < r.Right; x += 2) SetPixel(dc, x, y, light);
}

}  // namespace

TvSpeedButton::TvSpeedButton(TComponent* owner)
    : TSpeedButton(owner), TvGlyphProperties(this), skinData_(new TvCtrlSkinData(this, true)) {
    skinData_->CtrlKind = kSpeedButtonKind;
    skinData_->HostControl = this;
    imageChangeLink_->OnChange = [this](TObject* sender) { imageListChange(sender); };
    // The glyph's existing handler is kept and chained: glyphChanged calls it first, and the
    // destructor puts it back.
    previousGlyphChange_ = Glyph()->OnChange;
    Glyph()->OnChange = [this](TObject* sender) { glyphChanged(sender); };
    // Starting values for the comparisons in Paint and Invalidate, which is how changes of these
    // properties are noticed.
    lastNumGlyphs_ = NumGlyphs();
    lastSpacing_ = Spacing();
    lastLayout_ = Layout();
}

TvSpeedButton::~TvSpeedButton() {
    StopGraphFade();
    // StopGraphFade returns early once csDestroying is set, so a timer still held at this point is
    // freed here. It goes before skinData_, which it was given as owner data.
    if (fadeTimer_) fadeTimer_->Free();
    // The manager and the global TempControl may still point at this button. Both are cleared so
    // that neither keeps a dangling pointer.
    if (TvSkinManager* manager = skinData_->GetSkinManager(); manager && manager->ActiveGraphControl == this)
        manager->ActiveGraphControl = nullptr;
    if (TempControl == this) TempControl = nullptr;
    // The installed handler captures this, so it must be taken off before the button is gone.
    Glyph()->OnChange = previousGlyphChange_;
    delete skinData_;
}

void TvSpeedButton::BeforeDestruction() {
    // Must come before the inherited call, which sets csDestroying; after that StopGraphFade does
    // nothing.
    StopGraphFade();
    TSpeedButton::BeforeDestruction();
}

void TvSpeedButton::AfterConstruction() {
    TSpeedButton::AfterConstruction();
    skinData_->Loaded();
    // csOpaque promises that the button fills its whole rectangle, which holds when the cache is
    // copied over it. WndProc sets the flag again for a new skin and clears it when the skin is
    // removed.
    if (skinData_->Skinned()) SetControlStyle(ControlStyle() + csOpaque);
}

void TvSpeedButton::Loaded() {
    TSpeedButton::Loaded();
    skinData_->Loaded();
    if (skinData_->Skinned()) SetControlStyle(ControlStyle() + csOpaque);
    // GlyphWidth and GlyphHeight look at the bitmap first, so a leftover glyph would win over the
    // image list unless emptied here.
    if (ImagesInUse()) Glyph()->Assign(nullptr);
}

void TvSpeedButton::Notification(TComponent* component, TOperation operation) {
    TSpeedButton::Notification(component, operation);
    if (operation != opRemove) return;
    ImagesRemoved(component);
    // Works together with the FreeNotification call in SetDropdownMenu: a menu freed elsewhere is
    // forgotten here instead of being opened later.
    if (component == dropdownMenu_) dropdownMenu_ = nullptr;
    if (component == fadeTimer_) fadeTimer_ = nullptr;
}

void TvSpeedButton::Invalidate() {
    // A layout change is found by comparison when the button is invalidated. The cached picture
    // has the old positions in it and must be rebuilt.
    if (Layout() != lastLayout_) {
        lastLayout_ = Layout();
        skinData_->BackgroundDirty = true;
    }
    TSpeedButton::Invalidate();
}

void TvSpeedButton::ActionChange(TObject* sender, bool checkDefaults) {
    TSpeedButton::ActionChange(sender, checkDefaults);
    if (auto* action = dynamic_cast<TCustomAction*>(sender)) {
        // The action's image list and index are copied to the button, and the own bitmap is then
        // emptied because it would take precedence in measuring. A sender that is not a
        // TCustomAction only causes the repaint.
        if (action->ActionList() && action->ActionList()->Images()) SetImages(action->ActionList()->Images());
        SetImageIndex(action->ImageIndex());
        if (images_ && imageIndex_ >= 0) Glyph()->Assign(nullptr);
    }
    skinData_->BackgroundDirty = true;
    if (!InState(this, csDestroying) && !InState(this, csLoading)) Repaint();
}

void TvSpeedButton::glyphChanged(TObject* sender) {
    // The chained handler runs in every state; only the skin's own refresh is held back while the
    // button is being created, loaded or destroyed.
    if (previousGlyphChange_) previousGlyphChange_(sender);
    if (InState(this, csLoading) || InState(this, csDestroying) ||
        ControlState().Contains(TControlStateItem::csCreating))
        return;
    skinData_->Invalidate();
}

void TvSpeedButton::imageListChange(TObject*) {
    if (skinData_->Skinned()) {
        skinData_->BackgroundDirty = true;
        GraphRepaint();
    } else {
        Repaint();
    }
}

// ---- Properties ----

void TvSpeedButton::GlyphPropertyChanged(Change change) {
    if (change == Change::TextAlignment)
        Repaint();
    else
        changed(change == Change::Picture);
}

void TvSpeedButton::changed(bool checkUpdate) {
    // A picture change passes true and is dropped while csfInUpdate is set.
    if (checkUpdate && (skinData_->CacheState & csfInUpdate)) return;
    if (!Visible() && !InState(this, csDesigning)) return;
    skinData_->BackgroundDirty = true;
    GraphRepaint();
}

void TvSpeedButton::SetButtonStyle(TToolButtonStyle value) {
    if (value == buttonStyle_) return;
    // The width changes by the arrow strip so that the face keeps its size: 23 becomes 39 for
    // tbsDropDown and 23 again on the way back. During loading the width is left as it is, since
    // it is read from the stored properties.
    if (!InState(this, csLoading)) {
        if (value == tbsDropDown)
            SetWidth(Width() + kArrowPart);
        else if (buttonStyle_ == tbsDropDown)
            SetWidth(Width() - kArrowPart);
    }
    buttonStyle_ = value;
    changed();
}

void TvSpeedButton::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    changed();
}

void TvSpeedButton::SetDropdownMenu(TPopupMenu* value) {
    if (value == dropdownMenu_) return;
    // The old menu is released from notification before the pointer is replaced; afterwards it
    // could no longer be reached.
    if (dropdownMenu_) dropdownMenu_->RemoveFreeNotification(this);
    dropdownMenu_ = value;
    if (value) value->FreeNotification(this);
}

void TvSpeedButton::SetReflected(bool value) {
    if (value == reflected_) return;
    reflected_ = value;
    skinData_->BackgroundDirty = true;
    GraphRepaint();
}

// A negative margin means no fixed margin and counts as 0. Otherwise three pixels are added for
// the frame side, so a Margin of 4 gives 7.
int TvSpeedButton::GenMargin() const { return Margin() < 0 ? 0 : Margin() + 3; }

int TvSpeedButton::ArrowWidth() const { return buttonStyle_ == tbsDropDown ? kArrowPart : 0; }

// Menus of every class may glow alike.
bool TvSpeedButton::GlowingAllowed() const { return true; }

bool TvSpeedButton::ImagesInUse() const {
    // The index is checked against the current count, so -1 or an index past the end of a list
    // that has shrunk counts as having no image.
    return images_ && GetImageCount(images_) > 0 && imageIndex_ >= 0 && imageIndex_ < GetImageCount(images_);
}

void TvSpeedButton::GetBtnGlyphInfo(TvBtnGlyphInfo& info) {
    info.SkinData = skinData_;
    info.Images = images_;
    info.Glyph = Glyph();
    info.ImageIndex = imageIndex_;
    // ImgRect already includes the one-pixel shift of the pressed state and the lift for a
    // reflected glyph.
    info.GlyphRect = ImgRect();
    info.NumGlyphs = NumGlyphs();
    info.Enabled = Enabled();
    info.Blend = blend_;
    info.Down = Down();
    info.Grayed = grayed_;
    info.State = CurrentState();
    info.DisabledKind = disabledGlyphKind_;
    info.Reflected = reflected_;
}

// ---- Layout ----

int TvSpeedButton::GlyphWidth() {
    TBitmap* glyph = Glyph();
    // A glyph bitmap holds NumGlyphs pictures side by side, so one picture has only its share of
    // the width. The height needs no such division.
    if (!glyph->Empty()) return SkinDiv(glyph->Width(), NumGlyphs());
    if (ImagesInUse()) return SkinDiv(images_->Width(), NumGlyphs());
    return 0;
}

int TvSpeedButton::GlyphHeight() {
    TBitmap* glyph = Glyph();
    if (!glyph->Empty()) return glyph->Height();
    if (ImagesInUse()) return images_->Height();
    return 0;
}

int TvSpeedButton::maxTextWidth() {
    if (!showCaption_ || Caption().empty()) return 0;
    // Example: Width 100, Margin 4, no arrow, a 16-pixel glyph on the left and Spacing 4 leave 100
    // - 8 - 20 = 72 pixels. A glyph above or below the text costs no width.
    int width = Width() - 2 * Margin() - ArrowWidth();
    const int gw = GlyphWidth();
    if ((Layout() == blGlyphLeft || Layout() == blGlyphRight) && gw != 0) width -= gw + Spacing();
    return width;
}

TSize TvSpeedButton::TextRectSize() {
    // A caption that is not drawn takes no room.
    if (!showCaption_ || Caption().empty()) return TSize{0, 0};
    // Measuring uses the cache canvas, so the bitmap must exist first. This makes the layout
    // functions usable before anything has been painted, in the unskinned case as well.
    InitCacheBmp(skinData_);
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    canvas->SetFont(Font());
    // DT_CALCRECT measures without drawing: the width passed in is the limit for wrapping, and the
    // height comes back as that of the wrapped lines.
    TRect r{0, 0, maxTextWidth(), 0};
    vnDrawText(canvas->Handle(), Caption(), r, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
    return TSize{r.Width(), r.Height()};
}

TRect TvSpeedButton::CaptionRect() {
    const int aw = ArrowWidth(), gm = GenMargin(), s = Spacing();
    const int gw = GlyphWidth(), gh = GlyphHeight();
    const TSize text = TextRectSize();
    const int tw = text.cx, th = text.cy, w = Width(), h = Height();
    const bool horizontal = Layout() == blGlyphLeft || Layout() == blGlyphRight;
    const bool hasCaption = !Caption().empty();
    const int sp = (horizontal ? gw : gh) > 0 && hasCaption ? s : 0;
    // hg and vg are half of the free space left over after arrow, glyph, gap and text, less the
    // margin. Example: w 100, glyph 16, gap 4, text 40 and gm 7 give hg = 40 / 2 - 7 = 13. Adding
    // hg centres the content, and adding 2 * hg pushes it to the right.
    const int hg = (w - aw - gw - sp - tw) / 2 - gm;
    const int vg = (h - gh - sp - th) / 2 - gm;
    const int glyphSpace = gw > 0 ? s : 0;
    // The vertical values suit the two horizontal layouts: h 25 and th 13 give 6 to 19. The top
    // and bottom layouts replace them.
    int left = 0, right = 0, top = (h - th) / 2, bottom = h - (h - th) / 2;
    switch (Layout()) {
    case blGlyphLeft:
        if (alignment_ == taLeftJustify) {
            left = gw + Margin() + glyphSpace;
            right = w - aw - gm - 2 * hg;
        } else if (alignment_ == taRightJustify) {
            left = gm + 2 * hg + gw + glyphSpace;
            right = w - aw - gm;
        } else {
            // With the numbers above, left is 16 + 7 + 13 + 4 = 40 and right is 100 - 7 - 13 = 80,
            // exactly the 40 pixels of text. ImgRect places the glyph at 20 to 36, leaving the gap
            // of 4.
            left = gw + gm + hg + glyphSpace;
            right = w - aw - gm - hg;
        }
        break;
    case blGlyphRight:
        left = alignment_ == taLeftJustify ? gm : alignment_ == taRightJustify ? gm + 2 * hg : gm + hg;
        right = left + tw;
        break;
    case blGlyphTop:
        left = (w - tw - aw) / 2;
        right = w - left - aw;
        // Example: h 60, glyph 16, gap 4, text 13 and no margin give vg = 27 / 2 = 13, so the
        // glyph spans 13 to 29 and the text starts at 33.
        top = gh + gm + vg + sp;
        bottom = h - vg - gm;
        break;
    case blGlyphBottom:
        left = (w - tw - aw) / 2;
        right = w - left - aw;
        top = gm + vg;
        bottom = h - vg - gm - gh - sp;
        break;
    }
    // One extra pixel on the left and two on the right. The text is drawn with word wrapping, so a
    // rectangle narrower than the measured width would break the line differently.
    TRect r{left + textOffset_ - 1, top, right + textOffset_ + 2, bottom};
    if (CurrentState() == 2) r = r.Offset(1, 1);
    return r;
}

TRect TvSpeedButton::ImgRect() {
    const int aw = ArrowWidth(), gm = GenMargin(), s = Spacing();
    const int gw = GlyphWidth(), gh = GlyphHeight();
    const TSize text = TextRectSize();
    const int tw = text.cx, th = text.cy, w = Width(), h = Height();
    const int sp = showCaption_ && gw > 0 && !Caption().empty() ? s : 0;
    // The same division of free space as in CaptionRect. The two functions must be changed
    // together, or glyph and caption drift apart.
    const int hg = (w - (aw + gw + sp + tw)) / 2 - gm;
    const int vg = (h - (gh + sp + th)) / 2 - gm;
    int left = 0, top = 0;
    switch (Layout()) {
    case blGlyphLeft:
        top = (h - gh) / 2;
        left = alignment_ == taLeftJustify ? gm : alignment_ == taRightJustify ? gm + 2 * hg : gm + hg;
        break;
    case blGlyphRight:
        top = (h - gh) / 2;
        if (alignment_ == taLeftJustify)
            left = CaptionRect().Right + s;
        else if (alignment_ == taRightJustify)
            left = w - aw - gw - gm;
        else
            left = (w + sp + tw - aw - gw) / 2;
        break;
    case blGlyphTop:
        left = (w - aw - gw) / 2 + 1;
        top = gm + vg;
        break;
    case blGlyphBottom:
        left = (w - aw - gw) / 2 + 1;
        top = h - gm - vg - gh;
        break;
    }
    if (CurrentState() == 2) {
        ++left;
        ++top;
    }
    TRect r{left, top, left + gw, top + gh};
    // A reflected glyph sits a sixth of its height higher; one of 24 pixels moves up by 4.
    if (reflected_) r = r.Offset(0, -(r.Height() / 6));
    return r;
}

int TvSpeedButton::CurrentState() {
    // The result is 0 for normal, 1 for hot and 2 for pressed, and serves as the state number for
    // the skin painters. Pressed is tested first, so it wins while the mouse is also over the
    // button.
    if (pushedState(FState)) return 2;
    return ControlIsActive(skinData_) ? 1 : 0;
}

// ---- Drawing ----

void TvSpeedButton::DoDrawText(TRect& r, UINT flags) {
    // DT_SINGLELINE would switch off the word wrapping with which TextRectSize measured the
    // caption.
    flags = DrawTextBiDiModeFlags(flags) & ~static_cast<UINT>(DT_SINGLELINE);
    if (skinData_->Skinned()) {
        TCanvas* canvas = skinData_->CacheBitmap->Canvas();
        canvas->SetFont(Font());
        vnWriteTextEx(canvas, Caption(), true, r, flags, skinData_, CurrentState() != 0);
        return;
    }
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsClear);
    HDC dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    if (Enabled()) {
        SetTextColor(dc, ColorToRGB(Font()->Color()));
        vnDrawText(dc, Caption(), r, flags);
        return;
    }
    // Disabled text is embossed: a light copy one pixel to the lower right, then the
    // shadow-coloured text over it. In the reverse order the light copy would cover the text.
    TRect raised = r.Offset(1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    vnDrawText(dc, Caption(), raised, flags);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    vnDrawText(dc, Caption(), r, flags);
}

void TvSpeedButton::DrawCaption() {
    if (!showCaption_) return;
    TCanvas* canvas = skinData_->Skinned() ? skinData_->CacheBitmap->Canvas() : Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsClear);
    TRect r = CaptionRect();
    // DT_EXPANDTABS and DT_WORDBREAK must match the flags used in TextRectSize, otherwise the text
    // would not fit the rectangle worked out for it.
    DoDrawText(r, GetStringFlags(this, textAlignment_) | DT_EXPANDTABS | DT_WORDBREAK);
}

void TvSpeedButton::DrawGlyph() { DrawBtnGlyph(this, skinData_->Skinned() ? nullptr : Canvas()); }

void TvSpeedButton::paintDropDownPart(TCanvas* canvas, const TRect& part, bool pressed) {
    HDC dc = canvas->Handle();
    RECT frame = part;
    if (Flat()) {
        if (pressed || MouseInControl()) DrawEdge(dc, &frame, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
        DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    const int shift = pressed ? 1 : 0;
    // The arrow is a triangle in a 5 by 5 box centred in the strip. A strip from 84 to 100 with
    // height 25 gives x = 5 + 84 = 89 and y = 10, hence the corners (89,10), (94,10) and (91,15);
    // pressing moves all three by one.
    const int x = (part.Width() - 5) / 2 + part.Left + shift, y = (part.Height() - 5) / 2 + part.Top + shift;
    const POINT points[3] = {{x, y}, {x + 5, y}, {x + 2, y + 5}};
    canvas->Pen()->SetColor(clBtnText);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnText);
    Polygon(dc, points, 3);
}

void TvSpeedButton::StdPaint(bool drawFrame) {
    TCanvas* canvas = Canvas();
    // FState is brought into line with Enabled before anything is drawn from it. A button enabled
    // again returns to bsExclusive if it is the one held down in its group, otherwise to bsUp.
    if (!Enabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = Down() && GroupIndex() != 0 ? bsExclusive : bsUp;
    }
    canvas->SetFont(Font());
    HDC dc = canvas->Handle();
    TRect r = ClientRect();
    if (buttonStyle_ == tbsSeparator) return;
    if (buttonStyle_ == tbsDivider) {
        // A two-pixel line around the middle: a width of 8 gives 3 to 5.
        RECT edge{Width() / 2 - 1, 0, Width() / 2 + 1, Height()};
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
        return;
    }
    if (drawFrame) {
        r.Right -= ArrowWidth();
        const bool pushed = pushedState(FState);
        if (Flat()) {
            // A flat button shows an edge only while pressed or under the mouse. BF_MIDDLE also
            // fills the inside, which a transparent button must leave alone.
            if (pushed || (MouseInControl() && FState != bsDisabled)) {
                RECT edge = r;
                DrawEdge(dc, &edge, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                         BF_RECT | (Transparent() ? 0 : BF_MIDDLE));
            } else if (!Transparent()) {
                canvas->Brush()->SetColor(Color());
                canvas->FillRect(r);
            }
            // From here on r only bounds the dither dots, so on a flat button they begin one pixel
            // further in.
            r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        } else {
            RECT face = r;
            DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
        }
        if (FState == bsExclusive && (!Flat() || !MouseInControl()))
            ditherFace(dc, TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
        if (buttonStyle_ == tbsDropDown)
            paintDropDownPart(canvas, TRect{Width() - kArrowPart, 0, Width(), Height()},
                              menuDropped_ || Down() || pushed);
    }
    DrawCaption();
    DrawGlyph();
}

void TvSpeedButton::renderMainPart(int state) {
    TBitmap* cache = skinData_->CacheBitmap;
    TCacheInfo ci;
    TvnBGInfo background;
    background.SourceX = Left();
    background.SourceY = Top();
    GetBGInfo(&background, Parent(), false);
    ci = BGInfoToCI(&background);
    const TRect main{0, 0, Width() - ArrowWidth(), Height()};
    const TPoint at{Left(), Top()};
    TvSkinManager* manager = skinData_->GetSkinManager();
    // Two orders of layering. With drawOverBorder_ the complete item is painted first and the
    // caption and glyph lie on top; otherwise only the background goes first and the border mask
    // is drawn last, over the content.
    if (drawOverBorder_) {
        PaintItem(skinData_, ci, true, state, main, at, cache, true);
        DrawCaption();
        DrawGlyph();
        return;
    }
    PaintItemBG(skinData_, ci, state, main, at, cache);
    DrawCaption();
    DrawGlyph();
    // The index is checked before the cast, since a negative one would turn into a huge array
    // position.
    if (manager && manager->IsValidImgIndex(skinData_->BorderImageIndex)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(skinData_->BorderImageIndex)];
        // With bit 2 set in DrawFlags the border is left out in the normal state and appears only
        // when the button is hot or pressed.
        if (!(state == 0 && (md.DrawFlags & 2))) {
            // PaintItemBG was given the button's position separately. DrawSkinRect takes no such
            // argument, so the position is added to the source offset.
            ci.SourceX += at.X;
            ci.SourceY += at.Y;
            DrawSkinRect(cache, main, true, ci, md, state, true);
        }
    }
}

void TvSpeedButton::PrepareCache() {
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    cache->Canvas()->SetFont(Font());
    TvnBGInfo background;
    background.SourceX = Left();
    background.SourceY = Top();
    GetBGInfo(&background, Parent(), false);
    TCacheInfo ci = BGInfoToCI(&background);
    // A background that exists but has no width yet: keep the previous picture.
    if (background.BgBitmap && background.BgBitmap->Width() == 0) return;
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (buttonStyle_ == tbsSeparator || buttonStyle_ == tbsDivider) {
        // Separators and dividers show just the parent's background, copied from the place the
        // button covers, or its plain colour when there is no bitmap. Neither caption nor glyph is
        // drawn.
        if (ci.IsValid && ci.SourceBitmap)
            BitBlt(cache->Canvas()->Handle(), 0, 0, Width(), Height(), ci.SourceBitmap->Canvas()->Handle(),
                   ci.SourceX + Left(), ci.SourceY + Top(), SRCCOPY);
        else
            FillDC(cache->Canvas()->Handle(), TRect{0, 0, Width(), Height()}, ci.PlainColor);
        if (buttonStyle_ == tbsDivider && manager) {
            const int image = manager->GetMaskIndex(manager->GetSkinIndex("DIVIDER"), "DIVIDER", "BORDERSMASK");
            if (manager->IsValidImgIndex(image)) {
                const int x = Width() / 2 - 1;
                DrawSkinRect(cache, TRect{x, 0, x + 2, Height()}, true, MakeCacheInfo(cache, 0, 0),
                             manager->SkinImages()[static_cast<std::size_t>(image)], 0, false);
            }
        }
    } else {
        int state = CurrentState();
        if (buttonStyle_ == tbsDropDown) {
            // An open menu or a set Down gives the pressed look even if FState says otherwise. The
            // same number goes on to renderMainPart, so face and arrow strip match.
            state = menuDropped_ || Down() || pushedState(FState) ? 2 : ControlIsActive(skinData_) ? 1 : 0;
            // The arrow part is not recoloured.
            const int hue = skinData_->HUEOffset, saturation = skinData_->Saturation;
            skinData_->HUEOffset = skinData_->Saturation = 0;
            const TRect part{Width() - kArrowPart, 0, Width(), Height()};
            PaintItem(skinData_, ci, true, state, part, TPoint{Left(), Top()}, cache, true);
            // Put back before renderMainPart runs, so the main face still gets its hue and
            // saturation.
            skinData_->HUEOffset = hue;
            skinData_->Saturation = saturation;
            TColor arrow = Font()->Color();
            if (manager) {
                const TvGeneralData* section = skinData_->SectionData();
                // Limits the state to the looks the section has and treats pressed as hot. State 2
                // with three looks gives 1, with a single look 0; a missing section also gives 0,
                // and the std::max calls below catch a count of zero.
                const int fontState = std::min(std::min(state, 1), section ? section->StateCount - 1 : 0);
                const int fontIndex =
                    GetFontIndex(this, skinData_->SectionIndex, manager, std::max(fontState, 0));
                if (manager->IsValidSkinIndex(fontIndex))
                    arrow = manager->SkinSections()[static_cast<std::size_t>(fontIndex)]
                                .Props[std::max(fontState, 0)]
                                .FontColor;
            }
            DrawColorArrow(cache->Canvas(), arrow, state == 2 ? part.Offset(1, 1) : part, kDropDownArrow);
        }
        renderMainPart(state);
    }
    // Works on the finished picture, so caption and glyph take on the disabled look too. It has to
    // follow all the drawing above.
    if (!Enabled()) {
        TCacheInfo parentCache;
        GetParentCache(skinData_, parentCache);
        BmpDisabledKind(cache, disabledKind_, Parent(), parentCache, TPoint{Left(), Top()});
    }
    // The handler gets the cache bitmap, so whatever it draws lies on top and stays until the next
    // rebuild.
    if (OnPaint) OnPaint(this, cache);
    // Cleared only after a full rebuild. The early return above leaves the flag set, so the next
    // paint tries again.
    skinData_->BackgroundDirty = false;
}

void TvSpeedButton::Paint() {
    TvSkinManager* manager = skinData_->GetSkinManager();
    // An active skin with no section resolved yet: the indexes are looked up first, because the
    // test for Skinned below follows from them.
    if (manager && manager->SkinData()->SkinActive && skinData_->SectionIndex <= 0) skinData_->UpdateIndexes();
    if (!skinData_->Skinned(true)) {
        StdPaint(true);
        return;
    }
    if (Width() <= 0 || Height() <= 0) return;
    HDC dc = Canvas()->Handle();
    // A running fade supplies the picture. The width comparison rejects a frame made before the
    // button was resized.
    if (fadeTimer_ && fadeTimer_->FramePicture->Width() == Width()) {
        BitBlt(dc, 0, 0, Width(), Height(), fadeTimer_->FramePicture->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
    }
    // Hot and pressed looks are always rendered anew.
    if (CurrentState() != 0 || Down() != lastDown_) skinData_->BackgroundDirty = true;
    lastDown_ = Down();
    // NumGlyphs and Spacing are compared with the values last recorded, so changing them leads to
    // a rebuild although no setter here marks the cache.
    if (skinData_->BackgroundDirty) {
        lastNumGlyphs_ = NumGlyphs();
        lastSpacing_ = Spacing();
    } else if (NumGlyphs() != lastNumGlyphs_ || Spacing() != lastSpacing_) {
        skinData_->BackgroundDirty = true;
    }
    // With PaintUrgently set, the rebuild is skipped and the cache is copied as it stands.
    if (skinData_->BackgroundDirty && !skinData_->PaintUrgently) PrepareCache();
    BitBlt(dc, 0, 0, Width(), Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TvSpeedButton::copyToParent(TBitmap* bitmap) {
    TWinControl* parent = Parent();
    // The button has no window of its own, so it draws straight into the parent's at its own
    // position, outside any WM_PAINT. Callers must make sure that the parent has a handle, as
    // GraphRepaint does.
    HDC dc = GetDC(parent->Handle());
    BitBlt(dc, Left(), Top(), Width(), Height(), bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(parent->Handle(), dc);
}

void TvSpeedButton::GraphRepaint() {
    TWinControl* parent = Parent();
    // When any of these conditions stops the drawing, BackgroundDirty keeps its value, so a later
    // Paint can still bring the picture up to date.
    if (ControlState().Contains(TControlStateItem::csCreating) || InState(this, csDestroying) ||
        InState(this, csLoading) || !parent || InAnimationProcess || !parent->HandleAllocated() || !Visible() ||
        !IsWindowVisible(parent->Handle()))
        return;
    if (!skinData_->Skinned(true) || InState(this, csDesigning)) {
        Repaint();
        return;
    }
    if (skinData_->GetUpdating()) return;
    if (skinData_->BackgroundDirty) {
        PrepareCache();
        // The direct copy to the parent would wipe out overlapping controls, so they are drawn
        // into the cache first. csPaintCopy marks a control that is itself being drawn into a
        // sibling's picture; it skips this step, or two overlapping buttons could keep drawing
        // each other.
        if (!ControlState().Contains(TControlStateItem::csPaintCopy))
            PaintSiblings(skinData_->CacheBitmap->Canvas()->Handle());
    }
    if (fadeTimer_ && fadeTimer_->FramePicture->Width() == Width())
        copyToParent(fadeTimer_->FramePicture.get());
    else
        copyToParent(skinData_->CacheBitmap);
}

void TvSpeedButton::PaintSiblings(HDC dc) {
    TWinControl* parent = Parent();
    if (!parent) return;
    const TRect bounds = BoundsRect();
    auto inside = [&](int x, int y) { return x >= bounds.Left && x < bounds.Right && y >= bounds.Top && y < bounds.Bottom; };
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* sibling = parent->Controls(i);
        if (sibling == this || !sibling->Visible()) continue;
        // A sibling takes part when its top-left or its bottom-right pixel lies inside the button.
        // The - 1 is needed because Left + Width is already the first column outside.
        if (!inside(sibling->Left(), sibling->Top()) &&
            !inside(sibling->Left() + sibling->Width() - 1, sibling->Top() + sibling->Height() - 1))
            continue;
        const int saved = SaveDC(dc);
        const TControlState state = sibling->ControlState();
        sibling->SetControlState(state + TControlStateItem::csPaintCopy);
        // Moves the origin so that the sibling can draw from its own 0,0: with the sibling at 50
        // and the button at 40, x starts at 10. The clip below is given in these shifted
        // coordinates and must come after.
        SetViewportOrgEx(dc, sibling->Left() - Left(), sibling->Top() - Top(), nullptr);
        IntersectClipRect(dc, 0, 0, sibling->Width(), sibling->Height());
        // The VCL paints a control into the device context passed in wParam.
        sibling->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        // The earlier state is written back whole, so a csPaintCopy that was already set survives.
        sibling->SetControlState(state);
        RestoreDC(dc, saved);
    }
}

// ---- Fading ----

void TvSpeedButton::PaintPlainAt(HDC dc, TPoint p) {
    const int saved = SaveDC(dc);
    // This replaces the origin rather than adding to it, so p is in device coordinates. RestoreDC
    // undoes both origin and clip.
    SetViewportOrgEx(dc, p.X, p.Y, nullptr);
    IntersectClipRect(dc, 0, 0, Width(), Height());
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
}

void TvSpeedButton::GraphChangePaint(bool clicked, bool allowAnimation) {
    if (!GlowingAllowed()) return;
    const TvGeneralData* section = skinData_->SectionData();
    // A fade needs a valid old picture to start from. If the cache is already dirty there is none,
    // and the new look is shown at once.
    if (allowAnimation && !aSkinChanging && skinData_->Skinned() && section && section->FadingEnabled &&
        !FadingForbidden && !skinData_->BackgroundDirty) {
        skinData_->BackgroundDirty = true;
        StartGraphFade(clicked);
    } else {
        skinData_->BackgroundDirty = true;
        StopGraphFade();
        GraphRepaint();
    }
    ShowGlowingIfNeeded(skinData_, clicked);
}

void TvSpeedButton::StartGraphFade(bool clicked) {
    if (InState(this, csDesigning)) return;
    int level = 1;
    // Example: a fade of 10 steps stopped at step 3 gives level 7, so the way back starts near its
    // end and the picture does not jump. The old timer is dropped even if the checks below then
    // prevent a new fade.
    if (fadeTimer_) {
        // A fade that is cut short is taken up from where it was.
        level = fadeTimer_->StepCount - fadeTimer_->Step;
        TvAnimTimer* running = fadeTimer_;
        fadeTimer_ = nullptr;
        running->Free();
    }
    const TvGeneralData* section = skinData_->SectionData();
    if (!section || !section->FadingEnabled || FadingForbidden) return;
    TBitmap* cache = skinData_->CacheBitmap;
    auto* timer = new TvAnimTimer(this);
    timer->SetOwnerData(skinData_);
    // A click fades in half the steps. The level is then clamped: 10 steps become 5, so a level of
    // 7 becomes 5.
    if (clicked) timer->StepCount /= 2;
    timer->Step = std::clamp(level, 1, std::max(timer->StepCount, 1));
    timer->OldPicture->SetSize(cache->Width(), cache->Height());
    // The old look must be saved before PrepareCache overwrites the cache with the new one.
    BitBlt(timer->OldPicture->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0,
           0, SRCCOPY);
    PaintSiblings(timer->OldPicture->Canvas()->Handle());
    fadeTimer_ = timer;
    PrepareCache();
    PaintSiblings(cache->Canvas()->Handle());
    UpdateCorners(skinData_, CurrentState(), scLeftTop | scLeftBottom | scRightTop | scRightBottom);
    timer->SetEnabled(true);
    timer->DoFade();
}

void TvSpeedButton::StopGraphFade() {
    // Stopping is refused during destruction because the end of this method may repaint.
    if (!fadeTimer_ || InState(this, csDestroying) || InState(this, csDesigning)) return;
    TvAnimTimer* timer = fadeTimer_;
    // The pointer is cleared before the repaint below, so Paint shows the cache instead of a frame
    // from the freed timer.
    fadeTimer_ = nullptr;
    timer->SetEnabled(false);
    // Read before the timer is freed. Past step 1 a mixed picture may be on screen, so the
    // finished one has to replace it.
    const bool advanced = timer->Step > 1;
    timer->Free();
    if (advanced) {
        skinData_->BackgroundDirty = true;
        Repaint();
    }
}

// ---- Hot tracking ----

void TvSpeedButton::Ac_CMMouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
    // MouseInside acts as a latch: the hot state is entered once until Ac_CMMouseLeave clears it.
    // Separators and dividers never become hot.
    if (skinData_->MouseInside || buttonStyle_ == tbsSeparator || buttonStyle_ == tbsDivider) return;
    skinData_->MouseInside = true;
    if (TvSkinManager* manager = skinData_->GetSkinManager()) manager->SetActiveGraphControl(this);
    GraphChangePaint(false, EventEnabled(aeMouseEnter, AnimatEvents));
}

void TvSpeedButton::Ac_CMMouseLeave() {
    if (!skinData_->MouseInside) return;
    if (OnMouseLeave) OnMouseLeave(this);
    skinData_->MouseInside = false;
    // Only the button that is still the active one may clear the entry; otherwise it would take
    // the hot state from a control entered since.
    if (TvSkinManager* manager = skinData_->GetSkinManager(); manager && manager->ActiveGraphControl == this)
        manager->SetActiveGraphControl(nullptr);
    // A button held by the mouse is let go, while bsExclusive stays, since a group button remains
    // down when the mouse leaves.
    if (FState == bsDown) FState = bsUp;
    if (!Visible())
        skinData_->BackgroundDirty = true;
    else
        GraphChangePaint(false, EventEnabled(aeMouseLeave, AnimatEvents));
}

// ---- Mouse ----

void TvSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    StoreAppHints();
    // The menu opens for a press on the arrow strip, or anywhere on the button when there is no
    // OnClick. At a width of 39 the strip begins at x = 23. The inherited method is skipped, so no
    // ordinary click follows from this press.
    if (button == mbLeft && Enabled() && buttonStyle_ == tbsDropDown && dropdownMenu_ &&
        (x >= Width() - kArrowPart || !OnClick)) {
        dropDown();
        return;
    }
    TSpeedButton::MouseDown(button, shift, x, y);
}

void TvSpeedButton::dropDown() {
    TempControl = this;
    StopGraphFade();
    if (DropDownLock) return;
    TPopupMenu* menu = dropdownMenu_;
    if (TvSkinManager* manager = skinData_->GetSkinManager())
        manager->SkinableMenus()->HookPopupMenu(menu, manager->Active());
    DropDownLock = true;
    menuDropped_ = true;
    skinData_->BackgroundDirty = true;
    // Remembered before the menu opens, because a menu handler may change OnClick; setting and
    // resetting FState must go by the same answer.
    const bool clickless = !OnClick;
    if (clickless) FState = bsDown;
    GraphRepaint();
    menu->SetPopupComponent(this);
    const TPoint at = ClientToScreen(TPoint{0, Height() + 1});
    // Returns only when the menu has closed. Everything below undoes the state set above.
    menu->Popup(at.X, at.Y);
    menuDropped_ = false;
    DropDownLock = false;
    TempControl = nullptr;
    TPoint cursor;
    vnMousePos(cursor);
    const TPoint origin = ClientToScreen(TPoint{0, 0});
    const TRect screenBounds{origin.X, origin.Y, origin.X + Width(), origin.Y + Height()};
    // While the menu is open the mouse messages go to the menu, so the button may not learn that
    // the cursor has left. The position is checked here and the leave message sent by hand.
    if (!screenBounds.Contains(cursor)) Perform(CM_MOUSELEAVE, 0, 0);
    if (clickless) FState = bsUp;
    skinData_->BackgroundDirty = true;
    if (skinData_->Skinned())
        GraphRepaint();
    else
        Repaint();
}

void TvSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (InState(this, csDestroying)) return;
    RestoreAppHints();
    if (button == mbLeft && Enabled() && buttonStyle_ == tbsDropDown) {
        menuDropped_ = false;
        TempControl = nullptr;
    }
    TSpeedButton::MouseUp(button, shift, x, y);
}

// ---- Messages ----

void TvSpeedButton::WndProc(TMessage& message) {
    // 1. Skin commands.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        // Skin commands name their manager in lParam; a change in another manager must not touch
        // this button.
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (!ownManager) break;
            CommonWndProc(message, skinData_);
            if (skinData_->Skinned()) SetControlStyle(ControlStyle() + csOpaque);
            return;
        case SCMD_REMOVESKIN:
            if (!ownManager || InState(this, csDestroying)) break;
            CommonWndProc(message, skinData_);
            SetControlStyle(ControlStyle() - csOpaque);
            if (Visible()) Repaint();
            // Unlike the two neighbouring commands this one does not return: the button has lost
            // its skin, and the message goes on to the inherited handling below.
            break;
        case SCMD_REFRESH:
            if (!ownManager) break;
            CommonWndProc(message, skinData_);
            if (Visible()) Repaint();
            return;
        case SCMD_PARENTUPDATED:
            if (!skinData_->PaintSuspended) break;
            skinData_->SetUpdating(false);
            GraphRepaint();
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_REPAINT:
            skinData_->PaintSuspended = false;
            skinData_->BackgroundDirty = true;
            GraphRepaint();
            break;
        case SCMD_MOUSELEAVE: Ac_CMMouseLeave(); return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
    }
    // 2. Not ready or not skinned: the host, with the hot flag kept.
    if (!ControlIsReady(this) || !skinData_->Skinned()) {
        // The hot flag is kept up without a skin as well, so it is right if one becomes active
        // while the cursor is over the button. An lParam of zero means the event concerns this
        // button and not a child.
        const bool acting = Enabled() && !InState(this, csDesigning);
        if (message.Msg == CM_MOUSEENTER && message.LParam == 0 && acting) skinData_->MouseInside = true;
        if (message.Msg == CM_MOUSELEAVE && message.LParam == 0 && acting) {
            skinData_->MouseInside = false;
            if (FState == bsDown) FState = bsUp;
        }
        TSpeedButton::WndProc(message);
        return;
    }
    // 3. Ready and skinned.
    if (skinnedStage(message)) return;
    if (CommonWndProc(message, skinData_)) return;
    // The inherited code runs before the switch, so that FState and Down already have their new
    // values when the new look is rendered below.
    hostProcedure(message);
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case WM_MOVE:
        if (designing && !skinData_->PaintSuspended) Repaint();
        break;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        if (designing && !skinData_->PaintSuspended) GraphRepaint();
        break;
    case WM_MOUSEMOVE:
        if (skinData_->MouseInside) {
            TvSkinManager* manager = skinData_->GetSkinManager();
            // Another graphic control took the hot state meanwhile: take it back.
            if (manager && manager->ActiveGraphControl != this) {
                // Cleared so that Ac_CMMouseEnter gets past its own check and registers the button
                // with the manager again.
                skinData_->MouseInside = false;
                Ac_CMMouseEnter();
                Perform(CM_MOUSEENTER, 0, 0);
            }
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!designing) GraphChangePaint(true, EventEnabled(aeMouseDown, AnimatEvents));
        break;
    case WM_LBUTTONUP:
        if (!Visible() || designing || InState(this, csDestroying))
            message.Result = -1;
        else
            GraphChangePaint(true, EventEnabled(aeMouseUp, AnimatEvents));
        break;
    case CM_ENABLEDCHANGED:
        if (!Visible() && !designing) break;
        // The fade has to end first, or GraphRepaint would copy its frame instead of the disabled
        // picture.
        if (!Enabled()) StopGraphFade();
        skinData_->BackgroundDirty = true;
        if (!InState(this, csLoading)) GraphRepaint();
        break;
    // Sent among the buttons of a parent when one in a group is pressed; the inherited code has by
    // now released this one if needed, so its picture is redrawn.
    case CM_BUTTONPRESSED:
        skinData_->BackgroundDirty = true;
        GraphRepaint();
        break;
    default: break;
    }
}

// The skinned messages that end here; true when the message is swallowed.
bool TvSpeedButton::skinnedStage(TMessage& message) {
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        switch (HIWORD(message.WParam)) {
        case SCMD_ISWAITING: message.Result = skinData_->PaintSuspended ? 1 : 0; return true;
        case SCMD_SECTIONCHANGED: GraphRepaint(); return true;
        case SCMD_STOPFADE: StopGraphFade(); return true;
        default: return false;
        }
    }
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        // Only marks the cache. Returning false lets the remaining handlers see the new size or
        // position.
        if (Visible()) skinData_->BackgroundDirty = true;
        return false;
    // Erasing is dropped because the cached picture covers the whole rectangle; a separate erase
    // would only flicker.
    case WM_ERASEBKGND: return true;
    case WM_LBUTTONUP:
        // A release in the middle of a fade first completes the pressed picture, since FState is
        // still unchanged here. PrepareCache leaves the cache valid, which lets GraphChangePaint
        // start a new fade from it after the inherited code has run.
        if (!designing && fadeTimer_ && fadeTimer_->FramePicture->Width() == Width()) {
            StopGraphFade();
            PrepareCache();
            GraphRepaint();
        }
        return false;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        if (message.Msg == CM_MOUSELEAVE && message.LParam != 0) return false;
        if (!Enabled()) return false;
        Ac_CMMouseLeave();
        // The inherited code is called directly and true is returned, so WndProc does not pass the
        // message on a second time.
        hostProcedure(message);
        return true;
    case CM_VISIBLECHANGED:
        skinData_->BackgroundDirty = true;
        // A button that gets hidden may never receive a leave message, so the hot flag is dropped
        // here.
        skinData_->MouseInside = false;
        return false;
    case CM_TEXTCHANGED:
        // Without a visible caption the new text does not alter the picture, and the message takes
        // the normal route.
        if (!showCaption_) return false;
        skinData_->BackgroundDirty = true;
        GraphRepaint();
        return true;
    case CM_MOUSEENTER:
        if (message.LParam != 0 || !Enabled() || MouseInControl() || designing) return false;
        Ac_CMMouseEnter();
        hostProcedure(message);
        return true;
    default: return false;
    }
}

// The host's handling. While skinned, the button's own mouse events fire from Ac_CMMouseEnter and
// Ac_CMMouseLeave: the host hears the button's enter and leave as a parent hears a child's
// (lParam = the button), so that it tells the parent and keeps its flag without firing them twice.
void TvSpeedButton::hostProcedure(TMessage& message) {
    const bool own = (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) && message.LParam == 0;
    if (own) message.LParam = reinterpret_cast<LPARAM>(this);
    TSpeedButton::WndProc(message);
    // Put back so that the caller gets the message as it was passed in.
    if (own) message.LParam = 0;
}

// ---- TvTimerSpeedButton ----

TvTimerSpeedButton::TvTimerSpeedButton(TComponent* owner) : TvSpeedButton(owner) { SetWidth(Height() - 4); }
