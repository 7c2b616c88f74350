/*
 * Declares the drawing interface as plain functions on opaque handles, with the records and
 * constants they take. A caller gets or creates a device context, creates pens, brushes, fonts or
 * bitmaps, selects them into it, and then draws; the drawing calls take colours, origins, clip and
 * modes from the context instead of from parameters. Selecting hands back the previous object,
 * which is put back before one's own is deleted. Fonts follow the same path: a LOGFONT describes
 * the wish, and the face is resolved from it separately. Numeric values match the window system's,
 * so they must not be renumbered.
 */
#pragma once
// The graphics device interface: device contexts over 32-bit bitmaps, regions, pens, brushes,
// blits, shapes, palettes, fonts and text, declared with the window system's own names and
// numbers so that code written against them reads the same here.
//
// Threads: drawing on a device context belongs to the thread that uses it (the UI thread for
// window DCs). Creating and deleting objects is safe from any thread: the handle table is guarded.
// Handles are validated on every call; a stale or foreign handle makes the call fail, never fault.
//
// Text is UTF-8; character counts of the text calls are byte counts (-1 for a zero-terminated string).

#include <cstdint>

#include "platform/win/WinTypes.h"

// ---- Object kinds, stock objects -------------------------------------------------------------
// The longest side of a bitmap the window system makes, in pixels.
constexpr int maxBitmapSide = 32767;

// Kinds for GetObjectType and GetCurrentObject. 4 and 9 are not declared here; the gaps keep the
// other values at their known numbers.
constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_DC = 3;
constexpr int OBJ_PAL = 5;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_REGION = 8;
constexpr int OBJ_MEMDC = 10;

// Indexes for GetStockObject. Stock objects are shared and belong to the system, so callers do not
// own them. 9 is unassigned, and HOLLOW_BRUSH is a second name for NULL_BRUSH.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
// These two take their colour from the device context, set with SetDCBrushColor and SetDCPenColor,
// which saves creating a brush or pen for each colour.
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

// A plain colour has a zero top byte, so 0xFFFFFFFF cannot be mistaken for white, 0x00FFFFFF.
// CLR_INVALID and CLR_NONE are the same value, and only the context tells them apart.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// ---- Records --------------------------------------------------------------------------------
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    // Distance in bytes from one row to the next. It includes padding, so step through rows with
    // this and not with width times pixel size.
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// Blue comes first, the reverse of COLORREF, which has red in its low byte. Red 255, green 128,
// blue 0 is stored as 00 80 FF 00; copying one type over the other swaps red and blue.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

struct BITMAPINFOHEADER {
    // The size of this record, 40 bytes, which is also how readers tell header versions apart.
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;  // negative: top-down rows
    WORD biPlanes = 1;
    // Bits per pixel. Rows of a device-independent bitmap are padded to 4 bytes: 5 pixels at 24
    // bits take 15 bytes and occupy 16.
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    // Zero means the full colour table for depths up to 8 bits, so 256 entries at 8 bits, not an
    // empty one.
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

// The colour table follows the header; callers with more than one entry allocate a larger block.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// Starts with a BITMAP, so code that asks GetObject for only that many bytes gets a valid prefix.
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {0, 0, 0};
    HANDLE dshSection = nullptr;
    DWORD dsOffset = 0;
};

constexpr DWORD BI_RGB = 0;
// With this compression three colour masks, for red, green and blue, describe where each channel
// sits in a pixel.
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
// The colour table then holds 16-bit indexes into the selected palette, not RGBQUAD entries, so
// its size in bytes differs.
constexpr UINT DIB_PAL_COLORS = 1;

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    // The meaning depends on lbStyle: an HS_ value for a hatched brush, a bitmap handle for a
    // patterned one. It is pointer-sized so a handle fits.
    ULONG_PTR lbHatch = 0;
};

