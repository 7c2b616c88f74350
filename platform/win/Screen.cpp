// Composition of the screen from the windows' backing stores, and layered windows.

#include "platform/win/Backend.h"
#include "platform/win/Screen.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win/GdiDevice.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/Metrics.h"
#include "platform/win/Region.h"
#include "platform/win/SysColors.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// An ARGB picture in memory with a screen position (its top-left pixel).
struct Canvas {
    POINT origin;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // Does no range check: callers must first clip to the canvas's rectangle. With origin (100,
    // 50) and width 20, screen point (103, 52) is index 2 * 20 + 3 = 43.
    std::uint32_t* at(int screenX, int screenY) {
        return &pixels[static_cast<std::size_t>(screenY - origin.Y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(screenX - origin.X)];
    }
};

gdi::Region regionOfHandle(HRGN handle) {
    // A handle that is not a region gives an empty region, and a window shaped by it shows
    // nothing.
    auto object = std::dynamic_pointer_cast<gdi::RegionObj>(gdi::lookupObject(handle));
    return object ? object->rgn : gdi::Region();
}

// Copies the picture, its top-left pixel at `at` on the screen, into the canvas within `area`
// (screen), row by row.
void copyPicture(const gdi::SurfacePixels& picture, POINT at, const gdi::Region& area, Canvas& canvas) {
    // Limiting the area to the picture's real size matters when a backing store is smaller than
    // its window; the rest of the canvas keeps what it had.
    const gdi::Region covered = area & gdi::Region(Bounds(at.X, at.Y, picture.width, picture.height));
    for (const TRect& r : covered.rects())
        for (int y = r.Top; y < r.Bottom; ++y) {
            // Bottom-up pictures store the last line first: with height 100, the line at at.Y is
            // row 99.
            const int row = picture.topDown ? y - at.Y : picture.height - 1 - (y - at.Y);
            const auto* from = reinterpret_cast<const std::uint32_t*>(picture.bits + static_cast<std::ptrdiff_t>(row) * picture.stride);
            std::copy_n(from + (r.Left - at.X), r.Width(), canvas.at(r.Left, y));
        }
}

// Copies a window and its children, back to front, into the canvas within `clip` (screen).
void composeTree(Window* window, Canvas& canvas, const gdi::Region& clip) {
    // Returning here hides the children too, whatever their own mapped state.
    if (!window->mapped) return;
    const RECT bounds = windowRectOnScreen(window);
    gdi::Region area = clip & gdi::Region(bounds);
    if (window->windowRegion) {
        gdi::Region shape = regionOfHandle(window->windowRegion);
        // The window region is kept relative to the window's top-left corner, so it is moved to
        // screen coordinates before it is combined with the clip.
        shape.offset(bounds.Left, bounds.Top);
        area = area & shape;
    }
    if (area.empty()) return;
    gdi::SurfacePixels surface;
    // Without a readable 32-bit backing store the window adds no pixels of its own, but its
    // children are still composed.
    if (window->backingStore && gdi::GetSurfacePixels(window->backingStore, &surface) && surface.bitsPerPixel == 32)
        copyPicture(surface, bounds.TopLeft(), area, canvas);
    // Children are confined to the client area and to everything that already clips the parent, so
    // they cannot paint over its frame or outside its shape.
    const gdi::Region childClip = area & gdi::Region(clientRectOnScreen(window));
    // The list holds the frontmost child first. Walking it backwards lets nearer windows overwrite
    // farther ones.
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) composeTree(*it, canvas, childClip);
}

// A window updated through UpdateLayeredWindow shows the picture it was given there, without its
// own painting or its children's; another window shows its tree.
void composeOwn(Window* window, Canvas& canvas, const gdi::Region& clip) {
    if (window->layeredMode != Window::LayeredMode::Updated) {
        composeTree(window, canvas, clip);
        return;
    }
    gdi::SurfacePixels picture;
    // With no usable picture the canvas is left as the caller prepared it.
    if (!window->layeredPicture || !gdi::GetSurfacePixels(window->layeredPicture, &picture) || picture.bitsPerPixel != 32)
        return;
    const RECT bounds = windowRectOnScreen(window);
    copyPicture(picture, bounds.TopLeft(), clip & gdi::Region(bounds), canvas);
}

