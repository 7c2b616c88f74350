#pragma once
// Libraries loaded by name at run time. A name such as "sonavel" or "sonavel.dll" stands for the
// shared library lib<name>.so, looked for beside the executable, then in the build's folder of
// that library, then on the system's library path. The system libraries "kernel32", "uxtheme"
// and "dwmapi" answer with the platform's own functions (platform/win/SystemLibraries.h);
// "uxtheme" only while visual styles are switched on.
//
// Thread safety: every function may be called from any thread.

#include "platform/win/WinTypes.h"

using FARPROC = void*;

// The library's handle, or null (GetLastError gives nothing more: the reason is not kept).
HMODULE LoadLibraryA(const char* name);
// The address of an exported function or variable, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Releases a handle from LoadLibraryA; TRUE on success.
BOOL FreeLibrary(HMODULE module);
