#pragma once
// The shell's services: opening documents and web addresses with the desktop's own program for
// them (xdg-open), as ShellExecuteA does, and information about files (for now the system's icon
// lists, which a program may bind its own image lists to).
//
// Tests record the ShellExecuteA requests instead of running them: while a ShellExecuteRecorder
// exists, every call is noted there and nothing is started.
//
// Threads: ShellExecuteA may be called from any thread; SHGetFileInfo from the user-interface
// thread.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Results below 33 are failures, with the shell's numbers.
constexpr std::uintptr_t SE_ERR_FNF = 2;
constexpr std::uintptr_t SE_ERR_NOASSOC = 31;
// The value returned on success (any value above 32 means success).
constexpr std::uintptr_t SE_OPENED = 42;

// Hands `file` to the desktop's opener. `owner`, `parameters`, `directory` and `showCommand` are
// accepted as the shell takes them; the opener runs detached, so its own success is not known.
// A null verb means "open"; any other verb, or an empty file, opens nothing (SE_ERR_NOASSOC or
// SE_ERR_FNF).
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int showCommand);

namespace shell {

// One request as ShellExecuteA received it.
struct ShellExecuteCall {
    HWND owner = nullptr;
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int showCommand = 0;
};

// Records the requests made while it exists instead of starting anything. One at a time.
class ShellExecuteRecorder {
public:
    ShellExecuteRecorder();
    ~ShellExecuteRecorder();
    ShellExecuteRecorder(const ShellExecuteRecorder&) = delete;
    ShellExecuteRecorder& operator=(const ShellExecuteRecorder&) = delete;

    // The requests so far, which are then forgotten.
    std::vector<ShellExecuteCall> take();

private:
    friend HINSTANCE ::ShellExecuteA(HWND, const char*, const char*, const char*, const char*, int);
    void note(ShellExecuteCall call);

    std::mutex mutex_;
    std::vector<ShellExecuteCall> calls_;
};

} // namespace shell

constexpr UINT SHGFI_LARGEICON = 0x000000;
constexpr UINT SHGFI_SMALLICON = 0x000001;
constexpr UINT SHGFI_SHELLICONSIZE = 0x000004;
constexpr UINT SHGFI_SYSICONINDEX = 0x004000;

struct SHFILEINFO {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    char szDisplayName[260] = {};
    char szTypeName[80] = {};
};

// With SHGFI_SYSICONINDEX: the system image list of large (32 x 32) or, with SHGFI_SMALLICON, small
// (16 x 16) icons, as a HIMAGELIST in the result; the list is shared for the program's life and
// not destroyed by its users (this platform has no file icons: the lists stay empty and iIcon is
// 0). Other requests answer 0.
DWORD_PTR SHGetFileInfo(const char* path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags);
