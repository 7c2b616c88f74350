// Scroll-bar painting: both bars, their arrows, track and thumb, and the size box, each composed
// off-screen and copied to the window DC in one BitBlt; and the adapters' shared cache helpers.

#include <algorithm>
#include <memory>

#include "platform/rtl/Math.h"
#include "platform/win/Gdi.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/adapters/vnMDIWnd.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

HDC bitmapDC(TBitmap* bitmap) { return bitmap->Canvas()->Handle(); }

// The window's own background, without asking it to draw.
TvnBGInfo windowBackground(HWND handle) {
    TvnBGInfo info;
    info.DrawRequested = 0;
    GetBGInfo(&info, handle, false);
    return info;
}

// One section of a bar (track half, arrow or thumb) with its border, texture and hot texture.
struct PartLook {
    // looksOf fills these by position. The five indexes are all plain ints, so swapping two of
    // them still compiles but paints the wrong piece.
    int section, border, texture, hotTexture, glyph;
    const char* name;
};

struct BarLooks {
    PartLook trackBefore, trackAfter, firstArrow, secondArrow, thumb;
};

// Gathers the skin's cached indexes for one direction, so that paintBar can lay out either bar
// with the same code. "First" means left or top, "second" means right or bottom. The track halves
// carry -1 as glyph, which paintTrack does not read.
BarLooks looksOf(const TvnSkinIndexCache& c, bool horizontal) {
    if (horizontal)
        return {{c.ScrollBar1H, c.MaskScrollBar1H, c.PatternScrollBar1H, c.HotPatternScrollBar1H, -1, "SCROLLBAR1H"},
                {c.ScrollBar2H, c.MaskScrollBar2H, c.PatternScrollBar2H, c.HotPatternScrollBar2H, -1, "SCROLLBAR2H"},
                {c.ScrollBtnLeft, c.MaskScrollBtnLeft, c.PatternScrollBtnLeft, c.HotPatternScrollBtnLeft, c.MaskArrowLeft,
                 "SCROLLBTNLEFT"},
                {c.ScrollBtnRight, c.MaskScrollBtnRight, c.PatternScrollBtnRight, c.HotPatternScrollBtnRight,
                 c.MaskArrowRight, "SCROLLBTNRIGHT"},
                {c.ScrollSliderH, c.MaskSliderH, c.PatternSliderH, c.HotPatternSliderH, c.MaskSliderGlyphH,
                 "SCROLLSLIDERH"}};
    return {{c.ScrollBar1V, c.MaskScrollBar1V, c.PatternScrollBar1V, c.HotPatternScrollBar1V, -1, "SCROLLBAR1V"},
            {c.ScrollBar2V, c.MaskScrollBar2V, c.PatternScrollBar2V, c.HotPatternScrollBar2V, -1, "SCROLLBAR2V"},
            {c.ScrollBtnTop, c.MaskScrollBtnTop, c.PatternScrollBtnTop, c.HotPatternScrollBtnTop, c.MaskArrowTop,
             "SCROLLBTNTOP"},
            {c.ScrollBtnBottom, c.MaskScrollBtnBottom, c.PatternScrollBtnBottom, c.HotPatternScrollBtnBottom,
             c.MaskArrowBottom, "SCROLLBTNBOTTOM"},
            {c.ScrollSliderV, c.MaskSliderV, c.PatternSliderV, c.HotPatternSliderV, c.MaskSliderGlyphV, "SCROLLSLIDERV"}};
}

// A track half straight into the bar bitmap, over the background at `backgroundAt`.
void paintTrack(const PartLook& look, TCacheInfo ci, int state, const TRect& r, TPoint backgroundAt, TBitmap* target,
                TvSkinManager* manager) {
    // A half can be empty when the split falls on an end of the bar, and then there is nothing to
    // paint.
    if (r.IsEmpty()) return;
    PaintItemFast(look.section, look.border, look.texture, look.hotTexture, look.name, ci, true, state, r, backgroundAt,
                  target, manager);
}

