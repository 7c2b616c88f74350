/*
 * Turns polygons, ellipses and rounded boxes into pixel regions. Each shape function walks its
 * pixel rows, works out where the outline crosses the row's centre line, and collects sorted start
 * and end columns that Region::fromRows joins into a region. Both ends of a span go through the
 * same rounding, which is what lets neighbouring shapes meet without a gap or an overlap. Frames
 * are made differently, by set operations on a finished region. Nothing is kept between calls.
 */
#include "platform/win/GdiRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gdi {

namespace {

// Adds [a, b) to a row's sorted interval list, merging touching intervals.
void addSpan(std::vector<std::int32_t>& row, std::int32_t a, std::int32_t b) {
    // Spans must arrive in ascending order of a, because only the last interval is compared. A row
    // {2, 5} given [5, 8) becomes {2, 8}; an empty span is dropped.
    if (b <= a) return;
    if (!row.empty() && row.back() >= a) {
        row.back() = std::max(row.back(), b);
        return;
    }
    row.push_back(a);
    row.push_back(b);
}

// Gives the first pixel whose centre is at or right of x: 2.5 gives 2 and 2.6 gives 3. As a span's
// end the result is exclusive, so a centre exactly on a right edge stays out.
std::int32_t pixelFrom(double x) { return static_cast<std::int32_t>(std::ceil(x - 0.5)); }

}  // namespace

Region polygonRegion(const std::vector<std::vector<PointF>>& polygons, int fillMode) {
    double ymin = std::numeric_limits<double>::max(), ymax = std::numeric_limits<double>::lowest();
    for (const auto& poly : polygons)
        for (const auto& p : poly) {
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
    // Without any points the limits keep their starting values, which must not reach the integer
    // conversion below.
    if (ymin > ymax) return {};
    const std::int32_t top = pixelFrom(ymin);
    const std::int32_t bottom = pixelFrom(ymax);
    if (bottom <= top) return {};
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(bottom - top));
    std::vector<Crossing> crossings;
    for (std::int32_t y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (const auto& poly : polygons) {
            const std::size_t n = poly.size();
            if (n < 3) continue;
            for (std::size_t i = 0; i < n; ++i) {
                const PointF& a = poly[i];
                const PointF& b = poly[(i + 1) % n];
                if (a.y == b.y) continue;
                const bool down = b.y > a.y;
                const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
                // The half-open test counts a vertex on the centre line once where two edges
                // continue through it. Horizontal edges were skipped above, so the division below
                // never has a zero divisor.
                if (yc < y0 || yc >= y1) continue;
                const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
                crossings.push_back({x, down ? 1 : -1});
            }
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        auto& row = rows[static_cast<std::size_t>(y - top)];
        int winding = 0;
        for (std::size_t i = 0; i < crossings.size(); ++i) {
            winding += crossings[i].dir;
            // For two nested squares drawn in the same direction the winding runs 1, 2, 1, 0, so
            // mode 2 fills the inner square too, while the odd count leaves it as a hole.
            const bool insideAfter = fillMode == 2 ? winding != 0 : ((i + 1) & 1) != 0;
            if (insideAfter && i + 1 < crossings.size())
                addSpan(row, pixelFrom(crossings[i].x), pixelFrom(crossings[i + 1].x));
        }
    }
    return Region::fromRows(top, rows);
}

Region ellipseRegion(const TRect& box) {
    if (box.IsEmpty()) return {};
    const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    const double a = box.Width() / 2.0, b = box.Height() / 2.0;
    std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(box.Height()));
    for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
        const double dy = (y + 0.5 - cy) / b;
        if (dy * dy >= 1.0) continue;
        // In a 4 x 4 box at the origin, row 0 has dy = -0.75 and half about 1.32, so the span runs
        // from 0.68 to 3.32 and covers pixels 1 and 2.
        const double half = a * std::sqrt(1.0 - dy * dy);
        addSpan(rows[static_cast<std::size_t>(y - box.Top)], pixelFrom(cx - half), pixelFrom(cx + half));
    }
    return Region::fromRows(box.Top, rows);
}

Region roundRectRegion(const TRect& box, int ellipseWidth, int ellipseHeight) {
    if (box.IsEmpty()) return {};
    const double w = std::min(std::abs(ellipseWidth), box.Width()) / 2.0;
    const double h = std::min(std::abs(ellipseHeight), box.Height()) / 2.0;
    // A corner without width or height leaves a plain rectangle, and returning here avoids
    // dividing by a zero h.
    if (w <= 0 || h <= 0) return Region(box);
    const double cyTop = box.Top + h, cyBottom = box.Bottom - h;
    std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(box.Height()));
    for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
        const double yc = y + 0.5;
        // Rows between the corner arcs keep dy at 0, which makes ex equal to w and the span as
        // wide as the box.
        double dy = 0;
        if (yc < cyTop) dy = (cyTop - yc) / h;
        else if (yc > cyBottom) dy = (yc - cyBottom) / h;
        if (dy >= 1.0) continue;
        const double ex = w * std::sqrt(1.0 - dy * dy);
        addSpan(rows[static_cast<std::size_t>(y - box.Top)], pixelFrom(box.Left + w - ex),
                pixelFrom(box.Right - w + ex));
    }
    return Region::fromRows(box.Top, rows);
}

Region frameOf(const Region& r, int w, int h) {
    // A pixel stays in inner only if its neighbours up to w columns and h rows away also belong to
    // r. A 10 x 10 square with w = h = 1 keeps an 8 x 8 middle, leaving a ring one pixel wide. A
    // zero or negative size adds no frame in that direction.
    Region inner = r;
    for (int i = 1; i <= std::max(w, 0); ++i) {
        Region a = r, b = r;
        a.offset(i, 0);
        b.offset(-i, 0);
        inner = inner & a & b;
    }
    for (int i = 1; i <= std::max(h, 0); ++i) {
        Region a = r, b = r;
        a.offset(0, i);
        b.offset(0, -i);
        inner = inner & a & b;
    }
    return r - inner;
}

}  // namespace gdi
