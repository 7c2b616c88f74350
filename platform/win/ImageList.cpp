// Image lists over 32-bit pixels and masks, drawn straight onto a DC's surface.
#include "platform/win/ImageList.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "platform/win/GdiObjects.h"
#include "platform/win/SysColors.h"

using namespace gdi;

// Stores equal-sized images as 32-bit pixels plus a byte mask, and composes them pixel by pixel
// onto a DC's surface. A list is created or duplicated, entered in a shared set of live handles,
// and refused by the public calls once it leaves that set. Bitmaps and icons are resampled to the
// list's size, then settled, which decides whether an image is drawn by its own alpha or by the
// mask. The drawing calls all end in ImageList_DrawIndirect, which relies on that decision and on
// each image holding exactly cx * cy entries.
struct HIMAGELIST__ {
    struct Image {
        std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top-down
        std::vector<std::uint8_t> mask;     // 1 = transparent
        bool alpha = false;                 // drawn by its own alpha
    };
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    COLORREF bkColor = CLR_NONE;
    std::vector<Image> images;

    // The 0xFE mask drops the ILC_MASK bit before comparing, so 0x21 (ILC_COLOR32 with ILC_MASK)
    // gives 0x20 and still counts.
    bool keepsAlpha() const { return (flags & 0xFE) == ILC_COLOR32; }
    bool masked() const { return (flags & ILC_MASK) != 0; }
    Image blank() const {
        Image image;
        image.pixels.assign(static_cast<std::size_t>(cx) * cy, 0);
        image.mask.assign(static_cast<std::size_t>(cx) * cy, 1);
        return image;
    }
    // Must run again whenever pixels change. In an ILC_COLOR32 list, one non-zero top byte makes
    // the whole image alpha-drawn; if all are zero, the mask rule applies instead. Other lists
    // have the top byte cleared, so an image with alpha false holds zero there throughout.
    void settle(Image& image) const {
        image.alpha = keepsAlpha() && std::any_of(image.pixels.begin(), image.pixels.end(),
                                                  [](std::uint32_t px) { return (px >> 24) != 0; });
        if (!keepsAlpha())
            for (auto& px : image.pixels) px &= 0xFFFFFF;
    }
};

namespace {

// The mutex guards the set alone, not the contents of the lists in it.
struct LiveLists {
    std::mutex mutex;
    std::set<HIMAGELIST> lists;
};

LiveLists& live() {
    static LiveLists instance;
    return instance;
}

// The handle is only compared with the set's entries, never read through, so a handle whose list
// is already deleted can be tested.
bool valid(HIMAGELIST list) {
    LiveLists& l = live();
    std::lock_guard lock(l.mutex);
    return list && l.lists.count(list);
}

HIMAGELIST track(HIMAGELIST list) {
    LiveLists& l = live();
    std::lock_guard lock(l.mutex);
    l.lists.insert(list);
    return list;
}

using Image = HIMAGELIST__::Image;

// The piece of a bitmap at `left`, width x height pixels, as an image of the list's size
// (stretched by nearest pixel when the sizes differ).
Image cut(const HIMAGELIST__& list, const BitmapObj& image, const BitmapObj* mask, int left, int width, int height) {
    Image out = list.blank();
    for (int y = 0; y < list.cy; ++y)
        for (int x = 0; x < list.cx; ++x) {
            // Multiplying before dividing keeps the fraction until the end: with width 32 and cx
            // 16, column 5 reads source column 10; with width 8 it reads column 2.
            const int sx = left + x * width / list.cx, sy = y * height / list.cy;
            const std::size_t at = static_cast<std::size_t>(y) * list.cx + x;
            // Positions beyond the source keep what blank() gave them: pixel 0 with the mask set.
            if (sx >= image.width || sy >= image.height) continue;
            out.pixels[at] = image.get(sx, sy);
            // Without a mask every copied pixel is opaque. A 1-bit mask is read by index, so its
            // colour table has no say; in a deeper mask any colour but black means transparent.
            if (!mask) out.mask[at] = 0;
            else if (mask->bpp == 1) out.mask[at] = mask->index(sx, sy) ? 1 : 0;
            else out.mask[at] = (mask->get(sx, sy) & 0xFFFFFF) ? 1 : 0;
        }
    list.settle(out);
    return out;
}

int addPieces(HIMAGELIST list, const BitmapObj& image, const BitmapObj* mask) {
    if (list->cx <= 0 || list->cy <= 0) return -1;
    // The division drops a partial piece: a bitmap 50 wide with cx 16 gives 3 images and its last
    // 2 columns are ignored. The check above keeps cx from being zero here.
    const int count = image.width / list->cx;
    if (count <= 0) return -1;
    const int first = static_cast<int>(list->images.size());
    for (int i = 0; i < count; ++i) list->images.push_back(cut(*list, image, mask, i * list->cx, list->cx, list->cy));
    return first;
}

std::uint32_t toPixel32(COLORREF c) { return gdi::toPixel(c); }

std::uint32_t grey(std::uint32_t px) {
    const std::uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    // The weights add up to 100, so white stays 255 and no result exceeds a byte; pure red gives
    // 255 * 30 / 100 = 76.
    const std::uint32_t l = (r * 30 + g * 59 + b * 11) / 100;
    return (px & 0xFF000000u) | (l << 16) | (l << 8) | l;
}

// Weight 0 gives a and 255 gives b, while the top byte always comes from a. Adding 127 rounds to
// nearest: 100 and 200 at weight 128 give (12700 + 25600 + 127) / 255 = 150.
std::uint32_t mixRgb(std::uint32_t a, std::uint32_t b, std::uint32_t weightOfB) {
    std::uint32_t out = a & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
        const std::uint32_t ca = (a >> c) & 0xFF, cb = (b >> c) & 0xFF;
        out |= ((ca * (255 - weightOfB) + cb * weightOfB + 127) / 255) << c;
    }
    return out;
}

}  // namespace