struct LOGPEN {
    UINT lopnStyle = 0;
    // Only x carries the pen width; y is ignored.
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

constexpr int LF_FACESIZE = 32;
// resolveFace uses the raw bytes of this record as its cache key and copies everything before
// lfFaceName as one block. A new member must therefore go before the name and add no padding, or
// it is lost or brings undefined bytes into the key.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // Room for 31 bytes of UTF-8 and the terminator, so names with non-ASCII letters reach the
    // limit with fewer characters.
    char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONTA = LOGFONT;
using LOGFONTW = LOGFONT;

// tmHeight is ascent plus descent and already contains the internal leading. External leading is
// extra, so successive lines are tmHeight + tmExternalLeading apart.
struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    char tmFirstChar = 0;
    char tmLastChar = 0;
    char tmDefaultChar = 0;
    char tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRICA = TEXTMETRIC;
using TEXTMETRICW = TEXTMETRIC;

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};

// palVersion is 0x300; the entries follow (callers allocate room for palNumEntries).
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    // A palette of n entries needs 4 + 4 * n bytes, 1028 for 256 entries; sizeof covers one entry
    // only.
    PALETTEENTRY palPalEntry[1];
};

// The defaults draw the source opaquely. With AC_SRC_ALPHA in AlphaFormat the source colours must
// already be multiplied by their alpha, and SourceConstantAlpha then scales the whole picture
// further.
struct BLENDFUNCTION {
    BYTE BlendOp = 0;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

using COLOR16 = std::uint16_t;
// Channels have 16 bits, so an 8-bit value belongs in the high byte: 0x80 is written as 0x8000.
// Left unshifted, it would look almost black.
struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    COLOR16 Red = 0;
    COLOR16 Green = 0;
    COLOR16 Blue = 0;
    COLOR16 Alpha = 0;
};
// The members are indexes into the vertex array given to GradientFill, not coordinates.
struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};
struct GRADIENT_TRIANGLE {
    ULONG Vertex1 = 0;
    ULONG Vertex2 = 0;
    ULONG Vertex3 = 0;
};
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;

struct RGNDATAHEADER {
    // Size of this header: four DWORDs plus the 16-byte bounding rectangle.
    DWORD dwSize = 32;
    DWORD iType = 1;  // RDH_RECTANGLES
    DWORD nCount = 0;
    DWORD nRgnSize = 0;
    RECT rcBound;
};
// The rectangles follow the header in the caller's buffer.
struct RGNDATA {
    // With n rectangles the block takes 32 + 16 * n bytes, so 80 for three. Ask GetRegionData with
    // null data for the size first, then allocate and call again.
    RGNDATAHEADER rdh;
    char Buffer[1];
};
constexpr DWORD RDH_RECTANGLES = 1;

struct DRAWTEXTPARAMS {
    // Filled in by the record itself. Using its own sizeof is allowed here because default member
    // initialisers are compiled once the class is complete.
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};

// ---- Regions ------------------------------------------------------------------------------
constexpr int ERROR = 0;
// Region calls return these as their result. An empty region is a success with value 1, so test
// for ERROR to find failures and for NULLREGION to find nothing left.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

// Modes for CombineRgn. The order of the sources matters only for RGN_DIFF, which is the first
// without the second; RGN_COPY looks at the first alone.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// The rules differ where an outline crosses itself: the centre of a five-pointed star drawn in one
// stroke stays empty with ALTERNATE and is filled with WINDING.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Right and bottom are excluded: (0, 0, 10, 10) covers 10 by 10 pixels, and a region whose edges
// coincide is empty.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// The points of all polygons lie one after another, and counts says how many belong to each:
// counts of 4 and 3 read 7 points.
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
HRGN ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data);
// The destination has to be an existing region, whose content is replaced; it may also be one of
// the sources.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN rgn, RECT* box);
// Returns the size needed when data is null, size on success, 0 when size is too small.
DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL PaintRgn(HDC dc, HRGN rgn);
BOOL InvertRgn(HDC dc, HRGN rgn);

// ---- Device contexts ----------------------------------------------------------------------
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the object that was selected before, except for a region, where the result is a region
// kind. Keep that handle and select it again before deleting your own object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Take the object out of every device context first; one still selected is in use by drawing.
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
int GetObject(HGDIOBJ obj, int size, void* buffer);
DWORD GetObjectType(HGDIOBJ obj);
// Returns the saved level as a positive number, or 0 on failure. RestoreDC takes that number, or
// -1 for the latest save, and discards the levels above it.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDC);

