#include "platform/rtl/LockFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// The process id that the file names, when that process runs; 0 otherwise. A holder writes its id
// right after taking the lock, so a file still empty (or naming a process that crashed long ago)
// is read again for a short while.
int readHolder(int fd) {
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        char text[32];
        const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
        if (size > 0) {
            // Whole text only: digits ended by a line end.
            long long id = 0;
            ssize_t i = 0;
            while (i < size && i < 10 && text[i] >= '0' && text[i] <= '9')
                id = id * 10 + (text[i++] - '0');
            const bool whole = i > 0 && i < size && text[i] == '\n' && id > 0 && id <= INT_MAX;
            if (whole && (::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM))
                return static_cast<int>(id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

} // namespace

TLockFile::TLockFile(const String& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    // A file that another user made, in a folder shared with that user, can still be locked
    // through a description that only reads it; only its text stays as that user wrote it.
    if (fd_ < 0 && errno == EACCES)
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        reason_ = SysErrorMessage(errno);
        return;
    }
    int result = 0;
    do
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK) {
            state_ = TLockState::HeldByAnother;
            holder_ = readHolder(fd_);
        } else {
            reason_ = SysErrorMessage(errno);
        }
        ::close(fd_);
        fd_ = -1;
        return;
    }
    state_ = TLockState::Held;
    // The text only names the holder to a refused process: the lock holds without it (a file
    // opened for reading only keeps the text of its last writer).
    const std::string text = std::to_string(::getpid()) + "\n";
    const bool named = ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, text.data(), text.size(), 0) > 0;
    static_cast<void>(named);
}

TLockFile::~TLockFile() {
    if (fd_ < 0)
        return;
    // Emptied while still held, so that no one reads a process id that has ended.
    [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
    ::close(fd_);
}
