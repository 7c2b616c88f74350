/*
 * Draws a tool bar, its buttons, dividers and borders from skin sections, hooked into the host
 * control's custom-draw events and window messages. The free functions draw with just a tool bar
 * and a look record, and TvToolBar calls them with its own state. PrepareCache composes the
 * background of the whole window, borders included, into the cache bitmap; painting then copies
 * from it and lays buttons and dividers over it. A message passes skinnedStage, then the host,
 * then afterHost. UpdateEvents has to run whenever the skinned state may have changed, since it
 * swaps the application's draw handlers with the skinned ones.
 */
#include "skin/controls/vToolBar.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "skin/controls/vButtonGlyphs.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kToolBarKind = 54;

bool isDividerStyle(TToolButtonStyle style) { return style == tbsSeparator || style == tbsDivider; }

}  // namespace

// ---- Drawing one tool button (shared with the tool bar adapter) ----

TRect ToolBarButtonRect(TToolBar* bar, int index) {
    RECT r = Rect(0, 0, 0, 0);
    // Without a window, or when the query fails, the width becomes 0, which makes
    // DrawSkinnedToolButton leave without drawing.
    if (!bar->HandleAllocated() ||
        !bar->Perform(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        r.Left = r.Right;
    return r;
}

// The point is in client coordinates. The first button that contains it decides: a separator or
// divider under the mouse gives -1, just like empty space.
int ToolBarIndexByMouse(TToolBar* bar, TPoint p) {
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        if (!ToolBarButtonRect(bar, i).Contains(p)) continue;
        const TToolButtonStyle style = bar->Buttons(i)->Style();
        return style == tbsButton || style == tbsCheck || style == tbsDropDown ? i : -1;
    }
    return -1;
}

// From 0 to 2: the inner and the outer edge count one each, whatever their style, as long as it is
// not esNone.
int ToolBarEdgeCount(TToolBar* bar) {
    return (bar->EdgeInner() != esNone ? 1 : 0) + (bar->EdgeOuter() != esNone ? 1 : 0);
}

// Children that paint themselves are cut out of the clip region first, so the background does not
// wipe them out. Of `source` only the left and top are used; the size is that of `dest`.
void CopyToolBarCache(TToolBar* bar, TBitmap* cache, const TRect& source, HDC dc, const TRect& dest) {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, dest.Left, dest.Top, dest.Right, dest.Bottom);
    const bool designing = InState(bar, csDesigning);
    for (int i = 0; i < bar->ControlCount(); ++i) {
        TControl* child = bar->Controls(i);
        if (!child->Visible() || child->BoundsRect().Intersected(dest).IsEmpty()) continue;
        const bool graphic = dynamic_cast<TGraphicControl*>(child) != nullptr;
        if (!(child->ControlStyle().Contains(csOpaque) || graphic || designing)) continue;
        // At design time tool buttons stay in the clip, so they get the fresh background under
        // them although every other visible child is cut out.
        if (designing && dynamic_cast<TToolButton*>(child)) continue;
        if (graphic && StdTransparency) continue;
        const TRect b = child->BoundsRect();
        ExcludeClipRect(dc, b.Left, b.Top, b.Right, b.Bottom);
    }
    BitBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), cache->Canvas()->Handle(), source.Left, source.Top,
           SRCCOPY);
    RestoreDC(dc, saved);
}

// Needs a DC whose origin is the window's corner, because the cache has the same coordinates as
// the window. The strips are what surrounds the client area: in a bar 30 high with a client area
// from 2 to 28, the lower strip starts at 28 and is 30 - 26 - 2 = 2 high.
void CopyToolBarBorderStrips(TToolBar* bar, TBitmap* cache, HDC dc) {
    const TRect c = ACClientRect(bar->Handle());
    const int w = c.Width(), h = c.Height();
    HDC source = cache->Canvas()->Handle();
    BitBlt(dc, 0, 0, bar->Width(), c.Top, source, 0, 0, SRCCOPY);
    BitBlt(dc, 0, c.Top, c.Left, h, source, 0, c.Top, SRCCOPY);
    BitBlt(dc, 0, c.Bottom, bar->Width(), bar->Height() - h - c.Top, source, 0, c.Bottom, SRCCOPY);
    BitBlt(dc, c.Right, c.Top, bar->Width() - c.Left - w, h, source, c.Right, c.Top, SRCCOPY);
}

