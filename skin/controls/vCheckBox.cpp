/*
 * Draws check controls with the active skin and runs their press, focus, fade and drag behaviour
 * on top of a platform button. The painting functions work from a TvCheckView, a snapshot that
 * view() builds on demand: PrepareCheckCache composes background, text and box in the cache
 * bitmap, and PaintCheckControl copies the result to the window. Messages enter at WndProc, pass
 * the drag stage and then the stages of dispatchMessage, and reach the platform's control if no
 * stage has answered them. The stages share pressed_, the fade timer and the BackgroundDirty flag;
 * a press sets pressed_, and the matching release toggles the check only if it is still set.
 */
#include "skin/controls/vCheckBox.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vFade.h"
#include "skin/engine/vManagerOf.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vnAlphaImageList.h"

// Overrides the skin picture that TvCheckBox::view chooses: 0 to 2 force unchecked, checked or
// grayed, and -1 follows the control's own State. It is global, so a value left here affects each
// check box that builds a view.
int PaintState = -1;

namespace {

constexpr int kCheckBoxKind = 32;
constexpr int kDefaultGlyphSize = 16;

// Null when there is no skin manager or the index is not valid, which lets callers fall back. The
// pointer leads into the manager's own list, so use it at once and do not keep it across a skin
// change.
const TvMaskData* skinImage(const TvCheckView& view, int index) {
    TvSkinManager* manager = managerOf(view.SkinData);
    if (!manager || !manager->IsValidImgIndex(index)) return nullptr;
    return &manager->SkinImages()[static_cast<std::size_t>(index)];
}

// A glyph entry's size; 0 for an entry whose frame count or mask kind cannot divide it.
int skinGlyphHeight(const TvMaskData& md) {
    // An entry with its own bitmap is a grid of three columns and two rows: a 48 by 32 bitmap
    // gives a glyph of 16 by 16. Otherwise the source rectangle is divided by the entry's own
    // counts, so MaskKind 1 and a height of 32 also give 16.
    if (md.ImageBitmap) return md.ImageBitmap->Height() / 2;
    return SkinDiv(HeightOf(md.SrcRect), md.MaskKind + 1);
}

int skinGlyphWidth(const TvMaskData& md) {
    if (md.ImageBitmap) return md.ImageBitmap->Width() / 3;
    return SkinDiv(WidthOf(md.SrcRect), md.FrameCount);
}

// For a control 30 high and a glyph 16 high the top is 0, 14 or, centred, 7.
int alignedTop(const TvCheckView& view, int glyphHeight) {
    switch (view.VerticalAlign) {
    case TvaAlign::vaTop: return 0;
    case TvaAlign::vaBottom: return view.Control->Height() - glyphHeight;
    default: return (view.Control->Height() - glyphHeight) / 2;
    }
}

// taRightJustify means text on the right, so the box stands at the left margin. With width 100,
// glyph 16 and margin 2 the box starts at 2, or at 82 for the other alignment.
int alignedLeft(const TvCheckView& view, int glyphWidth) {
    return view.ControlsAlignment == taRightJustify ? view.Margin
                                                    : view.Control->Width() - glyphWidth - view.Margin;
}

TRect skinCheckRect(const TvCheckView& view, const TvMaskData& md) {
    const int h = skinGlyphHeight(md), w = skinGlyphWidth(md);
    const int top = alignedTop(view, h), left = alignedLeft(view, w);
    return TRect{left, top, left + w, top + h};
}

// Null when the bitmap for the present check state is unset or empty; the callers then use the
// skin's picture or the default size.
TBitmap* currentGlyph(const TvCheckView& view) {
    TBitmap* glyph = view.Checked ? view.GlyphChecked : view.GlyphUnChecked;
    return glyph && glyph->Width() > 0 ? glyph : nullptr;
}

// One picture of a strip whose pictures are square when its width is a multiple of its height.
int stripPictureWidth(int width, int height) {
    // A 48 by 16 strip holds 48 / 16 = 3 pictures of width 16, while 40 by 16 is no whole multiple
    // and counts as one picture 40 wide. The height test must come first, because the remainder
    // would otherwise divide by zero.
    if (height <= 0 || width % height != 0) return width;
    return SkinDiv(width, SkinDiv(width, height));
}

// The order of choice, image list before own bitmap, matches drawCheckArea, so that the measured
// box is the one drawn.
int glyphHeight(const TvCheckView& view) {
    if (view.ImagesInUse) return view.Images->Height();
    TBitmap* glyph = currentGlyph(view);
    return glyph ? glyph->Height() : kDefaultGlyphSize;
}

int glyphWidth(const TvCheckView& view) {
    if (view.ImagesInUse) return stripPictureWidth(view.Images->Width(), view.Images->Height());
    TBitmap* glyph = currentGlyph(view);
    return glyph ? stripPictureWidth(glyph->Width(), glyph->Height()) : kDefaultGlyphSize;
}

// A read-only control does not take the hot look, since it will not react to a click.
bool activeLook(const TvCheckView& view) { return ControlIsActive(view.SkinData) && !view.ReadOnly; }

// Which picture of a strip shows: pressed, hot, else the first.
int stripFrame(const TvCheckView& view, int frames) {
    // The frame is capped by the strip's length: when pressed, three frames give frame 2, two give
    // frame 1 and a single picture stays at 0.
    if (view.Pressed) return std::min(frames - 1, 2);
    if (activeLook(view)) return std::min(frames - 1, 1);
    return 0;
}

// Copies one frame of the strip into the cache at the box's place. The cache must already hold the
// background, because the frame is blended over it.
void paintGlyph(const TvCheckView& view, TBitmap* glyph, int frame) {
    TBitmap* cache = view.SkinData->CacheBitmap;
    if (!cache || cache->Width() == 0 || frame < 0) return;
    const TRect r = CheckRect(view);
    std::unique_ptr<TBitmap> converted;
    TBitmap* source = glyph;
    // The blend needs an alpha channel. A bitmap of another format is copied to 32 bits and made
    // fully opaque, as BitBlt supplies no usable alpha; the copy must live until CopyByMask has
    // read it.
    if (glyph->PixelFormat() != pf32bit) {
        converted.reset(CreateBmp32(glyph->Width(), glyph->Height()));
        BitBlt(converted->Canvas()->Handle(), 0, 0, glyph->Width(), glyph->Height(), glyph->Canvas()->Handle(), 0, 0,
               SRCCOPY);
        FillAlphaRect(converted.get(), TRect{0, 0, converted->Width(), converted->Height()}, 255);
        source = converted.get();
    }
    // Frame 2 of a strip with 16-pixel pictures is read from x 32 to 48.
    const int w = glyphWidth(view), h = glyphHeight(view);
    CopyByMask(r, TRect{w * frame, 0, w * (frame + 1), h}, cache, source, EmptyCI, true);
}

void drawSkinGlyph(const TvCheckView& view, const TvMaskData& md) {
    TBitmap* cache = view.SkinData->CacheBitmap;
    if (!cache || cache->Width() < 1) return;
    // A malformed entry (no frames) has no picture to show.
    if (skinGlyphWidth(md) <= 0 || skinGlyphHeight(md) <= 0) return;
    const TRect r = skinCheckRect(view, md);
    const int state = view.Pressed ? 2 : (activeLook(view) ? 1 : 0);
    DrawSkinGlyph(cache, TPoint{r.Left, r.Top}, state, 1, md, MakeCacheInfo(cache, 0, 0));
}

// The first source that applies wins: the image list, then the control's own bitmap, then the
// skin's glyph. Nothing is drawn if none is present.
void drawCheckArea(const TvCheckView& view) {
    if (view.ImagesInUse) {
        if (view.ImageIndex < 0) return;
        TCustomImageList* images = view.Images;
        // An image list without height has no pictures to cut.
        if (images->Height() <= 0) return;
        const TRect r = CheckRect(view);
        // Each image of the list may itself be a strip: 48 by 16 is three frames. A list with
        // fewer than two frames, or a width that is no multiple of the height, is drawn whole
        // without pressed or hot pictures.
        const int frames = SkinDiv(images->Width(), images->Height());
        if (frames < 2 || images->Width() % images->Height() != 0) {
            images->Draw(view.SkinData->CacheBitmap->Canvas(), r.Left, r.Top, view.ImageIndex, true);
            return;
        }
        auto picture = std::make_unique<TBitmap>();
        const bool fetched = dynamic_cast<TvAlphaImageList*>(images)
                                 ? static_cast<TvAlphaImageList*>(images)->GetBitmap32(view.ImageIndex, picture.get())
                                 : images->GetBitmap(view.ImageIndex, picture.get());
        if (fetched) paintGlyph(view, picture.get(), stripFrame(view, frames));
        return;
    }
    if (TBitmap* glyph = currentGlyph(view)) {
        const int frames = SkinDiv(glyph->Width(), glyph->Height());
        if (frames >= 1) paintGlyph(view, glyph, stripFrame(view, frames));
        return;
    }
    if (const TvMaskData* md = skinImage(view, view.SkinGlyph)) drawSkinGlyph(view, *md);
}

// Measures the caption first and then places it beside the box, using the same CheckRect as the
// box itself. Any change of the spacing here has to agree with CheckCanAutoSize, or captions will
// be cut in auto-sized controls.
void drawCheckText(const TvCheckView& view) {
    TWinControl* control = view.Control;
    const String caption = control->Caption();
    if (caption.empty()) return;
    TCanvas* canvas = view.SkinData->CacheBitmap->Canvas();
    const int checkWidth = CheckRect(view).Width();
    // With control width 100, box 16, indent 4 and margin 2, the text gets 100 - (16 + 4 + 4 + 2)
    // = 74 pixels.
    const int maxWidth = control->Width() - (checkWidth + view.TextIndent + 2 * view.Margin + 2);
    const UINT lineFlags = view.WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    TRect r{0, 0, maxWidth, 0};
    // DT_CALCRECT draws nothing and only resizes the rectangle to the text; for wrapped text the
    // width passed in is the limit at which lines break.
    vnDrawText(canvas->Handle(), caption, r, DT_CALCRECT | lineFlags);
    const int h = r.Height(), w = r.Width();
    // Centred vertically, but text taller than the control starts at the margin so that its first
    // line stays visible.
    const int top = std::max((control->Height() - h) / 2, view.Margin);
    UINT flags = lineFlags;
    if (view.Alignment == taRightJustify) {
        if (control->UseRightToLeftAlignment()) {
            // The text ends just left of the box, which stands on the right here. With the numbers
            // above the right edge is 100 - 2 - 16 - 4 - 4 = 74, so text 40 wide runs from 34 to
            // 74.
            const int right = control->Width() - view.Margin - checkWidth - view.TextIndent - 4;
            r = TRect{right - w, top, right, top + h};
            if (!view.WordWrap) flags |= DT_RIGHT;
        } else {
            // This works out as box + indent + margin + 4, in the same example 100 - 74 - 2 + 2 =
            // 26.
            const int left = control->Width() - maxWidth - view.Margin + 2;
            r = TRect{left, top, left + w, top + h};
        }
    } else {
        r = TRect{view.Margin, top, view.Margin + maxWidth, top + h};
    }
    r = r.Offset(view.WordWrap ? -1 : 0, -1);
    if (control->UseRightToLeftReading()) flags |= DT_RTLREADING;
    vnWriteTextEx(canvas, caption, true, r, flags, view.SkinData, activeLook(view));
    canvas->Pen()->SetStyle(psClear);
    canvas->Brush()->SetStyle(bsSolid);
    // The focus frame surrounds the text, not the box. The adjustments add one pixel at left and
    // right; the top ends where it was, and the bottom grows by one only for wrapped text.
    if (control->Focused() && view.ShowFocus) {
        if (!view.WordWrap) r.Bottom -= 1;
        r.Top += 1;
        r = TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
        FocusRect(canvas, r, clBtnFace, clBlack);
    }
}

}  // namespace

