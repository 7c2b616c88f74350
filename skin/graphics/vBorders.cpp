/*
 * Draws skinned frames in two ways. PaintRgnBorder cuts a source image into corners, edges and an
 * optional centre and sends unstretched pieces through CopyMask, which copies or blends pixel by
 * pixel and can change a window region where corner pixels hold the key colour. PaintBorderFast
 * works apart from those two: it composes the border of a control in the CacheBitmap of its skin
 * data, copies the frame to the given device context when a border width is set, and returns the
 * rectangle left inside.
 */
#include "skin/graphics/vBorders.h"

#include <algorithm>
#include <functional>

#include "platform/win/Gdi.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vPixelRows.h"

namespace {

// Both column bounds are inclusive, while CreateRectRgn leaves out its right and bottom edges,
// hence the + 1: columns 3 to 5 become 3 to 6. CombineRgn stores its result in region, so the
// temporary handle can be deleted at once.
void combineRun(HRGN region, int left, int right, int y, int mode) {
    HRGN run = CreateRectRgn(left, y, right + 1, y + 1);
    CombineRgn(region, region, run, mode);
    DeleteObject(run);
}

}  // namespace

// Corner coordinates are inclusive, so dx2 - dx1 is the last column offset, not a width. The copy
// never scales: each axis stops at whichever ends first, the requested destination, the requested
// source or a bitmap edge. With regionFlag set, key pixels leave the destination untouched and
// change region if one is given; otherwise they are drawn like other pixels.
void CopyMask(int dx1, int dy1, int dx2, int dy2, int sx1, int sy1, int sx2, int sy2, TBitmap* bitmap, HRGN region,
              const TvMaskData& md, bool regionFlag) {
    if (!bitmap || dx1 < 0 || dx2 < 0 || dy1 < 0 || dy2 < 0 || bitmap->Width() < 2 || bitmap->Height() < 2 ||
        !md.OwnerManager)
        return;
    TBitmap* src = md.ImageBitmap ? md.ImageBitmap : md.OwnerManager->MasterBitmap();
    if (!src) return;
    int lastRow = std::min({dy2 - dy1, bitmap->Height() - dy1 - 1, sy2 - sy1});
    if (md.MaskKind == 1) lastRow = std::min(lastRow, src->Height() - 1 - sy1);
    // Destination columns past the bitmap's width are not copied.
    const int lastColumn = std::min({dx2 - dx1, sx2 - sx1, bitmap->Width() - dx1 - 1, src->Width() - sx1 - 1});
    if (lastRow < 0 || lastColumn < 0 || sx1 < 0 || sy1 < 0) return;
    // For MaskKind 1 the mask is the lower half of SrcRect, so each colour row finds its mask row
    // this far below.
    const int maskDown = md.SrcRect.Height() / 2;
    for (int j = 0; j <= lastRow; ++j) {
        const std::uint32_t* p = scanLine32(src, sy1 + j) + sx1;
        std::uint32_t* d = scanLine32(bitmap, dy1 + j) + dx1;
        const std::uint32_t* k = nullptr;
        if (md.MaskKind == 1) {
            if (sy1 + j + maskDown >= src->Height()) break;
            k = scanLine32(src, sy1 + j + maskDown) + sx1;
        }
        // Neighbouring key pixels are gathered into one run, so the region is combined once per
        // run instead of once per pixel.
        int runStart = -1;
        for (int i = 0; i <= lastColumn; ++i) {
            const bool key = md.MaskKind == 1 ? p[i] == 0x00FF00FFu : p[i] == static_cast<std::uint32_t>(vFuchsia);
            if (regionFlag && key) {
                if (runStart < 0) runStart = i;
                continue;
            }
            if (runStart >= 0) {
                if (region) combineRun(region, dx1 + runStart, dx1 + i - 1, dy1 + j, RGN_XOR);
                runStart = -1;
            }
            if (k) {
                // The mask weights the destination: 0 gives the source colour and 255 nearly keeps
                // what was there. With destination 200, source 100 and mask 128, (100 * 128 + 100
                // * 256) >> 8 gives 150. The destination's top byte is preserved.
                std::uint32_t out = d[i] & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int dc = shiftedByte(d[i], shift), pc = shiftedByte(p[i], shift), mc = shiftedByte(k[i], shift);
                    out |= static_cast<std::uint32_t>((((dc - pc) * mc + pc * 256) >> 8) & 0xFF) << shift;
                }
                d[i] = out;
            } else {
                d[i] = p[i];
            }
        }
        // A run that reaches the last column meets no ordinary pixel to close it inside the loop,
        // so it is handled here.
        if (runStart >= 0 && region) combineRun(region, dx1 + runStart, dx1 + lastColumn, dy1 + j, RGN_DIFF);
    }
}