// Builds the button in a bitmap of its own, in the order background, border, caption, image,
// drop-down arrow, disabled look, and copies it to the bar's canvas in one step. That canvas must
// already have the DC to draw on. Without a manager or a cache bitmap nothing is drawn.
void DrawSkinnedToolButton(const TvToolButtonLook& look, TToolButton* button, TCustomDrawState state,
                           TCustomDrawStage stage, TTBCustomDrawFlags& flags) {
    TToolBar* bar = look.Bar;
    TvSkinManager* manager = look.SkinData->GetSkinManager();
    if (!manager || !look.SkinData->CacheBitmap) return;
    const TRect r = ToolBarButtonRect(bar, button->Index());
    const int w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
    if (w == 0 || h == 0) return;
    std::unique_ptr<TBitmap> b(CreateBmp32(w, h));
    b->Canvas()->SetFont(bar->Font());

    const bool marked = button->Marked(), indeterminate = button->Indeterminate();
    // 0 is the normal look, 1 hot, 2 pressed. The disabled state gives 0 only when it stands
    // alone: {cdsDisabled} gives 0, {cdsDisabled, cdsHot} gives 1, and a marked button gives 2
    // with any state.
    int s;
    if (!marked && !indeterminate && (state.Empty() || state == TCustomDrawState{cdsDisabled}))
        s = 0;
    else if (state.Contains(cdsSelected) || state.Contains(cdsChecked) || marked || indeterminate)
        s = 2;
    else
        s = 1;

    const int x = manager->GetSkinIndex("TOOLBUTTON");
    const int e = ToolBarEdgeCount(bar);
    // The cache starts at the window's corner, while a button's place counts from the client area,
    // so edges and border are added. With both edges (e = 2), a left edge border and a border
    // width of 1 the start is 2 + 2 = 4; a button at 10 takes its background from 14.
    TCacheInfo ci = MakeCacheInfo(look.SkinData->CacheBitmap,
                                  (bar->EdgeBorders().Contains(ebLeft) ? e : 0) + 2 * bar->BorderWidth(),
                                  (bar->EdgeBorders().Contains(ebTop) ? e : 0) + 2 * bar->BorderWidth());
    ci.SourceX += button->Left();
    ci.SourceY += button->Top();
    const TRect br{0, 0, w, button->Height()};
    PaintItemBG(x, "TOOLBUTTON", ci, s, br, TPoint{button->Left(), button->Top()}, b.get(), manager, -1, -1, 0xFF00FF);

    const bool dropDown = button->Style() == tbsDropDown;
    // The drop-down part is as wide as a vertical scroll bar less 2.
    const int a = dropDown ? GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
    // The width left for caption and image. With a scroll bar width of 17, a is 15, so a drop-down
    // button 40 wide has cw = 25 and its arrow part runs from 25 to 40. For other styles cw is the
    // full width.
    const int cw = button->Width() - a;
    const int border = manager->IsValidSkinIndex(x) ? manager->GetMaskIndex(x, "TOOLBUTTON", "BORDERSMASK") : -1;
    if (manager->IsValidImgIndex(border)) {
        // With BorderOverFace the border stops before the arrow part; otherwise it encloses the
        // whole button.
        const TRect face = look.BorderOverFace ? TRect{0, 0, w - a, button->Height()} : br;
        DrawSkinRect(b.get(), face, true, ci, manager->SkinImages()[static_cast<std::size_t>(border)], s, true, manager);
    }

    if (bar->ShowCaptions()) {
        TRect t;
        TCustomImageList* images = bar->Images();
        if (bar->List()) {
            // In list mode the caption stands to the right of the image: with images 16 wide it
            // starts at 22, and at 1 when the button has no image.
            t.Left = !images ? 1 : (button->ImageIndex() >= 0 ? images->Width() + 6 : 1);
            t.Right = cw - 2;
            t.Top = 2;
            t.Bottom = button->Height() - 2;
        } else {
            TCanvas* cacheCanvas = look.SkinData->CacheBitmap->Canvas();
            // Measured with the font of the cache's canvas, not of the bitmap drawn on, so both
            // need the bar's font; TvToolBar sets it on the cache in OurAdvancedCustomDraw.
            const int tw = cacheCanvas->TextWidth(button->Caption());
            const int left = (cw - tw) / 2;
            const int th = cacheCanvas->TextHeight("A");
            int m, top;
            if (images) {
                // Centres the stack of image, a gap of 3 and one text line. For a button 40 high,
                // an image 16 high and text 13 high, m is 4, the text starts at 16 + 4 + 3 = 23
                // and ends at 40 - 4 = 36.
                m = (button->Height() - images->Height() - th - 3) / 2;
                top = images->Height() + m + 3;
            } else {
                m = (button->Height() - th) / 2;
                top = m;
            }
            t = TRect{left - 1, top, cw - left + 2, button->Height() - m};
        }
        // A pressed button's caption moves one pixel right and down.
        if (s == 2) t = t.Offset(1, 1);
        const int f = GetFontIndex(button, x, manager, 0);
        vnWriteTextEx(b->Canvas(), button->Caption(), look.CaptionEnabled, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, f,
                      s > 0, DefaultManager);
    }

    // The index is checked against the list's count as well, since a button can keep an index that
    // its list does not reach.
    if (bar->Images() && button->ImageIndex() >= 0 && button->ImageIndex() < GetImageCount(bar->Images())) {
        if (look.Adapted)
            CopyToolBtnGlyph(bar, button, state, stage, flags, b.get());
        else
            CopyToolBtnGlyph(bar, look.SkinData, button, state, stage, flags, b.get());
    }

    const int arrow = manager->ConstData.MaskArrowBottom;
    if (dropDown && arrow >= 0) {
        // The arrow part has a state of its own, so it can look pressed while its menu is open and
        // the face does not. An open menu or a held button gives 2, hot gives 1.
        int d = 0;
        if ((button == look.Dropped && button->DropdownMenu()) || button->Down())
            d = 2;
        else if (state.Contains(cdsHot))
            d = 1;
        if (manager->IsValidImgIndex(border))
            DrawSkinRect(b.get(), TRect{cw, 0, button->Width(), button->Height()}, true, ci,
                         manager->SkinImages()[static_cast<std::size_t>(border)], d, true, manager);
        if (manager->IsValidImgIndex(arrow)) {
            // The image holds its states side by side and MaskKind + 1 rows: 48 by 20 with 3
            // frames and a mask kind of 1 makes a glyph of 16 by 10.
            const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(arrow)];
            // A malformed entry (no frames, a negative mask kind) has no frame size to divide out.
            const int aw = SkinDiv(md.SrcRect.Width(), md.FrameCount);
            const int ah = SkinDiv(md.SrcRect.Height(), md.MaskKind + 1);
            // Centred in the arrow part with a small shift to the right: for a = 15, cw = 25 and a
            // glyph 8 wide, x is (15 - 11) / 2 + 25 + 2 = 29.
            if (aw > 0 && ah > 0)
                DrawSkinGlyph(b.get(), TPoint{(a - (aw + 3)) / 2 + cw + 2, (bar->ButtonHeight() - ah) / 2}, d, 1, md,
                              MakeCacheInfo(b.get(), 0, 0));
        }
    }

    // Comes after all other layers, so background, caption, image and arrow are changed together.
    // It is left out when the look says that disabled images take its place and the bar has such
    // images.
    if ((!button->Enabled() || indeterminate) && !(look.DisabledImagesReplaceLook && bar->DisabledImages()))
        BmpDisabledKind(b.get(), look.DisabledKind, bar->Parent(), ci, TPoint{0, 0});

    BitBlt(bar->Canvas()->Handle(), button->Left(), button->Top(), w, h, b->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Compares screen coordinates with the whole window, borders included, so a leave message that
// arrives with the mouse still over the bar does not count as leaving.
bool MouseLeftToolBar(TToolBar* bar) {
    POINT cursor;
    GetCursorPos(&cursor);
    RECT bounds;
    GetWindowRect(bar->Handle(), &bounds);
    return !bounds.Contains(cursor);
}

// Draws one button outside a paint cycle. An index of -1 or past the end is accepted and does
// nothing, so callers can pass "no button".
void RepaintToolButton(TToolBar* bar, int index,
                       const std::function<void(TToolButton*, TCustomDrawState, TTBCustomDrawFlags&)>& draw) {
    if (index < 0 || index >= bar->ButtonCount() || !bar->Buttons(index)->Visible() || !bar->HandleAllocated()) return;
    HDC dc = GetWindowDC(bar->Handle());
    const int saved = SaveDC(dc);
    const TRect c = ACClientRect(bar->Handle());
    // A window DC starts at the window's corner; the shift makes the buttons' client coordinates
    // fit.
    SetViewportOrgEx(dc, c.Left, c.Top, nullptr);
    bar->Canvas()->Lock();
    bar->Canvas()->SetHandle(dc);
    TTBCustomDrawFlags flags{tbNoEdges, tbNoEtchedEffect};
    // The state handed over is empty, so what the button should show beyond its own properties,
    // such as being hot or dropped, must be in the caller's fields before this call.
    draw(bar->Buttons(index), TCustomDrawState{}, flags);
    // The canvas gives up the DC before the DC is released; otherwise it would keep a handle that
    // is no longer valid.
    bar->Canvas()->SetHandle(nullptr);
    bar->Canvas()->Unlock();
    RestoreDC(dc, saved);
    ReleaseDC(bar->Handle(), dc);
}


// ---- TvToolBar ----

TvToolBar::TvToolBar(TComponent* owner) : TToolBar(owner), skinData_(new TvCommonData(this, true)) {
    skinData_->CtrlKind = kToolBarKind;
    skinData_->HostControl = this;
    SetFlat(true);
    SetDoubleBuffered(true);
}

TvToolBar::~TvToolBar() {
    // The handlers hold a pointer to this object and use skinData_, so they are removed before it
    // is deleted.
    OnAdvancedCustomDraw = nullptr;
    OnAdvancedCustomDrawButton = nullptr;
    delete skinData_;
    skinData_ = nullptr;
}

// A bar created in code is not streamed and gets no Loaded call, so the same set-up runs here. A
// streamed bar passes through both, which does no harm to the events because UpdateEvents can be
// repeated.
void TvToolBar::AfterConstruction() {
    TToolBar::AfterConstruction();
    skinData_->Loaded();
    UpdateEvents();
}

void TvToolBar::Loaded() {
    TToolBar::Loaded();
    skinData_->Loaded();
    UpdateEvents();
}

namespace {

// The skinned handlers are of types of their own, so that an event tells whether it holds one
// of them or a handler of the application.
struct SkinnedBarDraw {
    TvToolBar* bar;
    void (TvToolBar::*draw)(const TRect&, TCustomDrawStage, bool&);
    void operator()(TToolBar*, const TRect& r, TCustomDrawStage stage, bool& defaultDraw) const {
        (bar->*draw)(r, stage, defaultDraw);
    }
};

struct SkinnedButtonDraw {
    TvToolBar* bar;
    void (TvToolBar::*draw)(TToolButton*, TCustomDrawState, TCustomDrawStage, TTBCustomDrawFlags&, bool&);
    void operator()(TToolBar*, TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
                    TTBCustomDrawFlags& flags, bool& defaultDraw) const {
        (bar->*draw)(button, state, stage, flags, defaultDraw);
    }
};

}  // namespace

// Can be called at any time and any number of times: the type of the stored handler tells what is
// in place, so a skinned handler is never saved as the application's own. Each handler found in
// its way is moved to the user field and called from there after the skin's drawing.
void TvToolBar::UpdateEvents() {
    const bool designing = InState(this, csDesigning);
    const bool barSkinned = OnAdvancedCustomDraw.target<SkinnedBarDraw>() != nullptr;
    const bool buttonsSkinned = OnAdvancedCustomDrawButton.target<SkinnedButtonDraw>() != nullptr;
    if (skinData_->Skinned()) {
        if (!barSkinned) {
            userBarDraw_ = std::move(OnAdvancedCustomDraw);
            OnAdvancedCustomDraw = SkinnedBarDraw{this, &TvToolBar::skinnedBarDraw};
        }
        // At design time the button event is left alone, here and in the branch without a skin.
        if (!designing && !buttonsSkinned) {
            userButtonDraw_ = std::move(OnAdvancedCustomDrawButton);
            OnAdvancedCustomDrawButton = SkinnedButtonDraw{this, &TvToolBar::skinnedButtonDraw};
        }
    } else {
        // If the application has meanwhile set a handler of its own, that one stays and the saved
        // one is dropped.
        if (barSkinned) OnAdvancedCustomDraw = std::move(userBarDraw_);
        userBarDraw_ = nullptr;
        if (!designing) restoreButtonEvent();
    }
}

// While customizing_ is set the events stay as they are; otherwise the skinned button handler
// would return while the host's customize dialog is in use.
bool TvToolBar::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
    // A handler the application put into an event after the skinned one goes behind it.
    if (!customizing_ && skinData_) UpdateEvents();
    return TToolBar::IsCustomDrawn(target, stage);
}

