// Nine-slice drawing of skin image entries, their masked copies and glyphs.
#include <algorithm>
#include <functional>
#include <memory>

#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vPixelRows.h"

namespace {

// The key colour in scan-line form with alpha 0. It reads the same with red and blue swapped, and
// code comparing whole pixels with it does not match a key colour that has another alpha.
constexpr std::uint32_t kKey = 0x00FF00FFu;

// The entry's own image goes before the owner's master bitmap. The result is null when there is
// neither, so callers test it.
TBitmap* sourceOf(const TvMaskData& md) {
    if (md.ImageBitmap) return md.ImageBitmap;
    return md.OwnerManager ? md.OwnerManager->MasterBitmap() : nullptr;
}

// Border values shrunk to the rectangle; the odd pixel comes from the right (bottom) side.
void shrinkBorders(int extent, int& first, int& second) {
    if (extent >= first + second) return;
    // With an extent of 5 and two borders of 4 the excess is 3: the first loses 1, the second 2,
    // leaving 3 and 2.
    const int excess = first + second - extent;
    first -= excess / 2;
    second -= excess / 2 + (excess % 2);
    // Halving the excess can take more from a narrow border than it has, so neither side may drop
    // below 0.
    first = std::max(first, 0);
    second = std::max(second, 0);
}

// How the pieces of one nine-slice drawing are copied.
class PieceCopier {
public:
    virtual ~PieceCopier() = default;
    // Source and target of a corner have the same size; corners are not scaled.
    virtual void corner(const TRect& dst, const TRect& src) = 0;
    // The source is the whole tile even when the target piece is shorter, so an implementation
    // copies no more than the target takes.
    virtual void tile(const TRect& dst, const TRect& src) = 0;
    virtual void stretch(const TRect& dst, const TRect& src, bool smooth) = 0;
};

struct NineSlice {
    // Borders after shrinking, the size of the frame's middle, the frame's origin in the source
    // bitmap, and the height of its picture without the mask below it.
    int wl, wt, wr, wb, mw, mh, x0, y0, ph;
};

// Draws four corners and four edges, then the centre if asked; without it the inside of the
// rectangle keeps its pixels. The copier decides how pixels are moved, while this function only
// works out the rectangles, all half-open.
void drawNine(const TRect& r, const NineSlice& s, bool stretchPieces, bool centre, PieceCopier& copy) {
    const int innerTop = r.Top + s.wt, innerBottom = r.Bottom - s.wb;
    const int innerLeft = r.Left + s.wl, innerRight = r.Right - s.wr;
    // Right and bottom pieces are located from the frame's far edges. With a frame of 30 and
    // borders of 10, the middle is 10 wide and the right border starts at x0 + 20.
    const int rightSrc = s.x0 + s.wl + s.mw;
    const int bottomSrc = s.y0 + s.ph - s.wb;
    // Serves the left and the right edge: the width stays fixed, and only the height is stretched
    // or repeated.
    auto vertical = [&](int dstX, int srcX, int width) {
        if (stretchPieces) {
            copy.stretch(TRect{dstX, innerTop, dstX + width, innerBottom},
                         TRect{srcX, s.y0 + s.wt, srcX + width, s.y0 + s.wt + s.mh}, false);
            return;
        }
        tileBand(innerTop, innerBottom, s.mh, [&](int pos, int len) {
            copy.tile(TRect{dstX, pos, dstX + width, pos + len},
                      TRect{srcX, s.y0 + s.wt, srcX + width, s.y0 + s.wt + s.mh});
        });
    };
    // The same for the top and bottom edges, with the height fixed and the width stretched or
    // repeated.
    auto horizontal = [&](int dstY, int srcY, int height) {
        if (stretchPieces) {
            copy.stretch(TRect{innerLeft, dstY, innerRight, dstY + height},
                         TRect{s.x0 + s.wl, srcY, s.x0 + s.wl + s.mw, srcY + height}, false);
            return;
        }
        tileBand(innerLeft, innerRight, s.mw, [&](int pos, int len) {
            copy.tile(TRect{pos, dstY, pos + len, dstY + height},
                      TRect{s.x0 + s.wl, srcY, s.x0 + s.wl + s.mw, srcY + height});
        });
    };
    copy.corner(TRect{r.Left, r.Top, r.Left + s.wl, r.Top + s.wt}, TRect{s.x0, s.y0, s.x0 + s.wl, s.y0 + s.wt});
    vertical(r.Left, s.x0, s.wl);
    horizontal(r.Top, s.y0, s.wt);
    copy.corner(TRect{r.Left, innerBottom, r.Left + s.wl, r.Bottom}, TRect{s.x0, bottomSrc, s.x0 + s.wl, bottomSrc + s.wb});
    horizontal(innerBottom, bottomSrc, s.wb);
    copy.corner(TRect{innerRight, innerBottom, r.Right, r.Bottom}, TRect{rightSrc, bottomSrc, rightSrc + s.wr, bottomSrc + s.wb});
    copy.corner(TRect{innerRight, r.Top, r.Right, r.Top + s.wt}, TRect{rightSrc, s.y0, rightSrc + s.wr, s.y0 + s.wt});
    vertical(innerRight, rightSrc, s.wr);
    if (!centre) return;
    const TRect centreSrc{s.x0 + s.wl, s.y0 + s.wt, s.x0 + s.wl + s.mw, s.y0 + s.wt + s.mh};
    if (stretchPieces) {
        // The centre is the only piece that asks for smooth scaling; the edges pass false.
        copy.stretch(TRect{innerLeft, innerTop, innerRight, innerBottom}, centreSrc, true);
        return;
    }
    // Repeats the tile in both directions, one band of rows after another.
    tileBand(innerTop, innerBottom, s.mh, [&](int y, int height) {
        tileBand(innerLeft, innerRight, s.mw, [&](int x, int width) {
            copy.tile(TRect{x, y, x + width, y + height}, centreSrc);
        });
    });
}

// Masked entries: corners take the caller's background, edges and centre none.
class MaskedCopier : public PieceCopier {
public:
    // Holds references to the cache info and the entry, so both must outlive the copier;
    // drawSkinRect keeps it on the stack for one drawing.
    MaskedCopier(TBitmap* dst, TBitmap* src, const TCacheInfo& ci, bool takeBackground, const TvMaskData& md,
                 int maskOffset, bool withAlpha)
        : dst_(dst), src_(src), ci_(ci), takeBackground_(takeBackground), md_(md), maskOffset_(maskOffset),
          withAlpha_(withAlpha) {}
    void corner(const TRect& d, const TRect& s) override { copy(d, s, ci_, takeBackground_); }
    // Edge and centre pieces get EmptyCI, so the caller's background does not reach their
    // key-coloured pixels.
    void tile(const TRect& d, const TRect& s) override { copy(d, s, EmptyCI, false); }
    void stretch(const TRect& d, const TRect& s, bool smooth) override {
        // Both functions share one signature, so the choice between building alpha and plain
        // blending is made once, here.
        auto f = withAlpha_ ? &StretchBltMask32 : &StretchBltMask;
        f(d.Left, d.Top, d.Width(), d.Height(), s.Left, s.Top, s.Width(), s.Height(), dst_, src_, maskOffset_, smooth);
    }

private:
    void copy(const TRect& d, const TRect& s, const TCacheInfo& ci, bool takeBackground) {
        // takeBackground matters to CopyByMask alone; CopyByMask32 decides from the cache info
        // itself.
        if (withAlpha_)
            CopyByMask32(d, s, dst_, src_, ci, md_);
        else
            CopyByMask(d, s, dst_, src_, ci, takeBackground, md_);
    }
    TBitmap* dst_;
    TBitmap* src_;
    const TCacheInfo& ci_;
    bool takeBackground_;
    const TvMaskData& md_;
    // Used for stretching only. The copying functions work out the mask's place from the entry
    // they are given.
    int maskOffset_;
    bool withAlpha_;
};

// Entries without a mask: the key colour marks transparent corner pixels; the rest is copied.
class PlainCopier : public PieceCopier {
public:
    PlainCopier(TBitmap* dst, TBitmap* src, const TCacheInfo& ci, bool takeBackground)
        : dst_(dst), src_(src), ci_(ci), takeBackground_(takeBackground) {}
    void corner(const TRect& d, const TRect& s) override {
        // The inclusive rectangle built below subtracts 1 from each far edge, which would invert
        // an empty one.
        if (d.IsEmpty() || s.IsEmpty()) return;
        CopyTransRect(dst_, src_, d.Left, d.Top, TRect{s.Left, s.Top, s.Right - 1, s.Bottom - 1}, 0xFF00FF, ci_,
                      takeBackground_);
    }
    // The target's size limits the copy, which cuts the last tile. Pixels of the key colour are
    // copied like any other.
    void tile(const TRect& d, const TRect& s) override {
        BitBlt(dst_->Canvas()->Handle(), d.Left, d.Top, d.Width(), d.Height(), src_->Canvas()->Handle(), s.Left, s.Top,
               SRCCOPY);
    }
    // The smooth request is ignored; the stretch mode that drawSkinRect set on the target decides
    // how pixels are dropped.
    void stretch(const TRect& d, const TRect& s, bool) override {
        StretchBlt(dst_->Canvas()->Handle(), d.Left, d.Top, d.Width(), d.Height(), src_->Canvas()->Handle(), s.Left,
                   s.Top, s.Width(), s.Height(), SRCCOPY);
    }

private:
    TBitmap* dst_;
    TBitmap* src_;
    const TCacheInfo& ci_;
    bool takeBackground_;
};

// Shared body of DrawSkinRect and DrawSkinRect32: checks the entry, measures the frame, then gives
// drawNine a copier that suits the entry. Frames lie side by side in the source, and a mask lies
// directly below its picture.
void drawSkinRect(TBitmap* bitmap, const TRect& r, const TCacheInfo& ci, const TvMaskData& md, int state,
                  bool updateCorners, bool withAlpha) {
    // Flag bit 2 means that the normal state has no look of its own, so state 0 draws nothing. An
    // owner manager is required even when the entry has its own image.
    if (!bitmap || (state == 0 && (md.DrawFlags & 2)) || r.Width() < 2 || r.Height() < 2 || !md.OwnerManager) return;
    TBitmap* src = sourceOf(md);
    if (!src || md.FrameCount < 1) return;
    NineSlice s{md.LeftBorder, md.TopBorder, md.RightBorder, md.BottomBorder, 0, 0, 0, 0, 0};
    // Shrinking has to come before the middle is measured. If borders of 10 in a frame of 30
    // shrink to 5, the middle grows to 20 and the right piece still takes the outermost 5 columns.
    shrinkBorders(r.Width(), s.wl, s.wr);
    shrinkBorders(r.Height(), s.wt, s.wb);
    if (state >= md.FrameCount) state = md.FrameCount - 1;
    const int fw = WidthOfImage(md);
    s.ph = HeightOfImage(md);
    const int maskOffset = md.MaskKind != 0 ? s.ph : 0;
    const bool stretchPieces = (md.DrawFlags & 1) != 0;
    // COLORONCOLOR drops surplus rows and columns instead of merging them, so no mixed colours
    // appear.
    if (stretchPieces) SetStretchBltMode(bitmap->Canvas()->Handle(), COLORONCOLOR);
    s.mw = fw - s.wl - s.wr;
    s.mh = s.ph - s.wt - s.wb;
    // Borders wider or higher than the frame leave no valid middle, and the whole drawing is given
    // up.
    if (s.mw < 0 || s.mh < 0) return;
    // With SrcRect.Left at 100 and frames 20 wide, state 2 starts at 140.
    s.x0 = md.SrcRect.Left + state * fw;
    s.y0 = md.SrcRect.Top;
    const bool takeBackground = updateCorners && md.CornerKind > 0;
    const bool centre = (md.DrawFlags & 4) != 0;
    if (md.MaskKind != 0) {
        MaskedCopier copier(bitmap, src, ci, takeBackground, md, maskOffset, withAlpha);
        drawNine(r, s, stretchPieces, centre, copier);
    } else {
        // When alpha is built, corners take the background whatever the entry's corner setting
        // says.
        PlainCopier copier(bitmap, src, ci, withAlpha ? true : takeBackground);
        drawNine(r, s, stretchPieces, centre, copier);
    }
}

// The block both rectangles allow, with negative origins removed; false when empty.
bool clipBlock(TRect& dr, TRect& sr, TBitmap* dst, TBitmap* src, int& columns, int& rows) {
    // Counts are limited by both rectangles and by both bitmaps' far edges; the near edges follow
    // below.
    rows = std::min({dr.Height(), sr.Height(), dst->Height() - dr.Top, src->Height() - sr.Top});
    columns = std::min({dr.Width(), sr.Width(), dst->Width() - dr.Left, src->Width() - sr.Left});
    if (rows <= 0 || columns <= 0) return false;
    // Moves both origins by the same amount so that source and target pixels stay paired. A target
    // at -3 with a source at 10 and a count of 20 becomes 0, 13 and 17.
    auto raise = [](int& a, int& b, int& count) {
        const int low = std::min(a, b);
        if (low >= 0) return;
        a -= low;
        b -= low;
        count += low;
    };
    raise(dr.Left, sr.Left, columns);
    raise(dr.Top, sr.Top, rows);
    return rows > 0 && columns > 0;
}

// Reads from the owner's master bitmap, not from an image of the entry's own. Ordinary pixels are
// mixed by the mask; pixels of the key colour show the background or are left, depending on the
// last argument.
void copyMaster(TRect dr, TRect sr, TBitmap* bitmap, const TCacheInfo& ci, const TvMaskData& md, bool keyShowsBackground) {
    if (!bitmap || !md.OwnerManager) return;
    TBitmap* src = md.OwnerManager->MasterBitmap();
    int columns = 0, rows = 0;
    if (!src || !clipBlock(dr, sr, bitmap, src, columns, rows)) return;
    // Half the entry's height: the picture is the upper half and the mask the lower one.
    const int maskDown = md.SrcRect.Height() / 2;
    for (int j = 0; j < rows; ++j) {
        const int maskRow = sr.Top + j + maskDown;
        // Later rows have their mask even further down, so none of them could be read either.
        if (maskRow >= src->Height()) break;
        const std::uint32_t* p = scanLine32(src, sr.Top + j) + sr.Left;
        const std::uint32_t* k = scanLine32(src, maskRow) + sr.Left;
        std::uint32_t* d = scanLine32(bitmap, dr.Top + j) + dr.Left;
        for (int i = 0; i < columns; ++i) {
            if (p[i] != kKey) {
                // The target's alpha is kept, and only the three colours are mixed.
                std::uint32_t out = d[i] & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int dc = shiftedByte(d[i], shift), pc = shiftedByte(p[i], shift), kc = shiftedByte(k[i], shift);
                    // Mask 0 gives the picture exactly, and higher values let more of the target
                    // through. A target of 40, a picture of 200 and a mask of 64 give (-160 * 64 +
                    // 51200) >> 8 = 160.
                    out |= static_cast<std::uint32_t>((((dc - pc) * kc + pc * 256) >> 8) & 0xFF) << shift;
                }
                d[i] = out;
                continue;
            }
            if (!keyShowsBackground) continue;
            const bool plain = ci.PlainColor != 0xFF00FF;
            if (ci.IsValid) {
                // A plain background colour goes before a background picture.
                if (plain) {
                    d[i] = (d[i] & 0xFF000000u) | (SwapRedBlue(ci.PlainColor) & 0x00FFFFFFu);
                    continue;
                }
                TBitmap* parent = ci.SourceBitmap;
                if (!parent) continue;
                // SourceX and SourceY shift a target position to its place in the background
                // picture.
                const int px = dr.Left + ci.SourceX + i, py = dr.Top + ci.SourceY + j;
                if (px >= parent->Width()) break;
                if (px < 0 || py < 0 || py >= parent->Height()) continue;
                d[i] = scanLine32(parent, py)[px];
            } else if (plain) {
                d[i] = SwapRedBlue(ci.PlainColor) & 0x00FFFFFFu;
            }
        }
    }
}

}  // namespace

