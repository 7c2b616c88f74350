/*
 * Draws the icon set with cairo and keeps each image as PNG bytes in a cell of the cache.
 * drawAllIcons walks the colour classes; the two draw methods hand drawIcon a function that lays
 * down only the outline, and drawIcon fills, strokes and encodes it. pngWriteToStream gathers the
 * encoded bytes in a string, and store copies that string into the cell that icon later exposes.
 */
#include "core/cairographics.h"

#include <cstring>
#include <string>

// Indexed by colour class. Entries 1 and 5 are equal, so a colour does not identify its class.
const std::array<TIconColour, iconClassCount> iconClassColours = {{
    {128, 255, 255},
    {255, 0, 255},
    {0, 128, 0},
    {32, 255, 0},
    {255, 255, 0},
    {255, 0, 255},
    {255, 160, 32},
    {255, 32, 32},
}};

namespace {

// The icons were designed with this value of pi; the rotations and the full circle use it too.
constexpr double iconPi = 3.141592653589;
// Degrees per radian; a rotation in degrees is divided by it.
constexpr double degreeFactor = 180.0 / iconPi;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// The common frame of both drawings: a transparent 24 x 24 ARGB surface, the shape that `path`
// lays down filled with the colour and outlined in black. Gives the PNG bytes, or false when cairo
// could not write them.
template <class PathFunction>
bool drawIcon(TIconColour colour, PathFunction path, std::string& png) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iconSize, iconSize));
    {
        // The inner block ends the context's life before the surface is encoded, so drawing is
        // finished by then.
        ContextPtr context(cairo_create(surface.get()));
        cairo_t* cr = context.get();
        // SOURCE replaces pixels instead of blending, so the fill with alpha 0 below really writes
        // transparency; under the default operator it would change nothing.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
        cairo_set_source_rgba(cr, 1, 1, 1, 0);
        cairo_rectangle(cr, 0, 0, iconSize, iconSize);
        cairo_fill(cr);

        // cairo_fill has cleared the rectangle from the current path, so the shape starts on an
        // empty one.
        path(cr);
        cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1);
        // The path must survive the fill, because the stroke below outlines the same shape.
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    // A surface that could not be created is an error object, not null, and its error comes back
    // here, so this one test covers it too.
    return cairo_surface_write_to_png_stream(surface.get(), pngWriteToStream, &png) == CAIRO_STATUS_SUCCESS;
}

} // namespace

cairo_status_t pngWriteToStream(void* closure, const unsigned char* data, unsigned int length) {
    auto& stream = *static_cast<std::string*>(closure);
    // cairo is C code, so an exception must not leave this callback; it becomes a status instead.
    try {
        stream.append(reinterpret_cast<const char*>(data), length);
    } catch (const std::exception&) {
        // The stream could not grow: cairo abandons the image.
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

void TIconCache::drawArrowIcon(std::uint8_t red, std::uint8_t green, std::uint8_t blue, double rotation, int slot,
                               int colourClass) {
    auto arrow = [rotation](cairo_t* cr) {
        constexpr double width = iconSize;
        constexpr double height = iconSize;
        // Calls apply to the points in reverse: centre to origin, turn, then back. The y axis
        // points down, so positive angles turn clockwise: at 90 degrees (slot 8) the tip (12,
        // 2.04) lands on (21.96, 12).
        cairo_translate(cr, width / 2, height / 2);
        cairo_rotate(cr, rotation / degreeFactor);
        cairo_translate(cr, -width / 2, -height / 2);
        const double margin = width * 0.085;
        const double base = (height - 2 * margin) * 0.5;
        // Unturned: the triangle (12, 2.04), (7.02, 21.96), (16.98, 21.96), pointing north.
        cairo_move_to(cr, width * 0.5, margin);
        cairo_line_to(cr, base * 0.5 + margin, height - margin);
        cairo_rel_line_to(cr, base, 0);
        cairo_close_path(cr);
    };
    std::string png;
    if (drawIcon({red, green, blue}, arrow, png))
        store(colourClass, slot, png);
}

void TIconCache::drawCircleIcon(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int slot, int colourClass) {
    auto disc = [](cairo_t* cr) {
        // Radius 24 x 0.15625 = 3.75, so the disc reaches from 8.25 to 15.75 on both axes.
        cairo_arc(cr, iconSize * 0.5, iconSize * 0.5, iconSize * 0.15625, 0, 2 * iconPi);
    };
    std::string png;
    if (drawIcon({red, green, blue}, disc, png))
        store(colourClass, slot, png);
}

void TIconCache::store(int colourClass, int slot, const std::string& png) {
    TIconCell& target = cell(colourClass, slot);
    // The cell is emptied first, so an allocation that throws leaves it validly empty, never a
    // length without its block.
    target.block.reset();
    target.length = 0;
    target.block = std::make_unique<std::uint8_t[]>(png.size());
    std::memcpy(target.block.get(), png.data(), png.size());
    target.length = png.size();
}

void TIconCache::drawAllIcons() {
    for (int colourClass = 0; colourClass < iconClassCount; ++colourClass) {
        const TIconColour colour = iconClassColours[colourClass];
        for (int slot = 0; slot < iconRoundSlot; ++slot)
            drawArrowIcon(colour.red, colour.green, colour.blue, slot * 11.25, slot, colourClass);
    }
    for (int colourClass = 0; colourClass < iconClassCount; ++colourClass) {
        const TIconColour colour = iconClassColours[colourClass];
        drawCircleIcon(colour.red, colour.green, colour.blue, iconRoundSlot, colourClass);
    }
}

// The view points into the cell's own block and dangles once store replaces that cell.
std::string_view TIconCache::icon(int colourClass, int slot) const {
    const TIconCell& source = cell(colourClass, slot);
    return {reinterpret_cast<const char*>(source.block.get()), static_cast<std::size_t>(source.length)};
}