// Puts the application's handler back only if the skinned one is still in the event. The saved
// copy is cleared in either case, so an outdated handler cannot come back later.
void TvToolBar::restoreButtonEvent() {
    if (OnAdvancedCustomDrawButton.target<SkinnedButtonDraw>()) OnAdvancedCustomDrawButton = std::move(userButtonDraw_);
    userButtonDraw_ = nullptr;
}

void TvToolBar::skinnedBarDraw(const TRect& r, TCustomDrawStage stage, bool& defaultDraw) {
    OurAdvancedCustomDraw(this, r, stage, defaultDraw);
    if (!userBarDraw_) return;
    // The application's handler gets a copy, so it can draw over the skin, but its answer cannot
    // switch the host's default drawing on again.
    bool userDefault = defaultDraw;
    userBarDraw_(this, r, stage, userDefault);
}

void TvToolBar::skinnedButtonDraw(TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
                                  TTBCustomDrawFlags& flags, bool& defaultDraw) {
    OurAdvancedCustomDrawButton(this, button, state, stage, flags, defaultDraw);
    if (!userButtonDraw_) return;
    bool userDefault = defaultDraw;
    // The flags are copied for the same reason: the host sees only those the skin has set.
    TTBCustomDrawFlags userFlags = flags;
    userButtonDraw_(this, button, state, stage, userFlags, userDefault);
}

