// A top-level window's shape, and the cut, blend and opacity of a layered one.

#include "platform/win/GdiObjects.h"
#include "platform/win/WindowManager.h"
// Its header includes Xlib's, whose macros (None, Bool) would clash with the window system's.
#include "platform/win/backend/x11/X11Look.h"

#include <algorithm>

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

namespace win {

// How a top-level window lets what lies beneath show through: nothing (opaque), a constant
// alpha, per-pixel alpha scaled by the constant one, a colour key.
struct LayeredLook {
    bool layered = false;
    bool perPixel = false;
    unsigned alpha = 255;
    bool keyed = false;
    std::uint32_t key = 0;

    bool seeThrough() const { return layered && (perPixel || alpha < 255 || keyed); }
    bool isKey(std::uint32_t pixel) const { return keyed && (pixel & 0xFFFFFFu) == key; }
};

namespace {

LayeredLook lookOf(const Window* window) {
    LayeredLook look;
    // A layered window given neither picture nor attributes is not shown at all (showable).
    look.layered = ((window->exStyle & WS_EX_LAYERED) || window->keepsLayeredLook) &&
                   window->layeredMode != Window::LayeredMode();
    if (!look.layered) return look;
    look.perPixel = window->layeredPerPixelAlpha;
    look.alpha = window->layeredUsesAlpha ? window->layeredAlpha : 255;
    look.keyed = window->layeredUsesColorKey;
    const COLORREF key = window->layeredColorKey;
    look.key = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    return look;
}

// A composed pixel as a compositor blends it: X Render's premultiplied ARGB, which per-pixel
// pictures already are; the constant alpha scales all four channels, as it scales the picture's.
std::uint32_t blendedPixel(const LayeredLook& look, std::uint32_t pixel) {
    if (look.isKey(pixel)) return 0;
    if (!look.perPixel) pixel |= 0xFF000000u;
    if (look.alpha == 255) return pixel;
    std::uint32_t scaled = 0;
    for (int shift = 0; shift < 32; shift += 8)
        scaled |= ((((pixel >> shift) & 0xFFu) * look.alpha + 127) / 255) << shift;
    return scaled;
}

// Without a compositor a pixel is shown or cut: a per-pixel one stays when it is at least half
// opaque, so that soft shadows and edges go rather than show as black blocks. The constant alpha
// is left to _NET_WM_WINDOW_OPACITY (honoured should a compositor start later); only 0 hides.
bool keptOpaque(const LayeredLook& look, std::uint32_t pixel) {
    if (look.isKey(pixel) || look.alpha == 0) return false;
    return !look.perPixel || (pixel >> 24) >= 128;
}

// A kept per-pixel pixel in its own colour, not darkened by its premultiplied alpha.
std::uint32_t opaquePixel(const LayeredLook& look, std::uint32_t pixel) {
    const unsigned alpha = pixel >> 24;
    if (!look.perPixel || alpha == 0 || alpha == 255) return pixel;
    std::uint32_t plain = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        plain |= std::min(255u, (((pixel >> shift) & 0xFFu) * 255 + alpha / 2) / alpha) << shift;
    return plain;
}

} // namespace

// Its mode is no longer the first one (which Xlib's None macro keeps us from naming here).
bool showable(const Window* window) {
    return window->mapped && (!(window->exStyle & WS_EX_LAYERED) || window->layeredMode != Window::LayeredMode());
}

X11Look::X11Look(Display* display) : display_(display) {
    int eventBase = 0;
    int errorBase = 0;
    hasShape_ = XShapeQueryExtension(display_, &eventBase, &errorBase);
    int shapeMajor = 0;
    int shapeMinor = 0;
    hasInputShape_ = hasShape_ && XShapeQueryVersion(display_, &shapeMajor, &shapeMinor) &&
                     (shapeMajor > 1 || (shapeMajor == 1 && shapeMinor >= 1));
    windowOpacity_ = XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False);
}

void X11Look::reshape(Window* window, Shown& shown) {
    shown.shape = window->windowRegion;
    if (!shown.argb) {
        shown.alphaShaped = false;
        shown.alphaCut.clear();
    }
    if (!hasShape_) return;
    auto region = gdi::lookup<gdi::RegionObj>(window->windowRegion);
    if (!region) {
        if (shown.shaped) XShapeCombineMask(display_, shown.xwindow, ShapeBounding, 0, 0, None, ShapeSet);
        shown.shaped = false;
        return;
    }
    std::vector<XRectangle> rects;
    for (const TRect& r : region->rgn.rects())
        rects.push_back(XRectangle{static_cast<short>(r.Left), static_cast<short>(r.Top),
                                   static_cast<unsigned short>(r.Width()), static_cast<unsigned short>(r.Height())});
    XShapeCombineRectangles(display_, shown.xwindow, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, Unsorted);
    shown.shaped = true;
}

