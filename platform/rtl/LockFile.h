#pragma once
// A lock on a file, held for as long as the object lives, so that one process at a time works with
// what the file stands beside (a folder of files that two processes must not share). The kernel
// drops the lock with the process that holds it, however that process ends: a crash leaves the file
// but no lock, and the next process takes it at once.
//
// The lock is the whole-file lock (flock) of a description of the object's own: a second object in
// the same process is refused as another process would be, and programs started by the holder do
// not keep it (the file is closed on exec). While held, the file holds the holder's process id as
// decimal text, so that a refused process can name it; a holder that ends cleanly empties it. The
// file itself is never removed: a process that opened it just before the removal would lock a file
// that no longer has the name, and two processes would hold "the" lock.
//
// The file is the lock's own and nothing else: a symbolic link at its name is not followed, and
// anything but a regular file (a folder, a pipe, a device) is not locked. Its text is written only
// into a regular file of the process's own user that has no other name (no hard link to another
// file), so that no other file is ever emptied. A file of another user that this process may only
// read is locked through a read-only description (its text stays as that user wrote it); where even
// that cannot be locked (a file the user may not read, a file system that takes exclusive locks
// only from writers), the lock is Unavailable with the reason, and the caller does not go on.
//
// Threads: any thread; one object belongs to one thread.

#include "platform/rtl/LockFileDescriptor.h"
#include "platform/rtl/SysUtils.h"

enum class TLockState {
    Held,          // this object holds the lock
    HeldByAnother, // another process (or another object) holds it
    Unavailable,   // the file could not be opened or locked at all (see Reason)
};

class TLockFile {
public:
    // Tries to take the lock once, without waiting; the file is made when missing.
    explicit TLockFile(const String& path);
    ~TLockFile();
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;

    TLockState State() const { return state_; }
    // While another holds the lock: its process id as the file tells it; 0 when the file names no
    // running process (its holder had not written it yet after a short wait).
    int HolderProcessId() const { return holder_; }
    // Why the lock is Unavailable, in the C library's words for the system's error ("Permission
    // denied", "Is a directory") or what the file is instead of a lock ("a symbolic link").
    const String& Reason() const { return reason_; }

private:
    TLockFileDescriptor file_; // open while the lock is held
    TLockState state_ = TLockState::Unavailable;
    int holder_ = 0;
    bool named_ = false; // the file holds this process's id, to be emptied at the end
    String reason_;
};