// ---- Shared painting ----

TRect CheckRect(const TvCheckView& view) {
    // Painting, text layout and auto-sizing all take the box from here, so they cannot disagree.
    // The skin branch measures GeometryGlyph, not the glyph being shown, so the box keeps its
    // place whatever the check state.
    if (view.ImagesInUse || (view.GlyphChecked && view.GlyphChecked->Width() > 0)) {
        const int w = glyphWidth(view), h = glyphHeight(view);
        const int left = alignedLeft(view, w), top = alignedTop(view, h);
        return TRect{left, top, left + w, top + h};
    }
    if (const TvMaskData* md = skinImage(view, view.GeometryGlyph)) return skinCheckRect(view, *md);
    return TRect{0, 0, kDefaultGlyphSize, kDefaultGlyphSize};
}

// Builds the complete picture in the cache, each layer over the one before: background, text, box,
// and last the disabled effect. Clearing BackgroundDirty at the end marks the cache as current.
void PrepareCheckCache(const TvCheckView& view) {
    TWinControl* control = view.Control;
    TvCommonData* data = view.SkinData;
    InitCacheBmp(data);
    TBitmap* cache = data->CacheBitmap;
    cache->Canvas()->SetFont(control->Font());
    TvnBGInfo background;
    // The background comes from the parent, so the source point is the control's position inside
    // it.
    background.SourceX = control->Left();
    background.SourceY = control->Top();
    background.BgRect = TRect{0, 0, control->Width(), control->Height()};
    cache->Canvas()->Lock();
    GetBGInfo(&background, control->Parent(), false);
    cache->Canvas()->Unlock();
    // When the parent cannot tell its background, the cache serves as its own source. The offsets
    // go back to 0 because they now count within the cache, not within the parent.
    if (background.BgKind == btUnknown) {
        // The previous picture serves as background.
        background.BgBitmap = cache;
        background.BgKind = btCache;
        background.SourceX = background.SourceY = 0;
    }
    const bool active = activeLook(view);
    const TCacheInfo ci = BGInfoToCI(&background);
    PaintItem(data, ci, true, active ? 1 : 0, TRect{0, 0, cache->Width(), control->Height()},
              TPoint{control->Left(), control->Top()}, cache, true);
    drawCheckText(view);
    drawCheckArea(view);
    // Must follow the text and the box, since it alters the finished picture, and it needs the
    // background information to blend towards.
    if (!control->Enabled())
        BmpDisabledKind(cache, view.DisabledKind, control->Parent(), ci, TPoint{control->Left(), control->Top()});
    data->BackgroundDirty = false;
}