X11Presenter::WholeAdapter X11Look::adapterFor(Window* window, Shown& shown) {
    const LayeredLook look = lookOf(window);
    if (!shown.argb) tellOpacity(shown, look);
    // A see-through look is cut and blended from the whole picture.
    if (!look.seeThrough() && !shown.alphaShaped) return {};
    return [this, window, &shown, look](std::vector<std::uint32_t>& pixels, int width, int height) {
        cutTransparent(window, shown, look, pixels, width, height);
        for (std::uint32_t& pixel : pixels) pixel = shown.argb ? blendedPixel(look, pixel) : opaquePixel(look, pixel);
    };
}

// The pixels a layered window shows at all leave the rest out of its shape, so that what lies
// beneath shows there and takes the mouse: without a compositor those that keptOpaque keeps
// (the colour key's pixels never) from its bounding shape; with one, which blends the rest
// away itself, those not fully transparent from the shape that takes input. (A compositor need
// not redraw a window whose bounding shape shrinks, while it does redraw new pixels.)
void X11Look::cutTransparent(Window* window, Shown& shown, const LayeredLook& look,
                             const std::vector<std::uint32_t>& pixels, int width, int height) {
    if (!hasShape_ || (!look.seeThrough() && !shown.alphaShaped)) return;
    std::vector<XRectangle> kept;
    bool whole = true;
    if (look.seeThrough()) {
        auto shows = [&](std::uint32_t pixel) {
            return shown.argb ? (blendedPixel(look, pixel) >> 24) != 0 : keptOpaque(look, pixel);
        };
        // Rows of equal runs make one band of taller rectangles.
        std::vector<std::pair<int, int>> bandRuns;
        std::vector<std::pair<int, int>> runs;
        std::size_t bandStart = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
            runs.clear();
            for (int x = 0; x < width;) {
                if (!shows(row[x])) {
                    ++x;
                    whole = false;
                    continue;
                }
                const int start = x;
                while (x < width && shows(row[x])) ++x;
                runs.emplace_back(start, x - start);
            }
            if (y > 0 && runs == bandRuns) {
                for (std::size_t i = bandStart; i < kept.size(); ++i) ++kept[i].height;
                continue;
            }
            bandStart = kept.size();
            bandRuns = runs;
            for (const auto& [x, w] : runs)
                kept.push_back(XRectangle{static_cast<short>(x), static_cast<short>(y),
                                          static_cast<unsigned short>(w), 1});
        }
    }
    if (whole) {
        if (shown.alphaShaped) uncut(window, shown);
        return;
    }
    auto same = [](const XRectangle& a, const XRectangle& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    if (shown.alphaShaped && std::equal(kept.begin(), kept.end(), shown.alphaCut.begin(), shown.alphaCut.end(), same))
        return;
    if (shown.argb) {
        if (!hasInputShape_) return;
        XShapeCombineRectangles(display_, shown.xwindow, ShapeInput, 0, 0, kept.data(), static_cast<int>(kept.size()),
                                ShapeSet, YXBanded);
    } else {
        reshape(window, shown);
        if (!shown.shaped) {
            XRectangle all{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
            XShapeCombineRectangles(display_, shown.xwindow, ShapeBounding, 0, 0, &all, 1, ShapeSet, Unsorted);
        }
        XShapeCombineRectangles(display_, shown.xwindow, ShapeBounding, 0, 0, kept.data(),
                                static_cast<int>(kept.size()), ShapeIntersect, YXBanded);
        shown.shaped = true;
    }
    shown.alphaShaped = true;
    shown.alphaCut = std::move(kept);
}

// The window's shape as if its pixels were all opaque.
void X11Look::uncut(Window* window, Shown& shown) {
    if (!shown.argb) {
        reshape(window, shown);
        return;
    }
    XShapeCombineMask(display_, shown.xwindow, ShapeInput, 0, 0, None, ShapeSet);
    shown.alphaShaped = false;
    shown.alphaCut.clear();
}

// Without a compositor on our side the window's constant alpha is told to the display, in the
// property's range 0 to 0xFFFFFFFF; an opaque window has none.
void X11Look::tellOpacity(Shown& shown, const LayeredLook& look) {
    const long wanted = look.layered && look.alpha < 255 ? static_cast<long>(look.alpha * 0x01010101UL) : -1;
    if (wanted == shown.opacity) return;
    if (wanted < 0) {
        XDeleteProperty(display_, shown.xwindow, windowOpacity_);
    } else {
        const unsigned long value = static_cast<unsigned long>(wanted);
        XChangeProperty(display_, shown.xwindow, windowOpacity_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }
    shown.opacity = wanted;
}

} // namespace win
