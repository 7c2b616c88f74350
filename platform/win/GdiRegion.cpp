// Region objects and painting them.
#include <algorithm>
#include <cstring>

#include "platform/win/GdiObjects.h"
#include "platform/win/GdiRaster.h"

using namespace gdi;

namespace {

// The handle is the new object's address, and the table shares ownership, so the object outlives
// this function.
HRGN makeRegion(Region rgn) {
    auto obj = std::make_shared<RegionObj>();
    obj->rgn = std::move(rgn);
    return reinterpret_cast<HRGN>(registerObject(obj));
}

// A region given in logical units of dc, moved to surface pixels.
Region toSurface(DcObj& dc, const Region& r) {
    // Shifts a copy, so the caller's region object keeps its coordinates. Mapping the single point
    // (0, 0) is enough because the DC's conversion only adds offsets and never scales.
    Region out = r;
    const TPoint o = dc.toSurface({0, 0});
    out.offset(o.X, o.Y);
    return out;
}

}  // namespace

// Corners may come in either order: (10, 10, 0, 0) gives the same region as (0, 0, 10, 10).
HRGN CreateRectRgn(int left, int top, int right, int bottom) { return makeRegion(Region(normalizedBox(left, top, right, bottom))); }
HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr; }
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return makeRegion(ellipseRegion(normalizedBox(left, top, right, bottom)));
}
HRGN CreateEllipticRgnIndirect(const RECT* r) { return r ? CreateEllipticRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr; }
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h) {
    return makeRegion(roundRectRegion(normalizedBox(left, top, right, bottom), w, h));
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
    if (!points || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
    std::vector<std::vector<PointF>> polys;
    const POINT* p = points;
    // The points of all polygons lie in one array, and p keeps running through it: counts of 3 and
    // 4 take points 0 to 2, then 3 to 6. Polygons with fewer than three points are accepted here
    // and contribute nothing in polygonRegion.
    for (int i = 0; i < polygons; ++i) {
        std::vector<PointF> poly;
        for (int j = 0; j < counts[i]; ++j, ++p) poly.push_back({static_cast<double>(p->X), static_cast<double>(p->Y)});
        polys.push_back(std::move(poly));
    }
    return makeRegion(polygonRegion(polys, fillMode));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    // The address of the parameter serves as a count array with one element.
    return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN ExtCreateRegion(const void*, DWORD size, const RGNDATA* data) {
    if (!data || size < sizeof(RGNDATAHEADER)) return nullptr;
    const DWORD n = data->rdh.nCount;
    // The buffer must hold the header and all the rectangles it announces before any of them is
    // read.
    if (size < sizeof(RGNDATAHEADER) + n * sizeof(RECT)) return nullptr;
    std::vector<TRect> rects(n);
    // The raw copy depends on RECT and TRect having the same layout, and takes the rectangles to
    // start directly after the header.
    if (n > 0) std::memcpy(static_cast<void*>(rects.data()), reinterpret_cast<const char*>(data) + sizeof(RGNDATAHEADER), n * sizeof(RECT));
    return makeRegion(Region::fromRects(rects));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = lookup<RegionObj>(dest);
    auto a = lookup<RegionObj>(src1);
    if (!d || !a) return ERROR;
    // Copying is settled before src2 is looked up, so src2 may be null in this mode.
    if (mode == RGN_COPY) {
        d->rgn = a->rgn;
        return d->rgn.complexity();
    }
    auto b = lookup<RegionObj>(src2);
    if (!b) return ERROR;
    Region::Op op;
    switch (mode) {
        case RGN_AND: op = Region::Op::And; break;
        case RGN_OR: op = Region::Op::Or; break;
        case RGN_XOR: op = Region::Op::Xor; break;
        case RGN_DIFF: op = Region::Op::Diff; break;
        default: return ERROR;
    }
    // The result is assigned only once it has been computed, so dest may also be one of the
    // sources.
    d->rgn = Region::combine(a->rgn, b->rgn, op);
    return d->rgn.complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto r = lookup<RegionObj>(rgn);
    if (!r) return ERROR;
    r->rgn.offset(dx, dy);
    return r->rgn.complexity();
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    auto r = lookup<RegionObj>(rgn);
    if (!r) return FALSE;
    // The contents are replaced inside the existing object, so the handle stays valid.
    r->rgn = Region(normalizedBox(left, top, right, bottom));
    return TRUE;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto r = lookup<RegionObj>(rgn);
    return r && r->rgn.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
    auto r = lookup<RegionObj>(rgn);
    if (!r || !rect) return FALSE;
    // Sharing a single pixel is enough; the rectangle need not lie wholly inside.
    return r->rgn.intersects(normalizedBox(rect->Left, rect->Top, rect->Right, rect->Bottom)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = lookup<RegionObj>(a);
    auto rb = lookup<RegionObj>(b);
    if (!ra || !rb) return ERROR;
    return ra->rgn == rb->rgn ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, RECT* box) {
    auto r = lookup<RegionObj>(rgn);
    if (!r || !box) return ERROR;
    *box = r->rgn.box();
    return r->rgn.complexity();
}

DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data) {
    auto r = lookup<RegionObj>(rgn);
    if (!r) return 0;
    const auto rects = r->rgn.rects();
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // Callers can ask for the size first by passing null data, then call again with a buffer. A
    // buffer that is too small returns 0 and is left untouched.
    if (!data) return needed;
    if (size < needed) return 0;
    RGNDATAHEADER h;
    h.nCount = static_cast<DWORD>(rects.size());
    h.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    h.rcBound = r->rgn.box();
    std::memcpy(static_cast<void*>(data), &h, sizeof(h));
    // An empty region writes only its header, with a count of zero.
    if (!rects.empty())
        std::memcpy(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    return size;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbrush) {
    auto dc = lookupDc(hdc);
    auto rgn = lookup<RegionObj>(hrgn);
    auto brush = lookup<BrushObj>(hbrush);
    if (!dc || !rgn || !brush) return FALSE;
    // 0xF0 is the ternary code whose result is the brush alone, so the old pixels do not show
    // through. The region is moved to surface pixels first, as the fill expects.
    fillRegionWithBrush(*dc, toSurface(*dc, rgn->rgn), brush.get(), 0xF0);
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
    auto dc = lookupDc(hdc);
    auto rgn = lookup<RegionObj>(hrgn);
    if (!dc || !rgn) return FALSE;
    // Differs from FillRgn only in taking the brush currently selected into the DC.
    fillRegionWithBrush(*dc, toSurface(*dc, rgn->rgn), dc->s.brush.get(), 0xF0);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbrush, int width, int height) {
    auto dc = lookupDc(hdc);
    auto rgn = lookup<RegionObj>(hrgn);
    auto brush = lookup<BrushObj>(hbrush);
    if (!dc || !rgn || !brush) return FALSE;
    // The frame is cut from the region itself, so it lies within the region's edge and never
    // outside it.
    fillRegionWithBrush(*dc, toSurface(*dc, frameOf(rgn->rgn, width, height)), brush.get(), 0xF0);
    return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
    auto dc = lookupDc(hdc);
    auto rgn = lookup<RegionObj>(hrgn);
    if (!dc || !rgn) return FALSE;
    // Flips every bit of the pixel value, alpha included. On a 32-bit surface a second call with
    // the same region and clip restores the picture. paint limits the change to the clip and
    // records the touched area.
    dc->paint(toSurface(*dc, rgn->rgn), [](std::int32_t, std::int32_t, std::uint32_t d) { return ~d; });
    return TRUE;
}