int WidthOfImage(const TvMaskData& md) {
    // A frame count of 0 would otherwise be a divisor; callers get a width of 0.
    if (md.FrameCount == 0) return 0;
    if (md.FrameCount == 1) return md.SrcRect.Width();
    return SkinDiv(md.SrcRect.Width(), md.FrameCount);
}

int HeightOfImage(const TvMaskData& md) {
    // The height of one picture without its masks. MaskKind 1 halves the entry, rounding down, so
    // 41 gives 20; other values divide by MaskKind + 1, which is why -1 is answered separately
    // instead of dividing by 0.
    switch (md.MaskKind) {
    case 0: return md.SrcRect.Height();
    case 1: return md.SrcRect.Height() / 2;
    case -1: return 0;
    default: return SkinDiv(md.SrcRect.Height(), md.MaskKind + 1);
    }
}

// The filling flag and the manager have no effect: the entry's own flags decide about the centre,
// and its OwnerManager supplies the bitmap.
void DrawSkinRect(TBitmap* bitmap, const TRect& r, bool, const TCacheInfo& ci, const TvMaskData& md, int state,
                  bool updateCorners, TvSkinManager*) {
    drawSkinRect(bitmap, r, ci, md, state, updateCorners, false);
}

// Always asks for corner backgrounds and builds alpha; the filling flag and the manager are
// ignored here too.
void DrawSkinRect32(TBitmap* bitmap, const TRect& r, bool, const TCacheInfo& ci, const TvMaskData& md, int state,
                    TvSkinManager*) {
    drawSkinRect(bitmap, r, ci, md, state, true, true);
}

