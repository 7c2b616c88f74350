/*
 * Composes a track bar in the cache bitmap and copies the finished picture to the window, while
 * the control itself goes on handling input and position. A paint message leads through AC_WMPaint
 * and PrepareCache to PaintBody, which lays down the background, then the channel with its tick
 * marks, then the thumb and, for a disabled window, a veil. PaintBody looks up FTrackSectionIndex
 * before it calls the painters that read it. The mouse messages set FMouseDown, which Mode turns
 * into the image state. Channel and thumb rectangles are asked from the control whenever they are
 * needed, so they follow its current position.
 */
#include "skin/adapters/vnTrackWnd.h"

#include <cmath>
#include <memory>
#include <utility>

#include "platform/controls/TrackBar.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// A thumb this long along its bar is drawn as the image is, whatever the image's size.
constexpr int kNaturalThumbLength = 23;

// The nearest integer, a half going to the even one.

}  // namespace

// Swaps pixels in pairs from the edges to the middle, where an odd middle line is swapped with
// itself: for a height of 5 the rows 0, 1 and 2 meet 4, 3 and 2. Doing it twice restores the
// picture, which PaintThumb relies on.
void MirrorBitmap(TBitmap* bitmap, bool vertical) {
    TCanvas* canvas = bitmap->Canvas();
    const int w = bitmap->Width(), h = bitmap->Height();
    if (!vertical) {
        for (int x = 0; x < w; ++x)
            for (int y = 0; y <= (h - 1) / 2; ++y) {
                // Both pixels are read before either is written, or one of them would be lost.
                const TColor a = canvas->Pixel(x, y), b = canvas->Pixel(x, h - y - 1);
                canvas->SetPixel(x, y, b);
                canvas->SetPixel(x, h - y - 1, a);
            }
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x <= (w - 1) / 2; ++x) {
                const TColor a = canvas->Pixel(x, y), b = canvas->Pixel(w - x - 1, y);
                canvas->SetPixel(x, y, b);
                canvas->SetPixel(w - x - 1, y, a);
            }
    }
}

TvnTrackWnd::TvnTrackWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                         bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    FTickLength = 4;
}

bool TvnTrackWnd::IsVertical() { return (WindowStyleOf(FHandle) & TBS_VERT) != 0; }

