#pragma once
// A region as a list of horizontal bands: each band covers the rows [top, bottom) and holds sorted,
// non-touching, half-open x intervals; neighbouring bands with the same intervals are merged, so two
// regions covering the same pixels have the same bands. Set operations sweep both band lists.
//
// A plain value type: any thread may use its own copies.

#include <cstdint>
#include <vector>

#include "platform/rtl/Types.h"

namespace gdi {

class Region {
public:
    struct Band {
        std::int32_t top = 0;
        std::int32_t bottom = 0;
        std::vector<std::int32_t> xs;  // pairs: left, right (exclusive)
        bool operator==(const Band&) const = default;
    };

    enum class Op { And, Or, Xor, Diff };

    Region() = default;
    explicit Region(const TRect& r);

    // Builds a region from per-row intervals: rows[i] holds pairs for row top + i (sorted, disjoint).
    static Region fromRows(std::int32_t top, const std::vector<std::vector<std::int32_t>>& rows);
    static Region fromRects(const std::vector<TRect>& rects);
    static Region combine(const Region& a, const Region& b, Op op);

    bool empty() const { return bands_.empty(); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION numbers (1, 2, 3).
    int complexity() const;
    TRect box() const;
    std::vector<TRect> rects() const;
    bool contains(std::int32_t x, std::int32_t y) const;
    bool intersects(const TRect& r) const;
    void offset(std::int32_t dx, std::int32_t dy);
    const std::vector<Band>& bands() const { return bands_; }
    // The band covering row y, or null.
    const Band* bandAt(std::int32_t y) const;
    bool operator==(const Region&) const = default;

    Region operator&(const Region& o) const { return combine(*this, o, Op::And); }
    Region operator|(const Region& o) const { return combine(*this, o, Op::Or); }
    Region operator-(const Region& o) const { return combine(*this, o, Op::Diff); }

private:
    void appendBand(std::int32_t top, std::int32_t bottom, std::vector<std::int32_t>&& xs);
    std::vector<Band> bands_;
};

}  // namespace gdi