// Ignores the entry's border widths and cuts the frame into thirds. Entries with an image of their
// own are not drawn, because all pieces come from the master bitmap.
void DrawSmallSkinRect(TBitmap* bitmap, const TRect& r, bool, const TCacheInfo& ci, const TvMaskData& md, int state) {
    if (!bitmap || md.ImageBitmap || !md.OwnerManager || r.Width() < 2 || r.Height() < 2 || md.FrameCount == 0) return;
    TBitmap* master = md.OwnerManager->MasterBitmap();
    if (!master) return;
    if (state >= md.FrameCount) state = md.FrameCount - 1;
    const int srcWidth = md.SrcRect.Width(), srcHeight = md.SrcRect.Height();
    // Multiplying before dividing keeps rounding errors from adding up from frame to frame.
    const int x0 = md.SrcRect.Left + SkinDiv(srcWidth * state, md.FrameCount), y0 = md.SrcRect.Top;
    const int ph = SkinDiv(srcHeight, md.MaskKind + 1);
    // For a source of 90 by 60 with one frame and MaskKind 1, the picture is 30 high and the
    // slices are 30 by 10.
    const int sw = SkinDiv(srcWidth, 3 * md.FrameCount), sh = SkinDiv(srcHeight, 3 * (md.MaskKind + 1));
    int wl = sw, wr = sw, wt = sh, wb = sh;
    // When two slices do not fit, they share the width and the right one takes the odd pixel: 7
    // becomes 3 and 4.
    if (r.Width() < 2 * sw) {
        wl = r.Width() / 2;
        wr = wl + r.Width() % 2;
    }
    if (r.Height() < 2 * sh) {
        wt = r.Height() / 2;
        wb = wt + r.Height() % 2;
    }
    // Right and bottom slices are measured back from the far edge, so narrowed ones keep their
    // outermost pixels.
    const int rightSrc = x0 + 3 * sw - wr, bottomSrc = y0 + ph - wb;
    const int innerLeft = r.Left + wl, innerRight = r.Right - wr, innerTop = r.Top + wt, innerBottom = r.Bottom - wb;
    const bool masked = md.MaskKind != 0;
    // Masked entries are tiled even when the stretch flag is set.
    const bool stretchPieces = !masked && (md.DrawFlags & 1);
    // Unmasked corners go through CopyTransRect, whose source rectangle is inclusive, so both far
    // edges lose 1.
    auto corner = [&](const TRect& d, const TRect& s) {
        if (masked)
            CopyMasterRect(d, s, bitmap, ci, md);
        else if (!d.IsEmpty() && !s.IsEmpty())
            CopyTransRect(bitmap, master, d.Left, d.Top, TRect{s.Left, s.Top, s.Right - 1, s.Bottom - 1}, 0xFF00FF, ci, true);
    };
    auto piece = [&](const TRect& d, const TRect& s, const TCacheInfo& pieceCi) {
        if (masked)
            CopyMasterRect(d, s, bitmap, pieceCi, md);
        else
            BitBlt(bitmap->Canvas()->Handle(), d.Left, d.Top, d.Width(), d.Height(), master->Canvas()->Handle(), s.Left,
                   s.Top, SRCCOPY);
    };
    // Fills one strip, either with a single stretch or by repeating the tile along the chosen
    // axis.
    auto band = [&](const TRect& whole, const TRect& tileSrc, bool alongX, const TCacheInfo& pieceCi) {
        if (stretchPieces) {
            StretchBlt(bitmap->Canvas()->Handle(), whole.Left, whole.Top, whole.Width(), whole.Height(),
                       master->Canvas()->Handle(), tileSrc.Left, tileSrc.Top, tileSrc.Width(), tileSrc.Height(), SRCCOPY);
            return;
        }
        if (alongX)
            tileBand(whole.Left, whole.Right, sw, [&](int pos, int len) {
                piece(TRect{pos, whole.Top, pos + len, whole.Bottom}, tileSrc, pieceCi);
            });
        else
            tileBand(whole.Top, whole.Bottom, sh, [&](int pos, int len) {
                piece(TRect{whole.Left, pos, whole.Right, pos + len}, tileSrc, pieceCi);
            });
    };
    corner(TRect{r.Left, r.Top, innerLeft, innerTop}, TRect{x0, y0, x0 + wl, y0 + wt});
    // Unlike in drawNine, the edges get the caller's background here; the centre below gets
    // EmptyCI.
    band(TRect{r.Left, innerTop, innerLeft, innerBottom}, TRect{x0, y0 + sh, x0 + wl, y0 + 2 * sh}, false, ci);
    band(TRect{innerLeft, r.Top, innerRight, innerTop}, TRect{x0 + sw, y0, x0 + 2 * sw, y0 + wt}, true, ci);
    corner(TRect{r.Left, innerBottom, innerLeft, r.Bottom}, TRect{x0, bottomSrc, x0 + wl, bottomSrc + wb});
    band(TRect{innerLeft, innerBottom, innerRight, r.Bottom}, TRect{x0 + sw, bottomSrc, x0 + 2 * sw, bottomSrc + wb}, true, ci);
    corner(TRect{innerRight, innerBottom, r.Right, r.Bottom}, TRect{rightSrc, bottomSrc, rightSrc + wr, bottomSrc + wb});
    corner(TRect{innerRight, r.Top, r.Right, innerTop}, TRect{rightSrc, y0, rightSrc + wr, y0 + wt});
    band(TRect{innerRight, innerTop, r.Right, innerBottom}, TRect{rightSrc, y0 + sh, rightSrc + wr, y0 + 2 * sh}, false, ci);
    if (!(md.DrawFlags & 4)) return;
    const TRect centreSrc{x0 + sw, y0 + sh, x0 + 2 * sw, y0 + 2 * sh};
    if (stretchPieces) {
        band(TRect{innerLeft, innerTop, innerRight, innerBottom}, centreSrc, true, EmptyCI);
        return;
    }
    // Each step covers one band of rows, and the inner call repeats the tile across it.
    tileBand(innerTop, innerBottom, sh, [&](int y, int height) {
        band(TRect{innerLeft, y, innerRight, y + height}, centreSrc, true, EmptyCI);
    });
}

