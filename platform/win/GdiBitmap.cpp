// Bitmaps (device and device-independent), their pixels in DIB form, and palettes.
#include <algorithm>
#include <cstring>

#include "platform/win/GdiObjects.h"

using namespace gdi;

namespace gdi {

namespace {

// Creates bitmaps and palettes behind GDI handles and moves pixels between them and caller memory
// in DIB form. DIB input is checked by header, given its own BitmapObj by bitmapFromDib, and then
// read pixel by pixel or handed to stretchBlit. SetDIBits and StretchDIBits both go through that
// step, and SetDIBitsToDevice goes through StretchDIBits. Handles are resolved on entry, and a
// failed lookup ends the call with zero, null or an invalid colour. Code here that changes an
// existing bitmap's pixels or colour table calls touch on it afterwards.
int colorCount(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return 0;
    // A biClrUsed of zero stands for the full table of the depth, so a 4-bit header without a
    // count gives 1 << 4 = 16 entries. Callers still cap the result at 256, because a header may
    // claim more.
    return h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount;
}

bool supportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// 16-bit bitmaps with bit fields are 5-6-5 when the red mask says so (the masks follow the header).
bool is565(const BITMAPINFO* info) {
    if (info->bmiHeader.biBitCount != 16 || info->bmiHeader.biCompression != BI_BITFIELDS) return false;
    DWORD red = 0;
    std::memcpy(&red, reinterpret_cast<const char*>(info) + info->bmiHeader.biSize, sizeof(red));
    return red == 0xF800;
}

// Rows are padded to whole 32-bit words. Ten pixels at 24 bits are 240 bits, (240 + 31) / 32 gives
// 8 words, so the stride is 32 bytes.
std::int32_t dibStride(std::int32_t width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

}  // namespace

// Makes an unregistered bitmap that owns a copy of the caller's pixels, so the caller's buffer may
// go away after the call. The usage argument is ignored and the table is read as RGBQUAD colours.
// Returns null on missing input, an unsupported depth or a compressed format such as run-length
// coding.
std::shared_ptr<BitmapObj> bitmapFromDib(const BITMAPINFO* info, const void* bits, UINT) {
    if (!info || !bits) return nullptr;
    const auto& h = info->bmiHeader;
    if (!supportedDepth(h.biBitCount) || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) return nullptr;
    // The sign of biHeight carries the row direction, negative meaning top-down. The bitmap gets
    // the absolute height and the direction as a separate flag.
    const std::int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    auto b = makeBitmap(h.biWidth, height, h.biBitCount, h.biHeight < 0, true);
    if (!b) return nullptr;
    b->rgb565 = is565(info);
    const int n = colorCount(h);
    if (n > 0) b->colors.assign(info->bmiColors, info->bmiColors + std::min(n, 256));
    // The length comes from the new bitmap and not from the caller, so bits must hold at least
    // store.size() bytes, row padding included.
    std::memcpy(b->store.data(), bits, b->store.size());
    return b;
}

}  // namespace gdi

// The DC is ignored: the result has 32 bits per pixel and top-down rows whatever device is passed.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    return reinterpret_cast<HBITMAP>(registerObject(makeBitmap(width, height, 32, true, false)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) return nullptr;
    auto b = makeBitmap(width, height, static_cast<int>(bitsPerPixel), true, false);
    if (!b) return nullptr;
    // Without initial bits the store keeps what makeBitmap put there. With them, the caller must
    // supply the whole store in its own row layout.
    if (bits) std::memcpy(b->store.data(), bits, b->store.size());
    return reinterpret_cast<HBITMAP>(registerObject(b));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const auto& h = info->bmiHeader;
    if (!supportedDepth(h.biBitCount) || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) return nullptr;
    const std::int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    auto b = makeBitmap(h.biWidth, height, h.biBitCount, h.biHeight < 0, true);
    if (!b) return nullptr;
    b->rgb565 = is565(info);
    if (b->rgb565) b->clearWhite();
    const int n = colorCount(h);
    if (n > 0) {
        b->colors.assign(info->bmiColors, info->bmiColors + std::min(n, 256));
        b->clearWhite();
    }
    // The caller gets a pointer straight into the bitmap's store, so it draws into the same memory
    // the blits read. The store must therefore not be reallocated while the section is in use.
    if (bits) *bits = b->store.data();
    return reinterpret_cast<HBITMAP>(registerObject(b));
}

