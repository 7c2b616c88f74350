#include "platform/shell/DynLibs.h"

#include "platform/win/Metrics.h"
#include "platform/win/SystemLibraries.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace {

std::string executableFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/') + 1);
}

std::string baseName(std::string name) {
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Windows names ignore case; the libraries here are named in lower case.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        name.erase(name.size() - 4);
    return name;
}

// System libraries that the Parts bind by name: the platform's own functions stand for them.
// uxtheme is absent while visual styles are off, as on a system without them; the desktop window
// manager's library is there and reports composition as switched.
struct SystemExport {
    const char* name;
    FARPROC address;
};

struct SystemLibrary {
    const char* name;
    bool (*present)();
    std::vector<SystemExport> exports;
};

template <class F>
FARPROC exported(F* function) {
    return reinterpret_cast<FARPROC>(function);
}

const std::vector<SystemLibrary>& systemLibraries() {
    static const std::vector<SystemLibrary> libraries = {
        {"kernel32", [] { return true; },
         {{"IsDebuggerPresent", exported(&IsDebuggerPresent)},
          {"IsWow64Process", exported(&IsWow64Process)},
          {"GetCurrentProcess", exported(&GetCurrentProcess)}}},
        {"uxtheme", [] { return win::platformSettings().themesEnabled; },
         {{"SetWindowTheme", exported(&SetWindowTheme)}}},
        {"dwmapi", [] { return true; },
         {{"DwmIsCompositionEnabled", exported(&DwmIsCompositionEnabled)}}},
    };
    return libraries;
}

// The library's handle is the address of its table entry.
const SystemLibrary* findSystemLibrary(const std::string& base) {
    for (const SystemLibrary& library : systemLibraries())
        if (base == library.name)
            return &library;
    return nullptr;
}

const SystemLibrary* systemLibraryOf(HMODULE module) {
    for (const SystemLibrary& library : systemLibraries())
        if (module == reinterpret_cast<HMODULE>(const_cast<SystemLibrary*>(&library)))
            return &library;
    return nullptr;
}

FARPROC systemExport(const SystemLibrary& library, const char* name) {
    for (const SystemExport& entry : library.exports)
        if (std::string(name) == entry.name)
            return entry.address;
    return nullptr;
}

} // namespace

HMODULE LoadLibraryA(const char* name) {
    if (!name || !*name)
        return nullptr;
    if (const SystemLibrary* system = findSystemLibrary(baseName(name)))
        return system->present() ? reinterpret_cast<HMODULE>(const_cast<SystemLibrary*>(system)) : nullptr;
    const std::string file = "lib" + baseName(name) + ".so";
    std::vector<std::string> candidates = {executableFolder() + file};
#ifdef QUAYMOR_BUILD_FOLDER
    candidates.push_back(std::string(QUAYMOR_BUILD_FOLDER) + "/" + baseName(name) + "/" + file);
#endif
    candidates.push_back(file);
    for (const std::string& candidate : candidates)
        if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return static_cast<HMODULE>(handle);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name)
        return nullptr;
    if (const SystemLibrary* system = systemLibraryOf(module))
        return systemExport(*system, name);
    return ::dlsym(module, name);
}

BOOL FreeLibrary(HMODULE module) {
    if (systemLibraryOf(module))
        return TRUE;
    return module && ::dlclose(module) == 0 ? TRUE : FALSE;
}
