/*
 * Opens documents through the desktop's xdg-open handler and answers questions about a file's
 * icon, name and type. ShellExecute adds each request to a shared, locked list before checking it;
 * the mode then decides whether it only writes a line or starts the handler through a short-lived
 * shell. The mode is settled at the first question from whether the backend presents windows,
 * unless it was set before. SHGetFileInfo judges a file by stat or by the given attributes and
 * takes its icons from two image lists, drawn at first use and shared by the whole process.
 */
#include "platform/shell/ShellApi.h"

#include "platform/rtl/ErrorOutput.h"

#include "platform/win/Backend.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageList.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

extern char** environ;

namespace shell {
namespace {

// One lock guards both the mode and the list. modeChosen tells a mode that was really settled from
// the initial value.
struct Requests {
    std::mutex mutex;
    bool modeChosen = false;
    ShellExecuteMode mode = ShellExecuteMode::Recorded;
    std::vector<ShellRequest> list;
};

Requests& requests() {
    static Requests instance;
    return instance;
}

std::string text(LPCSTR s) { return s ? s : ""; }

// The handler's full path from PATH, or empty when there is none.
std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The comparison includes the end, so an empty last entry counts: for "/a:" the second round
    // starts at 3, the size, and tries the current folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // An empty entry in PATH means the current folder.
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Starts the handler in the background through a shell that returns at once, so that no child is
// left to reap however long the handler runs. The arguments reach it as positional parameters,
// never as shell text.
bool startHandler(const std::string& handler, const ShellRequest& request) {
    // The word after the script becomes $0, so $1 is the folder; shift drops it and "$@" is the
    // handler with its arguments. If cd fails, the handler still starts, in the current folder.
    std::string script = "cd -- \"$1\" 2>/dev/null; shift; \"$@\" >/dev/null 2>&1 </dev/null &";
    std::vector<std::string> arguments = {"/bin/sh", "-c", script, "quaymor-open",
                                          request.directory.empty() ? "." : request.directory, handler,
                                          request.file};
    // Parameters for the document go along as one more argument when given.
    if (!request.parameters.empty()) arguments.push_back(request.parameters);
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which must not change from here until the
    // spawn.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // A signal can interrupt the wait; trying again makes sure the shell is reaped and its status
    // is filled in.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Success means only that the shell put the handler in the background, not that the handler
    // opened the file.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

ShellExecuteMode shellExecuteMode() {
    Requests& r = requests();
    std::lock_guard lock(r.mutex);
    if (!r.modeChosen) {
        r.mode = win::backend().presentsWindows() ? ShellExecuteMode::Run : ShellExecuteMode::Recorded;
        r.modeChosen = true;
    }
    return r.mode;
}

void setShellExecuteMode(ShellExecuteMode mode) {
    Requests& r = requests();
    std::lock_guard lock(r.mutex);
    r.mode = mode;
    // Marks the mode as settled, so that a later shellExecuteMode() does not replace it with the
    // backend's answer.
    r.modeChosen = true;
}

std::vector<ShellRequest> takeShellRequests() {
    Requests& r = requests();
    std::lock_guard lock(r.mutex);
    // Returns and empties the list in one locked step, so no request is lost or handed out twice.
    return std::exchange(r.list, {});
}

// The old mode is read before the body sets the new one. Reading it also settles a mode not chosen
// yet, so the destructor has a real value to restore.
ScopedShellExecuteMode::ScopedShellExecuteMode(ShellExecuteMode mode) : previous_(shellExecuteMode()) {
    setShellExecuteMode(mode);
}

ScopedShellExecuteMode::~ScopedShellExecuteMode() { setShellExecuteMode(previous_); }

} // namespace shell

HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
    // As on Windows, the result is a number in the form of a handle: values above 32, such as 42,
    // mean success, and the error codes lie below.
    auto result = [](int code) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code)); };
    // The owner and the show value are only recorded; the handler does not get them.
    shell::ShellRequest request{owner, shell::text(verb), shell::text(file), shell::text(parameters),
                                shell::text(directory), show};
    // Read before the block below, because shellExecuteMode() locks the same mutex.
    const shell::ShellExecuteMode mode = shell::shellExecuteMode();
    {
        shell::Requests& r = shell::requests();
        std::lock_guard lock(r.mutex);
        // Recorded before the checks, so refused requests appear in the list too.
        r.list.push_back(request);
    }
    if (request.file.empty()) return result(SE_ERR_FNF);
    std::string lowerVerb = request.verb;
    for (char& c : lowerVerb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The desktop's handler knows one action: opening.
    if (!lowerVerb.empty() && lowerVerb != "open") return result(SE_ERR_NOASSOC);
    if (mode == shell::ShellExecuteMode::Recorded) {
        WriteErrorLine("open: " + request.file);
        return result(42);
    }
    const std::string handler = shell::findOnPath("xdg-open");
    if (handler.empty() || !shell::startHandler(handler, request)) return result(SE_ERR_NOASSOC);
    return result(42);
}