// Paints nothing during an update; the caller has to repaint once the update ends. The corners are
// corrected in the cache before the copy, so the window receives one finished picture.
void PaintCheckControl(const TvCheckView& view, HDC dc) {
    if (view.SkinData->GetUpdating()) return;
    PrepareCheckCache(view);
    UpdateCorners(view.SkinData, 0, scLeftTop | scLeftBottom | scRightTop | scRightBottom);
    TBitmap* cache = view.SkinData->CacheBitmap;
    BitBlt(dc, 0, 0, view.Control->Width(), view.Control->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// False leaves both sizes untouched, and AdjustSize then keeps the present bounds.
bool CheckCanAutoSize(const TvCheckView& view, bool autoSize, int& newWidth, int& newHeight) {
    TWinControl* control = view.Control;
    const String caption = control->Caption();
    const TSize text = GetStringSize(control->Font()->Handle(), caption);
    if (view.SkinData->Skinned()) {
        if (InState(control, csLoading) || !autoSize) return false;
        const TRect r = CheckRect(view);
        // With box 16, margin 2, indent 4 and text 50 by 13, the width is 16 + 4 + 50 + 4 + 8 = 82
        // and the height max(16, 13 + 4) + 2 = 19. An empty caption leaves only the box and the
        // margins.
        newWidth = r.Width() + 2 * view.Margin + (caption.empty() ? 0 : text.cx + view.TextIndent + 8);
        newHeight = std::max(r.Height(), (caption.empty() ? 0 : text.cy) + 2 * view.Margin) + 2;
        return true;
    }
    if (!autoSize) return false;
    // Without a skin the same text gives 50 + 20 = 70 by max(13 + 4, 20) = 20.
    newWidth = text.cx + 20;
    newHeight = std::max<int>(text.cy + 4, 20);
    return true;
}

// True means the message is finished, and the host has been called here if it was to see it; false
// passes it on to the later stages. state.pressed refers to the control's own pressed_, so writing
// it changes the control.
bool CheckHotAndFocusStage(TWinControl& control, const TvCheckControlState& state, TMessage& message,
                           const std::function<void(TMessage&)>& host) {
    TvCommonData* data = state.skinData;
    if (!data->Skinned(true) || InState(&control, csDesigning)) return false;
    switch (message.Msg) {
    case WM_SETFOCUS:
    case CM_ENTER:
        if (control.Enabled()) {
            host(message);
            data->BackgroundDirty = true;
            // While a fade runs, TvCheckBox::PaintHandler draws nothing, so a plain Repaint would
            // have no effect; the timer is told of the change instead.
            if (state.fadeTimer && state.fadeTimer->Enabled())
                state.fadeTimer->Change();
            else
                control.Repaint();
        }
        return true;
    case WM_KILLFOCUS:
    case CM_EXIT:
        if (!control.Enabled()) return false;
        if (state.fadeTimer) StopFading(state.fadeTimer, data);
        // Redrawing is off while the host handles the loss of focus, so the platform's button
        // cannot draw its own look over the skin. The handle is tested again afterwards because
        // the host's handling may have destroyed the window.
        if (control.HandleAllocated()) SendMessage(control.Handle(), WM_SETREDRAW, 0, 0);
        host(message);
        if (control.HandleAllocated()) SendMessage(control.Handle(), WM_SETREDRAW, 1, 0);
        data->HasFocus = false;
        data->MouseInside = false;
        data->Invalidate();
        return true;
    case CM_MOUSEENTER:
        // The MouseInside test keeps a repeated enter message from starting the fade again. The
        // message still goes on to the host.
        if (control.Enabled() && !data->MouseInside) {
            data->MouseInside = true;
            DoChangePaint(state.fadeTimer, data, false, EventEnabled(aeMouseEnter, state.animatEvents), fdUp);
        }
        return false;
    case CM_MOUSELEAVE:
        if (control.Enabled()) {
            // Leaving also cancels a press, so a later release outside the control does not toggle
            // it.
            data->MouseInside = false;
            state.pressed = false;
            DoChangePaint(state.fadeTimer, data, false, EventEnabled(aeMouseLeave, state.animatEvents), fdUp);
        }
        return false;
    default: return false;
    }
}

// ---- TvCheckControl ----

template <class Host>
TvCheckControl<Host>::TvCheckControl(TComponent* owner, int kind)
    : Host(owner),
      skinData_(new TvCommonData(this, false)),
      glyphChecked_(new TBitmap),
      glyphUnChecked_(new TBitmap) {
    skinData_->CtrlKind = kind;
    skinData_->HostControl = this;
}

template <class Host>
TvCheckControl<Host>::~TvCheckControl() {
    // The fade must end before skinData_ is deleted, because stopping it uses that object.
    stopFading();
    delete skinData_;
    delete glyphChecked_;
    delete glyphUnChecked_;
}

template <class Host>
void TvCheckControl<Host>::BeforeDestruction() {
    // Stops the fade while the object is still whole, before the destructors begin to take it
    // apart.
    stopFading();
    Host::BeforeDestruction();
}

template <class Host>
void TvCheckControl<Host>::AfterConstruction() {
    Host::AfterConstruction();
    // Controls created in code never receive Loaded, so the skin data is set up here for them.
    skinData_->Loaded();
}

template <class Host>
void TvCheckControl<Host>::Loaded() {
    // The base class must run first: it ends the csLoading state, during which AdjustSize does
    // nothing.
    Host::Loaded();
    skinData_->Loaded();
    AdjustSize();
}

// The view borrows the control, the skin data and the bitmaps without owning them. Build a fresh
// one for each use, as it does not follow later changes.
template <class Host>
TvCheckView TvCheckControl<Host>::view() const {
    TvCheckView v;
    v.Control = const_cast<TvCheckControl*>(this);
    v.SkinData = skinData_;
    v.Margin = margin_;
    v.TextIndent = textIndent_;
    v.ShowFocus = showFocus_;
    v.WordWrap = this->WordWrap();
    v.VerticalAlign = verticalAlign_;
    v.DisabledKind = disabledKind_;
    v.ControlsAlignment = GetControlsAlignment();
    v.Alignment = this->Alignment();
    v.Checked = this->Checked();
    v.Pressed = pressed_;
    v.ReadOnly = GetReadOnly();
    v.GlyphChecked = glyphChecked_;
    v.GlyphUnChecked = glyphUnChecked_;
    return v;
}

template <class Host>
void TvCheckControl<Host>::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    if (value) AdjustSize();
}

template <class Host>
void TvCheckControl<Host>::AdjustSize() {
    // Sizing waits until the properties have been read, and is pointless once destruction has
    // begun. SetBounds is called only for a real change of size.
    if (!autoSize_ || InState(this, csLoading) || InState(this, csDestroying)) return;
    int w = this->Width(), h = this->Height();
    if (CanAutoSize(w, h) && (w != this->Width() || h != this->Height()))
        this->SetBounds(this->Left(), this->Top(), w, h);
}

template <class Host>
bool TvCheckControl<Host>::CanAutoSize(int& newWidth, int& newHeight) {
    return CheckCanAutoSize(view(), autoSize_, newWidth, newHeight);
}

template <class Host>
void TvCheckControl<Host>::SetMargin(int value) {
    if (value == margin_) return;
    margin_ = value;
    if (autoSize_) AdjustSize();
    // Needed even after AdjustSize, because the margin moves the box and the text when the size
    // stays the same.
    this->Invalidate();
}

template <class Host>
void TvCheckControl<Host>::SetTextIndent(int value) {
    if (value == textIndent_) return;
    textIndent_ = value;
    if (autoSize_) AdjustSize();
    this->Invalidate();
}

template <class Host>
void TvCheckControl<Host>::SetShowFocus(bool value) {
    if (value == showFocus_) return;
    showFocus_ = value;
    this->Invalidate();
}

template <class Host>
void TvCheckControl<Host>::SetVerticalAlign(TvaAlign value) {
    if (value == verticalAlign_) return;
    verticalAlign_ = value;
    this->Repaint();
}

template <class Host>
void TvCheckControl<Host>::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    skinData_->Invalidate();
}

