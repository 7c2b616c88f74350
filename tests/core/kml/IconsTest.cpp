/*
 * Checks the icon images that a TIconCache draws and keeps as PNG bytes per colour class and slot.
 * A fixture draws the full set once, and its tests fetch cells, have libpng decode them to RGBA,
 * and probe chosen pixels for shape, direction and colour. Two further tests use no fixture: one
 * fills single cells of its own cache, the other calls the PNG stream writer directly.
 */
#include "core/cairographics.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Pixel {
    int red, green, blue, alpha;
};

// An icon decoded by libpng into 8-bit RGBA rows.
struct DecodedIcon {
    bool ok = false;
    unsigned width = 0;
    unsigned height = 0;
    bool hasAlphaAndColour = false;
    std::vector<std::uint8_t> rgba;

    // Does no bounds check, so callers test ok first: after a failed header read rgba is empty.
    // Rows are packed without padding; in an icon 24 wide, (1, 2) starts at byte (2 * 24 + 1) * 4
    // = 196.
    Pixel at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// Uses libpng's two-step simplified API: the first call reads the header, the second converts the
// pixels into a buffer the caller has sized. Failure at either step leaves ok false.
DecodedIcon decode(std::string_view png) {
    DecodedIcon icon;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return icon;
    // Must be read before the next statement overwrites format, which until then describes the PNG
    // as stored. Afterwards every image would appear to have alpha and colour.
    icon.hasAlphaAndColour = (image.format & PNG_FORMAT_FLAG_ALPHA) && (image.format & PNG_FORMAT_FLAG_COLOR);
    image.format = PNG_FORMAT_RGBA;
    icon.width = image.width;
    icon.height = image.height;
    // The size follows from the format set above: 24 * 24 * 4 = 2304 bytes for an icon. The row
    // stride of 0 passed below means tightly packed rows, as at() expects.
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    icon.ok = png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return icon;
}

class IconsTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the fixture's tests share one cache and must only read from it.
    static void SetUpTestSuite() {
        cache = new TIconCache;
        cache->drawAllIcons();
    }
    static void TearDownTestSuite() {
        delete cache;
        cache = nullptr;
    }
    static TIconCache* cache;
};
TIconCache* IconsTest::cache = nullptr;

// The tolerance is inclusive and applies to each channel separately; 0 demands an exact match.
bool near(const Pixel& a, const Pixel& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

// Counts only full opacity, so partly covered edge pixels are left out. It scans iconSize columns
// whatever the decoded width.
int opaqueInRow(const DecodedIcon& icon, int y) {
    int count = 0;
    for (int x = 0; x < iconSize; ++x)
        count += icon.at(x, y).alpha == 255;
    return count;
}

} // namespace

TEST_F(IconsTest, EveryCellHoldsA24By24RgbaPng) {
    for (int colourClass = 0; colourClass < iconClassCount; ++colourClass) {
        for (int slot = 0; slot < iconSlotCount; ++slot) {
            const DecodedIcon icon = decode(cache->icon(colourClass, slot));
            ASSERT_TRUE(icon.ok) << "class " << colourClass << " slot " << slot;
            EXPECT_EQ(icon.width, 24u);
            EXPECT_EQ(icon.height, 24u);
            EXPECT_TRUE(icon.hasAlphaAndColour);
            EXPECT_EQ(cache->iconLength(colourClass, slot), cache->icon(colourClass, slot).size());
        }
    }
}

TEST_F(IconsTest, NorthArrowIsAnOutlinedUpwardTriangleOnTransparency) {
    const DecodedIcon icon = decode(cache->icon(0, 0));
    ASSERT_TRUE(icon.ok);
    for (const auto& [x, y] : {std::pair{0, 0}, {23, 0}, {0, 23}, {23, 23}, {12, 0}, {3, 20}, {20, 20}})
        EXPECT_EQ(icon.at(x, y).alpha, 0) << x << "," << y;
    // Inside: the class colour, fully opaque.
    for (const auto& [x, y] : {std::pair{11, 12}, {12, 18}, {9, 20}, {14, 20}})
        EXPECT_TRUE(near(icon.at(x, y), {128, 255, 255, 255}, 0)) << x << "," << y;
    // Wider at the base than near the tip: it points up.
    EXPECT_GT(opaqueInRow(icon, 20), opaqueInRow(icon, 6) + 4);
    // The base edge (y = 21.96) is drawn in black over the fill.
    const Pixel edge = icon.at(12, 21);
    EXPECT_GT(edge.alpha, 200);
    // Pixel row 21 spans y = 21 to 22 and so contains the edge. The fill alone would give red 128
    // and green 255; the black must pull both down.
    EXPECT_LT(edge.red, 100);
    EXPECT_LT(edge.green, 200);
}