std::uint32_t blendPixel(std::uint32_t dst, std::uint32_t src, unsigned alpha) {
    auto channel = [&](int shift) {
        const unsigned s = (src >> shift) & 0xFF;
        const unsigned d = (dst >> shift) & 0xFF;
        // Adding 127, about half the divisor, rounds to nearest. With s = 200, d = 100 and alpha =
        // 128 this is (25600 + 12700 + 127) / 255 = 150.
        return ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// Premultiplied source over destination, the source scaled by a constant alpha first.
std::uint32_t blendPremultiplied(std::uint32_t dst, std::uint32_t src, unsigned constant) {
    const unsigned srcAlpha = (((src >> 24) & 0xFF) * constant + 127) / 255;
    auto channel = [&](int shift) {
        const unsigned s = (((src >> shift) & 0xFF) * constant + 127) / 255;
        const unsigned d = (dst >> shift) & 0xFF;
        // The source colour already contains its alpha, so only the destination is weighted. With
        // source alpha 128, s = 100, d = 200 and constant 255 the result is 100 + 100 = 200. The
        // cap keeps a colour larger than its alpha allows from spilling into the next channel.
        return std::min(255u, s + (d * (255 - srcAlpha) + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// A COLORREF has red in its low byte, while canvas pixels have blue there. RGB(255, 128, 0) is
// stored as 0x0080FF and becomes 0xFF8000.
std::uint32_t colorRefToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

void composeTopLevel(Window* window, Canvas& screen, const gdi::Region& screenArea) {
    if (!window->mapped) return;
    // keepsLayeredLook keeps a window on the blending path without the style bit, provided a
    // layered mode was set; with mode None it is composed as an ordinary window.
    const bool layered = (window->exStyle & WS_EX_LAYERED) || window->keepsLayeredLook;
    if (!layered || window->layeredMode == Window::LayeredMode::None) {
        if (window->exStyle & WS_EX_LAYERED) return;  // a layered window shows nothing until it is given a picture
        composeTree(window, screen, screenArea);
        return;
    }
    // A layered window is composed alone, then blended onto what lies beneath.
    const RECT bounds = windowRectOnScreen(window);
    Canvas own;
    own.origin = bounds.TopLeft();
    own.width = bounds.Width();
    own.height = bounds.Height();
    if (own.width <= 0 || own.height <= 0) return;
    // Pixels that the window does not cover stay 0, which is fully transparent under per-pixel
    // alpha.
    own.pixels.assign(static_cast<std::size_t>(own.width) * static_cast<std::size_t>(own.height), 0);
    gdi::Region area = screenArea & gdi::Region(bounds);
    composeOwn(window, own, area);
    // composeOwn does not apply the window's shape to an updated picture, so the shape is applied
    // here. It also keeps the untouched pixels outside the shape from being blended onto the
    // screen.
    if (window->windowRegion) {
        gdi::Region shape = regionOfHandle(window->windowRegion);
        shape.offset(bounds.Left, bounds.Top);
        area = area & shape;
    }
    const std::uint32_t key = colorRefToPixel(window->layeredColorKey);
    for (const TRect& r : area.rects()) {
        for (int y = r.Top; y < r.Bottom; ++y) {
            for (int x = r.Left; x < r.Right; ++x) {
                const std::uint32_t src = *own.at(x, y);
                std::uint32_t& dst = *screen.at(x, y);
                // The key is matched on colour alone, with the alpha byte masked off, and before
                // any blending changes the pixel.
                if (window->layeredUsesColorKey && (src & 0xFFFFFF) == key) continue;
                // Per-pixel alpha is tested first because UpdateLayeredWindow sets
                // layeredUsesAlpha along with it. The constant alpha is passed in, so both take
                // effect.
                if (window->layeredPerPixelAlpha) dst = blendPremultiplied(dst, src, window->layeredAlpha);
                else if (window->layeredUsesAlpha) dst = blendPixel(dst, src, window->layeredAlpha);
                else dst = 0xFF000000u | src;
            }
        }
    }
}

HBITMAP& screenBitmap() {
    static HBITMAP bitmap = nullptr;
    return bitmap;
}

// What was drawn on the screen DC, as exclusive-or values over the windows' composition (RGB,
// one per screen pixel; empty while nothing drawn is on the screen).
struct Overlay {
    // The screen rectangle that the pixels were recorded for. When the screen's rectangle differs,
    // composeArea ignores them and endScreenDrawing starts afresh.
    RECT area;
    std::vector<std::uint32_t> pixels;
};

Overlay& overlay() {
    static Overlay instance;
    return instance;
}

// Screen-sized buffers outlive the screen DC that used them: an animation takes the screen DC
// once a frame, and touching fresh memory of that size cost more than composing into it.
struct SpareBuffers {
    // Guards the two members below. Buffers are moved or swapped out of the pool, so whoever takes
    // one holds it alone until giving it back.
    std::mutex mutex;
    std::vector<std::vector<std::uint32_t>> pixels;
    HBITMAP picture = nullptr;
};

SpareBuffers& spares() {
    static SpareBuffers instance;
    return instance;
}

std::vector<std::uint32_t> takePixelBuffer() {
    SpareBuffers& pool = spares();
    std::lock_guard lock(pool.mutex);
    // An empty vector is a valid answer: composeArea sizes and fills whatever buffer it gets, so
    // neither the old size nor the old contents matter.
    if (pool.pixels.empty()) return {};
    std::vector<std::uint32_t> buffer = std::move(pool.pixels.back());
    pool.pixels.pop_back();
    return buffer;
}

void givePixelBuffer(std::vector<std::uint32_t>&& buffer) {
    constexpr std::size_t kKept = 2;
    SpareBuffers& pool = spares();
    std::lock_guard lock(pool.mutex);
    // When two are already kept, the buffer is not moved from and its memory goes with the
    // caller's own vector.
    if (pool.pixels.size() < kKept) pool.pixels.push_back(std::move(buffer));
}

bool hasSize(HBITMAP bitmap, const RECT& area) {
    BITMAP info;
    return bitmap && GetObject(bitmap, sizeof info, &info) && info.bmWidth == area.Width() && info.bmHeight == area.Height();
}

// A picture the size of the screen for a screen DC to draw on; its pixels are all overwritten.
HBITMAP takeScreenPicture(const RECT& screen) {
    HBITMAP spare = nullptr;
    {
        SpareBuffers& pool = spares();
        std::lock_guard lock(pool.mutex);
        // The swap leaves the pool empty, so a second drawing started meanwhile creates its own
        // picture instead of sharing this one.
        std::swap(spare, pool.picture);
    }
    if (hasSize(spare, screen)) return spare;
    // The spare dates from another screen size and would not fit, so it is replaced.
    if (spare) DeleteObject(spare);
    return CreateCompatibleBitmap(nullptr, screen.Width(), screen.Height());
}

void giveScreenPicture(HBITMAP picture) {
    SpareBuffers& pool = spares();
    std::unique_lock lock(pool.mutex);
    // After the swap `picture` holds the previously kept one, if any, and that is the one deleted.
    // The newest picture stays as the spare.
    std::swap(picture, pool.picture);
    lock.unlock();
    if (picture) DeleteObject(picture);
}

// Composes the windows and the screen DC's drawing within the canvas's own rectangle.
void composeArea(Canvas& canvas) {
    const RECT area = Bounds(canvas.origin.X, canvas.origin.Y, canvas.width, canvas.height);
    // assign reuses the vector's capacity, so a recycled screen-sized buffer is refilled without
    // new memory.
    canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height),
                         0xFF000000u | colorRefToPixel(GetSysColor(COLOR_DESKTOP)));
    std::vector<Window*> tops;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        tops = Desktop::instance().desktopWindow()->children;
    }
    const gdi::Region all{area};
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) composeTopLevel(*it, canvas, all);
    const Overlay& layer = overlay();
    const RECT screen = virtualScreenRect();
    // An empty or outdated overlay fails the size test, and the composition is then complete
    // without it.
    if (layer.area != screen || layer.pixels.size() != static_cast<std::size_t>(screen.Width()) * static_cast<std::size_t>(screen.Height()))
        return;
    const auto layerWidth = static_cast<std::size_t>(layer.area.Width());
    for (int y = 0; y < canvas.height; ++y) {
        // The canvas may be a small part of the screen, so its first column and row are located
        // inside the overlay. It must lie wholly within the virtual screen, as nothing is clipped
        // here.
        const std::uint32_t* from = &layer.pixels[static_cast<std::size_t>(area.Top + y - layer.area.Top) * layerWidth +
                                                  static_cast<std::size_t>(area.Left - layer.area.Left)];
        std::uint32_t* to = canvas.at(area.Left, area.Top + y);
        // Overlay values have a zero top byte, so the exclusive-or leaves the pixel's alpha at
        // 0xFF.
        for (int x = 0; x < canvas.width; ++x) to[x] ^= from[x];
    }
}

// Composes the whole screen into the bitmap; the composed pixels are handed to `composed` when
// given.
void composeInto(HBITMAP bitmap, std::vector<std::uint32_t>* composed = nullptr) {
    const RECT screen = virtualScreenRect();
    Canvas canvas;
    canvas.origin = screen.TopLeft();
    canvas.width = screen.Width();
    canvas.height = screen.Height();
    canvas.pixels = takePixelBuffer();
    composeArea(canvas);
    gdi::SurfacePixels surface;
    if (gdi::GetSurfacePixels(bitmap, &surface) && surface.bitsPerPixel == 32) {
        // Stops at the smaller of the two heights, as the copy does for widths, so a bitmap of
        // another size is filled only as far as both reach.
        for (int y = 0; y < canvas.height && y < surface.height; ++y) {
            const int row = surface.topDown ? y : surface.height - 1 - y;
            auto* out = reinterpret_cast<std::uint32_t*>(surface.bits + static_cast<std::ptrdiff_t>(row) * surface.stride);
            std::copy_n(canvas.at(screen.Left, screen.Top + y), std::min(canvas.width, surface.width), out);
        }
    }
    // Pixels handed out become the caller's and return to the pool only through endScreenDrawing;
    // otherwise the buffer goes back at once.
    if (composed) *composed = std::move(canvas.pixels);
    else givePixelBuffer(std::move(canvas.pixels));
}

} // namespace

// Starts a drawing: the bitmap and `before` receive the same composition, so any later difference
// between them is what was drawn. Both are to be passed to endScreenDrawing, which finds that
// difference and recycles the memory.
HBITMAP beginScreenDrawing(std::vector<std::uint32_t>* before) {
    const RECT screen = virtualScreenRect();
    HBITMAP bitmap = takeScreenPicture(screen);
    composeInto(bitmap, before);
    return bitmap;
}

void endScreenDrawing(HBITMAP drawn, std::vector<std::uint32_t>&& before) {
    const RECT screen = virtualScreenRect();
    gdi::SurfacePixels surface;
    // If the screen changed size since beginScreenDrawing, the two pictures no longer match pixel
    // for pixel, and the drawing is dropped.
    const bool readable = gdi::GetSurfacePixels(drawn, &surface) && surface.bitsPerPixel == 32 &&
                          surface.width == screen.Width() && surface.height == screen.Height() &&
                          before.size() == static_cast<std::size_t>(surface.width) * static_cast<std::size_t>(surface.height);
    if (readable) {
        Overlay& layer = overlay();
        if (layer.area != screen || layer.pixels.size() != before.size()) {
            layer.area = screen;
            layer.pixels.clear();
        }
        // The overlay exists only while something drawn is on the screen: a screen DC that only
        // read, or drawing that took itself away again, leaves none to compose.
        const auto width = static_cast<std::size_t>(surface.width);
        bool anyLeft = false;
        for (int y = 0; y < surface.height; ++y) {
            const int row = surface.topDown ? y : surface.height - 1 - y;
            const auto* after = reinterpret_cast<const std::uint32_t*>(surface.bits + static_cast<std::ptrdiff_t>(row) * surface.stride);
            const std::uint32_t* was = &before[static_cast<std::size_t>(y) * width];
            // `before` runs top to bottom whatever the bitmap's order, hence the separate row
            // index. Comparing whole rows first spares unchanged ones the per-pixel update.
            const bool rowChanged = std::memcmp(was, after, width * sizeof(std::uint32_t)) != 0;
            // Memory is taken only at the first row that differs; the rows above it start as 0,
            // meaning nothing drawn.
            if (rowChanged && layer.pixels.empty()) layer.pixels.assign(before.size(), 0);
            if (layer.pixels.empty()) continue;
            std::uint32_t* kept = &layer.pixels[static_cast<std::size_t>(y) * width];
            std::uint32_t left = 0;
            for (std::size_t x = 0; x < width; ++x) {
                // `was` already includes the overlay, so adding only the new difference keeps the
                // total right. Over 0x101010, an inverting stroke gives 0xEFEFEF and stores
                // 0xFFFFFF; the same stroke again restores 0x101010 and brings the stored value
                // back to 0.
                if (rowChanged) kept[x] ^= (was[x] ^ after[x]) & 0xFFFFFFu;
                // Unchanged rows are gathered too, because drawing left there by an earlier call
                // must keep the overlay alive.
                left |= kept[x];
            }
            anyLeft = anyLeft || left != 0;
        }
        if (!anyLeft) layer.pixels.clear();
    }
    // Reached whether or not the drawing was used, so the picture and the buffer are recycled
    // either way.
    giveScreenPicture(drawn);
    givePixelBuffer(std::move(before));
}

HBITMAP screenSurface() {
    const RECT screen = virtualScreenRect();
    HBITMAP& bitmap = screenBitmap();
    // The bitmap is kept between calls and stays owned here; it is remade only when the screen
    // size differs. Each call composes into it again, replacing the earlier contents.
    if (!hasSize(bitmap, screen)) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = CreateCompatibleBitmap(nullptr, screen.Width(), screen.Height());
    }
    composeInto(bitmap);
    return bitmap;
}