template <class Host>
void TvCheckControl<Host>::Notification(TComponent* component, TOperation operation) {
    Host::Notification(component, operation);
    // Drops the pointer when the timer is freed, so that no later message touches a dead object.
    if (operation == opRemove && component == fadeTimer_) fadeTimer_ = nullptr;
}

// The side of the text as it appears on screen: a right-to-left layout swaps left and right.
template <class Host>
TLeftRight TvCheckControl<Host>::GetControlsAlignment() const {
    const TLeftRight alignment = this->Alignment();
    if (!this->UseRightToLeftAlignment()) return alignment;
    return alignment == taRightJustify ? taLeftJustify : taRightJustify;
}

template <class Host>
void TvCheckControl<Host>::stopFading() {
    StopFading(fadeTimer_, skinData_);
}

// Focus given to a button can make the platform report a click. Clicks are disabled meanwhile, so
// that only the release of the key or mouse changes the check.
template <class Host>
void TvCheckControl<Host>::takeFocusWithoutClick() {
    if (this->Focused() || !this->CanFocus()) return;
    this->SetClicksDisabled(true);
    this->SetFocus();
    this->SetClicksDisabled(false);
}

// The drag stage sees the message first and may consume it. The drag is armed only after the press
// has been dispatched, so pressed_ and the focus are already settled.
template <class Host>
void TvCheckControl<Host>::WndProc(TMessage& message) {
    if (dragStage(message)) return;
    dispatchMessage(message);
    const bool press = message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK;
    if (press && dragMode_ == dmAutomatic && this->Enabled() && !InState(this, csDesigning)) {
        // The drag waits for the mouse to move; meanwhile the window keeps the mouse (the
        // platform's button took it already, the skinned press did not).
        GetCursorPos(&dragFrom_);
        dragArmed_ = true;
        if (GetCapture() != this->Handle()) TControl::SetCaptureControl(this);
    }
    // A release without enough movement ends the waiting drag, and gives back the mouse after the
    // click has been handled.
    if (message.Msg == WM_LBUTTONUP) {
        dragArmed_ = false;
        if (TControl::CaptureControl() == this) TControl::SetCaptureControl(nullptr);
    }
}

