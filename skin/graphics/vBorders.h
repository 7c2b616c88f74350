#pragma once
// Skinned borders: refreshing only the border strips of a control's cache bitmap, and painting a
// border image over a whole bitmap while carving its transparent corner pixels out of a window
// region. Free functions without state; UI thread.

#include "platform/vcl/Graphics.h"
#include "platform/win/WinTypes.h"
#include "skin/graphics/vMaskData.h"

class TvCommonData;

// Paints the border strips of R into the control's cache (and the band of width `borderWidth`
// onto `dc`); returns the rectangle inside the border.
TRect PaintBorderFast(HDC dc, TRect r, int borderWidth, TvCommonData* skinData, int state);
// Copies one block (all corners inclusive) of the entry's bitmap into the bitmap, blending by the
// mask; with `regionFlag` the block's transparent pixels are removed from `region`.
void CopyMask(int dx1, int dy1, int dx2, int dy2, int sx1, int sy1, int sx2, int sy2, TBitmap* bitmap, HRGN region,
              const TvMaskData& md, bool regionFlag);
// Frame `state` of the entry over the whole bitmap, nine-slice fashion; the corners' transparent
// pixels leave the region.
void PaintRgnBorder(TBitmap* bitmap, HRGN region, bool filling, const TvMaskData& md, int state);
