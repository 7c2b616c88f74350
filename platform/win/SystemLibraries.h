#pragma once
// The system's libraries as the program finds them by name at run time ("kernel32", "user32",
// "gdi32", "msimg32", "comctl32"): each is always loaded, and its handle answers GetProcAddress with
// the platform's own function of that name. What Linux has no counterpart for is absent: the
// visual-styles library ("UXTHEME") while visual styles are switched off, the desktop composition
// library ("DWMAPI") while composition is switched off (both off by default: the platform settings
// of Metrics.h switch them), and the flat scroll bars of comctl32, so code that binds them falls
// back to its plain path. Tests switch an absent library on with ScopedSystemLibrary, or with the
// platform settings.
//
// GetModuleHandle (Resources.h) and LoadLibraryA/GetProcAddress/FreeLibrary (platform/shell/DynLibs.h)
// consult this table before anything else. Names ignore case and an optional ".dll".
//
// Thread safety: every function may be called from any thread.

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

struct SystemExport {
    const char* name;
    void* address;
};

namespace win {

// The handle of the system library `name`, or null when the system has none of that name.
HMODULE systemLibrary(const char* name);
// Whether `module` is a handle systemLibrary gave.
bool isSystemLibrary(HMODULE module);
// The export `name` of a system library, or null (unknown export, or not a system library's handle).
void* systemLibraryExport(HMODULE module, const char* name);
// Adds exports to a present library; the libraries above the window system add theirs (the
// control library its comctl32 calls) when they start.
void addSystemExports(const char* library, const std::vector<SystemExport>& exports);

// Makes the library `name` present with the given exports for as long as it lives, hiding any
// library of that name; for tests of the paths that only run where themes or composition exist.
class ScopedSystemLibrary {
public:
    ScopedSystemLibrary(const char* name, std::vector<SystemExport> exports);
    ~ScopedSystemLibrary();
    ScopedSystemLibrary(const ScopedSystemLibrary&) = delete;
    ScopedSystemLibrary& operator=(const ScopedSystemLibrary&) = delete;
    HMODULE handle() const { return handle_; }

private:
    std::string name_;
    HMODULE handle_ = nullptr;
};

}  // namespace win

constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

// kernel32's answers about the running process.
HANDLE GetCurrentProcess();
// Whether a debugger traces this process (or the platform settings say so, for tests).
BOOL IsDebuggerPresent();
// A 64-bit process on a 64-bit system: the 32-bit-on-64-bit case only when the platform settings
// say so (for tests); FALSE for an unknown process or a null answer pointer.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

// uxtheme (present while visual styles are on): nothing to change here; S_OK.
HRESULT SetWindowTheme(HWND hwnd, const wchar_t* subAppName, const wchar_t* subIdList);

// dwmapi (present while composition is on): composition as the platform settings switch it.
HRESULT DwmIsCompositionEnabled(BOOL* enabled);