// An arrow or thumb: painted into its own bitmap over the target's pixels, its glyph added in
// `glyphArea` (relative to the part), then copied into the target.
void paintPart(const PartLook& look, const TRect& r, int state, TBitmap* target, TvSkinManager* manager,
               const TRect& glyphArea) {
    if (!target || !manager || r.Width() <= 0 || r.Height() <= 0) return;
    std::unique_ptr<TBitmap> part(CreateBmp32(r.Width(), r.Height()));
    // The cache info points at the target shifted by the part's corner, so pixel (0, 0) of the
    // part lies over (r.Left, r.Top) of the target. See-through areas of the part therefore show
    // what the target already holds, which is why paintBar paints the track before the arrows and
    // the thumb.
    TCacheInfo ci = MakeCacheInfo(target, r.Left, r.Top);
    PaintItemFast(look.section, look.border, look.texture, look.hotTexture, look.name, ci, true, state,
                  TRect{0, 0, r.Width(), r.Height()}, TPoint{0, 0}, part.get(), manager);
    // The glyph goes on after the section so that it lies on top, and before the copy, since the
    // part bitmap is dropped when the function returns.
    DrawScrollGlyph(part.get(), look.glyph, state, glyphArea, manager);
    BitBlt(bitmapDC(target), r.Left, r.Top, r.Width(), r.Height(), bitmapDC(part.get()), 0, 0, SRCCOPY);
}

// The track's background for a bar: the window's own, with the offset of a provider's form image.
TCacheInfo trackBackground(TvnScrollWnd* owner, HWND handle) {
    TvnBGInfo info = windowBackground(handle);
    // The cast gives null for a null owner as well as for another adapter type, so the owner is
    // tested again only in the other branch.
    if (auto* mdiClient = dynamic_cast<TvnMDIWnd*>(owner); mdiClient && mdiClient->FParentForm &&
                                                             mdiClient->FParentForm->HandleAllocated()) {
        // The MDI client lies inside its form: its bars take the form's picture from there.
        RECT client, form;
        // Both rectangles are in screen coordinates, so their difference is the client's place
        // inside the form. A client at (108, 130) in a form at (100, 100) reads the picture from
        // (8, 30).
        GetWindowRect(handle, &client);
        GetWindowRect(mdiClient->FParentForm->Handle(), &form);
        info.SourceX = client.Left - form.Left;
        info.SourceY = client.Top - form.Top;
    } else if (owner && owner->FSkinData) {
        // Without a provider the offset that GetBGInfo delivered stays. With a provider but no
        // FormImageOffset hook installed, the offset becomes zero.
        if (TvSkinProvider* provider = owner->FSkinData->SkinProvider()) {
            const TPoint offset = FormSkinnerSeams.FormImageOffset ? FormSkinnerSeams.FormImageOffset(provider) : TPoint{};
            info.SourceX = offset.X;
            info.SourceY = offset.Y;
        }
    }
    return BGInfoToCI(&info);
}

// A disabled bar keeps 40 % of itself over 60 % of the window's background.
void veil(TBitmap* bar, HWND handle, const TRect& r) {
    TvnBGInfo info = windowBackground(handle);
    // With a picture, r picks the piece of the window's background that lies behind the bar, so r
    // must be relative to the window while the bar bitmap starts at (0, 0). Without a picture the
    // bar is faded towards the plain color instead.
    if (info.BgKind == btCache && info.BgBitmap) {
        BlendTransRectangle(bar, 0, 0, info.BgBitmap, r, 0.4, 0xFF00FF);
        return;
    }
    FadeBmp(bar, TRect{0, 0, bar->Width() + 1, bar->Height() + 1}, 60, static_cast<TvColor>(ColorToRGB(info.BgColor)),
            0, 0);
}

