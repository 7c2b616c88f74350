#include "platform/shell/ShellApi.h"

#include "platform/win/ImageList.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::atomic<shell::ShellExecuteRecorder*> recorder{nullptr};

std::string text(const char* value) { return value ? value : ""; }

HINSTANCE result(std::uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

// Starts the desktop's opener for `target` without waiting for it: a shell puts it in the
// background and ends at once, so the opener is nobody's child here and leaves no zombie.
bool startOpener(const std::string& target) {
    const char* argv[] = {"/bin/sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 </dev/null &", "sh", target.c_str(),
                          nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace

HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int showCommand) {
    if (shell::ShellExecuteRecorder* noting = recorder.load()) {
        noting->note({owner, text(verb), text(file), text(parameters), text(directory), showCommand});
        return result(SE_OPENED);
    }
    if (verb && std::strcmp(verb, "open") != 0) return result(SE_ERR_NOASSOC);
    if (!file || !*file) return result(SE_ERR_FNF);
    return result(startOpener(file) ? SE_OPENED : SE_ERR_NOASSOC);
}

namespace shell {

ShellExecuteRecorder::ShellExecuteRecorder() { recorder = this; }

ShellExecuteRecorder::~ShellExecuteRecorder() { recorder = nullptr; }

std::vector<ShellExecuteCall> ShellExecuteRecorder::take() {
    std::lock_guard lock(mutex_);
    std::vector<ShellExecuteCall> taken;
    taken.swap(calls_);
    return taken;
}

void ShellExecuteRecorder::note(ShellExecuteCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

} // namespace shell

namespace {

HIMAGELIST systemImageList(bool small) {
    static HIMAGELIST large = nullptr;
    static HIMAGELIST smallList = nullptr;
    HIMAGELIST& list = small ? smallList : large;
    if (!list) {
        const int size = small ? 16 : 32;
        list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 4);
    }
    return list;
}

}  // namespace

DWORD_PTR SHGetFileInfo(const char*, DWORD, SHFILEINFO* info, UINT infoSize, UINT flags) {
    if (!(flags & SHGFI_SYSICONINDEX)) return 0;
    if (info && infoSize >= sizeof(SHFILEINFO)) info->iIcon = 0;
    return reinterpret_cast<DWORD_PTR>(systemImageList((flags & SHGFI_SMALLICON) != 0));
}