template <class Host>
bool TvCheckControl<Host>::dragStage(TMessage& message) {
    if (dragArmed_ && message.Msg == WM_MOUSEMOVE && !this->Dragging()) {
        POINT cursor{};
        GetCursorPos(&cursor);
        // With a system threshold of 4, a move of 3 pixels on both axes is still a click, and 4 on
        // either axis starts the drag. Below the threshold the move gets its normal handling.
        if (std::abs(cursor.X - dragFrom_.X) < GetSystemMetrics(SM_CXDRAG) &&
            std::abs(cursor.Y - dragFrom_.Y) < GetSystemMetrics(SM_CYDRAG))
            return false;
        // Disarmed before BeginDrag, so that further moves cannot start a second drag.
        dragArmed_ = false;
        this->BeginDrag(true);
        return true;
    }
    if (!this->Dragging() || !this->dragMessage(message)) return false;
    // The drag has the mouse: once it has ended, the press that began it ends without a click.
    if (!this->Dragging() && pressed_) {
        pressed_ = false;
        skinData_->BackgroundDirty = true;
        this->Repaint();
    }
    return true;
}

// Skin commands come before the readiness test, so a control that is not ready still answers a
// change of skin. A message reaches the host's WndProc at the end only if no stage returned true.
template <class Host>
void TvCheckControl<Host>::dispatchMessage(TMessage& message) {
    // 1. Skin commands (none before the library's start-up set their message number).
    if (skinCommandStage(message)) return;
    // 2. The hot and focused states.
    if (CheckHotAndFocusStage(*this, TvCheckControlState{skinData_, fadeTimer_, pressed_, AnimatEvents}, message,
                              [this](TMessage& m) { Host::WndProc(m); }))
        return;
    // 3. Not ready: the host alone.
    if (!ControlIsReady(this)) {
        Host::WndProc(message);
        return;
    }
    // 4. The common handling.
    CommonWndProc(message, skinData_);
    // 5 and 6.
    if (skinData_->Skinned(true)) {
        if (skinnedStage(message)) return;
    } else if (unskinnedStage(message)) {
        return;
    }
    Host::WndProc(message);
}

