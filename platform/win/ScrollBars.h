#pragma once
// Scroll bars in the classic look, shared by the window's standard bars and the "ScrollBar"
// control: the places of the arrows and the thumb along a bar, and its painting.
//
// Threads: pure functions and painting into a given DC, any thread.

#include "platform/win/WinUser.h"

namespace win {

// Parts of a bar, as SCROLLBARINFO's rgstate numbers them.
enum ScrollBarPart { sbpNone = 0, sbpFirstArrow = 1, sbpPageBefore = 2, sbpThumb = 3, sbpPageAfter = 4, sbpLastArrow = 5 };

// The thumb's rectangle inside `bar`; empty when there is nothing to scroll or no room.
RECT scrollThumbOf(const SCROLLINFO& info, bool vertical, const RECT& bar);
// The arrows' length along the bar (shorter when the bar is too short for two full arrows).
int scrollArrowLength(bool vertical, const RECT& bar);
ScrollBarPart scrollBarPartAt(const SCROLLINFO& info, bool vertical, const RECT& bar, POINT point);
// The position a thumb dragged by `moved` pixels from `start` reaches.
int scrollTrackPosition(const SCROLLINFO& info, bool vertical, const RECT& bar, int start, int moved);
// The highest position the page allows: max - (page - 1) when there is a page.
int scrollMaximumPosition(const SCROLLINFO& info);

// Paints a bar: arrows (disabled ones, by ESB_DISABLE_LTUP and ESB_DISABLE_RTDN, greyed; all of
// them when the bar is disabled), the track with `track`, and the thumb; `pressed` is drawn
// pushed.
void paintScrollBar(HDC dc, const RECT& bar, const SCROLLINFO& info, bool vertical, UINT disabledArrows, bool enabled,
                    HBRUSH track, ScrollBarPart pressed);

} // namespace win