void TvToolBar::SetBtnDisabledKind(TvDisabledKind value) {
    if (value == btnDisabledKind_) return;
    btnDisabledKind_ = value;
    Repaint();
}

// Popup menus are hooked for skinning when they are inserted and passed with false when they are
// removed. skinData_ is tested because notifications can also arrive while the object is being
// built or torn down.
void TvToolBar::Notification(TComponent* component, TOperation operation) {
    TToolBar::Notification(component, operation);
    if (InState(this, csDesigning) || !skinData_ || !skinData_->Skinned() || !DefaultManager) return;
    auto* menu = dynamic_cast<TPopupMenu*>(component);
    if (!menu || !DefaultManager->SkinableMenus()) return;
    DefaultManager->SkinableMenus()->HookPopupMenu(menu, operation == opInsert);
}

// One pixel per edge present on each side that has edges; the border width counts once per edge.
int TvToolBar::edgeCount() const { return ToolBarEdgeCount(const_cast<TvToolBar*>(this)); }

// With both edges, a left edge border and a border width of 3 this is (1 + 3) * 2 = 8. It leads
// from the client area to the matching place in the cache, as OffsetY does vertically.
int TvToolBar::OffsetX() const { return ((EdgeBorders().Contains(ebLeft) ? 1 : 0) + BorderWidth()) * edgeCount(); }