// The rectangle starts as one pixel, so a request that leaves it alone still yields a size that is
// not zero.
TRect TvnTrackWnd::ChannelRect() {
    RECT r = Rect(0, 0, 1, 1);
    SendMessage(FHandle, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
    // The control reports a vertical bar's channel as if it were horizontal.
    if (IsVertical()) {
        // A reported (8, 10, 92, 14) becomes (10, 8, 14, 92): a channel 4 wide and 84 high.
        std::swap(r.Left, r.Top);
        std::swap(r.Right, r.Bottom);
    }
    return r;
}

// Unlike the channel, the thumb's rectangle is used as reported for both orientations.
TRect TvnTrackWnd::ThumbRect() {
    RECT r = Rect(0, 0, 1, 1);
    SendMessage(FHandle, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

// Bottom and right are the style value 0 and cannot be tested for, so they are what remains.
// TBS_TOP and TBS_LEFT share one bit, so this answer serves both orientations.
TTickMark TvnTrackWnd::TickMarks() {
    const DWORD style = WindowStyleOf(FHandle);
    if (style & TBS_BOTH) return tmBoth;
    if (style & TBS_TOP) return tmTopLeft;
    return tmBottomRight;
}

TTickStyle TvnTrackWnd::TickStyle() { return (WindowStyleOf(FHandle) & TBS_NOTICKS) ? tsNone : tsAuto; }

int TvnTrackWnd::TickCount() { return static_cast<int>(SendMessage(FHandle, TBM_GETNUMTICS, 0, 0)); }

int TvnTrackWnd::TickPos(int index) { return static_cast<int>(SendMessage(FHandle, TBM_GETTIC, static_cast<WPARAM>(index), 0)); }

// Spreads the ticks evenly between the thumb's centre at its first and at its last position. A
// channel from 8 to 108, a thumb 10 wide and 11 ticks give a step of 90 / 10 = 9, with ticks from
// 13 to 103. Only the coordinate along the channel is filled in; the callers add the other.
std::vector<TPoint> TvnTrackWnd::TicksArray() {
    const TRect c = ChannelRect(), t = ThumbRect();
    const int n = TickCount();
    std::vector<TPoint> points;
    // One tick (or none) gives no spacing to divide by: nothing is drawn.
    if (n < 2) return points;
    points.reserve(static_cast<std::size_t>(n));
    if (!IsVertical()) {
        // The step stays fractional and is rounded only for each tick, so rounding errors do not
        // add up along the bar.
        FTickStep = static_cast<double>(c.Width() - t.Width()) / (n - 1);
        for (int i = 0; i < n; ++i) points.push_back(TPoint{RoundHalfEven(i * FTickStep + c.Left + t.Width() / 2), 0});
    } else {
        FTickStep = static_cast<double>(c.Height() - t.Height()) / (n - 1);
        for (int i = 0; i < n; ++i) points.push_back(TPoint{0, RoundHalfEven(i * FTickStep + c.Top + t.Height() / 2)});
    }
    return points;
}

// `p` is the tick's upper left corner. The skin's tick image is preferred; without a valid one a
// small two-coloured rectangle is drawn instead.
void TvnTrackWnd::PaintTick(TPoint p, bool horizontal) {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    TBitmap* cache = FSkinData->CacheBitmap;
    const int m = manager->GetMaskIndex(FTrackSectionIndex, "TRACKBAR", horizontal ? "TICKHORZ" : "TICKVERT");
    if (m != -1 && manager->IsValidImgIndex(m)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(m)];
        if (horizontal)
            p.X -= WidthOfImage(md);
        else
            p.Y -= HeightOfImage(md);
        DrawSkinGlyph(cache, p, Mode(), 1, md, MakeCacheInfo(cache, 0, 0));
        return;
    }
    // The plain tick is 2 pixels thick and FTickLength long, across the channel.
    TRect r = horizontal ? TRect{p.X, p.Y, p.X + 2, p.Y + FTickLength} : TRect{p.X, p.Y, p.X + FTickLength, p.Y + 2};
    int width = 1;
    DrawRectangleOnDC(cache->Canvas()->Handle(), r, clBtnShadow, clWhite, width);
}

void TvnTrackWnd::PaintTicksHor() {
    if (TickStyle() == tsNone) return;
    const TRect c = ChannelRect(), t = ThumbRect();
    // The gap carries the ticks past the thumb, which is thicker than the channel. For a thumb 21
    // high around a channel from 20 to 25 it is 8 + 2 = 10: the upper ticks span 6 to 10 and the
    // lower ones begin at 35, each 2 pixels clear of a thumb from 12 to 33.
    const int g = (t.Height() - c.Height()) / 2 + 2;
    const TTickMark marks = TickMarks();
    for (const TPoint& p : TicksArray()) {
        if (marks == tmTopLeft || marks == tmBoth) PaintTick(TPoint{p.X, c.Top - g - FTickLength}, true);
        if (marks == tmBottomRight || marks == tmBoth) PaintTick(TPoint{p.X, c.Bottom + g}, true);
    }
}

void TvnTrackWnd::PaintTicksVer() {
    if (TickStyle() == tsNone) return;
    const TRect c = ChannelRect(), t = ThumbRect();
    // The same gap with the axes exchanged: here the thumb's width reaches beyond the channel's
    // sides.
    const int g = (t.Width() - c.Width()) / 2 + 2;
    const TTickMark marks = TickMarks();
    for (const TPoint& p : TicksArray()) {
        if (marks == tmTopLeft || marks == tmBoth) PaintTick(TPoint{c.Left - g - FTickLength, p.Y}, false);
        if (marks == tmBottomRight || marks == tmBoth) PaintTick(TPoint{c.Right + g, p.Y}, false);
    }
}

// Tick marks do not depend on the channel image; they are painted even when the skin has none.
// They use the channel as the control reports it, not the rectangle adjusted here.
void TvnTrackWnd::PaintBar() {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    TBitmap* cache = FSkinData->CacheBitmap;
    TRect c = ChannelRect();
    const int m = manager->GetMaskIndex(FTrackSectionIndex, "TRACKBAR", "SLIDERCHANNEL");
    if (manager->IsValidImgIndex(m)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(m)];
        if (IsVertical()) {
            const int w = WidthOfImage(md) - 1;
            c.Left += (c.Width() - w) / 2;
            c.Right = c.Left + w;
        } else {
            // The image decides the thickness and the control the length. For an image 10 high and
            // a channel from 20 to 25, the height becomes 9 and the top moves by -2, giving 18 to
            // 27 around the same centre.
            const int h = HeightOfImage(md) - 1;
            c.Top += (c.Height() - h) / 2;
            c.Bottom = c.Top + h;
        }
        DrawSkinRect(cache, c, true, MakeCacheInfo(cache, 0, 0), md, ControlIsActive(FSkinData) ? 1 : 0, true, manager);
    }
    if (IsVertical())
        PaintTicksVer();
    else
        PaintTicksHor();
}

void TvnTrackWnd::PaintThumb(int) {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    TBitmap* cache = FSkinData->CacheBitmap;
    const TRect t = ThumbRect();
    int m = -1;
    if (IsVertical()) m = manager->GetMaskIndex(FTrackSectionIndex, "TRACKBAR", "SLIDERVMASK");
    // A vertical bar without an image of its own falls back to the common one.
    if (m == -1) m = manager->GetMaskIndex(FTrackSectionIndex, "TRACKBAR", "SLIDERMASK");
    if (!manager->IsValidImgIndex(m)) return;
    const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(m)];
    const int iw = WidthOfImage(md), ih = HeightOfImage(md);
    // Empty images and empty thumbs end here, before bitmaps are created and scaled to their
    // sizes.
    if (iw <= 0 || ih <= 0 || t.Width() <= 0 || t.Height() <= 0) return;
    // This is the thumb's extent across the channel: the height on a horizontal bar, the width on
    // a vertical one.
    const int longSide = IsVertical() ? t.Width() : t.Height();
    // A thumb of 11 by 23 keeps an image of 13 by 25 unscaled, while a thumb of 11 by 30 has it
    // scaled.
    const bool scale = longSide != kNaturalThumbLength && (t.Width() != iw || t.Height() != ih);
    // Only marks on the top or left side alone turn the thumb around; with marks on both sides it
    // stays as the image shows it.
    const bool mirrored = TickMarks() == tmTopLeft;
    if (!scale && !mirrored) {
        // An image larger than the thumb overlaps it evenly: 13 pixels over 11 start one pixel
        // further left.
        DrawSkinGlyph(cache, TPoint{t.Left + (t.Width() - iw) / 2, t.Top + (t.Height() - ih) / 2}, Mode(), 1, md,
                      MakeCacheInfo(cache, 0, 0));
        return;
    }
    // Prepare: the background under the thumb at the image's size, mirrored with the thumb.
    std::unique_ptr<TBitmap> work(CreateBmp32(iw, ih));
    {
        // The background goes through the same scaling and flipping as the image, so that it comes
        // out upright again and the image's transparent parts show what was there.
        std::unique_ptr<TBitmap> under(CreateBmp32(t.Width(), t.Height()));
        BitBlt(under->Canvas()->Handle(), 0, 0, t.Width(), t.Height(), cache->Canvas()->Handle(), t.Left, t.Top, SRCCOPY);
        if (t.Width() >= 2 && t.Height() >= 2) Stretch(under.get(), work.get(), iw, ih, ftMitchell);
        if (mirrored) MirrorBitmap(work.get(), IsVertical());
    }
    DrawSkinGlyph(work.get(), TPoint{0, 0}, Mode(), 1, md, MakeCacheInfo(work.get(), 0, 0));
    // Commit: mirrored back, scaled to the thumb and copied in.
    if (mirrored) MirrorBitmap(work.get(), IsVertical());
    std::unique_ptr<TBitmap> back(CreateBmp32(t.Width(), t.Height()));
    if (iw >= 2 && ih >= 2)
        Stretch(work.get(), back.get(), t.Width(), t.Height(), ftMitchell);
    BitBlt(cache->Canvas()->Handle(), t.Left, t.Top, t.Width(), t.Height(), back->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// The order matters, because each step draws over the earlier ones and the veil has to cover them
// all. Without a "TRACKBAR" section only the background is painted.
void TvnTrackWnd::PaintBody() {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    TBitmap* cache = FSkinData->CacheBitmap;
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    TCacheInfo ci;
    // The parent's picture serves twice: as the background under the control and as the colour
    // source of the veil.
    GetParentCacheHwnd(FHandle, ci);
    PaintItem(FSkinData, ci, true, Mode(), TRect{0, 0, w, h}, FWindowPos, cache, false);
    FTrackSectionIndex = manager->GetSkinIndex("TRACKBAR");
    if (FTrackSectionIndex < 0) return;
    PaintBar();
    PaintThumb();
    if (IsWindowEnabled(FHandle)) return;
    // The disabled veil: 0.4 of the picture over 0.6 of what lies behind the window.
    if (ci.IsValid && ci.SourceBitmap)
        BlendTransRectangle(cache, 0, 0, ci.SourceBitmap,
                            TRect{0, 0, w, h}.Offset(FWindowPos.X + ci.SourceX, FWindowPos.Y + ci.SourceY), 0.4, clFuchsia);
    else
        BlendTransBitmap(cache, 0.4, static_cast<TvColor>(ci.PlainColor));
}

// Repaints the whole picture on each call without asking BackgroundDirty, since the thumb moves
// without making the background invalid. FWindowSize has to be current, which AC_WMPaint sees to.
void TvnTrackWnd::PrepareCache() {
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    if (cache->Width() != FWindowSize.cx || cache->Height() != FWindowSize.cy) cache->SetSize(FWindowSize.cx, FWindowSize.cy);
    PaintBody();
}

void TvnTrackWnd::AC_WMPaint(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    PAINTSTRUCT paint;
    BeginPaint(FHandle, &paint);
    // While an update is in progress the region is still validated by BeginPaint and EndPaint, but
    // nothing is drawn.
    FSkinData->PaintSuspended = FSkinData->GetUpdating();
    if (!FSkinData->PaintSuspended) {
        InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
        // The message is sent, not posted, so the parent has dealt with it before PaintBody reads
        // the parent's cache.
        if (FParentHandle) SendMessage(FParentHandle, SM_SKINCMD, MAKEWPARAM(0, SCMD_CTRLCHANGED), 0);
        HDC given = reinterpret_cast<HDC>(message.WParam);
        if (IsWindowVisible(FHandle) || given) {
            // A DC handed over in WParam belongs to the sender and is not released; it is also
            // drawn on when the window is hidden.
            HDC dc = given ? given : GetDC(FHandle);
            PrepareCache();
            TBitmap* cache = FSkinData->CacheBitmap;
            BitBlt(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
            if (!given) ReleaseDC(FHandle, dc);
        }
    }
    EndPaint(FHandle, &paint);
}

void TvnTrackWnd::vnWndProc(TMessage& message) {
    // Without an active skin or after destruction the painting messages fall through to the base
    // class.
    const bool painting = FSkinData && FSkinData->Skinned(true) && FSkinData->GetSkinManager() && !FDestroyed;
    switch (message.Msg) {
    case WM_PAINT:
        if (!painting) break;
        AC_WMPaint(message);
        return;
    case WM_ERASEBKGND:
    // Both are swallowed, because WM_PAINT replaces the background completely and the skinned bar
    // gets no separate frame.
    case WM_NCPAINT:
        if (!painting) break;
        return;
    // The press is only noted for Mode; the message still goes on, so that the control does its
    // own dragging.
    case WM_LBUTTONDOWN: FMouseDown = true; break;
    case WM_LBUTTONUP: FMouseDown = false; break;
    default: break;
    }
    TvnMainWnd::vnWndProc(message);
}
