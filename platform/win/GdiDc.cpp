// Device contexts: creation, object selection, saved states, coordinate origins and clipping.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "platform/win/GdiDevice.h"
#include "platform/win/GdiObjects.h"

namespace gdi {

namespace {

// A negative height asks GDI for a character height and a positive one for a cell height, so -13
// and 16 in the callers are measured differently.
LOGFONT stockLogFont(const char* face, LONG height, LONG weight, BYTE pitch) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitch;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Builds a new object for one stock index, or returns null when the index has no case. The
// concrete type made for an index matters: defaultDcState casts the results back without checking.
std::shared_ptr<Object> makeStock(int index) {
    auto brush = [](UINT style, COLORREF c) {
        auto b = std::make_shared<BrushObj>();
        b->style = style;
        b->color = c;
        return b;
    };
    auto pen = [](int style, COLORREF c) {
        auto p = std::make_shared<PenObj>();
        p->style = style;
        p->color = c;
        return p;
    };
    auto font = [](const LOGFONT& lf) {
        auto f = std::make_shared<FontObj>();
        f->lf = lf;
        return f;
    };
    switch (index) {
        case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
        case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
        case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
        case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
        case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
        case NULL_BRUSH: return brush(BS_NULL, 0);
        case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
        case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
        case NULL_PEN: return pen(PS_NULL, 0);
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT: return font(stockLogFont("Courier New", -13, FW_NORMAL, FIXED_PITCH | FF_MODERN));
        case ANSI_VAR_FONT: return font(stockLogFont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT: return font(stockLogFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
        case DEFAULT_GUI_FONT: return font(stockLogFont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
        case DEFAULT_PALETTE: {
            auto p = std::make_shared<PaletteObj>();
            // The twenty static colours of the classic display palette.
            static const std::array<std::uint32_t, 20> colors = {
                0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
                0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
            // The table entries are 0xRRGGBB, and the BYTE casts keep the low eight bits after
            // each shift. 0xA6CAF0 gives red 0xA6, green 0xCA and blue 0xF0.
            for (auto c : colors)
                p->entries.push_back(PALETTEENTRY{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8),
                                                  static_cast<BYTE>(c), 0});
            return p;
        }
        case DC_BRUSH: {
            auto b = brush(BS_SOLID, RGB(255, 255, 255));
            // One brush object is shared by the DCs that select it, so the colour set with
            // SetDCBrushColor lives in DcState. The flag tells this brush from the plain white
            // one.
            b->dcBrush = true;
            return b;
        }
        case DC_PEN: {
            auto p = pen(PS_SOLID, 0);
            p->dcPen = true;
            return p;
        }
        default: return nullptr;
    }
}

// Holds a reference to each stock object for the life of the process. The default bitmap sits
// apart because it has no index that GetStockObject could be asked for.
struct StockTable {
    std::once_flag once;
    std::array<std::shared_ptr<Object>, 20> objects;
    std::shared_ptr<BitmapObj> bitmap;
};

// Fills the table on first use, and call_once makes other threads wait until it is complete.
// Nothing called inside the lambda may ask for a stock object, because that would re-enter the
// same once_flag.
StockTable& stocks() {
    static StockTable t;
    std::call_once(t.once, [] {
        for (int i = 0; i < static_cast<int>(t.objects.size()); ++i) {
            t.objects[i] = makeStock(i);
            if (t.objects[i]) {
                // The flag is set before the object is registered, so nobody can look up a stock
                // object that is not yet marked as one.
                t.objects[i]->stock = true;
                registerObject(t.objects[i]);
            }
        }
        t.bitmap = makeBitmap(1, 1, 1, true, false);
        t.bitmap->stock = true;
        registerObject(t.bitmap);
    });
    return t;
}

// A handle is simply the object's address. It holds no reference, so something else has to keep
// the object alive, and a null pointer turns into a null handle.
template <class T>
HGDIOBJ handle(const std::shared_ptr<T>& p) {
    return reinterpret_cast<HGDIOBJ>(p.get());
}

// Orders the edges, so callers may pass corners in either order: (50, 40)-(10, 20) becomes (10,
// 20)-(50, 40).
TRect normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

// Clip regions are stored in device coordinates, so rectangles from callers pass through here
// first. As a result, an origin changed later does not move a clip that is already set.
TRect logicalToDevice(const DcObj& dc, int l, int t, int r, int b) {
    return normalized(TRect(dc.toDevice({l, t}), dc.toDevice({r, b})));
}

}  // namespace

// Returns null both for an index outside the table and for a slot inside it that makeStock left
// empty.
std::shared_ptr<Object> stockObject(int index) {
    auto& t = stocks();
    if (index < 0 || index >= static_cast<int>(t.objects.size())) return nullptr;
    return t.objects[index];
}

std::shared_ptr<BitmapObj> defaultBitmap() { return stocks().bitmap; }

// The static casts are valid only while makeStock returns the matching type for these four
// indices. Device DCs pass false, since they draw on deviceSurface instead of a selected bitmap.
DcState defaultDcState(bool withBitmap) {
    DcState s;
    s.brush = std::static_pointer_cast<BrushObj>(stockObject(WHITE_BRUSH));
    s.pen = std::static_pointer_cast<PenObj>(stockObject(BLACK_PEN));
    s.font = std::static_pointer_cast<FontObj>(stockObject(SYSTEM_FONT));
    s.palette = std::static_pointer_cast<PaletteObj>(stockObject(DEFAULT_PALETTE));
    if (withBitmap) s.bitmap = defaultBitmap();
    return s;
}

}  // namespace gdi

using namespace gdi;

// The DC passed in is ignored. The new DC starts with the shared 1 by 1 default bitmap, so callers
// select a bitmap of their own before doing useful drawing.
HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_shared<DcObj>();
    dc->s = defaultDcState(true);
    return reinterpret_cast<HDC>(registerObject(dc));
}

// The lookup rejects handles of other object kinds, which go through DeleteObject. That function
// in turn refuses DCs.
BOOL DeleteDC(HDC dc) {
    if (!lookupDc(dc)) return FALSE;
    return unregisterObject(dc) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index) {
    auto obj = stockObject(index);
    return obj ? handle(obj) : nullptr;
}

DWORD GetObjectType(HGDIOBJ obj) {
    auto o = lookupObject(obj);
    if (!o) return 0;
    // Device DCs are registered as OBJ_MEMDC too, so the device flag decides which type the caller
    // is told.
    if (o->type == OBJ_MEMDC) {
        auto dc = std::static_pointer_cast<DcObj>(o);
        return dc->device ? OBJ_DC : OBJ_MEMDC;
    }
    return static_cast<DWORD>(o->type);
}

// This removes the handle, not necessarily the object: a DC state that has the object selected, or
// a saved copy of that state, holds its own shared_ptr and keeps it alive.
BOOL DeleteObject(HGDIOBJ obj) {
    auto o = lookupObject(obj);
    if (!o || o->type == OBJ_MEMDC) return FALSE;
    return unregisterObject(obj) ? TRUE : FALSE;
}

// Puts the object into the DC state and returns the one it replaces, which callers keep so that
// they can select it back. Regions are the exception and return a complexity code. Palettes and
// other types give null.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    auto dc = lookupDc(hdc);
    auto o = lookupObject(obj);
    if (!dc || !o) return nullptr;
    switch (o->type) {
        case OBJ_BITMAP: {
            // A device DC is tied to its surface, which changes only through SetDeviceDCSurface.
            if (dc->device) return nullptr;
            auto old = dc->s.bitmap;
            dc->s.bitmap = std::static_pointer_cast<BitmapObj>(o);
            // The effective clip depends on the surface, so the cached one is stale once another
            // bitmap is selected.
            dc->invalidateClip();
            return handle(old);
        }
        case OBJ_BRUSH: {
            auto old = dc->s.brush;
            dc->s.brush = std::static_pointer_cast<BrushObj>(o);
            return handle(old);
        }
        case OBJ_PEN: {
            auto old = dc->s.pen;
            dc->s.pen = std::static_pointer_cast<PenObj>(o);
            return handle(old);
        }
        case OBJ_FONT: {
            auto old = dc->s.font;
            dc->s.font = std::static_pointer_cast<FontObj>(o);
            return handle(old);
        }
        case OBJ_REGION:
            // The result is a region code such as SIMPLEREGION, not a handle. Widening it through
            // intptr_t gives the cast an integer of pointer size.
            return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(SelectClipRgn(hdc, reinterpret_cast<HRGN>(obj))));
        default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = lookupDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
        // SelectObject does not put a bitmap into a device DC, so the surface is reported in its
        // place.
        case OBJ_BITMAP: return dc->device ? handle(dc->deviceSurface) : handle(dc->s.bitmap);
        case OBJ_BRUSH: return handle(dc->s.brush);
        case OBJ_PEN: return handle(dc->s.pen);
        case OBJ_FONT: return handle(dc->s.font);
        case OBJ_PAL: return handle(dc->s.palette);
        default: return nullptr;
    }
}

