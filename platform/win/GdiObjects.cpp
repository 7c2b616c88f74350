/*
 * Keeps the table that turns handles into shared objects, and does the pixel work under bitmaps,
 * clipping, raster operations and brushes. A handle is the object's own address; a lookup returns
 * a shared_ptr, so an object in use outlives the removal of its handle. Colours travel as 32-bit
 * values with red in bits 16 to 23: BitmapObj::get widens each depth to that form and put narrows
 * it again. Brush fills take their colour from BrushSampler, pass it through applyRop3 unless they
 * are plain copies, and reach the surface by DcObj::paint.
 */
#include "platform/win/GdiObjects.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace gdi {

namespace {

// The mutex guards the map, and each entry holds one reference that keeps its object alive while
// the handle exists.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<const void*, std::shared_ptr<Object>> objects;
};

HandleTable& table() {
    // A local static is built on first use, so objects can be registered during start-up whatever
    // the order of static initialisation.
    static HandleTable t;
    return t;
}

// Squared distance over red, green and blue; the top byte is ignored. The largest result, 3 * 255
// * 255 = 195075, lies far below the 1 << 30 that the searches start from.
int distance2(std::uint32_t a, int r, int g, int b) {
    const int dr = static_cast<int>((a >> 16) & 0xFF) - r;
    const int dg = static_cast<int>((a >> 8) & 0xFF) - g;
    const int db = static_cast<int>(a & 0xFF) - b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

HGDIOBJ registerObject(std::shared_ptr<Object> object) {
    if (!object) return nullptr;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // The address must be read before the move on the next line, which empties the pointer.
    const void* key = object.get();
    t.objects[key] = std::move(object);
    return reinterpret_cast<HGDIOBJ>(const_cast<void*>(key));
}

std::shared_ptr<Object> lookupObject(const void* handle) {
    if (!handle) return nullptr;
    auto& t = table();
    // The lock also covers copying the shared_ptr, so another thread cannot release the object
    // between finding and returning it.
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

// Removes a handle from the table; stock objects stay.
bool unregisterObject(const void* handle) {
    auto& t = table();
    // An object's destructor may itself need the table, and the mutex is not recursive, so the
    // last reference must not drop while the lock is held.
    std::shared_ptr<Object> doomed;  // released outside the lock
    {
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(handle);
        if (it == t.objects.end()) return false;
        // Deleting a stock object reports success although nothing is removed.
        if (it->second->stock) return true;
        doomed = std::move(it->second);
        t.objects.erase(it);
    }
    return true;
}

std::shared_ptr<DcObj> lookupDc(HDC dc) { return lookup<DcObj>(dc); }

// ---- Palettes and bitmaps ----

int PaletteObj::nearest(std::uint32_t px) const {
    // On a tie the lowest index wins, an exact match ends the search, and an empty palette gives
    // 0.
    int best = 0, bestD = 1 << 30;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int d = distance2(px, entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        if (d < bestD) { bestD = d; best = static_cast<int>(i); if (d == 0) break; }
    }
    return best;
}

// Runs for each pixel that put stores at 1, 4 or 8 bits, so at 8 bits one pixel can cost 256
// comparisons.
int BitmapObj::nearestIndex(std::uint32_t px) const {
    int best = 0, bestD = 1 << 30;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const int d = distance2(px, colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
        if (d < bestD) { bestD = d; best = static_cast<int>(i); if (d == 0) break; }
    }
    return best;
}

// Writes a raw palette index, with the leftmost pixel in the highest bits of a byte. Depths above
// 8 are left untouched, and the position must lie inside the bitmap because nothing here checks
// it.
void BitmapObj::setIndex(std::int32_t x, std::int32_t y, int idx) {
    std::uint8_t* r = row(y);
    if (bpp == 8) {
        r[x] = static_cast<std::uint8_t>(idx);
    } else if (bpp == 4) {
        std::uint8_t& b = r[x >> 1];
        // Two pixels share a byte, so the other half is preserved. For x = 5 this is the low half
        // of byte 2.
        b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (idx & 0x0F)) : static_cast<std::uint8_t>((b & 0x0F) | ((idx & 0x0F) << 4));
    } else if (bpp == 1) {
        // For x = 10 the pixel is in byte 1 under the mask 0x80 >> 2 = 0x20.
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        if (idx) r[x >> 3] |= mask;
        else r[x >> 3] &= static_cast<std::uint8_t>(~mask);
    }
}

namespace {

// Repeats the top bits at the bottom so that full scale stays full scale: 31 gives 248 | 7 = 255,
// where a plain shift would stop at 248.
std::uint32_t expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
std::uint32_t expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }

}  // namespace

