#include "platform/rtl/LockFileDescriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Why `path` could not be opened, `error` being open's errno.
String openFailure(const String& path, int error) {
    struct stat info {};
    // O_NOFOLLOW answers a link with "too many levels of symbolic links", which names no link.
    if (error == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return "a symbolic link, which a lock never follows";
    return ErrnoMessage(error);
}

} // namespace

TLockFileDescriptor::TLockFileDescriptor(const String& path, unsigned mode, bool readWhereNotWritable) {
    // Not blocking: a pipe put at the name must not hold up the start.
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | flags, static_cast<mode_t>(mode));
    if (fd_ < 0 && errno == EACCES && readWhereNotWritable) {
        writeError_ = errno;
        fd_ = ::open(path.c_str(), O_RDONLY | flags);
    }
    if (fd_ < 0) {
        reason_ = openFailure(path, errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        reason_ = ErrnoMessage(errno);
        Close();
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        reason_ = S_ISDIR(info.st_mode) ? ErrnoMessage(EISDIR) : String("not a regular file");
        Close();
        return;
    }
    owner_ = info.st_uid;
    links_ = info.st_nlink;
}

TLockFileDescriptor::~TLockFileDescriptor() { Close(); }

void TLockFileDescriptor::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

TLockAttempt TLockFileDescriptor::TryLock() {
    if (fd_ < 0) return TLockAttempt::Failed;
    int result = 0;
    do
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) return TLockAttempt::Held;
    if (errno == EWOULDBLOCK) return TLockAttempt::HeldByAnother;
    // A file system that takes an exclusive lock only through a description that may write (NFS)
    // refuses the read-only one: the reason is that the file is not writable.
    reason_ = ErrnoMessage(writeError_ != 0 ? writeError_ : errno);
    return TLockAttempt::Failed;
}
