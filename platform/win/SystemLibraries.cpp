/*
 * Answers lookups of libraries and their functions by name from one table in memory, built on
 * first use. A caller turns a name into a handle with systemLibrary and the handle into an address
 * with systemLibraryExport; the handle is nothing but the address of a table entry. Each lookup
 * takes the table's mutex afresh. Scoped entries are appended behind the built-in ones, are found
 * before them and leave the table with their owner. Several of the functions defined at the end
 * are targets of the table, and most of what can vary in their answers comes from the platform
 * settings.
 */
#include "platform/win/SystemLibraries.h"

#include "platform/win/Gdi.h"
#include "platform/win/ImageList.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WinUser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <list>
#include <mutex>
#include <string_view>

namespace {

struct Library {
    // find compares this text exactly, so it has to be stored as normalName produces it.
    std::string name;  // lower case, without ".dll"
    // An export holds its name as a bare pointer, so the string behind it must live as long as the
    // entry; the literals used below do.
    std::vector<SystemExport> exports;
    // Whether the library is there now; null: always.
    bool (*present)() = nullptr;
};

// Casts a function to the untyped address GetProcAddress answers.
template <typename F>
void* address(F* function) {
    return reinterpret_cast<void*>(function);
}

// A list keeps each library at one address for life: that address is its handle.
struct LibraryTable {
    // Guards the list and the entries in it. find and fromHandle do not lock, so their callers
    // hold it already. The `present` functions run under it too and must not call back into this
    // table, since the mutex is not recursive.
    std::mutex mutex;
    std::list<Library> libraries;

    LibraryTable() {
        libraries.push_back({"kernel32",
                             {{"GetCurrentProcess", address(&GetCurrentProcess)},
                              {"GetCurrentProcessId", address(&GetCurrentProcessId)},
                              {"GetCurrentThreadId", address(&GetCurrentThreadId)},
                              {"IsDebuggerPresent", address(&IsDebuggerPresent)},
                              {"IsWow64Process", address(&IsWow64Process)}}});
        libraries.push_back({"user32",
                             {{"AnimateWindow", address(&AnimateWindow)},
                              {"GetLayeredWindowAttributes", address(&GetLayeredWindowAttributes)},
                              {"GetScrollBarInfo", address(&GetScrollBarInfo)},
                              {"SetLayeredWindowAttributes", address(&SetLayeredWindowAttributes)},
                              {"SetWindowRgn", address(&SetWindowRgn)},
                              {"TrackMouseEvent", address(&TrackMouseEvent)},
                              {"UpdateLayeredWindow", address(&UpdateLayeredWindow)}}});
        // The condition is asked on each lookup by name, so a changed setting counts from the next
        // lookup without rebuilding the table.
        libraries.push_back({"uxtheme",
                             {{"SetWindowTheme", address(&SetWindowTheme)}},
                             [] { return win::platformSettings().themesEnabled; }});
        libraries.push_back({"dwmapi",
                             {{"DwmIsCompositionEnabled", address(&DwmIsCompositionEnabled)}},
                             [] { return win::platformSettings().compositionEnabled; }});
        // GradientFill is listed here and under msimg32 with the same address, so code that binds
        // it from either library reaches one function.
        libraries.push_back({"gdi32", {{"GradientFill", address(&GradientFill)}}});
        libraries.push_back({"msimg32",
                             {{"AlphaBlend", address(&AlphaBlend)},
                              {"GradientFill", address(&GradientFill)},
                              {"TransparentBlt", address(&TransparentBlt)}}});
        libraries.push_back({"comctl32",
                             {{"ImageList_Add", address(&ImageList_Add)},
                              {"ImageList_AddMasked", address(&ImageList_AddMasked)},
                              {"ImageList_Create", address(&ImageList_Create)},
                              {"ImageList_Destroy", address(&ImageList_Destroy)},
                              {"ImageList_Draw", address(&ImageList_Draw)},
                              {"ImageList_DrawEx", address(&ImageList_DrawEx)},
                              {"ImageList_GetIcon", address(&ImageList_GetIcon)},
                              {"ImageList_GetIconSize", address(&ImageList_GetIconSize)},
                              {"ImageList_GetImageCount", address(&ImageList_GetImageCount)},
                              {"ImageList_ReplaceIcon", address(&ImageList_ReplaceIcon)}}});
    }

    // The library of that name, the newest first so that a fake hides what it stands for.
    Library* find(const std::string& name) {
        // An entry whose `present` says no is passed over and the search goes on to older entries
        // of the same name.
        for (auto it = libraries.rbegin(); it != libraries.rend(); ++it)
            if (it->name == name && (!it->present || it->present())) return &*it;
        return nullptr;
    }