std::uint32_t BitmapObj::get(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* r = row(y);
    switch (bpp) {
        // Only this depth returns a top byte, which is what the icon code reads as alpha.
        case 32: return reinterpret_cast<const std::uint32_t*>(r)[x];
        case 24: return r[x * 3] | (r[x * 3 + 1] << 8) | (static_cast<std::uint32_t>(r[x * 3 + 2]) << 16);
        case 16: {
            const std::uint32_t v = r[x * 2] | (r[x * 2 + 1] << 8);
            if (rgb565) return (expand5(v >> 11) << 16) | (expand6((v >> 5) & 63) << 8) | expand5(v & 31);
            return (expand5((v >> 10) & 31) << 16) | (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
        }
        default: {
            // An index past the end of the table takes the last entry. The table must not be
            // empty, or size() - 1 wraps round.
            const RGBQUAD& q = colors[std::min<std::size_t>(static_cast<std::size_t>(index(x, y)), colors.size() - 1)];
            return q.rgbBlue | (q.rgbGreen << 8) | (static_cast<std::uint32_t>(q.rgbRed) << 16);
        }
    }
}

void BitmapObj::put(std::int32_t x, std::int32_t y, std::uint32_t px) {
    std::uint8_t* r = row(y);
    switch (bpp) {
        case 32: reinterpret_cast<std::uint32_t*>(r)[x] = px; break;
        case 24:
            r[x * 3] = px & 0xFF;
            r[x * 3 + 1] = (px >> 8) & 0xFF;
            r[x * 3 + 2] = (px >> 16) & 0xFF;
            break;
        case 16: {
            // The low bits are dropped, so 16-bit storage loses detail: 200 is stored as 25 and
            // read back as 206. White and black come back exactly.
            const std::uint32_t red = (px >> 16) & 0xFF, green = (px >> 8) & 0xFF, blue = px & 0xFF;
            const std::uint32_t v = rgb565 ? ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3)
                                           : ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
            r[x * 2] = static_cast<std::uint8_t>(v & 0xFF);
            r[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
        default: setIndex(x, y, nearestIndex(px));
    }
}

void BitmapObj::clearWhite() {
    if (bpp == 32) {
        for (std::int32_t y = 0; y < height; ++y) std::fill(row32(y), row32(y) + width, 0x00FFFFFFu);
        return;
    }
    // Going through put lets the bitmap's own 16-bit layout decide the bit pattern, since white
    // differs between 5-5-5 and 5-6-5.
    if (bpp == 24 || bpp == 16) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) put(x, y, 0xFFFFFF);
        return;
    }
    // The table may have no pure white, so the nearest entry is used. At 4 bits, multiplying by
    // 0x11 puts the index in both halves of the byte: 15 becomes 0xFF.
    const int white = nearestIndex(0xFFFFFF);
    if (bpp == 8) std::memset(store.data(), white, store.size());
    else if (bpp == 4) std::memset(store.data(), white * 0x11, store.size());
    else std::memset(store.data(), white ? 0xFF : 0x00, store.size());
}