int TvToolBar::OffsetY() const { return ((EdgeBorders().Contains(ebTop) ? 1 : 0) + BorderWidth()) * edgeCount(); }

TRect TvToolBar::GetButtonRect(int index) { return ToolBarButtonRect(this, index); }

int TvToolBar::IndexByMouse(TPoint p) { return ToolBarIndexByMouse(this, p); }

// ---- The cache ----

void TvToolBar::UpdateChangedStrips(int state) {
    TBitmap* cache = skinData_->CacheBitmap;
    // Without a cache there is no earlier size to compare with, so the strips keep their values.
    if (!cache) return;
    const int w = Width(), h = Height();
    const TvGeneralData* section = skinData_->SectionData();
    const bool gradient = section && section->Props[std::min(state, 1)].GradientPercent != 0;
    TvSkinManager* manager = skinData_->GetSkinManager();
    const int border = skinData_->BorderImageIndex;
    const bool hasBorder = manager && manager->IsValidImgIndex(border);
    // A right side of 0 means that no strip is noted: the width is the same, or the section has a
    // horizontal gradient.
    if (cache->Width() == w || (gradient && (skinData_->BackgroundKind & bkHorizontal))) {
        skinData_->ChangedStripRight.Right = 0;
    } else {
        const int b = hasBorder ? manager->MaskWidthRight(border) : 0;
        // The strip begins where the smaller of both widths ends, less the right border, so the
        // border drawn at the old place is covered too. From 200 to 260 with a border of 4 it runs
        // from 196 to 260.
        skinData_->ChangedStripRight = TRect{std::min(cache->Width(), w) - b, 0, w, h};
    }
    if (cache->Height() != h && !(gradient && (skinData_->BackgroundKind & bkVertical))) {
        const int b = hasBorder ? manager->MaskWidthBottom(border) : 0;
        skinData_->ChangedStripBottom = TRect{0, std::min(cache->Height(), h) - b, w, h};
    } else {
        skinData_->ChangedStripBottom.Bottom = 0;
    }
}

void TvToolBar::PrepareCache() {
    // Has to come before InitCacheBmp, because it compares the cache's present size with the
    // window's.
    UpdateChangedStrips(0);
    InitCacheBmp(skinData_);
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    PaintItem(skinData_, ci, true, 0, TRect{0, 0, Width(), Height()}, TPoint{Left(), Top()}, skinData_->CacheBitmap,
              true);
    // Cleared only once the cache is composed; later paints reuse it until a size, visibility or
    // enabled change, or a parent update, marks it dirty again.
    skinData_->BackgroundDirty = false;
}

void TvToolBar::CopyCache(const TRect& source, HDC dc, const TRect& dest) {
    CopyToolBarCache(this, skinData_->CacheBitmap, source, dc, dest);
}

