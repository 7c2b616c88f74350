#pragma once
// Start-up and close-down of the serial library's units. The port's error texts and the value
// texts of the settings store are constant tables and need no start-up; the companion unit of the
// library's visual components makes a terminal font at start-up and frees it at close-down, and
// keeps the names of the bitmaps of its indicator lamps. The station itself reads none of this.
//
// Starts nest: only the first start makes the font and only the finish that matches it frees it.
//
// Threads: the user-interface (main) thread, at program start and end.

#include "platform/vcl/Graphics.h"

// Bitmap resource names of the indicator lamps, lit and unlit, by kind: red, green, blue, yellow,
// purple, bulb, and an empty name for a lamp whose pictures the user supplies.
inline constexpr int ComLampKinds = 7;
extern const char* const ComLampOnBitmaps[ComLampKinds];
extern const char* const ComLampOffBitmaps[ComLampKinds];

void StartComUnits();
// A finish without a matching start does nothing.
void FinishComUnits();
// The terminal font ("Fixedsys", 9 points, white) while the units are started; none otherwise.
TFont* ComTerminalFont();

// Starts the units for its lifetime.
class TComUnitsScope {
public:
    TComUnitsScope() { StartComUnits(); }
    ~TComUnitsScope() { FinishComUnits(); }
    TComUnitsScope(const TComUnitsScope&) = delete;
    TComUnitsScope& operator=(const TComUnitsScope&) = delete;
};