// With a null buffer this returns the size needed. Otherwise it copies the description and returns
// the bytes written, or 0 if the buffer is too small.
int GetObject(HGDIOBJ obj, int size, void* buffer) {
    auto o = lookupObject(obj);
    if (!o) return 0;
    // A buffer larger than needed is accepted, but only n bytes of it are written.
    auto give = [&](const void* data, int n) {
        if (!buffer) return n;
        if (size < n) return 0;
        std::memcpy(buffer, data, static_cast<std::size_t>(n));
        return n;
    };
    switch (o->type) {
        case OBJ_BITMAP: {
            auto b = std::static_pointer_cast<BitmapObj>(o);
            DIBSECTION ds;
            ds.dsBm.bmWidth = b->width;
            ds.dsBm.bmHeight = b->height;
            ds.dsBm.bmWidthBytes = b->stride;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bpp);
            // Only DIB sections expose their pixels. The pointer leads straight into the bitmap's
            // own storage, so it must not be used after the bitmap is gone.
            ds.dsBm.bmBits = b->dib ? b->store.data() : nullptr;
            // A DIB section gives the long form only when the buffer has room for it. A size query
            // or a smaller buffer gets the plain BITMAP, so a query with a null buffer returns
            // sizeof(BITMAP) even for a DIB section.
            if (b->dib && buffer && size >= static_cast<int>(sizeof(DIBSECTION))) {
                ds.dsBmih.biWidth = b->width;
                // The sign of the height carries the row order: a bitmap 100 rows high reports
                // -100 when top-down and 100 when bottom-up.
                ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
                ds.dsBmih.biBitCount = static_cast<WORD>(b->bpp);
                ds.dsBmih.biSizeImage = static_cast<DWORD>(b->store.size());
                ds.dsBmih.biClrUsed = static_cast<DWORD>(b->colors.size());
                return give(&ds, sizeof(DIBSECTION));
            }
            return give(&ds.dsBm, sizeof(BITMAP));
        }
        case OBJ_PEN: {
            auto p = std::static_pointer_cast<PenObj>(o);
            LOGPEN lp;
            lp.lopnStyle = static_cast<UINT>(p->style);
            lp.lopnWidth = {p->width, 0};
            lp.lopnColor = p->color;
            return give(&lp, sizeof(LOGPEN));
        }
        case OBJ_BRUSH: {
            auto b = std::static_pointer_cast<BrushObj>(o);
            LOGBRUSH lb;
            lb.lbStyle = b->style;
            lb.lbColor = b->color;
            lb.lbHatch = static_cast<ULONG_PTR>(b->hatch);
            return give(&lb, sizeof(LOGBRUSH));
        }
        case OBJ_FONT: {
            auto f = std::static_pointer_cast<FontObj>(o);
            return give(&f->lf, sizeof(LOGFONT));
        }
        case OBJ_PAL: {
            auto p = std::static_pointer_cast<PaletteObj>(o);
            // For a palette the answer is just the number of entries, not the entries themselves.
            const WORD n = static_cast<WORD>(p->entries.size());
            return give(&n, sizeof(WORD));
        }
        default: return 0;
    }
}

