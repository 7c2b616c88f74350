/*
 * Rewinds the copied input for a picture's loader, then paints the loaded picture twice on a
 * throwaway bitmap.
 */
#include "fuzz/ImageSupport.h"

#include <algorithm>

namespace fuzz {

namespace {
constexpr int canvasSize = 48;
} // namespace

void fillStream(TMemoryStream& stream, const std::uint8_t* data, std::size_t size) {
    if (size > 0)
        stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    // Writing leaves the position at the end, where a reader finds nothing.
    stream.SetPosition(0);
}

void drawPicture(TGraphic& picture) {
    if (picture.Empty())
        return;
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(canvasSize, canvasSize);
    TCanvas& canvas = *target.Canvas();
    canvas.Draw(0, 0, &picture);
    // Width 10 gives 6 columns, width 100 gives 25; the added 1 avoids an empty target.
    canvas.StretchDraw(TRect(0, 0, std::min(picture.Width(), canvasSize) / 2 + 1, canvasSize / 2), &picture);
}

} // namespace fuzz
