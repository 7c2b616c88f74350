#pragma once
// Drawing on 32-bit bitmaps while keeping their alpha channel: pixel access and fills, the
// disabled look, text written into a 32-bit bitmap, whole sections painted for per-pixel alpha,
// and the nine-slice drawing of skin image entries with their masks and transparent corners.
// Free functions without state; UI thread (they draw on the caller's bitmaps).

#include <cstdint>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vConst.h"
#include "skin/graphics/vMaskData.h"

class TvSkinManager;
class TvCommonData;

// A pixel of a 32-bit bitmap read as one value: blue in the lowest byte, then green, red, alpha.
using TvColor = std::uint32_t;

enum TvDisabledKindItem { dkBlended = 1, dkGrayed = 2 };
using TvDisabledKind = std::uint8_t;  // dkBlended | dkGrayed bits

enum TvCorner { scLeftTop = 1, scLeftBottom = 2, scRightTop = 4, scRightBottom = 8 };
using TvCorners = std::uint8_t;  // TvCorner bits
constexpr TvCorners kAllCorners = scLeftTop | scLeftBottom | scRightTop | scRightBottom;

// ---- Pixels and byte order ----
// A point outside the bitmap reads as 0 (clear black) and is not written.
TvColor GetAPixel(TBitmap* bitmap, int x, int y);
void SetAPixel(TBitmap* bitmap, int x, int y, TvColor value);
std::uint32_t SwapLong(std::uint32_t value);
// Bytes 0 and 2 exchanged (TColor <-> scan-line order); bytes 1 and 3 kept.
std::uint32_t SwapColor(std::uint32_t value);
std::uint32_t SwapRedBlue(std::uint32_t value);
void FillLongword(void* address, int count, std::uint32_t value);

// ---- Alpha ----
// Premultiplies: every channel becomes c * a >> 8; white with alpha 0 becomes 0.
void UpdateAlpha(TBitmap* bitmap);
void UpdateAlpha(TBitmap* bitmap, const TRect& r);

// ---- Fills and blends (clipped to the bitmap unless said otherwise) ----
void FillRect32(TBitmap* bitmap, const TRect& r, TColor color, std::uint8_t alpha);
void BlendFillRect32(TBitmap* bitmap, const TRect& r, TColor color, std::uint8_t alpha, int percent);
// Not clipped: the caller keeps R inside the bitmap. With keyOnly, 0x00FF00FF pixels are left.
void FillAlphaRect(TBitmap* bitmap, const TRect& r, std::uint8_t alpha, bool keyOnly = false);
void FillDCBorder32(TBitmap* bitmap, const TRect& r, int wl, int wt, int wr, int wb, TColor color);
// R inclusive; keeps `percent` of the pixels and takes the rest from the colour.
void BlendColorRect(TBitmap* bitmap, TRect r, int percent, TColor color);
void BmpDisabledKind(TBitmap* bitmap, TvDisabledKind kind, TControl* parent, const TCacheInfo& ci, TPoint offset);
// The lower half of R2 of the mask becomes the alpha of R1 of the bitmap (255 - red).
void ConvertMaskToAlpha(TBitmap* bitmap, TBitmap* mask, const TRect& r1, const TRect& r2);

// ---- Text and whole sections ----
void WriteText32(TBitmap* bitmap, const String& text, bool enabled, TRect r, UINT flags, int sectionIndex, bool hot,
                 TvSkinManager* manager = nullptr, bool systemText = false);
void PaintItem32(int sectionIndex, bool filling, int state, const TRect& r, TPoint point, TBitmap* bitmap,
                 TvSkinManager* manager = nullptr);
void PaintItemBG32(int sectionIndex, int stateIndex, const TRect& r, TPoint point, TBitmap* bitmap,
                   TvSkinManager* manager, int unused1, int unused2, TColor customColor);

// ---- Skin image entries ----
int WidthOfImage(const TvMaskData& md);
int HeightOfImage(const TvMaskData& md);
// Nine-slice drawing of frame `state` of the entry into R of the bitmap; the corners' transparent
// pixels take the background of `ci` when `updateCorners` is set and the entry asks for it.
void DrawSkinRect(TBitmap* bitmap, const TRect& r, bool filling, const TCacheInfo& ci, const TvMaskData& md, int state,
                  bool updateCorners, TvSkinManager* manager = nullptr);
// The same building the destination's alpha.
void DrawSkinRect32(TBitmap* bitmap, const TRect& r, bool filling, const TCacheInfo& ci, const TvMaskData& md,
                    int state, TvSkinManager* manager = nullptr);
// Nine-slice drawing with slices of a third of the frame.
void DrawSmallSkinRect(TBitmap* bitmap, const TRect& r, bool filling, const TCacheInfo& ci, const TvMaskData& md,
                       int state);
// Stretches the source rectangle onto the destination rectangle, blended by the mask that lies
// `maskOffset` rows below it (0: a plain stretch).
void StretchBltMask(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, TBitmap* dst, TBitmap* src,
                    int maskOffset, bool smooth = false);
void StretchBltMask32(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, TBitmap* dst, TBitmap* src,
                      int maskOffset, bool smooth = false);
void CopyMasterRect(TRect dr, TRect sr, TBitmap* bitmap, const TCacheInfo& ci, const TvMaskData& md);
void CopyMasterRectA(TRect dr, TRect sr, TBitmap* bitmap, const TCacheInfo& ci, const TvMaskData& md);
void CopyByMask32(TRect dr, TRect sr, TBitmap* dst, TBitmap* src, const TCacheInfo& ci, const TvMaskData& md);
// Draws frame `state` of a glyph entry at `p`; mode 1 normally, any other faded.
void DrawSkinGlyph(TBitmap* bitmap, TPoint p, int state, int mode, const TvMaskData& md, const TCacheInfo& ci);
// Inclusive rectangles; the key colour is always 0xFF00FF.
void BlendGlyphByMask(TRect dr, TRect sr, TBitmap* dst, TBitmap* src, TColor unusedKey, int mode, const TvMaskData& md);
void UpdateCorners(TvCommonData* skinData, int state, TvCorners corners);
void FillTransPixels32(TBitmap* dst, TBitmap* src, const TRect& r, TPoint p, int imageIndex, TvSkinManager* manager,
                       int cornerCode);
