#pragma once
// The window system's basic types: integer names, message parameters and opaque handles.
// Each handle kind is its own pointer type so that passing one kind for another does not compile.

#include <cstdint>

#include "platform/rtl/Types.h"

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
// A system call's outcome: S_OK or a negative error code.
using HRESULT = LONG;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr HRESULT S_OK = 0;

#define QUAYMOR_DECLARE_HANDLE(name) \
    struct name##__;                 \
    using name = name##__*

using HANDLE = void*;
QUAYMOR_DECLARE_HANDLE(HWND);
QUAYMOR_DECLARE_HANDLE(HDC);
// Graphics objects: each kind converts to HGDIOBJ implicitly and back with static_cast, as with
// the window system's own headers.
struct HGDIOBJ__ {};
using HGDIOBJ = HGDIOBJ__*;
#define QUAYMOR_DECLARE_GDI_HANDLE(name) \
    struct name##__ : HGDIOBJ__ {};      \
    using name = name##__*
QUAYMOR_DECLARE_GDI_HANDLE(HBITMAP);
QUAYMOR_DECLARE_GDI_HANDLE(HBRUSH);
QUAYMOR_DECLARE_GDI_HANDLE(HPEN);
QUAYMOR_DECLARE_GDI_HANDLE(HFONT);
QUAYMOR_DECLARE_GDI_HANDLE(HRGN);
QUAYMOR_DECLARE_GDI_HANDLE(HPALETTE);
#undef QUAYMOR_DECLARE_GDI_HANDLE
QUAYMOR_DECLARE_HANDLE(HICON);
QUAYMOR_DECLARE_HANDLE(HMENU);
QUAYMOR_DECLARE_HANDLE(HINSTANCE);
QUAYMOR_DECLARE_HANDLE(HHOOK);
QUAYMOR_DECLARE_HANDLE(HMONITOR);
QUAYMOR_DECLARE_HANDLE(HIMAGELIST);
QUAYMOR_DECLARE_HANDLE(HRSRC);
QUAYMOR_DECLARE_HANDLE(HGLOBAL);
QUAYMOR_DECLARE_HANDLE(HDWP);
using HCURSOR = HICON;
using HMODULE = HINSTANCE;

#undef QUAYMOR_DECLARE_HANDLE

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(std::uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return MAKELONG(low, high); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }
// Signed coordinates packed in an LPARAM (mouse messages).
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp))); }

// COLORREF 0x00BBGGRR.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