// Paints one bar into a bitmap of its own size and copies it to `dc`. The order is fixed: track
// halves, arrows, thumb, then the veil, each over the one before. `r` is relative to the window,
// and positions inside the bitmap are found by subtracting r.Left or r.Top. Returns 1 when the bar
// was painted and 0 when it was skipped.
int paintBar(TvnScrollBar* bar, HWND handle, HDC dc, const TRect& r, int pressedPart, int thumbPos) {
    const bool horz = bar->FBarType == SB_HORZ;
    TvnScrollWnd* owner = bar->FOwner;
    // Nothing is painted from here while the thumb is being dragged.
    if (!owner || owner->FDraggingThumb || !bar->FVisible) return 0;
    if (!horz && owner->FSendingScroll) return 0;
    TvSkinManager* manager = owner->FSkinManager;
    if (!manager) return 0;
    const BarLooks looks = looksOf(manager->ConstData, horz);
    // The section of the first track half stands for the whole bar: if the skin lacks it, nothing
    // is painted and what is on the screen stays.
    if (!manager->IsValidSkinIndex(looks.trackBefore.section)) return 0;
    if ((horz ? r.Width() : r.Height()) < 2) return 0;
    // SCROLLINFO has seven 4-byte fields, 28 bytes. GetScrollInfo fails unless cbSize is set
    // first, and the thumb test further down reads the page and range fetched here.
    bar->FScrollInfo.cbSize = 28;
    bar->FScrollInfo.fMask = SIF_ALL;
    GetScrollInfo(owner->FHandle, bar->FBarType, &bar->FScrollInfo);
    const int arrow = GetScrollMetric(bar, 0, true);
    const int length = horz ? r.Width() : r.Height();
    if (length <= 0) return 0;
    // This goes negative when the bar is shorter than two arrows, but it is used only in the
    // branch where both arrows fit.
    const int track = length - 2 * arrow;

    bool active = Ac_IsScrollbarActive(bar);
    // A bar of a disabled host counts as inactive even if its range would let it scroll. It then
    // gets no hot states and no thumb, and is veiled at the end.
    if (owner->FSkinData && owner->FSkinData->HostControl) active = active && owner->FSkinData->HostControl->Enabled();
    const TvnScrollEngineState& engine = ScrollEngine;
    // The engine state is shared by all windows, so its hot part means something here only if the
    // hot window is this one and the hot bar has this bar's type.
    const bool onHotWindow = handle == engine.HotWindow;
    const bool hotBar = engine.HotBar == static_cast<int>(bar->FBarType);
    const bool firstHot = hotBar && engine.HotPart == SB_LINEUP && active && onHotWindow;
    const bool secondHot = hotBar && engine.HotPart == SB_LINEDOWN && active && onHotWindow;
    // A press is shown only while the mouse is over this window. -1 matches none of the parts
    // tested below.
    if (!onHotWindow) pressedPart = -1;

    int thumbSize = 0, thumb = 0;
    Ac_CalcThumbSize(bar, r, thumbSize, thumb);
    // A caller may place the thumb itself; -1 keeps the computed position. The value is in the
    // same coordinates as r, because the start of r is subtracted from it later.
    if (thumbPos != -1) thumb = thumbPos;
    int firstState = 0, secondState = 0;
    if (onHotWindow) {
        // State 2 is pressed, 1 is hot and 0 is normal; pressed wins when both apply.
        firstState = pressedPart == SB_LINEUP ? 2 : firstHot ? 1 : 0;
        secondState = pressedPart == SB_LINEDOWN ? 2 : secondHot ? 1 : 0;
    }

    const int width = r.Width(), height = r.Height();
    std::unique_ptr<TBitmap> image(CreateBmp32(width, height));
    TCacheInfo ci = trackBackground(owner, handle);
    // The comparison is strict: with arrows of 17 pixels, a bar of 34 has no track left and takes
    // the short layout, while one of 35 still comes here.
    if (2 * arrow < length) {
        const int start = horz ? r.Left : r.Top;
        // The halves meet under the middle of the thumb, so the thumb hides the seam. With r
        // starting at 10, a thumb at 60 and 40 pixels long, split is 20 + 60 - 10 = 70, and the
        // thumb covers 50 to 90 in the bitmap.
        const int split = thumbSize / 2 + thumb - start;
        if (horz) {
            // Each half looks pressed on its own, while a page scroll in its direction is held.
            // The background point moves with the half, so the picture runs on across the split.
            paintTrack(looks.trackBefore, ci, pressedPart == SB_PAGEUP ? 2 : 0, TRect{0, 0, split, height},
                       TPoint{r.Left, r.Top}, image.get(), manager);
            paintTrack(looks.trackAfter, ci, pressedPart == SB_PAGEDOWN ? 2 : 0, TRect{split, 0, width, height},
                       TPoint{r.Left + split, r.Top}, image.get(), manager);
            paintPart(looks.firstArrow, TRect{0, 0, arrow, height}, firstState, image.get(), manager,
                      TRect{0, 0, vnScrollBtnLength, height});
            // The glyph area is measured back from the far end of the part, so the glyph stays at
            // the outer edge of the bar even if the arrow part is longer than vnScrollBtnLength.
            paintPart(looks.secondArrow, TRect{length - arrow, 0, length, height}, secondState, image.get(), manager,
                      TRect{arrow - vnScrollBtnLength, 0, arrow, height});
        } else {
            paintTrack(looks.trackBefore, ci, pressedPart == SB_PAGEUP ? 2 : 0, TRect{0, 0, width, split},
                       TPoint{r.Left, r.Top}, image.get(), manager);
            paintTrack(looks.trackAfter, ci, pressedPart == SB_PAGEDOWN ? 2 : 0, TRect{0, split, width, height},
                       TPoint{r.Left, r.Top + split}, image.get(), manager);
            paintPart(looks.firstArrow, TRect{0, 0, width, arrow}, firstState, image.get(), manager,
                      TRect{0, 0, width, vnScrollBtnLength});
            paintPart(looks.secondArrow, TRect{0, length - arrow, width, length}, secondState, image.get(), manager,
                      TRect{0, arrow - vnScrollBtnLength, width, arrow});
        }
        // The thumb's own test takes the page against nMax - nMin, not the range.
        int t2 = MulDiv(static_cast<std::int32_t>(bar->FScrollInfo.nPage), track,
                        bar->FScrollInfo.nMax - bar->FScrollInfo.nMin);
        // With a range of 0 to 100, a page of 25 and a track of 200 pixels, t2 is 50. A tiny page
        // is raised to FMinThumbSize, so on a track shorter than that minimum t2 exceeds the track
        // and the thumb is left out.
        t2 = std::max(t2, bar->FMinThumbSize);
        const bool showThumb = horz ? (active && t2 > 0 && t2 <= track) : (active && thumbSize > 0 && t2 <= track);
        if (showThumb) {
            // The thumb is drawn only as normal or hot here; a press does not change its state.
            const int thumbState =
                (hotBar && engine.HotPart == SB_THUMBTRACK && active && onHotWindow) ? 1 : 0;
            // The thumb position is moved from the coordinates of r into those of the bitmap.
            // Across the bar the thumb fills the full thickness.
            const TRect thumbRect = horz ? TRect{thumb - r.Left, 0, thumb + thumbSize - r.Left, height}
                                         : TRect{0, thumb - r.Top, width, thumb + thumbSize - r.Top};
            paintPart(looks.thumb, thumbRect, thumbState, image.get(), manager,
                      TRect{0, 0, thumbRect.Width(), thumbRect.Height()});
        }
    } else {
        // Shorter than two arrows: the two arrows, each on half of the bar, and no thumb.
        if (horz) {
            // An odd pixel goes to the second arrow: a width of 25 gives 12 and 13. That is why
            // its glyph area is computed from width - half and not from half.
            const int half = width / 2;
            paintTrack(looks.trackBefore, ci, 0, TRect{0, 0, half, height}, TPoint{0, 0}, image.get(), manager);
            paintTrack(looks.trackAfter, ci, 0, TRect{half, 0, width, height}, TPoint{0, 0}, image.get(), manager);
            paintPart(looks.firstArrow, TRect{0, 0, half, height}, firstState, image.get(), manager,
                      TRect{0, 0, vnScrollBtnLength, height});
            paintPart(looks.secondArrow, TRect{half, 0, width, height}, secondState, image.get(), manager,
                      TRect{width - half - vnScrollBtnLength, 0, width - half, height});
        } else {
            const int half = height / 2;
            paintTrack(looks.trackBefore, ci, 0, TRect{0, 0, width, half}, TPoint{r.Left, r.Top}, image.get(), manager);
            paintTrack(looks.trackAfter, ci, 0, TRect{0, half, width, height}, TPoint{r.Left, half}, image.get(),
                       manager);
            paintPart(looks.firstArrow, TRect{0, 0, width, half}, firstState, image.get(), manager,
                      TRect{0, 0, width, vnScrollBtnLength});
            paintPart(looks.secondArrow, TRect{0, half, width, height}, secondState, image.get(), manager,
                      TRect{0, height - half - vnScrollBtnLength, width, height - half});
        }
    }
    // The veil comes last so that it covers track and arrows alike.
    if (!active) veil(image.get(), handle, r);
    BitBlt(dc, r.Left, r.Top, width, height, bitmapDC(image.get()), 0, 0, SRCCOPY);
    return 1;
}

}  // namespace