namespace {

// Shared steps of the two masked stretches; `combine(dst, picture, mask)` mixes one pixel.
template <typename Combine, typename Single>
void stretchMasked(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, TBitmap* dst, TBitmap* src,
                   int maskOffset, bool smooth, Combine combine, Single single) {
    // A negative target origin is refused, not clipped; only the far edges are cut, further down.
    if (!dst || !src || dx < 0 || dy < 0 || dw < 1 || dh < 1 || dst->Width() < 2 || dst->Height() < 2) return;
    // Without a mask there is nothing to mix, so GDI stretches straight onto the target.
    if (maskOffset == 0) {
        StretchBlt(dst->Canvas()->Handle(), dx, dy, dw, dh, src->Canvas()->Handle(), sx, sy, sw, sh, SRCCOPY);
        return;
    }
    if (src->Width() < sx + sw || src->Height() < sy + sh) return;
    const int my = sy + maskOffset;
    // A single source pixel has one colour and one mask value, so the area can be filled without
    // temporary bitmaps.
    if (smooth && sw == 1 && sh == 1) {
        if (src->Height() <= my) return;
        const std::uint32_t c = scanLine32(src, sy)[sx];
        const int m = shiftedByte(scanLine32(src, my)[sx], 16);
        // Mask 255 keeps the target everywhere, and mask 0 replaces it completely; only values
        // between them need mixing.
        if (m == 255) return;
        if (m == 0) {
            // FillRect32 expects a TColor, so the scan-line value is swapped here and swapped back
            // there.
            FillRect32(dst, TRect{dx, dy, dx + dw, dy + dh}, SwapRedBlue(c) & 0x00FFFFFFu, 255);
            return;
        }
        const int bottom = std::min(dy + dh, dst->Height()), right = std::min(dx + dw, dst->Width());
        for (int y = dy; y < bottom; ++y) {
            std::uint32_t* line = scanLine32(dst, y);
            for (int x = dx; x < right; ++x) line[x] = single(line[x], c, m);
        }
        return;
    }
    std::unique_ptr<TBitmap> picture(CreateBmp32(dw, dh));
    std::unique_ptr<TBitmap> mask(CreateBmp32(dw, dh));
    // The resampler is used on request, or when the piece shrinks in one direction and keeps its
    // size in the other.
    const bool resample = ((sw > dw && sh == dh) || (sw == dw && sh > dh) || smooth) && dw > 1 && dh > 1;
    if (resample) {
        // At least 2 by 2, so a source one pixel wide or high leaves a spare column or row. Those
        // are filled with copies of the first, so that the blank pixels do not bleed into the
        // result.
        std::unique_ptr<TBitmap> work(CreateBmp32(std::max(sw, 2), std::max(sh, 2)));
        auto load = [&](int top) {
            BitBlt(work->Canvas()->Handle(), 0, 0, sw, sh, src->Canvas()->Handle(), sx, top, SRCCOPY);
            if (sw == 1)
                for (int y = 0; y < work->Height(); ++y) scanLine32(work.get(), y)[1] = scanLine32(work.get(), y)[0];
            // Runs after the column copy, so the second row receives the doubled column as well.
            if (sh == 1) std::copy_n(scanLine32(work.get(), 0), work->Width(), scanLine32(work.get(), 1));
        };
        load(sy);
        Stretch(work.get(), picture.get(), dw, dh, ftMitchell);
        // Reuses the same work bitmap, so the picture has to be resampled before the mask is
        // loaded over it.
        load(my);
        Stretch(work.get(), mask.get(), dw, dh, ftHermite);
    } else {
        StretchBlt(picture->Canvas()->Handle(), 0, 0, dw, dh, src->Canvas()->Handle(), sx, sy, sw, sh, SRCCOPY);
        // Picture and mask are stretched by the same measure, which keeps each pixel paired with
        // its mask value.
        StretchBlt(mask->Canvas()->Handle(), 0, 0, dw, dh, src->Canvas()->Handle(), sx, my, sw, sh, SRCCOPY);
    }
    // Cut only now, after scaling to the full size; cutting earlier would change the scale of the
    // visible part.
    dh = std::min(dh, dst->Height() - dy);
    const int columns = std::min(dw, dst->Width() - dx);
    for (int j = 0; j < dh; ++j) {
        std::uint32_t* line = scanLine32(dst, dy + j) + dx;
        const std::uint32_t* p = scanLine32(picture.get(), j);
        const std::uint32_t* k = scanLine32(mask.get(), j);
        for (int i = 0; i < columns; ++i) line[i] = combine(line[i], p[i], k[i]);
    }
}

// Mixes each channel by the mask's value for that same channel, and always makes the pixel opaque.
std::uint32_t maskBlend(std::uint32_t d, std::uint32_t p, std::uint32_t k) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = shiftedByte(d, shift), pc = shiftedByte(p, shift), kc = shiftedByte(k, shift);
        out |= static_cast<std::uint32_t>((((dc - pc) * kc + pc * 256) >> 8) & 0xFF) << shift;
    }
    return out;
}