int GetDIBits(HDC, HBITMAP hbmp, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    auto b = lookup<BitmapObj>(hbmp);
    if (!b || !info) return 0;
    auto& h = info->bmiHeader;
    // Query form: no buffer and a zero bit count ask for the bitmap's own format. Only the header
    // is filled in, no colour table is written, and the height is returned.
    if (!bits && h.biBitCount == 0) {
        h.biWidth = b->width;
        h.biHeight = b->topDown && b->dib ? -b->height : b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(dibStride(b->width, b->bpp) * b->height);
        h.biClrUsed = 0;
        return static_cast<int>(b->height);
    }
    if (!supportedDepth(h.biBitCount)) return 0;
    // The caller's layout: its own width, its direction, the bitmap's height.
    const bool topDown = h.biHeight < 0;
    // Conversion goes through a scratch bitmap in the requested depth and direction, so that put
    // and setIndex deal with the packing and whole rows can be copied out afterwards.
    auto out = makeBitmap(b->width, b->height, h.biBitCount, topDown, true);
    if (!out) return 0;
    if (h.biBitCount <= 8) {
        // Equal depths hand out the bitmap's own table, which keeps the copied indices meaningful.
        // At another depth the caller receives the table makeBitmap gave the scratch bitmap.
        // bmiColors must have room for it.
        if (b->bpp == h.biBitCount) out->colors = b->colors;
        std::copy(out->colors.begin(), out->colors.end(), info->bmiColors);
    }
    h.biWidth = b->width;
    h.biSizeImage = static_cast<DWORD>(out->store.size());
    // With a bit count set but no buffer, the caller gets the size and the colour table and may
    // allocate before calling again.
    if (!bits) return static_cast<int>(b->height);
    const UINT first = std::min<UINT>(start, static_cast<UINT>(b->height));
    const UINT count = std::min<UINT>(lines, static_cast<UINT>(b->height) - first);
    // Scan line numbers count from the bottom for bottom-up layouts, from the top otherwise.
    for (UINT i = 0; i < count; ++i) {
        const std::int32_t y = topDown ? static_cast<std::int32_t>(first + i) : b->height - 1 - static_cast<std::int32_t>(first + i);
        for (std::int32_t x = 0; x < b->width; ++x) {
            // Equal indexed depths copy the index itself. Going through colours could land on
            // another entry when the table holds duplicates.
            if (b->bpp == out->bpp && b->bpp <= 8) {
                out->setIndex(x, y, b->index(x, y));
            } else {
                out->put(x, y, b->get(x, y));
            }
        }
        // Turns the picture row back into a storage row. For a bottom-up image of height 10 with
        // start 2, the first y is 7 and its storage row is 2.
        const std::int32_t memRow = topDown ? y : b->height - 1 - y;
        // Output is packed from the start of the buffer: row i goes to slot i, not to slot first +
        // i.
        std::memcpy(static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(i) * out->stride,
                    out->store.data() + static_cast<std::size_t>(memRow) * out->stride, static_cast<std::size_t>(out->stride));
    }
    return static_cast<int>(count);
}