// Paints the visible bars and, when both show, the box between them, straight to the window DC. It
// first makes sure that the control may paint and that its cached background is current, because
// the bars and the box take their background from there. The result is 0 whether or not anything
// was painted.
LRESULT Ac_NCDraw(TvnScrollWnd* scrollWnd, HWND handle, WPARAM, LPARAM, int thumbPos, HDC dc) {
    if (!scrollWnd) return 0;
    if (TvCommonData* data = scrollWnd->FSkinData) {
        // The flag is refreshed on each call, so a control that has finished updating starts to
        // paint again here.
        data->PaintSuspended = data->GetUpdating();
        if (data->PaintSuspended) return 0;
        if (TControl* host = data->HostControl) {
            // A host still being created is skipped, and so is one that is neither visible as a
            // window nor showing as a control.
            if (host->ControlState().Contains(csCreating)) return 0;
            if (!IsWindowVisible(handle) && !host->Showing()) return 0;
        }
        // This must come before the bars are drawn: they ask the window for its background, and a
        // stale cache would give them the old picture.
        if (data->BackgroundDirty) SendAMessage(handle, SCMD_PREPARECACHE, 0);
    }
    RECT w;
    GetWindowRect(handle, &w);
    TvnWindowDC target(handle, dc);
    if (!target.get()) return 0;
    TvnScrollBar* horz = scrollWnd->FHorzBar;
    TvnScrollBar* vert = scrollWnd->FVertBar;
    // Both bar objects must exist even if only one is visible, since the code below reads FVisible
    // of both.
    if (!horz || !vert) return 0;
    const TvnScrollEngineState& engine = ScrollEngine;
    if (horz->FVisible) {
        TRect r;
        AC_GetHScrollRect(scrollWnd, handle, r);
        // The rectangle is shifted by the window's screen position because the window DC has its
        // origin at the window's top left corner, not the client's.
        Ac_NCDrawHScrollbar(horz, handle, target.get(), r.Offset(-w.Left, -w.Top),
                            engine.PressedBar == SB_HORZ ? engine.ActivePart : -1, thumbPos);
    }
    if (vert->FVisible) {
        TRect r;
        AC_GetVScrollRect(scrollWnd, handle, r);
        Ac_NCDrawVScrollbar(vert, handle, target.get(), r.Offset(-w.Left, -w.Top),
                            engine.PressedBar == SB_VERT ? engine.ActivePart : -1, thumbPos);
    }
    if (horz->FVisible && vert->FVisible) {
        TRect r{0, 0, w.Width(), w.Height()};
        r.Bottom -= scrollWnd->FBorderBottom;
        // The box is as high as the horizontal bar and as wide as the vertical one. In a window of
        // 200 by 150 with borders of 2 and bars 17 thick, it runs from (181, 131) to (198, 148).
        r.Top = r.Bottom - GetScrollMetric(horz, 1, false);
        const int vertical = GetScrollMetric(vert, 1, false);
        if (scrollWnd->FVertBarOnLeft) {
            r.Left += scrollWnd->FBorderLeft;
            r.Right = r.Left + vertical;
        } else {
            r.Right -= scrollWnd->FBorderRight;
            r.Left = r.Right - vertical;
        }
        if (r.Width() > 0 && r.Height() > 0) {
            std::unique_ptr<TBitmap> box(CreateBmp32(r.Width(), r.Height()));
            const TvnBGInfo info = windowBackground(handle);
            // The picture is read at the box's own place in the window, so it joins the
            // surrounding background without a seam.
            if (info.BgKind == btCache && info.BgBitmap)
                BitBlt(bitmapDC(box.get()), 0, 0, r.Width(), r.Height(), bitmapDC(info.BgBitmap), r.Left, r.Top, SRCCOPY);
            else
                FillRect32(box.get(), TRect{0, 0, r.Width(), r.Height()}, ColorToRGB(info.BgColor), 0xFF);
            TvSkinManager* manager = scrollWnd->FSkinManager;
            // The grip is drawn only if this corner really sizes the window and the skin has an
            // image for it. The test is given screen coordinates, hence the shift back by the
            // window's position.
            if (manager && Ac_IsSizeGripCorner(scrollWnd, handle, r.Offset(w.Left, w.Top)) &&
                manager->IsValidImgIndex(manager->ConstData.GripRightBottom)) {
                const TvMaskData& grip = manager->SkinImages()[static_cast<std::size_t>(manager->ConstData.GripRightBottom)];
                // The grip is aligned to the bottom right of the box, whatever the sizes of the
                // two.
                DrawSkinGlyph(box.get(), TPoint{r.Width() - WidthOfImage(grip), r.Height() - HeightOfImage(grip)}, 0, 1,
                              grip, MakeCacheInfo(box.get()));
            }
            BitBlt(target.get(), r.Left, r.Top, r.Width(), r.Height(), bitmapDC(box.get()), 0, 0, SRCCOPY);
        }
    }
    return 0;
}