// Device position = logical position - window origin + viewport origin. With window origin 10 and
// viewport origin 100, logical x 15 lands on device x 105.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous);
// Converts the points in place, so keep a copy if the logical values are still needed.
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);
// Decides where a pattern starts repeating. Neighbouring areas painted through different contexts
// need matching origins, or the pattern breaks at the seam.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC dc, POINT* origin);
// The device origin of the DC within its surface (a window DC's place in its backing store).
BOOL GetDCOrgEx(HDC dc, POINT* origin);

int GetClipBox(HDC dc, RECT* box);
// Can only make the clip smaller. To widen it again, restore a saved context or select another
// region.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// The region is in device coordinates, unlike the logical rectangles of the clip calls above, and
// null removes the clip. The context works on a copy, so the caller still owns the handle.
int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
// 1 and a copy of the application clip region, 0 when none is set, -1 on error.
int GetClipRgn(HDC dc, HRGN rgn);
BOOL RectVisible(HDC dc, const RECT* rect);
BOOL PtVisible(HDC dc, int x, int y);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// Returns the previous mode, as the other setters here do with their values, so a caller can put
// it back afterwards.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);

// Each value minus one is a truth table of four bits, indexed by 2 * pen + destination. R2_COPYPEN
// is 13, and 12 is 1100: the result is the pen. R2_XORPEN is 7, and 6 is 0110: set where the two
// differ.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);

int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);

// What happens to rows and columns dropped when shrinking: the first two merge them with AND or
// OR, COLORONCOLOR discards them, HALFTONE averages. The STRETCH_ names below are the same four
// values.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

// One logical unit is one pixel and y grows downwards. It is the only mapping mode declared here.
constexpr int MM_TEXT = 1;
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
// Used to turn points into pixels: 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67, rounded
// to 11, and passed as -11 for a character height.
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int COLORRES = 108;
// Bits in the answer for RASTERCAPS, not indexes for GetDeviceCaps; test them with a bitwise and.
constexpr int RC_BITBLT = 1;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_STRETCHBLT = 0x0800;
int GetDeviceCaps(HDC dc, int index);

// ---- Bitmaps ------------------------------------------------------------------------------
// New bitmaps are white with alpha 0 (0x00FFFFFF), 1-bit bitmaps all ones, 8-bit all index 255.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// The pixel memory handed back through bits belongs to the bitmap when no section is given, and is
// gone once the bitmap is deleted.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// Takes a device context, not a bitmap: the table read is that of the bitmap selected into it, so
// select it first. The same goes for SetDIBColorTable.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);

// ---- Pixels, brushes, pens ----------------------------------------------------------------
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID is the answer for a point outside the clip, so check for it before taking the value
// as a colour.
COLORREF GetPixel(HDC dc, int x, int y);

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERN = 5;
constexpr UINT BS_DIBPATTERNPT = 6;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
// FDIAGONAL lines fall from left to right, BDIAGONAL lines rise.
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateHatchBrush(int style, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
// Cuts the line style out of a combined value: PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH is
// 0x00010201, and masking leaves 1, PS_DASH.
constexpr int PS_STYLE_MASK = 0x0F;
constexpr int PS_ENDCAP_ROUND = 0x0000;
constexpr int PS_ENDCAP_SQUARE = 0x0100;
constexpr int PS_ENDCAP_FLAT = 0x0200;
constexpr int PS_GEOMETRIC = 0x00010000;
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);

// ---- Lines and shapes ---------------------------------------------------------------------
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);
// Draws from the current position up to but not including the end point, then moves the position
// there. Joined segments thus do not paint a shared pixel twice, which matters with R2_XORPEN.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Starts at the current position and moves it to the last point; Polyline neither reads nor
// changes it.
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The two extra points only give directions from the centre and need not lie on the ellipse. The
// same holds for Chord and Arc.
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// Drawn by inverting, so a second call with the same rectangle removes it. Calls must come in
// pairs, with nothing painted over the frame in between.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// ---- Blits --------------------------------------------------------------------------------
constexpr DWORD SRCCOPY = 0x00CC0020;
// The third byte is the truth table, found by applying the operation to pattern F0, source CC and
// destination AA. SRCAND is CC & AA = 88, SRCPAINT CC | AA = EE, PATINVERT F0 ^ AA = 5A.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// This and CAPTUREBLT are flags added to an operation, so mask them off before comparing a code.
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
constexpr DWORD CAPTUREBLT = 0x40000000;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop);
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop);
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                BLENDFUNCTION blend);
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                    UINT transparent);
// mesh points to GRADIENT_RECT records for the two rectangle modes and to GRADIENT_TRIANGLE
// records for the triangle mode. The pointer has no type, so a mismatch goes unnoticed by the
// compiler.
BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode);

