#pragma once
// What the image harnesses do with a picture once it is read: it is drawn, as its users draw it,
// into a small 32-bit bitmap, so that its pixels are read through to the end.

#include "platform/vcl/Graphics.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

// A memory stream holding the input, positioned at its start.
void fillStream(TMemoryStream& stream, const std::uint8_t* data, std::size_t size);

// Draws `picture` at its own size and shrunk into a 48 x 48 canvas.
void drawPicture(TGraphic& picture);

} // namespace fuzz