// ---- File information -----------------------------------------------------------------------

namespace {

// The values are both the place in the drawn strip and the index in the image lists. IconCount
// must stay last, as it gives their number.
enum ShellIcon { DocumentIcon, FolderIcon, ProgramIcon, IconCount };

// The icons are drawn here, in the classic desktop's colours, on a magenta key.
constexpr COLORREF Key = RGB(255, 0, 255);

// Draws all icons side by side in one bitmap, which the caller must delete.
HBITMAP drawIcons(int size) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = size * IconCount;
    // The negative height puts the top row first in memory, so that y * stride counts from the
    // top.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return bitmap;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const int stride = size * IconCount;
    auto colour = [](COLORREF c) {
        // A COLORREF has red in its lowest byte, a 32-bit pixel has blue there: RGB(255, 255, 128)
        // becomes 0xFFFF80.
        return static_cast<std::uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    };
    auto fill = [&](int icon, int left, int top, int right, int bottom, COLORREF c) {
        // Right and bottom are exclusive. The limits keep a shape within its own icon, so it
        // cannot spill into the neighbour.
        for (int y = std::max(0, top); y < std::min(size, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(size, right); ++x) pixels[y * stride + icon * size + x] = colour(c);
    };
    auto frame = [&](int icon, int left, int top, int right, int bottom, COLORREF c) {
        fill(icon, left, top, right, top + 1, c);
        fill(icon, left, bottom - 1, right, bottom, c);
        fill(icon, left, top, left + 1, bottom, c);
        fill(icon, right - 1, top, right, bottom, c);
    };
    // Sizes should be multiples of 16: the two in use, 16 and 32, give units of 1 and 2.
    const int u = size / 16;  // one unit of the 16-pixel drawing
    for (int icon = 0; icon < IconCount; ++icon) fill(icon, 0, 0, size, size, Key);
    // A page with its top right corner folded.
    fill(DocumentIcon, 3 * u, 1 * u, 13 * u, 15 * u, RGB(255, 255, 255));
    frame(DocumentIcon, 3 * u, 1 * u, 13 * u, 15 * u, RGB(128, 128, 128));
    // Drawn after the frame, because it must cut the frame's corner away as well. At size 32 it
    // clears columns 20 to 25 and rows 2 to 7.
    fill(DocumentIcon, 10 * u, 1 * u, 13 * u, 4 * u, Key);
    frame(DocumentIcon, 10 * u, 1 * u, 10 * u + 1, 4 * u, RGB(128, 128, 128));
    fill(DocumentIcon, 10 * u, 4 * u - 1, 13 * u, 4 * u, RGB(128, 128, 128));
    // A folder: tab and body.
    fill(FolderIcon, 1 * u, 3 * u, 7 * u, 5 * u, RGB(255, 255, 128));
    fill(FolderIcon, 1 * u, 5 * u, 15 * u, 14 * u, RGB(255, 255, 0));
    frame(FolderIcon, 1 * u, 5 * u, 15 * u, 14 * u, RGB(128, 128, 0));
    // A program: a window with its title bar.
    fill(ProgramIcon, 1 * u, 2 * u, 15 * u, 14 * u, RGB(255, 255, 255));
    fill(ProgramIcon, 1 * u, 2 * u, 15 * u, 5 * u, RGB(0, 0, 128));
    frame(ProgramIcon, 1 * u, 2 * u, 15 * u, 14 * u, RGB(0, 0, 0));
    return bitmap;
}

HIMAGELIST makeShellList(int size) {
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, IconCount, 4);
    HBITMAP icons = drawIcons(size);
    // The strip is split by the list's image width, and the pixels in the key colour become
    // transparent.
    ImageList_AddMasked(list, icons, Key);
    DeleteObject(icons);
    return list;
}