// True when the command has been answered.
template <class Host>
bool TvCheckControl<Host>::skinCommandStage(TMessage& message) {
    // The zero test matters because an unset SM_SKINCMD would match message 0, WM_NULL.
    if (message.Msg != SM_SKINCMD || SM_SKINCMD == 0) return false;
    // Commands to set, remove or refresh a skin carry their manager. One from another manager is
    // left unanswered here and travels on through the later stages.
    const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        if (!ownManager) break;
        stopFading();
        CommonWndProc(message, skinData_);
        return true;
    case SCMD_REMOVESKIN:
        if (!ownManager) break;
        stopFading();
        CommonWndProc(message, skinData_);
        // TvCheckBox answers BM_SETCHECK itself while skinned, so the platform's button may hold
        // an old check. It is given the present one before it draws itself again.
        if (this->HandleAllocated()) SendMessage(this->Handle(), BM_SETCHECK, hostCheckState(), 0);
        // Null names bring back the standard theme, undoing the blank one set under
        // WM_UPDATEUISTATE.
        if (!InState(this, csDesigning) && uxthemeLib && Ac_SetWindowTheme && this->HandleAllocated())
            Ac_SetWindowTheme(this->Handle(), nullptr, nullptr);
        this->Repaint();
        return true;
    case SCMD_REFRESH:
        if (!ownManager) break;
        beforeRefresh();
        stopFading();
        CommonWndProc(message, skinData_);
        // The refreshed skin may have a box of another size, so the control is measured again
        // before it is repainted.
        AdjustSize();
        this->Repaint();
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_STOPFADE: stopFading(); return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    // Fills the cache but does not count as answered, so the later stages see the command too.
    case SCMD_PREPARECACHE: PrepareCheckCache(view()); break;
    default: break;
    }
    return false;
}

// Returns true to keep a message from the platform's button, which would otherwise draw or toggle
// in its own way. Because the host then misses the message, the user's events are raised here by
// hand.
template <class Host>
bool TvCheckControl<Host>::skinnedStage(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case WM_ENABLE:
    // Swallowed because the platform's button would draw its own look in response.
    case WM_NCPAINT: return true;
    case WM_PAINT:
        PaintHandler(message);
        return !designing;
    case WM_ERASEBKGND: message.Result = 1; return true;
    case WM_PRINT:
        // PaintCheckControl refuses to draw during an update, so the flag is cleared to get a
        // picture into the print.
        skinData_->SetUpdating(false);
        PaintHandler(message);
        return false;
    case WM_KEYDOWN:
        if (!this->Enabled() || designing || message.WParam != VK_SPACE) return false;
        // A read-only control swallows the key without setting pressed_, so the release finds
        // nothing to toggle.
        if (GetReadOnly()) return true;
        pressed_ = true;
        takeFocusWithoutClick();
        this->Repaint();
        if (this->OnKeyDown) {
            WORD key = static_cast<WORD>(message.WParam);
            this->OnKeyDown(this, key, KeyDataToShiftState(message.LParam));
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (designing || !this->Enabled()) return false;
        if (GetReadOnly()) return true;
        // Set before the fade starts, so that the fade's new picture shows the pressed box.
        pressed_ = true;
        DoChangePaint(fadeTimer_, skinData_, true, EventEnabled(aeMouseDown, AnimatEvents), fdUp);
        takeFocusWithoutClick();
        if (message.Msg == WM_LBUTTONDBLCLK) {
            if (this->OnDblClick) this->OnDblClick(this);
        } else if (this->OnMouseDown) {
            this->OnMouseDown(this, mbLeft, KeysToShiftState(message.WParam), GET_X_LPARAM(message.LParam),
                              GET_Y_LPARAM(message.LParam));
        }
        return true;
    case WM_UPDATEUISTATE:
        // A blank theme name switches the platform's theming off for this window, leaving the look
        // to the skin.
        if (skinData_->Skinned() && uxthemeLib && Ac_SetWindowTheme && !designing)
            Ac_SetWindowTheme(this->Handle(), L" ", L" ");
        return true;
    case CM_ENABLEDCHANGED:
        Host::WndProc(message);
        this->Repaint();
        return true;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        if (autoSize_) AdjustSize();
        this->Repaint();
        return true;
    default:
        // The parent has finished its update: a control that held back its painting, or was only
        // partly visible, leaves the updating state and repaints.
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_PARENTUPDATED &&
            (skinData_->GetUpdating() || skinData_->PartlyVisible)) {
            skinData_->SetUpdating(false);
            repaintForParent();
        }
        return false;
    }
}