TEST_F(IconsTest, SlotEightIsSlotZeroTurnedClockwiseByNinetyDegrees) {
    for (int colourClass : {0, 6}) {
        const DecodedIcon north = decode(cache->icon(colourClass, 0));
        const DecodedIcon east = decode(cache->icon(colourClass, 8));
        ASSERT_TRUE(north.ok && east.ok);
        // Turning clockwise on an image whose y axis points down moves (x, y) of the source to
        // (23 - y, x). The rasteriser samples rows and columns differently, so the anti-aliased
        // rim may differ by a few levels.
        for (int y = 0; y < iconSize; ++y)
            for (int x = 0; x < iconSize; ++x)
                ASSERT_TRUE(near(east.at(23 - y, x), north.at(x, y), 12))
                    << "class " << colourClass << " at " << x << "," << y << ": " << east.at(23 - y, x).alpha << " "
                    << north.at(x, y).alpha << " " << east.at(23 - y, x).red << " " << north.at(x, y).red;
        // By the mapping above, (12, 4) near the north tip lands on (23 - 4, 12) = (19, 12).
        EXPECT_GT(east.at(19, 12).alpha, 0);   // the tip points east
        // This pixel comes from (3, 11) of the north icon, left of the triangle.
        EXPECT_EQ(east.at(12, 3).alpha, 0);
    }
}

TEST_F(IconsTest, RoundIconIsASmallOutlinedDiscInTheClassColour) {
    const DecodedIcon disc = decode(cache->icon(7, iconRoundSlot));
    ASSERT_TRUE(disc.ok);
    // The centre (12, 12) is a corner shared by these four pixels, so they lie well inside the
    // outline.
    for (const auto& [x, y] : {std::pair{11, 11}, {12, 12}, {11, 12}, {12, 11}})
        EXPECT_TRUE(near(disc.at(x, y), {255, 32, 32, 255}, 0)) << x << "," << y;
    // Radius 3.75 around (12, 12): nothing from 4.5 on.
    for (const auto& [x, y] : {std::pair{12, 17}, {17, 12}, {6, 12}, {12, 6}, {8, 8}, {0, 0}})
        EXPECT_EQ(disc.at(x, y).alpha, 0) << x << "," << y;
    // The rim at x = 15.75 is darkened by the black outline.
    EXPECT_LT(disc.at(15, 12).red, 200);
    EXPECT_GT(disc.at(15, 12).alpha, 0);
}

TEST_F(IconsTest, ClassesHaveTheirOwnColours) {
    for (int colourClass = 0; colourClass < iconClassCount; ++colourClass) {
        const TIconColour colour = iconClassColours[colourClass];
        const DecodedIcon round = decode(cache->icon(colourClass, iconRoundSlot));
        ASSERT_TRUE(round.ok);
        EXPECT_TRUE(near(round.at(12, 12), {colour.red, colour.green, colour.blue, 255}, 0)) << colourClass;
    }
    // Compares the encoded bytes, so equal colour and slot must give identical PNGs.
    EXPECT_EQ(cache->icon(1, 5), cache->icon(5, 5)); // classes 1 and 5 share a colour
}

TEST(IconCacheTest, CellsAreEmptyUntilDrawnAndRedrawingReplacesTheBlock) {
    // A cache of its own, because the shared one has been drawn already.
    TIconCache cache;
    EXPECT_EQ(cache.iconLength(3, 4), 0u);
    EXPECT_TRUE(cache.icon(3, 4).empty());
    // The last two arguments are slot, then class: 4, 3 fills the cell read as icon(3, 4).
    cache.drawArrowIcon(1, 2, 3, 45.0, 4, 3);
    // Copied so that the first image can still be compared after the redraw.
    const std::string first(cache.icon(3, 4));
    EXPECT_FALSE(first.empty());
    cache.drawCircleIcon(1, 2, 3, 4, 3);
    EXPECT_NE(std::string(cache.icon(3, 4)), first);
    // Drawing slot 4 must leave its neighbour empty.
    EXPECT_EQ(cache.iconLength(3, 5), 0u);
}

TEST(IconCacheTest, PngWriterAppendsToItsStream) {
    // Starts non-empty so that overwriting would show up as a lost "ab".
    std::string stream = "ab";
    const unsigned char bytes[] = {'c', 'd'};
    EXPECT_EQ(pngWriteToStream(&stream, bytes, 2), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(stream, "abcd");
}