// ---- Palettes -----------------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Palettes are selected with this call and not with SelectObject; RealizePalette comes after it.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
COLORREF GetNearestColor(HDC dc, COLORREF color);

// ---- Frames and controls in the classic look ---------------------------------------------
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = 0x0003;
constexpr UINT BDR_INNER = 0x000C;
// An edge is one outer and one inner line. Raised is 1 | 4 = 5 and sunken 2 | 8 = 10; etched and
// bump mix the two directions, 6 and 9.
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_DIAGONAL = 0x0010;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
// Shrinks the caller's rectangle to the area inside the edge, which is why DrawEdge takes it
// without const.
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
// The low values mean something only together with the DFC_ type: 0x0001 is the minimise button, a
// check mark, the down arrow or a radio image. From 0x0100 up the bits are common modifiers.
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_CAPTIONHELP = 0x0004;
constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

// ---- Icons ------------------------------------------------------------------------------
// An icon is a colour bitmap (32 bits with alpha, or any depth used with the mask) and a 1-bit mask;
// without a colour bitmap the mask is twice as high: the AND half above the XOR half.
struct ICONINFO {
    // FALSE makes it a cursor, for which the hotspot fields give the active point.
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
// Both halves, DI_MASK | DI_IMAGE; this is the usual choice.
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;
constexpr UINT DI_NOMIRROR = 0x0010;
// The icon keeps copies of the bitmaps; GetIconInfo returns new copies the caller deletes.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
HICON CopyIcon(HICON icon);
BOOL DestroyIcon(HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFreeBrush,
                UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// ---- Fonts and text -----------------------------------------------------------------------
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
// In a request this value means fixed pitch, whereas the same bit in tmPitchAndFamily means
// variable pitch. Do not copy one byte into the other.
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set means variable pitch, as the window system has it
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;

HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char* face);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size);
// fit receives how many characters stay within maxExtent, and dx the running width from the start
// of the text, not the width of each character.
BOOL GetTextExtentExPoint(HDC dc, const char* text, int count, int maxExtent, int* fit, int* dx, SIZE* size);
// Both ends are included, so widths needs last - first + 1 entries: 95 for 32 to 126.
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths);
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, int* widths);
int GetTextFace(HDC dc, int count, char* face);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);

// Zero values cannot be tested as bits, and others overlap: TA_CENTER (6) contains TA_RIGHT (2),
// and TA_BASELINE (24) contains TA_BOTTOM (8). Mask the group and compare, as in (align & 6) ==
// TA_CENTER.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_RTLREADING = 0x0080;
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx);
LONG TabbedTextOut(HDC dc, int x, int y, const char* text, int count, int tabPositions, const INT* tabStops,
                   int tabOrigin);
// Packs both sizes into one value, width in the low 16 bits and height in the high 16.
DWORD GetTabbedTextExtent(HDC dc, const char* text, int count, int tabPositions, const INT* tabStops);

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
// Works only together with DT_SINGLELINE, as does DT_BOTTOM; wrapped text starts at the top.
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
// DrawText then reads the tab length from bits 8 to 15, the place of the flags from DT_NOCLIP to
// DT_END_ELLIPSIS, so those cannot be combined with it.
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
// Measures instead of drawing and writes the result into the rectangle, so pass a copy if the
// original is still needed.
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;
// Returns the height of the text drawn (from the rectangle's top, or its offset for DT_VCENTER and DT_BOTTOM).
// With DT_MODIFYSTRING the buffer is a writable text of at least count + 4 bytes.
int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);
int DrawTextEx(HDC dc, char* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params);