// ---- Drawing in stages ----

void TvToolBar::OurAdvancedCustomDraw(TToolBar*, const TRect& r, TCustomDrawStage stage, bool& defaultDraw) {
    if (!skinData_->Skinned()) {
        defaultDraw = true;
        return;
    }
    skinData_->PaintSuspended = skinData_->GetUpdating();
    // Everything is drawn in the pre-paint stage; the other stages only tell the host not to draw.
    if (stage != cdPrePaint) {
        defaultDraw = false;
        return;
    }
    if (skinData_->PaintSuspended) return;
    InitCacheBmp(skinData_);
    // Button captions are measured on this canvas later, so it needs the bar's font before the
    // first button is drawn.
    skinData_->CacheBitmap->Canvas()->SetFont(Font());
    if (skinData_->BackgroundDirty) PrepareCache();
    const TRect c = ACClientRect(Handle());
    CopyCache(c, Canvas()->Handle(), r);
    ::PaintControls(Canvas()->Handle(), this, true, TPoint{0, 0});
    SetParentUpdated(this);
    // The borders lie outside the DC of the client area, so they are painted through a message of
    // their own, and only if there are any.
    if (c.Left > 0 || c.Top > 0 || c.Right != Width() || c.Bottom != Height()) SendMessage(Handle(), WM_NCPAINT, 0, 0);
}

void TvToolBar::OurAdvancedCustomDrawButton(TToolBar*, TToolButton* button, TCustomDrawState state,
                                            TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& defaultDraw) {
    if (!skinData_->Skinned()) {
        defaultDraw = true;
        return;
    }
    defaultDraw = false;
    if (stage != cdPrePaint || !button) return;
    // A bar that is not flat gets its hot state from hotIndex_, which afterHost keeps from the
    // mouse messages.
    if (!Flat() && !InState(this, csDesigning) && button->Index() == hotIndex_) state += cdsHot;
    flags += tbNoEdges;
    flags += tbNoEtchedEffect;
    const int index = button->Index();
    if (GetButtonRect(index).Width() != button->Width()) Loaded();
    TvToolButtonLook look;
    look.Bar = this;
    look.SkinData = skinData_;
    look.DisabledKind = btnDisabledKind_;
    look.CaptionEnabled = Enabled() && !DisabledImages();
    look.BorderOverFace = false;
    look.Dropped = droppedButton_;
    DrawSkinnedToolButton(look, button, state, stage, flags);
}

void TvToolBar::RepaintButton(int index) {
    RepaintToolButton(this, index, [this](TToolButton* button, TCustomDrawState state, TTBCustomDrawFlags& flags) {
        bool defaultDraw = false;
        // Goes through the skinned handler and not straight to the drawing, so the application's
        // handler also runs for a single repaint.
        skinnedButtonDraw(button, state, cdPrePaint, flags, defaultDraw);
    });
}

// Takes the background behind the divider, from a cache or as a plain colour, and puts the divider
// image on it. With `drawImage` false only the background is laid down, which covers what the host
// drew there. Without a border mask in the section nothing happens.
void TvToolBar::DrawDivider(HDC dc, const TRect& r, bool drawImage) {
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (!manager) return;
    const int s = manager->GetSkinIndex("DIVIDER");
    const int m = manager->GetMaskIndex(s, "DIVIDER", "BORDERSMASK");
    if (!manager->IsValidImgIndex(m)) return;
    const int w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0) return;
    std::unique_ptr<TBitmap> b(CreateBmp32(w, h));
    TvnBGInfo info;
    info.BgRect = TRect{0, 0, w, h};
    info.BgKind = btUnknown;
    info.DrawRequested = 0;
    GetBGInfo(&info, Handle(), false);
    if (info.BgKind == btCache && info.BgBitmap)
        BitBlt(b->Canvas()->Handle(), 0, 0, w, h, info.BgBitmap->Canvas()->Handle(), r.Left + info.SourceX,
               r.Top + info.SourceY, SRCCOPY);
    else
        FillDC(b->Canvas()->Handle(), TRect{0, 0, w, h}, info.BgColor);
    // The image is 4 wide in the middle and leaves 2 free above and below: in a space 8 by 22 it
    // covers 2 to 6 across and 2 to 20 down.
    if (drawImage)
        PaintItem(s, "DIVIDER", BGInfoToCI(&info), true, 0, TRect{w / 2 - 2, 2, w / 2 + 2, h - 2},
                  TPoint{r.Left + BorderWidth(), r.Top + BorderWidth()}, b.get(), manager);
    // WM_PRINT has moved the DC's origin to the client area, while the copy below counts from the
    // window's corner. The move is taken back for this copy, or the offset would be applied twice.
    const bool printing = dc == skinData_->PrintTarget && dc;
    int saved = 0;
    if (printing) {
        saved = SaveDC(dc);
        const TRect c = ACClientRect(Handle());
        OffsetViewportOrgEx(dc, -c.Left, -c.Top, nullptr);
    }
    BitBlt(dc, r.Left + OffsetX(), r.Top + OffsetY(), w, h, b->Canvas()->Handle(), 0, 0, SRCCOPY);
    if (printing) RestoreDC(dc, saved);
}

