/*
 * Measures one line of text on a throwaway memory DC, reads image list sizes and paints the
 * drop-down arrow; nothing is kept between calls.
 */
#include "platform/controls/ComCtlSupport.h"

namespace controls {

SIZE textExtent(HFONT font, const std::string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    RECT r = Rect(0, 0, 0, 0);
    {
        // The inner block ends the font scope while the DC still exists; DeleteDC must come after
        // it.
        FontScope scope(dc, fontOrDefault(font));
        // Empty text still has the height of a line, with width 0.
        if (text.empty()) {
            TEXTMETRIC metrics;
            GetTextMetrics(dc, &metrics);
            r.Bottom = metrics.tmHeight;
        } else {
            DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
        }
    }
    DeleteDC(dc);
    return SIZE{r.Width(), r.Height()};
}

void drawDownTriangle(HDC dc, int centreX, int top, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    for (int row = 0; row < 3; ++row) {
        const int half = 2 - row;
        RECT line = Rect(centreX - half, top + row, centreX + half + 1, top + row + 1);
        FillRect(dc, &line, brush);
    }
    DeleteObject(brush);
}

SIZE imageSizeOf(HIMAGELIST list) {
    int cx = 0, cy = 0;
    if (list) ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

} // namespace controls
