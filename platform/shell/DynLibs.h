#pragma once
// Libraries loaded by name at run time. A name such as "sonavel" or "sonavel.dll" stands for the
// shared library lib<name>.so beside the executable, and for nothing else: a program loads its
// libraries from the folder it was installed into (or built into: the build links the library
// beside each of its programs that loads it), never from a folder named by the environment or
// from the system's library path. The system's own libraries ("kernel32",
// "user32", "comctl32", ...) come from the platform's table first (platform/win/SystemLibraries.h):
// their functions are the platform's, and the libraries Linux has no counterpart for are absent.
//
// Thread safety: every function may be called from any thread.

#include "platform/win/WinTypes.h"

using FARPROC = void*;

// The library's handle, or null (GetLastError gives nothing more: the reason is not kept).
HMODULE LoadLibraryA(const char* name);
inline HMODULE LoadLibrary(const char* name) { return LoadLibraryA(name); }
// The address of an exported function or variable, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Releases a handle from LoadLibraryA; TRUE on success.
BOOL FreeLibrary(HMODULE module);
