#include "platform/win/SystemLibraries.h"

#include "platform/win/Metrics.h"

namespace {
// The pseudo handle of the own process, as the host system gives it.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}  // namespace

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL IsDebuggerPresent() { return win::platformSettings().debuggerPresent ? TRUE : FALSE; }

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
    if (process != kCurrentProcess || !wow64) return FALSE;
    *wow64 = win::platformSettings().wow64 ? TRUE : FALSE;
    return TRUE;
}

HRESULT SetWindowTheme(HWND, const wchar_t*, const wchar_t*) { return S_OK; }

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
    if (!enabled) return E_NOTIMPL;
    *enabled = win::platformSettings().compositionEnabled ? TRUE : FALSE;
    return S_OK;
}