// paintBar takes the direction from the bar's FBarType, so this and the vertical twin differ only
// in name.
int Ac_NCDrawHScrollbar(TvnScrollBar* bar, HWND handle, HDC dc, const TRect& r, int pressedPart, int thumbPos) {
    return bar ? paintBar(bar, handle, dc, r, pressedPart, thumbPos) : 0;
}

int Ac_NCDrawVScrollbar(TvnScrollBar* bar, HWND handle, HDC dc, const TRect& r, int pressedPart, int thumbPos) {
    return bar ? paintBar(bar, handle, dc, r, pressedPart, thumbPos) : 0;
}

int Ac_NCDrawScrollbar(TvnScrollBar* bar, HWND handle, HDC dc, const TRect& r, int pressedPart, int thumbPos) {
    if (!bar) return 0;
    return bar->FBarType == SB_VERT ? Ac_NCDrawVScrollbar(bar, handle, dc, r, pressedPart, thumbPos)
                                    : Ac_NCDrawHScrollbar(bar, handle, dc, r, pressedPart, thumbPos);
}

// This and the three functions after it paint a single arrow with the glyph held at its outer
// edge, as paintBar does.
void PaintLeftArrow(const TRect& r, int state, TBitmap* target, TvSkinManager* manager) {
    if (!manager) return;
    paintPart(looksOf(manager->ConstData, true).firstArrow, r, state, target, manager,
              TRect{0, 0, vnScrollBtnLength, r.Height()});
}