// Copies the whole DcState, including references to the selected objects, and returns the new
// depth as a 1-based id. Surface, origin, owner and system region lie outside DcState and are not
// saved.
int SaveDC(HDC hdc) {
    auto dc = lookupDc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->s);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // Negative values count back from the newest save, and positive ones are ids from SaveDC. With
    // three saves, -1 gives index 2 and 2 gives index 1, while -4 gives -1 and is refused.
    const int target = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (savedDC == 0 || target < 0 || target >= count) return FALSE;
    dc->s = dc->saved[static_cast<std::size_t>(target)];
    // Drops the restored entry and those saved after it, so each id can be restored once. The copy
    // above has to come first, because this destroys its source.
    dc->saved.resize(static_cast<std::size_t>(target));
    dc->invalidateClip();
    return TRUE;
}

// ---- Origins ----

namespace {

// Shared by the origin setters, with the field chosen by a member pointer. The old value is
// written out before the change. The cached clip is left alone because the stored clip is in
// device coordinates.
BOOL setPoint(HDC hdc, TPoint DcState::*field, int x, int y, bool relative, POINT* previous) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    TPoint& p = dc->s.*field;
    if (previous) *previous = p;
    p = relative ? TPoint{p.X + x, p.Y + y} : TPoint{x, y};
    return TRUE;
}

