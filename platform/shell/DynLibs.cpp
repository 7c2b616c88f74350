#include "platform/shell/DynLibs.h"

#include "platform/win/SystemLibraries.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <string>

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

} // namespace

HMODULE LoadLibraryA(const char* name) {
    if (!name || !*name)
        return nullptr;
    if (HMODULE system = win::systemLibrary(name))
        return system;
    // A path, not a bare name, so that the loader looks nowhere else (LD_LIBRARY_PATH, the
    // system's folders).
    const std::string folder = executableFolder();
    if (folder.empty())
        return nullptr;
    const std::string file = folder + "lib" + baseName(name) + ".so";
    return static_cast<HMODULE>(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name)
        return nullptr;
    if (win::isSystemLibrary(module))
        return win::systemLibraryExport(module, name);
    return ::dlsym(module, name);
}

BOOL FreeLibrary(HMODULE module) {
    // The system's libraries stay loaded for the life of the process.
    if (win::isSystemLibrary(module))
        return TRUE;
    return module && ::dlclose(module) == 0 ? TRUE : FALSE;
}