void PaintRightArrow(const TRect& r, int state, TBitmap* target, TvSkinManager* manager) {
    if (!manager) return;
    paintPart(looksOf(manager->ConstData, true).secondArrow, r, state, target, manager,
              TRect{r.Width() - vnScrollBtnLength, 0, r.Width(), r.Height()});
}

void PaintTopArrow(const TRect& r, int state, TBitmap* target, TvSkinManager* manager) {
    if (!manager) return;
    paintPart(looksOf(manager->ConstData, false).firstArrow, r, state, target, manager,
              TRect{0, 0, r.Width(), vnScrollBtnLength});
}

void PaintBottomArrow(const TRect& r, int state, TBitmap* target, TvSkinManager* manager) {
    if (!manager) return;
    paintPart(looksOf(manager->ConstData, false).secondArrow, r, state, target, manager,
              TRect{0, r.Height() - vnScrollBtnLength, r.Width(), r.Height()});
}

// The glyph area is the whole thumb, so the grip mark is centred on it at any length.
void PaintHThumb(const TRect& r, int state, TBitmap* target, TvSkinManager* manager) {
    if (!manager) return;
    paintPart(looksOf(manager->ConstData, true).thumb, r, state, target, manager, TRect{0, 0, r.Width(), r.Height()});
}

void PaintVThumb(const TRect& r, int state, TBitmap* target, TvSkinManager* manager) {
    if (!manager) return;
    paintPart(looksOf(manager->ConstData, false).thumb, r, state, target, manager, TRect{0, 0, r.Width(), r.Height()});
}

// Draws one frame of a skin image centred in r, which is relative to the target. An index the skin
// does not have, such as -1, draws nothing.
void DrawScrollGlyph(TBitmap* target, int glyphIndex, int state, const TRect& r, TvSkinManager* manager) {
    if (!target || !manager || !manager->IsValidImgIndex(glyphIndex)) return;
    const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(glyphIndex)];
    // Frame counts and mask kinds come from the skin: a zero or negative one draws nothing.
    const int glyphWidth = SkinDiv(md.SrcRect.Width(), md.FrameCount);
    // Frames lie side by side and mask rows one below the other. An image of 48 by 32 with 3
    // frames and MaskKind 1 holds glyphs of 16 by 16; in an area of 20 by 20 such a glyph is moved
    // in by 2 on each side.
    const int glyphHeight = SkinDiv(md.SrcRect.Height(), md.MaskKind + 1);
    if (glyphWidth <= 0 || glyphHeight <= 0) return;
    const TPoint at{r.Left + (r.Width() - glyphWidth) / 2, r.Top + (r.Height() - glyphHeight) / 2};
    DrawSkinGlyph(target, at, state, 1, md, MakeCacheInfo(target));
}

