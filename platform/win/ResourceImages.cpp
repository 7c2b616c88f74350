// Icons and bitmaps made from resources, the system's own icons, and copies of images.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/GdiObjects.h"
#include "platform/win/Resources.h"

using namespace gdi;

namespace {

// Stretches by taking the nearest pixel, keeping the depth and colour table.
std::shared_ptr<BitmapObj> scaled(const BitmapObj& src, std::int32_t width, std::int32_t height) {
    auto out = makeBitmap(width, height, src.bpp, true, src.dib);
    if (!out) return nullptr;
    // Indexed pixels are copied as bare indices below, so they need the same colour table to keep
    // their colours.
    out->colors = src.colors;
    out->rgb565 = src.rgb565;
    for (std::int32_t y = 0; y < height; ++y) {
        // Rounds down, so the row stays below src.height: going from 32 rows to 48, row 47 reads
        // 47 * 32 / 48 = 31. The product is taken in 64 bits so that large sizes cannot overflow
        // it.
        const std::int32_t sy = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * src.height / height);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t sx = static_cast<std::int32_t>(static_cast<std::int64_t>(x) * src.width / width);
            if (src.bpp <= 8) out->setIndex(x, y, src.index(sx, sy));
            else out->put(x, y, src.get(sx, sy));
        }
    }
    return out;
}

// Turns a bitmap into a handle, which the caller must delete or pass on. A null bitmap gives a
// null handle, so a failed scaled or makeBitmap can be passed straight in.
HBITMAP publish(std::shared_ptr<BitmapObj> bitmap) {
    return bitmap ? static_cast<HBITMAP>(registerObject(std::move(bitmap))) : nullptr;
}

// Counts the four-byte entries between header and pixels. Above 8 bits these are the three channel
// masks of BI_BITFIELDS, or none; otherwise a biClrUsed of zero means a full table, 16 entries at
// 4 bits.
std::size_t colorTableEntries(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return h.biCompression == BI_BITFIELDS ? 3 : 0;
    return h.biClrUsed ? h.biClrUsed : (std::size_t{1} << h.biBitCount);
}

// Rows are padded to whole 32-bit words: 33 pixels at 1 bit need (33 + 31) / 32 = 2 words, 8
// bytes.
std::size_t strideOf(LONG width, int bpp) { return ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4; }

// The application icon of the system: a window with a blue title bar, drawn here.
HICON makeSystemIcon(LPCSTR name) {
    const int size = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
    auto color = makeBitmap(size, size, 32, true, true);
    auto mask = makeBitmap(size, size, 1, true, false);
    if (!color || !mask) return nullptr;
    // Index 0 is black and index 1 white, so the mask indices set below mean opaque and
    // transparent.
    mask->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    // At size 32 the margin is 4 and the bar 8: the window covers pixels 4 to 27, and the bar rows
    // 4 to 11, the first of them drawn as edge.
    const std::int32_t m = size / 8, bar = size / 4;
    const std::uint32_t accent = name == IDI_ERROR       ? 0xFFC02020u
                                 : name == IDI_WARNING   ? 0xFFE0A000u
                                 : name == IDI_QUESTION  ? 0xFF2060C0u
                                 : name == IDI_INFORMATION ? 0xFF2080E0u
                                                         : 0xFF1C4F9Cu;
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x) {
            const bool inside = x >= m && x < size - m && y >= m && y < size - m;
            const bool edge = inside && (x == m || x == size - m - 1 || y == m || y == size - m - 1);
            std::uint32_t px = 0;
            if (edge) px = 0xFF303030u;
            else if (inside) px = y < m + bar ? accent : 0xFFF4F4F4u;
            color->put(x, y, px);
            // Outside the window the mask is 1 and the colour 0, which lets the background show
            // through.
            mask->setIndex(x, y, inside ? 0 : 1);
        }
    ICONINFO info;
    info.hbmColor = publish(color);
    info.hbmMask = publish(mask);
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so these are deleted whether or not it succeeded.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

// Goes from the group's directory to the id of its best matching picture, and from there to the
// picture itself. Null when the group is missing, no entry fits or the picture cannot be made.
HICON loadProgramIcon(LPCSTR name, int cx, int cy, UINT flags) {
    HRSRC group = FindResource(HInstance, name, RT_GROUP_ICON);
    if (!group) return nullptr;
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(HInstance, group)));
    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, cx, cy, flags);
    HRSRC image = id ? FindResource(HInstance, MAKEINTRESOURCE(id), RT_ICON) : nullptr;
    if (!image) return nullptr;
    HICON icon = CreateIconFromResourceEx(static_cast<const BYTE*>(LockResource(LoadResource(HInstance, image))),
                                          SizeofResource(HInstance, image), TRUE, 0x00030000, cx, cy, flags);
    // Copies at other sizes (LR_COPYFROMRESOURCE) and a display's window list take the group's
    // other pictures.
    IconOrigin origin;
    // A numeric name is a number inside a pointer, not text, so it must be kept as a number and
    // never read as a string.
    if (IS_INTRESOURCE(name)) origin.id = reinterpret_cast<std::uintptr_t>(name);
    else origin.name = name;
    setIconOrigin(icon, std::move(origin));
    return icon;
}

