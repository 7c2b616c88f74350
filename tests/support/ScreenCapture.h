#pragma once
// Reads the composed desktop: single pixels and rectangles, as COLORREF values.
//
// Threads: the user-interface thread of the test.

#include <cstdlib>
#include <vector>

#include "platform/win/Windows.h"

namespace testing_support {

COLORREF screenPixel(POINT point);
// Row by row, left to right.
std::vector<COLORREF> captureScreen(const RECT& area);
// A pixel of a window's own backing store read through its window DC.
COLORREF windowPixel(HWND hwnd, POINT windowPoint);

// Whether two colours differ by at most `tolerance` in each channel: blends may round either way.
inline bool nearColour(COLORREF a, COLORREF b, int tolerance = 1) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

} // namespace testing_support