COLORREF screenPixel(POINT point) {
    const RECT screen = virtualScreenRect();
    // This check is also what makes the overlay lookup in composeArea valid, since that indexes by
    // screen position.
    if (!screen.Contains(point)) return CLR_INVALID;
    Canvas one;
    one.origin = point;
    one.width = 1;
    one.height = 1;
    // A canvas of one pixel takes the same path as the full screen, so the answer includes layered
    // windows and drawing on the screen DC.
    composeArea(one);
    const std::uint32_t px = one.pixels.front();
    return RGB(static_cast<BYTE>(px >> 16), static_cast<BYTE>(px >> 8), static_cast<BYTE>(px));
}

void composeWindow(HWND hwnd, std::vector<std::uint32_t>& pixels, int* width, int* height) {
    Window* window = windowOf(hwnd);
    *width = 0;
    *height = 0;
    // Clearing keeps the capacity, and for an unknown handle the caller gets an empty picture of
    // size 0 x 0.
    pixels.clear();
    if (!window) return;
    const RECT bounds = windowRectOnScreen(window);
    Canvas own;
    own.origin = bounds.TopLeft();
    own.width = std::max(0, bounds.Width());
    own.height = std::max(0, bounds.Height());
    // Composed into the caller's memory, which a window shown again and again keeps.
    own.pixels.swap(pixels);
    // Parts that nothing paints stay opaque black.
    own.pixels.assign(static_cast<std::size_t>(own.width) * static_cast<std::size_t>(own.height), 0xFF000000u);
    // Colour key and alpha values are not applied here: the window comes out unblended, and an
    // updated picture keeps its own alpha bytes.
    composeOwn(window, own, gdi::Region(bounds));
    *width = own.width;
    *height = own.height;
    pixels.swap(own.pixels);
}

