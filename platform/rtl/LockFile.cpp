#include "platform/rtl/LockFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <string>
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

TLockFile::TLockFile(const String& path) : file_(path, 0666, true) {
    if (!file_.IsOpen()) {
        reason_ = file_.Reason();
        return;
    }
    switch (file_.TryLock()) {
    case TLockAttempt::HeldByAnother:
        state_ = TLockState::HeldByAnother;
        holder_ = readHolder(file_.Descriptor());
        file_.Close();
        return;
    case TLockAttempt::Failed:
        reason_ = file_.Reason();
        file_.Close();
        return;
    case TLockAttempt::Held:
        break;
    }
    state_ = TLockState::Held;
    // The text only names the holder to a refused process: the lock holds without it. It goes only
    // into a file of this user's with no other name, so that no other file is emptied.
    const bool own = file_.Writable() && file_.Owner() == ::geteuid() && file_.Links() == 1;
    if (!own)
        return;
    const std::string text = std::to_string(::getpid()) + "\n";
    named_ = ::ftruncate(file_.Descriptor(), 0) == 0 && ::pwrite(file_.Descriptor(), text.data(), text.size(), 0) > 0;
}

TLockFile::~TLockFile() {
    // Emptied while still held, so that no one reads a process id that has ended.
    if (named_) {
        [[maybe_unused]] const int emptied = ::ftruncate(file_.Descriptor(), 0);
    }
}
