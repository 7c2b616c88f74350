#pragma once
// The shell's services for documents: ShellExecute opens a document or address with the
// desktop's handler (xdg-open), and SHGetFileInfo answers a file's icon, its place in the shell's
// two image lists (16 and 32 pixels, shared by the whole process: never destroy them), its display
// name and its type name.
//
// ShellExecute runs the handler for real on a display and records the request without one
// (tests); every request is recorded either way so tests can read what was asked.
//
// Thread safety: every function may be called from any thread.

#include "platform/win/WinUser.h"

#include <string>
#include <vector>

// ---- Opening documents ----------------------------------------------------------------------
// Results at or below 32 are failures.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_NOASSOC = 31;

// Opens `file` (a path or an address) with the verb "open" (or none, which means the same);
// `parameters` and `directory` are passed to the handler's run. `show` is the window's show
// command; the handler decides how it shows itself. Returns a value above 32 on success.
HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);
inline HINSTANCE ShellExecuteA(HWND o, LPCSTR v, LPCSTR f, LPCSTR p, LPCSTR d, int s) {
    return ShellExecute(o, v, f, p, d, s);
}
inline HINSTANCE ShellExecuteW(HWND o, LPCSTR v, LPCSTR f, LPCSTR p, LPCSTR d, int s) {
    return ShellExecute(o, v, f, p, d, s);
}

namespace shell {

struct ShellRequest {
    HWND owner = nullptr;
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int show = 0;
};

enum class ShellExecuteMode { Run, Recorded };
// The mode in force: Run when the window system presents windows on a display.
ShellExecuteMode shellExecuteMode();
void setShellExecuteMode(ShellExecuteMode mode);
// The requests made since the last call, oldest first; empties the list.
std::vector<ShellRequest> takeShellRequests();

// The mode for a scope (tests).
class ScopedShellExecuteMode {
public:
    explicit ScopedShellExecuteMode(ShellExecuteMode mode);
    ~ScopedShellExecuteMode();
    ScopedShellExecuteMode(const ScopedShellExecuteMode&) = delete;
    ScopedShellExecuteMode& operator=(const ScopedShellExecuteMode&) = delete;

private:
    ShellExecuteMode previous_;
};

} // namespace shell

// ---- File information -----------------------------------------------------------------------
constexpr UINT SHGFI_LARGEICON = 0x000000;
constexpr UINT SHGFI_SMALLICON = 0x000001;
constexpr UINT SHGFI_OPENICON = 0x000002;
constexpr UINT SHGFI_SHELLICONSIZE = 0x000004;
constexpr UINT SHGFI_PIDL = 0x000008;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000010;
constexpr UINT SHGFI_ICON = 0x000100;
constexpr UINT SHGFI_DISPLAYNAME = 0x000200;
constexpr UINT SHGFI_TYPENAME = 0x000400;
constexpr UINT SHGFI_SYSICONINDEX = 0x004000;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;

struct SHFILEINFO {
    HICON hIcon = nullptr;  // SHGFI_ICON: a new icon the caller destroys
    int iIcon = 0;          // the icon's index in the shell's image list
    DWORD dwAttributes = 0;  // not answered
    char szDisplayName[260] = {};
    char szTypeName[80] = {};
};
using SHFILEINFOW = SHFILEINFO;

// With SHGFI_SYSICONINDEX: the shell's image list (small with SHGFI_SMALLICON, else large), also
// for an empty path; otherwise non-zero on success. Zero when the file does not exist, unless
// SHGFI_USEFILEATTRIBUTES asks for the answer of a file with `attributes` (FILE_ATTRIBUTE_DIRECTORY
// or not).
DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD attributes, SHFILEINFO* info, UINT size, UINT flags);
inline DWORD_PTR SHGetFileInfoW(LPCSTR p, DWORD a, SHFILEINFO* i, UINT s, UINT f) { return SHGetFileInfo(p, a, i, s, f); }