namespace {

// The areas a backing store keeps stay few: one inside any of the last few kept adds nothing, and
// past a limit they are merged into the rectangles of their union, or its bounds.
constexpr std::size_t touchedLookBack = 4;
constexpr std::size_t touchedMergeAt = 64;
// Keeping at most 16 after a merge leaves room for many more areas before the next one, so merging
// stays rare.
constexpr std::size_t touchedKeptAfterMerge = 16;
// A shape of more rectangles than this is noted by its bounds.
constexpr std::size_t touchedShapeRects = 8;

void noteTouched(std::vector<TRect>& list, const TRect& area) {
    // Intersecting with a kept rectangle gives the area back only if that rectangle contains it.
    // Only the last four are tried, which keeps the check cheap for repeated drawing in one place.
    const std::size_t look = std::min(list.size(), touchedLookBack);
    for (std::size_t i = list.size() - look; i < list.size(); ++i)
        if (list[i].Intersected(area) == area) return;
    list.push_back(area);
    if (list.size() < touchedMergeAt) return;
    // The union removes overlaps. If more than 16 rectangles remain, one box replaces them, which
    // may cover more than was touched but never less.
    const Region merged = Region::fromRects(list);
    std::vector<TRect> rects = merged.rects();
    if (rects.size() > touchedKeptAfterMerge) rects = {merged.box()};
    list = std::move(rects);
}

}  // namespace

void BitmapObj::touch(const TRect& area) {
    // The counter moves even for an empty area or when no list is kept, so a new generation does
    // not imply a noted rectangle.
    ++generation;
    if (touched && !area.IsEmpty()) noteTouched(*touched, area);
}

void BitmapObj::touch(const Region& area) {
    ++generation;
    if (!touched || area.empty()) return;
    // This case is noted by its box alone, without building a list of rectangles.
    if (area.complexity() == 2) {
        noteTouched(*touched, area.box());
        return;
    }
    std::vector<TRect> rects = area.rects();
    if (rects.size() > touchedShapeRects) rects = {area.box()};
    for (const TRect& r : rects) noteTouched(*touched, r);
}

// Returns null for a side outside 1 to maxBitmapSide or an unsupported depth. A new bitmap starts
// out white at each depth.
std::shared_ptr<BitmapObj> makeBitmap(std::int32_t width, std::int32_t height, int bpp, bool topDown, bool dib) {
    if (width <= 0 || height <= 0 || width > maxBitmapSide || height > maxBitmapSide) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    auto b = std::make_shared<BitmapObj>();
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->topDown = topDown;
    b->dib = dib;
    // Only 1-bit device bitmaps get the 16-bit padding; deeper ones are padded to 32 bits as well.
    // A 1-bit row of 10 pixels takes 2 bytes in a device bitmap and 4 in a device-independent one.
    const std::int64_t bitsPerRow = static_cast<std::int64_t>(width) * bpp;
    // Device bitmaps pad rows to 16 bits, device-independent ones to 32 bits.
    b->stride = dib || bpp != 1 ? static_cast<std::int32_t>(((bitsPerRow + 31) / 32) * 4)
                                : static_cast<std::int32_t>(((bitsPerRow + 15) / 16) * 2);
    b->store.assign(static_cast<std::size_t>(b->stride) * height, 0);
    if (bpp == 1) {
        // White is index 1 here, which is why filling with set bits gives a white bitmap.
        b->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        std::memset(b->store.data(), 0xFF, b->store.size());
    } else if (bpp == 8) {
        // A grey ramp, so that 8-bit round trips through 32 bits are exact.
        b->colors.resize(256);
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<BYTE>(i);
            b->colors[i] = RGBQUAD{v, v, v, 0};
        }
        std::memset(b->store.data(), 0xFF, b->store.size());
    } else if (bpp == 4) {
        // The sixteen colours of the classic display, in their usual order.
        static const std::uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        // The constants are written as red, green, blue, while RGBQUAD starts with blue: 0x800000
        // becomes blue 0, green 0, red 0x80.
        for (std::uint32_t c : vga)
            b->colors.push_back(RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0});
        std::memset(b->store.data(), 0xFF, b->store.size());
    } else if (bpp == 24 || bpp == 16) {
        // For 16 bits the second byte of each pair is then lowered to 0x7F, making each pixel
        // 0x7FFF.
        std::memset(b->store.data(), 0xFF, b->store.size());
        if (bpp == 16)
            for (std::size_t i = 1; i < b->store.size(); i += 2) b->store[i] = 0x7F;  // 5-5-5 white
    } else {
        // The colour is white but the top byte stays zero, so hasAlpha does not take a fresh
        // bitmap for one with alpha.
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint32_t* r = b->row32(y);
            std::fill(r, r + width, 0x00FFFFFFu);
        }
    }
    return b;
}