// A zero size is accepted, but adding bitmaps to such a list then answers -1. The last two
// arguments have no effect, and the list starts empty.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx < 0 || cy < 0) return nullptr;
    auto* list = new HIMAGELIST__;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    return track(list);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    {
        LiveLists& l = live();
        std::lock_guard lock(l.mutex);
        // Checking and erasing under one lock lets only one caller go on to the delete; a second
        // destroy of the same handle finds nothing and answers FALSE.
        if (!list || !l.lists.erase(list)) return FALSE;
    }
    delete list;
    return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list) {
    if (!valid(list)) return nullptr;
    return track(new HIMAGELIST__(*list));
}

int ImageList_GetImageCount(HIMAGELIST list) { return valid(list) ? static_cast<int>(list->images.size()) : 0; }

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
    if (!valid(list)) return FALSE;
    list->images.resize(count, list->blank());
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    auto bitmap = lookup<BitmapObj>(image);
    if (!valid(list) || !bitmap) return -1;
    auto maskBitmap = lookup<BitmapObj>(mask);
    // The mask is passed on only for an ILC_MASK list; otherwise the copied pixels are marked
    // opaque.
    return addPieces(list, *bitmap, list->masked() ? maskBitmap.get() : nullptr);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
    auto bitmap = lookup<BitmapObj>(image);
    if (!valid(list) || !bitmap) return -1;
    const int first = addPieces(list, *bitmap, nullptr);
    if (first < 0 || !list->masked()) return first;
    // The top byte is left out of the comparison, so a pixel matches the key whatever its alpha.
    const std::uint32_t key = toPixel32(maskColor) & 0xFFFFFF;
    for (std::size_t i = static_cast<std::size_t>(first); i < list->images.size(); ++i) {
        Image& img = list->images[i];
        for (std::size_t p = 0; p < img.pixels.size(); ++p)
            if ((img.pixels[p] & 0xFFFFFF) == key) {
                img.mask[p] = 1;
                // Zeroing the whole pixel clears its alpha too, which makes it transparent in an
                // alpha-drawn image, where the mask is not consulted.
                img.pixels[p] = 0;
            }
        // Clearing may have removed the last pixel with alpha, so the choice between alpha and
        // mask is made afresh.
        list->settle(img);
    }
    return first;
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
    auto bitmap = lookup<BitmapObj>(image);
    if (!valid(list) || !bitmap || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    auto maskBitmap = lookup<BitmapObj>(mask);
    // A bitmap larger than the list's size is cropped to its top left corner, while a smaller one
    // is stretched to fill the image.
    list->images[index] = cut(*list, *bitmap, list->masked() ? maskBitmap.get() : nullptr, 0,
                              std::min(bitmap->width, list->cx), std::min(bitmap->height, list->cy));
    return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    if (!valid(list) || index < -1 || index >= static_cast<int>(list->images.size())) return -1;
    ICONINFO info;
    if (!GetIconInfo(icon, &info)) return -1;
    // Both objects are looked up before their handles are deleted, because the loop below reads
    // through them. Deleting here also covers every early return that follows.
    auto mask = lookup<BitmapObj>(info.hbmMask);
    auto color = lookup<BitmapObj>(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (!mask) return -1;
    // An icon without a colour bitmap keeps two halves in its mask, one above the other: a 32 x 64
    // mask describes a 32 x 32 icon. The upper half gives transparency, the lower half white or
    // black.
    const int width = mask->width, height = color ? mask->height : mask->height / 2;
    if (width <= 0 || height <= 0) return -1;
    Image image = list->blank();
    for (int y = 0; y < list->cy; ++y)
        for (int x = 0; x < list->cx; ++x) {
            const int sx = x * width / std::max(list->cx, 1), sy = y * height / std::max(list->cy, 1);
            const std::size_t at = static_cast<std::size_t>(y) * list->cx + x;
            image.mask[at] = mask->index(sx, sy) ? 1 : 0;
            image.pixels[at] = color ? color->get(sx, sy) : (mask->index(sx, sy + height) ? 0xFFFFFFu : 0u);
        }
    list->settle(image);
    if (index == -1) {
        list->images.push_back(std::move(image));
        return static_cast<int>(list->images.size()) - 1;
    }
    list->images[index] = std::move(image);
    return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    if (!valid(list)) return FALSE;
    if (index == -1) {
        list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    // Images after the removed one move down, so indices above it held by callers shift by one.
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
    if (!valid(list) || index < 0 || index >= static_cast<int>(list->images.size())) return nullptr;
    const Image& image = list->images[index];
    auto color = makeBitmap(list->cx, list->cy, 32, true, true);
    auto mask = makeBitmap(list->cx, list->cy, 1, true, false);
    if (!color || !mask) return nullptr;
    mask->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    for (int y = 0; y < list->cy; ++y)
        for (int x = 0; x < list->cx; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * list->cx + x;
            // Follows the drawing rule: alpha decides for an alpha-drawn image, the mask for
            // others in an ILC_MASK list, and the rest are opaque.
            const bool clear = image.alpha ? (image.pixels[at] >> 24) == 0 : (list->masked() && image.mask[at]);
            color->put(x, y, clear && !image.alpha ? 0 : image.pixels[at]);
            mask->setIndex(x, y, clear ? 1 : 0);
        }
    ICONINFO info;
    info.hbmColor = static_cast<HBITMAP>(registerObject(color));
    info.hbmMask = static_cast<HBITMAP>(registerObject(mask));
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of the bitmaps, so these two handles are released
    // whether or not it succeeded.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return valid(list) ? list->bkColor : CLR_NONE; }

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
    if (!valid(list)) return CLR_NONE;
    const COLORREF old = list->bkColor;
    list->bkColor = color;
    return old;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    if (!valid(list) || !cx || !cy) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
    if (!valid(list) || cx < 0 || cy < 0) return FALSE;
    list->cx = cx;
    list->cy = cy;
    // The stored rows are laid out by the old cx, and drawing indexes them with the current one,
    // so no image may outlive a change of size.
    list->images.clear();
    return TRUE;
}

BOOL ImageList_DrawIndirect(const IMAGELISTDRAWPARAMS* p) {
    if (!p || !valid(p->himl)) return FALSE;
    const HIMAGELIST list = p->himl;
    if (p->i < 0 || p->i >= static_cast<int>(list->images.size())) return FALSE;
    auto dc = lookupDc(p->hdcDst);
    if (!dc) return FALSE;
    const Image& image = list->images[p->i];

    // Clamping the offset keeps the drawn part inside the image: with cx 16, an offset of 12 and
    // no width given, w becomes min(16, 4) = 4. An offset at or past the edge leaves nothing to
    // draw, which still counts as success.
    const int xb = std::clamp(p->xBitmap, 0, list->cx), yb = std::clamp(p->yBitmap, 0, list->cy);
    const int w = std::min(p->cx > 0 ? p->cx : list->cx, list->cx - xb);
    const int h = std::min(p->cy > 0 ? p->cy : list->cy, list->cy - yb);
    if (w <= 0 || h <= 0) return TRUE;

    COLORREF bk = p->rgbBk == CLR_DEFAULT ? list->bkColor : p->rgbBk;
    if (p->fStyle & ILD_TRANSPARENT) bk = CLR_NONE;
    const bool fillBackground = bk != CLR_NONE;
    const std::uint32_t background = toPixel32(bk);
    const COLORREF fg = p->rgbFg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p->rgbFg;
    // The weights are out of 255, so 128 is about half and 64 about a quarter. ILD_BLEND50 wins
    // when both styles are set, and CLR_NONE turns blending off.
    const std::uint32_t blendWeight = fg == CLR_NONE             ? 0
                                      : (p->fStyle & ILD_BLEND50) ? 128
                                      : (p->fStyle & ILD_BLEND25) ? 64
                                                                  : 0;
    const std::uint32_t foreground = toPixel32(fg);
    const bool maskOnly = (p->fStyle & ILD_MASK) != 0;
    const bool saturate = (p->fState & ILS_SATURATE) != 0;
    const std::uint32_t constantAlpha = (p->fState & ILS_ALPHA) ? std::min<DWORD>(p->Frame, 255) : 255;

    const TPoint origin = dc->toSurface({p->x, p->y});
    dc->paint(Region(Bounds(origin.X, origin.Y, w, h)), [&](std::int32_t px, std::int32_t py, std::uint32_t dst) {
        // The callback works in surface coordinates, so the origin is subtracted and the offset
        // added. Rows are stepped by the full cx, not by w: with origin.X 100 and xb 4, px 103
        // reads column 7.
        const std::size_t at = static_cast<std::size_t>(py - origin.Y + yb) * list->cx + (px - origin.X + xb);
        std::uint32_t src = image.pixels[at];
        std::uint32_t alpha;
        if (image.alpha) alpha = src >> 24;
        else alpha = (list->masked() && image.mask[at]) ? 0 : 255;
        // Comes before the constant alpha, greying, blending and background, so none of them
        // affects a drawn mask.
        if (maskOnly) {
            return (alpha ? 0u : 0xFFFFFFu) | (dst & 0xFF000000u);
        }
        alpha = alpha * constantAlpha / 255;
        // Greying comes before the blend, so the foreground colour mixed in keeps its hue.
        if (saturate) src = grey(src);
        if (blendWeight) src = mixRgb(src, foreground, blendWeight);
        const std::uint32_t under = fillBackground ? ((background & 0xFFFFFF) | (dst & 0xFF000000u)) : dst;
        if (alpha == 0) return under;
        // An opaque pixel of an image without alpha replaces the colour but leaves the surface's
        // own alpha byte as it was.
        if (alpha == 255 && !image.alpha) return (src & 0xFFFFFF) | (under & 0xFF000000u);
        const std::uint32_t colour = mixRgb(under, src, alpha) & 0xFFFFFF;
        const std::uint32_t da = under >> 24;
        // Coverage adds up as source over destination: alpha 128 over 255 gives 128 + 127 = 255,
        // so an opaque surface stays opaque, and over 0 it gives 128.
        return colour | ((alpha + (da * (255 - alpha) + 127) / 255) << 24);
    });
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT style) {
    // Fields not set below keep the struct's defaults, so this route draws from the image's top
    // left corner with neither greying nor constant alpha.
    IMAGELISTDRAWPARAMS params;
    params.himl = list;
    params.i = index;
    params.hdcDst = dc;
    params.x = x;
    params.y = y;
    params.cx = dx;
    params.cy = dy;
    params.rgbBk = rgbBk;
    params.rgbFg = rgbFg;
    params.fStyle = style;
    return ImageList_DrawIndirect(&params);
}