    // Compares addresses without reading through `module`, so a handle that matches no entry gives
    // null. `present` is not asked: a handle obtained while a library was switched on still
    // answers after it is switched off.
    Library* fromHandle(HMODULE module) {
        for (Library& library : libraries)
            if (reinterpret_cast<HMODULE>(&library) == module) return &library;
        return nullptr;
    }
};

LibraryTable& libraryTable() {
    // Built on the first call, whichever thread or static initialiser makes it; the language runs
    // the constructor once.
    static LibraryTable instance;
    return instance;
}

// Drops the directory, the case and the suffix: "C:\\Dir\\UxTheme.DLL" becomes "uxtheme". A null
// name becomes the empty string.
std::string normalName(const char* name) {
    std::string result = name ? name : "";
    const std::size_t slash = result.find_last_of("/\\");
    if (slash != std::string::npos) result.erase(0, slash + 1);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Runs after the lower-casing so that ".DLL" matches as well. A name that is only ".dll" is
    // kept, since nothing would remain of it.
    if (result.size() > 4 && result.compare(result.size() - 4, 4, ".dll") == 0) result.erase(result.size() - 4);
    return result;
}

}  // namespace

namespace win {

HMODULE systemLibrary(const char* name) {
    LibraryTable& t = libraryTable();
    std::lock_guard lock(t.mutex);
    Library* library = t.find(normalName(name));
    return library ? reinterpret_cast<HMODULE>(library) : nullptr;
}

bool isSystemLibrary(HMODULE module) {
    LibraryTable& t = libraryTable();
    std::lock_guard lock(t.mutex);
    return module && t.fromHandle(module);
}

void* systemLibraryExport(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    LibraryTable& t = libraryTable();
    std::lock_guard lock(t.mutex);
    Library* library = t.fromHandle(module);
    if (!library) return nullptr;
    // Exported names are matched exactly, as the system's loader does.
    for (const SystemExport& e : library->exports)
        if (std::string_view(e.name) == name) return e.address;
    return nullptr;
}

// Changes the newest present entry of that name. While a ScopedSystemLibrary hides a library, the
// exports therefore go into the scoped entry and vanish with it.
void addSystemExports(const char* name, const std::vector<SystemExport>& exports) {
    LibraryTable& t = libraryTable();
    std::lock_guard lock(t.mutex);
    Library* library = t.find(normalName(name));
    if (!library) {
        t.libraries.push_back({normalName(name), {}});
        library = &t.libraries.back();
    }
    for (const SystemExport& e : exports) {
        // Compares the characters, not the pointers, so equal names from different string literals
        // count as the same export and get the new address instead of a second entry.
        auto same = [&](const SystemExport& x) { return std::string_view(x.name) == e.name; };
        auto existing = std::find_if(library->exports.begin(), library->exports.end(), same);
        if (existing != library->exports.end())
            existing->address = e.address;
        else
            library->exports.push_back(e);
    }
}

ScopedSystemLibrary::ScopedSystemLibrary(const char* name, std::vector<SystemExport> exports)
    : name_(normalName(name)) {
    LibraryTable& t = libraryTable();
    std::lock_guard lock(t.mutex);
    t.libraries.push_back({name_, std::move(exports)});
    // Taken from the element inside the list, after the push. Later additions and removals of
    // other entries do not move it.
    handle_ = reinterpret_cast<HMODULE>(&t.libraries.back());
}

ScopedSystemLibrary::~ScopedSystemLibrary() {
    LibraryTable& t = libraryTable();
    std::lock_guard lock(t.mutex);
    // Removes by address, not by name, so that of several scopes with the same name each takes
    // away its own entry, in whatever order they end.
    t.libraries.remove_if([&](Library& l) { return reinterpret_cast<HMODULE>(&l) == handle_; });
}

}  // namespace win

namespace {
// The pseudo handle of the own process, as the host system gives it.
const HANDLE currentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}  // namespace

HANDLE GetCurrentProcess() { return currentProcess; }

BOOL IsDebuggerPresent() {
    if (win::platformSettings().debuggerPresent) return TRUE;
    // The kernel names the tracing process in the status file; 0 when none.
    std::ifstream status("/proc/self/status");
    std::string line;
    // Only a line that starts with the label counts. The label is ten characters long, so the
    // digit search starts behind it: "TracerPid: 0" has no digit from 1 to 9 and gives FALSE,
    // "TracerPid: 407" gives TRUE. If the file cannot be opened the loop does not run and the
    // answer is FALSE.
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return line.find_first_of("123456789", 10) != std::string::npos ? TRUE : FALSE;
    return FALSE;
}

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
    // The pseudo handle is the one process known here; on failure the answer variable is left
    // untouched.
    if (process != currentProcess || !wow64) return FALSE;
    *wow64 = win::platformSettings().wow64 ? TRUE : FALSE;
    return TRUE;
}

HRESULT SetWindowTheme(HWND, const wchar_t*, const wchar_t*) { return S_OK; }

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
    if (!enabled) return E_NOTIMPL;
    *enabled = win::platformSettings().compositionEnabled ? TRUE : FALSE;
    return S_OK;
}
