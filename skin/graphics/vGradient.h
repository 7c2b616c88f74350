#pragma once
// Multi-piece gradients of skin sections: parsed once from the section's gradient text, painted
// top to bottom, left to right or as four triangles meeting in the centre, optionally with a
// texture worked in. Free functions; UI thread. The GradientFill binding is made at start-up.

#include <cstdint>
#include <vector>

#include "platform/vcl/Graphics.h"

// One piece of a gradient; plain RGB colours (red in the low byte).
struct TvGradPie {
    TColor Color1 = 0;
    TColor Color2 = 0;
    std::uint8_t Percent = 0;  // share of the height (mode 0) or width (mode 1)
    std::int32_t Mode = 0;     // TGradientTypes; only the first piece's mode is read
};
using TvGradArray = std::vector<TvGradPie>;

enum TGradientTypes { gtTopBottom = 0, gtLeftRight = 1, gtAsBorder = 2 };

// Parses "c1;c2;percent;mode;x;..." (five numbers a piece). A malformed number raises
// EConvertError; the array then keeps its full length with the later pieces zero.
void PrepareGradArray(const String& text, TvGradArray& array);
void PaintGrad(TBitmap* bitmap, const TRect& r, const String& text);
// `unused` is not read; `vOffset` shifts the piece walk of the top-to-bottom mode.
void PaintGrad(TBitmap* bitmap, TRect r, const TvGradArray& array, int unused, int vOffset);
// A top-to-bottom or left-to-right gradient with texture XR of `texture` blended in at weight
// `textureWeight` (0 to 255); every pixel gets alpha `pixelAlpha`.
void PaintGradTxt(TBitmap* bitmap, TRect r, const TvGradArray& array, TBitmap* texture, TRect textureRect,
                  int textureWeight, int pixelAlpha);

// True when the system's GradientFill could be bound at start-up (the triangle mode needs it).
bool vnGradientFillAvailable();