void TvToolBar::DrawDividers(HDC dc) {
    for (int i = 0; i < ButtonCount(); ++i) {
        TToolButton* button = Buttons(i);
        // Separators that end a row are passed over.
        if (!isDividerStyle(button->Style()) || !button->Visible() || button->Wrap()) continue;
        DrawDivider(dc, button->BoundsRect(), Flat() || button->Style() == tbsDivider);
    }
}

void TvToolBar::CopyBorderStrips(HDC dc) { CopyToolBarBorderStrips(this, skinData_->CacheBitmap, dc); }

// ---- The window procedure ----

void TvToolBar::repaintHot(int oldIndex, int newIndex) {
    // Either index may be -1, and the old one may be past the end after a button was removed. A
    // button that is down is left out because the repaint passes an empty state, which would take
    // its pressed look away.
    for (int index : {oldIndex, newIndex})
        if (index >= 0 && index < ButtonCount() && !Buttons(index)->Down()) RepaintButton(index);
}

void TvToolBar::WndProc(TMessage& message) {
    // The message number is compared with 0 as well, so that a number not yet registered does not
    // turn WM_NULL into a skin command.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && HandleAllocated()) {
        // Commands for another manager leave the switch and take the ordinary path below.
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (!ownManager) break;
            // A new skin reaches the children first and then the bar; on removal and refresh the
            // order is reversed. In both cases UpdateEvents follows CommonWndProc, as it acts on
            // the skinned state found then.
            SkinBroadCast(this, message);
            CommonWndProc(message, skinData_);
            UpdateEvents();
            return;
        case SCMD_REMOVESKIN:
        case SCMD_REFRESH:
            if (!ownManager) break;
            droppedButton_ = nullptr;
            CommonWndProc(message, skinData_);
            SkinBroadCast(this, message);
            UpdateEvents();
            Repaint();
            SendMessage(Handle(), WM_NCPAINT, 0, 0);
            return;
        case SCMD_PARENTUPDATED:
            // Only a bar whose painting was held back needs this: the flag is cleared first, or
            // the forced redraw would be suspended again.
            if (!skinData_->GetUpdating()) break;
            skinData_->SetUpdating(false);
            skinData_->BackgroundDirty = true;
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
    }
    if (!ControlIsReady(this) || !skinData_->Skinned()) {
        TToolBar::WndProc(message);
        return;
    }
    if (skinnedStage(message)) return;
    TToolBar::WndProc(message);
    // Tested again because the host's handling can have ended the skinned state.
    if (skinData_ && skinData_->Skinned()) afterHost(message);
}