// Both lists are made together when first asked for and live as long as the process; being made
// inside this constructor, the image lists' own bookkeeping outlives them.
struct ShellImageLists {
    HIMAGELIST small = makeShellList(16);
    HIMAGELIST large = makeShellList(32);

    HIMAGELIST get(bool wantSmall) const { return wantSmall ? small : large; }
    ~ShellImageLists() {
        ImageList_Destroy(small);
        ImageList_Destroy(large);
    }
};

// Callers share these lists and must not destroy them.
ShellImageLists& shellImageLists() {
    static ShellImageLists instance;
    return instance;
}

// Takes both kinds of slash and ignores trailing ones: "/home/docs/" gives "docs".
std::string fileName(const std::string& path) {
    std::string name = path;
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The capacity must be at least 1, or capacity - 1 wraps around. Longer text is cut to leave room
// for the terminator.
void copyText(char* target, std::size_t capacity, const std::string& source) {
    const std::size_t n = std::min(capacity - 1, source.size());
    std::memcpy(target, source.data(), n);
    target[n] = '\0';
}

} // namespace

DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD attributes, SHFILEINFO* info, UINT size, UINT flags) {
    const std::string name = path ? path : "";
    const bool wantSmall = (flags & SHGFI_SMALLICON) != 0;
    // The shell's list itself, asked for with any path (an empty one included).
    if ((flags & SHGFI_SYSICONINDEX) && name.empty()) {
        // The record is optional here, since the answer is the returned list.
        if (info && size >= sizeof(SHFILEINFO)) *info = SHFILEINFO{};
        return reinterpret_cast<DWORD_PTR>(shellImageLists().get(wantSmall));
    }
    if (!info || size < sizeof(SHFILEINFO) || name.empty()) return 0;
    bool folder = false, program = false;
    // With this flag the path need not exist. Only the directory attribute counts, so a program
    // gets the document icon.
    if (flags & SHGFI_USEFILEATTRIBUTES) {
        folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } else {
        struct stat status {};
        if (::stat(name.c_str(), &status) != 0) return 0;
        folder = S_ISDIR(status.st_mode);
        // The owner's execute bit decides: mode 0755 makes a program, 0644 a document.
        program = !folder && (status.st_mode & S_IXUSR);
    }
    *info = SHFILEINFO{};
    const int index = folder ? FolderIcon : program ? ProgramIcon : DocumentIcon;
    info->iIcon = index;
    // This makes a new icon, which is the caller's to destroy.
    if (flags & SHGFI_ICON) info->hIcon = ImageList_GetIcon(shellImageLists().get(wantSmall), index, ILD_NORMAL);
    if (flags & SHGFI_DISPLAYNAME) copyText(info->szDisplayName, sizeof info->szDisplayName, fileName(name));
    if (flags & SHGFI_TYPENAME) {
        const std::string base = fileName(name);
        // The last dot counts: "a.tar.gz" gives "GZ File", while "notes", "notes." and ".profile"
        // are plain "File".
        const std::size_t dot = base.rfind('.');
        std::string type;
        if (folder)
            type = "File folder";
        else if (dot == std::string::npos || dot == 0 || dot + 1 == base.size())
            type = "File";
        else {
            type = base.substr(dot + 1);
            for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            type += " File";
        }
        copyText(info->szTypeName, sizeof info->szTypeName, type);
    }
    // The list handle takes the place of the plain 1; the record is filled in either way.
    if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<DWORD_PTR>(shellImageLists().get(wantSmall));
    return 1;
}
