#pragma once
// The screen as the composition of all shown windows: each window's backing store, back to
// front, limited by its parent's client area and its window region, with layered windows
// blended by their constant alpha, colour key or per-pixel alpha. The headless backend presents
// nothing else; the X11 backend shows each top-level window's part of it.
//
// Threads: the user-interface thread.

#include <cstdint>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"

// Layered windows.
constexpr DWORD ULW_COLORKEY = 0x00000001;
constexpr DWORD ULW_ALPHA = 0x00000002;
constexpr DWORD ULW_OPAQUE = 0x00000004;
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;

BOOL UpdateLayeredWindow(HWND hwnd, HDC screenDC, POINT* position, SIZE* size, HDC source, POINT* sourcePoint,
                         COLORREF colorKey, BLENDFUNCTION* blend, DWORD flags);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* colorKey, BYTE* alpha, DWORD* flags);

namespace win {

// The composed screen, recomposed on each call: the windows, and over them what was drawn on
// the screen DC.
HBITMAP screenSurface();
// Drawing on the screen DC: it draws on a picture of the screen of its own; when it is released
// what it changed stays on the screen, as the difference (exclusive or) from what lay beneath.
// Drawing the same inverted outline again therefore takes it away.
HBITMAP beginScreenDrawing(std::vector<std::uint32_t>* before);
void endScreenDrawing(HBITMAP drawn, std::vector<std::uint32_t>&& before);
// One pixel of the composed screen as COLORREF (0x00BBGGRR); CLR_INVALID outside.
COLORREF screenPixel(POINT point);
// A top-level window and its children alone, as rows of 0xAARRGGBB pixels the size of its
// window rectangle (what a backend shows in the window's own place on a display), written into
// `pixels`, whose memory is reused: a backend that presents a window again and again passes the
// same buffer, so that a present neither takes nor touches fresh memory. Empty for no window.
void composeWindow(HWND hwnd, std::vector<std::uint32_t>& pixels, int* width, int* height);
// `area` of a top-level window (its window coordinates, within its size) as composeWindow shows
// it: rows of the area's width written into `pixels`, whose memory is reused.
void composeWindowArea(HWND hwnd, const RECT& area, std::vector<std::uint32_t>& pixels);

} // namespace win