// ---- Device contexts ----

const Region& DcObj::effectiveClip() {
    // The result is cached, so whatever changes the surface, the system region, the clip or the
    // origin must also reset clipValid_.
    if (clipValid_) return clip_;
    const BitmapObj* bmp = surface();
    // Without a surface the region is empty, so nothing can be painted.
    Region r = bmp ? Region(bmp->bounds()) : Region();
    if (hasSystemRegion) r = r & systemRegion;
    if (s.hasClip) {
        // The clip is held relative to the origin, so a copy is moved into surface coordinates and
        // the stored one stays as set. The system region is used without a shift.
        Region c = s.clip;
        c.offset(origin.X, origin.Y);
        r = r & c;
    }
    clip_ = std::move(r);
    clipValid_ = true;
    return clip_;
}

// Leaves out the clip held in s and answers relative to the origin: a surface of 100 by 80 with
// the origin at (10, 5) gives (-10, -5, 90, 75).
TRect DcObj::deviceBounds() const {
    const BitmapObj* bmp = surface();
    TRect r = bmp ? bmp->bounds() : TRect{};
    if (hasSystemRegion) r = r.Intersected(systemRegion.box());
    return r.Offset(-origin.X, -origin.Y);
}

// ---- Raster operations ----

std::uint32_t applyRop2(int rop2, std::uint32_t pen, std::uint32_t dst) {
    std::uint32_t res;
    switch (rop2) {
        case R2_COPYPEN: res = pen; break;
        case R2_XORPEN: res = pen ^ dst; break;
        case R2_NOT: res = ~dst; break;
        // This returns before the final mask, so the destination keeps its top byte; the other
        // operations clear it.
        case R2_NOP: return dst;
        default: {
            // The codes start at 1, and the code less one is a truth table with a bit for each
            // pairing of pen and destination. R2_MASKPEN is 9, so t is 8 and the result is pen &
            // dst.
            const unsigned t = static_cast<unsigned>(rop2 - 1) & 15;
            res = 0;
            if (t & 1) res |= ~pen & ~dst;
            if (t & 2) res |= ~pen & dst;
            if (t & 4) res |= pen & ~dst;
            if (t & 8) res |= pen & dst;
        }
    }
    return res & 0x00FFFFFFu;
}

std::uint32_t applyRop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // The listed codes are shortcuts that give the same result as the loop below. All 32 bits take
    // part, so the top byte is not masked here.
    switch (rop) {
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFFFFu;
        case 0xCC: return s;
        case 0xF0: return p;
        case 0xAA: return d;
        case 0x55: return ~d;
        case 0x33: return ~s;
        case 0x5A: return p ^ d;
        case 0x66: return s ^ d;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0x44: return s & ~d;
        case 0xC0: return p & s;
        case 0xBB: return ~s | d;
        case 0x11: return ~(s | d);
        default: break;
    }
    // Bit i of the code is the result for pattern = bit 2 of i, source = bit 1, destination = bit 0.
    std::uint32_t res = 0;
    // For 0x88, bits 3 and 7 are set: source and destination both on, with the pattern off or on,
    // which together make s & d.
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i))) continue;
        res |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return res;
}

// ---- Brushes ----

