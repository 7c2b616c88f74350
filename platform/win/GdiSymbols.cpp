/*
 * Builds the small pictures of window controls as pixel regions, without drawing them.
 * symbolRegion fits a square cell into the given box, describes each picture by fractions of that
 * cell, and joins the parts with region operators. Check marks in cells of seven pixels or more
 * come from a fixed picture instead, to keep their steps even. symbolForChar supplies the symbol
 * for a font character, which a caller can then pass to symbolRegion. Apart from constant data, no
 * state is shared.
 */
#include "platform/win/GdiSymbols.h"

#include <algorithm>
#include <vector>

#include "platform/win/GdiRaster.h"

namespace gdi {

namespace {

// Shapes are drawn in a unit square mapped onto the largest square cell centred in the box.
struct Cell {
    // The origin can fall on half a pixel when the box and the square differ by an odd number.
    // at() keeps such fractions for polygons, while rect() rounds to whole pixels.
    double x0, y0, size;
    PointF at(double u, double v) const { return {x0 + u * size, y0 + v * size}; }
    TRect rect(double u0, double v0, double u1, double v1) const {
        auto snap = [](double d) { return static_cast<std::int32_t>(d + 0.5); };
        return {snap(x0 + u0 * size), snap(y0 + v0 * size), snap(x0 + u1 * size), snap(y0 + v1 * size)};
    }
};

Region poly(const Cell& c, std::initializer_list<std::pair<double, double>> pts) {
    std::vector<PointF> p;
    for (const auto& [u, v] : pts) p.push_back(c.at(u, v));
    // Winding mode fills the outline whichever way round its points are listed.
    return polygonRegion({p}, 2);
}

Region box(const Cell& c, double u0, double v0, double u1, double v1) { return Region(c.rect(u0, v0, u1, v1)); }

Region outline(const Cell& c, double u0, double v0, double u1, double v1, int topWidth) {
    const TRect r = c.rect(u0, v0, u1, v1);
    // The sides and bottom are one pixel thick; only the top edge takes topWidth, like a window
    // with its caption.
    Region frame = Region(r) - Region(TRect(r.Left + 1, r.Top + topWidth, r.Right - 1, r.Bottom - 1));
    return frame;
}

// The check mark as the classic 7 x 7 picture, enlarged by a whole factor and centred.
Region checkMark(const TRect& area) {
    static const char* const rows[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
    // The division rounds down: a 16 x 20 area gives scale 2 and a 14 x 14 mark, set 1 pixel in
    // from the left and 3 from the top.
    const std::int32_t scale = std::max(1, std::min(area.Width(), area.Height()) / 7);
    const std::int32_t x0 = area.Left + (area.Width() - 7 * scale) / 2, y0 = area.Top + (area.Height() - 7 * scale) / 2;
    std::vector<std::vector<std::int32_t>> out(static_cast<std::size_t>(7 * scale));
    for (int r = 0; r < 7; ++r)
        for (std::int32_t k = 0; k < scale; ++k) {
            // Each picture row is repeated scale times, giving square blocks.
            auto& row = out[static_cast<std::size_t>(r * scale + k)];
            for (int c = 0; c < 7; ++c) {
                if (rows[r][c] != '#') continue;
                const std::int32_t a = x0 + c * scale, b = a + scale;
                // Neighbouring blocks are joined into one interval, so the third picture row at
                // scale 1 and x0 = 0 becomes {0, 1, 4, 7}.
                if (!row.empty() && row.back() == a) row.back() = b;
                else {
                    row.push_back(a);
                    row.push_back(b);
                }
            }
        }
    return Region::fromRows(y0, out);
}

}  // namespace

Region symbolRegion(Symbol symbol, const TRect& area) {
    if (area.IsEmpty()) return {};
    const double size = std::min(area.Width(), area.Height());
    // A 20 x 10 box gives a cell of size 10 that starts 5 pixels in from the left.
    const Cell c{area.Left + (area.Width() - size) / 2.0, area.Top + (area.Height() - size) / 2.0, size};
    const int thick = std::max(1, static_cast<int>(size / 8));
    switch (symbol) {
        case Symbol::Close: {
            const double t = 0.09;
            // Two diagonal strokes cross in the middle, and their union counts the shared pixels
            // once.
            return poly(c, {{0.22, 0.22 + t}, {0.22 + t, 0.22}, {0.78, 0.78 - t}, {0.78 - t, 0.78}}) |
                   poly(c, {{0.78 - t, 0.22}, {0.78, 0.22 + t}, {0.22 + t, 0.78}, {0.22, 0.78 - t}});
        }
        // Dividing by size cancels the cell's scaling, so the bar is two pixels high at any size.
        case Symbol::Minimize: return box(c, 0.25, 0.70, 0.68, 0.70 + 2.0 / size);
        case Symbol::Maximize: return outline(c, 0.2, 0.2, 0.8, 0.8, thick + 1);
        case Symbol::Restore:
            // The front window's whole area is cut out of the back outline before the front
            // outline is added; otherwise the back window's lines would show through it.
            return (outline(c, 0.35, 0.15, 0.82, 0.6, thick + 1) - box(c, 0.2, 0.4, 0.65, 0.85)) |
                   outline(c, 0.2, 0.4, 0.65, 0.85, thick + 1);
        case Symbol::Help:
            return box(c, 0.32, 0.18, 0.68, 0.28) | box(c, 0.6, 0.18, 0.7, 0.48) | box(c, 0.45, 0.42, 0.66, 0.52) |
                   box(c, 0.45, 0.42, 0.55, 0.62) | box(c, 0.45, 0.70, 0.55, 0.80) | box(c, 0.28, 0.22, 0.38, 0.34);
        case Symbol::Check:
            // The picture cannot shrink below 7 x 7, so a smaller cell gets a polygon that scales
            // with it.
            if (size >= 7) return checkMark(area);
            return poly(c, {{0.2, 0.5}, {0.4, 0.68}, {0.78, 0.25}, {0.78, 0.4}, {0.4, 0.83}, {0.2, 0.65}});
        case Symbol::Bullet: return ellipseRegion(c.rect(0.35, 0.35, 0.65, 0.65));
        case Symbol::ArrowUp: return poly(c, {{0.5, 0.3}, {0.8, 0.65}, {0.2, 0.65}});
        case Symbol::ArrowDown: return poly(c, {{0.2, 0.35}, {0.8, 0.35}, {0.5, 0.7}});
        case Symbol::ArrowLeft: return poly(c, {{0.3, 0.5}, {0.65, 0.2}, {0.65, 0.8}});
        case Symbol::ArrowRight: return poly(c, {{0.35, 0.2}, {0.7, 0.5}, {0.35, 0.8}});
        case Symbol::SizeGrip: {
            Region r;
            // Each diagonal strip runs from the bottom edge to the right edge, and a larger k
            // brings it closer to the bottom right corner.
            for (double k : {0.25, 0.5, 0.75})
                r = r | poly(c, {{k, 1.0}, {1.0, k}, {1.0, k + 0.1}, {k + 0.1, 1.0}});
            return r;
        }
        case Symbol::None: break;
    }
    return {};
}

Symbol symbolForChar(char32_t ch) {
    switch (ch) {
        case 'r': return Symbol::Close;
        case '0': return Symbol::Minimize;
        case '1': return Symbol::Maximize;
        case '2': return Symbol::Restore;
        case 's': return Symbol::Help;
        case 'a': return Symbol::Check;
        case 'h': return Symbol::Bullet;
        case '3': return Symbol::ArrowLeft;
        case '4': return Symbol::ArrowRight;
        case '5': return Symbol::ArrowUp;
        case '6':
        case 'u': return Symbol::ArrowDown;
        case 'o':
        case 'p': return Symbol::SizeGrip;
        // Unknown characters end as None, for which symbolRegion returns an empty region.
        default: return Symbol::None;
    }
}

}  // namespace gdi
