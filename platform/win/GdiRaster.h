#pragma once
// Scan conversion of shapes into regions. Internal to platform/win.
//
// The rule for every filled shape: a pixel (x, y) belongs to the shape when its centre
// (x + 0.5, y + 0.5) lies inside. An edge crossing a row exactly at a pixel centre owns that pixel
// when it is a left edge and not when it is a right edge; a vertex row is counted for edges whose
// upper end it is and not for edges ending there (half-open in y). So a polygon through the corners
// (0,0) (10,0) (10,10) (0,10) covers pixels 0..9 in both directions, and shapes that share an edge
// never share a pixel.
//
// Ellipses inscribed in the half-open box [l, r) x [t, b): centre ((l+r)/2, (t+b)/2), radii
// (r-l)/2 and (b-t)/2, the same centre rule. Round rectangles take quarter ellipses of w x h in
// their corners.

#include <algorithm>
#include <vector>

#include "platform/win/Region.h"

namespace gdi {

struct PointF {
    double x = 0;
    double y = 0;
};

// fillMode: 1 ALTERNATE (odd crossings), 2 WINDING (non-zero winding number).
Region polygonRegion(const std::vector<std::vector<PointF>>& polygons, int fillMode);
Region ellipseRegion(const TRect& box);
Region roundRectRegion(const TRect& box, int ellipseWidth, int ellipseHeight);
// The box of a shape given by two corners in either order.
inline TRect normalizedBox(int l, int t, int r, int b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}
// The pixels within distance of the region's outside: what framing with (w, h) paints.
Region frameOf(const Region& r, int w, int h);

}  // namespace gdi
