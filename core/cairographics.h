#pragma once
// The vessel icons that the HTTP server serves: for each of the 8 colour classes of ship types, 32
// arrows turned in steps of 11.25 degrees for moving vessels and one round icon for vessels that
// do not move, drawn with cairo as 24 x 24 PNG images held in memory.
//
// Threads: the icons are drawn on the user-interface thread before the HTTP server opens; after
// that the cache is only read, by any number of the server's threads at once.

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The colour class's fill, one byte per component.
struct TIconColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

inline constexpr int iconClassCount = 8;
// Slots 0 to 31: the arrow turned by slot x 11.25 degrees clockwise from north; slot 32: the round
// icon.
inline constexpr int iconSlotCount = 33;
inline constexpr int iconRoundSlot = 32;
inline constexpr int iconSize = 24;
extern const std::array<TIconColour, iconClassCount> iconClassColours;

// The write function handed to cairo_surface_write_to_png_stream: appends to the byte stream
// (a std::string) given as closure. Answers CAIRO_STATUS_WRITE_ERROR (11) when the stream cannot
// take the bytes, otherwise CAIRO_STATUS_SUCCESS (0).
cairo_status_t pngWriteToStream(void* closure, const unsigned char* data, unsigned int length);

// The PNG images of the icons, cell [class][slot]. An empty cell has no block and length 0.
class TIconCache {
public:
    // Draws one arrow and stores its PNG in cell [colourClass][slot]; a cairo error while writing
    // the PNG leaves the cell as it was.
    void drawArrowIcon(std::uint8_t red, std::uint8_t green, std::uint8_t blue, double rotation, int slot,
                       int colourClass);
    // Draws the round icon (slot 32) and stores it in cell [colourClass][slot].
    void drawCircleIcon(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int slot, int colourClass);
    // Every class's 32 arrows, then every class's round icon.
    void drawAllIcons();

    // The PNG bytes of a cell; empty for an empty cell. Indexes must be in range.
    std::string_view icon(int colourClass, int slot) const;
    std::uint64_t iconLength(int colourClass, int slot) const { return cell(colourClass, slot).length; }

private:
    struct TIconCell {
        std::unique_ptr<std::uint8_t[]> block;
        std::uint64_t length = 0;
    };
    // Replaces the cell's block by a copy of `png`.
    void store(int colourClass, int slot, const std::string& png);
    TIconCell& cell(int colourClass, int slot) { return cells_.at(colourClass).at(slot); }
    const TIconCell& cell(int colourClass, int slot) const { return cells_.at(colourClass).at(slot); }

    std::array<std::array<TIconCell, iconSlotCount>, iconClassCount> cells_;
};
