// Icons: a colour bitmap and a mask, drawn by mask-and-image or by per-pixel alpha.
//
// A 32-bit colour bitmap with any non-zero alpha is drawn by blending each pixel with its own
// (straight, not premultiplied) alpha; otherwise the destination is ANDed with the mask and XORed
// with the colour bitmap. Sizes other than the icon's own stretch by taking the nearest pixel.
#include <algorithm>

#include "platform/win/GdiObjects.h"

using namespace gdi;

namespace {

constexpr int kIconObject = 100;

// An icon holds its own copies of its bitmaps. Without a colour bitmap the mask is twice the
// icon's height: the upper half is the AND mask and the lower half the XOR image.
struct IconObj : Object {
    IconObj() : Object(kIconObject) {}
    bool isIcon = true;
    DWORD hotX = 0;
    DWORD hotY = 0;
    std::shared_ptr<BitmapObj> mask;
    std::shared_ptr<BitmapObj> color;  // null for a monochrome icon
    IconOrigin origin;
};

std::shared_ptr<BitmapObj> copyOf(const BitmapObj& b) {
    auto c = makeBitmap(b.width, b.height, b.bpp, true, false);
    if (!c) return nullptr;
    // The colour table must be in place before any pixel is stored, because put looks up the
    // nearest entry in it for palette depths.
    c->colors = b.colors;
    for (std::int32_t y = 0; y < b.height; ++y)
        for (std::int32_t x = 0; x < b.width; ++x) {
            if (b.bpp <= 8) {
                const int idx = b.index(x, y);
                if (b.bpp == 8) c->row(y)[x] = static_cast<std::uint8_t>(idx);
                else c->put(x, y, idx ? 0xFFFFFF : 0);
            } else {
                c->put(x, y, b.get(x, y));
            }
        }
    return c;
}

// Registers a fresh copy under a new handle, which the receiver must delete. A null bitmap gives a
// null handle, which is how a monochrome icon reports that it has no colour.
HBITMAP publishCopy(const std::shared_ptr<BitmapObj>& b) {
    return b ? reinterpret_cast<HBITMAP>(registerObject(copyOf(*b))) : nullptr;
}

// Stops at the first non-zero top byte but scans the whole image when there is none. makeBitmap
// leaves that byte zero, so an untouched 32-bit bitmap counts as having no alpha.
bool hasAlpha(const BitmapObj& b) {
    if (b.bpp != 32) return false;
    for (std::int32_t y = 0; y < b.height; ++y)
        for (std::int32_t x = 0; x < b.width; ++x)
            if (b.get(x, y) >> 24) return true;
    return false;
}

}  // namespace

// Copies both bitmaps, so the caller keeps its own and may delete them at once, as CopyIcon does.
HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info) return nullptr;
    auto mask = lookup<BitmapObj>(info->hbmMask);
    if (!mask) return nullptr;
    auto icon = std::make_shared<IconObj>();
    icon->isIcon = info->fIcon != 0;
    icon->hotX = info->xHotspot;
    icon->hotY = info->yHotspot;
    icon->mask = copyOf(*mask);
    // A null colour handle means a monochrome icon, whereas a non-null handle that is no bitmap
    // makes the call fail.
    if (auto color = lookup<BitmapObj>(info->hbmColor)) icon->color = copyOf(*color);
    else if (info->hbmColor) return nullptr;
    // An icon given the hot spot (0, 0) gets its centre instead; a cursor keeps (0, 0). A 32 by 64
    // monochrome mask is an icon 32 high, so its hot spot becomes (16, 16).
    if (icon->isIcon && !info->xHotspot && !info->yHotspot) {
        const std::int32_t h = icon->color ? icon->mask->height : icon->mask->height / 2;
        icon->hotX = static_cast<DWORD>(icon->mask->width / 2);
        icon->hotY = static_cast<DWORD>(h / 2);
    }
    return reinterpret_cast<HICON>(registerObject(icon));
}

BOOL GetIconInfo(HICON hicon, ICONINFO* info) {
    auto icon = lookup<IconObj>(hicon);
    if (!icon || !info) return FALSE;
    info->fIcon = icon->isIcon ? TRUE : FALSE;
    info->xHotspot = icon->hotX;
    info->yHotspot = icon->hotY;
    // Both bitmaps are new objects that the caller owns and must delete, or they stay in the
    // handle table.
    info->hbmMask = publishCopy(icon->mask);
    info->hbmColor = publishCopy(icon->color);
    return TRUE;
}

HICON CopyIcon(HICON hicon) {
    ICONINFO info;
    if (!GetIconInfo(hicon, &info)) return nullptr;
    HICON copy = CreateIconIndirect(&info);
    // The new icon has its own copies by now, so the bitmaps from GetIconInfo go whether or not
    // the creation worked.
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    // The copy shows the same picture of the same group.
    if (copy) setIconOrigin(copy, iconOriginOf(hicon));
    return copy;
}