// Before the host; true when the message is answered.
bool TvToolBar::skinnedStage(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case WM_PAINT:
        // During an animation a paint is swallowed, unless it draws into a print target.
        return InAnimationProcess && !skinData_->PrintTarget;
    case WM_ERASEBKGND:
        if (designing) return CommonWndProc(message, skinData_);
        skinData_->PaintSuspended = skinData_->GetUpdating();
        // Reports the background as erased; the pre-paint stage covers it from the cache, which
        // avoids flicker.
        message.Result = 1;
        return true;
    case WM_LBUTTONDBLCLK:
        // The host's customize dialog draws the buttons its own way.
        if (Customizable() && !designing) {
            // The flag keeps IsCustomDrawn from installing the skinned handler again while the
            // host handles the double click. afterHost clears it and calls UpdateEvents.
            customizing_ = true;
            restoreButtonEvent();
        }
        return false;
    case WM_NCPAINT: {
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (InState(this, csDestroying) || skinData_->PaintSuspended) return true;
        if (skinData_->BackgroundDirty && designing) PrepareCache();
        HDC dc = GetWindowDC(Handle());
        const int saved = SaveDC(dc);
        const TRect c = ACClientRect(Handle());
        // The client area is cut out, so only the border strips can change.
        ExcludeClipRect(dc, c.Left, c.Top, c.Right, c.Bottom);
        CopyBorderStrips(dc);
        RestoreDC(dc, saved);
        ReleaseDC(Handle(), dc);
        message.Result = 0;
        return true;
    }
    case WM_PRINT: {
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        // Clears a pending update, since the paint sent below would otherwise be suspended and
        // print nothing.
        skinData_->SetUpdating(false);
        const TRect c = ACClientRect(Handle());
        if (skinData_->BackgroundDirty) PrepareCache();
        // Must run before the origin is moved, because the strips are placed from the window's
        // corner.
        CopyBorderStrips(dc);
        const int saved = SaveDC(dc);
        OffsetViewportOrgEx(dc, c.Left, c.Top, nullptr);
        IntersectClipRect(dc, 0, 0, c.Width(), c.Height());
        HWND parent = Parent() && Parent()->HandleAllocated() ? Parent()->Handle() : nullptr;
        const bool quiet = aSkinChanging && parent;
        if (quiet) SendMessage(parent, WM_SETREDRAW, 0, 0);
        SendMessage(Handle(), WM_PAINT, message.WParam, 0);
        if (quiet) SendMessage(parent, WM_SETREDRAW, 1, 0);
        // Drawn here too, because afterHost leaves the dividers out during an animation.
        DrawDividers(dc);
        RestoreDC(dc, saved);
        return true;
    }
    case CM_COLORCHANGED: return true;
    case CM_TEXTCHANGED: Repaint(); return true;
    // Only watches the notification; the result is false, so the host still handles it.
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        if (!header) return false;
        if (header->code == TBN_DELETINGBUTTON) {
            if (hotIndex_ >= ButtonCount()) hotIndex_ = -1;
        } else if (header->code == TBN_DROPDOWN) {
            auto* drop = const_cast<NMTOOLBAR*>(reinterpret_cast<const NMTOOLBAR*>(message.LParam));
            const LRESULT index = Perform(TB_COMMANDTOINDEX, static_cast<WPARAM>(drop->iItem), 0);
            // The button's data holds the pointer to its TToolButton. It is noted and repainted
            // before the host handles the notification, so the arrow looks pressed when the menu
            // opens.
            if (index >= 0 && Perform(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&drop->tbButton))) {
                droppedButton_ = reinterpret_cast<TToolButton*>(drop->tbButton.dwData);
                if (droppedButton_) RepaintButton(droppedButton_->Index());
            }
        }
        return false;
    }
    default:
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_GETBGINFO) {
            auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
            InitBGInfo(skinData_, info, 0);
            if (info) {
                // The answer is moved by edges and border, so that whoever asks can count from the
                // client area.
                info->SourceX += OffsetX();
                info->SourceY += OffsetY();
            }
            return true;
        }
        return CommonWndProc(message, skinData_);
    }
}


void TvToolBar::afterHost(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case WM_SIZE:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
        skinData_->BackgroundDirty = true;
        if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
        break;
    case WM_PAINT: {
        if (InAnimationProcess) break;
        TvSkinManager* manager = skinData_->GetSkinManager();
        if (!manager || manager->GetSkinIndex("DIVIDER") < 0) break;
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        const bool own = !dc;
        // DrawDivider counts from the window's corner, hence a window DC and not a client DC.
        if (own) dc = GetWindowDC(Handle());
        DrawDividers(dc);
        if (own) ReleaseDC(Handle(), dc);
        break;
    }
    case WM_MOUSEMOVE: {
        if (Flat() || designing) break;
        const int i = IndexByMouse(TPoint{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
        // Over a disabled button the previous hot button stays hot; only an enabled button or
        // empty space changes it.
        if (i == hotIndex_ || (i >= 0 && !Buttons(i)->Enabled())) break;
        const int old = hotIndex_;
        // Set before the repaint, since drawing reads hotIndex_: the old button then comes out
        // normal and the new one hot.
        hotIndex_ = i;
        repaintHot(old, i);
        break;
    }
    case WM_LBUTTONDBLCLK:
        customizing_ = false;
        if (Customizable()) UpdateEvents();
        break;
    case CM_MOUSELEAVE: {
        if (Flat() || designing || !MouseLeftToolBar(this)) break;
        const int old = hotIndex_;
        hotIndex_ = -1;
        repaintHot(old, -1);
        break;
    }
    default:
        if (message.Msg == CN_DROPDOWNCLOSED && droppedButton_) {
            TToolButton* button = droppedButton_;
            // Both fields are cleared before the repaint, so the button is drawn neither hot nor
            // with an open menu.
            hotIndex_ = -1;
            droppedButton_ = nullptr;
            RepaintButton(button->Index());
        }
        break;
    }
}
