/*
 * Reads colours through the platform layer or GetPixel, releasing each device context taken here
 * before the colours are returned.
 */
#include "tests/support/ScreenCapture.h"

namespace testing_support {

COLORREF screenPixel(POINT point) { return win::screenPixel(point); }

std::vector<COLORREF> captureScreen(const RECT& area) {
    std::vector<COLORREF> pixels;
    HDC screen = GetDC(nullptr);
    // Right and Bottom are excluded: pixel (x, y) lands at index (y - Top) * (Right - Left) + (x -
    // Left).
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) pixels.push_back(GetPixel(screen, x, y));
    ReleaseDC(nullptr, screen);
    return pixels;
}

COLORREF windowPixel(HWND hwnd, POINT windowPoint) {
    HDC dc = GetWindowDC(hwnd);
    const COLORREF color = GetPixel(dc, windowPoint.X, windowPoint.Y);
    ReleaseDC(hwnd, dc);
    return color;
}

} // namespace testing_support
