#pragma once
// A lock file opened for a whole-file lock (flock): what the station's lock (TLockFile) and the
// user's settings store's lock share. The file is the lock's own and nothing else:
//   - made when missing (with `mode` less the umask), and never reached through a symbolic link
//     at its name, which is refused as "a symbolic link, which a lock never follows";
//   - only a regular file is locked: a folder is refused as the system words EISDIR, anything else
//     (a pipe, a device) as "not a regular file"; opening never blocks on a pipe put there;
//   - closed on exec, so that programs started by the holder do not keep the lock.
// With `readWhereNotWritable`, a file that this user may not write (another user's, in a folder
// they share) is opened for reading: a whole-file lock needs no write permission, except on file
// systems that give exclusive locks only to writers (NFS), where TryLock then fails with the
// reason the file could not be opened for writing.
//
// Threads: one object belongs to one thread.

#include <cstdint>

#include "platform/rtl/SysUtils.h"

enum class TLockAttempt {
    Held,          // this description holds the lock
    HeldByAnother, // another description (another process, or another object) holds it
    Failed,        // the lock cannot be taken (see Reason)
};

class TLockFileDescriptor {
public:
    TLockFileDescriptor(const String& path, unsigned mode, bool readWhereNotWritable);
    // Closes the file, which drops a lock held.
    ~TLockFileDescriptor();
    TLockFileDescriptor(const TLockFileDescriptor&) = delete;
    TLockFileDescriptor& operator=(const TLockFileDescriptor&) = delete;

    // Whether the file is open; when not, Reason says why.
    bool IsOpen() const { return fd_ >= 0; }
    // Takes the exclusive lock without waiting (a signal that interrupts is no failure).
    TLockAttempt TryLock();
    void Close();

    int Descriptor() const { return fd_; }
    // Whether the description may write the file (false for one opened for reading instead).
    bool Writable() const { return writeError_ == 0; }
    // The file's owner and its number of names, as when it was opened.
    std::uint32_t Owner() const { return owner_; }
    std::uint64_t Links() const { return links_; }
    // Why the file could not be opened or locked: the system's words for its error ("Permission
    // denied", "Is a directory"), or what the file is instead of a lock.
    const String& Reason() const { return reason_; }

private:
    int fd_ = -1;
    int writeError_ = 0; // why a file opened for reading could not be opened for writing
    std::uint32_t owner_ = 0;
    std::uint64_t links_ = 0;
    String reason_;
};
