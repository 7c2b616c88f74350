/*
 * Draws a scroll bar control in the skin and keeps its look in step with the mouse and the scroll
 * values. FScrollInfo and FShownPos mirror the control's range, page and position, and the
 * geometry methods turn them into rectangles for arrows, track halves and thumb. The mouse
 * handlers test those rectangles and record a state per part through SetInteger; WMPaint draws
 * from the same rectangles and states. The control still does its own scrolling, with its painting
 * locked by counted WM_SETREDRAW messages. The two library functions form a pair around this,
 * loading the system entry points and releasing the libraries.
 */
#include "skin/adapters/vnSBWnd.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/shell/DynLibs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// The thumb is never shorter than this.
constexpr int kMinThumb = 14;
// The metric an arrow section's larger drawn size is measured from.
constexpr int kBaseMetric = 17;

// Kept so that finalization can release exactly what was loaded; the started flag makes repeated
// calls of either function do nothing.
HMODULE user32Library = nullptr;
HMODULE comctl32Library = nullptr;
bool started = false;

const TvMaskData* image(TvSkinManager* manager, int index) {
    // Folds a missing manager and an index outside the skin into one null result, so callers test
    // a single pointer.
    return manager && manager->IsValidImgIndex(index) ? &manager->SkinImages()[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

void vnSBWndInitialization() {
    if (started) return;
    started = true;
    user32Library = LoadLibrary("user32.dll");
    // GetProcAddress gives null when the system lacks the function, so these pointers have to be
    // tested before use.
    if (user32Library)
        Ac_GetScrollBarInfo = reinterpret_cast<TGetScrollBarInfoProc>(GetProcAddress(user32Library, "GetScrollBarInfo"));
    comctl32Library = LoadLibrary("comctl32.dll");
    if (comctl32Library) {
        Ac_UninitializeFlatSB = reinterpret_cast<TFlatSBProc>(GetProcAddress(comctl32Library, "UninitializeFlatSB"));
        Ac_InitializeFlatSB = reinterpret_cast<TFlatSBProc>(GetProcAddress(comctl32Library, "InitializeFlatSB"));
    }
}

void vnSBWndFinalization() {
    if (!started) return;
    started = false;
    if (user32Library) FreeLibrary(user32Library);
    if (comctl32Library) FreeLibrary(comctl32Library);
    user32Library = comctl32Library = nullptr;
}

TvnSBWnd::TvnSBWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    // Windows requires the size field to be filled in before the structure is passed to it.
    FScrollInfo.cbSize = sizeof FScrollInfo;
}

bool TvnSBWnd::vertical() const { return FScrollBar && FScrollBar->Kind() == sbVertical; }
// Uses FScrollBar without a test, so the geometry built on it needs a control to be attached;
// vnWndProc makes sure of that before it handles input or paint messages.
int TvnSBWnd::length() const { return vertical() ? FScrollBar->Height() : FScrollBar->Width(); }
// The size of an arrow button along the bar: its height on a vertical bar, its width on a
// horizontal one.
int TvnSBWnd::metric() const { return GetSystemMetrics(vertical() ? SM_CYVSCROLL : SM_CXHSCROLL); }
// Windows lets the position reach nMax - (nPage - 1), so this is the part of the range the thumb
// cannot enter: 9 for a page of 10, and 0 for pages of 0 and 1.
int TvnSBWnd::pageLess() const { return FScrollInfo.nPage > 1 ? static_cast<int>(FScrollInfo.nPage) - 1 : 0; }

void TvnSBWnd::InitScrollData() {
    if (!FScrollBar) return;
    FScrollInfo.nMax = FScrollBar->Max();
    FScrollInfo.nMin = FScrollBar->Min();
    FScrollInfo.nPos = FScrollBar->Position();
    FScrollInfo.nTrackPos = FScrollBar->Position();
    // nPage is unsigned, so a negative page size would turn into a huge one without the clamp.
    FScrollInfo.nPage = static_cast<UINT>(std::max(0, FScrollBar->PageSize()));
    FShownPos = FScrollBar->Position();
}

int TvnSBWnd::FirstPoint() { return metric(); }
int TvnSBWnd::WorkSize() { return length() - 2 * metric(); }

int TvnSBWnd::SliderSize() {
    if (FScrollInfo.nPage == 0) return kMinThumb;
    // For a page of 1 or more this comes to nMax - nMin + 1. Range 0 to 99, page 10, on a bar 234
    // long with 17-pixel arrows: span 100, work size 200, thumb 20.
    const int span = FScrollInfo.nMax - pageLess() + static_cast<int>(FScrollInfo.nPage) - FScrollInfo.nMin;
    if (span <= 0) return kMinThumb;
    // The lower limit also catches a negative work size, when the bar is shorter than its two
    // arrows.
    return std::max(RoundHalfEven(static_cast<double>(WorkSize()) / span * FScrollInfo.nPage), kMinThumb);
}

int TvnSBWnd::PositionToCoord() {
    const int range = FScrollInfo.nMax - FScrollInfo.nMin - pageLess();
    // With nothing to scroll the thumb has no meaningful place, and the middle also avoids a
    // division by zero.
    if (range == 0) return length() / 2;
    const int m = metric(), thumb = SliderSize();
    // Gives the middle of the thumb, not its edge. On the bar of 234 with a thumb of 20 and a
    // range of 90, position 45 gives 17 + 10 + 180 / 90 * 45 = 117, the middle of the bar.
    return m + thumb / 2 + RoundHalfEven(static_cast<double>(length() - 2 * m - thumb) / range * (FShownPos - FScrollInfo.nMin));
}

int TvnSBWnd::CoordToPosition(TPoint p) {
    const int m = metric(), thumb = SliderSize();
    const int free = length() - 2 * m - thumb;
    if (!FScrollBar->Enabled() || free == 0) return 0;
    const int c = vertical() ? p.Y : p.X;
    // The reverse of PositionToCoord, counted from the start of the range: 117 gives (100 - 10) *
    // 90 / 180 = 45. nMin is not added; a drag uses differences of two results, where it cancels
    // out.
    return RoundHalfEven(((c - m) - thumb / 2.0) * (FScrollInfo.nMax - FScrollInfo.nMin - pageLess()) / free);
}

TRect TvnSBWnd::Btn1Rect() {
    const int w = FScrollBar->Width(), h = FScrollBar->Height(), m = metric();
    // On a bar too short for two full arrows they share it: with a length of 20 and a metric of
    // 17, the first takes 0 to 10 and the second 10 to 20.
    const int end = std::min(m, length() / 2);
    FArrow1Rect = vertical() ? TRect{0, 0, w, end} : TRect{0, 0, end, h};
    return FArrow1Rect;
}

TRect TvnSBWnd::Btn2Rect() {
    const int w = FScrollBar->Width(), h = FScrollBar->Height(), m = metric();
    const int start = length() / 2 < m ? length() / 2 : length() - m;
    FArrow2Rect = vertical() ? TRect{0, start, w, h} : TRect{start, 0, w, h};
    return FArrow2Rect;
}

// The drawn size along the bar of an arrow section's border image when the section asks for it
// (RESERVEDBOOLEAN), else -1.
int TvnSBWnd::arrowDrawnSize(const char* name) {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    const int s = manager ? manager->GetSkinIndex(name) : -1;
    // -1 covers a section missing from the skin as well as one that does not set the flag; both
    // leave the arrow at its system size.
    if (s < 0 || !manager->SkinSections()[static_cast<std::size_t>(s)].ReservedBoolean) return -1;
    const TvMaskData* md = image(manager, manager->GetMaskIndex(s, name, "BORDERSMASK"));
    if (!md) return -1;
    return vertical() ? HeightOfImage(*md) : WidthOfImage(*md);
}

// A skin can draw the arrows larger than the system metric, relative to a 17-pixel metric.
TRect TvnSBWnd::Btn1DRect() {
    TRect r = Btn1Rect();
    const int size = arrowDrawnSize(vertical() ? "SCROLLBTNTOP" : "SCROLLBTNLEFT");
    // A border image 21 high gives 21 at a metric of 17 and 24 at a metric of 20. This is the
    // drawing size; the mouse is tested against Btn1Rect.
    if (size < 0) return r;
    (vertical() ? r.Bottom : r.Right) = size + metric() - kBaseMetric;
    return r;
}

TRect TvnSBWnd::Btn2DRect() {
    TRect r = Btn2Rect();
    const int size = arrowDrawnSize(vertical() ? "SCROLLBTNBOTTOM" : "SCROLLBTNRIGHT");
    // Grows from the far end inwards: on a bar of 234 with a metric of 17, a size of 21 starts at
    // 213.
    if (size < 0) return r;
    (vertical() ? r.Top : r.Left) = length() - size - metric() + kBaseMetric;
    return r;
}

TRect TvnSBWnd::Bar1Rect() {
    // Runs from the end of the bar to the middle of the thumb, where Bar2Rect takes over. The two
    // halves therefore lie under the arrows and the thumb as well, and a hit test must try those
    // parts first.
    const int c = PositionToCoord();
    FTrack1Rect = vertical() ? TRect{0, 0, FScrollBar->Width(), c} : TRect{0, 0, c, FScrollBar->Height()};
    return FTrack1Rect;
}

TRect TvnSBWnd::Bar2Rect() {
    const int c = PositionToCoord();
    FTrack2Rect = vertical() ? TRect{0, c, FScrollBar->Width(), FScrollBar->Height()}
                             : TRect{c, 0, FScrollBar->Width(), FScrollBar->Height()};
    return FTrack2Rect;
}

TRect TvnSBWnd::SliderRect() {
    const int thumb = SliderSize(), c = PositionToCoord();
    if (vertical()) {
        int top;
        // An empty range puts the thumb against the first arrow. The next case places it flush
        // with the second arrow, so rounding cannot leave a gap there.
        if (FScrollBar->Max() == FScrollBar->Min())
            top = Btn1Rect().Bottom;
        else if (FScrollBar->Max() - FScrollBar->PageSize() == FScrollBar->Position())
            top = Btn2Rect().Top - thumb;
        else
            top = RoundHalfEven(c - thumb / 2.0);
        FThumbRect = TRect{0, top, FScrollBar->Width(), top + thumb};
    } else {
        const int left = FScrollBar->Max() == FScrollBar->Min() ? Btn1Rect().Right : RoundHalfEven(c - thumb / 2.0);
        FThumbRect = TRect{left, 0, left + thumb, FScrollBar->Height()};
    }
    return FThumbRect;
}

void TvnSBWnd::SetInteger(int part, int value) {
    // Parts are numbered in this order: the two arrows, the two track halves, the thumb. A state
    // of 1 is hot and 2 is pressed. An unknown part or an unchanged value ends the call without
    // touching the other parts.
    int* states[] = {&FArrow1State, &FArrow2State, &FTrack1State, &FTrack2State, &FThumbState};
    if (part < 0 || part > 4 || *states[part] == value) return;
    *states[part] = value;
    // Setting a part to 0 affects that part alone; a hot or pressed part also rewrites the others,
    // so that two parts do not look active together.
    if (value != 1 && value != 2) return;
    // While any part is hot or pressed the whole track shows hot.
    switch (part) {
    case 0:
    case 1:
        *states[1 - part] = 0;
        FThumbState = 0;
        FTrack1State = FTrack2State = 1;
        break;
    case 2:
    case 3:
        // SetInteger(2, 2) leaves the first half pressed and the second hot, with the arrows and
        // thumb back to 0.
        FArrow1State = FArrow2State = FThumbState = 0;
        *states[part == 2 ? 3 : 2] = 1;
        break;
    default:
        FArrow1State = FArrow2State = 0;
        FTrack1State = FTrack2State = 1;
        break;
    }
}

int TvnSBWnd::BarIsHot() { return ControlIsActive(FSkinData) ? 1 : 0; }

void TvnSBWnd::UpdateBar() {
    if (FScrollBar) FScrollBar->Repaint();
}

void TvnSBWnd::CMMouseEnter() {
    SetInteger(2, 1);
    SetInteger(3, 1);
    UpdateBar();
}

void TvnSBWnd::CMMouseLeave() {
    SetInteger(0, 0);
    SetInteger(1, 0);
    // During a drag the cursor may leave the bar; the thumb then stays pressed and the track hot
    // until LMouseUp.
    if (FThumbState != 2) {
        SetInteger(4, 0);
        SetInteger(2, 0);
        SetInteger(3, 0);
    }
    UpdateBar();
}

void TvnSBWnd::WMNCHitTest(TMessage& message) {
    if (!FScrollBar->Enabled()) return;
    // The message carries screen coordinates. The macros keep the sign, which is needed on
    // monitors to the left of or above the main one.
    POINT p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    ScreenToClient(FHandle, &p);
    // Also serves as the mouse-move handler. A pressed thumb keeps following the cursor even when
    // the cursor is no longer over it.
    if (SliderRect().Contains(p) || FThumbState == 2) {
        if (FThumbState == 2) {
            // Subtracting the offset from LMouseDown keeps the thumb from jumping under the
            // cursor. Position 45 grabbed at 121 reads as 47, an offset of 2; at 141 the reading
            // is 57, so the new position is 55.
            const int position = CoordToPosition(p) - FGrabOffset;
            if (position != FScrollBar->Position()) FScrollBar->SetPosition(position);
        } else {
            SetInteger(4, 1);
        }
    } else if (Btn1Rect().Contains(p)) {
        // A pressed arrow is not turned back to hot while the cursor moves over it.
        if (FArrow1State != 2) SetInteger(0, 1);
    } else if (Btn2Rect().Contains(p)) {
        if (FArrow2State != 2) SetInteger(1, 1);
    } else {
        SetInteger(4, 0);
        SetInteger(0, 0);
        SetInteger(1, 0);
    }
    UpdateBar();
}

void TvnSBWnd::LMouseDown(int x, int y) {
    if (!FScrollBar->Enabled()) return;
    const TPoint p{x, y};
    // Left from an earlier drag, the offset would shift the next one.
    FGrabOffset = 0;
    // The arrows are tried before the thumb and the thumb before the track, since these rectangles
    // overlap.
    if (Btn1Rect().Contains(p)) {
        if (FArrow1State != 2) {
            FLastCode = SB_LINEUP;
            SetInteger(0, 2);
        }
    } else if (Btn2Rect().Contains(p)) {
        if (FArrow2State != 2) {
            SetInteger(1, 2);
            FLastCode = SB_LINEDOWN;
        }
    } else if (SliderRect().Contains(p)) {
        FLastCode = SB_THUMBTRACK;
        if (FThumbState != 2) {
            // Measured with the position the control has at the moment of the press; WMNCHitTest
            // takes it off again for every move.
            FGrabOffset = CoordToPosition(p) - FScrollBar->Position();
            SetInteger(4, 2);
        }
    } else if (Bar1Rect().Contains(p)) {
        FLastCode = SB_PAGEUP;
        if (FTrack1State != 2) {
            SetInteger(2, 2);
            // Pressing one half has just set the other to 1; this takes it back to 0 when the bar
            // is not hot.
            SetInteger(3, BarIsHot());
        }
    } else {
        FLastCode = SB_PAGEDOWN;
        if (FTrack2State != 2) {
            SetInteger(2, BarIsHot());
            SetInteger(3, 2);
        }
    }
    UpdateBar();
}

void TvnSBWnd::LMouseUp(int x, int y) {
    if (!FScrollBar->Enabled()) return;
    const TPoint p{x, y};
    // A drag ends wherever the button is released, hence the test of the state beside that of the
    // rectangle.
    if (SliderRect().Contains(p) || FThumbState == 2) {
        FLastCode = SB_THUMBPOSITION;
        SetInteger(2, BarIsHot());
        SetInteger(3, FTrack1State);
        // The thumb stays hot under the cursor and goes back to normal elsewhere.
        if (FThumbState == 2) SetInteger(4, SliderRect().Contains(p) ? 1 : 0);
    } else if (FArrow1State == 2 && Btn1Rect().Contains(p)) {
        SetInteger(0, 1);
    } else if (FArrow2State == 2 && Btn2Rect().Contains(p)) {
        SetInteger(1, 1);
    } else if (FTrack1State == 2) {
        SetInteger(2, BarIsHot());
    } else if (FTrack2State == 2) {
        SetInteger(3, BarIsHot());
    }
    UpdateBar();
    FLastCode = SB_ENDSCROLL;
}

// ---- Painting ----

void TvnSBWnd::drawArrow(TBitmap* target, const char* section, int sectionIndex, int border, int pattern,
                         int hotPattern, int glyph, const TRect& drawRect, const TRect& buttonRect, int state) {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    // The button face fills drawRect, which a skin may enlarge, while the glyph below is centred
    // in buttonRect, the plain system size.
    PaintItemFast(sectionIndex, border, pattern, hotPattern, section, FBgInfo, true, state, drawRect, TPoint{0, 0}, target,
                  manager);
    // The face has used the background set by WMPaint or by the previous arrow; from here on the
    // cache is the background, for this glyph and for the next call.
    FBgInfo = MakeCacheInfo(FSkinData->CacheBitmap, 0, 0);
    const TvMaskData* md = image(manager, glyph);
    if (!md) return;
    const int fw = WidthOfImage(*md), fh = HeightOfImage(*md);
    const int left = (buttonRect.Width() - fw) / 2 + buttonRect.Left;
    const int top = (buttonRect.Height() - fh) / 2 + buttonRect.Top;
    // A glyph that would start at a negative coordinate is left out: 21 wide in a button of 17 at
    // the origin gives -2.
    if (fw > 0 && fh > 0 && left >= 0 && top >= 0) DrawSkinGlyph(target, TPoint{left, top}, state, 1, *md, FBgInfo);
}

void TvnSBWnd::drawSlider(TBitmap* target) {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    const TRect r = SliderRect();
    const int along = vertical() ? r.Height() : r.Width();
    const int room = length() - (vertical() ? Btn1Rect().Height() + Btn2Rect().Height() : Btn1Rect().Width() + Btn2Rect().Width());
    // No thumb is drawn when it does not fit between the arrows: a bar of 45 with arrows of 17
    // leaves 11, less than the shortest thumb of 14.
    if (room < along || r.Width() <= 0 || r.Height() <= 0) return;
    std::unique_ptr<TBitmap> small(CreateBmp32(r.Width(), r.Height()));
    // The track under the thumb is copied in first, so transparent parts of the thumb image show
    // it. The thumb is drawn in its own coordinates, and r.TopLeft() says where that piece lies in
    // the cache.
    BitBlt(small->Canvas()->Handle(), 0, 0, r.Width(), r.Height(), FSkinData->CacheBitmap->Canvas()->Handle(), r.Left, r.Top,
           SRCCOPY);
    FBgInfo = MakeCacheInfo(FSkinData->CacheBitmap, 0, 0);
    const TvnSkinIndexCache& c = manager->ConstData;
    if (vertical())
        PaintItemFast(c.ScrollSliderV, c.MaskSliderV, c.PatternSliderV, c.HotPatternSliderV, "SCROLLSLIDERV", FBgInfo, true,
                      FThumbState, TRect{0, 0, r.Width(), r.Height()}, r.TopLeft(), small.get(), manager);
    else
        PaintItemFast(c.ScrollSliderH, c.MaskSliderH, c.PatternSliderH, c.HotPatternSliderH, "SCROLLSLIDERH", FBgInfo, true,
                      FThumbState, TRect{0, 0, r.Width(), r.Height()}, r.TopLeft(), small.get(), manager);
    BitBlt(target->Canvas()->Handle(), r.Left, r.Top, r.Width(), r.Height(), small->Canvas()->Handle(), 0, 0, SRCCOPY);
    const TvMaskData* md = image(manager, vertical() ? c.MaskSliderGlyphV : c.MaskSliderGlyphH);
    if (!md) return;
    // A malformed entry (no frames, a negative mask kind) has no frame to draw.
    const int fw = SkinDiv(md->SrcRect.Width(), md->FrameCount), fh = SkinDiv(md->SrcRect.Height(), md->MaskKind + 1);
    if (fw <= 0 || fh <= 0) return;
    // A pressed thumb moves its glyph one pixel right and down.
    const int shift = FThumbState == 2 ? 1 : 0;
    DrawSkinGlyph(target, TPoint{r.Left + (r.Width() - fw) / 2 + shift, r.Top + (r.Height() - fh) / 2 + shift},
                  FThumbState, 1, *md, FBgInfo);
}

void TvnSBWnd::WMPaint(TMessage& message) {
    PAINTSTRUCT paint;
    // Called even if nothing gets drawn, because it validates the window and so ends the run of
    // WM_PAINT messages. The drawing itself goes to the DC chosen below.
    BeginPaint(FHandle, &paint);
    HDC given = reinterpret_cast<HDC>(message.WParam);
    HDC dc = given ? given : GetDC(FHandle);
    const int saved = SaveDC(dc);
    TvSkinManager* manager = FSkinData->GetSkinManager();
    // A control that is being loaded, destroyed or updated is not drawn; the DC work around this
    // block still runs.
    if (FScrollBar && manager && ControlIsReady(FScrollBar) && !InState(FScrollBar, csDestroying) &&
        !InState(FScrollBar, csLoading) && !FSkinData->GetUpdating()) {
        InitCacheBmp(FSkinData);
        TBitmap* cache = FSkinData->CacheBitmap;
        const bool enabled = FScrollBar->Enabled();
        // A disabled bar is finished in a separate bitmap, so the blending at the end does not
        // alter the cache.
        std::unique_ptr<TBitmap> disabledTarget(enabled ? nullptr : CreateBmpLike(cache));
        TBitmap* target = enabled ? cache : disabledTarget.get();
        TvnBGInfo background;
        GetBGInfo(&background, FScrollBar->Parent(), false);
        TCacheInfo ci = BGInfoToCI(&background);
        const TvnSkinIndexCache& c = manager->ConstData;
        const bool v = vertical();
        const int section1 = v ? c.ScrollBar1V : c.ScrollBar1H;
        const TPoint origin{FScrollBar->Left(), FScrollBar->Top()};
        bool painted = true;
        const TRect bar1 = Bar1Rect();
        if (!bar1.IsEmpty()) {
            if (section1 < 0) {
                // Without a section for the first track half nothing is copied to the DC, not even
                // the second half or the arrows.
                painted = false;
            } else {
                // The part's own state wins; at 0 the hot state of the whole control is used. The
                // factor forces 0 on a disabled bar.
                const int state = (FTrack1State ? FTrack1State : BarIsHot()) * (enabled ? 1 : 0);
                PaintItemFast(section1, v ? c.MaskScrollBar1V : c.MaskScrollBar1H,
                              v ? c.PatternScrollBar1V : c.PatternScrollBar1H,
                              v ? c.HotPatternScrollBar1V : c.HotPatternScrollBar1H, v ? "SCROLLBAR1V" : "SCROLLBAR1H", ci,
                              true, state, bar1, origin, cache, manager);
            }
        }
        if (painted) {
            const TRect bar2 = Bar2Rect();
            if (!bar2.IsEmpty()) {
                const int state = (FTrack2State ? FTrack2State : BarIsHot()) * (enabled ? 1 : 0);
                PaintItemFast(v ? c.ScrollBar2V : c.ScrollBar2H, v ? c.MaskScrollBar2V : c.MaskScrollBar2H,
                              v ? c.PatternScrollBar2V : c.PatternScrollBar2H,
                              v ? c.HotPatternScrollBar2V : c.HotPatternScrollBar2H, v ? "SCROLLBAR2V" : "SCROLLBAR2H", ci,
                              true, state, bar2, TPoint{origin.X + bar2.Left, origin.Y + bar2.Top}, cache, manager);
            }
            // The track halves were drawn in the cache, so a separate target needs them before the
            // arrows go on top.
            if (target != cache)
                BitBlt(target->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0,
                       SRCCOPY);
            FBgInfo = MakeCacheInfo(target, 0, 0);
            if (v) {
                drawArrow(target, "SCROLLBTNTOP", c.ScrollBtnTop, c.MaskScrollBtnTop, c.PatternScrollBtnTop,
                          c.HotPatternScrollBtnTop, c.MaskArrowTop, Btn1DRect(), Btn1Rect(), FArrow1State);
                drawArrow(target, "SCROLLBTNBOTTOM", c.ScrollBtnBottom, c.MaskScrollBtnBottom, c.PatternScrollBtnBottom,
                          c.HotPatternScrollBtnBottom, c.MaskArrowBottom, Btn2DRect(), Btn2Rect(), FArrow2State);
            } else {
                drawArrow(target, "SCROLLBTNLEFT", c.ScrollBtnLeft, c.MaskScrollBtnLeft, c.PatternScrollBtnLeft,
                          c.HotPatternScrollBtnLeft, c.MaskArrowLeft, Btn1DRect(), Btn1Rect(), FArrow1State);
                drawArrow(target, "SCROLLBTNRIGHT", c.ScrollBtnRight, c.MaskScrollBtnRight, c.PatternScrollBtnRight,
                          c.HotPatternScrollBtnRight, c.MaskArrowRight, Btn2DRect(), Btn2Rect(), FArrow2State);
            }
            // The thumb comes last, as it lies over both track halves. A disabled bar has none.
            if (enabled) drawSlider(target);
            if (!enabled) {
                TCacheInfo parentCache;
                GetParentCache(FSkinData, parentCache);
                // Runs when the picture is complete, so the track and the arrows fade together
                // into the parent's background.
                BmpDisabledKind(target, dkBlended, FScrollBar->Parent(), parentCache, origin);
            }
            BitBlt(dc, 0, 0, target->Width(), target->Height(), target->Canvas()->Handle(), 0, 0, SRCCOPY);
        }
    }
    // The DC must get its state back before it is released, and a given DC goes back to its sender
    // as it came.
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(FHandle, dc);
    EndPaint(FHandle, &paint);
}

// ---- The window procedure ----

void TvnSBWnd::setRedraw(bool on) { SendMessage(FHandle, WM_SETREDRAW, on ? 1 : 0, 0); }

// The window's painting is one switch however many locks are counted: unlocking takes them all
// away and re-locking puts back as many as there were, so that the switch ends up off again.
// Each message counts only while it passes the skinned path; a bar that stops being skinned
// meanwhile ends the loop.
void TvnSBWnd::unlock() {
    // setRedraw comes back through vnWndProc, which lowers FRedrawLocks: two locks take two
    // messages. The loop counter bounds the run even if the count stops falling.
    for (int left = FRedrawLocks; left > 0 && FRedrawLocks > 0; --left) setRedraw(true);
}

void TvnSBWnd::refresh() {
    InvalidateRect(FHandle, nullptr, TRUE);
    // RDW_UPDATENOW paints before returning, so the picture is on screen before relock turns
    // painting off again.
    RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void TvnSBWnd::relock(int count) {
    // The same bounded loop the other way: with a count of 2 and no locks left, two messages are
    // sent.
    for (int left = count - FRedrawLocks; left > 0 && FRedrawLocks < count; --left) setRedraw(false);
}

TPoint TvnSBWnd::cursorInClient() {
    TPoint p;
    // Reads the cursor as it is now, for messages that carry no usable position or are handled
    // after the control's own processing.
    vnMousePos(p);
    ScreenToClient(FHandle, &p);
    return p;
}

void TvnSBWnd::mirror(TMessage& message) {
    const auto* info = reinterpret_cast<const SCROLLINFO*>(message.LParam);
    // Without a structure there is nothing to mirror, and the message is just passed on.
    if (info) {
        // fMask says which fields the sender filled in; the others may hold garbage and are not
        // read.
        if ((info->fMask & SIF_PAGE) && info->nPage != FScrollInfo.nPage) FScrollInfo.nPage = info->nPage;
        if ((info->fMask & SIF_POS) && info->nPos != FScrollInfo.nPos) FScrollInfo.nPos = info->nPos;
        if ((info->fMask & SIF_RANGE) && (info->nMin != FScrollInfo.nMin || info->nMax != FScrollInfo.nMax)) {
            // A range whose end lies before its start is stored as 0 to 0.
            FScrollInfo.nMin = info->nMax < info->nMin ? 0 : info->nMin;
            FScrollInfo.nMax = info->nMax < info->nMin ? 0 : info->nMax;
            if ((info->fMask & SIF_POS) && FScrollBar) {
                // The control follows the new range.
                if (FScrollBar->Min() != FScrollInfo.nMin) FScrollBar->SetMin(FScrollInfo.nMin);
                if (static_cast<int>(FScrollInfo.nPage) != FScrollBar->PageSize() &&
                    static_cast<int>(FScrollInfo.nPage) < FScrollBar->Max())
                    FScrollBar->SetPageSize(static_cast<int>(FScrollInfo.nPage));
                // The page size is brought down first, so that the maximum is not set below it.
                if (FScrollInfo.nMax < FScrollBar->PageSize()) FScrollBar->SetPageSize(FScrollInfo.nMax);
                if (FScrollBar->Max() != FScrollInfo.nMax) FScrollBar->SetMax(FScrollInfo.nMax);
            }
        }
        // The number of values in the range, which is the largest page that makes sense: for 0 to
        // 99 a page of 150 becomes 100.
        const int widest = FScrollInfo.nMax - FScrollInfo.nMin + 1;
        // A page above the signed limit reads as negative here and counts as none.
        if (static_cast<int>(FScrollInfo.nPage) < 0) FScrollInfo.nPage = 0;
        if (static_cast<int>(FScrollInfo.nPage) > widest) FScrollInfo.nPage = static_cast<UINT>(std::max(widest, 0));
        if (FScrollInfo.nPos < FScrollInfo.nMin) FScrollInfo.nPos = FScrollInfo.nMin;
        // With range 0 to 99 and page 10 the last position is 90. It is limited after the page,
        // because pageLess depends on the corrected page.
        if (FScrollInfo.nPos > FScrollInfo.nMax - pageLess()) FScrollInfo.nPos = FScrollInfo.nMax - pageLess();
        // The control tracks its own thumb, so the position it is given while the thumb is
        // dragged is where the cursor put it: the skinned thumb follows it.
        FShownPos = FScrollInfo.nPos;
    }
    passOnPainted(message);
}

// The control handles the message with its painting off; the change is then painted at once and
// the painting locked again as it was.
void TvnSBWnd::passOnPainted(TMessage& message) {
    // Noted before the lock on the next line. With one lock at the start the count goes to 2 for
    // the control's handling, to 0 for the repaint, and back to 1.
    const int locks = FRedrawLocks;
    setRedraw(false);
    TvnMainWnd::vnWndProc(message);
    unlock();
    refresh();
    relock(locks);
}

void TvnSBWnd::vnWndProc(TMessage& message) {
    auto common = [&] {
        // The skin's common handling gets the message first, and the control sees what that did
        // not deal with.
        if (!CommonWndProc(message, FSkinData)) TvnMainWnd::vnWndProc(message);
    };
    // A control on its way out no longer reacts to skin commands.
    const bool destroying = FScrollBar && InState(FScrollBar, csDestroying);
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && FSkinData && !destroying) {
        const bool own = message.LParam == reinterpret_cast<LPARAM>(FSkinData->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
        case SCMD_REMOVESKIN:
            // A command for another manager leaves the switch and goes through the ordinary
            // handling below.
            if (!own) break;
            CommonWndProc(message, FSkinData);
            return;
        case SCMD_REFRESH:
            if (!own) break;
            CommonWndProc(message, FSkinData);
            FSkinData->BackgroundDirty = true;
            return;
        case SCMD_PARENTUPDATED:
            FSkinData->PaintSuspended = false;
            UpdateBar();
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_REPAINT: UpdateBar(); break;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
    }
    // Everything past this point may use FSkinData and FScrollBar without testing them.
    if (!FSkinData || !FScrollBar || FDestroyed || !FSkinData->Skinned(true)) {
        TvnMainWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_SETREDRAW:
        // Counted before the message goes on; unlock and relock rely on this number. WParam 0 adds
        // a lock, and another value takes one away.
        FRedrawLocks += message.WParam == 0 ? 1 : -1;
        common();
        return;
    case WM_PAINT: WMPaint(message); return;
    case WM_NCHITTEST:
        // Updates the hover look and any drag first; the normal handling still has to supply the
        // hit-test result.
        WMNCHitTest(message);
        common();
        return;
    case WM_NCPAINT: return;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        LMouseDown(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        // The pressed look has been set, and existing locks are cleared so that exactly one lock
        // is in force during the control's own handling.
        unlock();
        // The control's own processing (its repeats included) runs with its painting off.
        setRedraw(false);
        TvnMainWnd::vnWndProc(message);
        setRedraw(true);
        return;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        LMouseUp(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        common();
        return;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK: {
        setRedraw(false);
        TvnMainWnd::vnWndProc(message);
        setRedraw(true);
        // The press and release are played after the control's handling, at the present cursor
        // position, so the part under it is left hot rather than pressed.
        const TPoint p = cursorInClient();
        LMouseDown(p.X, p.Y);
        LMouseUp(p.X, p.Y);
        return;
    }
    case SBM_SETSCROLLINFO: mirror(message); return;
    case WM_CAPTURECHANGED: {
        // When the capture is lost, this stands in for the button release, so that no part stays
        // pressed.
        const TPoint p = cursorInClient();
        LMouseUp(p.X, p.Y);
        common();
        return;
    }
    case WM_PRINT:
        if (DefaultManager && DefaultManager->Active()) {
            // The DC travels in WParam, and WMPaint then draws into it instead of the window.
            SendMessage(FHandle, WM_PAINT, message.WParam, message.LParam);
            FScrollBar->Perform(WM_NCPAINT, message.WParam, message.LParam);
            return;
        }
        common();
        return;
    case CM_ENABLEDCHANGED:
        // The control takes over its new state first, so the repaint asked for next draws the
        // right one.
        TvnMainWnd::vnWndProc(message);
        FSkinData->Invalidate();
        return;
    case CM_MOUSEENTER: CMMouseEnter(); return;
    case CM_MOUSELEAVE: CMMouseLeave(); return;
    // The control is changing its own values, so its native painting is kept off and the skinned
    // picture is refreshed at once.
    case CM_CHANGED: passOnPainted(message); return;
    default: common(); return;
    }
}