// The alpha-building mix of one pixel by mask value m (0 opaque picture, 255 keeps the target).
std::uint32_t alphaBlend(std::uint32_t d, std::uint32_t p, int m) {
    if (m == 0) return 0xFF000000u | (p & 0x00FFFFFFu);
    if (m == 255) return d;
    const int a = shiftedByte(d, 24);
    // The target counts for no more than its own alpha. If that is 0, f is 0, the colour comes
    // from the picture alone, and m = 100 gives alpha 155.
    const int f = std::min(m, a);
    std::uint32_t out = static_cast<std::uint32_t>(std::max(255 - m, a)) << 24;
    // With an opaque target of 200, a picture of 50 and m = 100, a channel becomes (100 * 200 + 50
    // * 155) >> 8 = 108, and alpha stays 255.
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<std::uint32_t>(((f * shiftedByte(d, shift) + shiftedByte(p, shift) * (255 - f)) >> 8) & 0xFF) << shift;
    return out;
}

}  // namespace

void StretchBltMask(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, TBitmap* dst, TBitmap* src,
                    int maskOffset, bool smooth) {
    stretchMasked(dx, dy, dw, dh, sx, sy, sw, sh, dst, src, maskOffset, smooth, maskBlend,
                  [](std::uint32_t d, std::uint32_t c, int m) {
                      // The single-pixel path keeps the target's alpha, whereas maskBlend sets it
                      // to 255.
                      std::uint32_t out = d & 0xFF000000u;
                      for (int shift = 0; shift < 24; shift += 8) {
                          const int dc = shiftedByte(d, shift), cc = shiftedByte(c, shift);
                          out |= static_cast<std::uint32_t>((((dc - cc) * m + cc * 256) >> 8) & 0xFF) << shift;
                      }
                      return out;
                  });
}