// Rebuilds the cached picture of a control from its parent's background and its own skin section.
// BackgroundDirty is cleared only at the very end, so each early return leaves the cache marked
// stale and a later call tries again.
void PrepareCache(TvCommonData* skinData, HWND handle, bool simpleBorder) {
    if (!skinData || !skinData->BackgroundDirty || !handle) return;
    RECT windowRect;
    GetWindowRect(handle, &windowRect);
    InitCacheBmp(skinData);
    const HWND parent = GetParent(handle);
    TCacheInfo ci = EmptyCI;
    if (parent) {
        TvnBGInfo info;
        info.DrawRequested = 0;
        GetBGInfo(&info, parent, false);
        // The parent cannot deliver its background yet. Painting is suspended rather than done
        // over a wrong picture, and the cache stays dirty.
        if (info.BgKind == btNotReady) {
            skinData->PaintSuspended = true;
            return;
        }
        ci = BGInfoToCI(&info);
    }
    TBitmap* cache = skinData->CacheBitmap;
    if (!cache) return;
    cache->SetSize(windowRect.Width(), windowRect.Height());
    const TRect whole{0, 0, windowRect.Width(), windowRect.Height()};
    TvSkinManager* manager = skinData->GetSkinManager();
    // The simple look needs no parent: a window-colored field with a one-pixel frame in the
    // default manager's border color.
    if (simpleBorder && DefaultManager && DefaultManager->SkinData()->BorderColor != 0xFF00FF) {
        FillRect32(cache, whole, ColorToRGB(clWindow), 0xFF);
        TCanvas* canvas = cache->Canvas();
        canvas->Brush()->SetColor(DefaultManager->SkinData()->BorderColor);
        RECT frame = whole;
        FrameRect(canvas->Handle(), &frame, canvas->Brush()->Handle());
    } else {
        POINT at = windowRect.TopLeft();
        // The window's corner in the parent's client coordinates tells PaintItem which piece of
        // the parent lies behind the control, so a window without a parent cannot be composed this
        // way.
        if (!parent || !ScreenToClient(parent, &at)) return;
        if (manager && manager->IsValidSkinIndex(skinData->SectionIndex)) {
            const int state = ((skinData->HasFocus || skinData->MouseInside) && MayBeHot(skinData)) ? 1 : 0;
            PaintItem(skinData, ci, true, state, whole, at, cache, !simpleBorder);
        }
    }
    if (TControl* host = skinData->HostControl; host && !host->Enabled()) {
        TvDisabledKind kind = dkBlended;
        // The window may overwrite the default kind through the pointer. SendMessage returns only
        // after the message is handled, so the address of a local variable is valid for the whole
        // call.
        SendMessage(handle, SM_SKINCMD, static_cast<WPARAM>(SCMD_GETDISABLEDKIND) << 16, reinterpret_cast<LPARAM>(&kind));
        TCacheInfo parentCache;
        GetParentCache(skinData, parentCache);
        BmpDisabledKind(cache, kind, host->Parent(), parentCache, TPoint{host->Left(), host->Top()});
    }
    skinData->BackgroundDirty = false;
}