// The sizes of the pictures in the program's icon group `name`, in the directory's order.
std::vector<SIZE> groupSizes(LPCSTR name) {
    std::vector<SIZE> sizes;
    HRSRC group = FindResource(HInstance, name, RT_GROUP_ICON);
    if (!group) return sizes;
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(HInstance, group)));
    const DWORD size = SizeofResource(HInstance, group);
    if (!directory || size < 6) return sizes;
    const std::size_t count = directory[4] | (directory[5] << 8);
    // The loop stops at the resource's end as well as at the declared count: 34 bytes hold the
    // 6-byte header and two 14-byte entries, whatever the count says.
    for (std::size_t i = 0; i < count && 6 + 14 * (i + 1) <= size; ++i) {
        const BYTE* entry = directory + 6 + 14 * i;
        // A size byte cannot hold 256, so zero stands for it.
        sizes.push_back(SIZE{entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256});
    }
    return sizes;
}

// Copies an icon, stretching it when a size is given that differs from its own; zero keeps that
// side. GetIconInfo hands over new bitmaps, so each way out after it has to delete them.
HICON copyIcon(HICON source, int cx, int cy) {
    ICONINFO info;
    if (!GetIconInfo(source, &info)) return nullptr;
    auto mask = lookup<BitmapObj>(info.hbmMask);
    auto color = lookup<BitmapObj>(info.hbmColor);
    if (!mask) {
        if (info.hbmColor) DeleteObject(info.hbmColor);
        return nullptr;
    }
    // Without a colour bitmap the mask holds two pictures, one above the other, so a 32 by 64 mask
    // belongs to a 32 by 32 icon.
    const std::int32_t width = mask->width, height = color ? mask->height : mask->height / 2;
    HICON copy = nullptr;
    if ((cx && cx != width) || (cy && cy != height)) {
        const std::int32_t w = cx ? cx : width, h = cy ? cy : height;
        ICONINFO resized = info;
        // A stacked mask is scaled to twice the height, which keeps its halves apart: from 64 rows
        // to 32, row 16 reads row 32, the first of the lower half.
        resized.hbmMask = publish(scaled(*mask, w, color ? h : 2 * h));
        resized.hbmColor = color ? publish(scaled(*color, w, h)) : nullptr;
        copy = CreateIconIndirect(&resized);
        DeleteObject(resized.hbmMask);
        if (resized.hbmColor) DeleteObject(resized.hbmColor);
    } else {
        copy = CreateIconIndirect(&info);
    }
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return copy;
}

}  // namespace

// A null instance asks for a system icon, HInstance for one of the program's; any other instance
// gives null. System icons are shared between callers, so nobody may destroy the handle.
HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (!instance) {
        // System icons are made once and shared, as the system's are.
        static std::mutex mutex;
        static std::map<LPCSTR, HICON> shared;
        if (!IS_INTRESOURCE(name)) return nullptr;
        const auto id = reinterpret_cast<std::uintptr_t>(name);
        // Checked before the map is touched, so it never holds more than these six ids.
        if (id < 32512 || id > 32517) return nullptr;
        std::lock_guard lock(mutex);
        HICON& icon = shared[name];
        // An icon that could not be made leaves a null entry, and the next call tries again. The
        // lock is held throughout, so two threads cannot both make one.
        if (!icon) icon = makeSystemIcon(name);
        return icon;
    }
    if (instance != HInstance) return nullptr;
    return loadProgramIcon(name, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0);
}