// The unskinned road; true when the message is swallowed.
template <class Host>
bool TvCheckControl<Host>::unskinnedStage(TMessage& message) {
    switch (message.Msg) {
    // pressed_ is kept here only to recognise a check that comes from a user's press; the
    // platform's button does the drawing and toggling.
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN: pressed_ = true; break;
    case WM_LBUTTONUP:
    case WM_KEYUP: pressed_ = false; break;
    case BM_SETCHECK:
    // Checks set while the window is being created pass even when read-only, so the initial state
    // reaches the button.
    case BM_SETSTATE:
        // A read-only control neither shows itself pushed nor takes the check the press would give.
        return pressed_ && !this->ControlState().Contains(TControlStateItem::csCreating) && GetReadOnly();
    case WM_LBUTTONDBLCLK: return GetReadOnly();
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        if (autoSize_) AdjustSize();
        break;
    default: break;
    }
    return false;
}

// The template's bodies are in this source file, so other files can link only against these two
// hosts. A new host class needs its own line here.
template class TvCheckControl<TCustomCheckBox>;
template class TvCheckControl<TRadioButton>;

// ---- TvCheckBox ----

TvCheckBox::TvCheckBox(TComponent* owner) : TvCheckControl<TCustomCheckBox>(owner, kCheckBoxKind) {}

// Adds the image list and the skin's glyphs to the common view. The list is used only if both
// indexes are set; with just one, the box falls back to bitmap or skin in both states.
TvCheckView TvCheckBox::view() const {
    TvCheckView v = TvCheckControl<TCustomCheckBox>::view();
    v.Images = images_;
    v.ImagesInUse = images_ && imgChecked_ >= 0 && imgUnchecked_ >= 0;
    v.ImageIndex = Checked() ? imgChecked_ : imgUnchecked_;
    if (TvSkinManager* manager = skinData_->GetSkinManager()) {
        static const char* const keys[] = {"BOXUNCHECKED", "BOXCHECKED", "BOXGRAYED"};
        const int global = manager->ConstData.GlobalInfo;
        // The keys stand in the order of the State values, so a checked box, value 1, takes
        // BOXCHECKED. A value outside 0 to 2 leaves SkinGlyph at its default.
        const int shown = PaintState != -1 ? PaintState : static_cast<int>(State());
        if (shown >= 0 && shown <= 2) v.SkinGlyph = manager->GetMaskIndex(global, "GLOBALINFO", keys[shown]);
        // BOXCHECKED gives the measure in every state, so the caption does not shift when the
        // check changes.
        v.GeometryGlyph = manager->GetMaskIndex(global, "GLOBALINFO", "BOXCHECKED");
    }
    return v;
}

void TvCheckBox::PrepareCache() { PrepareCheckCache(view()); }

void TvCheckBox::SetChecked(bool value) {
    if (InState(this, csLoading)) return;
    const bool changed = value != Checked();
    if (changed) skinData_->BackgroundDirty = true;
    TCustomCheckBox::SetChecked(value);
    // The flag may already be clear if the base class caused a paint, and then a second repaint is
    // saved. OnValueChanged follows last, and only for a real change, so its handler sees the new
    // state.
    if (skinData_->BackgroundDirty) Repaint();
    if (changed && OnValueChanged) OnValueChanged(this);
}

void TvCheckBox::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    // The list is not owned and may be freed first. The free notification makes Notification clear
    // images_, and it is withdrawn from the old list on a change.
    if (images_) images_->RemoveFreeNotification(this);
    images_ = value;
    if (images_) images_->FreeNotification(this);
    if (autoSize_) AdjustSize();
    skinData_->Invalidate();
}