// Makes the corners of a skinned window look cut out: wherever the border image has the key color
// in a corner, the cache pixel is replaced by what lies behind the window. Other pixels keep what
// was painted before, so the border must already be in the cache.
void UpdateCornerPixels(TvCommonData* skinData, int state, TvnMainWnd* adapter) {
    if (!skinData || !adapter) return;
    TvSkinManager* manager = skinData->GetSkinManager();
    TBitmap* cache = skinData->CacheBitmap;
    if (!manager || adapter->FDialogMode || !manager->IsValidImgIndex(skinData->BorderImageIndex) || !cache) return;
    const int windowWidth = adapter->FWindowSize.cx, windowHeight = adapter->FWindowSize.cy;
    if (windowWidth < 2 || windowHeight < 2) return;
    TCacheInfo ci;
    GetParentCacheHwnd(adapter->FHandle, ci);
    // This is a copy on purpose: the defaults filled in below must not change the skin's own
    // record.
    TvMaskData md = manager->SkinImages()[static_cast<std::size_t>(skinData->BorderImageIndex)];
    if (md.ImageBitmap && md.FrameCount == 0) {
        md.FrameCount = 3;
        md.MaskKind = 1;
        md.SrcRect = TRect{0, 0, md.ImageBitmap->Width(), md.ImageBitmap->Height()};
    }
    const int frameWidth = WidthOfImage(md), frameHeight = HeightOfImage(md);
    if (frameWidth == 0 || frameHeight == 0) return;
    const int left = md.LeftBorder, top = md.TopBorder, right = md.RightBorder, bottom = md.BottomBorder;
    if (ci.IsValid) {
        // The window's position is added so that a cache pixel can be looked up in the parent's
        // picture directly.
        ci.SourceX += adapter->FWindowPos.X;
        ci.SourceY += adapter->FWindowPos.Y;
    }
    // A state beyond the last frame uses the last one, and a negative state uses frame 0. With 3
    // frames of 30 pixels, state 5 becomes 2 and x0 lies 60 pixels into the image.
    state = std::min(state, md.FrameCount - 1);
    const int x0 = md.SrcRect.Left + frameWidth * std::max(state, 0);
    // The frame count comes from the skin.
    const int middle = SkinDiv(md.SrcRect.Width(), md.FrameCount) - left - right;
    TBitmap* source = md.ImageBitmap ? md.ImageBitmap : manager->MasterBitmap();
    // Both bitmaps must have 32 bits per pixel, because their rows are read and written below as
    // 32-bit values.
    if (!source || source->PixelFormat() != pf32bit || cache->PixelFormat() != pf32bit) return;
    const int y0 = md.SrcRect.Top;
    struct Corner {
        int sx, sy, w, h, dx, dy;
    };
    // The order is top left, bottom left, bottom right, top right, each with its source place,
    // size and place in the cache.
    const Corner corners[] = {
        {x0, y0, left, top, 0, 0},
        {x0, y0 + frameHeight - bottom, left, bottom, 0, windowHeight - bottom},
        {x0 + left + middle, y0 + frameHeight - bottom, right, bottom, windowWidth - right, windowHeight - bottom},
        {x0 + left + middle, y0, right, top, windowWidth - right, 0},
    };
    const bool parentBitmap = ci.IsValid && ci.SourceBitmap && ci.SourceBitmap->PixelFormat() == pf32bit;
    // A TColor keeps red in the low byte while a bitmap pixel keeps blue there, so the two are
    // swapped and alpha is set to full: 0x112233 becomes 0xFF332211.
    const std::uint32_t fill = 0xFF000000u | ((ci.PlainColor & 0xFF) << 16) | (ci.PlainColor & 0xFF00) |
                               ((ci.PlainColor >> 16) & 0xFF);
    for (const Corner& c : corners) {
        for (int y = 0; y < c.h; ++y) {
            const int sy = c.sy + y, dy = c.dy + y;
            // Border sizes come from the skin and may exceed the image or a small window, so rows
            // and columns outside either bitmap are skipped.
            if (sy < 0 || sy >= source->Height() || dy < 0 || dy >= cache->Height()) continue;
            const auto* sourceRow = static_cast<const std::uint32_t*>(source->ScanLine(sy));
            auto* cacheRow = static_cast<std::uint32_t*>(cache->ScanLine(dy));
            for (int x = 0; x < c.w; ++x) {
                const int sx = c.sx + x, dx = c.dx + x;
                if (sx < 0 || sx >= source->Width() || dx < 0 || dx >= cache->Width()) continue;
                const std::uint32_t pixel = sourceRow[sx];
                // With MaskKind 0 the alpha byte is ignored; otherwise it must be 0 as well. So
                // 0xFFFF00FF counts as the key only for MaskKind 0.
                const bool key = md.MaskKind == 0 ? (pixel & 0x00FFFFFFu) == 0x00FF00FFu : pixel == 0x00FF00FFu;
                if (!key) continue;
                if (parentBitmap) {
                    const int px = ci.SourceX + dx, py = ci.SourceY + dy;
                    // A corner that lies outside the parent's picture keeps its pixel.
                    if (px >= 0 && py >= 0 && px < ci.SourceBitmap->Width() && py < ci.SourceBitmap->Height())
                        cacheRow[dx] = static_cast<const std::uint32_t*>(ci.SourceBitmap->ScanLine(py))[px];
                } else if (ci.PlainColor != 0xFF00FF) {
                    cacheRow[dx] = fill;
                }
            }
        }
    }
}

// SWP_FRAMECHANGED makes the system recalculate the frame, which is needed when the bars' space
// changes. Otherwise WM_NCPAINT alone is enough; its WPARAM of 1 stands for the whole frame.
void Ac_RedrawNonClient(HWND handle, bool frameChanged) {
    if (frameChanged)
        SetWindowPos(handle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else
        SendMessageW(handle, WM_NCPAINT, 1, 0);
}
