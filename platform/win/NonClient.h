#pragma once
// The standard non-client layout of a window: frame, caption with its buttons, menu bar, client
// edge and scroll bars, computed from the styles and the system metrics. DefWindowProc answers
// WM_NCCALCSIZE and WM_NCHITTEST from it and paints the classic frame along it.
//
// The menu bar's height depends on its items and the window's width (its items wrap into
// several lines); the caller measures it with the width that `menuBarWidth` gives.
//
// Threads: pure functions, any thread.

#include "platform/win/WinUser.h"

namespace win {

struct NonClientLayout {
    RECT window;            // the whole window
    RECT inner;             // inside the frame
    RECT caption;           // empty without WS_CAPTION
    RECT iconArea;          // system-menu icon
    RECT closeButton;
    RECT maxButton;
    RECT minButton;
    RECT helpButton;
    RECT menuBar;
    RECT edgeInner;         // inside the client edge
    RECT verticalScroll;
    RECT horizontalScroll;
    RECT growBox;
    RECT client;
    int frameX = 0;
    int frameY = 0;
    bool sizeable = false;
};

NonClientLayout nonClientLayout(DWORD style, DWORD exStyle, int menuBarHeight, const RECT& window);
// The width a menu bar has inside a window of these styles and rectangle.
int menuBarWidth(DWORD style, DWORD exStyle, const RECT& window);
// The hit code of a point given in the same coordinates as the layout.
LRESULT hitTestLayout(const NonClientLayout& layout, POINT point);

// The font of the caption text (the small caption's for tool windows); the caller deletes it.
HFONT createCaptionFont(bool toolWindow);
// Where the caption's text goes: between the icon and the buttons, with a small margin.
RECT captionTextArea(const NonClientLayout& layout);
// The width a window's caption has for its text now.
int captionTextWidthOf(HWND window);
// The narrowest client area of a window of these styles (no menu bar, no scroll bars) whose
// caption shows `text` whole, without an ellipsis.
int captionFitClientWidth(DWORD style, DWORD exStyle, const char* text);

} // namespace win