void TvCheckBox::SetImgChecked(int value) {
    if (value == imgChecked_) return;
    imgChecked_ = value;
    if (autoSize_) AdjustSize();
    // Only the picture on display needs a repaint; the other one is picked up when the check
    // changes.
    if (Checked()) skinData_->Invalidate();
}

void TvCheckBox::SetImgUnchecked(int value) {
    if (value == imgUnchecked_) return;
    imgUnchecked_ = value;
    if (autoSize_) AdjustSize();
    if (!Checked()) skinData_->Invalidate();
}

void TvCheckBox::SetGlyphChecked(TBitmap* value) {
    // Assign copies the picture into the control's own bitmap, so the caller keeps its object.
    glyphChecked_->Assign(value);
    if (autoSize_) AdjustSize();
    skinData_->Invalidate();
}

void TvCheckBox::SetGlyphUnChecked(TBitmap* value) {
    glyphUnChecked_->Assign(value);
    if (autoSize_) AdjustSize();
    Invalidate();
}

void TvCheckBox::Notification(TComponent* component, TOperation operation) {
    TvCheckControl<TCustomCheckBox>::Notification(component, operation);
    if (operation == opRemove && component == images_) images_ = nullptr;
}

void TvCheckBox::ActionChange(TObject* sender, bool checkDefaults) {
    // An action can change caption, check and enabled state at once, so the cache is marked stale
    // before the base class applies them.
    skinData_->BackgroundDirty = true;
    TCustomCheckBox::ActionChange(sender, checkDefaults);
    Repaint();
}

// Paints into the given device context when printing, otherwise between BeginPaint and EndPaint.
// That pair runs even if nothing is drawn, since an unvalidated window would be sent WM_PAINT
// again and again.
void TvCheckBox::PaintHandler(TMessage& message) {
    HDC given = reinterpret_cast<HDC>(message.WParam);
    const bool printing = given && (skinData_->CacheState & csfPrintMode);
    PAINTSTRUCT ps;
    HDC dc = printing ? given : BeginPaint(Handle(), &ps);
    const int saved = SaveDC(dc);
    if (skinData_->GetUpdating())
        skinData_->PaintSuspended = true;
    else if (!(fadeTimer_ && fadeTimer_->Enabled()))
        // While a fade runs its timer owns the window's picture.
        PaintCheckControl(view(), dc);
    RestoreDC(dc, saved);
    if (!printing) EndPaint(Handle(), &ps);
}

// If handling the release changed the control's width, the running fade works with a cache of the
// old size. It is stopped and the control painted afresh.
void TvCheckBox::releaseFadeCheck() {
    if (fadeTimer_ && fadeTimer_->Enabled() && skinData_->CacheBitmap &&
        skinData_->CacheBitmap->Width() != Width()) {
        stopFading();
        Repaint();
    }
}

void TvCheckBox::repaintForParent() {
    if (!InState(this, csDesigning)) Repaint();
}

bool TvCheckBox::skinnedStage(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case BM_SETCHECK:
        // An unfinished fade would keep PaintHandler from drawing, so it is stopped for the
        // Repaint below to show the new state.
        if (fadeTimer_ && fadeTimer_->Enabled() && fadeTimer_->Step < fadeTimer_->StepCount) stopFading();
        // 0 is unchecked, 1 is checked and any other value counts as grayed.
        SetState(message.WParam == 0 ? cbUnchecked : message.WParam == 1 ? cbChecked : cbGrayed);
        Repaint();
        return true;
    case WM_KEYUP:
        if (!Enabled() || designing || message.WParam != VK_SPACE) return false;
        if (GetReadOnly()) return true;
        // Toggles only if the press began here and was not cancelled meanwhile. pressed_ is
        // cleared first, so that the picture and the handlers that Toggle sets off see a released
        // box.
        if (pressed_) {
            pressed_ = false;
            Toggle();
        }
        if (OnKeyUp) {
            WORD key = static_cast<WORD>(message.WParam);
            OnKeyUp(this, key, KeyDataToShiftState(message.LParam));
        }
        releaseFadeCheck();
        return true;
    case WM_LBUTTONUP:
        if (designing || !Enabled()) return false;
        if (GetReadOnly()) return true;
        if (pressed_) {
            pressed_ = false;
            Toggle();
        }
        pressed_ = false;
        if (OnMouseUp)
            OnMouseUp(this, mbLeft, KeysToShiftState(message.WParam), GET_X_LPARAM(message.LParam),
                      GET_Y_LPARAM(message.LParam));
        // Comes after the user's handler, which may have resized the control.
        releaseFadeCheck();
        return true;
    case CM_CHANGED:
        // A changed check fades to its new picture at run time, while at design time it is simply
        // redrawn. The host still receives the message.
        if (designing)
            skinData_->Invalidate();
        else
            DoChangePaint(fadeTimer_, skinData_, true, EventEnabled(aeMouseUp, AnimatEvents), fdUp);
        return false;
    // The presses that set pressed_ are handled there, as the counterpart of the releases above.
    default: return TvCheckControl<TCustomCheckBox>::skinnedStage(message);
    }
}
