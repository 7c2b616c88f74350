#pragma once
// Reads the composed desktop: single pixels and rectangles, as COLORREF values.
//
// Threads: the user-interface thread of the test.

#include <vector>

#include "platform/win/Windows.h"

namespace testing_support {

COLORREF screenPixel(POINT point);
// Row by row, left to right.
std::vector<COLORREF> captureScreen(const RECT& area);
// A pixel of a window's own backing store read through its window DC.
COLORREF windowPixel(HWND hwnd, POINT windowPoint);

} // namespace testing_support
