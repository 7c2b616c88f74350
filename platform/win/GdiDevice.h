#pragma once
// Device DCs for the window manager: a DC that draws on a surface bitmap it does not select (a
// window's backing store), at a device origin within that surface, limited by a system region
// (the window's visible part, in surface pixels). The application's own state combines with
// these as on any DC: its clip region (SelectClipRgn, IntersectClipRect, ...) is in device units
// relative to the origin, and its viewport and window origins shift logical coordinates before
// the device origin is added. What the DC may touch is
//     surface bounds ∩ system region ∩ (application clip + origin).
//
// Typical use by the window manager:
//     HBITMAP store = CreateCompatibleBitmap(nullptr, w, h);          // the backing store
//     HDC dc = gdi::CreateDeviceDC(store, {clientX, clientY}, visibleRgn, hwnd);
//     ... the application draws with dc ...
//     gdi::SetDeviceDCSystemRegion(dc, newVisibleRgn);               // when windows move
//     DeleteDC(dc);                                                   // ReleaseDC / EndPaint
// HRGN arguments are copied, never owned; null means "no limit beyond the surface".
// SelectObject of a bitmap into a device DC fails (returns null), as for window DCs.
//
// Threads: the same as for any DC (the thread that draws); objects may be created anywhere.

#include <cstdint>
#include <vector>

#include "platform/win/Gdi.h"

namespace gdi {

HDC CreateDeviceDC(HBITMAP surface, POINT origin, HRGN systemRegion, void* owner);
bool IsDeviceDC(HDC dc);
// Replaces the surface (after the backing store was resized); the DC's own state is kept.
bool SetDeviceDCSurface(HDC dc, HBITMAP surface);
bool SetDeviceDCOrigin(HDC dc, POINT origin);
bool SetDeviceDCSystemRegion(HDC dc, HRGN systemRegion);
// Returns the DC to its initial state (default objects, colours, modes, no clip, origins zero,
// no saved states), keeping surface, origin and system region: for a cache of window DCs.
bool ResetDeviceDC(HDC dc);
HBITMAP GetDeviceDCSurface(HDC dc);
POINT GetDeviceDCOrigin(HDC dc);
void* GetDeviceDCOwner(HDC dc);
// Copies the DC's system region into rgn (surface pixels); false when the DC has none.
bool GetDeviceDCSystemRegion(HDC dc, HRGN rgn);

// Direct access to a bitmap's pixels, for composing windows on screen.
struct SurfacePixels {
    std::uint8_t* bits = nullptr;  // the first row in memory
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;       // bytes from one row in memory to the next
    int bitsPerPixel = 0;
    bool topDown = true;           // false: the first row in memory is the bottom row
    std::uint64_t generation = 0;  // changes whenever a drawing call touched the pixels
};
bool GetSurfacePixels(HBITMAP bitmap, SurfacePixels* out);
// From now on the bitmap notes where drawing changes its pixels (a window's backing store).
void TrackTouchedPixels(HBITMAP bitmap);
// The areas drawing changed since the last call (surface pixels), handed over; none for a bitmap
// that does not note them.
std::vector<RECT> TakeTouchedPixels(HBITMAP bitmap);
// Moves the pixels of `area` (surface pixels, within the bitmap) by `offset`, those that stay
// inside `area`; a 32-bit bitmap only. The move is not noted as touched: its caller tells where
// the pixels went (scrolling). False when nothing could be moved that way.
bool MoveSurfacePixels(HBITMAP bitmap, const RECT& area, POINT offset);
// The bitmap a DC draws on: a memory DC's selected bitmap or a device DC's surface.
HBITMAP GetDCSurface(HDC dc);

}  // namespace gdi