BOOL getPoint(HDC hdc, TPoint DcState::*field, POINT* out) {
    auto dc = lookupDc(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->s.*field;
    return TRUE;
}

}  // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) { return setPoint(dc, &DcState::viewportOrg, x, y, false, previous); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) { return setPoint(dc, &DcState::viewportOrg, dx, dy, true, previous); }
BOOL GetViewportOrgEx(HDC dc, POINT* origin) { return getPoint(dc, &DcState::viewportOrg, origin); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) { return setPoint(dc, &DcState::windowOrg, x, y, false, previous); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous) { return setPoint(dc, &DcState::windowOrg, dx, dy, true, previous); }
BOOL GetWindowOrgEx(HDC dc, POINT* origin) { return getPoint(dc, &DcState::windowOrg, origin); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) { return setPoint(dc, &DcState::brushOrg, x, y, false, previous); }
BOOL GetBrushOrgEx(HDC dc, POINT* origin) { return getPoint(dc, &DcState::brushOrg, origin); }

// This origin belongs to the DC itself rather than to DcState, so RestoreDC does not bring back an
// earlier one.
BOOL GetDCOrgEx(HDC hdc, POINT* origin) {
    auto dc = lookupDc(hdc);
    if (!dc || !origin) return FALSE;
    *origin = dc->origin;
    return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    auto dc = lookupDc(hdc);
    // A null array is accepted when there is nothing to convert, and the call then succeeds.
    if (!dc || (!points && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = dc->toDevice(points[i]);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    auto dc = lookupDc(hdc);
    if (!dc || (!points && count > 0)) return FALSE;
    // The mapping is a pure shift, so subtracting the device position of logical (0, 0) reverses
    // it. If that position is (10, 20), device point (15, 25) becomes (5, 5). Any map mode with
    // scaling would break this.
    const TPoint d = dc->toDevice({0, 0});
    for (int i = 0; i < count; ++i) points[i] = {points[i].X - d.X, points[i].Y - d.Y};
    return TRUE;
}

// ---- Clipping ----

int GetClipBox(HDC hdc, RECT* box) {
    auto dc = lookupDc(hdc);
    if (!dc || !box) return ERROR;
    // The effective clip is in surface coordinates, so the corners of its box are converted back
    // to logical ones before they are returned.
    const Region& clip = dc->effectiveClip();
    if (clip.empty()) {
        *box = {};
        return NULLREGION;
    }
    const TRect b = clip.box();
    *box = TRect(dc->surfaceToLogical(b.TopLeft()), dc->surfaceToLogical(b.BottomRight()));
    return clip.complexity();
}

namespace {

// Every change that leaves a clip in place by replacing the region ends here. hasClip is set even
// for an empty region, because an empty clip hides everything while no clip hides nothing. The
// cache must be dropped before effectiveClip is read, or the returned code would describe the old
// clip.
int setClip(DcObj& dc, Region clip) {
    dc.s.clip = std::move(clip);
    dc.s.hasClip = true;
    dc.invalidateClip();
    return dc.effectiveClip().complexity();
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = lookupDc(hdc);
    if (!dc) return ERROR;
    const Region r(logicalToDevice(*dc, left, top, right, bottom));
    // Without a clip there is nothing to intersect, so the rectangle becomes the clip. A clip
    // spanning x 0 to 100 intersected with 50 to 150 leaves 50 to 100.
    return setClip(*dc, dc->s.hasClip ? dc->s.clip & r : r);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = lookupDc(hdc);
    if (!dc) return ERROR;
    const Region r(logicalToDevice(*dc, left, top, right, bottom));
    // Subtracting needs a starting area, so without a clip the device bounds serve. Those bounds
    // become part of the stored clip, and a larger surface set later does not widen it.
    const Region base = dc->s.hasClip ? dc->s.clip : Region(dc->deviceBounds());
    return setClip(*dc, base - r);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    auto dc = lookupDc(hdc);
    if (!dc) return ERROR;
    // The offsets apply directly in device units. Without a clip there is nothing to move, and the
    // current complexity is still returned.
    if (dc->s.hasClip) {
        dc->s.clip.offset(dx, dy);
        dc->invalidateClip();
    }
    return dc->effectiveClip().complexity();
}

// Combines a region with the clip, taking the region as device coordinates without conversion. The
// region is copied, so the caller keeps ownership and may change or delete it afterwards.
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    auto dc = lookupDc(hdc);
    if (!dc) return ERROR;
    auto rgn = lookup<RegionObj>(hrgn);
    if (!rgn) {
        // When the handle yields no region, RGN_COPY removes the clip altogether; the other modes
        // have nothing to combine with and fail.
        if (mode != RGN_COPY) return ERROR;
        dc->s.hasClip = false;
        dc->s.clip = Region();
        dc->invalidateClip();
        return dc->effectiveClip().complexity();
    }
    // The combining modes use the device bounds when no clip is set. RGN_DIFF takes the region
    // away from this base, so the operand order matters there.
    const Region base = dc->s.hasClip ? dc->s.clip : Region(dc->deviceBounds());
    switch (mode) {
        case RGN_COPY: return setClip(*dc, rgn->rgn);
        case RGN_AND: return setClip(*dc, Region::combine(base, rgn->rgn, Region::Op::And));
        case RGN_OR: return setClip(*dc, Region::combine(base, rgn->rgn, Region::Op::Or));
        case RGN_XOR: return setClip(*dc, Region::combine(base, rgn->rgn, Region::Op::Xor));
        case RGN_DIFF: return setClip(*dc, Region::combine(base, rgn->rgn, Region::Op::Diff));
        default: return ERROR;
    }
}

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

// Returns 1 after copying the clip into the caller's region, 0 when no clip is set and -1 for a
// bad handle. In the last two cases the region is left unchanged. What is copied is the clip set
// on the DC, not the effective one.
int GetClipRgn(HDC hdc, HRGN hrgn) {
    auto dc = lookupDc(hdc);
    auto rgn = lookup<RegionObj>(hrgn);
    if (!dc || !rgn) return -1;
    if (!dc->s.hasClip) return 0;
    rgn->rgn = dc->s.clip;
    return 1;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    auto dc = lookupDc(hdc);
    if (!dc || !rect) return FALSE;
    // The test is done in surface coordinates, where the effective clip lives. Normalizing lets a
    // rectangle with swapped edges be tested too.
    return dc->effectiveClip().intersects(normalized(dc->toSurface(*rect))) ? TRUE : FALSE;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    auto dc = lookupDc(hdc);
    if (!dc) return FALSE;
    const TPoint p = dc->toSurface({x, y});
    return dc->effectiveClip().contains(p.X, p.Y) ? TRUE : FALSE;
}

// ---- Modes and colours ----

namespace {

// Stores a value and returns the old one. T is deduced from three arguments that must agree
// exactly, which is why some callers cast their failure value. That value should be one the field
// cannot hold.
template <class T>
T swapField(HDC hdc, T DcState::*field, T value, T failure) {
    auto dc = lookupDc(hdc);
    if (!dc) return failure;
    T old = dc->s.*field;
    dc->s.*field = value;
    return old;
}

template <class T>
T readField(HDC hdc, T DcState::*field, T failure) {
    auto dc = lookupDc(hdc);
    return dc ? dc->s.*field : failure;
}

}  // namespace

// Zero is not a valid mode, so it can report a bad mode or a bad handle without being mistaken for
// an earlier setting. The other mode setters follow the same pattern.
int SetBkMode(HDC dc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return swapField(dc, &DcState::bkMode, mode, 0);
}
int GetBkMode(HDC dc) { return readField(dc, &DcState::bkMode, 0); }
// The mask removes the top byte, so 0x02FF0000 is stored as 0x00FF0000. It also means a colour set
// here cannot equal CLR_INVALID, which keeps the failure result distinct.
COLORREF SetBkColor(HDC dc, COLORREF c) { return swapField(dc, &DcState::bkColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetBkColor(HDC dc) { return readField(dc, &DcState::bkColor, CLR_INVALID); }
COLORREF SetTextColor(HDC dc, COLORREF c) { return swapField(dc, &DcState::textColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return readField(dc, &DcState::textColor, CLR_INVALID); }
COLORREF SetDCBrushColor(HDC dc, COLORREF c) { return swapField(dc, &DcState::dcBrushColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF SetDCPenColor(HDC dc, COLORREF c) { return swapField(dc, &DcState::dcPenColor, c & 0xFFFFFF, CLR_INVALID); }
int SetROP2(HDC dc, int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return swapField(dc, &DcState::rop2, mode, 0);
}
int GetROP2(HDC dc) { return readField(dc, &DcState::rop2, 0); }
int SetPolyFillMode(HDC dc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return swapField(dc, &DcState::fillMode, mode, 0);
}
int GetPolyFillMode(HDC dc) { return readField(dc, &DcState::fillMode, 0); }
int SetStretchBltMode(HDC dc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return swapField(dc, &DcState::stretchMode, mode, 0);
}
int GetStretchBltMode(HDC dc) { return readField(dc, &DcState::stretchMode, 0); }
// DPtoLP depends on this restriction, since it can only undo a shift.
int SetMapMode(HDC dc, int mode) {
    if (mode != MM_TEXT) return 0;  // only the pixel mapping is supported
    return swapField(dc, &DcState::mapMode, mode, 0);
}
int GetMapMode(HDC dc) { return readField(dc, &DcState::mapMode, 0); }
// Zero is a valid alignment, so failure is reported with all bits set instead.
UINT SetTextAlign(HDC dc, UINT align) { return swapField(dc, &DcState::textAlign, align, 0xFFFFFFFFu); }
UINT GetTextAlign(HDC dc) { return readField(dc, &DcState::textAlign, 0xFFFFFFFFu); }
// Spacing may be zero or negative, so the lowest int serves as the failure value.
int SetTextCharacterExtra(HDC dc, int extra) { return swapField(dc, &DcState::charExtra, extra, static_cast<int>(0x80000000)); }
int GetTextCharacterExtra(HDC dc) { return readField(dc, &DcState::charExtra, static_cast<int>(0x80000000)); }

// Only the two resolution queries depend on the DC, and they give the size of its current surface,
// or 0 without one. The others are fixed: BITSPIXEL is 32 even when a 1-bit bitmap is selected or
// the handle is bad.
int GetDeviceCaps(HDC hdc, int index) {
    auto dc = lookupDc(hdc);
    const BitmapObj* surface = dc ? dc->surface() : nullptr;
    switch (index) {
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        case HORZRES: return surface ? surface->width : 0;
        case VERTRES: return surface ? surface->height : 0;
        case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
        case SIZEPALETTE: return 0;
        case COLORRES: return 24;
        default: return 0;
    }
}

// ---- Device DCs for the window manager ----

namespace gdi {

// Creates a DC bound to a given surface. The DC shares ownership of the bitmap and copies the
// system region, but the owner pointer is only stored, so its lifetime is the caller's concern.
HDC CreateDeviceDC(HBITMAP surface, POINT origin, HRGN systemRegion, void* owner) {
    auto bmp = lookup<BitmapObj>(surface);
    if (!bmp) return nullptr;
    auto dc = std::make_shared<DcObj>();
    // GetObjectType and DeleteObject recognise a DC by this type, so device DCs carry it as well.
    dc->type = OBJ_MEMDC;
    dc->device = true;
    dc->s = defaultDcState(false);
    dc->deviceSurface = bmp;
    dc->origin = origin;
    dc->owner = owner;
    // A missing region is not an error; it leaves the DC without a system region.
    if (auto rgn = lookup<RegionObj>(systemRegion)) {
        dc->hasSystemRegion = true;
        dc->systemRegion = rgn->rgn;
    }
    return reinterpret_cast<HDC>(registerObject(dc));
}

bool IsDeviceDC(HDC hdc) {
    auto dc = lookupDc(hdc);
    return dc && dc->device;
}

// Exchanges the surface under a live DC and keeps the selected objects, modes and saved states.
// The cached clip is dropped because it was worked out for the old surface.
bool SetDeviceDCSurface(HDC hdc, HBITMAP surface) {
    auto dc = lookupDc(hdc);
    auto bmp = lookup<BitmapObj>(surface);
    if (!dc || !dc->device || !bmp) return false;
    dc->deviceSurface = bmp;
    dc->invalidateClip();
    return true;
}

bool SetDeviceDCOrigin(HDC hdc, POINT origin) {
    auto dc = lookupDc(hdc);
    if (!dc || !dc->device) return false;
    dc->origin = origin;
    // The origin takes part in placing the DC on its surface, so the cached clip no longer fits.
    dc->invalidateClip();
    return true;
}

bool SetDeviceDCSystemRegion(HDC hdc, HRGN systemRegion) {
    auto dc = lookupDc(hdc);
    if (!dc || !dc->device) return false;
    if (auto rgn = lookup<RegionObj>(systemRegion)) {
        dc->hasSystemRegion = true;
        dc->systemRegion = rgn->rgn;
    } else {
        // The flag has to be cleared along with the region: an empty region with the flag still
        // set would mean that nothing is visible.
        dc->hasSystemRegion = false;
        dc->systemRegion = Region();
    }
    dc->invalidateClip();
    return true;
}

// Returns a device DC to its default drawing state for reuse. Surface, origin, owner and system
// region stay. Saved states are dropped, so RestoreDC cannot bring back settings from the earlier
// use.
bool ResetDeviceDC(HDC hdc) {
    auto dc = lookupDc(hdc);
    if (!dc || !dc->device) return false;
    dc->s = defaultDcState(false);
    dc->saved.clear();
    dc->invalidateClip();
    return true;
}

HBITMAP GetDeviceDCSurface(HDC hdc) {
    auto dc = lookupDc(hdc);
    return dc && dc->device ? reinterpret_cast<HBITMAP>(dc->deviceSurface.get()) : nullptr;
}

// A bad handle gives (0, 0), which is also a possible origin, so callers that must know the
// difference should check the handle first.
POINT GetDeviceDCOrigin(HDC hdc) {
    auto dc = lookupDc(hdc);
    return dc ? dc->origin : POINT{};
}

void* GetDeviceDCOwner(HDC hdc) {
    auto dc = lookupDc(hdc);
    return dc ? dc->owner : nullptr;
}

bool GetDeviceDCSystemRegion(HDC hdc, HRGN hrgn) {
    auto dc = lookupDc(hdc);
    auto rgn = lookup<RegionObj>(hrgn);
    // On failure the caller's region keeps its old contents.
    if (!dc || !rgn || !dc->hasSystemRegion) return false;
    rgn->rgn = dc->systemRegion;
    return true;
}

// Fills in a view of the bitmap without copying pixels. The bits pointer is borrowed and valid
// only while the bitmap lives. Comparing the stored generation with a later one shows whether a
// counted change has happened in between.
bool GetSurfacePixels(HBITMAP bitmap, SurfacePixels* out) {
    auto bmp = lookup<BitmapObj>(bitmap);
    if (!bmp || !out) return false;
    out->bits = bmp->store.data();
    out->width = bmp->width;
    out->height = bmp->height;
    out->stride = bmp->stride;
    out->bitsPerPixel = bmp->bpp;
    out->topDown = bmp->topDown;
    out->generation = bmp->generation;
    return true;
}

void TrackTouchedPixels(HBITMAP bitmap) {
    auto bmp = lookup<BitmapObj>(bitmap);
    // A null list means tracking is off. Calling this again keeps the rectangles already
    // collected.
    if (bmp && !bmp->touched) bmp->touched = std::make_unique<std::vector<TRect>>();
}

std::vector<RECT> TakeTouchedPixels(HBITMAP bitmap) {
    auto bmp = lookup<BitmapObj>(bitmap);
    if (!bmp || !bmp->touched) return {};
    std::vector<RECT> taken;
    // The swap hands over the collected rectangles and leaves an empty list behind, so tracking
    // carries on for the next call.
    taken.swap(*bmp->touched);
    return taken;
}

// Scrolls pixels within an area of a 32-bit bitmap. Other depths are refused because the copy
// works on four-byte pixels.
bool MoveSurfacePixels(HBITMAP bitmap, const RECT& area, POINT offset) {
    auto bmp = lookup<BitmapObj>(bitmap);
    if (!bmp || bmp->bpp != 32) return false;
    const TRect within = area.Intersected(bmp->bounds());
    // Limits the target so that both source and target lie inside the area. For x from 0 to 100
    // and an offset of 10, columns 10 to 100 are written from 0 to 90, and columns 0 to 10 keep
    // their old pixels.
    const TRect target = within.Offset(offset.X, offset.Y).Intersected(within);
    // A shift as large as the area leaves nothing to copy. That counts as success, and the
    // generation stays the same.
    if (target.IsEmpty()) return true;
    // Rows in the order that reads each before it is overwritten.
    const bool bottomUp = offset.Y > 0;
    for (std::int32_t i = 0; i < target.Height(); ++i) {
        // With rows 0 to 10 and a shift of 2 down, row 9 is first filled from row 7. Starting at
        // the top would overwrite row 2 before row 4 had read it.
        const std::int32_t y = bottomUp ? target.Bottom - 1 - i : target.Top + i;
        // In a purely sideways move, source and target overlap within one row, which memmove
        // handles and memcpy does not.
        std::memmove(bmp->row32(y) + target.Left, bmp->row32(y - offset.Y) + (target.Left - offset.X),
                     static_cast<std::size_t>(target.Width()) * 4);
    }
    // Tells holders of an earlier SurfacePixels that the contents have changed.
    ++bmp->generation;
    return true;
}

// Works for both kinds of DC, giving the device surface or the selected bitmap. The handle is
// borrowed, and the bitmap still belongs to its holders.
HBITMAP GetDCSurface(HDC hdc) {
    auto dc = lookupDc(hdc);
    return dc ? reinterpret_cast<HBITMAP>(dc->surface()) : nullptr;
}

}  // namespace gdi