BrushSampler::BrushSampler(const DcObj& dc, const BrushObj* brush) {
    if (!brush || brush->style == BS_NULL) {
        null_ = true;
        return;
    }
    // Patterns and hatches are aligned to the brush origin, not to the filled shape, so separate
    // fills with one brush join without a seam.
    org_ = {dc.origin.X + dc.s.brushOrg.X, dc.origin.Y + dc.s.brushOrg.Y};
    fore_ = toPixel(dc.s.textColor & 0xFFFFFF);
    back_ = toPixel(dc.s.bkColor & 0xFFFFFF);
    switch (brush->style) {
        case BS_HATCHED:
            solid_ = false;
            hatch_ = brush->hatch;
            // A hatch draws its lines in the brush's own colour, and the gaps take the background
            // colour of the device context.
            fore_ = toPixel(brush->color & 0xFFFFFF);
            break;
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            if (brush->pattern) {
                solid_ = false;
                // This is a plain pointer, so the brush must outlive the sampler.
                pattern_ = brush->pattern.get();
            }
            break;
        default:
            // The device context's brush colour is read at construction, so a later change does
            // not reach this sampler.
            color_ = toPixel((brush->dcBrush ? dc.s.dcBrushColor : brush->color) & 0xFFFFFF);
    }
}

std::uint32_t BrushSampler::at(std::int32_t x, std::int32_t y) const {
    if (solid_) return color_;
    if (pattern_) {
        const std::int32_t w = pattern_->width, h = pattern_->height;
        // The second modulo keeps positions left of the origin in range: for an offset of -3 and a
        // width of 8, -3 + 8 = 5.
        const std::int32_t u = ((x - org_.X) % w + w) % w;
        const std::int32_t v = ((y - org_.Y) % h + h) % h;
        if (pattern_->bpp == 1) {
            // In a 1-bit pattern a clear bit takes the text colour and a set bit the background
            // colour; the pattern's own colour table is not used.
            const int bit = (pattern_->row(v)[u >> 3] >> (7 - (u & 7))) & 1;
            return bit ? back_ : fore_;
        }
        return pattern_->get(u, v) & 0x00FFFFFFu;
    }
    const std::int32_t u = ((x - org_.X) % 8 + 8) % 8;
    const std::int32_t v = ((y - org_.Y) % 8 + 8) % 8;
    bool on = false;
    // Each hatch is an 8 by 8 cell with lines one pixel thick. Styles not listed get both
    // diagonals.
    switch (hatch_) {
        case HS_HORIZONTAL: on = v == 7; break;
        case HS_VERTICAL: on = u == 7; break;
        case HS_FDIAGONAL: on = u == v; break;
        case HS_BDIAGONAL: on = u + v == 7; break;
        case HS_CROSS: on = u == 7 || v == 7; break;
        default: on = u == v || u + v == 7; break;
    }
    return on ? fore_ : back_;
}

void fillRegionWithBrush(DcObj& dc, const Region& shape, const BrushObj* brush, std::uint8_t rop3) {
    BrushSampler sampler(dc, brush);
    // A null brush paints nothing for the pattern copy and pattern XOR codes. For other codes it
    // continues with a pattern of 0, since they may still change the destination.
    if (sampler.isNull() && (rop3 == 0xF0 || rop3 == 0x5A)) return;
    if (rop3 == 0xF0 && sampler.isSolid()) {
        // A plain fill: rows of one colour, which the compiler writes as such.
        const std::uint32_t colour = sampler.at(0, 0);
        dc.paint(shape, [colour](std::int32_t, std::int32_t, std::uint32_t) { return colour; });
    } else if (rop3 == 0xF0) {
        dc.paint(shape, [&](std::int32_t x, std::int32_t y, std::uint32_t) { return sampler.at(x, y); });
    } else {
        // There is no source bitmap in a brush fill, so the source operand is 0, and a code that
        // uses it behaves as if the source were black.
        dc.paint(shape, [&](std::int32_t x, std::int32_t y, std::uint32_t d) {
            return applyRop3(rop3, sampler.isNull() ? 0 : sampler.at(x, y), 0, d);
        });
    }
}

}  // namespace gdi
