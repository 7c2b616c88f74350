#include "platform/rtl/LockFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

// Why `path` could not be opened, `error` being open's errno.
String openFailure(const String& path, int error) {
    struct stat info {};
    // O_NOFOLLOW answers a link with "too many levels of symbolic links", which names no link.
    if (error == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return "a symbolic link, which a lock never follows";
    return ErrnoMessage(error);
}

} // namespace

TLockFile::TLockFile(const String& path) {
    // Not blocking: a pipe put at the name must not hold up the start.
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    // A file that another user made, in a folder shared with that user, can still be locked
    // through a description that only reads it (not on every file system: see below).
    int writeError = 0;
    if (fd_ < 0 && errno == EACCES) {
        writeError = errno;
        fd_ = ::open(path.c_str(), O_RDONLY | flags);
    }
    if (fd_ < 0) {
        reason_ = openFailure(path, errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason_ = S_ISDIR(info.st_mode) ? ErrnoMessage(EISDIR) : String("not a regular file");
        ::close(fd_);
        fd_ = -1;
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
            // A file system that takes an exclusive lock only through a description that may
            // write (NFS) refuses the read-only one: the reason is that the file is not writable.
            reason_ = ErrnoMessage(writeError != 0 ? writeError : errno);
        }
        ::close(fd_);
        fd_ = -1;
        return;
    }
    state_ = TLockState::Held;
    // The text only names the holder to a refused process: the lock holds without it. It goes only
    // into a file of this user's with no other name, so that no other file is emptied.
    const bool own = writeError == 0 && info.st_uid == ::geteuid() && info.st_nlink == 1;
    if (!own)
        return;
    const std::string text = std::to_string(::getpid()) + "\n";
    named_ = ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, text.data(), text.size(), 0) > 0;
}

TLockFile::~TLockFile() {
    if (fd_ < 0)
        return;
    // Emptied while still held, so that no one reads a process id that has ended.
    if (named_) {
        [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
    }
    ::close(fd_);
}
