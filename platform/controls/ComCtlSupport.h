#pragma once
// What the common controls share: asking the parent to draw in stages (NM_CUSTOMDRAW), text
// measurement, and small pictures. Internal to platform/controls.
//
// Threads: the thread of the window concerned.

#include <string>

#include "platform/controls/ComCtl.h"
#include "platform/controls/ControlSupport.h"

namespace controls {

// NM_CUSTOMDRAW to the parent with a record whose first member is an NMCUSTOMDRAW; answers the
// parent's CDRF_ flags.
template <class Record>
LRESULT customDraw(HWND hwnd, Record& record, DWORD stage, HDC dc, const RECT& rc, DWORD_PTR item, UINT state,
                   LPARAM param) {
    NMCUSTOMDRAW& draw = reinterpret_cast<NMCUSTOMDRAW&>(record);
    draw.dwDrawStage = stage;
    draw.hdc = dc;
    draw.rc = rc;
    draw.dwItemSpec = item;
    draw.uItemState = state;
    draw.lItemlParam = param;
    return notifyParent(hwnd, draw.hdr, NM_CUSTOMDRAW);
}

// The size of one line of text (accelerator prefixes taken out) in a font.
SIZE textExtent(HFONT font, const std::string& text);

// A small triangle pointing down (a drop-down arrow): rows of 5, 3 and 1 pixels below `top`,
// centred on `centreX`.
void drawDownTriangle(HDC dc, int centreX, int top, COLORREF color);

// An image of a list when there is one, the list's size otherwise 0 x 0.
SIZE imageSizeOf(HIMAGELIST list);

} // namespace controls