void StretchBltMask32(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, TBitmap* dst, TBitmap* src,
                      int maskOffset, bool smooth) {
    // Only the mask's red channel counts here, and both paths use the same mix.
    stretchMasked(dx, dy, dw, dh, sx, sy, sw, sh, dst, src, maskOffset, smooth,
                  [](std::uint32_t d, std::uint32_t p, std::uint32_t k) { return alphaBlend(d, p, shiftedByte(k, 16)); },
                  [](std::uint32_t d, std::uint32_t c, int m) { return alphaBlend(d, c, m); });
}

void CopyMasterRect(TRect dr, TRect sr, TBitmap* bitmap, const TCacheInfo& ci, const TvMaskData& md) {
    copyMaster(dr, sr, bitmap, ci, md, true);
}

// Differs from CopyMasterRect in one point: pixels of the key colour are left as they are, and the
// cache info is not used.
void CopyMasterRectA(TRect dr, TRect sr, TBitmap* bitmap, const TCacheInfo& ci, const TvMaskData& md) {
    copyMaster(dr, sr, bitmap, ci, md, false);
}

// Copies a masked piece and works out the target's alpha. Pixels of the key colour take the
// background picture if there is one and become transparent otherwise.
void CopyByMask32(TRect dr, TRect sr, TBitmap* dst, TBitmap* src, const TCacheInfo& ci, const TvMaskData& md) {
    if (!dst || !src) return;
    int columns = 0, rows = 0;
    if (!clipBlock(dr, sr, dst, src, columns, rows)) return;
    const bool background = ci.IsValid && ci.SourceBitmap;
    // Rows that would lie below the background picture are not drawn at all. This comes after
    // clipBlock, because it uses the corrected target origin.
    if (background) rows = std::min(rows, ci.SourceBitmap->Height() - ci.SourceY - dr.Top);
    if (rows <= 0) return;
    // Limited so that the last mask row still lies inside the source bitmap.
    const int maskTop = std::min(sr.Top + md.SrcRect.Height() / 2, src->Height() - rows);
    if (maskTop < 0) return;
    for (int j = 0; j < rows; ++j) {
        const std::uint32_t* p = scanLine32(src, sr.Top + j) + sr.Left;
        const std::uint32_t* k = scanLine32(src, maskTop + j) + sr.Left;
        std::uint32_t* d = scanLine32(dst, dr.Top + j) + dr.Left;
        for (int i = 0; i < columns; ++i) {
            if (p[i] == kKey) {
                if (background) {
                    // Target position moved to the background picture's coordinates.
                    const int px = ci.SourceX + dr.Left + i, py = dr.Top + j + ci.SourceY;
                    // Parent positions outside its picture leave the pixel.
                    if (px >= 0 && py >= 0 && px < ci.SourceBitmap->Width() && py < ci.SourceBitmap->Height())
                        d[i] = scanLine32(ci.SourceBitmap, py)[px];
                } else {
                    // Keeps the colour bits and clears only the alpha.
                    d[i] &= 0x00FFFFFFu;
                }
                continue;
            }
            // Red of the mask: 0 takes the picture, 255 keeps nearly all of the target.
            const int b = shiftedByte(k[i], 16);
            std::uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8)
                out |= static_cast<std::uint32_t>(((b * shiftedByte(d[i], shift) + shiftedByte(p[i], shift) * (255 - b)) >> 8) & 0xFF)
                       << shift;
            const int a = shiftedByte(d[i], 24);
            // Coverage never falls below what the target had: alpha 0 with a mask of 55 gives 200,
            // and alpha 128 with a mask of 200 stays 128. The two special cases agree with the
            // maximum.
            const int alpha = a == 0 ? 255 - b : (a == 255 ? 255 : std::max(255 - b, a));
            d[i] = out | (static_cast<std::uint32_t>(alpha) << 24);
        }
    }
}

