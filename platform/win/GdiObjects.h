#pragma once
// The objects behind GDI handles and the handle table. Internal to platform/win.
//
// A handle is the address of its object; the table maps it to a shared owner so that a stale
// handle is recognised (the call fails) and an object deleted while selected into a DC lives on
// until the DC lets go of it. The table is guarded by a mutex; the objects themselves belong to
// the thread that draws with them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/Region.h"

namespace gdi {

struct Object {
    explicit Object(int objectType) : type(objectType) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    int type;
    bool stock = false;
};

// 0x00BBGGRR to a pixel 0xAARRGGBB with alpha 0, and back.
constexpr std::uint32_t toPixel(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF toColorRef(std::uint32_t px) {
    return ((px >> 16) & 0xFFu) | (px & 0xFF00u) | ((px & 0xFFu) << 16);
}

struct PaletteObj : Object {
    PaletteObj() : Object(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
    int nearest(std::uint32_t px) const;
};

// Pixels of 1, 8, 24 or 32 bits. Rows are stored bottom-up when the bitmap was created so
// (a bottom-up DIB section), top-down otherwise; row() hides the difference.
struct BitmapObj : Object {
    BitmapObj() : Object(OBJ_BITMAP) {}
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bpp = 32;                  // 1, 4, 8, 16 (5-5-5, or 5-6-5 when rgb565), 24 or 32
    bool rgb565 = false;
    std::int32_t stride = 0;
    bool topDown = true;
    bool dib = false;
    std::vector<std::uint8_t> store;
    std::vector<RGBQUAD> colors;  // colour table of 1-, 4- and 8-bit bitmaps
    std::uint64_t generation = 0;  // bumped by every drawing call that touches the pixels
    // Where drawing changed the pixels since they were last taken (surface coordinates); kept for
    // windows' backing stores only (null otherwise), so that a display is sent only what changed.
    std::unique_ptr<std::vector<TRect>> touched;

    std::uint8_t* row(std::int32_t y) { return store.data() + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride; }
    const std::uint8_t* row(std::int32_t y) const {
        return store.data() + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride;
    }
    std::uint32_t* row32(std::int32_t y) { return reinterpret_cast<std::uint32_t*>(row(y)); }
    TRect bounds() const { return {0, 0, width, height}; }
    // Reads a pixel as 0xAARRGGBB (palette formats give alpha 0).
    std::uint32_t get(std::int32_t x, std::int32_t y) const;
    // Writes a pixel given as 0xAARRGGBB; palette formats take the nearest entry.
    void put(std::int32_t x, std::int32_t y, std::uint32_t px);
    int nearestIndex(std::uint32_t px) const;
    // The raw palette index of a 1-, 4- or 8-bit pixel.
    int index(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* r = row(y);
        if (bpp == 8) return r[x];
        if (bpp == 4) return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    }
    void setIndex(std::int32_t x, std::int32_t y, int idx);
    // Every pixel set to white with alpha 0 (or the palette entry nearest to white).
    void clearWhite();
    // A drawing call changed the pixels within `area`.
    void touch(const TRect& area);
    void touch(const Region& area);
};

std::shared_ptr<BitmapObj> makeBitmap(std::int32_t width, std::int32_t height, int bpp, bool topDown, bool dib);

struct BrushObj : Object {
    BrushObj() : Object(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<BitmapObj> pattern;  // a private copy
    bool dcBrush = false;                // the stock DC_BRUSH: colour comes from the DC
};

struct PenObj : Object {
    PenObj() : Object(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    DWORD flags = 0;  // end cap and geometric bits
    bool dcPen = false;
};

class FontFace;  // resolved face, private to the text code

struct FontObj : Object {
    FontObj() : Object(OBJ_FONT) {}
    LOGFONT lf;
    std::shared_ptr<FontFace> face;  // resolved on first use
};

struct RegionObj : Object {
    RegionObj() : Object(OBJ_REGION) {}
    Region rgn;
};

struct DcState {
    std::shared_ptr<BitmapObj> bitmap;
    std::shared_ptr<BrushObj> brush;
    std::shared_ptr<PenObj> pen;
    std::shared_ptr<FontObj> font;
    std::shared_ptr<PaletteObj> palette;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    UINT textAlign = 0;
    int charExtra = 0;
    TPoint viewportOrg;
    TPoint windowOrg;
    TPoint brushOrg;
    TPoint position;
    bool hasClip = false;
    Region clip;  // device units, relative to the DC's origin
};

struct DcObj : Object {
    DcObj() : Object(OBJ_MEMDC) {}
    DcState s;
    std::vector<DcState> saved;

    // A device DC draws on a surface it does not select: a window's backing store.
    bool device = false;
    std::shared_ptr<BitmapObj> deviceSurface;
    TPoint origin;                // device origin within the surface
    bool hasSystemRegion = false;
    Region systemRegion;          // surface pixels
    void* owner = nullptr;

    BitmapObj* surface() const { return device ? deviceSurface.get() : s.bitmap.get(); }
    // The pixels drawing may touch, in surface coordinates.
    const Region& effectiveClip();
    void invalidateClip() { clipValid_ = false; }

    TPoint toDevice(TPoint p) const {
        return {p.X - s.windowOrg.X + s.viewportOrg.X, p.Y - s.windowOrg.Y + s.viewportOrg.Y};
    }
    TPoint toSurface(TPoint p) const {
        const TPoint d = toDevice(p);
        return {d.X + origin.X, d.Y + origin.Y};
    }
    TRect toSurface(const TRect& r) const {
        return TRect(toSurface(r.TopLeft()), toSurface(r.BottomRight()));
    }
    TPoint surfaceToLogical(TPoint p) const {
        return {p.X - origin.X - s.viewportOrg.X + s.windowOrg.X, p.Y - origin.Y - s.viewportOrg.Y + s.windowOrg.Y};
    }
    // Device-unit extent of the DC: its surface (or system region) relative to the origin.
    TRect deviceBounds() const;

    // Visits every pixel of shape (surface coordinates) inside the clip with f(x, y, dst) -> new value.
    template <class F>
    void paint(const Region& shape, F&& f) {
        BitmapObj* bmp = surface();
        if (!bmp) return;
        const Region area = shape & effectiveClip();
        if (area.empty()) return;
        // A colour table's nearest entry is looked up once for a run of one colour (a fill),
        // not once a pixel; the table does not change while the shape is painted.
        const bool indexed = bmp->bpp <= 8;
        std::uint32_t matched = 0;
        int matchedIndex = -1;
        for (const auto& band : area.bands()) {
            for (std::int32_t y = band.top; y < band.bottom; ++y) {
                for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2) {
                    if (bmp->bpp == 32) {
                        std::uint32_t* row = bmp->row32(y);
                        for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x) row[x] = f(x, y, row[x]);
                    } else if (indexed) {
                        for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x) {
                            const std::uint32_t px = f(x, y, bmp->get(x, y));
                            if (matchedIndex < 0 || px != matched) {
                                matched = px;
                                matchedIndex = bmp->nearestIndex(px);
                            }
                            bmp->setIndex(x, y, matchedIndex);
                        }
                    } else {
                        for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x) bmp->put(x, y, f(x, y, bmp->get(x, y)));
                    }
                }
            }
        }
        bmp->touch(area);
    }

private:
    Region clip_;
    bool clipValid_ = false;
};

// ---- Handle table ----
HGDIOBJ registerObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> lookupObject(const void* handle);
// Removes a handle from the table (stock objects stay); false when unknown.
bool unregisterObject(const void* handle);
template <class T>
std::shared_ptr<T> lookup(const void* handle) {
    return std::dynamic_pointer_cast<T>(lookupObject(handle));
}
template <class H, class T>
H handleOf(const std::shared_ptr<T>& object) {
    return reinterpret_cast<H>(object.get());
}
std::shared_ptr<DcObj> lookupDc(HDC dc);
std::shared_ptr<Object> stockObject(int index);
// The 1 x 1 monochrome bitmap a new memory DC starts with.
std::shared_ptr<BitmapObj> defaultBitmap();
// A DC's state as created: stock objects selected, default colours and modes.
DcState defaultDcState(bool withBitmap);

// ---- Shared helpers of the drawing code ----
// Raster operation on two operands (R2_ codes) and on three (the high word's low byte of a ROP code).
std::uint32_t applyRop2(int rop2, std::uint32_t pen, std::uint32_t dst);
std::uint32_t applyRop3(std::uint8_t rop, std::uint32_t pat, std::uint32_t src, std::uint32_t dst);
// Brush colour at surface pixel (x, y) for this DC (pattern alignment, mono pattern colours).
class BrushSampler {
public:
    BrushSampler(const DcObj& dc, const BrushObj* brush);
    bool isNull() const { return null_; }
    // One colour everywhere: at() gives it for any pixel.
    bool isSolid() const { return !null_ && solid_; }
    std::uint32_t at(std::int32_t x, std::int32_t y) const;

private:
    bool null_ = false;
    bool solid_ = true;
    std::uint32_t color_ = 0;
    std::uint32_t fore_ = 0;
    std::uint32_t back_ = 0;
    int hatch_ = -1;
    TPoint org_;
    const BitmapObj* pattern_ = nullptr;
};

// Copies pixels from src (source pixels sx, sy, sw, sh) to dst's logical rectangle (x, y, w, h) through a
// raster operation, stretching with the DC's stretch mode; negative extents mirror. srcDc supplies the
// background colour for colour-to-monochrome conversion and may be null.
bool stretchBlit(DcObj& dst, int x, int y, int w, int h, const BitmapObj* src, const DcObj* srcDc, int sx, int sy,
                 int sw, int sh, DWORD rop);
// A private bitmap holding a copy of device-independent pixels described by info (null if unsupported).
std::shared_ptr<BitmapObj> bitmapFromDib(const BITMAPINFO* info, const void* bits, UINT usage);

// The group of the program's icon resources that an icon was loaded from: a name, or a number
// when the name is empty; neither for an icon made in the program.
struct IconOrigin {
    std::string name;
    std::uintptr_t id = 0;
    bool known() const { return !name.empty() || id != 0; }
    const char* resource() const { return name.empty() ? reinterpret_cast<const char*>(id) : name.c_str(); }
};
void setIconOrigin(HICON icon, IconOrigin origin);
IconOrigin iconOriginOf(HICON icon);

// An icon's picture as a display's window list takes it: straight (not premultiplied) 0xAARRGGBB,
// top row first.
struct IconPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> argb;
};
// The icon's own picture: a colour bitmap with alpha gives its pixels as they are; one without
// takes its opacity from the mask; a monochrome icon is black and white where its mask shows it.
// Empty for no icon.
IconPicture iconPicture(HICON icon);
// Every picture of the icon group that `icon` was loaded from, each at its own size, smallest
// first; the icon's own picture when it came from no group.
std::vector<IconPicture> iconPictures(HICON icon);

// Fills a surface-coordinate region with a brush through a ternary raster operation.
void fillRegionWithBrush(DcObj& dc, const Region& shape, const BrushObj* brush, std::uint8_t rop3);

}  // namespace gdi