BOOL DestroyIcon(HICON hicon) {
    // The lookup by type keeps a handle of another kind from being removed here.
    if (!lookup<IconObj>(hicon)) return FALSE;
    return unregisterObject(hicon) ? TRUE : FALSE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON hicon, int width, int height, UINT, HBRUSH flickerFreeBrush, UINT flags) {
    auto dc = lookupDc(hdc);
    auto icon = lookup<IconObj>(hicon);
    if (!dc || !icon) return FALSE;
    const BitmapObj& mask = *icon->mask;
    const std::int32_t iw = mask.width, ih = icon->color ? mask.height : mask.height / 2;
    if (iw <= 0 || ih <= 0) return FALSE;
    // A zero or negative size means the icon's own; DrawIcon relies on this by passing zeros.
    const std::int32_t w = width > 0 ? width : iw, h = height > 0 ? height : ih;
    const TPoint d0 = dc->toSurface({x, y});
    const Region area(Bounds(d0.X, d0.Y, w, h));
    // The background goes down first, because the mask and blend steps below read it as their
    // destination.
    if (auto brush = lookup<BrushObj>(flickerFreeBrush)) fillRegionWithBrush(*dc, area, brush.get(), 0xF0);
    // With neither the mask nor the image bit set, both are assumed.
    if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
    // With alpha in use the mask is not consulted at all. A call for the mask alone never blends.
    const bool alpha = icon->color && (flags & DI_IMAGE) && hasAlpha(*icon->color);
    // Samples at the centre of the target pixel. Drawing 32 pixels into 16, offset 0 takes 1 * 32
    // / 32 = 1 and offset 15 takes 31; the result stays below iw. The product is 64-bit to avoid
    // overflow.
    auto sx = [&](std::int32_t px) { return static_cast<std::int32_t>((static_cast<std::int64_t>(2 * (px - d0.X) + 1) * iw) / (2 * w)); };
    auto sy = [&](std::int32_t py) { return static_cast<std::int32_t>((static_cast<std::int64_t>(2 * (py - d0.Y) + 1) * ih) / (2 * h)); };
    dc->paint(area, [&](std::int32_t px, std::int32_t py, std::uint32_t dst) {
        const std::int32_t u = sx(px), v = sy(py);
        if (alpha) {
            const std::uint32_t s = icon->color->get(u, v);
            const std::uint32_t a = s >> 24;
            if (a == 0) return dst;
            std::uint32_t out = 0;
            for (int c = 0; c < 24; c += 8) {
                const std::uint32_t sc = (s >> c) & 0xFF, dc8 = (dst >> c) & 0xFF;
                // Adding 127 rounds the division by 255. Source 200 at alpha 128 over 100 gives
                // (25600 + 12700 + 127) / 255 = 150.
                out |= ((sc * a + dc8 * (255 - a) + 127) / 255) << c;
            }
            // The destination's own alpha is combined with the source's, so an opaque destination
            // stays at 255.
            const std::uint32_t da = dst >> 24;
            return out | ((a + (da * (255 - a) + 127) / 255) << 24);
        }
        std::uint32_t out = dst;
        const bool useMask = (flags & DI_MASK) != 0, useImage = (flags & DI_IMAGE) != 0;
        // A set mask bit keeps the destination and a clear one blackens it, ready for the XOR. The
        // top byte is kept in both cases.
        if (useMask) out &= mask.index(u, v) ? 0xFFFFFFFFu : 0xFF000000u;
        if (useImage) {
            // The image is cut to 24 bits so that the XOR cannot disturb the destination's top
            // byte. A monochrome icon reads it from the mask's lower half, ih rows down.
            const std::uint32_t img = icon->color ? (icon->color->get(u, v) & 0xFFFFFF) : (mask.index(u, v + ih) ? 0xFFFFFFu : 0u);
            out = useMask ? (out ^ img) : (img | (dst & 0xFF000000u));
        }
        return out;
    });
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

namespace gdi {

void setIconOrigin(HICON hicon, IconOrigin origin) {
    if (auto icon = lookup<IconObj>(hicon)) icon->origin = std::move(origin);
}

IconOrigin iconOriginOf(HICON hicon) {
    auto icon = lookup<IconObj>(hicon);
    return icon ? icon->origin : IconOrigin();
}

// Flattens an icon into rows of straight ARGB, top row first. The picture stays as constructed
// when the handle is no icon or the size is empty.
IconPicture iconPicture(HICON hicon) {
    IconPicture picture;
    auto icon = lookup<IconObj>(hicon);
    if (!icon) return picture;
    const BitmapObj& mask = *icon->mask;
    const std::int32_t height = icon->color ? mask.height : mask.height / 2;
    if (mask.width <= 0 || height <= 0) return picture;
    picture.width = mask.width;
    picture.height = height;
    picture.argb.reserve(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(height));
    // With alpha the colour pixels are taken as they are; otherwise a pixel the mask shows becomes
    // opaque and the rest become zero.
    const bool alpha = icon->color && hasAlpha(*icon->color);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < mask.width; ++x) {
            const bool shown = mask.index(x, y) == 0;  // the AND mask keeps what lies beneath where it is set
            std::uint32_t pixel = 0;
            if (alpha) pixel = icon->color->get(x, y);
            else if (icon->color) pixel = shown ? 0xFF000000u | (icon->color->get(x, y) & 0xFFFFFFu) : 0;
            else pixel = shown ? (mask.index(x, y + height) ? 0xFFFFFFFFu : 0xFF000000u) : 0;
            picture.argb.push_back(pixel);
        }
    return picture;
}

}  // namespace gdi
