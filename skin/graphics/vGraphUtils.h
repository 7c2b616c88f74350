#pragma once
// The skinning library's general drawing routines: 32-bit work bitmaps, fills and frames on a
// device context, colour mixing, texture tiling in the skin's fill modes, nine-part templates,
// resampling with reconstruction filters and the 32-bit copies with per-pixel alpha.
// Free functions without state; UI thread (they draw on the caller's bitmaps and contexts).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vConst.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vMaskData.h"

// ---- Work bitmaps ----
TBitmap* CreateBmp32(int width, int height);
// Made exactly as CreateBmp32: the work bitmaps are always 32 bits a pixel.
TBitmap* CreateBmp24(int width, int height);
TBitmap* CreateBmpLike(TBitmap* bitmap);
// The upper half of `r` with alpha taken from the mask in its lower half (255 - mask red); nil
// when the half is empty.
TBitmap* CreateAlphaBmp(TBitmap* bitmap, const TRect& r);
// A 32-bit copy of the `width` x `height` pixels of `source` from (x, y).
std::unique_ptr<TBitmap> CopyBmp32Part(TBitmap* source, int x, int y, int width, int height);

// Restores a device context's saved state also when an exception passes.
class SavedDC {
public:
    explicit SavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDC() { RestoreDC(dc_, saved_); }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// ---- Fills and frames ----
void FillDC(HDC dc, const TRect& r, TColor color);
void FillDCBorder(HDC dc, const TRect& r, int wl, int wt, int wr, int wb, TColor color);
void BitBltBorder(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int border);
void DrawRectangleOnDC(HDC dc, TRect& r, TColor topLeft, TColor bottomRight, int& width);
void FocusRect(TCanvas* canvas, TRect r, TColor c1, TColor c2);

// ---- Colour arithmetic (channels are the three low bytes; no system-colour lookup) ----
TColor MixColors(TColor c1, TColor c2, double weight);
TColor ChangeColor(TColor c1, TColor c2, double weight);
TvColor AverageColor(TvColor c1, TvColor c2);
TColor AverageColor(TColor c1, TColor c2);

// ---- Tiling ----
class TCustomImageList;

enum TvnFillMode : std::uint8_t {
    fmTiled, fmStretched, fmTiledHorz, fmTiledVert, fmStretchHorz, fmStretchVert, fmTileHorBtm, fmTileVertRight,
    fmStretchHorBtm, fmStretchVertRight, fmDisTiled, fmDiscHorTop, fmDiscVertLeft, fmDiscHorBottom, fmDiscVertRight
};
// Maps a texture entry's DrawFlags value to its fill mode.
extern const std::uint8_t vnFillModes[15];
// The rectangle the tiling routines return when nothing is left to fill.
constexpr TRect vnEmptyTileRect{-1, -1, -1, -1};

void TileBitmap(TCanvas* canvas, const TRect& r, TGraphic* graphic);
// The bitmap takes the list's size and image `index`, drawn transparently over the list's
// background colour (magenta when the list has none).
void CopyImage(TBitmap* bitmap, TCustomImageList* list, int index);
// A JPEG or BMP file into the picture (greyed when asked); a missing file empties it. Always false.
bool LoadJpegOrBmp(TPicture* picture, const String& fileName, bool grayscale);
// Tiles the graphic, or else the texture entry, in the fill mode; `r` comes back as the part the
// caller still has to fill.
void TileBitmap(TCanvas* canvas, TRect& r, TGraphic* graphic, const TvMaskData& md, TvnFillMode mode);

// Draws the picture `srcRect` of `src` into `dstRect` of `dst`: corners copied, edges tiled or
// stretched by `sideModes` (0 tile, 1 stretch per side), centre when asked.
void PaintControlByTemplate(TBitmap* dst, TBitmap* src, const TRect& dstRect, const TRect& srcRect, const TRect& corners,
                            const TRect& borderWidths, const TRect& sideModes, bool stretchCentre, bool drawCentre);

// ---- Resampling ----
enum TFilterType { ftBox, ftTriangle, ftHermite, ftBell, ftSpline, ftLanczos3, ftMitchell };
// Scales a 24- or 32-bit picture into `dst` (which may be `src`) with the filter. Raises Exception
// "Source bitmap is too small" for a source narrower or lower than 2 pixels.
void Stretch(TBitmap* src, TBitmap* dst, int newWidth, int newHeight, TFilterType filter, int unused = 0);

// ---- Sums and blends of 32-bit bitmaps (colour channels; weights 0 to 256 favour the first) ----
enum TvShadowingShape { ssRectangle, ssEllipse };

void SumBitmaps(TBitmap* target, TBitmap* source, std::uint8_t weight);
void SumBmpRect(TBitmap* target, TBitmap* source, std::uint8_t weight, TPoint targetPoint, TRect sourceRect);
void SumBitmapsByMask(TBitmap*& output, TBitmap*& first, TBitmap*& second, TBitmap* mask, std::uint16_t weight);
void SumByMask(TBitmap*& target, TBitmap*& second, TBitmap*& mask, const TRect& r);
void SumByMaskWith32(TBitmap* target, TBitmap* second, TBitmap* mask, const TRect& r);
// Mixes toward the colour where the mask is dark (white keeps the bitmap).
void BlendBmpByMask(TBitmap* bitmap, TBitmap* mask, TvColor color);
void BlendTransBitmap(TBitmap* bitmap, double weight, TvColor color);
void BlendTransRectangle(TBitmap* target, int x, int y, TBitmap* source, TRect sourceRect, double weight,
                         TColor transparentColor);
// Soft shadows: the rectangle mixed toward the colour with a blurred edge of `blur` pixels.
void FadeRect(TCanvas* source, const TRect& r, HDC target, TPoint targetPoint, int transparency, TColor color, int blur,
              TvShadowingShape shape, int radius = 0);
void FadeBmp(TBitmap* bitmap, const TRect& r, int transparency, TvColor color, int blur, int radius);

// ---- 32-bit copies ----
// Alpha-blends SR of S over TR of T (grayed in `grayed` unless clNone, faded by `blend` percent),
// mirrored below TR when reflected.
void CopyBmp32(const TRect& targetRect, const TRect& sourceRect, TBitmap* target, TBitmap* source, const TCacheInfo& ci,
               bool takeBackground, TColor grayed, int blend, bool reflected);
// Copies SR of S over TR of T by S's alpha; the key colour takes the background when asked.
void CopyByMask(const TRect& targetRect, const TRect& sourceRect, TBitmap* target, TBitmap* source, const TCacheInfo& ci,
                bool takeBackground);
// Copies the picture SR of S by the mask that lies half the entry's height below it.
void CopyByMask(const TRect& targetRect, const TRect& sourceRect, TBitmap* target, TBitmap* source, const TCacheInfo& ci,
                bool takeBackground, const TvMaskData& entry);
void CopyTransBitmaps(TBitmap* target, TBitmap* source, int x, int y, TvColor transparentColor);
// Copies the inclusive rectangle SR of S to (x, y) of T; pixels of the transparent colour take the
// background (or its plain colour).
void CopyTransRect(TBitmap* target, TBitmap* source, int x, int y, TRect sourceRect, TColor transparentColor,
                   const TCacheInfo& ci, bool takeBackground);
void CopyTransRectA(TBitmap* target, TBitmap* source, int x, int y, TRect sourceRect, TColor transparentColor,
                    const TCacheInfo& ci);
void CopyChannel32(TBitmap* target, TBitmap* source, int channel);
// Copies byte `channel` of every 32-bit pixel into the 8-bit bitmap (into8) or back.
void CopyChannel(TBitmap* bmp32, TBitmap* bmp8, int channel, bool into8);

// ---- Colour conversion and recolouring ----
// Hue in whole degrees; saturation and value 0 to 1.
struct TvHSV {
    std::int32_t h = 0;
    double s = 0;
    double v = 0;
};
TvHSV Rgb2Hsv(TColor color);
TColor Hsv2Rgb(double h, double s, double v);
void RGBToHSV(double r, double g, double b, double& h, double& s, double& v);
void HSVtoRGB(double h, double s, double v, double& r, double& g, double& b);
// The scan-line forms (red in byte 2) take TvColor; the others TColor (red in byte 0).
TvColor ChangeHue(int delta, TvColor color);
TColor ChangeHue(int delta, TColor color);
TvColor ChangeSaturation(int delta, TvColor color);
TColor ChangeSaturation(TColor color, int delta);
TColor ChangeBrightness(TColor color, int delta);
std::int32_t SwapInteger(std::int32_t value);
void GrayScale(TBitmap* bitmap);
void GrayScaleTrans(TBitmap* bitmap, TvColor transparentColor);
void ChangeBmpHUE(TBitmap* bitmap, int delta);
void ChangeBmpSaturation(TBitmap* bitmap, int delta);
// A new H x W 32-bit bitmap, or nil for a bitmap of another format; frees the source when asked.
TBitmap* MakeRotated90(TBitmap*& bitmap, bool clockwise, bool freeSource = true);

class TvSkinManager;

// ---- Regions from transparent pixels ----
using TAOR = std::vector<TRect>;
void AddRgnBmp(TAOR& rects, TBitmap* bitmap, TvColor transparentColor);
void GetRgnFromBmp(HRGN& region, TBitmap* bitmap, TvColor transparentColor);
void AddRgn(TAOR& rects, int width, const TvMaskData& md, int vOffset, bool bottom);
HRGN GetRgnForMask(int imageIndex, int width, int height, TvSkinManager* manager);

// ---- Text ----
int vnDrawText(HDC dc, const String& text, TRect& r, UINT flags);
// The text cut with "..." to fit `maxWidth`; empty when not even one character and "..." fit.
String CutText(TCanvas* canvas, const String& text, int maxWidth);

// ---- Glyphs and button layout ----
void CalcButtonLayout(const TRect& client, TPoint glyphSize, TSize textSize, TButtonLayout layout, TAlignment alignment, int margin,
                      int spacing, TPoint& glyphPos, TRect& textBounds, UINT biDiFlags);
// Small arrows of drop-down (8, down) and spin (4, right) buttons.
void DrawColorArrow(TCanvas* canvas, TColor color, const TRect& r, int direction);

// ---- Masked tiling (fmTiled and fmDisTiled); R comes back empty ----
void TileMasked(TBitmap* bitmap, TRect& r, const TCacheInfo& ci, const TvMaskData& md, TvnFillMode mode);

// ---- Item backgrounds ----
class TvCommonData;

// Asks the window (the control) for what lies behind a child; true when it answered.
bool GetBGInfo(TvnBGInfo* info, HWND window, bool pleaseDraw);
bool GetBGInfo(TvnBGInfo* info, TControl* control, bool pleaseDraw);
TCacheInfo BGInfoToCI(const TvnBGInfo* info);
// Keeps the parent's visible graphic children (splitters excepted) out of the DC's clip region.
void ExcludeControls(HDC dc, TWinControl* parent, int controlType, int offsetX, int offsetY);

// The section's four corner images (IMGTOPLEFT, IMGTOPRIGHT, IMGBTMLEFT, IMGBTMRIGHT) in the
// corners of R, frame `state`, over the item itself.
void DrawCornerImages(TBitmap* item, const TRect& r, const TvGeneralData& section, int state, TvSkinManager* manager);
void PaintItemBG(int sectionIndex, const String& sectionName, const TCacheInfo& ci, int state, const TRect& r,
                 TPoint pP, TBitmap* itemBitmap, TvSkinManager* manager = nullptr, int textureIndex = -1,
                 int hotTextureIndex = -1, TColor customColor = 0xFF00FF);
void PaintItemBG(TvCommonData* skinData, const TCacheInfo& ci, int state, const TRect& r, TPoint pP,
                 TBitmap* itemBitmap, int unused1 = 0, int unused2 = 0);
void PaintItemBGFast(int sectionIndex, int textureIndex, int hotTextureIndex, const String& sectionName,
                     const TCacheInfo& ci, int state, const TRect& r, TPoint pP, TBitmap* itemBitmap,
                     TvSkinManager* manager = nullptr);
void PaintItem(int sectionIndex, const String& sectionName, TCacheInfo ci, bool filling, int state, const TRect& r,
               TPoint pP, TBitmap* itemBitmap, TvSkinManager* manager = nullptr, int textureIndex = -1,
               int hotTextureIndex = -1);
void PaintItem(TvCommonData* skinData, TCacheInfo ci, bool unused, int state, const TRect& r, TPoint pP,
               TBitmap* itemBitmap, bool updateCorners, int unused1 = 0, int unused2 = 0);
void PaintItem(int sectionIndex, const String& sectionName, const TCacheInfo& ci, bool filling, int state,
               const TRect& r, TPoint pP, HDC dc, TvSkinManager* manager = nullptr);
void PaintItemFast(int sectionIndex, int borderIndex, int textureIndex, int hotTextureIndex, const String& sectionName,
                   TCacheInfo& ci, bool filling, int state, const TRect& r, TPoint pP, TBitmap* itemBitmap,
                   TvSkinManager* manager = nullptr);
void PaintSmallItem(int sectionIndex, const String& sectionName, TCacheInfo ci, bool filling, int state,
                    const TRect& r, TPoint pP, TBitmap* itemBitmap, TvSkinManager* manager = nullptr);
// Paints the whole bitmap as the first section found by name; returns the section index used.
int PaintSection(TBitmap* bitmap, const String& sectionName, const String& secondName, int state,
                 TvSkinManager* manager, TPoint pP, TColor backgroundColor, HDC dc = nullptr);
void PaintSkinControl(TvCommonData* skinData, TControl* parent, bool unused, int state, const TRect& r, TPoint pP,
                      TBitmap* itemBitmap, bool updateCorners, int unused1 = 0, int unused2 = 0);

// ---- Text output (DT_ flags of the window system) ----
// Without DT_WORDBREAK R comes back fitted to the text (centred or aligned) and grown by 1.
void WriteText(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags);
void WriteTextOnDC(HDC dc, const String& text, bool enabled, TRect& r, UINT flags);
void vnWriteText(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags);
BOOL vnGetTextExtent(HDC dc, const String& text, TSize& size);
int vnTextWidth(TCanvas* canvas, const String& text);
int vnTextHeight(TCanvas* canvas, const String& text);
TSize vnTextExtent(TCanvas* canvas, const String& text);
void vnTextRect(TCanvas* canvas, const TRect& r, int x, int y, const String& text);
// Text in a section's font colours with its contours (manager nil: the default one).
void WriteTextEx(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags, int sectionIndex, bool hot,
                 TvSkinManager* manager = nullptr);
// Text of a skinned control: glow, contours and colour changes of its section.
void WriteTextEx(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags, TvCommonData* skinData,
                 bool hot);
inline void vnWriteTextEx(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags, int sectionIndex,
                          bool hot, TvSkinManager* manager = nullptr) {
    WriteTextEx(canvas, text, enabled, r, flags, sectionIndex, hot, manager);
}
inline void vnWriteTextEx(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags,
                          TvCommonData* skinData, bool hot) {
    WriteTextEx(canvas, text, enabled, r, flags, skinData, hot);
}
// A blurred glow around the text, mixed into the 32-bit target; `mask` (8-bit) is made when nil
// or of another size and reused otherwise.
void vnDrawGlowForText(TBitmap* target, const String& text, const TRect& r, UINT flags, int sides, int blur,
                       TColor color, TBitmap*& mask);
// Gaussian blur of an 8-bit bitmap; bitmaps of other formats are left.
void Blur8(TBitmap* bitmap, double radius);
// The kernel radius Blur8 uses: the tail it drops stays below 1/510.
int BlurKernelRadius(double radius);
void SetFontSmoothing(TFont* font);
int GetFontHeight(HFONT font);
TSize GetStringSize(HFONT font, const String& text);

// ---- Glyph strips and check boxes ----
enum TvDisabledGlyphKindItem { dgBlended = 1, dgGrayed = 2 };
using TvDisabledGlyphKind = std::uint8_t;  // dgBlended | dgGrayed bits
// Draws the picture of `state` (0 normal, 1 hot, 2 pressed) of a strip of `count` pictures at R's
// top-left; disabled pictures are grayed and/or blended by `blend` percent.
void DrawGlyphEx(TBitmap* glyph, TBitmap* target, const TRect& r, int count, bool enabled, TvDisabledGlyphKind kind,
                 int state, int blend, bool down = false, bool reflected = false);
// A check box in state `state` (TCheckBoxState), skinned when the manager has its small glyph.
void vnDrawCheck(const TRect& r, int state, bool enabled, TBitmap* bitmap, const TCacheInfo& ci,
                 TvSkinManager* manager);
int CheckWidth(TvSkinManager* manager);
int CheckHeight(TvSkinManager* manager);
// True when layered windows can be updated with per-pixel alpha.
bool vnLayered();
