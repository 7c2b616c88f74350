#pragma once
// Functions of the system libraries that the Parts bind by name at run time (kernel32, uxtheme,
// dwmapi), answering from the platform settings: no debugger, not WOW64, themes and desktop
// composition as switched. Programs reach them through LoadLibraryA/GetProcAddress
// (platform/shell/DynLibs.h); uxtheme is found there only while visual styles are switched on.
//
// Threads: any thread.

#include "platform/win/WinTypes.h"

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

// kernel32
HANDLE GetCurrentProcess();
BOOL IsDebuggerPresent();
// FALSE for an unknown process or a null answer pointer.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

// uxtheme: nothing to change without visual styles; S_OK.
HRESULT SetWindowTheme(HWND hwnd, const wchar_t* subAppName, const wchar_t* subIdList);

// dwmapi
HRESULT DwmIsCompositionEnabled(BOOL* enabled);