// Picks the entry whose width and height together differ least from the wanted size; a zero side
// means the system's icon size. Wanting 40 by 40, entries of 32 by 32 and 48 by 48 are both 16
// away, so the deeper one wins, and at equal depth the earlier.
int LookupIconIdFromDirectoryEx(const BYTE* directory, BOOL, int cx, int cy, UINT) {
    if (!directory) return 0;
    auto word = [&](std::size_t at) { return static_cast<int>(directory[at] | (directory[at + 1] << 8)); };
    // The second word is 1 for icons; a cursor directory carries 2 and is turned away.
    if (word(0) != 0 || word(2) != 1) return 0;
    const int count = word(4);
    const int wantW = cx ? cx : GetSystemMetrics(SM_CXICON), wantH = cy ? cy : GetSystemMetrics(SM_CYICON);
    int best = 0, bestDistance = 0, bestBits = 0;
    for (int i = 0; i < count; ++i) {
        const BYTE* e = directory + 6 + 14 * i;  // width, height, colours, reserved, planes, bits, size, id
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const int bits = e[6] | (e[7] << 8);
        const int id = e[12] | (e[13] << 8);
        const int distance = std::abs(w - wantW) + std::abs(h - wantH);
        if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = id;
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

// Builds an icon from one stored picture: header, colour table, colour rows, then 1-bit mask rows.
// Both bitmaps are made separately and joined at the stored size; stretching comes last.
HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL icon, DWORD, int cx, int cy, UINT) {
    if (!bits || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, bits, sizeof header);
    if (header.biSize != 40 || header.biWidth <= 0 || header.biHeight <= 0 || header.biPlanes != 1) return nullptr;
    // The stored height counts colour and mask rows together, so a 32 by 32 picture says 64.
    const LONG width = header.biWidth, height = header.biHeight / 2;
    const std::size_t table = colorTableEntries(header) * sizeof(RGBQUAD);
    const std::size_t colorBytes = strideOf(width, header.biBitCount) * height;
    const std::size_t maskBytes = strideOf(width, 1) * height;
    // All parts must fit before any is read. A 32 by 32 picture at 4 bits needs 40 + 64 + 512 +
    // 128 = 744 bytes.
    if (40 + table + colorBytes + maskBytes > size) return nullptr;

    std::vector<BYTE> info(40 + std::max<std::size_t>(table, 2 * sizeof(RGBQUAD)));
    // The copied header gets the true height, or the mask rows would be read as colour rows. The
    // stored image size is reset along with it.
    header.biHeight = height;
    header.biSizeImage = 0;
    std::memcpy(info.data(), &header, 40);
    std::memcpy(info.data() + 40, bits + 40, table);
    auto color = bitmapFromDib(reinterpret_cast<const BITMAPINFO*>(info.data()), bits + 40 + table, DIB_RGB_COLORS);

    BITMAPINFOHEADER maskHeader;
    maskHeader.biWidth = width;
    maskHeader.biHeight = height;
    maskHeader.biBitCount = 1;
    maskHeader.biClrUsed = 2;
    std::vector<BYTE> maskInfo(40 + 2 * sizeof(RGBQUAD));
    std::memcpy(maskInfo.data(), &maskHeader, 40);
    const RGBQUAD white{255, 255, 255, 0};
    // The first table entry stays black from the zero-filled vector; only the second has to be
    // written as white.
    std::memcpy(maskInfo.data() + 40 + sizeof(RGBQUAD), &white, sizeof white);
    auto mask = bitmapFromDib(reinterpret_cast<const BITMAPINFO*>(maskInfo.data()), bits + 40 + table + colorBytes,
                              DIB_RGB_COLORS);
    if (!color || !mask) return nullptr;

    ICONINFO iconInfo;
    iconInfo.fIcon = icon;
    iconInfo.hbmColor = publish(color);
    iconInfo.hbmMask = publish(mask);
    HICON made = CreateIconIndirect(&iconInfo);
    DeleteObject(iconInfo.hbmColor);
    DeleteObject(iconInfo.hbmMask);
    // The full-size icon is only a step here: it is destroyed even if the resized copy failed, and
    // the result is then null.
    if (made && ((cx && cx != width) || (cy && cy != height))) {
        HICON resized = copyIcon(made, cx, cy);
        DestroyIcon(made);
        made = resized;
    }
    return made;
}

HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (flags & LR_LOADFROMFILE) return nullptr;
    if (type == IMAGE_ICON) {
        if (!instance) {
            HICON system = LoadIcon(nullptr, name);
            // Without a size this is the shared system icon, which must not be destroyed; with one
            // it is a copy that belongs to the caller.
            return system && (cx || cy) ? CopyImage(system, IMAGE_ICON, cx, cy, 0) : system;
        }
        if (instance != HInstance) return nullptr;
        // Without LR_DEFAULTSIZE a zero stays zero: the picture nearest the system size is chosen
        // but keeps its own size.
        if (!cx && (flags & LR_DEFAULTSIZE)) cx = GetSystemMetrics(SM_CXICON);
        if (!cy && (flags & LR_DEFAULTSIZE)) cy = GetSystemMetrics(SM_CYICON);
        return loadProgramIcon(name, cx, cy, flags);
    }
    if (type == IMAGE_BITMAP) {
        HRSRC res = FindResource(instance, name, RT_BITMAP);
        if (!res) return nullptr;
        const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
        BITMAPINFOHEADER header;
        if (SizeofResource(instance, res) < sizeof header) return nullptr;
        std::memcpy(&header, dib, sizeof header);
        const std::size_t table = colorTableEntries(header) * sizeof(RGBQUAD);
        // The height is negative for bitmaps stored top row first, so the row count takes its
        // absolute value.
        const std::size_t rows = strideOf(header.biWidth, header.biBitCount) * static_cast<std::size_t>(std::abs(header.biHeight));
        if (header.biSize != 40 || 40 + table + rows > SizeofResource(instance, res)) return nullptr;
        auto bitmap = bitmapFromDib(reinterpret_cast<const BITMAPINFO*>(dib), dib + 40 + table, DIB_RGB_COLORS);
        if (!bitmap) return nullptr;
        // A zero for one side keeps that side as stored, so the proportions may change.
        if ((cx && cx != bitmap->width) || (cy && cy != bitmap->height))
            bitmap = scaled(*bitmap, cx ? cx : bitmap->width, cy ? cy : bitmap->height);
        return publish(bitmap);
    }
    return nullptr;
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    return static_cast<HBITMAP>(static_cast<HGDIOBJ>(LoadImage(instance, name, IMAGE_BITMAP, 0, 0, 0)));
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
    HANDLE copy = nullptr;
    if (type == IMAGE_BITMAP) {
        auto source = lookup<BitmapObj>(image);
        if (!source) return nullptr;
        const bool resize = (cx && cx != source->width) || (cy && cy != source->height);
        // The same handle comes back, not a second one, so the caller must not delete both.
        // LR_COPYDELETEORG has no effect on this path.
        if (!resize && (flags & LR_COPYRETURNORG)) return image;
        // At an unchanged size, scaled reads each pixel from its own place and makes a plain copy.
        copy = publish(scaled(*source, cx ? cx : source->width, cy ? cy : source->height));
        // The original goes only once a copy exists, so a failure leaves the caller's bitmap
        // intact.
        if (copy && (flags & LR_COPYDELETEORG)) DeleteObject(static_cast<HGDIOBJ>(image));
    } else if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        HICON source = static_cast<HICON>(image);
        // Unlike for bitmaps, any size asked for leads to a copy, even the one the icon already
        // has.
        if (!(cx || cy) && (flags & LR_COPYRETURNORG)) return image;
        const IconOrigin origin = (flags & LR_COPYFROMRESOURCE) ? iconOriginOf(source) : IconOrigin();
        // Loading the group's own picture for the size avoids stretching. If the origin is unknown
        // or the load fails, copyIcon stretches what the icon holds.
        copy = origin.known() ? loadProgramIcon(origin.resource(), cx, cy, flags) : nullptr;
        if (!copy) copy = copyIcon(source, cx, cy);
        if (copy && (flags & LR_COPYDELETEORG)) DestroyIcon(source);
    }
    return copy;
}

