/*
 * Checks region handles against answers found another way: plain boolean logic over lists of
 * rectangles, the same area built by a different route, or pixels painted on a canvas. The random
 * test keeps each shape twice, as rectangles and as a region, and compares the two pixel by pixel
 * for each combine mode. The others use fixed shapes for equality, rounded corners, polygon fill
 * modes and painting. Regions are raw handles, so each test deletes those it creates or receives.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/win/Gdi.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

// The set operation for one point, given its membership in the two sources. RGN_COPY takes the
// default branch, since it ignores the second source.
bool expected(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        case RGN_DIFF: return a && !b;
        default: return a;
    }
}

// A union of a few random rectangles and its membership test done by hand.
struct RandomShape {
    std::vector<RECT> rects;
    // Owned by whoever receives the shape; there is no destructor, and copies share the handle.
    HRGN rgn = nullptr;
    bool contains(int x, int y) const {
        for (const auto& r : rects)
            if (r.Contains({x, y})) return true;
        return false;
    }
};

RandomShape randomShape(std::mt19937& gen) {
    // Negative values are included so that regions left of and above the origin are tried as well.
    std::uniform_int_distribution<int> coord(-5, 25), count(1, 4);
    RandomShape s;
    // CombineRgn writes into an existing region, so an empty one has to be there first.
    s.rgn = CreateRectRgn(0, 0, 0, 0);
    const int n = count(gen);
    for (int i = 0; i < n; ++i) {
        int l = coord(gen), t = coord(gen), r = coord(gen), b = coord(gen);
        // Puts the sides in order. Equal values stay and give an empty rectangle, which adds no
        // pixel to either form of the shape.
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        s.rects.push_back({l, t, r, b});
        HRGN part = CreateRectRgn(l, t, r, b);
        // The result may go into one of its own sources. It keeps nothing of part, which can be
        // deleted at once.
        CombineRgn(s.rgn, s.rgn, part, RGN_OR);
        DeleteObject(part);
    }
    return s;
}

TEST(GdiRegions, SetOperationsMatchAPointByPointTest) {
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 gen(12345);
    for (int round = 0; round < 60; ++round) {
        RandomShape a = randomShape(gen), b = randomShape(gen);
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
            HRGN out = CreateRectRgn(0, 0, 0, 0);
            const int kind = CombineRgn(out, a.rgn, b.rgn, mode);
            int inside = 0;
            RECT box{};
            // One pixel beyond the range of coordinates on each side, so a region that grew too
            // large is noticed.
            for (int y = -6; y < 27; ++y)
                for (int x = -6; x < 27; ++x) {
                    const bool want = expected(mode, a.contains(x, y), b.contains(x, y));
                    ASSERT_EQ(PtInRegion(out, x, y) != 0, want) << "mode " << mode << " at " << x << "," << y;
                    if (want) {
                        // The first hit starts the box afresh, so the all-zero start value cannot
                        // pull it to the origin. Hits at (3, 4) and (4, 4) give {3, 4, 4, 5} and
                        // then {3, 4, 5, 5}.
                        box = inside ? box.United({x, y, x + 1, y + 1}) : RECT{x, y, x + 1, y + 1};
                        ++inside;
                    }
                }
            RECT got;
            EXPECT_EQ(GetRgnBox(out, &got), kind);
            // With no pixel inside, box is still all zero, and that is also what an empty region
            // must report.
            EXPECT_EQ(got, box);
            EXPECT_EQ(kind == NULLREGION, inside == 0);
            // The rectangles of the region data cover exactly the same pixels, without overlap.
            const DWORD size = GetRegionData(out, 0, nullptr);
            // The call without a buffer returned the number of bytes needed, header included.
            std::vector<char> buf(size);
            auto* data = reinterpret_cast<RGNDATA*>(buf.data());
            ASSERT_EQ(GetRegionData(out, size, data), size);
            const auto* rects = reinterpret_cast<const RECT*>(buf.data() + sizeof(RGNDATAHEADER));
            int area = 0;
            for (DWORD i = 0; i < data->rdh.nCount; ++i) area += rects[i].Width() * rects[i].Height();
            // Overlapping rectangles would count shared pixels twice: two of 2 x 2 sharing one
            // pixel add up to 8 but cover 7.
            EXPECT_EQ(area, inside);
            HRGN rebuilt = ExtCreateRegion(nullptr, size, data);
            EXPECT_TRUE(EqualRgn(rebuilt, out));
            DeleteObject(rebuilt);
            DeleteObject(out);
        }
        DeleteObject(a.rgn);
        DeleteObject(b.rgn);
    }
}

TEST(GdiRegions, EqualRegionsBuiltDifferentlyCompareEqual) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    // Right and bottom edges are exclusive, so the halves meet at x = 5 with neither gap nor
    // overlap.
    HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
    HRGN b = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(b, left, right, RGN_OR);
    EXPECT_TRUE(EqualRgn(a, b));
    RECT box;
    // The halves must have been merged into one rectangle, not kept as two.
    EXPECT_EQ(GetRgnBox(b, &box), SIMPLEREGION);
    OffsetRgn(b, 1, 0);
    EXPECT_FALSE(EqualRgn(a, b));
    // After the shift b covers columns 1 to 10, so column 10 is enough for a hit.
    RECT r{10, 0, 12, 1};
    EXPECT_TRUE(RectInRegion(b, &r));
    RECT outside{11, 0, 12, 1};
    EXPECT_FALSE(RectInRegion(a, &outside));
    for (HRGN h : {a, b, left, right}) DeleteObject(h);
}

TEST(GdiRegions, RoundRectAndPolygonRegionsFollowThePixelCentreRule) {
    // The temporary vector lives until the end of this statement, long enough for the call.
    HRGN square = CreatePolygonRgn(std::vector<POINT>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}.data(), 4, ALTERNATE);
    HRGN rect = CreateRectRgn(0, 0, 10, 10);
    EXPECT_TRUE(EqualRgn(square, rect));
    HRGN round = CreateRoundRectRgn(0, 0, 10, 10, 4, 4);
    // The 4 x 4 corner ellipse has radius 2 about (2, 2). The centre of pixel (0, 0) is 1.5 away
    // on both axes, and 2.25 + 2.25 = 4.5 exceeds 4, so it is out; pixel (1, 1) gives 0.5 and is
    // in.
    EXPECT_FALSE(PtInRegion(round, 0, 0));
    EXPECT_TRUE(PtInRegion(round, 1, 1));
    EXPECT_TRUE(PtInRegion(round, 5, 0));
    EXPECT_TRUE(PtInRegion(round, 0, 5));
    EXPECT_FALSE(PtInRegion(round, 9, 9));
    EXPECT_FALSE(PtInRegion(round, 10, 5));
    RECT box;
    // Cut corners take more than one rectangle, yet the bounding box stays the full square.
    EXPECT_EQ(GetRgnBox(round, &box), COMPLEXREGION);
    EXPECT_EQ(box, RECT(0, 0, 10, 10));
    for (HRGN h : {square, rect, round}) DeleteObject(h);
}

// A five-pointed star drawn in one stroke: its centre pentagon is crossed twice.
std::vector<POINT> star() { return {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}}; }

TEST(GdiRegions, StarCentreIsOutsideWithAlternateAndInsideWithWinding) {
    auto pts = star();
    HRGN alt = CreatePolygonRgn(pts.data(), 5, ALTERNATE);
    HRGN wind = CreatePolygonRgn(pts.data(), 5, WINDING);
    // The outline goes round the centre twice: an even number counts as outside with ALTERNATE,
    // while any non-zero winding is inside with WINDING. The tip at (10, 3) is enclosed once, so
    // both modes include it.
    EXPECT_FALSE(PtInRegion(alt, 10, 10));
    EXPECT_TRUE(PtInRegion(wind, 10, 10));
    EXPECT_TRUE(PtInRegion(alt, 10, 3));  // a point
    EXPECT_TRUE(PtInRegion(wind, 10, 3));
    HRGN diff = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(diff, wind, alt, RGN_DIFF);
    HRGN back = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(back, alt, wind, RGN_DIFF);
    RECT box;
    EXPECT_EQ(GetRgnBox(back, &box), NULLREGION);  // alternate is inside winding
    EXPECT_NE(GetRgnBox(diff, &box), NULLREGION);
    EXPECT_TRUE(box.Contains({10, 10}));
    for (HRGN h : {alt, wind, diff, back}) DeleteObject(h);
}

TEST(GdiRegions, PolygonFillUsesTheDcFillMode) {
    Canvas32 c(21, 21);
    // Without a pen the outline paints nothing, so the pixels depend on the fill alone.
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    auto pts = star();
    // A new DC starts in ALTERNATE mode, so the centre stays white.
    Polygon(c.dc(), pts.data(), 5);
    EXPECT_EQ(c.at(10, 10), 0x00FFFFFFu);
    SetPolyFillMode(c.dc(), WINDING);
    // Drawn over the first star; only the centre still has to change.
    Polygon(c.dc(), pts.data(), 5);
    EXPECT_EQ(c.at(10, 10), 0u);
}

TEST(GdiRegions, FillAndFrameRegionPaintInLogicalUnits) {
    Canvas32 c(8, 6);
    HRGN rgn = CreateRectRgn(0, 0, 4, 3);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Moves the region's (0, 0) to device pixel (1, 1), so both calls must paint one pixel further
    // right and down.
    SetViewportOrgEx(c.dc(), 1, 1, nullptr);
    FrameRgn(c.dc(), rgn, black, 1, 1);
    EXPECT_EQ(c.mask(0),
              "........\n"
              ".####...\n"
              ".#..#...\n"
              ".####...\n"
              "........\n"
              "........\n");
    FillRgn(c.dc(), rgn, black);
    // The whole 4 x 3 area: the ten frame pixels and the two that were open.
    EXPECT_EQ(c.count(0), 12);
    DeleteObject(rgn);
}

}  // namespace
