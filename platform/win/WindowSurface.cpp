// Backing stores and device contexts of windows.

#include "platform/win/WindowManager.h"

namespace win {

HDC acquireWindowDC(Window*, bool, const RECT*) { return nullptr; }
void releaseWindowDC(HDC) {}
Window* windowOfDC(HDC) { return nullptr; }
RECT regionBounds(HRGN) { return RECT(); }
bool eraseWithClassBackground(Window*, HDC) { return false; }
void paintNonClientFrame(Window*, bool) {}
void resizeBackingStore(Window*) {}
void discardBackingStore(Window*) {}
bool windowRegionContains(const Window* window, POINT) { return window->windowRegion == nullptr; }

} // namespace win

int SetWindowRgn(HWND, HRGN, BOOL) { return 0; }
int GetWindowRgn(HWND, HRGN) { return 0; }