std::vector<IconPicture> gdi::iconPictures(HICON icon) {
    std::vector<IconPicture> pictures;
    const IconOrigin origin = iconOriginOf(icon);
    std::vector<SIZE> sizes = origin.known() ? groupSizes(origin.resource()) : std::vector<SIZE>();
    // Smallest area first, which is also the order of the result.
    std::sort(sizes.begin(), sizes.end(), [](SIZE a, SIZE b) { return a.cx * a.cy < b.cx * b.cy; });
    for (const SIZE& size : sizes) {
        // Pictures of one size in several depths: the deepest stands for them all.
        if (!pictures.empty() && pictures.back().width == size.cx && pictures.back().height == size.cy) continue;
        // The size comes from the group itself, so the directory lookup finds an exact match. If
        // that picture cannot be made, CopyImage falls back to stretching the icon, and the result
        // still has this size.
        HICON copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, size.cx, size.cy, LR_COPYFROMRESOURCE));
        IconPicture picture = iconPicture(copy);
        if (copy) DestroyIcon(copy);
        if (!picture.argb.empty()) pictures.push_back(std::move(picture));
    }
    // An icon with no known origin, or whose group gave no pixels, is represented by its own
    // picture. The list stays empty only when that has no pixels either.
    if (pictures.empty()) {
        IconPicture own = iconPicture(icon);
        if (!own.argb.empty()) pictures.push_back(std::move(own));
    }
    return pictures;
}