// Mixes a glyph into the target by its mask, raising the target's alpha. Negative origins are not
// handled here; DrawSkinGlyph removes them first.
void BlendGlyphByMask(TRect dr, TRect sr, TBitmap* dst, TBitmap* src, TColor, int mode, const TvMaskData& md) {
    if (!dst || !src) return;
    const int ph = SkinDiv(md.SrcRect.Height(), md.MaskKind + 1);
    // These are last indexes, not counts, so 0 still means one row. The last term keeps the mask
    // row, ph rows below the picture row, inside the source.
    int lastRow = std::min({dr.Bottom - dr.Top, sr.Bottom - sr.Top, dst->Height() - dr.Top - 1,
                            src->Height() - sr.Top - ph - 1});
    int lastColumn = std::min({dr.Right - dr.Left, sr.Right - sr.Left, dst->Width() - dr.Left - 1});
    if (md.FrameCount < 1) {
        lastRow = std::min(lastRow, ph - sr.Top - 1);
        lastColumn = std::min(lastColumn, src->Width() - sr.Left - 1);
    }
    if (lastRow < 0 || lastColumn < 0) return;
    if (md.MaskKind == 0) {
        CopyTransRectA(dst, src, dr.Left, dr.Top, TRect{sr.Left, sr.Top, sr.Left + lastColumn, sr.Top + lastRow}, 0xFF00FF,
                       EmptyCI);
        return;
    }
    if (src->Height() < sr.Top + lastRow || dst->PixelFormat() != pf32bit) return;
    for (int j = 0; j <= lastRow; ++j) {
        const std::uint32_t* p = scanLine32(src, sr.Top + j) + sr.Left;
        const std::uint32_t* k = scanLine32(src, sr.Top + j + ph) + sr.Left;
        std::uint32_t* d = scanLine32(dst, dr.Top + j) + dr.Left;
        for (int i = 0; i <= lastColumn; ++i) {
            const int maskRed = shiftedByte(k[i], 16);
            // Pixels of the key colour and those the mask hides completely keep their colour and
            // alpha.
            if (p[i] == kKey || maskRed == 255) continue;
            std::uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                // In the faded look 60 becomes 160, so more of the target shows; values above 154
                // stop at 255, which prevents an overflow.
                int kc = shiftedByte(k[i], shift);
                // The faded look lightens the mask.
                if (mode != 1) kc = kc > 154 ? 255 : kc + 100;
                const int dc = shiftedByte(d[i], shift), pc = shiftedByte(p[i], shift);
                out |= static_cast<std::uint32_t>((((dc - pc) * kc + pc * 256) >> 8) & 0xFF) << shift;
            }
            const int a = shiftedByte(d[i], 24);
            // Both factors are zero or negative, so alpha can only grow: 100 with a mask of 55
            // gives 100 + 121 = 221. The unlightened mask is used, so fading changes the colours
            // but not the coverage.
            const int alpha = a + (((a - 255) * (maskRed - 255)) >> 8);
            d[i] = out | (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24);
        }
    }
}

// Finds the frame of the glyph, cuts off what hangs over the left or top edge, and chooses the
// copy by mask and mode.
void DrawSkinGlyph(TBitmap* bitmap, TPoint p, int state, int mode, const TvMaskData& md, const TCacheInfo& ci) {
    if (!bitmap) return;
    const int fw = WidthOfImage(md), ph = HeightOfImage(md);
    if (state >= md.FrameCount) state = md.FrameCount - 1;
    const int x0 = md.SrcRect.Left + std::max(state, 0) * fw;
    // Both rectangles are inclusive, hence the -1 on the far edges.
    TRect sr{x0, md.SrcRect.Top, x0 + fw - 1, md.SrcRect.Top + ph - 1};
    TRect dr{p.X, p.Y, p.X + fw - 1, p.Y + ph - 1};
    // A glyph hanging over the left or top edge shows its part inside the bitmap.
    if (dr.Left < 0) {
        // dr.Left is negative, so this moves the source to the right: at -3 its first three
        // columns are skipped.
        sr.Left -= dr.Left;
        dr.Left = 0;
    }
    if (dr.Top < 0) {
        sr.Top -= dr.Top;
        dr.Top = 0;
    }
    if (md.ImageBitmap) {
        // An image smaller than the entry's source rectangle is not drawn, not even in part.
        if (md.ImageBitmap->Width() >= md.SrcRect.Right && md.ImageBitmap->Height() >= md.SrcRect.Bottom)
            BlendGlyphByMask(dr, sr, bitmap, md.ImageBitmap, 0xFF00FF, mode, md);
        return;
    }
    if (!md.OwnerManager || md.FrameCount == 0) return;
    TBitmap* master = md.OwnerManager->MasterBitmap();
    if (md.MaskKind >= 1)
        BlendGlyphByMask(dr, sr, bitmap, master, 0xFF00FF, mode, md);
    else if (mode == 1)
        CopyTransRect(bitmap, master, dr.Left, dr.Top, sr, 0xFF00FF, ci, true);
    else
        BlendTransRectangle(bitmap, dr.Left, dr.Top, master, sr, 0.5, 0xFF00FF);
}

void FillTransPixels32(TBitmap* dst, TBitmap* src, const TRect& r, TPoint p, int imageIndex, TvSkinManager* manager,
                       int cornerCode) {
    // Replaces target pixels by those of src wherever a test pixel has the key colour. The test
    // pixel comes from a skin entry's corner or, with index -1, from the target itself.
    if (!dst || !src) return;
    const int columns = std::min(WidthOf(r, true), src->Width() - p.X);
    const int rows = std::min(HeightOf(r, true), src->Height() - p.Y);
    const TvMaskData* md = nullptr;
    TBitmap* templ = nullptr;
    int tx = 0, ty = 0;
    if (imageIndex != -1) {
        if (!manager || !manager->IsValidImgIndex(imageIndex)) return;
        md = &manager->SkinImages()[static_cast<std::size_t>(imageIndex)];
        templ = sourceOf(*md);
        if (!templ) return;
        const int fw = WidthOfImage(*md), ph = HeightOfImage(*md);
        tx = md->SrcRect.Left;
        ty = md->SrcRect.Top;
        // Codes 14 and 17 move the test area to the right border and 16 and 17 to the bottom one,
        // so 17 means the lower right corner; other codes stay at the upper left.
        if (cornerCode == 14 || cornerCode == 17) tx += fw - md->RightBorder;
        if (cornerCode == 16 || cornerCode == 17) ty += ph - md->BottomBorder;
    }
    for (int j = 0; j < rows; ++j) {
        const int dy = r.Top + j, sy = p.Y + j;
        if (dy < 0 || dy >= dst->Height() || sy < 0) continue;
        if (templ && (ty + j < 0 || ty + j >= templ->Height())) continue;
        for (int i = 0; i < columns; ++i) {
            const int dx = r.Left + i, sx = p.X + i;
            if (dx < 0 || dx >= dst->Width() || sx < 0) continue;
            // A reference, so the assignment below writes into the scan line; without a template
            // the old value is read from it first.
            std::uint32_t& d = scanLine32(dst, dy)[dx];
            std::uint32_t test;
            if (templ) {
                if (tx + i < 0 || tx + i >= templ->Width()) continue;
                test = scanLine32(templ, ty + j)[tx + i];
            } else {
                test = d;
            }
            // Alpha is masked out, so the key colour matches here whatever its top byte holds.
            if ((test & 0x00FFFFFFu) == 0x00FF00FFu) d = scanLine32(src, sy)[sx];
        }
    }
}