void PaintRgnBorder(TBitmap* bitmap, HRGN region, bool filling, const TvMaskData& entry, int state) {
    if (!bitmap || bitmap->Width() < 2 || bitmap->Height() < 2 || !entry.OwnerManager) return;
    // A local copy is needed because the frame count and SrcRect may be filled in below, and
    // CopyMask reads SrcRect again to find the mask.
    TvMaskData md = entry;
    const int w = bitmap->Width(), h = bitmap->Height();
    int wl = md.LeftBorder, wt = md.TopBorder, wr = md.RightBorder, wb = md.BottomBorder;
    // Unlike the nine-slice painter, the odd pixel follows the bitmap's size, not the excess.
    if (w < wl + wr) {
        // Borders that don't fit share the excess. A width of 11 with borders of 8 and 8 has an
        // excess of 5, so half is 2 and they become 6 and 5.
        const int half = (wl + wr - w) / 2;
        wl -= half;
        wr -= half + (w % 2);
        wl = std::max(wl, 0);
        wr = std::max(wr, 0);
    }
    if (h < wt + wb) {
        const int half = (wt + wb - h) / 2;
        wt -= half;
        wb -= half + (h % 2);
        wt = std::max(wt, 0);
        wb = std::max(wb, 0);
    }
    // Without frame data the whole image serves as a single frame, which is only possible when the
    // entry has its own bitmap.
    if (md.FrameCount < 1) {
        if (!md.ImageBitmap) return;
        md.FrameCount = 1;
        md.SrcRect = TRect{0, 0, md.ImageBitmap->Width(), md.ImageBitmap->Height()};
    }
    if (state >= md.FrameCount) state = md.FrameCount - 1;
    // Frames lie side by side, and the colour part is stacked above its mask. An image 40 high
    // with MaskKind 1 has a ph of 20, and its mask starts 20 rows down.
    const int fw = SkinDiv(md.SrcRect.Width(), md.FrameCount);
    const int ph = md.MaskKind != 0 ? SkinDiv(md.SrcRect.Height(), md.MaskKind + 1) : md.SrcRect.Height();
    const int maskOffset = md.MaskKind != 0 ? ph : 0;
    const int mw = std::max(fw - wl - wr, 0), mh = std::max(ph - wt - wb, 0);
    const int x0 = md.SrcRect.Left + std::max(state, 0) * fw, y0 = md.SrcRect.Top;
    const int rightSrc = x0 + fw - wr, bottomSrc = y0 + ph - wb;
    const bool stretch = (md.DrawFlags & 1) != 0;
    TBitmap* src = md.ImageBitmap ? md.ImageBitmap : md.OwnerManager->MasterBitmap();
    if (stretch) SetStretchBltMode(bitmap->Canvas()->Handle(), COLORONCOLOR);
    // One block: destination and source top-left corners and size.
    auto block = [&](int dx, int dy, int sx, int sy, int bw, int bh, bool withRegion) {
        if (bw <= 0 || bh <= 0) return;
        CopyMask(dx, dy, dx + bw - 1, dy + bh - 1, sx, sy, sx + bw - 1, sy + bh - 1, bitmap, region, md, withRegion);
    };
    auto edge = [&](const TRect& dst, int sx, int sy, int sw, int sh, bool alongX, bool smooth) {
        if (stretch) {
            StretchBltMask(dst.Left, dst.Top, dst.Width(), dst.Height(), sx, sy, sw, sh, bitmap, src, maskOffset, smooth);
            return;
        }
        if (alongX)
            tileBand(dst.Left, dst.Right, sw, [&](int pos, int len) { block(pos, dst.Top, sx, sy, len, dst.Height(), false); });
        else
            tileBand(dst.Top, dst.Bottom, sh, [&](int pos, int len) { block(dst.Left, pos, sx, sy, dst.Width(), len, false); });
    };
    // Only the corners pass true for the region, so key pixels in edges and centre never alter the
    // window shape.
    block(0, 0, x0, y0, wl, wt, true);
    block(0, h - wb, x0, bottomSrc, wl, wb, true);
    if (mh > 0) edge(TRect{0, wt, wl, h - wb}, x0, y0 + wt, wl, mh, false, false);
    if (mw > 0) edge(TRect{wl, 0, w - wr, wt}, x0 + wl, y0, mw, wt, true, false);
    if (mw > 0) edge(TRect{wl, h - wb, w - wr, h}, x0 + wl, bottomSrc, mw, wb, true, false);
    if (mh > 0) edge(TRect{w - wr, wt, w, h - wb}, rightSrc, y0 + wt, wr, mh, false, false);
    block(w - wr, h - wb, rightSrc, bottomSrc, wr, wb, true);
    block(w - wr, 0, rightSrc, y0, wr, wt, true);
    // The centre needs both the caller's filling and bit 4 of DrawFlags; bit 1 chooses between
    // stretching and tiling.
    if (!filling || !(md.DrawFlags & 4) || mw <= 0 || mh <= 0) return;
    if (stretch) {
        StretchBltMask(wl, wt, w - wl - wr, h - wt - wb, x0 + wl, y0 + wt, mw, mh, bitmap, src, maskOffset, true);
        return;
    }
    tileBand(wt, h - wb, mh, [&](int y, int rows) {
        tileBand(wl, w - wr, mw, [&](int x, int columns) { block(x, y, x0 + wl, y0 + wt, columns, rows, false); });
    });
}

