#pragma once
// Image lists: many images of one size kept together and drawn by index.
//
// Each image is kept as 32-bit pixels with a transparency mask. In a list made with ILC_COLOR32
// an image whose pixels carry any alpha is drawn by blending with that alpha (its mask is not
// used); in a list made with ILC_MASK other images are transparent where their mask is set; other
// images are opaque. A list is used by one thread at a time (the UI thread); the handle check is
// guarded so that a stale handle is recognised from anywhere.

#include "platform/win/Gdi.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;

constexpr DWORD ILS_NORMAL = 0x0000;
constexpr DWORD ILS_SATURATE = 0x0004;  // drawn in greys, as for a disabled control
constexpr DWORD ILS_ALPHA = 0x0008;     // Frame gives a constant alpha 0..255 applied on top

struct IMAGELISTDRAWPARAMS {
    DWORD cbSize = sizeof(IMAGELISTDRAWPARAMS);
    HIMAGELIST himl = nullptr;
    int i = 0;
    HDC hdcDst = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;  // 0: the image's width
    int cy = 0;
    int xBitmap = 0;  // offset of the drawn part within the image
    int yBitmap = 0;
    COLORREF rgbBk = CLR_DEFAULT;
    COLORREF rgbFg = CLR_DEFAULT;
    UINT fStyle = ILD_NORMAL;
    DWORD dwRop = 0;
    DWORD fState = ILS_NORMAL;
    DWORD Frame = 0;
    COLORREF crEffect = 0;
};

// growBy is accepted and unused: the list grows as needed.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int growBy);
BOOL ImageList_Destroy(HIMAGELIST list);
// A copy with its own images.
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
// Grows with empty (transparent) images or shrinks the list.
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);

// Appends the images of `image` cut into icon-size pieces from the left (its width / cx of them);
// answers the first new index, -1 when none fits. `mask` (1 = transparent) may be null.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// As Add, the pixels of colour `maskColor` being transparent (and set to black in the image).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Replaces image `index` with the icon (stretched to the list's size), or appends it for -1;
// answers the index or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Removes image `index`, or all of them for -1.
BOOL ImageList_Remove(HIMAGELIST list, int index);
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }
// A new icon of image `index` (32-bit colour, alpha kept); the caller destroys it.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);

// CLR_NONE draws transparently; another colour fills the transparent pixels (the default).
COLORREF ImageList_GetBkColor(HIMAGELIST list);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);  // answers the previous colour
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Changes the size and removes every image.
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);

// rgbBk: CLR_DEFAULT the list's background colour, CLR_NONE none, or a colour; ILD_TRANSPARENT
// draws without background whatever it is. rgbFg (CLR_DEFAULT: the highlight colour) is blended
// in by 25 % or 50 % with ILD_BLEND25 / ILD_BLEND50. ILD_MASK draws the mask (black opaque, white
// transparent).
BOOL ImageList_DrawIndirect(const IMAGELISTDRAWPARAMS* params);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT style);
