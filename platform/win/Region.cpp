/*
 * Does set algebra on pixel areas and keeps each result in one canonical form. A combination cuts
 * the rows at every band edge of both operands, merges the x intervals strip by strip, and passes
 * each strip to appendBand, which drops empty strips and joins equal neighbours. Building from
 * rows goes through the same step, and building from rectangles is a repeated union. The queries
 * rely on what this leaves behind: bands sorted from top to bottom without overlap, each with
 * sorted edges in pairs.
 */
#include "platform/win/Region.h"

#include <algorithm>

namespace gdi {

// An empty rectangle adds no band, so an empty region has no bands at all.
Region::Region(const TRect& r) {
    if (!r.IsEmpty()) bands_.push_back(Band{r.Top, r.Bottom, {r.Left, r.Right}});
}

// Bands must arrive from top to bottom. With [0,5) holding {2,8}, adding [5,9) with {2,8}
// stretches the first to [0,9); adding [6,9) leaves a gap and makes a second band.
void Region::appendBand(std::int32_t top, std::int32_t bottom, std::vector<std::int32_t>&& xs) {
    if (xs.empty() || bottom <= top) return;
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().xs == xs) {
        bands_.back().bottom = bottom;
        return;
    }
    bands_.push_back(Band{top, bottom, std::move(xs)});
}

// Each row goes in as a band one row high, and equal neighbours grow together. An empty row leaves
// a gap.
Region Region::fromRows(std::int32_t top, const std::vector<std::vector<std::int32_t>>& rows) {
    Region r;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto xs = rows[i];
        r.appendBand(top + static_cast<std::int32_t>(i), top + static_cast<std::int32_t>(i) + 1, std::move(xs));
    }
    return r;
}

// The rectangles may overlap and come in any order, as each is joined by a union.
Region Region::fromRects(const std::vector<TRect>& rects) {
    Region r;
    for (const auto& rc : rects) r = r | Region(rc);
    return r;
}

namespace {

// Merges two interval lists with a boolean operation, sweeping their sorted ends.
std::vector<std::int32_t> mergeIntervals(const std::vector<std::int32_t>* a, const std::vector<std::int32_t>* b,
                                         Region::Op op) {
    static const std::vector<std::int32_t> none;
    const auto& xa = a ? *a : none;
    const auto& xb = b ? *b : none;
    std::vector<std::int32_t> out;
    std::size_t ia = 0, ib = 0;
    bool inA = false, inB = false, inOut = false;
    // Each end switches its list between inside and outside, and an end is written when the result
    // switches. For {0,10} and {5,15}, And gives {5,10}, Or {0,15}, Xor {0,5,10,15} and Diff
    // {0,5}.
    while (ia < xa.size() || ib < xb.size()) {
        std::int32_t x;
        if (ib >= xb.size() || (ia < xa.size() && xa[ia] <= xb[ib])) x = xa[ia];
        else x = xb[ib];
        // Ends at the same x are all taken before the result is judged, so {0,5} or {5,9} gives
        // {0,9} with no seam at 5.
        while (ia < xa.size() && xa[ia] == x) { inA = !inA; ++ia; }
        while (ib < xb.size() && xb[ib] == x) { inB = !inB; ++ib; }
        bool now = false;
        switch (op) {
            case Region::Op::And: now = inA && inB; break;
            case Region::Op::Or: now = inA || inB; break;
            case Region::Op::Xor: now = inA != inB; break;
            case Region::Op::Diff: now = inA && !inB; break;
        }
        if (now != inOut) {
            out.push_back(x);
            inOut = now;
        }
    }
    return out;
}

}  // namespace

Region Region::combine(const Region& a, const Region& b, Op op) {
    std::vector<std::int32_t> ys;
    ys.reserve((a.bands_.size() + b.bands_.size()) * 2);
    for (const auto& band : a.bands_) { ys.push_back(band.top); ys.push_back(band.bottom); }
    for (const auto& band : b.bands_) { ys.push_back(band.top); ys.push_back(band.bottom); }
    // Bands [0,10) and [5,20) give the cuts 0, 5, 10, 20. Repeated cuts would make strips without
    // height.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    std::size_t ia = 0, ib = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        // No band begins or ends inside a strip, so what covers its first row covers it all.
        // Strips run downwards, so ia and ib never go back.
        const std::int32_t y0 = ys[i], y1 = ys[i + 1];
        while (ia < a.bands_.size() && a.bands_[ia].bottom <= y0) ++ia;
        while (ib < b.bands_.size() && b.bands_[ib].bottom <= y0) ++ib;
        const std::vector<std::int32_t>* xa =
            (ia < a.bands_.size() && a.bands_[ia].top <= y0) ? &a.bands_[ia].xs : nullptr;
        const std::vector<std::int32_t>* xb =
            (ib < b.bands_.size() && b.bands_[ib].top <= y0) ? &b.bands_[ib].xs : nullptr;
        // Where neither operand has a band, all four operations give nothing.
        if (!xa && !xb) continue;
        out.appendBand(y0, y1, mergeIntervals(xa, xb, op));
    }
    return out;
}

int Region::complexity() const {
    // Because bands are merged, a rectangle assembled from pieces still counts as simple.
    if (bands_.empty()) return 1;
    if (bands_.size() == 1 && bands_[0].xs.size() == 2) return 2;
    return 3;
}

TRect Region::box() const {
    if (bands_.empty()) return {};
    std::int32_t l = bands_[0].xs.front(), r = bands_[0].xs.back();
    for (const auto& band : bands_) {
        l = std::min(l, band.xs.front());
        r = std::max(r, band.xs.back());
    }
    return {l, bands_.front().top, r, bands_.back().bottom};
}

std::vector<TRect> Region::rects() const {
    std::vector<TRect> out;
    for (const auto& band : bands_)
        for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
            out.emplace_back(band.xs[i], band.top, band.xs[i + 1], band.bottom);
    return out;
}

// Finds the first band ending below y, then checks that it has begun. With [0,5) and [8,10), row 5
// finds the second band, which starts at 8, so the answer is null.
const Region::Band* Region::bandAt(std::int32_t y) const {
    auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                               [](std::int32_t v, const Band& b) { return v < b.bottom; });
    if (it == bands_.end() || it->top > y) return nullptr;
    return &*it;
}

bool Region::contains(std::int32_t x, std::int32_t y) const {
    const Band* band = bandAt(y);
    if (!band) return false;
    // An odd number of edges at or before x means inside: with {2,8}, x = 2 passes one edge and is
    // in, x = 8 passes two and is out.
    auto it = std::upper_bound(band->xs.begin(), band->xs.end(), x);
    return ((it - band->xs.begin()) & 1) != 0;
}

bool Region::intersects(const TRect& r) const {
    if (r.IsEmpty()) return false;
    for (const auto& band : bands_) {
        // Edges are half-open, so a band or interval that merely touches the rectangle does not
        // count.
        if (band.bottom <= r.Top || band.top >= r.Bottom) continue;
        for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
            if (band.xs[i] < r.Right && band.xs[i + 1] > r.Left) return true;
    }
    return false;
}

// Everything moves alike, so order and merging survive. The moved coordinates must still fit in 32
// bits.
void Region::offset(std::int32_t dx, std::int32_t dy) {
    for (auto& band : bands_) {
        band.top += dy;
        band.bottom += dy;
        for (auto& x : band.xs) x += dx;
    }
}

}  // namespace gdi