int SetDIBits(HDC, HBITMAP hbmp, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto b = lookup<BitmapObj>(hbmp);
    if (!b || !info || !bits) return 0;
    const auto& h = info->bmiHeader;
    const std::int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool topDown = h.biHeight < 0;
    if (!supportedDepth(h.biBitCount) || h.biWidth <= 0 || height <= 0) return 0;
    const UINT first = std::min<UINT>(start, static_cast<UINT>(height));
    const UINT count = std::min<UINT>(lines, static_cast<UINT>(height) - first);
    // A full-height source holding only the given scan lines.
    BITMAPINFOHEADER fullHeader = h;
    // Rows outside the given range stay zero here. They do not reach the target, because the
    // drawing loop below visits the same count rows from first.
    std::vector<std::uint8_t> full(static_cast<std::size_t>(dibStride(h.biWidth, h.biBitCount)) * height, 0);
    const std::size_t stride = static_cast<std::size_t>(dibStride(h.biWidth, h.biBitCount));
    for (UINT i = 0; i < count; ++i) {
        const std::int32_t memRow = static_cast<std::int32_t>(first + i);  // scan lines count in memory order
        std::memcpy(full.data() + memRow * stride, static_cast<const std::uint8_t*>(bits) + i * stride, stride);
    }
    // Room for 256 entries lets bitmapFromDib read any table it accepts from this copy, whatever
    // count the header claims.
    std::vector<std::uint8_t> infoCopy(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    std::memcpy(infoCopy.data(), &fullHeader, sizeof(fullHeader));
    const int n = colorCount(h);
    if (n > 0) std::memcpy(infoCopy.data() + sizeof(BITMAPINFOHEADER), info->bmiColors, std::min(n, 256) * sizeof(RGBQUAD));
    auto src = bitmapFromDib(reinterpret_cast<const BITMAPINFO*>(infoCopy.data()), full.data(), usage);
    if (!src) return 0;
    for (UINT i = 0; i < count; ++i) {
        const std::int32_t memRow = static_cast<std::int32_t>(first + i);
        const std::int32_t y = topDown ? memRow : height - 1 - memRow;
        // The source may be taller than the target. Such rows are skipped but still count in the
        // return value.
        if (y >= b->height) continue;
        for (std::int32_t x = 0; x < std::min(b->width, src->width); ++x) {
            if (b->bpp == src->bpp && b->bpp <= 8) b->setIndex(x, y, src->index(x, y));
            else b->put(x, y, src->get(x, y));
        }
    }
    b->touch(b->bounds());
    return static_cast<int>(count);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    auto dc = lookupDc(hdc);
    if (!dc) return 0;
    auto src = bitmapFromDib(info, bits, usage);
    if (!src) return 0;
    // Source coordinates of device-independent bits count rows from the bottom for bottom-up data.
    const int top = src->topDown ? ySrc : src->height - ySrc - hSrc;
    if (!stretchBlit(*dc, xDest, yDest, wDest, hDest, src.get(), nullptr, xSrc, top, wSrc, hSrc, rop)) return 0;
    return hSrc < 0 ? -hSrc : hSrc;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
    const int drawn = StretchDIBits(hdc, xDest, yDest, static_cast<int>(w), static_cast<int>(h), xSrc, ySrc,
                                    static_cast<int>(w), static_cast<int>(h), bits, info, usage, SRCCOPY);
    return drawn ? static_cast<int>(lines) : 0;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    auto dc = lookupDc(hdc);
    BitmapObj* b = dc ? dc->surface() : nullptr;
    if (!b || !colors || start >= b->colors.size()) return 0;
    // start is known to be below the table size here, so the subtraction cannot wrap and the copy
    // stops at the last entry.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::copy_n(b->colors.begin() + start, n, colors);
    return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    auto dc = lookupDc(hdc);
    BitmapObj* b = dc ? dc->surface() : nullptr;
    if (!b || !colors || start >= b->colors.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::copy_n(colors, n, b->colors.begin() + start);
    // New table entries change the look of pixels whose indices stay the same, so the whole bitmap
    // is reported as changed.
    b->touch(b->bounds());
    return n;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size) {
    auto b = lookup<BitmapObj>(bitmap);
    if (!b || !size) return FALSE;
    *size = {};
    return TRUE;
}

// ---- Palettes ----

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300) return nullptr;
    auto p = std::make_shared<PaletteObj>();
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return reinterpret_cast<HPALETTE>(registerObject(p));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    auto dc = lookupDc(hdc);
    auto p = lookup<PaletteObj>(palette);
    if (!dc || !p) return nullptr;
    // The previous palette is held before the slot is overwritten, since its pointer becomes the
    // returned handle. That handle is null if none was selected.
    auto old = dc->s.palette;
    dc->s.palette = p;
    return reinterpret_cast<HPALETTE>(old.get());
}

UINT RealizePalette(HDC hdc) {
    auto dc = lookupDc(hdc);
    // No colours are mapped. The result is the entry count of the selected palette, the same on
    // repeated calls.
    return dc && dc->s.palette ? static_cast<UINT>(dc->s.palette->entries.size()) : 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto p = lookup<PaletteObj>(palette);
    if (!p) return 0;
    // A null buffer asks for the number of entries, whatever start and count say.
    if (!entries) return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy_n(p->entries.begin() + start, n, entries);
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    auto p = lookup<PaletteObj>(palette);
    // Stock palettes are read-only here, and the table does not grow: entries past its end are
    // dropped.
    if (!p || !entries || p->stock || start >= p->entries.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy_n(entries, n, p->entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    auto p = lookup<PaletteObj>(palette);
    if (!p || p->entries.empty()) return CLR_INVALID;
    return static_cast<UINT>(p->nearest(toPixel(color & 0xFFFFFF)));
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    // The screen has 32 bits per pixel: every colour is its own nearest.
    return lookupDc(hdc) ? (color & 0xFFFFFF) : CLR_INVALID;
}