TRect PaintBorderFast(HDC dc, TRect r, int borderWidth, TvCommonData* skinData, int state) {
    if (!skinData) return r;
    const TColor colour = GetBGColor(skinData, state);
    TControl* host = skinData->HostControl;
    TvnBGInfo background;
    if (host && host->Parent()) GetBGInfo(&background, host->Parent(), false);
    TvSkinManager* manager = skinData->GetSkinManager();
    const int bw = borderWidth;
    // Without a usable border image the frame is a plain band of the background colour, drawn
    // straight to dc without the cache.
    if (skinData->BorderImageIndex < 0 || !manager || !manager->IsValidImgIndex(skinData->BorderImageIndex)) {
        if (bw != 0) FillDCBorder(dc, r, bw, bw, bw, bw, colour);
        return r.Inflate(-bw, -bw);
    }
    const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(skinData->BorderImageIndex)];
    if (manager->IsValidSkinIndex(skinData->SectionIndex))
        state = std::min(state, manager->SkinSections()[static_cast<std::size_t>(skinData->SectionIndex)].StateCount - 1);
    // Must run before CacheBitmap is read, since the drawing below goes into that bitmap.
    InitCacheBmp(skinData);
    TBitmap* cache = skinData->CacheBitmap;
    const int hostLeft = host ? host->Left() : 0, hostTop = host ? host->Top() : 0;
    // A masked image blends with what is already in the cache, so the parent's cached background,
    // or else the flat colour, has to be laid down first.
    if (md.MaskKind == 1) {
        if (background.BgKind == btCache && background.BgBitmap)
            BitBlt(cache->Canvas()->Handle(), r.Left, r.Top, r.Width(), r.Height(), background.BgBitmap->Canvas()->Handle(),
                   hostLeft + background.SourceX + r.Left, hostTop + background.SourceY + r.Top, SRCCOPY);
        else
            FillDCBorder(cache->Canvas()->Handle(), r, md.LeftBorder, md.TopBorder, md.RightBorder, md.BottomBorder, colour);
    }
    TCacheInfo ci = BGInfoToCI(&background);
    // The background is described relative to the parent, so the control's position is added to
    // reach the part behind it.
    ci.SourceX += hostLeft;
    ci.SourceY += hostTop;
    DrawSkinRect(cache, r, true, ci, md, state, true);
    TRect result{r.Left + md.LeftBorder, r.Top + md.TopBorder, r.Right - md.RightBorder, r.Bottom - md.BottomBorder};
    if (bw != 0) {
        // When the requested border is wider than the skin's, the gap is filled with the flat
        // colour. For a width of 100, bw 5 and skin borders of 2, left is min(5, 98) - 2 = 3; a
        // thicker skin border gives 0.
        const int left = std::max(std::min(bw, r.Width() - md.RightBorder) - md.LeftBorder, 0);
        const int top = std::max(std::min(bw, r.Height() - md.BottomBorder) - md.TopBorder, 0);
        const int right = std::max(std::min(bw, r.Width() - md.LeftBorder) - md.RightBorder, 0);
        const int bottom = std::max(std::min(bw, r.Height() - md.TopBorder) - md.BottomBorder, 0);
        FillDCBorder32(cache, result, left, top, right, bottom, ColorToRGB(colour));
        result = r.Inflate(-bw, -bw);
        // A border wider than half of r would turn the rectangle inside out, so it collapses to
        // zero size instead: edges 0 and 6 with bw 5 give 5 and 1, then 5 and 5.
        result.Right = std::max(result.Right, result.Left);
        result.Bottom = std::max(result.Bottom, result.Top);
        // Only the frame of width bw is copied, and not when dc already is the cache's own. With
        // bw zero this step is not reached, so the drawing stays in the cache and the returned
        // rectangle follows the skin's borders.
        if (dc != cache->Canvas()->Handle())
            BitBltBorder(dc, r.Left, r.Top, r.Width(), r.Height(), cache->Canvas()->Handle(), r.Left, r.Top, bw);
    }
    return result;
}
