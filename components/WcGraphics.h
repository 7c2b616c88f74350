#pragma once
// Stateless drawing routines of the window component set: two-colour gradient fills in the ten
// directions of TGradientDirection and the band, box and diagonal painters behind them, a stretched
// bitmap draw that leaves one colour out, a vertical flip, and the painting of a parent's
// background into a child's device context.
//
// Threads: the user-interface thread (they draw with the caller's device contexts and canvases).

#include <cstdint>

#include "components/WcCommon.h"

void FillGradient(TCanvas* canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                  TColor endColor, std::uint8_t bandStep);
void PaintGradientBitmap(TCanvas* canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                         TColor endColor, std::uint8_t bandStep);
// Bands along the rows (columnOrigin 0) or the columns: the start colour at the edges, the end
// colour at the origin; an origin of -1 runs the whole size from the end colour to the start colour.
void DrawBandGradient(HDC dc, int columnOrigin, int rowOrigin, int size, TColor startColor, TColor endColor,
                      std::uint8_t bandStep);
// Concentric bands of the top-left quadrant, from the centre colour inside the insets out to the
// edge colour.
void DrawBoxGradient(HDC dc, int width, int height, int horizontalInset, int verticalInset, TColor edgeColor,
                     TColor centreColor, std::uint8_t bandStep);
// Diagonal bands from the start colour at the lower-left to the end colour at the upper-right; a
// negative width mirrors them (start at the upper-left, end at the lower-right).
void DrawDiagonalGradient(HDC dc, int width, int height, TColor startColor, TColor endColor, std::uint8_t bandStep);
void ReplicateStrip(HDC dc, int x, int y, DWORD rop, int seedHeight, int seedWidth, int totalHeight, int totalWidth);
void MirrorQuadrant(HDC dc, int x, int y, DWORD rop, int height, int width);
void StretchDrawTransparent(TCanvas* canvas, TBitmap* bitmap, const TRect& sourceRect, TColor transparentColor,
                            const TRect& destRect);
void FlipBitmapVertically(TBitmap* bitmap);
void DrawParentBackground(TControl* control, HDC dc, bool invalidateParent);
inline void DrawParentBackground(TControl* control, TCanvas* canvas, bool invalidateParent) {
    DrawParentBackground(control, canvas->Handle(), invalidateParent);
}