// Repaints the transparent corner pixels of a control's cached picture with what lies behind the
// control, for the corners whose bits are set.
void UpdateCorners(TvCommonData* skinData, int state, TvCorners corners) {
    if (!skinData) return;
    TvSkinManager* manager = skinData->GetSkinManager();
    TControl* host = skinData->HostControl;
    TBitmap* cache = skinData->CacheBitmap;
    if (!manager || !manager->IsValidImgIndex(skinData->BorderImageIndex) || !cache || !host) return;
    // A copy on purpose: the frame data may be filled in below, and the manager's own entry must
    // not change.
    TvMaskData md = manager->SkinImages()[static_cast<std::size_t>(skinData->BorderImageIndex)];
    if (md.CornerKind == 0) return;
    TvnBGInfo background;
    // The background comes from the parent control or, for a windowed host without one, from the
    // parent window. With neither there is nothing to show and the cache stays as it is.
    if (host->Parent()) {
        GetBGInfo(&background, host->Parent(), false);
    } else if (auto* windowed = dynamic_cast<TWinControl*>(host); windowed && windowed->HandleAllocated()) {
        GetBGInfo(&background, GetParent(windowed->Handle()), false);
    } else {
        return;
    }
    const int w = host->Width(), h = host->Height();
    const int wl = md.LeftBorder, wt = md.TopBorder, wr = md.RightBorder, wb = md.BottomBorder;
    if (md.ImageBitmap && md.FrameCount == 0) {
        // An own image without frame data is read as three frames with a mask below: 90 by 40
        // gives frames of 30 by 20.
        md.FrameCount = 3;
        md.MaskKind = 1;
        md.SrcRect = TRect{0, 0, md.ImageBitmap->Width(), md.ImageBitmap->Height()};
    }
    if (md.FrameCount < 1) return;
    const bool fromCache = background.BgKind == btCache && background.BgBitmap;
    if (background.BgKind == btCache) {
        // Corner positions are relative to the host, so its place within the parent is added. For
        // a host at 20, corner column 3 reads column 23 plus the original SourceX.
        background.SourceX += host->Left();
        background.SourceY += host->Top();
    }
    const TColor colour = ColorToRGB(background.BgColor);
    if (state >= md.FrameCount) state = md.FrameCount - 1;
    const int fw = WidthOfImage(md), ph = HeightOfImage(md);
    const int x0 = md.SrcRect.Left + std::max(state, 0) * fw, y0 = md.SrcRect.Top;
    TBitmap* src = sourceOf(md);
    if (!src) return;
    const bool masked = md.MaskKind != 0;
    // One corner: its origin in the skin bitmap, its origin in the cache and its size.
    struct Corner {
        TvCorner bit;
        int sx, sy, cx, cy, width, height;
    };
    // Right and bottom corners are placed from the far edges of both the frame and the host.
    const Corner order[4] = {
        {scLeftTop, x0, y0, 0, 0, wl, wt},
        {scLeftBottom, x0, y0 + ph - wb, 0, h - wb, wl, wb},
        {scRightBottom, x0 + fw - wr, y0 + ph - wb, w - wr, h - wb, wr, wb},
        {scRightTop, x0 + fw - wr, y0, w - wr, 0, wr, wt},
    };
    for (const Corner& c : order) {
        if (!(corners & c.bit)) continue;
        for (int j = 0; j < c.height; ++j) {
            const int sy = c.sy + j, cy = c.cy + j;
            // The borders are not shrunk here, so on a host smaller than them w - wr or h - wb
            // turns negative and such pixels must be skipped.
            if (sy < 0 || sy >= src->Height() || cy < 0 || cy >= cache->Height()) continue;
            for (int i = 0; i < c.width; ++i) {
                const int sx = c.sx + i, cx = c.cx + i;
                if (sx < 0 || sx >= src->Width() || cx < 0 || cx >= cache->Width()) continue;
                // Only places where the skin frame itself has the key colour are repainted; the
                // rest of the corner stays.
                if (scanLine32(src, sy)[sx] != kKey) continue;
                std::uint32_t& pixel = scanLine32(cache, cy)[cx];
                if (fromCache) {
                    TBitmap* parent = background.BgBitmap;
                    const int px = cx + background.SourceX, py = cy + background.SourceY;
                    if (masked && (px >= parent->Width() || py < 0)) break;
                    if (px < 0 || py < 0 || px >= parent->Width() || py >= parent->Height()) continue;
                    // Only the colour comes from the parent; the alpha in the cache is kept.
                    pixel = (pixel & 0xFF000000u) | (scanLine32(parent, py)[px] & 0x00FFFFFFu);
                } else if (masked || colour != 0xFF00FF) {
                    pixel = SwapRedBlue(static_cast<std::uint32_t>(colour)) & 0x00FFFFFFu;
                }
            }
        }
    }
}