void composeWindowArea(HWND hwnd, const RECT& area, std::vector<std::uint32_t>& pixels) {
    Window* window = windowOf(hwnd);
    pixels.clear();
    if (!window || area.IsEmpty()) return;
    const RECT bounds = windowRectOnScreen(window);
    Canvas own;
    // `area` is relative to the window's top-left corner. For a window at (300, 200), an area
    // starting at (10, 5) begins at screen point (310, 205).
    own.origin = bounds.TopLeft() + area.TopLeft();
    own.width = area.Width();
    own.height = area.Height();
    own.pixels.swap(pixels);
    own.pixels.assign(static_cast<std::size_t>(own.width) * static_cast<std::size_t>(own.height), 0xFF000000u);
    // Both limits are needed: the canvas's rectangle keeps writes inside its pixels, and the
    // window's bounds leave any part of `area` beyond the window black.
    composeOwn(window, own, gdi::Region(bounds) & gdi::Region(Bounds(own.origin.X, own.origin.Y, own.width, own.height)));
    pixels.swap(own.pixels);
}

} // namespace win

using namespace win;

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* position, SIZE* size, HDC source, POINT* sourcePoint, COLORREF colorKey,
                         BLENDFUNCTION* blend, DWORD flags) {
    Window* window = windowOf(hwnd);
    // The two ways of layering exclude each other: a window set up by SetLayeredWindowAttributes
    // is refused here, and that function refuses one updated here.
    if (!window || !(window->exStyle & WS_EX_LAYERED) || window->layeredMode == Window::LayeredMode::Attributes) return FALSE;
    RECT target = window->windowRect;
    // A null position keeps the window where it is, and a null size keeps its present size.
    if (position) target = Bounds(position->X, position->Y, target.Width(), target.Height());
    if (size) target = Bounds(target.Left, target.Top, size->cx, size->cy);
    if (target != window->windowRect)
        SetWindowPos(hwnd, nullptr, target.Left, target.Top, target.Width(), target.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Without a source the earlier picture stays, so a caller can move the window or change its
    // blending alone.
    if (source) {
        // The picture is kept apart from the window's backing store, which its painting changes.
        HBITMAP picture = CreateCompatibleBitmap(nullptr, std::max(1, target.Width()), std::max(1, target.Height()));
        // The old picture is still in place at this point, so a failed allocation does not lose
        // it.
        if (!picture) return FALSE;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        const POINT from = sourcePoint ? *sourcePoint : POINT{0, 0};
        BitBlt(dc, 0, 0, target.Width(), target.Height(), source, from.X, from.Y, SRCCOPY);
        // The picture must be deselected before the DC goes, as it lives on in the window.
        SelectObject(dc, old);
        DeleteDC(dc);
        if (window->layeredPicture) DeleteObject(window->layeredPicture);
        window->layeredPicture = picture;
    }
    window->layeredMode = Window::LayeredMode::Updated;
    noteWholeWindow(window);
    backend().surfaceChanged(window);
    window->layeredUsesColorKey = (flags & ULW_COLORKEY) != 0;
    window->layeredColorKey = colorKey;
    // Per-pixel alpha needs the ULW_ALPHA flag, a blend structure and AC_SRC_ALPHA in it. Without
    // the last, the constant alpha alone applies to the whole window.
    window->layeredPerPixelAlpha = (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
    window->layeredUsesAlpha = (flags & ULW_ALPHA) && blend;
    window->layeredAlpha = ((flags & ULW_ALPHA) && blend) ? blend->SourceConstantAlpha : 255;
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags) {
    Window* window = windowOf(hwnd);
    if (!window || !(window->exStyle & WS_EX_LAYERED) || window->layeredMode == Window::LayeredMode::Updated) return FALSE;
    window->layeredMode = Window::LayeredMode::Attributes;
    window->layeredUsesColorKey = (flags & LWA_COLORKEY) != 0;
    window->layeredColorKey = colorKey;
    window->layeredUsesAlpha = (flags & LWA_ALPHA) != 0;
    // Without LWA_ALPHA the stored value is 255, so GetLayeredWindowAttributes reports an opaque
    // window and not a leftover alpha.
    window->layeredAlpha = (flags & LWA_ALPHA) ? alpha : 255;
    window->layeredPerPixelAlpha = false;
    noteWholeWindow(window);
    backend().surfaceChanged(window);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* colorKey, BYTE* alpha, DWORD* flags) {
    Window* window = windowOf(hwnd);
    // Only values set through SetLayeredWindowAttributes are reported; a window fed by
    // UpdateLayeredWindow gives FALSE and leaves the outputs untouched.
    if (!window || window->layeredMode != Window::LayeredMode::Attributes) return FALSE;
    if (colorKey) *colorKey = window->layeredColorKey;
    if (alpha) *alpha = window->layeredAlpha;
    // The flags are not stored as given but rebuilt from the two switches, so other bits passed to
    // SetLayeredWindowAttributes do not come back.
    if (flags) *flags = (window->layeredUsesColorKey ? LWA_COLORKEY : 0) | (window->layeredUsesAlpha ? LWA_ALPHA : 0);
    return TRUE;
}
